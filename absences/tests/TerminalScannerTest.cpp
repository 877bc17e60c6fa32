// The serial terminal's download and configuration, on the simulator in the
// process and through a pseudo-terminal pair on the serial link.
#include "absences/TerminalScanner.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds n ASCII digits that cycle from 0 to 9, so the expected content of a transfer can be
// rebuilt anywhere from its length alone; n = 12 gives "012345678901", and 0 gives an empty array.
QByteArray OctetsTerminal(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char('0' + i % 10));
    return b;
}

// Each test starts with port 3 in the settings and a temporary folder of its own. The settings and
// the clock are shared by the whole process, so TearDown has to undo them or one test's values
// would reach the next.
class TerminalTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().setValue(QStringLiteral("ScannerPort"), 3); }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("ScannerPort"));
        // Removing the group name also removes the keys under it, so tests can set ScannerDemo,
        // PeripheriqueScanner or DelaiScanner without cleaning up one by one.
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }
    QString Local() const { return dir.filePath(QStringLiteral("presence.txt")); }
    QTemporaryDir dir;
};

// One download scenario, run unchanged on the simulated link and on the serial one. prepare sets
// up the terminal before the link is used; the other fields are what must be seen afterwards. An
// empty fichierLocal means that a file of zero bytes must exist, which is why "no file" needs its
// own mark.
struct CasTelechargement
{
    const char *nom;
    std::function<void(TTerminalSimule &)> prepare;
    bool recu;
    QStringList boites;
    QByteArray fichierLocal; // "-" when none must be written
    bool resteSurTerminal;
};

// Runs one download and compares its result, message boxes, local file and terminal state with the
// scenario. It knows the link by its base class alone, so both kinds of link must meet the same
// expectations.
void VerifieTelechargement(TLiaisonTerminal &liaison, TTerminalSimule &terminal, const CasTelechargement &c,
                           const QString &local)
{
    // The cases of a loop share the fixture's folder, so a file left by the previous case would
    // spoil the check that nothing was written.
    QFile::remove(local);
    ScriptedMessageResponder script;
    // One OK is queued for each box the scenario expects.
    for (int i = 0; i < c.boites.size(); ++i)
        script.Script(MessageAnswer::Ok);
    QStringList statuts;
    TSuiviScan suivi;
    suivi.statut = [&](const QString &t) { statuts << t; };
    EXPECT_EQ(DownloadTerminal(liaison, local, suivi, 0), c.recu);
    QStringList textes;
    for (const MessageRequest &b : script.Shown())
        textes << b.text;
    // Comparing whole lists catches a box too many, one too few, and boxes in the wrong order.
    EXPECT_EQ(textes, c.boites);
    if (c.fichierLocal == "-") {
        EXPECT_FALSE(QFile::exists(local));
    } else {
        QFile f(local);
        // A failed ASSERT here leaves this helper, not the calling test, whose loop goes on with
        // the next case.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.fichierLocal);
    }
    EXPECT_EQ(terminal.fichiers.contains(kFichierTerminal), c.resteSurTerminal);
    // One ring is expected whatever the outcome, failed downloads included.
    EXPECT_EQ(terminal.sonneries, 1);
    EXPECT_TRUE(statuts.contains(QStringLiteral("Téléchargement des données...")));
}

std::vector<CasTelechargement> CasTerminal()
{
    // With blocks of 120 bytes, 300 bytes travel as 120 + 120 + 60, hence three blocks.
    const QByteArray trois = OctetsTerminal(300);
    return {
        {"three blocks", [trois](TTerminalSimule &t) { t.fichiers[kFichierTerminal] = trois; }, true, {}, trois,
         false},
        {"empty file", [](TTerminalSimule &t) { t.fichiers[kFichierTerminal] = {}; }, true, {}, {}, false},
        {"no file", [](TTerminalSimule &) {}, false, {QStringLiteral("Aucune donnée à récupérer")}, "-", false},
        {"refused after a block",
         [trois](TTerminalSimule &t) {
             // The refusal comes when one block has already been received: that partial data must
             // not reach the local file, and the terminal must keep its copy.
             t.fichiers[kFichierTerminal] = trois;
             t.nakApresBlocs = 1;
         },
         false, {QStringLiteral("Erreur durant le téléchargement")}, "-", true},
        {"erase refused",
         [trois](TTerminalSimule &t) {
             // The erase comes after the data is saved, so the call fails although the local file
             // holds all 300 bytes. The terminal still has its file too, and two boxes appear in
             // this order.
             t.fichiers[kFichierTerminal] = trois;
             t.refuseEffacement = true;
         },
         false, {QStringLiteral("Impossible d'effacer le fichier"), QStringLiteral("Aucune données à effacer")}, trois,
         true},
    };
}

TEST_F(TerminalTest, DownloadOnTheSimulator)
{
    for (const CasTelechargement &c : CasTerminal()) {
        SCOPED_TRACE(c.nom);
        TTerminalSimule terminal;
        c.prepare(terminal);
        TLiaisonTerminalSimulee liaison(&terminal);
        VerifieTelechargement(liaison, terminal, c, Local());
        // The port comes from the ScannerPort setting written by SetUp.
        EXPECT_EQ(liaison.Port(), 3);
    }
}

TEST_F(TerminalTest, MissingPortAndClockAndProgram)
{
    // The clock is fixed so that the time sent to the terminal can be compared exactly: 3
    // September 2024, 08:05:07 becomes "20240903080507".
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, 3, 8, 5, 7));
    TTerminalSimule terminal;
    TLiaisonTerminalSimulee liaison(&terminal);
    {
        // Without a port the download must stop at its message, before a single command goes to
        // the terminal.
        QSettings().remove(QStringLiteral("ScannerPort"));
        ScriptedMessageResponder script({MessageAnswer::Ok});
        EXPECT_FALSE(DownloadTerminal(liaison, Local(), {}, 0));
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(script.Shown()[0].text, kMessagePortScannerAbsent);
        EXPECT_TRUE(terminal.commandes.isEmpty());
        // The setting is put back because the configuration cases below need a port.
        QSettings().setValue(QStringLiteral("ScannerPort"), 3);
    }
    struct Cas
    {
        const char *nom;
        bool horloge, programme, refuse;
        bool ok;
        QStringList boites;
    };
    const Cas cas[] = {
        {"clock", true, false, false, true, {}},
        {"program", false, true, false, true, {}},
        {"clock refused", true, false, true, false, {QStringLiteral("Impossible de mettre à jour la date")}},
        {"program refused", false, true, true, false,
         {QStringLiteral("Impossible de lancer le programme de présences sur le scanner")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TTerminalSimule t;
        // Both refusals can be set together because each case asks for the clock or the program,
        // not both.
        t.refuseHorloge = t.refuseProgramme = c.refuse;
        TLiaisonTerminalSimulee l(&t);
        ScriptedMessageResponder script;
        for (int i = 0; i < c.boites.size(); ++i)
            script.Script(MessageAnswer::Ok);
        EXPECT_EQ(ConfigureTerminal(l, c.horloge, c.programme, {}, 0), c.ok);
        EXPECT_EQ(script.Shown().size(), c.boites.size());
        if (!c.boites.isEmpty())
            EXPECT_EQ(script.Shown()[0].text, c.boites[0]);
        // A refused or unrequested action must leave no trace on the terminal: "clock" stores the
        // 14 digits, while "clock refused" and both program cases leave horloge empty.
        EXPECT_EQ(t.horloge, c.horloge && !c.refuse ? QByteArray("20240903080507") : QByteArray());
        EXPECT_EQ(t.programmesLances,
                  c.programme && !c.refuse ? QStringList{QStringLiteral("PRESENCE.EXE")} : QStringList{});
    }
}

TEST_F(TerminalTest, DemoSettingGivesSimulatedDevicesWithItsFile)
{
    const QString demo = dir.filePath(QStringLiteral("demo.txt"));
    QFile f(demo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("20;20241007;M1;08:47\r\n");
    f.close();
    // The setting has to be in place before CreeLiaisonTerminal, which picks the kind of link from
    // it.
    QSettings().setValue(QStringLiteral("Deploiement/ScannerDemo"), demo);
    auto liaison = CreeLiaisonTerminal();
    ASSERT_TRUE(DownloadTerminal(*liaison, Local(), {}, 0));
    QFile lu(Local());
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    EXPECT_EQ(lu.readAll(), QByteArray("20;20241007;M1;08:47\r\n"));
    QSettings().remove(QStringLiteral("Deploiement/ScannerDemo"));
    // With the demo key gone the factory must return to the serial link; the cast gives null for
    // any other type.
    EXPECT_NE(dynamic_cast<TLiaisonTerminalSerie *>(CreeLiaisonTerminal().get()), nullptr);
}

TEST(TerminalFraming, FramesSurviveNoiseAndDamage)
{
    // The stream holds two stray bytes, a good frame, a damaged one and another good one, so the
    // reader has to find its place again twice.
    QByteArray flux = "xx" + TrameTerminal('U', "FORM.DAT");
    QByteArray abimee = TrameTerminal('Y', "abc");
    abimee[5] = 'z'; // checksum no longer matches
    flux += abimee + TrameTerminal(1, OctetsTerminal(120));
    quint8 code = 0;
    QByteArray donnees;
    bool complete = false;
    ASSERT_TRUE(LitTrameTerminal(flux, code, donnees, complete));
    EXPECT_EQ(code, 'U');
    EXPECT_EQ(donnees, QByteArray("FORM.DAT"));
    int lues = 0;
    // The reader removes what it has dealt with from flux. A false result with complete set means
    // a damaged frame was dropped and reading can go on; false without it means more bytes are
    // needed, so the loop stops.
    while (!flux.isEmpty()) {
        if (LitTrameTerminal(flux, code, donnees, complete)) {
            ++lues;
            EXPECT_EQ(code, 1);
            EXPECT_EQ(donnees, OctetsTerminal(120));
        } else if (!complete) {
            break;
        }
    }
    // Just the 120-byte frame is counted: the damaged one must never be delivered.
    EXPECT_EQ(lues, 1);
    // A frame cut short waits for the rest.
    QByteArray coupee = TrameTerminal('B', {}).left(4);
    EXPECT_FALSE(LitTrameTerminal(coupee, code, donnees, complete));
    EXPECT_FALSE(complete);

    // Random bytes never crash the reader nor give a frame longer than sent.
    std::srand(77);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bruit;
        const int n = std::rand() % 40;
        // The byte 0x02 is drawn about one time in six, far more often than chance would give, and
        // the rest is arbitrary.
        for (int k = 0; k < n; ++k)
            bruit.append(char(std::rand() % 6 == 0 ? 0x02 : std::rand() % 256));
        // The loop goes on while a frame is delivered or dropped, so it also requires the reader
        // to make progress: reporting complete without consuming bytes would never end.
        while (LitTrameTerminal(bruit, code, donnees, complete) || complete)
            EXPECT_LE(donnees.size(), 255);
    }
}

// A socat pseudo-terminal pair: the serial link opens one end, the simulated
// terminal answers on the other.
class PtyTerminal
{
public:
    // Starts socat and waits for both links to appear, for about 5 seconds at most (100 x 50 ms).
    // If socat cannot start, the wait runs out and Pret() stays false, so callers must check it
    // before going on.
    PtyTerminal()
    {
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + Terminal(),
                                                QStringLiteral("pty,raw,echo=0,link=") + Programme()});
        for (int i = 0; i < 100 && !Pret(); ++i)
            QThread::msleep(50);
    }
    // The serving thread is stopped first, while its end of the pair still exists. socat is then
    // asked to end and is killed if it has not done so within 3 seconds.
    ~PtyTerminal()
    {
        Arrete();
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        m_socat.waitForFinished(3000);
    }
    bool Pret() const { return QFile::exists(Terminal()) && QFile::exists(Programme()); }
    QString Terminal() const { return m_dir.filePath(QStringLiteral("terminal")); }
    QString Programme() const { return m_dir.filePath(QStringLiteral("programme")); }

    // Keeps a plain pointer, so the terminal must live until Arrete() has returned. The descriptor
    // and the pointer are set before the thread starts because Sert() uses them at once. m_stop is
    // never reset, so an object serves for one run.
    void Demarre(TTerminalSimule *terminal)
    {
        m_terminal = terminal;
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        m_fd = ::open(QFile::encodeName(Terminal()).constData(), O_RDWR | O_NOCTTY);
        m_thread = std::thread([this] { Sert(); });
    }
    // Joins the thread before closing the descriptor, so Sert() never polls a closed one. The
    // tests call it and the destructor calls it again; the joinable and m_fd checks make the
    // second call harmless.
    void Arrete()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // Plays the terminal's side of the line: gathers bytes, cuts them into frames and writes back
    // the simulator's answer to each. A read may bring part of a frame or several, so tampon
    // survives from one read to the next.
    void Sert()
    {
        QByteArray tampon;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms limit lets the loop look at m_stop even when the line is silent.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char octets[512];
            const ssize_t n = ::read(m_fd, octets, sizeof octets);
            if (n <= 0)
                continue;
            tampon.append(octets, n);
            for (;;) {
                // The reader works on a copy because it consumes its input, while the raw bytes of
                // the frame are still needed below.
                QByteArray copie = tampon;
                quint8 code = 0;
                QByteArray donnees;
                bool complete = false;
                if (!LitTrameTerminal(copie, code, donnees, complete)) {
                    if (complete) {
                        // A damaged frame was dropped: keep what follows it and try again at once.
                        tampon = copie;
                        continue;
                    }
                    break;
                }
                // The raw frame is what the reader consumed: with 20 bytes buffered and 5 left in
                // the copy, the first 15 go to the terminal.
                const QByteArray trame = tampon.left(tampon.size() - copie.size());
                tampon = copie;
                const QByteArray reponse = m_terminal->TraiteTrame(trame);
                (void)!::write(m_fd, reponse.constData(), size_t(reponse.size()));
            }
        }
    }
    QTemporaryDir m_dir;
    QProcess m_socat;
    TTerminalSimule *m_terminal = nullptr;
    int m_fd = -1;
    std::thread m_thread;
    // Written by the test's thread and read by the serving one, hence atomic.
    std::atomic<bool> m_stop{false};
};

TEST_F(TerminalTest, DownloadAndConfigurationThroughThePseudoTerminal)
{
    for (const CasTelechargement &c : CasTerminal()) {
        SCOPED_TRACE(c.nom);
        PtyTerminal pty;
        ASSERT_TRUE(pty.Pret()) << "socat n'a pas créé les pseudo-terminaux";
        QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueScanner"), pty.Programme());
        TTerminalSimule terminal;
        c.prepare(terminal);
        pty.Demarre(&terminal);
        TLiaisonTerminalSerie liaison;
        VerifieTelechargement(liaison, terminal, c, Local());
        // terminal is declared after pty and so is destroyed before it; the thread using it has to
        // be stopped here, not left to pty's destructor.
        pty.Arrete();
    }
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, 3, 8, 5, 7));
    PtyTerminal pty;
    ASSERT_TRUE(pty.Pret());
    QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueScanner"), pty.Programme());
    TTerminalSimule terminal;
    pty.Demarre(&terminal);
    TLiaisonTerminalSerie liaison;
    EXPECT_TRUE(ConfigureTerminal(liaison, true, true, {}, 0));
    // Joining the thread first means the fields checked below are no longer being written.
    pty.Arrete();
    EXPECT_EQ(terminal.horloge, QByteArray("20240903080507"));
    EXPECT_EQ(terminal.programmesLances, QStringList{QStringLiteral("PRESENCE.EXE")});
}

// A link that takes a while for each block, as a real line does.
class LiaisonLente : public TLiaisonTerminalSimulee
{
public:
    using TLiaisonTerminalSimulee::TLiaisonTerminalSimulee;
    // With at least 2 ms for each block, a limit of 300 ms is reached after 150 blocks or so, long
    // before any size limit.
    quint16 Online_ESC_Y(quintptr h, int a, QByteArray &tampon, quint8 &nombre) override
    {
        QThread::msleep(2);
        return TLiaisonTerminalSimulee::Online_ESC_Y(h, a, tampon, nombre);
    }
};

// One scenario of a terminal that never ends its transfer: what stops it, the message shown, and
// how many blocks may have left the terminal by then.
struct CasSansFin
{
    const char *nom;
    TLimitesTerminal limites;
    int annuleApres; // blocks before the progress window's cancel (-1 never)
    QString message;
    int blocsMin, blocsMax; // the blocks the terminal sent
};

std::vector<CasSansFin> CasTerminalSansFin()
{
    // The limits are blocks, bytes and milliseconds. The ones not under test are set out of reach,
    // so that a single limit can act.
    const TLimitesTerminal blocs{100, 1 << 30, 3600000};
    const TLimitesTerminal octets{1 << 30, 5000, 3600000};
    const TLimitesTerminal parDefaut;
    return {
        {"block bound", blocs, -1, MessageTerminalTropVolumineux(blocs), 101, 101},
        {"byte bound", octets, -1, MessageTerminalTropVolumineux(octets), 42, 42}, // 42 x 120 > 5,000
        {"default bounds", parDefaut, -1, MessageTerminalTropVolumineux(parDefaut), 17477, 17477},
        {"cancelled", parDefaut, 10, kMessageTerminalAnnule, 11, 11},
    };
}

// The terminal, the local folder after the stop: nothing kept, nothing erased.
void VerifieArret(TLiaisonTerminal &liaison, TTerminalSimule &terminal, const CasSansFin &c, const QString &local)
{
    // The folder of local must hold no other file beforehand, since the check after the stop
    // requires it to be empty.
    ScriptedMessageResponder script({MessageAnswer::Ok});
    int appels = 0;
    TSuiviScan suivi;
    suivi.progression = [&](int, int, const QString &titre, const QString &) {
        EXPECT_EQ(titre, QStringLiteral("Téléchargement des données..."));
        // Returning false cancels. With annuleApres at 10, calls 1 to 10 return true and the 11th
        // false, which matches the 11 blocks expected; a negative value never cancels.
        return c.annuleApres < 0 || ++appels <= c.annuleApres;
    };
    EXPECT_FALSE(DownloadTerminal(liaison, local, suivi, 0, c.limites));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, c.message);
    EXPECT_GE(terminal.blocsEnvoyes, c.blocsMin);
    EXPECT_LE(terminal.blocsEnvoyes, c.blocsMax);
    // No partial file, nor the temporary one it was written into.
    EXPECT_TRUE(QDir(QFileInfo(local).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(terminal.fichiers.contains(kFichierTerminal));
    EXPECT_FALSE(terminal.commandes.contains('E'));
    // The transfer was refused, not acknowledged to its end.
    EXPECT_EQ(terminal.commandes.last(), 'N');
}

TEST_F(TerminalTest, AnEndlessTerminalIsStoppedByItsBoundsOrTheCancel)
{
    for (const CasSansFin &c : CasTerminalSansFin()) {
        SCOPED_TRACE(c.nom);
        TTerminalSimule terminal;
        // The entry must exist, even empty, or the download would end at once with no data to
        // fetch; sansFin then keeps the blocks coming.
        terminal.fichiers[kFichierTerminal] = {};
        terminal.sansFin = true;
        TLiaisonTerminalSimulee liaison(&terminal);
        VerifieArret(liaison, terminal, c, Local());
    }
    // The total time: a line slow enough never to reach the size bounds.
    const TLimitesTerminal duree{1 << 30, 1 << 30, 300};
    TTerminalSimule terminal;
    terminal.fichiers[kFichierTerminal] = {};
    terminal.sansFin = true;
    LiaisonLente liaison(&terminal);
    QElapsedTimer chrono;
    chrono.start();
    // The number of blocks sent in 300 ms depends on the machine, hence the wide range from 2 to
    // 1000.
    VerifieArret(liaison, terminal, {"time bound", duree, -1, MessageTerminalTropLong(duree), 2, 1000}, Local());
    EXPECT_LT(chrono.elapsed(), 5000);
    // A limit of 300 ms is announced as 1 minute, so a short limit does not read as 0 minutes.
    EXPECT_EQ(MessageTerminalTropLong(duree),
              QStringLiteral("Le téléchargement du scanner dépasse 1 minute : il est arrêté, rien n'a été "
                             "enregistré et le fichier reste sur le scanner."));
}

TEST_F(TerminalTest, AnEndlessTerminalOnTheSerialLineIsStoppedToo)
{
    // A smaller limit than on the simulator, since each block really crosses the line. The exact
    // counts, 31 and 6, also require that the terminal sends no block ahead of the answer.
    const TLimitesTerminal blocs{30, 1 << 30, 3600000};
    const CasSansFin cas[] = {
        {"block bound", blocs, -1, MessageTerminalTropVolumineux(blocs), 31, 31},
        {"cancelled", blocs, 5, kMessageTerminalAnnule, 6, 6},
    };
    for (const CasSansFin &c : cas) {
        SCOPED_TRACE(c.nom);
        PtyTerminal pty;
        ASSERT_TRUE(pty.Pret()) << "socat n'a pas créé les pseudo-terminaux";
        QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueScanner"), pty.Programme());
        TTerminalSimule terminal;
        terminal.fichiers[kFichierTerminal] = {};
        terminal.sansFin = true;
        pty.Demarre(&terminal);
        TLiaisonTerminalSerie liaison;
        VerifieArret(liaison, terminal, c, Local());
        pty.Arrete();
    }
}

TEST_F(TerminalTest, SilentPortGivesTheConnectionMessage)
{
    // Demarre() is not called: the device opens normally but nothing answers.
    PtyTerminal pty;
    ASSERT_TRUE(pty.Pret());
    QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueScanner"), pty.Programme());
    QSettings().setValue(QStringLiteral("Deploiement/DelaiScanner"), 300);
    TLiaisonTerminalSerie liaison; // nobody answers at the other end
    ScriptedMessageResponder script({MessageAnswer::Ok});
    EXPECT_FALSE(DownloadTerminal(liaison, Local(), {}, 0));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Impossible de se connecter au scanner !"));
    // The same link object now gets a path that does not exist and must fail with another message,
    // so the device setting has to be read again at each download.
    QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueScanner"), dir.filePath(QStringLiteral("aucun")));
    ScriptedMessageResponder script2({MessageAnswer::Ok});
    EXPECT_FALSE(DownloadTerminal(liaison, Local(), {}, 0));
    ASSERT_EQ(script2.Shown().size(), 1);
    EXPECT_EQ(script2.Shown()[0].text, QStringLiteral("Erreur d'appel à la fonction Online_SetupEx"));
}

} // namespace
