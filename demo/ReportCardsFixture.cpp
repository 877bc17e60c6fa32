/*
 * Fills the demo database with one school year of report cards. AddReportCards writes the models,
 * then a definition with periods and courses for each pair of class and grid found in the study
 * rows, then a card with its lines for each pupil. AddDemoReportCards calls it, then opens the
 * period that fits today's date, clears the grades from there on and gives the courses their
 * teachers. Rows refer to one another by numbers computed from a first counter and an offset, so
 * the loops must keep the same order and strides. A year that already has definitions is left as
 * it is.
 */
#include "demo/ReportCardsFixture.h"

#include "core/Database.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "platform/Schema.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <algorithm>

namespace {

// The model numbers are fixed, not drawn from a counter: AddReportCards looks for them before
// inserting, and OuvrePeriodeDemo selects the periods to update by them.
constexpr int kModeleSecondaire = 320;
constexpr int kModeleFondamental = 520;
// Also the smallest number of subjects the school must have, and the stride from one grid's
// courses to the next in the course numbers.
constexpr int kCoursParGrille = 4;
constexpr int kPeriodes = 3;

// Months and days without a year; DateDemo supplies it.
struct TPeriodeDemo
{
    const char *libelle;
    int moisDebut, jourDebut, moisFin, jourFin;
};

// A period's number is its index plus 1, and the entries must stay in order of their end dates,
// since PeriodeDuJour takes the first one that fits.
const TPeriodeDemo kPeriodesDemo[kPeriodes] = {
    {"Noël", 9, 1, 12, 20}, {"Pâques", 1, 6, 3, 31}, {"Juin", 4, 15, 6, 30}};

// The year given is the one in which the school year begins. Months from August on fall in it, the
// others in the next: for 2024, 1 September is in 2024 and 30 June in 2025.
TDateTime DateDemo(int annee, int mois, int jour)
{
    return TDateTime::FromDate(QDate(mois >= 8 ? annee : annee + 1, mois, jour));
}

// The nursery and primary classes of the fixture are M1-M3 and P1-P6.
bool GrilleFondamentale(const QString &classe)
{
    // Only the first letter counts, and it must be a capital.
    return classe.startsWith(QLatin1Char('M')) || classe.startsWith(QLatin1Char('P'));
}

// Writes both models with their three periods each. The two statements are set up once and run
// again with new values, so each pass has to set every parameter.
void InsereModeles(int annee)
{
    TQueryInternal m;
    m.SQL().Add(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, FLG_FONDAMENTAL, "
                               "TYPE_ENSEIGNEMENT) VALUES (:iId, :sLibelle, 0, :iFondamental, :iType)"));
    TQueryInternal p;
    p.SQL().Add(QStringLiteral(
        "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
        "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, "
        "FLG_PARENT) VALUES (:iModele, :iNum, :sLibelle, 20, 10, 1, :dtDebut, :dtFin, :sOuvert, "
        "1, 0)"));
    for (const auto &[id, libelle] :
         {QPair<int, const char *>{kModeleSecondaire, "Bulletin du secondaire"},
          QPair<int, const char *>{kModeleFondamental, "Bulletin du fondamental"}}) {
        m.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        m.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(libelle));
        // The secondary model gets no value here rather than 0.
        if (id == kModeleFondamental)
            m.ParamByName(QStringLiteral("iFondamental")).SetAsInteger(1);
        else
            m.ParamByName(QStringLiteral("iFondamental")).Clear();
        m.ParamByName(QStringLiteral("iType")).SetAsInteger(id == kModeleFondamental ? 11 : 1);
        m.ExecSQL();
        // Period 2 is marked open at first; AddDemoReportCards afterwards replaces this by the
        // period that fits today.
        for (int i = 0; i < kPeriodes; ++i) {
            const TPeriodeDemo &d = kPeriodesDemo[i];
            p.ParamByName(QStringLiteral("iModele")).SetAsInteger(id);
            p.ParamByName(QStringLiteral("iNum")).SetAsInteger(i + 1);
            p.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(d.libelle));
            p.ParamByName(QStringLiteral("dtDebut")).SetAsDateTime(DateDemo(annee, d.moisDebut, d.jourDebut));
            p.ParamByName(QStringLiteral("dtFin")).SetAsDateTime(DateDemo(annee, d.moisFin, d.jourFin));
            // The second period is the one being encoded.
            p.ParamByName(QStringLiteral("sOuvert"))
                .SetAsString(i == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            p.ExecSQL();
        }
    }
}

// Returns the first column of the first row without testing for an empty result, so the query must
// give at least one row, as COUNT(*) without grouping does.
int CompteDemo(const QString &sql)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

} // namespace

// Does nothing if a table is absent, if there are fewer than four subjects or if the year already
// has definitions. It returns no result, so a caller that needs to know must count the rows. The
// models are inserted before the study rows are read, and so can be there even when no pupil has a
// class and a grid.
void AddReportCards(const SchoolFixtureResult &school)
{
    for (const char *table : {"BULLETIN_MODELE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE_MATIERE"})
        if (!Schema::FindTable(QString::fromLatin1(table)))
            return;
    if (school.subjectIds.size() < kCoursParGrille)
        return;
    if (CompteDemo(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE ANNEESCOLAIRE = %1")
                       .arg(school.year)) > 0)
        return;
    // The models carry fixed numbers and are not tied to a year, so another school year uses those
    // already present.
    if (CompteDemo(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE WHERE MODELEID IN (%1, %2)")
                       .arg(kModeleSecondaire)
                       .arg(kModeleFondamental)) == 0)
        InsereModeles(school.year);

    // Each pupil's kept study row: the open one, else the last closed one.
    QList<QPair<QString, QString>> grilles;
    // From the pupil's number to the index of the class and grid pair in grilles. That index is
    // also the offset of the pair's definition and courses.
    QHash<int, int> grilleEleve;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // For each pupil the closed rows come first, by leaving date, and the open row comes last.
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
            "AND CLASSE_CODE IS NOT NULL AND GRILLE_CODE IS NOT NULL ORDER BY ELEVE_ID, CASE "
            "WHEN DATE_SORTIE IS NULL THEN 1 ELSE 0 END, DATE_SORTIE"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        for (q.Open(); !q.Eof(); q.Next()) {
            const QPair<QString, QString> g{q.Fields(1).AsString(), q.Fields(2).AsString()};
            // A pair keeps the index of its first appearance. Pairs from closed rows are added
            // too, so a definition can exist without a card pointing to it.
            qsizetype at = grilles.indexOf(g);
            if (at < 0) {
                grilles.append(g);
                at = grilles.size() - 1;
            }
            // insert replaces an earlier value, so the last row read for a pupil wins. A pupil who
            // left one class in October and has an open row in another ends up with the open one.
            grilleEleve.insert(q.Fields(0).AsInteger(), static_cast<int>(at));
        }
    }
    if (grilles.isEmpty())
        return;

    // The result is used as the first of as many consecutive numbers as there are pairs: pair g
    // gets premiereDefinition + g.
    const int premiereDefinition =
        DataModule1->NextCounters(QStringLiteral("BULLETIN_CLASSE"), int(grilles.size()));
    // Four numbers for each pair, reserved together so that a course's number can be computed
    // again later without reading it back.
    const int premierCours =
        DataModule1->NextCounters(QStringLiteral("MATIERES_CLASSES"), int(grilles.size()) * kCoursParGrille);
    TQueryInternal definition;
    definition.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, "
                       "MODELEID, ANNEESCOLAIRE) VALUES (:iId, :sClasse, :sGrille, :iModele, :iAnnee)"));
    TQueryInternal periode;
    periode.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, "
                       "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN) VALUES (:iId, "
                       ":iNum, :sLibelle, 20, 10, 1, :dtDebut, :dtFin)"));
    TQueryInternal cours;
    cours.SQL().Add(
        QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                       "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (:iId, "
                       ":sClasse, :sGrille, :iAnnee, :iMatiere, :iPos, '0', 4)"));
    for (int g = 0; g < grilles.size(); ++g) {
        const auto &[classe, grille] = grilles[g];
        definition.ParamByName(QStringLiteral("iId")).SetAsInteger(premiereDefinition + g);
        definition.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
        definition.ParamByName(QStringLiteral("sGrille")).SetAsString(grille);
        definition.ParamByName(QStringLiteral("iModele"))
            .SetAsInteger(GrilleFondamentale(classe) ? kModeleFondamental : kModeleSecondaire);
        definition.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        definition.ExecSQL();
        // The definition has its own copy of the periods, with the same numbers, labels and dates
        // as the model's.
        for (int i = 0; i < kPeriodes; ++i) {
            const TPeriodeDemo &d = kPeriodesDemo[i];
            periode.ParamByName(QStringLiteral("iId")).SetAsInteger(premiereDefinition + g);
            periode.ParamByName(QStringLiteral("iNum")).SetAsInteger(i + 1);
            periode.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(d.libelle));
            periode.ParamByName(QStringLiteral("dtDebut"))
                .SetAsDateTime(DateDemo(school.year, d.moisDebut, d.jourDebut));
            periode.ParamByName(QStringLiteral("dtFin"))
                .SetAsDateTime(DateDemo(school.year, d.moisFin, d.jourFin));
            periode.ExecSQL();
        }
        for (int c = 0; c < kCoursParGrille; ++c) {
            // Pair 2 with c = 1 gets premierCours + 9. The card lines below use the same formula
            // to reach their courses, so the two must change together.
            cours.ParamByName(QStringLiteral("iId")).SetAsInteger(premierCours + g * kCoursParGrille + c);
            cours.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
            cours.ParamByName(QStringLiteral("sGrille")).SetAsString(grille);
            cours.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
            // Every pair receives the same first four subjects; the size check at the start of the
            // function keeps this index in range.
            cours.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(school.subjectIds.at(c));
            cours.ParamByName(QStringLiteral("iPos")).SetAsInteger(c + 1);
            cours.ExecSQL();
        }
    }

    // One number for each pupil; the hash has one entry per pupil however many study rows were
    // read.
    const int premiereCarte =
        DataModule1->NextCounters(QStringLiteral("BULLETIN_ELEVE"), int(grilleEleve.size()));
    TQueryInternal carte;
    carte.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (:iId, :iEleve, :iAnnee, :iDefinition)"));
    TQueryInternal periodeCarte;
    periodeCarte.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) "
                       "VALUES (:iId, :iNum, 0)"));
    TQueryInternal ligne;
    ligne.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) "
                       "VALUES (:iId, :iNum, :iCours, :sCote)"));
    QList<int> eleves = grilleEleve.keys();
    // The keys of a hash come in no fixed order. Sorting makes the card numbers follow the pupils'
    // numbers, the same way at every run.
    std::sort(eleves.begin(), eleves.end());
    for (int n = 0; n < eleves.size(); ++n) {
        const int eleve = eleves[n];
        const int g = grilleEleve.value(eleve);
        carte.ParamByName(QStringLiteral("iId")).SetAsInteger(premiereCarte + n);
        carte.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        carte.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        // g is the pupil's pair, so this is the definition written for it in the loop above.
        carte.ParamByName(QStringLiteral("iDefinition")).SetAsInteger(premiereDefinition + g);
        carte.ExecSQL();
        for (int p = 1; p <= kPeriodes; ++p) {
            periodeCarte.ParamByName(QStringLiteral("iId")).SetAsInteger(premiereCarte + n);
            periodeCarte.ParamByName(QStringLiteral("iNum")).SetAsInteger(p);
            periodeCarte.ExecSQL();
            // The grade is 8 + (eleve + c + p) % 12, which stays between 8 and 19, under the total
            // of 20. Pupil 5 in the first course and period 1 gets 8 + 6 = 14. Grades vary between
            // pupils, courses and periods, yet come out the same at each run.
            for (int c = 0; c < kCoursParGrille; ++c) {
                ligne.ParamByName(QStringLiteral("iId")).SetAsInteger(premiereCarte + n);
                ligne.ParamByName(QStringLiteral("iNum")).SetAsInteger(p);
                ligne.ParamByName(QStringLiteral("iCours"))
                    .SetAsInteger(premierCours + g * kCoursParGrille + c);
                // The first two periods are graded, the last one is still to come.
                if (p < kPeriodes)
                    ligne.ParamByName(QStringLiteral("sCote"))
                        .SetAsString(QString::number(8 + (eleve + c + p) % 12));
                else
                    ligne.ParamByName(QStringLiteral("sCote")).Clear();
                ligne.ExecSQL();
            }
        }
    }
}

namespace {

// The first period of the year not yet ended today; the last one once the
// year is over.
int PeriodeDuJour(int annee)
{
    const QDate aujourdhui = Clock::Today().ToDate();
    for (int i = 0; i < kPeriodes; ++i) {
        const TPeriodeDemo &d = kPeriodesDemo[i];
        // The closing day still belongs to its period, and start dates are not looked at. For the
        // year 2024, 20 December gives period 1 and 21 December already gives 2, though that one
        // starts on 6 January. A day before the school year gives 1.
        if (DateDemo(annee, d.moisFin, d.jourFin).ToDate() >= aujourdhui)
            return i + 1;
    }
    return kPeriodes;
}

// Leaves exactly one period open in both models, whatever was open before, for a number from 1 to
// 3. Grades are then emptied from that period on: with 3 the first two periods keep theirs, with 1
// no grade remains.
void OuvrePeriodeDemo(int annee, int periode)
{
    TQueryInternal ouvre;
    ouvre.SQL().Add(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = :iNum "
                                   "THEN '1' ELSE '0' END WHERE MODELEID IN (%1, %2)")
                        .arg(kModeleSecondaire)
                        .arg(kModeleFondamental));
    ouvre.ParamByName(QStringLiteral("iNum")).SetAsInteger(periode);
    ouvre.ExecSQL();
    // Nothing is graded yet from the open period on.
    TQueryInternal vide;
    // The lines are tied to the year through their card, which keeps the grades of other years out
    // of the update.
    vide.SQL().Add(QStringLiteral(
        "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL WHERE PERIODE_NUM >= :iNum AND BULLETINID IN "
        "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = :iAnnee)"));
    vide.ParamByName(QStringLiteral("iNum")).SetAsInteger(periode);
    vide.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    vide.ExecSQL();
}

// Gives each course of the year a teacher, then sets the password of those who teach. The class's
// titular takes all the courses in a nursery or primary class; elsewhere he keeps the first course
// and the specialists share the rest.
void DonneProfesseursDemo(const SchoolFixtureResult &school)
{
    QHash<QString, int> titulaires;
    QSet<int> tousTitulaires;
    for (const SchoolFixtureClass &c : school.classList) {
        // For a class code listed more than once, the first entry decides who takes the courses.
        // The set still collects every titular, so that none of them is counted as a specialist.
        if (!titulaires.contains(c.classCode))
            titulaires.insert(c.classCode, c.titularId);
        tousTitulaires.insert(c.titularId);
    }
    QSet<int> fondamentaux;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT PROFESSEUR_ID FROM PROFESSEUR WHERE FLG_FONDAMENTAL = 1"));
        for (q.Open(); !q.Eof(); q.Next())
            fondamentaux.insert(q.Fields(0).AsInteger());
    }
    // Teachers who are neither titulars nor marked as primary, without the obsolete one. They keep
    // the order of teacherIds, on which the sharing below depends.
    QList<int> specialistes;
    for (int id : school.teacherIds)
        if (!tousTitulaires.contains(id) && !fondamentaux.contains(id) && id != school.obsoleteTeacherId)
            specialistes << id;

    struct TCoursDemo
    {
        int id;
        QString classe;
        int pos;
    };
    // The courses are read into a list first, so that the reading is over before the same table is
    // updated.
    QList<TCoursDemo> cours;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT MATIERESCLASSEID, CODEETUDE, POS FROM MATIERES_CLASSES WHERE "
                                   "ANNEESCOLAIRE = :iAnnee ORDER BY MATIERESCLASSEID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        for (q.Open(); !q.Eof(); q.Next())
            cours.append({q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsInteger()});
    }
    TQueryInternal donne;
    donne.SQL().Add(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = :iProf WHERE MATIERESCLASSEID = :iId"));
    for (const TCoursDemo &c : std::as_const(cours)) {
        // A class without a known titular gives 0, and its course is skipped below unless a
        // specialist takes it.
        int professeur = titulaires.value(c.classe);
        // Positions start at 1, so position 2 goes to the first specialist and the remainder wraps
        // round: with two of them, positions 2, 3 and 4 go to the first, the second and the first
        // again. Without specialists the titular keeps everything.
        if (!GrilleFondamentale(c.classe) && c.pos > 1 && !specialistes.isEmpty())
            professeur = specialistes.at((c.pos - 2) % specialistes.size());
        if (professeur <= 0)
            continue;
        donne.ParamByName(QStringLiteral("iProf")).SetAsInteger(professeur);
        donne.ParamByName(QStringLiteral("iId")).SetAsInteger(c.id);
        donne.ExecSQL();
    }

    // One hash for all: the demo's accounts share their password.
    TQueryInternal motPasse;
    // This must follow the updates above, because it picks the teachers by the PROFID they have
    // just written.
    motPasse.SQL().Add(QStringLiteral(
        "UPDATE PROFESSEUR SET MOT_PASSE = :sMotPasse WHERE PROFESSEUR_ID IN (SELECT PROFID FROM "
        "MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee AND PROFID IS NOT NULL)"));
    motPasse.ParamByName(QStringLiteral("sMotPasse"))
        .SetAsString(Secrets::HashPassword(QString::fromLatin1(kDemoAdminPassword)));
    motPasse.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
    motPasse.ExecSQL();
}

} // namespace

void AddDemoReportCards(const SchoolFixtureResult &school)
{
    if (!Schema::FindTable(QStringLiteral("BULLETIN_CLASSE")) || !Schema::FindTable(QStringLiteral("MATIERES_CLASSES")))
        return;
    // This check also protects the steps after AddReportCards: run again on a year already filled,
    // they would empty its grades and replace its teachers and their passwords.
    if (CompteDemo(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE ANNEESCOLAIRE = %1")
                       .arg(school.year)) > 0)
        return;
    AddReportCards(school);
    // AddReportCards can stop without writing any definition and does not say so. Counting again
    // tells whether there is anything to open and assign.
    if (CompteDemo(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE ANNEESCOLAIRE = %1")
                       .arg(school.year)) == 0)
        return;
    // Needs the models and cards to be there already, since it only updates rows and inserts none.
    OuvrePeriodeDemo(school.year, PeriodeDuJour(school.year));
    DonneProfesseursDemo(school);
}
