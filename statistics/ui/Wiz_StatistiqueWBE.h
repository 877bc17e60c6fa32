#pragma once

#include "statistics/EnvoiStatistiques.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QWidget;
class TEcole;
class TEcolesWBE;
class TEcoleWBE;
class TLigneVerification;
class TListeOption;
class TRapport2;
class TWizardPage;
class TWizardPages;
struct TContexteStatistique;

// "Transmission des statistiques": the network's yearly statistics file of
// the years due, checked then uploaded; shown from the main window, or run
// with no window by the unattended server (RunPopulationStatistics).
class TWizStatistiqueWBE : public QDialog
{
    Q_OBJECT

public:
    explicit TWizStatistiqueWBE(QWidget *parent = nullptr);
    ~TWizStatistiqueWBE() override;

    // The year is not owned; `source` names the sender in the technical log.
    void SetParams(TEcole *ecole, bool interactif, const QString &source);
    // The unattended run; true only when every year due was sent.
    bool RunPopulationStatistics();

    void FormShow();
    bool wpBienvenueCanHide(bool forward);
    void wpVerificationShow();
    void wpFinShow();
    // "Terminer": true when every year of the run was sent.
    bool Finish();
    void ImprimeRapport();

    // The network school of the FASE number; null when unknown.
    TEcoleWBE *EcoleReseau() const { return m_ecoleReseau; }
    TEcole *Ecole() const { return m_ecole; }
    bool Interactif() const { return m_interactif; }
    // The folder the files are written to, private to this wizard.
    QString DossierTemporaire() const { return m_dossier.path(); }
    // The years sent and failed by the last run (first calendar years).
    const QList<int> &AnneesEnvoyees() const { return m_envoyees; }
    const QList<int> &AnneesEchouees() const { return m_echouees; }

    // The main window's Debug menu is visible: the archives may go too.
    bool DebugVisible = false;
    // The upload of a route; CreeEnvoiStatistiques unless a test replaces it.
    std::function<std::unique_ptr<TEnvoiStatistiques>(TRouteStatistiques)> CreeEnvoi;
    // The administration statistics, when chosen on the welcome page.
    std::function<void(TEcole *)> OuvreStatistiquesAge;

    TWizardPages *Wizard1;
    TWizardPage *wpBienvenue;
    TWizardPage *wpVerification;
    TWizardPage *wpFin;

    QRadioButton *rbStatistiquesWBE;
    QRadioButton *rbStatistiquesAGE;
    QRadioButton *rbCarnetAttribution;
    QToolButton *btnIconeWBE;
    QToolButton *btnIconeCarnet;
    QLabel *lblEtatAge;

    TLigneVerification *lnAdministratif;
    TLigneVerification *lnEleves;
    TLigneVerification *lnEnvoi;
    QLabel *lblResultat;

    QLabel *lblTexteFin;
    QWidget *panProgression;
    QLabel *lblEleve;
    QLabel *lblPourcentage;
    QProgressBar *pbEleve;
    QLabel *lblEnvoiEnCours;
    QTreeWidget *lvAnomalies;
    QLabel *lnkImprimer;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ConstruitPages();
    bool Initialise();
    void Journal(const QString &message, int niveau);
    void DesactiveWBE();
    // The option codes asked; true when the check must run again.
    bool VerifieCodesOptions();
    bool EnvoieAnnee(TEcole &ecole, QString &erreur);
    std::unique_ptr<TRapport2> PrepareRapport() const;
    TContexteStatistique Contexte(TEcole &ecole) const;

    TEcole *m_ecole = nullptr;
    bool m_interactif = true;
    QString m_source;
    std::unique_ptr<TEcolesWBE> m_ecolesWBE;
    TEcoleWBE *m_ecoleReseau = nullptr;
    std::unique_ptr<TListeOption> m_options;
    QTemporaryDir m_dossier;
    bool m_bienvenueAffichee = false;
    bool m_verificationFaite = false;
    bool m_initialise = false;
    QList<int> m_envoyees;
    QList<int> m_echouees;
};

struct TStartupContext;
// The unattended run's exit code when a year due was not sent.
constexpr int kCodeEnvoiIncomplet = 5;
// quio -STATWBE: the years due sent with no window, everything in the
// technical log; 0 only when every one was sent.
int SendStatistics(TStartupContext &context);
