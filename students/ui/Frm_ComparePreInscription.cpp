/*
 * Asks which of the listed pupils is the one just enrolled, and hands the answer back as a TEleve
 * pointer. The constructor builds empty labels and an empty list, which the caller fills before
 * running the dialog. The "Valider" button goes through BitBtn1Click, which closes the dialog only
 * when an entry is chosen; the other button rejects at once. EleveChoisi combines the dialog's
 * result with the current entry, so it has a meaning only after the dialog has closed.
 */
#include "students/ui/Frm_ComparePreInscription.h"

#include "core/base/Messages.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmComparePreInscription::TFrmComparePreInscription(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmComparePreInscription"));
    setWindowTitle(QStringLiteral("Recherche d'élèves préinscrits"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(false);

    auto *racine = new QVBoxLayout(this);
    racine->addWidget(new QLabel(QStringLiteral("Un nouvel élève a été inscrit dans SIEL:"), this));
    auto *grille = new QGridLayout;
    grille->addWidget(new QLabel(QStringLiteral("Nom de l'élève :"), this), 0, 0);
    lblNomEleve = new QLabel(this);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    grille->addWidget(lblNomEleve, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Classe:"), this), 1, 0);
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    grille->addWidget(lblClasse, 1, 1);
    racine->addLayout(grille);
    racine->addWidget(
        new QLabel(QStringLiteral("Si cet élève a été préinscrit dans QUIO, veuillez choisir son"), this));
    racine->addWidget(
        new QLabel(QStringLiteral("nom dans la liste ci-dessous et cliquer sur valider."), this));
    racine->addWidget(new QLabel(QStringLiteral("Elèves préinscrits:"), this));
    cmbListeEleve = new QComboBox(this);
    cmbListeEleve->setObjectName(QStringLiteral("cmbListeEleve"));
    cmbListeEleve->setEditable(false);
    racine->addWidget(cmbListeEleve);
    // The list starts without a choice however the caller fills it: the
    // secretary must pick the pupil himself.
    connect(cmbListeEleve->model(), &QAbstractItemModel::rowsInserted, this,
            [this] { cmbListeEleve->setCurrentIndex(-1); });

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("Valider"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Eleve non préinscrit"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Without this, the button would become the default one on taking the focus, and Enter would
    // then reject instead of validating.
    BitBtn2->setAutoDefault(false);
    boutons->addWidget(BitBtn1);
    boutons->addWidget(BitBtn2);
    racine->addLayout(boutons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmComparePreInscription::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog follows its size hint, so it grows with a long name put in later and cannot be
    // resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmComparePreInscription::BitBtn1Click()
{
    if (cmbListeEleve->currentIndex() < 0) {
        ShowInfo(QStringLiteral("Veuillez choisir le nom de l'élève dans la liste"));
        return;
    }
    accept();
}

TEleve *TFrmComparePreInscription::EleveChoisi() const
{
    // The list keeps its current entry after a cancel, so the index alone would return a pupil
    // nobody confirmed.
    if (result() != QDialog::Accepted || cmbListeEleve->currentIndex() < 0)
        return nullptr;
    // The entry's data has to be stored as a void * to be read back here; the dialog does not own
    // the pupil.
    return static_cast<TEleve *>(cmbListeEleve->currentData().value<void *>());
}
