#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// "Ajout d'un nouveau paiement": one payment or refund typed on an account.
// It writes nothing: its caller prepares it, shows it and, on OK, reads it.
// Modes: 0 fee payment, 1 meal payment, 2 payment of a refund, 3 refund,
// 5 childcare payment.
class TFrmAjoutPaiementEleve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutPaiementEleve(QWidget *parent = nullptr);

    // First call: the mode, the three limits cleared.
    void SetMode(int mode);
    void SetAmounts(Currency paye);
    void SetRefundableAmount(Currency total);
    int Mode() const { return FMode; }

    // 0: no limit.
    Currency FMontantTropPercu;
    Currency FMontantPaye;
    Currency FMontantRemboursable;
    QString FRemarqueTransfert;
    bool FLectureSeule = false;

    // The amount typed, valid after OK.
    Currency Montant() const;

    // The meal and childcare account windows: their payment types listed,
    // then a payment shown for a change (`verrou`: a bank line's, read only),
    // never with a receipt, or a new one of `type` today.
    void TypesPaiement(const QStringList &types);
    void AffichePaiement(Currency montant, TDateTime date, const QString &remarque, int type, bool verrou);
    void AfficheNouveauPaiement(int type);
    // The first failing check's message (ControleSaisiePaiement); empty
    // when OK may close.
    QString Refus() const;
    // The rows of the kind, laid out again each time the dialog shows.
    void AppliqueDisposition();

    QLabel *lblTypeFrais;
    QLineEdit *edMontant;
    QDateEdit *dtpDatePaiement;
    QComboBox *cmbTypePaiement;
    QComboBox *cmbTypeFrais;
    QPlainTextEdit *memoRemarque;
    QCheckBox *cbRecu;
    QWidget *panRemboursement;
    QLabel *lblRemboursement;
    QRadioButton *rbTropPercu;
    QRadioButton *rbComplet;
    QRadioButton *rbCaution;
    QRadioButton *rbPartiel;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;
    void cmbTypePaiementChange(int index);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChoixRemboursement();
    int FMode = 0;
    QFormLayout *m_form = nullptr;
};
