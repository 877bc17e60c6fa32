/*
 * Exchanges absences with the platform both ways: it sends the school's absences and enters the
 * presences received back. Going out, a date selection becomes one union query, its rows become
 * records of a file, and the file leaves either in one piece or in windows of one day. Both sends
 * start from SYNCH_ABS and first date the undated rows, which a filter on DATE_MODIF would miss.
 * Coming in, the file is read whole and its days are checked before the first record is applied,
 * and it is archived last.
 */
#include "platformsync/AbsencesPlateforme.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/ParamValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

// Dates count in days, so this is one second. Added to SYNCH_ABS, it starts a selection just after
// the moment already covered.
constexpr double kAbsPlatSeconde = 1.0 / 86400.0;
constexpr int kAbsPlatModulePresences = 12;

QString AbsPlatOption() { return QStringLiteral("absences"); }

// The date filters of one branch of the union, each with its own parameters.
QString AbsPlatFiltre(const TSelectionAbsences &s, const QString &alias, int branche)
{
    // The branch number ends each parameter name, as in :dDebut2 for branch 2. AbsPlatLieFiltre
    // rebuilds the same names under the same conditions, so a filter added here must be bound
    // there too.
    const QString suf = QString::number(branche);
    QString w = QStringLiteral(" WHERE %1.DATE_ABS >= :dDebut%2").arg(alias, suf);
    // FinAbs is excluded while Jusque, below, is included.
    if (s.FinAbs)
        w += QStringLiteral(" AND %1.DATE_ABS < :dFin%2").arg(alias, suf);
    if (s.Depuis)
        w += QStringLiteral(" AND %1.DATE_MODIF >= :dDepuis%2").arg(alias, suf);
    if (s.Jusque)
        w += QStringLiteral(" AND %1.DATE_MODIF <= :dJusque%2").arg(alias, suf);
    return w;
}

// To be called once for each branch present in the SQL, after the text has been set.
void AbsPlatLieFiltre(TQuery &q, const TSelectionAbsences &s, int branche)
{
    const QString suf = QString::number(branche);
    q.ParamByName(QStringLiteral("dDebut") + suf).SetAsDateTime(s.DebutAbs);
    if (s.FinAbs)
        q.ParamByName(QStringLiteral("dFin") + suf).SetAsDateTime(*s.FinAbs);
    if (s.Depuis)
        q.ParamByName(QStringLiteral("dDepuis") + suf).SetAsDateTime(*s.Depuis);
    if (s.Jusque)
        q.ParamByName(QStringLiteral("dJusque") + suf).SetAsDateTime(*s.Jusque);
}

// LitAbsencesPlateforme reads these nine columns by position, so the other branches of the union
// must keep their number and order. The constant 1 is the statut sent. The inner joins drop
// absences without a justification, which the second branch brings in.
const QString kAbsPlatJustifiees = QStringLiteral(
    "SELECT a.ELEVE_ID, a.DATE_ABS, a.HEURE, t.VALIDE, t.TYPE_JUSTIF, a.TYPE_ABSENCE, a.DATE_MODIF, 1, a.FLG_LMV "
    "FROM ABSENCES a JOIN JUSTIFICATIFS j ON j.JUSTIF_ID = a.JUSTIF_ID "
    "JOIN TYPE_JUSTIF t ON t.TYPE_JUSTIF_ID = j.TYPE_JUSTIF_ID");

QString AbsPlatCompte(int n)
{
    if (n == 0)
        return QStringLiteral("Pas de nouvelles absences disponibles");
    if (n == 1)
        return QStringLiteral("1 Absence synchronisée");
    return QStringLiteral("%1 Absences synchronisées").arg(n);
}

// Serves the progress display; no school or an unknown pupil gives an empty name and does not stop
// the sending.
QString AbsPlatNomEleve(TEcole *ecole, int eleveId)
{
    const TEleve *e = ecole ? ecole->GetEleveById(eleveId) : nullptr;
    return e ? e->GetNomPrenom() : QString();
}

QString AbsPlatJourCourt(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Tells the server how the exchange ended. The nok calls pass no pointers and drop the answer,
// because the failure has been reported by then; the final ok calls take it back to judge it.
void AbsPlatStatut(TFrmSynchronisationAutomatique &moteur, const QString &option, bool ok, int *status = nullptr,
                   QString *reponse = nullptr)
{
    int s = 0;
    QString r;
    moteur.ExecuteRequete(QStringLiteral("setstatut"), option, ok ? QStringLiteral("ok") : QStringLiteral("nok"), s,
                          r);
    if (status)
        *status = s;
    if (reponse)
        *reponse = r;
}

// A value that does not parse gives the zero date, so EnvoieAbsences then takes each dated absence
// since 15 August.
TDateTime AbsPlatSynchAbs(TFrmSynchronisationAutomatique &moteur)
{
    bool ok = false;
    const TDateTime t = ParseParamDateTime(moteur.Parametre(QStringLiteral("SYNCH_ABS")).trimmed(), &ok);
    return ok ? t : TDateTime();
}

// The root's record_count, read before the records for the progress.
int AbsPlatNombreRecu(const QString &chemin)
{
    // No open of a pipe, which would wait: the reading refuses it after.
    QFile f(chemin);
    if (!QFileInfo(chemin).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader x(&f);
    // The first start element is the root, so the reading stops there. A missing or non-numeric
    // record_count gives 0, which affects the progress display but not the records read.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement)
            return x.attributes().value(QStringLiteral("record_count")).toInt();
    return 0;
}

} // namespace

// Gives the type_absence and flg_justifie elements of a record, in writing order. The type is 1
// for present, 2 for late, 3 for absent. A late arrival with TypeJustif 0 and Valide 1 gives 2 and
// 1. A combination that matches no case gives an empty list, and the record goes out without these
// elements.
QList<std::pair<const char *, int>> TypeEtJustification(const TLigneAbsencePlateforme &l, bool avecLmv)
{
    QList<std::pair<const char *, int>> out;
    const auto type = [&](int v) { out.append({"type_absence", v}); };
    const auto justifie = [&](int v) { out.append({"flg_justifie", v}); };
    const int valide = l.Valide == 1 ? 1 : 0;
    // -1 is what the query puts in for a row without a justification. Such a row is sent as not
    // justified, and without a type when it is neither late nor absent.
    if (l.TypeJustif == -1) {
        if (l.TypeAbsence == kRetard)
            type(2);
        else if (l.TypeAbsence == kAbsent)
            type(3);
        justifie(0);
    } else if (l.TypeAbsence == kAbsent && (l.TypeJustif == 0 || l.TypeJustif == 1)) {
        type(3);
        justifie(valide);
    } else if (l.TypeAbsence == kRetard) {
        type(2);
        justifie(valide);
    } else if (l.TypeAbsence == kPresent && l.TypeJustif == 2) {
        type(1);
        justifie(valide);
    }
    // Added to the pair above, not in place of it: an unjustified absence with the flag gives 3,
    // 0, 1, 1. That is why the result is a list of pairs and not a map, which would lose the
    // repeated names.
    if (avecLmv && l.Lmv) {
        type(1);
        justifie(1);
    }
    return out;
}

void EcritAbsencePlateforme(TFichierPlateforme &f, const TLigneAbsencePlateforme &l, bool avecLmv)
{
    f.DebutEnregistrement();
    f.Entier("ideleve", l.EleveId);
    f.DateHeure("date_absence", l.DateAbs);
    f.Entier("periode", l.Periode);
    for (const auto &[element, valeur] : TypeEtJustification(l, avecLmv))
        f.Entier(element, valeur);
    // LitAbsencesPlateforme turns a null date into the zero date; here it becomes an empty
    // element, so that no false date is sent.
    if (l.DateModif.IsZero())
        f.Texte("date_modif", QString());
    else
        f.DateHeure("date_modif", l.DateModif);
    f.Entier("statut", l.Statut);
    f.FinEnregistrement();
}

// A blank parameter means the two default models, whereas a bad one gives nullopt so that the
// caller can refuse to send. "4, 7" gives 4 and 7, spaces being trimmed; "4,,7" gives nullopt,
// because an empty piece is not a number.
std::optional<QList<int>> ModelesExclusPlateforme(const QString &parametre)
{
    if (parametre.trimmed().isEmpty())
        return QList<int>{kModelePresentRepas, kModelePresent};
    QList<int> ids;
    for (const QString &morceau : parametre.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = morceau.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        ids.append(id);
    }
    return ids;
}

// Reads the selection through a union: justified absences without the excluded types, absences
// with no justification, deleted ones and, with AvecLmv, the flagged ones. The rows come out by
// pupil, date and period.
std::vector<TLigneAbsencePlateforme> LitAbsencesPlateforme(TDatabase &db, const TSelectionAbsences &s)
{
    QString exclus;
    // Three exclusions give ":iExclu0, :iExclu1, :iExclu2"; the values are bound further down
    // under the same names. With none, the NOT IN clause is left out, since an empty list is not
    // valid SQL.
    for (int i = 0; i < s.Exclus.size(); ++i)
        exclus += (i ? QStringLiteral(", :iExclu") : QStringLiteral(":iExclu")) + QString::number(i);
    QString sql = kAbsPlatJustifiees + AbsPlatFiltre(s, QStringLiteral("a"), 1);
    if (!exclus.isEmpty())
        sql += QStringLiteral(" AND j.TYPE_JUSTIF_ID NOT IN (") + exclus + QLatin1Char(')');
    // The constants 0 and -1 stand in for VALIDE and TYPE_JUSTIF, and the -1 leads
    // TypeEtJustification to its first case. The added AND relies on AbsPlatFiltre having opened
    // the WHERE, which it does for each selection.
    sql += QStringLiteral(" UNION SELECT a.ELEVE_ID, a.DATE_ABS, a.HEURE, 0, -1, a.TYPE_ABSENCE, a.DATE_MODIF, 1, "
                          "a.FLG_LMV FROM ABSENCES a") +
           AbsPlatFiltre(s, QStringLiteral("a"), 2) + QStringLiteral(" AND a.JUSTIF_ID IS NULL");
    // Deleted absences come from their own table with statut 9, where the other branches give 1,
    // so a deletion travels as a record too.
    sql += QStringLiteral(" UNION SELECT s.ELEVE_ID, s.DATE_ABS, s.HEURE, 0, -1, 0, s.DATE_MODIF, 9, 0 "
                          "FROM ABSENCE_SUPPRIMEE s") +
           AbsPlatFiltre(s, QStringLiteral("s"), 3);
    // Brings back flagged absences whose type the first branch excluded. One found by both
    // branches is sent once, since UNION without ALL removes identical rows.
    if (s.AvecLmv)
        sql += QStringLiteral(" UNION ") + kAbsPlatJustifiees + AbsPlatFiltre(s, QStringLiteral("a"), 4) +
               QStringLiteral(" AND a.FLG_LMV = 1");
    sql += QStringLiteral(" ORDER BY 1, 2, 3");

    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    // The fourth set of parameters exists only with AvecLmv, so the count must follow the branches
    // put in the text.
    for (int b = 1; b <= (s.AvecLmv ? 4 : 3); ++b)
        AbsPlatLieFiltre(q, s, b);
    for (int i = 0; i < s.Exclus.size(); ++i)
        q.ParamByName(QStringLiteral("iExclu") + QString::number(i)).SetAsInteger(s.Exclus.at(i));
    q.Open();
    std::vector<TLigneAbsencePlateforme> lignes;
    for (; !q.Eof(); q.Next()) {
        TLigneAbsencePlateforme l;
        l.EleveId = q.Fields(0).AsInteger();
        l.DateAbs = q.Fields(1).AsDateTime();
        l.Periode = q.Fields(2).AsInteger();
        l.Valide = q.Fields(3).AsInteger();
        l.TypeJustif = q.Fields(4).AsInteger();
        l.TypeAbsence = q.Fields(5).AsInteger();
        l.DateModif = q.Fields(6).IsNull() ? TDateTime() : q.Fields(6).AsDateTime();
        l.Statut = q.Fields(7).AsInteger();
        // FLG_LMV comes back whatever the selection; without AvecLmv it is ignored here.
        l.Lmv = s.AvecLmv && q.Fields(8).AsInteger() == 1;
        lignes.push_back(l);
    }
    return lignes;
}

// Writes the records but does not finish the file, which stays the caller's task. Returns the
// number of records, from which the callers make their message.
int EcritAbsencesPlateforme(TFrmSynchronisationAutomatique &moteur, TFichierPlateforme &fichier,
                            const TSelectionAbsences &s, TEcole *ecole)
{
    const std::vector<TLigneAbsencePlateforme> lignes = LitAbsencesPlateforme(moteur.Log().Db(), s);
    const int total = int(lignes.size());
    const bool progression = moteur.Interactif() && moteur.OnProgression;
    for (int i = 0; i < total; ++i) {
        EcritAbsencePlateforme(fichier, lignes[size_t(i)], s.AvecLmv);
        if (progression)
            moteur.OnProgression(i, total, AbsPlatNomEleve(ecole, lignes[size_t(i)].EleveId),
                                 QStringLiteral("Création de la liste des absences"));
    }
    if (progression)
        moteur.OnProgression(total, total, QString(), QString());
    return total;
}

// Lower limit of the absence dates for the sends by modification date and for the dating of
// undated rows: 15 August 2023 for the year 2023. The monthly resend sets its own limits.
TDateTime DebutAbsencesPlateforme(int annee)
{
    return TDateTime::EncodeDate(annee, 8, 15);
}

// A null DATE_MODIF satisfies no comparison, so these rows would stay out of a send by date. The
// senders ask this first and call CompleteDatesModifAbsences when the answer is yes.
bool HasAbsencesSansDateModif(TFrmSynchronisationAutomatique &moteur)
{
    TQuery q(&moteur.Log().Db());
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(ELEVE_ID) FROM ABSENCES WHERE DATE_MODIF IS NULL AND DATE_ABS > :dDebut"));
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DebutAbsencesPlateforme(moteur.AnneeAffichee()));
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

void CompleteDatesModifAbsences(TFrmSynchronisationAutomatique &moteur)
{
    // A stamp of the synchronisation on what no one has dated yet, never a
    // value a user read: the platform's right, as the dates it stores.
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    const int annee = moteur.AnneeAffichee();
    // The same instant from which the sends by date start, their limit being included. With
    // SYNCH_ABS at 10:00:00, the rows are dated 10:00:01 and the filter asks for 10:00:01 or
    // later, so they go out with the send that follows.
    const TDateTime marque = AbsPlatSynchAbs(moteur) + kAbsPlatSeconde;
    const TDateTime fin = TDateTime::EncodeDate(annee + 1, 7, 15);
    TDatabase &db = moteur.Log().Db();
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE ABSENCES SET DATE_MODIF = :dMarque WHERE DATE_MODIF IS NULL "
                               "AND DATE_ABS > :dDebut AND DATE_ABS < :dFin"));
    // One transaction covers the weekly updates: a failure in one week undoes the earlier ones and
    // goes on to the caller.
    db.StartTransaction();
    try {
        // Steps of seven days, each reaching one day past its end because both limits are
        // excluded. The first takes dates after 15 August and before 23 August, the second those
        // after 22 August, so the 22nd belongs to the first. A row dated by one step is no longer
        // null for the next.
        for (TDateTime b = DebutAbsencesPlateforme(annee), c = b + 7; fin > c; b = c, c = c + 7) {
            q.ParamByName(QStringLiteral("dMarque")).SetAsDateTime(marque);
            q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(b);
            q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(c + 1);
            q.ExecSQL();
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// Sends in one file what changed since SYNCH_ABS.
bool EnvoieAbsences(TFrmSynchronisationAutomatique &moteur, TEcole *ecole)
{
    const int annee = moteur.AnneeAffichee();
    // A platform set to another school year ends the send here, before undated rows are written
    // to.
    if (moteur.GetAnneeScolairePlateforme() != annee)
        return false;
    moteur.RechargeParametres();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(ModuleSynchro::Absences, 700);
    if (HasAbsencesSansDateModif(moteur))
        CompleteDatesModifAbsences(moteur);
    TEtapeEnvoi e;
    e.Module = ModuleSynchro::Absences;
    e.Option = AbsPlatOption();
    e.Fichier = QStringLiteral("absences.xml");
    e.Table = QStringLiteral("absences");
    e.CodeErreur = 732;
    e.Compresse = true;
    e.TestAnnee = false;
    e.TestVersion = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des absences");
    e.ModuleDate = ModuleSynchro::Absences;
    const TDateTime depuis = AbsPlatSynchAbs(moteur) + kAbsPlatSeconde;
    // The callback fills the file and returns the text of the count. A bad JUS_EX_LMV throws
    // before the absences are read, so excluded types are not sent by mistake.
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &fichier) {
        if (moteur.Interactif() && moteur.OnProgression)
            moteur.OnProgression(1, 100, QStringLiteral("Recherche des absences modifiées"),
                                 QStringLiteral("Absences"));
        const std::optional<QList<int>> exclus = ModelesExclusPlateforme(moteur.Parametre(QStringLiteral("JUS_EX_LMV")));
        if (!exclus)
            throw Exception(QStringLiteral("Le paramètre JUS_EX_LMV doit être une liste de nombres séparés par des "
                                           "virgules."));
        TSelectionAbsences s;
        s.DebutAbs = DebutAbsencesPlateforme(annee);
        s.Depuis = depuis;
        s.Exclus = *exclus;
        return AbsPlatCompte(EcritAbsencesPlateforme(moteur, fichier, s, ecole));
    });
}

// Catches up from SYNCH_ABS in windows of one day, each with its own file and its own stored date.
// If the third window fails, the first two stay acquired and the next run starts from the third.
// True needs at least one window sent and the final status accepted.
bool EnvoieAbsencesParJour(TFrmSynchronisationAutomatique &moteur, TEcole *ecole)
{
    const int annee = moteur.AnneeAffichee();
    const QString option = QStringLiteral("absences1day");
    if (moteur.GetAnneeScolairePlateforme() != annee)
        return false;
    moteur.RechargeParametres();
    // The server's time, read once, so the end of the catch-up does not move while the windows go
    // out.
    const TDateTime maintenant = moteur.HeureServeur();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(ModuleSynchro::Absences, 700);
    if (HasAbsencesSansDateModif(moteur))
        CompleteDatesModifAbsences(moteur);
    const QString pc = GetComputerNameStr();
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(QStringLiteral("startsynchro"), option, pc, status, reponse);
    if (!moteur.JugeRequete(ModuleSynchro::Absences, status, reponse))
        return false;

    bool envoye = false;
    TDateTime debut = AbsPlatSynchAbs(moteur);
    // Full days are sent. From Monday 08:00 with now at Wednesday 10:00, two windows go out,
    // ending Tuesday 08:00 and Wednesday 08:00. The next end is cut to now, which stops the loop,
    // and the last two hours wait for a later send.
    TDateTime fin = std::min(debut + 1, maintenant);
    while (fin < maintenant) {
        if (moteur.Interactif() && moteur.OnProgression)
            moteur.OnProgression(1, 100, QStringLiteral("Recherche des absences modifiées du ") + AbsPlatJourCourt(debut),
                                 QStringLiteral("Absences"));
        QString chemin;
        int n = 0;
        try {
            chemin = moteur.GetDossierSynchro() + QStringLiteral("/absences1day.xml");
            TFichierPlateforme fichier(chemin, QStringLiteral("absences"));
            TSelectionAbsences s;
            s.DebutAbs = DebutAbsencesPlateforme(annee);
            // Both limits are included and moved by the same second, so a window begins where the
            // one before ended, with no gap. The first also takes the rows that
            // CompleteDatesModifAbsences has just dated.
            s.Depuis = debut + kAbsPlatSeconde;
            s.Jusque = fin + kAbsPlatSeconde;
            s.AvecLmv = false;
            n = EcritAbsencesPlateforme(moteur, fichier, s, ecole);
            fichier.Termine();
            chemin = CompresseFichierGzip(chemin);
        } catch (const Exception &x) {
            moteur.JugeReponse(ModuleSynchro::Absences, 732, x.Message());
            AbsPlatStatut(moteur, option, false);
            return false;
        }
        if (moteur.Interactif() && moteur.OnProgression)
            moteur.OnProgression(99, 99, QString(), QStringLiteral("Envoi de la liste des absences"));
        moteur.EnvoieFichier(chemin, status);
        if (!moteur.JugeReponse(ModuleSynchro::Absences, status)) {
            AbsPlatStatut(moteur, option, false);
            return false;
        }
        moteur.ExecuteRequete(QStringLiteral("upload"), option, pc, status, reponse);
        if (!moteur.JugeRequete(ModuleSynchro::Absences, status, reponse)) {
            AbsPlatStatut(moteur, option, false);
            return false;
        }
        const QString jour = AbsPlatJourCourt(debut);
        moteur.JugeReponse(ModuleSynchro::Absences, 800,
                           n == 0   ? QStringLiteral("Pas de nouvelles absences disponibles du ") + jour
                           : n == 1 ? QStringLiteral("1 Absence synchronisée du ") + jour
                                    : QStringLiteral("%1 Absences synchronisées du ").arg(n) + jour);
        // Moved on only once the server has accepted the upload, so a refused window is asked for
        // again by the next run.
        if (!moteur.MemoriseDateSynchro(ModuleSynchro::Absences, fin))
            return false;
        envoye = true;
        debut = fin;
        fin = std::min(fin + 1, maintenant);
    }
    // Sent even when no full day was due; envoye then makes the result false although nothing was
    // refused.
    AbsPlatStatut(moteur, option, true, &status, &reponse);
    return moteur.JugeRequete(ModuleSynchro::Absences, status, reponse) && envoye;
}

// The comparison is on the text, so "01" or an empty statut gives "non traité".
QString LibelleStatutPresence(const QString &statut)
{
    if (statut == QLatin1String("0"))
        return QStringLiteral("Encodage supprimé");
    if (statut == QLatin1String("1"))
        return QStringLiteral("Présent");
    if (statut == QLatin1String("2"))
        return QStringLiteral("En retard");
    if (statut == QLatin1String("3"))
        return QStringLiteral("Absent");
    return QStringLiteral("non traité");
}

// Applies the received presences to the pupils and adds to resultats one line a record, its fields
// joined by "|": day, period, teacher, class, pupil, label, then 1 or 3, where 3 marks an unknown
// pupil or a failed write. Records of period "0" leave no line. An empty fichier means
// presences.xml in the synchronisation folder.
void IntegrePresences(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &fichier,
                      QStringList &resultats, TEleve *garde, TPresencesRecues *etat)
{
    // Refused whole before the first pupil rather than pupil by pupil.
    ExigeDroit({.Module = ModuleDroit::Absences});
    // Owns the state when the caller gives none, and etat then points into it until the function
    // returns. A caller's own state is used as it is and not freed.
    std::unique_ptr<TPresencesRecues> propre;
    if (!etat) {
        propre = std::make_unique<TPresencesRecues>(moteur.Interactif());
        etat = propre.get();
    }
    const QString chemin =
        fichier.isEmpty() ? moteur.GetDossierSynchro() + QStringLiteral("/presences.xml") : fichier;
    const auto progression = [&](int position, int maximum, const QString &detail) {
        if (moteur.OnProgression)
            moteur.OnProgression(position, maximum, detail, QStringLiteral("Réception des présences"));
    };
    progression(1, 100, QStringLiteral("Analyse des présences reçues"));
    TProfesseurs *profs = ecole.GetProfesseurs();
    TEleve *precedent = nullptr;
    int index = 0;
    const int total = AbsPlatNombreRecu(chemin);
    // Kept in memory so that the days can be checked in a first pass and applied in a second.
    std::vector<TEnregistrementRecu> recus;
    const int nombre = LitFichierRecu(chemin, [&](const TEnregistrementRecu &r) { recus.push_back(r); });
    // A day that is not a date refuses the file before the first register
    // is touched, rather than halfway through it.
    for (std::size_t i = 0; i < recus.size(); ++i) {
        // The second pass skips period "0" as well, so a bad day on such a record does not refuse
        // the file.
        if (recus[i].Brut("periode") == QLatin1String("0"))
            continue;
        try {
            TFrmSynchronisationAutomatique::TexteVersJour(recus[i].Brut("date"));
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("Le fichier « %1 », enregistrement %2 : %3 Aucune présence n'a été "
                                           "intégrée.")
                                .arg(QFileInfo(chemin).fileName())
                                .arg(i + 1)
                                .arg(e.Message()));
        }
    }
    for (const TEnregistrementRecu &r : recus) {
        const int id = r.Brut("eleve").toInt();
        TEleve *eleve = ecole.GetEleveById(id);
        // Absences are released when the pupil changes, which limits what stays loaded. For
        // records of A, A, B, those of A go when B comes up and those of B after the loop. The
        // pupil given as garde keeps its own.
        if (precedent && precedent != eleve && precedent != garde)
            precedent->ReleaseAbsences();
        precedent = eleve;
        progression(index++, total - 1, QStringLiteral("Traitement des présences reçues"));
        const QString periodeTexte = r.Brut("periode");
        if (periodeTexte == QLatin1String("0"))
            continue;
        const int periode = periodeTexte.toInt();
        const TDateTime date = TFrmSynchronisationAutomatique::TexteVersJour(r.Brut("date"));
        bool okProf = false;
        // An unreadable or unknown id_login does not stop the record: it is applied with a null
        // teacher and shown as "Inconnu".
        const int profId = r.Brut("id_login").toInt(&okProf);
        const TProfesseur *prof = okProf && profs ? profs->FindById(profId) : nullptr;
        const QString statut = r.Brut("statut");
        QStringList ligne{AbsPlatJourCourt(date), periodeTexte,
                          prof ? prof->GetFullName() : QStringLiteral("Inconnu")};
        if (!eleve) {
            ligne << QString() << QStringLiteral("ID Eleve =") + r.Brut("eleve") << QStringLiteral("Eleve Inconnu")
                  << QStringLiteral("3");
            resultats << ligne.join(QLatin1Char('|'));
            continue;
        }
        ligne << (eleve->Classe ? eleve->Classe->GetLibelle() : QString()) << eleve->GetNomPrenom()
              << LibelleStatutPresence(statut);
        bool okStatut = false;
        const int code = statut.toInt(&okStatut);
        bool ecrit = true;
        try {
            if (okStatut)
                etat->Applique(code, periode, *eleve, prof, date);
        } catch (const EDroitRefuse &) {
            // A refused right ends the whole integration and leaves the file unarchived, whereas
            // another Exception costs a single record.
            throw;
        } catch (const Exception &) {
            // The pupil's day was read again; the file goes on.
            ecrit = false;
        }
        ligne << (ecrit ? QStringLiteral("1") : QStringLiteral("3"));
        resultats << ligne.join(QLatin1Char('|'));
    }
    // The loop releases a pupil when the next one comes, so the last is still loaded here.
    if (precedent && precedent != garde)
        precedent->ReleaseAbsences();
    if (nombre == 0)
        progression(1, 1, QString());
    // Last step on purpose of order: an exception above leaves the file where it was.
    TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
}

bool RecoitPresences(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats,
                     TPresencesRecues *etat)
{
    // Emptied first, so that after a refusal the caller does not find the lines of an earlier
    // reception.
    resultats.clear();
    const QString option = QStringLiteral("presences");
    TEtapeReception e;
    e.Module = kAbsPlatModulePresences;
    e.Option = option;
    e.Fichier = QStringLiteral("presences.xml");
    e.CodeIntegration = 751;
    e.StatutOk = false;
    const TResultatReception r = moteur.RecoitTable(e, [&](const QString &chemin) {
        // The size is tested before the file is parsed, and a file exactly at the limit is already
        // refused.
        if (QFileInfo(chemin).size() >= kTaillePresencesMax)
            throw Exception(kMessagePresencesTropNombreuses);
        IntegrePresences(moteur, ecole, chemin, resultats, nullptr, etat);
        return QString();
    });
    if (r == TResultatReception::Refus)
        return false;
    int status = 0;
    QString reponse;
    // Sent whether or not a file was received, as long as nothing was refused. The answer counts
    // only after a reception; otherwise the function goes straight to the closing message.
    AbsPlatStatut(moteur, option, true, &status, &reponse);
    if (r == TResultatReception::Recu && !moteur.JugeRequete(kAbsPlatModulePresences, status, reponse))
        return false;
    return moteur.JugeReponse(kAbsPlatModulePresences, 800, QStringLiteral("Présences téléchargées"));
}
