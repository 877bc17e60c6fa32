// The fee movements of a year: balances, the bank-line guard, the sums in
// memory and in the database, and money saves that fail half-way.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "fees/Class_FraisRappel.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/DemoPaiementsFrais.h"
#include "fees/FeesSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

Currency Eur(double euros)
{
    return Currency::FromDouble(euros);
}

// Seconds are always zero, so a moment compared after a round trip through the database can be
// equal to the minute it was built with.
TDateTime Jour(int y, int m, int d, int h = 0, int mi = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, mi, 0);
}

// Bases are constructed before members, and this one is listed first, so both schemas are
// registered before the fixture's env is constructed. Making it a member declared after env would
// reverse that order.
struct SchemaPaiementsElevesFirst
{
    SchemaPaiementsElevesFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
    }
};

class PaiementsEleves : private SchemaPaiementsElevesFirst, public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;
    static constexpr int kEleve = 7;

    // The body runs before the members are destroyed, so savedUser is still valid here. Tests may
    // replace CurrentUser, which is global, and the next test must not inherit their rights.
    ~PaiementsEleves() override { CurrentUser = savedUser; }

    // A fee in memory, owned by `frais`.
    static TFrais *Frais(TAllFrais &frais, int id, int type, Currency montant, int annee = kAnnee)
    {
        auto *f = new TFrais;
        f->Id = id;
        f->TYPE_FRAIS = type;
        f->MONTANT = montant;
        f->ANNEE_SCOLAIRE = annee;
        return frais.Add(f);
    }
    // Adds through AddWithoutGuard, so a test can put in movements the bank-line check of Add
    // would refuse. The date is 1 October 2024 whatever the year of the collection, and callers
    // change it through the returned pointer, which the collection owns.
    static TPaiementEleve *Mouvement(TPaiementsEleves &p, int fraisId, Currency montant,
                                     int type = kPaiementFraisLiquide, bool remboursement = false,
                                     int eleve = kEleve)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = montant;
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = Jour(2024, 10, 1);
        return p.AddWithoutGuard(m);
    }
    // Counts the rows in the database, not the movements in memory. The condition is appended as
    // it stands and must bring its own WHERE.
    static int Lignes(const QString &where = QString())
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT ") + where).toInt();
    }

    TestDataModule env;
    // Declared after env, so it copies CurrentUser as it stands once env has been constructed; the
    // destructor puts that value back.
    TUser savedUser = CurrentUser;
};

} // namespace

TEST(LibellesPaiementsFrais, SevenKindsWithTheTypographicApostrophe)
{
    // The size is asserted first because the at() calls below need those indexes to exist.
    ASSERT_EQ(LibellesTypePaiement.size(), kTypesPaiementFrais);
    EXPECT_EQ(LibellesTypePaiement.at(kPaiementFraisReduction), QStringLiteral("Réduction"));
    // The literal is cut after \x99 because a hexadecimal escape takes as many hex digits as
    // follow, and the "a" of "année" is one.
    EXPECT_EQ(LibellesTypePaiement.at(kPaiementFraisTransfertAnnee),
              QString::fromUtf8("Transfert d\xE2\x80\x99"
                                "année scolaire"));
    EXPECT_EQ(LibellesTypePaiement.at(kPaiementFraisAnnulation), QStringLiteral("Annulation du frais"));
}

// Every kind of fee the balance knows, in and outside its years, and the
// rounding at the cent.
TEST_F(PaiementsEleves, BalanceOfEveryKindOfFee)
{
    struct Mvt
    {
        double montant;
        int type = kPaiementFraisLiquide;
        bool remboursement = false;
    };
    // The fee is given as a function because it has to be created inside the TAllFrais of its own
    // case, which is built anew with the case's year.
    struct Cas
    {
        const char *nom;
        int annee; // the collection's year
        std::function<TFrais *(TAllFrais &)> frais;
        std::vector<Mvt> mouvements;
        // What was paid less what is due: negative means money still owed, positive means
        // overpaid. For a deposit to give back, -25 means that the 25 have not been returned yet.
        double solde;
    };
    // The amount is captured by value because the returned function is called later from the
    // table, when the parameter no longer exists.
    auto simple = [](double montant) {
        return [montant](TAllFrais &a) { return Frais(a, 1, kFraisSimple, Eur(montant)); };
    };
    // Components 40 and 35 of a composed fee whose own amount is 0; the
    // fee of another parent does not count.
    auto compose = [](bool composants) {
        return [composants](TAllFrais &a) {
            // The composed fee's own amount is 0, so what is due comes from the components: 50
            // paid against 40 + 35 gives -25. Without components nothing is due and the 10 paid
            // stay as a surplus.
            TFrais *parent = Frais(a, 1, kFraisCompose, {});
            if (composants) {
                Frais(a, 2, kFraisSimple, Eur(40))->FRAIS_PARENT_ID = 1;
                Frais(a, 3, kFraisSimple, Eur(35))->FRAIS_PARENT_ID = 1;
            }
            Frais(a, 4, kFraisSimple, Eur(99))->FRAIS_PARENT_ID = 5;
            return parent;
        };
    };
    // 300 over 2024 and 2025: 100 on 1 October 2024, 200 on 1 October 2025.
    auto etale = [](TAllFrais &a) {
        // Each year asks for the instalments up to its own, and money paid ahead shows as 0, not
        // as a surplus. With 150 paid, 2024 needs 100 and gives 0, while 2025 needs 300 and gives
        // -150.
        TFrais *f = Frais(a, 1, kFraisSimple, Eur(300));
        f->ANNEE_SCOLAIRE2 = 2025;
        f->DATE_ETALER[0] = Jour(2024, 10, 1);
        f->MONTANT_ETALER[0] = Eur(100);
        f->DATE_ETALER[1] = Jour(2025, 10, 1);
        f->MONTANT_ETALER[1] = Eur(200);
        return f;
    };
    // 300 over 2024, 2025 and 2026: 100 on each 1 October.
    auto troisAns = [](TAllFrais &a) {
        // Three instalments show the running total: 230 + 20 paid covers the 200 due by 2025, so
        // that year is 0 and not +50, and 250 paid leaves -50 in 2026.
        TFrais *f = Frais(a, 1, kFraisSimple, Eur(300));
        f->ANNEE_SCOLAIRE2 = 2025;
        f->ANNEE_SCOLAIRE3 = 2026;
        for (int i = 0; i < 3; ++i) {
            f->DATE_ETALER[i] = Jour(2024 + i, 10, 1);
            f->MONTANT_ETALER[i] = Eur(100);
        }
        return f;
    };
    auto caution = [](TAllFrais &a) {
        TFrais *f = Frais(a, 1, kFraisSimple, Eur(25));
        f->FLG_REMBOURSEMENT = true;
        f->TYPE_COMPTABILISATION = kComptabilisationCaution;
        return f;
    };
    // In the first case the cancellation is left out: 50 + 10 - 60 is 0. Outside the years of a
    // spread fee nothing is due, so the 50 paid show in full. The last five cases round half to
    // even: 0.005 becomes 0 and 0.015 becomes 0.02, with the same rule below zero, while 0.0051 is
    // past the half and becomes 0.01.
    const Cas cas[] = {
        {"simple, reduction and cancellation",
         2024,
         simple(60),
         {{50}, {10, kPaiementFraisReduction}, {60, kPaiementFraisAnnulation}},
         0},
        {"simple refunded in part", 2024, simple(100), {{100}, {-20, kPaiementFraisLiquide, true}}, -20},
        {"composed", 2024, compose(true), {{50}}, -25},
        {"composed without components", 2024, compose(false), {{10}}, 10},
        {"adaptive: its items are not in it",
         2024,
         [](TAllFrais &a) {
             TFrais *f = Frais(a, 1, kFraisAdaptatif, {});
             f->TYPE_ADAPTATIF = kAdaptatifCatalogue;
             return f;
         },
         {{12}},
         12},
        {"spread, first year, nothing paid", 2024, etale, {}, -100},
        {"spread, first year, paid ahead", 2024, etale, {{150}}, 0},
        {"spread, second year", 2025, etale, {{150}}, -150},
        {"spread, paid in full, first year", 2024, etale, {{300}}, 0},
        {"spread, paid in full, second year", 2025, etale, {{300}}, 0},
        {"three years, first year", 2024, troisAns, {{50}}, -50},
        {"three years, second year, paid beyond two instalments",
         2025,
         troisAns,
         {{230}, {20, kPaiementFraisTransfert}},
         0},
        {"three years, third year", 2026, troisAns, {{250}}, -50},
        {"spread, outside its years", 2027, etale, {{50}}, 50},
        {"deposit given back", 2024, caution, {{-25, kPaiementFraisLiquide, true}}, 0},
        {"deposit not given back", 2024, caution, {}, -25},
        {"half a cent over: to the even cent below", 2024, simple(10), {{10.005}}, 0},
        {"a cent and a half over", 2024, simple(10), {{10.015}}, 0.02},
        {"half a cent short", 2024, simple(10), {{9.995}}, 0},
        {"a cent and a half short", 2024, simple(10), {{9.985}}, -0.02},
        {"just above half a cent", 2024, simple(10), {{10.0051}}, 0.01},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TAllFrais frais(c.annee);
        TPaiementsEleves paiements(c.annee);
        const TFrais *f = c.frais(frais);
        for (const Mvt &m : c.mouvements)
            Mouvement(paiements, f->Id, Eur(m.montant), m.type, m.remboursement);
        // Another pupil's money and unallocated money never count.
        Mouvement(paiements, f->Id, Eur(1000), kPaiementFraisLiquide, false, kEleve + 1);
        Mouvement(paiements, 0, Eur(1000));
        // The whole collection goes with the fee because the components of a composed fee have to
        // be looked up in it.
        EXPECT_EQ(paiements.Balance(*f, kEleve, frais), Eur(c.solde));
    }
}

TEST_F(PaiementsEleves, SumsByKindAndRefundFlag)
{
    TAllFrais frais(kAnnee);
    TFrais *f = Frais(frais, 1, kFraisSimple, Eur(100));
    TFrais *autre = Frais(frais, 2, kFraisSimple, Eur(30));
    TFrais *rembourse = Frais(frais, 3, kFraisSimple, Eur(10));
    rembourse->FLG_REMBOURSEMENT = true;
    rembourse->REMBOURSEMENT_ID = 44;
    TPaiementsEleves p(kAnnee);
    TPaiementEleve *cash = Mouvement(p, 1, Eur(60));
    Mouvement(p, 1, Eur(15), kPaiementFraisVirement);
    Mouvement(p, 1, Eur(5), kPaiementFraisReduction);
    Mouvement(p, 1, Eur(-8), kPaiementFraisLiquide, true);
    Mouvement(p, 1, Eur(-2), kPaiementFraisAnnulation, true);
    Mouvement(p, 1, Eur(40), kPaiementFraisAnnulation);
    // The assignment runs from right to left: the cash movement, not saved and so without an
    // identifier of its own, is given 900, and the transfer then takes 900 as its parent.
    Mouvement(p, 1, Eur(12), kPaiementFraisTransfert)->PARENT_PAIEMENT_ID = cash->Id = 900;
    Mouvement(p, 1, Eur(-12), kPaiementFraisTransfert)->PARENT_PAIEMENT_ID = 900;
    Mouvement(p, 2, Eur(30));
    Mouvement(p, 0, Eur(9), kPaiementFraisEnLigne);
    Mouvement(p, 3, Eur(-10), kPaiementFraisLiquide, true);
    Mouvement(p, 1, Eur(7), kPaiementFraisReduction, false, kEleve + 1);
    Mouvement(p, 1, Eur(-4), kPaiementFraisLiquide, true, kEleve + 1);

    // Both cancellations, -2 and 40, are left out, and so are the other pupil's rows; the
    // reduction and the refund count, which gives 72.
    EXPECT_EQ(p.TotalPaid(f, kEleve), Eur(60 + 15 + 5 - 8 + 12 - 12));
    EXPECT_EQ(p.TotalPaid(1, kEleve), p.TotalPaid(f, kEleve));
    // A null fee stands for money not allocated to any fee, the movements whose FRAIS_ID is 0.
    EXPECT_EQ(p.TotalPaid(nullptr, kEleve), Eur(9));
    EXPECT_EQ(p.TotalPaidNoReductions(f, kEleve), Eur(60 + 15 - 8));
    EXPECT_EQ(p.TotalPaidNoReductionsNoRefunds(f, kEleve), Eur(60 + 15));
    // Covers all pupils and fees, unallocated money included. The two transfers cancel each other
    // out and the cancellations do not count, hence 104.
    EXPECT_EQ(p.TotalAllPayments(), Eur(60 + 15 + 5 - 8 + 30 + 9 - 10 + 7 - 4));
    EXPECT_EQ(p.TotalUnallocated(kEleve), Eur(9));
    EXPECT_EQ(p.TotalReductions(1, kEleve), Eur(5));
    // Without a pupil the sum runs over everyone who has the fee: 5 for the first pupil and 7 for
    // the other. The line above stops at 5.
    EXPECT_EQ(p.TotalReductionsForFee(1), Eur(12));
    EXPECT_EQ(p.TotalCashForPupilFee(kEleve, 1), Eur(60));
    EXPECT_EQ(p.TotalIncomingTransfers(kEleve, 1), Eur(12));
    // The refund of a cancellation is kept apart: -8 here and -2 on the next line, never -10 in
    // one sum.
    EXPECT_EQ(p.TotalRefunds(f, kEleve), Eur(-8));
    EXPECT_EQ(p.TotalCancellationRefunds(f, kEleve), Eur(-2));
    // The sign is turned round here, unlike TotalRefunds: -8 and -4 from the two pupils give 12,
    // and the -2 of the cancellation is not in it.
    EXPECT_EQ(p.TotalRefundedForFee(1), Eur(12));
    EXPECT_EQ(p.TotalRefundsOfRefundFees(frais), Eur(-10));
    EXPECT_EQ(p.AmountNetOfRefunds(*f, kEleve), Eur(92));
    EXPECT_EQ(p.AmountNetOfReductions(*f, kEleve), Eur(95));
    EXPECT_EQ(p.SumPositiveChildren(*cash), Eur(12));
    // Only the positive child is taken off: 60 - 12 is 48. The two halves of a transfer carry the
    // same parent, so adding both would give 0 and the payment would look untouched.
    EXPECT_EQ(p.RemainingOfPayment(900), Eur(48));
    // An unknown payment is an error and not a remainder of 0, which would read as a payment used
    // up.
    EXPECT_THROW(p.RemainingOfPayment(901), EDistributor);
    EXPECT_TRUE(p.HasRefund(1, kEleve));
    EXPECT_FALSE(p.HasRefund(2, kEleve));
    EXPECT_TRUE(p.HasPaymentsForPupilFee(*autre, kEleve));
    EXPECT_FALSE(p.HasPaymentsForPupilFee(*autre, kEleve + 1));
    ASSERT_NE(p.FindCancellation(1, kEleve), nullptr);
    EXPECT_EQ(p.FindCancellation(1, kEleve)->MONTANT, Eur(-2));
    TPaiementEleveLines transferts;
    p.ListTransfersFromPayment(transferts, 900);
    // The list takes both halves of the transfer, whatever their sign, where SumPositiveChildren
    // keeps one.
    EXPECT_EQ(transferts.size(), 2);
}

TEST_F(PaiementsEleves, LatestRefundCarryOverAndDeposit)
{
    TAllFrais frais(kAnnee);
    TFrais *compose = Frais(frais, 10, kFraisCompose, {});
    TFrais *caution = Frais(frais, 11, kFraisSimple, Eur(50));
    caution->FRAIS_PARENT_ID = 10;
    caution->TYPE_COMPTABILISATION = kComptabilisationCaution;
    Frais(frais, 12, kFraisSimple, Eur(100))->FRAIS_PARENT_ID = 10;
    TPaiementsEleves p(kAnnee);
    // 130 for the whole composed fee: 30 of it beyond the normal component.
    Mouvement(p, 10, Eur(130));
    Mouvement(p, 11, Eur(5));
    TPaiementEleve *r1 = Mouvement(p, 11, Eur(-10), kPaiementFraisLiquide, true);
    TPaiementEleve *r2 = Mouvement(p, 11, Eur(-25), kPaiementFraisLiquide, true);
    TPaiementEleve *r3 = Mouvement(p, 11, Eur(-1), kPaiementFraisLiquide, true);
    r1->DATE_PAIEMENT = Jour(2024, 11, 3);
    r2->DATE_PAIEMENT = Jour(2024, 11, 3); // same date: the first found stays
    r3->DATE_PAIEMENT = Jour(2024, 11, 2);
    EXPECT_EQ(p.LatestRefund(11, kEleve), r1);
    EXPECT_EQ(p.LatestRefund(12, kEleve), nullptr);
    // The 5 paid on the deposit itself, plus what the composed fee received beyond its normal
    // component, 130 - 100. The three refunds are not taken off.
    EXPECT_EQ(p.PaidTowardDeposit(*caution, kEleve, frais), Eur(5 + 130 - 100));
    // The refunds add up to -36 while 5 was paid directly on the deposit. Having refunds is not
    // enough for it to count as refunded.
    EXPECT_FALSE(p.IsDepositRefunded(caution, kEleve));
    r1->MONTANT = Eur(-4);
    r2->MONTANT = Eur(0);
    r3->MONTANT = Eur(-1);
    // The refunds are now -4, 0 and -1, together the exact opposite of the 5 paid directly on fee
    // 11, and the answer changes to true.
    EXPECT_TRUE(p.IsDepositRefunded(caution, kEleve));
    EXPECT_FALSE(p.IsDepositRefunded(compose, kEleve));
    EXPECT_FALSE(p.IsDepositRefunded(nullptr, kEleve));

    EXPECT_EQ(p.FindYearCarryOver(kEleve), nullptr);
    Mouvement(p, 0, Eur(-40), kPaiementFraisTransfertAnnee);
    // The kind alone does not make a carry-over; FLG_REPORT_QUIO must be set too. That is why the
    // search further down passes over this first row and returns the second, although the amounts
    // are equal.
    EXPECT_EQ(p.FindYearCarryOver(kEleve), nullptr);
    TPaiementEleve *report = Mouvement(p, 0, Eur(-40), kPaiementFraisTransfertAnnee);
    report->FLG_REPORT_QUIO = true;
    EXPECT_EQ(p.FindYearCarryOver(kEleve), report);
}

// A bank line is booked at most once per pupil and fee.
TEST_F(PaiementsEleves, ABankLineIsBookedOncePerPupilAndFee)
{
    TPaiementsEleves p(kAnnee);
    // The guard looks at the three values together: changing the fee, the pupil or the bank line
    // is enough to be accepted. An EXTRAIT_ID of 0 means no bank line, so it can be repeated
    // freely.
    const struct
    {
        int frais, eleve, extrait;
        bool ajoute;
    } cas[] = {{1, kEleve, 70, true},     {1, kEleve, 70, false}, {2, kEleve, 70, true},
               {1, kEleve + 1, 70, true}, {1, kEleve, 71, true},  {1, kEleve, 0, true},
               {1, kEleve, 0, true}};
    for (const auto &c : cas) {
        auto m = std::make_unique<TPaiementEleve>();
        m->FRAIS_ID = c.frais;
        m->ELEVE_ID = c.eleve;
        m->EXTRAIT_ID = c.extrait;
        // Add returns null when it refuses, and the movement then still belongs to the caller. The
        // unique_ptr lets go only after a success: releasing it earlier would leak the refused
        // movement, and keeping it later would delete one the collection holds.
        TPaiementEleve *ajoute = p.Add(m.get());
        EXPECT_EQ(ajoute != nullptr, c.ajoute);
        if (ajoute)
            m.release();
    }
    EXPECT_EQ(p.Count(), 6);
    EXPECT_TRUE(p.ExistsForBankLine(2, kEleve, 70));
    EXPECT_TRUE(p.HasSeveralForExtrait(70));
    EXPECT_FALSE(p.HasSeveralForExtrait(71));
    EXPECT_TRUE(p.ExistsForExtrait(71));
    EXPECT_FALSE(p.ExistsForExtrait(72));
    EXPECT_EQ(p.FindOtherForExtrait(71, p.GetItem(3)), nullptr);
    EXPECT_EQ(p.FindOtherForExtrait(70, p.GetItem(0)), p.GetItem(1));
    TPaiementEleveLines l;
    p.ListForExtrait(l, 70);
    EXPECT_EQ(l.size(), 3);
}

// The year loads its own movements and those of the fees spread over it;
// every column comes back as written, flags true only for 1.
TEST_F(PaiementsEleves, TheYearLoadsItsRowsAndSpreadFeesRows)
{
    {
        // The inner block ends the life of this collection, so what is checked later can only come
        // from the database.
        TPaiementsEleves p(2023);
        TPaiementEleve *m = Mouvement(p, 5, Eur(12.3456), kPaiementFraisTransfert, true);
        m->DATE_PAIEMENT = Jour(2023, 12, 4, 14, 30);
        m->REMARQUE = QStringLiteral("Transfert vers repas");
        m->EXTRAIT_ID = 3;
        m->PARENT_PAIEMENT_ID = 4;
        m->TRANSFERT_LIER_ID = 5;
        m->MODULE_TYPE_TRANSFERT = kTransfertVersRepas;
        m->ANNEE_SCOLAIRE2 = 2024;
        m->AJOUTER_PAR = QStringLiteral("ADM");
        m->DATE_AJOUT = Jour(2023, 12, 4, 14, 31);
        m->FLG_REPORT_QUIO = true;
        m->MONTANT_ORIGINEL = Eur(-0.5);
        m->REPORT_ID = 6;
        Mouvement(p, 6, Eur(1));                         // 2023 only
        Mouvement(p, 7, Eur(2))->ANNEE_SCOLAIRE3 = 2025; // begun in 2023, third year 2025
        ASSERT_TRUE(p.Save());
    }
    {
        // The collection gives its own year to the rows it saves; the second and third years tell
        // which other years a spread fee covers.
        TPaiementsEleves p(2025);
        Mouvement(p, 8, Eur(3))->ANNEE_SCOLAIRE2 = 2026; // a fee of 2025 and 2026
        // A second year of 2025 means a fee begun in 2024, so the 2024 collection loads this row
        // although its ANNEE_SCOLAIRE is 2025. Row 8 has 2026 there, so it began in 2025 and stays
        // out.
        Mouvement(p, 9, Eur(4))->ANNEE_SCOLAIRE2 = 2025; // of 2024 and 2025, paid in 2025
        ASSERT_TRUE(p.Save());
    }
    EXPECT_EQ(Lignes(QStringLiteral("WHERE ANNEE_SCOLAIRE = 2023")), 3);
    // The flag is a bool in memory, so a value of 2 can only be put there by SQL.
    ExecSql(QStringLiteral("UPDATE FRAIS_PAIEMENT SET FLG_REMBOURSEMENT = 2 WHERE FRAIS_ID = 7"));
    // Read straight from the table: a date never set is stored as NULL, while a flag never set is
    // stored as 0 and not as NULL.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = 6 AND "
                                  "DATE_AJOUT IS NULL AND FLG_REPORT_QUIO = 0 AND FLG_REMBOURSEMENT = 0"))
            .toInt(),
        1);

    TPaiementsEleves p(2024);
    QList<int> frais;
    for (int i = 0; i < p.Count(); ++i)
        frais << p.GetItem(i)->FRAIS_ID;
    // 5: second year 2024; 9: begun in 2024. Not 6 (2023 alone), 7 (third
    // year 2025 only) nor 8 (2025 and 2026).
    EXPECT_EQ(frais, (QList<int>{5, 9}));
    const TPaiementEleve *m = p.GetItem(0);
    // The four decimals must survive the database; rounding to the cent belongs to the balance,
    // not to the stored amount.
    EXPECT_EQ(m->MONTANT, Eur(12.3456));
    EXPECT_EQ(m->TYPE_PAIEMENT, kPaiementFraisTransfert);
    EXPECT_TRUE(m->FLG_REMBOURSEMENT);
    EXPECT_EQ(m->DATE_PAIEMENT, Jour(2023, 12, 4, 14, 30));
    EXPECT_EQ(m->REMARQUE, QStringLiteral("Transfert vers repas"));
    EXPECT_EQ(m->EXTRAIT_ID, 3);
    EXPECT_EQ(m->PARENT_PAIEMENT_ID, 4);
    EXPECT_EQ(m->TRANSFERT_LIER_ID, 5);
    EXPECT_EQ(m->MODULE_TYPE_TRANSFERT, kTransfertVersRepas);
    EXPECT_EQ(m->ANNEE_SCOLAIRE2, 2024);
    EXPECT_EQ(m->AJOUTER_PAR, QStringLiteral("ADM"));
    EXPECT_EQ(m->DATE_AJOUT, Jour(2023, 12, 4, 14, 31));
    EXPECT_TRUE(m->FLG_REPORT_QUIO);
    EXPECT_EQ(m->MONTANT_ORIGINEL, Eur(-0.5));
    EXPECT_EQ(m->REPORT_ID, 6);

    TPaiementsEleves p2025(2025);
    QList<int> frais2025;
    for (int i = 0; i < p2025.Count(); ++i) {
        frais2025 << p2025.GetItem(i)->FRAIS_ID;
        if (p2025.GetItem(i)->FRAIS_ID == 7)
            EXPECT_FALSE(p2025.GetItem(i)->FLG_REMBOURSEMENT); // 2 is not 1
    }
    // Row 7 comes through its third year, 8 and 9 through their own year. Row 5 ended in 2024 and
    // is no longer loaded.
    EXPECT_EQ(frais2025, (QList<int>{7, 8, 9}));
}

// Money received in a period, from the saved rows of the year: cash, bank
// transfers and transfers across modules; not transfers inside the fees,
// online payments, refunds, other years or days outside.
TEST_F(PaiementsEleves, DatedSumsCountMoneyThatCrossesTheModule)
{
    {
        TPaiementsEleves autreAnnee(2023);
        // Dated inside the period but booked in 2023: the sums of the 2024 collection must ignore
        // it, while FeesPaidBetween, which looks at every year, lists it.
        Mouvement(autreAnnee, 3, Eur(1000))->DATE_PAIEMENT = Jour(2024, 10, 5);
        ASSERT_TRUE(autreAnnee.Save());
    }
    TPaiementsEleves p(kAnnee);
    // Sets the date and returns the movement, so that other members can be changed in the same
    // statement.
    auto le = [](TPaiementEleve *m, TDateTime d) {
        m->DATE_PAIEMENT = d;
        return m;
    };
    le(Mouvement(p, 1, Eur(10)), Jour(2024, 10, 1));
    le(Mouvement(p, 1, Eur(20), kPaiementFraisVirement), Jour(2024, 10, 31, 15, 30)); // last day, afternoon
    le(Mouvement(p, 1, Eur(5), kPaiementFraisEnLigne), Jour(2024, 10, 2));
    le(Mouvement(p, 1, Eur(-30), kPaiementFraisTransfert), Jour(2024, 10, 3)); // to another pupil
    le(Mouvement(p, 1, Eur(30), kPaiementFraisTransfert, false, kEleve + 1), Jour(2024, 10, 3));
    le(Mouvement(p, 1, Eur(-7), kPaiementFraisTransfert), Jour(2024, 10, 4))->MODULE_TYPE_TRANSFERT =
        kTransfertVersRepas;
    le(Mouvement(p, 1, Eur(4), kPaiementFraisTransfert), Jour(2024, 10, 4))->MODULE_TYPE_TRANSFERT =
        kTransfertVersFrais;
    le(Mouvement(p, 1, Eur(-3), kPaiementFraisLiquide, true), Jour(2024, 10, 6));
    le(Mouvement(p, 1, Eur(8)), Jour(2024, 9, 30)); // before
    le(Mouvement(p, 1, Eur(9)), Jour(2024, 11, 1)); // after
    le(Mouvement(p, 2, Eur(100), kPaiementFraisVirement, false, kEleve + 1), Jour(2024, 10, 7));
    // Money with a fee but no pupil: the sums per fee include its 0.50, and the list of fees paid
    // leaves fee 4 out.
    le(Mouvement(p, 4, Eur(0.5)), Jour(2024, 10, 7))->ELEVE_ID = 0;
    ASSERT_TRUE(p.Save());
    Mouvement(p, 1, Eur(500)); // not saved: the database does not see it

    const TDateTime du = Jour(2024, 10, 1), au = Jour(2024, 10, 31);
    // 27 in all. The transfer of -30 has no module and stays inside the fees, whereas the -7 and
    // the 4 have one and count. The payment of 31 October at 15:30 is in, so the end date covers
    // its whole day.
    EXPECT_EQ(p.PaidForFeeBetween(1, du, au), Eur(10 + 20 - 7 + 4));
    EXPECT_EQ(p.PaidForFeeByKindBetween(1, kPaiementFraisLiquide, du, au), Eur(10));
    EXPECT_EQ(p.PaidForFeeByKindBetween(1, kPaiementFraisVirement, du, au), Eur(20));
    EXPECT_EQ(p.PaidForFeeByKindBetween(1, kPaiementFraisTransfert, du, au), Eur(-7 + 4));
    // Online money is absent from the general sum above but is returned when its kind is asked
    // for.
    EXPECT_EQ(p.PaidForFeeByKindBetween(1, kPaiementFraisEnLigne, du, au), Eur(5));
    EXPECT_EQ(p.PaidForPupilFeeBetween(1, kEleve, du, au), Eur(10 + 20 - 7 + 4));
    // The other pupil's only movement on this fee is the 30 received by a transfer inside the
    // fees, so nothing has come in.
    EXPECT_EQ(p.PaidForPupilFeeBetween(1, kEleve + 1, du, au), Eur(0));
    EXPECT_EQ(p.PaidForPupilFeeByKindBetween(1, kEleve, kPaiementFraisTransfert, du, au), Eur(-3));
    // An empty list of fees must give 0, neither an error nor the sum of all fees.
    EXPECT_EQ(p.PaidForFeesBetween({}, du, au), Eur(0));
    EXPECT_EQ(p.PaidForFeesBetween({1, 2, 4}, du, au), Eur(27 + 100 + 0.5));
    EXPECT_EQ(p.PaidForFeeBetween(3, du, au), Eur(0)); // another year's
    EXPECT_EQ(p.PaidForFeesByKindBetween({1, 2}, kPaiementFraisVirement, du, au), Eur(120));
    EXPECT_EQ(p.PaidForFeeBetween(1, au, du), Eur(0)); // an inverted period

    // The entry "x" is there to show that the list is replaced and not added to.
    QStringList payes{QStringLiteral("x")};
    p.FeesPaidBetween(payes, du, au);
    // Every year's, in the order of the rows; money of no pupil left out.
    EXPECT_EQ(payes, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    p.FeesPaidBetween(payes, Jour(2024, 11, 2), Jour(2024, 11, 30));
    EXPECT_TRUE(payes.isEmpty());
}

// What pupils not marked to be refunded paid for a fee, every year.
TEST_F(PaiementsEleves, OutstandingLeavesOutThePupilsToRefund)
{
    TAllFrais frais(kAnnee);
    TFrais *f = Frais(frais, 1, kFraisSimple, Eur(40));
    {
        TPaiementsEleves autreAnnee(2023);
        Mouvement(autreAnnee, 1, Eur(6));
        ASSERT_TRUE(autreAnnee.Save());
    }
    TPaiementsEleves p(kAnnee);
    Mouvement(p, 1, Eur(40));
    Mouvement(p, 1, Eur(3), kPaiementFraisReduction);
    Mouvement(p, 1, Eur(-5), kPaiementFraisLiquide, true);
    Mouvement(p, 1, Eur(25), kPaiementFraisLiquide, false, kEleve + 1);
    Mouvement(p, 2, Eur(11));
    ASSERT_TRUE(p.Save());
    // The 6 booked in 2023 count too. The reduction of 3 and the refund of -5 do not, nor does the
    // money for fee 2.
    EXPECT_EQ(p.PaidForFeeOutsideRefundList(*f), Eur(40 + 25 + 6));
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER) "
                           "VALUES (1, %1, 1, 1)")
                .arg(kEleve + 1));
    // The other pupil is now marked to be refunded, so the 25 leave the sum: 71 - 25 is 46.
    EXPECT_EQ(p.PaidForFeeOutsideRefundList(*f), Eur(46));
    // A row without pupil or not marked 1 changes nothing.
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER) "
                           "VALUES (2, NULL, 1, 1)"));
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER) "
                           "VALUES (3, %1, 1, 2)")
                .arg(kEleve));
    // The row with a NULL pupil matters: in SQL, a NOT IN over a list holding a NULL accepts no
    // row, and the sum would fall to 0. The flag of 2 must not exclude the first pupil and the 46
    // paid either.
    EXPECT_EQ(p.PaidForFeeOutsideRefundList(*f), Eur(46));
    // The 3 is the number of pupils who owe the fee: 3 × 40 is 120, less the 46 received.
    EXPECT_EQ(p.OutstandingForFee(*f, 3), Eur(120 - 46));
}

// A transfer saved twice (the Ids first, then the links) and a fault before
// the commit: neither row stays, and the movements are new again, so that
// the user can save once more.
TEST_F(PaiementsEleves, AFaultInsideAMoneyTransactionLeavesNothing)
{
    TPaiementsEleves p(kAnnee);
    TPaiementEleve *garde = Mouvement(p, 1, Eur(50));
    ASSERT_TRUE(p.Save());
    const int gardeId = garde->Id;
    TPaiementEleve *sortie = Mouvement(p, 1, Eur(-20), kPaiementFraisTransfert);
    TPaiementEleve *entree = Mouvement(p, 1, Eur(20), kPaiementFraisTransfert, false, kEleve + 1);
    sortie->PARENT_PAIEMENT_ID = entree->PARENT_PAIEMENT_ID = gardeId;
    garde->REMARQUE = QStringLiteral("changé");
    // Adding a movement already in the collection marks it as modified instead of inserting it
    // again: the count further down is 3, not 4. Without this call the new remark would not be
    // scheduled for saving.
    p.Add(garde);
    try {
        TSaveTransaction tx;
        // Tracking lets the transaction restore the Ids and states in memory as well as the rows.
        // Otherwise the new movements would keep Ids whose rows had been undone.
        tx.Track(p);
        ASSERT_TRUE(p.Save());
        // The links can be set only now, since the first save is what gives the two movements
        // their Ids. Hence the second Add of each and the second save.
        sortie->TRANSFERT_LIER_ID = entree->Id;
        entree->TRANSFERT_LIER_ID = sortie->Id;
        p.Add(sortie);
        p.Add(entree);
        ASSERT_TRUE(p.Save());
        EXPECT_EQ(Lignes(), 3);
        // Leaves the block without Commit, so tx is destroyed, and the work undone, before the
        // catch is reached.
        throw std::runtime_error("panne");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(Lignes(), 1);
    // The only row left has no remark: the change to the existing movement was undone along with
    // the two inserts.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE REMARQUE IS NULL")).toInt(), 1);
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(sortie->Id, -1);
    EXPECT_EQ(entree->Id, -1);
    EXPECT_EQ(sortie->State, osNew);
    EXPECT_EQ(garde->Id, gardeId);
    // The edit itself is kept in memory and still marked to be written, so the next save does not
    // lose it.
    EXPECT_EQ(garde->State, osModified);
    EXPECT_EQ(p.RemainingOfPayment(gardeId), Eur(30));

    ASSERT_TRUE(p.Save());
    EXPECT_EQ(Lignes(), 3);
    TPaiementsEleves relu(kAnnee);
    // Read by a new collection, so the 50 - 20 comes from the rows and the parent links that were
    // really written.
    EXPECT_EQ(relu.RemainingOfPayment(gardeId), Eur(30));
}

// Rows given identifiers drawn inside the transaction are written once
// under them, already linked; a new row without one draws its own.
TEST_F(PaiementsEleves, SaveKeepIdsWritesTheDrawnIdentifiers)
{
    TPaiementsEleves p(kAnnee);
    TPaiementEleve *sortie = Mouvement(p, 1, Eur(-20), kPaiementFraisTransfert);
    TPaiementEleve *entree = Mouvement(p, 1, Eur(20), kPaiementFraisTransfert, false, kEleve + 1);
    TPaiementEleve *libre = Mouvement(p, 1, Eur(5));
    {
        TSaveTransaction tx;
        tx.Track(p);
        // The numbers are drawn before anything is written, so each half of the transfer can name
        // the other at once and a single save is enough.
        sortie->Id = DataModule1->NextCounter(p.CounterName);
        entree->Id = DataModule1->NextCounter(p.CounterName);
        sortie->TRANSFERT_LIER_ID = entree->Id;
        entree->TRANSFERT_LIER_ID = sortie->Id;
        ASSERT_TRUE(p.SaveKeepIds());
        // Without the commit, the end of the block would undo the rows and the checks below would
        // find none.
        tx.Commit();
    }
    EXPECT_GT(sortie->Id, 0);
    EXPECT_NE(sortie->Id, entree->Id);
    EXPECT_GT(libre->Id, 0);
    EXPECT_NE(libre->Id, sortie->Id);
    EXPECT_NE(libre->Id, entree->Id);
    EXPECT_EQ(Lignes(), 3);
    EXPECT_EQ(Lignes(QStringLiteral("WHERE FRAIS_PAIEMENT_ID = %1 AND TRANSFERT_LIER_ID = %2 AND MONTANT = -20")
                         .arg(sortie->Id)
                         .arg(entree->Id)),
              1);
    EXPECT_EQ(Lignes(QStringLiteral("WHERE FRAIS_PAIEMENT_ID = %1 AND TRANSFERT_LIER_ID = %2 AND MONTANT = 20")
                         .arg(entree->Id)
                         .arg(sortie->Id)),
              1);
    EXPECT_EQ(Lignes(QStringLiteral("WHERE FRAIS_PAIEMENT_ID = %1").arg(libre->Id)), 1);
    // The next draw follows: no identifier is handed out twice.
    EXPECT_GT(DataModule1->NextCounter(p.CounterName), std::max({sortie->Id, entree->Id, libre->Id}));
}

// Saving movements needs the change right, the finance right and the fee
// account role; without them nothing is written.
TEST_F(PaiementsEleves, MovingMoneyNeedsTheFinanceRights)
{
    CurrentUser = TUser();
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = true;
    // The number of the module is a bit position. The 1 is widened first so that the shift is done
    // on 64 bits.
    CurrentUser.Autorisation = qint64(1) << ModuleDroit::FraisScolaire;
    TPaiementsEleves p(kAnnee);
    Mouvement(p, 1, Eur(10));
    EXPECT_ANY_THROW(p.Save());
    EXPECT_EQ(Lignes(), 0);
    CurrentUser.DroitFinance = true;
    CurrentUser.CompteFraisUtilisateur = true;
    // The movement refused above is still waiting in the collection, so the same save succeeds
    // once the two missing rights are given.
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(Lignes(), 1);
}

// The demo school's movements: every kind, a transfer linked both ways, a
// deposit given back, and reminders of which one is withdrawn.
TEST_F(PaiementsEleves, TheDemoHasAMovementOfEveryKind)
{
    // The pupils are numbered 11 to 18, and the checks below name some of them directly: 11 for
    // the deposit, 13 for the carry-over, 16 for the reminders.
    const TDemoFraisResult frais = BuildDemoFrais(kAnnee, {11, 12, 13, 14, 15, 16, 17, 18});
    BuildDemoPaiementsFrais(frais);
    TPaiementsEleves p(kAnnee);
    QSet<int> types;
    int transferts = 0;
    for (int i = 0; i < p.Count(); ++i) {
        const TPaiementEleve *m = p.GetItem(i);
        types.insert(m->TYPE_PAIEMENT);
        if (m->TYPE_PAIEMENT == kPaiementFraisTransfert) {
            ++transferts;
            // The link must lead back to its start and the amounts must be opposite, so that a
            // transfer creates no money. The movement is asserted non-null because the next lines
            // read it.
            const TPaiementEleve *autre = p.FindById(m->TRANSFERT_LIER_ID);
            ASSERT_NE(autre, nullptr);
            EXPECT_EQ(autre->TRANSFERT_LIER_ID, m->Id);
            EXPECT_EQ(autre->MONTANT, -m->MONTANT);
        }
    }
    EXPECT_EQ(types, (QSet<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(transferts, 2);
    EXPECT_NE(p.FindYearCarryOver(12 + 1), nullptr);
    EXPECT_TRUE(p.HasRefund(frais.remboursementCautionId, 11));
    TAllFrais fees(kAnnee);
    // A balance of 0 on the fee to be refunded means that the whole deposit was given back, where
    // HasRefund would accept a part of it.
    EXPECT_EQ(p.Balance(*fees.FindById(frais.remboursementCautionId), 11, fees), Eur(0));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL")).toInt(), 2);
    // The pupil comes first and the fee second, the reverse of the order in the type's name. Two
    // integers swapped by mistake would still compile.
    TAllFraisRappelByFraisAndEleve rappels(16, frais.simpleId);
    EXPECT_EQ(rappels.Count(), 1);
}
