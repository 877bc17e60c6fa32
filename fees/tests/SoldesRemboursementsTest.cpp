// A pupil's balance beside his account rows when refunds, deposits and
// cancellations are on it: the total is the sum of the rows' balances.

#include "core/GlobalRecords.h"
#include "fees/ArbreCompte.h"
#include "fees/FeesSchema.h"
#include "fees/SoldesFrais.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

void SchemaSoldesRemboursements()
{
    RegisterFeesSchema();
}

using Fx = ArbreCompteFixture;

// Turns a cell such as "-50,00" into -50. An empty cell or one with a currency sign does not
// parse: the test is marked failed and the cell counts as 0.
Currency SoldesRemboursementsCellule(const QString &cellule)
{
    bool ok = false;
    const double v = QString(cellule).replace(u',', u'.').toDouble(&ok);
    EXPECT_TRUE(ok) << cellule.toStdString();
    return Currency::FromDouble(v);
}

// What the account window shows row by row: the fee rows' and the
// other-payments row's "Solde".
Currency SoldesRemboursementsDesLignes(const TAccountView &v)
{
    Currency total;
    // Rows of other kinds are skipped before their cell is parsed, so they may hold anything
    // without disturbing the sum.
    for (const TAccountRow &r : v.Rows)
        if (r.Kind == TAccountRowKind::Fee || r.Kind == TAccountRowKind::OtherPayments)
            total += SoldesRemboursementsCellule(r.Balance);
    return total;
}

class SoldesRemboursements : public YearDb
{
protected:
    // Takes the first six pupils who have not left, one for each case of the test, then opens the
    // rights.
    SoldesRemboursements() : YearDb({60, 0, kYear}, &SchemaSoldesRemboursements)
    {
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && eleves.size() < 6)
                eleves << id;
        Fx::DonneTousLesDroits();
    }
    QList<int> eleves;
};

} // namespace

TEST_F(SoldesRemboursements, TheBalanceIsTheSumOfTheAccountRows)
{
    // The cases index eleves from 0 to 5, so a smaller school must stop the test here.
    ASSERT_EQ(eleves.size(), 6);
    int caution = 0, rembours = 0, voyage = 0;
    {
        TAllFrais frais(kYear);
        TFrais *fCaution = Fx::Frais(frais, "Caution casier", kFraisSimple, 50, kYear);
        fCaution->TYPE_COMPTABILISATION = kComptabilisationCaution;
        TFrais *fVoyage = Fx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
        // Saved a first time before the refund fee is built, because that fee refers to the
        // deposit by its id.
        ASSERT_TRUE(frais.Save());
        TFrais *fRembours =
            Fx::Frais(frais, "Remboursement caution \"Caution casier\"", kFraisSimple, 50, kYear);
        fRembours->FLG_REMBOURSEMENT = true;
        fRembours->TYPE_COMPTABILISATION = kComptabilisationCaution;
        fRembours->CAUTION_ID = fCaution->Id;
        ASSERT_TRUE(frais.Save());
        // The ids are copied out because the collection ends with this block; the attributions and
        // payments below need nothing else.
        caution = fCaution->Id;
        rembours = fRembours->Id;
        voyage = fVoyage->Id;
    }
    struct Cas
    {
        const char *nom;
        double solde;
    };
    // One pupil per case, in this order.
    const Cas cas[] = {
        // The refund fee's attribution is flagged refunded as soon as it is
        // written; until the money goes out the row shows -50.
        {"remboursement de caution attribué, rien versé", -50},
        {"remboursement de caution versé", 0},
        {"remboursement de caution versé en partie", -20},
        {"frais annulé avec retenue", 0},
        {"caution rendue sur son propre frais", 0},
        {"remboursement de caution versé, et de l'argent sur aucun frais", 15},
    };
    {
        // Pupils 0, 1, 2 and 5 have the deposit and its refund fee, pupil 4 the deposit alone,
        // pupil 3 only the trip.
        TFraisEleves2 rows(kYear);
        for (int i : {0, 1, 2, 4, 5})
            Fx::Attribue(rows, eleves[i], caution);
        for (int i : {0, 1, 2, 5})
            Fx::Attribue(rows, eleves[i], rembours, false, true);
        Fx::Attribue(rows, eleves[3], voyage, false, true);
        ASSERT_TRUE(rows.Save());
        TPaiementsEleves p(kYear);
        // The deposit is paid in full by everyone who has it, so its own row stands at 0 and any
        // balance left comes from the refund.
        for (int i : {0, 1, 2, 4, 5})
            Fx::Paie(p, eleves[i], caution, 50);
        // Money going out is a negative amount with the refund flag. Against the refund fee of 50,
        // pupil 1 gets 50 back and ends at 0; pupil 2 gets 30 and keeps -20.
        Fx::Paie(p, eleves[1], rembours, -50, kPaiementFraisVirement, true);
        Fx::Paie(p, eleves[2], rembours, -30, kPaiementFraisLiquide, true);
        // 60 paid and 40 given back leave 20 retained on a fee of 100. The row is flagged
        // refunded, so the expected balance is 0 and not -80.
        Fx::Paie(p, eleves[3], voyage, 60);
        Fx::Paie(p, eleves[3], voyage, -40, kPaiementFraisAnnulation, true);
        // Here the deposit goes back on its own fee: 50 - 50 = 0 paid, yet the pupil must not owe
        // the 50 again.
        Fx::Paie(p, eleves[4], caution, -50, kPaiementFraisLiquide, true);
        Fx::Paie(p, eleves[5], rembours, -50, kPaiementFraisVirement, true);
        // Fee 0 means money on no fee. It shows on the other-payments row, and the account ends at
        // 15.
        Fx::Paie(p, eleves[5], 0, 15, kPaiementFraisEnLigne);
        ASSERT_TRUE(p.Save());
    }

    // Loaded after the saves, so the accounts are computed from what the tables hold.
    ArbreCompteAnnee annee(kYear);
    const QHash<int, TCompteFrais> tous = ComptesFrais(annee.C());
    for (int i = 0; i < int(std::size(cas)); ++i) {
        SCOPED_TRACE(cas[i].nom);
        const int e = eleves[i];
        const TCompteFrais compte = tous.value(e);
        EXPECT_EQ(compte.Solde, Fx::Eur(cas[i].solde));
        const TAccountView v = BuildAccountRows({annee.C(), e}, OtherPaymentsLabel(false));
        // The account's balance and the rows' cells are built by two different functions; this
        // line is what ties them together.
        EXPECT_EQ(SoldesRemboursementsDesLignes(v), compte.Solde);
        // The amount due follows from the two others, so it must stay consistent with refunds and
        // retained money as well.
        EXPECT_EQ(compte.Du, compte.Paye - compte.Solde);
        // The account of one pupil is asked for separately and must match the one taken from the
        // whole year's table.
        const TCompteFrais seul = CompteFrais(annee.C(), e);
        EXPECT_EQ(seul.Solde, compte.Solde);
        EXPECT_EQ(seul.Du, compte.Du);
        EXPECT_EQ(seul.Paye, compte.Paye);
    }
    // The totals caption shows the same balance as the rows.
    const TAccountView premier = BuildAccountRows({annee.C(), eleves[0]}, OtherPaymentsLabel(false));
    // The caption carries its euro sign and is compared as text.
    EXPECT_EQ(premier.Totals.Balance, QStringLiteral("-50,00 €"));
    EXPECT_TRUE(premier.Totals.BalanceNegative);
}
