#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>

struct TConnectionProfile;

// The two daily jobs of the server that holds the database, as entries of
// the machine's own scheduler: systemd timers where systemd runs, else
// /etc/cron.d files. Nothing goes through the database.

struct TServerJob
{
    QString Name;   // as the logs name it: "Update QUIO"
    QString Unit;   // file name without the alias nor the extension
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

enum class TSchedulerKind { Systemd, Cron };

// Where and how the jobs are written.
struct TServerTaskTarget
{
    TSchedulerKind Kind = TSchedulerKind::Systemd;
    QString Folder;                       // /etc/systemd/system or /etc/cron.d on the machine
    QString Program;                      // the executable the jobs start
    QString Alias = QStringLiteral("QUIO"); // another alias adds its switch (-DB2...)
    // Asks systemd to read the units again and start the timers (the
    // machine's own folder only: a test folder is nobody's configuration).
    bool Activate = false;

    // This machine: systemd when it runs (/run/systemd/system), the running
    // executable, the alias of this start, activation on; while a
    // ScopedServerTaskFolder lives, its folder and kind instead, without
    // activation.
    static TServerTaskTarget ThisMachine();
};

// Tests (which may well run as root) name a folder of their own, so that
// nothing reaches the machine's scheduler.
class ScopedServerTaskFolder
{
public:
    ScopedServerTaskFolder(const QString &folder, TSchedulerKind kind);
    ~ScopedServerTaskFolder();
    ScopedServerTaskFolder(const ScopedServerTaskFolder &) = delete;
    ScopedServerTaskFolder &operator=(const ScopedServerTaskFolder &) = delete;

private:
    QString m_previousFolder;
    TSchedulerKind m_previousKind;
};

struct TScheduledFile
{
    QString Name; // relative to the target's folder
    QByteArray Content;
};
// The files of one job: "<alias>-<unit>.service" and ".timer", or one
// cron.d file "<alias>-<unit>". Raises Exception for a program path that no
// scheduler line can hold (a line end in it).
QList<TScheduledFile> ServerJobFiles(const TServerTaskTarget &target, const TServerJob &job,
                                     const QString &fase);

// Writes the job's files (each atomically; a second run writes the same
// files again) and, for systemd, the timer's link in timers.target.wants.
// Raises Exception with a French message naming the file on any failure.
void ScheduleServerJob(const TServerTaskTarget &target, const TServerJob &job, const QString &fase);
inline void ScheduleServerUpdateJob(const TServerTaskTarget &target, const QString &fase)
{
    ScheduleServerJob(target, ServerUpdateJob(), fase);
}
inline void ScheduleStatisticsJob(const TServerTaskTarget &target, const QString &fase)
{
    ScheduleServerJob(target, StatisticsJob(), fase);
}

// Whether the database runs on this machine: SQLite; PostgreSQL over a
// socket (no host, or a folder) or on localhost, 127.0.0.1, ::1 or this
// machine's name. A service name without a host cannot be told: not local.
bool IsDatabaseOnThisMachine(const TConnectionProfile &profile);

// The technical-log line telling an administrator how to add the job on the
// database's machine himself.
QString ManualServerJobText(const TServerTaskTarget &target, const TServerJob &job, const QString &fase,
                            const QString &databaseHost);
