/*
 * Gathers what is needed to record the end of an internship: a date, a comment and, optionally, a
 * letter to print. SetEcole and SetRuptureExistante have to be called before the dialog is shown,
 * because showing it runs FormShow, which fills the letter list from the school. "Valider" copies
 * the widgets into the members that the getters read. No internship is changed here: the caller
 * does that with the values it reads back.
 */
#include "internships/ui/Frm_RuptureStage.h"

#include "core/ui/LargeurColonne.h"

#include "core/base/Clock.h"
#include "documents/Class_ModelesDocuments.h"
#include "model/school/QUIOCLASSE.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmRuptureStage::TFrmRuptureStage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRuptureStage"));
    setWindowTitle(QStringLiteral("Rupture de stage"));
    auto *racine = new QVBoxLayout(this);
    auto *grille = new QGridLayout;
    dtpDateRupture = new QDateEdit(Clock::Today().ToDate(), this);
    dtpDateRupture->setObjectName(QStringLiteral("dtpDateRupture"));
    dtpDateRupture->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    dtpDateRupture->setCalendarPopup(true);
    grille->addWidget(new QLabel(QStringLiteral("Date de la rupture:"), this), 0, 0);
    grille->addWidget(dtpDateRupture, 0, 1);
    memoCommentaires = new QPlainTextEdit(this);
    memoCommentaires->setObjectName(QStringLiteral("memoCommentaires"));
    LieAColonne(memoCommentaires, QStringLiteral("STAGE"), QStringLiteral("COMMENTAIRE_RUPTURE"));
    memoCommentaires->setFixedHeight(90);
    grille->addWidget(new QLabel(QStringLiteral("Commentaires:"), this), 1, 0, Qt::AlignTop);
    grille->addWidget(memoCommentaires, 1, 1);
    cmbDocument = new QComboBox(this);
    cmbDocument->setObjectName(QStringLiteral("cmbDocument"));
    grille->addWidget(new QLabel(QStringLiteral("Document à imprimer:"), this), 2, 0);
    grille->addWidget(cmbDocument, 2, 1);
    racine->addLayout(grille);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);

    connect(btnValider, &QPushButton::clicked, this, [this] { Valide(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRuptureStage::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmRuptureStage::SetRuptureExistante(TDateTime date, const QString &commentaire)
{
    // The flag stops FormShow, which runs later, from putting today's date over the one set here.
    // A zero date is shown as today.
    m_modification = true;
    dtpDateRupture->setDate((date.IsZero() ? Clock::Today() : date).ToDate());
    memoCommentaires->setPlainText(commentaire);
}

void TFrmRuptureStage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmRuptureStage::FormShow()
{
    // The memo is cleared in neither case, so a comment given by SetRuptureExistante is still
    // there when the dialog appears.
    if (!m_modification)
        dtpDateRupture->setDate(Clock::Today().ToDate());
    // After "Annuler" the getters therefore give a zero date, an empty comment and no model.
    m_date = TDateTime();
    m_commentaire.clear();
    m_modele = nullptr;
    // FormShow runs at each showing; without this the models would be listed twice.
    cmbDocument->clear();
    // The first line stands for "no letter".
    cmbDocument->addItem(QString(), QVariant::fromValue<void *>(nullptr));
    // The loop stops at the first null item. Without a school the blank line is the only choice.
    if (TModelesDocuments *modeles = m_ecole ? m_ecole->GetModelesDocuments() : nullptr)
        for (int i = 0; TModeleDocument *m = modeles->GetItem(i); ++i)
            if (m->Famille == kFamilleRuptureStage && !m->Obsolete)
                cmbDocument->addItem(m->Libelle, QVariant::fromValue<void *>(m));
    cmbDocument->setCurrentIndex(0);
}

void TFrmRuptureStage::Valide()
{
    // The results are copied before accept, which ends the dialog and lets the caller read them.
    m_date = TDateTime::FromDate(dtpDateRupture->date());
    m_commentaire = memoCommentaires->toPlainText();
    // The pointer went in as a void pointer made from the same type, so the cast back is exact;
    // the blank line gives null.
    m_modele = static_cast<TModeleDocument *>(cmbDocument->currentData().value<void *>());
    accept();
}
