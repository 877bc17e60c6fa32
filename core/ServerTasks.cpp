/*
 * Writes QUIO's two daily jobs into a user's crontab, or words the instructions for doing it by
 * hand. Each job becomes one line whose hour is shifted by the school's number and whose end
 * carries a mark made from the database alias and the job. The whole table is read, lines with our
 * marks are dropped, fresh ones are appended and the result is written back, so repeating it
 * replaces the lines instead of doubling them. Root is never scheduled: it gets shell commands to
 * run for another account. A separate test decides from the connection profile whether the
 * database is on this machine.
 */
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
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <unistd.h>

#include <utility>

namespace {

// The mark ending each job's line: letters and digits of the alias only.
QString TasksMark(const TServerTaskTarget &target, const TServerJob &job)
{
    // "QUIO2" and the update job give " # quio2-maj-serveur". The shell takes it as a comment
    // because of the space before "#", and that same beginning keeps the mark of "quio" from
    // matching a line of another alias that merely ends alike.
    QString alias;
    for (const QChar c : target.Alias.trimmed().toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            alias += c;
    if (alias.isEmpty())
        alias = QStringLiteral("quio");
    return QStringLiteral(" # ") + alias + QLatin1Char('-') + job.Unit;
}

// "-DB2" for the alias QUIO2: the job must reach the database it was set up for.
QString TasksAliasSwitch(const TServerTaskTarget &target)
{
    // "QUIO2" gives "-DB2" and "quio12" gives "-DB12". "QUIO" itself, "ECOLE" and "QUIOTEST" give
    // nothing, and the job then runs without a switch. The test against 127 is there because
    // isDigit also accepts the digits of other scripts.
    const QString alias = target.Alias.trimmed().toUpper();
    if (alias.isEmpty() || alias == QLatin1String("QUIO") || !alias.startsWith(QLatin1String("QUIO")))
        return {};
    const QString number = alias.mid(4);
    for (const QChar c : number)
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    return QStringLiteral("-DB") + number;
}

void TasksRefuseLineEnds(const QString &path, bool folder)
{
    // A line end would cut the cron entry in two, the second half being read as an entry of its
    // own. Folders must also be absolute, since the XDG rules have relative ones ignored.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.isEmpty() ||
        (folder && !path.startsWith(QLatin1Char('/'))))
        throw Exception(QStringLiteral("Le chemin « %1 » ne peut pas être écrit dans une tâche planifiée.").arg(path));
}

// One word for /bin/sh: as it is when it holds nothing the shell reads,
// else between single quotes (a quote inside as '\'').
QString TasksShellWord(const QString &word)
{
    // An empty word needs its quotes, or the shell would see no word at all. Letters beyond ASCII
    // are quoted as well.
    bool plain = !word.isEmpty();
    for (const QChar c : word)
        plain = plain && c.unicode() < 128 &&
                (c.isLetterOrNumber() || QStringLiteral("/._+-,:=@").contains(c));
    if (plain)
        return word;
    // The folder /opt/l'ecole becomes '/opt/l'\''ecole': the quote closes, an escaped quote
    // follows, and the quoting opens again.
    QString out = QStringLiteral("'");
    for (const QChar c : word)
        out += c == QLatin1Char('\'') ? QStringLiteral("'\\''") : QString(c);
    return out + QLatin1Char('\'');
}

// cron turns a bare % into a line end: each is escaped for cron, which drops
// the backslash before the shell sees the line.
QString TasksCronWord(const QString &word)
{
    QString out = TasksShellWord(word);
    out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return out;
}

QString TasksArguments(const TServerTaskTarget &target, const TServerJob &job)
{
    const QString alias = TasksAliasSwitch(target);
    return job.Switch + (alias.isEmpty() ? QString() : QLatin1Char(' ') + alias);
}

// Runs the crontab command without a shell; false with the reason.
bool TasksRunCrontab(const QString &crontab, const QStringList &args, const QByteArray &input, QByteArray &output,
                     QString &failure)
{
    QProcess p;
    p.start(crontab, args);
    if (!p.waitForStarted(10000)) {
        failure = p.errorString();
        return false;
    }
    // A null array means there is nothing to send. Closing the channel gives the command its end
    // of input; without it "crontab -" would wait for more until the time limit.
    if (!input.isNull())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        failure = p.errorString();
        return false;
    }
    output = p.readAllStandardOutput();
    // Filled in even when the command succeeds, with its error output or the exit code, so callers
    // must go by the result and not by whether this text is empty.
    failure = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (failure.isEmpty())
        failure = QStringLiteral("code de sortie %1").arg(p.exitCode());
    return p.exitCode() == 0;
}

struct TasksRunnerOverride
{
    QString crontab; // empty: the machine's own, and geteuid()
    bool asRoot = false;
};

// Read by ThisMachine alone: a target built before an override is set keeps the crontab and the
// root flag it already had.
TasksRunnerOverride &TasksOverride()
{
    static TasksRunnerOverride value;
    return value;
}

} // namespace

// The members save the current override before the body replaces it, so nested scopes restore
// correctly when they end in reverse order.
ScopedServerTaskRunner::ScopedServerTaskRunner(const QString &crontab, bool asRoot)
    : m_previousCrontab(TasksOverride().crontab), m_previousAsRoot(TasksOverride().asRoot)
{
    TasksOverride() = {crontab, asRoot};
}

ScopedServerTaskRunner::~ScopedServerTaskRunner()
{
    TasksOverride() = {m_previousCrontab, m_previousAsRoot};
}

// The unit name is part of the mark. If it changed, lines written earlier would no longer be
// recognised and would go on running beside the new ones.
const TServerJob &ServerUpdateJob()
{
    static const TServerJob job{QStringLiteral("Update QUIO"), QStringLiteral("maj-serveur"),
                                QStringLiteral("-MAJSERVEUR"), QTime(17, 30, 0)};
    return job;
}

// The shift stays under an hour, so the update job starts by 18:29:59 at the latest, before the
// earliest start of this one.
const TServerJob &StatisticsJob()
{
    static const TServerJob job{QStringLiteral("Envoi Statistiques WBE"), QStringLiteral("statistiques-wbe"),
                                QStringLiteral("-STATWBE"), QTime(18, 35, 0)};
    return job;
}

// Spreads the schools over an hour, so that they do not all call at the same moment, while a given
// school keeps the same time at every installation. For "1": 1103515245 + 12345 = 1103527590,
// shifted right by 16 gives 16838, and modulo 3600 leaves 2438 seconds, or 40 min 38 s.
int ServerJobOffsetSeconds(const QString &fase)
{
    quint32 n = 0;
    // Characters other than digits are skipped, so a text without digits counts as 0 and gives no
    // shift. A very long number wraps around, which is well defined for an unsigned type.
    for (const QChar c : fase)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            n = n * 10u + quint32(c.unicode() - '0');
    const quint32 r = ((n * 1103515245u + 12345u) >> 16) & 32767u;
    return int(r % 3600u);
}

// With the shift of 2438 seconds, the update job moves from 17:30:00 to 18:10:38.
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
    t.Program = QCoreApplication::applicationFilePath();
    // A blank alias leaves the target's own default in place.
    if (!GlobalParams.DatabaseAlias.trimmed().isEmpty())
        t.Alias = GlobalParams.DatabaseAlias.trimmed();
    t.ConfigHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    t.DataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    t.AsRoot = ::geteuid() == 0;
    // Crontab and root flag are replaced together, so a test decides both whatever account runs
    // it.
    if (!TasksOverride().crontab.isEmpty()) {
        t.Crontab = TasksOverride().crontab;
        t.AsRoot = TasksOverride().asRoot;
    }
    return t;
}

// For the school "1" and the alias QUIO2, the update line starts with "10 18 * * *", goes on with
// the environment and the program, and ends with "-MAJSERVEUR -DB2 # quio2-maj-serveur". The
// folders are written out because cron starts its jobs with a very small environment.
QString ServerJobLine(const TServerTaskTarget &target, const TServerJob &job, const QString &fase)
{
    TasksRefuseLineEnds(target.Program, false);
    QString environment = QStringLiteral("QT_QPA_PLATFORM=offscreen"); // a window program: no screen at night
    for (const auto &[name, folder] : {std::pair{QStringLiteral("XDG_CONFIG_HOME"), target.ConfigHome},
                                       std::pair{QStringLiteral("XDG_DATA_HOME"), target.DataHome}}) {
        if (folder.isEmpty())
            continue;
        TasksRefuseLineEnds(folder, true);
        environment += QLatin1Char(' ') + name + QLatin1Char('=') + TasksCronWord(folder);
    }
    // Cron counts in minutes, so the seconds are dropped: 18:10:38 is planned at 18:10.
    const QTime at = ServerJobTime(job, fase);
    // The last arg() fills its four places in one pass. With one call for each text, a "%5" inside
    // a path would be taken for a place to fill.
    return QStringLiteral("%1 %2 * * * %3 %4 %5%6\n")
        .arg(at.minute())
        .arg(at.hour())
        .arg(environment, TasksCronWord(target.Program), TasksArguments(target, job), TasksMark(target, job));
}

// Works on text only and starts nothing. Lines of the user and of other aliases are kept in their
// order; ours move to the end.
QString MergeServerJobLines(const QString &table, const TServerTaskTarget &target, const QString &fase)
{
    const QList<const TServerJob *> jobs{&ServerUpdateJob(), &StatisticsJob()};
    QString lines;
    for (const TServerJob *job : jobs)
        lines += ServerJobLine(target, *job, fase);
    // An empty table splits into one empty piece, giving a lone line end that is then removed, so
    // the result is just the two job lines. For "a" and a line end, the extra one is removed and
    // "a" keeps its own. Blank lines at the end of the table go too.
    QString out;
    for (const QString &line : table.split(QLatin1Char('\n'))) {
        bool ours = false;
        for (const TServerJob *job : jobs)
            ours = ours || line.trimmed().endsWith(TasksMark(target, *job));
        if (!ours)
            out += line + QLatin1Char('\n');
    }
    // split() leaves one empty piece after the last line end.
    while (out.endsWith(QStringLiteral("\n\n")) || out == QLatin1String("\n"))
        out.chop(1);
    return out + lines;
}

void ScheduleServerJobs(const TServerTaskTarget &target, const QString &fase)
{
    // InstallServerJobs already turns root away; this holds for any other caller.
    if (target.AsRoot)
        throw Exception(QStringLiteral("QUIO tourne sous root : les tâches du serveur ne sont pas installées."));
    // A path no line can hold is refused before the table is even read.
    MergeServerJobLines(QString(), target, fase);
    // "crontab -" replaces the whole table, so a failed read must stop here: going on with an
    // empty table would erase the account's other jobs. Only the answer that no table exists
    // counts as empty.
    QByteArray current;
    QString failure;
    if (!TasksRunCrontab(target.Crontab, {QStringLiteral("-l")}, QByteArray(), current, failure)) {
        // An account without a table yet: "no crontab for ...".
        if (!failure.contains(QLatin1String("no crontab"), Qt::CaseInsensitive))
            throw Exception(QStringLiteral("Lecture de la table cron impossible (« %1 -l ») : %2")
                                .arg(target.Crontab, failure));
        current.clear();
    }
    const QByteArray table = MergeServerJobLines(QString::fromLocal8Bit(current), target, fase).toLocal8Bit();
    QByteArray ignored;
    if (!TasksRunCrontab(target.Crontab, {QStringLiteral("-")}, table, ignored, failure))
        throw Exception(
            QStringLiteral("Écriture de la table cron impossible (« %1 - ») : %2").arg(target.Crontab, failure));
}

// The first row is the instruction and each following one a command for one job. Each command
// reads the table, drops the old line by its mark, adds the new one and writes the result back, so
// they are to be run one after the other.
QStringList RootServerJobsRows(const TServerTaskTarget &target, const QString &fase, const QString &account)
{
    // The account's own folders are its defaults, not root's.
    TServerTaskTarget forAccount = target;
    forAccount.ConfigHome.clear();
    forAccount.DataHome.clear();
    const QString crontab =
        account.isEmpty() ? QStringLiteral("crontab") : QStringLiteral("crontab -u ") + TasksShellWord(account);
    QStringList rows{account.isEmpty()
                         ? QStringLiteral("Tâches du serveur non installées : QUIO tourne sous root. Sous le compte "
                                          "qui fait tourner QUIO (pas root), lancez :")
                         : QStringLiteral("Tâches du serveur non installées : QUIO tourne sous root. Pour le compte "
                                          "« %1 », lancez :")
                               .arg(account)};
    for (const TServerJob *job : {&ServerUpdateJob(), &StatisticsJob()}) {
        // The final line end is removed because printf adds one. The line is then quoted as a
        // single word, on top of the quotes it may already hold for its paths.
        QString line = ServerJobLine(forAccount, *job, fase);
        line.chop(1);
        rows << QStringLiteral("(%1 -l 2>/dev/null | grep -vF %2; printf '%s\\n' %3) | %1 -")
                    .arg(crontab, TasksShellWord(TasksMark(forAccount, *job)), TasksShellWord(line));
    }
    return rows;
}

// sudo puts the calling account in SUDO_USER. The name ends up in a command meant to be run as
// root, so anything but a plain account name of up to 32 characters counts as none; the rows then
// name no account.
QString SudoAccount()
{
    const QString account = qEnvironmentVariable("SUDO_USER").trimmed();
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_.-]{0,31}$"));
    if (account.isEmpty() || account == QLatin1String("root") || !plain.match(account).hasMatch())
        return {};
    return account;
}

bool IsDatabaseOnThisMachine(const TConnectionProfile &profile)
{
    // Other kinds of database count as local, whatever the host says.
    if (profile.kind != SqlDialect::Kind::PostgreSQL)
        return true;
    const QString host = profile.host.trimmed();
    // With neither host nor service, libpq uses its local socket. A service alone may lead to any
    // machine, so the answer is no.
    if (host.isEmpty())
        return profile.service.trimmed().isEmpty(); // libpq's own socket
    if (host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return true; // a socket folder (or an abstract socket)
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
        h == QLatin1String("[::1]"))
        return true;
    // Names are compared as text and nothing is looked up on the network. A host that is not
    // recognised counts as another machine, and the jobs are then described instead of written.
    for (const QString &own : {QHostInfo::localHostName(), QSysInfo::machineHostName()}) {
        const QString name = own.toLower();
        if (name.isEmpty())
            continue;
        // "serveur" and "serveur.ecole.local" name the same machine.
        const bool bare = !h.contains(QLatin1Char('.')) || !name.contains(QLatin1Char('.'));
        // First labels are compared only when one side has no dot: "serveur" matches
        // "serveur.ecole.local", but "serveur.a.local" does not match "serveur.b.local".
        if (h == name || (bare && h.section(QLatin1Char('.'), 0, 0) == name.section(QLatin1Char('.'), 0, 0)))
            return true;
    }
    return false;
}

// The time includes the school's shift, so a job planned by hand falls in the same minute as one
// written by ServerJobLine.
QString ManualServerJobText(const TServerTaskTarget &target, const TServerJob &job, const QString &fase,
                            const QString &databaseHost)
{
    return QStringLiteral("Tâche « %1 » non installée : la base est sur « %2 ». Sur ce serveur, planifiez chaque "
                          "jour à %3 « %4 %5 » dans la table cron du compte qui fait tourner QUIO (pas root).")
        .arg(job.Name, databaseHost, ServerJobTime(job, fase).toString(QStringLiteral("HH:mm:ss")), target.Program,
             TasksArguments(target, job));
}
