/*
 * Runs a small dialog that either names a new group and picks its teacher, or changes the teacher
 * alone. Initialise must come before the dialog is shown: it fills the list and sets Modification,
 * which FormShow then uses to place the focus. Valider copies the fields into NomGroupe and
 * Professeur before closing, while Annuler leaves both as they were. Teachers travel through the
 * list as raw pointers in the item data, so they must outlive the dialog's use.
 */
#include "model/school/ui/Frm_NouveauGroupe.h"

#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLignesVisibles = 10;
} // namespace

TFrmNouveauGroupe::TFrmNouveauGroupe(QWidget *parent)
    : QDialog(parent), Label1(new QLabel(this)), edNomGroupe(new QLineEdit(this)), Label3(new QLabel(this)),
      cmbProfs(new QComboBox(this)), BitBtn1(new QPushButton(this)), BitBtn2(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmNouveauGroupe"));
    setWindowTitle(QStringLiteral("Création d'un nouveau groupe"));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Nom du groupe:"));
    edNomGroupe->setObjectName(QStringLiteral("edNomGroupe"));
    LieAColonne(edNomGroupe, QStringLiteral("GROUPE_CLASSES"), QStringLiteral("NOM_GROUPE"));
    Label1->setBuddy(edNomGroupe);

    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("Nom du professeur:"));
    cmbProfs->setObjectName(QStringLiteral("cmbProfs"));
    cmbProfs->setEditable(false);
    cmbProfs->setMaxVisibleItems(kLignesVisibles);
    cmbProfs->setMinimumContentsLength(25);
    Label3->setBuddy(cmbProfs);

    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("Valider"));
    BitBtn1->setDefault(true);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setText(QStringLiteral("Annuler"));

    auto *champs = new QGridLayout;
    champs->addWidget(Label1, 0, 0);
    champs->addWidget(edNomGroupe, 0, 1);
    champs->addWidget(Label3, 1, 0);
    champs->addWidget(cmbProfs, 1, 1);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtn1);
    boutons->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(champs);
    layout->addLayout(boutons);
    // The dialog keeps to its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmNouveauGroupe::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNouveauGroupe::Initialise(TEcole *ecole, TProfesseur *professeur, bool modification)
{
    Modification = modification;
    cmbProfs->clear();
    if (ecole) {
        const TProfesseurs *professeurs = ecole->GetProfesseurs();
        for (int i = 0; i < professeurs->Count(); ++i) {
            TProfesseur *p = professeurs->GetItem(i);
            if (!p->OBSOLETE)
                cmbProfs->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM, QVariant::fromValue<void *>(p));
        }
    }
    // The blank entry goes in last but at index 0, which moves the teachers to indexes 1 and up;
    // the search below starts at 1 for that reason.
    cmbProfs->insertItem(0, QString(), QVariant::fromValue<void *>(nullptr));
    // Index -1 leaves nothing selected, which gives a null Professeur just as the blank entry
    // does.
    cmbProfs->setCurrentIndex(-1);
    if (!Modification)
        return;
    edNomGroupe->setReadOnly(true);
    QPalette argent = edNomGroupe->palette();
    argent.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    edNomGroupe->setPalette(argent);
    setWindowTitle(QStringLiteral("Modification du professeur"));
    // The match is by pointer, so professeur must be the same object as in the school's list. With
    // a null professeur, or one left out as obsolete, nothing is selected.
    for (int i = 1; professeur && i < cmbProfs->count(); ++i)
        if (cmbProfs->itemData(i).value<void *>() == professeur)
            cmbProfs->setCurrentIndex(i);
}

void TFrmNouveauGroupe::showEvent(QShowEvent *event)
{
    // The focus is set at each showing, once the base class has handled the event.
    QDialog::showEvent(event);
    FormShow();
}

void TFrmNouveauGroupe::FormShow()
{
    if (Modification)
        cmbProfs->setFocus();
    else
        edNomGroupe->setFocus();
}

void TFrmNouveauGroupe::BitBtn1Click()
{
    NomGroupe = edNomGroupe->text();
    const int index = cmbProfs->currentIndex();
    // Both an index of -1 and the blank entry yield null, so the caller must accept a group
    // without a teacher.
    Professeur = index < 0 ? nullptr : static_cast<TProfesseur *>(cmbProfs->itemData(index).value<void *>());
    accept();
}
