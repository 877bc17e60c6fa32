/*
 * Checks which file names SmartphoneFiles lets through, in both directions, when the phone or the
 * PC offers names that are more than one plain file name. A phone held in memory lists pictures
 * under the names a test gives it and records the writes it receives. The first test copies the
 * Photos folder into a temporary directory and compares the whole tree below its root, not only
 * the target. The second sends one local file per case and reads the recorded writes.
 */
#include "DllCommunication/CommSettings.h"
#include "DllCommunication/SmarphoneCommunication.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The scanning phone with one folder, Documents/KestraScan/Photos, whose
// pictures carry the names given.
class NamedPictures final : public PortableDeviceApi
{
public:
    explicit NamedPictures(const QStringList &names) : m_names(names) {}

    // The friendly name equals the phoneModel of PhoneNameSettings; without that match the
    // application folder would not be found and nothing would be copied either way.
    std::optional<std::vector<Device>> Devices() override
    {
        return std::vector<Device>{{QStringLiteral("dev"), QStringLiteral("EA630"), std::nullopt}};
    }
    // Each known identifier leads to the next folder down, and a picture's identifier is its index
    // in m_names. The storage has no file name, so only its identifier tells it apart. An unknown
    // parent gives an empty list.
    std::vector<Object> Children(const QString &, const QString &parent) override
    {
        if (parent == QLatin1String("DEVICE"))
            return {{QStringLiteral("s10001"), QString(), true}};
        if (parent == QLatin1String("s10001"))
            return {{QStringLiteral("doc"), QStringLiteral("Documents"), true}};
        if (parent == QLatin1String("doc"))
            return {{QStringLiteral("ks"), QStringLiteral("KestraScan"), true}};
        if (parent == QLatin1String("ks"))
            return {{QStringLiteral("ph"), QStringLiteral("Photos"), true}};
        std::vector<Object> out;
        if (parent == QLatin1String("ph"))
            for (qsizetype i = 0; i < m_names.size(); ++i)
                out.push_back({QString::number(i), m_names.at(i), false});
        return out;
    }
    bool Read(const QString &, const QString &object, QIODevice &out) override
    {
        // The content follows the identifier, not the name: the picture at index 11 reads as
        // "pix-11".
        return out.write("pix-" + object.toLatin1()) > 0;
    }
    bool Write(const QString &, const QString &parent, const QString &name, QIODevice &, qint64) override
    {
        // Only the destination is kept, as in "ks/M-2026-001.jpg"; the stream is left unread.
        writes.append(parent + QLatin1Char('/') + name);
        return true;
    }
    bool Delete(const QString &, const QString &) override { return false; }

    QStringList writes;

private:
    QStringList m_names;
};

CommSettings PhoneNameSettings()
{
    CommSettings s;
    s.phoneModel = QStringLiteral("EA630");
    s.phoneStorages = {QStringLiteral("s10001")};
    return s;
}

// Lists folders as well as files, relative to the root and sorted, so that one comparison covers
// everything a copy created.
QStringList PhoneTree(const QString &root)
{
    QStringList out;
    // Hidden and system entries are asked for too, otherwise a stray dot file would go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}
} // namespace

// A phone's file names that would climb out of the target folder, or that
// Windows reads as a device or a path, are not copied; the others are, and
// nothing appears anywhere else.
TEST(PhoneFileNames, PicturesWithHostileNamesStayOut)
{
    QTemporaryDir root;
    // An absolute name that points inside the temporary root, so a copy that followed it would
    // show in the tree.
    const QString absolute = root.filePath(QStringLiteral("absolu.jpg"));
    // The last name is the only acceptable one; its copy shows that the others were skipped one by
    // one and did not stop the run.
    const QStringList names = {QStringLiteral("../evil.jpg"),
                               QStringLiteral("../../evil.jpg"),
                               absolute,
                               QStringLiteral("..\\..\\back.jpg"),
                               QStringLiteral("nul") + QChar(0) + QStringLiteral(".jpg"),
                               QStringLiteral("ligne\r\n.jpg"),
                               QStringLiteral("CON.jpg"),
                               QStringLiteral("lpt1.JPG"),
                               QStringLiteral("c:photo.jpg"),
                               QStringLiteral(".."),
                               QStringLiteral("point.jpg."),
                               QStringLiteral("Élève 12.jpg")};
    NamedPictures phone(names);
    SmartphoneFiles files(phone, PhoneNameSettings());
    // Two levels below the root on purpose: "../evil.jpg" would land in photos and
    // "../../evil.jpg" in the root, both within the compared tree.
    const QString target = root.filePath(QStringLiteral("photos/in"));
    files.CopyPictures(QStringLiteral("dev"), QStringLiteral("Photos"), target);
    EXPECT_EQ(PhoneTree(root.path()),
              (QStringList{"photos", "photos/in", QStringLiteral("photos/in/Élève 12.jpg")}));
    EXPECT_FALSE(QFile::exists(absolute));
}

// A local file goes to the phone under its own name only when that name is
// one plain name.
TEST(PhoneFileNames, LocalFilesWithHostileNamesAreNotSent)
{
    QTemporaryDir dir;
    struct Case
    {
        QString name;
        bool sent;
    };
    const Case cases[] = {
        {QStringLiteral("M-2026-001.jpg"), true}, {QStringLiteral("CON.jpg"), false},
        {QStringLiteral("a\\b.jpg"), false},      {QStringLiteral("x:y.jpg"), false},
        {QStringLiteral("tab\t.jpg"), false},     {QStringLiteral("fin."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString local = dir.filePath(c.name);
        {
            // The inner block ends the life of the file object, which closes it and flushes its
            // bytes before CopyFromPC opens the same path.
            QFile f(local);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("jpeg");
        }
        NamedPictures phone({});
        SmartphoneFiles(phone, PhoneNameSettings()).CopyFromPC(QStringLiteral("dev"), local,
                                                                QStringLiteral("KestraScan"));
        // A fresh phone per case means the list holds this case's write alone. A refused name must
        // leave it empty, not lead to a write under a corrected name.
        EXPECT_EQ(phone.writes, c.sent ? QStringList{QStringLiteral("ks/") + c.name} : QStringList());
    }
}
