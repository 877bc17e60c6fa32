/*
 * A dialog in which one payment or refund is typed and checked. The caller sets the mode first,
 * then the limits and starting values, and opens it; showEvent then lays out the rows that the
 * mode calls for. The payment type drives the receipt box, and the refund choices drive the amount
 * and fee fields. OK goes through accept, which closes only when Refus has nothing to say; the
 * caller then reads Montant and the public widgets.
 */
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"

#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "fees/SaisiePaiement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The remark's heights: the meal and childcare layouts give it the room of
// the fee choice and the receipt, a refund's payment keeps it short.
constexpr int kRemarqueNormale = 70;
constexpr int kRemarqueAgrandie = 130;
constexpr int kRemarqueReduite = 40;

} // namespace

TFrmAjoutPaiementEleve::TFrmAjoutPaiementEleve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutPaiementEleve"));
    setWindowTitle(QStringLiteral("Ajout d'un nouveau paiement"));
    auto *racine = new QVBoxLayout(this);
    auto *form = m_form = new QFormLayout;
    racine->addLayout(form);

    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edMontant->setMaxLength(10);
    // Sends the amount's key presses through eventFilter before the field sees them.
    edMontant->installEventFilter(this);
    form->addRow(QStringLiteral("Montant:"), edMontant);
    dtpDatePaiement = new QDateEdit(QDate::currentDate(), this);
    dtpDatePaiement->setObjectName(QStringLiteral("dtpDatePaiement"));
    dtpDatePaiement->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    dtpDatePaiement->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date de paiement:"), dtpDatePaiement);
    cmbTypePaiement = new QComboBox(this);
    cmbTypePaiement->setObjectName(QStringLiteral("cmbTypePaiement"));
    form->addRow(QStringLiteral("Type de paiement:"), cmbTypePaiement);
    cmbTypeFrais = new QComboBox(this);
    cmbTypeFrais->setObjectName(QStringLiteral("cmbTypeFrais"));
    lblTypeFrais = new QLabel(QStringLiteral("Type de frais:"), this);
    form->addRow(lblTypeFrais, cmbTypeFrais);
    memoRemarque = new QPlainTextEdit(this);
    memoRemarque->setObjectName(QStringLiteral("memoRemarque"));
    form->addRow(QStringLiteral("Remarque:"), memoRemarque);
    cbRecu = new QCheckBox(QStringLiteral("Imprimer un reçu"), this);
    cbRecu->setObjectName(QStringLiteral("cbRecu"));
    cbRecu->setChecked(true);
    form->addRow(QString(), cbRecu);

    panRemboursement = new QWidget(this);
    panRemboursement->setObjectName(QStringLiteral("panRemboursement"));
    auto *v = new QVBoxLayout(panRemboursement);
    lblRemboursement = new QLabel(QStringLiteral("Remboursement :"), panRemboursement);
    v->addWidget(lblRemboursement);
    auto option = [this, v](const char *nom, const QString &texte) {
        auto *rb = new QRadioButton(texte, panRemboursement);
        rb->setObjectName(QLatin1String(nom));
        v->addWidget(rb);
        // toggled fires for the button that loses its tick as well as for the one that gains it.
        // Testing `coche` makes ChoixRemboursement run once per change.
        connect(rb, &QRadioButton::toggled, this, [this](bool coche) {
            if (coche)
                ChoixRemboursement();
        });
        return rb;
    };
    rbTropPercu = option("rbTropPercu", QStringLiteral("Remboursement d'un montant trop perçu"));
    rbComplet = option("rbComplet", QStringLiteral("Remboursement complet du frais avec annulation"));
    rbCaution = option("rbCaution", QStringLiteral("Remboursement d'une caution"));
    rbPartiel = option("rbPartiel", QStringLiteral("Remboursement avec retenue"));
    // This tick already runs ChoixRemboursement, which reads the radio buttons and writes to the
    // amount and the fee list. It must stay after all of them have been created.
    rbTropPercu->setChecked(true);
    racine->addWidget(panRemboursement);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);
    // Bound to the overridden accept, so the check runs before closing; cancelling goes straight
    // to reject with no check.
    connect(btnValider, &QPushButton::clicked, this, &TFrmAjoutPaiementEleve::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbTypePaiement, &QComboBox::currentIndexChanged, this,
            &TFrmAjoutPaiementEleve::cmbTypePaiementChange);
    SetMode(0);
}

// Clears the limits, so it has to come before SetAmounts and SetRefundableAmount, whose values it
// would wipe. The rows themselves change only at the next show.
void TFrmAjoutPaiementEleve::SetMode(int mode)
{
    FMode = mode;
    FMontantTropPercu = FMontantPaye = FMontantRemboursable = Currency();
    if (mode == 2)
        setWindowTitle(QStringLiteral("Ajout d'un nouveau paiement de remboursement"));
}

void TFrmAjoutPaiementEleve::SetAmounts(Currency paye)
{
    FMontantPaye = paye;
}

void TFrmAjoutPaiementEleve::SetRefundableAmount(Currency total)
{
    FMontantRemboursable = total;
}

// The layout is settled before the base class handles the event. A read-only payment has its
// amount, date and type locked, while the remark can still be edited.
void TFrmAjoutPaiementEleve::showEvent(QShowEvent *event)
{
    AppliqueDisposition();
    if (FLectureSeule) {
        edMontant->setEnabled(false);
        dtpDatePaiement->setEnabled(false);
        cmbTypePaiement->setEnabled(false);
        cbRecu->setChecked(false);
    }
    QDialog::showEvent(event);
}

// Modes 0, 2 and 3 have a fee to choose and a receipt to offer; for the others both rows are
// hidden.
void TFrmAjoutPaiementEleve::AppliqueDisposition()
{
    const bool frais = FMode == 0 || FMode == 2 || FMode == 3;
    // Hidden rows close up: amount, date, type and remark move up.
    m_form->setRowVisible(cmbTypeFrais, frais);
    m_form->setRowVisible(cbRecu, frais);
    panRemboursement->setVisible(FMode == 3);
    // 130 pixels without the fee rows, 40 in mode 2 and 70 in modes 0 and 3.
    memoRemarque->setFixedHeight(!frais       ? kRemarqueAgrandie
                                 : FMode == 2 ? kRemarqueReduite
                                              : kRemarqueNormale);
    // Fits the window to the rows that remain, since hiding rows does not shrink it by itself.
    adjustSize();
}

// Returning true swallows the key. Typing 12.5 gives 12,5 and typing 12a gives 12. Pasted text
// does not pass through here, so the check made on OK still has to judge the whole text.
bool TFrmAjoutPaiementEleve::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edMontant && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        // Backspace, Enter and shortcuts carry no single printable character, so they fall through
        // to the field untouched.
        if (t.size() == 1 && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            if (c == QLatin1Char('.')) {
                edMontant->insert(QStringLiteral(","));
                return true;
            }
            // Digits, the comma and the minus sign; anything else is dropped.
            if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('-'))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only the first payment type can have a receipt; any other unticks and locks the box. In mode 5
// the type at index 5 writes the transfer remark, and leaving it clears the remark only if the
// text is still that one, so a remark typed by hand is kept.
void TFrmAjoutPaiementEleve::cmbTypePaiementChange(int index)
{
    cbRecu->setChecked(index == 0);
    cbRecu->setEnabled(index == 0);
    if (FMode == 5) {
        if (index == 5)
            memoRemarque->setPlainText(FRemarqueTransfert);
        else if (memoRemarque->toPlainText() == FRemarqueTransfert)
            memoRemarque->clear();
    }
}

// A complete refund forces the refundable total and the first fee entry, and locks both fields.
// The overpaid and deposit choices unlock both. The refund with a deduction unlocks the amount and
// leaves the fee list as it stands.
void TFrmAjoutPaiementEleve::ChoixRemboursement()
{
    if (rbComplet->isChecked()) {
        edMontant->setText(FormatMontantCourt(FMontantRemboursable));
        edMontant->setEnabled(false);
        cmbTypeFrais->setCurrentIndex(0);
        cmbTypeFrais->setEnabled(false);
    } else if (rbTropPercu->isChecked() || rbCaution->isChecked()) {
        edMontant->setEnabled(true);
        cmbTypeFrais->setEnabled(true);
    } else if (rbPartiel->isChecked()) {
        edMontant->setEnabled(true);
    }
}

// Filling the list moves its current index and so runs cmbTypePaiementChange. List the types
// first, then set the payment with one of the two methods below.
void TFrmAjoutPaiementEleve::TypesPaiement(const QStringList &types)
{
    cmbTypePaiement->clear();
    cmbTypePaiement->addItems(types);
}

// The receipt box is cleared and locked last, because selecting type 0 may tick and enable it
// through cmbTypePaiementChange. `verrou` takes effect at the next show event.
void TFrmAjoutPaiementEleve::AffichePaiement(Currency montant, TDateTime date, const QString &remarque, int type,
                                             bool verrou)
{
    edMontant->setText(FloatToStr(montant.ToDouble()));
    dtpDatePaiement->setDate(date.ToDate());
    memoRemarque->setPlainText(remarque);
    cmbTypePaiement->setCurrentIndex(type);
    FLectureSeule = verrou;
    cbRecu->setChecked(false);
    cbRecu->setEnabled(false);
}

// The type is set after the remark is cleared, so in mode 5 a change to type 5 can still write the
// transfer remark into the empty field.
void TFrmAjoutPaiementEleve::AfficheNouveauPaiement(int type)
{
    edMontant->clear();
    dtpDatePaiement->setDate(Clock::Today().ToDate());
    memoRemarque->clear();
    cmbTypePaiement->setCurrentIndex(type);
}

// Parses the field again at each call and does not report whether the text could be read.
Currency TFrmAjoutPaiementEleve::Montant() const
{
    Currency m;
    LitMontantSaisi(edMontant->text(), m);
    return m;
}

// Gathers the text as typed and the caller's limits; the rules themselves are in
// ControleSaisiePaiement.
QString TFrmAjoutPaiementEleve::Refus() const
{
    TSaisiePaiementDialogue saisie;
    saisie.Montant = edMontant->text();
    // Only the refund layout shows the choices: a hidden one does not limit.
    saisie.TropPercuCoche = FMode == 3 && rbTropPercu->isChecked();
    saisie.MontantTropPercu = FMontantTropPercu;
    saisie.MontantPaye = FMontantPaye;
    saisie.MontantRemboursable = FMontantRemboursable;
    return ControleSaisiePaiement(saisie);
}

// A refusal shows the message, puts the cursor back in the amount and leaves the dialog open, so
// the caller gets Accepted only for an entry that passed.
void TFrmAjoutPaiementEleve::accept()
{
    const QString refus = Refus();
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        edMontant->setFocus();
        return;
    }
    QDialog::accept();
}
