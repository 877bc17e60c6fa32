#include "absences/tests/AbsencesFixture.h"

#include "core/base/DateRoutines.h"

#include <ostream>
#include <vector>

namespace {

struct Period
{
    std::vector<int> periods; // owned: a braced list member would die with its full-expression
    int kind;
    int model; // 0: no justification; -1: the medical model, -2 the excuse, -3 refused, -4 information
    int number = 0;
};

class AbsenceRegister : public AbsencesDb
{
protected:
    void Write(int eleve, TDateTime day, const std::vector<Period> &marks)
    {
        for (const Period &p : marks)
            AddPeriods(eleve, day, p.periods, p.kind, p.model ? AddJustification(ModelOf(p.model), p.number) : 0);
    }
    int Pupil() const { return school.studentIds.front(); }
};

// The half-day rule per category, each day alone (thresholds 3 and 2).
TEST_F(AbsenceRegister, HalfDaysCountPerCategoryAgainstTheThresholds)
{
    struct Case
    {
        const char *name;
        std::vector<Period> marks;
        int absent, unjustified, justifiedGeneral, justifiedExcuse, late;
    };
    const Case cases[] = {
        {"3 absent mornings, 1 justified", {{{1, 2}, 1, 0}, {{3}, 1, -1}}, 1, 0, 0, 0, 0},
        {"2 absent afternoons", {{{6, 7}, 1, 0}}, 1, 1, 0, 0, 0},
        {"a whole day", {{{1, 2, 3, 4, 5, 6, 7, 8}, 1, 0}}, 2, 2, 0, 0, 0},
        {"a refused note stays unjustified", {{{1, 2, 3}, 1, -3}}, 1, 1, 0, 0, 0},
        {"excused morning, medical afternoon", {{{1, 2, 3}, 1, -2}, {{6, 7}, 1, -1}}, 2, 0, 1, 1, 0},
        {"below both thresholds", {{{1, 2}, 1, 0}, {{6}, 1, 0}}, 0, 0, 0, 0, 0},
        {"late arrivals count by period", {{{1}, 2, 0}, {{6}, 2, -2}}, 0, 0, 0, 0, 2},
        {"an informative note is a presence", {{{1, 2, 3}, 0, -4}}, 0, 0, 0, 0, 0},
    };
    const TDateTime monday = Day(2024, 10, 7);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const int eleve = school.studentIds.at(int(i));
        Write(eleve, monday, c.marks);
        TModeleJustificatifs models;
        TAbsences a(eleve, &models, Rules());
        EXPECT_EQ(a.CountHalfDaysAbsent(monday, monday), c.absent) << c.name;
        EXPECT_EQ(a.CountHalfDaysUnjustified(monday, monday), c.unjustified) << c.name;
        EXPECT_EQ(a.CountHalfDaysJustifiedOfType(0, monday, monday), c.justifiedGeneral) << c.name;
        EXPECT_EQ(a.CountHalfDaysJustifiedOfType(1, monday, monday), c.justifiedExcuse) << c.name;
        EXPECT_EQ(a.CountLateArrivals(monday, monday), c.late) << c.name;
    }
    // A threshold set to 0 does not make a day with nothing absent an absence.
    const int eleve = school.studentIds.at(int(std::size(cases)));
    Write(eleve, monday, {{{1}, 2, 0}});
    TModeleJustificatifs models;
    TReglesAbsences rules = Rules();
    rules.seuilMatin = rules.seuilApresMidi = 0;
    TAbsences a(eleve, &models, rules);
    EXPECT_EQ(a.CountHalfDaysAbsent(monday, monday), 0);
    EXPECT_EQ(a.CountHalfDaysUnjustified(monday, monday), 0);
}

// A day line: the codes of the periods in order, a blank after the morning.
TEST_F(AbsenceRegister, DayLinesGiveOneCodePerPeriodForEachDayWithRows)
{
    const int eleve = Pupil();
    Write(eleve, Day(2024, 10, 8), {{{1, 2}, 1, 0}, {{3}, 2, 0}, {{6}, 1, -1}});
    Write(eleve, Day(2024, 10, 10), {{{4}, 2, -2}, {{8}, 0, -4}});
    Write(eleve, Day(2024, 10, 21), {{{1}, 1, 0}});
    TModeleJustificatifs models;
    TAbsences a(eleve, &models, Rules());
    // The letters' 306 texts: the lines first, empty texts after them.
    QStringList attendu(TAbsences::kLignesJours);
    attendu[0] = QStringLiteral("08/10: OOR-- M--");
    attendu[1] = QStringLiteral("10/10: ---E- --S");
    EXPECT_EQ(a.GetLignesJours(Day(2024, 10, 7), Day(2024, 10, 18)), attendu);
    EXPECT_EQ(a.GetLignesJours(Day(2024, 10, 11), Day(2024, 10, 18)), QStringList(TAbsences::kLignesJours));
}

// More days than the letters' texts: every day keeps its line.
TEST_F(AbsenceRegister, DayLinesGrowPastTheLettersTexts)
{
    const int eleve = Pupil();
    const TDateTime first = Day(2023, 9, 1);
    int jours = 0;
    for (int n = 0; n < 500; ++n)
        if (!IsWeekend(first + double(n))) {
            Write(eleve, first + double(n), {{{1}, 1, 0}});
            ++jours;
        }
    TModeleJustificatifs models;
    TAbsences a(eleve, &models, Rules());
    const QStringList lignes = a.GetLignesJours(first, first + 499.0);
    ASSERT_EQ(lignes.size(), jours);
    EXPECT_GT(jours, TAbsences::kLignesJours);
    EXPECT_EQ(lignes.first(), QStringLiteral("01/09: O---- ---"));
    EXPECT_EQ(lignes.last(), QStringLiteral("10/01: O---- ---")); // Friday 10 January 2025
}

// The days of the card: only unjustified absences, with the half-day they fill.
TEST_F(AbsenceRegister, CardDaysListTheUnjustifiedPeriodsAndTheHalfDayTheyFill)
{
    struct Case
    {
        const char *name;
        int periodes; // TOTPERIODE
        std::vector<Period> marks;
        bool listed;
        int code;
        std::vector<int> periods;
    };
    const Case cases[] = {
        {"the whole day", 8, {{{1, 2, 3, 4, 5, 6, 7, 8}, 1, 0}}, true, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"the whole morning", 8, {{{1, 2, 3, 4, 5}, 1, 0}, {{7}, 1, 0}}, true, 1, {1, 2, 3, 4, 5, 7}},
        {"the whole afternoon", 8, {{{6, 7, 8}, 1, 0}, {{2}, 1, 0}}, true, 2, {2, 6, 7, 8}},
        {"some periods", 8, {{{2, 6}, 1, 0}, {{3}, 2, 0}}, true, 0, {2, 6}},
        {"justified by a valid note", 8, {{{1, 2, 3, 4, 5}, 1, -1}}, false, 0, {}},
        {"a refused note is listed", 8, {{{1, 2}, 1, -3}}, true, 0, {1, 2}},
        // Without afternoon periods, part of the morning is not "the whole afternoon".
        {"no afternoon periods", 5, {{{1, 2}, 1, 0}}, true, 0, {1, 2}},
    };
    const TDateTime day = Day(2024, 10, 9);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const int eleve = school.studentIds.at(int(i));
        Write(eleve, day, c.marks);
        TModeleJustificatifs models;
        TReglesAbsences rules = Rules();
        rules.periodes = c.periodes;
        TAbsences a(eleve, &models, rules);
        const std::vector<TJourCarteAbsence> days = a.GetJoursNonJustifies(Day(2024, 10, 1), Day(2024, 10, 31));
        ASSERT_EQ(days.size(), c.listed ? 1u : 0u) << c.name;
        if (!c.listed)
            continue;
        EXPECT_EQ(days[0].Date, day) << c.name;
        EXPECT_EQ(days[0].Code, c.code) << c.name;
        std::vector<int> listed;
        for (int p = 1; p <= 11; ++p)
            if (days[0].Periodes[size_t(p)])
                listed.push_back(p);
        EXPECT_EQ(listed, c.periods) << c.name;
    }
}

// The attendance register's month grid.
TEST_F(AbsenceRegister, MonthGridShowsTheHalfDayCodesAndTheFirstJustificationNumber)
{
    const int eleve = Pupil();
    // Monday 7: O and M both reach the morning threshold, the later entry M
    // wins; in the afternoon E with the first number met.
    Write(eleve, Day(2024, 10, 7), {{{1, 2, 3}, 1, 0}, {{4, 5}, 1, -1}, {{6}, 1, 0}, {{7}, 1, -2, 0}, {{8}, 1, -2, 42}});
    Write(eleve, Day(2024, 10, 8), {{{1, 2, 3}, 1, -2, 7}, {{6, 7}, 1, 0}});
    Write(eleve, Day(2024, 10, 9), {{{6, 7}, 1, 0}});
    Write(eleve, Day(2024, 10, 12), {{{1, 2, 3}, 1, 0}});

    TModeleJustificatifs models;
    TReglesAbsences rules = Rules();
    rules.seuilMatin = 2;
    rules.estConge = [](TDateTime d) { return d == TDateTime::EncodeDate(2024, 10, 10); };
    TAbsences a(eleve, &models, rules);
    TGrilleMoisAbsences g;
    a.FillAbsenceCardMonth(true, g, Day(2024, 10, 1), Day(2024, 10, 31), Day(2024, 10, 14));

    struct Expected
    {
        int day;
        const char *am, *amNumber, *pm, *pmNumber;
    };
    const Expected expected[] = {
        {7, "M", "", "E", "42"},
        {8, "E", "7", "O", ""},  {9, "|", "", "", ""},  // Wednesday afternoon under the rule
        {10, "", "", "", ""},                           // a holiday of the level
        {11, "|", "", "|", ""},  {12, "", "", "", ""},  // Saturday
        {14, "|", "", "|", ""},  {15, "", "", "", ""},  // after the limit
    };
    for (const Expected &e : expected) {
        EXPECT_EQ(g.CodeMatin[size_t(e.day)], QString::fromUtf8(e.am)) << e.day;
        EXPECT_EQ(g.NumeroMatin[size_t(e.day)], QString::fromUtf8(e.amNumber)) << e.day;
        EXPECT_EQ(g.CodeApresMidi[size_t(e.day)], QString::fromUtf8(e.pm)) << e.day;
        EXPECT_EQ(g.NumeroApresMidi[size_t(e.day)], QString::fromUtf8(e.pmNumber)) << e.day;
    }
    a.FillAbsenceCardMonth(false, g, Day(2024, 10, 1), Day(2024, 10, 31), Day(2024, 10, 14));
    EXPECT_EQ(g.CodeApresMidi[9], QStringLiteral("O")) << "no Wednesday rule";
}

// The range held only grows, and a range apart from it reads the dates between.
TEST_F(AbsenceRegister, RangesGrowWithoutGapsAndKeepTheDaysObjects)
{
    const int eleve = Pupil();
    Write(eleve, Day(2024, 10, 7), {{{1, 2, 3}, 1, 0}});
    Write(eleve, Day(2024, 10, 10), {{{1, 2, 3}, 1, 0}});
    Write(eleve, Day(2024, 10, 17), {{{1, 2, 3}, 1, 0}});
    TModeleJustificatifs models;
    TAbsences a(eleve, &models, Rules());
    TJourAbsence *seventeenth = a.GetDay(Day(2024, 10, 17));
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(a.GetDay(Day(2024, 10, 14)), nullptr);
    ASSERT_NE(a.GetDay(Day(2024, 10, 7)), nullptr);
    // The 10th lies between the dates asked one by one: it was read too.
    EXPECT_EQ(a.CountHalfDaysAbsent(Day(2024, 10, 7), Day(2024, 10, 17)), 3);
    EXPECT_EQ(a.GetDay(Day(2024, 10, 17)), seventeenth);
    EXPECT_EQ(a.GetDay(Day(2024, 10, 17))->GetItem(2)->Type, kAbsent);
    EXPECT_EQ(a.GetDay(Day(2024, 10, 17))->GetItem(9), nullptr);
}

// The fixed presence models exist and the school's models are drawn above them.
TEST_F(AbsenceRegister, ModelsKeepTheirFlagsAndTheFixedPresenceModels)
{
    TModeleJustificatifs models;
    ASSERT_NE(models.GetDefault(), nullptr);
    EXPECT_EQ(models.GetDefault()->Libelle, QStringLiteral("Présent"));
    EXPECT_EQ(models.GetDefault()->Type, 2);
    EXPECT_TRUE(models.GetDefault()->Valide);
    ASSERT_NE(models.FindById(kModelePresentRepas), nullptr);
    EXPECT_GT(medical, kModelePresent);

    auto *m = new TModeleJustificatif;
    m->Libelle = QStringLiteral("Retard bus");
    m->Type = 1;
    m->Code = QStringLiteral("B");
    m->Valide = true;
    m->Numerote = true;
    m->DefautRetard = true;
    m->Obsolete = true;
    m->Couleur = 255;
    models.Add(m);
    models.Save();
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE TYPE_JUSTIF SET TYPE_JUSTIF = 5 WHERE TYPE_JUSTIF_ID = %1").arg(m->Id));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_PAS_DETAIL FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1")
                             .arg(m->Id))
                  .isValid(),
              false)
        << "a flag off is NULL";
    TModeleJustificatifs again;
    const TModeleJustificatif *read = again.FindById(m->Id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Type, 2) << "a stored type above 2 reads as 2";
    EXPECT_EQ(read->Code, QStringLiteral("B"));
    EXPECT_TRUE(read->Numerote && read->DefautRetard && read->Obsolete && read->Valide);
    EXPECT_FALSE(read->PasDetail || read->DefautLicenciement || read->Fondamental);
    EXPECT_EQ(read->Couleur, 255);
}

// The pupil's register through the year: holidays of the pupil's level, the
// initial absences, the yearly excuse limit.
TEST_F(AbsenceRegister, PupilsYearCountersAddTheInitialAbsencesAndTestTheExcuseLimit)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(Pupil());
    ASSERT_NE(eleve, nullptr);
    Write(eleve->ELEVE_ID, Day(2024, 10, 8), {{{1, 2, 3}, 1, 0}});
    Write(eleve->ELEVE_ID, Day(2024, 10, 9), {{{1, 2, 3}, 1, -2}});
    Write(eleve->ELEVE_ID, Day(2024, 10, 10), {{{1, 2, 3}, 1, -2}});
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4 WHERE ELEVE_ID = %1").arg(eleve->ELEVE_ID));

    EXPECT_EQ(eleve->CountUnjustifiedHalfDays(), 5);
    for (const auto &[limit, below] : {std::pair{3, true}, std::pair{2, false}, std::pair{0, false}}) {
        SetParam("MAXDEMIJOU", QString::number(limit));
        EXPECT_EQ(eleve->IsBelowMaxDemiJours(), below) << limit;
    }
    // 27 September is a holiday of every level: no code on the register.
    TGrilleMoisAbsences g;
    eleve->GetAbsences()->FillAbsenceCardMonth(false, g, Day(2024, 9, 1), Day(2024, 9, 30), Clock::Today());
    EXPECT_EQ(g.CodeMatin[27], QString());
    EXPECT_EQ(g.CodeMatin[26], QStringLiteral("|"));
    eleve->ReleaseAbsences();
    EXPECT_TRUE(eleve->Cache.IsEmpty(TCacheEleve::Absences));
}

} // namespace

namespace {

// Rows read at once give each pupil listed the register he would have read
// himself; a pupil not listed, or whose register already holds a range,
// reads his own.
TEST_F(AbsenceRegister, PreloadGivesThePupilsListedTheirOwnRows)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    const TClasse &classe = *ecole->GetEleveById(school.studentIds.at(40))->Classe;
    QList<TEleve *> listed;
    for (int i = 0; i < classe.NbEleves(); ++i)
        listed << classe.GetEleve(i);
    ASSERT_GE(listed.size(), 2);
    TEleve *stranger = ecole->GetEleveById(school.studentIds.at(0));
    const QList<TEleve *> everyone = listed + QList<TEleve *>{stranger};
    for (int i = 0; i < everyone.size(); ++i) {
        AddPeriods(everyone.at(i)->ELEVE_ID, Day(2024, 10, 7), {1, 2, 3}, kAbsent);
        AddPeriods(everyone.at(i)->ELEVE_ID, Day(2024, 10, 8 + i), {6, 7}, kAbsent,
                   AddJustification(medical, i + 1));
        AddPeriods(everyone.at(i)->ELEVE_ID, Day(2024, 11, 5), {1, 2, 3}, kAbsent);
    }
    TEleve *held = listed.at(0);
    ASSERT_EQ(held->GetAbsences()->GetDay(Day(2024, 9, 2)), nullptr);
    PrechargeAbsences(listed, Day(2024, 10, 1), Day(2024, 10, 31));
    EXPECT_TRUE(stranger->Cache.IsEmpty(TCacheEleve::Absences));
    for (TEleve *e : everyone) {
        TModeleJustificatifs models;
        TAbsences own(e->ELEVE_ID, &models, Rules());
        TAbsences &a = *e->GetAbsences();
        EXPECT_EQ(a.GetLignesJours(Day(2024, 10, 1), Day(2024, 10, 31)),
                  own.GetLignesJours(Day(2024, 10, 1), Day(2024, 10, 31)));
        // Beyond the period read at once, the register reads the rest itself.
        EXPECT_EQ(a.CountHalfDaysAbsent(Day(2024, 9, 1), Day(2024, 11, 30)), 3);
        EXPECT_EQ(a.CountHalfDaysJustifiedOfType(0, Day(2024, 9, 1), Day(2024, 11, 30)), 1);
    }
}

// The rows of the pupils listed only, read a few dozen pupils a statement:
// each listed register takes exactly the range asked with his own rows; the
// pupils not listed get no register, and one that holds a range keeps it.
TEST_F(AbsenceRegister, PreloadOfTheListedPupilsOnlyGivesEachHisOwnRows)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    const int n = static_cast<int>(school.studentIds.size());
    ASSERT_GE(n, 57);
    for (int i = 0; i < n; ++i) {
        const int id = school.studentIds.at(i);
        AddPeriods(id, Day(2024, 10, 7), {1 + i % 8}, kAbsent);
        AddPeriods(id, Day(2024, 10, 8), {2, 3}, i % 2 ? kRetard : kAbsent,
                   i % 3 ? 0 : AddJustification(medical, i + 1));
        AddPeriods(id, Day(2024, 10, 4), {4}, kAbsent);
        AddPeriods(id, Day(2024, 10, 9), {5}, kAbsent);
    }
    const TDateTime from = Day(2024, 10, 7), to = Day(2024, 10, 8);
    struct Case
    {
        const char *name;
        int first, count;
        bool oneHeld; // the second pupil listed holds 4 October already
    };
    const Case cases[] = {
        {"one pupil", 3, 1, false},
        {"one full statement", 0, 50, false},
        {"a statement and some, one pupil held", 1, 56, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ecole->ReleaseAbsencesEleves();
        QList<TEleve *> listed;
        for (int i = c.first; i < c.first + c.count; ++i)
            listed << ecole->GetEleveById(school.studentIds.at(i));
        listed << listed.first() << nullptr;
        TEleve *held = c.oneHeld ? listed.at(1) : nullptr;
        if (held)
            held->GetAbsences()->ExtendRange(Day(2024, 10, 4), Day(2024, 10, 4));
        PrechargeAbsencesEleves(listed, from, to);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            TEleve *e = ecole->GetEleveById(school.studentIds.at(i));
            if (i < c.first || i >= c.first + c.count) {
                EXPECT_TRUE(e->Cache.IsEmpty(TCacheEleve::Absences));
                continue;
            }
            TAbsences &a = *e->GetAbsences();
            ASSERT_TRUE(a.Charge());
            // Only the range asked, or the held one untouched: nothing read yet.
            EXPECT_EQ(a.FindDay(Day(2024, 10, 4)) != nullptr, e == held);
            EXPECT_EQ(a.FindDay(from) != nullptr, e != held);
            EXPECT_EQ(a.FindDay(Day(2024, 10, 9)), nullptr);
            TModeleJustificatifs models;
            TAbsences own(e->ELEVE_ID, &models, Rules());
            EXPECT_EQ(a.GetLignesJours(Day(2024, 10, 4), Day(2024, 10, 9)),
                      own.GetLignesJours(Day(2024, 10, 4), Day(2024, 10, 9)));
        }
    }
}

} // namespace

namespace {

// The day read for every pupil at once keeps, per kind, the periods that the
// pupil's own register shows with that kind and no justification; the
// registers are neither read nor made.
TEST_F(AbsenceRegister, DayReadAtOnceKeepsWhatEachRegisterShowsUnjustified)
{
    const TDateTime day = Day(2024, 10, 7);
    struct Case
    {
        int pupil; // index in the fixture
        std::vector<Period> marks;
        std::vector<int> absent, late; // expected periods
    } cases[] = {
        {0, {{{1, 2}, kAbsent, 0}, {{3}, kRetard, 0}}, {1, 2}, {3}},
        // Any justification counts, a refused one too.
        {1, {{{2}, kAbsent, -3}, {{3}, kAbsent, -1}, {{7}, kAbsent, 0}}, {7}, {}},
        {2, {{{4}, kRetard, -2}, {{5}, kRetard, 0}}, {}, {5}},
        // Beyond TOTPERIODE (8) and present marks: nothing.
        {3, {{{9}, kAbsent, 0}, {{1}, kPresent, 0}}, {}, {}},
        {4, {}, {}, {}},
    };
    for (const Case &c : cases) {
        Write(school.studentIds.at(c.pupil), day, c.marks);
        // Another day's marks stay out.
        AddPeriods(school.studentIds.at(c.pupil), day + 1, {6}, kAbsent);
    }
    const auto absent = PeriodesNonJustifieesDuJour(day, kAbsent);
    const auto late = PeriodesNonJustifieesDuJour(day, kRetard);
    const std::unique_ptr<TEcole> ecole = LoadYear();
    for (const Case &c : cases) {
        const int id = school.studentIds.at(c.pupil);
        const auto found = [id](const std::map<int, std::vector<int>> &m) {
            const auto it = m.find(id);
            return it == m.end() ? std::vector<int>{} : it->second;
        };
        EXPECT_EQ(found(absent), c.absent) << c.pupil;
        EXPECT_EQ(found(late), c.late) << c.pupil;
        TEleve *e = ecole->GetEleveById(id);
        EXPECT_TRUE(e->Cache.IsEmpty(TCacheEleve::Absences));
        // The register's own view of the day.
        std::vector<int> ownAbsent, ownLate;
        if (const TJourAbsence *j = e->GetAbsences()->GetDay(day))
            for (int p = 1; p <= j->Count(); ++p) {
                const THeureAbsence *h = j->GetItem(p);
                if (!h->Justificatif && h->Type == kAbsent)
                    ownAbsent.push_back(p);
                if (!h->Justificatif && h->Type == kRetard)
                    ownLate.push_back(p);
            }
        EXPECT_EQ(found(absent), ownAbsent) << c.pupil;
        EXPECT_EQ(found(late), ownLate) << c.pupil;
    }
    EXPECT_EQ(absent.size(), 2u);
    EXPECT_EQ(late.size(), 2u);
}

} // namespace
