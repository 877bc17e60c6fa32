/*
 * Runs the exchanges with the platform as steps that each carry one file. EnvoieTable opens a step
 * with startsynchro, has a callback write the file, uploads it and asks for its import;
 * RecoitTable asks for a file, downloads it and hands it to an integration callback. Juge turns
 * internal codes, HTTP statuses and platform replies into a verdict, which JugeReponse logs and
 * shows. InitParam or InitParamAnnee comes before a step: it loads the PARAM rows into
 * m_parametres, where WEB_URL gives the address, and sets the year, user and log that the steps
 * share.
 */
#include "platformsync/SynchronisationAutomatique.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/ParamValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/EnvoisStructure.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationWeb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <array>

namespace {
// How one code is reported. A null Message means that Juge builds the text itself. AvecDetail
// appends the caller's text, often an exception message; when false that text is dropped.
struct SynchroCodeInterne
{
    int Code;
    int Statut;
    const char16_t *Message;
    bool AvecDetail;
};

// Two families share this table, split at 700: codes from 700 up are raised by this program, lower
// ones come from a platform reply. Code 800, the success entry, is absent because Juge handles it
// before any lookup.
const SynchroCodeInterne kSynchroCodesInternes[] = {
    {700, 1, u"La connexion internet vers la plateforme a échouée", false},
    {701, 5, u"Le téléchargement du fichier a échoué", false},
    {702, 5, u"Erreur lors la mémorisation de la date de synchronisation", false},
    {703, 5, u"Erreur lors de la mise à jour de la date de synchronisation des points", false},
    {704, 6,
     u"Vous êtes actuellement dans une année précédente.\r\nVeuillez afficher l'année scolaire en cours "
     u"avant de "
     u"synchroniser.",
     false},
    {705, 6, nullptr, false},
    {720, 5, u"Erreur lors de l'intégration des points dans Quio. ", true},
    {721, 5, u"Erreur lors de la création du fichier professeur dans Quio. ", true},
    {722, 5, u"Erreur lors de la création du fichier points dans Quio. ", true},
    {723, 5, u"Erreur lors de l'envoi du fichier de points vers le WEB. ", true},
    {724, 5, u"Erreur lors de la validation du fichier de points sur WEB. ", true},
    {725, 5, u"Erreur lors de la création du fichier matières dans Quio. ", true},
    {726, 5, u"Erreur lors de la création du fichier élèves dans Quio. ", true},
    {727, 5, u"Erreur lors de la création du fichier attribution dans Quio. ", true},
    {728, 5, u"Erreur lors de la création du fichier modèles de bulletins dans Quio. ", true},
    {729, 5, u"Erreur lors de la création du fichier bulletins classes dans Quio. ", true},
    {730, 5, u"Erreur lors de la création du fichier parents dans Quio. ", true},
    {731, 5, u"Erreur lors de la création du fichier parents élèves dans Quio. ", true},
    {732, 5, u"Erreur lors de la création du fichier absence dans Quio. ", true},
    {733, 5, u"Erreur lors de la création du fichier commentaire dans Quio. ", true},
    {734, 5, u"Erreur lors de la validation du fichier de commentaire sur WEB. ", true},
    {735, 5, u"Erreur lors de la création du fichier photos dans Quio. ", true},
    {736, 5, u"Erreur lors de la validation du fichier photo sur WEB. ", true},
    {737, 5, u"Erreur lors de la création du fichier résultats dans Quio. ", true},
    {738, 5, u"Erreur lors de la création du fichier soldes repas dans Quio. ", true},
    {739, 5, u"Erreur lors de la création du fichier paramètre dans Quio. ", true},
    {740, 5, u"Erreur lors de la création du fichier période dans Quio. ", true},
    {741, 5, u"Erreur lors de la création du fichier type repas dans Quio. ", true},
    {742, 5, u"Erreur lors de la création du fichier historique repas dans Quio. ", true},
    {743, 5, u"Erreur lors de la création du fichier provision frais dans Quio. ", true},
    {744, 5, u"Erreur lors de la création du fichier bulletin modulaire dans Quio. ", true},
    {745, 5, u"Erreur lors de la création du fichier épreuve dans Quio. ", true},
    {746, 5, u"Erreur lors de la création du fichier épreuve matière modulaire dans Quio. ", true},
    {747, 5, u"Erreur lors de la création du fichier evaluation eleve competence modulaire dans Quio. ",
     true},
    {748, 5, u"Erreur lors de la création du fichier competence matiere modulaire dans Quio. ", true},
    {749, 5, u"Erreur lors de la création du fichier evaluation eleve modulaire dans Quio. ", true},
    {750, 9, u"Anomalies pendant l'intégration des points d'Lumeval vers Quio.", true},
    {751, 9, u"Erreur lors de l'intégration des présences dans Quio. ", true},
    {752, 5, u"Erreur lors de la création du fichier congés dans Quio. ", true},
    {753, 5, u"Erreur lors de l'intégration des rapports de comportements : ", true},
    {754, 5, u"Erreur lors de la création du fichier stages dans Quio. ", true},
    {755, 5, u"Erreur lors de la création du fichier indicateur dans Quio. ", true},
    {756, 5, u"Erreur lors de la création du fichier évaluation OBG dans Quio. ", true},
    {757, 5, u"Erreur lors de la création du fichier évaluation élève PVE dans Quio. ", true},
    {758, 5, u"Erreur lors de la création du fichier type garderie dans Quio. ", true},
    {759, 5, u"Erreur lors de la création du fichier user garderie dans Quio. ", true},
    {760, 5, u"Erreur lors de la création du fichier solde garderie dans Quio. ", true},
    {761, 5, u"Erreur lors de l'intégration des épreuves certificatives dans Quio. ", true},
    {762, 5, u"Erreur lors de la création du fichier implantation dans Quio. ", true},
    {763, 5, u"Erreur lors de la création du fichier aménagements raisonnables dans Quio. ", true},
    {764, 5, u"Erreur lors de la création du fichier frais dans Quio. ", true},
    {765, 5, u"Erreur lors de la création du fichier soldes frais dans Quio. ", true},
    {766, 5, u"Erreur lors de la création du fichier types de sanctions dans Quio. ", true},
    // Replies of the platform by their status_code.
    {100, 4, u"Une synchronisation est déjà en cours", false},
    {500, 3, nullptr, false},
    {600, 3, u"Erreur lors du parametrage de l'api (600)", false},
    {601, 3, u"Erreur lors du parametrage de l'api (601)", false},
    {602, 3, u"Erreur lors du parametrage de l'api (602)", false},
    {603, 3, u"Erreur lors du parametrage de l'api (603)", false},
    {605, 3, u"Erreur lors de la lecture du fichier sur la plateforme", false},
    {606, 3, u"Erreur lors du parametrage de l'api (606)", false},
    {607, 3, nullptr, false},
    {608, 7, u"La plateforme est en maintenance", false},
    {610, 8, u"Le paramètre année scolaire est manquant sur Lumeval", false},
    {611, 8, u"Version d'Lumeval inconnue", false},
};

// Finds a code within one family. The flag keeps them apart: a platform reply carrying 702 finds
// nothing here and is treated as an unknown code, not as the internal error 702. Null when nothing
// matches.
const SynchroCodeInterne *SynchroTrouveCode(int code, bool reponsePlateforme)
{
    for (const SynchroCodeInterne &c : kSynchroCodesInternes)
        if (c.Code == code && ((c.Code >= 700) != reponsePlateforme))
            return &c;
    return nullptr;
}

// The dates of last synchronisation: module, parameter, module a missing
// row is logged under.
struct SynchroDateModule
{
    int Module;
    const char *Code;
    int ModuleJournal;
    TDateTime TQuioGlobalParams::*Champ;
};

// Code is the PARAM row and Champ the in-memory field that mirrors it, so both must name the same
// date. The log module can differ from the module: a missing row for module 2 is logged under 1,
// and for 15 under 14.
const std::array<SynchroDateModule, 10> kSynchroDates = {{
    {2, "SYNCH_PTS", 1, &TQuioGlobalParams::SYNCH_PTS},
    {11, "SYNCH_ABS", 11, &TQuioGlobalParams::SYNCH_ABS},
    {15, "SYNCH_COMM", 14, &TQuioGlobalParams::SYNCH_COMM},
    {16, "SYNCH_PHOT", 16, &TQuioGlobalParams::SYNCH_PHOT},
    {24, "SYNCH_RPS", 24, &TQuioGlobalParams::SYNCH_RPS},
    {26, "SYNCH_EVAL", 26, &TQuioGlobalParams::SYNCH_EVAL},
    {29, "SYNCH_MODU", 29, &TQuioGlobalParams::SYNCH_MODU},
    {40, "SYNCH_PVE", 40, &TQuioGlobalParams::SYNCH_PVE},
    {42, "SYNCH_GARD", 42, &TQuioGlobalParams::SYNCH_GARD},
    {46, "SYNCH_AMEN", 46, &TQuioGlobalParams::SYNCH_AMEN},
}};

// Replies are searched for this exact text, spaces and opening quote included, and the value is
// read right after it. A reply spelled otherwise counts as having no code.
const QString kSynchroMarqueStatut = QStringLiteral("status_code = \"");
const QString kSynchroMarqueRecord = QStringLiteral("record = \"");

// Strips every character up to the space from both ends, NUL and other control characters
// included, and leaves the inside alone. A reply made only of such characters becomes empty, which
// Juge accepts.
QString SynchroSansControles(const QString &texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && texte.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && texte.at(fin - 1).unicode() <= 0x20)
        --fin;
    return texte.mid(debut, fin - debut);
}

// On the program's thread and connection the in-memory parameters follow
// what is stored; an engine elsewhere keeps its own copy only.
bool SynchroSurConnexionPrincipale(const TDatabase *db)
{
    // The thread counts as well as the connection, since the global parameters must not be changed
    // from a worker thread. Without an application object the answer is false.
    return DataModule1 && db == DataModule1->DBItm && QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Reads a number at a fixed position. `ok` can go from true to false but not back, so several
// reads can be chained and tested once at the end. Text that is too short gives 0 and clears it.
int SynchroChiffres(const QString &texte, int debut, int longueur, bool &ok)
{
    if (texte.size() < debut + longueur) {
        ok = false;
        return 0;
    }
    bool lu = false;
    const int n = texte.mid(debut, longueur).toInt(&lu);
    ok = ok && lu;
    return n;
}
} // namespace

// A null db selects the program's main connection, so DataModule1 must already exist in that case.
TFrmSynchronisationAutomatique::TFrmSynchronisationAutomatique(TDatabase *db)
    : m_db(db ? db : DataModule1->DBItm)
{
}

TFrmSynchronisationAutomatique::~TFrmSynchronisationAutomatique() = default;

// Mode 1 is the interactive one; any other value keeps progress and refusals silent. A null school
// gives year 0.
void TFrmSynchronisationAutomatique::InitParam(TEcole *ecole, int mode)
{
    InitParamAnnee(ecole ? ecole->AnneeScolaire : 0, mode == 1);
    // Set after the call, because InitParamAnnee resets m_ecole to null.
    m_ecole = ecole;
}

// Starts a new run. Forgetting the debug folder gives this run its own, while the temporary
// folder, once made, is kept for the engine's whole life.
void TFrmSynchronisationAutomatique::InitParamAnnee(int annee, bool interactif)
{
    m_dossierDebug.clear();
    RechargeParametres();
    m_ecole = nullptr;
    m_annee = annee;
    m_interactif = interactif;
    m_utilisateur = CurrentUser.NomUtilisateur;
    // The shared log is used only when it writes to the same database as this engine. Otherwise
    // the engine creates and owns one, so that entries land beside the data they concern.
    if (GlobalVar.SynchroLog && &GlobalVar.SynchroLog->Db() == m_db) {
        m_log = GlobalVar.SynchroLog;
    } else {
        m_logPropre = std::make_unique<TSynchroLog>(DebutSynchroLogRecent(), m_db);
        m_log = m_logPropre.get();
    }
}

void TFrmSynchronisationAutomatique::Progresse(int position, int maximum, const QString &element,
                                               const QString &titre)
{
    if (m_interactif && OnProgression)
        OnProgression(position, maximum, element, titre);
}

// Creates a log on first need, so a refusal can be recorded even when no InitParam call came
// before.
TSynchroLog &TFrmSynchronisationAutomatique::Log()
{
    if (!m_log) {
        m_logPropre = std::make_unique<TSynchroLog>(DebutSynchroLogRecent(), m_db);
        m_log = m_logPropre.get();
    }
    return *m_log;
}

void TFrmSynchronisationAutomatique::RechargeParametres()
{
    // The global parameters are refreshed only from the main thread and connection; m_parametres
    // is refilled in both cases.
    if (SynchroSurConnexionPrincipale(m_db))
        DataModule1->LoadParameters();
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM"));
    q.Open();
    // Cleared only once the query has opened, so a failing read leaves the previous values in
    // place.
    m_parametres.clear();
    // Codes are trimmed and upper-cased to match the lookup in Parametre. Values are kept as
    // stored, which is why callers trim them where spaces would matter.
    for (; !q.Eof(); q.Next())
        m_parametres.insert(q.Fields(0).AsString().trimmed().toUpper(), q.Fields(1).AsString());
}

// An unknown code gives an empty string, the same as a row with an empty value.
QString TFrmSynchronisationAutomatique::Parametre(const QString &code) const
{
    return m_parametres.value(code.toUpper());
}

QString TFrmSynchronisationAutomatique::WebUrl() const
{
    return Parametre(QStringLiteral("WEB_URL")).trimmed();
}

// The access key is the part of WEB_URL before its first dot: "ecole.domaine" gives "ecole".
// Without a dot the key is empty.
QString TFrmSynchronisationAutomatique::CleAcces(const QString &webUrl)
{
    const qsizetype point = webUrl.indexOf(QLatin1Char('.'));
    return point < 0 ? QString() : webUrl.left(point);
}

// Returns the work folder, created at the first call and reused after. In debug mode it is a dated
// folder that stays on disk, one per run; otherwise a temporary one. Throws when the folder cannot
// be made.
QString TFrmSynchronisationAutomatique::GetDossierSynchro()
{
    if (GlobalParams.ModeDebug) {
        if (m_dossierDebug.isEmpty()) {
            // Kept for the technician, in the program's own folder rather
            // than the shared temporary one.
            const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                 QStringLiteral("/Synchronisation");
            QDir().mkpath(base);
            // mkpath applies the default permissions, so access is narrowed to the owner
            // afterwards, here and on the run's own folder below.
            QFile::setPermissions(base,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            const QString nom = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
            QString chemin = base + QLatin1Char('/') + nom;
            // Two runs within the same second would get the same name; the later ones take the
            // suffix -2, then -3, and so on.
            for (int i = 2; QFileInfo::exists(chemin); ++i)
                chemin = base + QLatin1Char('/') + nom + QStringLiteral("-%1").arg(i);
            if (!QDir().mkpath(chemin))
                throw Exception(QStringLiteral("Impossible de créer le dossier « %1 ».").arg(chemin));
            QFile::setPermissions(chemin,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Stored only after the folder exists, so a failed creation is tried again at the next
            // call.
            m_dossierDebug = chemin;
        }
        return m_dossierDebug;
    }
    if (!m_dossierTemporaire) {
        // QTemporaryDir makes it owner-only and removes it with the engine.
        m_dossierTemporaire =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quio-synchro-XXXXXX"));
        // QTemporaryDir does not throw when creation fails; it has to be asked.
        if (!m_dossierTemporaire->isValid())
            throw Exception(
                QStringLiteral("Impossible de créer le dossier de travail de la synchronisation : %1")
                    .arg(m_dossierTemporaire->errorString()));
    }
    return m_dossierTemporaire->path();
}

// Runs a blocking request through Executeur when one is set. The callers' lambdas write into local
// variables by reference and these are read right after, so Executeur must not return before the
// request has finished.
void TFrmSynchronisationAutomatique::Requete(const std::function<void()> &requete)
{
    if (Executeur)
        Executeur(requete);
    else
        requete();
}

// Any HTTP status proves that the server was reached, even 404 or 500. Only 0, no answer at all,
// counts as no connection.
bool TFrmSynchronisationAutomatique::TestConnexion()
{
    const QString url = QStringLiteral("https://") + WebUrl();
    int status = 0;
    Requete([&] {
        QByteArray reponse;
        HttpPostForm(url, QByteArray(), reponse, status);
    });
    return status != 0;
}

// The whole command travels in the query string, each value encoded, and the form body stays
// empty. The outcome is only handed back: callers pass `status` and `reponse` to JugeRequete when
// a refusal matters.
void TFrmSynchronisationAutomatique::ExecuteRequete(const QString &action, const QString &option,
                                                    const QString &valeur, int &status, QString &reponse)
{
    const QByteArray requete =
        "/api/private/webexecute.php?accesskey=" + UrlEncodeElement(CleAcces(WebUrl())) +
        "&action=" + UrlEncodeElement(action) + "&opt=" + UrlEncodeElement(option) +
        "&value=" + UrlEncodeElement(valeur);
    const QString url = QStringLiteral("https://") + WebUrl() + QString::fromLatin1(requete);
    QByteArray corps;
    int code = 0;
    Requete([&] { HttpPostForm(url, QByteArray(), corps, code); });
    status = code;
    reponse = SynchroSansControles(QString::fromUtf8(corps));
}

// Reads the three characters after the marker: status_code = "202" gives 202. A missing marker or
// a value that is not a number gives 0, which stands for no code.
int TFrmSynchronisationAutomatique::CodeStatut(const QString &reponse)
{
    const qsizetype i = reponse.indexOf(kSynchroMarqueStatut);
    if (i < 0)
        return 0;
    bool ok = true;
    const int code = SynchroChiffres(reponse, int(i + kSynchroMarqueStatut.size()), 3, ok);
    return ok ? code : 0;
}

// Decides on one code without logging or showing anything. From 700 up the code is internal, any
// other value except 200 is an HTTP failure, and 200 means that the reply text decides.
TJugement TFrmSynchronisationAutomatique::Juge(int code, const QString &texte)
{
    TJugement j;
    if (code >= 700) {
        j.Journalise = true;
        // 800 reports a success: `texte` is the message to log, and the verdict is an acceptance.
        if (code == 800) {
            j.Accepte = true;
            j.Statut = StatutSynchro::Information;
            j.Message = texte;
            return j;
        }
        const SynchroCodeInterne *c = SynchroTrouveCode(code, false);
        if (!c) {
            j.Statut = StatutSynchro::Quio;
            j.Message = QStringLiteral("Erreur interne %1. ").arg(code) + texte;
            return j;
        }
        j.Statut = c->Statut;
        // The text needs the platform's year, so judging this code sends requests of its own. A
        // platform year of 2024 is shown as 2024-2025.
        if (code == 705) {
            const int y = GetAnneeScolairePlateforme();
            const QString annees = QStringLiteral("%1-%2").arg(y).arg(y + 1);
            j.Message = QStringLiteral("Cette version ne permet que la synchronisation de l'année ") +
                        annees + QStringLiteral(".\r\nVeuillez sélectionnez l'année ") + annees +
                        QStringLiteral(" pour synchroniser");
        } else {
            // 705 is the only internal row with a null Message and is handled above. Another such
            // row would need its own branch, as the pointer is used here without a test.
            j.Message = QString::fromUtf16(c->Message) + (c->AvecDetail ? texte : QString());
        }
        return j;
    }
    // Status 0, no answer, ends here too. `texte` is not used: the message holds the status alone.
    if (code != 200) {
        j.Journalise = true;
        j.Statut = StatutSynchro::Http;
        j.Message = QStringLiteral("L'erreur %1 s'est produite sur la plateforme").arg(code);
        return j;
    }
    const QString reponse = texte.trimmed();
    const int statut = CodeStatut(reponse);
    // An empty reply is a success, as are 200 and 202. Text without a readable status_code is not:
    // CodeStatut gives 0 and the reply is reported as a platform error.
    if (reponse.isEmpty() || statut == 200 || statut == 202) {
        j.Accepte = true;
        return j;
    }
    j.Journalise = true;
    const SynchroCodeInterne *c = statut ? SynchroTrouveCode(statut, true) : nullptr;
    // Codes without a fixed text show the raw reply. A known one such as 500 still keeps its
    // status from the table, while an unknown one gets the general platform status.
    if (!c || !c->Message) {
        j.Statut = c ? c->Statut : StatutSynchro::Plateforme;
        j.Message = QStringLiteral("La plateforme a retourné l'erreur : ") + reponse;
        // m_versionMinimale must already hold the version from this reply, so callers of
        // checkversion store it before they judge.
        if (statut == 607)
            j.Message =
                QStringLiteral("La version d'Quio n'est pas assez récente pour cette synchronisation.\r\n"
                               "Veuillez vous rendre sur le site d'Valdurix et télécharger la version ") +
                m_versionMinimale;
        return j;
    }
    j.Statut = c->Statut;
    j.Message = QString::fromUtf16(c->Message);
    return j;
}

// Turns a verdict into its effects. Internal codes and refusals are logged, a plain accepted reply
// is not. OnRefus is called only in interactive mode; a silent run leaves just the log entry and
// the false result.
bool TFrmSynchronisationAutomatique::JugeReponse(int module, int code, const QString &texte)
{
    const TJugement j = Juge(code, texte);
    if (j.Journalise)
        Log().Ajoute(module, j.Statut, m_utilisateur, GetVersionApplication(), GetComputerNameStr(),
                     j.Message);
    if (!j.Accepte && m_interactif && OnRefus)
        OnRefus(j.Message);
    return j.Accepte;
}

// Judges an answer in two stages: a status other than 200 is refused on its own and the body
// ignored; with 200 the body's status_code decides.
bool TFrmSynchronisationAutomatique::JugeRequete(int module, int status, const QString &reponse)
{
    if (status != 200)
        return JugeReponse(module, status);
    return JugeReponse(module, 200, reponse);
}

void TFrmSynchronisationAutomatique::EnvoieFichier(const QString &chemin, int &status)
{
    QFile fichier(chemin);
    // Nothing left the workstation: judged as no connection.
    status = 0;
    if (!fichier.open(QIODevice::ReadOnly))
        return;
    // The file is read whole into memory and closed before the request, so its size is bounded by
    // the memory available.
    const QByteArray contenu = fichier.readAll();
    fichier.close();
    const QString url = QStringLiteral("https://") + WebUrl() + QStringLiteral("/xml/upload_handler.php");
    // Only the bare file name is sent, not the local path.
    const QString nom = QFileInfo(chemin).fileName();
    int code = 0;
    Requete([&] { HttpPostMultipart(url, QStringLiteral("nomfichier"), nom, contenu, code); });
    status = code;
}

// Returns false for every failure, exceptions from the download included, so the caller has one
// case to handle.
bool TFrmSynchronisationAutomatique::TelechargeFichier(const QString &fichier, const QString &chemin)
{
    const QString url = QStringLiteral("https://") + WebUrl() + QStringLiteral("/data/xml/") +
                        QString::fromLatin1(UrlEncodeElement(fichier));
    bool ok = false;
    try {
        Requete([&] { ok = DownloadFile(url, chemin, {}, 0); });
    } catch (const Exception &) {
        ok = false;
    }
    // Removes whatever a broken download left, so that a partial file cannot be taken for a
    // complete one later.
    if (!ok)
        QFile::remove(chemin);
    return ok;
}

// Gives the first year of the platform's school year, or 0 when there is no connection or no
// readable answer. Each call sends up to two requests.
int TFrmSynchronisationAutomatique::GetAnneeScolairePlateforme()
{
    if (!TestConnexion())
        return 0;
    int status = 0;
    QString reponse;
    ExecuteRequete(QStringLiteral("getanneescolaire"), QString(), GetComputerNameStr(), status, reponse);
    // Searching with "20" accepts only years of this century, but the read below starts at those
    // two digits: record = "2024" gives 2024.
    const qsizetype i = reponse.indexOf(kSynchroMarqueRecord + QStringLiteral("20"));
    if (i < 0)
        return 0;
    bool ok = true;
    const int annee = SynchroChiffres(reponse, int(i + kSynchroMarqueRecord.size()), 4, ok);
    return ok ? annee : 0;
}

// Takes up to 100 characters after the marker and drops the quote, slash, bracket and spaces that
// close the tag: record = "1.2.3" /> gives 1.2.3. Without a marker the result is empty.
QString TFrmSynchronisationAutomatique::LitVersionMinimale(const QString &reponse)
{
    const qsizetype i = reponse.indexOf(kSynchroMarqueRecord);
    if (i < 0)
        return {};
    QString v = reponse.mid(i + kSynchroMarqueRecord.size(), 100);
    v.remove(QLatin1Char('/'));
    v.remove(QLatin1Char('>'));
    v.remove(QLatin1Char(' '));
    v.remove(QLatin1Char('"'));
    return v;
}

bool TFrmSynchronisationAutomatique::VerifieVersion()
{
    // A check that cannot be made does not pass.
    if (!TestConnexion())
        return JugeReponse(ModuleSynchro::Plateforme, 700);
    // A different year, or one that could not be read, stops the check with neither a log entry
    // nor a message.
    if (GetAnneeScolairePlateforme() != m_annee)
        return false;
    int status = 0;
    QString reponse;
    // The version goes without its dots: 7.1.2 is sent as 712.
    ExecuteRequete(QStringLiteral("checkversion"), GetVersionApplication().remove(QLatin1Char('.')),
                   GetComputerNameStr(), status, reponse);
    // Kept before the reply is judged, because the message for code 607 quotes it.
    m_versionMinimale = LitVersionMinimale(reponse);
    return JugeRequete(ModuleSynchro::Plateforme, status, reponse);
}

// Uses the database server's clock, so that dates stored by workstations with different clocks
// stay comparable.
TDateTime TFrmSynchronisationAutomatique::HeureServeur()
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(m_db->Dialect().ServerDateTimeSql());
    q.Open();
    return q.Fields(0).AsDateTime();
}

// Stores the date in the PARAM row, then in the engine's copy, then in the global parameters when
// on the main connection. A module without a row in kSynchroDates gives false and changes nothing.
bool TFrmSynchronisationAutomatique::MemoriseDateSynchro(int module, TDateTime quand)
{
    const SynchroDateModule *m = nullptr;
    for (const SynchroDateModule &d : kSynchroDates)
        if (d.Module == module)
            m = &d;
    if (!m)
        return false;
    RechargeParametres();
    const QString code = QString::fromLatin1(m->Code);
    const QString valeur = FormatParamDateTime(quand);
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ExecSQL();
    // The row is not created when it is missing: the failure is logged as 702 and the copies in
    // memory keep their old value.
    if (q.RowsAffected() < 1) {
        JugeReponse(m->ModuleJournal, 702);
        return false;
    }
    m_parametres.insert(code, valeur);
    if (SynchroSurConnexionPrincipale(m_db))
        GlobalParams.*(m->Champ) = quand;
    return true;
}

// Renames the file within its own folder, adding the given time or the current one, and returns
// the new path. Numbers are not padded: at 9:04:07 points.xml gets a name ending in
// "9h4min7s.xml".
QString TFrmSynchronisationAutomatique::ArchiveFichier(const QString &chemin, const QDateTime &quand)
{
    const QDateTime t = quand.isValid() ? quand : QDateTime::currentDateTime();
    const QFileInfo info(chemin);
    // Only the last suffix moves to the end: for notes.xml.gz the time goes between .xml and .gz.
    const QString suffixe = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = chemin.left(chemin.size() - suffixe.size());
    const QDate d = t.date();
    const QTime h = t.time();
    const QString cible = base +
                          QStringLiteral("-%1-%2-%3 %4h%5min%6s")
                              .arg(d.year())
                              .arg(d.month())
                              .arg(d.day())
                              .arg(h.hour())
                              .arg(h.minute())
                              .arg(h.second()) +
                          suffixe;
    // QFile::rename does not overwrite. If the target exists or the move fails, the file keeps its
    // name and the result is empty.
    return QFile::rename(chemin, cible) ? cible : QString();
}

// Reads the parts at fixed positions, as in "yyyy-MM-dd hh:mm:ss". The separators are not compared
// and anything after the 19th character is ignored.
TDateTime TFrmSynchronisationAutomatique::TexteVersDateHeure(const QString &texte)
{
    bool ok = texte.size() >= 19;
    const int a = SynchroChiffres(texte, 0, 4, ok), mo = SynchroChiffres(texte, 5, 2, ok),
              j = SynchroChiffres(texte, 8, 2, ok), h = SynchroChiffres(texte, 11, 2, ok),
              mi = SynchroChiffres(texte, 14, 2, ok), s = SynchroChiffres(texte, 17, 2, ok);
    // An invalid time would be taken as midnight by QDateTime.
    const QTime heure(h, mi, s);
    const QDateTime dt(QDate(a, mo, j), heure);
    // A failed read leaves a 0, which is a valid hour, minute or second, so `ok` is tested along
    // with the date and the time.
    if (!ok || !heure.isValid() || !dt.isValid())
        throw Exception(QStringLiteral("« %1 » n'est pas une date et heure valide.").arg(texte));
    return TDateTime::FromDateTime(dt);
}

// The all-zero date stands for no date and gives a default TDateTime, where the plain conversion
// would throw because month 0 is not valid.
TDateTime TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(const QString &texte)
{
    if (texte == QLatin1String("0000-00-00 00:00:00"))
        return TDateTime();
    return TexteVersDateHeure(texte);
}

// Needs only the first ten characters, so a full date and time is accepted and its time dropped.
TDateTime TFrmSynchronisationAutomatique::TexteVersJour(const QString &texte)
{
    bool ok = texte.size() >= 10;
    const int a = SynchroChiffres(texte, 0, 4, ok), mo = SynchroChiffres(texte, 5, 2, ok),
              j = SynchroChiffres(texte, 8, 2, ok);
    const QDate d(a, mo, j);
    if (!ok || !d.isValid())
        throw Exception(QStringLiteral("« %1 » n'est pas une date valide.").arg(texte));
    return TDateTime::FromDate(d);
}

// Tells the platform that a step has ended, well or not. The answer is not judged, so a failed
// notice leaves the step's own result unchanged.
void TFrmSynchronisationAutomatique::Termine(const QString &option, bool ok)
{
    int status = 0;
    QString reponse;
    ExecuteRequete(QStringLiteral("setstatut"), option, ok ? QStringLiteral("ok") : QStringLiteral("nok"),
                   status, reponse);
}

// The order matters: checks that cost nothing to abandon come first, then startsynchro, after
// which each failure path reports "nok". On success the accepted import ends the step, without a
// call to Termine.
bool TFrmSynchronisationAutomatique::EnvoieTable(const TEtapeEnvoi &e, const TEcritureTable &ecriture)
{
    if (e.TestAnnee && GetAnneeScolairePlateforme() != m_annee)
        return false;
    if (e.Recharge)
        RechargeParametres();
    // Read before any data is written. This start time is what gets stored at the end, so a record
    // changed while the file is being built is later than the stored date.
    const TDateTime debut = e.ModuleDate ? HeureServeur() : TDateTime();
    if (!TestConnexion())
        return JugeReponse(e.Module, 700);
    if (e.TestVersion && !VerifieVersion())
        return false;
    const QString pc = GetComputerNameStr();
    int status = 0;
    QString reponse;
    // The opening request can use another option than the rest of the step; when OptionDebut is
    // empty both are the same.
    ExecuteRequete(QStringLiteral("startsynchro"), e.OptionDebut.isEmpty() ? e.Option : e.OptionDebut, pc, status,
                   reponse);
    if (!JugeRequete(e.Module, status, reponse))
        return false;
    // The platform holds the step open from here: every failure closes it.
    QString chemin;
    QString succes;
    try {
        chemin = GetDossierSynchro() + QLatin1Char('/') + e.Fichier;
        TFichierPlateforme fichier(chemin, e.Table, e.Action);
        if (ecriture)
            succes = ecriture(fichier);
        // The file must be finished before it is compressed or sent. Compression returns a new
        // path, and that is the one uploaded.
        fichier.Termine();
        if (e.Compresse)
            chemin = CompresseFichierGzip(chemin);
    } catch (const Exception &x) {
        // The exception's text becomes the detail after the step's own error message. The platform
        // is told next, as the step is already open on its side.
        JugeReponse(e.Module, e.CodeErreur, x.Message());
        Termine(e.Option, false);
        return false;
    } catch (const std::exception &x) {
        JugeReponse(e.Module, e.CodeErreur, QString::fromLocal8Bit(x.what()));
        Termine(e.Option, false);
        return false;
    }
    Progresse(99, 99, QString(), e.TexteEnvoi);
    EnvoieFichier(chemin, status);
    // The upload hands back only an HTTP status. Whether the platform could use the content is
    // known from the "upload" request that follows.
    if (!JugeReponse(e.Module, status)) {
        Termine(e.Option, false);
        return false;
    }
    ExecuteRequete(QStringLiteral("upload"), e.Option, pc, status, reponse);
    if (!JugeRequete(e.Module, status, reponse)) {
        Termine(e.Option, false);
        return false;
    }
    // Stored only once the import is accepted: a failed send keeps the old date. A date that
    // cannot be stored is logged but does not turn the send into a failure.
    if (e.ModuleDate)
        MemoriseDateSynchro(*e.ModuleDate, debut);
    // 800 is always accepted, so this logs the success text and returns true.
    return JugeReponse(e.Module, 800, succes);
}

// Refus means that a check or an operation failed, Rien that the platform has nothing to give,
// Recu that the file was downloaded and the integration, if any, ran without an exception.
TResultatReception TFrmSynchronisationAutomatique::RecoitTable(const TEtapeReception &e,
                                                               const TIntegrationFichier &integration)
{
    if (e.TestAnnee && GetAnneeScolairePlateforme() != m_annee)
        return TResultatReception::Refus;
    if (e.Recharge)
        RechargeParametres();
    if (!TestConnexion()) {
        JugeReponse(e.Module, 700);
        return TResultatReception::Refus;
    }
    if (e.TestVersion && !VerifieVersion())
        return TResultatReception::Refus;
    int status = 0;
    QString reponse;
    ExecuteRequete(QStringLiteral("download"), e.Option, GetComputerNameStr(), status, reponse);
    if (!JugeRequete(e.Module, status, reponse))
        return TResultatReception::Refus;
    // The closing quote is part of the search, so record = "0" means nothing to fetch while a
    // longer value starting with 0 does not match. This ends before any download and without a
    // call to Termine.
    if (reponse.contains(kSynchroMarqueRecord + QStringLiteral("0\"")))
        return TResultatReception::Rien;
    const QString chemin = GetDossierSynchro() + QLatin1Char('/') + e.Fichier;
    if (!TelechargeFichier(e.Fichier, chemin)) {
        JugeReponse(e.Module, 701);
        Termine(e.Option, false);
        return TResultatReception::Refus;
    }
    QString succes;
    try {
        if (integration)
            succes = integration(chemin);
    } catch (const Exception &x) {
        JugeReponse(e.Module, e.CodeIntegration, x.Message());
        Termine(e.Option, false);
        return TResultatReception::Refus;
    }
    // Done after the integration, so a file whose integration threw keeps its plain name. A failed
    // rename is ignored, since the data is already in.
    if (e.Archive)
        ArchiveFichier(chemin);
    if (e.StatutOk)
        Termine(e.Option, true);
    // Unlike a send, a reception without a success text leaves no entry in the log.
    if (!succes.isEmpty())
        JugeReponse(e.Module, 800, succes);
    return TResultatReception::Recu;
}

// Closes the year on the platform first, and moves the local synchronisation dates only once that
// is accepted. The right is required before any request leaves.
bool TFrmSynchronisationAutomatique::ClotureAnneeScolaire()
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    if (!TestConnexion())
        return JugeReponse(ModuleSynchro::Cloture, 700);
    const QString pc = GetComputerNameStr();
    int status = 0;
    QString reponse;
    ExecuteRequete(QStringLiteral("checkversion"), GetVersionApplication().remove(QLatin1Char('.')), pc,
                   status, reponse);
    m_versionMinimale = LitVersionMinimale(reponse);
    if (!JugeRequete(ModuleSynchro::Plateforme, status, reponse))
        return false;
    RechargeParametres();
    // The year sent is the one stored in PARAM, freshly reloaded, whereas the dates below are
    // computed from m_annee.
    const QString annee = Parametre(QStringLiteral("ANNEE")).trimmed();
    ExecuteRequete(QStringLiteral("cloturescolaire2"), annee, pc, status, reponse);
    if (!JugeRequete(ModuleSynchro::Cloture, status, reponse))
        return false;
    const auto ecrit = [this](const char *code, int an) {
        TQuery q(m_db);
        q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sValeur"))
            .SetAsString(FormatParamDateTime(TDateTime::EncodeDateTime(an, 8, 15, 0, 0, 0)));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        q.ExecSQL();
    };
    // Both dates change together or not at all; an exception undoes the first update and goes on
    // to the caller.
    m_db->StartTransaction();
    try {
        // Each date is set to 15 August at midnight. With m_annee 2025, photos go back to 2015 and
        // absences to 2025.
        ecrit("SYNCH_PHOT", m_annee - 10);
        ecrit("SYNCH_ABS", m_annee);
        m_db->Commit();
    } catch (...) {
        m_db->Rollback();
        throw;
    }
    // The updates went straight to the table, so the copies in memory are read again.
    RechargeParametres();
    return JugeReponse(ModuleSynchro::Cloture, 800,
                       QStringLiteral("Changement d'année scolaire réalisé vers l'année ") + annee +
                           QLatin1Char('.'));
}

// Checks the platform for a dialog: the text goes to `message`, and this method neither logs nor
// calls OnRefus. It returns 0 when nothing blocks, 5 without a connection, 1 for a year mismatch,
// 2 for a version too old and 3 for a refusal by the platform.
int TFrmSynchronisationAutomatique::VerifiePlateforme(QString &message)
{
    message.clear();
    if (!TestConnexion()) {
        message = QStringLiteral("Aucune connexion internet. Veuillez vérifier votre connexion.");
        return 5;
    }
    const int annee = GetAnneeScolairePlateforme();
    // Year 0 means that the platform's year could not be read, so it gets a different text from a
    // real mismatch, though both return 1.
    if (annee != m_annee) {
        message =
            annee == 0
                ? QStringLiteral("Un problème est survenu. Veuillez réessayer.\r\nSi le problème persiste "
                                 "veuillez contacter le support")
                : QStringLiteral("Lumeval se trouve dans l'année scolaire précédente. Veuillez afficher "
                                 "l'année correspondante dans Quio.");
        return 1;
    }
    int status = 0;
    QString reponse;
    ExecuteRequete(QStringLiteral("checkversion"), GetVersionApplication().remove(QLatin1Char('.')),
                   GetComputerNameStr(), status, reponse);
    // The connection can drop after the first test, so a request without an answer gives the same
    // result as no connection.
    if (status == 0) {
        message = QStringLiteral("Aucune connexion internet. Veuillez vérifier votre connexion.");
        return 5;
    }
    m_versionMinimale = LitVersionMinimale(reponse);
    if (reponse.contains(kSynchroMarqueStatut + QStringLiteral("607\""))) {
        message = QStringLiteral(
                      "Votre version d'Quio n'est pas à jour. Veuillez télécharger la dernière version sur "
                      "le site de support.\r\nVersion à installer au minimum : ") +
                  m_versionMinimale;
        return 2;
    }
    const int code = CodeStatut(reponse);
    // Only these three remaining codes block; any other reply falls through to 0. Juge is called
    // directly to get the table's text without a log entry.
    if (code == 608 || code == 610 || code == 611) {
        message = Juge(200, reponse).Message;
        return 3;
    }
    return 0;
}

bool TFrmSynchronisationAutomatique::EnvoieParents(const TParent *account, bool reinitialise)
{
    // The leading :: is needed: inside the class the plain name would find this method instead of
    // the free function.
    return ::EnvoieParents(*this, account, reinitialise);
}

bool TFrmSynchronisationAutomatique::EnvoieLiensParents(const QStringList &supprimes, const TParentEleve *link)
{
    return EnvoieParentsEleves(*this, supprimes, link);
}

bool TFrmSynchronisationAutomatique::EnvoieAccesParent(const QStringList &liens, const TParent *account,
                                                       const TParentEleve *link)
{
    return EnvoieParentsEtLiens(*this, liens, account, link);
}

bool TFrmSynchronisationAutomatique::SynchroniseModelesBulletins(bool force)
{
    return EnvoieModelesBulletins(*this, force);
}

// Runs the step through TSynchronisationWeb. Its errors, and exceptions caught here, are shown
// like the engine's own refusals: through OnRefus, and in interactive mode only.
bool TFrmSynchronisationAutomatique::SyncBulletinModels()
{
    const auto refus = [this](const QString &message) {
        if (m_interactif && OnRefus)
            OnRefus(message);
    };
    try {
        // Without a year given, the displayed one read for the step alone.
        std::unique_ptr<TEcole> propre;
        TEcole *ecole = m_ecole;
        // m_ecole is null after InitParamAnnee, so a school is built from the engine's year, or
        // from the displayed year when that is 0. `propre` is declared before `web`, so it
        // outlives it.
        if (!ecole) {
            propre = std::make_unique<TEcole>(QStringLiteral("0"), m_annee ? m_annee : GlobalParams.ANNEE, QString(),
                                              false, TDateTime(), std::nullopt, false);
            ecole = propre.get();
        }
        TSynchronisationWeb web(this);
        // Connected before Initialise, so that an error raised there can already be shown.
        web.OnErreur = refus;
        web.Initialise(ecole, nullptr, false);
        return web.SyncBulletinModels();
    } catch (const Exception &e) {
        refus(e.Message());
        return false;
    }
}
