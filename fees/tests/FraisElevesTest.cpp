// What a school year charges its pupils: the fee rows it loads, the priced
// items of the adaptive fees, the school-wide totals and the demo's fees.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSet>
#include <memory>

namespace {

// Each test runs against its own database: rows go in by plain SQL or through the collections, and
// are then read back through collections or SQL counts. The collections build on each other: items
// take the fees, the pupils' priced rows take the items, and the totals are handed the fees and
// payments they need. A parent is saved before its number is copied into a child. The user, the
// clock and the current year are globals, so the fixtures set them back.
constexpr int kAnneeFe = 2024;

// Currency counts in ten-thousandths, so a cent is 100 raw units: 350 cents become 35000, that is
// 3.50. Expected amounts stay whole numbers and compare exactly.
Currency FeCentimes(std::int64_t cents)
{
    return Currency::FromRaw(cents * 100);
}

TDateTime FeJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

int FeEntier(const QString &sql)
{
    return FirstValue(sql).toInt();
}

class FraisEleves : public ::testing::Test
{
protected:
    FraisEleves()
    {
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
    }
    // CurrentUser and the clock outlive the fixture; a test that sets them would otherwise pass
    // them on to the next.
    ~FraisEleves() override
    {
        CurrentUser = TUser();
        Clock::Reset();
    }

    // Plain SQL lets the test pick the fee's number and years. A year left at 0 means no spreading
    // there. %1 stands twice in the text and the first arg() fills both, so fee 300 is labelled
    // 'Frais 300'.
    static void InsereFrais(int id, int annee, int annee2 = 0, int annee3 = 0)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO FRAIS (FRAIS_ID, LIBELLE, ANNEE_SCOLAIRE, ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3, "
                    "TYPE_FRAIS, MONTANT) VALUES (%1, 'Frais %1', %2, %3, %4, 0, 10)")
                    .arg(id)
                    .arg(annee)
                    .arg(annee2)
                    .arg(annee3));
    }

    // The parameters come as row, fee, pupil but the columns go row, pupil, fee, hence the crossed
    // arg() calls. All are ints, so a swap would compile and file the row under a wrong pupil.
    static void InsereLigne(int id, int fraisId, int eleveId)
    {
        ExecSql(
            QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER, "
                           "FLG_REMBOURSER) VALUES (%1, %2, %3, 0, 0)")
                .arg(id)
                .arg(eleveId)
                .arg(fraisId));
    }

    std::unique_ptr<TestDataModule> env;
};

TEST_F(FraisEleves, AYearLoadsTheRowsOfItsOwnAndSpreadFees)
{
    const int Y = kAnneeFe;
    // Fee numbers do not follow the years: 500 and 620 of Y lie between 410 and 650, which Y - 1
    // also holds. Taking every fee between a year's lowest and highest number would wrongly give
    // both to Y - 1.
    InsereFrais(300, Y - 1);
    InsereFrais(410, Y - 1, Y, Y + 1); // three years
    InsereFrais(500, Y);
    InsereFrais(620, Y);
    InsereFrais(650, Y - 1, Y); // made late for the year before, spread into Y
    InsereFrais(700, Y - 1);    // made late for the year before
    int id = 0;
    for (int frais : {300, 410, 500, 620, 650, 700})
        for (int eleve : {1, 2})
            InsereLigne(++id, frais, eleve);
    InsereLigne(++id, 999, 1); // a fee no year holds
    struct Case
    {
        int annee;
        QSet<int> frais;
    };
    const Case cases[] = {
        {Y, {410, 500, 620, 650}},
        {Y - 1, {300, 410, 650, 700}},
        {Y + 1, {410}}, // no fee of its own
        {Y + 2, {}},    // nothing at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.annee));
        TFraisEleves2 lignes(c.annee);
        QSet<int> vus;
        for (int i = 0; i < lignes.Count(); ++i)
            vus.insert(lignes.GetItem(i)->FRAIS_ID);
        // The set tells which fees came but hides repeats, so rows are counted too: for Y, four
        // fees with two pupils each make 8.
        EXPECT_EQ(vus, c.frais);
        EXPECT_EQ(lignes.Count(), c.frais.size() * 2);
    }
    // A fee made after the load is selected again by the save's refresh.
    ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'FRAIS_ELEVE'"));
    // Loaded while Y + 1 holds just fee 410 with pupils 1 and 2; fee 900 and its row then arrive
    // by SQL, unknown to this collection.
    TFraisEleves2 lignes(Y + 1);
    InsereFrais(900, Y + 1);
    // This takes row number 14, after the 13 above. The counter raised to 100 keeps the number
    // given to the row added below clear of those typed by hand.
    InsereLigne(++id, 900, 3);
    auto *r = new TFraisEleve2;
    r->ELEVE_ID = 4;
    r->FRAIS_ID = 410;
    lignes.Add(r);
    ASSERT_TRUE(lignes.Save());
    EXPECT_EQ(FeEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = 410")), 3);
    TFraisEleves2 relues(Y + 1);
    EXPECT_EQ(relues.Count(), 4);
}

TEST_F(FraisEleves, RowsKeepTheirFlagsAndNullDates)
{
    InsereFrais(5, kAnneeFe);
    {
        TFraisEleves2 lignes(kAnneeFe);
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = 8;
        r->FRAIS_ID = 5;
        // The 59 seconds are there to be lost: 9:15:59 is read back as 9:15:00, so they are cut
        // off, where rounding would give 9:16.
        r->DATE_RAPPEL2 = TDateTime::EncodeDateTime(kAnneeFe, 11, 3, 9, 15, 59, 0);
        r->RAPPEL_ETALER[9] = FeJour(kAnneeFe, 12, 1);
        r->FLG_A_REMBOURSER = true;
        lignes.Add(r);
        ASSERT_TRUE(lignes.Save());
    }
    // Dates that were never set must be stored as NULL, not as some zero date. The table holds one
    // row, so a count of 1 means it meets all six conditions.
    EXPECT_EQ(
        FeEntier(QStringLiteral(
            "SELECT COUNT(*) FROM FRAIS_ELEVE WHERE DATE_RAPPEL1 IS NULL AND DATE_RAPPEL3 IS NULL AND "
            "RAPPEL_ETALER1 IS NULL AND DATE_AJOUT IS NULL AND FLG_A_REMBOURSER = 1 AND FLG_REMBOURSER = 0")),
        1);
    ExecSql(QStringLiteral("UPDATE FRAIS_ELEVE SET FLG_REMBOURSER = 2"));
    TFraisEleves2 lignes(kAnneeFe);
    const TFraisEleve2 *r = lignes.FindRow(5, 8);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DATE_RAPPEL2, TDateTime::EncodeDateTime(kAnneeFe, 11, 3, 9, 15, 0, 0));
    EXPECT_EQ(r->RAPPEL_ETALER[9], FeJour(kAnneeFe, 12, 1));
    EXPECT_TRUE(r->DATE_RAPPEL1.IsZero());
    EXPECT_TRUE(r->FLG_A_REMBOURSER);
    EXPECT_FALSE(r->FLG_REMBOURSER); // true only for 1
}

// Fees 1 check-in, 2 catalogue, 3 carry-over; pupils 1 and 2.
class ItemsEleves : public FraisEleves
{
protected:
    ItemsEleves()
    {
        GlobalParams.ANNEE = kAnneeFe;
        TAllFrais fees(kAnneeFe);
        const auto adaptatif = [&fees](const char *libelle, int kind) {
            auto *f = new TFrais;
            f->LIBELLE = QString::fromLatin1(libelle);
            f->ANNEE_SCOLAIRE = kAnneeFe;
            f->TYPE_FRAIS = kFraisAdaptatif;
            f->TYPE_ADAPTATIF = kind;
            return fees.Add(f);
        };
        piscine = adaptatif("Piscine", kAdaptatifPointage);
        photos = adaptatif("Photos", kAdaptatifCatalogue);
        fees.Save();
        TFraisItems items(&fees);
        const auto item = [&items](TFrais *fee, const char *libelle, int cents) {
            auto *i = new TFraisItem;
            i->FRAIS_PARENT_ID = fee->Id;
            i->LIBELLE = QString::fromLatin1(libelle);
            i->PRIX = FeCentimes(cents);
            return items.Add(i);
        };
        TFraisItem *seance = item(piscine, "Seance", 350);
        TFraisItem *groupe = item(photos, "Groupe", 800);
        TFraisItem *portrait = item(photos, "Portrait", 500);
        items.Save();
        // No items.Save() follows this call, yet the tests look its fee up in collections loaded
        // afresh: they rely on the call writing what it creates.
        TFraisItem *report = items.GetOrCreateUnpaidItem();
        impayesId = report->FRAIS_PARENT_ID;
        seanceId = seance->Id;
        TFraisItemsEleves rows(&items);
        // Costs are taken as given, not worked out from quantity and price, so unit cost and total
        // may disagree: a check-in row has 3.50 and 0. A sum over the wrong column then shows.
        const auto ligne = [&rows](TFraisItem *i, int eleve, TDateTime date, int qte, std::int64_t unit,
                                   std::int64_t total) {
            auto *r = new TFraisItemEleve;
            r->FRAIS_ITEM_ID = i->Id;
            r->ELEVE_ID = eleve;
            r->DATE_FRAIS = date;
            r->QTE = qte;
            r->COUT_UNIT = FeCentimes(unit);
            r->COUT_TOTAL = FeCentimes(total);
            rows.Add(r);
        };
        for (const TDateTime &d : jours)
            ligne(seance, 1, d, 0, 350, 0);
        ligne(seance, 2, jours[0], 0, 350, 0);
        ligne(groupe, 1, FeJour(kAnneeFe, 11, 5), 2, 800, 1600);
        ligne(portrait, 1, FeJour(kAnneeFe, 11, 5), 1, 500, 500);
        // A debt is a negative total without quantity: -4000 cents is 40.00 owed, and summing it
        // has to turn the sign.
        ligne(report, 1, FeJour(kAnneeFe, 9, 1), 0, 0, -4000);
        ligne(report, 2, FeJour(kAnneeFe, 9, 1), 0, 0, -1025);
        rows.Save();
        piscineId = piscine->Id;
        photosId = photos->Id;
    }
    ~ItemsEleves() override { GlobalParams.ANNEE = 0; }

    // In-class initialisers run before the constructor body, which reads these dates. Pupil 1 has
    // a check-in row on all three, pupil 2 on the first alone.
    const TDateTime jours[3] = {FeJour(kAnneeFe, 10, 7), FeJour(kAnneeFe, 10, 14), FeJour(kAnneeFe, 10, 21)};
    TFrais *piscine = nullptr;
    TFrais *photos = nullptr;
    int piscineId = 0, photosId = 0, impayesId = 0, seanceId = 0;
};

TEST_F(ItemsEleves, EachKindPricesItsRowsItsOwnWay)
{
    // Loaded afresh, as the year does.
    TAllFrais fees(kAnneeFe);
    TFraisItems items(&fees);
    TFraisItemsEleves rows(&items);
    ASSERT_EQ(rows.Count(), 8);
    struct Case
    {
        int fee;
        int eleve;
        int kind;
        std::int64_t cents;
    };
    // The kind chooses the column: check-in adds COUT_UNIT, catalogue adds COUT_TOTAL, carry-over
    // negates the sum of COUT_TOTAL. Pupil 1's photos give 800 + 500 = 1300 as check-in, but 1600
    // + 500 = 2100 as catalogue.
    const Case cases[] = {
        {piscineId, 1, kAdaptatifPointage, 1050}, // three dates at 3.50
        {piscineId, 2, kAdaptatifPointage, 350},
        {photosId, 1, kAdaptatifCatalogue, 2100}, // the totals, not the unit costs
        {impayesId, 1, kAdaptatifImpayes, 4000},  // the debt, sign turned
        {impayesId, 2, kAdaptatifImpayes, 1025},
        {photosId, 1, kAdaptatifPointage, 1300}, // the kind given decides
        {photosId, 1, kAdaptatifAucun, 0},
        {piscineId, 3, kAdaptatifPointage, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("frais %1 élève %2 type %3").arg(c.fee).arg(c.eleve).arg(c.kind).toStdString());
        EXPECT_EQ(rows.TotalAmount(c.fee, c.eleve, c.kind), FeCentimes(c.cents));
    }
    // No kind is passed here, so it has to come from the fees themselves: 10.50 of check-ins,
    // 21.00 of photos and 40.00 of debt make 71.50.
    EXPECT_EQ(rows.TotalForPupil(1), FeCentimes(1050 + 2100 + 4000));
    EXPECT_EQ(rows.TotalForPupil(2), FeCentimes(350 + 1025));
    EXPECT_EQ(rows.TotalForFee(*fees.FindById(piscineId)), FeCentimes(1400));
    EXPECT_EQ(rows.TotalForFee(*fees.FindById(photosId)), FeCentimes(2100));
    EXPECT_EQ(rows.TotalForFee(*fees.FindById(impayesId)), FeCentimes(5025));
    EXPECT_EQ(rows.CountOnDate(piscineId, jours[0]), 2);
    EXPECT_EQ(rows.CountOnDate(piscineId, jours[2]), 1);
    EXPECT_EQ(rows.SumUnitOnDate(piscineId, jours[0]), FeCentimes(700));
    // A check-in row is found by its date only; the others by pupil and item.
    EXPECT_NE(rows.Find(1, seanceId, kAdaptatifPointage, jours[1]), nullptr);
    // Pupil 2 does have a row of this item, but on jours[0]. With the catalogue kind that same row
    // is found below from an empty date, while kAdaptatifAucun finds nothing even for an exact
    // match.
    EXPECT_EQ(rows.Find(2, seanceId, kAdaptatifPointage, jours[1]), nullptr);
    EXPECT_NE(rows.Find(2, seanceId, kAdaptatifCatalogue, TDateTime()), nullptr);
    EXPECT_EQ(rows.Find(1, seanceId, kAdaptatifAucun, jours[0]), nullptr);
    EXPECT_TRUE(rows.HasItems(photosId, 1));
    EXPECT_FALSE(rows.HasItems(photosId, 2));
    QStringList feesOfPupil;
    rows.ListFeesOfPupil(feesOfPupil, 1, true);
    EXPECT_EQ(feesOfPupil, (QStringList{QString::number(piscineId), QString::number(photosId),
                                        QString::number(impayesId)}));
    TFraisItemEleveLines parItem;
    rows.ListeItems(parItem, 1);
    // Six rows fold into four items, as the three check-in dates share one.
    EXPECT_EQ(parItem.size(), 4);
}

TEST_F(ItemsEleves, EveryWriteStampsTheUserAndTheTime)
{
    const TDateTime maintenant = TDateTime::EncodeDateTime(kAnneeFe, 12, 2, 14, 5, 0, 0);
    Clock::SetFixed(maintenant);
    CurrentUser = UtilisateurTousDroits();
    CurrentUser.NomUtilisateur = QStringLiteral("SECR");
    TAllFrais fees(kAnneeFe);
    TFraisItems items(&fees);
    TFraisItemsEleves rows(&items);
    TFraisItemEleve *r = rows.GetItem(0);
    r->USER_ENCODE = QStringLiteral("AUTRE");
    r->State = osModified; // nothing of the row changed
    ASSERT_TRUE(rows.Save());
    EXPECT_EQ(r->DATE_MODIF, maintenant);
    // Exactly one: the seven other rows were not marked as modified and keep their own stamp.
    EXPECT_EQ(FeEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE WHERE USER_ENCODE = 'SECR'")),
              1);
    TFraisItems items2(&fees);
    TFraisItemsEleves relues(&items2);
    EXPECT_EQ(relues.GetItem(0)->DATE_MODIF, maintenant);
    EXPECT_EQ(relues.GetItem(0)->USER_ENCODE, QStringLiteral("SECR"));
}

// The school-wide totals over rows and movements.
TEST_F(FraisEleves, SchoolWideTotals)
{
    TAllFrais fees(kAnneeFe);
    const auto frais = [&fees](const char *libelle, int cents) {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromLatin1(libelle);
        f->ANNEE_SCOLAIRE = kAnneeFe;
        f->MONTANT = FeCentimes(cents);
        return fees.Add(f);
    };
    TFrais *a = frais("A", 10000);
    TFrais *b = frais("B", 3000);
    b->FLG_FRAIS_INDIVIDUEL = true;
    TFrais *c = frais("C", 1000); // composed, with an amount of its own
    c->TYPE_FRAIS = kFraisCompose;
    TFrais *d = frais("D", 5000);
    d->TYPE_COMPTABILISATION = kComptabilisationCaution;
    TFrais *rf = frais("R", 5000);
    rf->FLG_REMBOURSEMENT = true;
    // Saved before C1 and C2 are made, as both copy C's number into FRAIS_PARENT_ID.
    ASSERT_TRUE(fees.Save());
    TFrais *c1 = frais("C1", 2000);
    c1->FRAIS_PARENT_ID = c->Id;
    c1->TYPE_COMPTABILISATION = kComptabilisationCaution;
    TFrais *c2 = frais("C2", 500);
    c2->FRAIS_PARENT_ID = c->Id;
    ASSERT_TRUE(fees.Save());

    TFraisEleves2 rows(kAnneeFe);
    // Pupil 1 gets A, B, C and D; pupil 2 gets A and R; pupil 3 gets A, already refunded, and C,
    // still to be refunded. C1 and C2 have no rows of their own: the totals reach them through C.
    const auto ligne = [&rows](const TFrais *f, int eleve, bool aRembourser = false, bool rembourse = false) {
        auto *r = new TFraisEleve2;
        r->FRAIS_ID = f->Id;
        r->ELEVE_ID = eleve;
        r->FLG_A_REMBOURSER = aRembourser;
        r->FLG_REMBOURSER = rembourse;
        rows.Add(r);
    };
    for (const TFrais *f : {a, b, c, d})
        ligne(f, 1);
    ligne(a, 2);
    ligne(rf, 2);
    ligne(a, 3, true, true);
    ligne(c, 3, true);
    ASSERT_TRUE(rows.Save());

    // Movements in memory only: the totals walk what is held.
    TPaiementsEleves payments(kAnneeFe);
    // A null fee gives FRAIS_ID 0, which the totals count as money not allocated to a fee.
    const auto paiement = [&payments](const TFrais *f, int eleve, int cents, bool remboursement = false) {
        auto *p = new TPaiementEleve;
        p->FRAIS_ID = f ? f->Id : 0;
        p->ELEVE_ID = eleve;
        p->MONTANT = FeCentimes(cents);
        p->FLG_REMBOURSEMENT = remboursement;
        static_cast<TDistributor &>(payments).Add(p);
    };
    paiement(a, 1, 6000);
    paiement(b, 1, 3000);
    paiement(nullptr, 1, 1500);
    // Pupil 3 pays C and its component C1 separately. Both count as paid on a fee to be refunded,
    // hence 2500 + 500 in TotalRefundablePaid.
    paiement(c, 3, 2500);
    paiement(c1, 3, 500);
    // A refund carries its flag and a negative amount. TotalPaid leaves it out, TotalRefunded
    // gives it as 2000, and NetPaid takes it off: 13500 - 2000 = 11500.
    paiement(a, 2, -2000, true);

    struct Case
    {
        const char *nom;
        Currency obtenu;
        std::int64_t cents;
    };
    // TotalDue counts A three times, B once, C twice at 1000 and D once: 40000 cents. Payments
    // without the refund flag are 6000 + 3000 + 1500 + 2500 + 500 = 13500; less B's 3000 and the
    // unallocated 1500, the collective part is 9000. The deposit C1 counts once for each of the
    // two pupils who hold C. In DueMinusPaid pupil 1 owes 10000 + 3000 + 3500 + 5000 = 21500, C
    // being 1000 + 2000 + 500.
    const Case cases[] = {
        {"TotalDue", rows.TotalDue(fees), 30000 + 3000 + 2000 + 5000}, // C by its own amount, R left out
        {"TotalDueCollective", rows.TotalDueCollective(fees), 37000},
        {"TotalDueIndividual", rows.TotalDueIndividual(fees), 3000},
        {"TotalPaid", rows.TotalPaid(payments), 13500},
        {"TotalPaidCollective", rows.TotalPaidCollective(fees, payments), 9000},
        {"TotalPaidIndividual", rows.TotalPaidIndividual(fees, payments), 3000},
        {"TotalPaidUnallocated", rows.TotalPaidUnallocated(payments), 1500},
        {"TotalRefunded", rows.TotalRefunded(payments), 2000},
        {"NetPaid", rows.NetPaid(payments), 11500},
        {"BalanceAll", rows.BalanceAll(fees, payments), 40000 - 13500},
        {"TotalDeposits", rows.TotalDeposits(fees), 5000 + 2 * 2000},
        // C with its components; pupil 3's refunded A and R left out.
        {"DueMinusPaid", rows.DueMinusPaid(fees, payments), 21500 + 10000 + 3500 - 13500},
        {"TotalRefundablePaid", rows.TotalRefundablePaid(fees, payments), 2500 + 500},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(k.obtenu, FeCentimes(k.cents));
    }
}

TEST_F(FraisEleves, LookupsOfRows)
{
    InsereFrais(5, kAnneeFe);
    InsereFrais(6, kAnneeFe);
    InsereLigne(1, 5, 10);
    InsereLigne(2, 5, 10); // a second row of the same fee and pupil
    InsereLigne(3, 6, 10);
    InsereLigne(4, 5, 11);
    ExecSql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, ANNEE_SCOLAIRE) VALUES (7, 'Autre', %1)")
                .arg(kAnneeFe + 5));
    TAllFrais fees(kAnneeFe);
    TFraisEleves2 rows(kAnneeFe);
    EXPECT_EQ(rows.FindRow(5, 10)->Id, 1);
    EXPECT_EQ(rows.FindRow(6, 11), nullptr);
    EXPECT_TRUE(rows.HasFee(5, 11, fees));
    EXPECT_FALSE(rows.HasFee(6, 11, fees));
    // A row the year holds of a fee its fee collection does not.
    auto *orpheline = new TFraisEleve2;
    orpheline->FRAIS_ID = 7;
    orpheline->ELEVE_ID = 10;
    rows.Add(orpheline);
    // The row is held, but HasFee also wants the fee in the collection passed to it, and fee 7
    // belongs to kAnneeFe + 5.
    EXPECT_FALSE(rows.HasFee(7, 10, fees));
    QStringList ids;
    // Four rows but three fees: the doubled fee 5 is listed once. ListRowsOfFee below keeps
    // doubles, giving rows 1, 2 and 4, each paired with its pupil's number as text.
    EXPECT_EQ(rows.ListFeeIdsOfPupil(10, ids), 3);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    TFraisEleve2Lines parFrais;
    rows.ListRowsOfFee(parFrais, 5);
    ASSERT_EQ(parFrais.size(), 3);
    EXPECT_EQ(parFrais[2].first, QStringLiteral("11"));
    // The lookups follow what the collection holds now.
    EXPECT_EQ(rows.FindRow(7, 10), orpheline);
    rows.Delete(orpheline);
    delete orpheline; // never saved: the list gives it back
    EXPECT_EQ(rows.FindRow(7, 10), nullptr);
    // The row is changed in place, with no call to tell the collection. FindRow must miss it under
    // the old pupil and find it under the new one, so it cannot trust where the row was first
    // filed.
    TFraisEleve2 *deplacee = rows.FindRow(6, 10);
    deplacee->ELEVE_ID = 12; // filed under pupil 10 until then
    EXPECT_EQ(rows.FindRow(6, 10), nullptr);
    EXPECT_EQ(rows.FindRow(6, 12), deplacee);
}

// The demo school's fees, through the year's getters.
class DemoFrais : public ::testing::Test
{
protected:
    DemoFrais()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({30, 0, kAnneeFe});
        // As the first start writes it: inside the school's transaction,
        // the parameters not read yet.
        GlobalParams.ANNEE = 0;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        demo = BuildDemoFrais(kAnneeFe, school.studentIds);
        // BuildDemoFrais must leave the caller's transaction open; had it committed, the caller
        // could no longer roll the fees back. This is EXPECT because a fatal ASSERT needs a
        // function returning void and does not compile in a constructor.
        EXPECT_TRUE(db->InTransaction());
        db->Commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeFe, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~DemoFrais() override { ecole.reset(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TDemoFraisResult demo;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(DemoFrais, TheYearSeesEveryKindOfFee)
{
    TAllFrais *fees = ecole->GetAllFrais();
    EXPECT_EQ(fees->Count(), 12); // the year's eleven and the spread one, not last year's own
    // A number the year does not hold gives an empty fee, not a null pointer.
    EXPECT_TRUE(fees->FindById(demo.ancienId)->IsEmptyFee());
    EXPECT_EQ(fees->FindById(demo.composeId)->GetAmount(), FeCentimes(12550));
    EXPECT_EQ(fees->FindById(demo.composeVideId)->GetAmount(), Currency());
    EXPECT_EQ(fees->FindById(demo.etaleId)->GetMontantEtaleAnnee2(), FeCentimes(8000));
    // What the builder reports is compared with what the year loads, so a row filed outside the
    // year would show.
    EXPECT_EQ(ecole->GetFraisEleves()->Count(), demo.lignes);
    EXPECT_EQ(ecole->GetFraisItemsEleves()->Count(), demo.items);
    EXPECT_EQ(ecole->GetFraisItems()->Count(), 4);
    const int premier = school.studentIds[0];
    const int second = school.studentIds[1];
    EXPECT_TRUE(ecole->IsFraisAttribue(demo.pointageId, premier));
    EXPECT_FALSE(ecole->IsFraisAttribue(demo.pointageId, second));
    EXPECT_TRUE(ecole->IsFraisAttribue(demo.impayesId, second));
    EXPECT_TRUE(ecole->GetFraisEleves()->HasFee(demo.etaleId, second, *fees));
    EXPECT_EQ(ecole->GetFraisItemsEleves()->TotalAmount(demo.impayesId, second, kAdaptatifImpayes),
              FeCentimes(2500));
    EXPECT_EQ(FeEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FLG_REMBOURSER = 1")), 1);
    EXPECT_EQ(ecole->GetFraisItems()->FindById(demo.impayesItemId)->LIBELLE,
              QStringLiteral("Frais impayés %1 - %2").arg(kAnneeFe - 1).arg(kAnneeFe));
}

} // namespace
