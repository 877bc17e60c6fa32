// The statements of account as data trees: the five variants on four
// pupils, and the provision statement.

#include "core/base/CurrencyFormat.h"
#include "fees/RelevesCompte.h"
#include "fees/tests/RelevesFixture.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class RelevesCompte : public RelevesFixture
{
};

// One document for one pupil and what must be read on it. When nothing is printed, the amounts
// stay empty and are not looked at.
struct CasReleve
{
    int numero;
    // Index into the list eleves of the test, not a pupil id.
    int eleve; // 0 A, 1 B, 2 C, 3 D
    bool imprime;
    // negatif is "1" when the family still owes money and "0" when the account is even or in
    // credit; euros is the text of the payment boxes.
    QString du, paye, negatif, euros;
    int lignesVides;
};

// What each variant keeps and totals: the left-pupil rule asks the three
// years' instalments, "Autre paiement" adds the transfer, the negatives only
// drop a family in credit, the form's variants fill to twelve lines.
TEST_F(RelevesCompte, VariantsTotalsAndFillers)
{
    // The ten boxes when nothing is to be paid: B at 250 due and 250 paid, or at 250 due and 255
    // paid.
    const QString vide10 = QStringLiteral("          ");
    // A owes 90 + 24 + 20 - 20 = 114 and has paid 60 + 20 - 8 = 72, so the boxes show 42,00 as
    // "4200", right aligned on ten places. His online payment of 15 and transfers of 5, 7, 3 and 2
    // add -2, which gives the 70 paid elsewhere. The fillers fit twelve lines less headings, rows
    // and balance: 12 - (3 + 6 + 1) = 2 for A and 12 - (1 + 1 + 1) = 9 for B.
    const std::vector<CasReleve> cas = {
        // A: voyage 90 due / 60 paid, photos 24/20, sortie 20/0, refund -8
        // paid, the cancellation of sortie -20 due (to refund).
        {DocReleve, 0, true, QStringLiteral("114,00 €"), QStringLiteral("72,00 €"), QStringLiteral("1"),
         QStringLiteral("      4200"), 2},
        {DocReleveSansVirement, 0, true, QStringLiteral("114,00 €"), QStringLiteral("70,00 €"),
         QStringLiteral("1"), QStringLiteral("      4400"), 0},
        // B in his fee's second year: due what he paid (250).
        {DocReleve, 1, true, QStringLiteral("250,00 €"), QStringLiteral("250,00 €"), QStringLiteral("0"), vide10, 9},
        {DocReleveAutrePaiement, 1, true, QStringLiteral("250,00 €"), QStringLiteral("255,00 €"),
         QStringLiteral("0"), vide10, 7},
        {DocReleveAutrePaiementNegatifs, 1, false, {}, {}, {}, {}, 0},
        {DocReleveSortis, 1, true, QStringLiteral("300,00 €"), QStringLiteral("255,00 €"), QStringLiteral("1"),
         QStringLiteral("      4500"), 7},
        {DocReleveAutrePaiementNegatifs, 0, true, QStringLiteral("114,00 €"), QStringLiteral("70,00 €"),
         QStringLiteral("1"), QStringLiteral("      4400"), 0},
        // C has arrears only, D nothing: no page.
        {DocReleve, 2, false, {}, {}, {}, {}, 0},
        {DocReleveSortis, 3, false, {}, {}, {}, {}, 0},
    };
    const QList<int> eleves = {a, b, c, d};
    for (const CasReleve &k : cas) {
        SCOPED_TRACE(QStringLiteral("document %1, élève %2").arg(k.numero).arg(k.eleve).toStdString());
        const TDemandeDocument dd = Demande({eleves[k.eleve]}, k.numero);
        const TDocumentCompte doc = ConstruitReleve(dd, dd.Options);
        // Checked before the branch for unprinted pupils, because the document has its template
        // name even when it holds no page.
        EXPECT_EQ(doc.Modele, k.numero == DocReleveSansVirement ? QStringLiteral("DocReleverSansBullVirement")
                                                                : QStringLiteral("DocRelever"));
        // A pupil without fees to show and a family dropped for being in credit give the same
        // result: no page and the same message.
        if (!k.imprime) {
            EXPECT_TRUE(doc.Eleves.empty());
            EXPECT_EQ(doc.Message, kReleveAucunFrais);
            continue;
        }
        ASSERT_EQ(doc.Eleves.size(), 1u);
        const TNoeudDocumentCompte &n = doc.Eleves.front();
        const TNoeudDocumentCompte *total = n.Enfant(QStringLiteral("TOTAL"));
        ASSERT_NE(total, nullptr);
        // The balance comes first under TOTAL and the filler rows follow it in the same node,
        // which is why they are counted there.
        const TNoeudDocumentCompte &ligne = total->Enfants.front();
        EXPECT_EQ(ligne.Valeur(QStringLiteral("LIBELLE")), QStringLiteral("Balance de votre compte"));
        EXPECT_EQ(ligne.Valeur(QStringLiteral("MONTANTDU")), k.du);
        EXPECT_EQ(ligne.Valeur(QStringLiteral("MONTANTPAYE")), k.paye);
        EXPECT_EQ(n.Valeur(QStringLiteral("IsNegatif")), k.negatif);
        EXPECT_EQ(ligne.Valeur(QStringLiteral("IsBalanceNegative")), k.negatif);
        EXPECT_EQ(Cases(n, QStringLiteral("EURO"), 10), k.euros);
        int vides = 0;
        for (const TNoeudDocumentCompte &l : total->Enfants)
            vides += l.Valeur(QStringLiteral("LIBELLE")) == QStringLiteral("!vide!");
        EXPECT_EQ(vides, k.lignesVides);
        // The reference depends on the year and the pupil, not on the variant, so A has the same
        // one on each of his statements.
        EXPECT_EQ(n.Valeur(QStringLiteral("CommunicationStructuree")),
                  CommunicationCode(2024 + 18000, eleves[k.eleve]));
    }
}

// A and B are printed together because a transfer links them, and each page must name the other
// pupil. The pages follow the order of the request.
TEST_F(RelevesCompte, SectionsAndLabels)
{
    const TDemandeDocument dd = Demande({a, b}, DocReleveAutrePaiement);
    const TDocumentCompte doc = ConstruitReleve(dd, dd.Options);
    ASSERT_EQ(doc.Eleves.size(), 2u);
    const TNoeudDocumentCompte &na = doc.Eleves[0];
    EXPECT_EQ(na.Texte, ecole->GetEleveById(a)->GetNomMajuscule());
    // The arrears fee is not on the statement at all.
    EXPECT_EQ(Libelles(na, QStringLiteral("Frais obligatoires")),
              (QStringList{QStringLiteral("Voyage"), QStringLiteral("Photos")}));
    EXPECT_EQ(Libelles(na, QStringLiteral("Frais facultatifs")), QStringList{QStringLiteral("Sortie")});
    // The refund keeps the plain label, a cancellation adds the name of its fee when there is one,
    // and both kinds share one section.
    EXPECT_EQ(Libelles(na, QStringLiteral("Remboursement")),
              (QStringList{QStringLiteral("Remboursement"), QStringLiteral("Annulation du frais : Sortie"),
                           QStringLiteral("Annulation du frais")}));
    const QString nomB = ecole->GetEleveById(b)->GetNomPrenom();
    // The label depends on where the money went: the other pupil is named for the fee and daycare
    // accounts, and the pupil's own meal account needs no name. The positions matter, as the test
    // with the modules off reads indexes 2 and 3.
    EXPECT_EQ(Libelles(na, QStringLiteral("Autre paiement")),
              (QStringList{QStringLiteral("Paiement en ligne du 20/10/2024"),
                           QStringLiteral("Transfert sur le compte frais de ") + nomB,
                           QStringLiteral("Transfert sur le compte repas"),
                           QStringLiteral("Transfert sur le compte garderie de ") + nomB,
                           QStringLiteral("Transfert sur le compte repas d'un autre enfant.")}));
    const TNoeudDocumentCompte *voyageLigne = na.Enfant(QStringLiteral("Frais obligatoires"))->Enfant(QStringLiteral("Voyage"));
    EXPECT_EQ(voyageLigne->Valeur(QStringLiteral("MONTANTDU")), QStringLiteral("90,00 €"));
    EXPECT_EQ(voyageLigne->Valeur(QStringLiteral("MONTANTPaye")), QStringLiteral("60,00 €"));
    // 90 due less 60 paid. The paid key is written MONTANTPaye on a fee row and MONTANTPAYE on the
    // balance row.
    EXPECT_EQ(voyageLigne->Valeur(QStringLiteral("BalanceTotal")), QStringLiteral("30,00 €"));
    const TNoeudDocumentCompte *section = na.Enfant(QStringLiteral("Remboursement"));
    EXPECT_EQ(section->Valeur(QStringLiteral("TitreMontantDu")), QStringLiteral("Remboursement de"));
    // A cancellation has nothing paid.
    EXPECT_FALSE(section->Enfants[1].Possede(QStringLiteral("MONTANTPaye")));

    const TNoeudDocumentCompte &nb = doc.Eleves[1];
    // The label shows the full price of 300 while the row asks for the 250 due so far.
    EXPECT_EQ(Libelles(nb, QStringLiteral("Frais obligatoires")),
              QStringList{QStringLiteral("Ordinateur (Total : 300,00 €)")});
    EXPECT_EQ(Libelles(nb, QStringLiteral("Autre paiement")),
              QStringList{QStringLiteral("Transfert sur le compte frais de ") +
                          ecole->GetEleveById(a)->GetNomPrenom()});
    // The fee row sets 250 against 250. The 5 received from A appears under "Autre paiement" and
    // in the balance, not here.
    EXPECT_EQ(nb.Enfant(QStringLiteral("Frais obligatoires"))->Enfants.front().Valeur(QStringLiteral("BalanceTotal")),
              QStringLiteral("0,00 €"));
    EXPECT_EQ(nb.Valeur(QStringLiteral("Periode")), QStringLiteral("du dimanche 1 septembre 2024 au dimanche 31 août 2025"));
}

// A pupil ticked and also in his class is printed twice; the meal link is
// not read without its module (the earlier label stays).
TEST_F(RelevesCompte, TwicePrintedAndModuleOff)
{
    // Takes out the meal module before the statement is built; the daycare side is turned off by
    // the flag on the next line.
    InstallePaiementsModule(TModulePaiement::Repas, nullptr);
    GlobalParams.PRJ_GARDERI = false;
    const TDemandeDocument dd = Demande({a, a}, DocReleveAutrePaiement);
    const TDocumentCompte doc = ConstruitReleve(dd, dd.Options);
    ASSERT_EQ(doc.Eleves.size(), 2u);
    // Reads the second page, so the repeated pupil is shown to be built in full and not left as an
    // empty copy.
    const QStringList l = Libelles(doc.Eleves[1], QStringLiteral("Autre paiement"));
    // With the modules on, indexes 2 and 3 hold the meal and daycare transfers. QStringList::value
    // returns an empty string past the end, so no size check is needed.
    EXPECT_EQ(l.value(2), QString());
    EXPECT_EQ(l.value(3), QString());
}

// This statement follows other rules than the variants above: arrears are listed, so C gets a
// page, and the balance is the pupil's own fee balance.
TEST_F(RelevesCompte, ProvisionStatement)
{
    TDemandeDocument dd = Demande({a, c, d});
    dd.TypeTexte = 1;
    const TDocumentCompte doc = ConstruitReleveProvision(dd);
    EXPECT_EQ(doc.Modele, QStringLiteral("DocDecompte"));
    // D has no fee at all; C has his arrears.
    ASSERT_EQ(doc.Eleves.size(), 2u);
    const TNoeudDocumentCompte &na = doc.Eleves[0];
    EXPECT_EQ(Libelles(na, QStringLiteral("Arriérés")), QStringList{QStringLiteral("Impayés 2023")});
    EXPECT_EQ(Libelles(na, QStringLiteral("Frais obligatoires")),
              (QStringList{QStringLiteral("Voyage"), QStringLiteral("Photos")}));
    // The full price of the trip, where the other statement shows 90,00 € due for the same fee.
    EXPECT_EQ(na.Enfant(QStringLiteral("Frais obligatoires"))->Enfants.front().Valeur(QStringLiteral("MONTANTDU")),
              QStringLiteral("100,00 €"));
    // Money on no fee, refunds left out, any date.
    EXPECT_EQ(Libelles(na, QStringLiteral("Paiements")),
              (QStringList{QStringLiteral("Paiement en ligne du 20/10/2024"), QStringLiteral("Transfert du 02/10/2024"),
                           QStringLiteral("Transfert du 02/10/2024"), QStringLiteral("Transfert du 02/10/2024"),
                           QStringLiteral("Transfert du 02/10/2024")}));
    // The expected amount is read from the pupil, so the test checks that the statement prints
    // that balance and does not add up its own rows.
    const Currency s = ecole->GetEleveById(a)->GetSoldeFrais();
    const TNoeudDocumentCompte &total = na.Enfant(QStringLiteral("TOTAL"))->Enfants.front();
    // Makes sure the case is a pupil who owes money: here a debt is a negative balance, printed
    // with its sign and without a paid amount.
    ASSERT_LT(s, Currency());
    EXPECT_EQ(total.Valeur(QStringLiteral("MONTANTDU")), FormatMontant00(s));
    EXPECT_FALSE(total.Possede(QStringLiteral("MONTANTPAYE")));
    // P = 15 - 5 - 7 - 3 - 2 < 60 with arrears of 30.
    EXPECT_EQ(na.Valeur(QStringLiteral("TexteComp")), QStringLiteral("1"));
    // The start and a later passage are compared instead of the whole letter. The sum asked for is
    // 90,00 €, more than the 30,00 € of arrears named first.
    EXPECT_TRUE(na.Valeur(QStringLiteral("TexteComplementaire"))
                    .startsWith(QStringLiteral("Nous vous prions de :\n- régulariser le montant impayé de 30,00 €")));
    EXPECT_TRUE(na.Valeur(QStringLiteral("TexteComplementaire"))
                    .contains(QStringLiteral("Veuillez verser la somme de 90,00 € sur le compte n°BE68539007547034")));

    // The same request with another text type: the page is still built, but the key for the letter
    // is missing, not empty.
    dd.TypeTexte = 7;
    const TDocumentCompte sansTexte = ConstruitReleveProvision(dd);
    EXPECT_FALSE(sansTexte.Eleves.front().Possede(QStringLiteral("TexteComplementaire")));
    // D alone leaves no page, and the message is the one the other statements use.
    EXPECT_EQ(ConstruitReleveProvision(Demande({d})).Message, kReleveAucunFrais);
}

} // namespace
