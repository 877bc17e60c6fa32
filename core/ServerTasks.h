#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

struct TConnectionProfile;

// The two daily jobs of the server that holds the database, as lines of the
// crontab of the account that runs the program, never root's: the jobs then
// read the same settings as the program that installed them. Nothing goes
// through the database.

struct TServerJob
{
    QString Name;   // as the logs name it: "Update QUIO"
    QString Unit;   // the line's mark without the alias
    QString Switch; // the program's switch: "-MAJSERVEUR"
    QTime BaseTime; // before the school's offset
};
// "Update QUIO": -MAJSERVEUR from 17:30:00.
const TServerJob &ServerUpdateJob();
// "Envoi Statistiques WBE": -STATWBE from 18:35:00.
const TServerJob &StatisticsJob();

// The school's offset, 0 to 3599 s, so that the schools do not all call the
// update server in the same second: the FASE number's digits read as n
// (modulo 2^32, like the rest of the reckoning), r = ((n * 1103515245 +
// 12345) >> 16) & 32767 in unsigned 32-bit arithmetic, r modulo 3600.
int ServerJobOffsetSeconds(const QString &fase);
QTime ServerJobTime(const TServerJob &job, const QString &fase);
// Six digits HHMMSS.
QString ServerJobTimeText(const TServerJob &job, const QString &fase);

// Whose crontab takes the jobs, and what they start.
struct TServerTaskTarget
{
    QString Program;                        // the executable the jobs start
    QString Alias = QStringLiteral("QUIO"); // another alias adds its switch (-DB2...)
    // This account's settings and data folders (XDG_CONFIG_HOME,
    // XDG_DATA_HOME), written into each line; empty: the account's defaults.
    QString ConfigHome;
    QString DataHome;
    // The command that lists (-l) and replaces (-) the account's crontab.
    QString Crontab = QStringLiteral("crontab");
    // The program runs as root: nothing is installed.
    bool AsRoot = false;

    // This account: the running executable, the alias of this start, its
    // folders, "crontab", geteuid() == 0; while a ScopedServerTaskRunner
    // lives, its command and its answer to "root?" instead.
    static TServerTaskTarget ThisMachine();
};

// Tests (which may well run as root) name a crontab command of their own and
// say whether the program counts as run by root, so that nothing reaches the
// machine's scheduler.
class ScopedServerTaskRunner
{
public:
    ScopedServerTaskRunner(const QString &crontab, bool asRoot);
    ~ScopedServerTaskRunner();
    ScopedServerTaskRunner(const ScopedServerTaskRunner &) = delete;
    ScopedServerTaskRunner &operator=(const ScopedServerTaskRunner &) = delete;

private:
    QString m_previousCrontab;
    bool m_previousAsRoot;
};

// The job's crontab line (with its line end): "MM HH * * *" (cron has no
// seconds), the environment, the quoted program, its switches, and the mark
// " # <alias>-<unit>" that finds it again. Raises Exception for a program or
// folder path that no line can hold (a line end, or a relative folder).
QString ServerJobLine(const TServerTaskTarget &target, const TServerJob &job, const QString &fase);
// `table` with the lines of both jobs replaced by today's (appended); the
// other lines as they were.
QString MergeServerJobLines(const QString &table, const TServerTaskTarget &target, const QString &fase);

// Reads the account's crontab, merges both jobs' lines and writes it back,
// through target.Crontab without a shell. A second run leaves one line per
// job. Raises Exception with a French message, without touching anything,
// when target.AsRoot or when the crontab command fails.
void ScheduleServerJobs(const TServerTaskTarget &target, const QString &fase);

// The technical-log rows of a start as root: nothing installed, then for each
// job the exact command that installs it, to be run by the account that runs
// QUIO (with `account` given, by root for that account: "crontab -u").
QStringList RootServerJobsRows(const TServerTaskTarget &target, const QString &fase, const QString &account);
// The account that started the program through sudo, when it is not root and
// is a plain account name; else empty.
QString SudoAccount();

// Whether the database runs on this machine: SQLite; PostgreSQL over a
// socket (no host, or a folder) or on localhost, 127.0.0.1, ::1 or this
// machine's name. A service name without a host cannot be told: not local.
bool IsDatabaseOnThisMachine(const TConnectionProfile &profile);

// The technical-log line telling an administrator how to add the job on the
// database's machine himself, in the crontab of the account that runs QUIO.
QString ManualServerJobText(const TServerTaskTarget &target, const TServerJob &job, const QString &fase,
                            const QString &databaseHost);
