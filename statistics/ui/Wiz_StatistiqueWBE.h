#pragma once

#include "statistics/ui/AssistantStatistiques.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QRadioButton;
class QToolButton;
class QWidget;
class TEcole;
class TEcolesWBE;
class TEcoleWBE;
struct TContexteStatistique;

// "Transmission des statistiques": the network's yearly statistics file of
// the years due, checked then uploaded; shown from the main window, or run
// with no window by the unattended server (RunPopulationStatistics).
class TWizStatistiqueWBE : public TAssistantStatistiques
{
    Q_OBJECT

public:
    explicit TWizStatistiqueWBE(QWidget *parent = nullptr);
    ~TWizStatistiqueWBE() override;

    // The year is not owned; `source` names the sender in the technical log.
    void SetParams(TEcole *ecole, bool interactif, const QString &source);
    // The unattended run; true only when every year due was sent.
    bool RunPopulationStatistics();

    void FormShow() override;
    bool wpBienvenueCanHide(bool forward);
    void wpVerificationShow() override;
    void wpFinShow() override;
    // "Terminer": true when every year of the run was sent.
    bool Finish();

    // The network school of the FASE number; null when unknown.
    TEcoleWBE *EcoleReseau() const { return m_ecoleReseau; }
    TEcole *Ecole() const override { return m_ecole; }
    bool Interactif() const { return m_interactif; }
    // The years sent and failed by the last run (first calendar years).
    const QList<int> &AnneesEnvoyees() const { return m_envoyees; }
    const QList<int> &AnneesEchouees() const { return m_echouees; }

    // The main window's Debug menu is visible: the archives may go too.
    bool DebugVisible = false;
    // The administration statistics, when chosen on the welcome page.
    std::function<void(TEcole *)> OuvreStatistiquesAge;

    QRadioButton *rbStatistiquesWBE;
    QRadioButton *rbStatistiquesAGE;
    QRadioButton *rbCarnetAttribution;
    QToolButton *btnIconeWBE;
    QToolButton *btnIconeCarnet;
    QLabel *lblEtatAge;

    QWidget *panProgression;
    QLabel *lblEleve;
    QLabel *lblPourcentage;
    QProgressBar *pbEleve;
    QLabel *lblEnvoiEnCours;

protected:
    // The main window's year replaces the one the wizard was given.
    void AnneeChangee() override;

private:
    bool Initialise();
    void Journal(const QString &message, int niveau);
    void DesactiveWBE();
    bool EnvoieAnnee(TEcole &ecole, QString &erreur);
    TContexteStatistique Contexte(TEcole &ecole) const;

    TEcole *m_ecole = nullptr;
    bool m_interactif = true;
    QString m_source;
    std::unique_ptr<TEcolesWBE> m_ecolesWBE;
    TEcoleWBE *m_ecoleReseau = nullptr;
    QList<int> m_envoyees;
    QList<int> m_echouees;
};

struct TStartupContext;
// The unattended run's exit code when a year due was not sent.
constexpr int kCodeEnvoiIncomplet = 5;
// quio -STATWBE: the years due sent with no window, everything in the
// technical log; 0 only when every one was sent.
int SendStatistics(TStartupContext &context);
