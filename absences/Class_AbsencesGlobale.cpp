/*
 * Builds school-wide lists of absences, late arrivals and numbered justifications from SQL run
 * over a date range, choosing the archive table for a closed year. The first lists let the
 * database do the counting and copy its rows into paired string lists, where entry n of one
 * belongs to entry n of the other. The justification list instead reads sorted rows, gathers them
 * into one group per justification and turns each group into text lines, with a helper that words
 * a single day. The year object builds the instance on request, handing it the thresholds, the
 * year bounds and a test for days without classes.
 */
#include "absences/Class_AbsencesGlobale.h"

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Highest period number handled. Period arrays have 12 entries so that the period number is itself
// the index and entry 0 stays unused; raising this limit means enlarging those arrays too.
constexpr int kMaxPeriodesGlobale = 11;

// The last day is a strict bound on the day after: a row holding a time of
// day is still of its day.
void LieBornesGlobale(TQuery &q, TDateTime from, TDateTime to)
{
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(from));
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(DateOnly(to) + 1);
}

// A period is unjustified without a justification row, or with one whose
// VALIDE is not 1 (NULL compares as unknown: justified).
const char *const kInjustifieGlobale =
    " AND (A.JUSTIF_ID IS NULL OR EXISTS (SELECT 1 FROM JUSTIFICATIFS J WHERE J.JUSTIF_ID = A.JUSTIF_ID "
    "AND J.VALIDE <> 1))";

QString OrdinalPeriode(int p)
{
    // Both forms end in "e" (1 gives "1re", 2 gives "2e"), and DecritJourJustificatif relies on
    // that last letter to decide whether to add " heure".
    return p == 1 ? QStringLiteral("1re") : QString::number(p) + QLatin1Char('e');
}

// Drops the time of day, so that rows of one day compare equal and adding 1 gives the next
// calendar day.
qint64 NumeroJourGlobale(TDateTime d)
{
    return static_cast<qint64>(std::floor(d.Value()));
}

} // namespace

TAbsencesGlobale::TAbsencesGlobale(int maxAbsMatin, int maxAbsMidi, TDateTime debutAnnee, TDateTime finAnnee,
                                   bool archive, std::function<bool(TDateTime)> jourSansCours)
    : m_maxAbsMatin(maxAbsMatin), m_maxAbsMidi(maxAbsMidi), m_debutAnnee(debutAnnee), m_finAnnee(finAnnee),
      m_archive(archive), m_jourSansCours(std::move(jourSansCours)),
      m_modeles(std::make_unique<TModeleJustificatifs>())
{
}

// Defaulted here because the header only forward-declares TModeleJustificatifs, and unique_ptr
// needs the complete type to delete it.
TAbsencesGlobale::~TAbsencesGlobale() = default;

QString TAbsencesGlobale::Table() const
{
    return m_archive ? QStringLiteral("ARCHIVES_ABSENCES") : QStringLiteral("ABSENCES");
}

void TAbsencesGlobale::GetElevesIrreguliers(int minimum, int maximum, QStringList &ids, QStringList &totals)
{
    GetElevesIrreguliersPeriode(minimum, maximum, ids, totals, m_debutAnnee, m_finAnnee);
}

void TAbsencesGlobale::GetElevesIrreguliersPeriode(int minimum, int maximum, QStringList &ids,
                                                   QStringList &totals, TDateTime from, TDateTime to)
{
    ids.clear();
    // A half-day of this statement: the periods up to ABS_AM_FIN, then those
    // after it up to the day's last.
    auto demiJour = [this](const char *heures, const char *seuil, const char *alias) -> QString {
        // The inner query keeps a pupil's date only when enough periods of that half-day are
        // missed, and the outer one counts those dates. With a threshold of 2 and a morning ending
        // at period 4, missing periods 1 and 2 on Monday but only period 1 on Tuesday gives one
        // morning.
        return QStringLiteral("SELECT ELEVE_ID, COUNT(*) AS MAT FROM (SELECT A.ELEVE_ID, A.DATE_ABS FROM ") +
               Table() +
               QStringLiteral(
                   " A WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin AND A.TYPE_ABSENCE = 1 AND ") +
               QLatin1String(heures) + QLatin1String(kInjustifieGlobale) +
               QStringLiteral(" GROUP BY A.ELEVE_ID, A.DATE_ABS HAVING COUNT(*) >= ") + QLatin1String(seuil) +
               QStringLiteral(") ") + QLatin1String(alias) + QStringLiteral(" GROUP BY ELEVE_ID");
    };
    // UNION ALL matters: a pupil with 3 mornings and 3 afternoons yields two identical rows, which
    // a plain UNION would merge, giving 3 instead of 6. Initial absences are added whatever the
    // date range, so a pupil can be listed on those alone.
    QString sql = QStringLiteral("SELECT ELEVE_ID, SUM(MAT) AS TES FROM (") +
                  demiJour("A.HEURE >= 1 AND A.HEURE <= :iFinMatin", ":iSeuilMatin", "TABMATIN") +
                  QStringLiteral(" UNION ALL ") +
                  demiJour("A.HEURE > :iFinMatin AND A.HEURE <= :iPeriodes", ":iSeuilMidi", "TABMIDI");
    // A closed year's initial absences were filed by its closing.
    if (m_archive)
        sql += QStringLiteral(" UNION ALL SELECT ELEVE_ID, SUM(ABSENCE_INIT) AS MAT FROM ABSENCES_INITIALE "
                              "WHERE ANNEESCOLAIRE = :iAnnee GROUP BY ELEVE_ID");
    else
        sql += QStringLiteral(
            " UNION ALL SELECT ELEVE_ID, SUM(ABSENCE_INIT) AS MAT FROM INFO_ELEVE GROUP BY ELEVE_ID");
    // The upper bound is exclusive: 5 and 10 select totals from 5 to 9.
    sql += QStringLiteral(
        ") TAB GROUP BY ELEVE_ID HAVING SUM(MAT) >= :iMin AND SUM(MAT) < :iMax ORDER BY ELEVE_ID");

    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    LieBornesGlobale(q, from, to);
    q.ParamByName(QStringLiteral("iFinMatin")).SetAsInteger(GlobalParams.ABS_AM_FIN);
    // Afternoon periods stop at the configured number of periods, held between 0 and 11; at 0 the
    // afternoon part selects nothing.
    q.ParamByName(QStringLiteral("iPeriodes"))
        .SetAsInteger(std::clamp(GlobalParams.TOTPERIODE, 0, kMaxPeriodesGlobale));
    q.ParamByName(QStringLiteral("iSeuilMatin")).SetAsInteger(m_maxAbsMatin);
    q.ParamByName(QStringLiteral("iSeuilMidi")).SetAsInteger(m_maxAbsMidi);
    q.ParamByName(QStringLiteral("iMin")).SetAsInteger(minimum);
    q.ParamByName(QStringLiteral("iMax")).SetAsInteger(maximum);
    // Only the archive statement contains :iAnnee, so this condition must stay the same as the one
    // that chose the SQL. The year comes from the start of the instance's school year, not from
    // the requested range.
    if (m_archive)
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(SchoolYearOf(m_debutAnnee));
    for (q.Open(); !q.Eof(); q.Next()) {
        ids << QString::number(q.Fields(0).AsInteger());
        totals << QString::number(q.Fields(1).AsInteger());
    }
}

// Counts days rather than periods: with a minimum of 4, a pupil missing 3 periods on Monday and 5
// on Tuesday gets 1. A day needs at least one row to form a group, so a minimum of 0 behaves like
// 1.
void TAbsencesGlobale::GetElevesHeuresJour(int minimumPeriodes, bool injustifiesSeuls, QStringList &ids,
                                           QStringList &counts, TDateTime from, TDateTime to)
{
    ids.clear();
    QString sql =
        QStringLiteral("SELECT ELEVE_ID, COUNT(*) AS NB FROM (SELECT A.ELEVE_ID, A.DATE_ABS FROM ") +
        Table() +
        QStringLiteral(" A WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin AND A.TYPE_ABSENCE = 1 "
                       "AND A.HEURE >= 1 AND A.HEURE <= :iPeriodes");
    // Has to go in before the GROUP BY, as the fragment extends the inner WHERE; unjustified
    // periods are then the only ones counted towards the minimum.
    if (injustifiesSeuls)
        sql += QLatin1String(kInjustifieGlobale);
    sql += QStringLiteral(" GROUP BY A.ELEVE_ID, A.DATE_ABS HAVING COUNT(*) >= :iMin) TAB GROUP BY ELEVE_ID "
                          "ORDER BY ELEVE_ID");
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    LieBornesGlobale(q, from, to);
    // Uses the fixed limit of 11, not the configured TOTPERIODE as the half-day statement does.
    q.ParamByName(QStringLiteral("iPeriodes")).SetAsInteger(kMaxPeriodesGlobale);
    q.ParamByName(QStringLiteral("iMin")).SetAsInteger(minimumPeriodes);
    for (q.Open(); !q.Eof(); q.Next()) {
        ids << QString::number(q.Fields(0).AsInteger());
        counts << QString::number(q.Fields(1).AsInteger());
    }
}

// Gives one entry per late row, so a pupil late twice appears twice. The rows come in date order
// although the date itself is not returned.
void TAbsencesGlobale::GetRetards(QStringList &ids, QStringList &periodes, TDateTime from, TDateTime to)
{
    ids.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT A.ELEVE_ID, A.HEURE FROM ") + Table() +
                QStringLiteral(" A WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin AND A.TYPE_ABSENCE = 2 "
                               "ORDER BY A.DATE_ABS, A.ELEVE_ID, A.HEURE"));
    LieBornesGlobale(q, from, to);
    for (q.Open(); !q.Eof(); q.Next()) {
        ids << QString::number(q.Fields(0).AsInteger());
        periodes << QString::number(q.Fields(1).AsInteger());
    }
}

TJourJustificatif DecritJourJustificatif(const std::array<bool, 12> &periodes, int finMatin,
                                         int debutApresMidi, int totalPeriodes, bool mercrediSansCours)
{
    // Both values become upper bounds of array reads below, so they are held within 0 to 11
    // whatever the settings contain.
    finMatin = std::clamp(finMatin, 0, kMaxPeriodesGlobale);
    totalPeriodes = std::clamp(totalPeriodes, 0, kMaxPeriodesGlobale);
    // True for an empty range, which is why both callers first check that their half-day has at
    // least one period.
    auto couvre = [&periodes](int de, int a) {
        for (int p = de; p <= a; ++p)
            if (!periodes[size_t(p)])
                return false;
        return true;
    };
    TJourJustificatif j;
    j.matinComplet = finMatin >= 1 && couvre(1, finMatin);
    // Without afternoon periods no afternoon is "complete": a partial
    // morning is not "l'après-midi".
    const bool aUnApresMidi = debutApresMidi >= 1 && debutApresMidi <= totalPeriodes;
    j.apresMidiComplet = aUnApresMidi && couvre(debutApresMidi, totalPeriodes);
    // A full morning alone makes a whole day when there is no afternoon, or on a Wednesday without
    // classes after noon; a full afternoon alone never does.
    j.journeeComplete = j.matinComplet && (j.apresMidiComplet || !aUnApresMidi || mercrediSansCours);

    // Pieces are joined with commas, and a leading one is removed at the end. With a morning of 1
    // to 4 and an afternoon of 5 to 8, periods 1 and 2 give "1re,2e heure", while 1 to 4 plus 6
    // give "le matin,6e heure".
    QString t;
    if (j.matinComplet)
        t = QStringLiteral("le matin");
    else
        for (int p = 1; p <= finMatin; ++p)
            if (periodes[size_t(p)])
                t += QLatin1Char(',') + OrdinalPeriode(p);
    if (j.apresMidiComplet) {
        if (!t.isEmpty())
            t += QLatin1Char(',');
        t += QStringLiteral("l'après-midi");
    } else {
        // Starting after the morning's end keeps a period from being named twice if the two
        // half-days overlap in the settings. The loop runs to 11, so a covered period beyond the
        // configured total is still named.
        for (int p = std::max(debutApresMidi, finMatin + 1); p <= kMaxPeriodesGlobale; ++p)
            if (p >= 1 && periodes[size_t(p)])
                t += QLatin1Char(',') + OrdinalPeriode(p);
    }
    if (t.startsWith(QLatin1Char(',')))
        t.remove(0, 1);
    // True only when the text ends with an ordinal: "le matin" and "l'après-midi" end in other
    // letters.
    if (t.endsWith(QLatin1Char('e')))
        t += QStringLiteral(" heure");
    j.texte = t;
    return j;
}

void TAbsencesGlobale::GetJustificatifsNumerotes(const QString &userCode, QStringList &lignes, TDateTime from,
                                                 TDateTime to)
{
    lignes.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    // One group a justification: two pupils numbered alike never merge.
    q.SQL().Add(
        QStringLiteral("SELECT J.JUSTIF_NUM, A.ELEVE_ID, A.DATE_ABS, A.HEURE, J.TYPE_JUSTIF_ID, J.REMARQUES, "
                       "J.JUSTIF_ID FROM ") +
        Table() +
        QStringLiteral(" A JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                       "WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin AND J.JUSTIF_NUM <> 0 "
                       "AND UPPER(J.USER_CODE) = UPPER(:sUser) "
                       "ORDER BY J.JUSTIF_NUM, A.ELEVE_ID, J.JUSTIF_ID, A.DATE_ABS, A.HEURE"));
    LieBornesGlobale(q, from, to);
    q.ParamByName(QStringLiteral("sUser")).SetAsString(userCode);

    // One calendar day of a justification, with a flag for each period it covers.
    struct Jour
    {
        qint64 numero;
        std::array<bool, 12> periodes{};
    };
    struct Groupe
    {
        int num = 0, eleve = 0, justif = 0, modele = 0;
        QString remarques;
        std::vector<Jour> jours; // in order of first appearance
    };
    const int finMatin = GlobalParams.ABS_AM_FIN;
    const int debutApresMidi = GlobalParams.ABS_PM_DEB;
    const int total = GlobalParams.TOTPERIODE;
    const bool mercredi = GlobalParams.MERCRED_PM;

    // Writes the lines of one finished group. Consecutive whole days are held back as a run from s
    // to e, and a partial day first flushes the run, then gets its own line. Whole days from
    // Monday to Wednesday followed by two periods on Thursday give a "du ... au ..." line and a
    // "le ..." line.
    auto emet = [&](const Groupe &g) {
        // An unknown model leaves the label empty; the line is still written.
        const TModeleJustificatif *m = m_modeles->FindById(g.modele);
        const QString debut = QString::number(g.num) + QLatin1Char(';') + QString::number(g.eleve) +
                              QStringLiteral(";;") + (m ? m->Libelle : QString());
        auto ligne = [&](const QString &periode) -> void {
            lignes << debut + periode + QLatin1Char(';') + g.remarques;
        };
        auto jourTexte = [](qint64 n) -> QString { return FormatDateShort(TDateTime(double(n))); };
        auto run = [&](qint64 s, qint64 e) {
            if (s == e)
                ligne(QStringLiteral(" le ") + jourTexte(s));
            else
                ligne(QStringLiteral(" du ") + jourTexte(s) + QStringLiteral(" au ") + jourTexte(e));
        };
        // A school day between two listed whole days that the justification
        // does not cover ends the run.
        auto trou = [this](qint64 e, qint64 d) {
            // Looks only at the days strictly between the two: from Friday to Monday it tests
            // Saturday and Sunday, finds no school day, and the run goes on. The callback is
            // tested before use because calling an empty std::function throws.
            for (qint64 n = e + 1; n < d; ++n) {
                const TDateTime t{static_cast<double>(n)};
                if (!IsWeekend(t) && !(m_jourSansCours && m_jourSansCours(t)))
                    return true;
            }
            return false;
        };
        // s is the first day of the pending run and e its last whole day. e is set only while s
        // is, so e alone tells whether there is a run to write.
        std::optional<qint64> s, e;
        for (const Jour &jour : g.jours) {
            const TDateTime date{static_cast<double>(jour.numero)};
            const TJourJustificatif desc = DecritJourJustificatif(jour.periodes, finMatin, debutApresMidi,
                                                                  total, mercredi && IsoDayOfWeek(date) == 3);
            if (!s)
                s = jour.numero;
            if (desc.journeeComplete) {
                if (e && trou(*e, jour.numero)) {
                    run(*s, *e);
                    s = jour.numero;
                }
                e = jour.numero;
                continue;
            }
            if (e)
                run(*s, *e);
            ligne(QStringLiteral(" le ") + jourTexte(jour.numero) + QLatin1Char(' ') + desc.texte);
            // Clearing both makes the next whole day open a new run instead of extending one
            // across this partial day.
            s.reset();
            e.reset();
        }
        // Writes the run still open when the days end on a whole day.
        if (s && e)
            run(*s, *e);
    };

    std::optional<Groupe> g;
    for (q.Open(); !q.Eof(); q.Next()) {
        const int num = q.Fields(0).AsInteger();
        const int eleve = q.Fields(1).AsInteger();
        const int justif = q.Fields(6).AsInteger();
        // Comparing with the current group is enough only because the ORDER BY keeps the rows of
        // one number, pupil and justification together.
        if (g && (g->num != num || g->eleve != eleve || g->justif != justif)) {
            emet(*g);
            g.reset();
        }
        if (!g) {
            g.emplace();
            g->num = num;
            g->eleve = eleve;
            g->justif = justif;
        }
        // Rewritten on each row without harm, since the rows of a group share one justification.
        g->modele = q.Fields(4).AsInteger();
        g->remarques = q.Fields(5).AsString();
        const qint64 jour = NumeroJourGlobale(q.Fields(2).AsDateTime());
        // Rows arrive sorted by date within a group, so a day already seen can only be the last
        // one added.
        if (g->jours.empty() || g->jours.back().numero != jour)
            g->jours.push_back({jour, {}});
        // A period outside 1 to 11 sets no flag, which keeps the index inside the array, but its
        // day has already been added to the group.
        const int p = q.Fields(3).AsInteger();
        if (p >= 1 && p <= kMaxPeriodesGlobale)
            g->jours.back().periodes[size_t(p)] = true;
    }
    // The loop emits a group only when the next one begins, so the last is written here.
    if (g)
        emet(*g);
}

// ---------------------------------------------------------------- the year's side

TAbsencesGlobale *TEcole::GetAbsencesGlobale()
{
    // Thresholds, year bounds and the archive flag are copied when the instance is built, so later
    // changes do not reach an existing one. The lambda keeps a pointer to this TEcole, which must
    // therefore outlive the instance, and asks GetConges() anew for each day tested.
    return Cache(TCacheEcole::AbsencesGlobale).GetOrCreate<TAbsencesGlobale>([this] {
        return std::make_unique<TAbsencesGlobale>(
            GetMaxAbsMatin(), GetMaxAbsMidi(), GetDateDebutAnnee(), GetDateFinAnnee(), AnneePassee,
            [this](TDateTime d) { return GetConges()->IsJourNonScolaire(d); });
    });
}
