// The late-arrivals list of a year: detail and totals under one rule of
// validity, the step rule and its facts, the n-th day, the periods refused.
#include "absences/Retards.h"
#include "absences/tests/AbsencesFixture.h"

#include <algorithm>

namespace {

// Checks the late-arrival list, its totals, the yearly counts and the step rule against rows
// inserted for the purpose. The fixture loads the year first; Late and Fact then write straight to
// the tables, so the tests depend on the functions under test reading those rows afterwards. Dus
// asks the loaded year which pupils have reached a step that no fact covers yet. Several tests put
// the same rows through the detail list, the totals and the counters, which have to agree on what
// is unjustified. The last test needs no database and checks the texts and the step arithmetic.
class RetardsDb : public AbsencesDb
{
protected:
    RetardsDb()
    {
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        ecole = LoadYear();
    }

    static TDateTime Oct(int d) { return Day(2024, 10, d); }

    // A late period with its justification shorthand (see ModelOf; -5 a lost one).
    void Late(int eleve, TDateTime day, int period, int code = 0)
    {
        // Three outcomes: code 0 keeps justification 0, meaning none; -5 points at id 999999, for
        // which no justification is created here; another code creates a justification of the
        // matching model.
        int justif = 0;
        if (code == -5)
            justif = 999999;
        else if (code != 0)
            justif = AddJustification(ModelOf(code));
        AddPeriods(eleve, day, {period}, kRetard, justif);
    }

    void Fact(int eleve, TDateTime day, int niveau)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, NIVEAU_RETARD) "
                           "VALUES (:iId, :iEleve, :dJour, :iNiveau)"));
        // Incremented before use, so the first fact gets id 1001 and several facts in one test do
        // not collide. GoogleTest builds a new fixture for each test, which restarts the count.
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++faits);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        // Level 0 is stored as NULL, which is how a test writes a fact that carries no
        // late-arrival level.
        if (niveau)
            q.ParamByName(QStringLiteral("iNiveau")).SetAsInteger(niveau);
        else
            q.ParamByName(QStringLiteral("iNiveau")).Clear();
        q.ExecSQL();
    }

    // Returns the pupils due for step size n as ids, in the order the year lists them, so tests
    // can compare plain lists. It also checks on the way that the returned count matches the list.
    QList<int> Dus(int n)
    {
        QList<TEleve *> liste;
        const int count = ecole->GetElevesNiveauRetard(liste, n);
        EXPECT_EQ(count, liste.size());
        QList<int> ids;
        for (TEleve *e : liste)
            ids << e->ELEVE_ID;
        return ids;
    }

    int a = 0, b = 0, faits = 1000;
    std::unique_ptr<TEcole> ecole;
};

} // namespace

TEST_F(RetardsDb, EveryViewCountsAJustificationOfAnInvalidModelAsUnjustified)
{
    const struct
    {
        int code;
        bool justifie;
    } cas[] = {{0, false}, {-1, true}, {-2, true}, {-3, false}, {-4, true}, {-5, false}};
    int day = 1;
    // One late period a day, so case i sits on October i + 1; the checks below rely on that to
    // match rows with cases.
    for (const auto &c : cas)
        Late(a, Oct(day++), 1, c.code);
    TRetard retard(ecole.get());
    const std::vector<TLigneRetard> *lignes = retard.GetListeRetards(Oct(1), Oct(31));
    ASSERT_NE(lignes, nullptr);
    // Stops the test here if the sizes differ, since the loop below indexes the rows by case.
    ASSERT_EQ(lignes->size(), std::size(cas));
    int injustifies = 0;
    for (size_t i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(std::to_string(cas[i].code));
        EXPECT_EQ(lignes->at(i).Date, Oct(int(i) + 1));
        EXPECT_EQ(lignes->at(i).Justifie, cas[i].justifie);
        // Adds up to 3, from codes 0, -3 and -5 on October 1, 4 and 6. The totals, the yearly
        // count and the register's counter must all give this same number.
        injustifies += cas[i].justifie ? 0 : 1;
    }
    std::vector<TTotalRetard> totaux;
    ASSERT_EQ(retard.GetTotauxInjustifies(totaux, Oct(1), Oct(31)), 1);
    EXPECT_EQ(totaux.at(0).Nombre, injustifies);
    EXPECT_EQ(totaux.at(0).Eleve->ELEVE_ID, a);
    TEleve *eleve = ecole->GetEleveById(a);
    EXPECT_EQ(CountRetardsInjustifiesAnnee(*eleve), injustifies);
    // The register's own counter holds the same rule.
    EXPECT_EQ(eleve->GetAbsences()->CountUnjustifiedLateArrivals(Oct(1), Oct(31)), injustifies);
    EXPECT_EQ(Dus(3), QList<int>{a});
    // The unjustified days are October 1, 4 and 6, so the third is reached on the 6th. There is no
    // fourth, and the answer is then a zero date.
    EXPECT_EQ(JourRetardInjustifieAtteint(a, 3, ecole->GetDateDebutAnnee()), Oct(6));
    EXPECT_TRUE(JourRetardInjustifieAtteint(a, 4, ecole->GetDateDebutAnnee()).IsZero());
}

TEST_F(RetardsDb, DetailRowsComeInDayArrivalPeriodOrderWithThePupilsData)
{
    // Rows go in out of order on purpose: b on the 2nd, a on the 2nd, then a on the 1st. The
    // expected list can then come only from sorting.
    Late(b, Oct(2), 3);
    AddPeriods(a, Oct(2), {1}, kRetard);
    {
        TQueryInternal q;
        // The statement names no day, so it has to run while b has just the one late period added
        // above.
        q.SQL().Add(QStringLiteral("UPDATE ABSENCES SET HEURE_RETARD = :dHeure WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("dHeure")).SetAsDateTime(TDateTime::EncodeTime(8, 20, 0, 0));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(b);
        q.ExecSQL();
    }
    Late(a, Oct(1), 5);
    AddPeriods(a, Oct(3), {2}, kAbsent); // an absence is no late arrival
    Late(999999, Oct(1), 1);             // a pupil the year does not know
    TRetard retard(ecole.get());
    const auto *lignes = retard.GetListeRetards(Oct(1), Oct(3));
    ASSERT_NE(lignes, nullptr);
    QStringList vus;
    // Turns each row into id/day/period/time, with nothing after the last slash when there is no
    // arrival time. One list comparison then checks content, order and the absence of the two
    // foreign rows.
    for (const TLigneRetard &l : *lignes)
        vus << QString::number(l.EleveId) + QLatin1Char('/') +
                   l.Date.ToDate().toString(QStringLiteral("dd")) + QLatin1Char('/') +
                   QString::number(l.Periode) + QLatin1Char('/') +
                   (l.HeureRetard.IsZero() ? QString()
                                           : l.HeureRetard.ToTime().toString(QStringLiteral("hh:mm")));
    const QString sa = QString::number(a), sb = QString::number(b);
    EXPECT_EQ(vus, (QStringList{sa + QStringLiteral("/01/5/"), sa + QStringLiteral("/02/1/"),
                                sb + QStringLiteral("/02/3/08:20")}));
    TEleve *eb = ecole->GetEleveById(b);
    // The last row is b's, the one with the 08:20 arrival; its texts must match those of the pupil
    // in the loaded year.
    EXPECT_EQ(lignes->back().Nom, eb->GetNomMajuscule());
    EXPECT_EQ(lignes->back().Prenom, eb->PRENOM);
    EXPECT_EQ(lignes->back().Classe, eb->Classe->GetLibelle());
    EXPECT_EQ(lignes->back().TelResp1, eb->GetAdresse().TEL_DOMICILE);
    EXPECT_EQ(lignes->back().TelResp2, eb->GetAdresse().RESPONSABLE2_TELEPHONE1);
}

TEST_F(RetardsDb, FiltersHideRowsButNotTheCountsAndNameThePrintedTitle)
{
    // One unjustified for a, one justified for a, and one for b whose model is invalid and so
    // counts as unjustified. That gives the 1 and 2 expected in every case below, whatever is
    // hidden.
    Late(a, Oct(1), 1);
    Late(a, Oct(2), 1, -2);
    Late(b, Oct(3), 1, -3);
    // A pupil who left is neither listed nor counted.
    const int sorti = school.studentIds.at(2);
    Late(sorti, Oct(3), 2);
    // The flag is set on the loaded pupil and not in the table, so leaving him out depends on the
    // year object held in memory.
    ecole->GetEleveById(sorti)->FlgSortie = true;
    TRetard retard(ecole.get());
    // Of three rows, hiding the justified leaves 2, hiding the unjustified leaves 1, and hiding
    // both leaves none. With both hidden the title is still the one for unjustified late arrivals.
    const struct
    {
        bool cacheJ, cacheI;
        size_t lignes;
        const char *titre;
    } cas[] = {{false, false, 3, "Liste des retards"},
               {true, false, 2, "Liste des retards injustifiés"},
               {false, true, 1, "Liste des retards justifiés"},
               {true, true, 0, "Liste des retards injustifiés"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.titre);
        const TDetailRetards d = ChargeDetailRetards(retard, Oct(1), Oct(31), c.cacheJ, c.cacheI);
        EXPECT_TRUE(d.Valide);
        EXPECT_EQ(d.Lignes.size(), c.lignes);
        EXPECT_EQ(d.Justifies, 1);
        EXPECT_EQ(d.Injustifies, 2);
        EXPECT_EQ(TitreListeRetards(false, c.cacheJ, c.cacheI), QString::fromUtf8(c.titre));
    }
    EXPECT_EQ(TitreListeRetards(true, true, false), QStringLiteral("Total des retards injustifiés"));
    const std::vector<TTotalRetard> totaux = ChargeTotalRetards(retard, Oct(1), Oct(31));
    // Two pupils with one each: a's justified late of October 2 does not enter his total.
    ASSERT_EQ(totaux.size(), 2u);
    for (const TTotalRetard &t : totaux)
        EXPECT_EQ(t.Nombre, 1);
}

TEST_F(RetardsDb, APeriodLeavingTheDisplayedYearGivesNothing)
{
    Late(a, Day(2024, 6, 3), 1);
    Late(a, Oct(1), 1);
    TRetard retard(ecole.get());
    // A period that merely overlaps the year is refused whole, not cut to fit: June 1 to October
    // 31 gives nothing although the late of October 1 lies inside it. The year's first day is
    // accepted as a start.
    const struct
    {
        TDateTime from, to;
        bool lu;
    } cas[] = {{Day(2024, 6, 1), Day(2024, 6, 30), false},
               {Day(2024, 6, 1), Oct(31), false},
               {Oct(1), Day(2025, 9, 30), false},
               {ecole->GetDateDebutAnnee(), Oct(1), true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.from.ToDate().toString().toStdString());
        EXPECT_EQ(retard.GetListeRetards(c.from, c.to) != nullptr, c.lu);
        // Starts with a dummy entry so that a refused period must empty the list; leaving it alone
        // would give size 1 and fail.
        std::vector<TTotalRetard> totaux{{5, nullptr}};
        EXPECT_EQ(retard.GetTotauxInjustifies(totaux, c.from, c.to), c.lu ? 1 : 0);
        EXPECT_EQ(totaux.size(), c.lu ? 1u : 0u);
        EXPECT_EQ(ChargeDetailRetards(retard, c.from, c.to, false, false).Valide, c.lu);
    }
}

TEST_F(RetardsDb, StepsFollowTheLevelsOfTheFactsOfTheYear)
{
    const TDateTime premier = ecole->GetDateDebutAnnee();
    // The year's first day counts; the day before does not.
    Late(a, premier, 1);
    Late(a, premier - 1, 1);
    for (int d = 1; d <= 4; ++d)
        Late(a, Oct(d), 1);
    Late(a, Oct(7), 1, -3); // invalid: unjustified
    Late(a, Oct(8), 1, -2); // valid: not counted
    Late(b, Oct(1), 1);
    Late(b, Oct(1), 2);
    // 6 unjustified for a: step 2 of N=3, step 1 of N=5, none of N=7.
    EXPECT_TRUE(Dus(0).isEmpty());
    EXPECT_EQ(Dus(3), QList<int>{a});
    // The step is the count divided by N, rounded down: a has 6 / 2 = 3 and b has 2 / 2 = 1, so
    // both are due. With N = 7, 6 / 7 gives 0 and nobody is.
    EXPECT_EQ(Dus(2), (QList<int>{a, b}));
    EXPECT_TRUE(Dus(7).isEmpty());

    const struct
    {
        int niveau;
        TDateTime jour;
        bool du;
    } faits[] = {{0, Oct(9), true},      // a fact without level changes nothing
                 {3, premier - 1, true}, // last year's level does not count
                 {1, Oct(9), true},      // level 1 below step 2
                 {2, premier, false}};   // the step reached
    // The facts pile up from one pass to the next. Step 6 / 3 = 2 stays due until a fact of this
    // year carries level 2, which the last case adds on the very first day of the year.
    for (const auto &f : faits) {
        SCOPED_TRACE(f.niveau);
        Fact(a, f.jour, f.niveau);
        EXPECT_EQ(Dus(3).contains(a), f.du);
    }
    // Three more bring a to 9, and 9 / 3 = 3 passes the level 2 already recorded, so he is due
    // again.
    Late(a, Oct(10), 1);
    Late(a, Oct(11), 1);
    Late(a, Oct(14), 1);
    EXPECT_EQ(Dus(3), QList<int>{a}); // 9: step 3
}

TEST_F(RetardsDb, TheFactRequestTakesTheStepOrThePeriod)
{
    // Two late periods on the 2nd count twice.
    AddPeriods(a, Oct(1), {1}, kRetard);
    AddPeriods(a, Oct(2), {1, 2}, kRetard);
    AddPeriods(a, Oct(4), {1}, kRetard);
    AddPeriods(a, Oct(7), {1}, kRetard);
    TEleve &eleve = *ecole->GetEleveById(a);
    const int annee = CountRetardsInjustifiesAnnee(eleve);
    ASSERT_EQ(annee, 5);
    // The late periods fall on October 1, 2, 2, 4 and 7. N = 3 gives step 1, whose 3rd late is on
    // the 2nd; N = 2 gives step 2, whose 4th is on the 4th; N = 6 is not reached. N = 0 takes the
    // period from October 2 to 7 instead: 4 late arrivals, first on the 2nd, last on the 7th.
    const struct
    {
        int n;
        bool prepare;
        int nombre, niveau;
        TDateTime premier, jour;
    } cas[] = {{3, true, 3, 1, TDateTime(), Oct(2)},
               {2, true, 4, 2, TDateTime(), Oct(4)},
               {6, false, 0, 0, TDateTime(), TDateTime()},
               {0, true, 4, 0, Oct(2), Oct(7)}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.n);
        TDemandeFaitRetard d;
        EXPECT_EQ(PrepareFaitRetard(*ecole, eleve, c.n, annee, Oct(2), Oct(7), QStringLiteral("EDUC"), d),
                  c.prepare);
        if (!c.prepare)
            continue;
        EXPECT_EQ(d.Nombre, c.nombre);
        EXPECT_EQ(d.Niveau, c.niveau);
        // A step request leaves the first day at zero; the request for a period fills it.
        EXPECT_EQ(d.Premier, c.premier);
        EXPECT_EQ(d.DateFait, c.jour);
        EXPECT_EQ(d.Dernier, c.jour);
        EXPECT_EQ(d.Eleve, &eleve);
        EXPECT_EQ(d.CodeUser, QStringLiteral("EDUC"));
    }
}

TEST(RetardsTextes, CountsAndSteps)
{
    // Zero reads "aucun" in the two counts but "0 retards" in the total, and 1 takes the singular
    // everywhere.
    const struct
    {
        int n;
        const char *justifies, *injustifies, *total;
    } cas[] = {{0, "aucun retard justifié", "aucun retard injustifié", "0 retards injustifiés"},
               {1, "1 retard justifié", "1 retard injustifié", "1 retard injustifié"},
               {4, "4 retards justifiés", "4 retards injustifiés", "4 retards injustifiés"}};
    for (const auto &c : cas) {
        EXPECT_EQ(TexteRetardsJustifies(c.n), QString::fromUtf8(c.justifies));
        EXPECT_EQ(TexteRetardsInjustifies(c.n), QString::fromUtf8(c.injustifies));
        EXPECT_EQ(TexteTotalRetards(c.n), QString::fromUtf8(c.total));
    }
    EXPECT_EQ(NiveauRetard(5, 3), 1);
    EXPECT_EQ(NiveauRetard(6, 3), 2);
    EXPECT_EQ(NiveauRetard(2, 3), 0);
    // A step size of 0 must give level 0 and not divide by zero.
    EXPECT_EQ(NiveauRetard(9, 0), 0);
}
