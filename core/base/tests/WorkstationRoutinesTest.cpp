/*
 * Tests the workstation routines: private data folders, file helpers, facts about the computer and
 * system actions. Files, locks and processes are real, with the files kept in temporary
 * directories. Ending the session and switching Caps Lock instead go to recording objects,
 * installed by a scope object, which note the calls they receive. Changes to process-wide state,
 * such as the umask and the fixed clock, are undone by hand at the end of the test that makes
 * them.
 */
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/FileRoutines.h"
#include "core/base/Folders.h"
#include "core/base/SystemActions.h"

#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

namespace {

// Creates the parent folders too and replaces a file that is already there. ASSERT_TRUE needs a
// function returning void, and on failure it leaves only this helper: the calling test goes on.
void WriteTreeFile(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// Returns a marker for a missing file, so that it can't pass for an empty one.
QByteArray TreeFileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The mask 07777 also keeps the setuid, setgid and sticky bits, so a match with 0700 rules them
// out. A path that can't be read gives 0, which fails that comparison.
mode_t ModeBits(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// ---- Folders ----------------------------------------------------------------

TEST(WorkstationFoldersTest, PrivateSubfoldersOfTheDataFolder)
{
    QTemporaryDir dir;
    EnvScope env;
    // An empty APPDATA is passed over, so the data folder comes from XDG_DATA_HOME.
    env.Set("APPDATA", QString());
    env.Set("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")));
    QDir().mkpath(dir.filePath(QStringLiteral("xdg")));
    // Under this mask a folder created with the usual 0777 would end up as 0755. The mask belongs
    // to the whole process, hence the restore after the loop.
    const mode_t oldMask = ::umask(022); // a permissive mask must not leak into them

    const struct {
        QString (*routine)();
        const char *name;
    } cases[] = {{GetScannersFolder, "Scanners"}, {GetTabletsFolder, "Tablettes"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = dir.filePath(QStringLiteral("xdg/QUIO/")) + QLatin1String(c.name);
        EXPECT_EQ(c.routine(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(ModeBits(expected), mode_t(0700));
        // One left open to others (an older program, a copy) is closed again.
        ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);
        EXPECT_EQ(c.routine(), expected);
        EXPECT_EQ(ModeBits(expected), mode_t(0700));
    }
    ::umask(oldMask);
}

// ---- File helpers -----------------------------------------------------------

TEST(FileRoutinesTest, NamesAndSeparators)
{
    // A slash is added unless the path already ends in either kind of separator. The extension
    // starts at the last dot of the file name alone: "/a/rapport.final.pdf" loses only ".pdf", and
    // the dot in "/a.b/fichier" belongs to the folder. A final dot is removed as well.
    const struct {
        const char *path, *withSeparator, *withoutExt;
    } cases[] = {
        {"", "", ""},
        {"/tmp", "/tmp/", "/tmp"},
        {"/tmp/", "/tmp/", "/tmp/"},
        {"C:\\Ecole\\", "C:\\Ecole\\", "C:\\Ecole\\"},
        {"/a/rapport.final.pdf", "/a/rapport.final.pdf/", "/a/rapport.final"},
        {"/a.b/fichier", "/a.b/fichier/", "/a.b/fichier"},
        {"C:\\a.b\\fichier", "C:\\a.b\\fichier/", "C:\\a.b\\fichier"},
        {"photo.", "photo./", "photo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AddTrailingBackslash(QString::fromUtf8(c.path)), QString::fromUtf8(c.withSeparator));
        EXPECT_EQ(RemoveFileExt(QString::fromUtf8(c.path)), QString::fromUtf8(c.withoutExt));
    }
}

// Gives each test a new temporary directory; At turns a relative name into a path inside it.
class FileTreeTest : public ::testing::Test
{
protected:
    QString At(const char *relative) const { return dir.filePath(QString::fromUtf8(relative)); }
    QTemporaryDir dir;
};

TEST_F(FileTreeTest, ListFilesSkipsOnlyPlainFolders)
{
    WriteTreeFile(At("src/b.txt"));
    WriteTreeFile(At("src/sansextension"));
    WriteTreeFile(At("src/.cache"));
    // Of these three folders only "plain" is left out of the listing. ".hidden" is listed because
    // it is hidden, "lecture" because it can't be written to.
    QDir().mkpath(At("src/plain"));
    QDir().mkpath(At("src/.hidden"));
    QDir().mkpath(At("src/lecture"));
    QFile::setPermissions(At("src/lecture"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // These siblings share the prefix "src" and matter to the search without a separator. "srcbis"
    // is a plain folder, so it is skipped there, just as "src" is.
    WriteTreeFile(At("srcbis/c.txt"));
    WriteTreeFile(At("src2.log"));
    WriteTreeFile(At("srcnotes"));

    // With a final separator the folder's content is listed, whether the path uses slashes or
    // backslashes. An absent folder adds nothing and raises nothing.
    const struct {
        QString folder;
        QStringList expected;
    } cases[] = {
        {At("src/"), {QStringLiteral("déjà"), QStringLiteral(".cache"), QStringLiteral(".hidden"),
                      QStringLiteral("b.txt"), QStringLiteral("lecture"), QStringLiteral("sansextension")}},
        {At("src").replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\'),
         {QStringLiteral("déjà"), QStringLiteral(".cache"), QStringLiteral(".hidden"), QStringLiteral("b.txt"),
          QStringLiteral("lecture"), QStringLiteral("sansextension")}},
        // Without its separator the folder's name starts the names searched in its parent.
        {At("src"), {QStringLiteral("déjà"), QStringLiteral("src2.log"), QStringLiteral("srcnotes")}},
        {At("absent/"), {QStringLiteral("déjà")}},
        {QString(), {QStringLiteral("déjà")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QStringList list{QStringLiteral("déjà")}; // appended to, never cleared
        ListFiles(c.folder, list);
        // The entry already in the list must stay first; the names added after it are sorted
        // because their order isn't part of the check.
        QStringList sorted = list.mid(1);
        sorted.sort();
        EXPECT_EQ(QStringList{list.first()} + sorted, c.expected);
    }
    QFile::setPermissions(At("src/lecture"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileTreeTest, DeleteFolderTreeRemovesEverythingButWhatLinksPointTo)
{
    WriteTreeFile(At("tree/a.txt"));
    WriteTreeFile(At("tree/sub/deep/.b"));
    WriteTreeFile(At("outside/keep.txt"));
    // One link lies deep inside the tree, the other is itself passed as the folder to delete.
    // Following either would destroy outside/keep.txt.
    ASSERT_TRUE(QFile::link(At("outside"), At("tree/sub/lien")));
    ASSERT_TRUE(QFile::link(At("outside"), At("linkedtree")));

    DeleteFolderTree(At("linkedtree")); // a link given as the folder goes alone
    // QFileInfo::exists follows links, and the target is still there, so false means that the link
    // itself is gone.
    EXPECT_FALSE(QFileInfo::exists(At("linkedtree")));
    EXPECT_TRUE(QFileInfo::exists(At("outside/keep.txt")));

    DeleteFolderTree(At("tree"));
    EXPECT_FALSE(QFileInfo::exists(At("tree")));
    EXPECT_TRUE(QFileInfo::exists(At("outside/keep.txt")));
    DeleteFolderTree(At("tree")); // gone already: nothing happens
}

TEST_F(FileTreeTest, MoveFolderFilesReplacesAndLeavesFolders)
{
    // a.txt exists on both sides with different content, which shows that the moved file replaces
    // the old one. The subfolder stays in the source and isn't created in the target.
    WriteTreeFile(At("src/a.txt"), "nouveau");
    WriteTreeFile(At("src/b.txt"), "b");
    WriteTreeFile(At("src/sub/c.txt"), "c");
    WriteTreeFile(At("dst/a.txt"), "ancien");

    MoveFolderFiles(At("src"), At("dst"));
    EXPECT_EQ(TreeFileContent(At("dst/a.txt")), QByteArray("nouveau"));
    EXPECT_EQ(TreeFileContent(At("dst/b.txt")), QByteArray("b"));
    EXPECT_FALSE(QFileInfo::exists(At("src/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(At("src/sub/c.txt")));
    EXPECT_FALSE(QFileInfo::exists(At("dst/sub")));

    MoveFolderFiles(At("dst"), At("neuf")); // the target is created
    EXPECT_EQ(TreeFileContent(At("neuf/a.txt")), QByteArray("nouveau"));
}

TEST_F(FileTreeTest, RenameFileWithTimestampKeepsTheExtension)
{
    // The new name is built from the current time, so the clock must be fixed for the names below
    // to match.
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3));
    // The timestamp goes before the last extension only, so "archive.tar.gz" keeps ".tar" in front
    // of it. A name without an extension gets it at the end.
    const struct {
        const char *name, *renamed;
    } cases[] = {
        {"export.csv", "export 07-03-2024 09.05.03.csv"},
        {"archive.tar.gz", "archive.tar 07-03-2024 09.05.03.gz"},
        {"journal", "journal 07-03-2024 09.05.03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteTreeFile(dir.filePath(QString::fromUtf8(c.name)));
        RenameFileWithTimestamp(dir.filePath(QString::fromUtf8(c.name)));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(c.name))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromUtf8(c.renamed))));
    }
    // This fixture has no TearDown that resets the clock.
    Clock::Reset();
}

TEST_F(FileTreeTest, FileSizeInWholeKilobytes)
{
    // Sizes are cut down to whole kilobytes: 2047 bytes count as 1, and 1023 as 0.
    const struct {
        int bytes;
        qint64 kb;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {5 * 1024, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // The same file is written again for each row; opening it for writing empties it, so the
        // sizes don't add up.
        WriteTreeFile(At("f.bin"), QByteArray(c.bytes, 'a'));
        EXPECT_EQ(FileSizeKB(At("f.bin")), c.kb);
    }
    // An absent file raises, since 0 is a valid size.
    EXPECT_THROW(FileSizeKB(At("absent.bin")), EInOutError);
}

// The lock must be held by another process, because fcntl locks never conflict within the process
// that owns them.
TEST_F(FileTreeTest, FileInUseWhenAnotherProcessHoldsAnExclusiveLock)
{
    WriteTreeFile(At("verrou.txt"));
    EXPECT_FALSE(IsFileInUse(At("verrou.txt")));
    EXPECT_FALSE(IsFileInUse(At("absent.txt")));

    // Linux keeps fcntl and flock locks apart, so seeing one kind doesn't reveal the other and
    // both need a row. Shared locks don't count as use.
    const struct {
        const char *mode;
        bool inUse;
    } cases[] = {{"fcntl", true}, {"flock", true}, {"fcntl-read", false}, {"flock-shared", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess locker;
        locker.start(QStringLiteral(FILE_LOCKER_PATH), {QString::fromUtf8(c.mode), At("verrou.txt")});
        // The helper prints "locked" once it holds the lock. Without this wait the check could run
        // too early.
        ASSERT_TRUE(locker.waitForReadyRead(10000)) << locker.errorString().toStdString();
        ASSERT_EQ(locker.readLine().trimmed(), QByteArray("locked"));
        EXPECT_EQ(IsFileInUse(At("verrou.txt")), c.inUse);
        // Closing its input lets the helper end, and waiting for that makes sure its lock is
        // released before the last check.
        locker.closeWriteChannel();
        ASSERT_TRUE(locker.waitForFinished(10000));
        EXPECT_FALSE(IsFileInUse(At("verrou.txt"))); // the lock went with its holder
    }
}

// ---- Facts about the computer -----------------------------------------------

TEST(ComputerFactsTest, MacAddressOfTheFirstRealAdapter)
{
    const TNetworkAdapter loopback{true, QStringLiteral("00:00:00:00:00:00")};
    const TNetworkAdapter noAddress{false, QString()};
    const TNetworkAdapter zero{false, QStringLiteral("00:00:00:00:00:00")};
    const TNetworkAdapter infiniband{false, QStringLiteral("80:00:02:08:fe:80:00:00:00:00:00:00")};
    const TNetworkAdapter eth0{false, QStringLiteral("00:1a:2b:3c:4d:5e")};
    const TNetworkAdapter wlan0{false, QStringLiteral("a4:b1:c2:d3:e4:f5")};
    // The index counts only usable adapters, from 0. Loopback, a missing address, an address of
    // zeros and one that isn't six bytes long, like the infiniband one, are passed over. In the
    // second row index 1 is therefore wlan0. The result is in capitals with dashes.
    const struct {
        QList<TNetworkAdapter> adapters;
        int index;
        QString expected;
    } cases[] = {
        {{loopback, noAddress, zero, infiniband, eth0, wlan0}, 0, QStringLiteral("00-1A-2B-3C-4D-5E")},
        {{loopback, eth0, wlan0}, 1, QStringLiteral("A4-B1-C2-D3-E4-F5")},
        {{loopback, eth0}, 1, QStringLiteral("Adresse mac non trouvé")},
        {{loopback, noAddress, zero}, 0, QStringLiteral("Adresse mac non trouvé")},
        {{}, 0, QStringLiteral("Adresse mac non trouvé")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MacAddressOf(c.adapters, c.index), c.expected);
    }
    // The machine running the tests may have no usable adapter, so the fallback text is accepted
    // as well as a well-formed address.
    EXPECT_TRUE(GetMacAddress() == kAdresseMacNonTrouvee ||
                QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")).match(GetMacAddress()).hasMatch());
}

TEST(ComputerFactsTest, NamesAndVersion)
{
    // The name is cut to 15 characters, so it is compared as the start of the full host name.
    const QString host = GetComputerNameStr();
    EXPECT_LE(host.size(), 15);
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(host));
    EXPECT_FALSE(GetWindowsUserName().isEmpty());

    const QStringList parts = GetProgramVersion().split(QLatin1Char('.'));
    EXPECT_EQ(parts.size(), 4) << GetProgramVersion().toStdString();
    // The dot added on both sides makes the comparison stop at a whole part: an expected 1.2 would
    // not accept 1.20.
    EXPECT_TRUE(QString(GetProgramVersion() + QLatin1Char('.')).startsWith(QStringLiteral(QUIO_EXPECTED_VERSION ".")));
}

// ---- System actions -----------------------------------------------------------

class RecordingSessionManager final : public TSessionManager
{
public:
    // Notes the request without ending anything and answers with accepts, which lets a test play a
    // refusal.
    bool End(TSessionEnd action, bool force) override
    {
        calls.append({action, force});
        return accepts;
    }
    QList<std::pair<TSessionEnd, bool>> calls;
    bool accepts = true;
};

TEST(SystemActionsTest, ShutdownModes)
{
    RecordingSessionManager manager;
    // From here to the end of the test ShutdownWindows reaches the recorder. Declared after the
    // manager, the scope is destroyed first and never outlives it.
    ScopedSessionManager scope(manager);
    // Modes 0 to 3 each have an action. Any other number, negative ones included, returns false
    // without a call to the manager.
    const struct {
        int mode;
        bool force;
        std::optional<TSessionEnd> action;
    } cases[] = {
        {0, false, TSessionEnd::PowerOff}, {1, true, TSessionEnd::Halt}, {2, false, TSessionEnd::Reboot},
        {3, true, TSessionEnd::LogOff},    {7, false, std::nullopt},     {-1, true, std::nullopt},
        {4, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        manager.calls.clear();
        // Each mode is tried with a manager that accepts and one that refuses; the result is true
        // only if there is an action and it was accepted.
        for (bool accepts : {true, false}) {
            manager.accepts = accepts;
            EXPECT_EQ(ShutdownWindows(c.force, c.mode), c.action.has_value() && accepts);
        }
        if (c.action) {
            // A refused request has still been sent, so two equal calls are expected, each with
            // the force flag passed on unchanged.
            const std::pair<TSessionEnd, bool> call{*c.action, c.force};
            EXPECT_EQ(manager.calls, (QList<std::pair<TSessionEnd, bool>>{call, call}));
        } else {
            EXPECT_TRUE(manager.calls.isEmpty());
        }
    }
}

// Stands in for the keyboard: Set records each request and updates the state, and an empty state
// means that it can't be read.
class RecordingKeyboard final : public TCapsLockKeyboard
{
public:
    std::optional<bool> IsOn() override { return state; }
    bool Set(bool on) override
    {
        sets.append(on);
        state = on;
        return true;
    }
    std::optional<bool> state;
    QList<bool> sets;
};

TEST(SystemActionsTest, CapsLockChangesOnlyWhenItDiffers)
{
    RecordingKeyboard keyboard;
    ScopedCapsLockKeyboard scope(keyboard);
    // A key change is sent only when the state is known and differs from the one wanted. With an
    // unknown state nothing is sent, as the change could go the wrong way.
    const struct {
        std::optional<bool> state;
        void (*action)();
        QList<bool> sets;
    } cases[] = {
        {false, CapsLockOn, {true}}, {true, CapsLockOn, {}},     {true, CapsLockOff, {false}},
        {false, CapsLockOff, {}},    {std::nullopt, CapsLockOn, {}}, {std::nullopt, CapsLockOff, {}},
    };
    for (const auto &c : cases) {
        // Set changes the state, so both the state and the record are put back before each action.
        keyboard.state = c.state;
        keyboard.sets.clear();
        c.action();
        EXPECT_EQ(keyboard.sets, c.sets);
    }
}

TEST(SystemActionsTest, NoKeyboardOffX11)
{
    // The tests run offscreen: the state cannot be read and nothing is sent.
    EXPECT_EQ(X11CapsLockKeyboard().IsOn(), std::nullopt);
    EXPECT_FALSE(X11CapsLockKeyboard().Set(true));
}

TEST(SystemActionsTest, KillProcessByNameEndsOnlyTheMatchingProgram)
{
    QTemporaryDir dir;
    // The random part keeps the kill away from unrelated processes. The name has 21 characters,
    // more than the 15 Linux keeps as a process's short name. Target and bystander would look the
    // same there, so a match on the short name alone would also end the bystander.
    const QString unique = QStringLiteral("quio-attente-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString target = dir.filePath(unique);
    const QString bystander = dir.filePath(unique + QStringLiteral("-autre"));
    // Copies of sleep give long-running programs whose file names the test can choose.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), target));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bystander));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(bystander, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QProcess other;
    other.start(bystander, {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());

    // The program may be given by name, in any case, or by its full path.
    const QString names[] = {unique, unique.toUpper(), target};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QProcess child;
        child.start(target, {QStringLiteral("60")});
        ASSERT_TRUE(child.waitForStarted());
        EXPECT_TRUE(KillProcessByName(name));
        // The wait is shorter than the sixty seconds of sleep, so the child can't have ended by
        // itself. CrashExit confirms that a signal ended it.
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(other.state(), QProcess::Running);
    }
    // The children have all been waited for, so nothing matches and the result is false.
    EXPECT_FALSE(KillProcessByName(unique)); // none left
    EXPECT_FALSE(KillProcessByName(QString()));
    // A wait that times out shows that the bystander is still running after the last calls.
    EXPECT_FALSE(other.waitForFinished(100));
    EXPECT_EQ(other.state(), QProcess::Running);
    // The bystander would sleep on for up to a minute, so it is ended before its QProcess and the
    // directory go.
    other.kill();
    other.waitForFinished();
}

} // namespace
