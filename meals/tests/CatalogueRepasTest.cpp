/*
 * Exercises the meal type catalogue against a test database: cells shown, price parsing, saves,
 * withdrawal and restoring, and the send to the platform. A typical test fills an entry form,
 * saves it through EnregistreTypeRepas into a list of types, then reads the row back by SQL or
 * through a second list built from the table. Reading back this way checks what was stored and not
 * just what the first list holds in memory. Price mode, meal exchange and current user are
 * globals, so the fixture sets the first two before each test and puts the user back after it.
 */
#include "meals/CatalogueRepas.h"
#include "core/base/NumberRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/tests/FausseSynchroRepas.h"
#include "meals/tests/MealsCatalogueFixture.h"

namespace cataloguerepastest {

class CatalogueRepasDb : public MealsCatalogueDb
{
protected:
    // Both settings are global, so a test that turns on tariffs or the exchange would otherwise
    // change the next one. Tests start with a single price and the exchange off, and switch on
    // what they need.
    CatalogueRepasDb()
    {
        GlobalParams.FLG_TARIF = false;
        GlobalParams.REPAS_LMV = 0;
    }
    // The rights test replaces CurrentUser, and the saved copy stops that choice from reaching
    // later tests.
    ~CatalogueRepasDb() override { CurrentUser = m_user; }

    // TARIF_n of the stored row.
    static Currency Tarif(const char *libelle, const char *colonne)
    {
        // Column and label are pasted into the SQL text as they are, so a label passed here must
        // not hold an apostrophe. The label must also match the stored spelling: after a rename to
        // "POTAGE" the row is looked up under that name.
        return Currency::FromVariant(Scalar(QStringLiteral("SELECT %1 FROM REPAS_TYPE WHERE LIBELLE = '%2'")
                                                .arg(QLatin1String(colonne), QString::fromUtf8(libelle))));
    }
    // Starts from the form of a new type, so a test sets just the fields it is about. The default
    // price is a valid one, which lets a refusal be put down to the field under test.
    static TSaisieTypeRepas Saisie(const char *libelle, const char *montant = "3,50")
    {
        TSaisieTypeRepas s = SaisieNouveauTypeRepas();
        s.Libelle = QString::fromUtf8(libelle);
        s.Montant = QString::fromUtf8(montant);
        return s;
    }
    // Tarifs[i] goes to column TARIF_(i+1): index 0 is TARIF_1 and index 4 is TARIF_5, the visitor
    // tariff. The single price is left empty because tariff mode does not need it.
    static TSaisieTypeRepas SaisieTarifs(const char *libelle, std::array<const char *, 6> tarifs)
    {
        TSaisieTypeRepas s = Saisie(libelle, "");
        for (std::size_t i = 0; i < 6; ++i)
            s.Tarifs[i] = QString::fromUtf8(tarifs[i]);
        return s;
    }

    // Built after the base fixture's constructor has run and before this fixture's constructor
    // body.
    TTypesRepas types;

private:
    // Copied during construction, before a test body can change CurrentUser.
    TUser m_user = CurrentUser;
};

TEST(CatalogueRepasColonnes, ColumnsAndCellsInBothPriceModes)
{
    TTypeRepas t;
    t.LIBELLE = QStringLiteral("Potage");
    // Raw amounts count ten-thousandths, so 12500 is 1,25 and 20000 is 2,00. TARIF_1 and TARIF_6
    // stay at zero to produce the "Gratuit" cells.
    t.MONTANT = Currency::FromRaw(12500);
    t.TARIF_1 = Currency();
    t.TARIF_2 = Currency::FromRaw(20000);
    t.TARIF_3 = Currency::FromRaw(30000);
    t.TARIF_4 = Currency::FromRaw(40000);
    t.TARIF_5 = Currency::FromRaw(50000);
    t.TARIF_6 = Currency();
    // The first two flags choose the columns; the last two are set on the type and decide whether
    // a cell shows a price. The visitor column needs tariff mode too: the first case asks for it
    // and still gets label and amount alone. TARIF_6 is shown before TARIF_5, so cells do not
    // follow the numbering of the fields.
    const struct
    {
        bool tarif, visiteur, personnel, flgVisiteur;
        QStringList titres, cellules;
    } cases[] = {
        {false, true, true, true, {"Libellé", "Montant"}, {"Potage", FormatAmount(t.MONTANT)}},
        {true,
         false,
         true,
         true,
         {"Libellé", "Maternelle", "Primaire", "Secondaire", "Personnel", "Personnel (2e tarif)"},
         {"Potage", "Gratuit", FormatAmount(t.TARIF_2), FormatAmount(t.TARIF_3), FormatAmount(t.TARIF_4),
          "Gratuit"}},
        {true,
         true,
         false,
         true,
         {"Libellé", "Maternelle", "Primaire", "Secondaire", "Personnel", "Personnel (2e tarif)", "Visiteur"},
         {"Potage", "Gratuit", FormatAmount(t.TARIF_2), FormatAmount(t.TARIF_3), "Non disponible",
          "Non disponible", FormatAmount(t.TARIF_5)}},
        {true,
         true,
         true,
         false,
         {"Libellé", "Maternelle", "Primaire", "Secondaire", "Personnel", "Personnel (2e tarif)", "Visiteur"},
         {"Potage", "Gratuit", FormatAmount(t.TARIF_2), FormatAmount(t.TARIF_3), FormatAmount(t.TARIF_4),
          "Gratuit", "Non disponible"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.titres.join(QLatin1Char(',')).toStdString());
        // Availability wins over price: without FLG_PERSONNEL both staff cells read "Non
        // disponible", even the second one, whose tariff is zero and would otherwise read
        // "Gratuit".
        t.FLG_PERSONNEL = c.personnel;
        t.FLG_VISITEUR = c.flgVisiteur;
        const auto colonnes = ColonnesCatalogueRepas(c.tarif, c.visiteur);
        QStringList titres;
        for (const auto &col : colonnes)
            titres << col.Titre;
        EXPECT_EQ(titres, c.titres);
        EXPECT_EQ(CellulesCatalogueRepas(t, colonnes), c.cellules);
    }
}

TEST(CatalogueRepasPrix, TwoDecimalsAtMostNeverNegative)
{
    // Comma and point are both accepted and spaces around the number are ignored. A separator with
    // no digit after it, as in "3,", is refused, and so is a third decimal even when it is a 5.
    const struct
    {
        const char *texte;
        bool ok;
        qint64 raw;
    } cases[] = {{"3,50", true, 35000}, {"3.5", true, 35000}, {"12", true, 120000}, {" 0 ", true, 0},
                 {"3,505", false, 0},   {"abc", false, 0},    {"", false, 0},       {"-2", false, 0},
                 {"3,", false, 0}};
    for (const auto &c : cases) {
        // Starts at -1, a value no accepted text can give, so a successful read of "0" that forgot
        // to write its result would show.
        Currency prix = Currency::FromRaw(-1);
        EXPECT_EQ(LitPrixRepas(QString::fromUtf8(c.texte), prix), c.ok) << c.texte;
        // After a refusal the content of prix is left unchecked, so callers should go by the
        // returned flag.
        if (c.ok)
            EXPECT_EQ(prix.Raw(), c.raw) << c.texte;
    }
}

// Single price: add, modify and the refusals that change nothing.
TEST_F(CatalogueRepasDb, SinglePriceAddModifyAndRefusals)
{
    TTypeRepas *potage = EnregistreTypeRepas(types, nullptr, Saisie("Potage", "1,20"));
    EXPECT_GT(potage->Id, 0);
    EXPECT_EQ(Tarif("Potage", "MONTANT"), Cents(120));
    // The sum proves that four of the five flags are set on a new type, but not which one is 0.
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_PERSONNEL + FLG_INTERNE + FLG_EXTERNE + FLG_FACTURER + FLG_VISITEUR "
                                 "FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")),
              4);
    EXPECT_EQ(Int(QStringLiteral("SELECT TYPE_REPAS FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")), kTypeRepasRepas);

    TSaisieTypeRepas modif = SaisieDuTypeRepas(*potage);
    // The form text drops the trailing zero: 1,20 is stored and comes back as "1,2".
    EXPECT_EQ(modif.Montant, QStringLiteral("1,2"));
    modif.Libelle = QStringLiteral("POTAGE"); // its own label in other letters
    modif.Montant = QStringLiteral("1,30");
    // The duplicate check has to skip the type being edited, or changing the case of its own label
    // would be refused like the "potage" entry below.
    EnregistreTypeRepas(types, potage, modif);
    EXPECT_EQ(Tarif("POTAGE", "MONTANT"), Cents(130));

    struct Refus
    {
        const char *nom;
        TSaisieTypeRepas saisie;
        // Null asks for a new type; otherwise this is the type being modified.
        TTypeRepas *type;
        QString message;
    };
    // Both copies are taken after the save at 1,30, so the amount is their sole difference from
    // the stored type and the sole cause of refusal.
    TSaisieTypeRepas lettres = SaisieDuTypeRepas(*potage);
    lettres.Montant = QStringLiteral("un euro");
    TSaisieTypeRepas troisDecimales = SaisieDuTypeRepas(*potage);
    troisDecimales.Montant = QStringLiteral("1,305");
    // A label made of spaces counts as empty, and "potage" clashes with "POTAGE" because case is
    // ignored.
    const Refus refus[] = {
        {"lettres", lettres, potage, QStringLiteral("« Montant » : « un euro » n'est pas un montant.")},
        {"trois décimales", troisDecimales, potage, QStringLiteral("« Montant » : « 1,305 » n'est pas un montant.")},
        {"libellé vide", Saisie("  "), nullptr, QStringLiteral("Veuillez indiquer le libellé du repas.")},
        {"doublon", Saisie("potage"), nullptr, QStringLiteral("Le libellé existe déjà")},
    };
    for (const Refus &r : refus) {
        SCOPED_TRACE(r.nom);
        try {
            EnregistreTypeRepas(types, r.type, r.saisie);
            ADD_FAILURE() << "saved";
        } catch (const Exception &e) {
            // Caught by the base class, as the refusals have different types: a bad amount and a
            // duplicate label each throw their own.
            EXPECT_EQ(e.Message(), r.message);
        }
        // Memory and table are both checked, since a refusal that came after the object was
        // changed would leave the list showing a price that was not stored.
        EXPECT_EQ(types.Count(), 1);
        EXPECT_EQ(potage->MONTANT, Cents(130));
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE")), 1);
        EXPECT_EQ(Tarif("POTAGE", "MONTANT"), Cents(130));
    }

    // Without the change right nothing is written.
    CurrentUser = UtilisateursDroits().constFirst().user;
    // The form is valid and its label is free, so the missing right is what stops the save.
    EXPECT_THROW(EnregistreTypeRepas(types, nullptr, Saisie("Soupe")), EDroitRefuse);
    EXPECT_THROW(RetireTypeRepas(types, potage), EDroitRefuse);
    // The flag in memory must stay unset too, or the list would treat as withdrawn a type whose
    // row is still current.
    EXPECT_FALSE(potage->FLG_OBSOLETE);
    EXPECT_EQ(types.Count(), 1);
}

// Tariff mode: a new type's base price is 0, an empty visitor tariff 0, a
// ticked "Gratuit" 0 whatever its text; letters are refused, new or not.
TEST_F(CatalogueRepasDb, TariffModeRules)
{
    GlobalParams.FLG_TARIF = true;
    TSaisieTypeRepas s = SaisieTarifs("Menu", {"2", "2,50", "3", "4,10", "", "5"});
    // This price would be valid in single price mode; here it is ignored and MONTANT is stored as
    // 0.
    s.Montant = QStringLiteral("9");
    s.Gratuit[0] = true;
    // The same letters in a tariff without its box ticked would stop the save, as "x" does further
    // down.
    s.Tarifs[0] = QStringLiteral("abc");
    TTypeRepas *menu = EnregistreTypeRepas(types, nullptr, s);
    const std::pair<const char *, int> attendus[] = {{"MONTANT", 0},   {"TARIF_1", 0},   {"TARIF_2", 250},
                                                     {"TARIF_3", 300}, {"TARIF_4", 410}, {"TARIF_5", 0},
                                                     {"TARIF_6", 500}};
    for (const auto &[colonne, centimes] : attendus)
        EXPECT_EQ(Tarif("Menu", colonne), Cents(centimes)) << colonne;
    const auto colonnes = ColonnesCatalogueRepas(true, true);
    // Cell 0 is the label, so cell 1 is TARIF_1.
    EXPECT_EQ(CellulesCatalogueRepas(*menu, colonnes).at(1), QStringLiteral("Gratuit"));

    // Reopened: the boxes tell which tariffs are 0.
    TSaisieTypeRepas reouvert = SaisieDuTypeRepas(*menu);
    // The boxes are worked out from the stored amounts. Index 4 was left empty rather than ticked,
    // yet it was stored as 0 and so comes back ticked.
    EXPECT_EQ(reouvert.Gratuit, (std::array<bool, 6>{true, false, false, false, true, false}));
    EXPECT_EQ(reouvert.Tarifs[3], QStringLiteral("4,1"));

    // An existing type keeps its base price; an empty visitor tariff keeps
    // the stored one.
    Exec(QStringLiteral("UPDATE REPAS_TYPE SET MONTANT = 7, TARIF_5 = 6"));
    // The update went straight to the table, so a new list is needed to see 7 and 6; the type held
    // by the first list still has the old amounts.
    TTypesRepas relus;
    TTypeRepas *relu = relus.FindById(menu->Id);
    TSaisieTypeRepas modif = SaisieDuTypeRepas(*relu);
    // TARIF_5 is now 6, so its box is not ticked and clearing the text keeps the 6. With the box
    // ticked, the tariff would become 0.
    modif.Tarifs[4].clear();
    modif.Tarifs[1] = QStringLiteral("2,60");
    EnregistreTypeRepas(relus, relu, modif);
    EXPECT_EQ(Tarif("Menu", "MONTANT"), Cents(700));
    EXPECT_EQ(Tarif("Menu", "TARIF_5"), Cents(600));
    EXPECT_EQ(Tarif("Menu", "TARIF_2"), Cents(260));

    // Letters in a tariff: refused for a new type as for an existing one.
    TSaisieTypeRepas nouveau = SaisieTarifs("Plat", {"2", "x", "3", "4", "", "5"});
    EXPECT_THROW(EnregistreTypeRepas(relus, nullptr, nouveau), EConvertError);
    TSaisieTypeRepas existant = SaisieDuTypeRepas(*relu);
    // Index 2 is TARIF_3, and the message names it by its column title, "Secondaire".
    existant.Tarifs[2] = QStringLiteral("trois");
    try {
        EnregistreTypeRepas(relus, relu, existant);
        FAIL() << "letters saved";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("« Secondaire » : « trois » n'est pas un montant."));
    }
    EXPECT_EQ(relus.Count(), 1);
    // The rejected form leaves the loaded type at its earlier 3,00.
    EXPECT_EQ(relu->TARIF_3, Cents(300));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE")), 1);
}

// Days and restaurants come back as chosen; "every day" and "whole school"
// store 0 whatever the lists held.
TEST_F(CatalogueRepasDb, DaysRestaurantsAndOptionsRoundTrip)
{
    TSaisieTypeRepas s = Saisie("Pâtes");
    s.CertainsJours = true;
    // The form holds day numbers, not list positions: entry 3 gives 5, which is what JOUR_EXCLUSIF
    // stores. Slots at 0 are unused.
    s.Jours = {JourCatalogueRepas(3), 0, 0, 0};
    s.CertainsRestaurants = true;
    // The gap is deliberate: 9 must come back in the third slot, not moved up to the second.
    s.Restaurants = {4, 0, 9, 0};
    s.Limitation = true;
    s.Cpas = true;
    s.Reservation = true;
    s.Code = QStringLiteral("P");
    s.Icone = 12;
    s.Famille = kTypeRepasSandwich;
    s.Supplement = 4;
    TTypeRepas *pates = EnregistreTypeRepas(types, nullptr, s);
    EXPECT_EQ(Int(QStringLiteral("SELECT JOUR_EXCLUSIF FROM REPAS_TYPE")), 5);

    TTypesRepas relus;
    const TSaisieTypeRepas r = SaisieDuTypeRepas(*relus.FindById(pates->Id));
    EXPECT_TRUE(r.CertainsJours);
    EXPECT_EQ(r.Jours, (std::array<int, 4>{5, 0, 0, 0}));
    // The number is turned back into a list position before the name is looked up; using 5
    // directly as an index would mix the two scales.
    EXPECT_EQ(JoursCatalogueRepas().at(EntreeJourCatalogueRepas(r.Jours[0])), QStringLiteral("Jeudi"));
    EXPECT_TRUE(r.CertainsRestaurants);
    EXPECT_EQ(r.Restaurants, (std::array<int, 4>{4, 0, 9, 0}));
    EXPECT_TRUE(r.Limitation);
    EXPECT_TRUE(r.Cpas);
    EXPECT_TRUE(r.Reservation);
    EXPECT_FALSE(r.Resto);
    EXPECT_EQ(r.Code, QStringLiteral("P"));
    EXPECT_EQ(r.Icone, 12);
    EXPECT_EQ(r.Famille, kTypeRepasSandwich);
    EXPECT_EQ(r.Supplement, 4);

    TSaisieTypeRepas partout = r;
    // Jours and Restaurants still hold 5, 4 and 9 here; clearing the two switches must be enough
    // to store zeros.
    partout.CertainsJours = false;
    partout.CertainsRestaurants = false;
    partout.Icone = -1; // no choice keeps the picture
    EnregistreTypeRepas(relus, relus.FindById(pates->Id), partout);
    EXPECT_EQ(Int(QStringLiteral("SELECT JOUR_EXCLUSIF + JOUR_EXCLUSIF_2 + JOUR_EXCLUSIF_3 + JOUR_EXCLUSIF_4 + "
                                 "RESTO_ID_1 + RESTO_ID_2 + RESTO_ID_3 + RESTO_ID_4 FROM REPAS_TYPE")),
              0);
    // TYPE_FAMILLE holds the value of Icone, despite the form having a field called Famille. The
    // 12 saved earlier survives the -1.
    EXPECT_EQ(Int(QStringLiteral("SELECT TYPE_FAMILLE FROM REPAS_TYPE")), 12);
}

// A default "Sauce" clears the other sauces' flag in the same save; an
// "Autre1" default leaves the others.
TEST_F(CatalogueRepasDb, DefaultSupplementClearsItsKindOnly)
{
    auto supplement = [&](const char *libelle, int kind, bool defaut) {
        TSaisieTypeRepas s = Saisie(libelle, "0,50");
        s.Famille = kTypeRepasSandwich;
        s.Supplement = kind;
        s.DefautSupplement = defaut;
        return EnregistreTypeRepas(types, nullptr, s);
    };
    supplement("Mayonnaise", 2, false);
    supplement("Ketchup", 2, false);
    supplement("Salade", 3, true);
    // Flags all three rows directly, giving two default sauces at once, so the next save has more
    // than one flag to clear. The list is then reloaded to pick this up.
    Exec(QStringLiteral("UPDATE REPAS_TYPE SET FLG_DEFAUT_SUPPLEMENT = 1"));
    TTypesRepas relus;
    TSaisieTypeRepas s = Saisie("Andalouse", "0,50");
    s.Famille = kTypeRepasSandwich;
    s.Supplement = 2;
    s.DefautSupplement = true;
    EnregistreTypeRepas(relus, nullptr, s);
    // Mayonnaise and Ketchup lose the flag; Salade, of kind 3, keeps it and Andalouse gains it,
    // which makes 2.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE FLG_DEFAUT_SUPPLEMENT = 1")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_DEFAUT_SUPPLEMENT FROM REPAS_TYPE WHERE LIBELLE = 'Salade'")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_DEFAUT_SUPPLEMENT FROM REPAS_TYPE WHERE LIBELLE = 'Andalouse'")), 1);

    TSaisieTypeRepas autre = Saisie("Cornichons", "0,20");
    autre.Famille = kTypeRepasSandwich;
    autre.Supplement = 3;
    autre.DefautSupplement = true;
    EnregistreTypeRepas(relus, nullptr, autre);
    // Kind 3 does not clear its own kind: Cornichons joins Salade and Andalouse, which makes 3.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE FLG_DEFAUT_SUPPLEMENT = 1")), 3);
}

// Withdrawn types keep their row, leave the list, still hold their label, and
// come back when restored.
TEST_F(CatalogueRepasDb, WithdrawAndRestore)
{
    TTypeRepas *potage = EnregistreTypeRepas(types, nullptr, Saisie("Potage"));
    EnregistreTypeRepas(types, nullptr, Saisie("Pâtes"));
    RetireTypeRepas(types, potage);
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")), 1);
    TTypesRepas relus;
    // The second argument asks for withdrawn types as well: 1 without Potage, 2 with it.
    EXPECT_EQ(TypesCatalogueRepas(relus, false).size(), 1u);
    EXPECT_EQ(TypesCatalogueRepas(relus, true).size(), 2u);
    EXPECT_THROW(EnregistreTypeRepas(relus, nullptr, Saisie("POTAGE")), ELibelleExist);
    // A withdrawn type can still be found by its Id in a freshly loaded list, which restoring
    // relies on.
    RestaureTypeRepas(relus, relus.FindById(potage->Id));
    EXPECT_EQ(Int(QStringLiteral("SELECT FLG_OBSOLETE FROM REPAS_TYPE WHERE LIBELLE = 'Potage'")), 0);
    // A new list shows that the restore reached the table. Just the size is taken, as the
    // temporary list is gone at the end of the statement.
    EXPECT_EQ(TypesCatalogueRepas(TTypesRepas(), false).size(), 2u);
}

// The platform's send: only with the meal exchange on; without an engine or
// refused, nothing is reported sent and the list stays to send until a send
// goes through.
TEST_F(CatalogueRepasDb, PlatformSendOfTheList)
{
    auto *ecole = reinterpret_cast<TEcole *>(this); // a token: the engine only gets it
    using E = TEnvoiCatalogue;
    // The order matters, because the pending state carries over from one case to the next. A taken
    // send leaves nothing pending, the missing engine sets it, the refusal keeps it, and the last
    // send clears it. Values 1 and 2 of REPAS_LMV both count as the exchange being on.
    const struct
    {
        const char *nom;
        int repasLmv;
        bool moteur;
        bool refuse;
        E envoi;
        int envois;
        bool aEnvoyer;
    } cas[] = {
        {"taken", 1, true, false, E::Envoye, 1, false},
        {"exchange off", 0, true, false, E::NonDemande, 0, false},
        {"no engine", 2, false, false, E::SansMoteur, 0, true},
        {"refused", 1, true, true, E::Refuse, 1, true},
        {"taken", 1, true, false, E::Envoye, 1, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.REPAS_LMV = c.repasLmv;
        // The fake is never passed to the send, which finds it once it exists. Declared inside the
        // loop, it is destroyed after each case, so "no engine" really has none and the send
        // counter restarts at 0.
        std::unique_ptr<FausseSynchroRepas> plateforme;
        if (c.moteur) {
            plateforme = std::make_unique<FausseSynchroRepas>();
            plateforme->refuse = c.refuse;
        }
        EXPECT_EQ(EnvoieCatalogueRepas(ecole), c.envoi);
        EXPECT_EQ(CatalogueRepasAEnvoyer(), c.aEnvoyer);
        if (plateforme) {
            // A refused send still counts as one call to the engine, while with the exchange off
            // the engine is present but not called.
            EXPECT_EQ(plateforme->envois, c.envois);
            if (c.envois) {
                EXPECT_EQ(plateforme->ecole, ecole);
                EXPECT_EQ(plateforme->mode, 1);
            }
        }
    }
    EXPECT_EQ(
        MessageEnvoiCatalogue(E::SansMoteur),
        QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé."));
    // Just the start of the text is compared, so what follows may change without breaking the
    // test.
    EXPECT_TRUE(MessageEnvoiCatalogue(E::Refuse).startsWith(
        QStringLiteral("La plateforme n'a pas accepté la liste des types de repas")));
    // An empty message means there is nothing to tell the user, both after a send that went
    // through and when none was asked for.
    EXPECT_TRUE(MessageEnvoiCatalogue(E::Envoye).isEmpty());
    EXPECT_TRUE(MessageEnvoiCatalogue(E::NonDemande).isEmpty());
}

} // namespace cataloguerepastest
