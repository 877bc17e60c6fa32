/*
 * Asks which pupils share a responsable with the handled pupil and links the ticked ones to that
 * responsable's account. InitFratrie must run before the dialog is shown: it keeps the school and
 * account and fills the table, storing each pupil's identifier in its row. Button1Click later
 * reads those identifiers back and creates or reactivates links in the school's shared link list.
 * The dialog closes with OK once everything is saved; a failure undoes the changes in memory and
 * leaves it open.
 */
#include "students/ui/Frm_VerifieFratrie.h"

#include "core/SaveTransaction.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the whole dialog in code. The table stays empty and the label generic until InitFratrie
// fills them.
TFrmVerifieFratrie::TFrmVerifieFratrie(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVerifieFratrie"));
    setWindowTitle(QStringLiteral("Vérification de la fratrie"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Veuillez cocher les élèves liés à ce responsable"), this));
    lblEleve = new QLabel(QStringLiteral("L'élève :"), this);
    lblEleve->setObjectName(QStringLiteral("lblEleve"));
    l->addWidget(lblEleve);
    l->addWidget(
        new QLabel(QStringLiteral("a pour frères et soeurs, les élèves repris dans le tableau :"), this));
    tvEleve = new QTreeWidget(this);
    tvEleve->setObjectName(QStringLiteral("tvEleve"));
    tvEleve->setRootIsDecorated(false);
    tvEleve->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    l->addWidget(tvEleve);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnValider = new QPushButton(QStringLiteral("&Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    l->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Closes with 5 rather than QDialog::Rejected (0), so a caller can tell this button from
    // Escape or the window's close box.
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(kAnnule); });
    resize(460, 360);
}

// The widgets are freed through their Qt parent. The school, pupil and account are borrowed
// pointers and are not deleted here.
TFrmVerifieFratrie::~TFrmVerifieFratrie() = default;

void TFrmVerifieFratrie::InitFratrie(TEcole *ecole, const QStringList &candidats, TEleve *eleve,
                                     TParent *compte)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_compte = compte;
    // Clearing first lets the same dialog be filled again without keeping the previous pupil's
    // rows.
    tvEleve->clear();
    for (const QString &texte : candidats) {
        bool ok = false;
        const int id = texte.trimmed().toInt(&ok);
        // Text that is not a number, or a null school, gives no pupil, and the candidate is
        // skipped without a message.
        TEleve *e = ok && ecole ? ecole->GetEleveById(id) : nullptr;
        if (!e || (eleve && e->ELEVE_ID == eleve->ELEVE_ID))
            continue;
        auto *row = new QTreeWidgetItem(tvEleve);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        // Button1Click finds the pupil again through this identifier alone; the displayed name and
        // class play no part.
        row->setData(0, Qt::UserRole, e->ELEVE_ID);
        row->setText(0, e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        row->setText(1, e->Classe ? e->Classe->GetLibelle() : QString());
    }
    if (eleve)
        lblEleve->setText(QStringLiteral("L'élève ") + eleve->GetNomMajuscule() + QLatin1Char(' ') +
                          eleve->PRENOM);
}

// Handles ticked rows only: unticking a pupil neither removes nor disables a link that already
// exists.
void TFrmVerifieFratrie::Button1Click()
{
    TParentsEleves *liens = m_ecole ? m_ecole->GetParentsEleves() : nullptr;
    if (!liens || !m_compte) {
        accept();
        return;
    }
    // A second responsable's account stays the siblings' second responsable:
    // their link says so, as the handled pupil's does.
    const bool resp2 = m_compte->FLG_RESP2;
    // Both lists exist for the rollback: links created here must be removed and deleted,
    // reactivated ones only switched off again.
    QList<TParentEleve *> nouveaux;
    QList<TParentEleve *> actives;
    try {
        TSaveTransaction tx;
        tx.Track(*liens);
        for (int i = 0; i < tvEleve->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = tvEleve->topLevelItem(i);
            if (row->checkState(0) != Qt::Checked)
                continue;
            const int eleveId = row->data(0, Qt::UserRole).toInt();
            TParentEleve *existant = nullptr;
            for (int k = 0; k < liens->Count() && !existant; ++k) {
                TParentEleve *l = liens->GetItem(k);
                // The responsable role is part of the match. A pupil linked to this account as
                // first responsable still gets a new link when the account is a second one.
                if (l->ELEVE_ID == eleveId && l->PARENT_ID == m_compte->Id && l->FLG_RESP2 == resp2)
                    existant = l;
            }
            if (existant) {
                // Already linked: no second row, but the link gives access.
                if (!existant->FLG_STATUT) {
                    existant->FLG_STATUT = true;
                    liens->Add(existant);
                    actives << existant;
                }
                continue;
            }
            auto *lien = new TParentEleve;
            lien->ELEVE_ID = eleveId;
            lien->PARENT_ID = m_compte->Id;
            lien->FLG_STATUT = true;
            lien->FLG_RESP2 = resp2;
            liens->Add(lien);
            nouveaux << lien;
        }
        // One save after the loop covers every ticked pupil, and the commit comes last, so an
        // exception on the way leaves the transaction uncommitted.
        liens->Save();
        tx.Commit();
    } catch (const Exception &e) {
        for (TParentEleve *l : nouveaux) {
            liens->Remove(l);
            delete l;
        }
        // Only links that were inactive before entered this list, so setting them to false
        // restores their earlier state.
        for (TParentEleve *l : actives)
            l->FLG_STATUT = false;
        ShowError(e.Message());
        // Returning before accept() keeps the dialog open with its ticks, so the user can try
        // again.
        return;
    }
    accept();
}
