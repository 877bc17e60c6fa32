#include "core/base/FileRoutines.h"

#include "core/base/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
bool IsPathSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype LastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString WithSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Every entry of the folder but "." and "..", hidden ones included.
QFileInfoList FolderEntries(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}
} // namespace

QString AddTrailingBackslash(const QString &path)
{
    if (path.isEmpty() || IsPathSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString RemoveFileExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < LastSeparator(fileName))
        return fileName;
    return fileName.left(dot);
}

void ListFiles(const QString &folder, QStringList &list)
{
    // The search pattern is folder + "*.*": what follows the last separator
    // is the start of the names looked for.
    const QString path = WithSlashes(folder);
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = cut < 0 ? QStringLiteral(".") : (cut == 0 ? QStringLiteral("/") : path.left(cut));
    const QString prefix = path.mid(cut + 1);
    if (path.isEmpty())
        return;
    for (const QFileInfo &entry : FolderEntries(dir)) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix))
            continue;
        // Only a plain folder is skipped: one that is also hidden or read-only
        // (no write bit for its owner, whoever asks) is listed.
        if (entry.isDir() && !entry.isSymLink() && !entry.isHidden() &&
            entry.permissions().testFlag(QFileDevice::WriteOwner))
            continue;
        list.append(name);
    }
}

void DeleteFolderTree(const QString &folder)
{
    const QString path = WithSlashes(folder);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path); // the link goes, what it points to stays
        return;
    }
    for (const QFileInfo &entry : FolderEntries(path)) {
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QDir().rmdir(path);
}

void MoveFolderFiles(const QString &sourceFolder, const QString &targetFolder)
{
    const QString target = WithSlashes(targetFolder);
    QDir().mkdir(target);
    for (const QFileInfo &entry : FolderEntries(WithSlashes(sourceFolder))) {
        if (entry.isDir())
            continue;
        const QString destination = QDir(target).filePath(entry.fileName());
        if (QFileInfo(destination).isDir())
            continue;
        // rename(2) replaces in one step; QFile::rename also copies across volumes
        // but refuses an existing target, so it comes second.
        if (::rename(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(destination).constData()) == 0)
            continue;
        QFile::remove(destination);
        QFile::rename(entry.filePath(), destination);
    }
}

void RenameFileWithTimestamp(const QString &path)
{
    const QString source = WithSlashes(path);
    const qsizetype cut = source.lastIndexOf(QLatin1Char('/'));
    const QString name = source.mid(cut + 1);
    const QString stem = RemoveFileExt(name);
    const QString extension = name.mid(stem.size());
    const QString stamp = Clock::Now().ToDateTime().toString(QStringLiteral("dd-MM-yyyy hh.mm.ss"));
    QFile::rename(source, source.left(cut + 1) + stem + QLatin1Char(' ') + stamp + extension);
}

bool IsFileInUse(const QString &path)
{
    const int fd = ::open(QFile::encodeName(WithSlashes(path)).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A record lock of another process that a read lock would clash with: the
    // query takes nothing. fcntl never reports this process's own locks.
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    bool inUse = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (!inUse) {
        // flock has no query: a shared lock, given back at once, fails only
        // against an exclusive holder.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            inUse = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return inUse;
}

qint64 FileSizeKB(const QString &path)
{
    QFile file(WithSlashes(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Erreur d'entrée/sortie : impossible d'ouvrir le fichier « %1 » (%2).")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    return file.size() / 1024;
}
