#pragma once

#include "core/base/Currency.h"
#include "fees/TransfertsPaiement.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEcole;
class TEleve;
class TFrais;
class TFrmCompteIndividuel;
class TPaiementEleve;

// "Transfert de paiement": where a payment goes (pupil, module, fee) and how
// much of it. It writes nothing: its caller reads it back on OK.
class TFrmTransfertPaiement : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmTransfertPaiement(QWidget *parent = nullptr);

    void InitFromFrais(TEcole *ecole, TPaiementEleve *paiement, bool versModule, TEleve *eleve);
    // Meal and childcare payments are known by their identifiers.
    void InitFromRepas(TEcole *ecole, int paiementRepasId, TEleve *eleve);
    void InitFromGarderie(TEcole *ecole, int paiementGarderieId, TEleve *eleve);

    // What the caller reads after OK.
    TEleve *EleveChoisi() const;
    TFrais *FraisChoisi() const;
    Currency Montant() const;
    Currency Maximum() const { return m_maximum; }
    // The meal and childcare transfers' target: module, pupil, the fee for
    // the fee module only, amount and remark.
    TCibleTransfert Cible() const;

    QComboBox *cmbEleve;
    QLabel *lblClasse;
    QComboBox *cmbModule;
    QLabel *lblTypeFrais;
    QComboBox *cmbTypeFrais;
    QLabel *lblMontant;
    QLineEdit *edMontant;
    QLabel *lblMaxMontant;
    QLabel *lblRemarque;
    QPlainTextEdit *memoRemarque;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;
    void cmbEleveChange();
    void cmbModuleChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Prepare();
    void ChargeFrais(bool selectionne);
    void ProposeRemarque();

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TSourcePaiementTransfert m_source;
    Currency m_maximum;
    bool m_prepare = false;
};

// "Distribution du virement": an amount and the fee it goes to.
class TFrmDistributionMontant : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmDistributionMontant(QWidget *parent = nullptr);

    // The source and the fees offered; the empty entry comes first.
    void Init(TPaiementEleve *source, const QList<TFrais *> &frais);
    TFrais *FraisChoisi() const;
    Currency Montant() const { return m_montant; }

    QLineEdit *edMontant;
    QComboBox *cmbTypeFrais;
    QPushButton *bntValider;
    QPushButton *PNGButton1;

public Q_SLOTS:
    void bntValiderClick();
    void PNGButton1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPaiementEleve *m_source = nullptr;
    Currency m_montant;
};

// The account's transfer and distribution commands (at start-up).
void InstallTransfertsPaiement();
// "Transférer le paiement vers un autre élève" / "... vers un autre module".
void TransferPayment(TFrmCompteIndividuel &w, bool versModule);
// "Distribuer le paiement".
void DistributePayment(TFrmCompteIndividuel &w);
