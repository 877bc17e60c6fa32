#include "core/base/TraceLogs.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The trace names pupils: it lives in a folder of the user's own under the
// shared temporary one, which nobody else can have made first.
QString TraceFolder()
{
    return GetTempFolder() + QStringLiteral("/quio-") + QString::number(geteuid());
}

QString TraceLogPathAt(const QDate &day)
{
    return TraceFolder() + QStringLiteral("/QuioTrace-Log ") + day.toString(QStringLiteral("yyyy.MM.dd")) +
           QStringLiteral(".txt");
}

[[noreturn]] void Refuse(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Impossible d'écrire dans le journal ") + path + QStringLiteral(" : ") + why);
}

void EnsurePrivateFolder(const QString &folder, const QString &path)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        Refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        Refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        Refuse(path, QStringLiteral("le dossier %1 n'appartient pas à l'utilisateur.").arg(folder));
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        Refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
}

QString Line(const QDateTime &now, const QString &message)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return QStringLiteral("%1-%2-%3;%4:%5:%6;")
               .arg(d.year())
               .arg(d.month())
               .arg(d.day())
               .arg(t.hour())
               .arg(t.minute())
               .arg(t.second()) +
           message;
}

// The workstation's code page here is UTF-8.
// Owner-only, and never through a link somebody planted at the log's name.
void Append(const QString &path, const QString &line)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        Refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        Refuse(path, QStringLiteral("le fichier n'appartient pas à l'utilisateur."));
    }
    const QByteArray bytes = line.toUtf8() + "\r\n";
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            Refuse(path, why);
        }
        written += n;
    }
    ::close(fd);
}
} // namespace

QString TraceLogPath()
{
    return TraceLogPathAt(Clock::Now().ToDateTime().date());
}

QString ExceptionLogPath()
{
    return GetAppDataFolder() + QStringLiteral("/QuioException.log");
}

void WriteTraceLog(const QString &message)
{
    // One reading of the clock names the file and dates the line.
    const QDateTime now = Clock::Now().ToDateTime();
    const QString path = TraceLogPathAt(now.date());
    EnsurePrivateFolder(TraceFolder(), path);
    Append(path, Line(now, message));
}

void WriteExceptionLog(const QString &message)
{
    Append(ExceptionLogPath(), ReplaceControlCharsBySpace(Line(Clock::Now().ToDateTime(), message)));
}
