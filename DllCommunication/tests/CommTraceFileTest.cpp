/*
 * Drives CommTrace on a real POSIX file system and judges it by what is left on disk: content,
 * file type and permission bits. The fixture points XDG_STATE_HOME at one temporary folder, where
 * the private folder then falls, and keeps a second one for the paths that the tests configure.
 * Both tests walk a table of cases: trace a line with TraceLine, then look at the result with
 * TraceRead and TraceMode.
 */
#include <gtest/gtest.h>

#include "DllCommunication/CommSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat reports a link as a link, not as its target, and the type bits stay beside the
// permissions, so one comparison with S_IFREG | 0600 proves a regular owner-only file. A path that
// cannot be examined gives mode_t(-1), which matches no expected mode.
mode_t TraceMode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & (S_IFMT | 07777) : mode_t(-1);
}

// A file that cannot be opened reads as empty, so a check that some text is missing also holds
// when no file was made.
QByteArray TraceRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this helper: after a failed open the calling test is marked failed but
// runs on.
void TraceWrite(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void TraceLine(const QString &file, const QString &line)
{
    CommSettings s;
    s.traceFile = file;
    CommTrace(s, line);
}

// The private folder of these tests: XDG_STATE_HOME in a temporary folder.
class CommTraceFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // A null value means the variable was not set, an empty one that it was set to nothing;
        // only the first is unset again.
        if (m_oldState.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_oldState);
    }
    QString Private() const { return m_state.filePath(QStringLiteral("QuioCommunication")); }

    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    QByteArray m_oldState;
};
} // namespace

// New traces are owner-only files in owner-only folders, wherever the
// setting points: missing folders are made 0700, a bare name or a new file
// in a shared folder lands in the private folder.
TEST_F(CommTraceFile, CreatedOwnerOnlyInAPrivateFolder)
{
    const QString shared = m_dir.filePath(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkdir(shared));
    // mkdir's mode is cut by the umask, so the world-writable sticky mode is set afterwards with
    // chmod, which the umask does not touch.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    struct Case
    {
        const char *name;
        QString configured;
        QString expected;
        QStringList madeFolders;
    };
    const Case cases[] = {
        {"absolute, folders missing", m_dir.filePath(QStringLiteral("traces/comm/trace.log")),
         m_dir.filePath(QStringLiteral("traces/comm/trace.log")),
         {m_dir.filePath(QStringLiteral("traces")), m_dir.filePath(QStringLiteral("traces/comm"))}},
        {"bare name", QStringLiteral("comm.log"), Private() + QStringLiteral("/comm.log"), {Private()}},
        {"relative", QStringLiteral("sous/comm.log"), Private() + QStringLiteral("/sous/comm.log"),
         {Private(), Private() + QStringLiteral("/sous")}},
        {"new file in a shared folder", shared + QStringLiteral("/quio.log"), Private() + QStringLiteral("/quio.log"),
         {Private()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLine(c.configured, QStringLiteral("Élève Dupont"));
        TraceLine(c.configured, QStringLiteral("deuxième ligne"));
        const QByteArray text = TraceRead(c.expected);
        EXPECT_TRUE(text.contains("Élève Dupont") && text.contains("deuxième ligne")) << text.toStdString();
        EXPECT_EQ(TraceMode(c.expected), mode_t(S_IFREG | 0600));
        for (const QString &folder : c.madeFolders)
            EXPECT_EQ(TraceMode(folder), mode_t(S_IFDIR | 0700)) << folder.toStdString();
    }
    EXPECT_TRUE(QDir(shared).isEmpty());
}

// A file the user already has keeps being used, made owner-only; anything
// else at the path (a link, someone else's file, a second name of a file)
// is never written through, and what it points to is left as it was.
TEST_F(CommTraceFile, NeverWritesThroughWhatSomeoneElsePlanted)
{
    const QString own = m_dir.filePath(QStringLiteral("own.log"));
    TraceWrite(own, "ancienne ligne\n");
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0644), 0);
    TraceLine(own, QStringLiteral("nouvelle"));
    EXPECT_TRUE(TraceRead(own).startsWith("ancienne ligne\n"));
    EXPECT_TRUE(TraceRead(own).contains("nouvelle"));
    EXPECT_EQ(TraceMode(own), mode_t(S_IFREG | 0600));

    const QString victim = m_dir.filePath(QStringLiteral("victime.txt"));
    TraceWrite(victim, "intact");
    struct Case
    {
        const char *name;
        QString path;
        std::function<void(const QString &)> plant;
        bool needsRoot = false; // another user's file or link
    };
    const Case cases[] = {
        {"symbolic link to a file", m_dir.filePath(QStringLiteral("lien.log")),
         [&](const QString &p) { ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0); }},
        {"dangling symbolic link", m_dir.filePath(QStringLiteral("pendant.log")),
         [&](const QString &p) {
             // The target does not exist, so opening the link with creation would make cree.txt;
             // the check after each case looks for that file.
             ASSERT_EQ(::symlink(QFile::encodeName(m_dir.filePath(QStringLiteral("cree.txt"))).constData(),
                                 QFile::encodeName(p).constData()),
                       0);
         }},
        {"second name of a file", m_dir.filePath(QStringLiteral("dur.log")),
         [&](const QString &p) { ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0); }},
        {"link in the private folder", Private() + QStringLiteral("/comm.log"),
         [&](const QString &p) {
             ASSERT_TRUE(QDir().mkpath(Private()));
             ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0);
         }},
        {"a folder's symbolic link made by another user", m_dir.filePath(QStringLiteral("dossier-lien/t.log")),
         [&](const QString &p) {
             // The link takes the place of the folder and leads to m_dir itself, so a write
             // through it would land in m_dir/t.log, which is checked below.
             const QByteArray link = QFile::encodeName(QFileInfo(p).path());
             ASSERT_EQ(::symlink(QFile::encodeName(m_dir.path()).constData(), link.constData()), 0);
             // lchown gives the link itself another owner; chown would follow it and change m_dir
             // instead.
             ASSERT_EQ(::lchown(link.constData(), 65534, 65534), 0);
         },
         true},
        {"another user's file", m_dir.filePath(QStringLiteral("autre.log")),
         [&](const QString &p) {
             TraceWrite(p, "intact");
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file or link to another user takes root, so the last two cases are passed over
        // in an ordinary run.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        c.plant(c.path);
        TraceLine(c.path, QStringLiteral("Élève Dupont"));
        // The cases share one victim file, so it must still hold its first content after each of
        // them.
        EXPECT_EQ(TraceRead(victim), QByteArray("intact"));
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("cree.txt"))));
        EXPECT_FALSE(TraceRead(c.path).contains("Dupont"));
        EXPECT_FALSE(TraceRead(m_dir.filePath(QStringLiteral("t.log"))).contains("Dupont"));
    }
}
