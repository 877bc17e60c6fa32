// Recording in the register: what each operation leaves in the table, day
// by day, and what two workstations recording the same day leave.
#include "absences/tests/AbsencesFixture.h"

#include "core/SaveTransaction.h"
#include "core/base/DateRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "platform/DbError.h"
#include "platform/SqlDialect.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// 7 October 2024 is a Monday, 9 October a Wednesday.
const TDateTime kLundi = TDateTime::EncodeDate(2024, 10, 7);
const TDateTime kMercredi = TDateTime::EncodeDate(2024, 10, 9);
// This Friday and the Monday after it enclose a weekend, for the ranges that must skip it.
const TDateTime kVendredi = TDateTime::EncodeDate(2024, 10, 11);
const TDateTime kSamedi = TDateTime::EncodeDate(2024, 10, 12);
const TDateTime kLundiSuivant = TDateTime::EncodeDate(2024, 10, 14);

// Reads the tables back with plain SQL, so what a test expects does not depend on the register
// that wrote the rows. The tests below compare these pictures with what the register holds in
// memory.
class RegistreEcriture : public AbsencesDb
{
protected:
    // The day as the table holds it, a token a period: "." no row, else the
    // kind and the justification's model code ("1M": absent, medical).
    static QString Jour(int eleve, TDateTime day, int periodes = 8)
    {
        // Starts with every period empty and overwrites those that have a row. A row of kind 0
        // therefore shows as "0" or "0M", which differs from ".", no row at all.
        QStringList tokens(periodes, QStringLiteral("."));
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT A.HEURE, A.TYPE_ABSENCE, T.CODE_JUSTIF FROM ABSENCES A "
                           "LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                           "LEFT JOIN TYPE_JUSTIF T ON T.TYPE_JUSTIF_ID = J.TYPE_JUSTIF_ID "
                           "WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= :dJour AND A.DATE_ABS < :dFin "
                           "ORDER BY A.HEURE"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        // The upper bound is the next midnight and is excluded, so a row is found whatever time
        // its date carries.
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(day + 1.0);
        for (q.Open(); !q.Eof(); q.Next()) {
            const int p = q.Fields(0).AsInteger();
            // The table can hold periods beyond the picture, such as the 9 and 12 stored by
            // StoredOdditiesLoadQuietly; without this test they would index past the end of the
            // list.
            if (p >= 1 && p <= periodes)
                tokens[p - 1] = QString::number(q.Fields(1).AsInteger()) + q.Fields(2).AsString();
        }
        return tokens.join(QLatin1Char(' '));
    }
    // Returns the first column of the first row as a number, so it suits queries that give a
    // single value, such as COUNT or SUM.
    static int Compte(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    static TReglesAbsences Regles()
    {
        // Adds to the fixture's rules the user code that the tests later look for in CODE_USER and
        // in the log of cleared periods.
        TReglesAbsences r = Rules();
        r.codeUser = QStringLiteral("SECR");
        return r;
    }
    // The codes are the small negative numbers used throughout these tests; in the day pictures -1
    // shows as M, -2 as E, -3 as X and -4 as S. The model belongs to the list passed in, which
    // must outlive its use.
    TModeleJustificatif *Modele(TModeleJustificatifs &m, int code) const { return m.FindById(ModelOf(code)); }
};

// One recording case: the register's rules, the rows already there, the
// operation, and the days as the table then holds them.
struct CasEnregistrement
{
    const char *nom;
    // Changes a copy of the usual rules before the register is built from it, so a case cannot
    // alter the rules of the next one.
    std::function<void(TReglesAbsences &)> regles;
    std::function<void(TAbsences &, TModeleJustificatifs &)> operation;
    // Several days may be listed, which lets a case also check that a day inside or beside the
    // range stayed empty.
    std::vector<std::pair<TDateTime, QString>> attendus;
};

// Runs each case on a pupil of its own, then checks the result twice: against the table, and by
// loading a second register to compare with the first.
TEST_F(RegistreEcriture, RecordingLeavesTheSelectedPeriodsOfTheSchoolDays)
{
    const auto aucune = [](TReglesAbsences &) {};
    // The cases copy this small function into their own lambdas, which lets them look up a model
    // without capturing the test object themselves.
    auto modele = [this](TModeleJustificatifs &m, int code) { return Modele(m, code); };
    const CasEnregistrement cas[] = {
        {"one period",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             // The arguments are the selection, the period, the first and last day, the kind, the
             // justification, the time of a late arrival and the teacher's id. The period matters
             // for a single-period selection; the half-day and whole-day cases pass 0.
             a.AddAbsence(kSelPeriode, 3, kLundi, kLundi, kAbsent, nullptr, {}, 0);
         },
         {{kLundi, ". . 1 . . . . ."}}},
        {"the morning",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             // With eight periods the morning is 1 to 5 and the afternoon 6 to 8, as this case and
             // the next show.
             a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kAbsent, nullptr, {}, 0);
         },
         {{kLundi, "1 1 1 1 1 . . ."}}},
        {"the afternoon late",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelApresMidi, 0, kLundi, kLundi, kRetard, nullptr, {}, 0);
         },
         {{kLundi, ". . . . . 2 2 2"}}},
        {"the whole day",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelJour, 0, kLundi, kLundi, kAbsent, nullptr, {}, 0);
         },
         {{kLundi, "1 1 1 1 1 1 1 1"}}},
        {"a weekend alone writes nothing",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelJour, 0, kSamedi, kSamedi + 1.0, kAbsent, nullptr, {}, 0);
         },
         {{kSamedi, ". . . . . . . ."}, {kSamedi + 1.0, ". . . . . . . ."}}},
        {"Friday to Monday skips the weekend",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             // The range runs over four calendar days, but just the Friday and the Monday receive
             // a row.
             a.AddAbsence(kSelPeriode, 1, kVendredi, kLundiSuivant, kAbsent, nullptr, {}, 0);
         },
         {{kVendredi, "1 . . . . . . ."}, {kSamedi, ". . . . . . . ."}, {kLundiSuivant, "1 . . . . . . ."}}},
        {"no Wednesday afternoon",
         [](TReglesAbsences &r) { r.mercrediPM = true; },
         [](TAbsences &a, TModeleJustificatifs &) {
             // With mercrediPM set, the Wednesday afternoon is not a school half-day: the
             // whole-day selection stops at period 5, and the single period 7 asked for next
             // writes nothing.
             a.AddAbsence(kSelJour, 0, kMercredi, kMercredi, kAbsent, nullptr, {}, 0);
             a.AddAbsence(kSelPeriode, 7, kMercredi, kMercredi, kRetard, nullptr, {}, 0);
         },
         {{kMercredi, "1 1 1 1 1 . . ."}}},
        {"a class with Wednesday lessons",
         [](TReglesAbsences &r) {
             r.mercrediPM = true;
             // The class's own answer wins over mercrediPM: with lessons that afternoon, the same
             // whole-day selection fills all eight periods.
             r.coursMercrediPM = [] { return true; };
         },
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelJour, 0, kMercredi, kMercredi, kAbsent, nullptr, {}, 0);
         },
         {{kMercredi, "1 1 1 1 1 1 1 1"}}},
        {"a holiday of the level",
         [](TReglesAbsences &r) { r.estConge = [](TDateTime d) { return d == kLundi; }; },
         [](TAbsences &a, TModeleJustificatifs &) {
             // The holiday test covers the Monday alone, so the same call must leave that day
             // empty and still write the Tuesday.
             a.AddAbsence(kSelJour, 0, kLundi, kLundi + 1.0, kAbsent, nullptr, {}, 0);
         },
         {{kLundi, ". . . . . . . ."}, {kLundi + 1.0, "1 1 1 1 1 1 1 1"}}},
        {"too few periods for an afternoon",
         [](TReglesAbsences &r) { r.periodes = 5; },
         [](TAbsences &a, TModeleJustificatifs &) {
             // A day of five periods has no afternoon. Selecting one writes nothing, and a whole
             // day comes down to the five morning periods.
             a.AddAbsence(kSelApresMidi, 0, kLundi, kLundi, kAbsent, nullptr, {}, 0);
             a.AddAbsence(kSelJour, 0, kLundi + 1.0, kLundi + 1.0, kRetard, nullptr, {}, 0);
         },
         {{kLundi, ". . . . . . . ."}, {kLundi + 1.0, "2 2 2 2 2 . . ."}}},
        {"a justification keeps the marks already there",
         aucune,
         [modele](TAbsences &a, TModeleJustificatifs &m) {
             a.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kRetard, nullptr, {}, 0);
             // The morning is recorded as absent with a medical justification, but period 2 is
             // already late and keeps that kind: it becomes "2M" while the periods around it
             // become "1M".
             a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kAbsent, a.NewJustificatif(modele(m, -1), 12), {}, 0);
         },
         {{kLundi, "1M 2M 1M 1M 1M . . ."}}},
        {"an information note is a presence",
         aucune,
         [modele](TAbsences &a, TModeleJustificatifs &m) {
             a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, nullptr, {}, 0);
             // Unlike an absence with a justification, a presence with one does replace the mark
             // already there: period 1 goes from "1" to "0S" like the rest of the morning.
             a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kPresent, a.NewJustificatif(modele(m, -4)), {}, 0);
         },
         {{kLundi, "0S 0S 0S 0S 0S . . ."}}},
        {"one justification over two days",
         aucune,
         [modele](TAbsences &a, TModeleJustificatifs &m) {
             // The same justification object is given for a range of two days, and the periods of
             // both days must carry its model.
             a.AddAbsence(kSelApresMidi, 0, kLundi, kLundi + 1.0, kAbsent, a.NewJustificatif(modele(m, -2)),
                          {}, 0);
         },
         {{kLundi, ". . . . . 1E 1E 1E"}, {kLundi + 1.0, ". . . . . 1E 1E 1E"}}},
        {"clearing with the justification",
         aucune,
         [modele](TAbsences &a, TModeleJustificatifs &m) {
             a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, a.NewJustificatif(modele(m, -1)), {}, 0);
             // With true the justification goes as well, nothing is left to store for the period,
             // and its row disappears.
             a.ClearPeriod(1, true, kLundi);
         },
         {{kLundi, ". . . . . . . ."}}},
        {"clearing keeps the justification asked to",
         aucune,
         [modele](TAbsences &a, TModeleJustificatifs &m) {
             a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, a.NewJustificatif(modele(m, -1)), {}, 0);
             // With false the justification must survive, so the row stays as a presence that
             // carries it: "0M" and not ".".
             a.ClearPeriod(1, false, kLundi);
         },
         {{kLundi, "0M . . . . . . ."}}},
        {"clearing the afternoon",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelJour, 0, kLundi, kLundi, kAbsent, nullptr, {}, 0);
             a.ClearHalfDay(kSelApresMidi, true, kLundi);
         },
         {{kLundi, "1 1 1 1 1 . . ."}}},
        {"a day the register does not hold is not cleared",
         aucune,
         [](TAbsences &a, TModeleJustificatifs &) { a.ClearPeriod(1, true, kLundi); },
         {{kLundi, ". . . . . . . ."}}},
    };
    for (size_t i = 0; i < std::size(cas); ++i) {
        const CasEnregistrement &c = cas[i];
        SCOPED_TRACE(c.nom);
        // The cases share dates, so each takes a different pupil to keep its rows out of the next
        // case.
        const int eleve = school.studentIds.at(int(i));
        TModeleJustificatifs modeles;
        TReglesAbsences r = Regles();
        // The rules have to be changed before the register is created on the next line, as it
        // receives them in its constructor.
        c.regles(r);
        TAbsences a(eleve, &modeles, r);
        c.operation(a, modeles);
        for (const auto &[jour, attendu] : c.attendus)
            EXPECT_EQ(Jour(eleve, jour), attendu) << FormatDateShort(jour).toStdString();
        // What the register holds is what the table holds.
        TAbsences relu(eleve, &modeles, r);
        for (const auto &[jour, attendu] : c.attendus) {
            const TJourAbsence *ecrit = a.GetDay(jour);
            const TJourAbsence *lu = relu.GetDay(jour);
            // A day without rows comes back as a null pointer from the fresh register, as on the
            // weekend case; the loop is then skipped and neither day is dereferenced.
            for (int p = 1; lu && p <= lu->Count(); ++p)
                EXPECT_EQ(ecrit->GetItem(p)->Type, lu->GetItem(p)->Type)
                    << FormatDateShort(jour).toStdString() << " " << p;
        }
    }
}

// The log of cleared periods, the platform's flag and the user code.
TEST_F(RegistreEcriture, ClearingLogsThePeriodAndFlagsTheAbsenceTurnedPresence)
{
    // Follows one day through marking, clearing, marking again and direct editing, so each check
    // depends on the state left by the steps above it.
    const int eleve = school.studentIds.front();
    TModeleJustificatifs modeles;
    TAbsences a(eleve, &modeles, Regles());
    a.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kAbsent, a.NewJustificatif(Modele(modeles, -1)), {}, 0);
    a.AddAbsence(kSelPeriode, 3, kLundi, kLundi, kRetard, nullptr,
                 TDateTime::EncodeDateTime(2024, 10, 7, 10, 5, 0), 0);
    // Period 2 was absent and keeps its justification, so its row turns into a presence and gets
    // the flag checked below. Period 3 is cleared with true and loses its row.
    a.ClearPeriod(2, false, kLundi);
    a.ClearPeriod(3, true, kLundi);
    a.ClearPeriod(4, true, kLundi); // no row: logged all the same
    EXPECT_EQ(Jour(eleve, kLundi), QStringLiteral(". 0M . . . . . ."));
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCE_SUPPRIMEE WHERE ELEVE_ID = %1 AND CODE_USER = "
                              "'SECR' AND DATE_MODIF IS NOT NULL")
                   .arg(eleve)),
        3);
    // The cleared periods are 2, 3 and 4, hence a sum of 9. Together with the count of 3 it shows
    // that period 4, which had no row, was logged too.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT SUM(HEURE) FROM ABSENCE_SUPPRIMEE WHERE ELEVE_ID = %1").arg(eleve)), 9);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT FLG_LMV FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 2").arg(eleve)),
        1);

    // Marked absent again, then present again: the flag stays.
    a.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    // The flag is still 1 although the period is an absence again. This mark also passed no
    // justification, which removed the medical one: the picture further down shows "1" and not
    // "1M".
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT FLG_LMV FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 2").arg(eleve)),
        1);
    // A period that was not cleared before has no flag. The teacher id 0 is stored as null, and
    // the user code is recorded instead.
    a.AddAbsence(kSelPeriode, 5, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 5 AND FLG_LMV IS "
                         "NULL AND CODE_USER = 'SECR' AND PROF_ID IS NULL")
                         .arg(eleve)),
              1);
    // A window changing a period itself, then writing the day.
    TJourAbsence *jour = a.GetDay(kLundi);
    jour->GetItem(8)->Type = kRetard;
    jour->GetItem(8)->HeureRetard = TDateTime::EncodeDateTime(2024, 10, 7, 15, 40, 0);
    // Period 5 goes back to present without a justification, so saving the day must delete its
    // row, while period 8 gets a new one.
    jour->GetItem(5)->Type = kPresent;
    a.SaveDay(jour, 0);
    // Period 2 keeps the absence marked again above, 5 is gone and 8 is late. The periods that
    // were not edited come through the save unchanged.
    EXPECT_EQ(Jour(eleve, kLundi), QStringLiteral(". 1 . . . . . 2"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 8 AND "
                                    "HEURE_RETARD IS NOT NULL")
                         .arg(eleve)),
              1);
    // A teacher's mark of one period: his id, no user code.
    a.AddAbsence(kSelPeriode, 6, kLundi, kLundi, kAbsent, nullptr, {}, school.teacherIds.front());
    // The mark above passed a teacher's id, which takes the place of the user code "SECR" in the
    // rules: one of the two columns is filled and the other is null.
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 6 AND PROF_ID = %2 "
                         "AND CODE_USER IS NULL")
                         .arg(eleve)
                         .arg(school.teacherIds.front())),
              1);
}

// Editing a justification turns its periods, late ones included, into
// absences or presences as its model says, and stores it with them.
TEST_F(RegistreEcriture, EditingAJustificationFollowsItsModelsType)
{
    struct Cas
    {
        const char *nom;
        int modele;
        const char *attendu;
    };
    // Periods 1 and 2 share the edited justification and change together. Period 3 has none and
    // must stay a plain "1" in each case.
    const Cas cas[] = {{"to an information note", -4, "0S 0S 1 . . . . ."},
                       {"to a counted excuse", -2, "1E 1E 1 . . . . ."},
                       {"to a refused motive", -3, "1X 1X 1 . . . . ."}};
    for (size_t i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(cas[i].nom);
        const int eleve = school.studentIds.at(int(i));
        TModeleJustificatifs modeles;
        TAbsences a(eleve, &modeles, Regles());
        TJustificatifAbsence *j = a.NewJustificatif(Modele(modeles, -1), 7);
        a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, j, {}, 0);
        // This late period is given the same justification on purpose: after the edit it is no
        // longer late but an absence or a presence, like period 1.
        a.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kRetard, j, {}, 0);
        a.AddAbsence(kSelPeriode, 3, kLundi, kLundi, kAbsent, nullptr, {}, 0);
        // The object alone is changed here. The call that follows stores the new model and
        // rewrites the periods of the given days that use it.
        j->Modele = Modele(modeles, cas[i].modele);
        a.UpdateJustification(j, QStringLiteral("DIR"), kLundi, kLundi);
        EXPECT_EQ(Jour(eleve, kLundi), QString::fromLatin1(cas[i].attendu));
        // One row with the same id shows that the justification was updated in place. Its number 7
        // is kept, the user code passed in is stored, and VALIDE agrees with what the object says
        // of its new model.
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS WHERE JUSTIF_ID = %1 AND USER_CODE = "
                                  "'DIR' AND JUSTIF_NUM = 7 AND VALIDE = %2")
                       .arg(j->Id)
                       .arg(j->IsValide() ? 1 : 0)),
            1);
    }
}

// Covers the searches made in the model list, by default use, id and code letter, then the rule
// for deleting a model.
TEST_F(RegistreEcriture, ModelsAreFoundAsTheRegisterAndTheWindowsAskForThem)
{
    const int retard1 = AddModel(QStringLiteral("Retard bus"), 0, QStringLiteral("B"), true);
    const int retard2 = AddModel(QStringLiteral("Retard train"), 0, QStringLiteral("T"), true);
    const int renvoi = AddModel(QStringLiteral("Renvoi"), 0, QStringLiteral("E"), true);
    // Both late models are flagged as the default, to see which one is chosen; the check below
    // expects the one added last.
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE TYPE_JUSTIF SET FLG_DEFAUT_RETARD = 1 WHERE TYPE_JUSTIF_ID IN "
                       "(%1, %2)")
            .arg(retard1)
            .arg(retard2));
    DataModule1->DBItm->Execute(
        QStringLiteral(
            "UPDATE TYPE_JUSTIF SET FLG_DEFAUT_LICENC = 1, TYPE_JUSTIF = 5 WHERE TYPE_JUSTIF_ID = %1")
            .arg(renvoi));
    TModeleJustificatifs modeles;
    ASSERT_NE(modeles.GetDefautRetard(), nullptr);
    EXPECT_EQ(modeles.GetDefautRetard()->Id, retard2);
    EXPECT_EQ(modeles.GetDefautLicenciement()->Id, renvoi);
    // The table holds 5 for this model, and the list gives it as type 2.
    EXPECT_EQ(modeles.FindById(renvoi)->Type, 2);
    EXPECT_EQ(modeles.GetModeleMidi()->Id, kModelePresentRepas);
    EXPECT_EQ(modeles.GetDefault()->Id, kModelePresent);
    // Two models share "E": the later one's label.
    EXPECT_EQ(modeles.GetLibelleByCode(QStringLiteral("E")), QStringLiteral("Renvoi"));
    // The search by code tells capitals from small letters, and a code it does not find gives an
    // empty label instead of an error.
    EXPECT_EQ(modeles.GetLibelleByCode(QStringLiteral("e")), QString());

    // A model in use stays.
    AddJustification(medical);
    try {
        // A justification with this model was stored just above, so the deletion must be refused.
        // Reaching the next line without an exception fails the test.
        modeles.Delete(modeles.FindById(medical));
        ADD_FAILURE() << "deleted";
    } catch (const EJustificatifInUse &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Cet type de justificatif est actuellement attribué à un ou plusieur élèves."));
    }
    modeles.Delete(modeles.FindById(retard1));
    modeles.Save();
    // Two ids are asked for and one row is left: the model in use stayed and the unused late model
    // is gone after the save.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID IN (%1, %2)")
                         .arg(medical)
                         .arg(retard1)),
              1);
}

// Sets up one day for each way the midday break can count as settled, and two days for which it
// must not.
TEST_F(RegistreEcriture, LunchTimeIsSettledByItsMarkItsPeriodsOrTheCalendar)
{
    TModeleJustificatifs modeles;
    const int e = school.studentIds.front();
    TReglesAbsences r = Regles();
    // Only the Tuesday is a holiday here, so the answer for that day comes from the calendar and
    // not from a mark.
    r.estConge = [](TDateTime d) { return d == kLundi + 1.0; };
    TAbsences a(e, &modeles, r);
    // A presence at period 6 with the lunch model is enough by itself; nothing is recorded for
    // period 5 that day.
    a.AddAbsence(kSelPeriode, 6, kLundi, kLundi, kPresent, a.NewJustificatif(modeles.GetModeleMidi()), {}, 0);
    a.AddAbsence(kSelPeriode, 5, kLundi + 3.0, kLundi + 3.0, kAbsent, nullptr, {}, 0);
    // On the Thursday the two periods around lunch are marked with different kinds, an absence and
    // a late arrival, and that still settles it. The Friday has just the first of them and does
    // not.
    a.AddAbsence(kSelPeriode, 6, kLundi + 3.0, kLundi + 3.0, kRetard, nullptr, {}, 0);
    a.AddAbsence(kSelPeriode, 5, kVendredi, kVendredi, kAbsent, nullptr, {}, 0);
    EXPECT_TRUE(a.IsMidiTraite(kLundi));       // the lunch mark
    EXPECT_TRUE(a.IsMidiTraite(kLundi + 1.0)); // a holiday
    EXPECT_TRUE(a.IsMidiTraite(kMercredi));    // any Wednesday
    EXPECT_TRUE(a.IsMidiTraite(kLundi + 3.0)); // periods 5 and 6 marked
    EXPECT_FALSE(a.IsMidiTraite(kVendredi));   // period 5 only
    EXPECT_TRUE(a.IsMidiTraite(kSamedi));
    EXPECT_FALSE(a.IsMidiTraite(kLundiSuivant)); // nothing
}

// Rows the register does not expect load without a word and stay untouched.
TEST_F(RegistreEcriture, StoredOdditiesLoadQuietly)
{
    const int e = school.studentIds.front();
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, PROF_ID) "
                       "VALUES (:iEleve, :dJour, :iHeure, 1, :iJustif, :iProf)"));
    // Two rows lie beyond the eight periods of the day, one names a justification that does not
    // exist and one a teacher that does not exist. A zero stands for a null column.
    const struct
    {
        int heure, justif, prof;
    } lignes[] = {{9, 0, 0}, {12, 0, 0}, {1, 987654, 0}, {2, 0, 987654}};
    for (const auto &l : lignes) {
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(kLundi);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(l.heure);
        // The query is reused for each row, so a parameter without a value has to be cleared;
        // otherwise the id bound for an earlier row would be inserted again.
        if (l.justif)
            q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(l.justif);
        else
            q.ParamByName(QStringLiteral("iJustif")).Clear();
        if (l.prof)
            q.ParamByName(QStringLiteral("iProf")).SetAsInteger(l.prof);
        else
            q.ParamByName(QStringLiteral("iProf")).Clear();
        q.ExecSQL();
    }
    TModeleJustificatifs modeles;
    TReglesAbsences r = Regles();
    // Tells the register which teacher ids exist. The one stored with period 2 is not among them,
    // so the register shows 0 in its place.
    r.estProf = [this](int id) { return school.teacherIds.contains(id); };
    TAbsences a(e, &modeles, r);
    const TJourAbsence *jour = a.GetDay(kLundi);
    ASSERT_NE(jour, nullptr);
    EXPECT_EQ(jour->Count(), 8);
    // The unknown justification is dropped in memory, which makes the period an unjustified
    // absence.
    EXPECT_EQ(jour->GetItem(1)->Justificatif, nullptr);
    EXPECT_TRUE(jour->GetItem(1)->IsAbsentInjustifie());
    EXPECT_EQ(jour->GetItem(2)->ProfId, 0);
    // Periods 1 and 2 are the only absences in view, one short of the three a morning needs.
    // Periods 9 and 12 do not add to it.
    EXPECT_EQ(a.CountHalfDaysAbsent(kLundi, kLundi), 0);
    // Writing the day leaves the rows it does not know as they are.
    a.AddAbsence(kSelPeriode, 3, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    // The four odd rows plus the new period 3. The next check shows that the unknown justification
    // id is still in its row, although the register shows none for it.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(e)), 5);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND JUSTIF_ID = 987654")
                   .arg(e)),
        1);
}

// Each writer asks for the change right and the absences module, and a
// closed year's register refuses every write; a refusal writes nothing.
TEST_F(RegistreEcriture, WritersAskForTheModuleAndRefuseAClosedYear)
{
    // One absence with a medical justification is recorded first, under the ordinary session, so
    // that the operations below have a period and a justification to work on.
    const int e = school.studentIds.front();
    {
        TModeleJustificatifs modeles;
        TAbsences a(e, &modeles, Regles());
        a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, a.NewJustificatif(Modele(modeles, -1)), {}, 0);
    }
    struct Chemin
    {
        const char *nom;
        std::function<void(TAbsences &, TModeleJustificatifs &)> ecrit;
    };
    // The order matters, because each accepted write stays for the next entry. UpdateJustification
    // needs the justification of period 1, and the later AddAbsence marks that period without one.
    const Chemin chemins[] = {
        {"UpdateJustification",
         [](TAbsences &a, TModeleJustificatifs &) {
             TJustificatifAbsence *j = a.GetDay(kLundi)->GetItem(1)->Justificatif;
             j->Remarques = QStringLiteral("vu");
             a.UpdateJustification(j, QStringLiteral("DIR"), kLundi, kLundi);
         }},
        {"SaveJustification",
         [this](TAbsences &a, TModeleJustificatifs &m) {
             a.SaveJustification(a.NewJustificatif(Modele(m, -2)));
         }},
        {"SetAbsenceInit", [](TAbsences &a, TModeleJustificatifs &) { a.SetAbsenceInit(7); }},
        {"AddAbsence",
         [](TAbsences &a, TModeleJustificatifs &) {
             a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kRetard, nullptr, {}, 0);
         }},
        {"ClearPeriod",
         [](TAbsences &a, TModeleJustificatifs &) {
             // The day is read first so that the register holds it: clearing a period of a day it
             // does not hold changes nothing, and the accepted run would then show no difference.
             a.GetDay(kLundi);
             a.ClearPeriod(1, true, kLundi);
         }},
    };
    // Sums up the tables these writers touch in one string, so a single comparison shows whether
    // something was written. A justification edited in place does not change the row counts, which
    // is why those signed 'DIR' are counted apart.
    const QString etat = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM ABSENCES) || '/' || (SELECT COUNT(*) FROM JUSTIFICATIFS WHERE "
        "USER_CODE = "
        "'DIR') || '/' || (SELECT COUNT(*) FROM JUSTIFICATIFS) || '/' || (SELECT COUNT(*) FROM "
        "ABSENCE_SUPPRIMEE) || '/' || (SELECT COALESCE(MAX(ABSENCE_INIT), 0) FROM INFO_ELEVE)");
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    for (const Chemin &c : chemins) {
        // Each writer runs three times: without the module, on a closed year with full rights, and
        // with full rights on the open year. The accepted run comes last, so the refused ones meet
        // the data as the previous writer left it.
        for (const auto &[utilisateur, archive, refuse] :
             {std::tuple{sansModule, false, true}, std::tuple{UtilisateurTousDroits(), true, true},
              std::tuple{UtilisateurTousDroits(), false, false}}) {
            SCOPED_TRACE(std::string(c.nom) + (archive ? " archive" : "") + (refuse ? " refused" : ""));
            const QString avant = FirstValue(etat).toString();
            TModeleJustificatifs modeles;
            TReglesAbsences r = Regles();
            r.archive = archive;
            TAbsences a(e, &modeles, r);
            // A closed year's register reads the archive table, so it needs the rows there to get
            // as far as its refusal. The copy is made while that table is empty, and later rounds
            // add no duplicates.
            if (archive) // the closed year's rows: the day of the year's table copied
                DataModule1->DBItm->Execute(
                    QStringLiteral("INSERT INTO ARCHIVES_ABSENCES SELECT * FROM ABSENCES "
                                   "WHERE NOT EXISTS (SELECT 1 FROM ARCHIVES_ABSENCES)"));
            // The session starts after the set-up, so the limited user applies to the write under
            // test and not to the statements that prepare it.
            SessionDroits session(utilisateur);
            if (refuse) {
                EXPECT_THROW(c.ecrit(a, modeles), EDroitRefuse);
                // The exception alone would not prove enough: the state must also be identical,
                // which rules out a refusal that comes after part of the write.
                EXPECT_EQ(FirstValue(etat).toString(), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(a, modeles));
                EXPECT_NE(FirstValue(etat).toString(), avant);
            }
        }
    }
}

// ---------------------------------------------------------------- two workstations

class DeuxPostesAbsences : public RegistreEcriture
{
protected:
    // Opens a second connection to the same database with the profile of the first. Each side then
    // has its own transactions, like two workstations.
    DeuxPostesAbsences()
    {
        autre = std::make_unique<TDatabase>(QStringLiteral("autre-poste-absences"));
        autre->SetProfile(DataModule1->DBItm->Profile());
        autre->Open();
    }
    ~DeuxPostesAbsences() override { autre->Close(); }

    // Runs a block as the other workstation by putting its connection in the shared data module
    // for the time of the call. A register built outside may be used inside, and then writes
    // through the second connection.
    void SurAutrePoste(const std::function<void()> &ecriture)
    {
        TDatabase *principal = DataModule1->DBItm;
        DataModule1->DBItm = autre.get();
        try {
            ecriture();
        } catch (...) {
            // The first connection has to be put back on an exception as well; otherwise the rest
            // of the test would go on as the other workstation.
            DataModule1->DBItm = principal;
            throw;
        }
        DataModule1->DBItm = principal;
    }

    // A fault on every insert of a period `heure` into ABSENCES.
    static void InstallePanne(int heure)
    {
        TDatabase *db = DataModule1->DBItm;
        // PostgreSQL needs a function for the trigger to call, while SQLite takes the statement
        // inside the trigger itself. Both raise an error on the insert, so the failure comes from
        // the database and not from the program.
        if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
            db->Execute(
                QStringLiteral("CREATE OR REPLACE FUNCTION panne_abs() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN IF NEW.HEURE = %1 THEN RAISE EXCEPTION 'panne simulée'; END IF; "
                               "RETURN NEW; END $$")
                    .arg(heure));
            db->Execute(
                QStringLiteral("CREATE TRIGGER panne_abs BEFORE INSERT ON ABSENCES FOR EACH ROW EXECUTE "
                               "FUNCTION panne_abs()"));
        } else {
            db->Execute(
                QStringLiteral("CREATE TRIGGER panne_abs BEFORE INSERT ON ABSENCES WHEN NEW.HEURE = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                    .arg(heure));
        }
    }

    std::unique_ptr<TDatabase> autre;
};

TEST_F(DeuxPostesAbsences, BothMarksOfTheSameDayAreKeptWithoutDuplicate)
{
    const int e = school.studentIds.front();
    TModeleJustificatifs modeles;
    TAbsences poste1(e, &modeles, Regles());
    TReglesAbsences r2 = Regles();
    r2.codeUser = QStringLiteral("EDUC");
    std::unique_ptr<TAbsences> poste2;
    // Both read the day before either writes.
    ASSERT_EQ(poste1.GetDay(kLundi), nullptr);
    // An empty day gives a null pointer on both sides, so neither knows of the other's rows when
    // it writes.
    SurAutrePoste([&] {
        poste2 = std::make_unique<TAbsences>(e, &modeles, r2);
        ASSERT_EQ(poste2->GetDay(kLundi), nullptr);
    });
    poste1.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    poste1.AddAbsence(kSelPeriode, 3, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    // The second inserts period 1 too: the key refuses it, the day is read
    // again and written whole, period 3 of the first left alone.
    SurAutrePoste([&] {
        // The second had seen no row for period 1, so its late mark replaces the first's absence.
        // A period it had seen and that changed since is refused instead, as
        // APeriodChangedElsewhereSinceShownIsNotOverwritten checks.
        poste2->AddAbsence(kSelPeriode, 1, kLundi, kLundi, kRetard, nullptr, {}, 0);
        poste2->AddAbsence(kSelPeriode, 2, kLundi, kLundi, kRetard, nullptr, {}, 0);
    });
    EXPECT_EQ(Jour(e, kLundi), QStringLiteral("2 2 1 . . . . ."));
    // Four marks were made and three rows remain, because period 1 was marked on both sides.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(e)), 3);
    // The second sees the first's period once it read the day again.
    EXPECT_EQ(poste2->GetDay(kLundi)->GetItem(3)->Type, kAbsent);
    // The first, clearing period 3, does not undo the second's periods.
    poste1.ClearPeriod(3, true, kLundi);
    // The first still remembered period 1 as its own absence. Clearing period 3 must not write
    // that old value back, so the late marks of the second stay.
    EXPECT_EQ(Jour(e, kLundi), QStringLiteral("2 2 . . . . . ."));
}

TEST_F(DeuxPostesAbsences, AFaultOnOnePeriodRollsTheDayBackAndIsReported)
{
    const int e = school.studentIds.front();
    TModeleJustificatifs modeles;
    TAbsences a(e, &modeles, Regles());
    a.AddAbsence(kSelPeriode, 1, kLundi, kLundi, kAbsent, nullptr, {}, 0);
    // The fault is set after period 1 is stored and strikes in the middle of the morning, so a
    // write without a transaction would leave part of the day behind.
    InstallePanne(3);
    const int justificatifs = Compte(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS"));
    TJustificatifAbsence *j = a.NewJustificatif(Modele(modeles, -2));
    try {
        a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kAbsent, j, {}, 0);
        ADD_FAILURE() << "no error";
    } catch (const EDistributor &err) {
        EXPECT_TRUE(err.Message().startsWith(QStringLiteral("Les absences du 07/10/2024 n'ont pas pu être "
                                                            "enregistrées")))
            << err.Message().toStdString();
    }
    // The day is back to its one earlier row, without the new justification on it: the morning was
    // written whole or not at all.
    EXPECT_EQ(Jour(e, kLundi), QStringLiteral("1 . . . . . . ."));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")), justificatifs);
    // The justification was part of the failed write, so its row is gone too. The object must
    // count as new again, or the later attempt would refer to a row that does not exist.
    EXPECT_TRUE(j->IsNew());
    // The register holds the day as stored, and records it once the fault is gone.
    const TJourAbsence *jour = a.GetDay(kLundi);
    EXPECT_EQ(jour->GetItem(1)->Type, kAbsent);
    EXPECT_EQ(jour->GetItem(1)->Justificatif, nullptr);
    // The memory must follow the rollback as well: period 2 was about to become absent and is
    // shown as present.
    EXPECT_EQ(jour->GetItem(2)->Type, kPresent);
    // PostgreSQL wants the table named when a trigger is dropped, SQLite does not.
    DataModule1->DBItm->Execute(DataModule1->DBItm->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL
                                    ? QStringLiteral("DROP TRIGGER panne_abs ON ABSENCES")
                                    : QStringLiteral("DROP TRIGGER panne_abs"));
    // The same register and the same justification object are used again, which proves that the
    // failure left neither of them unusable.
    a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kAbsent, j, {}, 0);
    EXPECT_EQ(Jour(e, kLundi), QStringLiteral("1E 1E 1E 1E 1E . . ."));
}

// A period another workstation changed or erased since this one read the day
// is not written over: the day is refused whole, naming the period, and read
// again; a period left alone elsewhere is written as before.
TEST_F(DeuxPostesAbsences, APeriodChangedElsewhereSinceShownIsNotOverwritten)
{
    // The fields in brackets are those that differ: the type went from absent to late, and the
    // author from SECR to EDUC.
    const QString modifiee = QStringLiteral(
        "Les absences du 07/10/2024 n'ont pas pu être enregistrées : la période 2 a été modifiée par un "
        "autre "
        "poste depuis son affichage (type, auteur) ; rien n'a été enregistré et le jour a été relu.");
    const QString effacee = QStringLiteral(
        "Les absences du 07/10/2024 n'ont pas pu être enregistrées : la période 2 a été effacée par un autre "
        "poste depuis son affichage ; rien n'a été enregistré et le jour a été relu.");
    struct Cas
    {
        const char *nom;
        std::function<void(TAbsences &)> ailleurs;
        std::function<void(TAbsences &)> ici;
        QString message; // empty: written
        QString jour;    // the table afterwards
    };
    // Makes an operation that marks the given period late, so the table can use it for either
    // workstation.
    const auto retard = [](int p) {
        return [p](TAbsences &a) { a.AddAbsence(kSelPeriode, p, kLundi, kLundi, kRetard, nullptr, {}, 0); };
    };
    const auto efface = [](TAbsences &a) { a.ClearPeriod(2, true, kLundi); };
    // Two cases must go through: clearing a period the other has already cleared, since both want
    // the same result, and changing period 2 when the other touched period 4. The other three
    // change or clear period 2 after it was altered elsewhere.
    const Cas cas[] = {
        {"morning over a period changed elsewhere", retard(2),
         [](TAbsences &a) { a.AddAbsence(kSelMatin, 0, kLundi, kLundi, kRetard, nullptr, {}, 0); }, modifiee,
         QStringLiteral(". 2 . . . . . .")},
        {"period erased elsewhere", efface, retard(2), effacee, QStringLiteral(". . . . . . . .")},
        {"clearing a period changed elsewhere", retard(2), efface, modifiee,
         QStringLiteral(". 2 . . . . . .")},
        {"cleared on both", efface, efface, QString(), QStringLiteral(". . . . . . . .")},
        {"another period changed elsewhere", retard(4), retard(2), QString(),
         QStringLiteral(". 2 . 2 . . . .")},
    };
    TModeleJustificatifs modeles;
    TReglesAbsences r2 = Regles();
    // The other workstation needs its own user code, otherwise the author would not appear among
    // the changed fields of the message.
    r2.codeUser = QStringLiteral("EDUC");
    size_t n = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_LT(n, school.studentIds.size());
        const int e = school.studentIds.at(n++);
        TAbsences ici(e, &modeles, Regles());
        // Both sides start from the same stored absence at period 2: this register writes it, and
        // the other one reads it before changing anything.
        ici.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kAbsent, nullptr, {}, 0);
        std::unique_ptr<TAbsences> ailleurs;
        SurAutrePoste([&] {
            ailleurs = std::make_unique<TAbsences>(e, &modeles, r2);
            ASSERT_NE(ailleurs->GetDay(kLundi), nullptr);
            c.ailleurs(*ailleurs);
        });
        // Counted after the other workstation has finished, because its own clearing adds to the
        // log. What is added from here on comes from the operation under test.
        const int lignes = Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCE_SUPPRIMEE"));
        QString message;
        try {
            c.ici(ici);
        } catch (const EDistributor &err) {
            message = err.Message();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(Jour(e, kLundi), c.jour);
        // An accepted write may add to the log and needs no second attempt, so the remaining
        // checks are for the refused cases.
        if (c.message.isEmpty())
            continue;
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCE_SUPPRIMEE")), lignes)
            << "nothing half-written";
        // The register shows what is stored, and the same write now goes through.
        const THeureAbsence *p2 = ici.GetDay(kLundi)->GetItem(2);
        // After the refusal the period has been read again: a changed one is stored and late, an
        // erased one has no row and is present.
        EXPECT_EQ(p2->IsStored(), c.message == modifiee);
        EXPECT_EQ(p2->Type, c.message == modifiee ? kRetard : kPresent);
        // The same operation now starts from the values just read, so nothing differs from the
        // table and it is accepted.
        EXPECT_NO_THROW(c.ici(ici));
    }
}

// A justification whose number another workstation changed since it was
// shown: its update is refused with the field named, takes the stored values,
// and goes through when made again from them.
TEST_F(DeuxPostesAbsences, AJustificationChangedElsewhereIsNotOverwritten)
{
    struct Cas
    {
        const char *nom;
        std::function<void(TAbsences &, TJustificatifAbsence *)> enregistre;
    };
    // Both ways of storing a justification must detect the change, the one that saves it alone and
    // the one that also rewrites its periods.
    const Cas cas[] = {
        {"SaveJustification", [](TAbsences &a, TJustificatifAbsence *j) { a.SaveJustification(j); }},
        {"UpdateJustification",
         [](TAbsences &a, TJustificatifAbsence *j) {
             a.UpdateJustification(j, QStringLiteral("SECR"), kLundi, kLundi);
         }},
    };
    TModeleJustificatifs modeles;
    size_t n = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int e = school.studentIds.at(n++);
        TAbsences ici(e, &modeles, Regles());
        // Number 5 and the remark "note" are the values this workstation has seen; the other will
        // change the number and leave the remark.
        TJustificatifAbsence *j = ici.NewJustificatif(Modele(modeles, -2), 5, QStringLiteral("note"));
        ici.AddAbsence(kSelPeriode, 2, kLundi, kLundi, kAbsent, j, {}, 0);
        ASSERT_FALSE(j->IsNew());
        SurAutrePoste([&] {
            TAbsences ailleurs(e, &modeles, Regles());
            TJustificatifAbsence *autre = ailleurs.GetDay(kLundi)->GetItem(2)->Justificatif;
            ASSERT_NE(autre, nullptr);
            // The other register loads its own copy of the justification, so the object held here
            // still has number 5.
            autre->Numero = 6;
            ailleurs.SaveJustification(autre);
        });
        // The two workstations edit different fields, and the write is refused all the same: the
        // number is named as changed elsewhere, and the new remark is not stored.
        j->Remarques = QStringLiteral("certificat");
        QString message;
        try {
            c.enregistre(ici, j);
        } catch (const EDistributor &err) {
            message = err.Message();
        }
        EXPECT_EQ(message,
                  QStringLiteral("Le justificatif n'a pas pu être enregistré : il a été modifié par un autre "
                                 "poste depuis son affichage (numéro) ; rien n'a été enregistré et ses "
                                 "valeurs ont été relues."));
        // Joining with || gives null when one side is null, so this works because the number and
        // the remark are both filled.
        const QString ligne =
            QStringLiteral("SELECT JUSTIF_NUM || ' ' || REMARQUES FROM JUSTIFICATIFS WHERE JUSTIF_ID = %1")
                .arg(j->Id);
        TQueryInternal q;
        q.SQL().Add(ligne);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("6 note"));
        EXPECT_EQ(j->Numero, 6);
        // The refusal also replaces the remark typed here with the stored one, so it has to be
        // entered again before the second attempt.
        EXPECT_EQ(j->Remarques, QStringLiteral("note"));
        j->Remarques = QStringLiteral("certificat");
        EXPECT_NO_THROW(c.enregistre(ici, j));
        TQueryInternal q2;
        q2.SQL().Add(ligne);
        q2.Open();
        // The second attempt keeps the other workstation's number and adds this one's remark, so
        // neither change is lost.
        EXPECT_EQ(q2.Fields(0).AsString(), QStringLiteral("6 certificat"));
    }
}

} // namespace
