// The meal kiosk's counter sale over the small demo school: the cashier's
// badge, a sale of several products and quantities booked on the counter
// customer with its cash payment, its cancellation, the refusals (offline,
// no counter customer, an unknown badge) and a failure between the rows and
// the payment, which leaves nothing.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Runs whole counter sales through a real controller and then reads the database to see what was
// booked. A test opens the kiosk with Borne, identifies a cashier with Badge, fills the ticket
// with Panier and calls ValidateOrder; Stored, Paiements and Supprimes then show the rows. The
// fixture's temporary folder holds the settings and is shared by the controllers of one test.
// VcPanne makes the database itself refuse an insert, to show that a sale or a cancellation is
// written whole or not at all.
struct VcKiosquesDabord
{
    VcKiosquesDabord() { RegisterKiosksSchema(); }
};

// The database refuses every INSERT into `table` while it lives.
class VcPanne
{
public:
    explicit VcPanne(const QString &table) : m_table(table)
    {
        // PostgreSQL triggers call a function, so one is created first; CREATE OR REPLACE lets it
        // stay behind after the trigger is dropped and be created again by the next failure.
        // SQLite takes the body inside the trigger.
        if (Pg()) {
            Exec(QStringLiteral("CREATE OR REPLACE FUNCTION vc_panne() RETURNS trigger AS $$ BEGIN "
                                "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Exec(QStringLiteral("CREATE TRIGGER vc_panne BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                "vc_panne()")
                     .arg(table));
        } else {
            // RAISE(ABORT) undoes the failing statement but leaves an open transaction open, so
            // rows inserted before it go away only if the caller rolls back.
            Exec(QStringLiteral(
                     "CREATE TRIGGER vc_panne BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'panne'); END")
                     .arg(table));
        }
    }
    ~VcPanne()
    {
        // PostgreSQL names a trigger within its table and needs the ON clause, while SQLite drops
        // it by name alone. The fixed name also means that on SQLite two of these objects cannot
        // live at once.
        Exec(Pg() ? QStringLiteral("DROP TRIGGER vc_panne ON %1").arg(m_table)
                  : QStringLiteral("DROP TRIGGER vc_panne"));
    }
    // A copy would drop the same trigger a second time in its destructor.
    VcPanne(const VcPanne &) = delete;
    VcPanne &operator=(const VcPanne &) = delete;

private:
    static bool Pg() { return DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL; }
    static void Exec(const QString &sql)
    {
        // An SQL error becomes a test failure and not an exception, which matters because the
        // destructor calls this too.
        QSqlQuery q(DataModule1->DBItm->Connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QString m_table;
};

struct VcPaiement
{
    // The type starts at -1 because 0 is the value a cash sale stores, so a field left unread
    // cannot pass for it.
    int id = 0, personnel = 0, eleve = 0, par = 0, type = -1;
    Currency montant;
    QString remarque;
    TDateTime date;
};

} // namespace

// The schema base is listed first so that it is built before RepasAnneeDb. The constructor then
// fixes the parameters, names a counter customer and two cashiers, and writes the settings file,
// all before a test calls Borne.
class VenteComptoir : private VcKiosquesDabord, public RepasAnneeDb
{
protected:
    VenteComptoir()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 1;
        GlobalParams.BORNE_INTE = 1;
        GlobalParams.BORNE_FACT = 1;
        GlobalParams.BORNE_PERS = 1;
        GlobalParams.ModeTerminalKiosk = false;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1, FLG_VISITEUR = 1"));
        folder = dir.path();
        client = school.directPurchaseStaffId;
        // The first eligible staff member becomes caissier and the second autre: the conditional
        // picks which variable is assigned, caissier while it is still 0, then autre. The counter
        // customer is skipped so that a sale never has the same person as buyer and cashier.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != client) {
                (caissier ? autre : caissier) = id;
                if (autre)
                    break;
            }
        // The badge of the first cashier is the other's card code: the
        // matricule wins.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'CAISSE 1', CODE_CARTE = 'CARTE-A' WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(caissier));
        // This card code equals the first cashier's matricule once its space is ignored, so the
        // badge CAISSE1 matches two people and the lookup order decides.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'CAISSE2', CODE_CARTE = 'CAISSE1' WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(autre));
        // Surname, space, first name: the form in which the payment's remark quotes the cashier.
        nomCaissier =
            FirstValue(QStringLiteral("SELECT NOM FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(caissier))
                .toString() +
            QLatin1Char(' ') +
            FirstValue(QStringLiteral("SELECT PRENOM FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(caissier))
                .toString();
        Reglages({{"Mode", "1"},
                  {"MultipleRepas", "1"},
                  {"PushButtonMultiRepas", "1"},
                  {"AchatDirectPersonneExterne", "1"}});
    }

    void Reglages(const QList<std::pair<const char *, QString>> &valeurs) const
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        // The file is loaded before it is changed, so a later call that switches Mode keeps the
        // counter sale settings the constructor wrote.
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    std::unique_ptr<TControleurBorneRepas> Borne(bool offline = false) const
    {
        // Each call builds a new controller on the same folder, so what one leaves on disk is
        // there for the next. Poste is filled in before Start.
        auto c = std::make_unique<TControleurBorneRepas>(folder);
        c->Ini().Poste = {QStringLiteral("00-11-22-33-44-66"), QStringLiteral("caisse"),
                          QStringLiteral("BORNE-V"), QStringLiteral("9.0")};
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        return c;
    }

    // The cashier badged and the sale's meal page open.
    static void Badge(TControleurBorneRepas &borne, const QString &badge)
    {
        // The ASSERT macros return from this helper and not from the test, and they need a void
        // function, which is why the controller comes in as a parameter.
        ASSERT_TRUE(borne.ShowIdentifierScan());
        ASSERT_EQ(borne.Page(), TPageBorne::ScanIdentifiant);
        ASSERT_EQ(borne.HandleScan(badge), TIssueScan::ChoixRepas) << borne.Message().toStdString();
        ASSERT_EQ(borne.Page(), TPageBorne::SelectionRepas);
    }

    // Two hot meals pressed one by one and three sandwiches through the
    // quantity pad.
    void Panier(TControleurBorneRepas &borne) const
    {
        borne.MealButtonClick(repas.id);
        borne.MealButtonClick(repas.id);
        // In quantity mode a click on a product picks it for the pad instead of adding one unit,
        // so the digit 3 and ApplyQuantity add three. With the two single presses the ticket holds
        // five items. The mode is switched off again so that later clicks add single units.
        borne.SetQuantityMode(true);
        borne.MealButtonClick(sandwich.id);
        borne.QuantityDigit(3);
        borne.ApplyQuantity();
        borne.SetQuantityMode(false);
    }

    static QList<VcPaiement> Paiements(int personnelId)
    {
        TQuery q(DataModule1->DBItm);
        // Ordered by id, so the first entry of the list is the oldest payment when a test books
        // two sales.
        q.SQL().Add(QStringLiteral(
            "SELECT * FROM REPAS_PAIEMENT WHERE PERSONNEL_ID = :iId ORDER BY REPAS_PAIEMENT_ID"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(personnelId);
        q.Open();
        QList<VcPaiement> liste;
        for (; !q.Eof(); q.Next()) {
            VcPaiement p;
            p.id = q.FieldByName(QStringLiteral("REPAS_PAIEMENT_ID")).AsInteger();
            p.personnel = q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger();
            p.eleve = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
            p.par = q.FieldByName(QStringLiteral("PAIEMENT_BY_ID")).AsInteger();
            p.type = q.FieldByName(QStringLiteral("TYPE_PAIEMENT")).AsInteger();
            p.montant = q.FieldByName(QStringLiteral("MONTANT")).AsCurrency();
            p.remarque = q.FieldByName(QStringLiteral("REMARQUE")).AsString();
            p.date = q.FieldByName(QStringLiteral("DATE_PAIEMENT")).AsDateTime();
            liste << p;
        }
        return liste;
    }

    // Payments less meals of the counter customer: what a sale must leave alone.
    Currency SoldeClient() const
    {
        // A sale adds its payment and subtracts meals worth the same, so the figure must be equal
        // before and after: with meals at a and sandwiches at b, 2a + 3b comes in and 2a + 3b goes
        // out.
        Currency solde;
        for (const VcPaiement &p : Paiements(client))
            solde += p.montant;
        for (const StoredMeal &m : Stored(true, client, Clock::Today()))
            solde -= m.cout;
        return solde;
    }

    int Supprimes() const
    {
        // A cancellation logs one row here for each meal it removes, so the count tells how many
        // meals were cancelled.
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")).toInt();
    }

    QList<TLigneMouvement> Lignes() const
    {
        // Reads the folder through a journal object of its own, so it sees what is on disk.
        TJournalBorne journal(folder);
        QList<TLigneMouvement> lignes;
        QString erreur;
        journal.ReadMovementLines(Clock::Today(), lignes, erreur);
        return lignes;
    }

    QTemporaryDir dir;
    QString folder;
    int client = 0;
    int caissier = 0;
    int autre = 0;
    QString nomCaissier;
};

TEST_F(VenteComptoir, TheBadgeFindsTheCashierByMatriculeThenByCardCode)
{
    const struct
    {
        const char *badge;
        bool trouve;
        bool premier; // the first cashier, else the other one
    } cas[] = {
        {"CAISSE1", true, true},   // a matricule (spaces ignored) before another's card code
        {"CAISSE 1", true, true},  //
        {"CARTE-A", true, true},   // the card code
        {"CAISSE2", true, false},  //
        {"carte-a", false, false}, // a card code is exact
        {"INCONNU", false, false}, //
    };
    auto borne = Borne();
    for (const auto &c : cas) {
        SCOPED_TRACE(c.badge);
        ASSERT_TRUE(borne->ShowIdentifierScan());
        const TIssueScan issue = borne->HandleScan(QString::fromUtf8(c.badge));
        if (!c.trouve) {
            EXPECT_EQ(issue, TIssueScan::Inconnu);
            EXPECT_EQ(borne->Page(), TPageBorne::ScanIdentifiant); // the page waits for the next badge
            EXPECT_EQ(borne->Message(), kVenteComptoirBadgeInconnu);
            EXPECT_FALSE(borne->CounterSale());
        } else {
            EXPECT_EQ(issue, TIssueScan::ChoixRepas);
            EXPECT_EQ(borne->CashierId(), c.premier ? caissier : autre);
            EXPECT_EQ(borne->CounterCustomerId(), client);
            EXPECT_TRUE(borne->PersonneAffichee().Nom.isEmpty()); // no person on the meal page
        }
        // Leaves the scan page after a refused badge and also ends the sale an accepted one
        // opened, so that each case starts from the home page.
        borne->CancelIdentifierScan();
        EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
        EXPECT_FALSE(borne->CounterSale());
    }
    // A blank badge is no badge.
    ASSERT_TRUE(borne->ShowIdentifierScan());
    EXPECT_EQ(borne->HandleScan(QStringLiteral("   ")), TIssueScan::CodeVide);
    EXPECT_EQ(borne->Page(), TPageBorne::ScanIdentifiant);
    // Identifying a cashier, even repeatedly, books no meal.
    EXPECT_EQ(CountRows(), 0);
}

TEST_F(VenteComptoir, ASaleBooksItsRowsOnTheCustomerWithTheCashierAndAPaymentOfTheTicket)
{
    // The same basket is sold twice, once at the base price of each product and once at entry 5 of
    // its tariffs, with FLG_TARIF choosing between them.
    const struct
    {
        bool flgTarif;
        Currency prixRepas, prixSandwich;
    } cas[] = {
        {false, repas.montant, sandwich.montant},
        {true, repas.tarif[5], sandwich.tarif[5]}, // the visitor's tariff
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.flgTarif);
        // Both cases share one database, and the ticket and line queries below read the whole
        // table without a filter, so the first case's rows must go.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        ExecSql(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        GlobalParams.FLG_TARIF = c.flgTarif;
        GlobalParams.REPA_LIMIT = 0; // a visitor has no balance: the floor does not apply
        auto borne = Borne();
        // Taken before the sale, for the comparison with the balance afterwards.
        const Currency avant = SoldeClient();
        Badge(*borne, QStringLiteral("CAISSE1"));
        Panier(*borne);
        ASSERT_EQ(borne->TicketItems().size(), 5);
        // The expected total is built from the prices of the case, and it must match the ticket on
        // screen, the costs of the rows and the payment alike.
        const Currency total = c.prixRepas * 2 + c.prixSandwich * 3;
        EXPECT_EQ(borne->TicketTotal(), total);
        ASSERT_TRUE(borne->ValidateEnabled());
        ASSERT_EQ(borne->ValidateOrder(), 0) << borne->Message().toStdString();

        const QList<StoredMeal> rows = Stored(true, client, Clock::Today());
        ASSERT_EQ(rows.size(), 5);
        QList<int> types;
        for (const StoredMeal &r : rows) {
            types << r.typeId;
            EXPECT_EQ(r.eleveId, 0);
            EXPECT_EQ(r.cout, r.typeId == repas.id ? c.prixRepas : c.prixSandwich);
            EXPECT_FALSE(r.facturer);
            EXPECT_TRUE(r.pris);
            EXPECT_EQ(r.typeRepasPris, 1);
            EXPECT_EQ(r.annee, kYear);
            // The buyer on each row is the counter customer; the cashier appears only as
            // ACHAT_BY_ID and, on the payment, as PAIEMENT_BY_ID.
            EXPECT_EQ(
                FirstValue(
                    QStringLiteral("SELECT ACHAT_BY_ID FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(r.id))
                    .toInt(),
                caissier);
        }
        EXPECT_EQ(types, (QList<int>{repas.id, repas.id, sandwich.id, sandwich.id, sandwich.id}));
        // The five rows form one order: they share a single ticket number, and their line numbers
        // go up to 5.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(DISTINCT NUMERO_TICKET) FROM REPAS_ELEVE")).toInt(),
                  1);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT MAX(LIGNE_COMMANDE) FROM REPAS_ELEVE")).toInt(), 5);

        const QList<VcPaiement> paiements = Paiements(client);
        ASSERT_EQ(paiements.size(), 1);
        EXPECT_EQ(paiements[0].montant, total);
        EXPECT_EQ(paiements[0].type, 0);
        EXPECT_EQ(paiements[0].eleve, 0);
        EXPECT_EQ(paiements[0].par, caissier);
        // The literal time and the comparison with Clock::Now() below hold because the clock
        // stands still during the test.
        EXPECT_EQ(paiements[0].remarque, QStringLiteral("Paiement liquide ajouter par ") + nomCaissier +
                                             QStringLiteral(" à 10:00:00"));
        EXPECT_EQ(paiements[0].date, Clock::Now());
        // The account of direct purchases stays as it was.
        EXPECT_EQ(SoldeClient(), avant);
        // Online only: no movement line for the replay to misread.
        EXPECT_TRUE(Lignes().isEmpty());

        EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
        EXPECT_TRUE(borne->ResultatAccueil().Visible);
        EXPECT_TRUE(borne->ResultatAccueil().Visiteur);
        EXPECT_EQ(borne->ResultatAccueil().Commande, QStringLiteral("Commande confirmé !"));
        EXPECT_FALSE(borne->CounterSale());
        EXPECT_TRUE(borne->CanCancelLastOrder());
    }
}

TEST_F(VenteComptoir, TheLastSaleIsCancelledWithItsPaymentAndEachRowLogged)
{
    auto borne = Borne();
    const Currency avant = SoldeClient();
    Badge(*borne, QStringLiteral("CAISSE1"));
    Panier(*borne);
    ASSERT_EQ(borne->ValidateOrder(), 0);
    // Copied now, because the second sale replaces the one that LastCounterSale describes.
    const QList<int> premiere = borne->LastCounterSale().Repas;
    Badge(*borne, QStringLiteral("CAISSE2"));
    borne->MealButtonClick(sandwich.id);
    ASSERT_EQ(borne->ValidateOrder(), 0);
    // Five rows from the first sale and one from the second, each sale with a payment of its own.
    ASSERT_EQ(Stored(true, client, Clock::Today()).size(), 6);
    ASSERT_EQ(Paiements(client).size(), 2);

    borne->GoToCancelOrder();
    EXPECT_EQ(borne->Page(), TPageBorne::AnnulationCommande);
    EXPECT_EQ(borne->PersonneAffichee().Nom, QStringLiteral("Vente comptoir"));
    ASSERT_TRUE(borne->CancelLastOrder()) << borne->Message().toStdString();
    // Only the second sale goes, with its own payment.
    QList<int> restants;
    for (const StoredMeal &m : Stored(true, client, Clock::Today()))
        restants << m.id;
    EXPECT_EQ(restants, premiere);
    const QList<VcPaiement> paiements = Paiements(client);
    ASSERT_EQ(paiements.size(), 1);
    EXPECT_EQ(paiements[0].par, caissier);
    // The second sale held one sandwich, hence one logged row.
    EXPECT_EQ(Supprimes(), 1);
    // The sale that remains balances itself and the cancelled one took its payment with it, so the
    // figure from before both sales returns.
    EXPECT_EQ(SoldeClient(), avant);
    EXPECT_TRUE(borne->ResultatAccueil().Annulee);
    EXPECT_FALSE(borne->CanCancelLastOrder());
    EXPECT_FALSE(borne->CancelLastOrder()); // the first one is no longer the last order
    EXPECT_EQ(Paiements(client).size(), 1);
}

TEST_F(VenteComptoir, APersonsOrderReplacesTheSaleAsTheOrderToCancel)
{
    // Mode 0 gives the kiosk one fixed meal type, so a scan outside a counter sale records that
    // meal without a choice page.
    Reglages({{"Mode", "0"}, {"TypeRepas", QString::number(repas.id)}, {"LibelleRepas", "Repas chaud"}});
    auto borne = Borne();
    Badge(*borne, QStringLiteral("CAISSE1"));
    // A mode-0 kiosk still sells what is pressed, not its one meal.
    borne->MealButtonClick(sandwich.id);
    ASSERT_EQ(borne->ValidateOrder(), 0);
    ASSERT_EQ(Stored(true, client, Clock::Today()).size(), 1);
    EXPECT_EQ(Stored(true, client, Clock::Today())[0].typeId, sandwich.id);
    // Scanned from the home page and not from the identifier page, the badge names a buyer and not
    // a cashier, and the meal is booked on that staff member. This order takes the sale's place as
    // the last one.
    EXPECT_EQ(borne->HandleScan(QStringLiteral("CAISSE2")), TIssueScan::Enregistre); // a staff member's meal
    ASSERT_TRUE(borne->CancelLastOrder());
    EXPECT_EQ(Stored(true, client, Clock::Today()).size(), 1); // the sale stays
    EXPECT_EQ(Paiements(client).size(), 1);
    EXPECT_EQ(Stored(true, autre, Clock::Today()).size(), 0);
}

TEST_F(VenteComptoir, RefusedOfflineAndWithoutACounterCustomer)
{
    {
        // The temporary controller is destroyed at the end of this statement, so the offline one
        // below starts from what it left in the folder.
        Borne(); // builds the cache
        auto borne = Borne(true);
        ASSERT_TRUE(borne->Offline());
        EXPECT_FALSE(borne->ShowIdentifierScan());
        EXPECT_EQ(borne->Message(),
                  QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
        EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
        // Starting the sale directly is refused as well, so the offline rule does not depend on
        // passing through the identifier page.
        EXPECT_FALSE(borne->StartCounterSale(caissier));
        EXPECT_FALSE(borne->CounterSale());
    }
    // With the flag cleared for all staff there is no counter customer. The badge itself is known,
    // yet the scan is refused and the kiosk goes home, whereas an unknown badge leaves the scan
    // page open.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET FLG_ACHAT_DIRECT = 0"));
    auto borne = Borne();
    ASSERT_TRUE(borne->ShowIdentifierScan());
    EXPECT_EQ(borne->HandleScan(QStringLiteral("CAISSE1")), TIssueScan::Refuse);
    EXPECT_EQ(borne->Message(), QStringLiteral("Le mode caisse enregistreuse n'est pas activé"));
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
    EXPECT_FALSE(borne->CounterSale());
    EXPECT_EQ(CountRows(), 0);
    EXPECT_TRUE(Paiements(client).isEmpty());
}

TEST_F(VenteComptoir, AFailureBetweenTheRowsAndThePaymentLeavesNothing)
{
    // Three places to break a sale: a hook that throws between the rows and the payment, a refused
    // payment insert, and a refused meal insert. The outcome must be the same for each.
    enum class Faute { Crochet, PaiementRefuse, RepasRefuse };
    for (Faute faute : {Faute::Crochet, Faute::PaiementRefuse, Faute::RepasRefuse}) {
        SCOPED_TRACE(int(faute));
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        ExecSql(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        auto borne = Borne();
        Badge(*borne, QStringLiteral("CAISSE1"));
        Panier(*borne);
        {
            // Stays null in the hook case. Otherwise the trigger lives until this block ends, so
            // it is gone before the sale is tried again.
            std::unique_ptr<VcPanne> panne;
            if (faute == Faute::Crochet)
                borne->SetCounterSaleFaultHook(
                    [] { throw Exception(QStringLiteral("panne entre les deux")); });
            else
                panne = std::make_unique<VcPanne>(faute == Faute::PaiementRefuse
                                                      ? QStringLiteral("REPAS_PAIEMENT")
                                                      : QStringLiteral("REPAS_ELEVE"));
            EXPECT_EQ(borne->ValidateOrder(), -1);
        }
        EXPECT_TRUE(borne->Message().startsWith(QStringLiteral("La vente n'a pas été enregistrée : ")))
            << borne->Message().toStdString();
        EXPECT_EQ(CountRows(), 0);
        EXPECT_TRUE(Paiements(client).isEmpty());
        // A refused write is not taken for a lost connection: the kiosk stays online, and there is
        // no sale to cancel.
        EXPECT_FALSE(borne->Offline());
        EXPECT_FALSE(borne->CanCancelLastOrder());
        // The ticket waits; once the fault is gone the same sale is recorded once.
        EXPECT_EQ(borne->Page(), TPageBorne::SelectionRepas);
        // An empty function removes the hook; in the two trigger cases none was set and this
        // changes nothing.
        borne->SetCounterSaleFaultHook({});
        ASSERT_EQ(borne->ValidateOrder(), 0) << borne->Message().toStdString();
        // Five rows and not ten, one payment and not two: the failed attempt added nothing to the
        // repeated one.
        EXPECT_EQ(CountRows(), 5);
        ASSERT_EQ(Paiements(client).size(), 1);
        EXPECT_EQ(Paiements(client)[0].montant, repas.montant * 2 + sandwich.montant * 3);
    }
}

TEST_F(VenteComptoir, ACancellationTheDatabaseRefusesLeavesTheSaleWhole)
{
    auto borne = Borne();
    Badge(*borne, QStringLiteral("CAISSE1"));
    Panier(*borne);
    ASSERT_EQ(borne->ValidateOrder(), 0);
    {
        // Refusing the log insert makes the cancellation fail while it is under way. The meals,
        // the payment and the empty log checked below show that no part of it was kept.
        VcPanne panne(QStringLiteral("REPAS_ELEVE_SUPPRIMER"));
        EXPECT_FALSE(borne->CancelLastOrder());
    }
    EXPECT_TRUE(borne->Message().startsWith(QStringLiteral("La vente n'a pas été supprimée : ")))
        << borne->Message().toStdString();
    EXPECT_EQ(Stored(true, client, Clock::Today()).size(), 5);
    EXPECT_EQ(Paiements(client).size(), 1);
    EXPECT_EQ(Supprimes(), 0);
    // A failed cancellation keeps the sale as the last order, so the second try, with the trigger
    // gone, removes all of it and logs its five meals.
    EXPECT_TRUE(borne->CanCancelLastOrder());
    ASSERT_TRUE(borne->CancelLastOrder());
    EXPECT_EQ(CountRows(), 0);
    EXPECT_TRUE(Paiements(client).isEmpty());
    EXPECT_EQ(Supprimes(), 5);
}
