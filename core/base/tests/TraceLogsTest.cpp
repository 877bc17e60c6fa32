/*
 * Checks where the trace and exception logs go, how their lines are laid out and who may read
 * them. The fixture points TEMP and APPDATA into a temporary directory, so the folder routines and
 * both log writers resolve there. Tests that compare content fix the clock first, since file names
 * and line prefixes come from it, then read the files back as bytes. The last tests make the
 * location unusable and expect an Exception.
 */
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/TraceLogs.h"

#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker makes a missing file differ from an empty one in a failed comparison.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class TraceLogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.Set("TEMP", dir.filePath(QStringLiteral("temp")));
        env.Set("APPDATA", dir.filePath(QStringLiteral("appdata")));
        // The TEMP folder must exist beforehand: AnUnwritableFolderRaises shows that the trace
        // writer throws on a missing one.
        QDir().mkpath(dir.filePath(QStringLiteral("temp")));
        QDir().mkpath(dir.filePath(QStringLiteral("appdata")));
    }
    // The fixed time is static state and would otherwise carry over into the next test.
    void TearDown() override { Clock::Reset(); }

    QTemporaryDir dir;
    EnvScope env;
};

TEST_F(TraceLogsTest, FoldersFollowTheEnvironmentInOrder)
{
    // A blank TEMP counts as unset, so TMP is taken, without its trailing slash.
    env.Set("TEMP", QStringLiteral("   "));
    env.Set("TMP", QStringLiteral("/var/tmp/"));
    EXPECT_EQ(GetTempFolder(), QStringLiteral("/var/tmp"));

    // With no candidate left for the data folder, it falls back to the temporary folder set above.
    env.Set("APPDATA", QString());
    env.Set("XDG_DATA_HOME", QString());
    env.Set("HOME", QString());
    EXPECT_EQ(GetAppDataFolder(), QStringLiteral("/var/tmp")); // no QUIO appended, nothing created

    env.Set("APPDATA", dir.path());
    EXPECT_EQ(GetAppDataFolder(), dir.filePath(QStringLiteral("QUIO")));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("QUIO"))).exists());
}

TEST_F(TraceLogsTest, TraceLinesGoToTheFileOfTheirOwnDay)
{
    // One second before midnight, then the next morning: the day must be worked out at each write.
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 6, 23, 59, 59));
    WriteTraceLog(QStringLiteral("avant minuit"));
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3));
    WriteTraceLog(QStringLiteral("ligne 1\r\nligne 2"));
    WriteTraceLog(QStringLiteral("élève"));

    // The folder name carries the effective user id, which keeps users of a shared TEMP apart.
    const QString temp = dir.filePath(QStringLiteral("temp/quio-")) + QString::number(geteuid());
    EXPECT_EQ(ReadAll(temp + QStringLiteral("/QuioTrace-Log 2024.03.06.txt")),
              QByteArray("2024-3-6;23:59:59;avant minuit\r\n"));
    // File names pad the date (2024.03.07) but line prefixes don't (2024-3-7;9:5:3). A line break
    // inside the text is kept, and its second line has no prefix.
    EXPECT_EQ(ReadAll(temp + QStringLiteral("/QuioTrace-Log 2024.03.07.txt")),
              QStringLiteral("2024-3-7;9:5:3;ligne 1\r\nligne 2\r\n2024-3-7;9:5:3;élève\r\n").toUtf8());
    EXPECT_EQ(TraceLogPath(), temp + QStringLiteral("/QuioTrace-Log 2024.03.07.txt"));
}

TEST_F(TraceLogsTest, AnExceptionIsOneLine)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 12, 1, 14, 30, 0));
    // CR, LF and tab each become one space, so "\r\n" leaves two.
    WriteExceptionLog(QStringLiteral("FrmMain;EDatabaseError;connexion\r\nperdue\tici"));
    WriteExceptionLog(QStringLiteral("deuxième"));
    EXPECT_EQ(ExceptionLogPath(), dir.filePath(QStringLiteral("appdata/QUIO/QuioException.log")));
    EXPECT_EQ(ReadAll(ExceptionLogPath()),
              QStringLiteral("2024-12-1;14:30:0;FrmMain;EDatabaseError;connexion  perdue ici\r\n"
                             "2024-12-1;14:30:0;deuxième\r\n")
                  .toUtf8());
}

TEST_F(TraceLogsTest, OnlyTheUserReadsTheTrace)
{
    WriteTraceLog(QStringLiteral("Dupont Marie"));
    WriteExceptionLog(QStringLiteral("Dupont Marie"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(TraceLogPath()).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const QString &path : {TraceLogPath(), ExceptionLogPath()}) {
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
}

TEST_F(TraceLogsTest, NoLogThroughAPlantedLinkOrFolder)
{
    // The link's target doesn't exist, so a write that followed the link would create it and be
    // noticed.
    const QString victim = dir.filePath(QStringLiteral("victime"));
    QDir().mkpath(QFileInfo(TraceLogPath()).path());
    ASSERT_TRUE(QFile::link(victim, TraceLogPath()));
    EXPECT_THROW(WriteTraceLog(QStringLiteral("Dupont Marie")), Exception);
    EXPECT_FALSE(QFile::exists(victim));

    // A folder planted at the private folder's name as a link elsewhere.
    QFile::remove(TraceLogPath());
    const QString folder = QFileInfo(TraceLogPath()).path();
    // The real folder has to go before a link can take its name.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString elsewhere = dir.filePath(QStringLiteral("ailleurs"));
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_THROW(WriteTraceLog(QStringLiteral("Dupont Marie")), Exception);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(TraceLogsTest, AnUnwritableFolderRaises)
{
    // A TEMP that is set but missing is neither created nor replaced by another folder.
    env.Set("TEMP", dir.filePath(QStringLiteral("absent")));
    EXPECT_THROW(WriteTraceLog(QStringLiteral("perdue")), Exception);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("absent"))).exists());
}

} // namespace
