// The meal kiosk's controller over the small demo school: scans served
// online and offline, the ticket mode, the balance floor, a database lost at
// each step of a scan (journaled once, recorded once at the next start), a
// refused order, the last order cancelled, the settings lock, the reload
// requests and the power-off.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "core/base/SystemActions.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/PanneRepasEleve.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"

#include <QTemporaryDir>

namespace {

// Runs the kiosk's controller against a school database and a temporary folder that holds its
// settings file, caches and movement lines. A test puts GlobalParams and ParametreRepas.ini in
// place, starts a controller with Borne(), then scans codes or presses buttons. The outcome is
// read back from the controller's page and messages, from the REPAS_ELEVE rows and from the
// movement lines on disk, so that screen, database and journal can be compared. Controllers of one
// test share the folder and the database: what one leaves behind, the next one finds at its start.
struct CtlKiosquesDabord
{
    // Bases are built in the order they are listed, so naming this one before RepasAnneeDb
    // registers the kiosk tables before the database fixture is constructed.
    CtlKiosquesDabord() { RegisterKiosksSchema(); }
};

const QString kCtlMac = QStringLiteral("00-11-22-33-44-55");

// Notes each request to end the session and answers with accepte, so that Eteindre can be called
// without the machine going down.
class CtlSession final : public TSessionManager
{
public:
    bool End(TSessionEnd action, bool force) override
    {
        appels.append({action, force});
        return accepte;
    }
    QList<std::pair<TSessionEnd, bool>> appels;
    bool accepte = true;
};

// A keyboard whose Caps Lock starts lit and which notes each change asked of it.
class CtlClavier final : public TCapsLockKeyboard
{
public:
    std::optional<bool> IsOn() override { return allume; }
    bool Set(bool on) override
    {
        reglages.append(on);
        // The state follows the request: the next IsOn answers off, and a second key then has no
        // reason to call Set again.
        allume = on;
        return true;
    }
    bool allume = true;
    QList<bool> reglages;
};

// GoogleTest builds a new fixture for each test, so folder, rows and chosen persons are not
// carried from one test to another; GlobalParams is global, which is why the constructor sets
// again the values the tests change.
class ControleurBorne : private CtlKiosquesDabord, public RepasAnneeDb
{
protected:
    ControleurBorne()
    {
        GlobalParams.ANNEE = kYear;
        // Far under the price of a few meals, so the balance refuses nobody unless a test raises
        // this floor.
        GlobalParams.REPA_LIMIT = -1000;
        // Zero means that no code is chosen yet: the kiosk then starts on the home page, where
        // 1234 makes it start on the lock page.
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 1;
        GlobalParams.BORNE_INTE = 1;
        GlobalParams.BORNE_FACT = 1;
        GlobalParams.BORNE_PERS = 1;
        GlobalParams.ModeTerminalKiosk = false;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        folder = dir.path();
        // The year is local and goes away with the constructor; the pupil's id and number are kept
        // as values, not as pointers into it.
        auto ecole = LoadYear();
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // The loop has no break, so the test on eleveId is what keeps the first match. A pupil
            // without a number is passed over because the tests scan that number as the card.
            if (e && !e->FlgSortie && id != school.boarderId && !e->MATRICULE.isEmpty() && !eleveId) {
                eleveId = id;
                matricule = e->GetMatricule();
            }
        }
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId) {
                (technicienId ? personnelId : technicienId) = id;
                if (personnelId)
                    break;
            }
        // This badge gets the technician flag and PERS02 below does not; the lock test rests on
        // that difference.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'TECH01', FLG_ACCES_BORNE_TECH = 1 WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(technicienId));
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'PERS02' WHERE PERSONNEL_ID = %1")
                    .arg(personnelId));
        Reglages({{"Mode", "0"}, {"TypeRepas", QString::number(repas.id)}, {"LibelleRepas", "Repas chaud"}});
    }

    // Loads the file before writing, so keys that are not passed keep their value: a test giving
    // Mode alone still has the TypeRepas set by the constructor. Call it before Borne(), which
    // starts the controller on this folder.
    void Reglages(const QList<std::pair<const char *, QString>> &valeurs) const
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    // Starts a controller on the fixture's folder, online unless told otherwise. A failed start
    // marks the test as failed but still returns the controller, since EXPECT does not stop the
    // test.
    std::unique_ptr<TControleurBorneRepas> Borne(bool offline = false) const
    {
        auto c = std::make_unique<TControleurBorneRepas>(folder);
        // The workstation's identity must be there before Start; it is the same at each call, so a
        // later controller comes back as the same kiosk.
        c->Ini().Poste = {kCtlMac, QStringLiteral("cantine"), QStringLiteral("BORNE-T"),
                          QStringLiteral("9.0")};
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        return c;
    }

    // Reads through a journal object of its own, so the tests see what is on disk and not what the
    // controller holds in memory.
    QList<TLigneMouvement> Lignes() const
    {
        TJournalBorne journal(folder);
        QList<TLigneMouvement> lignes;
        QString erreur;
        journal.ReadMovementLines(Clock::Today(), lignes, erreur);
        return lignes;
    }

    // Counts the rows of the chosen pupil alone; a staff member's meal does not show here.
    int RowsToday() const { return int(Stored(false, eleveId, Clock::Today()).size()); }

    // Presses the keypad one digit at a time. Pass digits only: digitValue gives -1 for another
    // character.
    static void Tape(TControleurBorneRepas &c, const QString &chiffres)
    {
        for (QChar ch : chiffres)
            c.CodeDigit(ch.digitValue());
    }

    // Removed from disk with the fixture, along with the settings, caches and movement lines
    // written in it.
    QTemporaryDir dir;
    QString folder;
    int eleveId = 0;
    QString matricule;
    // Zero stands for "not found yet", and the constructor's choice between the two staff ids
    // depends on it.
    int technicienId = 0;
    int personnelId = 0;
};

// Follows one scan to its row, its movement line and the result shown, then scans the same card to
// see that the refusal adds neither row nor line.
TEST_F(ControleurBorne, ModeZeroRecordsTheKioskMealAtOnceThenRefusesTheSecondOfTheDay)
{
    auto borne = Borne();
    ASSERT_FALSE(borne->Offline());
    ASSERT_EQ(borne->Page(), TPageBorne::Accueil);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);

    const QList<StoredMeal> rows = Stored(false, eleveId, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
    EXPECT_TRUE(rows[0].pris);
    EXPECT_TRUE(rows[0].reservation);
    EXPECT_EQ(rows[0].typeRepasPris, 1);
    EXPECT_EQ(rows[0].annee, kYear);
    // An order of a single meal still numbers its lines, starting at 1.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIGNE_COMMANDE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1")
                             .arg(rows[0].id))
                  .toInt(),
              1);
    EXPECT_GT(
        FirstValue(
            QStringLiteral("SELECT NUMERO_TICKET FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(rows[0].id))
            .toInt(),
        0);
    const QList<TLigneMouvement> lignes = Lignes();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].Matricule, matricule);
    EXPECT_EQ(lignes[0].TypeRepasId, repas.id);

    // The home page shows the result, then clears it at the fourth tick.
    EXPECT_TRUE(borne->ResultatAccueil().Visible);
    EXPECT_EQ(borne->ResultatAccueil().Commande, QStringLiteral("Repas chaud"));
    // The pupil starts at 0, so a meal of 3,50 leaves -3,50.
    EXPECT_EQ(borne->ResultatAccueil().Solde, QStringLiteral("-3,50 €"));
    EXPECT_TRUE(borne->CanCancelLastOrder());
    // The person is let go as soon as the meal is recorded, while the result stays on screen and
    // the order can still be cancelled.
    EXPECT_FALSE(borne->CurrentStudent().has_value());
    for (int tick = 1; tick <= 3; ++tick)
        EXPECT_FALSE(borne->ResultCountdownTick()) << tick;
    EXPECT_TRUE(borne->ResultCountdownTick());
    EXPECT_FALSE(borne->ResultatAccueil().Visible);

    // Option 1: one meal a day.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::DejaCommande);
    EXPECT_EQ(borne->Page(), TPageBorne::RepasPris);
    EXPECT_EQ(borne->PersonneAffichee().Message, QStringLiteral("Cette personne a déjà commandé !"));
    EXPECT_EQ(borne->PersonneAffichee().CommandeDuJour, QStringLiteral("Repas chaud"));
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_EQ(Lignes().size(), 1);
}

TEST_F(ControleurBorne, BalanceFloorAcceptsEqualityAndRefusesOneUnitUnder)
{
    GlobalParams.BORNE_EXTE = 2;
    const struct
    {
        Currency limite;
        TIssueScan issue;
        int rows;
    } cas[] = {
        {Currency::FromRaw(-35000), TIssueScan::Enregistre, 1},       // 0 - 3,50 = the floor
        {Currency::FromRaw(-34999), TIssueScan::SoldeInsuffisant, 0}, // one ten-thousandth under
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.limite.ToDouble());
        // Each case must start from a balance of 0. With the first case's meal left in place the
        // balance would be -3,50, and the second scan would be refused for that debt instead of
        // for the one unit.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        GlobalParams.REPA_LIMIT = c.limite.ToDouble();
        auto borne = Borne();
        EXPECT_EQ(borne->HandleScan(matricule), c.issue);
        EXPECT_EQ(RowsToday(), c.rows);
        if (c.issue == TIssueScan::SoldeInsuffisant) {
            EXPECT_EQ(borne->PersonneAffichee().Message, QStringLiteral("Le solde est insuffisant !"));
            EXPECT_TRUE(borne->PersonneAffichee().MessageRouge);
        }
    }
}

// Several meals in one order: the ticket groups them by product, while the rows keep the order of
// the clicks.
TEST_F(ControleurBorne, TicketModeRecordsOneOrderOfNumberedLines)
{
    GlobalParams.BORNE_EXTE = 2;
    Reglages({{"Mode", "1"}, {"MultipleRepas", "1"}, {"PushButtonMultiRepas", "1"}});
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    ASSERT_EQ(borne->Page(), TPageBorne::SelectionRepas);
    ASSERT_EQ(borne->MealButtons().size(), 2); // the supplements are not sold alone
    // The sandwich is pressed between hot meals on purpose of order: the ticket shows 3 and 1, but
    // the rows must read meal, meal, sandwich, meal.
    for (int id : {repas.id, repas.id, sandwich.id, repas.id})
        borne->MealButtonClick(id);
    EXPECT_EQ(borne->TicketItems().size(), 4);
    EXPECT_EQ(borne->TicketTotal(), repas.montant * 3 + sandwich.montant);
    const QStringList ticket = borne->TicketLines();
    ASSERT_GE(ticket.size(), 2);
    EXPECT_TRUE(ticket[0].startsWith(QStringLiteral("3 x Repas chaud"))) << ticket[0].toStdString();
    EXPECT_TRUE(ticket[1].startsWith(QStringLiteral("1 x Sandwich"))) << ticket[1].toStdString();
    EXPECT_TRUE(borne->ValidateEnabled());

    // Zero means the order went through.
    ASSERT_EQ(borne->ValidateOrder(), 0);
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT REPAS_TYPE_ID, NUMERO_TICKET, NUMERO_COMMANDE, LIGNE_COMMANDE FROM "
                               "REPAS_ELEVE WHERE ELEVE_ID = :iId ORDER BY LIGNE_COMMANDE"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
    q.Open();
    QList<int> types, lignes;
    // Sets drop duplicates, so a size of 1 further down proves that the four rows share one ticket
    // number and one order number.
    QSet<int> tickets, commandes;
    for (; !q.Eof(); q.Next()) {
        types << q.Fields(0).AsInteger();
        tickets << q.Fields(1).AsInteger();
        commandes << q.Fields(2).AsInteger();
        lignes << q.Fields(3).AsInteger();
    }
    EXPECT_EQ(types, (QList<int>{repas.id, repas.id, sandwich.id, repas.id}));
    EXPECT_EQ(lignes, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(tickets.size(), 1);
    EXPECT_EQ(commandes.size(), 1);
    // The journal takes one line per meal, not one per order.
    EXPECT_EQ(Lignes().size(), 4);
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
}

TEST_F(ControleurBorne, QuantityPadAddsWhatTheBalanceAllowsAndEnterAppliesIt)
{
    GlobalParams.BORNE_EXTE = 2;
    // The floor is exactly three sandwiches under zero. From a balance of 0, asking for 5 adds 3:
    // the third lands on the floor, which is accepted, and a fourth would go under it.
    GlobalParams.REPA_LIMIT = -(sandwich.montant * 3).ToDouble();
    Reglages({{"Mode", "1"}, {"MultipleRepas", "1"}, {"PushButtonMultiRepas", "1"}});
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    // In this mode a click on a meal opens the number pad instead of adding the meal to the
    // ticket.
    borne->SetQuantityMode(true);
    borne->MealButtonClick(sandwich.id);
    ASSERT_TRUE(borne->QuantityPadVisible());
    borne->QuantityDigit(5);
    borne->ApplyQuantity();
    EXPECT_FALSE(borne->QuantityPadVisible());
    EXPECT_EQ(borne->TicketItems().size(), 3);
    EXPECT_EQ(borne->TicketTotal(), sandwich.montant * 3);
    // An empty quantity adds nothing and leaves the product pressed.
    borne->MealButtonClick(repas.id);
    borne->ApplyQuantity();
    EXPECT_EQ(borne->TicketItems().size(), 3);
    EXPECT_TRUE(borne->MealButtons()[0].Down);
    // The ticket lives in the controller until the order is validated; nothing has reached the
    // database yet.
    EXPECT_EQ(RowsToday(), 0);
}

TEST_F(ControleurBorne, ScrollPagesFollowTheNumberOfButtons)
{
    Reglages({{"Mode", "1"}});
    for (int i = 0; i < 24; ++i)
        AddType(QStringLiteral("Produit %1").arg(i).toUtf8().constData(), 3, 0, 100 + i);
    // The constructor's update ran before these 24 types existed, so their flags have to be set
    // here. With the hot meal and the sandwich that makes 26 buttons.
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1"));
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    ASSERT_EQ(borne->MealButtons().size(), 26);
    // This is the number of the last page, counted from 0, and not a count of pages: 26 buttons
    // take pages 0 and 1, and a further ScrollDown stays on 1.
    EXPECT_EQ(borne->MealScrollPages(), 1);
    EXPECT_FALSE(borne->CanScrollUp());
    borne->ScrollDown();
    EXPECT_EQ(borne->MealScrollPage(), 1);
    EXPECT_FALSE(borne->CanScrollDown());
    borne->ScrollDown();
    EXPECT_EQ(borne->MealScrollPage(), 1);
    borne->ScrollUp();
    EXPECT_EQ(borne->MealScrollPage(), 0);
}

// Each database step of a scan, lost in turn.
TEST_F(ControleurBorne, ADatabaseLostAtEachStepJournalsOnceAndTheNextStartRecordsOnce)
{
    // Pairs each step with a mode in which the scan or the order goes through it; the
    // already-ordered test and the list of meal types are tried in mode 1, the others in mode 0.
    const struct
    {
        TEtapeBorne etape;
        int mode;
    } cas[] = {
        {TEtapeBorne::Rechargement, 0}, {TEtapeBorne::RepasPersonne, 0},  {TEtapeBorne::Solde, 0},
        {TEtapeBorne::DejaCommande, 1}, {TEtapeBorne::Enregistrement, 0}, {TEtapeBorne::TypesRepas, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(int(c.etape));
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        // The movement file has to go as well as the rows, or the lines of the case before would
        // be counted with this one's.
        QFile::remove(TJournalBorne(folder).MovementFilePath(Clock::Today()));
        Reglages({{"Mode", QString::number(c.mode)}});
        {
            auto borne = Borne();
            int pannes = 0;
            borne->SetEtapeHook([&](TEtapeBorne e) {
                // The counter moves only when the chosen step is reached, and only the first
                // passage throws. A final count of 1 therefore shows both that the step was
                // reached and that it was not run again after the loss.
                if (e == c.etape && pannes++ == 0)
                    throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("serveur perdu"));
            });
            const TIssueScan issue = borne->HandleScan(matricule);
            if (c.mode == 1) {
                ASSERT_EQ(issue, TIssueScan::ChoixRepas);
                ASSERT_FALSE(borne->MealButtons().isEmpty());
                // A click on a meal already pressed would release it and leave the ticket without
                // that meal.
                if (!borne->MealButtons()[0].Down)
                    borne->MealButtonClick(borne->MealButtons()[0].TypeId);
                ASSERT_EQ(borne->ValidateOrder(), 0);
            } else {
                ASSERT_EQ(issue, TIssueScan::Enregistre);
            }
            EXPECT_EQ(pannes, 1);
            EXPECT_TRUE(borne->Offline());
            EXPECT_TRUE(borne->StatusLine().startsWith(QStringLiteral("Vous êtes en mode hors connexion")));
            // The order exists as a movement line alone until the kiosk starts online again.
            EXPECT_EQ(RowsToday(), 0);
            EXPECT_EQ(Lignes().size(), 1);
            // The balance copy went down: the next scan offline sees it.
            EXPECT_EQ(borne->Cache().FindStudent(matricule)->Balance, -repas.montant);
        }
        // The controller that lost the database is gone by now. The first start turns its
        // journaled line into a row; the second must recognise the line as done and add nothing.
        for (int start = 0; start < 2; ++start) {
            auto borne = Borne();
            EXPECT_FALSE(borne->Offline());
            EXPECT_EQ(RowsToday(), 1) << "start " << start;
        }
    }
}

// A refused statement is not a lost connection: the kiosk stays online and tells the person, where
// a lost server would make it journal the order and go on offline.
TEST_F(ControleurBorne, AnOrderTheDatabaseRefusesLeavesNothingAndTheKioskReady)
{
    auto borne = Borne();
    {
        // Inserts of meals fail while this object lives; the end of the block lifts the failure
        // for the scan that follows.
        PanneRepasEleve panne("INSERT");
        EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Refuse);
        EXPECT_TRUE(borne->Message().startsWith(QStringLiteral("La commande n'a pas été enregistrée : ")))
            << borne->Message().toStdString();
        EXPECT_FALSE(borne->Offline());
        EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
        EXPECT_FALSE(borne->CanCancelLastOrder());
        EXPECT_EQ(RowsToday(), 0);
        // A line left here could be taken for an order still to be recorded, although the person
        // was told that it was refused.
        EXPECT_TRUE(Lignes().isEmpty());
        EXPECT_EQ(borne->Cache().FindStudent(matricule)->Balance, Currency());
    }
    // The same pupil is served at once, which shows that the refused order does not count as
    // already ordered.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_EQ(Lignes().size(), 1);
}

// A code made of spaces counts as no code and gets a different message from an unknown card; both
// leave the kiosk on its home page.
TEST_F(ControleurBorne, EmptyAndUnknownCodesSayWhyAndRecordNothing)
{
    auto borne = Borne();
    const struct
    {
        QString code;
        TIssueScan issue;
        QString message;
    } cas[] = {
        {QStringLiteral("  "), TIssueScan::CodeVide,
         QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois.")},
        {QStringLiteral("ZZ-0000"), TIssueScan::Inconnu,
         QStringLiteral("Carte inconnue : aucune personne ne correspond à ce code.")},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(borne->HandleScan(c.code), c.issue);
        EXPECT_EQ(borne->Message(), c.message);
        EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
    }
    EXPECT_EQ(CountRows(), 0);
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre); // still ready
}

// Cancelling undoes each trace of the order: the row goes and is logged in REPAS_ELEVE_SUPPRIMER,
// the movement line goes, and the cached balance climbs from -3,50 back to 0.
TEST_F(ControleurBorne, TheLastOrderIsCancelledByItsRowsLoggedAndItsLines)
{
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    ASSERT_EQ(borne->LastOrderMeals().size(), 1);
    borne->GoToCancelOrder();
    EXPECT_EQ(borne->Page(), TPageBorne::AnnulationCommande);
    EXPECT_EQ(borne->PersonneAffichee().Message, QStringLiteral("Supprimer la commande ?"));
    ASSERT_TRUE(borne->CancelLastOrder());
    EXPECT_EQ(RowsToday(), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")).toInt(), 1);
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_EQ(borne->Cache().FindStudent(matricule)->Balance, Currency());
    EXPECT_TRUE(borne->ResultatAccueil().Annulee);
    // The order is forgotten once cancelled, so it cannot be cancelled twice.
    EXPECT_FALSE(borne->CanCancelLastOrder());
    // Cancelled, the day is free again.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
}

TEST_F(ControleurBorne, OfflineStartServesFromTheCacheAndCancelsByTheLinesAlone)
{
    {
        // No online start has filled this folder yet, so an offline start has nothing to work from
        // and must fail.
        TControleurBorneRepas sansCache(folder);
        EXPECT_FALSE(sansCache.Start(true));
        EXPECT_EQ(sansCache.StartMessage(), QStringLiteral("Aucune informations avec lesquels travailler."));
    }
    // The controller returned is dropped at once; what counts is the cache its online start leaves
    // in the folder for the next line.
    Borne(); // builds the cache
    auto borne = Borne(true);
    ASSERT_TRUE(borne->Offline());
    EXPECT_EQ(borne->StatusLine(), QStringLiteral("Vous êtes en mode hors connexion"));
    EXPECT_TRUE(borne->VersionLabel().isEmpty());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(RowsToday(), 0);
    EXPECT_EQ(Lignes().size(), 1);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::DejaCommande); // the journal tells it
    borne->ResetToHome();
    // There is no row to delete here: the movement line is removed and the cached balance put
    // back. The refused second scan has not replaced the order to cancel.
    ASSERT_TRUE(borne->CancelLastOrder());
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_EQ(borne->Cache().FindStudent(matricule)->Balance, Currency());
}

TEST_F(ControleurBorne, TheLockOpensByTheCodeOrATechnicianBadge)
{
    GlobalParams.CODE_BORNE = 1234;
    auto borne = Borne();
    ASSERT_EQ(borne->Page(), TPageBorne::Securite);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::BadgeRefuse); // no meal behind the lock
    Tape(*borne, QStringLiteral("9"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Message(), QStringLiteral("Le code est incorrect."));
    EXPECT_EQ(borne->Page(), TPageBorne::Securite);
    // Leading zeros do not count, so this reads as 1234. It also shows that the failed check
    // emptied the entry: with the 9 still there the number would be 9001234.
    Tape(*borne, QStringLiteral("001234"));
    EXPECT_TRUE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);

    // "Paramètres" passes the lock every time.
    borne->OpenSettings();
    EXPECT_EQ(borne->Page(), TPageBorne::Securite);
    // A known staff badge without the technician flag is refused, and it does not order a meal
    // either while the lock is shown.
    EXPECT_EQ(borne->HandleScan(QStringLiteral("PERS02")), TIssueScan::BadgeRefuse);
    EXPECT_EQ(borne->Message(), QStringLiteral("Ce badge n'ouvre pas les paramètres de la borne."));
    EXPECT_EQ(borne->HandleScan(QStringLiteral("TECH01")), TIssueScan::Deverrouille);
    EXPECT_EQ(borne->Page(), TPageBorne::Parametre);
    borne->LeaveSettings();
    borne->OpenSettings();
    Tape(*borne, QStringLiteral("1234"));
    EXPECT_TRUE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Page(), TPageBorne::Parametre);
    EXPECT_EQ(CountRows(), 0);
}

// With no code chosen, the settings ask for a new one twice. Two different entries store nothing
// and go back to the first entry; two equal ones open the settings.
TEST_F(ControleurBorne, FirstAccessSetsTheCodeTypedTwice)
{
    auto borne = Borne();
    ASSERT_EQ(borne->Page(), TPageBorne::Accueil);
    borne->OpenSettings();
    ASSERT_EQ(borne->EtatSecurite(), TEtatSecurite::NouveauCode);
    Tape(*borne, QStringLiteral("2468"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->EtatSecurite(), TEtatSecurite::Confirmation);
    Tape(*borne, QStringLiteral("2469"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_FALSE(borne->Message().isEmpty());
    EXPECT_EQ(borne->EtatSecurite(), TEtatSecurite::NouveauCode);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'CODE_BORNE'")).toInt(),
              0);
    for (int fois = 0; fois < 2; ++fois) {
        Tape(*borne, QStringLiteral("2468"));
        // The first round only takes the code and answers false; the second confirms it and
        // answers true.
        EXPECT_EQ(borne->CheckSecurityCode(), fois == 1);
    }
    EXPECT_EQ(borne->Page(), TPageBorne::Parametre);
    EXPECT_EQ(GlobalParams.CODE_BORNE, 2468);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'CODE_BORNE'")).toString(),
        QStringLiteral("2468"));
    KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    // The code is kept in the settings file too, besides PARAM and GlobalParams, so it can be read
    // without the database.
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Code_Secu"), 0), 2468);
    borne->LeaveSettings();
    borne->OpenSettings();
    EXPECT_EQ(borne->EtatSecurite(), TEtatSecurite::Deverrouillage);
}

TEST_F(ControleurBorne, ACodeSetMeanwhileByAnotherWorkstationWins)
{
    auto borne = Borne();
    borne->OpenSettings();
    // Written after the settings page was opened: the controller still believes that no code
    // exists and must look at PARAM again before storing its own.
    ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '7777' WHERE CODE_PARAM = 'CODE_BORNE'"));
    for (int fois = 0; fois < 2; ++fois) {
        Tape(*borne, QStringLiteral("2468"));
        borne->CheckSecurityCode();
    }
    // The person still gets into the settings, but 2468 is dropped and 7777 is the code from now
    // on, which the message explains.
    EXPECT_EQ(borne->Page(), TPageBorne::Parametre);
    EXPECT_EQ(GlobalParams.CODE_BORNE, 7777);
    EXPECT_EQ(borne->SecurityCode(), 7777);
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Un autre poste a choisi un code entre-temps : c'est ce code-là qui "
                             "ouvre les paramètres de la borne."));
}

TEST_F(ControleurBorne, AnOnlineStartTakesTheCodeSetOffline)
{
    // The code is in the kiosk's file while the database has none; starting online copies it to
    // PARAM and puts the lock up at once.
    Reglages({{"Code_Secu", "4321"}});
    auto borne = Borne();
    EXPECT_EQ(GlobalParams.CODE_BORNE, 4321);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'CODE_BORNE'")).toString(),
        QStringLiteral("4321"));
    EXPECT_EQ(borne->Page(), TPageBorne::Securite);
}

TEST_F(ControleurBorne, BothReloadRequestsReloadTheYearAndAreCleared)
{
    auto borne = Borne();
    const int machine = borne->Ini().MachineId;
    ASSERT_GT(machine, 0);
    // Both requests are raised while the controller is running; they are seen at the next scan,
    // which is still served after the two reloads.
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = 1, FLG_NEW_ELEVE = 1 WHERE "
                           "REPAS_MACHINE_ID = %1")
                .arg(machine));
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(borne->Reloads(), 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_NEW_PERSONNEL + FLG_NEW_ELEVE FROM REPAS_MACHINE WHERE "
                                        "REPAS_MACHINE_ID = %1")
                             .arg(machine))
                  .toInt(),
              0);
    EXPECT_EQ(borne->HandleScan(QStringLiteral("PERS02")), TIssueScan::Enregistre);
    EXPECT_EQ(borne->Reloads(), 2); // a request is served once
}

TEST_F(ControleurBorne, EteindrePowersOffOrLeavesTheTerminalSession)
{
    auto borne = Borne();
    CtlSession session;
    // Declared after session, so it is destroyed first and the replaced manager is never left
    // pointing at a dead object.
    ScopedSessionManager installe(session);
    EXPECT_TRUE(borne->Eteindre());
    // Changed on a running controller: the choice between power-off and log-off is made at the
    // moment of the call, not at the start.
    GlobalParams.ModeTerminalKiosk = true;
    EXPECT_TRUE(borne->Eteindre());
    ASSERT_EQ(session.appels.size(), 2);
    EXPECT_EQ(session.appels[0], std::make_pair(TSessionEnd::PowerOff, true));
    EXPECT_EQ(session.appels[1], std::make_pair(TSessionEnd::LogOff, true));
    session.accepte = false;
    EXPECT_FALSE(borne->Eteindre());
    EXPECT_EQ(borne->Message(), QStringLiteral("Le système a refusé l'extinction de la borne."));
}

TEST_F(ControleurBorne, CapsLockIsSwitchedOffAtEachKeyWhenAsked)
{
    Reglages({{"ActiveCapsLock", "1"}});
    auto borne = Borne();
    CtlClavier clavier;
    ScopedCapsLockKeyboard installe(clavier);
    // An ordinary key is not a scan, but it is enough to have Caps Lock switched off; Return is
    // what hands over the code.
    EXPECT_EQ(borne->HandleScanKey(Qt::Key_A, QStringLiteral("A")), TIssueScan::Ignore);
    EXPECT_EQ(clavier.reglages, QList<bool>{false});
    EXPECT_EQ(borne->HandleScanKey(Qt::Key_Return, matricule), TIssueScan::Enregistre);
    EXPECT_EQ(clavier.reglages, QList<bool>{false}); // already off
}

TEST_F(ControleurBorne, SettingsPagesChangeTheModeAndTheMealAndWriteThem)
{
    // Not a mode the kiosk knows: it falls back to mode 1 and says so in its message.
    Reglages({{"Mode", "7"}});
    auto borne = Borne();
    EXPECT_EQ(borne->Mode(), 1);
    EXPECT_FALSE(borne->Message().isEmpty());
    borne->OpenMealTypeSetting();
    EXPECT_EQ(borne->Page(), TPageBorne::ParametreTypeRepas);
    for (const TBoutonRepas &b : borne->MealButtons())
        if (b.Down)
            borne->MealButtonClick(b.TypeId); // released: nothing chosen
    EXPECT_FALSE(borne->TakeSingleMeal());
    EXPECT_EQ(borne->Message(), QStringLiteral("Aucun repas sélectionné"));
    borne->MealButtonClick(sandwich.id);
    // Taking a single meal also moves the kiosk from mode 1 to mode 0 and writes both keys to the
    // file; the scan below uses the new meal without a restart.
    ASSERT_TRUE(borne->TakeSingleMeal());
    EXPECT_EQ(borne->Mode(), 0);
    EXPECT_EQ(borne->SingleMealType().Id, sandwich.id);
    KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Mode"), -1), 0);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("TypeRepas"), -1), sandwich.id);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(Stored(false, eleveId, Clock::Today()).value(0).typeId, sandwich.id);
}

} // namespace
