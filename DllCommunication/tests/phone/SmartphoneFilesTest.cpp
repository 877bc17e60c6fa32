/*
 * Runs SmartphoneFiles against phones held in memory and checks how it picks a device, finds
 * objects, and copies or deletes files. MemoryDevices answers the PortableDeviceApi calls from a
 * tree of nodes and records writes and deletions, which the tests compare with the expected lists.
 * BuildPhone puts files of the same name in different folders, so the result of a search tells
 * where it started. The last test leaves the phones aside and reads the settings from an ini file
 * named by an environment variable.
 */
#include "DllCommunication/CommSettings.h"
#include "DllCommunication/SmarphoneCommunication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {
// Devices held in memory: each a tree under "DEVICE", objects named by
// identifier, in insertion order. Writes and deletions are recorded.
class MemoryDevices final : public PortableDeviceApi
{
public:
    // The children are identifiers, to be looked up in the nodes of the same Phone. Their order is
    // the order in which a folder is listed, and so decides which of two equal names a search
    // meets first.
    struct Node
    {
        QString fileName;
        bool folder = false;
        QByteArray data;
        QStringList children;
    };
    struct Phone
    {
        Device info;
        std::map<QString, Node> nodes;
    };

    // The reference points into the phones vector, and a later AddDevice may move its elements:
    // finish with one phone before adding the next. For the names, nullopt stands for one that
    // cannot be read, an empty string for one that was read and is empty.
    Phone &AddDevice(const QString &id, std::optional<QString> friendly, std::optional<QString> description)
    {
        phones.push_back(Phone{Device{id, std::move(friendly), std::move(description)}, {}});
        phones.back().nodes[QStringLiteral("DEVICE")] = Node{QString(), true, {}, {}};
        return phones.back();
    }
    // The parent must be added first. For an unknown parent, operator[] would quietly create a
    // node that no folder lists, and the new object could not be reached from "DEVICE".
    static void Add(Phone &p, const QString &parent, const QString &id, const QString &fileName, bool folder,
                    const QByteArray &data = {})
    {
        p.nodes[id] = Node{fileName, folder, data, {}};
        p.nodes[parent].children.append(id);
    }
    Phone *Find(const QString &device)
    {
        for (Phone &p : phones)
            if (p.info.id == device)
                return &p;
        return nullptr;
    }

    std::optional<std::vector<Device>> Devices() override
    {
        // A failed listing is nullopt, which differs from an empty vector: that would mean no
        // device is connected.
        if (listFails)
            return std::nullopt;
        std::vector<Device> out;
        for (const Phone &p : phones)
            out.push_back(p.info);
        return out;
    }
    std::vector<Object> Children(const QString &device, const QString &parent) override
    {
        std::vector<Object> out;
        Phone *p = Find(device);
        // The test with count comes before operator[], which would otherwise add an empty node for
        // each unknown identifier asked for.
        if (!p || !p->nodes.count(parent))
            return out;
        for (const QString &id : p->nodes[parent].children)
            out.push_back({id, p->nodes[id].fileName, p->nodes[id].folder});
        return out;
    }
    bool Read(const QString &device, const QString &object, QIODevice &out) override
    {
        Phone *p = Find(device);
        // With failReads set, the read fails before a single byte reaches the output.
        if (!p || !p->nodes.count(object) || failReads)
            return false;
        // A short write counts as a failure, while an empty object succeeds, since 0 bytes written
        // equals its size of 0.
        return out.write(p->nodes[object].data) == p->nodes[object].data.size();
    }
    bool Write(const QString &device, const QString &parent, const QString &name, QIODevice &in,
               qint64 size) override
    {
        Phone *p = Find(device);
        if (!p || !p->nodes.count(parent))
            return false;
        // The counter runs over all devices, so identifiers are "new-1", "new-2" and so on in
        // order of writing. The object joins the tree and can be read back by that identifier.
        const QString id = QStringLiteral("new-%1").arg(++written);
        Add(*p, parent, id, name, false, in.readAll());
        // A record reads like "dev-1:o-ks/repas-1.xml=5". The number is the size announced by the
        // caller, not the count of bytes taken from the stream, so a wrong size would show here.
        writes.append(device + QLatin1Char(':') + parent + QLatin1Char('/') + name + QLatin1Char('=') +
                      QString::number(size));
        return true;
    }
    // Records the request but keeps the node, so a later search finds the same object again. The
    // deletion test depends on this: it asks for scan.xml several times on one phone.
    bool Delete(const QString &device, const QString &object) override
    {
        deletes.append(device + QLatin1Char(':') + object);
        return true;
    }

    std::vector<Phone> phones;
    bool listFails = false;
    bool failReads = false;
    int written = 0;
    QStringList writes;
    QStringList deletes;
};

CommSettings PhoneSettings()
{
    CommSettings s;
    s.phoneModel = QStringLiteral("EA630");
    // BuildPhone creates only the first two of these storages; the third is configured but absent
    // from its phones.
    s.phoneStorages = {QStringLiteral("s10001"), QStringLiteral("s20001"), QStringLiteral("s30001")};
    return s;
}

// The scanning phone "dev-1": an object outside the application folder comes
// first in depth-first order, so a search from the storage and one from
// Documents/KestraScan find different objects of the same name.
//   s10001/Download/{scan.xml "outside", a.jpg}
//   s10001/Documents/KestraScan/{config.xml, Repas/{scan.xml "inside"},
//                                Photos/{PHOTO.JPG, b.jpeg, c.Png, d.bmp,
//                                        photo.gif, notes.txt, ../evil.jpg,
//                                        Deep/{e.jpg}}}
//   s20001/only-second.txt
void BuildPhone(MemoryDevices &devices, const QString &id = QStringLiteral("dev-1"),
                const QString &name = QStringLiteral("EA630"))
{
    auto &p = devices.AddDevice(id, name, QStringLiteral("Android"));
    // Storages carry no file name, so a search can find them only by identifier.
    MemoryDevices::Add(p, QStringLiteral("DEVICE"), QStringLiteral("s10001"), QString(), true);
    MemoryDevices::Add(p, QStringLiteral("DEVICE"), QStringLiteral("s20001"), QString(), true);
    // Download has to be added before Documents. The other way round, a search for scan.xml from
    // the storage would meet o-in first and the expected results would change.
    MemoryDevices::Add(p, QStringLiteral("s10001"), QStringLiteral("o-dl"), QStringLiteral("Download"), true);
    MemoryDevices::Add(p, QStringLiteral("o-dl"), QStringLiteral("o-out"), QStringLiteral("scan.xml"), false,
                       "outside");
    MemoryDevices::Add(p, QStringLiteral("o-dl"), QStringLiteral("o-dla"), QStringLiteral("a.jpg"), false,
                       "a");
    MemoryDevices::Add(p, QStringLiteral("s10001"), QStringLiteral("o-doc"), QStringLiteral("Documents"),
                       true);
    MemoryDevices::Add(p, QStringLiteral("o-doc"), QStringLiteral("o-ks"), QStringLiteral("KestraScan"),
                       true);
    MemoryDevices::Add(p, QStringLiteral("o-ks"), QStringLiteral("o-cfg"), QStringLiteral("config.xml"),
                       false, "cfg");
    MemoryDevices::Add(p, QStringLiteral("o-ks"), QStringLiteral("o-repas"), QStringLiteral("Repas"), true);
    MemoryDevices::Add(p, QStringLiteral("o-repas"), QStringLiteral("o-in"), QStringLiteral("scan.xml"),
                       false, "inside");
    MemoryDevices::Add(p, QStringLiteral("o-ks"), QStringLiteral("o-ph"), QStringLiteral("Photos"), true);
    // These get the identifiers o-p1 to o-p7 in this order, and each one's content is "pix-"
    // followed by its name, so a copied file shows which object it came from.
    const char *pictures[] = {"PHOTO.JPG", "b.jpeg",    "c.Png",      "d.bmp",
                              "photo.gif", "notes.txt", "../evil.jpg"};
    int n = 0;
    for (const char *f : pictures)
        MemoryDevices::Add(p, QStringLiteral("o-ph"), QStringLiteral("o-p%1").arg(++n),
                           QString::fromLatin1(f), false, QByteArray("pix-") + f);
    MemoryDevices::Add(p, QStringLiteral("o-ph"), QStringLiteral("o-deep"), QStringLiteral("Deep"), true);
    MemoryDevices::Add(p, QStringLiteral("o-deep"), QStringLiteral("o-e"), QStringLiteral("e.jpg"), false,
                       "e");
    MemoryDevices::Add(p, QStringLiteral("s20001"), QStringLiteral("o-2nd"),
                       QStringLiteral("only-second.txt"), false, "2");
}

// A file that cannot be opened gives "<absent>", so that a missing copy is not mistaken for an
// empty one.
QByteArray PhoneReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}
} // namespace

// The friendly name, or the description when the name cannot be read,
// trimmed and compared exactly; the last device of a name wins.
TEST(SmartphoneDevices, FoundByFriendlyNameOrDescriptionTheLastOneWinning)
{
    MemoryDevices devices;
    // Device f comes after e, and the last match wins. The empty name giving e therefore shows
    // that a device with neither name nor description is left out, not treated as having an empty
    // name.
    devices.AddDevice(QStringLiteral("a"), QStringLiteral("Tablette"), QStringLiteral("EA630"));
    devices.AddDevice(QStringLiteral("b"), std::nullopt, QStringLiteral("Scanner"));
    devices.AddDevice(QStringLiteral("c"), QStringLiteral(" EA630 "), QStringLiteral("x"));
    devices.AddDevice(QStringLiteral("d"), QStringLiteral("EA630"), std::nullopt);
    devices.AddDevice(QStringLiteral("e"), QString(), QStringLiteral("Vide"));
    devices.AddDevice(QStringLiteral("f"), std::nullopt, std::nullopt);
    SmartphoneFiles files(devices, PhoneSettings());
    struct Case
    {
        const char *name;
        const char *id;
    };
    const Case cases[] = {
        {"EA630", "d"},    // c and d both; d is listed last
        {"Tablette", "a"}, // by friendly name
        {"Scanner", "b"},  // no friendly name: its description
        {"Vide", ""},      // an empty friendly name was read: no description
        {"x", ""},         // a description behind a readable name is not looked at
        {"ea630", ""},     // exact case
        {"", "e"},         // the empty friendly name, trimmed
    };
    for (const Case &c : cases)
        EXPECT_EQ(files.DeviceId(QString::fromLatin1(c.name)), QString::fromLatin1(c.id)) << c.name;
    // The same object found "d" just before, so an empty answer here also shows that the device
    // list is asked for again on each call.
    devices.listFails = true;
    EXPECT_EQ(files.DeviceId(QStringLiteral("EA630")), QString());
}

// A search goes down the tree and stops at the first match. An empty start means the device's
// first storage, and without recursion only the direct children of the start are compared.
TEST(SmartphoneDevices, DepthFirstFirstMatchFromTheFirstStorage)
{
    MemoryDevices devices;
    BuildPhone(devices);
    SmartphoneFiles files(devices, PhoneSettings());
    const QString dev = QStringLiteral("dev-1");
    struct Case
    {
        const char *name;
        const char *start;
        bool recursive;
        const char *found;
    };
    const Case cases[] = {
        {"scan.xml", "", true, "o-out"},       // Download comes before Documents
        {"scan.xml", "o-ks", true, "o-in"},    // from the application folder
        {"scan.xml", "", false, ""},           // not directly in the storage
        {"Repas", "o-ks", false, "o-repas"},   // a folder is an object too
        {"e.jpg", "", true, "o-e"},            // however deep
        {"only-second.txt", "", true, ""},     // only the first storage
        {"s20001", "DEVICE", false, "s20001"}, // no file name: its identifier
        {"SCAN.XML", "", true, ""},            // exact case
    };
    for (const Case &c : cases)
        EXPECT_EQ(files.FindObjectIdInFolder(dev, QString::fromLatin1(c.name), QString::fromLatin1(c.start),
                                             c.recursive),
                  QString::fromLatin1(c.found))
            << c.name << " from " << c.start;
    // Children gives an empty list for an unknown device, and the search ends with an empty
    // identifier.
    EXPECT_EQ(files.FindObjectIdInFolder(QStringLiteral("nobody"), QStringLiteral("scan.xml"), {}, true),
              QString());
}

// The exports ending in 2 and the folder deletion start in Documents/KestraScan
// (or its sub-folder) on the model's phone; without such a phone they search
// the device's first storage, and the copies to the phone do nothing.
TEST(SmartphoneDevices, ApplicationFolderAndItsFallbacks)
{
    QTemporaryDir dir;
    // Both passes use the same tree and the same identifier, "dev-1"; only the friendly name
    // changes. The differences below thus come from whether a device bears the model's name.
    for (const bool modelConnected : {true, false}) {
        SCOPED_TRACE(modelConnected ? "EA630 connected" : "no EA630");
        MemoryDevices devices;
        BuildPhone(devices, QStringLiteral("dev-1"),
                   modelConnected ? QStringLiteral("EA630") : QStringLiteral("Autre"));
        SmartphoneFiles files(devices, PhoneSettings());
        const QString dev = QStringLiteral("dev-1");
        EXPECT_EQ(files.KestraScanFolderId(dev), modelConnected ? QStringLiteral("o-ks") : QString());
        EXPECT_EQ(files.KestraScanSubFolderId(dev, QStringLiteral("Repas")),
                  modelConnected ? QStringLiteral("o-repas") : QString());

        EXPECT_TRUE(files.FileExists(dev, QStringLiteral("scan.xml")));
        EXPECT_TRUE(files.FileExists2(dev, QStringLiteral("scan.xml")));
        // a.jpg lies in Download, outside the application folder: FileExists2 misses it when it
        // starts in KestraScan and sees it when it falls back to the storage.
        EXPECT_EQ(files.FileExists2(dev, QStringLiteral("a.jpg")), !modelConnected);
        EXPECT_EQ(files.FileExists(dev, QStringLiteral("config.xml")), true);

        const QString plain = dir.filePath(QStringLiteral("plain.xml"));
        const QString two = dir.filePath(QStringLiteral("two.xml"));
        // The content tells which scan.xml was taken: "outside" is the one in Download, "inside"
        // the one in Repas.
        files.CopyToPC(dev, QStringLiteral("scan.xml"), plain);
        files.CopyToPC2(dev, QStringLiteral("scan.xml"), two);
        EXPECT_EQ(PhoneReadAll(plain), QByteArray("outside"));
        EXPECT_EQ(PhoneReadAll(two), modelConnected ? QByteArray("inside") : QByteArray("outside"));

        // Four calls but three recorded deletions, because a name that is not found leads to no
        // Delete on the device. With the model connected the list is o-out, o-in, o-in; without
        // it, each search starts at the storage and gives o-out three times.
        files.Delete(dev, QStringLiteral("scan.xml"));
        files.Delete2(dev, QStringLiteral("scan.xml"));
        files.DeleteInFolder(dev, QStringLiteral("Repas"), QStringLiteral("scan.xml"));
        files.Delete(dev, QStringLiteral("absent.xml"));
        const QString inside = modelConnected ? QStringLiteral("dev-1:o-in") : QStringLiteral("dev-1:o-out");
        EXPECT_EQ(devices.deletes, QStringList({QStringLiteral("dev-1:o-out"), inside, inside}));

        // The flag is formatted as 1 or 0, which gives each pass its own file in the shared
        // directory.
        const QString local = dir.filePath(QStringLiteral("repas-%1.xml").arg(modelConnected));
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
        // Closing flushes the five bytes; a copy made earlier could see a shorter file and
        // announce another size.
        f.close();
        // Of the four copies only the first two reach the phone: the third names a folder that
        // does not exist, the fourth has no local file.
        files.CopyFromPC(dev, local, QStringLiteral("KestraScan"));
        files.CopyFromPC(dev, local, QStringLiteral("Repas"));
        files.CopyFromPC(dev, local, QStringLiteral("Absent"));
        files.CopyFromPC(dev, QString(), QStringLiteral("Repas"));
        const QString name = QStringLiteral("repas-%1.xml=5").arg(modelConnected);
        EXPECT_EQ(devices.writes, modelConnected ? QStringList({QStringLiteral("dev-1:o-ks/") + name,
                                                                QStringLiteral("dev-1:o-repas/") + name})
                                                 : QStringList());
        if (modelConnected) {
            // The copy holds the file's bytes.
            QBuffer back;
            back.open(QIODevice::WriteOnly);
            // "new-1" is the first write of this pass, the copy into KestraScan.
            ASSERT_TRUE(devices.Read(dev, QStringLiteral("new-1"), back));
            EXPECT_EQ(back.data(), QByteArray("12345"));
        }

        const QString pictures = dir.filePath(QStringLiteral("pics-%1/a/b").arg(modelConnected));
        files.CopyPictures(dev, QStringLiteral("Photos"), pictures);
        // The target folder is created with its missing parents even when there is no model phone
        // and nothing to copy.
        EXPECT_TRUE(QDir(pictures).exists());
        QStringList copied = QDir(pictures).entryList(QDir::Files);
        // The sort goes by character code, which puts the upper-case PHOTO.JPG ahead of b.jpeg.
        copied.sort();
        // JPG and Png are accepted, so the case of the extension does not matter. photo.gif and
        // notes.txt have other extensions, and e.jpg is missing because the sub-folder Deep is not
        // entered.
        EXPECT_EQ(copied, modelConnected ? QStringList({QStringLiteral("PHOTO.JPG"), QStringLiteral("b.jpeg"),
                                                        QStringLiteral("c.Png"), QStringLiteral("d.bmp")})
                                         : QStringList());
        if (modelConnected)
            EXPECT_EQ(PhoneReadAll(pictures + QStringLiteral("/PHOTO.JPG")), QByteArray("pix-PHOTO.JPG"));
        // From the target pics-1/a/b, the name "../evil.jpg" would lead to pics-1/a/evil.jpg.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pics-%1/a/evil.jpg").arg(modelConnected))));
    }
}

// The application folder is searched on the configured storages in order;
// the model's folder is not used on another device.
TEST(SmartphoneDevices, StoragesInOrderAndOneDevicesFolderOnly)
{
    MemoryDevices devices;
    auto &p = devices.AddDevice(QStringLiteral("dev-9"), QStringLiteral("EA630"), std::nullopt);
    for (const char *s : {"s10001", "s20001", "s30001"})
        MemoryDevices::Add(p, QStringLiteral("DEVICE"), QString::fromLatin1(s), QString(), true);
    // s10001 has Documents without KestraScan; s20001 and s30001 both have it.
    MemoryDevices::Add(p, QStringLiteral("s10001"), QStringLiteral("d1"), QStringLiteral("Documents"), true);
    MemoryDevices::Add(p, QStringLiteral("s20001"), QStringLiteral("d2"), QStringLiteral("Documents"), true);
    MemoryDevices::Add(p, QStringLiteral("d2"), QStringLiteral("k2"), QStringLiteral("KestraScan"), true);
    MemoryDevices::Add(p, QStringLiteral("s30001"), QStringLiteral("d3"), QStringLiteral("Documents"), true);
    MemoryDevices::Add(p, QStringLiteral("d3"), QStringLiteral("k3"), QStringLiteral("KestraScan"), true);
    // This may move the first phone in memory, so p must not be used from here on.
    BuildPhone(devices, QStringLiteral("dev-other"), QStringLiteral("Autre"));

    CommSettings s = PhoneSettings();
    // Documents on s10001 holds no KestraScan, and the search goes on to s20001 instead of giving
    // up there.
    EXPECT_EQ(SmartphoneFiles(devices, s).KestraScanFolderId(QStringLiteral("dev-9")), QStringLiteral("k2"));
    // The device still lists s20001 first, so k3 shows that the configured order decides.
    s.phoneStorages = {QStringLiteral("s30001"), QStringLiteral("s20001")};
    EXPECT_EQ(SmartphoneFiles(devices, s).KestraScanFolderId(QStringLiteral("dev-9")), QStringLiteral("k3"));
    s.phoneStorages = {QStringLiteral("s10001")};
    EXPECT_EQ(SmartphoneFiles(devices, s).KestraScanFolderId(QStringLiteral("dev-9")), QString());
    s = PhoneSettings();
    // With the model renamed, the two devices change roles: dev-other's folder is used and dev-9's
    // is refused, although dev-9 still has one.
    s.phoneModel = QStringLiteral("Autre");
    EXPECT_EQ(SmartphoneFiles(devices, s).KestraScanFolderId(QStringLiteral("dev-other")),
              QStringLiteral("o-ks"));
    EXPECT_EQ(SmartphoneFiles(devices, s).KestraScanFolderId(QStringLiteral("dev-9")), QString());
    EXPECT_EQ(SmartphoneFiles(devices, PhoneSettings()).KestraScanFolderId(QStringLiteral("dev-other")),
              QString());
}

// A failed read leaves the local file as it was, and an existing file is
// replaced by a good copy.
TEST(SmartphoneDevices, LocalFilesAreReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    MemoryDevices devices;
    BuildPhone(devices);
    SmartphoneFiles files(devices, PhoneSettings());
    const QString local = dir.filePath(QStringLiteral("cfg.xml"));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Longer than the "cfg" that replaces it, so a copy written over the old bytes without
    // shortening the file would leave a visible tail.
    f.write("earlier and longer");
    f.close();
    devices.failReads = true;
    // The object is found and only its reading fails, which is the moment when a local file opened
    // too early would already be emptied.
    files.CopyToPC2(QStringLiteral("dev-1"), QStringLiteral("config.xml"), local);
    EXPECT_EQ(PhoneReadAll(local), QByteArray("earlier and longer"));
    devices.failReads = false;
    files.CopyToPC2(QStringLiteral("dev-1"), QStringLiteral("config.xml"), local);
    EXPECT_EQ(PhoneReadAll(local), QByteArray("cfg"));
}

// Reads the settings twice through the same path, first while the ini file does not exist, which
// gives the defaults, then after three keys have been written to it.
TEST(SmartphoneSettings, ModelAndStoragesDefaultsAndOverrides)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("comm.ini"));
    qputenv("QUIO_COMM_SETTINGS", ini.toLocal8Bit());
    CommSettings s = ReadCommSettings();
    EXPECT_EQ(s.phoneModel, QStringLiteral("EA630"));
    EXPECT_EQ(s.phoneStorages,
              QStringList({QStringLiteral("s10001"), QStringLiteral("s20001"), QStringLiteral("s30001")}));
    EXPECT_EQ(s.eidModule, QStringLiteral("opensc-pkcs11.so"));
    {
        // The block matters: QSettings writes its pending changes when it is destroyed, so the
        // file is complete before the second read.
        QSettings w(ini, QSettings::IniFormat);
        w.setValue(QStringLiteral("Telephone/Modele"), QStringLiteral("EB700"));
        // One string, not a list. The space after the comma must be trimmed and the trailing comma
        // must not add an empty storage, which leaves s20001 and s10001 in the order written.
        w.setValue(QStringLiteral("Telephone/Stockages"), QStringLiteral("s20001, s10001,"));
        w.setValue(QStringLiteral("Eid/Module"), QStringLiteral("/opt/beid/libbeidpkcs11.so"));
    }
    s = ReadCommSettings();
    EXPECT_EQ(s.phoneModel, QStringLiteral("EB700"));
    EXPECT_EQ(s.phoneStorages, QStringList({QStringLiteral("s20001"), QStringLiteral("s10001")}));
    EXPECT_EQ(s.eidModule, QStringLiteral("/opt/beid/libbeidpkcs11.so"));
    // The variable belongs to the whole process; left set, it would point later tests at a file
    // that disappears with the temporary directory.
    qunsetenv("QUIO_COMM_SETTINGS");
}
