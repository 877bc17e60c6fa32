/*
 * Checks how file names taken from data are judged, repaired and joined to a folder. A table first
 * holds IsSafeFileName, SafeFileName and PathInFolder to the same verdict on each name. The second
 * test then writes real files under a temporary root, passing each name through SafeFileName and
 * PathInFolder, and compares the tree and a witness file with their state before.
 */
#include <gtest/gtest.h>

#include "core/base/SafeFileName.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {
// Relative paths of everything under root, hidden entries included. Sorted, because the iterator
// promises no order and the lists are compared with ==. It sees names, not contents.
QStringList SafeTree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}
} // namespace

// What is refused as it is, and what the replacement makes of it.
TEST(SafeFileNames, RefusedOrReplaced)
{
    // The null is added as a separate QChar: in a single literal, \0 followed by 01 would be read
    // as the octal escape \001.
    const QString nul = QStringLiteral("M") + QChar(0) + QStringLiteral("01.jpg");
    // 300 é take 600 bytes in UTF-8. The expected 125 take 250, and ".docx" brings the total to
    // 255: the stem is cut and the extension kept.
    const QString longStem = QString(300, QChar(0x00e9)) + QStringLiteral(".docx");
    struct Case
    {
        QString name;
        bool safe;
        // Empty when nothing usable is left of the name.
        QString replaced;
    };
    // Each forbidden character becomes one underscore, so "C:\photo.jpg" gets two. Trailing dots
    // and spaces are dropped, which leaves nothing of "..". Device names match in any case and
    // with any extension, and get an underscore in front; CONSOLE and COM10 merely begin like one
    // and pass unchanged.
    const Case cases[] = {
        {QStringLiteral("M-2026-001.jpg"), true, QStringLiteral("M-2026-001.jpg")},
        {QStringLiteral("Élève Dupont (5e B).docx"), true, QStringLiteral("Élève Dupont (5e B).docx")},
        {QStringLiteral(".cache"), true, QStringLiteral(".cache")},
        {QStringLiteral("../x.jpg"), false, QStringLiteral(".._x.jpg")},
        {QStringLiteral("../../etc/passwd"), false, QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("/etc/passwd"), false, QStringLiteral("_etc_passwd")},
        {QStringLiteral("..\\..\\win.ini"), false, QStringLiteral(".._.._win.ini")},
        {QStringLiteral("C:\\photo.jpg"), false, QStringLiteral("C__photo.jpg")},
        {nul, false, QStringLiteral("M_01.jpg")},
        {QStringLiteral("a\r\nb\t.txt"), false, QStringLiteral("a__b_.txt")},
        {QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), false, QStringLiteral("a_b")},
        {QStringLiteral("x*?\"<>|.txt"), false, QStringLiteral("x______.txt")},
        {QStringLiteral(".."), false, QString()},
        {QStringLiteral("."), false, QString()},
        {QStringLiteral("..."), false, QString()},
        {QString(), false, QString()},
        {QStringLiteral("CON"), false, QStringLiteral("_CON")},
        {QStringLiteral("con.jpg"), false, QStringLiteral("_con.jpg")},
        {QStringLiteral("Lpt9.tar.gz"), false, QStringLiteral("_Lpt9.tar.gz")},
        {QStringLiteral("NUL .txt"), false, QStringLiteral("_NUL .txt")},
        {QStringLiteral("CONSOLE.txt"), true, QStringLiteral("CONSOLE.txt")},
        {QStringLiteral("COM10"), true, QStringLiteral("COM10")},
        {QStringLiteral("fin. "), false, QStringLiteral("fin")},
        {QStringLiteral("fin..."), false, QStringLiteral("fin")},
        {longStem, false, QString(125, QChar(0x00e9)) + QStringLiteral(".docx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(IsSafeFileName(c.name), c.safe);
        const QString replaced = SafeFileName(c.name);
        EXPECT_EQ(replaced, c.replaced);
        // What comes out is always usable, or nothing.
        EXPECT_TRUE(replaced.isEmpty() || IsSafeFileName(replaced)) << replaced.toStdString();
        // The limit counts UTF-8 bytes, not QString characters: an é weighs two.
        EXPECT_LE(replaced.toUtf8().size(), kSafeFileNameMaxBytes);
        // PathInFolder does not repair a name: it returns an empty path for those that
        // IsSafeFileName refuses.
        EXPECT_EQ(PathInFolder(QStringLiteral("/d"), c.name).isEmpty(), !c.safe);
    }
}

// A photo export by matricule: each file written then removed inside its
// temporary folder, whatever the matricule holds; nothing outside is
// created, changed or removed.
TEST(SafeFileNames, ExportByMatriculeStaysInItsFolder)
{
    QTemporaryDir root;
    // The witness lies two levels above the export folder, exactly where "../../dehors.jpg" would
    // lead from there.
    const QString outside = root.filePath(QStringLiteral("dehors.jpg"));
    {
        // The inner scope closes the file, so its contents are on disk before the exports start.
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ne pas toucher");
    }
    const QString folder = root.filePath(QStringLiteral("export/tmp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Taken once the folder exists, so that the final comparison shows only what the exports left
    // behind.
    const QStringList before = SafeTree(root.path());
    const QStringList matricules = {QStringLiteral("../dehors"),
                                    QStringLiteral("../../dehors"),
                                    root.filePath(QStringLiteral("dehors")),
                                    QStringLiteral("..\\dehors"),
                                    QStringLiteral("M") + QChar(0) + QStringLiteral("/../../dehors"),
                                    QStringLiteral(".."),
                                    QStringLiteral("CON"),
                                    QStringLiteral("M-2026-001")};
    for (const QString &m : matricules) {
        SCOPED_TRACE(m.toStdString());
        // The extension is added before the repair: ".." becomes "...jpg", which is no longer made
        // of dots alone, and CON is still recognised as "CON.jpg".
        const QString path = PathInFolder(folder, SafeFileName(m + QStringLiteral(".jpg")));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
        // QSaveFile writes to a temporary file and renames it on commit. The single entry expected
        // below shows both that the photo landed in this folder and that no temporary file stayed.
        QSaveFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        ASSERT_TRUE(f.commit());
        EXPECT_EQ(SafeTree(folder).size(), 1);
        EXPECT_TRUE(QFile::remove(path));
    }
    EXPECT_EQ(SafeTree(root.path()), before);
    // The tree compares names only; an overwritten witness would show up here.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ne pas toucher"));
    // A name refused outright writes nothing at all.
    EXPECT_TRUE(PathInFolder(folder, QStringLiteral("../dehors.jpg")).isEmpty());
}
