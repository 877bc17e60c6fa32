/*
 * A modal picker that lists a school's teachers and hands back the one accepted. SetEcole comes
 * before ShowModal: it fills the combo box and m_professeurs in step, leaving out the teachers
 * marked OBSOLETE, and forgets an earlier choice. Validating translates the combo index into a
 * teacher through m_professeurs, and refuses to close while nothing is selected. The pointers are
 * borrowed from the school, which has to live as long as the dialog or its result is used.
 */
#include "organisation/ui/Frm_ChoixProfesseur.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrmChoixProfesseur::TFrmChoixProfesseur(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixProfesseur"));
    setWindowTitle(QStringLiteral("Ajout d'un professeur"));
    auto *principal = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Sélection du professeur effectif"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    principal->addWidget(lblTitre);

    auto *ligne = new QHBoxLayout;
    lblNomProfesseur = new QLabel(QStringLiteral("Nom du professeur : "), this);
    cmbProfesseur = new QComboBox(this);
    cmbProfesseur->setObjectName(QStringLiteral("cmbProfesseur"));
    cmbProfesseur->setMinimumWidth(240);
    lblNomProfesseur->setBuddy(cmbProfesseur);
    ligne->addWidget(lblNomProfesseur);
    ligne->addWidget(cmbProfesseur, 1);
    principal->addLayout(ligne);

    pnlNote = new QGroupBox(QStringLiteral("Note"), this);
    pnlNote->setObjectName(QStringLiteral("pnlNote"));
    auto *note = new QVBoxLayout(pnlNote);
    lblNote = new QLabel(QStringLiteral("L'ajout d'un professeur effectif ne doit se faire que si vous avez \n"
                                        "créé dans QUIO un groupe de professeur pour un cours donné.\n"
                                        "Exemple : le professeur \"DUPRÉ/LAMBERT\" pour un cours donné à deux."),
                         pnlNote);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    note->addWidget(lblNote);
    principal->addWidget(pnlNote);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    bntValider = new QPushButton(QStringLiteral("Valider"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    bntValider->setDefault(true);
    PNGButton1 = new QPushButton(QStringLiteral("Annuler"), this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    boutons->addWidget(bntValider);
    boutons->addWidget(PNGButton1);
    principal->addLayout(boutons);

    connect(bntValider, &QPushButton::clicked, this, &TFrmChoixProfesseur::bntValiderClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmChoixProfesseur::PNGButton1Click);
}

void TFrmChoixProfesseur::SetEcole(TEcole *ecole)
{
    const QSignalBlocker bloque(cmbProfesseur);
    cmbProfesseur->clear();
    m_professeurs.clear();
    m_choisi = nullptr;
    // Without a school, or without a teacher list, the combo stays empty and validating is
    // refused.
    TProfesseurs *professeurs = ecole ? ecole->GetProfesseurs() : nullptr;
    for (int i = 0; professeurs && i < professeurs->Count(); ++i) {
        TProfesseur *p = professeurs->GetItem(i);
        if (p->OBSOLETE)
            continue;
        cmbProfesseur->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM);
        // Needed because skipped teachers shift the positions: with A, B (obsolete) and C, combo
        // index 1 is C, while index 1 of the school's list is B.
        m_professeurs.append(p);
    }
    // No teacher is taken for the user: the first of the list is rarely the one.
    cmbProfesseur->setCurrentIndex(-1);
}

int TFrmChoixProfesseur::ShowModal()
{
    // Calls the free function of the same name, not this method again.
    return ::ShowModal(*this);
}

void TFrmChoixProfesseur::bntValiderClick()
{
    // With no selection the index is -1 and value() yields nullptr rather than reading outside the
    // list.
    TProfesseur *p = m_professeurs.value(cmbProfesseur->currentIndex());
    if (!p) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un professeur dans la liste déroulante"));
        return;
    }
    m_choisi = p;
    accept();
}

void TFrmChoixProfesseur::PNGButton1Click()
{
    // Clears a choice left by an earlier acceptance, so that GetProfesseur returns nullptr after a
    // cancel by this button.
    m_choisi = nullptr;
    reject();
}
