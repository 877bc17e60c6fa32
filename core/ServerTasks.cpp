#include "core/ServerTasks.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSysInfo>

namespace {

QString TasksUnitBase(const TServerTaskTarget &target, const TServerJob &job)
{
    const QString alias = target.Alias.trimmed().isEmpty() ? QStringLiteral("QUIO") : target.Alias.trimmed();
    return alias.toLower() + QLatin1Char('-') + job.Unit;
}

// "-DB2" for the alias QUIO2: the job must reach the database it was set up for.
QString TasksAliasSwitch(const TServerTaskTarget &target)
{
    const QString alias = target.Alias.trimmed().toUpper();
    if (alias.isEmpty() || alias == QLatin1String("QUIO") || !alias.startsWith(QLatin1String("QUIO")))
        return {};
    return QStringLiteral("-DB") + alias.mid(4);
}

void TasksRefuseLineEnds(const QString &program)
{
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')) || program.isEmpty())
        throw Exception(QStringLiteral("Le chemin du programme « %1 » ne peut pas être écrit dans une tâche planifiée.")
                            .arg(program));
}

// One word of ExecStart: between double quotes, with systemd's C escapes and
// its specifier (%) and variable ($) signs doubled.
QString TasksSystemdQuoted(const QString &word)
{
    QString out;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            out += c;
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// One word for the shell that cron hands the line to: between single quotes
// (a quote inside as '\''); cron itself turns a bare % into a line end, so
// each is escaped for cron, which drops the backslash before the shell sees it.
QString TasksCronQuoted(const QString &word)
{
    QString out = QStringLiteral("'");
    for (const QChar c : word) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\\''");
        else if (c == QLatin1Char('%'))
            out += QStringLiteral("\\%");
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

QString TasksArguments(const TServerTaskTarget &target, const TServerJob &job)
{
    const QString alias = TasksAliasSwitch(target);
    return job.Switch + (alias.isEmpty() ? QString() : QLatin1Char(' ') + alias);
}

void TasksWriteFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(path, file.errorString()));
    file.write(content);
    // Read by the scheduler, written by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!file.commit())
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(path, file.errorString()));
}

// What `systemctl enable` makes: timers.target.wants/<timer> -> ../<timer>.
void TasksLinkTimer(const QString &folder, const QString &timer)
{
    const QString wants = QDir(folder).filePath(QStringLiteral("timers.target.wants"));
    if (!QDir().mkpath(wants))
        throw Exception(QStringLiteral("Impossible de créer le dossier « %1 ».").arg(wants));
    const QString link = QDir(wants).filePath(timer);
    const QString target = QStringLiteral("../") + timer;
    const QFileInfo info(link);
    if (info.isSymLink() && info.symLinkTarget() == QFileInfo(QDir(folder).filePath(timer)).absoluteFilePath())
        return;
    if (info.exists() || info.isSymLink())
        QFile::remove(link);
    if (!QFile::link(target, link))
        throw Exception(QStringLiteral("Impossible de créer le lien « %1 ».").arg(link));
}

void TasksSystemctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("systemctl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(QStringLiteral("Les fichiers sont en place, mais « systemctl %1 » a échoué : %2")
                            .arg(args.join(QLatin1Char(' ')),
                                 QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString()));
}

struct TasksFolderOverride
{
    QString folder; // empty: the machine's own
    TSchedulerKind kind = TSchedulerKind::Systemd;
};

TasksFolderOverride &TasksOverride()
{
    static TasksFolderOverride value;
    return value;
}

} // namespace

ScopedServerTaskFolder::ScopedServerTaskFolder(const QString &folder, TSchedulerKind kind)
    : m_previousFolder(TasksOverride().folder), m_previousKind(TasksOverride().kind)
{
    TasksOverride() = {folder, kind};
}

ScopedServerTaskFolder::~ScopedServerTaskFolder()
{
    TasksOverride() = {m_previousFolder, m_previousKind};
}

const TServerJob &ServerUpdateJob()
{
    static const TServerJob job{QStringLiteral("Update QUIO"), QStringLiteral("maj-serveur"),
                                QStringLiteral("-MAJSERVEUR"), QTime(17, 30, 0)};
    return job;
}

const TServerJob &StatisticsJob()
{
    static const TServerJob job{QStringLiteral("Envoi Statistiques WBE"), QStringLiteral("statistiques-wbe"),
                                QStringLiteral("-STATWBE"), QTime(18, 35, 0)};
    return job;
}

int ServerJobOffsetSeconds(const QString &fase)
{
    quint32 n = 0;
    for (const QChar c : fase)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            n = n * 10u + quint32(c.unicode() - '0');
    const quint32 r = ((n * 1103515245u + 12345u) >> 16) & 32767u;
    return int(r % 3600u);
}

QTime ServerJobTime(const TServerJob &job, const QString &fase)
{
    return job.BaseTime.addSecs(ServerJobOffsetSeconds(fase));
}

QString ServerJobTimeText(const TServerJob &job, const QString &fase)
{
    return ServerJobTime(job, fase).toString(QStringLiteral("HHmmss"));
}

TServerTaskTarget TServerTaskTarget::ThisMachine()
{
    TServerTaskTarget t;
    t.Kind = QFileInfo(QStringLiteral("/run/systemd/system")).isDir() ? TSchedulerKind::Systemd
                                                                        : TSchedulerKind::Cron;
    t.Folder = t.Kind == TSchedulerKind::Systemd ? QStringLiteral("/etc/systemd/system")
                                                 : QStringLiteral("/etc/cron.d");
    t.Program = QCoreApplication::applicationFilePath();
    if (!GlobalParams.DatabaseAlias.trimmed().isEmpty())
        t.Alias = GlobalParams.DatabaseAlias.trimmed();
    t.Activate = true;
    if (!TasksOverride().folder.isEmpty()) {
        t.Kind = TasksOverride().kind;
        t.Folder = TasksOverride().folder;
        t.Activate = false;
    }
    return t;
}

QList<TScheduledFile> ServerJobFiles(const TServerTaskTarget &target, const TServerJob &job,
                                     const QString &fase)
{
    TasksRefuseLineEnds(target.Program);
    const QString base = TasksUnitBase(target, job);
    const QTime at = ServerJobTime(job, fase);
    const QString header = QStringLiteral("# Écrit par QUIO : tâche quotidienne « %1 ».\n").arg(job.Name);
    if (target.Kind == TSchedulerKind::Cron) {
        // cron has no seconds: the job starts in the minute of its time.
        const QString line = QStringLiteral("%1 %2 * * * root %3 %4\n")
                                 .arg(at.minute())
                                 .arg(at.hour())
                                 .arg(TasksCronQuoted(target.Program), TasksArguments(target, job));
        const QString content = header + QStringLiteral("SHELL=/bin/sh\n") +
                                // The program is a window program: no screen at night.
                                QStringLiteral("QT_QPA_PLATFORM=offscreen\n") + line;
        return {{base, content.toUtf8()}};
    }
    const QString service = header + QStringLiteral("[Unit]\nDescription=QUIO - %1\n\n").arg(job.Name) +
                            QStringLiteral("[Service]\nType=oneshot\nEnvironment=QT_QPA_PLATFORM=offscreen\n") +
                            QStringLiteral("ExecStart=%1 %2\n")
                                .arg(TasksSystemdQuoted(target.Program), TasksArguments(target, job));
    const QString timer = header + QStringLiteral("[Unit]\nDescription=QUIO - %1, chaque jour\n\n").arg(job.Name) +
                          QStringLiteral("[Timer]\nOnCalendar=*-*-* %1\nPersistent=true\nUnit=%2.service\n\n")
                              .arg(at.toString(QStringLiteral("HH:mm:ss")), base) +
                          QStringLiteral("[Install]\nWantedBy=timers.target\n");
    return {{base + QStringLiteral(".service"), service.toUtf8()}, {base + QStringLiteral(".timer"), timer.toUtf8()}};
}

void ScheduleServerJob(const TServerTaskTarget &target, const TServerJob &job, const QString &fase)
{
    const QList<TScheduledFile> files = ServerJobFiles(target, job, fase);
    if (!QDir(target.Folder).exists())
        throw Exception(QStringLiteral("Le dossier « %1 » n'existe pas.").arg(target.Folder));
    for (const TScheduledFile &f : files)
        TasksWriteFile(QDir(target.Folder).filePath(f.Name), f.Content);
    if (target.Kind != TSchedulerKind::Systemd)
        return;
    const QString timer = TasksUnitBase(target, job) + QStringLiteral(".timer");
    TasksLinkTimer(target.Folder, timer);
    if (target.Activate) {
        TasksSystemctl({QStringLiteral("daemon-reload")});
        TasksSystemctl({QStringLiteral("start"), timer});
    }
}

bool IsDatabaseOnThisMachine(const TConnectionProfile &profile)
{
    if (profile.kind != SqlDialect::Kind::PostgreSQL)
        return true;
    const QString host = profile.host.trimmed();
    if (host.isEmpty())
        return profile.service.trimmed().isEmpty(); // libpq's own socket
    if (host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return true; // a socket folder (or an abstract socket)
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
        h == QLatin1String("[::1]"))
        return true;
    for (const QString &own : {QHostInfo::localHostName(), QSysInfo::machineHostName()}) {
        const QString name = own.toLower();
        if (name.isEmpty())
            continue;
        // "serveur" and "serveur.ecole.local" name the same machine.
        const bool bare = !h.contains(QLatin1Char('.')) || !name.contains(QLatin1Char('.'));
        if (h == name || (bare && h.section(QLatin1Char('.'), 0, 0) == name.section(QLatin1Char('.'), 0, 0)))
            return true;
    }
    return false;
}

QString ManualServerJobText(const TServerTaskTarget &target, const TServerJob &job, const QString &fase,
                            const QString &databaseHost)
{
    return QStringLiteral("Tâche « %1 » non installée : la base est sur « %2 ». Sur ce serveur, planifiez chaque "
                          "jour à %3 « %4 %5 » (minuteur systemd ou /etc/cron.d).")
        .arg(job.Name, databaseHost, ServerJobTime(job, fase).toString(QStringLiteral("HH:mm:ss")), target.Program,
             TasksArguments(target, job));
}
