#pragma once

#include "organisation/AgentAnnuaire.h"
#include "organisation/AttributionEtat.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;
class TClasse;
class TEcole;
class TPageAttributionGrilles;
class TPageAttributionProfesseurs;
class TPageMatieres;
class TPageProfesseurs;
class TWizardPage;
class TWizardPages;

// "Attribution des Matières": the modal wizard in which the secretariat keeps
// the school's subjects and teachers and gives each course grid its class
// subjects and teachers. Everything is edited in the wizard's own copy of the
// year and saved at once by "Terminer".
class TFrmAttribution : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAttribution(QWidget *parent = nullptr);
    ~TFrmAttribution() override;

    // The main window's year and the mode (nursery and primary school only).
    void InitForSchool(TEcole *school, bool fondamental);
    // The year worked on, set by the caller after InitForSchool.
    int AnneeScolaire = 0;
    int ShowModal();

    // The platform is still in another school year: the attributions stay in
    // this program (the caller then does not offer their synchronisation).
    bool PlateformeFermee() const { return m_plateformeFermee; }
    bool Termine() const { return m_termine; }
    TAttributionEtat &Etat() { return m_etat; }
    // The grids "Terminer" brings up to date, as the end page listed them.
    const QList<TClasse *> &GrillesAMettreAJour() const { return m_grillesAMettreAJour; }

    // The teachers' Windows server, for the password changes of "Terminer";
    // from the settings unless a test gives its own.
    void SetReglagesAgent(const TAgentAnnuaireReglages &reglages) { m_reglagesAgent = reglages; }

    TWizardPages *wmWizard1;
    TWizardPage *wpMatieres;
    TWizardPage *wpProfesseurs;
    // Filled by the grid attribution and the teachers-per-class pages.
    TWizardPage *wpGrilles;
    TWizardPage *wpProfesseursClasses;
    TWizardPage *wmEndWizardPage1;
    TPageMatieres *PageMatieres;
    TPageProfesseurs *PageProfesseurs;
    TPageAttributionGrilles *PageGrilles;
    TPageAttributionProfesseurs *PageProfesseursClasses;
    // Shown on the grid page while two-year mode leaves pupils unassigned.
    QWidget *pnlMode2Annees;
    QString CaptionRecopieGrille;

    QLabel *lblDetail;
    QPlainTextEdit *memDetail;
    QCheckBox *CheckBox1;
    QCheckBox *cbOptimiser;
    QCheckBox *cbForcer;
    QLabel *lblMajGrilles;
    QProgressBar *pbGrilles;
    QLabel *lblMajBulletins;
    QProgressBar *pbBulletins;
    QWidget *pnlPlateforme;
    QLabel *lblLienPlateforme;

    // The optimisation of the teachers, run by "Terminer" when asked.
    std::function<void()> OptimiseProfesseurs;

public Q_SLOTS:
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void wmWizard1Change();
    void wmWizard1Finish();
    void wmWizard1Cancel();
    void wmEndWizardPage1Show();
    void CheckBox1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void VerifiePlateforme();
    void EchangeCotesPlateforme();
    void MetAJourBulletins();
    void EnvoieMotsDePasse(const QList<class TProfesseur *> &professeurs);
    void SetOccupe(bool occupe);

    TAttributionEtat m_etat;
    TEcole *m_ecole = nullptr;
    bool m_fondamental = false;
    bool m_pseudoVisible = false;
    bool m_plateformeFermee = false;
    bool m_termine = false;
    bool m_occupe = false;
    bool m_ouvert = false;
    QList<TClasse *> m_grillesAMettreAJour;
    std::optional<TAgentAnnuaireReglages> m_reglagesAgent;
};

// "Attribution des matières" of the main window's Etablissement tab.
void RegisterAttributionCommand();
