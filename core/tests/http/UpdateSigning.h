/*
 * Each step runs openssl as a child process and exchanges data with it through files in a
 * temporary directory. The constructor leaves both keys there; Sign adds the data and the
 * signature, overwriting those of the call before. A failed run throws std::runtime_error, so
 * openssl must be found on the PATH.
 */
#pragma once

// An Ed25519 key pair made at test time with the openssl command, and
// detached signatures with it, as the update server publishes them.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

namespace updatesigning {

class SigningKey
{
public:
    SigningKey()
    {
        Run({"genpkey", "-algorithm", "ed25519", "-out", Path("key.pem")});
        // Derived from key.pem, so it must follow the first command.
        Run({"pkey", "-in", Path("key.pem"), "-pubout", "-out", Path("pub.pem")});
    }
    QString PublicKeyFile() const { return Path("pub.pem"); }
    QByteArray Sign(const QByteArray &data) const
    {
        QFile in(Path("data"));
        if (!in.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the data to sign");
        in.write(data);
        // Closing flushes the buffer; openssl would otherwise read an incomplete file.
        in.close();
        // Ed25519 signs the message itself, not a digest made beforehand, which is what -rawin
        // tells pkeyutl.
        Run({"pkeyutl", "-sign", "-rawin", "-inkey", Path("key.pem"), "-in", Path("data"), "-out", Path("sig")});
        QFile sig(Path("sig"));
        if (!sig.open(QIODevice::ReadOnly))
            throw std::runtime_error("no signature made");
        return sig.readAll();
    }

private:
    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static void Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        // The wait also returns false when openssl cannot be started or takes more than 30
        // seconds.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }
    // Deleted with the object, so the path from PublicKeyFile is good only while the key lives.
    QTemporaryDir m_dir;
};

} // namespace updatesigning
