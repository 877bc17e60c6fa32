// The statistics' figures without their window: month bounds, thresholds and
// their letters, the irregular-absence criteria over the demo school, the
// pupil's own justification counter.
#include "absences/StatistiquesAbsences.h"

#include "absences/Class_AbsencesGlobale.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/Droits.h"
#include "model/student/Class_DocumentsEleve.h"

#include <QMap>

namespace {

// Checks the absence statistics at two levels: plain functions that turn month indexes,
// thresholds, conditions and typed text into bounds and labels, and functions that list or total
// pupils from stored absences. The second kind runs on this fixture, which loads a school year
// once per test. A test first writes its periods, initial absences or documents to the database,
// then calls the function under test, so the writes must come first. Totaux reduces a returned
// list to totals by pupil, letting a test look only at the pupils it prepared. Half-day ranges are
// half-open throughout: the minimum belongs to the range, the maximum does not.
class StatistiquesAbsences : public AbsencesDb
{
protected:
    StatistiquesAbsences() { year = LoadYear(); }

    // Unjustified mornings (three periods: one half-day each) from the
    // Monday 7 October 2024 on, weekdays only.
    void Matinees(int eleveId, int n, int justification = 0)
    {
        TDateTime d = Day(2024, 10, 7);
        for (int i = 0; i < n; ++i) {
            // Qt numbers Saturday 6 and Sunday 7. The test comes before each insertion, so a run
            // that reaches a weekend resumes on Monday: n = 6 fills 7 to 11 October, skips 12 and
            // 13, and ends on the 14th.
            while (d.ToDate().dayOfWeek() > 5)
                d = d + 1;
            AddPeriods(eleveId, d, {1, 2, 3}, 1, justification);
            d = d + 1;
        }
    }
    static void Init(int eleveId, int n)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = :iN WHERE ELEVE_ID = :iE"));
        q.ParamByName(QStringLiteral("iN")).SetAsInteger(n);
        q.ParamByName(QStringLiteral("iE")).SetAsInteger(eleveId);
        q.ExecSQL();
        // A pupil may have no INFO_ELEVE row yet. The update then touches nothing and the value
        // has to be inserted, otherwise the initial absences would be silently missing from the
        // totals.
        if (q.RowsAffected() == 0) {
            TQueryInternal i;
            i.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, ABSENCE_INIT) VALUES (:iE, :iN)"));
            i.ParamByName(QStringLiteral("iN")).SetAsInteger(n);
            i.ParamByName(QStringLiteral("iE")).SetAsInteger(eleveId);
            i.ExecSQL();
        }
    }
    // Keeps the total as the text the list carries, so callers convert it when they need a number.
    // A pupil listed twice would keep only the later total, and each line must point to a pupil
    // because the pointer is dereferenced unchecked.
    static QMap<int, QString> Totaux(const QList<TLigneStatistique> &lignes)
    {
        QMap<int, QString> r;
        for (const TLigneStatistique &l : lignes)
            r.insert(l.eleve->ELEVE_ID, l.total);
        return r;
    }

    // Owns the loaded year. The TEleve pointers the tests get from it are borrowed: they are not
    // deleted here and must not be used once the year is gone.
    std::unique_ptr<TEcole> year;
};

TEST(StatistiquesMois, MonthsEndOnTheirRealLastDayAcrossTheYearsTwoCalendarYears)
{
    // The month index starts at September and the year is the one in which the school year begins.
    // Indexes 0 to 3 stay in that year and 4 onwards fall in the next: index 4 of 2024 is January
    // 2025. February is tried in both lengths, 28 days in 2025 and 29 in 2024.
    struct Cas
    {
        int mois;
        int annee;
        QDate debut, fin;
    } cas[] = {
        {0, 2024, {2024, 9, 1}, {2024, 9, 30}},   {1, 2024, {2024, 10, 1}, {2024, 10, 31}},
        {3, 2024, {2024, 12, 1}, {2024, 12, 31}}, {4, 2024, {2025, 1, 1}, {2025, 1, 31}},
        {5, 2024, {2025, 2, 1}, {2025, 2, 28}},   {5, 2023, {2024, 2, 1}, {2024, 2, 29}},
        {6, 2023, {2024, 3, 1}, {2024, 3, 31}},   {9, 2024, {2025, 6, 1}, {2025, 6, 30}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(MoisStatistiques().at(c.mois).toStdString() + " " + std::to_string(c.annee));
        const TBornesPeriode b = BornesMoisStatistiques(c.mois, c.annee);
        EXPECT_EQ(b.debut.ToDate(), c.debut);
        EXPECT_EQ(b.fin.ToDate(), c.fin);
    }
    EXPECT_EQ(MoisStatistiques().size(), 10);
    // Ten months give indexes 0 to 9, so 10 is the first one out of range. It must yield a zero
    // start date rather than run on into July.
    EXPECT_TRUE(BornesMoisStatistiques(10, 2024).debut.IsZero());
}

TEST(StatistiquesSeuils, EntriesReadTheirNumberAndCoverUpToTheNextThreshold)
{
    const QList<TSeuilLettre> s = SeuilsLettres(9, 15, 20);
    ASSERT_EQ(s.size(), 3);
    // Each entry's maximum is the next entry's minimum, so no total falls between two entries or
    // into both. The last has no successor and is closed by 999.
    const int bornes[][2] = {{9, 15}, {15, 20}, {20, 999}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].texte,
                  QString::number(bornes[i][0]) + QStringLiteral(" demi-jours d'absences non justifiées"));
        EXPECT_EQ(s[i].minimum, bornes[i][0]);
        EXPECT_EQ(s[i].maximum, bornes[i][1]);
    }
}

TEST(StatistiquesSeuils, LetterSetsCodesAndValueTextOfEachChoice)
{
    // The report number is the position in the offered list, where 0 is the pupil list itself and
    // 1 asks for all the letters. The code list keeps five places, padded with empty strings. In
    // these rows the value text is filled just where LTR_PMS_ is among the codes: "9" for
    // threshold index 0, "15" for index 1.
    struct Cas
    {
        int seuil, rapport;
        QStringList codes;
        QString valeur;
    } cas[] = {
        {0, 1, {"LTRABS10", "LTR_PMS_", "", "", ""}, "9"},
        {0, 2, {"LTRABS10", "", "", "", ""}, ""},
        {0, 3, {"LTR_PMS_", "", "", "", ""}, "9"},
        {1, 1, {"LTRABS20", "LTR_PMS_", "LTRABS_CAJ", "", ""}, "15"},
        {1, 4, {"LTRABS_CAJ", "", "", "", ""}, ""},
        {2, 1, {"LTRABS30", "", "", "", ""}, ""},
        {2, 3, {"", "", "", "", ""}, ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.seuil) + "/" + std::to_string(c.rapport));
        const QStringList codes = CodesLettresChoisies(c.seuil, c.rapport);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(TexteValeurLettres(c.seuil, codes, QStringLiteral("9"), QStringLiteral("15")), c.valeur);
    }
}

TEST(StatistiquesSeuils, TheOfferListsTheWordModelsOrThePagePrinterLetters)
{
    const TSeuilLettre s = SeuilsLettres(9, 15, 20).at(1);
    // Each rejected model differs from the accepted ones in a single field: B by its true flag, C
    // by its threshold number, D by its family number. A failure therefore points to the filter
    // that broke.
    const QList<TModeleLettreAbsence> modeles = {{1, "A seuil 2", 11, 2, false},
                                                 {2, "B obsolète", 11, 2, true},
                                                 {3, "C seuil 1", 11, 1, false},
                                                 {4, "D autre famille", 10, 2, false},
                                                 {5, "E seuil 2", 11, 2, false}};
    // The argument is a zero-based threshold index while the models carry a number counted from 1,
    // so index 1 selects the models marked 2. The order of the input is kept.
    const QList<TModeleLettreAbsence> du2 = ModelesLettresSeuil(modeles, 1);
    ASSERT_EQ(du2.size(), 2);
    EXPECT_EQ(du2[0].id, 1);
    EXPECT_EQ(du2[1].id, 5);
    const QString liste =
        QStringLiteral("Liste des élèves comptabilisant plus de 15 demi-jours d'absences non justifiées");
    // The pupil list comes first in both variants. The flag then decides what follows: the names
    // of the Word models when true, the fixed letter titles when false, in which case the models
    // passed are ignored.
    EXPECT_EQ(RapportsSeuil(s, 1, true, du2), QStringList({liste, "A seuil 2", "E seuil 2"}));
    EXPECT_EQ(RapportsSeuil(s, 1, false, du2),
              QStringList({liste, "Toutes les lettres", "Lettre aux parents (ou à l'élève si majeur)",
                           "Lettre au PMS", "Lettre au SAJ (si élève mineur)"}));
}

TEST(StatistiquesCriteres, HalfDayConditionsGiveTheirBounds)
{
    using C = TConditionDemiJours;
    struct Cas
    {
        C c;
        // a and b are the numbers entered, and b matters only for Entre. As the maximum is
        // excluded, "equal to 3" becomes 3 to 4 and "between 3 and 5" becomes 3 to 6, which keeps
        // 5 in. Superieur moves the minimum up by one instead, and open-ended conditions stop at
        // 99999.
        int a, b, min, max;
    } cas[] = {{C::SuperieurOuEgal, 3, 0, 3, 99999},
               {C::Egal, 3, 0, 3, 4},
               {C::Inferieur, 3, 0, 0, 3},
               {C::Superieur, 3, 0, 4, 99999},
               {C::Entre, 3, 5, 3, 6}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(TextesConditions().at(int(c.c)).toStdString());
        const TBornesDemiJours b = BornesDemiJours(c.c, c.a, c.b);
        EXPECT_EQ(b.minimum, c.min);
        EXPECT_EQ(b.maximum, c.max);
    }
    EXPECT_EQ(NombreSaisi(QStringLiteral("abc")), 0);
    // Text that is not a number gives the fallback, which is 0 unless the caller passes another,
    // as with 999 here.
    EXPECT_EQ(NombreSaisi(QStringLiteral("x"), 999), 999);
    EXPECT_EQ(NombreSaisi(QStringLiteral(" 7 ")), 7);
    // EntierSaisi has no fallback: an empty result tells the caller that the text was not a whole
    // number. Decimals are refused with either separator instead of being cut to 1, while
    // surrounding spaces are accepted.
    EXPECT_EQ(EntierSaisi(QStringLiteral("1.5")), std::nullopt);
    EXPECT_EQ(EntierSaisi(QStringLiteral("1,5")), std::nullopt);
    EXPECT_EQ(EntierSaisi(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(EntierSaisi(QStringLiteral(" 12")), 12);
    EXPECT_EQ(CritereDemiJours(C::Entre, "3", "5"), QStringLiteral("est situé entre 3 et 5 demi jour(s)"));
    EXPECT_EQ(CritereDemiJours(C::Egal, "3", "5"), QStringLiteral("s'élève à 3 demi jour(s)"));
    EXPECT_EQ(CritereHeures("6"), QStringLiteral(" 6 heure(s)"));
}

// Totals 8, 9, 14, 15, 19, 20 and 998 against the thresholds 9, 15, 20: each
// pupil lands in the one entry whose range holds his total.
TEST_F(StatistiquesAbsences, ThresholdListsHoldTheTotalsOfTheirRange)
{
    // The values sit on both sides of each threshold: 14 and 15 must separate, as must 19 and 20.
    // 8 belongs to no entry, and 998 is the largest total that the closing bound of 999 lets in.
    const int totaux[] = {8, 9, 14, 15, 19, 20, 998};
    QMap<int, int> attendu;
    for (int i = 0; i < 7; ++i) {
        const int e = school.studentIds.at(i);
        // Two mornings in the register, the rest as initial absences.
        Matinees(e, 2);
        // Splitting the total between register and initial absences shows that the lists add the
        // two. For 15, two mornings and 13 initial half-days must together reach the second entry;
        // either part alone would fall short.
        Init(e, totaux[i] - 2);
        attendu.insert(e, totaux[i]);
    }
    const QList<TSeuilLettre> seuils = SeuilsLettres(9, 15, 20);
    const QList<QList<int>> parEntree = {{9, 14}, {15, 19}, {20, 998}};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(seuils[s].texte.toStdString());
        const QMap<int, QString> t = Totaux(ElevesSeuil(*year, seuils[s]));
        QList<int> trouves;
        // Only the seven prepared pupils are examined, so other pupils of the demo school in the
        // list do not disturb the comparison. The map runs in pupil id order, hence the sort
        // before comparing totals.
        for (auto it = attendu.cbegin(); it != attendu.cend(); ++it)
            if (t.contains(it.key())) {
                EXPECT_EQ(t.value(it.key()).toInt(), it.value());
                trouves << it.value();
            }
        std::sort(trouves.begin(), trouves.end());
        EXPECT_EQ(trouves, parEntree[s]);
    }
}

TEST_F(StatistiquesAbsences, HalfDayListsFollowTheConditionOverThePeriod)
{
    // Unjustified half-days in October: 2, 3, 4, 5 and 6; a justified one
    // never counts.
    QMap<int, int> nb;
    for (int i = 0; i < 5; ++i) {
        const int e = school.studentIds.at(10 + i);
        Matinees(e, 2 + i);
        nb.insert(e, 2 + i);
    }
    // Four mornings would satisfy both "between 3 and 5" and "equal to 4" if justified half-days
    // were counted, so this pupil's absence from those lists is meaningful.
    Matinees(school.studentIds.at(15), 4, AddJustification(medical));
    const TDateTime du = Day(2024, 10, 1), au = Day(2024, 10, 31);
    using C = TConditionDemiJours;
    struct Cas
    {
        C c;
        int a, b;
        QList<int> totaux;
    } cas[] = {{C::Entre, 3, 5, {3, 4, 5}},
               {C::Inferieur, 3, 0, {2}},
               {C::Egal, 4, 0, {4}},
               {C::Superieur, 5, 0, {6}},
               {C::SuperieurOuEgal, 5, 0, {5, 6}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(TextesConditions().at(int(c.c)).toStdString());
        const QMap<int, QString> t = Totaux(ElevesDemiJours(*year, BornesDemiJours(c.c, c.a, c.b), du, au));
        QList<int> trouves;
        for (auto it = nb.cbegin(); it != nb.cend(); ++it)
            if (t.contains(it.key()))
                trouves << t.value(it.key()).toInt();
        std::sort(trouves.begin(), trouves.end());
        EXPECT_EQ(trouves, c.totaux);
        EXPECT_FALSE(t.contains(school.studentIds.at(15)));
    }
    // Outside the period nothing is counted.
    EXPECT_TRUE(Totaux(ElevesDemiJours(*year, {1, 99999}, Day(2024, 11, 1), Day(2024, 11, 30))).isEmpty());
}

TEST_F(StatistiquesAbsences, HourListsCountTheDaysOfEnoughAbsentPeriods)
{
    const int a = school.studentIds.at(20), b = school.studentIds.at(21), c = school.studentIds.at(22);
    // a: two days of six unjustified periods; b: one day of six, two of them
    // justified; c: a day of five.
    AddPeriods(a, Day(2024, 10, 8), {1, 2, 3, 4, 5, 6}, 1);
    // The six periods have a gap between 3 and 6. The day still qualifies, because periods are
    // counted over the day and need not follow one another.
    AddPeriods(a, Day(2024, 10, 9), {1, 2, 3, 6, 7, 8}, 1);
    AddPeriods(b, Day(2024, 10, 8), {1, 2, 3, 4}, 1);
    AddPeriods(b, Day(2024, 10, 8), {5, 6}, 1, AddJustification(medical));
    AddPeriods(c, Day(2024, 10, 8), {1, 2, 3, 4, 5}, 1);
    const TDateTime du = Day(2024, 10, 1), au = Day(2024, 10, 31);
    // The flag restricts the count to unjustified periods. b then has four on his day, under the
    // required six, but reaches six when justified ones count too. The total is a number of days,
    // not of periods, so a gets "2" for his twelve periods.
    const QMap<int, QString> injustifiees = Totaux(ElevesHeuresJour(*year, 6, true, du, au));
    EXPECT_EQ(injustifiees.value(a), QStringLiteral("2"));
    EXPECT_FALSE(injustifiees.contains(b));
    EXPECT_FALSE(injustifiees.contains(c));
    const QMap<int, QString> toutes = Totaux(ElevesHeuresJour(*year, 6, false, du, au));
    EXPECT_EQ(toutes.value(a), QStringLiteral("2"));
    EXPECT_EQ(toutes.value(b), QStringLiteral("1"));
    EXPECT_FALSE(toutes.contains(c));
    EXPECT_EQ(Totaux(ElevesHeuresJour(*year, 5, false, du, au)).value(c), QStringLiteral("1"));
}

// A morning of 2 justified and 2 unjustified periods under a threshold of 3:
// absent, not unjustified, so justified by the difference.
TEST_F(StatistiquesAbsences, SummaryAndPeriodTotalsTakeJustifiedAsTheDifference)
{
    TEleve *e = year->GetEleveById(school.studentIds.at(30));
    ASSERT_NE(e, nullptr);
    AddPeriods(e->ELEVE_ID, Day(2024, 11, 12), {1, 2}, 1, AddJustification(medical));
    // Together with the line above, the morning holds four absent periods, enough for one
    // half-day. Only two are unjustified, under three, so the unjustified count stays at 0 and the
    // difference gives one justified half-day.
    AddPeriods(e->ELEVE_ID, Day(2024, 11, 12), {3, 4}, 1);
    AddPeriods(e->ELEVE_ID, Day(2025, 2, 3), {6, 7}, 1);
    // Code 2 records a late arrival where 1 records an absence. It must show up in the late
    // figures and leave the half-day totals alone.
    AddPeriods(e->ELEVE_ID, Day(2024, 11, 14), {2}, 2);
    Init(e->ELEVE_ID, 4);
    const TRecapitulatifAnnuel r = RecapitulatifAnnuelEleve(*e);
    // Two half-days from the register plus the four initial ones make 6. The initial ones also
    // count as unjustified, giving 1 + 4 = 5, and 6 - 5 leaves 1 justified.
    EXPECT_EQ(r.absTotal, 2 + 4);
    EXPECT_EQ(r.absNonJustifiees, 1 + 4);
    EXPECT_EQ(r.absJustifiees, 1);
    EXPECT_EQ(r.retTotal, 1);
    EXPECT_EQ(r.retNonJustifies, 1);
    EXPECT_EQ(r.retJustifies, 0);
    EXPECT_EQ(r.absencesInitiales, 4);
    struct Cas
    {
        int mois, total, nj;
    } cas[] = {{2, 1, 0}, {5, 1, 1}, {4, 0, 0}};
    // Monthly totals leave out the four initial absences, which belong to no date: January, with
    // nothing in the register, must give 0. November gives one justified half-day and February one
    // unjustified.
    for (const Cas &c : cas) {
        SCOPED_TRACE(MoisStatistiques().at(c.mois).toStdString());
        const TTotauxPeriode t = TotauxPeriodeEleve(*e, BornesMoisStatistiques(c.mois, kYear));
        EXPECT_EQ(t.total, c.total);
        EXPECT_EQ(t.nonJustifies, c.nj);
        EXPECT_EQ(t.justifies, c.total - c.nj);
    }
}

TEST_F(StatistiquesAbsences, LetterDateComesFromTheWordModelElseTheOlderLetter)
{
    TEleve *e = year->GetEleveById(school.studentIds.at(31));
    ASSERT_NE(e, nullptr);
    const QList<TSeuilLettre> seuils = SeuilsLettres(9, 15, 20);
    const QList<TModeleLettreAbsence> modeles = {{77, "Modèle", 11, 1, false}};
    EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), 0, modeles, seuils), QString());
    ASSERT_TRUE(e->AjouteDocument(QStringLiteral("Lettre PMS"), tcLettre, 0, Day(2024, 11, 4)));
    EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), 0, modeles, seuils), QStringLiteral("04/11/2024"));
    // The named threshold letter is found before the PMS one.
    ASSERT_TRUE(e->AjouteDocument(QStringLiteral("Lettre d'absence 9"), tcLettre, 0, Day(2024, 11, 6)));
    EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), 0, modeles, seuils), QStringLiteral("06/11/2024"));
    // The threshold's Word model comes first of all.
    ASSERT_TRUE(e->AjouteDocument(QStringLiteral("Lettre Word"), tcLettre, 77, Day(2024, 11, 2)));
    EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), 0, modeles, seuils), QStringLiteral("02/11/2024"));
    // Threshold 3 has no second older letter.
    EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), 2, {}, seuils), QString());

    // The whole year's dates in one statement give the same answers; a pupil
    // with only another threshold's letter or another year's has none.
    TEleve *autre = year->GetEleveById(school.studentIds.at(34));
    ASSERT_TRUE(autre->AjouteDocument(QStringLiteral("Lettre d'absence 15"), tcLettre, 0, Day(2024, 12, 9)));
    ASSERT_TRUE(autre->AjouteDocument(QStringLiteral("Lettre d'absence 9"), tcLettre, 0, Day(2023, 12, 9)));
    {
        TQueryInternal q;
        // The letter is moved to another school year directly in the table. Its name matches the
        // first threshold, so only the year keeps it out of the results. The doubled quote is
        // SQL's way of writing an apostrophe inside a string.
        q.SQL().Add(QStringLiteral("UPDATE DOCUMENT_ELEVE SET ANNEE_SCOLAIRE = 2023 WHERE ELEVEID = :iE "
                                   "AND NOM_DOCUMENT = 'Lettre d''absence 9'"));
        q.ParamByName(QStringLiteral("iE")).SetAsInteger(autre->ELEVE_ID);
        q.ExecSQL();
    }
    struct Cas
    {
        int seuil;
        QList<TModeleLettreAbsence> modeles;
        QString dateE, dateAutre;
    } cas[] = {{0, modeles, "02/11/2024", ""},
               {0, {}, "06/11/2024", ""},
               {1, {}, "", "09/12/2024"},
               {2, {}, "", ""}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.seuil);
        const QHash<int, QString> dates = DatesCourrierSeuil(kYear, c.seuil, c.modeles, seuils);
        // A pupil without a letter may simply be missing from the hash: value() then returns an
        // empty string, which matches the expected "".
        EXPECT_EQ(dates.value(e->ELEVE_ID), c.dateE);
        EXPECT_EQ(dates.value(autre->ELEVE_ID), c.dateAutre);
        // The document list is released before the single-pupil lookup so that the comparison does
        // not rest on the list the earlier additions went through.
        e->ReleaseDocuments();
        EXPECT_EQ(DateCourrierSeuil(*e->GetDocuments(), c.seuil, c.modeles, seuils), c.dateE);
    }
}

TEST_F(StatistiquesAbsences, PupilCounterIsKeptOnlyUnderThePerPupilMode)
{
    TEleve *e = year->GetEleveById(school.studentIds.at(32));
    ASSERT_NE(e, nullptr);
    // Every mode tried here other than "3" must behave as if no counter existed: reading gives -1,
    // and writing returns false.
    for (const char *mode : {"", "1", "2", "x"}) {
        SCOPED_TRACE(mode);
        SetParam("CPT_ABSENC", QLatin1String(mode));
        EXPECT_EQ(e->GetCompteurAbs(), -1);
        EXPECT_FALSE(e->SetCompteurAbs(12));
    }
    SetParam("CPT_ABSENC", QStringLiteral("3"));
    EXPECT_TRUE(e->SetCompteurAbs(12));
    EXPECT_EQ(e->GetCompteurAbs(), 12);
    // Reading the column itself shows that the counter reached the database and was not merely
    // kept in the pupil object.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = %1").arg(e->ELEVE_ID))
            .toInt(),
        12);
    // Another pupil's counter is not touched.
    TEleve *autre = year->GetEleveById(school.studentIds.at(33));
    EXPECT_NE(autre->GetCompteurAbs(), 12);
}

// The window's two numbers are written only over the values it showed: what
// another workstation wrote since is kept and the save refused.
TEST_F(StatistiquesAbsences, CounterAndInitialAbsencesAreWrittenOnlyOverTheShownValues)
{
    SetParam("CPT_ABSENC", QStringLiteral("3"));
    TEleve *e = year->GetEleveById(school.studentIds.at(34));
    ASSERT_NE(e, nullptr);
    // Plays the other workstation: it changes the row by SQL without going through the pupil
    // object, which therefore does not learn of the new value.
    auto ailleurs = [&](const QString &sql) {
        TQueryInternal q;
        q.SQL().Add(sql.arg(e->ELEVE_ID));
        q.ExecSQL();
    };
    auto stocke = [&](const char *sql) { return FirstValue(QString::fromLatin1(sql).arg(e->ELEVE_ID)).toInt(); };

    ASSERT_TRUE(e->SetCompteurAbs(12));
    ailleurs(QStringLiteral("UPDATE ELEVES SET COMPTEUR_ABS = 20 WHERE ELEVE_ID = %1"));
    // The second argument is the value the window showed. The row now holds 20, not 12, so the
    // save returns false and writes nothing; repeating it with 20 succeeds.
    EXPECT_FALSE(e->SetCompteurAbs(13, 12));
    EXPECT_EQ(stocke("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = %1"), 20);
    EXPECT_TRUE(e->SetCompteurAbs(13, 20));
    EXPECT_EQ(stocke("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = %1"), 13);

    TAbsences *registre = e->GetAbsences();
    registre->SetAbsenceInit(5, 0); // no row yet: inserted
    EXPECT_EQ(stocke("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = %1"), 5);
    ailleurs(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 9 WHERE ELEVE_ID = %1"));
    // Unlike the counter, a refused save of the initial absences is reported by an exception, so
    // callers must be ready to catch EDistributor.
    EXPECT_THROW(registre->SetAbsenceInit(6, 5), EDistributor);
    EXPECT_EQ(stocke("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = %1"), 9);
    // After the refusal the register reports the stored 9, not the rejected 6 or the old 5, which
    // gives the caller the right value for a second attempt.
    EXPECT_EQ(registre->GetAbsenceInit(), 9);
    registre->SetAbsenceInit(6, 9);
    EXPECT_EQ(stocke("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = %1"), 6);
}

TEST_F(StatistiquesAbsences, UnknownPupilsOfTheStatementAreDropped)
{
    // Identifiers and totals are parallel lists matched by position. Dropping the unknown 999999
    // must drop its "7" too, leaving the known pupil with his own "4".
    const QList<TLigneStatistique> l = ElevesDesIdentifiants(
        *year, {QString::number(school.studentIds.at(0)), QStringLiteral("999999")}, {"4", "7"});
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].eleve->ELEVE_ID, school.studentIds.at(0));
    EXPECT_EQ(l[0].total, QStringLiteral("4"));
}

} // namespace
