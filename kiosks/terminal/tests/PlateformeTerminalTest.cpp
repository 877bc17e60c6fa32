/*
 * Checks the kiosk's daily action log, the sentence counting a person's orders, the exchange of
 * meals with the Lumeval platform and the background internet check. Fixed dates make file names
 * and rows predictable, and a fake communication library returns scripted answers and records
 * calls, so the tests compare exact texts and call lists. The exchange tests take pupils from the
 * demo year, pass meal rows to the exchange, then look at the recorded calls, the stored rows and
 * the log. The internet checks start a probe and pump the event loop until its verdict arrives;
 * one test passes that verdict on to the exchange.
 */
#include "kiosks/terminal/PlateformeTerminal.h"
#include "kiosks/terminal/JournalActions.h"

#include "core/base/TextRoutines.h"
#include "core/tests/comm/FakeComm.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace {

// The file's text as the terminal wrote it, Windows-1252.
QString PlateformeTestLit(const QString &path)
{
    // Opened without QIODevice::Text, so the \r\n line ends stay in the text and the tests can
    // compare them exactly.
    QFile f(path);
    // An unreadable file gives a null string, so the comparison in the calling test fails instead
    // of the helper stopping the run.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString text;
    // The cast matters where char is signed: byte 0xE9 ("é") would otherwise arrive as -23 and not
    // as 233.
    for (const char b : f.readAll())
        text.append(Cp1252Char(static_cast<unsigned char>(b)));
    return text;
}

// Lets the queued answers of the checker arrive, up to a few seconds.
template <typename F> bool PlateformeTestAttend(F condition)
{
    // The condition is evaluated once more after the loop, even when it has just been true. It
    // must therefore stay true once reached, or keep its own latch if calling it has effects.
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 5000) {
        // The verdicts come through the event loop, so sleeping alone would never let them in;
        // both steps are needed in each turn.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return condition();
}

} // namespace

// ---- The action log.

class JournalActionsTest : public ::testing::Test
{
protected:
    JournalActionsTest() { Clock::SetFixed(TDateTime::EncodeDateTime(2019, 3, 5, 8, 7, 9)); }
    // The fixed time is shared by all users of Clock, so it is released here before another test
    // runs.
    ~JournalActionsTest() override { Clock::Reset(); }
    QTemporaryDir dir;
};

// The same journal object is kept across a change of day, which shows that the file is chosen at
// each write and not once at construction.
TEST_F(JournalActionsTest, OneFileADayInItsOwnFolder)
{
    // Day and month carry no leading zero in the file name, whereas the date inside a row does:
    // 5-3-2019.csv holds rows dated 05/03/2019.
    EXPECT_EQ(FormatLogDate(TDateTime::EncodeDate(2019, 3, 5)), QStringLiteral("5-3-2019"));
    EXPECT_EQ(FormatLogDate(TDateTime::EncodeDate(2024, 12, 31)), QStringLiteral("31-12-2024"));

    TJournalActions journal(true, dir.path());
    // Never beside the movement files, whose replay reads every d-m-yyyy.csv there.
    EXPECT_NE(QDir(journal.Folder()).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(journal.Folder().startsWith(dir.path()));

    // Three writes with the person unset, set and cleared. The first and last rows must start with
    // ";;", so ClearPerson has to empty both the matricule and the ID.
    ASSERT_TRUE(journal.LogAction(QStringLiteral("Appui sur le bouton terminé")));
    journal.SetPerson(QStringLiteral("2019-0042"), 42);
    ASSERT_TRUE(journal.LogAction(QStringLiteral("Scan de la carte")));
    journal.ClearPerson();
    ASSERT_TRUE(journal.LogAction(QStringLiteral("Appui sur le bouton \"retour\"")));

    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("5-3-2019.csv"))));
    const QString path = QDir(journal.Folder()).filePath(QStringLiteral("5-3-2019.csv"));
    EXPECT_EQ(journal.FilePath(Clock::Now()), path);
    // One header for three rows, with the blanks after some of its semicolons kept. The quotes
    // around "retour" are written as they are, neither doubled nor enclosed.
    EXPECT_EQ(PlateformeTestLit(path),
              QStringLiteral("Matricule de l'élève ou du personnel;ID de la personne; Date; Heure; Action\r\n"
                             ";;05/03/2019;08:07:09;Appui sur le bouton terminé\r\n"
                             "2019-0042;42;05/03/2019;08:07:09;Scan de la carte\r\n"
                             ";;05/03/2019;08:07:09;Appui sur le bouton \"retour\"\r\n"));
    // 8-bit text: "é" is one byte.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are searched because the decoded text would not show the encoding. In UTF-8
    // each accented letter would take two bytes and this sequence would be absent.
    EXPECT_TRUE(f.readAll().contains("l'\xe9l\xe8ve"));

    // The next day starts a file of its own, header first.
    Clock::SetFixed(TDateTime::EncodeDateTime(2019, 3, 6, 0, 0, 1));
    journal.SetPerson(QStringLiteral("P-7"), 7);
    ASSERT_TRUE(journal.LogAction(QStringLiteral("Scan de la carte")));
    EXPECT_EQ(PlateformeTestLit(QDir(journal.Folder()).filePath(QStringLiteral("6-3-2019.csv"))),
              QStringLiteral("Matricule de l'élève ou du personnel;ID de la personne; Date; Heure; Action\r\n"
                             "P-7;7;06/03/2019;00:00:01;Scan de la carte\r\n"));
}

// A disabled log answers true: having nothing to write is not a failure, so callers need not know
// whether the trace is on. Even the folder must not be created.
TEST_F(JournalActionsTest, TraceOffWritesNothing)
{
    TJournalActions journal(false, dir.path());
    journal.SetPerson(QStringLiteral("1"), 1);
    EXPECT_TRUE(journal.LogAction(QStringLiteral("Scan de la carte")));
    EXPECT_FALSE(QDir(journal.Folder()).exists());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A log that cannot be created says so in French, for the screen, and the
// next attempt tries again; nothing stops the terminal.
TEST_F(JournalActionsTest, CreationFailureIsToldNotThrown)
{
    // A file where the folder should be.
    QFile bloque(QDir(dir.path()).filePath(QStringLiteral("JournalActions")));
    // Opening for writing is enough to create the empty file, which then occupies the name the
    // journal needs for its folder.
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    TJournalActions journal(true, dir.path());
    QString erreur;
    EXPECT_FALSE(journal.LogAction(QStringLiteral("Scan de la carte"), &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral(
        "Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur est :")))
        << erreur.toStdString();
    // The fixed beginning checked above is 85 characters long, counting \r\n as two, so a longer
    // text proves that an error code follows it.
    EXPECT_GT(erreur.size(), 85);

    // The obstacle is removed but the journal object is the same, so success below means that the
    // earlier failure was not remembered.
    ASSERT_TRUE(QFile::remove(bloque.fileName()));
    erreur.clear();
    EXPECT_TRUE(journal.LogAction(QStringLiteral("Scan de la carte"), &erreur));
    EXPECT_TRUE(erreur.isEmpty());
    EXPECT_TRUE(QFile::exists(journal.FilePath(Clock::Now())));
}

// ---- The order count and the platform, on the demo year.

class PlateformeTerminalTest : public RepasAnneeDb
{
protected:
    PlateformeTerminalTest()
    {
        fake.Use();
        // Mode 3 lets both primary and secondary pupils through, so tests that do not set the mode
        // themselves can use either one.
        GlobalParams.REPAS_LMV = 3;
        GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
        GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
        ecole = LoadYear();
        // Either lookup may leave a null pointer, which is why the tests assert the pupils before
        // using them.
        primaire = PupilOfClass(*ecole, 'P');
        secondaire = PupilOfClass(*ecole, '1');
    }

    // Adds the row to the collection, without saving it, and returns it so the test can go on
    // changing it. A pupil's row has personnelId 0 and a staff row has eleveId 0. The tests never
    // delete the row themselves.
    TRepasEleve *Ligne(TRepasEleves &repas, int eleveId, int personnelId, TDateTime jour, int typeId,
                       bool reservation = true)
    {
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->PERSONNEL_ID = personnelId;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = jour;
        r->COUT = Cents(280);
        r->FLG_RESERVATION = reservation;
        repas.Add(r);
        return r;
    }

    // Reading the calls also empties the record, so each use covers only what happened since the
    // last one; a bare call serves to discard earlier traffic. Each entry is the function name, a
    // blank and the second argument, which is the meal type for sending and deleting. A call with
    // no second argument leaves the trailing blank.
    QStringList Appels()
    {
        QStringList appels;
        for (const FakeCall &c : fake.TakeCalls())
            appels << c.call + QLatin1Char(' ') + c.args.value(1);
        return appels;
    }

    FakeCommFolder fake;
    QTemporaryDir dir;
    std::unique_ptr<TEcole> ecole;
    TEleve *primaire = nullptr;
    TEleve *secondaire = nullptr;
    TypeFixture &repas_ = repas; // the hot meal; `repas` names the rows below
};

// Today is Wednesday 15 January 2025. The distinct opening days among the
// next four (five with Wednesdays) that hold an order of the person.
TEST_F(PlateformeTerminalTest, OrderCount)
{
    // Without Wednesdays the window is 16, 17, 20 and 21 January; with them it also takes in
    // today, the 15th. Under Report a pupil's window starts on Monday 27, so the order of the 16th
    // drops out and the 27th and 28th give 2. In the staff case the row {moi, 0, 20} has the right
    // number in the pupil column, so it must not count: only the 16th and 17th do.
    const int moi = 501, autre = 502;
    struct Rangee
    {
        int eleve, personnel, jour;
        bool reservation = true;
    };
    struct Cas
    {
        const char *nom;
        bool personnel, mercredi, report;
        QList<Rangee> lignes;
        const char *phrase;
    };
    // clang-format off
    const Cas cas[] = {
        {"twice on a day counts once", false, false, false,
         {{moi, 0, 16}, {moi, 0, 16}, {moi, 0, 17}, {moi, 0, 20}}, "Vous avez 3 repas commandés."},
        {"a Wednesday is no opening day", false, false, false,
         {{moi, 0, 15}, {moi, 0, 22}}, "Vous n'avez commandé aucun repas"},
        {"five days with Wednesdays, two rows each", false, true, false,
         {{moi, 0, 15}, {moi, 0, 15}, {moi, 0, 16}, {moi, 0, 16}, {moi, 0, 17}, {moi, 0, 17},
          {moi, 0, 20}, {moi, 0, 20}, {moi, 0, 21}, {moi, 0, 21}}, "Vous avez 5 repas commandés."},
        {"a kiosk's meal and another pupil's are no orders", false, false, false,
         {{moi, 0, 16, false}, {autre, 0, 17}, {moi, 0, 20}}, "Vous avez 1 repas commandé."},
        {"past the fourth opening day", false, false, false,
         {{moi, 0, 22}, {moi, 0, 23}}, "Vous n'avez commandé aucun repas"},
        {"a pupil under REPOR_REPA from the Monday after next", false, false, true,
         {{moi, 0, 16}, {moi, 0, 27}, {moi, 0, 28}}, "Vous avez 2 repas commandés."},
        {"staff from today whatever REPOR_REPA", true, false, true,
         {{0, moi, 16}, {0, moi, 17}, {0, moi, 27}, {moi, 0, 20}}, "Vous avez 2 repas commandés."},
    };
    // clang-format on
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new collection for each case, so rows of one case cannot add to the count of the next.
        TRepasEleves repas(kYear, false);
        for (const Rangee &r : c.lignes)
            Ligne(repas, r.eleve, r.personnel, Day(2025, 1, r.jour), repas_.id, r.reservation);
        TPersonneTerminal p;
        p.Personnel = c.personnel;
        p.Id = moi;
        TReglesTerminal regles;
        regles.Mercredi = c.mercredi;
        regles.Report = c.report;
        EXPECT_EQ(OrderCountSentence(repas, p, regles, Clock::Now(), nullptr), QString::fromUtf8(c.phrase));
    }
}

// Identification imports the pupil's platform reservations, an order goes
// with its supplements, a cancelled day removes each of its rows with their
// supplements; every outcome lands in the action log.
TEST_F(PlateformeTerminalTest, PupilExchangeToldInTheActionLog)
{
    ASSERT_TRUE(primaire);
    TJournalActions journal(true, dir.path());
    journal.SetPerson(primaire->GetMatricule(), primaire->ELEVE_ID);
    TPlateformeTerminal plateforme(ecole.get(), &journal);
    TRepasElevesReduit repas(kYear, primaire->ELEVE_ID, true, false);

    const TDateTime jeudi = Day(2025, 1, 16);
    // The 0 is the function's return code and means success here, while the same 0 from
    // LMVCheckInternetTCP means offline. The answer is one header line and one reservation for the
    // 16th.
    fake.Script("LMVGetReservationEleveFromDateWithID", 0,
                QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id\r\n"
                               "%1;2025-01-16;%2;2025-01-10 18:45:12;1;9001")
                    .arg(primaire->ELEVE_ID)
                    .arg(repas_.id));
    plateforme.ImportPlatformReservations(primaire, &repas);
    const QList<FakeCall> import = fake.TakeCalls();
    ASSERT_EQ(import.size(), 1);
    EXPECT_EQ(import[0].call, QStringLiteral("LMVGetReservationEleveFromDateWithID"));
    EXPECT_EQ(import[0].args.value(0), QString::number(primaire->ELEVE_ID));
    // Looks in the database and not in the collection: the import has to store the meal itself,
    // before any Save in this test.
    ASSERT_EQ(Stored(false, primaire->ELEVE_ID, jeudi).size(), 1);

    // A sandwich with two supplements, the second in the fifth slot.
    TRepasEleve *commande = Ligne(repas, primaire->ELEVE_ID, 0, jeudi, sandwich.id);
    // Slots 1 to 3 stay unfilled, so the exchange must pass over the gap instead of stopping at
    // the first free slot. Three calls are expected: the meal, then slot 0, then slot 4.
    commande->TYPE_SUPPLEMENT[0] = crudites.id;
    commande->TYPE_SUPPLEMENT[4] = sauce.id;
    repas.Save();
    plateforme.PostPlatformReservation(commande, &repas);
    const QString set = QStringLiteral("LMVSetReservationEleve ");
    EXPECT_EQ(Appels(), (QStringList{set + QString::number(sandwich.id), set + QString::number(crudites.id),
                                     set + QString::number(sauce.id)}));

    // The day cancelled: the imported meal and the sandwich with its supplements.
    QList<const TRepasEleve *> jour;
    for (int i = 0; i < repas.Count(); ++i)
        if (DateOnly(repas.GetItem(i)->DATE_REPAS) == jeudi)
            jour << repas.GetItem(i);
    ASSERT_EQ(jour.size(), 2);
    plateforme.DeletePlatformReservations(jour);
    const QString del = QStringLiteral("LMVDeleteReservationEleve ");
    QStringList suppressions = Appels();
    // Both lists are sorted because only the set of deletions matters, not their order.
    std::sort(suppressions.begin(), suppressions.end());
    QStringList attendu{del + QString::number(repas_.id), del + QString::number(sandwich.id),
                        del + QString::number(crudites.id), del + QString::number(sauce.id)};
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(suppressions, attendu);

    const QString log = PlateformeTestLit(journal.FilePath(Clock::Now()));
    const QString debut = primaire->GetMatricule() + QLatin1Char(';') + QString::number(primaire->ELEVE_ID) +
                          QStringLiteral(";15/01/2025;10:00:00;");
    EXPECT_TRUE(log.contains(debut + QStringLiteral("Importation des repas réussi pour : ") +
                             primaire->GetNomPrenom()))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Réservation envoyée à Lumeval")), 3);
    EXPECT_EQ(log.count(QStringLiteral("Suppression envoyée à Lumeval")), 4);
    EXPECT_TRUE(log.contains(QStringLiteral("\"Sauce\" pour le 16/01/2025")));
    // One text for the import, three for the sendings and four for the deletions make 8.
    EXPECT_EQ(plateforme.Textes().size(), 8);
}

// Out of REPAS_LMV's scope, and for staff, nothing reaches the platform.
TEST_F(PlateformeTerminalTest, ScopeOfTheExchange)
{
    ASSERT_TRUE(primaire && secondaire);
    struct Cas
    {
        int mode;
        bool primaire, personnel, appels;
    };
    // Mode 0 sends nothing, 1 covers primary pupils, 2 secondary pupils, and 3 is checked here for
    // a secondary pupil. The last row shows that staff stay out even in mode 3.
    const Cas cas[] = {
        {0, true, false, false}, {1, true, false, true},  {1, false, false, false}, {2, true, false, false},
        {2, false, false, true}, {3, false, false, true}, {3, true, true, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.primaire ? " primary" : " secondary")
                                          << (c.personnel ? " staff" : ""));
        GlobalParams.REPAS_LMV = c.mode;
        TEleve *eleve = c.primaire ? primaire : secondaire;
        TPlateformeTerminal plateforme(ecole.get(), nullptr);
        EXPECT_EQ(plateforme.Concerne(c.personnel ? nullptr : eleve), c.appels);
        TRepasEleves repas(kYear, false);
        TRepasEleve *ligne = c.personnel ? Ligne(repas, 0, 3, Day(2025, 1, 16), repas_.id)
                                         : Ligne(repas, eleve->ELEVE_ID, 0, Day(2025, 1, 16), repas_.id);
        Appels();
        if (!c.personnel)
            plateforme.ImportPlatformReservations(eleve, &repas);
        plateforme.PostPlatformReservation(ligne, nullptr);
        plateforme.DeletePlatformReservations({ligne});
        // A pupil in scope causes exactly one import, one sending and one deletion, as the row has
        // no supplements.
        EXPECT_EQ(Appels().size(), c.appels ? 3 : 0);
    }
}

// ---- The asynchronous internet check.

TEST(VerificationInternet, AnswersWithoutBlocking)
{
    for (const bool reponse : {true, false}) {
        SCOPED_TRACE(reponse);
        TVerificationInternet v([reponse] { return reponse; }, 2000);
        QList<bool> verdicts;
        QObject::connect(&v, &TVerificationInternet::Verdict, [&](bool b) { verdicts << b; });
        EXPECT_TRUE(v.EnLigne()); // online until told otherwise
        ASSERT_TRUE(v.Lance());
        ASSERT_TRUE(PlateformeTestAttend([&] { return !verdicts.isEmpty(); }));
        EXPECT_EQ(verdicts, QList<bool>{reponse});
        // The optional can tell "no answer yet" from a verdict, which EnLigne cannot do because it
        // starts out true.
        EXPECT_EQ(v.DernierVerdict(), std::optional<bool>(reponse));
        EXPECT_EQ(v.EnLigne(), reponse);
        EXPECT_FALSE(v.EnCours());
    }
}

// A probe that hangs past the time-out is offline; no second probe starts
// beside it, and its late answer changes nothing.
TEST(VerificationInternet, HangingProbeIsOffline)
{
    // Atomic because the probe runs beside the test: the test sets relache while the probe is
    // reading it.
    std::atomic<bool> relache{false};
    std::atomic<int> appels{0};
    TVerificationInternet v(
        [&] {
            ++appels;
            while (!relache)
                QThread::msleep(2);
            return true;
        },
        50);
    QList<bool> verdicts;
    QObject::connect(&v, &TVerificationInternet::Verdict, [&](bool b) { verdicts << b; });
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(v.Lance());
    // The limit lies below the 50 ms time-out, so passing also shows that Lance did not wait for
    // the time-out to expire.
    EXPECT_LT(t.elapsed(), 40); // the caller never waits for the network
    EXPECT_TRUE(v.EnCours());
    EXPECT_FALSE(v.Lance());
    ASSERT_TRUE(PlateformeTestAttend([&] { return !verdicts.isEmpty(); }));
    EXPECT_EQ(verdicts, QList<bool>{false});
    EXPECT_FALSE(v.EnLigne());
    // The time-out gives a verdict but does not end the probe, so a new start stays refused until
    // the probe function returns.
    EXPECT_FALSE(v.Lance()); // still hanging
    relache = true;
    bool relance = false;
    // The released probe needs a moment to finish, so Lance is retried until accepted. The latch
    // is needed because the helper evaluates its condition once more after success; a further
    // Lance could be refused or start a third probe.
    ASSERT_TRUE(PlateformeTestAttend([&] { return relance = relance || v.Lance(); }));
    ASSERT_TRUE(PlateformeTestAttend([&] { return verdicts.size() == 2; }));
    EXPECT_EQ(verdicts, (QList<bool>{false, true}));
    // One hung run and one relaunched run: the refused calls to Lance never reached the probe
    // function.
    EXPECT_EQ(appels.load(), 2);
}

// The real probe is the library's LMVCheckInternetTCP; its verdict fed to
// the exchange spares the platform calls while offline.
TEST_F(PlateformeTerminalTest, LibraryCheckFeedsTheExchange)
{
    ASSERT_TRUE(primaire);
    TPlateformeTerminal plateforme(ecole.get(), nullptr);
    TVerificationInternet v(2000);
    ASSERT_TRUE(v.SondePresente());
    // This connection is the only link between the two objects; without it the exchange would not
    // learn that the terminal is offline.
    QObject::connect(&v, &TVerificationInternet::Verdict,
                     [&](bool enLigne) { plateforme.SetInternetVerdict(enLigne); });
    fake.Script("LMVCheckInternetTCP", 0);
    // Clears the record before the start, so the probe's own call is the one left to check.
    Appels();
    ASSERT_TRUE(v.Lance());
    ASSERT_TRUE(PlateformeTestAttend([&] { return v.DernierVerdict().has_value(); }));
    EXPECT_FALSE(v.EnLigne());
    EXPECT_EQ(Appels(), QStringList{QStringLiteral("LMVCheckInternetTCP ")});

    TRepasElevesReduit repas(kYear, primaire->ELEVE_ID, true, false);
    TRepasEleve *ligne = Ligne(repas, primaire->ELEVE_ID, 0, Day(2025, 1, 16), repas_.id);
    repas.Save();
    plateforme.PostPlatformReservation(ligne, &repas);
    EXPECT_TRUE(Appels().isEmpty());
    // The meal that could not be sent is marked on its row, and the mark is what the next
    // identification must clear.
    EXPECT_TRUE(ligne->FLG_FAIL_LMV);
    EXPECT_TRUE(plateforme.Textes().last().startsWith(QStringLiteral("Lumeval injoignable")));

    // Back online: the queue goes first at the next identification.
    fake.Script("LMVCheckInternetTCP", 1);
    ASSERT_TRUE(v.Lance());
    // Waits for EnLigne and not for DernierVerdict, which still holds the offline answer and would
    // end the wait at once.
    ASSERT_TRUE(PlateformeTestAttend([&] { return v.EnLigne(); }));
    // Drops the probe's call, so that the first entry read below belongs to the exchange.
    Appels();
    fake.Script("LMVGetReservationEleveFromDateWithID", 0, QString());
    // A second collection, read from the database, stands for the next identification; the saved
    // row is found in it again by its Id.
    TRepasElevesReduit relu(kYear, primaire->ELEVE_ID, true, false);
    plateforme.ImportPlatformReservations(primaire, &relu);
    const QStringList appels = Appels();
    EXPECT_EQ(appels.value(0), QStringLiteral("LMVSetReservationEleve ") + QString::number(repas_.id));
    // -1 stands for a row that was not found, so a lost row is not mistaken for a cleared mark.
    EXPECT_EQ(relu.FindById(ligne->Id) ? int(relu.FindById(ligne->Id)->FLG_FAIL_LMV) : -1, 0);
}

// With no library in the folder there is no probe to start, and Lance refuses. The terminal still
// counts as online, since only a verdict can put it offline.
TEST(VerificationInternet, NoLibraryNoProbe)
{
    QTemporaryDir vide;
    SetCommLibraryFolderForTests(vide.path());
    TVerificationInternet v(100);
    EXPECT_FALSE(v.SondePresente());
    EXPECT_FALSE(v.Lance());
    EXPECT_TRUE(v.EnLigne());
    SetCommLibraryFolderForTests(QString());
}
