/*
 * Supplies the servers and certificates that mail and FTPS tests talk to, each owned by an object
 * that cleans up after itself. MailPki writes the certificate and key files whose paths the SMTP
 * listeners and the FTPS server take. SmtpPeer and FtpsPeer keep their files in temporary folders
 * and run the server as a child process, which their destructors kill. SmtpPeer throws when its
 * server does not start, whereas FtpsPeer keeps a reason in Skipped(), to be checked before its
 * port is used. What the SMTP peer received comes back through files that Take() and TakeEvents()
 * read and clear.
 */
#pragma once

// The mail and FTPS tests' peers on 127.0.0.1, all made and started by the
// tests and stopped with their objects: certificates from a test CA (one for
// 127.0.0.1, one for another host name) and one from an unknown CA; the
// Python SMTP peer; vsftpd with implicit TLS and a local account.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace mailpeers {

// Binds to port 0 so that the kernel picks a free port, then closes the socket so that a server
// can bind the number. Nothing reserves it afterwards, so use it at once.
inline quint16 FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Tries real connections until one is accepted. An attempt may take 200 ms by itself, so the total
// can run slightly over `ms`.
inline bool WaitForListener(quint16 port, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Debian's own interpreter, where python3-aiosmtpd installs.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// A raw message read back by Python's email package (read_mail.py beside
// this header): per policy the subject, addresses and attachment names, and
// the header lines as sent; only "error" when the reader failed.
inline QJsonObject ReadMail(const QByteArray &raw)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("message.eml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        return {{QStringLiteral("error"), QStringLiteral("cannot write the message file")}};
    // Closing flushes the message to disk before the reader opens it.
    file.close();
    QProcess reader;
    reader.start(Python(),
                 {QFileInfo(QStringLiteral(SMTP_PEER_SCRIPT)).dir().filePath(QStringLiteral("read_mail.py")),
                  file.fileName()});
    const bool finished = reader.waitForFinished(30000);
    if (!finished) {
        reader.kill();
        // Waits for the killed reader to end, so that its QProcess is not destroyed while running.
        reader.waitForFinished(5000);
    }
    // The exit code only means something after a normal exit, so a crash is tested for separately.
    if (!finished || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(reader.readAllStandardError())}};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// A client that verifies against CaFile() accepts "server", refuses "wrongname" for its host name
// and "unknown" for its issuer.
class MailPki
{
public:
    MailPki()
    {
        // Both CAs come first: signing a leaf reads the .pem and .key of its CA.
        MakeCa("ca", "/CN=Quio Mail Test CA");
        MakeCa("unknownca", "/CN=Unknown Test CA");
        MakeLeaf("server", "ca", "subjectAltName=IP:127.0.0.1");
        MakeLeaf("wrongname", "ca", "subjectAltName=DNS:elsewhere.invalid");
        MakeLeaf("unknown", "unknownca", "subjectAltName=IP:127.0.0.1");
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString CaFile() const { return Path(QStringLiteral("ca.pem")); }
    // Takes the names used in the constructor: Cert("server") is server.pem in the temporary
    // folder, Key("server") the server.key next to it.
    QString Cert(const char *leaf) const { return Path(QLatin1String(leaf) + QLatin1String(".pem")); }
    QString Key(const char *leaf) const { return Path(QLatin1String(leaf) + QLatin1String(".key")); }

private:
    // Makes a self-signed certificate valid for two days. Its key is left unencrypted (-nodes), so
    // no passphrase is asked for, and the two extensions mark it as allowed to sign other
    // certificates.
    void MakeCa(const char *name, const char *subject)
    {
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             P(name, ".key"), "-out", P(name, ".pem"), "-days", "2", "-subj", subject, "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    }
    // Works in two steps: a key with a signing request, then the certificate signed by `ca`. The
    // leaves share one subject, so `san` alone decides which host a certificate is valid for.
    void MakeLeaf(const char *name, const char *ca, const char *san)
    {
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             P(name, ".key"), "-out", P(name, ".csr"), "-subj", "/CN=Quio test peer"});
        QFile ext(P(name, ".cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write(QByteArray(san) + "\nextendedKeyUsage=serverAuth\n");
        ext.close();
        Run({"x509", "-req", "-in", P(name, ".csr"), "-CA", P(ca, ".pem"), "-CAkey", P(ca, ".key"),
             "-CAcreateserial", "-out", P(name, ".pem"), "-days", "2", "-extfile", P(name, ".cnf")});
    }
    QString P(const char *name, const char *ext) const { return m_dir.filePath(QLatin1String(name) + QLatin1String(ext)); }
    // Runs openssl to its end, since each step needs the files of the one before; a failure throws
    // with openssl's own error text and so ends the construction of MailPki.
    static void Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }
    QTemporaryDir m_dir;
};

// The Python SMTP peer (smtp_peer.py beside this header), one server per
// listener description "name:mode[:cert:key]".
class SmtpPeer
{
public:
    static constexpr const char *kUser = "secretariat";
    static constexpr const char *kPassword = "Mdp;2026-école";

    // Starts the script and waits for its first output line, a JSON object giving the port of each
    // listener by name.
    explicit SmtpPeer(const QStringList &listen)
    {
        QStringList args{QStringLiteral(SMTP_PEER_SCRIPT), QStringLiteral("--user"), QString::fromUtf8(kUser),
                         QStringLiteral("--password"), QString::fromUtf8(kPassword), QStringLiteral("--out"),
                         m_out.path(), QStringLiteral("--lifetime"), QStringLiteral("300"),
                         QStringLiteral("--events"), EventsPath()};
        for (const QString &l : listen)
            args << QStringLiteral("--listen") << l;
        m_process.start(Python(), args);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("python3 does not start");
        QElapsedTimer t;
        t.start();
        // Waits for a whole line, as a partial one would not parse.
        while (!m_process.canReadLine() && t.elapsed() < 20000)
            m_process.waitForReadyRead(200);
        const QJsonObject ports = QJsonDocument::fromJson(m_process.readLine()).object();
        // Also catches silence until the time limit and output that is not JSON, since both parse
        // to an empty object.
        if (ports.isEmpty())
            throw std::runtime_error("SMTP peer did not start: " + m_process.readAllStandardError().toStdString());
        for (auto it = ports.begin(); it != ports.end(); ++it)
            m_ports.insert(it.key(), it.value().toInt());
    }
    ~SmtpPeer()
    {
        m_process.kill();
        // The process is gone before the temporary folders it writes to are removed.
        m_process.waitForFinished(5000);
    }
    // Gives 0 for a name that was not among the listeners.
    int Port(const QString &name) const { return m_ports.value(name); }

    // The messages received so far, oldest first; forgets them.
    QList<QJsonObject> Take()
    {
        QList<QJsonObject> out;
        QDir dir(m_out.path());
        // Sorted by file name, so the order of arrival depends on the script naming its files in
        // that order.
        for (const QString &f : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(f));
            file.open(QIODevice::ReadOnly);
            out.append(QJsonDocument::fromJson(file.readAll()).object());
            // Removed once read, so the next call returns only newer messages.
            file.remove();
        }
        return out;
    }

    // Connections, MAIL and RCPT commands seen since the last call, oldest
    // first, each {"event": "connect"|"mail"|"rcpt", "server", "address"};
    // forgets them.
    QList<QJsonObject> TakeEvents()
    {
        QList<QJsonObject> out;
        QFile file(EventsPath());
        // ReadWrite creates a missing file, so a peer without events yet gives an empty list, and
        // it allows the truncation below.
        if (!file.open(QIODevice::ReadWrite))
            return out;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        file.resize(0);
        return out;
    }

private:
    QString EventsPath() const { return m_events.filePath(QStringLiteral("events.jsonl")); }
    QTemporaryDir m_out;
    QTemporaryDir m_events;
    QProcess m_process;
    QHash<QString, int> m_ports;
};

// vsftpd on a free port, implicit TLS, one local account whose home is a
// temporary folder. Needs root (the account, PAM); Skipped() says why not.
class FtpsPeer
{
public:
    static constexpr const char *kPassword = "Ftps-2026";

    // Goes from checks to account, password, folders, configuration and server. A step that fails
    // sets m_skip and returns instead of throwing, so the destructor still runs and undoes what
    // was done.
    FtpsPeer(const QString &cert, const QString &key, const QString &account) : m_account(account)
    {
        const QString vsftpd = QStandardPaths::findExecutable(QStringLiteral("vsftpd"), {"/usr/sbin", "/sbin"});
        if (vsftpd.isEmpty()) {
            m_skip = QStringLiteral("vsftpd is not installed");
            return;
        }
        // Checked before the first command that touches the system's accounts.
        if (::geteuid() != 0) {
            m_skip = QStringLiteral("vsftpd needs root to create its local test account and check it through PAM");
            return;
        }
        // The account must reach its home inside our folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        QDir(m_dir.path()).mkdir(QStringLiteral("home"));
        QDir(m_dir.path()).mkdir(QStringLiteral("empty"));
        m_home = m_dir.filePath(QStringLiteral("home"));
        Quiet(QStringLiteral("userdel"), {m_account}); // a leftover of an interrupted run
        // Another test process may hold the password file's lock a moment.
        bool made = false;
        // Up to 20 attempts with 250 ms after each failure: about five seconds of waiting in all.
        for (int attempt = 0; attempt < 20 && !made; ++attempt) {
            made = QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), m_home,
                                                                 QStringLiteral("-s"), QStringLiteral("/bin/sh"),
                                                                 m_account}) == 0;
            if (!made)
                QThread::msleep(250);
        }
        if (!made) {
            m_skip = QStringLiteral("useradd failed");
            return;
        }
        // Set as soon as the account exists, so the destructor deletes it even when a later step
        // fails.
        m_userMade = true;
        bool passwordSet = false;
        for (int attempt = 0; attempt < 20 && !passwordSet; ++attempt) {
            QProcess chpasswd;
            chpasswd.start(QStringLiteral("chpasswd"));
            chpasswd.waitForStarted();
            // chpasswd reads "name:password" lines from its standard input, which keeps the
            // password off the command line.
            chpasswd.write(m_account.toUtf8() + ':' + kPassword + '\n');
            // The end of input is what makes chpasswd finish; without it the wait below would run
            // into its limit.
            chpasswd.closeWriteChannel();
            passwordSet = chpasswd.waitForFinished(10000) && chpasswd.exitCode() == 0;
            if (!passwordSet)
                QThread::msleep(250);
        }
        if (!passwordSet) {
            m_skip = QStringLiteral("chpasswd failed");
            return;
        }
        // The folder was made by root, so it is handed to the account, as is "incoming" below;
        // otherwise the account could not write there.
        QProcess::execute(QStringLiteral("chown"), {m_account, m_home});
        QDir(m_home).mkdir(QStringLiteral("incoming"));
        QProcess::execute(QStringLiteral("chown"), {m_account, m_home + QStringLiteral("/incoming")});

        // Picked after the slow account steps, because the number is only known to be free at this
        // moment.
        m_port = FreeLoopbackPort();
        QFile conf(m_dir.filePath(QStringLiteral("vsftpd.conf")));
        conf.open(QIODevice::WriteOnly);
        // background=NO keeps vsftpd in the foreground, so that m_process is the server itself and
        // killing it stops the listener. The three paths go into one arg() call, which keeps a "%"
        // in one of them from being taken for a placeholder.
        conf.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                  "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                                  "local_umask=022\npam_service_name=vsftpd\nssl_enable=YES\nimplicit_ssl=YES\n"
                                  "rsa_cert_file=%2\nrsa_private_key_file=%3\nforce_local_logins_ssl=YES\n"
                                  "force_local_data_ssl=YES\nrequire_ssl_reuse=NO\nssl_ciphers=HIGH\n"
                                  "pasv_enable=YES\npasv_address=127.0.0.1\nsecure_chroot_dir=%4\n"
                                  "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n"
                                  "userlist_enable=NO\ncheck_shell=NO\nidle_session_timeout=60\n")
                       .arg(m_port)
                       .arg(cert, key, m_dir.filePath(QStringLiteral("empty")))
                       .toUtf8());
        conf.close();
        m_process.start(vsftpd, {conf.fileName()});
        // A started process is not listening yet, so the constructor also waits until a connection
        // succeeds.
        if (!m_process.waitForStarted(10000) || !WaitForListener(quint16(m_port), 10000)) {
            m_skip = QStringLiteral("vsftpd did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            return;
        }
    }
    ~FtpsPeer()
    {
        // The server goes first: userdel can refuse an account that still has running processes.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (m_userMade)
            Quiet(QStringLiteral("userdel"), {m_account});
    }
    QString Skipped() const { return m_skip; }
    int Port() const { return m_port; }
    QString Account() const { return m_account; }
    QString Home() const { return m_home; }

private:
    // Repeats a command until it succeeds, and gives up silently after 20 attempts, so neither
    // set-up nor tear-down fails because of it.
    static void Quiet(const QString &program, const QStringList &args)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QProcess p;
            p.start(program, args);
            // userdel: 6 is "no such user", done too.
            if (p.waitForFinished(10000) && (p.exitCode() == 0 || p.exitCode() == 6))
                return;
            QThread::msleep(250);
        }
    }
    QTemporaryDir m_dir;
    QString m_account;
    QString m_home;
    QString m_skip;
    bool m_userMade = false;
    int m_port = 0;
    QProcess m_process;
};

} // namespace mailpeers
