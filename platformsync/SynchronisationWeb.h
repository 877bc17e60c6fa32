#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TEcole;
class TEleve;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
struct TContexteBulletinsWeb;
struct TLigneBulletinWeb;

// The first platform generation's full synchronisation (WEB_VERS 0): each
// table as a file of its own, uploaded and imported, then the report-card
// exchange. No widget here: the window, the report-card locking wizard and
// the closing question drive it and show what the callbacks report. Every
// request goes through the engine (HTTPS, its runner, its work folder).
class TSynchronisationWeb
{
public:
    // Without an engine, one of its own (interactive, no runner); a given
    // engine is not owned and keeps its runner.
    explicit TSynchronisationWeb(TFrmSynchronisationAutomatique *moteur = nullptr);
    ~TSynchronisationWeb();
    TSynchronisationWeb(const TSynchronisationWeb &) = delete;
    TSynchronisationWeb &operator=(const TSynchronisationWeb &) = delete;

    enum Operation { RunBulletins = 1, RunParametres = 2 };

    // The year worked on: the caller's, or during the parameters operation
    // one of its own. Neither is owned by the caller of Initialise.
    TEcole *Ecole = nullptr;
    TEcole *EcoleAppelant = nullptr;
    TEleve *EleveConserve = nullptr; // its loaded report card is never released
    QString UrlUpload;
    QString UrlImport;
    QString UrlApi; // empty while the deployment setting is not set
    int ProgressionCumulee = 0;
    int BorneEtape = 0;
    int NbCotesRecues = 0;
    int NbCotesEnvoyees = 0;
    bool ParametresPermis = false;

    // What the window shows; none set: nothing shown.
    std::function<void(const QString &)> OnOperation; // the running step's label
    std::function<void(const QString &)> OnDetail;    // right-aligned detail text
    std::function<void(int position, int maximum)> OnBarre;
    std::function<void(const QString &)> OnPourcentage; // "NN %"
    std::function<void(const QString &)> OnErreur;      // an error box
    std::function<void(const QString &)> OnAvertissement;
    std::function<void(const QString &)> OnInformation;
    std::function<void(const TLigneBulletinWeb &)> OnLigne; // a received grade's row
    std::function<void()> OnViderListe;
    std::function<void()> OnTraiteMessages;
    std::function<void()> OnDebut;    // result hidden, progress shown, list emptied
    std::function<void()> OnResultat; // the result panel with the two counters
    std::function<void()> OnTerminee; // a report-card operation succeeded (6051)

    TFrmSynchronisationAutomatique &Moteur() { return *m_moteur; }

    // Stores the years and the kept pupil, builds the three addresses.
    void Initialise(TEcole *ecole, TEleve *eleveConserve, bool parametresPermis);
    // RunBulletins or RunParametres; true when everything went.
    bool Run(int operation);

    // The parameters operation alone: seven steps on a year of its own, a
    // failed step reported and the next one run all the same; the caller's
    // year is back at the end. True when every step went through.
    bool Parametres();
    // The report-card exchange (grades both ways); OnTerminee on success.
    bool Bulletins();
    // The report-card models step alone (the locking wizard); its failure
    // is reported through OnErreur.
    bool SyncBulletinModels();
    // A points file chosen by the user, taken into the report cards; the
    // end or the failure is told through OnInformation / OnErreur.
    bool IntegreFichierPoints(const QString &chemin);

    // The seven steps one by one (each starts its own range).
    bool EtapeProfesseurs();
    bool EtapeMatieres();
    bool EtapeEleves();
    bool EtapePhotos();
    bool EtapeModelesBulletins();
    bool EtapeBulletinsClasses();
    bool EtapeAttributions();

    // Progress: a step owns the overall range ProgressionCumulee..BorneEtape;
    // a negative end shows the label alone, the range unchanged.
    void DebutEtape(const QString &titre, int finPlage, bool depuisZero = false);
    void Progression(const QString &detail, int position, int maximum);
    // The overall percentage at `position` of `maximum` in the running range
    // (truncated, the range's start when the maximum is not positive).
    static int Pourcentage(int cumulee, int borne, int position, int maximum);

    // The engine's private work folder and its "fichier.xml".
    QString CheminFichier();

private:
    struct TEtapeTable;
    bool EtapeTable(const TEtapeTable &etape);
    void Erreur(const QString &message);
    void Libelle(const QString &titre);
    // The report-card exchange's view of this run (B's context).
    TContexteBulletinsWeb Contexte();

    std::unique_ptr<TFrmSynchronisationAutomatique> m_moteurPropre;
    TFrmSynchronisationAutomatique *m_moteur = nullptr;
    std::unique_ptr<TEcole> m_ecolePropre;
};

// The texts every table step shares.
QString MessageTransfertWeb(int code);
