/*
 * Builds a dialog with two radio buttons and lets it be accepted only once one of them is checked.
 * Nothing is cancelled or refunded here: the answer stays in the two public buttons, to be read
 * after an Accepted result.
 */
#include "fees/ui/Frm_SuppressionFrais.h"

#include "core/base/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmSuppressionFrais::TFrmSuppressionFrais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSuppressionFrais"));
    setWindowTitle(QStringLiteral("Suppression d'un frais"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Que voulez-vous faire des paiements ?"), this));
    // Both options start unchecked, so there is no default answer to confirm by mistake. Radio
    // buttons with the same parent exclude each other in Qt, so no button group is needed.
    rbRembourser = new QRadioButton(QStringLiteral("Annuler le frais et rembourser les paiements"), this);
    rbRembourser->setObjectName(QStringLiteral("rbRembourser"));
    rbConserver = new QRadioButton(QStringLiteral("Annuler le frais et conserver les paiements"), this);
    rbConserver->setObjectName(QStringLiteral("rbConserver"));
    v->addWidget(rbRembourser);
    v->addWidget(rbConserver);
    auto *h = new QHBoxLayout;
    h->addStretch();
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    h->addWidget(btnValider);
    h->addWidget(btnAnnuler);
    v->addLayout(h);
    connect(btnValider, &QPushButton::clicked, this, &TFrmSuppressionFrais::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Returning without calling QDialog::accept() sets no result, which is what keeps the dialog open
// after the warning.
void TFrmSuppressionFrais::accept()
{
    if (!rbRembourser->isChecked() && !rbConserver->isChecked()) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une option."));
        return;
    }
    QDialog::accept();
}
