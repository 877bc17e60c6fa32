// The month codes of the four printed registers, from one pupil's register.

#include "absences/tests/AbsencesFixture.h"

#include "model/school/Class_Conge.h"

#include <functional>
#include <ostream>
#include <vector>

namespace {

struct Marque
{
    std::vector<int> periods;
    int kind;
    int model = 0; // the fixture's shorthand: -1 medical, -2 excuse, -3 refused, -4 information
    int number = 0;
};

using FillFn = void (TAbsences::*)(const TInfoRegistreClasse &, bool, TDateTime, TDateTime, TDateTime,
                                   TConges &, TGrilleMoisAbsences &);

struct Variante
{
    const char *name;
    FillFn fill;
};
const Variante kVariantes[] = {
    {"general", &TAbsences::FillRegisterMonth},
    {"older grid", &TAbsences::FillRegisterMonthByLevel},
    {"primary", &TAbsences::FillPrimaryRegisterMonth},
    {"variant", &TAbsences::FillRegisterMonthVariant},
};

// "code,number,code,number" of a day: morning then afternoon.
QString Jour(const TGrilleMoisAbsences &g, int d)
{
    const size_t i = size_t(d);
    return g.CodeMatin[i] + QLatin1Char(',') + g.NumeroMatin[i] + QLatin1Char(',') + g.CodeApresMidi[i] +
           QLatin1Char(',') + g.NumeroApresMidi[i];
}

class RegistreMois : public AbsencesDb
{
protected:
    RegistreMois()
    {
        // The primary register starts its lists with the primary models.
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE TYPE_JUSTIF SET FLG_FONDAMENTAL = 1 WHERE TYPE_JUSTIF_ID = %1")
                .arg(medical));
        ecole = LoadYear();
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT IMPLANTATION, CLASSE_CODE, SOUS_CLASSE FROM SOUSCLASSE "
                           "WHERE ANNEE_SCOLAIRE = 2024 ORDER BY IMPLANTATION, CLASSE_CODE, SOUS_CLASSE"));
        q.Open();
        classe.CODE_IMPLANTATION = q.Fields(0).AsString();
        classe.CLASSE_CODE = q.Fields(1).AsString();
        classe.SOUS_CLASSE = q.Fields(2).AsString();
    }

    // The day's marks; with `pleine`, every other period is a presence with
    // a note, as schools that take every period's presence have.
    void Ecrit(int eleve, TDateTime day, const std::vector<Marque> &marks, bool pleine = true)
    {
        std::vector<bool> prise(9, false);
        for (const Marque &m : marks) {
            AddPeriods(eleve, day, m.periods, m.kind,
                       m.model ? AddJustification(ModelOf(m.model), m.number) : 0);
            for (int p : m.periods)
                prise[size_t(p)] = true;
        }
        std::vector<int> reste;
        for (int p = 1; p <= 8; ++p)
            if (!prise[size_t(p)])
                reste.push_back(p);
        if (pleine && !reste.empty())
            AddPeriods(eleve, day, reste, kPresent, AddJustification(info));
    }

    void Retard(int eleve, TDateTime day, int period, TDateTime heure)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ABSENCES SET HEURE_RETARD = :dHeure WHERE ELEVE_ID = :iEleve "
                                   "AND DATE_ABS = :dJour AND HEURE = :iHeure"));
        q.ParamByName(QStringLiteral("dHeure")).SetAsDateTime(heure);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(period);
        q.ExecSQL();
    }

    TReglesAbsences Regles2()
    {
        TReglesAbsences r = Rules();
        r.seuilMatin = r.seuilApresMidi = 2;
        TConges *conges = ecole->GetConges();
        r.estConge = [conges](TDateTime d) { return conges->IsJourCongeNiveau(0, d); };
        return r;
    }

    std::unique_ptr<TEcole> ecole;
    TInfoRegistreClasse classe;
};

// October 2024 for a pupil who entered the class on the 3rd and left it on
// the 14th, printed on the 16th with MERCRED_PM set (thresholds 2 and 2).
TEST_F(RegistreMois, FourRegistersCodeAMonthFromOneTableOfDifferences)
{
    const int eleve = school.studentIds.front();
    auto oct = [](int d) { return Day(2024, 10, d); };
    Ecrit(eleve, oct(3), {{{1, 2, 3}, kAbsent}, {{6, 7}, kAbsent, -1, 5}});
    Ecrit(eleve, oct(4), {{{1, 2}, kAbsent, -2, 7}, {{6}, kRetard}});
    Retard(eleve, oct(4), 6, TDateTime::EncodeDateTime(2024, 10, 4, 13, 5, 0));
    // Below the threshold each; an information note counts nothing.
    Ecrit(eleve, oct(7), {{{1}, kAbsent}, {{2}, kAbsent, -1, 3}, {{6, 7}, kAbsent, -4}});
    // "O" and "M" both reach the threshold; a refused note is no justification.
    Ecrit(eleve, oct(8), {{{1, 2}, kAbsent}, {{3, 4}, kAbsent, -1, 8}, {{6, 7, 8}, kAbsent, -3, 9}});
    Ecrit(eleve, oct(9), {{{1}, kAbsent}, {{6, 7}, kAbsent}});
    // Without the other periods' presences: the variant's undefined periods.
    Ecrit(eleve, oct(10), {{{1, 2}, kAbsent, -3, 4}}, false);

    classe.DATE_ENTREE = oct(3);
    classe.DATE_SORTIE = oct(14);
    const TDateTime now = TDateTime::EncodeDateTime(2024, 10, 16, 10, 0, 0);

    struct Attendu
    {
        int day;
        const char *general, *older, *primary, *variant;
    };
    const Attendu attendus[] = {
        {1, "-,,-,", "-,,-,", "-,,-,", "-,,-,"}, // before the entry
        {3, "O,,M,5", "O,,M,5", "O,,m,5", "O,,M,5"},
        {4, "E,7,|,", "E,7,|,", "|,,|,", "E,7,R,13:05"},
        {5, ",,,", ",,,", "W,W,W,W", "C,C,C,C"}, // Saturday
        {7, "|,,|,", "|,,|,", "|,,|,", "|,,|,"},
        {8, "M,8,O,", "M,8,O,", "O,8,O,", "O,8,O,"},
        {9, "|,,,", "|,,,", "|,,C,C", "|,,C,C"},  // Wednesday afternoon without lessons
        {10, "O,,|,", "O,,|,", "O,,|,", " ,, ,"}, // unmarked periods reach the thresholds
        {11, "|,,|,", "|,,|,", "|,,|,", ",,,"},   // no rows
        {14, "|,,|,", "|,,|,", "|,,|,", ",,,"},   // the day of leaving is still in the class
        {15, "-,,-,", "-,,-,", "-,,-,", "-,,-,"}, // left
        {16, "-,,-,", "-,,-,", "-,,-,", "-,,-,"}, // today
        {17, ",,,", ",,,", ",,,", ",,,"},         // after today
        {31, ",,,", ",,,", ",,,", ",,,"},
    };
    TModeleJustificatifs models;
    for (size_t v = 0; v < std::size(kVariantes); ++v) {
        TAbsences a(eleve, &models, Regles2());
        TGrilleMoisAbsences g;
        (a.*kVariantes[v].fill)(classe, true, oct(1), oct(31) + 0.99999, now, *ecole->GetConges(), g);
        for (const Attendu &e : attendus) {
            const char *voulu[] = {e.general, e.older, e.primary, e.variant};
            EXPECT_EQ(Jour(g, e.day), QString::fromUtf8(voulu[v])) << kVariantes[v].name << " " << e.day;
        }
        EXPECT_TRUE(g.CodeMatin[0].isEmpty() && g.NumeroApresMidi[0].isEmpty()) << "index 0 stays unused";
    }

    // A class with Wednesday-afternoon lessons keeps its afternoon in the
    // general and older registers; the primary one marks "C" whatever.
    DataModule1->DBItm->Execute(QStringLiteral("UPDATE SOUSCLASSE SET FLG_COURS_MERCRE_PM = 1"));
    TConges conges(kYear);
    for (const auto &[v, voulu] : {std::pair{0, "|,,O,"}, std::pair{1, "|,,O,"}, std::pair{2, "|,,C,C"}}) {
        TAbsences a(eleve, &models, Regles2());
        TGrilleMoisAbsences g;
        (a.*kVariantes[v].fill)(classe, true, oct(1), oct(31), now, conges, g);
        EXPECT_EQ(Jour(g, 9), QString::fromUtf8(voulu)) << kVariantes[v].name;
    }
    // Without the Wednesday flag the afternoon is an ordinary one.
    TAbsences a(eleve, &models, Regles2());
    TGrilleMoisAbsences g;
    a.FillPrimaryRegisterMonth(classe, false, oct(1), oct(31), now, *ecole->GetConges(), g);
    EXPECT_EQ(Jour(g, 9), QStringLiteral("|,,O,"));
}

// A pupil without any row: present on every school half-day up to today,
// holidays and weekends as each register marks them (thresholds 3 and 2).
TEST_F(RegistreMois, HolidaysWeekendsAndTheYearsBoundsPerRegister)
{
    const int eleve = school.studentIds.front();
    TModeleJustificatifs models;
    struct Attendu
    {
        TDateTime day;
        const char *general, *older, *primary, *variant;
    };
    const Attendu attendus[] = {
        {Day(2024, 11, 1), ",,,", ",,,", "C,C,C,C", "C,C,C,C"},    // autumn holiday
        {Day(2024, 11, 4), "|,,|,", "|,,|,", "|,,|,", ",,,"},      // Monday
        {Day(2024, 11, 6), "|,,,", "|,,,", "|,,C,C", ",,C,C"},     // Wednesday
        {Day(2024, 11, 9), ",,,", ",,,", "W,W,W,W", "C,C,C,C"},    // Saturday
        {Day(2024, 11, 22), ",,,", "|,,|,", "C,C,C,C", "C,C,C,C"}, // primary classes' day off
        {Day(2025, 1, 15), "|,,,", "|,,,", "|,,C,C", ",,C,C"},     // today, a Wednesday
        {Day(2025, 1, 16), ",,,", ",,,", ",,,", ",,,"},            // tomorrow
        {Day(2025, 8, 31), ",,,", ",,,", ",,,", ",,,"},            // after the year's end, a Sunday
    };
    for (size_t v = 0; v < std::size(kVariantes); ++v)
        for (const Attendu &e : attendus) {
            TReglesAbsences r = Rules();
            TConges *conges = ecole->GetConges();
            r.estConge = [conges](TDateTime d) { return conges->IsJourCongeNiveau(0, d); };
            TAbsences a(eleve, &models, r);
            TGrilleMoisAbsences g;
            const TDateTime first = Day(e.day.Year(), e.day.Month(), 1);
            const TDateTime last = Day(e.day.Year(), e.day.Month(), first.ToDate().daysInMonth());
            const TDateTime now =
                e.day.Year() == 2025 && e.day.Month() == 8 ? Day(2025, 9, 10) : Clock::Now();
            (a.*kVariantes[v].fill)(classe, true, first, last, now, *conges, g);
            const char *voulu[] = {e.general, e.older, e.primary, e.variant};
            EXPECT_EQ(Jour(g, e.day.Day()), QString::fromUtf8(voulu[v]))
                << kVariantes[v].name << " " << FormatDateShort(e.day).toStdString();
        }
}

// The threshold rules of the codes: a threshold of 0 makes no absence of a
// day without one; a type-2 model never gives a code, a type-0 one an "E"
// with its number.
TEST_F(RegistreMois, ThresholdsAndModelTypes)
{
    const int other = AddModel(QStringLiteral("Convocation"), 0, QStringLiteral("L"), true);
    const int eleves[] = {school.studentIds.at(0), school.studentIds.at(1), school.studentIds.at(2)};
    AddPeriods(eleves[0], Day(2024, 10, 7), {1, 2, 3}, kAbsent, AddJustification(other, 12));
    AddPeriods(eleves[1], Day(2024, 10, 7), {1, 2, 3}, kAbsent, AddJustification(info, 13));
    AddPeriods(eleves[2], Day(2024, 10, 7), {1, 2}, kAbsent);
    struct Cas
    {
        int eleve;
        int seuil;
        const char *attendu;
    };
    const Cas cas[] = {
        {0, 3, "E,12,|,"}, {1, 3, "|,,|,"}, // information
        {2, 3, "|,,|,"},                    // two of three
        {2, 2, "O,,|,"},   {2, 0, "O,,|,"}, // no afternoon absence: still present
    };
    TModeleJustificatifs models;
    for (const Cas &c : cas) {
        TReglesAbsences r = Rules();
        r.seuilMatin = c.seuil;
        r.seuilApresMidi = c.seuil;
        TAbsences a(eleves[c.eleve], &models, r);
        TGrilleMoisAbsences g;
        a.FillRegisterMonth(classe, false, Day(2024, 10, 1), Day(2024, 10, 31), Clock::Now(),
                            *ecole->GetConges(), g);
        EXPECT_EQ(Jour(g, 7), QString::fromUtf8(c.attendu)) << c.eleve << " / " << c.seuil;
    }
}

} // namespace
