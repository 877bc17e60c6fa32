#include "shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

const QString kNomInstanceUnique = QStringLiteral("{4C7E2A91-B35D-4F08-9E6A-1D2B7C8F0A53}");

namespace {
// As the original waited for each window it woke.
constexpr int kWakeTimeoutMs = 1000;

QString &FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString SingleInstanceFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    // Per user, so that users of one terminal server each run their own program.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder;
}

void SetSingleInstanceFolder(const QString &path)
{
    FolderOverride() = path;
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

TSingleInstanceGuard::Result TSingleInstanceGuard::Acquire()
{
    m_error.clear();
    const QString folder = SingleInstanceFolder();
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(m_name);
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however long the program ran.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a lock held by a live process means another instance: any
        // other failure would otherwise end the program without a word.
        if (lock->error() == QLockFile::LockFailedError) {
            Wake(base);
            return Result::AlreadyRunning;
        }
        const QFileInfo dir(folder);
        QString cause;
        if (dir.exists() && !dir.isDir())
            cause = QStringLiteral("« %1 » est un fichier et non un dossier").arg(folder);
        else if (!dir.exists())
            cause = QStringLiteral("le dossier « %1 » n'existe pas et n'a pas pu être créé").arg(folder);
        else if (lock->error() == QLockFile::PermissionError || !dir.isWritable())
            cause = QStringLiteral("QUIO n'a pas le droit d'écrire dans le dossier « %1 »").arg(folder);
        else
            cause = QStringLiteral("erreur inconnue dans le dossier « %1 »").arg(folder);
        m_error = QStringLiteral("QUIO ne peut pas vérifier qu'il n'est pas déjà ouvert : le verrou « %1 » n'a "
                                 "pas pu être créé (%2).")
                      .arg(lock->fileName(), cause);
        return Result::Failed;
    }
    m_lock = std::move(lock);
    // A socket file left by a program that crashed would refuse the listen.
    QLocalServer::removeServer(base);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            s->disconnectFromServer();
            s->deleteLater();
            Q_EMIT WakeUpRequested();
        }
    });
    m_server->listen(base);
    return Result::Acquired;
}

void TSingleInstanceGuard::Wake(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kWakeTimeoutMs))
        return;
    socket.write("1");
    socket.waitForBytesWritten(kWakeTimeoutMs);
    socket.disconnectFromServer();
}
