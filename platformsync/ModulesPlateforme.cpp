/*
 * Sends modular report-card results and trends to the platform in batches, and runs the whole
 * exchange for them: reception first, then trends, then results. Each step builds its texts, a
 * count and a select from one genre value, then hands them to the shared batch sender with a
 * callback that writes one row. The sender opens the exchange with "startsynchro", uploads each
 * file and asks for its import, and closes with "setstatut". Parameters read through the engine
 * decide which steps run and from which date rows are taken, so they are reloaded before the
 * exchange starts. The date of the exchange is recorded last, once the results have been accepted.
 */
#include "platformsync/ModulesPlateforme.h"

#include "core/ParamValues.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "reportcard/SaisieModules.h"

#include <QFile>
#include <memory>

namespace {

// Module number passed with the requests and judgements of the three steps, and with the date
// recorded at the end of the exchange.
constexpr int kModulesModule = 29;
// Code given to JugeReponse, with the exception's message, when counting, reading or sending
// raises an Exception.
constexpr int kModulesCodeErreur = 744;

// Does nothing unless the engine is interactive and has a callback set, so the senders can call it
// without testing either.
void ModulesProgression(TFrmSynchronisationAutomatique &moteur, int position, int maximum, const QString &element,
                        const QString &titre)
{
    if (moteur.Interactif() && moteur.OnProgression)
        moteur.OnProgression(position, maximum, element, titre);
}

// The request's outcome comes back through status and reponse, and JugeRequete alone turns them
// into the result; callers stop or go on from that bool.
bool ModulesRequete(TFrmSynchronisationAutomatique &moteur, int module, const QString &action, const QString &option,
                    const QString &valeur)
{
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(action, option, valeur, status, reponse);
    return moteur.JugeRequete(module, status, reponse);
}

// One file to the platform, then its import asked for.
bool ModulesTeleverse(TFrmSynchronisationAutomatique &moteur, const TEnvoiParLots &lots, const QString &chemin,
                      const QString &nomEnvoye)
{
    // The status stays 0 unless EnvoieFichier sets it, and it is judged only after the file has
    // been moved.
    int status = 0;
    moteur.EnvoieFichier(chemin, status);
    // The move happens whether or not the upload succeeded, which frees the working path for the
    // next batch. QFile::rename does not overwrite an existing file, so a file left under the
    // target name by an earlier run has to be removed first.
    if (nomEnvoye != chemin) {
        QFile::remove(nomEnvoye);
        QFile::rename(chemin, nomEnvoye);
    }
    // The import is asked for only once the upload has been accepted; otherwise the platform would
    // be told to read a file it may not have.
    if (!moteur.JugeReponse(lots.Module, status))
        return false;
    return ModulesRequete(moteur, lots.Module, QStringLiteral("upload"), lots.Option, GetComputerNameStr());
}

// Null and zero dates both become the all-zero text, with or without the time part to match
// avecHeure. Without AP in the format, Qt writes hh on 24 hours, so half past two in the afternoon
// gives 14:30:00.
QString ModulesDateTexte(const TField &champ, bool avecHeure)
{
    if (champ.IsNull() || champ.AsDateTime().IsZero())
        return avecHeure ? QStringLiteral("0000-00-00 00:00:00") : QStringLiteral("0000-00-00");
    return champ.AsDateTime().ToDateTime().toString(avecHeure ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                              : QStringLiteral("yyyy-MM-dd"));
}

// A parameter that cannot be parsed gives a default-constructed TDateTime instead of an error, so
// the caller still has a bound to work with.
TDateTime ModulesDateParam(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    bool ok = false;
    const TDateTime d = ParseParamDateTime(moteur.Parametre(QString::fromLatin1(code)), &ok);
    return ok ? d : TDateTime();
}

// toInt gives 0 for empty or non-numeric text, so a missing parameter reads as 0. This matters for
// TYPE_PO, where 0 meets the condition, and for MODUL_TEND, where 0 turns the trends off.
int ModulesEntierParam(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    return moteur.Parametre(QString::fromLatin1(code)).trimmed().toInt();
}

// The three steps share their frame; only the count, the select and the
// texts differ.
enum class ModulesGenre { Resultats, Tendances, ToutesTendances };

// Trends need BUL_MODULE to be "1". Results also go without it when the displayed year is 2026 or
// later and TYPE_PO is 0; for 2025, BUL_MODULE alone decides.
bool ModulesCondition(TFrmSynchronisationAutomatique &moteur, ModulesGenre genre)
{
    const bool modulaire = moteur.Parametre(QStringLiteral("BUL_MODULE")).trimmed() == QLatin1String("1");
    if (genre != ModulesGenre::Resultats)
        return modulaire;
    return modulaire || (moteur.AnneeAffichee() >= 2026 && ModulesEntierParam(moteur, "TYPE_PO") == 0);
}

// Binds the parameters shared by the count and the select. avecDate must be false for
// ToutesTendances, whose SQL has no :dDepuis.
void ModulesLieBornes(TQuery &q, TFrmSynchronisationAutomatique &moteur, bool avecDate)
{
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(ModulesEntierParam(moteur, "ANNEE"));
    // A TDateTime counts in days, so 1/86400 is one second. With SYNCH_MODU at 10:00:00 the bound
    // is 10:00:01, and a row stamped exactly 10:00:00 is not taken again.
    if (avecDate)
        q.ParamByName(QStringLiteral("dDepuis"))
            .SetAsDateTime(ModulesDateParam(moteur, "SYNCH_MODU") + 1.0 / 86400.0);
}

// Gives the number that EnvoieParLots receives as nombre: zero selects its empty-file path, and
// otherwise it fills the final message. A change to the year or date filter here must be made in
// ModulesSelect too.
int ModulesCompte(TFrmSynchronisationAutomatique &moteur, ModulesGenre genre)
{
    TQuery q(&moteur.Log().Db());
    q.SetRequestLive(false);
    switch (genre) {
    case ModulesGenre::Resultats:
        q.SQL().Add(QStringLiteral("SELECT COUNT(ELEVEID) FROM BULLETIN_ELEVE_MATIERE_MODUL, BULLETIN_ELEVE, "
                                   "MATIERES_CLASSES"));
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE_MATIERE_MODUL.BULLETIN_ID = BULLETIN_ELEVE.BULLETINID"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE_MODUL.MATIERE_ID = MATIERES_CLASSES.MATIERESCLASSEID"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee AND MATIERES_CLASSES.ANNEESCOLAIRE = "
                                   ":nAnnee"));
        // A null date fails any comparison in SQL, so rows without an entry date need their own
        // test; they are taken at each run, whatever the bound.
        q.SQL().Add(QStringLiteral("AND (DATE_ENCODAGE >= :dDepuis OR DATE_ENCODAGE IS NULL)"));
        break;
    case ModulesGenre::Tendances:
    case ModulesGenre::ToutesTendances:
        q.SQL().Add(QStringLiteral("SELECT COUNT(ELEVEID) FROM BULLETIN_ELEVE, BULLETIN_ELEVE_MATIERE"));
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID"));
        if (genre == ModulesGenre::Tendances)
            q.SQL().Add(QStringLiteral("AND TENDANCE <> '' AND DATE_MODIF >= :dDepuis"));
        break;
    }
    ModulesLieBornes(q, moteur, genre != ModulesGenre::ToutesTendances);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Prepares and binds the select but leaves it closed, since EnvoieParLots opens it. The writer in
// ModulesEtape reads the columns by position, so their order must change in both places together.
void ModulesSelect(TQuery &q, TFrmSynchronisationAutomatique &moteur, ModulesGenre genre)
{
    q.SetRequestLive(false);
    if (genre == ModulesGenre::Resultats) {
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, MATIEREID, MODULE_NUM, POURCENTAGE, DATE_OBT, DATE_ENCODAGE, "
                                   "REMARQUES, EVALUATION_EFFECTUEE, EVALUATION_TOTALE"));
        q.SQL().Add(QStringLiteral("FROM BULLETIN_ELEVE_MATIERE_MODUL, BULLETIN_ELEVE, MATIERES_CLASSES"));
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE_MATIERE_MODUL.BULLETIN_ID = BULLETIN_ELEVE.BULLETINID"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE_MODUL.MATIERE_ID = MATIERES_CLASSES.MATIERESCLASSEID"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee AND MATIERES_CLASSES.ANNEESCOLAIRE = "
                                   ":nAnnee"));
        q.SQL().Add(QStringLiteral("AND (DATE_ENCODAGE >= :dDepuis OR DATE_ENCODAGE IS NULL)"));
        // Chunks then cut alike from one run to the next.
        q.SQL().Add(QStringLiteral("ORDER BY ELEVEID, MATIEREID, MODULE_NUM, BULLETIN_ELEV_MAT_MODUL_ID"));
    } else {
        // The report-card line holds the id of the class's subject; the join on MATIERES_CLASSES
        // turns it into the MATIEREID that is sent.
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, MATIERES_CLASSES.MATIEREID, TENDANCE, DATE_MODIF"));
        q.SQL().Add(QStringLiteral("FROM BULLETIN_ELEVE, BULLETIN_ELEVE_MATIERE, MATIERES_CLASSES"));
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE.MATIEREID = MATIERES_CLASSES.MATIERESCLASSEID"));
        q.SQL().Add(QStringLiteral("AND PERIODE_NUM = 1"));
        if (genre == ModulesGenre::Tendances)
            q.SQL().Add(QStringLiteral("AND TENDANCE <> '' AND DATE_MODIF >= :dDepuis"));
        q.SQL().Add(QStringLiteral("ORDER BY ELEVEID, MATIERES_CLASSES.MATIEREID, BULLETIN_ELEVE.BULLETINID"));
    }
    ModulesLieBornes(q, moteur, genre != ModulesGenre::ToutesTendances);
}

// The three genres share the module, option, file name and table, and differ only in their texts.
// Members not set here, such as TailleLot and DeplaceApresEnvoi, keep the defaults of
// TEnvoiParLots.
TEnvoiParLots ModulesLots(ModulesGenre genre)
{
    TEnvoiParLots l;
    l.Module = kModulesModule;
    l.Option = QStringLiteral("points_module");
    l.Fichier = QStringLiteral("points_module.xml");
    l.Table = QStringLiteral("bulletin_modulaire");
    switch (genre) {
    case ModulesGenre::Resultats:
        l.TitreProgression = QStringLiteral("Points modulaire");
        l.TexteEnvoi = [](int k, int total) {
            return QStringLiteral("Envoi des points modulaire%1/%2").arg(k).arg(total);
        };
        l.MessageFinal = [](int n) { return QStringLiteral("%1 points modulaire synchronisés").arg(n); };
        l.MessageVide = QStringLiteral("0 Point modulaire synchronisée");
        l.TexteTermine = QStringLiteral("Point modulaire synchronisées");
        l.TexteTermineVide = QStringLiteral("Points modulaires synchronisées");
        break;
    case ModulesGenre::Tendances:
        l.TitreProgression = QStringLiteral("Points modulaire");
        l.TexteEnvoi = [](int k, int total) {
            return QStringLiteral("Envoi des tendances modulaire%1/%2").arg(k).arg(total);
        };
        l.MessageFinal = [](int n) { return QStringLiteral("%1 Tendances modulaires synchronisées").arg(n); };
        l.MessageVide = QStringLiteral("0 Point modulaire synchronisée");
        l.TexteTermine = QStringLiteral("Tendances modulaires synchronisées");
        l.TexteTermineVide = QStringLiteral("Points modulaires synchronisées");
        break;
    case ModulesGenre::ToutesTendances:
        l.TitreProgression = QStringLiteral("Tendances modulaires");
        l.TexteEnvoi = [](int, int) { return QStringLiteral("Envoi des tendances modulaires "); };
        l.MessageFinal = [](int n) { return QStringLiteral("%1 Tendances modulaires synchronisées").arg(n); };
        l.MessageVide = QStringLiteral("0 tendance modulaire synchronisée");
        l.TexteTermine = QStringLiteral("Tendances modulaire synchronisées");
        l.TexteTermineVide = QStringLiteral("Tendances modulaires synchronisées");
        break;
    }
    return l;
}

// Returns false at once, without contacting the platform, when the parameters do not call for this
// genre. Otherwise the connection and the version are checked before the database is read.
bool ModulesEtape(TFrmSynchronisationAutomatique &moteur, ModulesGenre genre)
{
    if (!ModulesCondition(moteur, genre))
        return false;
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(kModulesModule, 700);
    if (!moteur.VerifieVersion())
        return false;
    const TEnvoiParLots lots = ModulesLots(genre);
    // Read once before the loop, so that all the rows of one exchange either carry total_eval or
    // do not.
    const bool comptage = genre == ModulesGenre::Resultats && ComptageEvaluationsModules();
    const int annee = moteur.AnneeAffichee();
    bool accepte = false;
    try {
        const int nombre = ModulesCompte(moteur, genre);
        TQuery select(&moteur.Log().Db());
        ModulesSelect(select, moteur, genre);
        // The callback writes only the fields of one record; EnvoieParLots opens and closes the
        // record around it. Capturing by reference is fine because the callback runs only during
        // this call.
        accepte = EnvoieParLots(moteur, lots, nombre, select, [&](TFichierPlateforme &f, TQuery &q) {
            f.Entier("id_eleve", q.Fields(0).AsInteger());
            f.Entier("id_matiere", q.Fields(1).AsInteger());
            if (genre == ModulesGenre::Resultats) {
                f.Entier("module", q.Fields(2).AsInteger());
                f.Texte("cote", q.Fields(3).AsString());
                f.Texte("date_cote", ModulesDateTexte(q.Fields(4), false));
                f.Texte("date_encodage", ModulesDateTexte(q.Fields(5), true));
                f.Texte("remarques", q.Fields(6).AsString());
                if (comptage) {
                    // With 3 evaluations done out of 5 the field holds "3/5". A total below 1,
                    // which includes a null read as 0, gives an empty text rather than a fraction
                    // over zero.
                    const int totale = q.Fields(8).AsInteger();
                    f.Texte("total_eval", totale < 1 ? QString()
                                                     : QStringLiteral("%1/%2").arg(q.Fields(7).AsInteger()).arg(totale));
                }
                return;
            }
            // Trends travel in the same table as results: module is 0, the trend takes the place
            // of the mark in cote, and date_cote is the all-zero date.
            f.Entier("module", 0);
            f.Texte("cote", q.Fields(2).AsString());
            f.Texte("date_cote", QStringLiteral("0000-00-00"));
            // A line never given a trend still goes, dated at the start of
            // the school year.
            if (genre == ModulesGenre::ToutesTendances && q.Fields(2).AsString().isEmpty())
                f.DateHeure("date_encodage", TDateTime::EncodeDateTime(annee, 9, 2, 0, 0, 0));
            else
                f.Texte("date_encodage", ModulesDateTexte(q.Fields(3), true));
        });
    } catch (const Exception &x) {
        // When the judgement is negative, the platform is told "nok" for this option, so the
        // exchange opened by "startsynchro" does not stay without a closing status.
        if (!moteur.JugeReponse(kModulesModule, kModulesCodeErreur, x.Message())) {
            ModulesRequete(moteur, kModulesModule, QStringLiteral("setstatut"), lots.Option, QStringLiteral("nok"));
            return false;
        }
    }
    moteur.JugeReponse(kModulesModule, 800,
                       genre == ModulesGenre::Resultats ? QStringLiteral("Bulletin Modulaire synchronisés")
                                                        : QStringLiteral("Tendances Modulaires synchronisées"));
    return accepte;
}

} // namespace

// The select must arrive prepared, bound and still closed. nombre chooses the empty path and feeds
// the final message, while batches and progress follow the rows actually read. The first refused
// request or upload ends the exchange with false, and batches already imported are not taken back.
bool EnvoieParLots(TFrmSynchronisationAutomatique &moteur, const TEnvoiParLots &lots, int nombre, TQuery &select,
                   const TEcritureLigne &ecriture)
{
    const QString pc = GetComputerNameStr();
    if (!ModulesRequete(moteur, lots.Module, QStringLiteral("startsynchro"), lots.Option, pc))
        return false;
    const QString chemin = moteur.GetDossierSynchro() + QLatin1Char('/') + lots.Fichier;
    // With nothing to send, a file holding no record is still uploaded and imported, then the
    // exchange is closed with "ok". The select is never opened on this path.
    if (nombre == 0) {
        TFichierPlateforme vide(chemin, lots.Table);
        vide.Termine();
        if (!ModulesTeleverse(moteur, lots, chemin, chemin))
            return false;
        moteur.JugeReponse(lots.Module, 800, lots.MessageVide);
        const bool ferme = ModulesRequete(moteur, lots.Module, QStringLiteral("setstatut"), lots.Option,
                                          QStringLiteral("ok"));
        ModulesProgression(moteur, 99, 99, QString(), lots.TexteTermineVide);
        return ferme;
    }
    select.Open();
    // This must be the true number of rows: a last batch smaller than TailleLot leaves only
    // because k reaches total.
    const int total = select.RecordCount();
    int k = 0;
    std::unique_ptr<TFichierPlateforme> fichier;
    for (; !select.Eof(); select.Next()) {
        ++k;
        // The file is created at the first row of a batch, so no empty file is started after the
        // last one has gone.
        if (!fichier)
            fichier = std::make_unique<TFichierPlateforme>(chemin, lots.Table);
        fichier->DebutEnregistrement();
        ecriture(*fichier, select);
        fichier->FinEnregistrement();
        ModulesProgression(moteur, k, total, QStringLiteral("%1/%2").arg(k).arg(total), lots.TitreProgression);
        // With a TailleLot of 2 and 5 rows, files leave at k = 2, 4 and 5, the last one holding a
        // single record.
        if (fichier->NombreEnregistrements() < lots.TailleLot && k < total)
            continue;
        // The file is completed and its writer destroyed before the upload, because
        // ModulesTeleverse reads the file and may then rename it.
        fichier->Termine();
        fichier.reset();
        ModulesProgression(moteur, k, total, QString(), lots.TexteEnvoi ? lots.TexteEnvoi(k, total) : QString());
        // The suffix is the number of rows sent so far, so names do not clash within a run: the
        // example above leaves files ending in -2, -4 and -5.
        const QString envoye = lots.DeplaceApresEnvoi ? chemin + QStringLiteral("-%1").arg(k) : chemin;
        if (!ModulesTeleverse(moteur, lots, chemin, envoye))
            return false;
    }
    moteur.JugeReponse(lots.Module, 800, lots.MessageFinal ? lots.MessageFinal(nombre) : QString());
    const bool ferme =
        ModulesRequete(moteur, lots.Module, QStringLiteral("setstatut"), lots.Option, QStringLiteral("ok"));
    ModulesProgression(moteur, 99, 99, QString(), lots.TexteTermine);
    return ferme;
}

bool EnvoieBulletinModulaire(TFrmSynchronisationAutomatique &moteur)
{
    return ModulesEtape(moteur, ModulesGenre::Resultats);
}

// Takes period 1 lines with a non-empty trend whose DATE_MODIF is past the SYNCH_MODU bound.
bool EnvoieTendancesModulaires(TFrmSynchronisationAutomatique &moteur)
{
    return ModulesEtape(moteur, ModulesGenre::Tendances);
}

// Takes all the period 1 lines of the year, with or without a trend and whatever their date.
bool EnvoieToutesTendancesModulaires(TFrmSynchronisationAutomatique &moteur)
{
    return ModulesEtape(moteur, ModulesGenre::ToutesTendances);
}

// Returns true only when every required stage succeeded and the date was recorded. It does nothing
// when the platform's school year differs from the displayed one, which keeps one year's marks out
// of another.
bool SynchroniseUnitesEvaluees(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    const int annee = moteur.AnneeAffichee();
    if (moteur.GetAnneeScolairePlateforme() != annee)
        return false;
    moteur.RechargeParametres();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(1, 700);
    if (!moteur.VerifieVersion())
        return false;
    // The server's time is taken before anything is exchanged and recorded at the end. A mark
    // entered while the exchange runs is therefore later than the recorded date and is picked up
    // next time.
    const TDateTime debut = moteur.HeureServeur();
    if (!RecoitBulletinModulaire(moteur, ecole))
        return false;
    const int tendances = ModulesEntierParam(moteur, "MODUL_TEND");
    // For school year 2025 this holds from 26 May 2026, the 25th itself being excluded. MODUL_TEND
    // at 0 or unreadable leaves the trends out.
    if (tendances > 0 && Clock::Today() > TDateTime::EncodeDate(annee + 1, 5, 25)) {
        // MODUL_TEND holds the last year whose trends were sent in full. With 2024 stored and 2025
        // displayed, everything goes once and 2025 is stored; later runs find 2025 and send only
        // the changes.
        if (tendances < annee) {
            if (EnvoieToutesTendancesModulaires(moteur)) {
                TQuery q(&moteur.Log().Db());
                // The old value in the WHERE clause means the update touches nothing if MODUL_TEND
                // has been changed in the database since it was loaded. The reload that follows
                // brings the engine's copy in line with the table.
                q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode AND VALEUR = "
                                           ":sAncienne"));
                q.ParamByName(QStringLiteral("sValeur")).SetAsString(QString::number(annee));
                q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("MODUL_TEND"));
                q.ParamByName(QStringLiteral("sAncienne")).SetAsString(moteur.Parametre(QStringLiteral("MODUL_TEND")));
                q.ExecSQL();
                moteur.RechargeParametres();
            }
        } else {
            EnvoieTendancesModulaires(moteur);
        }
    }
    // A false result also covers the case where the parameters do not call for results; the
    // function then ends without recording a date.
    if (!EnvoieBulletinModulaire(moteur))
        return false;
    return moteur.MemoriseDateSynchro(kModulesModule, debut);
}
