#pragma once

#include "core/base/TDateTime.h"
#include "model/school/SynchronisationPlateforme.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
class TDatabase;
class TFichierPlateforme;
class TSynchroLog;

// Runs one platform request: a window hands it to RunInBackground so that
// it repaints while the request waits. The database is never touched inside.
using TExecuteurPlateforme = std::function<void(const std::function<void()> &requete)>;
// (position, maximum, item text, title text).
using TProgressionSynchro =
    std::function<void(int position, int maximum, const QString &element, const QString &titre)>;
// An interactive engine's refusal, to show to the user.
using TRefusSynchro = std::function<void(const QString &message)>;

// An upload step as every table step runs it: module kind, the request's
// table option, the file, the header's table name, the internal code of a
// file that cannot be written.
struct TEtapeEnvoi
{
    int Module = 0;
    QString Option;
    QString OptionDebut; // startsynchro's option when it differs from Option
    QString Fichier; // e.g. "professeurs.xml"
    QString Table;   // <table_name>
    QString Action = QStringLiteral("fullsync");
    int CodeErreur = 0;
    bool Compresse = false;
    bool TestAnnee = true; // the platform must be in the displayed year
    bool Recharge = false; // parameters read again first
    bool TestVersion = true;
    QString TexteEnvoi; // the progress title just before the upload
    // When set: the server time taken at the start is stored under this
    // module (MemoriseDateSynchro) once the platform accepted the import.
    std::optional<int> ModuleDate;
};
// Writes the records; returns the success text logged with 800.
using TEcritureTable = std::function<QString(TFichierPlateforme &fichier)>;

// A download step: module, option, file name, and the internal code of a
// received file that cannot be taken in.
struct TEtapeReception
{
    int Module = 0;
    QString Option;
    QString Fichier; // e.g. "points.xml"
    int CodeIntegration = 0;
    bool TestAnnee = true;
    bool Recharge = false;
    bool TestVersion = true;
    bool Archive = false; // the file renamed with a time stamp once read
    bool StatutOk = true; // "setstatut" "ok" at the end
};
// Takes the file in; returns the success text logged with 800 (none when
// empty). Raising Exception reports the step's integration code.
using TIntegrationFichier = std::function<QString(const QString &chemin)>;
enum class TResultatReception { Refus, Rien, Recu };

// What the judge makes of a code and a reply, before it logs.
struct TJugement
{
    bool Accepte = false;
    bool Journalise = false;
    int Statut = 0;
    QString Message;
};

// The online platform's synchronisation engine. It talks to the platform
// over HTTPS only (WEB_URL is the host, with an optional port), each request
// through the runner its caller installs, and judges every answer into the
// synchronisation log. Nothing here is modal: refusals and progress go out
// through the callbacks. An engine works on one thread with the connection
// it was given (the program's by default).
class TFrmSynchronisationAutomatique : public TSynchronisationPlateforme
{
public:
    explicit TFrmSynchronisationAutomatique(TDatabase *db = nullptr);
    ~TFrmSynchronisationAutomatique() override;

    // Callbacks; none set: nothing raised.
    TExecuteurPlateforme Executeur;
    TProgressionSynchro OnProgression;
    TRefusSynchro OnRefus;

    // Raises OnProgression when the engine is interactive and it is set.
    void Progresse(int position, int maximum, const QString &element, const QString &titre);

    void InitParam(TEcole *ecole, int mode) override;
    // The same with the displayed year alone (first calendar year).
    void InitParamAnnee(int annee, bool interactif);
    int AnneeAffichee() const { return m_annee; }
    // The school year given to InitParam; null after InitParamAnnee alone.
    TEcole *Ecole() const { return m_ecole; }
    bool Interactif() const { return m_interactif; }
    // The server time this engine's competence step started writing at, the
    // next SYNCH_EVAL; null until it ran (CompetencesPlateforme.cpp).
    TDateTime ExportEvaluations;
    TSynchroLog &Log();

    // PARAM read again on the engine's connection (another workstation may
    // have stored dates meanwhile).
    void RechargeParametres();
    QString Parametre(const QString &code) const;
    QString WebUrl() const;

    // The owner-only folder of this engine's files; removed with the engine
    // unless ModeDebug keeps it (under a time-stamp name).
    QString GetDossierSynchro();

    // Any HTTP answer from the platform's host.
    bool TestConnexion();
    void ExecuteRequete(const QString &action, const QString &option, const QString &valeur, int &status,
                        QString &reponse);
    // Judges, logs under `module`, shows through OnRefus when interactive;
    // true when the step may go on.
    bool JugeReponse(int module, int code, const QString &texte = QString());
    // A request's outcome: its HTTP status, then its reply.
    bool JugeRequete(int module, int status, const QString &reponse);
    void EnvoieFichier(const QString &chemin, int &status);
    // The file of /data/xml/ into `chemin`, whole or not at all.
    bool TelechargeFichier(const QString &fichier, const QString &chemin);

    int GetAnneeScolairePlateforme() override;
    bool VerifieVersion();
    QString VersionMinimale() const { return m_versionMinimale; }
    bool MemoriseDateSynchro(int module, TDateTime quand);
    TDateTime HeureServeur();

    // The two frames every table step runs.
    bool EnvoieTable(const TEtapeEnvoi &etape, const TEcritureTable &ecriture);
    TResultatReception RecoitTable(const TEtapeReception &etape, const TIntegrationFichier &integration);

    // Closes the platform's year and opens ANNEE there; the photo and
    // absence dates start again. Needs the Lumeval right.
    bool ClotureAnneeScolaire();
    int VerifiePlateforme(QString &message) override;

    // The grade exchange of the school given to InitParam, from SYNCH_PTS
    // (CotesPlateforme.cpp); false without a school.
    bool RecupereNouvellesCotes() override;
    // The company pathway's upload thread (CompetencesPlateforme.cpp): an
    // engine of `connexion` sends the copy.
    bool EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion) override;
    bool EnvoieEvaluationsPVEOBG(const TInstantanePVE &instantane, TDatabase &connexion) override;
    // The parents' accounts and links (EnvoisEleves.h); `reinitialise`
    // sends the account with status 2.
    bool EnvoieParents(const TParent *account, bool reinitialise) override;
    bool EnvoieLiensParents(const QStringList &supprimes, const TParentEleve *link) override;
    bool EnvoieAccesParent(const QStringList &liens, const TParent *account,
                           const TParentEleve *link) override;
    // The report-card models (EnvoisStructure.h); `force` after a period
    // was opened or closed.
    bool SynchroniseModelesBulletins(bool force) override;
    // The first generation's models step (SynchronisationWeb.h) on the year
    // given to InitParam, or the displayed one; failures through OnRefus.
    bool SyncBulletinModels() override;

    // The head's validation and the behaviour reports' download, on the
    // school given to InitParam (false without one); DisciplinePlateforme.cpp
    // and ReceptionsResultats.cpp.
    bool EnvoieValidationsDiscipline(const TFaitDiscipline *fait, const TFaitDiscipline *parent,
                                     bool avecSanction) override;
    bool RecoitRapportsDiscipline(QStringList &rapports, const TProgressionPlateforme &progression = {}) override;

    // The meal types and the full synchronisation after the attributions
    // changed, on the school given to InitParam (false without one, nothing
    // asked); RepasFraisPlateforme.cpp and SequenceSynchro.cpp.
    bool EnvoieTypesRepas() override;
    bool SynchroniseTout(const std::function<void(int position, int maximum)> &progression) override;

    // The judge's rule alone, without logging.
    TJugement Juge(int code, const QString &texte);

    static QString CleAcces(const QString &webUrl);
    // The up to 100 characters after the first record = " of a reply,
    // without / > space and double quotes.
    static QString LitVersionMinimale(const QString &reponse);
    // The three digits of the first status_code = "NNN"; 0 when none.
    static int CodeStatut(const QString &reponse);
    // Renames to "name-y-m-d HhMminSs.ext" (local time, no leading zeros); the new path, empty
    // when the rename failed.
    static QString ArchiveFichier(const QString &chemin, const QDateTime &quand = {});
    // "yyyy-mm-dd hh:nn:ss" and "yyyy-mm-dd" by position; raises Exception.
    static TDateTime TexteVersDateHeure(const QString &texte);
    static TDateTime TexteVersDateHeureNulle(const QString &texte);
    static TDateTime TexteVersJour(const QString &texte);

private:
    void Requete(const std::function<void()> &requete);
    void Termine(const QString &option, bool ok);

    TDatabase *m_db;
    int m_annee = 0;
    TEcole *m_ecole = nullptr;
    bool m_interactif = false;
    QString m_utilisateur;
    QString m_versionMinimale;
    QHash<QString, QString> m_parametres;
    TSynchroLog *m_log = nullptr;
    std::unique_ptr<TSynchroLog> m_logPropre;
    std::unique_ptr<QTemporaryDir> m_dossierTemporaire;
    QString m_dossierDebug;
};
