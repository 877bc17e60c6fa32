// The individual account's commands without their window: who may give
// them and with which selection, the menu states, the selection rules and
// the documents' lists of a period.

#include "fees/CompteIndividuel.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The school year 2024 - 2025: dates from September 2024 to the following spring belong to it.
constexpr int kAnneeCi = 2024;

// Midnight unless an hour is given. The hour serves to place a payment late on the last day of a
// period.
TDateTime CiJour(int y, int m, int d, int h = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, 0, 0);
}

Currency CiEur(double e)
{
    return Currency::FromDouble(e);
}

// One school with its fees, charges and payments, written to the database before each test. The
// dates and the order of the rows are chosen to sit on the borders the tests examine, so a row
// added or moved in Ecrit can change several expectations at once.
class CompteIndividuel : public ::testing::Test
{
protected:
    CompteIndividuel()
    {
        // The schemas are registered before the data module is created. That is why env is a
        // pointer filled here: a plain member would be constructed before this body runs.
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, kAnneeCi});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCi, QString(), false, TDateTime(),
                                         std::nullopt, false);
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        // A separate void method, because the ASSERT macros cannot be used in a constructor. After
        // such a failure gtest does not run the test's body, so the pointers below are not used
        // half set.
        Ecrit();
    }
    // Releases the school while env still exists, whatever the order of the members.
    ~CompteIndividuel() override { ecole.reset(); }

    TFrais *Frais(const char *libelle, TDateTime date)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = CiEur(100);
        f->ANNEE_SCOLAIRE = kAnneeCi;
        f->DATE_FRAIS = date;
        // The pointer that Add returns is the one the fixture keeps. The fee's id is needed by the
        // charges and payments, so Ecrit saves the fees before it uses them.
        return ecole->GetAllFrais()->Add(f);
    }
    TFraisEleve2 *Attribue(int eleve, const TFrais *f, bool aRembourser = false)
    {
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = f ? f->Id : 0;
        r->FLG_A_REMBOURSER = aRembourser;
        return ecole->GetFraisEleves()->Add(r);
    }
    TPaiementEleve *Paie(int eleve, const TFrais *f, double montant, int type, bool remboursement,
                         TDateTime date)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        // Without a fee the payment gets FRAIS_ID 0, which makes it money not yet allocated. A
        // refund is written with a negative amount as well as the flag.
        m->FRAIS_ID = f ? f->Id : 0;
        m->MONTANT = CiEur(montant);
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = date;
        ecole->GetPaiementsEleves()->AddWithoutGuard(m);
        return m;
    }

    void Ecrit()
    {
        voyage = Frais("Voyage", CiJour(2024, 10, 1));
        sortie = Frais("Sortie", CiJour(2025, 3, 1));
        // Optional, unlike the other fees: this decides in which of the two fee lists of a period
        // it appears.
        sortie->FLG_FALCULTATIF = true;
        ordinateur = Frais("Ordinateur", CiJour(2024, 9, 1));
        // Spread over two school years, with a date and an amount for each. Its own date, 1
        // September, lies before the period the lists are asked for.
        ordinateur->ANNEE_SCOLAIRE2 = kAnneeCi + 1;
        ordinateur->DATE_ETALER[0] = CiJour(2024, 10, 1);
        ordinateur->MONTANT_ETALER[0] = CiEur(40);
        ordinateur->DATE_ETALER[1] = CiJour(2025, 10, 1);
        ordinateur->MONTANT_ETALER[1] = CiEur(60.5);
        rembourse = Frais("Remboursement", CiJour(2025, 2, 1));
        rembourse->FLG_REMBOURSEMENT = true;
        // Needed here: Attribue and Paie copy the fee's id, not the pointer, so the ids must exist
        // first.
        ASSERT_TRUE(ecole->GetAllFrais()->Save());

        // The same fee charged twice to pupil a. The second charge is the one marked for repayment
        // and the one that AttributionCompte must return.
        Attribue(a, voyage);
        voyageA = Attribue(a, voyage, true);
        Attribue(a, sortie);
        Attribue(a, ordinateur);
        // Charged to both pupils, which bars its modification in the menu and makes the lookup by
        // pupil matter.
        Attribue(b, ordinateur);
        Attribue(a, rembourse);
        ASSERT_TRUE(ecole->GetFraisEleves()->Save());

        paye = Paie(a, voyage, 60, kPaiementFraisLiquide, false, CiJour(2024, 10, 2));
        rLiquide = Paie(a, voyage, -10, kPaiementFraisLiquide, true, CiJour(2024, 11, 5));
        rVirement = Paie(a, voyage, -5, kPaiementFraisVirement, true, CiJour(2024, 12, 1));
        // Stored before annulation2 but dated a day after it, so taking the latest date would give
        // a different answer from taking the last row.
        annulation1 = Paie(a, voyage, -100, kPaiementFraisAnnulation, true, CiJour(2025, 1, 10));
        annulation2 = Paie(a, voyage, -1, kPaiementFraisAnnulation, true, CiJour(2025, 1, 9));
        // The last cancellation row of all, but without the refund flag: AnnulationCompte must
        // pass over it.
        Paie(a, voyage, 2, kPaiementFraisAnnulation, false, CiJour(2025, 1, 11));
        libre1 = Paie(a, nullptr, 15, kPaiementFraisEnLigne, false, CiJour(2024, 10, 20));
        // Six in the evening of the last day of the period. Comparing with midnight of 31 December
        // would lose it; the next payment, on 1 January, is just outside.
        libre2 = Paie(a, nullptr, 3, kPaiementFraisLiquide, false, CiJour(2024, 12, 31, 18));
        Paie(a, nullptr, 7, kPaiementFraisLiquide, false, CiJour(2025, 1, 1));
        // Inside the period but paid by the other pupil.
        Paie(b, nullptr, 9, kPaiementFraisLiquide, false, CiJour(2024, 11, 1));
        ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());
    }

    // Pupil a with the given row. NodeHasPayment and LignePointage keep their defaults, so a test
    // that needs them sets them itself.
    TSelectionCompte Sel(TFrais *f, TPaiementEleve *p = nullptr, TFrais *parent = nullptr)
    {
        TSelectionCompte s;
        s.Eleve = ecole->GetEleveById(a);
        s.Frais = f;
        s.Paiement = p;
        s.FraisParent = parent;
        return s;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int a = 0, b = 0;
    // These pointers and those below are borrowed from the collections of ecole and are valid as
    // long as it lives.
    TFrais *voyage = nullptr, *sortie = nullptr, *ordinateur = nullptr, *rembourse = nullptr;
    TFraisEleve2 *voyageA = nullptr;
    TPaiementEleve *paye = nullptr, *rLiquide = nullptr, *rVirement = nullptr, *annulation1 = nullptr,
                   *annulation2 = nullptr, *libre1 = nullptr, *libre2 = nullptr;
};

// Every command under each user: the modification right guards the fees,
// the three rights together the money; deleting a check-in line needs none.
TEST_F(CompteIndividuel, RightsOfEveryCommand)
{
    // What a command requires: nothing, the modification right, or the three rights that money
    // needs.
    enum Besoin { Rien, Modif, Argent };
    const QList<QPair<TCommandeCompte, Besoin>> commandes{{TCommandeCompte::AjouterFrais, Modif},
                                                          {TCommandeCompte::MenuFrais, Modif},
                                                          {TCommandeCompte::ModifierFrais, Modif},
                                                          {TCommandeCompte::SupprimerFrais, Modif},
                                                          {TCommandeCompte::RestaurerFrais, Modif},
                                                          {TCommandeCompte::AjouterAnnulation, Argent},
                                                          {TCommandeCompte::SupprimerAnnulation, Argent},
                                                          {TCommandeCompte::AjouterPaiement, Argent},
                                                          {TCommandeCompte::MenuPaiement, Argent},
                                                          {TCommandeCompte::ModifierPaiement, Argent},
                                                          {TCommandeCompte::SupprimerPaiement, Argent},
                                                          {TCommandeCompte::TransfererEleve, Argent},
                                                          {TCommandeCompte::TransfererModule, Argent},
                                                          {TCommandeCompte::AttribuerAutreFrais, Argent},
                                                          {TCommandeCompte::DistribuerPaiement, Argent},
                                                          {TCommandeCompte::AjouterReduction, Argent},
                                                          {TCommandeCompte::AjouterRemboursement, Argent},
                                                          {TCommandeCompte::MenuRemboursement, Argent},
                                                          {TCommandeCompte::SupprimerRemboursement, Argent},
                                                          {TCommandeCompte::SupprimerPointage, Rien}};
    // Complete for every command: pupil, fee, payment and check-in line are there. The later
    // checks then have nothing to object to, and a refusal can come only from the rights.
    TSelectionCompte s = Sel(voyage);
    s.NodeHasPayment = true;
    s.LignePointage = true;
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        if (u.manque == TManqueDroit::Module || u.manque == TManqueDroit::AnneePassee)
            continue;
        SessionDroits session(u.user);
        for (const auto &[commande, besoin] : commandes) {
            SCOPED_TRACE(std::string(u.nom) + " / commande " + std::to_string(int(commande)));
            // Without the modification right, both Modif and Argent are refused. With nothing
            // missing, none is. Any other missing right blocks the money commands alone:
            // AjouterFrais still passes where AjouterPaiement is refused.
            const bool refuse = u.manque == TManqueDroit::Modification ? besoin != Rien
                                : u.manque == TManqueDroit::Rien       ? false
                                                                       : besoin == Argent;
            EXPECT_EQ(RefusCommandeCompte(commande, s), refuse ? kRefusDroit : QString());
        }
    }
}

// The further checks, in their order, each with its message.
TEST_F(CompteIndividuel, SelectionChecksInTheirOrder)
{
    SessionDroits session(UtilisateurTousDroits());
    TSelectionCompte vide;
    // Has a payment but no pupil. Set against the empty selection, which lacks both and is told
    // there is no payment, it shows that cancelling and refunding look for the payment first and
    // the pupil second.
    TSelectionCompte sansEleve = Sel(voyage);
    sansEleve.Eleve = nullptr;
    sansEleve.NodeHasPayment = true;
    TSelectionCompte feeSansPaiement = Sel(sortie);
    TSelectionCompte feePaye = Sel(voyage);
    feePaye.NodeHasPayment = true;
    TSelectionCompte eleveSeul = Sel(nullptr);
    TSelectionCompte pointage = Sel(nullptr);
    pointage.LignePointage = true;
    struct Cas
    {
        const char *nom;
        TCommandeCompte commande;
        TSelectionCompte s;
        QString attendu;
    };
    // An empty expected text means the command may go on. A refund fee cannot be deleted and gets
    // the same message as no fee at all, and opening a menu asks for no selection.
    const QList<Cas> cas{
        {"frais sans élève", TCommandeCompte::AjouterFrais, vide, kCompteChoisirEleve},
        {"frais", TCommandeCompte::AjouterFrais, eleveSeul, QString()},
        {"paiement sans élève", TCommandeCompte::AjouterPaiement, vide, kCompteChoisirEleve},
        {"réduction sans élève", TCommandeCompte::AjouterReduction, vide, kCompteChoisirEleve},
        {"annulation sans rien", TCommandeCompte::AjouterAnnulation, vide, kCompteAucunPaiement},
        {"annulation d'un frais impayé", TCommandeCompte::AjouterAnnulation, feeSansPaiement,
         kCompteAucunPaiement},
        {"annulation sans élève", TCommandeCompte::AjouterAnnulation, sansEleve, kCompteChoisirEleve},
        {"annulation", TCommandeCompte::AjouterAnnulation, feePaye, QString()},
        {"remboursement sans rien", TCommandeCompte::AjouterRemboursement, vide, kCompteAucunPaiement},
        {"remboursement sans élève", TCommandeCompte::AjouterRemboursement, sansEleve, kCompteChoisirEleve},
        {"remboursement", TCommandeCompte::AjouterRemboursement, feePaye, QString()},
        {"supprimer sans frais", TCommandeCompte::SupprimerFrais, eleveSeul, kCompteChoisirFrais},
        {"supprimer un frais de remboursement", TCommandeCompte::SupprimerFrais, Sel(rembourse),
         kCompteChoisirFrais},
        {"supprimer un frais", TCommandeCompte::SupprimerFrais, Sel(voyage), QString()},
        {"pointage sans ligne", TCommandeCompte::SupprimerPointage, eleveSeul, kCompteChoisirPointage},
        {"pointage", TCommandeCompte::SupprimerPointage, pointage, QString()},
        {"menu sans élève", TCommandeCompte::MenuPaiement, vide, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(RefusCommandeCompte(c.commande, c.s), c.attendu);
    }
    // No case above returns these two messages, so their wording is checked directly.
    EXPECT_EQ(kCompteChoisirAAnnuler,
              QStringLiteral("Veuillez sélectionner un paiement ou un frais à annuler."));
    EXPECT_EQ(kCompteChoisirARembourser,
              QStringLiteral("Veuillez sélectionner un paiement ou un frais à rembourser."));
}

// The last row in collection order, whatever the dates.
TEST_F(CompteIndividuel, SelectionRulesTakeTheLastRow)
{
    EXPECT_EQ(AttributionCompte(*ecole, voyage->Id, a), voyageA);
    EXPECT_EQ(AttributionCompte(*ecole, voyage->Id, b), nullptr);
    // The fee is charged to a first and to b afterwards; the row must belong to the pupil asked
    // for.
    EXPECT_EQ(AttributionCompte(*ecole, ordinateur->Id, b)->ELEVE_ID, b);
    // The two cancellations come later and carry the refund flag too, so their payment type has to
    // exclude them. The last real refund is the transfer of 1 December.
    EXPECT_EQ(RemboursementCompte(*ecole, voyage->Id, a), rVirement);
    EXPECT_EQ(AnnulationCompte(*ecole, voyage->Id, a), annulation2);
    // A fee without such a row gives null, which callers must expect.
    EXPECT_EQ(RemboursementCompte(*ecole, sortie->Id, a), nullptr);
    EXPECT_EQ(AnnulationCompte(*ecole, ordinateur->Id, a), nullptr);
}

TEST_F(CompteIndividuel, MenuStatesFollowTheSelectedRow)
{
    // The third pupil, to whom this fee was not charged, so the row offers nothing.
    TSelectionCompte autreEleve = Sel(ordinateur);
    autreEleve.Eleve = ecole->GetEleveById(school.studentIds.at(2));
    struct Cas
    {
        const char *nom;
        TSelectionCompte s;
        // The state of the entry before the call. For a payment row it is kept: the same
        // cancellation gives true after true and false after false. For a fee row it is worked out
        // anew, so the fee with one charge turns false into true and the one charged twice turns
        // true into false.
        bool avantModifier;
        TEtatMenusCompte attendu; // Modifier, Restaurer, AjouterAnnulation, SupprimerAnnulation
    };
    const QList<Cas> cas{
        {"frais à rembourser, attribué deux fois", Sel(voyage), true, {false, true, true, false}},
        {"frais d'une ligne", Sel(sortie), false, {true, false, true, false}},
        {"frais de deux élèves", Sel(ordinateur), true, {false, false, true, false}},
        {"frais de remboursement", Sel(rembourse), true, {false, false, true, false}},
        {"annulation sous son frais", Sel(nullptr, annulation1, voyage), true, {true, false, true, true}},
        {"annulation, modifier gardé", Sel(nullptr, annulation1, voyage), false, {false, false, true, true}},
        {"paiement sous son frais", Sel(nullptr, paye, voyage), true, {true, false, true, false}},
        {"paiement sans frais", Sel(nullptr, libre1, nullptr), true, {true, false, false, false}},
        {"frais d'un autre élève", autreEleve, true, {false, false, false, false}},
        {"rien", Sel(nullptr), false, {false, false, false, false}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The other three start as true, so a false in the result was set by the function and not
        // left over.
        TEtatMenusCompte avant{c.avantModifier, true, true, true};
        const TEtatMenusCompte e = EtatMenusCompte(*ecole, c.s, avant);
        EXPECT_EQ(e.ModifierFrais, c.attendu.ModifierFrais);
        EXPECT_EQ(e.RestaurerFrais, c.attendu.RestaurerFrais);
        EXPECT_EQ(e.AjouterAnnulation, c.attendu.AjouterAnnulation);
        EXPECT_EQ(e.SupprimerAnnulation, c.attendu.SupprimerAnnulation);
    }
}

// Both bounds included, whole days; a spread fee whatever its date; a fee
// charged twice, once.
TEST_F(CompteIndividuel, DocumentListsOfAPeriod)
{
    // The first day is the date of Voyage itself and the last is that of the evening payment, so
    // both bounds are put to the test.
    const TDateTime debut = CiJour(2024, 10, 1), fin = CiJour(2024, 12, 31);
    // Filled with an entry on purpose: the function must empty the list before it fills it, as a
    // caller may reuse one.
    TListeFraisCompte frais{{QStringLiteral("reste"), nullptr}};
    ListFeesInPeriod(*ecole, a, frais, true, debut, fin);
    // Voyage appears once despite its two charges, and Ordinateur appears although its date is a
    // month too early. Sortie is missing because the argument true asks for the fees that are not
    // optional.
    EXPECT_EQ(frais, (TListeFraisCompte{{QStringLiteral("Voyage"), voyage},
                                        {QStringLiteral("Ordinateur"), ordinateur}}));
    ListFeesInPeriod(*ecole, a, frais, false, debut, fin);
    EXPECT_TRUE(frais.isEmpty());
    // The end now falls on the very day of Sortie, which is enough to include it. Optional fees
    // alone are asked for, so Voyage and Ordinateur do not return.
    ListFeesInPeriod(*ecole, a, frais, false, debut, CiJour(2025, 3, 1));
    EXPECT_EQ(frais, (TListeFraisCompte{{QStringLiteral("Sortie"), sortie}}));

    TListePaiementsCompte p{{QStringLiteral("reste"), nullptr}};
    ListRefundsInPeriod(*ecole, a, p, debut, fin);
    // In collection order. The entries carry the fixed label "test", so the pointer is what
    // identifies the payment.
    EXPECT_EQ(
        p, (TListePaiementsCompte{{QStringLiteral("test"), rLiquide}, {QStringLiteral("test"), rVirement}}));
    ListUnallocatedInPeriod(*ecole, a, p, debut, fin);
    EXPECT_EQ(p, (TListePaiementsCompte{{QStringLiteral("test"), libre1}, {QStringLiteral("test"), libre2}}));
    // No free payment lies in this period, and the two entries of the previous call must be gone.
    ListUnallocatedInPeriod(*ecole, a, p, CiJour(2025, 2, 1), CiJour(2025, 6, 30));
    EXPECT_TRUE(p.isEmpty());
}

TEST_F(CompteIndividuel, SpreadLinesOfAFeeOfSeveralYears)
{
    // A line for each spread date, named after the school year it falls in: October 2025 gives
    // 2025 - 2026. Amounts use a decimal comma and drop trailing zeros, so 60.5 becomes 60,5€ and
    // 40 has no decimals. Unused slots give no line.
    EXPECT_EQ(
        LignesEtalement(*ordinateur),
        (QList<QPair<QString, QString>>{{QStringLiteral("Année 2024 - 2025"), QStringLiteral("40€")},
                                        {QStringLiteral("Année 2025 - 2026"), QStringLiteral("60,5€")}}));
}

// A catalogue fee's lines: quantity and item, and who encoded them.
TEST_F(CompteIndividuel, CatalogueLinesOfAnAdaptiveFee)
{
    TFrais *photos = Frais("Photos", CiJour(2024, 10, 1));
    photos->TYPE_FRAIS = kFraisAdaptatif;
    photos->TYPE_ADAPTATIF = kAdaptatifCatalogue;
    // Saved before the item is made, as the item stores the fee's id; the item is saved before the
    // pupil's lines for the same reason.
    ASSERT_TRUE(ecole->GetAllFrais()->Save());
    TFraisItems items(ecole->GetAllFrais());
    auto *item = new TFraisItem;
    item->FRAIS_PARENT_ID = photos->Id;
    item->LIBELLE = QStringLiteral("Photo de classe");
    items.Add(item);
    ASSERT_TRUE(items.Save());
    TFraisItemsEleves lignes(&items);
    // The larger quantity goes first, so the expected order is that of entry and not that of
    // quantity.
    for (int qte : {2, 1}) {
        auto *l = new TFraisItemEleve;
        l->FRAIS_ITEM_ID = item->Id;
        l->ELEVE_ID = a;
        l->QTE = qte;
        lignes.Add(l);
    }
    {
        // The user has to be set while the lines are saved, since "DROITS", expected below as the
        // person who encoded them, comes from this session. The block ends the session before
        // anything is read.
        SessionDroits session(UtilisateurTousDroits());
        ASSERT_TRUE(lignes.Save());
    }
    // A second school object reads everything from the database, so the result does not rest on
    // the objects built above.
    TEcole relue(QStringLiteral("0"), kAnneeCi, QString(), false, TDateTime(), std::nullopt, false);
    const QList<TLignePointage> l = LignesPointage(relue, *relue.GetAllFrais()->FindById(photos->Id), a);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l.at(0).Libelle, QStringLiteral("2x Photo de classe"));
    EXPECT_EQ(l.at(1).Libelle, QStringLiteral("1x Photo de classe"));
    EXPECT_EQ(l.at(0).Intervenant, QStringLiteral("DROITS"));
    // The lines belong to pupil a; for another pupil the same fee gives an empty list.
    EXPECT_TRUE(LignesPointage(relue, *relue.GetAllFrais()->FindById(photos->Id), b).isEmpty());
}

} // namespace
