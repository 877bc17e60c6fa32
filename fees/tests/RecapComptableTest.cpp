// The accounting recap of October 2024: the fees paid in the period with
// their pupils, the payments on no fee, the bank lines booked to nobody and
// the lines booked in another year; and its two printed documents.

#include "fees/RecapComptable.h"
#include "core/GlobalRecords.h"
#include "core/base/Collation.h"
#include "core/base/Currency.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

namespace {

// The year's fees, payments and bank lines are opened under this number and the preceding year's
// under kAnneeRecap - 1. JourRecap and the expected printed texts write 2024 out themselves, so
// they have to change together with it.
constexpr int kAnneeRecap = 2024;

Currency EurRecap(double e)
{
    return Currency::FromDouble(e);
}

// Without an hour the result is midnight. The period bounds below are built that way, which is why
// entries at 18:00 on 31 October show whether the last day counts as a whole.
TDateTime JourRecap(int m, int d, int h = 0)
{
    return TDateTime::EncodeDateTime(2024, m, d, h, 0, 0);
}

// The meal module's payments carrying bank lines: a staff member's.
class TRepasRecapFactice : public IPaiementsModule
{
public:
    QHash<int, TPaiementLie> parLigne;
    bool Actif() const override { return true; }
    // QHash::value gives a default TPaiementLie for a line that was not inserted, which stands for
    // "not booked here". Ecrit inserts one line, the staff member's.
    TPaiementLie TrouveParExtrait(TEcole &, int extraitId) override { return parLigne.value(extraitId); }
    bool ReserveExtrait(TEcole &, int, const TExtrait &, unsigned) override { return false; }
    int AjouteTransfertEntrant(TEcole &, int, bool, Currency, int, int, const QString &) override
    {
        return 0;
    }
    void SupprimePaiement(TEcole &, int) override {}
    TPaiementLie PaiementLie(TEcole &, int, TModulePaiement, int) override { return {}; }
    Currency Reste(TEcole &, int) override { return {}; }
    TDistributor *Paiements(TEcole &) override { return nullptr; }
    void Oublie(TEcole &) override {}
};

// Each test gets a fresh database with the same bookings: the constructor opens the rights, builds
// a school of four pupils and calls Ecrit, and the destructor puts the globals back. The tests
// then differ by the period they ask for and the global flags they switch before calculating.
class RecapComptable : public ::testing::Test
{
protected:
    RecapComptable()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        // Four pupils are needed: the at() calls below read the indexes 0 to 3, and Ecrit also
        // takes the first staff member.
        school = BuildSchoolFixture({4, 0, kAnneeRecap});
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        c = school.studentIds.at(2);
        d = school.studentIds.at(3);
        CurrentUser.SessionOuverte = CurrentUser.DroitModification = CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        // Sets each of the 64 bits, so that no missing right hides a booking from the calculation.
        CurrentUser.Autorisation = ~qint64(0);
        // Both flags start off whatever an earlier test or the defaults left. FLG_PROVIS changes
        // the label and colour of the section without fee; FLG_LIMITA goes with the account
        // restriction test.
        GlobalParams.FLG_PROVIS = false;
        GlobalParams.FLG_LIMITA = false;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRecap, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The ASSERT macros return from the function they are in, which a constructor does not
        // allow, so the writing sits in a void method.
        Ecrit();
    }
    ~RecapComptable() override
    {
        // The fake is registered globally, so it is taken out here; otherwise it would still
        // answer for bank lines in the next test.
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        ecole.reset();
        CurrentUser = savedUser;
        GlobalParams = savedParams;
    }

    // Adds a fee without saving it; the caller saves the list before using the id. The amount of
    // 100 has no effect on the recap: voyage takes in 130 and is reported as 130.
    TFrais *Frais(TAllFrais &fees, const char *libelle, int annee = kAnneeRecap)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = EurRecap(100);
        f->ANNEE_SCOLAIRE = annee;
        return fees.Add(f);
    }
    // Takes the payment list as a parameter because it writes to this year's list and to last
    // year's. The pupil and fee ids are stored unchecked, which lets Ecrit book on pupil 0, on
    // pupil 999999 and on fee 0.
    static TPaiementEleve *Paie(TPaiementsEleves &p, int eleve, int fraisId, double montant, int type,
                                TDateTime date, int module = 0, bool remboursement = false, int extrait = 0)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = EurRecap(montant);
        m->TYPE_PAIEMENT = type;
        m->DATE_PAIEMENT = date;
        m->MODULE_TYPE_TRANSFERT = module;
        m->FLG_REMBOURSEMENT = remboursement;
        m->EXTRAIT_ID = extrait;
        return p.AddWithoutGuard(m);
    }
    // Adds a bank line to extraits, which must exist by then. What a line becomes in the recap
    // depends on its date, on the ignore flag and on the payments that carry its id.
    TExtrait *Ligne(const char *donneur, double montant, TDateTime date, bool ignore = false)
    {
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = QString::fromUtf8(donneur);
        l->MONTANT = EurRecap(montant);
        l->DATE_VIREMENT = date;
        l->FLG_IGNORE = ignore;
        return extraits->Add(l);
    }

    // Writes in the order of the references: fees and bank lines are saved first, since payments
    // point to them by id. For each rule of the recap there is an entry that counts and one that
    // must stay out, with amounts different enough to tell which one slipped in.
    void Ecrit()
    {
        TAllFrais *fees = ecole->GetAllFrais();
        voyage = Frais(*fees, "voyage");
        atelier = Frais(*fees, "Atelier");
        // Gets two payments below, one with no pupil and one refund for an unknown pupil. Neither
        // counts as fee money, so no "Zoo" section is expected.
        TFrais *rien = Frais(*fees, "Zoo");
        ASSERT_TRUE(fees->Save());
        TAllFrais avant(kAnneeRecap - 1);
        TFrais *ancien = Frais(avant, "Ancien", kAnneeRecap - 1);
        ASSERT_TRUE(avant.Save());

        extraits = std::make_unique<TExtraits>(kAnneeRecap);
        TExtrait *reservee = Ligne("Dupont", 60, JourRecap(10, 5));
        TExtrait *inconnue = Ligne("Inconnu SA", 70, JourRecap(10, 6));
        // Booked to nobody, at 18:00 on the last day of the period. The half euro also shows how
        // decimals are added up and printed.
        TExtrait *inconnue2 = Ligne("Banque Alpha", 4.5, JourRecap(10, 31, 18));
        Ligne("Ignorée", 10, JourRecap(10, 7), true);
        Ligne("Hors période", 11, JourRecap(11, 10));
        // No fee payment carries this line, but the fake meal module knows it, so its 33 must not
        // appear among the lines booked to nobody.
        TExtrait *personnel = Ligne("Cantine du personnel", 33, JourRecap(10, 9));
        TExtrait *autreAnnee = Ligne("Famille Martin", 45, JourRecap(10, 8));
        // The payment carrying this line belongs to pupil 999999, so the line still counts as
        // booked to nobody: 4,5 + 70 + 9 = 83,5.
        TExtrait *sortie = Ligne("Parent parti", 9, JourRecap(10, 10));
        ASSERT_TRUE(extraits->Save());
        // Kept as members because the tests check which bank line a row stands for, and the ids
        // can be read once the lines are saved.
        inconnueId = inconnue->Id;
        inconnue2Id = inconnue2->Id;

        TPaiementsEleves &p = *ecole->GetPaiementsEleves();
        using K = int;
        constexpr K liquide = kPaiementFraisLiquide, virement = kPaiementFraisVirement,
                    transfert = kPaiementFraisTransfert;
        // A paid the trip twice in the period (cash, then by the bank line).
        Paie(p, a, voyage->Id, 40, liquide, JourRecap(10, 2));
        // Carries the id of the 60 line, so the money is counted once, as a bank payment of
        // voyage, and the line is not listed as booked to nobody.
        Paie(p, a, voyage->Id, 60, virement, JourRecap(10, 5), 0, false, reservee->Id);
        Paie(p, a, voyage->Id, 5, liquide, JourRecap(10, 31, 18));        // during the last day
        Paie(p, a, voyage->Id, -10, liquide, JourRecap(10, 12), 0, true); // a refund
        // Neither this reduction of 8 nor the online payment of 3 after it has a column in the
        // recap. The cash of A stays at 40 + 5 = 45, and the refund of 10 does not lower it.
        Paie(p, a, voyage->Id, 8, kPaiementFraisReduction, JourRecap(10, 12));
        Paie(p, a, voyage->Id, 3, kPaiementFraisEnLigne, JourRecap(10, 12));
        // B: money that came from the meal account; C: a transfer inside
        // the fee accounts (no module), neither counted nor listed.
        Paie(p, b, voyage->Id, 25, transfert, JourRecap(10, 3), kTransfertVersFrais);
        Paie(p, c, voyage->Id, 15, transfert, JourRecap(10, 3), kTransfertDansFrais);
        Paie(p, d, voyage->Id, 50, liquide, JourRecap(11, 5)); // after the period
        Paie(p, d, voyage->Id, 50, liquide, JourRecap(9, 30)); // before it
        // The workshop: C, and a pupil the year does not hold (totals only).
        Paie(p, c, atelier->Id, 20, virement, JourRecap(10, 15));
        // Makes the section differ from its rows: Atelier totals 7 + 20 = 27 while its single row,
        // C, shows 20.
        Paie(p, 999999, atelier->Id, 7, liquide, JourRecap(10, 15));
        // A fee the year does not hold: totals only.
        Paie(p, b, ancien->Id, 6, liquide, JourRecap(10, 15));
        // On no fee: B twice, A once.
        Paie(p, b, 0, 12, liquide, JourRecap(10, 16));
        Paie(p, b, 0, 8, virement, JourRecap(10, 17));
        Paie(p, a, 0, 2, transfert, JourRecap(10, 17), kTransfertVersRepas);
        // Unlike the unknown pupil's 7, this 99 is left out of the grand total too, whose cash is
        // 7 + 45 + 6 + 12 = 70.
        Paie(p, 0, rien->Id, 99, liquide, JourRecap(10, 17)); // no pupil
        // The line paid by a pupil the year does not hold is booked to nobody.
        Paie(p, 999999, rien->Id, 9, kPaiementFraisVirement, JourRecap(10, 10), 0, true, sortie->Id);
        ASSERT_TRUE(p.Save());

        // Last year's payment booking this year's line.
        TPaiementsEleves precedents(kAnneeRecap - 1);
        // The line is in this year's list but its payment is in last year's. That puts the 45 in
        // the section of the other year instead of among the lines booked to nobody.
        Paie(precedents, d, ancien->Id, 45, virement, JourRecap(10, 8), 0, false, autreAnnee->Id);
        ASSERT_TRUE(precedents.Save());

        auto repas = std::make_unique<TRepasRecapFactice>();
        // The answer names a staff member instead of a pupil, and that is enough for the line to
        // count as booked.
        repas->parLigne.insert(personnel->Id, {700, 0, school.staffIds.at(0), EurRecap(33)});
        InstallePaiementsModule(TModulePaiement::Repas, std::move(repas));
    }

    // Builds the label expected on a pupil's row, surname in capitals and then first name. The
    // pointer is not checked, so the id must be one of a, b, c or d, which the year holds.
    QString Nom(int id) const
    {
        const TEleve *e = ecole->GetEleveById(id);
        return e->NOM.toUpper() + " " + e->PRENOM;
    }
    // Expected totals of a row. The fourth amount is the sum of the three others, so each
    // comparison also checks the row's own total: T(7, 20, 0) expects 27.
    static TTotauxRecap T(double liquide, double virement, double transfert)
    {
        return {EurRecap(liquide), EurRecap(virement), EurRecap(transfert),
                EurRecap(liquide + virement + transfert)};
    }

    // Declared first and therefore destroyed last, after the year and the bank lines that were
    // read through it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TExtraits> extraits;
    int a = 0, b = 0, c = 0, d = 0;
    int inconnueId = 0, inconnue2Id = 0;
    // These point into the fee list of ecole and are valid as long as it lives.
    TFrais *voyage = nullptr, *atelier = nullptr;
    // Member initialisers run before the constructor body, so these two copies hold the globals as
    // they were before the fixture changed them.
    TUser savedUser = CurrentUser;
    TQuioGlobalParams savedParams = GlobalParams;
};

TEST_F(RecapComptable, SectionsOfThePeriod)
{
    const TRecapComptable r = CalculeRecapComptable(*ecole, *extraits, JourRecap(10, 1), JourRecap(10, 31));
    // The section without fee lists its pupils by name.
    QList<QPair<QString, TTotauxRecap>> sansFrais = {{Nom(a), T(0, 0, 2)}, {Nom(b), T(12, 8, 0)}};
    // The names come from the school fixture, so the order of A and B is worked out here with a
    // locale comparison instead of being written down.
    if (CompareTextLocale(Nom(b), Nom(a), Qt::CaseInsensitive) < 0)
        std::swap(sansFrais[0], sansFrais[1]);

    struct Attendu
    {
        TSectionRecap genre;
        QString libelle;
        TTotauxRecap totaux;
        QList<QPair<QString, TTotauxRecap>> enfants;
        bool rouge;
    };
    // The order is part of the check: fees by label, then the money on no fee, the lines booked to
    // nobody and the other year. The section of the other year has a total but no rows.
    const QList<Attendu> attendus = {
        // Sorted by label whatever the case; a pupil's two payments one row.
        {TSectionRecap::Frais, "Atelier", T(7, 20, 0), {{Nom(c), T(0, 20, 0)}}, false},
        {TSectionRecap::Frais,
         "voyage",
         T(45, 60, 25),
         {{Nom(a), T(45, 60, 0)}, {Nom(b), T(0, 0, 25)}},
         false},
        {TSectionRecap::SansFrais, "Paiement non lié à un frais", T(12, 8, 2), sansFrais, true},
        {TSectionRecap::NonAttribue,
         "Mouvement non attribué",
         T(0, 83.5, 0),
         {{"Banque Alpha", T(0, 4.5, 0)}, {"Inconnu SA", T(0, 70, 0)}, {"Parent parti", T(0, 9, 0)}},
         true},
        {TSectionRecap::AutreAnnee, "Paiement attribué a une autre année scolaire", T(0, 45, 0), {}, false},
    };
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i; the rows are guarded in the same way.
    ASSERT_EQ(r.Sections.size(), attendus.size());
    for (int i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(attendus[i].libelle.toStdString());
        const TSectionRecapLigne &s = r.Sections[i];
        EXPECT_EQ(s.Genre, attendus[i].genre);
        EXPECT_EQ(s.Ligne.Libelle, attendus[i].libelle);
        EXPECT_EQ(s.Ligne.Totaux, attendus[i].totaux);
        EXPECT_EQ(s.BlancSurRouge, attendus[i].rouge);
        ASSERT_EQ(s.Ligne.Enfants.size(), attendus[i].enfants.size());
        for (int j = 0; j < s.Ligne.Enfants.size(); ++j) {
            EXPECT_EQ(s.Ligne.Enfants[j].Libelle, attendus[i].enfants[j].first);
            EXPECT_EQ(s.Ligne.Enfants[j].Totaux, attendus[i].enfants[j].second);
        }
    }
    // Compares pointers: the section refers to the fee object of the year itself.
    EXPECT_EQ(r.Sections[0].Frais, atelier);
    // Row 1 is "Inconnu SA", because "Banque Alpha" sorts before it although it was added later.
    EXPECT_EQ(r.Sections[3].Ligne.Enfants[1].Extrait->Id, inconnueId);
    // Every fee's money, the unknown fee and pupil included, plus both bank sums.
    EXPECT_EQ(r.Totaux, T(7 + 45 + 6 + 12, 20 + 60 + 8 + 83.5 + 45, 25 + 2));
    // These two sums are given apart and are also part of the bank column of the totals: 20 + 60 +
    // 8 + 83,5 + 45 = 216,5.
    EXPECT_EQ(r.NonAttribue, EurRecap(83.5));
    EXPECT_EQ(r.AutreAnnee, EurRecap(45));
}

TEST_F(RecapComptable, EmptyPeriodProvisionModeAndOneDay)
{
    // November: no payment, no line.
    TRecapComptable r = CalculeRecapComptable(*ecole, *extraits, JourRecap(11, 20), JourRecap(11, 30));
    // The November entries, a payment on the 5th and a line on the 10th, fall before this period,
    // so even the section headings are gone.
    EXPECT_TRUE(r.Sections.isEmpty());
    EXPECT_EQ(r.Totaux, T(0, 0, 0));

    // The last day alone: the payment and the line at 18:00 count.
    r = CalculeRecapComptable(*ecole, *extraits, JourRecap(10, 31), JourRecap(10, 31));
    // One section for voyage with the cash payment of 5, and one for the line of 4,5. Both bounds
    // are the same midnight, yet the two entries at 18:00 are found.
    ASSERT_EQ(r.Sections.size(), 2);
    EXPECT_EQ(r.Sections[0].Ligne.Totaux, T(5, 0, 0));
    ASSERT_EQ(r.Sections[1].Ligne.Enfants.size(), 1);
    EXPECT_EQ(r.Sections[1].Ligne.Enfants[0].Extrait->Id, inconnue2Id);

    // The flag is read during the calculation, so the recap is computed again after setting it.
    GlobalParams.FLG_PROVIS = true;
    r = CalculeRecapComptable(*ecole, *extraits, JourRecap(10, 16), JourRecap(10, 17));
    // Section gives null when the period has no such section, hence the check before use. The
    // pointer leads into r, so it must not be kept when r is assigned again.
    const TSectionRecapLigne *provisions = r.Section(TSectionRecap::SansFrais);
    ASSERT_NE(provisions, nullptr);
    EXPECT_EQ(provisions->Ligne.Libelle, QStringLiteral("Paiement des provisions"));
    EXPECT_FALSE(provisions->BlancSurRouge);
    // A has the transfer of 2, and B has 12 in cash and 8 by bank in one row.
    EXPECT_EQ(provisions->Ligne.Enfants.size(), 2);
}

TEST_F(RecapComptable, AccountRestrictedUserSumsOnlyHisOtherYearLines)
{
    // Written straight to the table, so the list already loaded in extraits does not show it. The
    // restricted list is created after this and after the user's account is set.
    ExecSql(QStringLiteral("UPDATE EXTRAITS SET NUM_COMPTE = 'BE11'"));
    GlobalParams.FLG_LIMITA = true;
    CurrentUser.NumCompte = QStringLiteral("BE22");
    TExtraitsByNumCompte siennes(kAnneeRecap, CurrentUser.NumCompte);
    const TRecapComptable r = CalculeRecapComptable(*ecole, siennes, JourRecap(10, 1), JourRecap(10, 31));
    // The year's lines are on BE11 and the user is on BE22, so nothing is left for either bank
    // section. Without the restriction they would hold 83,5 and 45.
    EXPECT_EQ(r.Section(TSectionRecap::NonAttribue), nullptr);
    EXPECT_EQ(r.Section(TSectionRecap::AutreAnnee), nullptr);
    EXPECT_EQ(r.AutreAnnee, Currency());
}

TEST_F(RecapComptable, PrintedSummaryAndDetail)
{
    const TRecapComptable r = CalculeRecapComptable(*ecole, *extraits, JourRecap(10, 1), JourRecap(10, 31));
    // Set before the document is built, because the name is taken from the global parameters at
    // that moment and not from the recap.
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Tilleuls");
    const TDocumentCompte resume =
        DocumentRecapComptable(r, QStringLiteral("2024-2025"), TDateTime::EncodeDate(2024, 11, 4));
    EXPECT_EQ(resume.NomRapport, QStringLiteral("Récapitulatif des paiements du 01/10/2024 au 31/10/2024"));
    EXPECT_EQ(resume.Modele, QStringLiteral("MouvementFrais"));
    ASSERT_EQ(resume.Eleves.size(), 1u);
    const TNoeudDocumentCompte &hey = resume.Eleves[0];
    EXPECT_EQ(hey.Texte, QStringLiteral("hey"));
    EXPECT_EQ(hey.Valeur("Frais"), QStringLiteral("Récapitulatif du 01/10/2024 au 31/10/2024"));
    // Cash 70, bank 216,5 and transfers 27 make 313,5. Amounts are printed here without trailing
    // zeros.
    EXPECT_EQ(hey.Valeur("FraisTotPaye"), QStringLiteral("313,5 €"));
    EXPECT_EQ(hey.Valeur("FraisTotLiquide"), QStringLiteral("70 €"));
    EXPECT_EQ(hey.Valeur("FraisTotVirement"), QStringLiteral("216,5 €"));
    EXPECT_EQ(hey.Valeur("FraisTotTransfert"), QStringLiteral("27 €"));
    EXPECT_EQ(hey.Valeur("P1"), QStringLiteral("1 octobre 2024"));
    EXPECT_EQ(hey.Valeur("P2"), QStringLiteral("31 octobre 2024"));
    EXPECT_EQ(hey.Valeur("DateDocument"), QStringLiteral("4 novembre 2024"));
    EXPECT_EQ(hey.Valeur("NomEcole"), QStringLiteral("Athénée des Tilleuls"));
    EXPECT_EQ(hey.Valeur("AnneeScolaire"), QStringLiteral("2024-2025"));
    // The summary has one child for each section, in the order of the recap, so index 1 is voyage
    // with 45 + 60 + 25 = 130.
    ASSERT_EQ(hey.Enfants.size(), 5u);
    EXPECT_EQ(hey.Enfants[4].Valeur("Libelle"),
              QStringLiteral("Paiement attribué a une autre année scolaire"));
    EXPECT_EQ(hey.Enfants[1].Valeur("TotPayer"), QStringLiteral("130 €"));
    EXPECT_EQ(hey.Enfants[1].Valeur("TotTransfert"), QStringLiteral("25 €"));

    const TDocumentCompte detail =
        DocumentRecapComptableDetaille(r, QStringLiteral("2024-2025"), TDateTime::EncodeDate(2024, 11, 4));
    EXPECT_EQ(detail.Modele, QStringLiteral("MouvementFraisDetaille"));
    // The other-year row is not printed.
    ASSERT_EQ(detail.Eleves.size(), 4u);
    const TNoeudDocumentCompte &v = detail.Eleves[1];
    EXPECT_EQ(v.Valeur("FRAIS"), QStringLiteral("voyage"));
    EXPECT_EQ(v.Valeur("T1"), QStringLiteral("Nom de l'élève"));
    EXPECT_EQ(v.Valeur("T6"), QStringLiteral("Total"));
    ASSERT_EQ(v.Enfants.size(), 2u);
    EXPECT_EQ(v.Enfants[0].Valeur("Eleve"), Nom(a));
    // B's transfer of 25 has its own row, so A's total is 45 + 60 = 105.
    EXPECT_EQ(v.Enfants[0].Valeur("EleveTotPaye"), QStringLiteral("105 €"));
    EXPECT_EQ(v.Enfants[0].Valeur("EleveClasse"), ecole->GetEleveById(a)->Classe->GetLibelle());
    // The section of lines booked to nobody lists payers instead of pupils. The first heading
    // changes, the second is empty and the rows carry no class value at all.
    const TNoeudDocumentCompte &banque = detail.Eleves[3];
    EXPECT_EQ(banque.Valeur("T1"), QStringLiteral("Donneur d'ordre"));
    EXPECT_EQ(banque.Valeur("T2"), QString());
    EXPECT_EQ(banque.Valeur("T4"), QStringLiteral("Total liquide"));
    EXPECT_EQ(banque.Valeur("T5"), QStringLiteral("Total virement"));
    EXPECT_EQ(banque.Valeur("T6"), QStringLiteral("Total payé"));
    EXPECT_FALSE(banque.Enfants[0].Possede("EleveClasse"));
    EXPECT_EQ(banque.Enfants[0].Valeur("EleveTotVirement"), QStringLiteral("4,5 €"));
}

} // namespace
