/*
 * Modal entry of a refund, which validates the amount and leaves the writing to the caller. A
 * caller changing an existing refund first calls AfficheRemboursement; for a new one the
 * constructor's values stand. Validating runs accept, which keeps the dialog open until the amount
 * can be read. The caller then takes the amount from Montant and the rest from the public
 * controls.
 */
#include "fees/ui/Frm_RemboursementRepas.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/ui/InputControls.h"
#include "fees/ui/Frm_Paiement.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmRemboursementRepas::TFrmRemboursementRepas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRemboursementRepas"));
    setWindowTitle(QStringLiteral("Remboursement"));
    auto *racine = new QVBoxLayout(this);
    auto *grille = new QGridLayout;
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    InstallKeyFilter(edMontant, FilterNumericKey);
    grille->addWidget(new QLabel(QStringLiteral("Montant :"), this), 0, 0);
    grille->addWidget(edMontant, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Euro(s)"), this), 0, 2);
    dtpDatePaiement = new QDateEdit(Clock::Today().ToDate(), this);
    dtpDatePaiement->setObjectName(QStringLiteral("dtpDatePaiement"));
    dtpDatePaiement->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    dtpDatePaiement->setCalendarPopup(true);
    grille->addWidget(new QLabel(QStringLiteral("Date de paiement:"), this), 1, 0);
    grille->addWidget(dtpDatePaiement, 1, 1, 1, 2);
    rbLiquide = new QRadioButton(QStringLiteral("En liquide"), this);
    rbLiquide->setObjectName(QStringLiteral("rbLiquide"));
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // unchecks the other, here and in AfficheRemboursement.
    rbLiquide->setChecked(true);
    rbVirement = new QRadioButton(QStringLiteral("Par virement"), this);
    rbVirement->setObjectName(QStringLiteral("rbVirement"));
    grille->addWidget(new QLabel(QStringLiteral("Moyen de paiement :"), this), 2, 0);
    grille->addWidget(rbLiquide, 2, 1);
    grille->addWidget(rbVirement, 2, 2);
    memoRemarque = new QPlainTextEdit(this);
    memoRemarque->setObjectName(QStringLiteral("memoRemarque"));
    memoRemarque->setFixedHeight(70);
    grille->addWidget(new QLabel(QStringLiteral("Remarque :"), this), 3, 0, Qt::AlignTop);
    grille->addWidget(memoRemarque, 3, 1, 1, 2);
    racine->addLayout(grille);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    // The default button also answers the Enter key, which therefore goes through the same amount
    // check as a click.
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &TFrmRemboursementRepas::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRemboursementRepas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set at each showing, so typing starts in the amount whatever control had the focus
    // before.
    edMontant->setFocus();
}

Currency TFrmRemboursementRepas::Montant() const
{
    Currency m;
    // The text is parsed again at each call and the result of the parse is ignored, because accept
    // has already refused a text that cannot be read.
    LitMontantSaisi(edMontant->text(), m);
    return m;
}

void TFrmRemboursementRepas::AfficheRemboursement(Currency montant, TDateTime date, const QString &remarque,
                                                  bool virement)
{
    // The sign is dropped for display: -12.5 is negated to 12.5 before it becomes text, and 12.5
    // stays as it is. A caller that stores refunds as negative amounts has to put the sign back.
    edMontant->setText(FloatToStr((montant < Currency() ? -montant : montant).ToDouble()));
    dtpDatePaiement->setDate(date.ToDate());
    memoRemarque->setPlainText(remarque);
    (virement ? rbVirement : rbLiquide)->setChecked(true);
}

void TFrmRemboursementRepas::accept()
{
    Currency m;
    // A blank field is tested on its own before the parse. Here m only receives the parsed value;
    // Montant reads the field again later.
    if (edMontant->text().trimmed().isEmpty() || !LitMontantSaisi(edMontant->text(), m)) {
        ShowWarning(kMontantInvalide);
        edMontant->setFocus();
        // Returning without calling QDialog::accept keeps the dialog open with everything typed so
        // far.
        return;
    }
    QDialog::accept();
}
