/*
 * Builds short-lived TLS test files by running the openssl command, and hands out their paths. The
 * constructor does all the work, in signing order, and throws when a step fails.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

// A CA and a certificate for 127.0.0.1 signed by it, in a temporary folder.
class TestPki
{
public:
    TestPki()
    {
        // Self-signed and marked as a CA that may sign certificates, which verifiers require of an
        // issuer.
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             Path("ca.key"), "-out", Path("ca.pem"), "-days", "2", "-subj", "/CN=Quio Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             Path("server.key"), "-out", Path("server.csr"), "-subj", "/CN=127.0.0.1"});
        // x509 -req takes the extensions from this file; clients that connect to an IP address
        // match it against subjectAltName.
        QFile ext(Path("ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        ext.close();
        Run({"x509", "-req", "-in", Path("server.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"),
             "-CAcreateserial", "-out", Path("server.pem"), "-days", "2", "-extfile", Path("ext.cnf")});
    }
    QString CaFile() const { return Path("ca.pem"); }
    QString CertFile() const { return Path("server.pem"); }
    QString KeyFile() const { return Path("server.key"); }

private:
    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static void Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        // The wait also fails when openssl cannot start or needs more than 30 seconds.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }
    // The folder goes away with the object, so the paths must not outlive it.
    QTemporaryDir m_dir;
};
