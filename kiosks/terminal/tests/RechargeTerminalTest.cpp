// The top-up on the scripted driver over the small demo school: a credit for
// a pupil and a staff member, nothing for zero or nonsense, "Retour" while
// notes are taken, a driver message while polling, a database failure after
// the amount was read (credited once at the next start) and a driver that is
// missing or lacks a function.

#include "kiosks/terminal/RechargeTerminal.h"

#include "meals/Class_RepasPaiements.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/SqlDialect.h"
#include "platform/TerminalPaiement.h"
#include "platform/TerminalPaiementAbi.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Process-wide environment variables, so the fixture clears them both before and after a test. A
// script left set by one test would otherwise drive the simulated terminal of the next.
const char *const kRechVariables[] = {"QUIO_PAYSIM_REQUEST", "QUIO_PAYSIM_STATES", "QUIO_PAYSIM_MESSAGES",
                                      "QUIO_PAYSIM_AMOUNT"};

// What the window was told, in order.
class RechEcran final : public TEcranRecharge
{
public:
    void TitleChanged(const QString &text) override { titres << text; }
    void NotesChanged(int shown) override { billets << shown; }
    void DriverMessage(const QString &text) override
    {
        // Blank texts are not recorded, which lets a test compare the list with just the sentences
        // a person would read.
        if (!text.isEmpty())
            messages << text;
    }
    void PollingChanged(bool on) override { minuterie = on; }
    void BalanceChanged() override { ++soldes; }
    void ShowMainMenu() override { ++menus; }

    QStringList titres;
    QList<int> billets;
    QStringList messages;
    bool minuterie = false;
    int soldes = 0;
    int menus = 0;
};

struct RechPaiement
{
    int eleveId = 0, personnelId = 0, type = 0;
    Currency montant;
    QString reference;
    TDateTime date;
};

// Inserts into REPAS_PAIEMENT fail while it lives.
class RechPanne
{
public:
    // PostgreSQL needs a separate function for its trigger, created first, while the other dialect
    // carries the body inside the trigger. There the first statement is an empty string, which
    // Exec() skips.
    RechPanne()
    {
        Exec(Pg() ? QStringLiteral("CREATE OR REPLACE FUNCTION recharge_panne() RETURNS trigger AS $$ BEGIN "
                                   "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql")
                  : QString());
        Exec(Pg() ? QStringLiteral(
                        "CREATE TRIGGER recharge_panne BEFORE INSERT ON REPAS_PAIEMENT FOR EACH ROW "
                        "EXECUTE FUNCTION recharge_panne()")
                  : QStringLiteral("CREATE TRIGGER recharge_panne BEFORE INSERT ON REPAS_PAIEMENT BEGIN "
                                   "SELECT RAISE(ABORT, 'panne'); END"));
    }
    ~RechPanne()
    {
        // Only the trigger has to go for inserts to work again. The PostgreSQL function stays
        // behind, and CREATE OR REPLACE accepts it the next time. PostgreSQL also wants the table
        // named in the DROP.
        Exec(Pg() ? QStringLiteral("DROP TRIGGER recharge_panne ON REPAS_PAIEMENT")
                  : QStringLiteral("DROP TRIGGER recharge_panne"));
    }
    // A copy would drop the same trigger a second time when it is destroyed, and that statement
    // would fail.
    RechPanne(const RechPanne &) = delete;
    RechPanne &operator=(const RechPanne &) = delete;

private:
    static bool Pg() { return DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL; }
    static void Exec(const QString &sql)
    {
        if (sql.isEmpty())
            return;
        QSqlQuery q(DataModule1->DBItm->Connection());
        // A refused statement marks the test as failed without throwing, so this can also run from
        // the destructor.
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
};

// Gives a test its own temporary folder for the driver's log and the pending notes, a loaded
// school year, one pupil and one staff member. The environment and the driver's path are set here,
// before Terminal() loads the driver; a test then scripts its own states and amounts before the
// calls that read them.
class RechargeTerminal : public RepasAnneeDb
{
protected:
    RechargeTerminal()
    {
        folder = dir.path();
        qputenv("QUIO_PAYSIM_LOG", (folder + QStringLiteral("/pilote.log")).toLocal8Bit());
        for (const char *v : kRechVariables)
            qunsetenv(v);
        SetTerminalPaiementPathForTests(QStringLiteral(PAYMENTSIM_PATH));
        ecole = LoadYear();
        // Keeps the first pupil who has not left the school; the !eleveId test stops later ones
        // from replacing it. With none found the id stays 0, which the first test checks with an
        // ASSERT.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && !eleveId)
                eleveId = id;
        }
        // value(0) gives 0 for an empty list, where at(0) would be out of range.
        personnelId = school.staffIds.value(0);
    }
    ~RechargeTerminal() override
    {
        // The path override is global like the variables, so it is undone here for the tests that
        // follow.
        SetTerminalPaiementPathForTests(QString());
        for (const char *v : kRechVariables)
            qunsetenv(v);
        qunsetenv("QUIO_PAYSIM_LOG");
    }

    // The trace is connected before the driver is loaded, so what loading reports is kept too.
    // Terminals built in one test share the same school year and the same ecran, whose counters
    // and lists therefore add up over the cases of a loop.
    std::unique_ptr<TRechargeTerminal> Terminal()
    {
        auto r = std::make_unique<TRechargeTerminal>(*ecole, folder, &ecran);
        r->SetTrace([this](const QString &t) { trace << t; });
        r->LoadPaymentTerminal();
        return r;
    }

    // Ticks until the polling stops (at most `max`); the ticks made.
    static int Poll(TRechargeTerminal &r, int max = 20)
    {
        // The cap ends the loop when the scripted state never reaches its end. The caller then
        // sees 20 instead of a test that hangs.
        int n = 0;
        while (r.Polling() && n < max) {
            r.TimerBornePaiementTimer();
            ++n;
        }
        return n;
    }

    // The driver's calls, "name;arguments".
    QStringList Calls() const
    {
        QFile log(folder + QStringLiteral("/pilote.log"));
        // A log that cannot be opened counts as no calls, because a driver that was never called
        // may not have created it.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList CallNames() const
    {
        QStringList names;
        // Keeps the part before the first semicolon: "ActiveDemandeArgent;500" becomes
        // "ActiveDemandeArgent".
        for (const QString &c : Calls())
            names << c.section(u';', 0, 0);
        return names;
    }

    // Reads the table with its own query instead of asking the school year in memory, so a test
    // sees what really reached the database. The order by id is what lets callers take last() as
    // the newest top-up.
    static QList<RechPaiement> TopUps()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT, MONTANT, REFERENCE_RECHARGE, "
                           "DATE_PAIEMENT FROM REPAS_PAIEMENT WHERE TYPE_PAIEMENT = :iType "
                           "ORDER BY REPAS_PAIEMENT_ID"));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementRepasBorne);
        q.Open();
        QList<RechPaiement> rows;
        // Fields are read by position, so the SELECT list, this initializer and the members of
        // RechPaiement must keep the same order.
        for (; !q.Eof(); q.Next())
            rows << RechPaiement{q.Fields(0).AsInteger(),  q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                                 q.Fields(3).AsCurrency(), q.Fields(4).AsString(),  q.Fields(5).AsDateTime()};
        return rows;
    }

    // Lists whatever is in the folder, including notes that were renamed when set aside. Sorting
    // by name makes at(0) predictable.
    QStringList PendingFiles() const
    {
        return QDir(TRechargeTerminal::PendingFolder(folder)).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TEcole> ecole;
    RechEcran ecran;
    QStringList trace; // the action trace's lines
    int eleveId = 0;
    int personnelId = 0;
};

// The three cases run in one database, so rows and balances accumulate: the table holds 1, 2, then
// 3 top-ups. The titles drop trailing zeros, 1250 cents giving "12,5" and 500 giving "5", while
// 1005 keeps "10,05".
TEST_F(RechargeTerminal, CreditsTheAmountTakenToThePersonWhoAsked)
{
    ASSERT_NE(eleveId, 0);
    ASSERT_NE(personnelId, 0);
    struct Cas
    {
        bool staff;
        const char *cents;
        Currency montant;
        const char *titre;
    };
    const Cas cas[] = {
        {false, "1250", Cents(1250), "Votre compte a été crédité de 12,5 euros."},
        {true, "500", Cents(500), "Votre compte a été crédité de 5 euros."},
        {false, "1005", Cents(1005), "Votre compte a été crédité de 10,05 euros."},
    };
    int rows = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.cents);
        qputenv("QUIO_PAYSIM_AMOUNT", c.cents);
        // The log would otherwise still start with the previous case's calls, and the checks on
        // Calls().value(0) and on the full list would read those.
        QFile::remove(folder + QStringLiteral("/pilote.log"));
        const TEleve *eleve = ecole->GetEleveById(eleveId);
        // Taken before the top-up because the pupil's balance already holds the earlier cases'
        // credits; only the difference is compared.
        const Currency avant = eleve->GetSoldeRepas();
        auto r = Terminal();
        // One of the two ids is 0, and that choice decides whose account is credited. The stored
        // row is checked for the same pattern below.
        ASSERT_TRUE(r->ShowTopUpPage(c.staff ? 0 : eleveId, c.staff ? personnelId : 0));
        EXPECT_EQ(r->Title(), QStringLiteral("Veuillez insérer un billet dans la borne :"));
        EXPECT_EQ(r->Warning(), QStringLiteral("ATTENTION : La machine ne rend pas la monnaie ! "));
        EXPECT_TRUE(ecran.minuterie);
        // Two polls still running, the third over.
        EXPECT_EQ(Poll(*r), 3);
        EXPECT_FALSE(ecran.minuterie);
        EXPECT_EQ(r->Etat(), TEtatRecharge::Termine);
        EXPECT_EQ(r->Title().toStdString(), c.titre) << trace.join(u'|').toStdString();
        EXPECT_TRUE(r->Warning().isEmpty());
        // The amount is read once, after the state that ends the payment. No unlock appears yet,
        // since that belongs to leaving the page.
        EXPECT_EQ(CallNames(), (QStringList{"VerrouilleTerminal", "ActiveDemandeArgent", "GetPaymentState",
                                            "GetPaymentState", "GetPaymentState", "GetAmountDebited"}));
        EXPECT_EQ(Calls().value(0), QStringLiteral("VerrouilleTerminal;127.0.0.1"));
        EXPECT_EQ(Calls().value(1), QStringLiteral("ActiveDemandeArgent;500"));

        const QList<RechPaiement> p = TopUps();
        ASSERT_EQ(p.size(), ++rows);
        EXPECT_EQ(p.last().eleveId, c.staff ? 0 : eleveId);
        EXPECT_EQ(p.last().personnelId, c.staff ? personnelId : 0);
        // TopUps() already filters on kPaiementRepasBorne; the literal 4 pins the number stored in
        // the database, so changing the constant would fail here.
        EXPECT_EQ(p.last().type, 4);
        EXPECT_EQ(p.last().montant, c.montant);
        EXPECT_FALSE(p.last().reference.isEmpty());
        // The note written for a possible retry must be gone once the row is stored, or the next
        // start would have it to process again.
        EXPECT_TRUE(PendingFiles().isEmpty());
        // The pupil's balance in memory follows without reloading the year: up by 12,50 in the
        // first case, unchanged when the staff member paid.
        EXPECT_EQ(eleve->GetSoldeRepas() - avant, c.staff ? Currency() : c.montant);

        r->LeaveTopUpPage();
        EXPECT_EQ(CallNames().count(QStringLiteral("DeverrouilleTerminal")), 1);
        EXPECT_EQ(r->Title(), QStringLiteral("Sélectionnez votre choix ci-dessous"));
        EXPECT_EQ(r->Etat(), TEtatRecharge::Inactif);
    }
    // Two references never alike: the second would be refused by the index.
    EXPECT_NE(TopUps().at(0).reference, TopUps().at(1).reference);
    // The same ecran served all three terminals, so at least one balance notice per credit adds up
    // to three.
    EXPECT_GE(ecran.soldes, 3);
}

TEST_F(RechargeTerminal, NothingIsCreditedForZeroANegativeOrAnAbsurdAmount)
{
    struct Cas
    {
        const char *cents;
        const char *titre;
    };
    // Zero and a negative amount both end as a credit of 0 euros. The absurd one gets its own
    // sentence, which quotes the driver's raw figure in cents so that the office can look into it.
    const Cas cas[] = {
        {"0", "Votre compte a été crédité de 0 euros."},
        {"-300", "Votre compte a été crédité de 0 euros."},
        {"99999999",
         "Le terminal de paiement a indiqué un montant invalide (99999999 centimes) : rien n'a été "
         "crédité. Veuillez contacter la direction."},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.cents);
        qputenv("QUIO_PAYSIM_AMOUNT", c.cents);
        // The script starts with the end state, so a single poll finishes the payment and the
        // amount is read at once.
        qputenv("QUIO_PAYSIM_STATES", QUIO_TERMINAL_PAIEMENT_FINI);
        auto r = Terminal();
        ASSERT_TRUE(r->ShowTopUpPage(eleveId, 0));
        EXPECT_EQ(Poll(*r), 1);
        EXPECT_EQ(r->Title(), QString::fromUtf8(c.titre));
        EXPECT_TRUE(TopUps().isEmpty());
        EXPECT_TRUE(PendingFiles().isEmpty());
    }
    // No balance notice came from the three cases together, since no account changed.
    EXPECT_EQ(ecran.soldes, 0);
}

TEST_F(RechargeTerminal, ARequestTheDriverDidNotStartPollsNothingAndReturnStillUnlocks)
{
    qputenv("QUIO_PAYSIM_REQUEST", "");
    auto r = Terminal();
    ASSERT_TRUE(r->ShowTopUpPage(eleveId, 0));
    // Opening the page succeeded and the terminal is locked, but without a running request there
    // is nothing to poll. The lock is why leaving must still call the driver.
    EXPECT_EQ(r->Etat(), TEtatRecharge::Verrouille);
    EXPECT_FALSE(r->Polling());
    // A tick outside polling must not reach the driver: the call list below holds no
    // GetPaymentState.
    r->TimerBornePaiementTimer();
    r->LeaveTopUpPage();
    EXPECT_EQ(CallNames(),
              (QStringList{"VerrouilleTerminal", "ActiveDemandeArgent", "DeverrouilleTerminal"}));
    EXPECT_EQ(ecran.menus, 1);
    EXPECT_TRUE(TopUps().isEmpty());
}

TEST_F(RechargeTerminal, ReturnWhileNotesAreTakenCreditsThemBeforeUnlocking)
{
    qputenv("QUIO_PAYSIM_STATES", "Paiement en cours");
    struct Cas
    {
        const char *cents;
        // The total in the table after the case, not the rows it adds. The second case credits
        // nothing, so the count stays at 1.
        int rows;
        const char *titre;
    };
    // After a credit the page keeps telling the amount even though it was left; with nothing
    // inserted it goes straight back to the menu's title.
    const Cas cas[] = {
        {"2000", 1, "Votre compte a été crédité de 20 euros."},
        {"0", 1, "Sélectionnez votre choix ci-dessous"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.cents);
        qputenv("QUIO_PAYSIM_AMOUNT", c.cents);
        QFile::remove(folder + QStringLiteral("/pilote.log"));
        auto r = Terminal();
        ASSERT_TRUE(r->ShowTopUpPage(eleveId, 0));
        r->TimerBornePaiementTimer();
        r->TimerBornePaiementTimer();
        ASSERT_TRUE(r->Polling());
        r->LeaveTopUpPage();
        EXPECT_FALSE(r->Polling());
        EXPECT_FALSE(ecran.minuterie);
        // The first four calls are the lock, the request and two polls. What follows must read the
        // amount before unlocking, otherwise notes already taken would be released without a
        // credit.
        EXPECT_EQ(CallNames().mid(4), (QStringList{"GetAmountDebited", "DeverrouilleTerminal"}));
        EXPECT_EQ(TopUps().size(), c.rows);
        EXPECT_EQ(r->Title(), QString::fromUtf8(c.titre));
        // A tick that was already queued does nothing once the page is left.
        r->TimerBornePaiementTimer();
        EXPECT_EQ(CallNames().size(), 6);
    }
    EXPECT_EQ(TopUps().at(0).montant, Cents(2000));
}

TEST_F(RechargeTerminal, DriverMessagesShowOnThePageAndPollingGoesOn)
{
    // A state that is not exactly the end one, by case or a blank, runs on.
    qputenv("QUIO_PAYSIM_STATES",
            "Paiement en cours;no payment ongoing;No payment ongoing ;Paiement en cours;"
            "Paiement en cours;" QUIO_TERMINAL_PAIEMENT_FINI);
    qputenv("QUIO_PAYSIM_MESSAGES", ";Billet refusé, veuillez le réintroduire;;;Billet accepté");
    qputenv("QUIO_PAYSIM_AMOUNT", "1000");
    auto r = Terminal();
    ASSERT_TRUE(r->ShowTopUpPage(eleveId, 0));
    // Six states are scripted and only the last matches exactly. A comparison that ignored case
    // would stop at the second poll, one that trimmed blanks at the third.
    EXPECT_EQ(Poll(*r), 6);
    EXPECT_EQ(ecran.messages, (QStringList{QStringLiteral("Billet refusé, veuillez le réintroduire"),
                                           QStringLiteral("Billet accepté")}));
    EXPECT_EQ(r->LastDriverMessage(), QStringLiteral("Billet accepté"));
    // The notes come one by one, then all four go, then again; all four at
    // the end and none once the amount is shown.
    EXPECT_EQ(ecran.billets, (QList<int>{0, 1, 2, 3, 4, 0, 1, 4, 0}));
    EXPECT_EQ(TopUps().size(), 1);
    EXPECT_EQ(r->Title(), QStringLiteral("Votre compte a été crédité de 10 euros."));
}

TEST_F(RechargeTerminal, ADatabaseFailureAfterTheReadIsCreditedOnceAtTheNextStart)
{
    qputenv("QUIO_PAYSIM_STATES", QUIO_TERMINAL_PAIEMENT_FINI);
    qputenv("QUIO_PAYSIM_AMOUNT", "1500");
    // The note must carry this moment. The retry below runs 2.0 / 24.0 of a day later, that is two
    // hours, so a row dated by the retry would show up in the comparison.
    const TDateTime lecture = Clock::Now();
    {
        // Declared before the terminal, so the terminal is destroyed first and the trigger goes at
        // the end of the block. From there on inserts work again.
        RechPanne panne;
        auto r = Terminal();
        ASSERT_TRUE(r->ShowTopUpPage(eleveId, 0));
        Poll(*r);
        EXPECT_EQ(r->Title(),
                  QStringLiteral("Votre paiement de 15,00 € est noté sur cette borne mais n'a pas encore "
                                 "pu être crédité : il le sera dès que la base de données répondra."));
        // A retry while the database still refuses keeps the note.
        QString erreur;
        EXPECT_EQ(r->RetryPendingCredits(&erreur), 0);
        EXPECT_TRUE(erreur.contains(QStringLiteral("n'a pas encore pu être créditée")))
            << erreur.toStdString();
    }
    EXPECT_TRUE(TopUps().isEmpty());
    ASSERT_EQ(PendingFiles().size(), 1);
    const QString note = TRechargeTerminal::PendingFolder(folder) + u'/' + PendingFiles().at(0);
    // The note's bytes are kept so that the same file can be put back after the retry has removed
    // it.
    QFile copie(note);
    ASSERT_TRUE(copie.open(QIODevice::ReadOnly));
    const QByteArray contenu = copie.readAll();
    copie.close();
    // The collection the failed save used writes nothing more later.
    ecole->GetRepasPaiements()->Save();
    EXPECT_TRUE(TopUps().isEmpty());

    // The next start: a new terminal, the same year.
    Clock::SetFixed(lecture + 2.0 / 24.0);
    // A year loaded afresh knows only what the database holds, as after a restart; the objects
    // touched by the failed save play no part in the retry.
    auto suivant = LoadYear();
    QString erreur;
    EXPECT_EQ(RetryPendingTopUps(*suivant, folder, &erreur), 1);
    EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
    QList<RechPaiement> p = TopUps();
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].eleveId, eleveId);
    EXPECT_EQ(p[0].montant, Cents(1500));
    // The reference is the note's file name without ".txt". That link lets a retry recognise a
    // payment that is already stored.
    EXPECT_EQ(p[0].reference + QStringLiteral(".txt"), QFileInfo(note).fileName());
    // The moment the notes went in, not the moment of the retry.
    EXPECT_EQ(p[0].date.ToIsoText(), lecture.ToIsoText());
    EXPECT_TRUE(PendingFiles().isEmpty());

    // The note outlived its row (stopped between the commit and the removal):
    // it goes, nothing is booked again, and the index refuses a second row.
    QFile remis(note);
    ASSERT_TRUE(remis.open(QIODevice::WriteOnly));
    remis.write(contenu);
    remis.close();
    EXPECT_EQ(RetryPendingTopUps(*suivant, folder, &erreur), 0);
    EXPECT_EQ(TopUps().size(), 1);
    EXPECT_TRUE(PendingFiles().isEmpty());
    QSqlQuery q(DataModule1->DBItm->Connection());
    // Plain SQL goes around the retry's own check, so only the database can refuse here. The
    // failing trigger is already dropped, and the high id avoids a clash on the key, which leaves
    // the repeated reference as the reason.
    EXPECT_FALSE(
        q.exec(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, MONTANT, "
                              "TYPE_PAIEMENT, DATE_PAIEMENT, REFERENCE_RECHARGE) VALUES (999999, %1, 15, "
                              "4, '2025-01-15 10:00:00', '%2')")
                   .arg(eleveId)
                   .arg(p[0].reference)));
}

TEST_F(RechargeTerminal, AnUnreadableNoteIsSetAsideNotCredited)
{
    QDir().mkpath(TRechargeTerminal::PendingFolder(folder));
    QFile f(TRechargeTerminal::PendingFolder(folder) + QStringLiteral("/abc.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The amount is a word instead of a number, and the reference differs from the file's name.
    // Such a note must not turn into a credit of some guessed value.
    f.write("Reference=autre\nEleveId=1\nCentimes=douze\n");
    f.close();
    QString erreur;
    EXPECT_EQ(RetryPendingTopUps(*ecole, folder, &erreur), 0);
    EXPECT_EQ(erreur, QStringLiteral("Le fichier de recharge abc.txt est illisible : il a été mis de côté."));
    // The file is renamed, not deleted, so its content stays available to whoever has to settle
    // the payment.
    EXPECT_EQ(PendingFiles(), QStringList{QStringLiteral("abc.txt.illisible")});
    EXPECT_TRUE(TopUps().isEmpty());
}

TEST_F(RechargeTerminal, WithoutAUsableDriverTheTopUpIsRefusedAndNothingIsCalled)
{
    struct Cas
    {
        QString chemin;
        const char *titre;
    };
    const Cas cas[] = {
        {QStringLiteral(PAYMENTSIM_INCOMPLET_PATH), "Le terminal de paiement n'est pas disponible : son "
                                                    "pilote ne fournit pas la fonction GetAmountDebited. "
                                                    "Veuillez contacter la direction."},
        {folder + QStringLiteral("/libTerminalPaiement.so"),
         "Le terminal de paiement n'est pas disponible : le fichier libTerminalPaiement.so est manquant. "
         "Veuillez "
         "contacter la direction."},
        // A name alone would let the loader search: never taken.
        {QFileInfo(QStringLiteral(PAYMENTSIM_PATH)).fileName(),
         "Le terminal de paiement n'est pas disponible : le fichier libquio_paymentsim.so est manquant. "
         "Veuillez "
         "contacter la direction."},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.titre);
        SetTerminalPaiementPathForTests(c.chemin);
        // Hides the fixture's trace on purpose of scope: it starts empty for each case, so a
        // sentence found in it comes from this terminal. Terminal() would have filled the shared
        // one.
        QStringList trace;
        auto r = std::make_unique<TRechargeTerminal>(*ecole, folder, &ecran);
        r->SetTrace([&trace](const QString &t) { trace << t; });
        r->LoadPaymentTerminal();
        EXPECT_FALSE(r->DriverUsable());
        EXPECT_FALSE(r->ShowTopUpPage(eleveId, 0));
        EXPECT_EQ(r->Etat(), TEtatRecharge::Refuse);
        EXPECT_EQ(r->Title(), QString::fromUtf8(c.titre));
        r->TimerBornePaiementTimer();
        r->LeaveTopUpPage();
        // The incomplete driver lacks one function, yet none of its others is called either. No
        // lock was taken, so the tick and the return have nothing to undo.
        EXPECT_TRUE(Calls().isEmpty());
        EXPECT_TRUE(trace.contains(QString::fromUtf8(c.titre))) << trace.join(u'|').toStdString();
    }
    EXPECT_TRUE(TopUps().isEmpty());
}

} // namespace
