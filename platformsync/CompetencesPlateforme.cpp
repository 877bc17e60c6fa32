/*
 * Sends the competences, the pupils' evaluations and the PVE results to the platform as XML files,
 * filled from database rows or from a snapshot the caller gives. Single-file steps describe
 * themselves in a TEtapeEnvoi and give EnvoieTable a callback that writes the records and returns
 * the closing text; the two evaluation steps go out in chunks through EnvoieParLots. The
 * competences, their results and the evaluations share the lower bound SYNCH_EVAL and the time
 * kept in ExportEvaluations, which the competences step sets and the evaluations step consumes, so
 * the first must run before the last. The PVE results follow their own date, SYNCH_PVE, and are
 * received before they are sent.
 */
#include "platformsync/CompetencesPlateforme.h"

#include "core/ParamValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/ModulesPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QHash>
#include <QPair>

#include <utility>

namespace {

// The module numbers passed to the engine with each answer or error to judge. 26 and 40 are also
// the ones under which a synchronisation date is stored: 26 stands for all three evaluation steps,
// 40 for the PVE exchange.
constexpr int kCompetencesModuleCompetences = 26;
constexpr int kCompetencesModuleResultats = 27;
constexpr int kCompetencesModuleEvaluations = 28;
constexpr int kCompetencesModuleIndicateurs = 38;
constexpr int kCompetencesModuleObg = 39;
constexpr int kCompetencesModulePve = 40;

TDatabase &CompetencesDb(TFrmSynchronisationAutomatique &moteur)
{
    return moteur.Log().Db();
}

// Silent when the engine is not interactive or has no progress receiver, so the steps can report
// on each row without testing for either, including on an engine built for the upload thread.
void CompetencesProgression(TFrmSynchronisationAutomatique &moteur, int position, int maximum, const QString &element,
                            const QString &titre)
{
    if (moteur.Interactif() && moteur.OnProgression)
        moteur.OnProgression(position, maximum, element, titre);
}

// A parameter that does not parse as a date gives the zero date instead of an error: the bound
// then lies before the stored dates, and the step sends everything rather than nothing.
TDateTime CompetencesDepuis(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    bool ok = false;
    const TDateTime d = ParseParamDateTime(moteur.Parametre(QString::fromLatin1(code)), &ok);
    return ok ? d : TDateTime();
}

// Rows changed since SYNCH_EVAL, or never dated.
void CompetencesLieDepuis(TQuery &q, TFrmSynchronisationAutomatique &moteur)
{
    // A TDateTime counts in days, so 1/86400 is one second. With SYNCH_EVAL at 10:00:00 the bound
    // is 10:00:01: a row stamped 10:00:00 counts as already sent, one stamped 10:00:01 goes.
    q.ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(CompetencesDepuis(moteur, "SYNCH_EVAL") + 1.0 / 86400.0);
}

// The statement must contain :dDepuis, and :nAnnee when avecAnnee is true, since both are bound by
// name. Callers build it with the same conditions as their SELECT, so that the total shown matches
// the rows that follow.
int CompetencesCompte(TFrmSynchronisationAutomatique &moteur, const QStringList &sql, bool avecAnnee)
{
    TQuery q(&CompetencesDb(moteur));
    q.SetRequestLive(false);
    for (const QString &ligne : sql)
        q.SQL().Add(ligne);
    CompetencesLieDepuis(q, moteur);
    if (avecAnnee)
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
    q.Open();
    return q.Fields(0).AsInteger();
}

// The version is asked for only once the connection answers. Without a connection, code 700 is
// reported and the result is whatever JugeReponse decides.
bool CompetencesAccessible(TFrmSynchronisationAutomatique &moteur, int module)
{
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(module, 700);
    return moteur.VerifieVersion();
}

// Tells the platform that the step named by `option` failed. The answer is judged so that a
// failure here is reported too, but the verdict is dropped: the caller is already returning false.
void CompetencesNok(TFrmSynchronisationAutomatique &moteur, int module, const QString &option)
{
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(QStringLiteral("setstatut"), option, QStringLiteral("nok"), status, reponse);
    moteur.JugeRequete(module, status, reponse);
}

// One of the two chunked evaluation steps.
bool CompetencesParLots(TFrmSynchronisationAutomatique &moteur, const TEnvoiParLots &lots, int codeErreur,
                        const QString &recherche, const QStringList &compte, const QStringList &select,
                        bool avecAnnee, const TEcritureLigne &ecriture)
{
    // Tested before any query, so an unreachable platform costs no database work. The refusal has
    // already been reported, hence no "nok" on this path.
    if (!CompetencesAccessible(moteur, lots.Module))
        return false;
    // Covers the count, the SELECT and the sending together: a database error at any of these
    // points is reported under the step's own code, the platform gets "nok" for the option, and
    // the step fails without the exception reaching the caller.
    try {
        const int nombre = CompetencesCompte(moteur, compte, avecAnnee);
        CompetencesProgression(moteur, 1, 100, QString(), recherche);
        TQuery q(&CompetencesDb(moteur));
        q.SetRequestLive(false);
        for (const QString &ligne : select)
            q.SQL().Add(ligne);
        CompetencesLieDepuis(q, moteur);
        if (avecAnnee)
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
        // The query is handed over with its text and parameters set but not opened; the callback
        // `ecriture` later writes the fields of its current row.
        return EnvoieParLots(moteur, lots, nombre, q, ecriture);
    } catch (const Exception &x) {
        moteur.JugeReponse(lots.Module, codeErreur, x.Message());
        CompetencesNok(moteur, lots.Module, lots.Option);
        return false;
    }
}

// A null date and a zero date give the same text, "0000-00-00 00:00:00", so the element is never
// left empty. Other dates use the 24-hour clock, as the format has no AM/PM mark: five past two in
// the afternoon ends in 14:05:00.
QString CompetencesDateHeure(TField &champ)
{
    if (champ.IsNull() || champ.AsDateTime().IsZero())
        return QStringLiteral("0000-00-00 00:00:00");
    return champ.AsDateTime().ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The upload thread's engine: the connection given, the program's year as
// that connection stores it, nothing shown.
std::unique_ptr<TFrmSynchronisationAutomatique> CompetencesMoteurConnexion(TDatabase &connexion)
{
    // InitParamAnnee runs twice because the year is itself a parameter: the call with 0 comes
    // first so that ANNEE can be read, the second sets the year found. An empty or non-numeric
    // ANNEE becomes 0 through toInt, and the second call then repeats the first.
    auto moteur = std::make_unique<TFrmSynchronisationAutomatique>(&connexion);
    moteur->InitParamAnnee(0, false);
    moteur->InitParamAnnee(moteur->Parametre(QStringLiteral("ANNEE")).trimmed().toInt(), false);
    return moteur;
}

} // namespace

// The server time noted by EnvoieCompetencesMatieres. It is zero again once
// EnvoieEvaluationsEleves has been accepted and has taken it.
TDateTime HeureExportEvaluations(TFrmSynchronisationAutomatique &moteur)
{
    return moteur.ExportEvaluations;
}

// First of the three steps that share SYNCH_EVAL. It stores no date itself: it only notes the
// time, which EnvoieEvaluationsEleves stores after the last of them has been accepted.
bool EnvoieCompetencesMatieres(TFrmSynchronisationAutomatique &moteur)
{
    TEtapeEnvoi e;
    e.Module = kCompetencesModuleCompetences;
    e.Option = QStringLiteral("competence_matiere");
    e.Fichier = QStringLiteral("competence_matiere.xml");
    e.Table = QStringLiteral("competence_matiere");
    e.CodeErreur = 748;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des compétences");
    const QStringList compte = {QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_MATIERE"),
                                QStringLiteral("WHERE (DATE_MODIF >= :dDepuis OR DATE_MODIF IS NULL)")};
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        const int nombre = CompetencesCompte(moteur, compte, false);
        // Noted before the rows are read. If it is 10:00:00 and a competence is changed at
        // 10:00:05 while the file is being written, that change lies after the stored date and
        // goes with the next run; a time noted afterwards would lose it.
        moteur.ExportEvaluations = moteur.HeureServeur();
        TQuery q(&CompetencesDb(moteur));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT COMPETENCE_MATIERE_ID, MATIERE_ID, NUMERO, LIBELLE FROM COMPETENCE_MATIERE"));
        // The same condition text as the count, so `nombre` and the rows written follow one rule.
        q.SQL().Add(compte.at(1));
        q.SQL().Add(QStringLiteral("ORDER BY COMPETENCE_MATIERE_ID"));
        CompetencesLieDepuis(q, moteur);
        q.Open();
        int k = 0;
        for (; !q.Eof(); q.Next()) {
            f.DebutEnregistrement();
            f.Entier("id_competence_matiere", q.Fields(0).AsInteger());
            f.Entier("id_matiere", q.Fields(1).AsInteger());
            f.Texte("numero", q.Fields(2).AsString());
            f.Texte("libelle", q.Fields(3).AsString());
            f.Entier("statut", 1);
            f.FinEnregistrement();
            ++k;
            CompetencesProgression(moteur, k, nombre, QStringLiteral("%1/%2").arg(k).arg(nombre),
                                   QStringLiteral("Compétences"));
        }
        return nombre == 0 ? QStringLiteral("0 Compétence synchronisée")
                           : QStringLiteral("%1 Compétences synchronisées").arg(nombre);
    });
}

// Has no year condition, so a changed result goes whatever its school year; this is why avecAnnee
// is false and :nAnnee does not appear in the statements. It stores no date: its rows are covered
// by the one EnvoieEvaluationsEleves stores.
bool EnvoieEvaluationsCompetences(TFrmSynchronisationAutomatique &moteur)
{
    TEnvoiParLots lots;
    lots.Module = kCompetencesModuleResultats;
    lots.Option = QStringLiteral("evaluation_eleve_competence");
    lots.Fichier = QStringLiteral("evaluation_eleve_competence.xml");
    lots.Table = QStringLiteral("evaluation_eleve_competence");
    lots.DeplaceApresEnvoi = false;
    lots.TitreProgression = QStringLiteral("Evaluations compétences");
    lots.TexteEnvoi = [](int k, int total) {
        return QStringLiteral("Envoi de la liste évaluations compétences%1/%2").arg(k).arg(total);
    };
    lots.MessageFinal = [](int n) { return QStringLiteral("%1 Evaluations compétences synchronisées").arg(n); };
    lots.MessageVide = QStringLiteral("0 Evaluation compétence synchronisée");
    lots.TexteTermine = QStringLiteral("Evaluations compétences synchronisées");
    lots.TexteTermineVide = lots.TexteTermine;
    const QString depuis = QStringLiteral("WHERE (EVALUATION_ELEVE_COMPETENCE.DATE_MODIF >= :dDepuis OR "
                                          "EVALUATION_ELEVE_COMPETENCE.DATE_MODIF IS NULL)");
    return CompetencesParLots(
        moteur, lots, 747, QStringLiteral("Recherche des évaluations compétences"),
        {QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE"), depuis},
        {QStringLiteral("SELECT EVALUATION_ELEVE_COMPETENCE_ID, EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID, RESULTAT "
                        "FROM EVALUATION_ELEVE_COMPETENCE"),
         depuis, QStringLiteral("ORDER BY EVALUATION_ELEVE_COMPETENCE_ID")},
        false, [](TFichierPlateforme &f, TQuery &q) {
            // The fields are read by position, so this order must follow the column list of the
            // SELECT above.
            f.Entier("id_evaluation_eleve_competence", q.Fields(0).AsInteger());
            // This element and the next carry the keys that the other two files send as
            // id_evaluation_eleve and id_competence_matiere. The words are in another order here,
            // but the values must match for the records to be linked.
            f.Entier("id_eleve_evaluation", q.Fields(1).AsInteger());
            f.Entier("id_matiere_competence", q.Fields(2).AsInteger());
            f.Entier("resultat", q.Fields(3).AsInteger());
        });
}

// Last of the three steps: besides sending the evaluations, it stores the date that closes the
// whole group. Called without EnvoieCompetencesMatieres before it, it sends its rows but leaves
// the date as it was.
bool EnvoieEvaluationsEleves(TFrmSynchronisationAutomatique &moteur)
{
    TEnvoiParLots lots;
    lots.Module = kCompetencesModuleEvaluations;
    lots.Option = QStringLiteral("evaluation_eleve");
    lots.Fichier = QStringLiteral("evaluation_eleve.xml");
    lots.Table = QStringLiteral("evaluation_eleve");
    lots.DeplaceApresEnvoi = false;
    lots.TitreProgression = QStringLiteral("Evaluations élèves");
    lots.TexteEnvoi = [](int k, int total) {
        return QStringLiteral("Envoi de la liste évaluations élèves%1/%2").arg(k).arg(total);
    };
    lots.MessageFinal = [](int n) { return QStringLiteral("%1 Evaluations élèves synchronisées").arg(n); };
    lots.MessageVide = QStringLiteral("0 Evaluation élève synchronisée");
    lots.TexteTermine = QStringLiteral("Evaluations élèves synchronisées");
    lots.TexteTermineVide = lots.TexteTermine;
    // Shared by the count and the SELECT. The join supplies the subject, which is read from
    // EVALUATION_MATIERE, and drops an evaluation whose EVALUATION_MATIERE row is missing or
    // belongs to another year. :nAnnee stands twice in the text but is bound once, by name.
    const QStringList conditions = {
        QStringLiteral("WHERE EVALUATION_ELEVE.EVALUATION_MATIERE_ID = EVALUATION_MATIERE.EVALUATION_MATIERE_ID"),
        QStringLiteral("AND EVALUATION_ELEVE.ANNEE_SCOLAIRE = :nAnnee AND EVALUATION_MATIERE.ANNEE_SCOLAIRE = :nAnnee"),
        QStringLiteral("AND (EVALUATION_ELEVE.DATE_MODIF >= :dDepuis OR EVALUATION_ELEVE.DATE_MODIF IS NULL)")};
    // The query filters on the year without selecting it, so the record writer takes it from this
    // copy, captured by value.
    const int annee = moteur.AnneeAffichee();
    const bool accepte = CompetencesParLots(
        moteur, lots, 749, QStringLiteral("Recherche des évaluations élèves"),
        QStringList{QStringLiteral("SELECT COUNT(EVALUATION_ELEVE_ID) FROM EVALUATION_ELEVE, EVALUATION_MATIERE")} +
            conditions,
        QStringList{QStringLiteral("SELECT EVALUATION_ELEVE_ID, ELEVE_ID, PERIODE_NUM, EVALUATION_MATIERE.MATIERE_ID, "
                                   "EVALUATION_NUM, LIBELLE, DATE_EVALUATION, TYPE_EVALUATION, POINT_MAX, POINTS"),
                    QStringLiteral("FROM EVALUATION_ELEVE, EVALUATION_MATIERE")} +
            conditions + QStringList{QStringLiteral("ORDER BY EVALUATION_ELEVE_ID")},
        true, [annee](TFichierPlateforme &f, TQuery &q) {
            f.Entier("id_evaluation_eleve", q.Fields(0).AsInteger());
            f.Entier("id_eleve", q.Fields(1).AsInteger());
            f.Entier("annee_scolaire", annee);
            f.Entier("periode", q.Fields(2).AsInteger());
            f.Entier("id_matiere", q.Fields(3).AsInteger());
            f.Entier("num_evaluation", q.Fields(4).AsInteger());
            f.Texte("libelle", q.Fields(5).AsString());
            f.Texte("date_eval", CompetencesDateHeure(q.Fields(6)));
            f.Entier("type_eval", q.Fields(7).AsInteger());
            f.Entier("max_cote", q.Fields(8).AsInteger());
            f.Texte("cote", q.Fields(9).AsString());
        });
    // After a refusal no date is stored, so the next run selects the same rows again along with
    // the newer changes.
    if (!accepte)
        return false;
    // Only the time read before the competences were written covers the
    // three steps: without it, keeping the old date sends again rather than
    // losing a change.
    const TDateTime heure = std::exchange(moteur.ExportEvaluations, TDateTime());
    // The exchange above has also emptied ExportEvaluations, so a later run that skips the
    // competences step cannot store this run's time a second time.
    if (heure.IsZero())
        return true;
    return moteur.MemoriseDateSynchro(kCompetencesModuleCompetences, heure);
}

// Reads only the snapshot, no table, and has no date bound: the whole list goes each time. The
// engine is used for the sending alone, which lets the upload thread call this with an engine on
// its own connection.
bool EnvoieIndicateurs(TFrmSynchronisationAutomatique &moteur, const TInstantanePVE &instantane)
{
    TEtapeEnvoi e;
    e.Module = kCompetencesModuleIndicateurs;
    e.Option = QStringLiteral("indicateur");
    e.Fichier = QStringLiteral("indicateur.xml");
    e.Table = QStringLiteral("indicateur");
    e.CodeErreur = 755;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des indicateurs");
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        const int n = int(instantane.Indicateurs.size());
        int k = 0;
        for (const TIndicateurPVECopie &i : instantane.Indicateurs) {
            f.DebutEnregistrement();
            f.Entier("id_indicateur", i.INDICATEUR_ID);
            f.Entier("id_uaa_critere", i.UAA_CRITERE_ID);
            f.Texte("libelle", i.LIBELLE);
            f.Entier("statut", 1);
            f.FinEnregistrement();
            CompetencesProgression(moteur, ++k, n, i.LIBELLE, QStringLiteral("Création de la liste des indicateurs"));
        }
        // The text is the same for an empty snapshot, which gives a file without records.
        return QStringLiteral("Indicateurs synchronisés");
    });
}

// Works from the snapshot like EnvoieIndicateurs, whole list each time. Rows without a class are
// still sent, so the number of records equals the size of the grid; they are only counted for the
// closing text.
bool EnvoieEvaluationsOBG(TFrmSynchronisationAutomatique &moteur, const TInstantanePVE &instantane)
{
    TEtapeEnvoi e;
    e.Module = kCompetencesModuleObg;
    e.Option = QStringLiteral("evaluation_pve_obg");
    e.Fichier = QStringLiteral("evaluation_pve_obg.xml");
    e.Table = QStringLiteral("evaluation_pve_obg");
    e.CodeErreur = 756;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des évaluations OBG");
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        const int n = int(instantane.Grille.size());
        int k = 0;
        int sansClasse = 0;
        for (const TGrillePVECopie &g : instantane.Grille) {
            // A row no class of the year studies goes with empty codes,
            // never with another row's.
            if (!g.ClasseTrouvee)
                ++sansClasse;
            f.DebutEnregistrement();
            f.Entier("id_evaluation_pve_obg", g.EVALUATION_PVE_OBG_ID);
            f.Texte("code_classe", g.ClasseTrouvee ? g.CLASSE_CODE : QString());
            f.Texte("code_grille", g.ClasseTrouvee ? g.GRILLE_CODE : QString());
            f.Entier("niveau", g.ANNEE_ETUDE);
            f.Entier("id_indicateur", g.INDICATEUR_ID);
            f.Entier("statut", 1);
            f.FinEnregistrement();
            CompetencesProgression(moteur, ++k, n, QStringLiteral("test"),
                                   QStringLiteral("Création de la liste des indicateurs"));
        }
        // The count is added only when it is not zero: with 3 such rows the text ends in "(3 sans
        // classe de l'année : ...)", otherwise it stays bare.
        QString texte = QStringLiteral("Evaluation OBG synchronisés");
        if (sansClasse > 0)
            texte += QStringLiteral(" (%1 sans classe de l'année : codes de classe et de grille vides)").arg(sansClasse);
        return texte;
    });
}

// For a caller that has only a connection. The temporary engine lives until the end of the full
// expression, so it outlasts the whole sending and is destroyed before the function returns.
bool EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion)
{
    return EnvoieIndicateurs(*CompetencesMoteurConnexion(connexion), instantane);
}

// Builds its own temporary engine in the same way, so two successive calls share no engine state.
bool EnvoieEvaluationsOBG(const TInstantanePVE &instantane, TDatabase &connexion)
{
    return EnvoieEvaluationsOBG(*CompetencesMoteurConnexion(connexion), instantane);
}

// Sends the PVE results touched since the day of SYNCH_PVE, each with its pupil's class and grid.
// It does not store the new date: SynchroniseEvaluationsPVE does, with a time noted before the
// reception.
bool EnvoieEvaluationsPVE(TFrmSynchronisationAutomatique &moteur)
{
    TEtapeEnvoi e;
    e.Module = kCompetencesModulePve;
    e.Option = QStringLiteral("evaluation_eleve_pve");
    e.Fichier = QStringLiteral("evaluation_eleve_pve.xml");
    e.Table = QStringLiteral("evaluation_eleve_pve");
    e.CodeErreur = 757;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des évaluations élève PVE");
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        // The class a pupil studies in the displayed year; the last row of
        // the year wins after a class change.
        QHash<int, QPair<QString, QString>> classes;
        {
            TQuery q(&CompetencesDb(moteur));
            q.SetRequestLive(false);
            // The ORDER BY carries the rule, because QHash::insert replaces the value already held
            // for a key. A pupil with ETUDE_ID 40 in one class and 55 in another ends up with the
            // class of 55; without the order, either could win.
            q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                                       ":nAnnee ORDER BY ELEVE_ID, ETUDE_ID"));
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
            q.Open();
            for (; !q.Eof(); q.Next())
                classes.insert(q.Fields(0).AsInteger(), {q.Fields(1).AsString(), q.Fields(2).AsString()});
        }
        // The bound is cut back to midnight. With SYNCH_PVE at 15:30, a result changed at 09:00
        // that same day is sent once more: rows may be repeated, but none is missed because of the
        // hour.
        const TDateTime jour = TDateTime::FromDate(CompetencesDepuis(moteur, "SYNCH_PVE").ToDate());
        TQuery q(&CompetencesDb(moteur));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID, RESULTAT_ELEVE, "
                                   "RESULTAT_ECOLE, RESULTAT_ENTREPRISE, DATE_MODIF_ELEVE, DATE_MODIF_ECOLE, "
                                   "DATE_MODIF_ENTREPRISE FROM EVALUATION_PVE_ELEVE"));
        // One recent date out of the three is enough, whoever entered the result. A comparison
        // with NULL is not true, so a row with none of its dates set is not selected, unlike the
        // evaluation queries, which take undated rows.
        q.SQL().Add(QStringLiteral("WHERE DATE_MODIF_ELEVE >= :dJour OR DATE_MODIF_ECOLE >= :dJour OR "
                                   "DATE_MODIF_ENTREPRISE >= :dJour"));
        q.SQL().Add(QStringLiteral("ORDER BY EVALUATION_PVE_ELEVE_ID"));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.Open();
        const int n = q.RecordCount();
        int k = 0;
        int horsAnnee = 0;
        for (; !q.Eof(); q.Next()) {
            // Counted before the class test, so the position keeps pace with `n`, which includes
            // the rows left out.
            ++k;
            const auto classe = classes.constFind(q.Fields(0).AsInteger());
            // A pupil without an ETUDES row in the displayed year has no class or grid code to
            // send. His result is left out and counted, and the closing text gives the number.
            if (classe == classes.cend()) {
                ++horsAnnee;
                continue;
            }
            f.DebutEnregistrement();
            f.Entier("id_eleve", q.Fields(0).AsInteger());
            f.Texte("code_classe", classe->first);
            f.Texte("code_grille", classe->second);
            f.Entier("niveau", 4);
            f.Entier("annee_scolaire", q.Fields(1).AsInteger());
            f.Entier("periode", q.Fields(2).AsInteger());
            f.Entier("id_indicateur", q.Fields(3).AsInteger());
            f.Texte("resultat_eleve", q.Fields(4).AsString());
            f.Texte("resultat_ecole", q.Fields(5).AsString());
            f.Texte("resultat_entreprise", q.Fields(6).AsString());
            f.Texte("date_modif_eleve", CompetencesDateHeure(q.Fields(7)));
            f.Texte("date_modif_ecole", CompetencesDateHeure(q.Fields(8)));
            f.Texte("date_modif_entreprise", CompetencesDateHeure(q.Fields(9)));
            f.FinEnregistrement();
            CompetencesProgression(moteur, k, n, QStringLiteral("test"),
                                   QStringLiteral("Création de la liste des évaluations pve"));
        }
        QString texte = QStringLiteral("Evaluation élève PVE synchronisés");
        if (horsAnnee > 0)
            texte += QStringLiteral(" (%1 résultat(s) d'élèves hors des classes de l'année non envoyé(s))").arg(horsAnnee);
        return texte;
    });
}

// The whole PVE exchange, reception then sending. True means that the sending was accepted; an
// incomplete reception does not stop it.
bool SynchroniseEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // Ends without reporting an error when the platform works on another school year than the
    // displayed one, before anything is received or sent.
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    // Done before SYNCH_PVE is used as a bound further on, so that the sending starts from the
    // stored value and not from an older copy in memory.
    moteur.RechargeParametres();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(1, 700);
    if (!moteur.VerifieVersion())
        return false;
    // Noted before the reception, so a result changed during the exchange is dated after it and is
    // selected again next time.
    const TDateTime debut = moteur.HeureServeur();
    // What the platform could not give back is taken at the next exchange.
    RecoitEvaluationsPVE(moteur, ecole);
    // On failure the date is left alone, and the next exchange starts again from the old bound.
    if (!EnvoieEvaluationsPVE(moteur))
        return false;
    // Does not affect the result: if the date cannot be stored, the older bound stays and the next
    // exchange sends these rows again.
    moteur.MemoriseDateSynchro(kCompetencesModulePve, debut);
    return true;
}

// The leading :: is needed: without it the name would resolve to this member, which takes the same
// arguments, and the call would recurse without end.
bool TFrmSynchronisationAutomatique::EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion)
{
    return ::EnvoieIndicateurs(instantane, connexion);
}

// Hands over to the free function for the grid rows of the snapshot. The pupils' own results take
// another path, EnvoieEvaluationsPVE, which reads the database.
bool TFrmSynchronisationAutomatique::EnvoieEvaluationsPVEOBG(const TInstantanePVE &instantane, TDatabase &connexion)
{
    return ::EnvoieEvaluationsOBG(instantane, connexion);
}
