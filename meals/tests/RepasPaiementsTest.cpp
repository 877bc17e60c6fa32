/*
 * Checks payment movements for school meals and the balances drawn from them, in memory and
 * through the database. The tests fill a collection through one helper, save it where a result
 * must come from stored rows, and then ask a fresh collection, a pupil or a staff member for the
 * answer. Several expectations differ only in where the data is read: sums and held balances use
 * the items in memory, while payer lists and database balances see saved rows alone. Pupils and
 * staff are often given the same number so that a mix-up of the two kinds of id changes a total.
 * The last test runs on a whole loaded school year and needs its steps in the order given.
 */
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/tests/MealsCatalogueFixture.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"

#include <functional>

namespace {

// Adds a payment builder to the catalogue fixture, so that a test row names only the fields that
// matter to it.
class RepasPaiementsDb : public MealsCatalogueDb
{
protected:
    // The defaults give a cash payment of the current test year, outside any statement line,
    // refund or transfer. The member order matters: one test fills the struct by position, and the
    // designated initialisers of the others must follow the declaration order too.
    struct Mouvement
    {
        int eleve = 0;
        int personnel = 0;
        // Signed: the tests store refunds and outgoing transfers as negative amounts.
        int centimes = 0;
        int type = kPaiementRepasLiquide;
        TDateTime date = kMealsJour;
        int extrait = 0;
        bool remboursement = false;
        bool cpas = false;
        int parent = 0;
        int lie = 0;
        // May differ from the year of the collection that receives the item, to see which of the
        // two years counts.
        int annee = kMealsAnnee;
    };

    // Goes through AddSansControle, not Add, so a test can set up rows without the check for a
    // statement line already booked. The pointer returned stays useful after Save, when the tests
    // read the new Id from it; no test deletes it.
    static TRepasPaiement *Paiement(TRepasPaiements &paiements, const Mouvement &m)
    {
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = m.eleve;
        p->PERSONNEL_ID = m.personnel;
        p->MONTANT = Cents(m.centimes);
        p->TYPE_PAIEMENT = m.type;
        p->DATE_PAIEMENT = m.date;
        p->EXTRAIT_ID = m.extrait;
        p->FLG_REMBOURSEMENT = m.remboursement;
        p->FLG_CPAS = m.cpas;
        p->PARENT_PAIEMENT_ID = m.parent;
        p->TRANSFERT_LIER_ID = m.lie;
        p->ANNEE_SCOLAIRE = m.annee;
        paiements.AddSansControle(p);
        return p;
    }
};

// Every field goes to its own column and back; the year written is the
// collection's, whatever the item held; the time added keeps its minutes.
TEST_F(RepasPaiementsDb, EveryFieldIsWrittenAndReadBack)
{
    // Declared outside the block because the writing collection is gone by the time the row is
    // looked up again.
    int id = 0;
    {
        TRepasPaiements paiements(2023);
        TRepasPaiement *p = Paiement(
            paiements, {3, 4, -1250, kPaiementRepasTransfert, kMealsJour, 5, true, true, 6, 7, 2019});
        p->REMARQUE = QStringLiteral("Remboursement de fin d'année");
        p->MODULE_TYPE_TRANSFERT = 8;
        p->PAIEMENT_BY_ID = 9;
        p->AJOUTER_PAR = QStringLiteral("JDUPONT");
        // The 48 seconds are there to be lost: the value read back is 09:12:00, cut down and not
        // rounded up to 09:13.
        p->DATE_AJOUT = TDateTime::EncodeDateTime(2025, 1, 14, 9, 12, 48);
        p->FLG_REPORT_QUIO = true;
        p->MONTANT_ORIGINEL = Cents(4321);
        ASSERT_TRUE(paiements.Save());
        id = p->Id;
    }
    // A second collection for the same year has to get the row from the database, so nothing left
    // in memory can satisfy the checks.
    TRepasPaiements paiements(2023);
    ASSERT_EQ(paiements.Count(), 1);
    const TRepasPaiement *p = paiements.FindById(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ANNEE_SCOLAIRE, 2023);
    // The third value is the transfer type written as its number, 5; the others are the ids set
    // above, in the same order.
    EXPECT_EQ(
        (QList<int>{p->ELEVE_ID, p->PERSONNEL_ID, p->TYPE_PAIEMENT, p->EXTRAIT_ID, p->PARENT_PAIEMENT_ID,
                    p->TRANSFERT_LIER_ID, p->MODULE_TYPE_TRANSFERT, p->PAIEMENT_BY_ID}),
        (QList<int>{3, 4, 5, 5, 6, 7, 8, 9}));
    EXPECT_EQ(p->MONTANT, Cents(-1250));
    EXPECT_EQ(p->MONTANT_ORIGINEL, Cents(4321));
    EXPECT_EQ((QList<bool>{p->FLG_REMBOURSEMENT, p->FLG_CPAS, p->FLG_REPORT_QUIO}),
              (QList<bool>{true, true, true}));
    EXPECT_EQ(p->REMARQUE, QStringLiteral("Remboursement de fin d'année"));
    EXPECT_EQ(p->AJOUTER_PAR, QStringLiteral("JDUPONT"));
    EXPECT_EQ(Shown(p->DATE_PAIEMENT), Shown(kMealsJour));
    EXPECT_EQ(Shown(p->DATE_AJOUT), QStringLiteral("2025-01-14 09:12:00"));
    // The item asked for 2019 but was saved under 2023, so the 2019 collection must stay empty.
    EXPECT_EQ(TRepasPaiements(2019).Count(), 0);
    EXPECT_EQ(TypePaiementRepasLabel(6), QString::fromUtf8("Transfert d\u2019année scolaire"));
    EXPECT_EQ(TypePaiementRepasLabel(7), QString());
}

// A second payment of one statement line by the same person is refused;
// the staff member counts as well as the pupil.
TEST_F(RepasPaiementsDb, OneStatementLineIsBookedOncePerPerson)
{
    TRepasPaiements paiements(kMealsAnnee);
    Paiement(paiements, {.eleve = 5, .centimes = 2000, .extrait = 100});
    TRepasPaiement *personnel = Paiement(paiements, {.personnel = 7, .centimes = 3000, .extrait = 200});
    // Saved before the staff payment is added again further down: the State expected there is that
    // of a changed item, not of a new one.
    ASSERT_TRUE(paiements.Save());

    const struct
    {
        const char *what;
        int eleve, personnel, extrait;
        bool added;
    } cases[] = {
        {"same pupil, same line", 5, 0, 100, false},
        {"another pupil, same line", 6, 0, 100, true},
        {"same pupil, no line", 5, 0, 0, true},
        {"same pupil, no line again", 5, 0, 0, true},
        {"same staff member, same line", 0, 7, 200, false},
        {"another staff member, same line", 0, 8, 200, true},
        {"a pupil on the staff member's line", 9, 0, 200, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The test keeps ownership until Add accepts the payment; a refused one is destroyed at
        // the end of the iteration.
        auto p = std::make_unique<TRepasPaiement>();
        p->ELEVE_ID = c.eleve;
        p->PERSONNEL_ID = c.personnel;
        p->EXTRAIT_ID = c.extrait;
        const int avant = paiements.Count();
        TRepasPaiement *added = paiements.Add(p.get());
        if (c.added) {
            EXPECT_EQ(added, p.get());
            EXPECT_EQ(paiements.Count(), avant + 1);
            // Without this the payment would be destroyed here while the collection still points
            // to it.
            p.release();
        } else {
            EXPECT_EQ(added, nullptr);
            EXPECT_EQ(paiements.Count(), avant);
        }
    }
    // An item already held is not its own double: it is marked modified.
    EXPECT_EQ(paiements.Add(personnel), personnel);
    EXPECT_EQ(personnel->State, osModified);
    EXPECT_TRUE(paiements.ExistePaiementExtrait(5, 100));
    EXPECT_FALSE(paiements.ExistePaiementExtrait(5, 200));
    EXPECT_TRUE(paiements.HasExtrait(200));
    EXPECT_FALSE(paiements.ExisteExtrait(300));
}

// The sums over the movements in memory.
TEST_F(RepasPaiementsDb, Sums)
{
    // Nothing is saved in this test, so every total comes from the items added below.
    TRepasPaiements paiements(kMealsAnnee);
    const TDateTime debut = TDateTime::EncodeDate(2025, 1, 1);
    // Midnight at the start of the 31st; the sums must still take in that whole last day.
    const TDateTime fin = TDateTime::EncodeDate(2025, 1, 31);
    Paiement(paiements, {.eleve = 5, .centimes = 2000, .date = debut});
    // 0.6 of a day is 14:24 on 31 January, inside the period although later than fin itself.
    Paiement(paiements, {.eleve = 5, .centimes = 1500, .type = kPaiementRepasVirement, .date = fin + 0.6});
    Paiement(paiements, {.eleve = 5, .centimes = -1000, .date = kMealsJour, .remboursement = true});
    // Falls on 1 February: part of the year's refunds, outside the January ones, and back in when
    // the period is stretched by one day.
    Paiement(paiements, {.eleve = 5, .centimes = -250, .date = fin + 1, .remboursement = true});
    Paiement(paiements, {.eleve = 5, .centimes = 700, .date = kMealsJour, .cpas = true});
    // Belongs to the previous year by its own field, so its 9.00 appears in none of the expected
    // totals.
    Paiement(paiements, {.eleve = 5, .centimes = 900, .date = fin + 5, .annee = kMealsAnnee - 1});
    Paiement(paiements,
             {.eleve = 5, .centimes = 400, .type = kPaiementRepasTransfert, .parent = 1, .lie = 2});
    Paiement(paiements, {.eleve = 5,
                         .centimes = -300,
                         .type = kPaiementRepasTransfert,
                         .remboursement = true,
                         .parent = 1,
                         .lie = 3});
    // Differs from the 4.00 transfer above by having no linked transfer. It counts among the
    // year's payments but not in the total by transfer type.
    Paiement(paiements, {.eleve = 5, .centimes = 800, .type = kPaiementRepasTransfert, .parent = 1});
    // Staff member 5 shares the number of pupil 5; these 60.00 must not slip into the pupil's
    // sums.
    Paiement(paiements, {.personnel = 5, .centimes = 6000});
    Paiement(paiements, {.personnel = 9, .centimes = 5000});
    Paiement(paiements, {.personnel = 9, .centimes = -500, .remboursement = true});
    // The one kiosk payment of the set, needed for HasKioskPayments at the end.
    Paiement(paiements, {.eleve = 6, .centimes = 111, .type = kPaiementRepasBorne});

    // Each row holds a call to run later in the loop. Pupil 5 alone paid 20 + 15 + 7 + 4 + 8 =
    // 54.00, and asking for staff member 9 as well adds 50.00. SumRemboursements keeps the stored
    // minus sign (-20.50), while SumRemboursementsPeriode returns a positive amount (13.00 for
    // January). The cash total leaves the -10.00 refund out, but the linked transfers are netted:
    // 4.00 - 3.00.
    const struct
    {
        const char *what;
        std::function<Currency()> sum;
        int centimes;
    } cases[] = {
        {"pupil's payments of the year", [&] { return paiements.SumPaiements(5, 0); },
         2000 + 1500 + 700 + 400 + 800},
        {"pupil's and staff member's", [&] { return paiements.SumPaiements(5, 9); },
         2000 + 1500 + 700 + 400 + 800 + 5000},
        {"nobody", [&] { return paiements.SumPaiements(0, 0); }, 0},
        {"refunds as stored", [&] { return paiements.SumRemboursements(5, 9); }, -1000 - 250 - 300 - 500},
        {"cash in the period", [&] { return paiements.SumByTypeBetween(5, false, 0, debut, fin); },
         2000 + 700},
        {"transfer on the last day", [&] { return paiements.SumByTypeBetween(5, false, 1, debut, fin); },
         1500},
        {"linked transfers, refunds too",
         [&] { return paiements.SumByTypeBetween(5, false, kPaiementRepasTransfert, debut, fin); },
         400 - 300},
        {"staff cash", [&] { return paiements.SumByTypeBetween(9, true, 0, debut, fin); }, 5000},
        {"staff id read as a pupil's", [&] { return paiements.SumByTypeBetween(9, false, 0, debut, fin); },
         0},
        {"refunds of the period", [&] { return paiements.SumRemboursementsPeriode(5, false, debut, fin); },
         1000 + 300},
        {"refunds of a longer period",
         [&] { return paiements.SumRemboursementsPeriode(5, false, debut, fin + 1); }, 1000 + 250 + 300},
        {"outside body's part", [&] { return paiements.SumPaiementsCPAS(5); }, 700},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.sum(), Cents(c.centimes)) << c.what;
    EXPECT_TRUE(paiements.HasKioskPayments());
}

// What is left of a payment: its amount less what went out of it.
TEST_F(RepasPaiementsDb, WhatIsLeftOfAPayment)
{
    TRepasPaiements paiements(kMealsAnnee);
    TRepasPaiement *source = Paiement(paiements, {.eleve = 5, .centimes = 5000});
    TRepasPaiement *seul = Paiement(paiements, {.eleve = 5, .centimes = 1200});
    // The first save gives both payments their Ids, which the following rows need as parent.
    ASSERT_TRUE(paiements.Save());
    // A transfer is two rows with the same parent: the amount received by pupil 6 and, next, the
    // same amount taken from pupil 5.
    Paiement(paiements,
             {.eleve = 6, .centimes = 2000, .type = kPaiementRepasTransfert, .parent = source->Id});
    Paiement(paiements,
             {.eleve = 5, .centimes = -2000, .type = kPaiementRepasTransfert, .parent = source->Id});
    Paiement(paiements, {.eleve = 7, .centimes = -500, .parent = source->Id});
    // Its parent is not seul, whose 12.00 must therefore stay whole.
    Paiement(paiements, {.eleve = 8, .centimes = 700, .parent = seul->Id + 100});
    ASSERT_TRUE(paiements.Save());

    // The source keeps 50.00 - 20.00 = 30.00: the two rows of the transfer count once, and the
    // -5.00 row of pupil 7 does not lower it. An unknown id gives zero. Each answer comes from a
    // new collection, hence from the saved rows.
    const struct
    {
        int id;
        int centimes;
    } cases[] = {{source->Id, 3000}, {seul->Id, 1200}, {9999, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TRepasPaiements(kMealsAnnee).GetSoldePaiement(c.id), Cents(c.centimes)) << c.id;

    // Starts with one entry to show that ListTransferts appends. Two are added, not three, because
    // the row of pupil 7 has the same parent but is no transfer.
    TRepasPaiementLines transferts{{QStringLiteral("déjà"), nullptr}};
    paiements.ListTransferts(transferts, source->Id);
    ASSERT_EQ(transferts.size(), 3);
    EXPECT_EQ(transferts[1].second->ELEVE_ID, 6);
    EXPECT_EQ(transferts[1].first, QString::number(transferts[1].second->Id));
    EXPECT_EQ(transferts[2].second->ELEVE_ID, 5);
}

// The payers of a period, from the database, every year, once each.
TEST_F(RepasPaiementsDb, PayersOfAPeriod)
{
    const TDateTime debut = TDateTime::EncodeDate(2025, 1, 1);
    const TDateTime fin = TDateTime::EncodeDate(2025, 1, 31);
    {
        TRepasPaiements paiements(kMealsAnnee);
        Paiement(paiements, {.eleve = 5, .centimes = 100, .date = debut});
        // A second payment by pupil 5 inside the period, who must still be listed once.
        Paiement(paiements, {.eleve = 5, .centimes = 100, .type = kPaiementRepasBorne, .date = kMealsJour});
        // Noon on the last day still counts as paid within the period.
        Paiement(paiements,
                 {.eleve = 6, .centimes = 100, .type = kPaiementRepasTransfert, .date = fin + 0.5});
        // An online payment, a refund and a payment made the day after the period: pupils 7, 8 and
        // 9 must all be missing from the list.
        Paiement(paiements, {.eleve = 7, .centimes = 100, .type = kPaiementRepasEnLigne, .date = kMealsJour});
        Paiement(paiements, {.eleve = 8, .centimes = -100, .date = kMealsJour, .remboursement = true});
        Paiement(paiements, {.eleve = 9, .centimes = 100, .date = fin + 1});
        Paiement(paiements,
                 {.personnel = 3, .centimes = 100, .type = kPaiementRepasVirement, .date = kMealsJour});
        Paiement(paiements,
                 {.personnel = 4, .centimes = 100, .type = kPaiementRepasBorne, .date = kMealsJour});
        ASSERT_TRUE(paiements.Save());
        TRepasPaiements autreAnnee(kMealsAnnee + 1);
        // Booked in the next school year but dated inside the period; the date decides, so pupil
        // 10 is listed.
        Paiement(autreAnnee, {.eleve = 10, .centimes = 100, .date = kMealsJour});
        ASSERT_TRUE(autreAnnee.Save());
    }
    TRepasPaiements paiements(kMealsAnnee);
    // Unlike ListTransferts, these two methods clear the list first: the old entry goes here, and
    // the pupils' ids go when the staff list is read into the same variable.
    QStringList liste{QStringLiteral("ancien")};
    paiements.ListPupilsPaidBetween(liste, debut, fin);
    EXPECT_EQ(liste, (QStringList{"5", "6", "10"}));
    paiements.ListStaffPaidBetween(liste, debut, fin);
    EXPECT_EQ(liste, (QStringList{"3"}));
}

// The balances read from the database: payments minus meals of the year,
// the outside body's part taken apart, the archive for an archived year.
TEST_F(RepasPaiementsDb, MealBalancesOfPupilsAndStaff)
{
    {
        TTypesRepas types;
        // Only this type carries FLG_CPAS; a billed meal of the other type does not draw on the
        // outside body's part.
        TTypeRepas *facturable = NewType(types, "Repas facturable", kTypeRepasRepas, 350);
        facturable->FLG_CPAS = true;
        NewType(types, "Pomme", kTypeRepasFruit, 40);
        ASSERT_TRUE(types.Save());
        TRepasPaiements paiements(kMealsAnnee);
        Paiement(paiements, {.eleve = 5, .centimes = 5000});
        Paiement(paiements, {.eleve = 5, .centimes = -500, .remboursement = true});
        Paiement(paiements, {.eleve = 5, .centimes = 2000, .cpas = true});
        Paiement(paiements, {.personnel = 5, .centimes = 9000});
        ASSERT_TRUE(paiements.Save());
        TRepasPaiements autre(kMealsAnnee - 1);
        // A large amount in the previous year, which would show at once if the balance ignored the
        // year.
        Paiement(autre, {.eleve = 5, .centimes = 100000});
        ASSERT_TRUE(autre.Save());

        TRepasEleves repas(kMealsAnnee, false);
        // Builds one meal on the test day and adds it to repas, captured by reference; the pupil
        // or the staff id is 0, depending on whose meal it is.
        auto row = [&](int eleve, int personnel, int type, int centimes, bool facturer) {
            auto *r = new TRepasEleve;
            r->ELEVE_ID = eleve;
            r->PERSONNEL_ID = personnel;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = kMealsJour;
            r->COUT = Cents(centimes);
            r->FLG_FACTURER = facturer;
            repas.Add(r);
        };
        row(5, 0, facturable->Id, 350, true);  // billed, of a billable type
        row(5, 0, 2, 40, true);                // billed, type not billable
        row(5, 0, facturable->Id, 350, false); // not billed
        row(0, 5, facturable->Id, 1200, false);
        ASSERT_TRUE(repas.Save());
    }
    // The archive holds another cost for the same pupil and year.
    Exec(QStringLiteral(
        "INSERT INTO ARCHIVES_REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, COUT, "
        "ANNEE_SCOLAIRE) VALUES (900, '2025-01-13 00:00:00', 2, 5, 10, 2024)"));
    TEleve eleve(kMealsAnnee);
    eleve.ELEVE_ID = 5;
    // Paid 65.00 with the refund taken off, eaten 7.40 whether billed or not, so 57.60 is left.
    // The outside body gave 20.00 and only the first meal is set against it, leaving 16.50.
    const int paye = 5000 - 500 + 2000;
    const int consomme = 350 + 40 + 350;
    const int cpas = 2000 - 350;
    const struct
    {
        bool organisme;
        int solde;
    } cases[] = {{false, paye - consomme}, {true, paye - consomme - cpas}};
    // With an organisation the 16.50 is taken out of the pupil's own balance, 57.60 - 16.50 =
    // 41.10; the outside body's balance is the same either way.
    for (const auto &c : cases) {
        eleve.FlgOrganisme = c.organisme;
        EXPECT_EQ(eleve.GetSoldeRepas(), Cents(c.solde)) << c.organisme;
        EXPECT_EQ(eleve.GetSoldeRepasCPAS(), Cents(cpas));
    }
    TPersonnel membre;
    membre.Id = 5;
    // The staff member is built without a year, unlike the pupil, so the current year is set
    // before the balance is asked for.
    GlobalParams.ANNEE = kMealsAnnee;
    EXPECT_EQ(membre.GetSoldeRepas(), Cents(9000 - 1200));
    // A pupil with neither payments nor meals has a zero balance.
    TEleve sansRien(kMealsAnnee);
    sansRien.ELEVE_ID = 77;
    EXPECT_TRUE(sansRien.GetSoldeRepas().IsZero());
}

// The school year keeps one catalogue, one meal and one payment collection;
// the balance from them sees what this year holds, the balance from the
// database what any workstation wrote.
TEST_F(RepasAnneeDb, YearCollectionsAndBalances)
{
    std::unique_ptr<TEcole> ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, 'P');
    ASSERT_NE(eleve, nullptr);
    TPersonnel *membre = ecole->GetPersonnels()->GetById(school.staffIds.value(0));
    ASSERT_NE(membre, nullptr);

    EXPECT_EQ(ecole->GetTypesRepas(), ecole->GetTypesRepas());
    EXPECT_EQ(ecole->GetTypesRepas()->Count(), 4);
    // Must be checked before the first GetRepasEleves, which loads the meals and raises the flag.
    EXPECT_FALSE(ecole->RepasCharges);
    TRepasEleves *repasEleves = ecole->GetRepasEleves();
    EXPECT_TRUE(ecole->RepasCharges);
    EXPECT_EQ(ecole->GetRepasEleves(), repasEleves);
    EXPECT_EQ(repasEleves->AnneeScolaire, kYear);
    TRepasPaiements *paiements = ecole->GetRepasPaiements();
    EXPECT_EQ(ecole->GetRepasPaiements(), paiements);
    EXPECT_EQ(paiements->AnneeScolaire, kYear);

    TTypeRepas *chaud = ecole->GetTypesRepas()->FindById(repas.id);
    // The meals are not saved explicitly in this test, yet the database balances below already
    // subtract their 3.50.
    ASSERT_TRUE(repasEleves->AjouteRepasEleve(chaud, eleve->ELEVE_ID, Day(2025, 1, 13), false,
                                              TSupplementsRepas{}, false, false, true, 0, 0, 0, 0, 0));
    ASSERT_TRUE(repasEleves->AjouteRepasPersonnel(chaud, membre->Id, Day(2025, 1, 13), false,
                                                  TSupplementsRepas{}, false, true, 0, false, 0, 0, 0, 0));
    // Books 20.00 for the pupil and 15.00 for the staff member. The first element names the tuple
    // type, and the second is converted to it.
    for (const auto &[e, p, centimes] : {std::tuple{eleve->ELEVE_ID, 0, 2000}, {0, membre->Id, 1500}}) {
        auto *m = new TRepasPaiement;
        m->ELEVE_ID = e;
        m->PERSONNEL_ID = p;
        m->MONTANT = Cents(centimes);
        m->DATE_PAIEMENT = Day(2025, 1, 10);
        paiements->Add(m);
    }
    ASSERT_TRUE(paiements->Save());
    // Another workstation books a top-up.
    TRepasPaiements ailleurs(kYear);
    auto *autre = new TRepasPaiement;
    autre->ELEVE_ID = eleve->ELEVE_ID;
    autre->MONTANT = Cents(500);
    autre->DATE_PAIEMENT = Day(2025, 1, 11);
    ailleurs.Add(autre);
    ASSERT_TRUE(ailleurs.Save());

    // The top-up of 5.00 is in the database but not in the year's own collection: the pupil has
    // 16.50 by the held payments and 21.50 by the database. The staff member has no such row, so
    // both ways give 11.50.
    const struct
    {
        const char *what;
        std::function<Currency()> solde;
        int centimes;
    } cases[] = {
        {"pupil, held payments", [&] { return eleve->ComputeSoldeRepas(); }, 2000 - 350},
        {"pupil, database", [&] { return eleve->GetSoldeRepas(); }, 2000 + 500 - 350},
        {"staff member, held payments", [&] { return membre->ComputeSoldeRepas(); }, 1500 - 350},
        {"staff member, database", [&] { return membre->GetSoldeRepas(); }, 1500 - 350},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.solde(), Cents(c.centimes)) << c.what;
    // Drops the held collections, so the next balance loads them again and now includes the
    // top-up. The collection pointers taken earlier are not used after this.
    ecole->ReleaseRepas();
    EXPECT_EQ(eleve->ComputeSoldeRepas(), Cents(2000 + 500 - 350));
}

} // namespace
