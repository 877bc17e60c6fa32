/*
 * Shows one study row with its codes read-only and lets the user change its class entry date and,
 * if there is one, its exit date. ShowEtude fills the inputs, and "Valider" copies the dates into
 * the members that the accessors return. The row itself is passed as const and is not changed
 * here, so the caller has to apply the dates.
 */
#include "students/ui/Frm_ModificationEtude.h"

#include "core/ui/InputControls.h"
#include "model/student/Class_Eleve.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmModificationEtude::TFrmModificationEtude(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmModificationEtude"));
    setWindowTitle(QStringLiteral("Modification du parcours scolaire"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Modification du parcours scolaire"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    lblTitre->setFont(gras);
    racine->addWidget(lblTitre);

    auto *form = new QFormLayout;
    auto code = [this](const char *nom) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nom));
        e->setReadOnly(true);
        return e;
    };
    auto date = [this](const char *nom) {
        auto *d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(nom));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    edClasseCode = code("edClasseCode");
    edSousClasse = code("edSousClasse");
    edGrilleCode = code("edGrilleCode");
    dtpDateEntree = date("dtpDateEntree");
    dtpDateSortie = date("dtpDateSortie");
    lblDateSortie = new QLabel(QStringLiteral("Date de sortie de la classe  : "), this);
    lblDateSortie->setObjectName(QStringLiteral("lblDateSortie"));
    form->addRow(QStringLiteral("Code Classe : "), edClasseCode);
    form->addRow(QStringLiteral("Sous Classe : "), edSousClasse);
    form->addRow(QStringLiteral("Code Grille : "), edGrilleCode);
    form->addRow(QStringLiteral("Date d'entrée dans la classe  : "), dtpDateEntree);
    form->addRow(lblDateSortie, dtpDateSortie);
    racine->addLayout(form);

    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    racine->addLayout(boutons);

    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { btnAnnulerClick(); });
}

void TFrmModificationEtude::ShowEtude(const tEtudeEleve &etude)
{
    edClasseCode->setText(etude.CLASSE_CODE);
    edSousClasse->setText(etude.SOUS_CLASSE);
    edGrilleCode->setText(etude.GRILLE_CODE);
    // The class entry date is used when it is set, otherwise the enrolment date. A row with no
    // class date and an enrolment on 1 September therefore opens on 1 September, and "Valider"
    // returns that day as the entry date.
    const TDateTime entree =
        etude.DATE_INS_CLASSE.Value() > 0 ? etude.DATE_INS_CLASSE : etude.INSCRIPTION_DATE;
    dtpDateEntree->setDate(entree.ToDate());
    const bool sortie = !etude.DATE_SORTIE.IsZero();
    if (sortie)
        dtpDateSortie->setDate(etude.DATE_SORTIE.ToDate());
    // The hidden state is also the record that there is no exit date: btnValiderClick reads it
    // back, since a QDateEdit always holds some date.
    dtpDateSortie->setHidden(!sortie);
    lblDateSortie->setHidden(!sortie);
}

void TFrmModificationEtude::btnValiderClick()
{
    m_dateEntree = TDateTime::FromDate(dtpDateEntree->date());
    // isHidden reports the explicit hiding done by ShowEtude, whereas isVisible would also depend
    // on the dialog being on screen.
    m_dateSortie = dtpDateSortie->isHidden() ? TDateTime() : TDateTime::FromDate(dtpDateSortie->date());
    accept();
}

void TFrmModificationEtude::btnAnnulerClick()
{
    reject();
}
