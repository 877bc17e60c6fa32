// A staff member's meal account: the staff cost rule, meals entered several
// at a time, the refusals of a past year, the deletion log, the money with
// its carried-over payment, the tree and balance, and the receipt's data.

#include "meals/tests/RepasAnneeFixture.h"

#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "model/school/Class_Personnel.h"

#include <QSet>

namespace {

// Gives the tests one staff member in a loaded year, with the list of his own meals and the meal
// types. The tests change his settings in memory, then act through Compte(), which hands the same
// objects to the code under test.
class CompteRepasPersonnelDb : public RepasAnneeDb
{
protected:
    CompteRepasPersonnelDb()
    {
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        ecole = LoadYear();
        boisson = AddType("Jus", kTypeRepasBoisson, 0, 150);
        types = std::make_unique<TTypesRepas>();
        // The member belongs to ecole and is only pointed to here. His settings are forced to a
        // known start, paying, not billed and tariff type 1, whatever the school data holds.
        membre = ecole->GetPersonnels()->GetById(school.staffIds.first());
        membre->RepasGratuit = false;
        membre->Facturer = false;
        membre->TypeTarif = 1;
        rows = std::make_unique<TRepasElevesReduit>(kYear, membre->Id, false, false);
        GlobalParams.REPA_HEURE = TDateTime::FromTime(QTime(23, 59));
    }
    ~CompteRepasPersonnelDb() override { CurrentUser = savedUser; }

    static int Int(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Payments and refunds share this table, so a refund adds to the count as well.
    static int Paiements() { return Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")); }
    static int Journal() { return Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")); }

    // Finds the list's own object for a type created by the fixture, since the entry functions
    // take that object and not an id.
    TTypeRepas *Type(const TypeFixture &f) const { return types->FindById(f.id); }
    // Built anew at each call from pointers, so a change made to the member or his rows between
    // two calls is seen by the next one.
    TCompteSaisieRepas Compte() { return CompteSaisieRepasPersonnel(ecole.get(), membre, rows.get()); }
    // The amount is in cents and positive, for refunds too; it is their creation that turns the
    // sign.
    TSaisieArgentRepas Argent(int centimes, int type = 0) const
    {
        TSaisieArgentRepas s;
        s.Montant = Cents(centimes);
        s.Date = Day(2025, 1, 10);
        s.TypePaiement = type;
        s.Remarque = QStringLiteral("au guichet");
        return s;
    }
    // Adds without going through VerifieSaisieRepasPersonnel, so several meals can be put on the
    // same day with no duplicate question. No answer is scripted because none should be needed.
    QList<TRepasEleve *> Ajoute(const TypeFixture &t, TDateTime jour, int n = 1)
    {
        ScriptedMessageResponder vues;
        return AjouteRepasPersonnelSaisi(Compte(), {Type(t), jour}, n);
    }

    TUser savedUser;
    // Members are destroyed in reverse order, so the meal list and the types go before the year
    // they work with.
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TTypesRepas> types;
    std::unique_ptr<TRepasElevesReduit> rows;
    TPersonnel *membre = nullptr;
    TypeFixture boisson;
};

} // namespace

// Who pays what: the base price or nothing with tariffs off; with them on,
// a free member's meals and sandwiches only are free, and any TYPE_TARIF
// other than 2 prices at TARIF_4.
TEST_F(CompteRepasPersonnelDb, CostTableByTariffsFreeMemberKindAndTariffType)
{
    // Each case gives the switches and the column the price must come from, so the expected
    // amounts follow the fixture's prices instead of being copied here.
    const struct
    {
        const char *cas;
        bool flgTarif, gratuit;
        int typeTarif;
        int type; // 0 meal, 1 sandwich, 2 drink
        bool crudites;
        int colonne; // 0 MONTANT, 4 or 6 the tariff, -1 free
    } cas[] = {
        {"off, free member", false, true, 1, 0, false, -1},
        {"off, free member, drink", false, true, 1, 2, false, -1},
        {"off, paying member", false, false, 2, 0, false, 0},
        {"off, sandwich with its supplement", false, false, 1, 1, true, 0},
        {"on, free member, meal", true, true, 1, 0, false, -1},
        {"on, free member, sandwich", true, true, 1, 1, false, -1},
        {"on, free member, drink at his tariff", true, true, 1, 2, false, 4},
        {"on, tariff 1", true, false, 1, 0, false, 4},
        {"on, tariff 2", true, false, 2, 0, false, 6},
        {"on, tariff 2 sandwich with supplement", true, false, 2, 1, true, 6},
        {"on, empty tariff (0)", true, false, 0, 0, false, 4},
        {"on, unknown tariff 3", true, false, 3, 0, false, 4},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        GlobalParams.FLG_TARIF = c.flgTarif;
        membre->RepasGratuit = c.gratuit;
        membre->TypeTarif = c.typeTarif;
        const TypeFixture &t = c.type == 0 ? repas : c.type == 1 ? sandwich : boisson;
        // All the slots start out null and the first alone may be filled.
        TSupplementsRepas sup{};
        if (c.crudites)
            sup[0] = Type(crudites);
        // Column 0 stands for the base price. With tariffs on, type 2 reads tariff 6, while types
        // 0, 1 and 3 all fall back to tariff 4.
        const auto prix = [&](const TypeFixture &f) { return c.colonne == 0 ? f.montant : f.tarif[c.colonne]; };
        // A supplement is priced in the same column as its meal: the tariff 2 sandwich costs its
        // own tariff 6 plus that of the raw vegetables. A free meal expects nothing.
        const Currency attendu =
            c.colonne < 0 ? Currency() : prix(t) + (c.crudites ? prix(crudites) : Currency());
        EXPECT_EQ(CoutRepasPersonnel(*membre, Type(t), sup), attendu);
        // The row written carries the same cost.
        const QList<TRepasEleve *> r = Ajoute(t, Day(2025, 1, 20));
        ASSERT_EQ(r.size(), 1);
        // Ajoute passes no supplement, so the row written costs less than the amount expected here
        // and cannot be compared.
        if (c.crudites)
            continue;
        const QList<StoredMeal> lu = Stored(true, membre->Id, Day(2025, 1, 20));
        ASSERT_FALSE(lu.isEmpty());
        // The cases all write on the same day and leave their rows behind, so the last one read is
        // the one just added.
        EXPECT_EQ(lu.last().cout, attendu);
    }
}

TEST_F(CompteRepasPersonnelDb, QuantityCreatesDistinctlyNumberedRowsInOneSave)
{
    // An empty text counts as 1 and surrounding spaces are ignored. The bounds are tried on both
    // sides, 0 and 51 against 1 and 50, and the last text is a number too large for an int.
    const struct
    {
        const char *texte;
        int quantite; // 0: refused
    } textes[] = {{"", 1}, {"1", 1}, {"3", 3}, {" 50 ", 50}, {"0", 0}, {"51", 0}, {"abc", 0}, {"-2", 0},
                  {"99999999999", 0}};
    for (const auto &t : textes) {
        SCOPED_TRACE(t.texte);
        // The starting value of -1 shows that a refusal leaves the caller's quantity untouched.
        int n = -1;
        const QString refus = ControleQuantiteRepasPersonnel(QString::fromLatin1(t.texte), &n);
        if (t.quantite == 0) {
            EXPECT_EQ(refus, QStringLiteral("Veuillez indiquer une quantité entre 1 et 50."));
            EXPECT_EQ(n, -1);
        } else {
            EXPECT_TRUE(refus.isEmpty());
            EXPECT_EQ(n, t.quantite);
        }
    }

    membre->Facturer = true;
    // An added meal must join two collections, the member's own list and the year's list; the
    // year's is checked by id below.
    TRepasEleves *annee = ecole->GetRepasEleves();
    const int avant = CountRows();
    const QList<TRepasEleve *> ajoutes = Ajoute(repas, Day(2025, 1, 21), 3);
    ASSERT_EQ(ajoutes.size(), 3);
    const QList<StoredMeal> lus = Stored(true, membre->Id, Day(2025, 1, 21));
    ASSERT_EQ(lus.size(), 3);
    EXPECT_EQ(CountRows(), avant + 3);
    // A set drops duplicates, so a size of 3 proves that the rows saved together did not receive
    // the same order or ticket number.
    QSet<int> commandes, tickets;
    for (const TRepasEleve *r : ajoutes) {
        commandes << r->NUMERO_COMMANDE;
        tickets << r->NUMERO_TICKET;
        EXPECT_NE(annee->FindById(r->Id), nullptr); // the year's list holds them too
    }
    EXPECT_EQ(commandes.size(), 3);
    EXPECT_EQ(tickets.size(), 3);
    for (const StoredMeal &m : lus) {
        EXPECT_EQ(m.eleveId, 0);
        EXPECT_EQ(m.personnelId, membre->Id);
        EXPECT_TRUE(m.facturer); // a billed member's rows are billed
        EXPECT_TRUE(m.pris);
        EXPECT_EQ(m.typeRepasPris, 3);
        EXPECT_EQ(m.codeUser, QStringLiteral("SECR"));
    }

    // Out of bounds: nothing written.
    {
        // Two answers for two refusals: 0 and 51 lie just outside the limits, and the adding
        // function checks them itself even when the text check was not called first.
        ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_TRUE(AjouteRepasPersonnelSaisi(Compte(), {Type(repas), Day(2025, 1, 22)}, 0).isEmpty());
        EXPECT_TRUE(AjouteRepasPersonnelSaisi(Compte(), {Type(repas), Day(2025, 1, 22)}, 51).isEmpty());
        EXPECT_EQ(vues.Shown().size(), 2);
    }
    EXPECT_EQ(CountRows(), avant + 3);

    // A member not billed keeps a modified row's billing flag.
    membre->Facturer = false;
    ScriptedMessageResponder vues;
    // The date moves from January to February, so the result carries both months: the one the row
    // left, 1, and the one it entered, 2.
    const TRepasSaisi m = ModifieRepasPersonnelSaisi(Compte(), {Type(sandwich), Day(2025, 2, 3)}, ajoutes[0]);
    ASSERT_NE(m.Repas, nullptr);
    EXPECT_EQ(m.AncienMoisCode, 1);
    EXPECT_EQ(m.MoisCode, 2);
    const QList<StoredMeal> modifie = Stored(true, membre->Id, Day(2025, 2, 3));
    ASSERT_EQ(modifie.size(), 1);
    // The row was created while the member was billed and keeps that flag, although he no longer
    // is. The type and the cost, in contrast, are those of the new entry.
    EXPECT_TRUE(modifie[0].facturer);
    EXPECT_EQ(modifie[0].typeId, sandwich.id);
    EXPECT_EQ(modifie[0].cout, sandwich.montant);
    // A new row takes the member's present setting, unlike the modified one above.
    const QList<TRepasEleve *> simple = Ajoute(repas, Day(2025, 1, 23));
    ASSERT_EQ(simple.size(), 1);
    EXPECT_FALSE(simple[0]->FLG_FACTURER);
}

// A reservation's duplicate is confirmed in the pupil account's words; a
// failing save writes none of the rows.
TEST_F(CompteRepasPersonnelDb, DuplicateConfirmationAndFailedSaveWriteNothing)
{
    ASSERT_EQ(Ajoute(repas, Day(2025, 1, 20)).size(), 1);
    const int avant = CountRows();
    {
        // The confirmation box is replaced by one that answers no, so the check must give up the
        // entry. The replacement is removed straight after, as it would otherwise answer for later
        // code.
        SetCheckBoxConfirmer([](const QString &, const QString &) { return false; });
        EXPECT_FALSE(VerifieSaisieRepasPersonnel(Compte(), {Type(repas), Day(2025, 1, 20)}));
        SetCheckBoxConfirmer({});
    }
    {
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        // The last field marks the entry as a reservation. 10 January is before the test's current
        // day, and a past day cannot be reserved.
        EXPECT_FALSE(VerifieSaisieRepasPersonnel(Compte(), {Type(repas), Day(2025, 1, 10), {}, true}));
        EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Vous ne pouvez pas réserver pour une date antérieur"));
    }
    // The table cannot take rows: the save fails, the collection holds none.
    DataModule1->DBItm->Execute(QStringLiteral("ALTER TABLE REPAS_ELEVE RENAME TO REPAS_ELEVE_X"));
    {
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        // Asks for four meals at once, so that a partial save would show as one to three rows too
        // many.
        EXPECT_TRUE(AjouteRepasPersonnelSaisi(Compte(), {Type(repas), Day(2025, 1, 24)}, 4).isEmpty());
    }
    // The table gets its name back before the count, which has to read it.
    DataModule1->DBItm->Execute(QStringLiteral("ALTER TABLE REPAS_ELEVE_X RENAME TO REPAS_ELEVE"));
    EXPECT_EQ(CountRows(), avant);
    // The list holds the first meal alone and is not marked modified: the four failed rows were
    // taken out again, so a later save has nothing left over to write.
    EXPECT_EQ(rows->Count(), 1);
    EXPECT_FALSE(rows->IsModified());
}

TEST_F(CompteRepasPersonnelDb, PastYearRefusesEveryChange)
{
    // The meal, the payment and the refund are created while the year is still open, because once
    // it counts as past their creation would be refused too.
    const QList<TRepasEleve *> r = Ajoute(repas, Day(2025, 1, 20));
    ASSERT_EQ(r.size(), 1);
    TRepasPaiement *p = nullptr, *rb = nullptr;
    ASSERT_TRUE(CreePaiementRepasPersonnel(*ecole, *membre, Argent(2000), &p).isEmpty());
    ASSERT_TRUE(CreeRemboursementRepasPersonnel(*ecole, *membre, Argent(500), &rb).isEmpty());
    const int meals = CountRows(), paiements = Paiements();
    ecole->AnneePassee = true;
    const QString refus = QStringLiteral("Impossible de modifier dans une année antérieure.");
    {
        // Four answers for the four meal calls, which show the refusal in a message. The payment
        // and refund functions show nothing and return the same text to their caller.
        ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_FALSE(VerifieSaisieRepasPersonnel(Compte(), {Type(repas), Day(2025, 1, 21)}));
        EXPECT_TRUE(AjouteRepasPersonnelSaisi(Compte(), {Type(repas), Day(2025, 1, 21)}, 2).isEmpty());
        EXPECT_EQ(ModifieRepasPersonnelSaisi(Compte(), {Type(sandwich), Day(2025, 1, 21)}, r[0]).Repas, nullptr);
        EXPECT_FALSE(SupprimeRepasPersonnelSaisi(Compte(), r[0]));
        for (const MessageRequest &m : vues.Shown())
            EXPECT_EQ(m.text, refus);
    }
    EXPECT_EQ(CreePaiementRepasPersonnel(*ecole, *membre, Argent(100)), refus);
    EXPECT_EQ(ModifiePaiementRepasPersonnel(*ecole, *p, Argent(100)), refus);
    EXPECT_EQ(SupprimePaiementRepasPersonnel(*ecole, p), refus);
    EXPECT_EQ(CreeRemboursementRepasPersonnel(*ecole, *membre, Argent(100)), refus);
    EXPECT_EQ(ModifieRemboursementRepasPersonnel(*ecole, *rb, Argent(100)), refus);
    EXPECT_EQ(SupprimeRemboursementRepasPersonnel(*ecole, rb), refus);
    EXPECT_EQ(CountRows(), meals);
    EXPECT_EQ(Paiements(), paiements);
    // The objects in memory are checked as well as the tables: a change made before the refusal
    // would leave the screen and the database in disagreement. The refund keeps its negative sign,
    // -5,00 for 5,00 entered.
    EXPECT_EQ(r[0]->REPAS_TYPE_ID, repas.id);
    EXPECT_EQ(p->MONTANT, Cents(2000));
    EXPECT_EQ(rb->MONTANT, -Cents(500));
    EXPECT_EQ(Journal(), 0);
}

TEST_F(CompteRepasPersonnelDb, DeletionIsLoggedWithTeacherZero)
{
    const QList<TRepasEleve *> r = Ajoute(repas, Day(2025, 1, 20), 2);
    ASSERT_EQ(r.size(), 2);
    // The id is copied first, as the row must not be read once it has been deleted.
    const int id = r[0]->Id;
    {
        // Answering no must stop before the log is written, otherwise the log would list a meal
        // that still exists.
        ScriptedMessageResponder vues{MessageAnswer::No};
        EXPECT_FALSE(SupprimeRepasPersonnelSaisi(Compte(), r[0]));
        EXPECT_EQ(Journal(), 0);
    }
    ScriptedMessageResponder vues{MessageAnswer::Yes};
    ASSERT_TRUE(SupprimeRepasPersonnelSaisi(Compte(), r[0]));
    EXPECT_EQ(Stored(true, membre->Id, Day(2025, 1, 20)).size(), 1);
    EXPECT_EQ(rows->Count(), 1);
    TQuery q(DataModule1->DBItm);
    // Looks the entry up by the id of the deleted meal, the link that remains between the log and
    // the row.
    q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE_SUPPRIMER WHERE REPAS_ELEVE_ID = :i"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger(), membre->Id);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PROF_ID")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("SECR"));
    EXPECT_EQ(Journal(), 1);
}

// Payments and refunds on add, modify and delete, seen in the tree and the
// balance; a carried-over payment stays.
TEST_F(CompteRepasPersonnelDb, MoneyTreeAndBalance)
{
    ASSERT_EQ(Ajoute(repas, Day(2025, 1, 20)).size(), 1); // 3,50
    TRepasPaiement *p = nullptr, *rb = nullptr;
    // An empty text means success, and the new payment comes back through the last argument.
    ASSERT_TRUE(CreePaiementRepasPersonnel(*ecole, *membre, Argent(2000), &p).isEmpty());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PERSONNEL_ID, membre->Id);
    EXPECT_EQ(p->ELEVE_ID, 0);
    EXPECT_FALSE(p->FLG_REMBOURSEMENT);
    EXPECT_EQ(p->AJOUTER_PAR, QStringLiteral("SECR"));
    ASSERT_TRUE(CreeRemboursementRepasPersonnel(*ecole, *membre, Argent(1250, 1), &rb).isEmpty());
    // Refunds are stored as negative amounts, so payments and refunds can simply be added up;
    // 12,50 becomes -12,50.
    EXPECT_EQ(rb->MONTANT, -Cents(1250));
    EXPECT_EQ(rb->TYPE_PAIEMENT, 1);
    EXPECT_TRUE(rb->FLG_REMBOURSEMENT);
    EXPECT_EQ(rb->PERSONNEL_ID, membre->Id);

    // Builds the tree again at each call from the current payments and meals, so a tree taken
    // earlier does not follow later changes.
    const auto arbre = [&] {
        return ConstruitArbreCompteRepas(*ecole->GetRepasPaiements(), *rows, types.get(), membre->Id, true);
    };
    {
        const TArbreCompteRepas a = arbre();
        const TLigneCompteRepas *paiements = a.Section(kSectionPaiementsRepas);
        const TLigneCompteRepas *commandes = a.Section(kSectionCommandesRepas);
        const TLigneCompteRepas *remb = a.Section(kSectionRemboursementsRepas);
        ASSERT_TRUE(paiements && commandes && remb);
        ASSERT_EQ(paiements->Enfants.size(), 1);
        EXPECT_EQ(paiements->Enfants[0].Paiement, p);
        EXPECT_EQ(paiements->Montant, FormatAmount(Cents(2000)));
        // Orders lower the balance and are shown with a minus sign, though the cost of the meal is
        // stored as a positive amount.
        EXPECT_EQ(commandes->Montant, QStringLiteral("-") + FormatAmount(repas.montant));
        ASSERT_EQ(commandes->Enfants.size(), 1); // January
        EXPECT_EQ(commandes->Enfants[0].Enfants.size(), 1);
        ASSERT_EQ(remb->Enfants.size(), 1);
        EXPECT_EQ(remb->Montant, FormatAmount(-Cents(1250)));
        // 20,00 paid, less 12,50 refunded and 3,50 for the meal, leaves 4,00.
        EXPECT_EQ(membre->ComputeSoldeRepas(), Cents(2000) - Cents(1250) - repas.montant);
    }

    // Modify both, then delete the refund: the tree loses its section.
    ASSERT_TRUE(ModifiePaiementRepasPersonnel(*ecole, *p, Argent(2500, 3)).isEmpty());
    ASSERT_TRUE(ModifieRemboursementRepasPersonnel(*ecole, *rb, Argent(300, 0)).isEmpty());
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT SUM(MONTANT) FROM REPAS_PAIEMENT WHERE PERSONNEL_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(membre->Id);
        q.Open();
        // The modified payment is 25,00 and the refund, entered as 3,00, is stored as -3,00, so
        // the sum is 22,00. A refund that lost its sign on modification would give 28,00.
        EXPECT_EQ(q.Fields(0).AsCurrency(), Cents(2200));
    }
    EXPECT_EQ(rb->TYPE_PAIEMENT, 0);
    EXPECT_EQ(p->TYPE_PAIEMENT, 3);
    ASSERT_TRUE(SupprimeRemboursementRepasPersonnel(*ecole, rb).isEmpty());
    EXPECT_EQ(arbre().Section(kSectionRemboursementsRepas), nullptr);
    // Without the refund the balance is 25,00 - 3,50 = 21,50.
    EXPECT_EQ(membre->ComputeSoldeRepas(), Cents(2500) - repas.montant);

    // A payment of another staff member or pupil is not his.
    TRepasPaiement *autre = nullptr;
    TPersonnel *second = ecole->GetPersonnels()->GetById(school.staffIds.at(1));
    ASSERT_TRUE(CreePaiementRepasPersonnel(*ecole, *second, Argent(700), &autre).isEmpty());
    // The year's payments now hold the other member's 7,00 as well, so the tree has to select by
    // member.
    EXPECT_EQ(arbre().Section(kSectionPaiementsRepas)->Enfants.size(), 1);

    // Refusals: an amount of 0 and a carried-over payment.
    EXPECT_THROW(CreePaiementRepasPersonnel(*ecole, *membre, Argent(0)), Exception);
    p->FLG_REPORT_QUIO = true;
    EXPECT_EQ(SupprimePaiementRepasPersonnel(*ecole, p), QStringLiteral("Ce paiement fait partie du transfert de solde"));
    // The mark is lifted again, so that the deletion below is accepted and the refusal can be put
    // down to the mark alone.
    p->FLG_REPORT_QUIO = false;
    const int avant = Paiements();
    ASSERT_TRUE(SupprimePaiementRepasPersonnel(*ecole, p).isEmpty());
    EXPECT_EQ(Paiements(), avant - 1);
    const TArbreCompteRepas fin = arbre();
    ASSERT_NE(fin.Section(kSectionPaiementsRepas), nullptr);
    // The payments section stays when its last payment goes, with no child and an amount of "0",
    // whereas the refunds section disappears. Callers must test that one for null.
    EXPECT_TRUE(fin.Section(kSectionPaiementsRepas)->Enfants.isEmpty());
    EXPECT_EQ(fin.Section(kSectionPaiementsRepas)->Montant, QStringLiteral("0"));
}

TEST_F(CompteRepasPersonnelDb, ReceiptVariablesAndFunctionPrefix)
{
    // The elided form is used before an unaccented vowel, an h or a y, in either case. An accented
    // first letter and an empty text take "de ". A leading space does not prevent the elision and
    // is kept in the result.
    const struct
    {
        const char *fonction, *attendu;
    } prefixes[] = {{"Econome", "d'Econome"},  {"informaticien", "d'informaticien"}, {"Huissier", "d'Huissier"},
                    {"Yogi", "d'Yogi"},        {"économe", "de économe"},          {"Secrétaire", "de Secrétaire"},
                    {"", "de "},               {" Adjoint", "d' Adjoint"}};
    for (const auto &c : prefixes)
        EXPECT_EQ(FonctionRecuPersonnel(QString::fromUtf8(c.fonction)), QString::fromUtf8(c.attendu)) << c.fonction;

    // The receipt finds the cashier's name and function in this table by user code, so the row
    // must exist before the data is prepared.
    DataModule1->DBItm->Execute(QStringLiteral(
        "INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, FONCTION) VALUES ('SECR', 'Durand', 'Anne', 'intendante')"));
    TRepasPaiement *p = nullptr;
    TSaisieArgentRepas s = Argent(2000);
    s.Remarque = QStringLiteral("Septembre");
    ASSERT_TRUE(CreePaiementRepasPersonnel(*ecole, *membre, s, &p).isEmpty());
    const TRecuRepasPersonnel r = DonneesRecuRepasPersonnel(*membre, *p, QStringLiteral("SECR"));
    EXPECT_EQ(r.Noeud, membre->Nom + QLatin1Char(' ') + membre->Prenom);
    EXPECT_EQ(r.Variable(QStringLiteral("Montant")), QStringLiteral("20,00"));
    EXPECT_EQ(r.Variable(QStringLiteral("MontantLettre")), AmountInWords(Cents(2000)));
    // The line above compares with the same conversion function, so an empty result on both sides
    // would pass; this check rules that out.
    EXPECT_FALSE(r.Variable(QStringLiteral("MontantLettre")).isEmpty());
    EXPECT_EQ(r.Variable(QStringLiteral("REMARQUE")), QStringLiteral("Septembre"));
    EXPECT_EQ(r.Variable(QStringLiteral("NomPersonnel")), membre->Nom);
    EXPECT_EQ(r.Variable(QStringLiteral("PrenomPersonnel")), membre->Prenom);
    EXPECT_EQ(r.Variable(QStringLiteral("NomUser")), QStringLiteral("Durand"));
    EXPECT_EQ(r.Variable(QStringLiteral("PrenomUser")), QStringLiteral("Anne"));
    // The function goes through the prefix rule tested above before it reaches the receipt.
    EXPECT_EQ(r.Variable(QStringLiteral("Fonction")), QStringLiteral("d'intendante"));
    // The receipt bears the current day, not the 10 January on which the payment is dated.
    EXPECT_EQ(r.Variable(QStringLiteral("DateJour")), FormatDateFull(Clock::Now()));
    // A code that is not a user's, quote included, finds no one.
    const TRecuRepasPersonnel inconnu = DonneesRecuRepasPersonnel(*membre, *p, QStringLiteral("x\" OR \"1\"=\"1"));
    // The code is compared as a plain value, quotes and all, so it matches no user: the name stays
    // empty and the function is reduced to its bare prefix.
    EXPECT_EQ(inconnu.Variable(QStringLiteral("NomUser")), QString());
    EXPECT_EQ(inconnu.Variable(QStringLiteral("Fonction")), QStringLiteral("de "));
}
