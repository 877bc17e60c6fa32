/*
 * Exercises the GSM modem class through a real device path but without a telephone. Two linked
 * pseudo-terminals stand for the cable: the class opens one end, and a scripted modem answers on
 * the other from its own thread. The port's path reaches the class through QSettings, so it has to
 * be stored before Connecte. The scripted modem records the commands and message bodies it
 * receives, and the tests check that record together with the error texts given to the user.
 */
#include "documents/GsmModem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A pseudo-terminal pair made by socat: the program opens one end as its
// serial port, the scripted modem below answers on the other. Stopped with
// the object.
class PtyPair
{
public:
    PtyPair()
    {
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + Modem(),
                                                QStringLiteral("pty,raw,echo=0,link=") + Port()});
        // socat creates the links some time after it starts: wait for both, at most 100 times 50
        // ms, about 5 seconds. A failure is not reported here but by Ready.
        for (int i = 0; i < 100 && !(QFile::exists(Modem()) && QFile::exists(Port())); ++i)
            QThread::msleep(50);
    }
    ~PtyPair()
    {
        m_socat.terminate();
        // A socat that ignores the polite request for 3 seconds is killed, then waited for again
        // so that no process is left running.
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        m_socat.waitForFinished(3000);
    }
    bool Ready() const { return QFile::exists(Modem()) && QFile::exists(Port()); }
    QString Modem() const { return m_dir.filePath(QStringLiteral("modem")); }
    QString Port() const { return m_dir.filePath(QStringLiteral("programme")); }

private:
    // Declared before the process, so the directory is created first and removed last, after socat
    // has stopped.
    QTemporaryDir m_dir;
    QProcess m_socat;
};

// Answers the AT commands as a text-mode GSM modem; an SMS to a number
// ending in 99 is refused by the network. `silent` never answers.
class ScriptedModem
{
public:
    ScriptedModem(const QString &device, bool silent) : m_silent(silent)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test program's controlling
        // terminal.
        m_fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        // Started in the body, not in the initialiser list: the mutex and the record are declared
        // after the thread and must exist before Run uses them.
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedModem()
    {
        m_stop = true;
        // Joined before the descriptor is closed, so Run cannot poll a closed one. Its poll lasts
        // 50 ms at most, which bounds the wait.
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Returns a copy made under the lock, since the thread may still be appending.
    QList<QByteArray> Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void Say(const QByteArray &text)
    {
        if (!m_silent)
            (void)!::write(m_fd, text.constData(), size_t(text.size()));
    }
    // Alternates between two states: a command, ended by a carriage return, and a message body,
    // ended by Ctrl-Z. Bytes stay in the buffer until their terminator arrives, as one read may
    // bring half a command or several.
    void Run()
    {
        QByteArray buffer;
        QByteArray number;
        bool inBody = false;
        while (!m_stop && m_fd >= 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            buffer.append(chunk, int(n));
            for (;;) {
                if (inBody) {
                    const int end = buffer.indexOf('\x1a');
                    if (end < 0)
                        break;
                    // A body is recorded as number|text, which ties it to its recipient in the
                    // list the tests compare.
                    Record(number + '|' + buffer.left(end));
                    buffer.remove(0, end + 1);
                    inBody = false;
                    Say(number.endsWith("99") ? "\r\n+CMS ERROR: 500\r\n" : "\r\n+CMGS: 17\r\n\r\nOK\r\n");
                    continue;
                }
                const int end = buffer.indexOf('\r');
                if (end < 0)
                    break;
                const QByteArray command = buffer.left(end);
                buffer.remove(0, end + 1);
                Record(command);
                if (command.startsWith("AT+CMGS=\"")) {
                    // Skips the 9 characters of AT+CMGS=" and drops the closing quote: a command
                    // of 20 characters gives the 10 of 0475123456.
                    number = command.mid(9, command.size() - 10);
                    inBody = true;
                    Say("\r\n> ");
                } else if (command == "AT" || command == "ATE0" || command == "AT+CMGF=1") {
                    Say("\r\nOK\r\n");
                } else {
                    Say("\r\nERROR\r\n");
                }
            }
        }
    }
    void Record(const QByteArray &line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.append(line);
    }

    bool m_silent;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QList<QByteArray> m_received;
};

class GsmModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal check: without the pseudo-terminals the test's body is not run.
        ASSERT_TRUE(pty.Ready()) << "socat n'a pas créé les pseudo-terminaux";
        QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueGsm"), pty.Port());
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }
    PtyPair pty;
};

TEST_F(GsmModem, ConnectsInTextModeAndSendsEachSms)
{
    ScriptedModem modem(pty.Modem(), false);
    TModemGsmSerie gsm;
    QString erreur;
    ASSERT_TRUE(gsm.Connecte(1, 4, erreur)) << erreur.toStdString();
    EXPECT_TRUE(gsm.EnvoieSms(QStringLiteral("0475123456"), QStringLiteral("Absent ce matin"), erreur));
    EXPECT_FALSE(gsm.EnvoieSms(QStringLiteral("0475000099"), QStringLiteral("Refusé"), erreur));
    // The modem's own error line is carried into the text. The refusal does not end the
    // connection: the next message is sent on it.
    EXPECT_EQ(erreur, QStringLiteral("Le téléphone GSM a refusé l'envoi : +CMS ERROR: 500"));
    // A Ctrl-Z typed into the text does not cut the message short.
    EXPECT_TRUE(gsm.EnvoieSms(QStringLiteral("0475123456"),
                              QStringLiteral("a\x1a"
                                             "b"),
                              erreur));
    gsm.Deconnecte();
    // The accented letter arrives as the single byte E9, and the Ctrl-Z typed between a and b as a
    // space; sent as it was, it would have ended the body after the a.
    EXPECT_EQ(modem.Received(),
              QList<QByteArray>({"AT", "ATE0", "AT+CMGF=1", "AT+CMGS=\"0475123456\"",
                                 "0475123456|Absent ce matin", "AT+CMGS=\"0475000099\"",
                                 "0475000099|Refus\xe9", "AT+CMGS=\"0475123456\"", "0475123456|a b"}));
}

TEST_F(GsmModem, SilentOrMissingPortFailsWithAClearText)
{
    {
        ScriptedModem modem(pty.Modem(), true);
        TModemGsmSerie gsm;
        gsm.DelaiCommande = 300;
        QString erreur;
        EXPECT_FALSE(gsm.Connecte(0, 1, erreur));
        EXPECT_EQ(erreur, QStringLiteral("Le téléphone GSM du port ") + pty.Port() +
                              QStringLiteral(" ne répond pas à la commande AT."));
        // After a failed connection, sending gives its own error instead of trying the port.
        EXPECT_FALSE(gsm.EnvoieSms(QStringLiteral("0475"), QStringLiteral("x"), erreur));
        EXPECT_EQ(erreur, QStringLiteral("Le téléphone GSM n'est pas connecté."));
    }
    // The %1 takes the port number given to Connecte, hence ttyGSM3 for port 3.
    QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueGsm"),
                         QStringLiteral("/nonexistent/ttyGSM%1"));
    TModemGsmSerie gsm;
    QString erreur;
    EXPECT_FALSE(gsm.Connecte(0, 3, erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le port /nonexistent/ttyGSM3 ne peut pas être ouvert")))
        << erreur.toStdString();
    QSettings().remove(QStringLiteral("Deploiement/PeripheriqueGsm"));
    // Without the setting, the system's serial ports are used; they count from 0, so port 1 is
    // ttyS0.
    EXPECT_EQ(TModemGsmSerie::PeripheriqueDuPort(1), QStringLiteral("/dev/ttyS0"));
}

} // namespace
