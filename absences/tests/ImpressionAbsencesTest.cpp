// The absence grids' print offer and dispatch, the selection the reports
// read, the register's columns and the periods of the cards, on the demo
// school with its month of absences.
#include "absences/ImpressionAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>

namespace {

using A = TActionImpressionAbsences;

// Runs both grids with and without the new register module. The entries are checked by position
// because the chosen index is what ActionImpressionAbsences later turns into an action: entry 3 is
// the register there, entry 7 the list of enrolled pupils. A name moved here without the same move
// in the dispatch would print another report.
TEST(ImpressionAbsencesOffre, NamesByGridAndRegisterModule)
{
    struct Case
    {
        TGrilleAbsences grille;
        bool nouveauRegistre;
        int count;
        // Expected name at index 3. It changes in one combination, the Ancienne grid with the new
        // module; with the Nouvelle grid the flag leaves the name as it is.
        QString quatrieme;
    };
    const Case cases[] = {
        {TGrilleAbsences::Nouvelle, false, 8, QStringLiteral("Registre de fréquentation")},
        {TGrilleAbsences::Nouvelle, true, 8, QStringLiteral("Registre de fréquentation")},
        {TGrilleAbsences::Ancienne, false, 7, QStringLiteral("Registre de fréquentation")},
        {TGrilleAbsences::Ancienne, true, 7, QStringLiteral("Registre de fréquentation (nouveau module)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.grille)).arg(c.nouveauRegistre).toStdString());
        const QStringList noms = RapportsImpressionAbsences(c.grille, c.nouveauRegistre);
        // Stops the test on a wrong size, since the at() calls below must stay within the list.
        ASSERT_EQ(noms.size(), c.count);
        EXPECT_EQ(noms.at(0), QStringLiteral("Carte d'absence (nouveau modèle)"));
        EXPECT_EQ(noms.at(1), QStringLiteral("Carte d'absence avec retard (nouveau modèle)"));
        EXPECT_EQ(noms.at(2), QStringLiteral("Carte d'absence"));
        EXPECT_EQ(noms.at(3), c.quatrieme);
        EXPECT_EQ(noms.at(4), QStringLiteral("Détail des absences"));
        EXPECT_EQ(noms.at(5), QStringLiteral("Récapitulatif des absences"));
        EXPECT_EQ(noms.at(6), QStringLiteral("Fiche individuelle d'absentéisme"));
        // The Ancienne grid offers seven names, so index 7 exists for the Nouvelle grid alone.
        if (c.count == 8)
            EXPECT_EQ(noms.at(7), QStringLiteral("Registre des élèves inscrits"));
    }
}

// The offer is an optional: it is empty for a teacher even with a valid pupil, and empty for a
// pupil identifier of 0 or below. Both grids follow the same rule.
TEST(ImpressionAbsencesOffre, NoOfferFromATeacherOrWithoutPupil)
{
    struct Case
    {
        bool professeur;
        int eleve;
        bool offre;
    };
    for (const Case &c :
         {Case{false, 12, true}, Case{true, 12, false}, Case{false, 0, false}, Case{false, -1, false}}) {
        for (TGrilleAbsences g : {TGrilleAbsences::Nouvelle, TGrilleAbsences::Ancienne}) {
            const auto o = OffreImpressionAbsences(g, c.professeur, c.eleve, false);
            // Must be an ASSERT: an offer missing where one is expected would otherwise go
            // unnoticed at the continue below, and the checks on its content would be skipped.
            ASSERT_EQ(o.has_value(), c.offre) << c.professeur << " " << c.eleve;
            if (!o)
                continue;
            // The wizard opens on the pupil selected in the grid, 12 in the single case that gives
            // an offer.
            EXPECT_EQ(o->SelectedId, c.eleve);
            // The wizard shows its class list and its period, nothing else.
            EXPECT_TRUE(o->ChooseClasses);
            EXPECT_TRUE(o->ChoosePeriod);
            EXPECT_FALSE(o->ChooseStudents || o->ChooseTeachers || o->ChooseStaff || o->WholeYearToEnd);
        }
    }
}

// Ties each index of the offered list to its action. The two grids differ at index 5,
// Recapitulatif against ResumePagePrinter, and at index 7, which gives Aucune for the Ancienne
// grid because its list stops at seven names.
TEST(ImpressionAbsencesDispatch, ActionOfEachIndexAndTheRefreshAfterIt)
{
    const A nouvelle[] = {
        A::Cartes,        A::CartesRetards,     A::CartePagePrinter, A::Registre, A::DetailPagePrinter,
        A::Recapitulatif, A::FicheIndividuelle, A::RegistreInscrits, A::Aucune};
    const A ancienne[] = {A::Cartes,
                          A::CartesRetards,
                          A::CartePagePrinter,
                          A::Registre,
                          A::DetailPagePrinter,
                          A::ResumePagePrinter,
                          A::FicheIndividuelle,
                          A::Aucune,
                          A::Aucune};
    // Goes up to 8, one past the longest list, to show that an index out of range gives Aucune
    // rather than the last report.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ActionImpressionAbsences(TGrilleAbsences::Nouvelle, i), nouvelle[i]) << i;
        EXPECT_EQ(ActionImpressionAbsences(TGrilleAbsences::Ancienne, i), ancienne[i]) << i;
    }
    // -1 is also what a list without a selection commonly returns; it must map to no action.
    EXPECT_EQ(ActionImpressionAbsences(TGrilleAbsences::Nouvelle, -1), A::Aucune);

    // Only a register of the new module leaves the grid and the tree alone.
    for (A a : nouvelle) {
        // Aucune printed nothing, so nothing is refreshed after it, whatever the module.
        const bool attendu = a != A::Aucune;
        EXPECT_EQ(RafraichitApres(a, false), attendu) << int(a);
        EXPECT_EQ(RafraichitApres(a, true), attendu && a != A::Registre) << int(a);
    }
}

// The rows fix the precedence. Without the new module the result is PagePrinter, even with
// variante and primaire both set. With it, the Ancienne grid gives Ancien whatever the other
// flags, and the Nouvelle grid tests variante before primaire, so a primary class in a variant
// school gets Variante.
TEST(ImpressionAbsencesDispatch, RegisterChosenByGridModuleAndFirstClass)
{
    using R = TRegistreChoisi;
    struct Case
    {
        TGrilleAbsences grille;
        bool nouveau, variante, primaire;
        R attendu;
    };
    const auto N = TGrilleAbsences::Nouvelle;
    const auto O = TGrilleAbsences::Ancienne;
    const Case cases[] = {
        {N, false, true, true, R::PagePrinter}, {O, false, false, false, R::PagePrinter},
        {N, true, true, true, R::Variante},     {N, true, false, true, R::Primaire},
        {N, true, false, false, R::General},    {O, true, true, true, R::Ancien},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChoixRegistre(c.grille, c.nouveau, c.variante, c.primaire), c.attendu)
            << int(c.grille) << c.nouveau << c.variante << c.primaire;
}

// A school is a variant one when its number is in the setting's list and the pupil file comes from
// the specialised source; either condition alone gives false.
TEST(ImpressionAbsencesDispatch, VariantSchoolBySettingAndStudentFileSource)
{
    const QString siel = QStringLiteral("Siel (spécialisé)");
    struct Case
    {
        QString liste, fase, source;
        bool attendu;
    };
    // The list accepts both ";" and "," with spaces around the numbers, and the school's own
    // number is trimmed too. Numbers are compared whole, so 1234 does not match 12345, and the
    // source must match in full, so plain "Siel" fails. An empty school number matches nothing.
    const Case cases[] = {
        {QString(), QStringLiteral("1234"), siel, false}, // empty by default: no school
        {QStringLiteral("1234"), QStringLiteral("1234"), siel, true},
        {QStringLiteral("99; 1234,5"), QStringLiteral(" 1234 "), siel, true},
        {QStringLiteral("12345"), QStringLiteral("1234"), siel, false},
        {QStringLiteral("1234"), QStringLiteral("1234"), QStringLiteral("Siel"), false},
        {QStringLiteral("1234"), QString(), siel, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EstEcoleVarianteRegistre(c.liste, c.fase, c.source), c.attendu)
            << c.liste.toStdString() << "|" << c.fase.toStdString() << "|" << c.source.toStdString();
}

// Weekdays take one column each and a weekend shares one. September 2024 has 21 weekdays and five
// weekend columns, the first for Sunday 1st alone: 26 are filled while the count says 25. August
// 2024 ends on a Saturday: 22 weekdays and five weekend columns fill 27 against a count of 26. The
// two functions must therefore not be used in place of each other.
TEST(RegistreColonnes, CountAndFilledColumnsForEveryFirstWeekday)
{
    struct Case
    {
        int annee, mois, compte, remplies;
    };
    // One month for each first weekday and length: a Sunday on the 1st or a
    // Saturday on the last day fills one column more than the count.
    const Case cases[] = {
        {2027, 2, 24, 24}, {2024, 4, 26, 26}, {2024, 1, 27, 27},  {2028, 2, 25, 25},  {2024, 10, 27, 27},
        {2024, 2, 25, 25}, {2024, 8, 26, 27}, {2024, 11, 25, 26}, {2025, 2, 24, 24},  {2025, 11, 25, 25},
        {2025, 3, 26, 26}, {2026, 2, 24, 25}, {2024, 9, 25, 26},  {2024, 12, 26, 27},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CountRegisterColumns(c.annee, c.mois), c.compte) << c.annee << "-" << c.mois;
        EXPECT_EQ(CountFilledRegisterColumns(c.annee, c.mois), c.remplies) << c.annee << "-" << c.mois;
        // The header fills exactly the columns counted for its template.
        const TColonnesRegistre h = FillRegisterColumns(
            nullptr, true, TDateTime::EncodeDate(c.annee, c.mois, 5), TDateTime::EncodeDate(2030, 1, 1));
        // The date passed is the 5th, yet the whole month is laid out, so only its year and month
        // matter here. The current day given, in 2030, is later than the months in the table,
        // which keeps the cut at today out of this comparison.
        EXPECT_EQ(h.Count(), c.remplies) << c.annee << "-" << c.mois;
    }
}

// Columns are numbered from 1, hence the empty first entry in the expected lists. The first line
// holds the weekday, the second the day number, and a weekend shows "W" over "E".
TEST(RegistreColonnes, HeaderOfAMonthBeginningOnSundayAndTodaysCut)
{
    const TDateTime sept = TDateTime::EncodeDate(2024, 9, 1);
    const TColonnesRegistre h = FillRegisterColumns(nullptr, true, sept, TDateTime::EncodeDate(2030, 1, 1));
    // Sunday 1st alone, then Monday 2 to Friday 6, the weekend of 7-8 in one column.
    const QStringList l1{QString(), "W", "Lu", "Ma", "Me", "Je", "Ve", "W", "Lu"};
    const QStringList l2{QString(), "E", "2", "3", "4", "5", "6", "E", "9"};
    for (int k = 1; k < l1.size(); ++k) {
        EXPECT_EQ(h.L1(k), l1.at(k)) << k;
        EXPECT_EQ(h.L2(k), l2.at(k)) << k;
    }
    // Column 26 is the last one filled, one beyond the 25 that CountRegisterColumns gives for this
    // month. A loop bounded by that count would lose Monday 30.
    EXPECT_EQ(h.L1(26), QStringLiteral("Lu"));
    EXPECT_EQ(h.L2(26), QStringLiteral("30"));

    // On Wednesday 11 September the columns stop after that day.
    const TColonnesRegistre cut =
        FillRegisterColumns(nullptr, true, sept, TDateTime::EncodeDateTime(2024, 9, 11, 9, 0, 0));
    // One column for Sunday 1st, five for 2 to 6, one for the weekend of 7-8, then 9, 10 and 11
    // make ten. Today's own column is kept although the time is only nine in the morning.
    EXPECT_EQ(cut.Count(), 10);
    EXPECT_EQ(cut.L2(10), QStringLiteral("11"));
    EXPECT_TRUE(cut.L1(11).isEmpty());
}

// With a pupil's month instead of the header, the first line carries the morning code and the
// second the afternoon code. The month's arrays are indexed by day, the result by column: the two
// agree up to Friday 4, then the weekend of 5-6 takes column 5 and Monday 7 falls in column 6.
TEST(RegistreColonnes, PupilCodesMappedAndNumbersCollectedOnce)
{
    TGrilleMoisAbsences g;
    // October 2024: Tuesday 1st; weekends 5-6, 12-13...
    g.CodeMatin[1] = QStringLiteral("|");
    g.CodeApresMidi[1] = QString();
    g.CodeMatin[2] = QStringLiteral("O");
    g.CodeApresMidi[2] = QStringLiteral("E");
    g.NumeroApresMidi[2] = QStringLiteral("12");
    g.CodeMatin[3] = QStringLiteral("M");
    g.NumeroMatin[3] = QStringLiteral("15");
    g.CodeApresMidi[3] = QStringLiteral("M");
    g.NumeroApresMidi[3] = QStringLiteral("12");
    g.CodeMatin[4] = QStringLiteral("-");
    g.CodeApresMidi[4] = QStringLiteral("-");
    const TColonnesRegistre c =
        FillRegisterColumns(&g, false, TDateTime::EncodeDate(2024, 10, 1), TDateTime::EncodeDate(2030, 1, 1));
    // "|" becomes "." in the morning, the letter "O" becomes the digit "0", and an empty code
    // becomes "/", as for the afternoon of the 1st and for Monday 7, which was left unset. "E",
    // "M" and "-" pass through unchanged. The weekend shows "*" over an empty cell.
    const QStringList l1{QString(), ".", "0", "M", "-", "*", "/"};
    const QStringList l2{QString(), "/", "E", "M", "-", "", "/"};
    for (int k = 1; k < l1.size(); ++k) {
        EXPECT_EQ(c.L1(k), l1.at(k)) << k;
        EXPECT_EQ(c.L2(k), l2.at(k)) << k;
    }
    // Number 12 is given on the afternoons of the 2nd and the 3rd but appears once. Each number is
    // preceded by a space, so the text starts with one.
    EXPECT_EQ(c.Observation, QStringLiteral(" 12 15"));
    EXPECT_EQ(c.Count(), 27);
}

// Adds nothing to its base; it gives the database tests below a suite name of their own.
class ImpressionAbsencesDb : public AbsencesMoisDb
{
};

// Unknown keys are passed over without ending the reading, whereas an empty key ends it. For
// pupils, a non-zero identifier takes precedence over the class keys, and 0 means that the classes
// are read.
TEST_F(ImpressionAbsencesDb, SelectionSkipsWhatMatchesNothing)
{
    auto ecole = LoadYear();
    TContexteImpressionAbsences ctx;
    ctx.Ecole = ecole.get();
    TClasse *c0 = ecole->GetClasse(0);
    TClasse *c1 = ecole->GetClasse(1);
    ASSERT_TRUE(c0 && c1);
    // Starts with another entry to show that the call replaces the content of the list. The result
    // follows the order of the keys, c1 before c0, not the order of the school.
    QList<TClasse *> classes{ecole->GetClasse(5)};
    CollectSelectedClasses(*ecole, classes, {c1->CleClasse, QStringLiteral("ZZ inconnue"), c0->CleClasse});
    EXPECT_EQ(classes, (QList<TClasse *>{c1, c0}));
    // The list ends at its first empty key.
    CollectSelectedClasses(*ecole, classes, {c0->CleClasse, QString(), c1->CleClasse});
    EXPECT_EQ(classes, (QList<TClasse *>{c0}));

    QList<TEleve *> eleves;
    CollectSelectedStudents(ctx, eleves, 999999, {c0->CleClasse});
    EXPECT_TRUE(eleves.isEmpty()) << "an unknown pupil is skipped, the classes not read";
    const int id = school.studentIds.first();
    CollectSelectedStudents(ctx, eleves, id, {c0->CleClasse});
    ASSERT_EQ(eleves.size(), 1);
    EXPECT_EQ(eleves.first()->ELEVE_ID, id);

    // Pupils who left only with the main window's option.
    ASSERT_FALSE(school.leftIds.isEmpty());
    TEleve *sorti = ecole->GetEleveById(school.leftIds.first());
    ASSERT_TRUE(sorti && sorti->Classe);
    for (bool afficher : {false, true}) {
        ctx.AfficherSortis = afficher;
        // Emptied by the test itself, so that the size checked below counts a single pass.
        eleves.clear();
        CollectSelectedStudents(ctx, eleves, 0, {QStringLiteral("ZZ"), sorti->Classe->CleClasse});
        // Counted from the class itself: everyone when pupils who left are shown, otherwise those
        // without FlgSortie. The unknown key "ZZ" placed first must add nobody.
        int attendus = 0;
        for (int i = 0; i < sorti->Classe->NbEleves(); ++i)
            attendus += afficher || !sorti->Classe->GetEleve(i)->FlgSortie;
        EXPECT_EQ(eleves.size(), attendus);
        EXPECT_EQ(eleves.contains(sorti), afficher);
    }
}

// A pupil's register may be released after printing unless the grid still relies on it: pupils of
// the grid's class keep theirs, and so does the grid's own pupil even when he belongs to another
// class. A null pupil gives false, so a caller gets no permission to release through a null
// pointer.
TEST_F(ImpressionAbsencesDb, RegistersReleasedUnlessTheGridStillShowsThem)
{
    auto ecole = LoadYear();
    TClasse *classe = ecole->GetClasse(0);
    TClasse *autre = ecole->GetClasse(1);
    ASSERT_TRUE(classe && autre && classe->NbEleves() > 0 && autre->NbEleves() > 1);
    TContexteImpressionAbsences ctx;
    ctx.Ecole = ecole.get();
    ctx.ClasseGrille = classe;
    ctx.EleveGrille = autre->GetEleve(0);
    EXPECT_FALSE(ctx.LibereAbsences(classe->GetEleve(0)));
    EXPECT_FALSE(ctx.LibereAbsences(autre->GetEleve(0)));
    EXPECT_TRUE(ctx.LibereAbsences(autre->GetEleve(1)));
    EXPECT_FALSE(ctx.LibereAbsences(nullptr));
}

// The day has eight periods, 1 to 5 in the morning and 6 to 8 in the afternoon. The four days mix
// partial and full half-days with different justifications, so that each mode selects different
// marks from the same register.
TEST_F(ImpressionAbsencesDb, PeriodsOfACardDayAndTheSheetsDayCodes)
{
    auto ecole = LoadYear();
    const int id = school.studentIds.at(1);
    TEleve *e = ecole->GetEleveById(id);
    ASSERT_TRUE(e);
    const TDateTime lundi = Day(2024, 11, 4), mardi = Day(2024, 11, 5), mercredi = Day(2024, 11, 6),
                    jeudi = Day(2024, 11, 7);
    // Monday: periods 1, 3 unjustified, 6-8 under the medical certificate.
    AddPeriods(id, lundi, {1, 3}, kAbsent);
    const int certificat = AddJustification(medical, 7);
    AddPeriods(id, lundi, {6, 7, 8}, kAbsent, certificat);
    // Tuesday: the whole morning unjustified and period 7; late at period 2 on Wednesday, excused at 3.
    AddPeriods(id, mardi, {1, 2, 3, 4, 5, 7}, kAbsent);
    AddPeriods(id, mercredi, {2}, kRetard);
    AddPeriods(id, mercredi, {3}, kRetard, AddJustification(excuse));
    // Thursday: everything, under the parents' note.
    AddPeriods(id, jeudi, {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, AddJustification(excuse, 3));
    // Done after the marks are added and before the references below are taken: a new register is
    // then filled by ExtendRange, and abs and r stay bound to it for the rest of the test.
    e->ReleaseAbsences();
    TAbsences &abs = *e->GetAbsences();
    abs.ExtendRange(lundi, jeudi);
    const TReglesAbsences &r = abs.Regles();

    struct Case
    {
        TDateTime jour;
        // Which absences are kept: 0 the unjustified ones, 1 those under the medical certificate,
        // 2 those under the parents' note.
        int mode;
        QList<int> periodes;
        bool matin, apresMidi, journee;
        QString texteMatin, texteApresMidi;
    };
    // A half-day missed in full is reported by its flag and its periods leave the set. Tuesday in
    // mode 0 has periods 1 to 5 and 7: the morning flag is set and only 7 remains. Thursday in
    // mode 2 covers both halves, so all three flags are set and the set is empty; in mode 0 the
    // same day gives nothing, being entirely justified.
    const Case cases[] = {
        {lundi, 0, {1, 3}, false, false, false, "1re heure, 3e heure", ""},
        {lundi, 1, {}, false, true, false, "", ""},
        {lundi, 2, {}, false, false, false, "", ""},
        {mardi, 0, {7}, true, false, false, "", "7e heure"},
        {jeudi, 2, {}, true, true, true, "", ""},
        {jeudi, 0, {}, false, false, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(FormatDateShort(c.jour)).arg(c.mode).toStdString());
        const TPeriodesAbsentes p = GetAbsentPeriodSet(abs, c.mode, c.jour);
        QList<int> periodes(p.Periodes.begin(), p.Periodes.end());
        // Sorted because a set gives no order to rely on.
        std::sort(periodes.begin(), periodes.end());
        EXPECT_EQ(periodes, c.periodes);
        EXPECT_EQ(p.MatinComplet, c.matin);
        EXPECT_EQ(p.ApresMidiComplet, c.apresMidi);
        EXPECT_EQ(p.JourneeComplete, c.journee);
        // The second argument chooses the part of the day: 1 keeps the morning periods, 2 the
        // afternoon ones, and 3, used after the loop, keeps both.
        EXPECT_EQ(FormatPeriodSet(p.Periodes, 1, r), c.texteMatin);
        EXPECT_EQ(FormatPeriodSet(p.Periodes, 2, r), c.texteApresMidi);
    }
    EXPECT_EQ(FormatPeriodSet({1, 3, 7}, 3, r), QStringLiteral("1re heure, 3e heure, 7e heure"));
    // The late mark at period 3 is excused and stays out of the set. Monday, checked next, has
    // absences but no late mark, so its set is empty.
    EXPECT_EQ(GetLatePeriodSet(abs, mercredi), QSet<int>{2});
    EXPECT_TRUE(GetLatePeriodSet(abs, lundi).isEmpty());

    const TCodesJour l = GetDayCodes(abs, lundi);
    EXPECT_TRUE(l.Trouve);
    // Slot i holds period i + 1: "O" for an unjustified absence, "M" for one under the medical
    // certificate, "-" for a period without a mark. The last three slots lie beyond the eighth
    // period and stay empty.
    const QStringList attendus{"O", "-", "O", "-", "-", "M", "M", "M", "", "", ""};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(l.Codes[size_t(i)], attendus.at(i)) << i;
    const TCodesJour m = GetDayCodes(abs, mercredi);
    EXPECT_EQ(m.Codes[1], QStringLiteral("R"));
    // The justification's code replaces the "R" of a late mark once it is excused.
    EXPECT_EQ(m.Codes[2], QStringLiteral("E"));
    // Friday 8 is past the range loaded above, and no day is found for it.
    EXPECT_FALSE(GetDayCodes(abs, Day(2024, 11, 8)).Trouve);
}

// The order is enrolment date, then last name, then first name. Giving three pupils a later date
// must send them to the end of the list, whatever their names.
TEST_F(ImpressionAbsencesDb, EnrolledPupilsByEnrolmentThenName)
{
    auto ecole = LoadYear();
    TClasse *classe = nullptr;
    for (int c = 0; c < ecole->NbClasses() && !classe; ++c)
        if (ecole->GetClasse(c)->NbEleves() >= 3)
            classe = ecole->GetClasse(c);
    ASSERT_TRUE(classe);
    // Three pupils enrolled the same later day, the others earlier.
    QList<TEleve *> meme;
    for (int i = 0; i < 3; ++i)
        meme << classe->GetEleve(i);
    // The dates are changed in the database after the school year was loaded, and the list must
    // follow the new ones. One query serves the whole loop, with its three parameters set again
    // before each execution.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = :dDate WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee"));
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TEleve *e = classe->GetEleve(i);
        q.ParamByName(QStringLiteral("dDate"))
            .SetAsDateTime(meme.contains(e) ? Day(2024, 10, 3) : Day(2024, 9, 1));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e->ELEVE_ID);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
    }
    const QList<TEleve *> liste = ElevesClasseParInscription(*ecole, classe->ClasseCode, classe->SousClasse);
    ASSERT_GE(liste.size(), classe->NbEleves());
    // Holds the last three entries, which must be the three pupils enrolled on 3 October; their
    // order among themselves is checked by the loop below.
    const QList<TEleve *> fin = liste.mid(liste.size() - 3);
    for (TEleve *e : meme)
        EXPECT_TRUE(fin.contains(e)) << e->GetNomPrenom().toStdString();
    for (int i = 1; i < liste.size(); ++i) {
        // Neighbours are compared by name only when both are inside, or both outside, the group of
        // three. At the boundary the date decides, and the names may go either way.
        const bool memeGroupe = fin.contains(liste.at(i)) == fin.contains(liste.at(i - 1));
        if (!memeGroupe)
            continue;
        // Uses the locale's comparison without regard to case, since plain code order would
        // misplace accented names. First names count only when last names are equal, and two
        // pupils with identical names are accepted in either order.
        const int n = CompareTextLocale(liste.at(i - 1)->NOM, liste.at(i)->NOM, Qt::CaseInsensitive);
        EXPECT_TRUE(n < 0 || (n == 0 && CompareTextLocale(liste.at(i - 1)->PRENOM, liste.at(i)->PRENOM,
                                                          Qt::CaseInsensitive) <= 0))
            << liste.at(i - 1)->GetNomPrenom().toStdString() << " / "
            << liste.at(i)->GetNomPrenom().toStdString();
    }
    // An unknown class code gives an empty list, not the pupils of the whole school.
    EXPECT_TRUE(ElevesClasseParInscription(*ecole, QStringLiteral("ZZ"), QString()).isEmpty());
}

} // namespace
