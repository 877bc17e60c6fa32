/*
 * Settings page that lists the sanction types with their family and lets the user add, change or
 * delete them. Selecting a row copies it into the entry fields, and the buttons act on those
 * fields or on the selected label, which serves as the key of a type. Writes go through
 * EcritPageParam, and after a successful one Remplit rebuilds the whole list from
 * ListeTypesSanction, so rows are not patched in place.
 */
#include "discipline/ui/PageTypesSanction.h"

#include "core/Droits.h"
#include "core/base/Messages.h"
#include "discipline/ParamTypesSanction.h"
#include "shell/Frm_Param.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// The widgets get this page as parent, so Qt deletes them with it.
TPageTypesSanction::TPageTypesSanction(QWidget *parent)
    : QWidget(parent), lvTypesSanction(new QTreeWidget(this)), edLibelleSanction(new QLineEdit(this)),
      cmbFamilleSanction(new QComboBox(this)),
      btnAjouterTypeSanction(new QPushButton(QStringLiteral("Ajouter"), this)),
      btnModifierTypeSanction(new QPushButton(QStringLiteral("Modifier"), this)),
      btnSupprimerTypeSanction(new QPushButton(QStringLiteral("Supprimer"), this))
{
    setObjectName(QStringLiteral("PageTypesSanction"));
    lvTypesSanction->setObjectName(QStringLiteral("lvTypesSanction"));
    lvTypesSanction->setRootIsDecorated(false);
    lvTypesSanction->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Famille")});
    lvTypesSanction->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    edLibelleSanction->setObjectName(QStringLiteral("edLibelleSanction"));
    edLibelleSanction->setMaxLength(50);
    cmbFamilleSanction->setObjectName(QStringLiteral("cmbFamilleSanction"));
    // The blank entry at index 0 means no family, and AfficheSelection falls back on it.
    cmbFamilleSanction->addItem(QString());
    cmbFamilleSanction->addItems(kFamillesSanction);
    btnAjouterTypeSanction->setObjectName(QStringLiteral("btnAjouterTypeSanction"));
    btnModifierTypeSanction->setObjectName(QStringLiteral("btnModifierTypeSanction"));
    btnSupprimerTypeSanction->setObjectName(QStringLiteral("btnSupprimerTypeSanction"));

    auto *saisie = new QFormLayout;
    saisie->addRow(QStringLiteral("Libellé"), edLibelleSanction);
    saisie->addRow(QStringLiteral("Famille"), cmbFamilleSanction);
    auto *boutons = new QHBoxLayout;
    // The right is read once, when the page is built.
    for (QPushButton *b : {btnAjouterTypeSanction, btnModifierTypeSanction, btnSupprimerTypeSanction}) {
        // The logic refuses too; the buttons only spare a refusal.
        b->setEnabled(PeutEcrire({.Module = ModuleDroit::Discipline}));
        boutons->addWidget(b);
    }
    boutons->addStretch(1);
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(lvTypesSanction, 1);
    colonne->addLayout(saisie);
    colonne->addLayout(boutons);

    connect(lvTypesSanction, &QTreeWidget::currentItemChanged, this, [this] { AfficheSelection(); });
    // An empty old label marks an addition, a filled one a change to that type.
    connect(btnAjouterTypeSanction, &QPushButton::clicked, this, [this] { Enregistre(QString()); });
    connect(btnModifierTypeSanction, &QPushButton::clicked, this, [this] {
        // Without this test, Modifier with no selected row would pass an empty label and act like
        // Ajouter.
        if (!LibelleSelectionne().isEmpty())
            Enregistre(LibelleSelectionne());
    });
    connect(btnSupprimerTypeSanction, &QPushButton::clicked, this, [this] { Supprime(); });
    Remplit(QString());
}

void TPageTypesSanction::Remplit(const QString &selection)
{
    QStringList libelles, familles;
    // The two lists run in parallel: libelles[i] belongs with familles.value(i), which gives an
    // empty text if the second list is shorter.
    ListeTypesSanction(libelles, familles);
    lvTypesSanction->clear();
    for (qsizetype i = 0; i < libelles.size(); ++i) {
        auto *ligne = new QTreeWidgetItem(lvTypesSanction, {libelles[i], familles.value(i)});
        // Making the row current fires currentItemChanged, so AfficheSelection refills the fields
        // from the reloaded data.
        if (libelles[i] == selection)
            lvTypesSanction->setCurrentItem(ligne);
    }
}

QString TPageTypesSanction::LibelleSelectionne() const
{
    const QTreeWidgetItem *ligne = lvTypesSanction->currentItem();
    return ligne ? ligne->text(0) : QString();
}

void TPageTypesSanction::AfficheSelection()
{
    const QTreeWidgetItem *ligne = lvTypesSanction->currentItem();
    // With no current row, for instance once the list is cleared, the fields keep their contents.
    if (!ligne)
        return;
    edLibelleSanction->setText(ligne->text(0));
    // findText gives -1 for a family missing from the combo, and max turns that into 0, the blank
    // entry.
    cmbFamilleSanction->setCurrentIndex(std::max(0, cmbFamilleSanction->findText(ligne->text(1))));
}

void TPageTypesSanction::Enregistre(const QString &ancien)
{
    const TSaisieTypeSanction saisie{ancien, edLibelleSanction->text(), cmbFamilleSanction->currentText()};
    // When the write fails, the list is not reloaded and the typed values stay for correction.
    if (EcritPageParam([&saisie](QString &message) { return EnregistreTypeSanction(saisie, message); }))
        Remplit(saisie.Libelle.trimmed());
}

void TPageTypesSanction::Supprime()
{
    const QString libelle = LibelleSelectionne();
    // The selection is tested first, so no confirmation is asked when there is nothing to delete.
    if (libelle.isEmpty() || !ConfirmDeletion())
        return;
    if (EcritPageParam([&libelle](QString &message) { return SupprimeTypeSanction(libelle, message); }))
        Remplit(QString());
}

// Each call appends another entry to the shared page list, so call it once. The page itself is
// built only when the lambda runs, with the settings window as its parent and owner.
void InstallParamTypesSanction()
{
    ParamHooks().Pages.push_back(
        {kTitrePageTypesSanction, [](TFrmParam &fenetre) { return new TPageTypesSanction(&fenetre); }});
}
