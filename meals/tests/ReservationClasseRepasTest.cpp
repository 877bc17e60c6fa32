/*
 * Checks what a click in a class's meal reservation window does to the stored meals, for pupils
 * and for staff. The fixture prepares the settings and meal types in the database, loads a school
 * and one day of meals from it, and hands both to a context by raw pointer. A case then clicks
 * through that context and reads the rows back, comparing meal types, costs, supplements and log
 * counts. Whatever a case changes by SQL counts only after the school and the day are loaded
 * again. Other cases cover the choice of the day, the balance rule, the refusal messages and the
 * deletions sent to the platform.
 */
#include "meals/ReservationClasseRepas.h"

#include "core/tests/comm/FakeComm.h"
#include "meals/Class_RepasServices.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Personnel.h"

namespace {

// Settings are global, so the constructor writes each one the cases depend on before anything is
// loaded. A case may then change a setting for itself.
class ReservationClasse : public RepasAnneeDb
{
protected:
    ReservationClasse()
    {
        GlobalParams.REP_MULRES = false;
        GlobalParams.REPA_MERCR = false;
        GlobalParams.REP_PRIMJ2 = false;
        GlobalParams.R_IF_PAYAN = false;
        GlobalParams.R_IS_PAYAN = false;
        // Overdrafts allowed unless a case says otherwise.
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.REPA_LIMIF = -1000;
        // Day zero of TDateTime is 30 December 1899, so these values hold a time of day alone:
        // 9:00 for secondary pupils and 11:00 for primary ones.
        GlobalParams.REPA_HEURE = TDateTime::EncodeDateTime(1899, 12, 30, 9, 0, 0);
        GlobalParams.REPA_HEURF = TDateTime::EncodeDateTime(1899, 12, 30, 11, 0, 0);
        // Every type open to everyone.
        Exec(QStringLiteral("UPDATE REPAS_TYPE SET FLG_INTERNE = 1, FLG_EXTERNE = 1, FLG_PERSONNEL = 1, "
                            "FLG_REPAS_CLASSE = 1"));
        // Only this type becomes a default supplement here; the pupil's sandwich below is expected
        // to bring it along in its first slot.
        Exec(QStringLiteral("UPDATE REPAS_TYPE SET FLG_DEFAUT_SUPPLEMENT = 1 WHERE REPAS_TYPE_ID = %1")
                 .arg(crudites.id));
        // Comes last because the school reads its meal types when it is loaded: opened before the
        // updates, it would keep the old flags.
        Ouvre();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // Loads the school and the day afresh and points the context at them. Pointers taken from the
    // earlier school, pupils and types alike, are dead afterwards and must be fetched again.
    void Ouvre(TDateTime jour = Day(2025, 1, 20))
    {
        // The ids are noted while the old school still exists, so that the same two pupils are
        // found in the new one. On the first call both pointers are null, the ids are 0 and a
        // pupil is picked by class.
        const int p = primaire ? primaire->ELEVE_ID : 0, s = secondaire ? secondaire->ELEVE_ID : 0;
        // The context lets go of the day before the day is destroyed, and the day goes before the
        // school it was opened with.
        contexte.Repas = nullptr;
        repasJour.reset();
        ecole = LoadYear();
        primaire = p ? ecole->GetEleveById(p) : PupilOfClass(*ecole, 'P');
        secondaire = s ? ecole->GetEleveById(s) : PupilOfClass(*ecole, '1');
        repasJour = std::make_unique<TRepasDateDuJour>(kYear, jour, false);
        contexte.Ecole = ecole.get();
        contexte.Repas = repasJour.get();
        contexte.ProfesseurId = 12;
        contexte.CodeUtilisateur = QStringLiteral("SECR");
        // The clock is a function so that a case can put a fixed hour in its place.
        contexte.Maintenant = [] { return Clock::Now(); };
    }

    // Dereferences the search result at once, so the type must exist in the loaded school. The
    // reference lasts until the next Ouvre.
    TTypeRepas &Type(const TypeFixture &f) { return *ecole->GetTypesRepas()->FindById(f.id); }

    // The last argument is passed on as it is. The clicks that cancel a sandwich give false; a
    // click with true on a meal this window has not read yet gets Relire.
    TIssueReservationRepas Clic(TEleve *e, const TypeFixture &t, bool vide = true)
    {
        return ClicReservationEleve(contexte, *e, Type(t), vide);
    }

    // Goes through Stored rather than the list held by repasJour, so a case checks what was
    // written and not what the window believes.
    QList<int> TypesDuJour(int eleveId) const
    {
        QList<int> types;
        for (const StoredMeal &m : Stored(false, eleveId, repasJour->Date))
            types << m.typeId;
        return types;
    }

    // Counts the whole log table, whoever the pupil is, so a case has to compare with a count
    // taken before its clicks.
    static int LogRows()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER"));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Members are destroyed in reverse order: the context with its raw pointers first, then the
    // day, then the school. Keep this order when adding one.
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TRepasDateDuJour> repasJour;
    TContexteReservationRepas contexte;
    // Both point into ecole, which owns them; Ouvre renews them with each load.
    TEleve *primaire = nullptr;
    TEleve *secondaire = nullptr;
};

// From a date to the day a reservation is for.
TEST_F(ReservationClasse, NextReservationDay)
{
    // The holiday is saved through a separate school, and the Ouvre that follows makes the
    // fixture's own school load it from the database.
    auto ecoleConges = LoadYear();
    {
        auto *c = new TConge;
        c->DATE_DEBUT = Day(2025, 1, 27); // a Monday
        c->LIBELLE = QStringLiteral("Journée pédagogique");
        TConges *conges = ecoleConges->GetConges();
        conges->Add(c);
        ASSERT_TRUE(conges->Save());
    }
    Ouvre();
    struct Case
    {
        const char *name;
        TDateTime jour, aujourdhui;
        bool mercredi, primj2;
        TDateTime attendu;
    };
    const TDateTime mardi = Day(2025, 1, 14);
    // Days are skipped one after the other until an open one is found. Tuesday 14 with the
    // next-day rule gives Wednesday 15, closed here, hence Thursday 16. Saturday 25 passes Sunday,
    // then the holiday on Monday 27, and ends on Tuesday 28.
    const Case cases[] = {
        {"a Saturday", Day(2025, 1, 18), mardi, false, false, Day(2025, 1, 20)},
        {"a Friday", Day(2025, 1, 17), mardi, false, false, Day(2025, 1, 17)},
        {"a Wednesday, closed", Day(2025, 1, 15), mardi, false, false, Day(2025, 1, 16)},
        {"a Wednesday, open", Day(2025, 1, 15), mardi, true, false, Day(2025, 1, 15)},
        {"today with the next-day rule", mardi, mardi, false, true, Day(2025, 1, 16)},
        {"another day with the next-day rule", Day(2025, 1, 16), mardi, false, true, Day(2025, 1, 16)},
        {"a weekend before a holiday", Day(2025, 1, 25), mardi, false, false, Day(2025, 1, 28)},
    };
    for (const Case &c : cases) {
        GlobalParams.REPA_MERCR = c.mercredi;
        GlobalParams.REP_PRIMJ2 = c.primj2;
        EXPECT_EQ(ProchainJourReservationRepas(*ecole, c.jour, c.aujourdhui), c.attendu) << c.name;
    }
}

// Who may reserve on his balance, and what his row costs.
TEST_F(ReservationClasse, BalanceRuleAndCost)
{
    const Currency trois = Cents(300);
    struct Case
    {
        const char *name;
        bool fondamental, interne, organisme, payantF, payantS;
        int soldeCentimes;
        bool refuse;
        Currency cout;
    };
    // A balance may come down to the limit but not below it: 300 - 300 = 0 passes, 200 - 300 =
    // -100 is refused. A boarder who is not charged costs nothing and passes even at -5000, while
    // an outside body lifts the refusal but leaves the cost at 300.
    const Case cases[] = {
        {"secondary short of money", false, false, false, false, false, 200, true, trois},
        {"secondary with enough", false, false, false, false, false, 300, false, trois},
        {"primary short of money", true, false, false, false, false, 200, true, trois},
        {"primary boarder, not charged", true, true, false, false, false, -5000, false, Currency()},
        {"primary boarder, charged", true, true, false, true, false, 200, true, trois},
        {"secondary boarder, charged", false, true, false, false, true, 200, true, trois},
        {"secondary boarder, primary charge only", false, true, false, true, false, 200, false, Currency()},
        {"an outside body pays", false, false, true, false, false, -5000, false, trois},
    };
    // Zero replaces the wide overdraft of the fixture, under which 200 against a price of 300
    // would pass.
    GlobalParams.REPA_LIMIT = 0;
    GlobalParams.REPA_LIMIF = 0;
    for (const Case &c : cases) {
        GlobalParams.R_IF_PAYAN = c.payantF;
        GlobalParams.R_IS_PAYAN = c.payantS;
        TEleve *e = c.fondamental ? primaire : secondaire;
        // The boarder code is changed in the database, so it needs the reload below. That reload
        // destroys the pupil behind e, which is why e is fetched a second time.
        Exec(QStringLiteral("UPDATE ETUDES SET CODE_INTEXT = '%1' WHERE ELEVE_ID = %2")
                 .arg(c.interne ? QLatin1Char('I') : QLatin1Char('E'))
                 .arg(e->ELEVE_ID));
        Ouvre();
        e = c.fondamental ? primaire : secondaire;
        // Set on the loaded object alone, hence after Ouvre: a reload would lose it, which also
        // keeps it from reaching the next case.
        e->FlgOrganisme = c.organisme;
        EXPECT_EQ(SoldeRefuseReservationRepas(*e, Cents(c.soldeCentimes), trois), c.refuse) << c.name;
        EXPECT_EQ(CoutReservationEleveRepas(*e, trois), c.cout) << c.name;
    }
}

// A pupil's clicks: a reservation made with this window's marks; another
// type replaces the day's meal, logged; the same type cancels it; a
// sandwich's cancelling takes the whole day; supplements go on and off the
// sandwich with their price.
TEST_F(ReservationClasse, APupilsClicks)
{
    contexte.ModeProfesseur = false;
    const int logAvant = LogRows();
    ASSERT_EQ(Clic(primaire, repas), TIssueReservationRepas::Fait);
    QList<StoredMeal> rows = Stored(false, primaire->ELEVE_ID, repasJour->Date);
    ASSERT_EQ(rows.size(), 1);
    {
        // Reads the row itself for the marks of the window: teacher 12 and user SECR are the
        // values Ouvre put in the context. The order and ticket numbers need only be positive.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(rows[0].id);
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("TYPE_RESERVATION")).AsInteger(), 3);
        EXPECT_EQ(q.FieldByName(QStringLiteral("PROF_ID")).AsInteger(), 12);
        EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("SECR"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("LIGNE_COMMANDE")).AsInteger(), 1);
        EXPECT_GT(q.FieldByName(QStringLiteral("NUMERO_COMMANDE")).AsInteger(), 0);
        EXPECT_GT(q.FieldByName(QStringLiteral("NUMERO_TICKET")).AsInteger(), 0);
        EXPECT_TRUE(rows[0].reservation);
        EXPECT_EQ(rows[0].cout, repas.montant);
    }
    // One text per type asked for, in the order given: the name where the meal is reserved, an
    // empty text elsewhere.
    EXPECT_EQ(CellulesReservationRepas(contexte, primaire->ELEVE_ID, false, {&Type(repas), &Type(sandwich)}),
              (QStringList{QStringLiteral("Repas chaud"), QString()}));

    // A sandwich instead: the hot meal goes, logged; the default supplement comes.
    ASSERT_EQ(Clic(primaire, sandwich), TIssueReservationRepas::Fait);
    EXPECT_EQ(TypesDuJour(primaire->ELEVE_ID), QList<int>{sandwich.id});
    EXPECT_EQ(LogRows(), logAvant + 1);
    rows = Stored(false, primaire->ELEVE_ID, repasJour->Date);
    // The default supplement takes the first slot and adds nothing to the price; the sauce below
    // goes to the second slot and does add its own.
    EXPECT_EQ(rows[0].supplements[0], crudites.id);
    EXPECT_EQ(rows[0].cout, sandwich.montant);

    // The sauce on and off, priced both ways.
    ASSERT_EQ(Clic(primaire, sauce), TIssueReservationRepas::Fait);
    rows = Stored(false, primaire->ELEVE_ID, repasJour->Date);
    EXPECT_EQ(rows[0].supplements[1], sauce.id);
    EXPECT_EQ(rows[0].cout, sandwich.montant + sauce.montant);
    // This click also passes the default true and still takes the sauce off, so a supplement is
    // switched by what the row holds.
    ASSERT_EQ(Clic(primaire, sauce), TIssueReservationRepas::Fait);
    rows = Stored(false, primaire->ELEVE_ID, repasJour->Date);
    EXPECT_EQ(rows[0].supplements[1], 0);
    EXPECT_EQ(rows[0].cout, sandwich.montant);

    // With several meals a day allowed, a hot meal joins the sandwich; the
    // sandwich's cancelling takes both.
    GlobalParams.REP_MULRES = true;
    // The same sort of click replaced the day's meal earlier; with REP_MULRES on, it adds a second
    // row and logs nothing.
    ASSERT_EQ(Clic(primaire, repas), TIssueReservationRepas::Fait);
    EXPECT_EQ(TypesDuJour(primaire->ELEVE_ID).size(), 2);
    ASSERT_EQ(Clic(primaire, sandwich, false), TIssueReservationRepas::Fait);
    EXPECT_TRUE(TypesDuJour(primaire->ELEVE_ID).isEmpty());
    // One log row from the first replacement and two from this cancelling make three; switching
    // the sauce leaves no trace here.
    EXPECT_EQ(LogRows(), logAvant + 3);
}

// Refusals: each with its message, nothing written.
TEST_F(ReservationClasse, RefusalsWriteNothing)
{
    struct Case
    {
        const char *name;
        // Kept as a function so that the click happens inside the loop, once the context is reset
        // and the message responder is in place.
        std::function<TIssueReservationRepas()> clic;
        MessageKind kind;
        QString message;
    };
    GlobalParams.REPA_LIMIT = 0;
    // Closed to boarders and day pupils alike, the sandwich keeps its staff flag from the
    // constructor and so becomes a staff-only type.
    Exec(QStringLiteral("UPDATE REPAS_TYPE SET FLG_INTERNE = 0, FLG_EXTERNE = 0 WHERE REPAS_TYPE_ID = %1")
             .arg(sandwich.id));
    Ouvre();
    const Case cases[] = {
        {"after the deadline, in a teacher's hands",
         [&] {
             contexte.ModeProfesseur = true;
             // Half past nine is beyond the 9:00 limit of secondary pupils. The meal is for 20
             // January, five days later, so it is the hour that refuses.
             contexte.Maintenant = [] { return TDateTime::EncodeDateTime(2025, 1, 15, 9, 30, 0); };
             return Clic(secondaire, repas);
         },
         MessageKind::Warning, QStringLiteral("L'heure de réservation est dépassée.")},
        {"a staff-only type", [&] { return Clic(primaire, sandwich); }, MessageKind::Warning,
         QStringLiteral("Ce choix est réservé au membre du personnel.")},
        {"a supplement without sandwich", [&] { return Clic(primaire, sauce); }, MessageKind::Information,
         QStringLiteral("Ce supplément nécessite le choix d'un sandwich")},
        {"a secondary pupil short of money", [&] { return Clic(secondaire, repas); }, MessageKind::Warning,
         QStringLiteral("Le solde du compte repas est insuffisant.")},
    };
    const int avant = CountRows();
    for (const Case &c : cases) {
        // The first case changes the mode and the clock, so both are put back before each click;
        // otherwise later cases could meet the deadline message instead of their own.
        contexte.ModeProfesseur = false;
        contexte.Maintenant = [] { return Clock::Now(); };
        ScriptedMessageResponder vues({MessageAnswer::Ok});
        EXPECT_EQ(c.clic(), TIssueReservationRepas::Refuse) << c.name;
        // An ASSERT, because the checks below read the first message and there must be one.
        ASSERT_EQ(vues.Shown().size(), 1) << c.name;
        EXPECT_EQ(vues.Shown()[0].kind, c.kind) << c.name;
        EXPECT_EQ(vues.Shown()[0].text, c.message) << c.name;
        EXPECT_EQ(CountRows(), avant) << c.name;
    }
    // Before the primary deadline (11:00) a primary pupil still may.
    contexte.ModeProfesseur = true;
    // At 10:30 a secondary pupil would be late, but the primary limit is 11:00. The overdraft set
    // below keeps the balance from refusing in its place.
    contexte.Maintenant = [] { return TDateTime::EncodeDateTime(2025, 1, 15, 10, 30, 0); };
    GlobalParams.REPA_LIMIF = -1000;
    EXPECT_EQ(Clic(primaire, repas), TIssueReservationRepas::Fait);
}

// A meal stored by another workstation since the day was read: the window
// reads it again instead of acting.
TEST_F(ReservationClasse, ALaggingDisplayIsReadAgain)
{
    // A second object on the same year and date plays the other workstation: its Save reaches the
    // database while repasJour still holds the day as first read.
    TRepasDateDuJour autre(kYear, repasJour->Date, false);
    auto *r = new TRepasEleve;
    r->ELEVE_ID = primaire->ELEVE_ID;
    r->REPAS_TYPE_ID = repas.id;
    r->DATE_REPAS = repasJour->Date;
    autre.Add(r);
    ASSERT_TRUE(autre.Save());
    EXPECT_EQ(Clic(primaire, repas), TIssueReservationRepas::Relire);
    // Still a single meal: the click neither cancelled the other workstation's row nor added a
    // second one.
    EXPECT_EQ(TypesDuJour(primaire->ELEVE_ID), QList<int>{repas.id});
}

// Staff: priced by his tariff, never refused when he eats for free, and
// the supplement in the sandwich's first slot.
TEST_F(ReservationClasse, StaffClicks)
{
    GlobalParams.REPA_LIMIT = 0;
    GlobalParams.FLG_TARIF = true;
    TPersonnel *membre = nullptr;
    TPersonnels *personnels = ecole->GetPersonnels();
    // Stops at the first member who is neither the archived one nor the direct purchase one.
    for (int i = 0; i < personnels->Count() && !membre; ++i)
        if (TPersonnel *p = personnels->GetItem(i);
            p->Id != school.archivedStaffId && p->Id != school.directPurchaseStaffId)
            membre = p;
    ASSERT_TRUE(membre);
    membre->TypeTarif = 2;
    membre->RepasGratuit = false;
    {
        ScriptedMessageResponder vues({MessageAnswer::Ok});
        EXPECT_EQ(ClicReservationPersonnel(contexte, *membre, Type(repas)), TIssueReservationRepas::Refuse);
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Le solde du compte repas est insuffisant."));
    }
    // The limit is still 0, as for the refusal just above; eating for free makes the price zero,
    // so nothing is left to refuse.
    membre->RepasGratuit = true;
    ASSERT_EQ(ClicReservationPersonnel(contexte, *membre, Type(sandwich)), TIssueReservationRepas::Fait);
    QList<StoredMeal> rows = Stored(true, membre->Id, repasJour->Date);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].cout.IsZero());
    ASSERT_EQ(ClicReservationPersonnel(contexte, *membre, Type(sauce)), TIssueReservationRepas::Fait);
    rows = Stored(true, membre->Id, repasJour->Date);
    EXPECT_EQ(rows[0].supplements[0], sauce.id);
    // With the sauce on the sandwich's row, the text is expected in the sauce's cell and the
    // sandwich's own cell stays empty.
    EXPECT_EQ(CellulesReservationRepas(contexte, membre->Id, true, {&Type(sandwich), &Type(sauce)}),
              (QStringList{QString(), QStringLiteral("Sauce")}));

    membre->RepasGratuit = false;
    // Lowered before the click because the member pays again, and a limit of 0 refused him above.
    GlobalParams.REPA_LIMIT = -1000;
    ASSERT_EQ(ClicReservationPersonnel(contexte, *membre, Type(repas)), TIssueReservationRepas::Fait);
    rows = Stored(true, membre->Id, repasJour->Date);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    // With FLG_TARIF on, the tariff type picks the price: type 2 gives tarif[6], type 1 gives
    // tarif[4]. With it off, the type's plain amount applies whatever the member's tariff.
    EXPECT_EQ(rows[0].cout, repas.tarif[6]);
    EXPECT_EQ(PrixReservationPersonnelRepas(*membre, Type(repas)), repas.tarif[6]);
    membre->TypeTarif = 1;
    EXPECT_EQ(PrixReservationPersonnelRepas(*membre, Type(repas)), repas.tarif[4]);
    GlobalParams.FLG_TARIF = false;
    EXPECT_EQ(PrixReservationPersonnelRepas(*membre, Type(repas)), repas.montant);
}

// Every meal a replacement or a sandwich's cancelling deletes leaves the
// platform too, so that the next import does not bring it back.
TEST_F(ReservationClasse, DeletedReservationsLeaveThePlatform)
{
    FakeCommFolder fake;
    fake.Use();
    GlobalParams.REPAS_LMV = 3;
    GlobalParams.REP_MULRES = true;
    GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
    GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
    // The exchange borrows the current school and the context borrows this local exchange. Calling
    // Ouvre after this line would leave the exchange with a destroyed school.
    TEchangeRepasLmv echange(TPolitiqueLmv::ReservationProfesseur, ecole.get(), [](const QString &) {});
    contexte.Plateforme = &echange;
    ASSERT_EQ(Clic(primaire, sandwich), TIssueReservationRepas::Fait);
    ASSERT_EQ(Clic(primaire, repas), TIssueReservationRepas::Fait);
    // Drops the calls recorded for the two reservations, so that the count below sees the
    // cancelling alone.
    fake.TakeCalls();
    ASSERT_EQ(Clic(primaire, sandwich, false), TIssueReservationRepas::Fait);
    int suppressions = 0;
    for (const FakeCall &c : fake.TakeCalls())
        suppressions += c.call == QLatin1String("LMVDeleteReservationEleve");
    // One deletion for the sandwich and one for the hot meal that REP_MULRES let stand beside it.
    EXPECT_EQ(suppressions, 2);
    EXPECT_TRUE(TypesDuJour(primaire->ELEVE_ID).isEmpty());
}

} // namespace
