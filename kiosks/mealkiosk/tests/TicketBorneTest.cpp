// What the meal choice page shows of the products pressed: the till
// receipt's lines and total, the short list, and the quantity pad that adds
// a product several times within the balance.

#include "kiosks/mealkiosk/TicketBorne.h"

#include <gtest/gtest.h>

namespace {

// Checks the layout and cent rounding of the ticket, the keys of the quantity pad and the loop
// that adds units until a rule refuses them. The receipt tests pass pressed ids through
// CompteTicket, whose lines feed GetTicketTotal and LignesTicket. The pad tests go from Ouvre
// through the field to Applique, which takes one callback to try a unit and one to take it back.
// Prices come from dotted decimal text, and text that does not parse fails the test.
Currency TicketTestEuros(const char *texte)
{
    bool ok = false;
    const Currency c = Currency::FromString(QLatin1String(texte), &ok);
    EXPECT_TRUE(ok) << texte;
    return c;
}

TEST(TicketBorne, LineLabelWidthFollowsQuantityAndAmount)
{
    const QString nbsp(QChar(0x00A0));
    // The label gives up columns as the amount grows, so the line keeps its width: 4 + 16 + 1 + 6
    // = 27 for 3 x 3,50 €, and 4 + 15 + 1 + 7 = 27 for 10,50 €. From ten units on the sum is 26,
    // until the ten-character amount, which runs wider.
    const struct
    {
        int quantite;
        QString libelle, montant, attendu;
    } cas[] = {
        // Below ten: " x ", 16 places, 15 for a seven-character amount.
        {3, "Repas chaud", "3,50 €", "3 x Repas chaud      3,50 €"},
        {3, "Repas chaud", "10,50 €", "3 x Repas chaud     10,50 €"},
        {1, "Lasagne aux légumes", "2,80 €", "1 x Lasagne aux légu 2,80 €"},
        {1, "Lasagne aux légumes", "12,80 €", "1 x Lasagne aux lég 12,80 €"},
        // Ten and more: "x ", 15, 14 or 13 places as the amount grows.
        {12, "Lasagne aux légumes", "4,20 €", "12x Lasagne aux lég 4,20 €"},
        {12, "Lasagne aux légumes", "42,00 €", "12x Lasagne aux lé 42,00 €"},
        {12, "Lasagne aux légumes", "142,00 €", "12x Lasagne aux l 142,00 €"},
        {12, "Eau", "0,00 €", "12x Eau             0,00 €"},
        {12, "Eau", "1" + nbsp + "420,00 €", "12x Eau              1" + nbsp + "420,00 €"},
        {3, "", "3,50 €", "3 x                  3,50 €"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        EXPECT_EQ(FormatTicketLine(c.quantite, c.libelle, c.montant), c.attendu);
    }
}

TEST(TicketBorne, ReceiptCountsByFirstPressAndAlignsTheTotal)
{
    // Three meals and one drink pressed in between: the meal line first.
    const QList<int> items = {10, 20, 10, 10};
    const auto libelle = [](int id) {
        return id == 10 ? QStringLiteral("Repas chaud") : QStringLiteral("Eau");
    };
    const auto prix = [](int id) { return id == 10 ? TicketTestEuros("3.50") : TicketTestEuros("0.80"); };
    const QList<TLigneTicket> lignes = CompteTicket(items, libelle, prix);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].TypeId, 10);
    EXPECT_EQ(lignes[0].Quantite, 3);
    EXPECT_EQ(lignes[1].Quantite, 1);
    EXPECT_EQ(GetTicketTotal(lignes), TicketTestEuros("11.30"));
    // The meals come to 3 x 3.50 = 10.50 and the drink to 0.80, so 11.30. The rule and the total
    // end at column 27 like the product lines, and the total is padded on the left to get there.
    EXPECT_EQ(LignesTicket(lignes), (QStringList{
                                        "3 x Repas chaud     10,50 €",
                                        "1 x Eau              0,80 €",
                                        "         ------------------",
                                        "            Total : 11,30 €",
                                    }));
    EXPECT_EQ(LignesTicket({}), (QStringList{"         ------------------", "             Total : 0,00 €"}));
}

TEST(TicketBorne, TotalRoundsEachPriceThenEachLineToTheCent)
{
    // Rounding the price first changes the result: 1.2349 becomes 1.23 and two make 2.46, where
    // 2.4698 would round to 2.47. Halves go away from zero, so -0.125 becomes -0.13.
    const struct
    {
        const char *prix;
        int quantite;
        const char *total;
    } cas[] = {
        {"0.125", 3, "0.39"}, // 0.13 each, not 0.375 rounded
        {"1.2349", 2, "2.46"}, {"0.005", 1, "0.01"}, {"-0.125", 2, "-0.26"}, {"2.50", 12, "30"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.prix);
        EXPECT_EQ(GetTicketTotal({TLigneTicket{1, c.quantite, QStringLiteral("x"), TicketTestEuros(c.prix)}}),
                  TicketTestEuros(c.total));
    }
}

TEST(TicketBorne, ShortListAndTitle)
{
    EXPECT_EQ(ListeCourte({"Repas chaud", "Eau"}, TicketTestEuros("4.30")),
              (QStringList{"-Repas chaud", "-Eau", "Total : 4,3 €"}));
    // With no product the list is empty even though a total is passed, unlike the receipt, which
    // still prints its rule and a zero total.
    EXPECT_TRUE(ListeCourte({}, TicketTestEuros("4.30")).isEmpty());
    EXPECT_EQ(TitreTicket(QString()), QStringList{"Ticket de caisse"});
    EXPECT_EQ(TitreTicket("Cafétéria"), (QStringList{"Ticket de caisse", "Cafétéria"}));
}

TEST(TicketBorne, QuantityFieldKeys)
{
    TPaveQuantite pave;
    pave.Ouvre(10);
    using A = TPaveQuantite::TAction;
    // The keys act in turn on one field, so each champ builds on the row before. Return, Enter and
    // Escape report an action but neither empty the field nor close the pad.
    const struct
    {
        int key;
        const char *texte;
        A action;
        const char *champ;
    } touches[] = {
        {Qt::Key_1, "1", A::Saisie, "1"},         {Qt::Key_A, "a", A::Aucune, "1"},
        {Qt::Key_2, "2", A::Saisie, "12"},        {Qt::Key_Backspace, "", A::Saisie, "1"},
        {Qt::Key_Backspace, "", A::Saisie, ""},   {Qt::Key_Backspace, "", A::Aucune, ""},
        {Qt::Key_0, "0", A::Saisie, "0"},         {Qt::Key_Return, "\r", A::Appliquer, "0"},
        {Qt::Key_Enter, "\r", A::Appliquer, "0"}, {Qt::Key_Escape, "", A::Annuler, "0"},
    };
    for (const auto &t : touches) {
        SCOPED_TRACE(t.champ);
        EXPECT_EQ(pave.Touche(t.key, QLatin1String(t.texte)), t.action);
        EXPECT_EQ(pave.Champ().Texte(), QLatin1String(t.champ));
    }
    // The field still holds the "0" of the table, so 1 to 7 fill its eight places and both 8 and 9
    // are dropped. Qt numbers the digit keys consecutively from Key_0.
    for (const char *chiffre : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
        pave.Touche(Qt::Key_0 + (chiffre[0] - '0'), QLatin1String(chiffre));
    EXPECT_EQ(pave.Champ().Texte(), QStringLiteral("01234567")); // the ninth digit is ignored
    EXPECT_TRUE(pave.Ouvert());
    EXPECT_EQ(pave.TypeId(), 10);
}

// The quantity applied through the real order rule: an external pupil with
// the balance option, a product of 3.50.
class TicketQuantite : public ::testing::Test
{
protected:
    TicketQuantite()
    {
        TTarifsTypeBorne t;
        t.TypeRepas = 3;
        t.Montant = TicketTestEuros("3.50");
        tarifs.Set(10, t);
        eleve.Matricule = QStringLiteral("E1");
        // A pointer to the fixture's own pupil, so a balance set later in Applique reaches the
        // rule without refilling the entry.
        entree.Acheteur.Eleve = &eleve;
        entree.Options.Externe = 2;
    }

    TPaveQuantite::TResultat Applique(const char *solde, const QString &quantite)
    {
        eleve.Balance = TicketTestEuros(solde);
        pave.Ouvre(10);
        pave.Champ().SetTexte(quantite);
        return pave.Applique(
            [this] {
                // The unit joins the basket before the rule runs, so the rule judges the basket
                // with it included; on a refusal the second callback takes it out. With 10.50 and
                // five units asked, three reach exactly 10.50, the fourth would make 14.00 and is
                // removed, and the fifth meets the same refusal.
                items.append(10);
                entree.Panier = items;
                TCommandesDuJour commandes{TRepasDuJour{}};
                return CheckOrderRule(entree, tarifs, commandes).Resultat;
            },
            [this] { items.removeLast(); });
    }

    TTarifsBorne tarifs;
    TEleveCds eleve;
    TEntreeRegle entree;
    TPaveQuantite pave;
    QList<int> items;
};

TEST_F(TicketQuantite, UnitsAddedWithinTheBalance)
{
    // A third unit needs 10.50, so 10.4999 stops at two. An empty field and "00" both add nothing,
    // but the empty one keeps the product pressed while the zero releases it.
    const struct
    {
        const char *solde;
        const char *quantite;
        int ajoutes, refus;
        bool relache;
    } cas[] = {
        {"10.50", "5", 3, 2, true}, // three fit exactly
        {"10.4999", "5", 2, 3, true}, {"100", "12", 12, 0, true},
        {"100", "", 0, 0, false}, // the product stays pressed
        {"100", "00", 0, 0, true},    {"1000", "99", 99, 0, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.solde) + " x " + c.quantite);
        items.clear();
        const TPaveQuantite::TResultat r = Applique(c.solde, QLatin1String(c.quantite));
        EXPECT_EQ(r.Ajoutes, c.ajoutes);
        EXPECT_EQ(r.Refus, c.refus);
        EXPECT_EQ(r.ProduitRelache, c.relache);
        EXPECT_TRUE(r.Erreur.isEmpty());
        EXPECT_EQ(items.size(), c.ajoutes);
        EXPECT_FALSE(pave.Ouvert());
    }
}

TEST_F(TicketQuantite, QuantityBeyondTheLimitAddsNothing)
{
    // The balance would cover 100 x 3.50 = 350, so what refuses here is the limit of 99, and no
    // unit is left in the basket.
    for (const char *quantite : {"100", "99999999"}) {
        SCOPED_TRACE(quantite);
        items.clear();
        const TPaveQuantite::TResultat r = Applique("100000", QLatin1String(quantite));
        EXPECT_EQ(r.Erreur, QStringLiteral("La quantité est limitée à 99 par produit."));
        EXPECT_EQ(r.Ajoutes, 0);
        EXPECT_TRUE(items.isEmpty());
        EXPECT_FALSE(pave.Ouvert());
    }
}

} // namespace
