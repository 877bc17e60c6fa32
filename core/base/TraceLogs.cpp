#include "core/base/TraceLogs.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"

#include <QDateTime>
#include <QFile>

namespace {
QString TraceLogPathAt(const QDate &day)
{
    return GetTempFolder() + QStringLiteral("/QuioTrace-Log ") + day.toString(QStringLiteral("yyyy.MM.dd")) +
           QStringLiteral(".txt");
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
void Append(const QString &path, const QString &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Impossible d'écrire dans le journal ") + path + QStringLiteral(" : ") +
                        file.errorString());
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("Impossible d'écrire dans le journal ") + path + QStringLiteral(" : ") +
                        file.errorString());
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
    Append(TraceLogPathAt(now.date()), Line(now, message));
}

void WriteExceptionLog(const QString &message)
{
    Append(ExceptionLogPath(), ReplaceControlCharsBySpace(Line(Clock::Now().ToDateTime(), message)));
}
