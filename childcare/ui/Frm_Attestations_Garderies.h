#pragma once

// The childcare tax attestations of a calendar year (form 281.86): the list
// of the children and what was paid for them, the identity checks, the
// printed attestations or the anomaly list (6026), and the BELCOTAX file.
// The rules are childcare/AttestationsGarderies.h.

#include "childcare/AttestationsGarderies.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

class TFrmAttestationsGarderies : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmAttestationsGarderies(QWidget *parent = nullptr);
    ~TFrmAttestationsGarderies() override;

    // The main window's year: its number in the selector, and the year
    // before loaded beside it. The list stays empty until a year is picked.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TEcole *EcolePrecedente() const { return m_precedente.get(); }

    QComboBox *cxComboBox1;
    QTabWidget *pgAttestations;
    QWidget *tabRecapitulatif;
    QWidget *tabAnomalies;
    QTreeWidget *tvGarderies;
    QTreeWidget *ListView1;
    QLabel *lblNbEleves;
    QLabel *lblNbAnomalies;
    QLabel *lblProgression;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QPushButton *btnVerification;
    QPushButton *btnFichier;

    // The commands, callable from tests.
    void ChargerAttestations(int annee);
    // False when the school's identity is incomplete (its warning shown).
    bool VerifierDonnees(bool afficherAnomalies);
    void btnFichierClick();
    void CreerFichierBelcotax();
    void ImprimerAttestations();
    void ImprimerAnomalies();

    int AnneeFiscale() const { return m_annee; }
    const QList<TLigneAttestation> &Lignes() const { return m_lignes; }
    const TVerificationAttestations &Verification() const { return m_verification; }

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Progression(const QString &texte);
    void MetAJourCompteurs();
    const TLigneAttestation *LigneDe(const QTreeWidgetItem *item) const;

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TEcole> m_precedente;
    int m_annee = 0;
    QList<TLigneAttestation> m_lignes;
    TVerificationAttestations m_verification;
    TIdentitesAttestations m_identites;
};
