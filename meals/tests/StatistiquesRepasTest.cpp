// The school year's meal figures: recap by payer, balance totals, places
// left, services, tariff range and the SMS reminder lists.

#include "meals/Class_RepasPaiements.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Personnel.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using TStats = TEcole::TStatistiquesRepas;

// Each pair of the recap under a short name; a pair with no amount has none.
struct StatsPaire
{
    const char *nom;
    // Pointers to members let one table row read its count and its amount from whichever recap is
    // passed in; montant is null for the free meals.
    int TStats::*nb;
    Currency TStats::*montant;
};

// The names are the keys the expected results use, so a name spelt differently there shows up as a
// mismatch.
const StatsPaire kStatsPaires[] = {
    {"repasEleves", &TStats::NbRepasEleves, &TStats::MontantRepasEleves},
    {"repasOrganisme", &TStats::NbRepasOrganisme, &TStats::MontantRepasOrganisme},
    {"gratuitsEleves", &TStats::NbRepasGratuitsEleves, nullptr},
    {"repasPersonnel", &TStats::NbRepasPersonnel, &TStats::MontantRepasPersonnel},
    {"gratuitsPersonnel", &TStats::NbRepasGratuitsPersonnel, nullptr},
    {"totalRepas", &TStats::NbTotalRepas, &TStats::MontantTotalRepas},
    {"parents", &TStats::NbPaiementsParents, &TStats::MontantPaiementsParents},
    {"rembEleves", &TStats::NbRemboursementsEleves, &TStats::MontantRemboursementsEleves},
    {"organisme", &TStats::NbPaiementsOrganisme, &TStats::MontantPaiementsOrganisme},
    {"personnel", &TStats::NbPaiementsPersonnel, &TStats::MontantPaiementsPersonnel},
    {"rembPersonnel", &TStats::NbRemboursementsPersonnel, &TStats::MontantRemboursementsPersonnel},
    {"trPosEleves", &TStats::NbTransfertsPositifsEleves, &TStats::MontantTransfertsPositifsEleves},
    {"trNegEleves", &TStats::NbTransfertsNegatifsEleves, &TStats::MontantTransfertsNegatifsEleves},
    {"trPosPersonnel", &TStats::NbTransfertsPositifsPersonnel, &TStats::MontantTransfertsPositifsPersonnel},
    {"trNegPersonnel", &TStats::NbTransfertsNegatifsPersonnel, &TStats::MontantTransfertsNegatifsPersonnel},
    {"trPos", &TStats::NbTotalTransfertsPositifs, &TStats::MontantTotalTransfertsPositifs},
    {"trNeg", &TStats::NbTotalTransfertsNegatifs, &TStats::MontantTotalTransfertsNegatifs},
    {"tr", &TStats::NbTotalTransferts, &TStats::MontantTotalTransferts},
};

// The pairs that are not zero, as "count/amount".
std::map<std::string, std::string> StatsNonNulles(const TStats &s)
{
    // A map, so the order in which a case lists its pairs does not matter.
    std::map<std::string, std::string> m;
    for (const StatsPaire &p : kStatsPaires) {
        const Currency montant = p.montant ? s.*(p.montant) : Currency();
        // Either figure is enough to keep the pair: a free meal has a count of 1 and an amount of
        // 0. Comparing the whole map also catches a pair that should have stayed at zero.
        if (s.*(p.nb) != 0 || !montant.IsZero())
            m[p.nom] = std::to_string(s.*(p.nb)) + "/" + montant.ToSqlText().toStdString();
    }
    return m;
}

} // namespace

// The helpers for meals and payments add to the lists of a loaded year and write nothing to the
// database. A test that reads through SQL or through another load has to call Save first.
class StatistiquesRepasDb : public RepasAnneeDb
{
protected:
    // Dates count in days, so an hour is 1/24: Jan(9, 18) is 9 January 2025 at 18:00.
    static TDateTime Jan(int d, int h = 0) { return Day(2025, 1, d) + (h / 24.0); }

    void Repas(TEcole &e, int eleve, int personnel, TDateTime jour, int centimes, bool facturer = false,
               int typeId = 0)
    {
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        // 0 stands for the fixture's ordinary meal type.
        r->REPAS_TYPE_ID = typeId ? typeId : repas.id;
        r->DATE_REPAS = jour;
        r->COUT = Cents(centimes);
        r->FLG_FACTURER = facturer;
        e.GetRepasEleves()->Add(r);
    }
    // Unlike a meal, a payment carries its school year, here kYear whatever its date.
    static void Paiement(TEcole &e, int eleve, int personnel, TDateTime quand, int centimes,
                         int type = kPaiementRepasLiquide, bool cpas = false)
    {
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = eleve;
        p->PERSONNEL_ID = personnel;
        p->DATE_PAIEMENT = quand;
        p->MONTANT = Cents(centimes);
        p->TYPE_PAIEMENT = type;
        p->FLG_CPAS = cpas;
        p->ANNEE_SCOLAIRE = kYear;
        e.GetRepasPaiements()->AddSansControle(p);
    }
    // Saved at once, so the caller can read the Id and look the person up in a later load. Callers
    // keep that Id and not the pointer, as the year goes out of scope.
    static TPersonnel *Personnel(TEcole &e, const char *nom)
    {
        auto *p = new TPersonnel;
        p->Nom = QString::fromLatin1(nom);
        p->Prenom = QStringLiteral("Test");
        e.GetPersonnels()->Add(p);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(e.GetPersonnels()->Save());
        return p;
    }
    static void Exec(const QString &sql, const std::function<void(TQuery &)> &bind = {})
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        // Calling an empty std::function throws, so a statement without parameters skips this
        // step.
        if (bind)
            bind(q);
        q.ExecSQL();
    }
};

// Every class of meals and payments, by period: a pupil's and staff member's
// shared row counts in both, a payment of 0 or a transfer between accounts
// nowhere, year transfers in the transfer rows, the last day whole, an
// inverted period zeros. Saved and unsaved rows alike.
TEST_F(StatistiquesRepasDb, RecapOfAPeriodSplitsByPayer)
{
    auto ecole = LoadYear();
    // The staff identifier is a bare number here; the test creates no person for it.
    const int a = school.studentIds[0], b = school.studentIds[1], s = 7;
    Repas(*ecole, a, 0, Jan(6), 350);                 // pupil, parents
    Repas(*ecole, a, 0, Jan(7), 351, true);           // pupil, billed to the organisation
    Repas(*ecole, b, 0, Jan(7), 0);                   // pupil, free
    Repas(*ecole, 0, s, Jan(8), 400);                 // staff
    Repas(*ecole, 0, s, Jan(8), 0);                   // staff, free
    // One row with two payers: its 2.00 goes to the pupils' figure and to the staff's, and so
    // twice into the total.
    Repas(*ecole, a, s, Jan(9), 200);                 // both
    Repas(*ecole, a, 0, Day(2024, 12, 31), 100);      // before
    Paiement(*ecole, a, 0, Jan(6, 12), 2000);         // parents
    Paiement(*ecole, a, 0, Jan(7), 0);                // counted nowhere
    Paiement(*ecole, a, 0, Jan(7), -500);             // refund
    Paiement(*ecole, b, 0, Jan(8), 3000, kPaiementRepasVirement, true); // organisation
    // The sign comes before the payer: a negative amount is a pupil refund even with the
    // organisation's flag set.
    Paiement(*ecole, b, 0, Jan(8), -300, kPaiementRepasLiquide, true);  // refund, even paid by it
    Paiement(*ecole, 0, s, Jan(8), 1500);             // staff
    Paiement(*ecole, 0, s, Jan(9, 18), -200);         // staff refund, evening of the last day
    Paiement(*ecole, a, 0, Jan(6), 1000, kPaiementRepasTransfertAnnee);
    Paiement(*ecole, b, 0, Jan(6), -400, kPaiementRepasTransfertAnnee);
    Paiement(*ecole, 0, s, Jan(9), 600, kPaiementRepasTransfertAnnee);
    Paiement(*ecole, 0, s, Jan(9), -100, kPaiementRepasTransfertAnnee);
    Paiement(*ecole, a, 0, Jan(7), 700, kPaiementRepasTransfert);   // between accounts: nowhere
    Paiement(*ecole, 0, s, Jan(9), -700, kPaiementRepasTransfert);  // nowhere
    Paiement(*ecole, a, 0, Jan(10), 9900);            // after
    // Saved so that stored rows and the unsaved meal added next are both present when the recap
    // runs.
    ASSERT_TRUE(ecole->GetRepasEleves()->Save());
    ASSERT_TRUE(ecole->GetRepasPaiements()->Save());
    // This 2.50 is in no table, so it appears in the recap only if the loaded list is what gets
    // read.
    Repas(*ecole, b, 0, Jan(9), 250); // held, not saved yet

    struct Paire
    {
        const char *nom;
        int nb, centimes;
    };
    using M = std::vector<Paire>;
    // For the whole period the pupils have 350 + 200 + 250 = 800 cents and the staff 400 + 200 =
    // 600; with the 351 billed to the organisation that is 1751. Seven meals count as eight
    // because of the shared one. The refunds are -500 and -300, and the year transfers 1600 - 500
    // = 1100. The case of the last day starts at 08:00, yet rows dated midnight that day count, so
    // the hour of the first bound has no effect.
    const struct
    {
        const char *nom;
        TDateTime premier, dernier;
        M attendu;
    } cas[] = {
        {"whole period",
         Jan(6),
         Jan(9),
         {{"repasEleves", 3, 800},
          {"repasOrganisme", 1, 351},
          {"gratuitsEleves", 1, 0},
          {"repasPersonnel", 2, 600},
          {"gratuitsPersonnel", 1, 0},
          {"totalRepas", 8, 1751},
          {"parents", 1, 2000},
          {"rembEleves", 2, -800},
          {"organisme", 1, 3000},
          {"personnel", 1, 1500},
          {"rembPersonnel", 1, -200},
          {"trPosEleves", 1, 1000},
          {"trNegEleves", 1, -400},
          {"trPosPersonnel", 1, 600},
          {"trNegPersonnel", 1, -100},
          {"trPos", 2, 1600},
          {"trNeg", 2, -500},
          {"tr", 4, 1100}}},
        {"last day alone, its evening included",
         Jan(9, 8),
         Jan(9),
         {{"repasEleves", 2, 450},
          {"repasPersonnel", 1, 200},
          {"totalRepas", 3, 650},
          {"rembPersonnel", 1, -200},
          {"trPosPersonnel", 1, 600},
          {"trNegPersonnel", 1, -100},
          {"trPos", 1, 600},
          {"trNeg", 1, -100},
          {"tr", 2, 500}}},
        {"inverted", Jan(9), Jan(6), {}},
        {"a day with a zero payment only", Jan(7), Jan(7),
         {{"repasOrganisme", 1, 351}, {"gratuitsEleves", 1, 0}, {"totalRepas", 2, 351}, {"rembEleves", 1, -500}}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The inverted period expects an empty map, so a figure that is not reset would show
        // there.
        ecole->StatistiquesRepas.NbTotalRepas = 99; // a previous recap does not leak
        ecole->CalculeStatistiquesRepas(c.premier, c.dernier);
        std::map<std::string, std::string> attendu;
        // Built with the same text conversion as the actual values, so the two can be compared as
        // strings.
        for (const Paire &p : c.attendu)
            attendu[p.nom] = std::to_string(p.nb) + "/" + Cents(p.centimes).ToSqlText().toStdString();
        EXPECT_EQ(StatsNonNulles(ecole->StatistiquesRepas), attendu);
    }
}

// Cached balances split by sign over every pupil, the exited included, and
// the staff, whose list the call loads itself; added to the caller's totals.
TEST_F(StatistiquesRepasDb, BalanceTotalsAddPupilsAndStaffBySign)
{
    {
        // A separate load writes the two persons and is dropped, so the year loaded next finds
        // them in the database.
        auto e = LoadYear();
        Personnel(*e, "DEBITEUR");
        Personnel(*e, "CREDITEUR");
    }
    auto ecole = LoadYear();
    ASSERT_FALSE(school.leftIds.isEmpty());
    // The balances are set by hand and no balance pass runs, so the totals have to come from these
    // cached values.
    ecole->GetEleveById(school.studentIds[0])->SoldeRepasCache = Cents(-1250);
    ecole->GetEleveById(school.studentIds[1])->SoldeRepasCache = Cents(800);
    ecole->GetEleveById(school.leftIds[0])->SoldeRepasCache = Cents(-50);
    // Confirms that loading a year leaves the staff list unloaded, on which the last part of this
    // test depends.
    ASSERT_EQ(ecole->Personnels, nullptr);
    // The totals start away from zero to show that the call adds to them and does not overwrite
    // them.
    Currency debit = Cents(-100), credit = Cents(100);
    // Staff balances come from the pass: set them once loaded, by name.
    TPersonnels *personnels = ecole->GetPersonnels();
    // There may be more staff than the two added above, so the loop gives everyone a value.
    ASSERT_GE(personnels->Count(), 2);
    for (int i = 0; i < personnels->Count(); ++i)
        personnels->GetItem(i)->SoldeRepasCache =
            personnels->GetItem(i)->Nom == QLatin1String("DEBITEUR") ? Cents(-300) : Cents(0);
    ecole->GetTotauxSoldesRepas(debit, credit);
    // -1700 cents in all: the starting -100, the pupils' -1250 and -50, the second of them
    // departed, and -300 for the staff member.
    EXPECT_EQ(debit, Cents(-100 - 1250 - 50 - 300));
    EXPECT_EQ(credit, Cents(100 + 800));

    // A year whose staff list was never loaded reads it rather than skipping it.
    auto autre = LoadYear();
    // Here nobody calls GetPersonnels first, so a list that is no longer null can only have been
    // loaded by the totals.
    Currency d2, c2;
    autre->GetTotauxSoldesRepas(d2, c2);
    EXPECT_NE(autre->Personnels, nullptr);
    // The same number of persons as in the other load: the list was read in full.
    EXPECT_EQ(autre->Personnels->Count(), personnels->Count());
}

// The childcare totals: each pupil's year of payments minus presences, by
// sign, added to what the caller passed; other years' rows count nowhere.
TEST_F(StatistiquesRepasDb, ChildcareBalanceTotalsBySign)
{
    const int payeur = school.studentIds[0], debiteur = school.studentIds[1];
    // One counter serves both tables, which only needs each identifier to be new within its own
    // table.
    int prochain = 0;
    auto paiement = [&](int eleve, int annee, TDateTime quand, int centimes) {
        Exec(QStringLiteral("INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                            "DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (:iId, :iEleve, :cMontant, 0, :dQuand, :iAnnee)"),
             [&](TQuery &q) {
                 q.ParamByName(QStringLiteral("iId")).SetAsInteger(++prochain);
                 q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
                 q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(centimes));
                 q.ParamByName(QStringLiteral("dQuand")).SetAsDateTime(quand);
                 q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
             });
    };
    // Adds an hour of childcare from 07:00 to 08:00 on the given day. The amount is stored as
    // given and is not worked out from the hours.
    auto presence = [&](int eleve, TDateTime jour, int centimes) {
        Exec(QStringLiteral("INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, HEURE_ENTREE, "
                            "HEURE_SORTIE, MONTANT) VALUES (:iId, :iEleve, 1, :dJour, :dEntree, :dSortie, :cMontant)"),
             [&](TQuery &q) {
                 q.ParamByName(QStringLiteral("iId")).SetAsInteger(++prochain);
                 q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
                 q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
                 q.ParamByName(QStringLiteral("dEntree")).SetAsDateTime(jour + 7.0 / 24);
                 q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(jour + 8.0 / 24);
                 q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(centimes));
             });
    };
    // This pupil ends at 2000 - 500 - 750 = 750 cents.
    paiement(payeur, kYear, Jan(6), 2000);
    presence(payeur, Jan(7), 500);
    presence(payeur, Jan(8), 750);
    paiement(debiteur, kYear - 1, Day(kYear - 1, 10, 1), 5000); // another year's credit
    // This pupil ends at -300. Counting the other year's rows would give 5000 - 300 - 900 = 3800
    // and move him to the credit side.
    presence(debiteur, Jan(9), 300);
    presence(debiteur, Day(kYear - 1, 10, 2), 900); // another year's presence

    // Loaded after the inserts, which went past any loaded object.
    auto ecole = LoadYear();
    Currency debit = Cents(-100), credit = Cents(100);
    ecole->GetTotauxSoldesGarderie(debit, credit);
    // Signs apply to each pupil's net balance, not to single rows: the first pupil's presences
    // lower the credit and do not appear in the debit.
    EXPECT_EQ(debit, Cents(-100 - 300));
    // 100 + 750 = 850 cents, the starting credit included.
    EXPECT_EQ(credit, Cents(100 + 2000 - 500 - 750));
}

// With the year's balance pass: the totals of the balances it leaves.
TEST_F(StatistiquesRepasDb, BalanceTotalsAfterTheYearsBalancePass)
{
    // Kept outside the block because the year that creates the person is gone when the meals are
    // added.
    int staffId = 0;
    {
        auto e = LoadYear();
        staffId = Personnel(*e, "MANGEUR")->Id;
    }
    auto ecole = LoadYear();
    const int a = school.studentIds[0], b = school.studentIds[1];
    // Two meals at 3.50 against a payment of 5.00 leave -2.00.
    Repas(*ecole, a, 0, Day(2025, 1, 6), 350);
    Repas(*ecole, a, 0, Day(2025, 1, 7), 350);
    Repas(*ecole, b, 0, Day(2025, 1, 6), 350);
    Repas(*ecole, 0, staffId, Day(2025, 1, 6), 400);
    Paiement(*ecole, a, 0, Day(2025, 1, 2), 500);                       // a owes 2.00
    // Paid by the organisation, but it raises the pupil's balance like any other payment: 10.00 -
    // 3.50 = 6.50.
    Paiement(*ecole, b, 0, Day(2025, 1, 2), 1000, kPaiementRepasLiquide, true); // b has 6.50
    Paiement(*ecole, 0, staffId, Day(2025, 1, 2), 100);                 // staff owes 3.00
    // The pass below runs on another load, which can only see saved rows.
    ASSERT_TRUE(ecole->GetRepasEleves()->Save());
    ASSERT_TRUE(ecole->GetRepasPaiements()->Save());

    auto annee = LoadYear();
    annee->ChargeSoldesRepas();
    Currency debit, credit;
    annee->GetTotauxSoldesRepas(debit, credit);
    // The debts of the pupil and the staff member together; the pupil in credit does not reduce
    // them.
    EXPECT_EQ(debit, Cents(-200 - 300));
    EXPECT_EQ(credit, Cents(650));
}

// Places left in a service: hot meals of the day of pupils present in the
// year, in a sub-class of their own site with that service, each meal once.
TEST_F(StatistiquesRepasDb, PlacesLeftInAServiceAndForLimitedMeals)
{
    // Any class with at least four present pupils will do. The pointer leads into
    // school.classList, which the test does not change.
    const SchoolFixtureClass *pClasse = nullptr;
    for (const SchoolFixtureClass &c : school.classList)
        if (!pClasse && c.present >= 4)
            pClasse = &c;
    ASSERT_NE(pClasse, nullptr);
    const SchoolFixtureClass &classe = *pClasse;
    auto ecole = LoadYear();
    QList<int> eleves;
    for (int id : school.studentIds) {
        TEleve *e = ecole->GetEleveById(id);
        // The pupils are chosen by class code, since the service set below is attached to the
        // sub-classes of that class.
        if (e && !e->FlgSortie && e->CLASSE_CODE == classe.classCode && id != school.boarderId)
            eleves << id;
    }
    // Counted again after the filter, because dropping the boarder can leave fewer than the class
    // announces.
    ASSERT_GE(eleves.size(), 4);
    // The class's sub-class rows of the year carry service 2.
    Exec(QStringLiteral("UPDATE SOUSCLASSE SET NUMERO_SERVICE_REPAS = 2 WHERE CLASSE_CODE = :c AND "
                        "ANNEE_SCOLAIRE = :a"),
         [&](TQuery &q) {
             // Restricted to kYear, so other years' sub-class rows keep the service they had.
             q.ParamByName(QStringLiteral("c")).SetAsString(classe.classCode);
             q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
         });
    // A second open study row of the pupil, in the previous year: still one meal.
    Exec(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, "
                        "CODE_IMPLANTATION) SELECT 900000, ELEVE_ID, ANNEE_SCOLAIRE - 1, CLASSE_CODE, SOUS_CLASSE, "
                        "CODE_IMPLANTATION FROM ETUDES WHERE ELEVE_ID = :e AND ANNEE_SCOLAIRE = :a"),
         [&](TQuery &q) {
             // Only the first pupil gets the extra row. Counting his meal once per study row would
             // take a place too many.
             q.ParamByName(QStringLiteral("e")).SetAsInteger(eleves[0]);
             q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
         });
    // A hot meal of the same kind as the ordinary one, which then gets the limitation flag; it
    // should count against both quotas.
    const TypeFixture limite = AddType("Pizza", kTypeRepasRepas, 0, 500);
    Exec(QStringLiteral("UPDATE REPAS_TYPE SET FLG_LIMITATION = 1 WHERE REPAS_TYPE_ID = :t"),
         [&](TQuery &q) { q.ParamByName(QStringLiteral("t")).SetAsInteger(limite.id); });
    // The saved meals are spread over this day and the next; the day after that stays empty for
    // the last case.
    const TDateTime jour = Day(2025, 1, 14);
    Repas(*ecole, eleves[0], 0, jour, 350);
    Repas(*ecole, eleves[1], 0, jour, 350, false, limite.id); // hot and limited
    Repas(*ecole, eleves[2], 0, jour, 280, false, sandwich.id); // not a hot meal
    Repas(*ecole, eleves[2], 0, jour + 1, 350);                // another day
    Repas(*ecole, 0, 5, jour, 350, false, limite.id);           // staff
    Repas(*ecole, eleves[3], 0, jour, 350);                     // his row is on another site
    // The class code stays the same and only the site changes, so this pupil no longer matches a
    // sub-class of his own site.
    Exec(QStringLiteral("UPDATE ETUDES SET CODE_IMPLANTATION = :s WHERE ELEVE_ID = :e"), [&](TQuery &q) {
        q.ParamByName(QStringLiteral("s")).SetAsString(classe.site == school.secondarySite ? school.fundamentalSite
                                                                                         : school.secondarySite);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleves[3]);
    });
    // The counts are expected to find the meals in the database, where the direct updates above
    // already are.
    ASSERT_TRUE(ecole->GetRepasEleves()->Save());
    // Two separate quotas: the first for the places of a service, the second for limited meals.
    // With 1 and 10, mixing them up would show at once.
    GlobalParams.NBR_RESERV = 1;
    GlobalParams.NBR_RESER2 = 10;

    // On the first day two meals count for service 2, those of the first two pupils, and 1 - 2
    // gives -1: the result is not held at zero. The sandwich, the staff meal and the pupil on the
    // other site are left out. The next day has one meal and leaves 0. Service 1 and the day
    // without meals keep the full quota.
    const struct
    {
        int service;
        TDateTime jour;
        int places;
    } cas[] = {{2, jour, 1 - 2}, {2, jour + 1, 1 - 1}, {1, jour, 1}, {2, jour + 2, 1}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(ecole->GetPlacesRepasRestantes(c.service, c.jour), c.places);
    }
    // Only the second pupil's pizza counts; the staff member's, of the same type and day, does
    // not.
    EXPECT_EQ(ecole->GetPlacesRepasLimitesRestantes(jour), 10 - 1);
    EXPECT_EQ(ecole->GetPlacesRepasLimitesRestantes(jour + 1), 10);
}

// Services: CLASSE2 rows then classes, once each in the list, sorted as
// texts; each row and class counted in the number; the pupils' services.
TEST_F(StatistiquesRepasDb, ServicesListedCountedAndByPupil)
{
    auto ecole = LoadYear();
    ASSERT_GE(ecole->NbClasses(), 3);
    // Classes take their service from CLASSE2 when their sub-class has none:
    // set them through the sub-classes only.
    const int services[] = {10, 2, 2};
    // Two classes share service 2, which tells the list, where it appears once, from the number,
    // where both count.
    for (int i = 0; i < 3; ++i)
        ecole->GetClasse(i)->SetNumeroServiceRepas(services[i]);
    // Adds service 3, which no class has, so it can reach the list only through this row.
    auto *c2 = new TClasse2;
    c2->CODE_CLASSE = QStringLiteral("ZZ");
    c2->NUM_SERVICE = 3;
    ecole->GetClasses2()->Add(c2);
    // A row left without a service must add neither an entry to the list nor one to the number.
    auto *sans = new TClasse2;
    sans->CODE_CLASSE = QStringLiteral("ZY");
    ecole->GetClasses2()->Add(sans);

    // The old entry must be gone afterwards: the call replaces the content and does not append.
    QStringList liste{QStringLiteral("old")};
    ecole->GetListeServicesRepas(liste);
    // Sorted as text, so "10" comes before "2".
    EXPECT_EQ(liste, (QStringList{"10", "2", "3"}));
    // The three classes and the one CLASSE2 row that has a service make 4, although only three
    // services differ.
    EXPECT_EQ(ecole->GetNbServicesRepas(), 4);

    TEleveLines eleves;
    // Taking class 1 before class 0 sets the order of appearance against the sorted order. Class 3
    // has no service.
    for (int i : {1, 0, 2, 3}) {
        TClasse *c = ecole->GetClasse(i);
        ASSERT_GT(c->NbEleves(), 0);
        eleves.append({QStringLiteral("x"), c->GetEleve(0)});
    }
    QStringList parEleve{QStringLiteral("old")};
    ecole->GetServicesRepasEleves(eleves, parEleve);
    // Services come in the order in which pupils first show them, without sorting or repeats; the
    // pupil without one gives "0".
    EXPECT_EQ(parEleve, (QStringList{"2", "10", "0"}));
    TEleveLines duService{{QStringLiteral("old"), nullptr}};
    ecole->GetElevesServiceRepas(eleves, 2, duService);
    ASSERT_EQ(duService.size(), 2);
    // The pupils with service 2 are at positions 0 and 2 of the input, hence k * 2. The result
    // keeps their order and puts the pupil's identifier in place of the "x".
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(duService[k].second, eleves[k * 2].second);
        EXPECT_EQ(duService[k].first, QString::number(eleves[k * 2].second->ELEVE_ID));
    }
}

// Tariff range: column 0 the base price, 1-4 the tariffs, another none; the
// minimum skips zero prices.
TEST_F(StatistiquesRepasDb, TariffRangeOfAList)
{
    // No price is set on the third type, so it would win every minimum if zero prices were not
    // skipped.
    TTypeRepas a, b, zero;
    a.MONTANT = Cents(300);
    a.TARIF_2 = Cents(120);
    a.TARIF_4 = Cents(0);
    b.MONTANT = Cents(250);
    b.TARIF_2 = Cents(400);
    b.TARIF_4 = Cents(0);
    // A fifth tariff is filled in on purpose: column 5 must not reach it, or the result would be
    // 50 cents.
    b.TARIF_5 = Cents(50);
    const QList<TTypeRepas *> deux{&a, &b, &zero};
    // 999900 cents is the minimum returned when no price above zero was found, for an empty list
    // as well as for an unknown column, while the maximum stays at 0. For the base price the
    // candidates are 300, 250 and a skipped 0; for tariff 2 they are 120 and 400.
    const struct
    {
        const char *nom;
        int colonne;
        QList<TTypeRepas *> types;
        Currency min, max;
    } cas[] = {
        {"base price", 0, deux, Cents(250), Cents(300)},
        {"tariff 2", 2, deux, Cents(120), Cents(400)},
        {"all zero", 4, deux, Cents(999900), Cents(0)},
        {"column 5 reads nothing", 5, deux, Cents(999900), Cents(0)},
        {"empty list", 0, {}, Cents(999900), Cents(0)},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(TEcole::GetTarifMinimum(c.colonne, c.types), c.min);
        EXPECT_EQ(TEcole::GetTarifMaximum(c.colonne, c.types), c.max);
    }
}

// Reminders: not reminded in the last 7 days (server's clock); pupils present
// in the year without a paying organisation; staff not archived.
TEST_F(StatistiquesRepasDb, SmsReminderLists)
{
    // Read once and used for all the dates below, so the differences in days are exact between
    // rows.
    const TDateTime now = DataModule1->GetServerDateTime();
    std::map<QString, int> staff;
    {
        // The block ends before any direct update, so the staff are saved and this load is gone
        // when their rows change.
        auto e = LoadYear();
        for (const char *nom : {"ANCIEN", "RECENT", "ARCHIVE", "NULLARCH", "JAMAIS"})
            staff[QString::fromLatin1(nom)] = Personnel(*e, nom)->Id;
    }
    // The text is placed in the statement as it is. The date is bound only if the text contains
    // :d, so JAMAIS ignores the one passed in.
    const auto setStaff = [&](const char *nom, const char *set, TDateTime d) {
        Exec(QStringLiteral("UPDATE PERSONNEL SET %1 WHERE PERSONNEL_ID = :i").arg(QLatin1String(set)),
             [&](TQuery &q) {
                 q.ParamByName(QStringLiteral("i")).SetAsInteger(staff[QString::fromLatin1(nom)]);
                 if (q.FindParam(QStringLiteral("d")))
                     q.ParamByName(QStringLiteral("d")).SetAsDateTime(d);
             });
    };
    // The fixture's own staff were reminded today.
    Exec(QStringLiteral("UPDATE PERSONNEL SET REPAS_SMS = :d"),
         [&](TQuery &q) { q.ParamByName(QStringLiteral("d")).SetAsDateTime(now); });
    // Eight days is past the limit and six days is within it, so ANCIEN is listed and RECENT is
    // not.
    setStaff("ANCIEN", "REPAS_SMS = :d, FLG_ARCHIVER = 0", now - 8);
    setStaff("RECENT", "REPAS_SMS = :d, FLG_ARCHIVER = 0", now - 6);
    // Thirty days would be late enough; the archive flag alone keeps this person out.
    setStaff("ARCHIVE", "REPAS_SMS = :d, FLG_ARCHIVER = 1", now - 30);
    // A null flag has to count as not archived; a plain comparison with 0 in SQL would drop this
    // row.
    setStaff("NULLARCH", "REPAS_SMS = :d, FLG_ARCHIVER = NULL", now - 30);
    setStaff("JAMAIS", "REPAS_SMS = NULL, FLG_ARCHIVER = 0", now);

    // Pupils: every present one starts reminded today; the cases change one each.
    const int ancien = school.studentIds[0], jamais = school.studentIds[1], organisme = school.studentIds[2],
              organismeZero = school.studentIds[3];
    ASSERT_FALSE(school.leftIds.isEmpty());
    const int sorti = school.leftIds[0];
    // Must come before the single updates. With everyone reminded today and without an
    // organisation, a pupil can enter the list only through a change made below.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET REPAS_SMS = :d, ORGANISME_ID = NULL"),
         [&](TQuery &q) { q.ParamByName(QStringLiteral("d")).SetAsDateTime(now); });
    const auto setEleve = [&](int id, const QString &set, TDateTime d) {
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET %1 WHERE ELEVE_ID = :i").arg(set), [&](TQuery &q) {
            q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
            if (q.FindParam(QStringLiteral("d")))
                q.ParamByName(QStringLiteral("d")).SetAsDateTime(d);
        });
    };
    setEleve(ancien, QStringLiteral("REPAS_SMS = :d"), now - 10);
    setEleve(jamais, QStringLiteral("REPAS_SMS = NULL"), now);
    // Never reminded, but an organisation pays, so this pupil is not expected.
    setEleve(organisme, QStringLiteral("REPAS_SMS = NULL, ORGANISME_ID = 4"), now);
    // Identifier 0 counts as no organisation, exactly like null, and the pupil is expected.
    setEleve(organismeZero, QStringLiteral("REPAS_SMS = NULL, ORGANISME_ID = 0"), now);
    // Never reminded and without an organisation, so only his departure keeps him out.
    setEleve(sorti, QStringLiteral("REPAS_SMS = NULL"), now);

    auto ecole = LoadYear();
    // Both lists start with an entry that must disappear, as the calls replace the content.
    QStringList personnels{QStringLiteral("old")}, eleves{QStringLiteral("old")};
    ecole->GetPersonnelsRappelRepasSms(personnels);
    ecole->GetElevesRappelRepasSms(eleves);
    QStringList attendusPersonnels;
    for (const char *nom : {"ANCIEN", "NULLARCH", "JAMAIS"})
        attendusPersonnels << QString::number(staff[QString::fromLatin1(nom)]);
    // Expected and actual values are sorted the same way, as text, so the test does not depend on
    // the order the calls return.
    attendusPersonnels.sort();
    personnels.sort();
    EXPECT_EQ(personnels, attendusPersonnels);
    QStringList attendusEleves;
    // Left out are the pupil with organisation 4, the departed one and all those reminded today.
    for (int id : {ancien, jamais, organismeZero})
        attendusEleves << QString::number(id);
    attendusEleves.sort();
    eleves.sort();
    EXPECT_EQ(eleves, attendusEleves);
}
