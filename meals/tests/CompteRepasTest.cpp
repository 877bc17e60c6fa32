// A pupil's meal account as its window shows it: the three sections over the
// pool of rows, the months of the school year and the next summer, colours
// and the reservation mark, the two detail panels, the balances with and
// without an outside body, and the changes made from the account.

#include "meals/CompteRepas.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"

namespace {

// An empty base whose constructor registers the fee tables. CompteRepas lists it before
// RepasAnneeDb, and C++ builds base classes in that order, so the registration is done before the
// RepasAnneeDb constructor starts.
struct CompteRepasFraisDabord
{
    CompteRepasFraisDabord() { RegisterFeesSchema(); }
};

// Gives the tests one pupil with a known account: five meals worth 3,50 + 2,80 + 4,00 + 3,50 +
// 1,50 = 15,30, payments of 20,00 and 30,00, and a refund of 5,00. The totals expected below are
// worked out from these figures, so changing a row here changes several tests.
class CompteRepas : private CompteRepasFraisDabord, public RepasAnneeDb
{
protected:
    CompteRepas()
    {
        cpas = AddType("Repas organisme", kTypeRepasRepas, 0, 400, true);
        // This type is deleted again once its meal is saved, which leaves a meal whose type the
        // catalogue can't find.
        const TypeFixture soupe = AddType("Soupe", kTypeRepasAutre, 0, 150);
        {
            // The year is loaded just to pick two pupils and goes out of scope before any row is
            // written. Only the ids leave the block, not the pupil records.
            auto avant = LoadYear();
            a = PupilOfClass(*avant, 'P')->ELEVE_ID;
            b = PupilOfClass(*avant, '1')->ELEVE_ID;
        }
        // Takes the first pupil who is neither a, b nor the boarder and so gets no meal or payment
        // here. It stays 0 if the school has no such pupil.
        vide = 0;
        for (int id : school.studentIds)
            if (id != a && id != b && id != school.boarderId) {
                vide = id;
                break;
            }

        TRepasEleves repasAnnee(kYear, false);
        // The three flags come in the order billed, reserved, collected, and the pupil is a in
        // each call.
        auto meal = [&](int type, TDateTime jour, int centimes, bool facturer, bool reservation, bool pris) {
            auto *r = new TRepasEleve;
            r->ELEVE_ID = a;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = jour;
            r->COUT = Cents(centimes);
            r->FLG_FACTURER = facturer;
            r->FLG_RESERVATION = reservation;
            r->FLG_REPAS_PRIS = pris;
            return repasAnnee.Add(r);
        };
        // The five meals fall in five different months, so each month row has one child. August
        // 2024 and August 2025 share a calendar month, as do the two Septembers, which forces the
        // account to tell the next summer from the start of the year.
        meal(repas.id, Day(2024, 8, 20), 350, false, false, true);
        meal(sandwich.id, Day(2024, 9, 3), 280, false, true, false);
        meal(cpas.id, Day(2025, 1, 15), 400, true, true, true);
        meal(repas.id, Day(2025, 8, 20), 350, false, false, true);
        meal(soupe.id, Day(2025, 9, 5), 150, false, false, true);
        EXPECT_TRUE(repasAnnee.Save());
        {
            // The type goes after the meals are saved, so the September 2025 row keeps an id that
            // no longer leads to a type.
            TTypesRepas types;
            types.Delete(types.FindById(soupe.id));
            EXPECT_TRUE(types.Save());
        }

        TExtraits extraits(kYear);
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QStringLiteral("Dupont Marc");
        e->NUM_CPT_DONNEUR = QStringLiteral("BE68539007547034");
        e->COMMUNICATION = QStringLiteral("+++099/0000/00101+++");
        e->DATE_VIREMENT = Day(2024, 9, 30);
        e->MONTANT = Cents(3000);
        e->TRANSACTION_REF = QStringLiteral("REF-7");
        extraits.Add(e);
        EXPECT_TRUE(extraits.Save());
        // The id is read after Save because the transfer payment below has to refer to the saved
        // bank line.
        extraitId = e->Id;

        TRepasPaiements paiements(kYear);
        // The remark repeats the amount in cents, as in r2000, so a test can tell which payment a
        // row came from.
        auto paie = [&](int eleve, int type, int centimes, TDateTime jour, bool remb, bool org, int extrait) {
            auto *p = new TRepasPaiement;
            p->ELEVE_ID = eleve;
            p->TYPE_PAIEMENT = type;
            p->MONTANT = Cents(centimes);
            p->DATE_PAIEMENT = jour;
            p->FLG_REMBOURSEMENT = remb;
            p->FLG_CPAS = org;
            p->EXTRAIT_ID = extrait;
            p->REMARQUE = QStringLiteral("r%1").arg(centimes);
            p->AJOUTER_PAR = QStringLiteral("SECR");
            p->DATE_AJOUT = TDateTime::EncodeDateTime(2024, 10, 2, 9, 30, 0);
            paiements.AddSansControle(p);
        };
        // The refund is stored as a negative amount with its own flag, so a plain sum gives 20,00
        // + 30,00 - 5,00 = 45,00. The 100,00 of pupil b must never show in a's account; it is
        // there to catch a missing filter.
        paie(a, 0, 2000, Day(2024, 9, 10), false, false, 0);
        paie(a, 1, 3000, Day(2024, 10, 1), false, true, extraitId);
        paie(a, 0, -500, Day(2025, 1, 5), true, false, 0);
        paie(b, 1, 10000, Day(2024, 10, 1), false, false, 0);
        EXPECT_TRUE(paiements.Save());
    }

    // The meal list is kept in the fixture so that it outlives this call, since tree rows refer
    // back to their meals. The next call replaces it, so finish with one tree's meals before
    // building another.
    TArbreCompteRepas Arbre(TEcole &ecole, int eleveId)
    {
        meals = std::make_unique<TRepasElevesReduit>(kYear, eleveId, true, false);
        return ConstruitArbreCompteRepas(*ecole.GetRepasPaiements(), *meals, ecole.GetTypesRepas(), eleveId);
    }

    // Counts the root rows still unused: no label, no amount and no children. A section header has
    // a label, so it is not counted even when its amount is zero.
    static int Blanches(const TArbreCompteRepas &arbre)
    {
        int n = 0;
        for (const TLigneCompteRepas &l : arbre.Racines)
            n += l.Libelle.isEmpty() && l.Montant.isEmpty() && l.Enfants.isEmpty() ? 1 : 0;
        return n;
    }

    TypeFixture cpas;
    // a has the meals and most of the payments, b has a single payment, and vide has neither.
    int a = 0, b = 0, vide = 0, extraitId = 0;
    std::unique_ptr<TRepasElevesReduit> meals;
};

TEST_F(CompteRepas, SectionsTakeTheirRowsFromThePool)
{
    auto ecole = LoadYear();

    const TArbreCompteRepas rien = Arbre(*ecole, vide);
    // The orders' header went; the refunds' went back to the pool.
    ASSERT_EQ(rien.Racines.size(), kLignesReserveCompteRepas - 1);
    // The payments header stays even for a pupil with no payment and shows a bare 0, unlike the
    // two other sections, which are absent.
    EXPECT_EQ(rien.Racines[0].Libelle, kSectionPaiementsRepas);
    EXPECT_EQ(rien.Racines[0].Montant, QStringLiteral("0"));
    EXPECT_TRUE(rien.Racines[0].Enfants.isEmpty());
    EXPECT_EQ(rien.Section(kSectionCommandesRepas), nullptr);
    EXPECT_EQ(rien.Section(kSectionRemboursementsRepas), nullptr);
    // One row of the reserve was removed with the orders' header and one is the payments' header;
    // the rest must be blank.
    EXPECT_EQ(Blanches(rien), kLignesReserveCompteRepas - 2);

    const TArbreCompteRepas plein = Arbre(*ecole, a);
    ASSERT_EQ(plein.Racines.size(), kLignesReserveCompteRepas);
    EXPECT_EQ(plein.Racines[0].Libelle, kSectionPaiementsRepas);
    EXPECT_EQ(plein.Racines[1].Libelle, kSectionCommandesRepas);
    EXPECT_EQ(plein.Racines[2].Libelle, kSectionRemboursementsRepas);
    // With all three sections in use nothing is removed, so the blanks are the full reserve less
    // three headers.
    EXPECT_EQ(Blanches(plein), kLignesReserveCompteRepas - 3);

    // Payments: the pupil's only, refunds apart, with their type's name.
    const TLigneCompteRepas &paiements = plein.Racines[0];
    // 20,00 + 30,00. The refund of 5,00 has its own section and pupil b's 100,00 is left out.
    EXPECT_EQ(paiements.Montant, FormatAmount(Cents(5000)));
    ASSERT_EQ(paiements.Enfants.size(), 2);
    EXPECT_EQ(paiements.Enfants[0].Libelle, QStringLiteral("Paiement liquide"));
    EXPECT_EQ(paiements.Enfants[0].Montant, FormatAmount(Cents(2000)));
    EXPECT_EQ(paiements.Enfants[0].Remarque, QStringLiteral("r2000"));
    EXPECT_EQ(paiements.Enfants[0].Date, FormatDateShort(Day(2024, 9, 10)));
    EXPECT_EQ(paiements.Enfants[1].Libelle, QStringLiteral("Virement"));

    const TLigneCompteRepas &commandes = plein.Racines[1];
    // The orders' total is the positive sum 15,30 with a minus sign put in front as text. The
    // refunds below are different: their stored amount is already negative and is formatted as it
    // stands.
    EXPECT_EQ(commandes.Montant, QStringLiteral("-") + FormatAmount(Cents(1530)));

    const TLigneCompteRepas &remb = plein.Racines[2];
    ASSERT_EQ(remb.Enfants.size(), 1);
    EXPECT_EQ(remb.Montant, FormatAmount(Cents(-500)));
    EXPECT_EQ(remb.Enfants[0].Montant, FormatAmount(Cents(-500)));
    EXPECT_EQ(remb.Enfants[0].Genre, TGenreLigneCompteRepas::Remboursement);
}

TEST_F(CompteRepas, MonthsRunFromAugustToTheNextSeptember)
{
    auto ecole = LoadYear();
    const TArbreCompteRepas arbre = Arbre(*ecole, a);
    const TLigneCompteRepas *commandes = arbre.Section(kSectionCommandesRepas);
    ASSERT_NE(commandes, nullptr);

    struct Attendu
    {
        // The label is held as UTF-8 bytes because of the accents, hence the fromUtf8 when it is
        // compared.
        const char *libelle;
        int code;
        TDateTime jour;
        int centimes;
    };
    // The codes 1 to 12 are calendar months, while 13 and 14 stand for August and September after
    // the school year. The meal of 20 August 2025 therefore goes under 13 and not with that of 20
    // August 2024 under 8.
    const Attendu attendus[] = {
        {"Août", 8, Day(2024, 8, 20), 350},
        {"Septembre", 9, Day(2024, 9, 3), 280},
        {"Janvier", 1, Day(2025, 1, 15), 400},
        {"Août année suivante", 13, Day(2025, 8, 20), 350},
        {"Septembre année suivante", 14, Day(2025, 9, 5), 150},
    };
    // A fatal check, because the loop indexes the children by the position in the table.
    ASSERT_EQ(commandes->Enfants.size(), int(std::size(attendus)));
    for (int i = 0; i < int(std::size(attendus)); ++i) {
        const Attendu &x = attendus[i];
        const TLigneCompteRepas &mois = commandes->Enfants[i];
        SCOPED_TRACE(x.libelle);
        EXPECT_EQ(mois.Genre, TGenreLigneCompteRepas::Mois);
        EXPECT_EQ(mois.Libelle, QString::fromUtf8(x.libelle));
        // The sort field holds the month code as text, not the position of the row: January is the
        // third row here but carries 1.
        EXPECT_EQ(mois.Tri, QString::number(x.code));
        EXPECT_EQ(mois.Montant, QStringLiteral("-") + FormatAmount(Cents(x.centimes)));
        ASSERT_EQ(mois.Enfants.size(), 1);
        EXPECT_EQ(mois.Enfants[0].Date, FormatDateShort(x.jour));
        EXPECT_EQ(mois.Enfants[0].Montant, QStringLiteral("-") + FormatAmount(Cents(x.centimes)));
    }
    // The full display order, and a code outside it.
    EXPECT_EQ(CodesMoisCompteRepas(), (QList<int>{8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 13, 14}));
    EXPECT_EQ(LibelleMoisCompteRepas(12), QStringLiteral("Décembre"));
    // An unknown code gives an empty label rather than an error.
    EXPECT_TRUE(LibelleMoisCompteRepas(15).isEmpty());
    // The label uses the typographic apostrophe U+2019, so a plain one would not compare equal.
    EXPECT_EQ(LibelleTypePaiementRepas(6), QStringLiteral("Transfert d\u2019année scolaire"));
}

TEST_F(CompteRepas, ColoursMarkAndAGoneType)
{
    auto ecole = LoadYear();
    const TArbreCompteRepas arbre = Arbre(*ecole, a);
    const TLigneCompteRepas &paiements = arbre.Racines[0];
    EXPECT_FALSE(paiements.Enfants[0].Vert);
    EXPECT_TRUE(paiements.Enfants[1].Vert); // paid by the outside body

    // Refers to a list inside the tree, so the tree must stay alive for the whole test.
    const QList<TLigneCompteRepas> &mois = arbre.Section(kSectionCommandesRepas)->Enfants;
    struct Attendu
    {
        const char *libelle;
        bool vert, marque;
    };
    // One entry for each month row, in the order the months test checks. Adding or moving a meal
    // in the fixture means changing both tables.
    const Attendu attendus[] = {
        {"Repas chaud", false, false},    {"Sandwich", false, true}, // reserved, not collected
        {"Repas organisme", true, false},                            // billed; reserved but collected
        {"Repas chaud", false, false},    {"Type de repas inconnu", false, false},
    };
    for (int i = 0; i < mois.size(); ++i) {
        const TLigneCompteRepas &r = mois[i].Enfants[0];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Libelle, QString::fromUtf8(attendus[i].libelle));
        // Green follows the billed flag: only the January meal was saved with it.
        EXPECT_EQ(r.Vert, attendus[i].vert);
        // The mark needs a reservation and no collection. The sandwich has reserved true and
        // collected false, so it is marked; the January meal has both true, so it is not.
        EXPECT_EQ(r.MarqueReservation, attendus[i].marque);
        // The row still leads to its meal when the type is gone, so the detail panel can be filled
        // for it.
        EXPECT_NE(r.Repas, nullptr);
    }
}

TEST_F(CompteRepas, TransferDetailOnlyForABankLine)
{
    auto ecole = LoadYear();
    TExtraits extraits(kYear);
    TRepasPaiements *p = ecole->GetRepasPaiements();
    TRepasPaiement *main = nullptr, *virement = nullptr;
    // Sorts the pupil's payments by whether they point to a bank line. Refunds are skipped because
    // the fixture's refund has no bank line either and would take the place of the cash payment.
    for (int i = 0; i < p->Count(); ++i)
        if (p->GetItem(i)->ELEVE_ID == a && !p->GetItem(i)->FLG_REMBOURSEMENT)
            (p->GetItem(i)->EXTRAIT_ID ? virement : main) = p->GetItem(i);
    ASSERT_TRUE(main && virement);

    EXPECT_FALSE(DetailVirementRepas(main, &extraits, true).Visible);
    EXPECT_FALSE(DetailVirementRepas(nullptr, &extraits, true).Visible);

    // The last argument decides whether the outside body's box is shown; the other details do not
    // depend on it.
    const TDetailVirementRepas d = DetailVirementRepas(virement, &extraits, false);
    ASSERT_TRUE(d.Visible);
    EXPECT_EQ(d.DonneurOrdre, QStringLiteral("Dupont Marc"));
    EXPECT_EQ(d.CompteDonneur, QStringLiteral("BE68539007547034"));
    EXPECT_EQ(d.Communication, QStringLiteral("+++099/0000/00101+++"));
    EXPECT_EQ(d.DateVirement, FormatDateShort(Day(2024, 9, 30)));
    // A whole amount is shown without decimals here, followed by the euro sign.
    EXPECT_EQ(d.Montant, QStringLiteral("30 €"));
    // Three nearby dates are kept apart: the transfer of 30 September, the payment of 1 October
    // and its entry on 2 October. This field shows the last of them.
    EXPECT_EQ(d.Le, FormatDateShort(Day(2024, 10, 2)));
    EXPECT_EQ(d.AttribuePar, QStringLiteral("SECR"));
    EXPECT_EQ(d.ReferenceVirement, QStringLiteral("REF-7"));
    EXPECT_FALSE(d.OrganismeVisible);

    const TDetailVirementRepas o = DetailVirementRepas(virement, &extraits, true);
    EXPECT_TRUE(o.OrganismeVisible);
    // The box takes its state from the payment's FLG_CPAS, which the fixture set on the transfer.
    EXPECT_TRUE(o.Organisme);

    // A bank line no longer held hides the panel.
    TRepasPaiement perdu = *virement;
    perdu.EXTRAIT_ID = extraitId + 1000;
    EXPECT_FALSE(DetailVirementRepas(&perdu, &extraits, true).Visible);
}

TEST_F(CompteRepas, MealDetailTellsWhoWhenWhereAndWhat)
{
    auto ecole = LoadYear();
    TTypesRepas *types = ecole->GetTypesRepas();
    TPersonnels *personnels = ecole->GetPersonnels();
    ASSERT_GT(personnels->Count(), 0);
    TPersonnel *serveur = personnels->GetItem(0);
    const TDateTime heure = TDateTime::EncodeDateTime(2024, 10, 3, 12, 5, 0);
    const TDateTime enreg = TDateTime::EncodeDateTime(2024, 10, 2, 18, 0, 0);
    // Knows a single restaurant, number 3, and returns an empty name for the rest.
    auto nomResto = [](int id) { return id == 3 ? QStringLiteral("Réfectoire") : QString(); };

    // An empty date means the value was never recorded. The expected texts follow two choices.
    // Who: a user code is shown, otherwise the staff buyer if found, otherwise the pupil when
    // there is a meal time, or a general user name when there is none. When: the saving date and
    // time come first; without them a row with a user code or no meal time counts as added by
    // hand, and the others show the meal time.
    struct Cas
    {
        const char *nom;
        QString code;
        TDateTime heureRepas, enregistrement;
        int achatPar;
        QString ajoutePar, enDateDu;
    };
    const Cas cas[] = {
        {"platform",
         QStringLiteral("LMV"),
         heure,
         {},
         0,
         QStringLiteral("Lumeval"),
         QStringLiteral("Ajout mannuel")},
        {"hand, no user",
         QString(),
         {},
         {},
         0,
         QStringLiteral("Utilisateur d'quio"),
         QStringLiteral("Ajout mannuel")},
        {"hand",
         QStringLiteral("SECR"),
         heure,
         {},
         0,
         QStringLiteral("SECR"),
         QStringLiteral("Ajout mannuel")},
        {"kiosk", QString(), heure, {}, 0, QStringLiteral("L'élève"), FormatTimeLong(heure)},
        {"saved", QStringLiteral("SECR"), heure, enreg, 0, QStringLiteral("SECR"),
         FormatDateShort(enreg) + QLatin1Char(' ') + FormatTimeLong(enreg)},
        {"bought by staff",
         QString(),
         heure,
         {},
         serveur->Id,
         serveur->GetNomPrenom(),
         FormatTimeLong(heure)},
        {"bought by staff, saved", QString(), heure, enreg, serveur->Id, serveur->GetNomPrenom(),
         FormatDateShort(enreg) + QLatin1Char(' ') + FormatTimeLong(enreg)},
        {"unknown buyer", QString(), heure, {}, 999999, QStringLiteral("L'élève"), FormatTimeLong(heure)},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh row for each case, so no value set by an earlier one can affect the result.
        TRepasEleve r;
        r.CODE_USER = c.code;
        r.HEURE_REPAS = c.heureRepas;
        r.DATE_ENREGISTREMENT = c.enregistrement;
        r.ACHAT_BY_ID = c.achatPar;
        const TDetailRepasCompte d = DetailRepasCompte(&r, types, personnels, nomResto);
        EXPECT_TRUE(d.Visible);
        EXPECT_EQ(d.AjoutePar, c.ajoutePar);
        EXPECT_EQ(d.EnDateDu, c.enDateDu);
    }

    TRepasEleve r;
    r.FLG_RESERVATION = true;
    r.BORNE_ID = 3;
    // The slots in use are not next to each other and one id is unknown. The panel must skip the
    // gaps and the lost id and keep the order of the others.
    r.TYPE_SUPPLEMENT[1] = sauce.id;
    r.TYPE_SUPPLEMENT[4] = 999999; // gone from the catalogue
    r.TYPE_SUPPLEMENT[7] = crudites.id;
    TDetailRepasCompte d = DetailRepasCompte(&r, types, personnels, nomResto);
    EXPECT_EQ(d.Reservation, QStringLiteral("Oui"));
    // FLG_REPAS_PRIS was left at its default, which reads as not eaten.
    EXPECT_EQ(d.RepasConsomme, QStringLiteral("Non"));
    EXPECT_EQ(d.Restaurant, QStringLiteral("Réfectoire"));
    EXPECT_EQ(d.Supplements, (QStringList{QStringLiteral("Sauce"), QStringLiteral("Crudités")}));
    // No restaurant at the school; no supplement.
    r.TYPE_SUPPLEMENT = {};
    // An empty function stands for a school without restaurants. The row still has number 3, so
    // the panel must cope without calling it.
    d = DetailRepasCompte(&r, types, personnels, {});
    EXPECT_TRUE(d.Restaurant.isEmpty());
    EXPECT_EQ(d.Supplements, QStringList{QStringLiteral("Aucun")});
    EXPECT_FALSE(DetailRepasCompte(nullptr, types, personnels, nomResto).Visible);
}

TEST_F(CompteRepas, BalanceWithAndWithoutTheOutsideBodyAndBillingAll)
{
    auto ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(a);
    ASSERT_NE(eleve, nullptr);

    // The flag is changed on the loaded pupil and not saved; the balance reads it from the object
    // it is given.
    eleve->FlgOrganisme = false;
    TSoldesCompteRepas s = SoldesCompteRepas(*eleve);
    EXPECT_FALSE(s.AvecOrganisme);
    // 20,00 + 30,00 - 5,00 - 15,30 = 29,70. Without an outside body its payment counts like the
    // others.
    EXPECT_EQ(s.Balance, Cents(4500 - 1530));

    eleve->FlgOrganisme = true;
    s = SoldesCompteRepas(*eleve);
    EXPECT_TRUE(s.AvecOrganisme);
    // The body paid 30 and was billed the 4,00 meal of its type.
    EXPECT_EQ(s.PartOrganisme, Cents(2600));
    // The body's 30,00 less 4,00 leaves 26,00, which is taken off the pupil's side: 29,70 - 26,00
    // = 3,70.
    EXPECT_EQ(s.Balance, Cents(4500 - 1530 - 2600));

    // A separate list from the one the school holds. The counts and balances that follow show that
    // the change reaches the database and that the balance sees it without reloading the pupil.
    TRepasElevesReduit repasEleve(kYear, a, true, false);
    MetTousRepasFacturer(repasEleve, false);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = %1 AND FLG_FACTURER = 1")
                       .arg(a))
            .toInt(),
        0);
    s = SoldesCompteRepas(*eleve);
    // With nothing billed to the body its whole 30,00 remains, and the pupil's balance drops below
    // zero: 29,70 - 30,00 = -0,30.
    EXPECT_EQ(s.PartOrganisme, Cents(3000));
    EXPECT_EQ(s.Balance, Cents(4500 - 1530 - 3000));

    MetTousRepasFacturer(repasEleve, true);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = %1 AND FLG_FACTURER = 1")
                       .arg(a))
            .toInt(),
        5);
    // Another pupil's meals are not touched.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID <> %1").arg(a)).toInt(),
        0);
}

TEST_F(CompteRepas, OrganisationFlagOfAPaymentIsSaved)
{
    auto ecole = LoadYear();
    TRepasPaiements *p = ecole->GetRepasPaiements();
    TRepasPaiement *liquide = nullptr;
    // The type alone is not enough, because the refund is of type 0 as well.
    for (int i = 0; i < p->Count(); ++i)
        if (p->GetItem(i)->ELEVE_ID == a && p->GetItem(i)->TYPE_PAIEMENT == 0 &&
            !p->GetItem(i)->FLG_REMBOURSEMENT)
            liquide = p->GetItem(i);
    ASSERT_NE(liquide, nullptr);
    // Queries the table at each call, so it shows what was saved and not what the object holds.
    auto stocke = [&] {
        return FirstValue(QStringLiteral("SELECT FLG_CPAS FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1")
                              .arg(liquide->Id))
            .toInt();
    };
    // Starts from an unset flag and goes both ways. It must end on true, because the balance below
    // counts this payment as the body's.
    for (bool valeur : {true, false, true}) {
        PoseOrganismePaiementRepas(*p, liquide, valeur);
        EXPECT_EQ(liquide->FLG_CPAS, valeur);
        EXPECT_EQ(stocke(), valeur ? 1 : 0);
    }
    TEleve *eleve = ecole->GetEleveById(a);
    eleve->FlgOrganisme = true;
    // Both payments now belong to the body: 20,00 + 30,00 - 4,00 = 46,00.
    EXPECT_EQ(SoldesCompteRepas(*eleve).PartOrganisme, Cents(2000 + 3000 - 400));
}

TEST(CompteRepasVersion, OlderProgramIsRefusedTheMealWindows)
{
    // The parameters are global to the program, so they are copied here and put back at the end.
    // The checks in between are non-fatal, which lets the test reach that last step when one of
    // them fails.
    const TQuioGlobalParams garde = GlobalParams;
    struct Cas
    {
        const char *requise, *programme;
        bool refuse;
    };
    // An empty requirement accepts any program and an equal version passes. Versions are compared
    // part by part as numbers: 2.10.0 is newer than 2.5.1 because 10 > 5, though as text it would
    // sort before it. For the same reason 2.9.9 is refused when 2.10 is required. Spaces around
    // the requirement are ignored, and 2.99 is below 3.
    for (const Cas &c : {Cas{"", "1.0", false}, Cas{"2.5.1", "2.5.1", false}, Cas{"2.5.1", "2.10.0", false},
                         Cas{"2.10", "2.9.9", true}, Cas{" 3 ", "2.99", true}}) {
        SCOPED_TRACE(c.requise);
        GlobalParams.V_REPAS = QString::fromLatin1(c.requise);
        const QString refus = VerifieVersionModuleRepas(QString::fromLatin1(c.programme));
        EXPECT_EQ(!refus.isEmpty(), c.refuse);
        if (c.refuse)
            EXPECT_EQ(refus, QStringLiteral("Votre version d'Quio est obsolète pour le module repas.\r\n"
                                            "Veuillez télécharger sur note site la version : ") +
                                 GlobalParams.V_REPAS.trimmed());
    }
    GlobalParams = garde;
}

} // namespace
