// The ordering terminal's controller over the small demo school: who a card
// finds, a sandwich with supplements for two days, a meal, extras up to the
// day's maximum, a staff member's restaurant, the orders page and its
// cancellation on each side of the deadline, two terminals reserving one
// day for one pupil, the settings page, and the refusals that write nothing.

#include "kiosks/terminal/ControleurTerminal.h"

#include "core/TransactionArgent.h"
#include "core/tests/comm/FakeComm.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/terminal/JournalActions.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "tests/support/datamodule/AutrePoste.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct CtrlKiosquesDabord
{
    CtrlKiosquesDabord() { RegisterKiosksSchema(); }
};

// The machine address terminals start under by default. Terminals started one after the other in a
// test therefore present themselves as the same machine.
const QString kCtrlMac = QStringLiteral("00-AA-BB-CC-DD-EE");

// Bases are built in the order listed, so the kiosks' schema is registered before RepasAnneeDb is
// constructed. Swapping the two would reverse that.
class ControleurTerminalTest : private CtrlKiosquesDabord, public RepasAnneeDb
{
protected:
    // Runs before each test, so a test starts from these values whatever the previous one left in
    // GlobalParams. Parameters not assigned here get no such reset.
    ControleurTerminalTest()
    {
        GlobalParams.ANNEE = kYear;
        // Low enough that the balance refuses none of the ordinary orders; the test of the balance
        // floor raises it and then puts this value back.
        GlobalParams.REPA_LIMIT = -100;
        // Zero keeps the platform out of these tests. The derived platform fixture sets its own
        // value after this constructor has run.
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.REPA_MERCR = false;
        GlobalParams.RESERV_H24 = false;
        GlobalParams.REPOR_REPA = false;
        GlobalParams.NBR_RESERV = 0;
        GlobalParams.MAX_EXTRA = 0;
        GlobalParams.CH_PER_RES = false;
        GlobalParams.RFID_REPAS = true;
        GlobalParams.HEUR_EXTRA = false;
        GlobalParams.R_IF_PAYAN = true;
        GlobalParams.R_IS_PAYAN = true;
        // Both times are 11:00, the deadline that the tests approach from each side by moving the
        // fixed clock.
        GlobalParams.REPA_HEURE = TDateTime::EncodeTime(11, 0, 0);
        GlobalParams.REPA_HEURF = TDateTime::EncodeTime(11, 0, 0);
        jus = AddType("Jus", kTypeRepasBoisson, 0, 150);
        // Opens every existing type to everyone, the juice added just above included. A type added
        // later by a test is not covered and needs its own update.
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESERVATION = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        folder = dir.path();
        auto ecole = LoadYear();
        // A pupil of a class in '1', who belongs to the secondary level; the last test relies on
        // that to contrast him with a primary pupil.
        const TEleve *e = PupilOfClass(*ecole, '1');
        eleveId = e->ELEVE_ID;
        matricule = e->GetMatricule();
        // Picks two different staff members in one pass. On the first suitable id technicienId is
        // still 0, so it receives it; on the second it is no longer 0, so personnelId receives
        // that one and the loop ends.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId) {
                (technicienId ? personnelId : technicienId) = id;
                if (personnelId)
                    break;
            }
        // The only one of the three cards given the technician flag, which opens the settings
        // page.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'TECH01', FLG_ACCES_BORNE_TECH = 1 WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(technicienId));
        // A preference of 0 means no restaurant chosen yet, the state from which the restaurant
        // test starts.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'PERS02', FLG_ACCES_BORNE_TECH = 0, "
                               "PREFERENCE_RESTO_ID = 0 WHERE PERSONNEL_ID = %1")
                    .arg(personnelId));
        // The archived member gets a card of his own, so that his refusal comes from being
        // archived and not from a code nobody holds.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'ARCH03' WHERE PERSONNEL_ID = %1")
                    .arg(school.archivedStaffId));
        // Mode 0 is the ordering terminal. The balance display of 2 seconds is kept short because
        // a test counts it tick by tick.
        Reglages({{"ModeBorneCommande", "0"},
                  {"SecondeAffichageSolde", "2"},
                  {"SecondeTimeOut", "30"},
                  {"SecondeRefreshEcole", "60"}});
        // Thursday 16 January 2025, before the 11:00 deadline.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, 10, 0, 0));
    }

    // Loads the file before writing, so the keys not named keep their values. A test that wants a
    // key absent must therefore delete the file first.
    void Reglages(const QList<std::pair<const char *, QString>> &valeurs) const
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    // Gives back a started controller. The start is checked with EXPECT because a fatal assertion
    // can't be used in a function returning a value; after a failed start the caller still
    // receives the controller.
    std::unique_ptr<TControleurTerminal> Terminal(const QString &mac = kCtrlMac) const
    {
        auto c = std::make_unique<TControleurTerminal>(folder);
        // The identity is given before Start, which records the machine's row. The version "9.0"
        // is the one a later test expects to find in that row.
        c->Ini().Poste = {mac, QStringLiteral("borne"), QStringLiteral("BORNE-CO"), QStringLiteral("9.0")};
        // With an empty reload the scans work from the GlobalParams set in memory, so a test can
        // change a parameter and have the next scan use it.
        c->SetParameterReload({});
        EXPECT_TRUE(c->Start()) << c->StartMessage().toStdString();
        return c;
    }

    // Returns the first column of the first row as an integer, so it serves for a COUNT and
    // equally for reading one identifier back.
    static int Count(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // The pupil's reservations of a day.
    QList<StoredMeal> Reserves(TDateTime jour) const { return Stored(false, eleveId, jour); }

    // Finds a day button by its date, since its position depends on the days the page offers.
    // Returns -1 when the page does not offer the day.
    static int DayIndex(const TControleurTerminal &c, TPageTerminal page, TDateTime jour)
    {
        const QList<TBoutonTerminal> &jours = c.Choix(page).Jours;
        for (int i = 0; i < jours.size(); ++i)
            if (jours[i].Jour == jour.ToDate())
                return i;
        return -1;
    }

    // The folder and the settings file in it are removed when the fixture is destroyed.
    // Controllers are local to the tests, so they are gone by then.
    QTemporaryDir dir;
    QString folder;
    // Zero stands for not yet found, and the constructor's loop over the staff depends on it.
    int eleveId = 0, personnelId = 0, technicienId = 0;
    QString matricule;
    TypeFixture jus;
    // jeudi is the day on which the clock is frozen, the only one affected by the 11:00 deadline
    // in these tests; vendredi stays open all along.
    const TDateTime jeudi = Day(2025, 1, 16), vendredi = Day(2025, 1, 17);
};

TEST_F(ControleurTerminalTest, ACardFindsThePupilTheStaffMemberOrNobodyAfterOneReload)
{
    struct Cas
    {
        const char *nom;
        QString code;
        TIssueIdentification issue;
        TPageTerminal page;
        int rechargements;
    };
    // A code that matches nobody costs one reload of the school before it is declared unknown, in
    // case the person was added since. A blank code is turned away before that, hence its count of
    // 0.
    const QList<Cas> cas = {
        {"pupil by matricule", matricule, TIssueIdentification::Eleve, TPageTerminal::MenuPrincipal, 0},
        {"staff by card", QStringLiteral("PERS02"), TIssueIdentification::Personnel, TPageTerminal::MenuPrincipal, 0},
        {"unknown card", QStringLiteral("ZZ-999"), TIssueIdentification::Inconnu, TPageTerminal::Scan, 1},
        {"archived staff", QStringLiteral("ARCH03"), TIssueIdentification::Inconnu, TPageTerminal::Scan, 1},
        {"blank", QStringLiteral("   "), TIssueIdentification::CodeVide, TPageTerminal::Scan, 0},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        // A new terminal for each case, so that the reload count starts at 0 and no run of unknown
        // cards carries over from the case before.
        auto c = Terminal();
        EXPECT_EQ(c->Identify(k.code), k.issue);
        EXPECT_EQ(c->Page(), k.page);
        EXPECT_EQ(c->Reloads(), k.rechargements);
        if (k.issue == TIssueIdentification::Inconnu)
            EXPECT_EQ(c->Message(), QStringLiteral("Carte non reconnue"));
    }

    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    EXPECT_EQ(c->EnTete().Titre, QStringLiteral("Borne de commande"));
    EXPECT_TRUE(c->EnTete().Salutation.startsWith(QStringLiteral("Bonjour ")));
    EXPECT_TRUE(c->Menu().Sandwich);
    // With a single meal on offer the button names it. When there are several, the caption becomes
    // "Réserver un plat", as the test of the limited meal shows.
    EXPECT_EQ(c->Menu().RepasCaption, QStringLiteral("Réserver Repas chaud"));
    EXPECT_TRUE(c->Menu().Extras);
    EXPECT_FALSE(c->Menu().Parametre);
    // A run of unknown cards reloads the year once; a known card ends the run.
    EXPECT_EQ(c->Identify(QStringLiteral("ZZ-1")), TIssueIdentification::Inconnu);
    EXPECT_EQ(c->Identify(QStringLiteral("ZZ-2")), TIssueIdentification::Inconnu);
    EXPECT_EQ(c->Reloads(), 1);
    EXPECT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    EXPECT_EQ(c->Identify(QStringLiteral("ZZ-3")), TIssueIdentification::Inconnu);
    // The count is cumulative over the controller's life: ZZ-1 brings it to 1, ZZ-2 adds nothing,
    // and ZZ-3 brings it to 2 because the pupil's scan came between.
    EXPECT_EQ(c->Reloads(), 2);
}

TEST_F(ControleurTerminalTest, ASandwichWithTwoSupplementsForTwoDaysIsOneTicketOfTwoOrders)
{
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    // Kept so that the order count shown on the menu can be compared after the confirmation,
    // without a new scan in between.
    const QString avant = c->Menu().CompteCommandes;
    c->SandwichMenuClick();
    ASSERT_EQ(c->Page(), TPageTerminal::Sandwich);
    // The row stays hidden until a sandwich is chosen, which is why SandwichClick comes before the
    // supplements and the days.
    EXPECT_FALSE(c->Choix(TPageTerminal::Sandwich).RangeeVisible);
    c->SandwichClick(sandwich.id);
    EXPECT_TRUE(c->Choix(TPageTerminal::Sandwich).RangeeVisible);
    c->SupplementClick(crudites.id);
    c->SupplementClick(sauce.id);
    // The indexes are taken once and used again after the confirmation: the days keep their
    // positions and only their Enabled changes.
    const int j0 = DayIndex(*c, TPageTerminal::Sandwich, jeudi);
    const int j1 = DayIndex(*c, TPageTerminal::Sandwich, vendredi);
    ASSERT_GE(j0, 0);
    ASSERT_GE(j1, 0);
    c->SandwichDayClick(j0);
    c->SandwichDayClick(j1);
    EXPECT_TRUE(c->Choix(TPageTerminal::Sandwich).ConfirmerVisible);
    ASSERT_TRUE(c->ConfirmSandwichClick()) << c->Message().toStdString();

    // One row a day is expected although three articles were pressed, because supplements are
    // stored inside the sandwich's row and not as rows of their own.
    const QList<StoredMeal> a = Reserves(jeudi), b = Reserves(vendredi);
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    for (const StoredMeal &m : {a[0], b[0]}) {
        EXPECT_EQ(m.typeId, sandwich.id);
        EXPECT_TRUE(m.reservation);
        EXPECT_FALSE(m.pris);
        // The row's cost already includes its supplements. Adding their prices again when
        // totalling a day would count them twice.
        EXPECT_EQ(m.cout, sandwich.montant + crudites.montant + sauce.montant);
        // Supplements fill the slots in the order pressed, and an unused slot holds 0.
        EXPECT_EQ(m.supplements[0], crudites.id);
        EXPECT_EQ(m.supplements[1], sauce.id);
        EXPECT_EQ(m.supplements[2], 0);
    }
    // One confirmation gives one ticket number shared by its days, while each day gets its own
    // order number: two days make 1 ticket and 2 orders.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT NUMERO_TICKET) FROM REPAS_ELEVE WHERE ELEVE_ID = %1")
                        .arg(eleveId)),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT NUMERO_COMMANDE) FROM REPAS_ELEVE WHERE ELEVE_ID = %1")
                        .arg(eleveId)),
              2);
    EXPECT_EQ(c->Page(), TPageTerminal::MenuPrincipal);
    // The confirmation itself must refresh the menu's count, since the pupil has not scanned his
    // card again.
    EXPECT_NE(c->Menu().CompteCommandes, avant);
    // The days now reserved are closed on the sandwich page.
    EXPECT_FALSE(c->Choix(TPageTerminal::Sandwich).Jours[j0].Enabled);
    EXPECT_FALSE(c->Choix(TPageTerminal::Sandwich).Jours[j1].Enabled);
}

TEST_F(ControleurTerminalTest, TheSingleMealIsReservedForTheDayPressed)
{
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    c->MealsMenuClick();
    ASSERT_EQ(c->Page(), TPageTerminal::Repas);
    EXPECT_EQ(c->PageTitle(), QStringLiteral("Choisissez une date pour votre repas"));
    // No meal is pressed first: with only one on offer it is already the choice, and the day alone
    // completes the order.
    c->MealDayClick(DayIndex(*c, TPageTerminal::Repas, vendredi));
    ASSERT_TRUE(c->ConfirmMealsClick()) << c->Message().toStdString();
    const QList<StoredMeal> rows = Reserves(vendredi);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
    // The day that was not pressed must stay without a row.
    EXPECT_TRUE(Reserves(jeudi).isEmpty());
}

TEST_F(ControleurTerminalTest, ExtrasStopAtTheDaysMaximumThoseAlreadyReservedIncluded)
{
    // Set before the scan, and counted for each person and day.
    GlobalParams.MAX_EXTRA = 2;
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    c->ExtrasMenuClick();
    // A day can't be judged before something is chosen, so the press is refused and the button
    // stays up.
    c->ExtraDayClick(0);
    EXPECT_EQ(c->Message(), QStringLiteral("Aucun extra sélectionné"));
    EXPECT_FALSE(c->Choix(TPageTerminal::Extras).Jours[0].Down);
    // Three presses against a maximum of 2: the first two are taken, the third is refused with a
    // message and leaves the choice at 2.
    for (int i = 0; i < 3; ++i)
        c->ExtraClick(jus.id);
    EXPECT_EQ(c->ChosenExtras().size(), 2);
    EXPECT_EQ(c->Message(), QStringLiteral("Nombre maximum d'extra par jour atteint"));
    const int j = DayIndex(*c, TPageTerminal::Extras, vendredi);
    c->ExtraDayClick(j);
    ASSERT_TRUE(c->ConfirmExtrasClick()) << c->Message().toStdString();
    QList<StoredMeal> rows = Reserves(vendredi);
    // Each unit is a row of its own at the unit price, so two juices give two rows and not one row
    // with a quantity.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].typeId, jus.id);
    EXPECT_EQ(rows[0].cout, jus.montant);

    // Friday is full: one more unit may be chosen, not ordered for Friday.
    c->ExtrasMenuClick();
    c->ExtraClick(jus.id);
    // One and not three: the two units already confirmed are not carried into the new choice.
    ASSERT_EQ(c->ChosenExtras().size(), 1);
    // Friday already holds 2 and the choice adds 1, which makes 3 against a maximum of 2. The
    // check therefore has to count stored rows as well as the units on the page.
    c->ExtraDayClick(j);
    EXPECT_FALSE(c->Choix(TPageTerminal::Extras).Jours[j].Down);
    EXPECT_EQ(c->Message(), QStringLiteral("Nombre maximum d'extra par jour atteint"));
    EXPECT_EQ(Reserves(vendredi).size(), 2);
}

TEST_F(ControleurTerminalTest, AStaffMemberChoosesHisRestaurantAndReservesThere)
{
    // Turns on the choice of a restaurant by staff; together with a preference of 0 it sends the
    // scan to the restaurant page instead of the menu.
    GlobalParams.CH_PER_RES = true;
    ExecSql(QStringLiteral("INSERT INTO REPAS_BORNE (BORNE_ID, LIBELLE) VALUES (71, 'Cantine nord')"));
    ExecSql(QStringLiteral("INSERT INTO REPAS_BORNE (BORNE_ID, LIBELLE) VALUES (72, 'Cantine sud')"));
    // Ties the sandwich to restaurant 72, so that it is offered there and not at 71.
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET RESTO_ID_1 = 72 WHERE REPAS_TYPE_ID = %1").arg(sandwich.id));
    auto c = Terminal();
    ASSERT_EQ(c->Identify(QStringLiteral("PERS02")), TIssueIdentification::Personnel);
    // Without a restaurant nothing is offered: the terminal asks at once.
    ASSERT_EQ(c->Page(), TPageTerminal::Restaurant);
    // The two restaurants inserted above, plus a last entry tagged 99.
    ASSERT_EQ(c->Restaurants().size(), 3);
    EXPECT_EQ(c->Restaurants().last().Tag, 99);
    // A choice made meanwhile on another workstation is not overwritten.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET PREFERENCE_RESTO_ID = 71 WHERE PERSONNEL_ID = %1").arg(personnelId));
    // The controller read a preference of 0 at the scan and the row now says 71. The click saves
    // only if the row still holds what was read, so it is refused and 71 stays.
    c->RestaurantClick(72);
    EXPECT_EQ(c->Page(), TPageTerminal::Restaurant);
    EXPECT_TRUE(c->Message().contains(QStringLiteral("changé sur un autre poste"))) << c->Message().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT PREFERENCE_RESTO_ID FROM PERSONNEL WHERE PERSONNEL_ID = %1")
                        .arg(personnelId)),
              71);
    // Brings the row back to the 0 read at the scan, so the same click can now succeed without
    // scanning the card again.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET PREFERENCE_RESTO_ID = 0 WHERE PERSONNEL_ID = %1").arg(personnelId));
    c->RestaurantClick(72);
    EXPECT_EQ(c->Page(), TPageTerminal::MenuPrincipal);
    EXPECT_EQ(c->Menu().LibelleRestaurant, QStringLiteral("Cantine sud"));
    EXPECT_EQ(Count(QStringLiteral("SELECT PREFERENCE_RESTO_ID FROM PERSONNEL WHERE PERSONNEL_ID = %1")
                        .arg(personnelId)),
              72);
    c->SandwichMenuClick();
    // Only the sandwich served by restaurant 72 is listed.
    ASSERT_EQ(c->Choix(TPageTerminal::Sandwich).Choix.size(), 1);
    c->SandwichClick(sandwich.id);
    c->SandwichDayClick(DayIndex(*c, TPageTerminal::Sandwich, vendredi));
    ASSERT_TRUE(c->ConfirmSandwichClick()) << c->Message().toStdString();
    ASSERT_EQ(Stored(true, personnelId, vendredi).size(), 1);
    // The reservation keeps the restaurant it was made for, so a later change of preference does
    // not by itself move it.
    EXPECT_EQ(Count(QStringLiteral("SELECT RESERVATION_FOR_RESTO_ID FROM REPAS_ELEVE WHERE PERSONNEL_ID = %1")
                        .arg(personnelId)),
              72);

    // The other restaurant serves no sandwich to him.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET PREFERENCE_RESTO_ID = 71 WHERE PERSONNEL_ID = %1").arg(personnelId));
    // A new scan is needed to take up the preference just written to the database; the open
    // session still works with 72.
    ASSERT_EQ(c->Identify(QStringLiteral("PERS02")), TIssueIdentification::Personnel);
    c->SandwichMenuClick();
    EXPECT_TRUE(c->Choix(TPageTerminal::Sandwich).Choix.isEmpty());
}

TEST_F(ControleurTerminalTest, ADayIsCancelledWholeBeforeTheDeadlineAndKeptAfterIt)
{
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    // Today: a sandwich with a supplement and the meal.
    c->SandwichMenuClick();
    c->SandwichClick(sandwich.id);
    c->SupplementClick(crudites.id);
    c->SandwichDayClick(DayIndex(*c, TPageTerminal::Sandwich, jeudi));
    ASSERT_TRUE(c->ConfirmSandwichClick()) << c->Message().toStdString();
    // Written straight to the table to give the day a second row, of another kind than the
    // sandwich. The controller does not know of it yet.
    ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                           "DATE_REPAS, COUT, FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES "
                           "(880001, %1, 0, %2, '2025-01-16 00:00:00', 3.5, 1, 0, %3)")
                .arg(eleveId)
                .arg(repas.id)
                .arg(kYear));
    // Scans again so that the controller reads the row inserted above; without it the day's line
    // would hold the sandwich alone.
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    ASSERT_EQ(Reserves(jeudi).size(), 2);

    struct Cas
    {
        int heure, minute;
        bool annulable;
    };
    // The limit itself is too late: 10:59 still allows the cancellation, 11:00 exactly does not.
    for (const Cas &k : {Cas{10, 59, true}, Cas{11, 0, false}}) {
        SCOPED_TRACE(k.heure * 100 + k.minute);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, k.heure, k.minute, 0));
        // The page is opened again after each move of the clock, because whether a line can be
        // cancelled is worked out against the current time.
        c->OrdersMenuClick();
        ASSERT_EQ(c->Page(), TPageTerminal::Commandes);
        const TLigneCommande &ligne = c->Commandes().first();
        EXPECT_EQ(ligne.Jour, jeudi.ToDate());
        EXPECT_TRUE(ligne.Contenu.contains(QStringLiteral("Sandwich")));
        EXPECT_TRUE(ligne.Contenu.contains(QStringLiteral("Crudités")));
        EXPECT_TRUE(ligne.Contenu.contains(QStringLiteral("Repas chaud")));
        // Both rows' costs, the sandwich's holding its supplement once:
        // 2,80 + 0,40 + 3,50.
        EXPECT_TRUE(ligne.Contenu.endsWith(QStringLiteral("\r\n6,7 €")) ||
                    ligne.Contenu.endsWith(QStringLiteral("\r\n6.7 €")))
            << ligne.Contenu.toStdString();
        EXPECT_EQ(ligne.Annulable, k.annulable);
    }
    // After the deadline the touch is refused.
    EXPECT_FALSE(c->CancelOrderClick(c->Commandes().first().RepasId));
    EXPECT_EQ(c->Message(), QStringLiteral("Cette commande ne peut plus être annulée."));
    // A refused cancellation leaves both rows, never a part of the day.
    EXPECT_EQ(Reserves(jeudi).size(), 2);

    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, 10, 30, 0));
    // Opened again under the earlier time, otherwise the line would still be the one built at
    // 11:00.
    c->OrdersMenuClick();
    ASSERT_TRUE(c->CancelOrderClick(c->Commandes().first().RepasId)) << c->Message().toStdString();
    EXPECT_TRUE(Reserves(jeudi).isEmpty());
    // Cancelled rows are moved to this table and not simply lost: the sandwich and the meal give
    // 2, the supplement having no row of its own.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER WHERE ELEVE_ID = %1").arg(eleveId)), 2);
    // The line stays in the list, marked as cancelled and emptied, so the first line is still the
    // same day.
    EXPECT_TRUE(c->Commandes().first().Annulee);
    EXPECT_TRUE(c->Commandes().first().Contenu.isEmpty());
}

TEST_F(ControleurTerminalTest, ATakenMealStaysWhenItsDayIsCancelled)
{
    // Two rows on one day that differ in FLG_REPAS_PRIS: the meal 880002 is already taken, the
    // juice 880003 is not.
    ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                           "DATE_REPAS, COUT, FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES "
                           "(880002, %1, 0, %2, '2025-01-17 00:00:00', 3.5, 1, 1, %3), "
                           "(880003, %1, 0, %4, '2025-01-17 00:00:00', 1.5, 1, 0, %3)")
                .arg(eleveId)
                .arg(repas.id)
                .arg(kYear)
                .arg(jus.id));
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    c->OrdersMenuClick();
    int ligne = -1;
    for (int k = 0; k < c->Commandes().size(); ++k)
        if (c->Commandes()[k].Jour == vendredi.ToDate())
            ligne = k;
    ASSERT_GE(ligne, 0);
    // One row not yet taken is enough for the day to be offered for cancellation.
    ASSERT_TRUE(c->Commandes()[ligne].Annulable);
    ASSERT_TRUE(c->CancelOrderClick(c->Commandes()[ligne].RepasId));
    const QList<StoredMeal> rows = Reserves(vendredi);
    // Of the two rows only the juice goes. A taken meal has been consumed and must remain to be
    // accounted for.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].pris);
}

// Two terminals on two connections reserve Friday's sandwich for one pupil:
// the other one holds the lock with its row not yet committed; this one
// waits, then finds the row under the lock and writes none.
TEST_F(ControleurTerminalTest, TwoTerminalsReservingOneDayForOnePupilWriteOneRow)
{
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    c->SandwichMenuClick();
    c->SandwichClick(sandwich.id);
    c->SandwichDayClick(DayIndex(*c, TPageTerminal::Sandwich, vendredi));
    // The pupil and the type are captured by value, so the work done on the other connection does
    // not read the fixture's members while this test goes on.
    TPosteEnParallele autre(
        [eleve = eleveId, type = sandwich.id](TDatabase &db) {
            TQuery q(&db);
            q.SQL().Add(QStringLiteral(
                "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, DATE_REPAS, COUT, "
                "FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES (:iId, :iEleve, 0, :iType, :dJour, 2.8, 1, "
                "0, :iAnnee)"));
            // A fixed id, so that the end of the test can tell which terminal's row remains.
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(880010);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::EncodeDate(2025, 1, 17));
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
            q.ExecSQL();
        },
        400);
    // Must come before the confirmation: if the other side did not hold the lock yet, this
    // terminal could reserve first and the test would prove nothing about waiting.
    autre.AttendVerrou();
    // Finding the day already reserved is not a failure for the pupil: the confirmation succeeds
    // without adding a row.
    ASSERT_TRUE(c->ConfirmSandwichClick()) << c->Message().toStdString();
    EXPECT_EQ(autre.Fin(), QString());
    const QList<StoredMeal> rows = Reserves(vendredi);
    ASSERT_EQ(rows.size(), 1);
    // The remaining row is the other terminal's, which shows that this one added nothing and
    // replaced nothing.
    EXPECT_EQ(rows[0].id, 880010);
}

TEST_F(ControleurTerminalTest, RefusalsSayWhyInFrenchAndWriteNothing)
{
    // A choice past the deadline: the page stood open over 11:00.
    {
        auto c = Terminal();
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        c->SandwichMenuClick();
        c->SandwichClick(sandwich.id);
        c->SandwichDayClick(DayIndex(*c, TPageTerminal::Sandwich, jeudi));
        // The day was accepted at 10:00 and is confirmed at 11:05, so the deadline has to be
        // checked again at confirmation and not only when the day is pressed.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, 11, 5, 0));
        EXPECT_FALSE(c->ConfirmSandwichClick());
        EXPECT_EQ(c->Message(), kMessageChoixDepasse);
        EXPECT_TRUE(Reserves(jeudi).isEmpty());
        // The blocks share the clock, so it goes back before the deadline for the next ones.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, 10, 0, 0));
    }
    // The balance floor one cent above what a sandwich leaves: no day can
    // be pressed, nothing confirmed.
    {
        auto c = Terminal();
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        // With a balance of 0 and a sandwich at 2.80 the floor becomes -2.79, while the order
        // would leave -2.80. The balance is known only after a scan, hence the scan before this
        // line.
        GlobalParams.REPA_LIMIT = (c->Balance() - sandwich.montant).ToDouble() + 0.01;
        // Scans again so that the pupil's days are judged against the new floor.
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        c->SandwichMenuClick();
        c->SandwichClick(sandwich.id);
        const int j = DayIndex(*c, TPageTerminal::Sandwich, vendredi);
        c->SandwichDayClick(j);
        EXPECT_EQ(c->Message(), QStringLiteral("Solde insuffisant"));
        EXPECT_FALSE(c->Choix(TPageTerminal::Sandwich).Jours[j].Down);
        // The refused press left no day chosen, so there is nothing to confirm.
        EXPECT_FALSE(c->ConfirmSandwichClick());
        EXPECT_TRUE(Reserves(vendredi).isEmpty());
        // Put back for the blocks that follow, which must not be refused for the balance.
        GlobalParams.REPA_LIMIT = -100;
    }
    // No sandwich chosen.
    {
        auto c = Terminal();
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        c->SandwichMenuClick();
        EXPECT_FALSE(c->ConfirmSandwichClick());
        EXPECT_EQ(c->Message(), QStringLiteral("Aucun repas n'est sélectionné"));
    }
    // The last place taken by another pupil after the page was shown.
    {
        // One place a day, so that a single reservation by someone else fills Friday.
        GlobalParams.NBR_RESERV = 1;
        auto c = Terminal();
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        c->MealsMenuClick();
        const int j = DayIndex(*c, TPageTerminal::Repas, vendredi);
        ASSERT_TRUE(c->Choix(TPageTerminal::Repas).Jours[j].Enabled);
        EXPECT_TRUE(c->Choix(TPageTerminal::Repas).Jours[j].Caption.endsWith(QStringLiteral("1 place")));
        c->MealDayClick(j);
        // Stays 0 if no pupil fits, which the assertion after the search catches before the row is
        // written.
        int autreEleve = 0;
        {
            auto ecole = LoadYear();
            const TEleve *moi = ecole->GetEleveById(eleveId);
            for (int id : school.studentIds) {
                const TEleve *e = ecole->GetEleveById(id);
                if (e && id != eleveId && !e->FlgSortie && e->Classe == moi->Classe)
                    autreEleve = id;
            }
        }
        ASSERT_NE(autreEleve, 0);
        // Written after the day was pressed, so the page still shows one place while the database
        // has none left.
        ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                               "DATE_REPAS, COUT, FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES "
                               "(880020, %1, 0, %2, '2025-01-17 00:00:00', 3.5, 1, 0, %3)")
                    .arg(autreEleve)
                    .arg(repas.id)
                    .arg(kYear));
        // The places are counted again at confirmation; relying on the number shown would let two
        // pupils take the same last place.
        EXPECT_FALSE(c->ConfirmMealsClick());
        EXPECT_TRUE(c->Message().startsWith(QStringLiteral("La réservation n'a pas été enregistrée : Il n'y a plus de place")))
            << c->Message().toStdString();
        EXPECT_TRUE(Reserves(vendredi).isEmpty());
        // The next scan shows the day full.
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        EXPECT_FALSE(c->Choix(TPageTerminal::Repas).Jours[j].Enabled);
        // Back to 0, the fixture's value, under which no place count closed the days of the
        // earlier blocks.
        GlobalParams.NBR_RESERV = 0;
    }
}

TEST_F(ControleurTerminalTest, ALimitedMealShowsTheSchoolsPlacesLeftAndClosesAFullDay)
{
    // This limit applies to meals marked FLG_LIMITATION, while NBR_RESERV, left at 0 here, is the
    // one used in the previous test.
    GlobalParams.NBR_RESER2 = 1;
    const TypeFixture plat = AddType("Plat du jour", kTypeRepasRepas, 0, 420);
    // The fixture's update ran before this type existed, so its flags are set here. FLG_LIMITATION
    // goes to this type alone, which leaves the other meal unlimited.
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESERVATION = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                           "FLG_PERSONNEL = 1, FLG_FACTURER = 1, FLG_LIMITATION = 1 WHERE REPAS_TYPE_ID = %1")
                .arg(plat.id));
    int autre = 0;
    for (int id : school.studentIds)
        if (id != eleveId)
            autre = id;
    // Reserves the limited meal for another pupil on the given day. Each call needs its own row
    // id.
    const auto mange = [&](int rowId, const char *jour) {
        ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                               "DATE_REPAS, COUT, FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES "
                               "(%1, %2, 0, %3, '%4 00:00:00', 4.2, 1, 0, %5)")
                    .arg(rowId)
                    .arg(autre)
                    .arg(plat.id)
                    .arg(QLatin1String(jour))
                    .arg(kYear));
    };
    // Before the scan, so Friday's only place is already gone when the page is first built.
    mange(880040, "2025-01-17");
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    EXPECT_EQ(c->Menu().RepasCaption, QStringLiteral("Réserver un plat"));
    c->MealsMenuClick();
    EXPECT_EQ(c->PageTitle(), QStringLiteral("Choisissez votre repas"));
    // With two meals the pupil has to press one before the day, unlike the test with a single
    // meal.
    ASSERT_EQ(c->Choix(TPageTerminal::Repas).Choix.size(), 2);
    const int vend = DayIndex(*c, TPageTerminal::Repas, vendredi);
    const int lundi = DayIndex(*c, TPageTerminal::Repas, Day(2025, 1, 20));
    ASSERT_GE(lundi, 0);
    // Fetches the button anew at each call, because pressing another meal changes the days' state
    // and a copy kept from before would be out of date.
    const auto jour = [&](int i) -> const TBoutonTerminal & { return c->Choix(TPageTerminal::Repas).Jours[i]; };

    // The places left are the limit less the school's reservations of this meal: 1 - 1 = 0 closes
    // Friday, 1 - 0 = 1 keeps Monday open.
    c->MealClick(plat.id);
    EXPECT_FALSE(jour(vend).Enabled);
    EXPECT_TRUE(jour(vend).Caption.endsWith(QStringLiteral("\r\n0 disponible"))) << jour(vend).Caption.toStdString();
    EXPECT_TRUE(jour(lundi).Enabled);
    EXPECT_TRUE(jour(lundi).Caption.endsWith(QStringLiteral("\r\n1 disponible")));
    // The other meal is not limited: Friday opens again.
    c->MealClick(repas.id);
    EXPECT_TRUE(jour(vend).Enabled);
    EXPECT_FALSE(jour(vend).Caption.contains(QStringLiteral("disponible")));

    // Monday's last place taken after the page showed it.
    c->MealClick(plat.id);
    c->MealDayClick(lundi);
    ASSERT_TRUE(jour(lundi).Down);
    // Comes after Monday was pressed, so only the check made at confirmation can notice it.
    mange(880041, "2025-01-20");
    EXPECT_FALSE(c->ConfirmMealsClick());
    EXPECT_TRUE(c->Message().startsWith(QStringLiteral("La réservation n'a pas été enregistrée : Il n'y a plus de place")))
        << c->Message().toStdString();
    EXPECT_TRUE(Reserves(Day(2025, 1, 20)).isEmpty());
}

TEST_F(ControleurTerminalTest, ASettingsFileMissingARequiredKeyStopsTheTerminalWithoutARow)
{
    // Reglages keeps the keys already in the file, so the file must go for SecondeTimeOut to be
    // really absent.
    QFile::remove(folder + QStringLiteral("/ParametreRepas.ini"));
    Reglages({{"ModeBorneCommande", "0"}, {"SecondeAffichageSolde", "2"}, {"SecondeRefreshEcole", "60"}});
    // Queues the answer to a message box, so that the failed start does not wait for a user.
    boxes.Script(MessageAnswer::Ok);
    // Built by hand because Terminal() expects the start to succeed.
    TControleurTerminal c(folder);
    c.Ini().Poste = {kCtrlMac, QStringLiteral("borne"), QStringLiteral("BORNE-CO"), QStringLiteral("9.0")};
    c.SetParameterReload({});
    EXPECT_FALSE(c.Start());
    EXPECT_TRUE(c.StartMessage().startsWith(QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier ini.")))
        << c.StartMessage().toStdString();
    // The settings are checked before the machine's row is written, so a refused start leaves no
    // trace in the table.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE")), 0);
}

TEST_F(ControleurTerminalTest, TheSettingsPageIsOnlyForTheTechnicianFlag)
{
    struct Cas
    {
        QString code;
        bool parametre;
    };
    for (const Cas &k : {Cas{QStringLiteral("TECH01"), true}, Cas{QStringLiteral("PERS02"), false},
                         Cas{matricule, false}}) {
        SCOPED_TRACE(k.code.toStdString());
        auto c = Terminal();
        ASSERT_NE(c->Identify(k.code), TIssueIdentification::Inconnu);
        EXPECT_EQ(c->Menu().Parametre, k.parametre);
        // Called whether or not the menu shows the button: the controller must refuse by itself
        // and not count on the page hiding it.
        c->SettingsMenuClick();
        // Comparing the two booleans checks both directions, that the technician gets in and that
        // the others stay out.
        EXPECT_EQ(c->Page() == TPageTerminal::Parametre, k.parametre);
        if (!k.parametre)
            EXPECT_EQ(c->Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    }
}

TEST_F(ControleurTerminalTest, EachKindOfTerminalShowsItsOwnPageAfterTheScan)
{
    struct Cas
    {
        const char *mode;
        TPageTerminal page;
        bool recharger, sandwich;
        QString titre;
    };
    // Mode 1 has to remain last, since the lines after the loop start a terminal on the settings
    // this case leaves behind.
    const QList<Cas> cas = {
        {"0", TPageTerminal::MenuPrincipal, false, true, QStringLiteral("Borne de commande")},
        {"2", TPageTerminal::MenuPrincipal, true, false, QStringLiteral("Borne de réapprovisionnement")},
        {"1", TPageTerminal::Solde, false, false, QStringLiteral("Borne de consultation du solde")},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.mode);
        // Scans take the settings from the machine's row, so the previous case's row would hide
        // the new mode. Once it is deleted, the next start creates it again from the file.
        ExecSql(QStringLiteral("DELETE FROM REPAS_MACHINE"));
        Reglages({{"ModeBorneCommande", QString::fromLatin1(k.mode)}});
        auto c = Terminal();
        ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
        EXPECT_EQ(c->Page(), k.page);
        EXPECT_EQ(c->Menu().Recharger, k.recharger);
        EXPECT_EQ(c->Menu().Sandwich, k.sandwich);
        EXPECT_EQ(c->EnTete().Titre, k.titre);
    }
    // The balance (last kind) stays SecondeAffichageSolde seconds, then the scan page.
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    // With SecondeAffichageSolde at 2 the first tick only counts and the second ends the display;
    // the return value tells the caller that the page has changed.
    EXPECT_FALSE(c->BalanceTick());
    EXPECT_TRUE(c->BalanceTick());
    EXPECT_EQ(c->Page(), TPageTerminal::Scan);
}

TEST_F(ControleurTerminalTest, TheMachineRowGivesTheSettingsAtEachScanAndTakesTheNewVersion)
{
    auto c = Terminal();
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE")), 1);
    // Plays a change made elsewhere after the start: a time-out of 0 and an older version number.
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET SECONDE_TIME_OUT = 0, VERSION_QUIO = '8.0'"));
    // A scan reads the row: a time-out of 0 is 30 seconds, the trace is on.
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    EXPECT_EQ(c->Settings().SecondeTimeOut, 30);
    EXPECT_TRUE(c->Settings().ActiveTraceur);
    // The scan wrote the terminal's own version over the 8.0, in the same row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE WHERE VERSION_QUIO = '9.0'")), 1);
    // With a time-out of 30, ticks 1 to 29 change nothing and the 30th returns to the scan page.
    for (int i = 0; i < 29; ++i)
        ASSERT_FALSE(c->InactivityTick()) << i;
    EXPECT_TRUE(c->InactivityTick());
    EXPECT_EQ(c->Page(), TPageTerminal::Scan);
    EXPECT_TRUE(QFile::exists(c->Journal()->FilePath(Clock::Now())));
}


// ---- The platform, through the library's stand-in.

class ControleurTerminalLmvTest : public ControleurTerminalTest
{
protected:
    ControleurTerminalLmvTest()
    {
        fake.Use();
        // Runs after the base constructor, which had set 0, and so has the last word.
        GlobalParams.REPAS_LMV = 3;
        GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
        GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
        // A scan asks the platform for the pupil's reservations, so a reply has to be ready before
        // the first one.
        fake.Script("LMVGetReservationEleveFromDateWithID", 0, QString());
    }

    // The calls since the last look, each with the meal type it names.
    QStringList Appels()
    {
        // Taking the calls also empties the record, so each look covers only what happened since
        // the one before. Set and delete calls are followed by their second argument, the meal
        // type; the others keep the bare name.
        QStringList appels;
        for (const FakeCall &c : fake.TakeCalls())
            appels << (c.call == QStringLiteral("LMVSetReservationEleve") ||
                               c.call == QStringLiteral("LMVDeleteReservationEleve")
                           ? c.call + QLatin1Char(' ') + c.args.value(1)
                           : c.call);
        return appels;
    }

    FakeCommFolder fake;
};

// An order goes with its supplement and the new balance; a cancelled day
// leaves the platform row by row, each with its supplements.
TEST_F(ControleurTerminalLmvTest, OrdersAndACancelledDayAreMirroredOnThePlatform)
{
    auto c = Terminal();
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    // A scan only reads from the platform: one call, and nothing sent.
    EXPECT_EQ(Appels(), QStringList{QStringLiteral("LMVGetReservationEleveFromDateWithID")});
    c->SandwichMenuClick();
    c->SandwichClick(sandwich.id);
    c->SupplementClick(crudites.id);
    c->SandwichDayClick(DayIndex(*c, TPageTerminal::Sandwich, vendredi));
    ASSERT_TRUE(c->ConfirmSandwichClick()) << c->Message().toStdString();
    const QString set = QStringLiteral("LMVSetReservationEleve ");
    // The order is checked here: the sandwich, then its supplement as a call of its own, then the
    // new balance once at the end.
    EXPECT_EQ(Appels(), (QStringList{set + QString::number(sandwich.id), set + QString::number(crudites.id),
                                     QStringLiteral("LMVPutSoldeRepas")}));
    // A meal of the same day, reserved at the office.
    ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                           "DATE_REPAS, COUT, FLG_RESERVATION, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES "
                           "(880030, %1, 0, %2, '2025-01-17 00:00:00', 3.5, 1, 0, %3)")
                .arg(eleveId)
                .arg(repas.id)
                .arg(kYear));
    // Makes the controller read the office's meal, so that the cancellation covers it too.
    ASSERT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    // Drops the scan's own call, which would otherwise be mixed with those of the cancellation.
    Appels();

    c->OrdersMenuClick();
    int ligne = -1;
    for (int k = 0; k < c->Commandes().size(); ++k)
        if (c->Commandes()[k].Jour == vendredi.ToDate())
            ligne = k;
    ASSERT_GE(ligne, 0);
    ASSERT_TRUE(c->CancelOrderClick(c->Commandes()[ligne].RepasId)) << c->Message().toStdString();
    const QString del = QStringLiteral("LMVDeleteReservationEleve ");
    QStringList appels = Appels();
    // Both lists are sorted because the order in which the rows leave the platform is not part of
    // what is checked.
    std::sort(appels.begin(), appels.end());
    // Two rows give three deletions, the supplement being deleted by its own call, and the balance
    // is sent once for the whole day.
    QStringList attendu{del + QString::number(sandwich.id), del + QString::number(crudites.id),
                        del + QString::number(repas.id), QStringLiteral("LMVPutSoldeRepas")};
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(appels, attendu);
    EXPECT_TRUE(Reserves(vendredi).isEmpty());
}

// REPAS_LMV 3: a scan without internet shows the lost-internet overlay and
// reads nobody; the check's next success brings the scan page back.
// REPAS_LMV 1: only the pupils the platform covers are refused.
TEST_F(ControleurTerminalLmvTest, WithoutInternetTheScanIsRefusedUntilItComesBack)
{
    bool enLigne = false;
    auto c = Terminal();
    // The check captures the flag by reference, so changing enLigne is enough to cut or restore
    // the connection for this controller.
    c->SetInternetCheck([&enLigne] { return enLigne; });
    EXPECT_EQ(c->Identify(matricule), TIssueIdentification::SansInternet);
    EXPECT_TRUE(c->InternetIsLost());
    // The refusal must leave no pupil loaded.
    EXPECT_EQ(c->Eleve(), nullptr);
    // While the overlay is shown an inactivity tick does not end the session; the way out is the
    // return of the connection.
    EXPECT_FALSE(c->InactivityTick());
    enLigne = true;
    // Called by hand in place of the periodic check, once the flag says the connection is back.
    c->InternetRestored();
    EXPECT_FALSE(c->InternetIsLost());
    EXPECT_EQ(c->Page(), TPageTerminal::Scan);
    EXPECT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);

    // Only the fundamental level is on the platform: the secondary pupil
    // reserves offline, the primary one is refused.
    GlobalParams.REPAS_LMV = 1;
    enLigne = false;
    // Still without internet, but this pupil is not covered by the platform at this setting, so he
    // can go on.
    EXPECT_EQ(c->Identify(matricule), TIssueIdentification::Eleve);
    auto ecole = LoadYear();
    // A primary pupil, whom the platform does cover, scanned with the connection still cut.
    const TEleve *primaire = PupilOfClass(*ecole, 'P');
    ASSERT_TRUE(primaire);
    EXPECT_EQ(c->Identify(primaire->GetMatricule()), TIssueIdentification::SansInternet);
    EXPECT_EQ(c->Message(), QStringLiteral("Aucune connexion internet. Vous ne pouvez pas réserver."));
    EXPECT_EQ(c->Page(), TPageTerminal::Scan);
}

} // namespace
