// The population chart's bars over the database's years and the attendance
// checker's two tabs.

#include "statistics/PopulationVerificateur.h"

#include "core/base/DateRoutines.h"
#include "statistics/tests/StatistiquesFixture.h"

namespace pe = PopulationEcole;
namespace vp = VerificateurPresences;

namespace {

using Population = StatistiquesDb;

} // namespace

// Up to ten years the axis maximum stays at 10; beyond that it is the number of years less one, so
// 11 years still give 10 and 14 give 13. The width drops from 65 to 30 at the same threshold, and
// in both layouts the second offset is 15 more than the first.
TEST(PopulationMiseEnPage, TheBottomAxisHoldsTenYearsThenEveryYear)
{
    const struct
    {
        int annees, max, largeur, decalageR, decalageS;
    } cas[] = {
        {1, 10, 65, 35, 50},
        {10, 10, 65, 35, 50},
        {11, 10, 30, 0, 15},
        {14, 13, 30, 0, 15},
    };
    for (const auto &c : cas) {
        const pe::TMiseEnPage m = pe::MiseEnPage(c.annees);
        EXPECT_EQ(m.MaxAxeBas, c.max) << c.annees;
        EXPECT_EQ(m.Largeur, c.largeur) << c.annees;
        EXPECT_EQ(m.DecalageReguliers, c.decalageR) << c.annees;
        EXPECT_EQ(m.DecalageRadies, c.decalageS) << c.annees;
    }
}

TEST_F(Population, OneYearGivesOnePairOfBars)
{
    auto ecole = Annee();
    const int reguliers = ecole->GetNbElevesPresentsSecondaire(),
              radies = ecole->GetNbElevesSortisSecondaire();
    // A year without leavers would let the Radies comparison below pass on two zeros.
    ASSERT_GT(radies, 0);
    const QList<pe::TBarres> barres = pe::Barres(*ecole, 2024);
    ASSERT_EQ(barres.size(), 1);
    EXPECT_EQ(barres[0].Annee, 2024);
    EXPECT_EQ(barres[0].Libelle, QStringLiteral("      2024"));
    EXPECT_EQ(barres[0].Reguliers, reguliers);
    EXPECT_EQ(barres[0].Radies, radies);
}

// Five pupils still present in 2024 are moved to earlier years, which turns one year into three
// bars. The 2024 counts are taken before the move: the regular pupils lose exactly those five, the
// leavers lose none.
TEST_F(Population, EachYearOfTheStudiesGetsItsSecondaryPupilsStillThereAndGone)
{
    auto ecole = Annee();
    QList<int> secondaires, fondamentaux;
    for (int id : Presents(*ecole, QString()))
        (ecole->GetEleveById(id)->IsClasseFondamental() ? fondamentaux : secondaires) << id;
    ASSERT_GE(secondaires.size(), 5);
    ASSERT_FALSE(fondamentaux.isEmpty());
    const int reguliers2024 = ecole->GetNbElevesPresentsSecondaire() - 5;
    const int radies2024 = ecole->GetNbElevesSortisSecondaire();
    ecole.reset();
    // Matches on the pupil alone, so every ETUDES row of that pupil changes year and none remains
    // to be counted in 2024.
    auto versAnnee = [](int eleve, int annee) {
        Sql(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = :iAnnee WHERE ELEVE_ID = :iEleve"),
            {{"iAnnee", annee}, {"iEleve", eleve}});
    };
    // 2021: two pupils, one of whom left; a primary pupil, not counted.
    // 2022: three pupils.
    versAnnee(secondaires[0], 2021);
    versAnnee(secondaires[1], 2021);
    // 1 March 2022 falls in the school year that began in 2021, so this pupil becomes a leaver of
    // 2021: one regular, one gone.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ELEVE_ID = :iEleve"),
        {{"dSortie", QDate(2022, 3, 1)}, {"iEleve", secondaires[1]}});
    versAnnee(fondamentaux[0], 2021);
    for (int k : {2, 3, 4})
        versAnnee(secondaires[k], 2022);

    // 2023 holds no studies and gets no entry: the list has the years found, in ascending order,
    // without filling gaps.
    EXPECT_EQ(pe::AnneesPresentes(), (QList<int>{2021, 2022, 2024}));
    auto courante = Annee();
    QList<int> vues;
    const QList<pe::TBarres> barres =
        pe::Barres(*courante, 2024, [&](const pe::TBarres &b) { vues << b.Annee; });
    EXPECT_EQ(vues, (QList<int>{2021, 2022, 2024}));
    ASSERT_EQ(barres.size(), 3);
    const struct
    {
        int annee, reguliers, radies;
    } attendus[] = {{2021, 1, 1}, {2022, 3, 0}, {2024, reguliers2024, radies2024}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(barres[i].Annee, attendus[i].annee);
        EXPECT_EQ(barres[i].Libelle, QStringLiteral("      %1").arg(attendus[i].annee));
        EXPECT_EQ(barres[i].Reguliers, attendus[i].reguliers) << attendus[i].annee;
        EXPECT_EQ(barres[i].Radies, attendus[i].radies) << attendus[i].annee;
    }
}

TEST(VerificateurJours, SchoolDaysSkipWeekendsWithinTheCalendarSpan)
{
    auto j = [](int a, int m, int d) { return TDateTime::EncodeDate(a, m, d); };
    const struct
    {
        // etendue counts calendar days from depart, its end included: 30 August plus 6 is 5
        // September, the last day returned. With 29, the first case spans 20 weekdays, yet the
        // list stops at 15. A negative sens walks back in time, so the first element is then the
        // latest date.
        const char *nom;
        TDateTime depart;
        int sens, etendue;
        int nombre;
        TDateTime premier, dernier;
    } cas[] = {
        {"from a Saturday", j(2025, 8, 30), 1, 29, 15, j(2025, 9, 1), j(2025, 9, 19)},
        {"from a Monday", j(2024, 8, 26), 1, 29, 15, j(2024, 8, 26), j(2024, 9, 13)},
        {"backwards from a Sunday", j(2025, 7, 6), -1, 29, 15, j(2025, 7, 4), j(2025, 6, 16)},
        {"a week only", j(2025, 8, 30), 1, 6, 5, j(2025, 9, 1), j(2025, 9, 5)},
    };
    for (const auto &c : cas) {
        const QList<TDateTime> jours = vp::JoursOuvrables(c.depart, c.sens, c.etendue);
        ASSERT_EQ(jours.size(), c.nombre) << c.nom;
        EXPECT_EQ(jours.first(), c.premier) << c.nom;
        EXPECT_EQ(jours.last(), c.dernier) << c.nom;
        for (TDateTime d : jours)
            EXPECT_FALSE(IsWeekend(d)) << c.nom;
    }
}

namespace {

// Levels the school year so that each day expects the same n pupils: all 2024 enrolments start on
// the first day and no exit date is left. The tests then add their own enrolments, exits and
// absences, and load the school with Annee() after those changes.
class Verificateur : public StatistiquesDb
{
protected:
    Verificateur()
    {
        medical = Modele(QStringLiteral("Certificat médical"), 0, QStringLiteral("M"));
        auto ecole = Annee();
        eleves = Presents(*ecole, QString());
        debut = ecole->GetDateDebutAnnee();
        fin = ecole->GetDateFinAnnee();
        Sql(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = :dDebut, DATE_SORTIE = NULL WHERE "
                           "ANNEE_SCOLAIRE = 2024"),
            {{"dDebut", debut.ToDate()}});
        n = FirstValue(
                QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024"))
                .toInt();
    }
    int medical = 0, n = 0;
    QList<int> eleves;
    TDateTime debut, fin;
};

} // namespace

TEST_F(Verificateur, TheFirstTabHoldsTheFirstFifteenSchoolDaysWithTheirCounts)
{
    ASSERT_EQ(IsoDayOfWeek(debut), 1);
    const QList<TDateTime> jours = vp::JoursOuvrables(debut, 1);
    // A pupil enrolled on the sixth school day, another gone on the eighth.
    Sql(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = :dJour WHERE ELEVE_ID = :iEleve"),
        {{"dJour", jours[5].ToDate()}, {"iEleve", eleves[0]}});
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dJour WHERE ELEVE_ID = :iEleve"),
        {{"dJour", jours[7].ToDate()}, {"iEleve", eleves[1]}});
    // One justified and one unjustified absence on row 2, another unjustified on row 14. Three
    // periods of the same pupil must add one to the day's count, not three.
    Periodes(eleves[2], jours[2], {1, 2, 3, 4, 5}, 1, Justificatif(medical));
    Periodes(eleves[3], jours[2], {6, 7, 8}, 1);
    Periodes(eleves[3], jours[14], {1, 2, 3, 4, 5}, 1);

    auto ecole = Annee();
    const vp::TOnglet onglet = vp::OngletDebut(*ecole);
    for (int r = 0; r < vp::kJours; ++r) {
        ASSERT_TRUE(onglet[r].has_value()) << r;
        const vp::TLigneJour &l = *onglet[r];
        EXPECT_EQ(l.Jour, jours[r]);
        // The enrolment day counts and the exit day does not: n - 1 for rows 0 to 4, n for rows 5
        // and 6, n - 1 again from row 7.
        EXPECT_EQ(l.Attendus, r < 5 ? n - 1 : r < 7 ? n : n - 1) << r;
        // This local medical is an expected count and hides the fixture's medical, the value
        // passed to Justificatif.
        const int medical = r == 2 ? 1 : 0, injustifies = r == 2 || r == 14 ? 1 : 0;
        EXPECT_EQ(std::tuple(l.Medical, l.Justifies, l.NonJustifies),
                  std::tuple(medical, 0, r == 2 ? 1 : injustifies))
            << r;
    }
    EXPECT_EQ(onglet[2]->Cellules(),
              (QStringList{jours[2].ToDate().toString(QStringLiteral("dd/MM/yyyy")), QString::number(n - 1),
                           QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(onglet[0]->Cellules().first(), QStringLiteral("26/08/2024"));
    EXPECT_EQ(vp::EnTetes().size(), 5);
    EXPECT_EQ(vp::LibelleAnnee(*ecole),
              QStringLiteral("Année Scolaire ") + ecole->GetLibelleAnneeScolaireCourt());
}

TEST_F(Verificateur, TheSecondTabEndsWithTheLastSchoolDayAtTheBottom)
{
    // Walking back from the end puts the last school day at index 0, while the tab reads downwards
    // in time: row r holds jours[14 - r].
    const QList<TDateTime> jours = vp::JoursOuvrables(fin, -1);
    ASSERT_EQ(jours.size(), vp::kJours);
    Periodes(eleves[0], jours[0], {1, 2, 3, 4, 5}, 1, Justificatif(medical));
    auto ecole = Annee();
    const vp::TOnglet onglet = vp::OngletFin(*ecole);
    for (int r = 0; r < vp::kJours; ++r) {
        ASSERT_TRUE(onglet[r].has_value()) << r;
        EXPECT_EQ(onglet[r]->Jour, jours[vp::kJours - 1 - r]) << r;
        EXPECT_EQ(onglet[r]->Attendus, n) << r;
    }
    EXPECT_LT(onglet[0]->Jour, onglet[14]->Jour);
    EXPECT_EQ(onglet[14]->Medical, 1);
    EXPECT_EQ(onglet[13]->Medical, 0);
}

TEST_F(Verificateur, MissingDaysLeaveTheirRowsEmptyOnEitherTab)
{
    auto ecole = Annee();
    const QList<TDateTime> semaine = vp::JoursOuvrables(debut, 1, 6);
    ASSERT_EQ(semaine.size(), 5);
    // The last argument reverses the filling: day i goes to row i with false and to row 14 - i
    // with true. The dates are not sorted again, hence semaine[0] at the very bottom and
    // semaine[4] on row 10.
    const vp::TOnglet haut = vp::Remplit(*ecole, semaine, false);
    const vp::TOnglet bas = vp::Remplit(*ecole, semaine, true);
    for (int r = 0; r < vp::kJours; ++r) {
        EXPECT_EQ(haut[r].has_value(), r < 5) << r;
        EXPECT_EQ(bas[r].has_value(), r >= 10) << r;
    }
    EXPECT_EQ(haut[0]->Jour, semaine[0]);
    EXPECT_EQ(bas[14]->Jour, semaine[0]);
    EXPECT_EQ(bas[10]->Jour, semaine[4]);
}

// The same day gets an unjustified absence in the archive table and a certified one in ABSENCES. A
// result of 0, 0, 1 shows that only the archive was read; with ABSENCES included the medical count
// would be 1.
TEST_F(Verificateur, APastYearsTabReadsTheArchivedAbsences)
{
    const QList<TDateTime> jours = vp::JoursOuvrables(debut, 1);
    Periodes(eleves[0], jours[1], {1, 2, 3, 4, 5}, 1, 0, "ARCHIVES_ABSENCES");
    Periodes(eleves[1], jours[1], {1, 2, 3, 4, 5}, 1, Justificatif(medical), "ABSENCES");
    auto passee = Annee(true);
    const vp::TOnglet onglet = vp::OngletDebut(*passee);
    ASSERT_TRUE(onglet[1].has_value());
    EXPECT_EQ(std::tuple(onglet[1]->Medical, onglet[1]->Justifies, onglet[1]->NonJustifies),
              std::tuple(0, 0, 1));
    EXPECT_EQ(onglet[1]->Attendus, n);
}
