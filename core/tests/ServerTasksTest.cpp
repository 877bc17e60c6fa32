#include <gtest/gtest.h>

#include "core/ServerTasks.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>

namespace {

TEST(ServerJobTimes, TheFaseNumberGivesEachSchoolItsOwnMinute)
{
    // Worked by hand, p = n * 1103515245 + 12345 taken modulo 2^32,
    // r = (p >> 16) & 32767 = p / 65536 (p < 2^31 in every case below, so
    // the mask changes nothing), offset = r mod 3600:
    //   n = 0:      p = 12345,      r = 0,     offset 0
    //   n = 1:      p = 1103527590, r = 16838, offset 2438 = 40:38
    //   n = 42:     p = 46347652635 - 10 * 2^32 = 3397979675,
    //               r = 51849 & 32767 = 19081, offset 1081 = 18:01
    //   n = 99999:  p = 110350420997100 - 25693 * 2^32 = 4121228268,
    //               r = 62884 & 32767 = 30116, offset 1316 = 21:56
    //   n = 123456: p = 136235578099065 - 31719 * 2^32 = 3510437241,
    //               r = 53565 & 32767 = 20797, offset 2797 = 46:37
    //   n = 987654: p = 1089891245797575 - 253759 * 2^32 = 344764615,
    //               r = 5260, offset 1660 = 27:40
    //   n = 5555555555 reads as 5555555555 - 2^32 = 1260588259:
    //               p = 1181472480, r = 18027, offset 27
    const struct
    {
        const char *fase;
        int offset;
        const char *update; // 17:30:00 + offset
        const char *stats;  // 18:35:00 + offset
    } cases[] = {
        {"", 0, "173000", "183500"},
        {"ABC", 0, "173000", "183500"}, // no digit
        {"0", 0, "173000", "183500"},
        {"1", 2438, "181038", "191538"},
        {"00042", 1081, "174801", "185301"},   // leading zeros
        {"F-0099-999", 1316, "175156", "185656"}, // digits read through the rest
        {"0123456", 2797, "181637", "192137"},
        {"123456", 2797, "181637", "192137"},
        {"987654", 1660, "175740", "190240"},
        {"5555555555", 27, "173027", "183527"},
    };
    for (const auto &c : cases) {
        const QString fase = QString::fromLatin1(c.fase);
        EXPECT_EQ(ServerJobOffsetSeconds(fase), c.offset) << c.fase;
        EXPECT_EQ(ServerJobTimeText(ServerUpdateJob(), fase), QLatin1String(c.update)) << c.fase;
        EXPECT_EQ(ServerJobTimeText(StatisticsJob(), fase), QLatin1String(c.stats)) << c.fase;
    }
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

// Every file of the folder, links as "-> target", in name order.
QMap<QString, QByteArray> FolderContent(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDir dir(folder);
    for (const QFileInfo &fi :
         dir.entryInfoList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.isSymLink())
            out.insert(fi.fileName(), "-> " + QFile::encodeName(QFile::symLinkTarget(fi.filePath())));
        else if (fi.isDir())
            for (auto [name, content] : FolderContent(fi.filePath()).asKeyValueRange())
                out.insert(fi.fileName() + QLatin1Char('/') + name, content);
        else
            out.insert(fi.fileName(), ReadFile(fi.filePath()));
    }
    return out;
}

TEST(ServerJobFiles, SystemdUnitsAndTheirTimerLink)
{
    QTemporaryDir dir;
    TServerTaskTarget target;
    target.Kind = TSchedulerKind::Systemd;
    target.Folder = dir.path();
    target.Program = QStringLiteral("/opt/mon quio/100% \"quio\"\\bin");
    ScheduleServerUpdateJob(target, QStringLiteral("0123456"));
    ScheduleStatisticsJob(target, QStringLiteral("0123456"));
    const auto files = FolderContent(dir.path());
    ASSERT_EQ(files.keys(),
              (QStringList{"quio-maj-serveur.service", "quio-maj-serveur.timer", "quio-statistiques-wbe.service",
                           "quio-statistiques-wbe.timer", "timers.target.wants/quio-maj-serveur.timer",
                           "timers.target.wants/quio-statistiques-wbe.timer"}));
    // The path is one quoted word: systemd's escapes, % and nothing else doubled.
    EXPECT_EQ(QString::fromUtf8(files["quio-maj-serveur.service"]),
              QStringLiteral("# Écrit par QUIO : tâche quotidienne « Update QUIO ».\n"
                             "[Unit]\nDescription=QUIO - Update QUIO\n\n"
                             "[Service]\nType=oneshot\nEnvironment=QT_QPA_PLATFORM=offscreen\n"
                             "ExecStart=\"/opt/mon quio/100%% \\\"quio\\\"\\\\bin\" -MAJSERVEUR\n"));
    EXPECT_EQ(QString::fromUtf8(files["quio-maj-serveur.timer"]),
              QStringLiteral("# Écrit par QUIO : tâche quotidienne « Update QUIO ».\n"
                             "[Unit]\nDescription=QUIO - Update QUIO, chaque jour\n\n"
                             "[Timer]\nOnCalendar=*-*-* 18:16:37\nPersistent=true\nUnit=quio-maj-serveur.service\n\n"
                             "[Install]\nWantedBy=timers.target\n"));
    EXPECT_TRUE(files["quio-statistiques-wbe.service"].contains(
        "ExecStart=\"/opt/mon quio/100%% \\\"quio\\\"\\\\bin\" -STATWBE\n"));
    EXPECT_TRUE(files["quio-statistiques-wbe.timer"].contains("OnCalendar=*-*-* 19:21:37\n"));
    EXPECT_EQ(files["timers.target.wants/quio-maj-serveur.timer"],
              "-> " + QFile::encodeName(dir.filePath(QStringLiteral("quio-maj-serveur.timer"))));
    // Owner bits (Qt also sets the "user" ones) and the group's and others'.
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("quio-maj-serveur.timer"))) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // Once more: the same files, nothing added.
    ScheduleServerUpdateJob(target, QStringLiteral("0123456"));
    ScheduleStatisticsJob(target, QStringLiteral("0123456"));
    EXPECT_EQ(FolderContent(dir.path()), files);
}

TEST(ServerJobFiles, CronLinesQuoteThePathForTheShellAndForCron)
{
    QTemporaryDir dir;
    TServerTaskTarget target;
    target.Kind = TSchedulerKind::Cron;
    target.Folder = dir.path();
    target.Program = QStringLiteral("/opt/l'école 100%/quio");
    target.Alias = QStringLiteral("QUIO2");
    ScheduleServerUpdateJob(target, QString());
    ScheduleStatisticsJob(target, QStringLiteral("00042"));
    const auto files = FolderContent(dir.path());
    ASSERT_EQ(files.keys(), (QStringList{"quio2-maj-serveur", "quio2-statistiques-wbe"}));
    EXPECT_EQ(QString::fromUtf8(files["quio2-maj-serveur"]),
              QStringLiteral("# Écrit par QUIO : tâche quotidienne « Update QUIO ».\n"
                             "SHELL=/bin/sh\nQT_QPA_PLATFORM=offscreen\n"
                             "30 17 * * * root '/opt/l'\\''école 100\\%/quio' -MAJSERVEUR -DB2\n"));
    EXPECT_TRUE(files["quio2-statistiques-wbe"].endsWith(
        QStringLiteral("53 18 * * * root '/opt/l'\\''école 100\\%/quio' -STATWBE -DB2\n").toUtf8()));

    ScheduleServerUpdateJob(target, QString());
    ScheduleStatisticsJob(target, QStringLiteral("00042"));
    EXPECT_EQ(FolderContent(dir.path()), files);
}

TEST(ServerJobFiles, WhatCannotBeWrittenIsRefusedInFrench)
{
    QTemporaryDir dir;
    TServerTaskTarget target;
    target.Folder = dir.filePath(QStringLiteral("absent"));
    target.Program = QStringLiteral("/opt/quio/quio");
    try {
        ScheduleServerUpdateJob(target, QString());
        ADD_FAILURE() << "a missing folder must be refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le dossier « %1 » n'existe pas.").arg(target.Folder));
    }
    target.Folder = dir.path();
    target.Program = QStringLiteral("/opt/quio\n* * * * * root rm -rf /");
    for (TSchedulerKind kind : {TSchedulerKind::Systemd, TSchedulerKind::Cron}) {
        target.Kind = kind;
        EXPECT_THROW(ScheduleServerUpdateJob(target, QString()), Exception);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(ServerJobFiles, TheDatabaseIsLocalOnlyWhenItRunsHere)
{
    const QString own = QHostInfo::localHostName();
    const struct
    {
        SqlDialect::Kind kind;
        QString host;
        QString service;
        bool local;
    } cases[] = {
        {SqlDialect::Kind::SQLite, QStringLiteral("ailleurs.example"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QString(), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("/var/run/postgresql"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("localhost"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("LocalHost"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("127.0.0.1"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("::1"), QString(), true},
        {SqlDialect::Kind::PostgreSQL, own, QString(), true},
        {SqlDialect::Kind::PostgreSQL, own.toUpper(), QString(), true},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("db.ecole.example"), QString(), false},
        {SqlDialect::Kind::PostgreSQL, QStringLiteral("192.168.1.20"), QString(), false},
        {SqlDialect::Kind::PostgreSQL, own + QStringLiteral("x"), QString(), false},
        {SqlDialect::Kind::PostgreSQL, QString(), QStringLiteral("quio"), false}, // the service says where
    };
    for (const auto &c : cases) {
        TConnectionProfile p;
        p.kind = c.kind;
        p.host = c.host;
        p.service = c.service;
        EXPECT_EQ(IsDatabaseOnThisMachine(p), c.local) << c.host.toStdString() << " " << c.service.toStdString();
    }
}

} // namespace
