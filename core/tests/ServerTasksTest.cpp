/*
 * Checks how two daily server jobs become crontab lines: their time, their text, their
 * installation, and the cases where installation is refused. A school number gives an offset in
 * seconds that shifts both jobs, and the target supplies the program, alias and folders written
 * into each line. A fake crontab program keeps the table and a log of its calls, so the tests can
 * see the final table and also whether crontab was run at all. The last test covers the separate
 * question of whether the database runs on this machine.
 */
#include <gtest/gtest.h>

#include "core/ServerTasks.h"
#include "core/base/Exception.h"
#include "core/tests/FakeCrontab.h"
#include "platform/TDatabase.h"

#include <QHostInfo>
#include <QProcess>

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

TEST(ServerJobLines, EachJobIsOneCrontabLineWithTheAccountsFolders)
{
    // An empty folder leaves its XDG variable out of the line altogether. The alias shows up
    // twice: its number becomes the -DB switch, and its lower-case letters and digits form the tag
    // after "#". "QUIO;rm" therefore gives the tag "quiorm" and no switch.
    const struct
    {
        const char *program;
        const char *alias;
        const char *config;
        const char *data;
        const char *fase;
        const char *update;
        const char *stats;
    } cases[] = {
        // 17:30:00 and 18:35:00 without offset; cron has no seconds.
        {"/opt/quio/quio", "QUIO", "", "", "",
         "30 17 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -MAJSERVEUR # quio-maj-serveur\n",
         "35 18 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -STATWBE # quio-statistiques-wbe\n"},
        // 18:16:37 and 19:21:37; the folders say where this account's settings are.
        {"/opt/quio/quio", "QUIO2", "/home/direction/.config", "/home/direction/.local/share", "0123456",
         "16 18 * * * QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=/home/direction/.config "
         "XDG_DATA_HOME=/home/direction/.local/share /opt/quio/quio -MAJSERVEUR -DB2 # quio2-maj-serveur\n",
         "21 19 * * * QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=/home/direction/.config "
         "XDG_DATA_HOME=/home/direction/.local/share /opt/quio/quio -STATWBE -DB2 # quio2-statistiques-wbe\n"},
        // Quoted for the shell, % escaped for cron; an odd alias gives no switch.
        {"/opt/l'école 100%/quio", "QUIO;rm", "/home/a b/$HOME", "", "00042",
         "48 17 * * * QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='/home/a b/$HOME' '/opt/l'\\''école 100\\%/quio' "
         "-MAJSERVEUR # quiorm-maj-serveur\n",
         "53 18 * * * QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='/home/a b/$HOME' '/opt/l'\\''école 100\\%/quio' "
         "-STATWBE # quiorm-statistiques-wbe\n"},
    };
    for (const auto &c : cases) {
        // In the third case single quotes keep $HOME literal. The apostrophe in "l'école" closes
        // the quotes, is written escaped, and opens them again. The percent sign needs its
        // backslash because cron reads a bare one as a line end.
        TServerTaskTarget target;
        target.Program = QString::fromUtf8(c.program);
        target.Alias = QString::fromUtf8(c.alias);
        target.ConfigHome = QString::fromUtf8(c.config);
        target.DataHome = QString::fromUtf8(c.data);
        const QString fase = QString::fromLatin1(c.fase);
        EXPECT_EQ(ServerJobLine(target, ServerUpdateJob(), fase), QString::fromUtf8(c.update)) << c.program;
        EXPECT_EQ(ServerJobLine(target, StatisticsJob(), fase), QString::fromUtf8(c.stats)) << c.program;
    }
}

TEST(ServerJobLines, TheAccountsCrontabGetsOneLinePerJobAndKeepsTheRest)
{
    FakeCrontab crontab;
    // The alias is left unset, which gives the plain "quio" tag and no -DB switch.
    TServerTaskTarget target;
    target.Program = QStringLiteral("/opt/quio/quio");
    target.Crontab = crontab.Program();
    const QString ours = QStringLiteral("30 17 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -MAJSERVEUR # "
                                        "quio-maj-serveur\n35 18 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio "
                                        "-STATWBE # quio-statistiques-wbe\n");

    // No table yet: one is made.
    ScheduleServerJobs(target, QString());
    EXPECT_EQ(crontab.Table(), ours);
    // Twice: the same lines, not two sets.
    ScheduleServerJobs(target, QString());
    EXPECT_EQ(crontab.Table(), ours);
    // Each run reads the table with "-l" and then writes it whole through "-", so two runs make
    // four calls.
    EXPECT_EQ(crontab.Calls(), QStringLiteral("-l\n-\n-l\n-\n"));

    // The account's own lines stay; an older line of ours (another time, another
    // folder) is replaced; another alias's line is not ours.
    const QString others = QStringLiteral("MAILTO=direction\n0 3 * * * /usr/bin/sauvegarde\n");
    const QString otherAlias =
        QStringLiteral("1 2 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -MAJSERVEUR -DB2 # quio2-maj-serveur\n");
    // Ownership goes by the tag at the end of the line, not by time or path: the 17:05 line for
    // /ancien/quio carries "quio-maj-serveur" and is replaced, while "quio2-maj-serveur" belongs
    // to another alias and stays.
    crontab.SetTable((others + QStringLiteral("5 17 * * * /ancien/quio -MAJSERVEUR # quio-maj-serveur\n") +
                      otherAlias)
                         .toUtf8());
    ScheduleServerJobs(target, QString());
    // Kept lines hold their order and the new ones go to the end.
    EXPECT_EQ(crontab.Table(), others + otherAlias + ours);
}

TEST(ServerJobLines, AsRootOrWithAnUnwritablePathNothingIsInstalled)
{
    // A crontab entry ends at the line end, so a path containing one would add a second entry of
    // its own, here "* * * * * rm -rf /". The path has to be refused, as quoting cannot keep it on
    // one line.
    const struct
    {
        const char *what;
        bool root;
        QString program;
        QString config;
        QString message; // empty: any
    } cases[] = {
        {"root", true, QStringLiteral("/opt/quio/quio"), QString(),
         QStringLiteral("QUIO tourne sous root : les tâches du serveur ne sont pas installées.")},
        {"line end", false, QStringLiteral("/opt/quio\n* * * * * rm -rf /"), QString(), QString()},
        {"relative folder", false, QStringLiteral("/opt/quio/quio"), QStringLiteral("config"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCrontab crontab;
        // While this object lives, ThisMachine() reports the fake program and the chosen root
        // flag, so the real account's table stays out of reach.
        ScopedServerTaskRunner runner(crontab.Program(), c.root);
        TServerTaskTarget target = TServerTaskTarget::ThisMachine();
        EXPECT_EQ(target.AsRoot, c.root);
        EXPECT_EQ(target.Crontab, crontab.Program());
        // Replaced after ThisMachine(), so that each case differs from a normal target only in the
        // values under test.
        target.Program = c.program;
        target.ConfigHome = c.config;
        try {
            ScheduleServerJobs(target, QString());
            ADD_FAILURE() << "must be refused";
        } catch (const Exception &e) {
            if (!c.message.isEmpty())
                EXPECT_EQ(e.Message(), c.message);
        }
        // No call at all, not even "-l": the refusal must come before the table is read, let alone
        // written.
        EXPECT_EQ(crontab.Calls(), QStringLiteral("(absent)"));
        EXPECT_EQ(crontab.Table(), QStringLiteral("(absent)"));
    }
}

TEST(ServerJobLines, AsRootTheLogGivesTheCommandForTheRightAccount)
{
    TServerTaskTarget target;
    target.Program = QStringLiteral("/opt/quio/quio");
    target.ConfigHome = QStringLiteral("/root/.config"); // root's, not the account's
    target.AsRoot = true;
    // The first row is the explanation, followed by one command per job. A command lists the
    // account's table, drops the line with that job's tag using a fixed-string grep, prints the
    // new line after the rest, and feeds it all back to crontab. The error output of "-l" is
    // discarded because an account without a table makes it complain.
    const QStringList rows = RootServerJobsRows(target, QString(), QStringLiteral("direction"));
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("Tâches du serveur non installées : QUIO tourne sous root. Pour le compte « "
                                       "direction », lancez :"),
                        QStringLiteral("(crontab -u direction -l 2>/dev/null | grep -vF ' # quio-maj-serveur'; "
                                       "printf '%s\\n' '30 17 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -MAJSERVEUR # "
                                       "quio-maj-serveur') | crontab -u direction -"),
                        QStringLiteral("(crontab -u direction -l 2>/dev/null | grep -vF ' # quio-statistiques-wbe'; "
                                       "printf '%s\\n' '35 18 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -STATWBE # "
                                       "quio-statistiques-wbe') | crontab -u direction -"),
                    }));
    for (const QString &row : rows)
        EXPECT_LE(row.size(), 250) << row.toStdString(); // the log's column

    // The command itself, run by a shell against the fake crontab, installs
    // each line once, twice run.
    FakeCrontab crontab;
    crontab.SetTable("0 3 * * * /usr/bin/sauvegarde\n");
    // With no account name the first row speaks of the account that runs QUIO in general terms.
    QStringList own = RootServerJobsRows(target, QString(), QString());
    EXPECT_EQ(own.value(0), QStringLiteral("Tâches du serveur non installées : QUIO tourne sous root. Sous le compte "
                                           "qui fait tourner QUIO (pas root), lancez :"));
    // The second run must leave the same table. The update command removes its line and appends it
    // after the statistics line; the statistics command then does the same with its own, which
    // restores the order expected below.
    for (int run = 0; run < 2; ++run)
        for (const QString &command : own.mid(1)) {
            QString script = command;
            // Points each crontab call in the command at the fake program, since the shell would
            // otherwise find the real one.
            script.replace(QStringLiteral("crontab"), crontab.Program());
            QProcess sh;
            sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
            ASSERT_TRUE(sh.waitForFinished(10000));
            // The exit code of a pipeline is that of its last command, here the crontab that
            // writes the table.
            EXPECT_EQ(sh.exitCode(), 0) << script.toStdString();
        }
    EXPECT_EQ(crontab.Table(), QStringLiteral("0 3 * * * /usr/bin/sauvegarde\n"
                                              "30 17 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -MAJSERVEUR # "
                                              "quio-maj-serveur\n"
                                              "35 18 * * * QT_QPA_PLATFORM=offscreen /opt/quio/quio -STATWBE # "
                                              "quio-statistiques-wbe\n"));
}

TEST(ServerJobLines, TheDatabaseIsLocalOnlyWhenItRunsHere)
{
    const QString own = QHostInfo::localHostName();
    // SQLite is a local file, so its host is ignored. For PostgreSQL an empty host or a path means
    // a Unix socket on this machine. This machine's name matches in either case but must match
    // whole, which the added "x" checks. A service name turns an empty host into a remote one,
    // because the server is then named elsewhere.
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
