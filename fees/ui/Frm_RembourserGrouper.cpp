/*
 * Asks how a group refund is to be made: in full, or less a retention typed in euros. The choice
 * stays in the widgets, which the caller reads once the dialog is accepted, so nothing is refunded
 * or stored here. The radio buttons drive rbChoixClick, which opens or empties the amount field,
 * and accept refuses to close on a retention it can't read. An accepted dialog therefore has
 * either the full choice with an empty field or a retention that parses.
 */
#include "fees/ui/Frm_RembourserGrouper.h"

#include "core/base/Currency.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "fees/ui/Frm_Paiement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmRemboursementGrouper::TFrmRemboursementGrouper(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRemboursementGrouper"));
    setWindowTitle(QStringLiteral("Remboursement groupé"));
    auto *racine = new QVBoxLayout(this);
    rbTotalite = new QRadioButton(
        QStringLiteral("Je souhaite rembourser l'entiereté des élèves pour ce frais selon leurs paiements"), this);
    rbTotalite->setObjectName(QStringLiteral("rbTotalite"));
    // Checked before the signals are connected, so rbChoixClick does not run for this default; the
    // field is disabled by hand below to match it.
    rbTotalite->setChecked(true);
    rbRetenue = new QRadioButton(
        QStringLiteral("Je souhaite rembourser l'entiereté des élèves pour ce frais en gardant une retenue de"), this);
    rbRetenue->setObjectName(QStringLiteral("rbRetenue"));
    racine->addWidget(rbTotalite);
    racine->addWidget(rbRetenue);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(QStringLiteral("Retenue :"), this));
    edRetenue = new QLineEdit(this);
    edRetenue->setObjectName(QStringLiteral("edRetenue"));
    // The limit counts every character typed, so 999.99 fits and 1000.00 does not.
    edRetenue->setMaxLength(6);
    edRetenue->setEnabled(false);
    InstallKeyFilter(edRetenue, FilterNumericKey);
    ligne->addWidget(edRetenue);
    ligne->addWidget(new QLabel(QStringLiteral("€"), this));
    ligne->addStretch(1);
    racine->addLayout(ligne);
    rbPartiel = new QRadioButton(QStringLiteral("Je souhaite rembourser la somme suivante"), this);
    rbPartiel->setObjectName(QStringLiteral("rbPartiel"));
    // Built but hidden, with no signal connected. It shares its parent with the two visible
    // buttons, which is what makes Qt treat them as one exclusive group.
    rbPartiel->hide();
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edMontant->hide();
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
    connect(rbTotalite, &QRadioButton::toggled, this, &TFrmRemboursementGrouper::rbChoixClick);
    connect(rbRetenue, &QRadioButton::toggled, this, &TFrmRemboursementGrouper::rbChoixClick);
    connect(btnValider, &QPushButton::clicked, this, &TFrmRemboursementGrouper::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Switching choice toggles both buttons, so this runs twice. It reads only the final state of
// rbRetenue, and a repeat changes nothing.
void TFrmRemboursementGrouper::rbChoixClick()
{
    const bool retenue = rbRetenue->isChecked();
    edRetenue->setEnabled(retenue);
    if (!retenue)
        edRetenue->clear();
}

void TFrmRemboursementGrouper::accept()
{
    if (rbRetenue->isChecked()) {
        Currency retenue;
        // The parsed value serves only as a check and is dropped. On failure the dialog stays open
        // with the focus on the field.
        if (edRetenue->text().trimmed().isEmpty() || !LitMontantSaisi(edRetenue->text(), retenue)) {
            ShowWarning(kMontantInvalide);
            edRetenue->setFocus();
            return;
        }
    }
    QDialog::accept();
}
