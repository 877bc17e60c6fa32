// The account tree of a pupil: its rows, amounts, colours and totals, and the
// patches after one change, which must leave what a rebuild shows.

#include "fees/ArbreCompte.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/tests/year/YearFixture.h"

#include <algorithm>

namespace {

// Handed to YearDb as a function pointer, to add the fee tables to the schema its database is
// built with.
void SchemaArbreCompte()
{
    RegisterFeesSchema();
}

// Writes a row as Label|Due|Paid|Balance|Remarque followed by markers, for example
// "Photos|24|20|-4| img18". Red and silver get a marker and other colours none, so a row of
// another unexpected colour reads like a plain one.
QString ArbreTexteLigne(const TAccountRow &r)
{
    QString t = r.Label + u'|' + r.Due + u'|' + r.Paid + u'|' + r.Balance + u'|' + r.Remarque;
    if (r.Colour == TAccountRowColour::Red)
        t += QStringLiteral(" rouge");
    if (r.Colour == TAccountRowColour::Silver)
        t += QStringLiteral(" argent");
    // A negative StateImage means no image, while 0 is a real index and is written.
    if (r.StateImage >= 0)
        t += QStringLiteral(" img%1").arg(r.StateImage);
    // The object carried must be the one the row shows.
    if (r.Kind == TAccountRowKind::Fee && !r.Fee)
        t += QStringLiteral(" SANS-FRAIS");
    if (r.Kind == TAccountRowKind::Payment && !r.Payment)
        t += QStringLiteral(" SANS-PAIEMENT");
    // A fee on a non-fee row, or a payment on a non-payment row, adds a marker that no expected
    // text contains, so the table test fails on it.
    if ((r.Kind != TAccountRowKind::Fee && r.Fee) || (r.Kind != TAccountRowKind::Payment && r.Payment))
        t += QStringLiteral(" OBJET-EN-TROP");
    return t;
}

// Non-blank rows in the view's order, children indented, then the number of
// blank rows and the totals.
QStringList ArbreTexte(const TAccountView &v)
{
    // Blank rows are counted rather than listed, so their position does not affect the text. The
    // totals line must stay last, because ArbreCanon picks it up with last().
    QStringList out;
    int vides = 0;
    for (const TAccountRow &r : v.Rows) {
        if (r.Kind == TAccountRowKind::Blank) {
            ++vides;
            continue;
        }
        out << ArbreTexteLigne(r);
        for (const TAccountRow &c : r.Children)
            out << QStringLiteral("  ") + ArbreTexteLigne(c);
    }
    out << QStringLiteral("vides %1").arg(vides);
    // The four values go into one arg call, which substitutes them in a single pass, so a percent
    // sign inside a value could not be taken for a placeholder.
    out << QStringLiteral("totaux %1 %2 %3 %4")
               .arg(v.Totals.Due, v.Totals.Paid, v.Totals.Balance,
                    v.Totals.BalanceNegative ? QStringLiteral("rouge") : QStringLiteral("vert"));
    return out;
}

// What must agree between a patched view and a rebuild: the rows apart from
// blank ones and top-level order, each with its children in order, the
// totals, and the shown fees.
QString ArbreCanon(const TAccountView &v)
{
    // One block per top-level row: the row's text first, then its children. Sorting whole blocks
    // keeps children attached to their parent.
    QList<QStringList> blocs;
    for (const TAccountRow &r : v.Rows) {
        if (r.Kind == TAccountRowKind::Blank)
            continue;
        // The fee id tells apart two fees with the same label and amounts. Rows without a fee
        // object get #0.
        QStringList b{ArbreTexteLigne(r) + QStringLiteral(" #%1").arg(r.Fee ? r.Fee->Id : 0)};
        // Children are not sorted, and their Tri value is written too, so a patch that inserts a
        // payment in the wrong place or with the wrong sort key is caught.
        for (const TAccountRow &c : r.Children)
            b << QStringLiteral("  ") + ArbreTexteLigne(c) + QStringLiteral(" #%1").arg(c.Tri);
        blocs << b;
    }
    // A patched-in fee takes over a blank row, so its place can differ from the label order of a
    // rebuild. Sorting removes that difference, which is allowed.
    std::sort(blocs.begin(), blocs.end(), [](const QStringList &a, const QStringList &b) { return a < b; });
    QStringList out;
    for (const QStringList &b : blocs)
        out << b;
    QStringList montres;
    for (const auto &[label, fee] : v.ShownFees)
        montres << label + QStringLiteral(" #%1").arg(fee->Id);
    montres.sort();
    out << QStringLiteral("montrés: ") + montres.join(u", ");
    // Takes the totals line and leaves out the blank count before it: a new fee uses up a blank
    // row in the patched view, whereas a rebuild starts again with the full number.
    out << ArbreTexte(v).last();
    return out.join(u'\n');
}

// Each test gets its own database year and pupils from YearDb, but the accounts are not written
// yet: a test that needs them calls fx.Ecrit first.
class ArbreCompte : public YearDb
{
protected:
    ArbreCompte() : YearDb({60, 0, kYear}, &SchemaArbreCompte)
    {
        // Takes the first eight pupils who have not left the school. Should there be fewer, the
        // size check at the start of Ecrit reports it.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && eleves.size() < 8)
                eleves << id;
        ArbreCompteFixture::DonneTousLesDroits();
    }
    QList<int> eleves;
    ArbreCompteFixture fx;
};

} // namespace

// Every kind of fee row an account shows, a pupil (and a year) per case.
TEST_F(ArbreCompte, ThePupilsAccountsShowTheirRowsAmountsColoursAndTotals)
{
    fx.Ecrit(kYear, eleves);
    struct Cas
    {
        // eleve is an index into fx.P, not a pupil id, and annee is the year shown, which may be
        // later than the year written. provision only selects the label of the row for payments on
        // no fee.
        const char *nom;
        int eleve;
        int annee;
        bool provision;
        QStringList attendu;
    };
    // Matches the default date of Paie, which lies in 2024, so the expected labels hold as long as
    // kYear is 2024.
    const QString d = QStringLiteral("02/10/%1").arg(kYear);
    // Balance is paid less due. In the first case 60 + 10 paid on a fee of 100 leaves -30, and the
    // 15 on no fee brings the totals to 85 paid and -15. The spread fee of 300 owes the larger of
    // the instalments reached and the amount paid: with 150 paid it shows 150 in the first year,
    // 200 in the second and 300 in the third. "Manuel" covers two years, so the third year no
    // longer lists it.
    const QList<Cas> cas = {
        {"un frais d'une année, une réduction, de l'argent sans frais",
         0,
         kYear,
         false,
         {"Voyage|100|70|-30|", "  Paiement liquide du " + d + "||60||", "  Réduction du " + d + "||10||",
          "Autres paiements||15|15|", "  Paiement en ligne du " + d + "||15||", "vides 31",
          "totaux 100,00 € 85,00 € -15,00 € rouge"}},
        {"le même en mode provision",
         0,
         kYear,
         true,
         {"Voyage|100|70|-30|", "  Paiement liquide du " + d + "||60||", "  Réduction du " + d + "||10||",
          "Paiements||15|15|", "  Paiement en ligne du " + d + "||15||", "vides 31",
          "totaux 100,00 € 85,00 € -15,00 € rouge"}},
        {"un frais composé et deux frais adaptatifs",
         1,
         kYear,
         false,
         {"Garderie du soir|6|0|-6| img5", "Photos|24|20|-4| img18", "  Paiement liquide du " + d + "||20||",
          "Rentrée|75|50|-25|", "  Virement du " + d + "||50||", "vides 31",
          "totaux 105,00 € 70,00 € -35,00 € rouge"}},
        {"un frais de remboursement payé",
         2,
         kYear,
         false,
         {"Remboursement caution|-15|-15|0| argent", "  Virement du " + d + "||-15||", "vides 31",
          "totaux -15,00 € -15,00 € 0,00 € vert"}},
        {"un frais annulé et ses deux enfants",
         3,
         kYear,
         false,
         {"Voyage|60|60|0| argent", QStringLiteral("  Annulation du frais le 05/10/%1|-40|||").arg(kYear),
          "  Paiement liquide du " + d + "||60||", "  Prix du frais de base|100|||", "vides 31",
          // The totals are the rows': the cancelled fee owes nothing more.
          "totaux 60,00 € 60,00 € 0,00 € vert"}},
        {"une caution rendue et un frais à rembourser",
         4,
         kYear,
         false,
         {"Caution badge|0|0|0|", "  Paiement liquide du " + d + "||20||",
          "  Remboursement en liquide du " + d + "||-20||", "Rentrée|75|0|-75| rouge", "vides 31",
          // A deposit given back counts for nothing, as its row shows.
          "totaux 75,00 € 0,00 € -75,00 € rouge"}},
        {"deux frais étalés, leur première année",
         5,
         kYear,
         false,
         {"Manuel (Total : 90€)|30|30|0|", "  Paiement liquide du " + d + "||30||",
          "Ordinateur (Total : 300€)|150|150|0|", "  Paiement liquide du " + d + "||150||", "vides 31",
          "totaux 180,00 € 180,00 € 0,00 € vert"}},
        {"deux frais étalés, leur deuxième année",
         5,
         kYear + 1,
         false,
         {"Manuel (Total : 90€)|90|30|0|", "  Paiement liquide du " + d + "||30||",
          "Ordinateur (Total : 300€)|200|150|-50|", "  Paiement liquide du " + d + "||150||", "vides 31",
          "totaux 230,00 € 180,00 € -50,00 € rouge"}},
        {"le frais étalé, sa troisième année",
         5,
         kYear + 2,
         false,
         {"Ordinateur (Total : 300€)|300|150|-150|", "  Paiement liquide du " + d + "||150||", "vides 31",
          "totaux 300,00 € 150,00 € -150,00 € rouge"}},
        {"un paiement d'un frais de l'an passé",
         6,
         kYear,
         false,
         {"Autres paiements||0|0|", "  Paiement liquide du " + d + "||5||", "vides 31",
          "totaux 0,00 € 5,00 € 5,00 € vert"}},
        {"rien du tout", 7, kYear, false, {"vides 31", "totaux 0,00 € 0,00 € 0,00 € vert"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Loaded anew for each case, because the year shown varies and because this proves the
        // rows come from what was saved.
        ArbreCompteAnnee annee(c.annee);
        const TAccountSource src{annee.C(), fx.P[c.eleve]};
        const TAccountView v = BuildAccountRows(src, OtherPaymentsLabel(c.provision));
        // Joined into one string so that a failure prints a line-by-line difference of the whole
        // account.
        EXPECT_EQ(ArbreTexte(v).join(u'\n').toStdString(), c.attendu.join(u'\n').toStdString());
        // The shown-fee list follows the rows as they were built.
        QStringList montres;
        for (const auto &[label, fee] : v.ShownFees) {
            montres << label;
            // Compares pointers: the list must carry the collection's own fee object, not a copy
            // of it.
            EXPECT_EQ(fee, annee.frais.GetFraisById(fee->Id));
        }
        QStringList lignesFrais;
        for (const TAccountRow &r : v.Rows)
            if (r.Kind == TAccountRowKind::Fee)
                lignesFrais << r.Label;
        // Both lists are sorted, so this checks that the same labels are present, duplicates
        // included, but not their order.
        montres.sort();
        lignesFrais.sort();
        EXPECT_EQ(montres, lignesFrais);
    }

    // Without a pupil: only the blank rows.
    ArbreCompteAnnee annee(kYear);
    // Pupil id 0 stands for no pupil chosen, as opposed to P[7], a real pupil without any fee or
    // payment.
    const TAccountView vide = BuildAccountRows({annee.C(), 0}, OtherPaymentsLabel(false));
    EXPECT_EQ(vide.Rows.size(), kAccountBlankRows);
    EXPECT_TRUE(vide.ShownFees.isEmpty());
}

// Under the descending sort on "Tri" the newest payment comes first under its
// row, and top-level rows keep their label order.
TEST_F(ArbreCompte, TheSortOnTriPutsTheNewestPaymentFirstAndKeepsTheFeesInLabelOrder)
{
    fx.Ecrit(kYear, eleves);
    ArbreCompteAnnee annee(kYear);
    // Added in memory and not saved, since the view is built from the same collections. Its date,
    // 20 November, is later than the payment of 2 October and the cancellation of 5 October.
    ArbreCompteFixture::Paie(annee.paiements, fx.P[3], fx.simple, 5, kPaiementFraisLiquide, false,
                             ArbreCompteFixture::Jour(kYear, 11, 20));
    TAccountView v = BuildAccountRows({annee.C(), fx.P[3]}, OtherPaymentsLabel(false));
    SortAccountByTri(v);
    ASSERT_EQ(v.Rows[0].Children.size(), 4);
    QStringList enfants;
    // Twelve characters are enough to tell the kinds of row apart and leave out the dates.
    for (const TAccountRow &c : v.Rows[0].Children)
        enfants << c.Label.left(12);
    EXPECT_EQ(enfants, (QStringList{"Paiement liq", "Annulation d", "Paiement liq", "Prix du frai"}));
    // Two children start with "Paiement liq". The amount 5 proves that the first is the November
    // payment and not the 60 of October.
    EXPECT_EQ(v.Rows[0].Children[0].Paid, QStringLiteral("5"));

    TAccountView w = BuildAccountRows({annee.C(), fx.P[1]}, OtherPaymentsLabel(false));
    SortAccountByTri(w);
    EXPECT_EQ(w.Rows[0].Label, QStringLiteral("Garderie du soir"));
    EXPECT_EQ(w.Rows[1].Label, QStringLiteral("Photos"));
    EXPECT_EQ(w.Rows[2].Label, QStringLiteral("Rentrée"));
}

// A sequence of single changes, each patched into the view: after every one
// the view holds what a rebuild shows.
TEST_F(ArbreCompte, AfterEveryPatchTheTreeEqualsAFreshRebuild)
{
    fx.Ecrit(kYear, eleves);
    ArbreCompteAnnee annee(kYear);
    const int eleve = fx.P[0];
    const TAccountSource src{annee.C(), eleve};
    // v is built once and from here on changed only by the patches and their sort keys, while
    // rebuild starts from the same source each time. Both are sorted by Tri, otherwise the
    // children's order could not be compared.
    TAccountView v = BuildAccountRows(src, OtherPaymentsLabel(false));
    SortAccountByTri(v);
    auto rebuild = [&] {
        TAccountView r = BuildAccountRows(src, OtherPaymentsLabel(false));
        SortAccountByTri(r);
        return r;
    };
    // The patch runs while the arguments are evaluated, so v is already changed when the body
    // compares it. visible is the row the patch returned, and it must carry the object just
    // changed. The object is an untyped pointer because it may be a payment or a fee. The ASSERT
    // leaves the lambda only, and the test goes on with the next step.
    auto verifie = [&](const char *etape, const TAccountRow *visible, const void *objet) {
        SCOPED_TRACE(std::string(etape));
        EXPECT_EQ(ArbreCanon(v).toStdString(), ArbreCanon(rebuild()).toStdString());
        ASSERT_NE(visible, nullptr);
        EXPECT_TRUE(visible->Payment == objet || visible->Fee == objet);
    };
    auto jour = [](int j) { return ArbreCompteFixture::Jour(2024, 11, j); };
    TPaiementsEleves &p = annee.paiements;

    TPaiementEleve *liquide =
        ArbreCompteFixture::Paie(p, eleve, fx.simple, 12.5, kPaiementFraisLiquide, false, jour(3));
    verifie("nouveau paiement d'un frais montré", PatchNewPayment(v, src, liquide), liquide);
    EXPECT_EQ(v.Rows[0].Children[0].Payment, liquide); // newest first under the active sort

    TPaiementEleve *libre = ArbreCompteFixture::Paie(p, eleve, 0, 7, kPaiementFraisVirement, false, jour(4));
    verifie("nouveau paiement sans frais", PatchNewPayment(v, src, libre), libre);

    // The payment is moved by changing its fee and adding the same object again, which rebuilds
    // the collection's index. Without the second Add, lookups by fee could still find it under the
    // old one, and both the patch and the rebuild read the collection.
    liquide->FRAIS_ID = 0;
    p.Add(liquide);
    verifie("paiement sorti de son frais", PatchChangedPayment(v, src, liquide), liquide);

    // Paid before it is charged: shown under the other payments, then under
    // its fee once the fee has a row.
    TPaiementEleve *avance =
        ArbreCompteFixture::Paie(p, eleve, fx.autre, 4, kPaiementFraisLiquide, false, jour(5));
    verifie("paiement d'un frais sans ligne", PatchNewPayment(v, src, avance), avance);

    // The attribution has to be in the collection before the patch, because the rebuild finds the
    // pupil's fee through it. The payment made in advance must then move from the other payments
    // to the new fee row.
    TFraisEleve2 *atelier = ArbreCompteFixture::Attribue(annee.rows, eleve, fx.autre);
    // ArbreCanon leaves the blank count out, so it is checked here on its own: the new fee must
    // replace one blank row, not be added beside them.
    const qsizetype videsAvant = std::count_if(v.Rows.cbegin(), v.Rows.cend(), [](const TAccountRow &r) {
        return r.Kind == TAccountRowKind::Blank;
    });
    TFrais *fAtelier = annee.frais.GetFraisById(fx.autre);
    verifie("nouveau frais", PatchNewFee(v, src, fAtelier), fAtelier);
    EXPECT_EQ(std::count_if(v.Rows.cbegin(), v.Rows.cend(),
                            [](const TAccountRow &r) { return r.Kind == TAccountRowKind::Blank; }),
              videsAvant - 1);

    liquide->FRAIS_ID = fx.autre;
    p.Add(liquide);
    verifie("paiement mis sur le nouveau frais", PatchChangedPayment(v, src, liquide), liquide);

    // The fee object is changed in place. The row text and the label kept in ShownFees must both
    // follow, and ArbreCanon compares both.
    fAtelier->LIBELLE = QStringLiteral("Atelier théâtre");
    fAtelier->MONTANT = ArbreCompteFixture::Eur(30);
    verifie("frais modifié", PatchChangedFee(v, src, fAtelier), fAtelier);

    // The fee belongs to the previous year and has no row here, so the payment stays under the
    // other payments, though its fee id is no longer 0.
    libre->FRAIS_ID = fx.ancien;
    p.Add(libre);
    verifie("paiement mis sur un frais non montré", PatchChangedPayment(v, src, libre), libre);

    // A cancellation is two changes, the negative payment and the flag on the attribution. Both
    // are made before the patch, so that patch and rebuild see the same finished state.
    TPaiementEleve *annulation =
        ArbreCompteFixture::Paie(p, eleve, fx.autre, -10, kPaiementFraisAnnulation, true, jour(6));
    atelier->FLG_REMBOURSER = true;
    verifie("annulation", PatchNewPayment(v, src, annulation), annulation);

    // A refund fee starts with a negative due, here -15, and the payment of -15 that follows
    // settles it.
    ArbreCompteFixture::Attribue(annee.rows, eleve, fx.rembours);
    TFrais *fRembours = annee.frais.GetFraisById(fx.rembours);
    verifie("frais de remboursement", PatchNewFee(v, src, fRembours), fRembours);
    TPaiementEleve *rendu =
        ArbreCompteFixture::Paie(p, eleve, fx.rembours, -15, kPaiementFraisLiquide, true, jour(8));
    verifie("remboursement payé", PatchNewPayment(v, src, rendu), rendu);

    // The last payments on no fee leave: the other-payments row goes. A copy
    // of the pupil's list is walked: re-adding a movement rebuilds the
    // collection's index, which frees the list RowsOfPupil returned.
    const QList<TPaiementEleve *> mouvements = p.RowsOfPupil(eleve);
    // Two movements qualify: the online payment of 15 written by the fixture, and the transfer of
    // 7 now on last year's fee. The result is compared once after the loop, when the
    // other-payments row has lost its last child.
    for (TPaiementEleve *x : mouvements)
        if (x->FRAIS_ID == 0 || x->FRAIS_ID == fx.ancien) {
            x->FRAIS_ID = fx.simple;
            p.Add(x);
            PatchChangedPayment(v, src, x);
        }
    EXPECT_EQ(ArbreCanon(v).toStdString(), ArbreCanon(rebuild()).toStdString());
    EXPECT_FALSE(std::any_of(v.Rows.cbegin(), v.Rows.cend(),
                             [](const TAccountRow &r) { return r.Kind == TAccountRowKind::OtherPayments; }));
    // And comes back in the first blank row with the next one.
    TPaiementEleve *retour = ArbreCompteFixture::Paie(p, eleve, 0, 3, kPaiementFraisLiquide, false, jour(9));
    // The row had been removed, so this patch must create it again as well as the payment beneath
    // it, and return the payment's row.
    verifie("autres paiements recréés", PatchNewPayment(v, src, retour), retour);
}

TEST_F(ArbreCompte, NodeHasPaymentNeedsAPaymentThatIsNoRefund)
{
    fx.Ecrit(kYear, eleves);
    ArbreCompteAnnee annee(kYear);
    const TAccountView a = BuildAccountRows({annee.C(), fx.P[0]}, OtherPaymentsLabel(false));
    const TAccountView caution = BuildAccountRows({annee.C(), fx.P[2]}, OtherPaymentsLabel(false));
    // Rows come in label order, so "Caution badge" is row 0 and "Rentrée", which is to be refunded
    // but was never paid, is row 1.
    const TAccountView aRembourser = BuildAccountRows({annee.C(), fx.P[4]}, OtherPaymentsLabel(false));
    // A null row is allowed and counts as having no payment, so a caller with nothing selected
    // needs no check of its own.
    EXPECT_FALSE(NodeHasPayment(nullptr));
    EXPECT_TRUE(NodeHasPayment(&a.Rows[0]));                  // Voyage, paid
    EXPECT_TRUE(NodeHasPayment(&a.Rows[0].Children[0]));      // a payment row
    EXPECT_FALSE(NodeHasPayment(&a.Rows[a.Rows.size() - 1])); // a blank row
    EXPECT_FALSE(NodeHasPayment(&caution.Rows[0]));           // only a refund under it
    EXPECT_FALSE(NodeHasPayment(&aRembourser.Rows[1]));       // Rentrée, nothing paid
}

// The due of a spread fee by the year shown and what was paid.
TEST_F(ArbreCompte, TheDueOfASpreadFeeFollowsItsYearsAndWhatWasPaid)
{
    // Nothing is saved here: the due is worked out from the fee's fields, the amount paid and the
    // year.
    TAllFrais frais(kYear);
    TFrais *etale = ArbreCompteFixture::Frais(frais, "Ordinateur", kFraisSimple, 300, kYear);
    etale->ANNEE_SCOLAIRE2 = kYear + 1;
    etale->ANNEE_SCOLAIRE3 = kYear + 2;
    for (int n = 0; n < 3; ++n) {
        etale->DATE_ETALER[n] = ArbreCompteFixture::Jour(kYear + n, 10, 1);
        etale->MONTANT_ETALER[n] = ArbreCompteFixture::Eur(100);
    }
    TFrais *sans = ArbreCompteFixture::Frais(frais, "Manuel", kFraisSimple, 90, kYear);
    sans->ANNEE_SCOLAIRE2 = kYear + 1;
    struct Cas
    {
        // due is the text the cell shows. It is empty, not "0", for a year the fee does not cover.
        TFrais *fee;
        double paid;
        int year;
        const char *due;
    };
    // With instalments, the due is the larger of those reached and the amount paid: 130 paid in
    // the first year gives 130 instead of 100, and 50 paid in the second gives 200. Without
    // instalments, the first year owes what was paid, up to the price: 30 gives 30 and 120 gives
    // 90. Its last year owes the full 90.
    for (const Cas &c :
         {Cas{etale, 50, kYear, "100"}, Cas{etale, 130, kYear, "130"}, Cas{etale, 50, kYear + 1, "200"},
          Cas{etale, 250, kYear + 1, "250"}, Cas{etale, 50, kYear + 2, "300"},
          Cas{etale, 300, kYear + 1, "300"}, Cas{etale, 50.004, kYear + 3, ""}, Cas{sans, 30, kYear, "30"},
          Cas{sans, 120, kYear, "90"}, Cas{sans, 30, kYear + 1, "90"}, Cas{sans, 30, kYear + 2, ""}}) {
        SCOPED_TRACE(c.fee->LIBELLE.toStdString() + " " + std::to_string(c.paid) + " " +
                     std::to_string(c.year));
        EXPECT_EQ(DueOfFeeRow(*c.fee, ArbreCompteFixture::Eur(c.paid), c.year, frais),
                  QString::fromUtf8(c.due));
    }
}
