/*
 * Finds, copies and deletes files on a portable device through PortableDeviceApi, where objects
 * are addressed by identifier and not by path. The operations therefore first turn names into an
 * identifier, by walking children from a folder or storage, and then act on it. An empty
 * identifier means not found, and FindByName accepts one as parent, so lookups can be chained
 * without tests between them. The methods without a result simply return when a lookup or a local
 * file fails.
 */
#include "DllCommunication/SmarphoneCommunication.h"

#include "DllCommunication/CommSettings.h"
#include "core/base/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Used as the parent identifier whose children are the storages.
const QString kPhoneRoot = QStringLiteral("DEVICE");
const QString kPhoneDocuments = QStringLiteral("Documents");
const QString kPhoneAppFolder = QStringLiteral("KestraScan");
// A device's tree is finite, but a broken one could loop on itself.
constexpr int kPhoneMaxDepth = 64;

// An object without a file name can still be found, by its identifier.
QString PhoneMatchName(const PortableDeviceApi::Object &o)
{
    return o.fileName.isEmpty() ? o.id : o.fileName;
}

// Compared in lower case, so IMG.JPG counts too; the content is not looked at.
bool PhoneIsPicture(const QString &fileName)
{
    const QString lower = fileName.toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".bmp"})
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    return false;
}
} // namespace

SmartphoneFiles::SmartphoneFiles(PortableDeviceApi &api, const CommSettings &settings)
    : m_api(api), m_model(settings.phoneModel), m_storages(settings.phoneStorages)
{
}

// Empty when the devices cannot be listed or none fits. The description stands in only when there
// is no friendly name at all. The shown name is trimmed but the given one is not, and if several
// devices share it, the last one listed wins.
QString SmartphoneFiles::DeviceId(const QString &name)
{
    QString found;
    const auto devices = m_api.Devices();
    if (!devices)
        return found;
    for (const PortableDeviceApi::Device &d : *devices) {
        const std::optional<QString> shown = d.friendlyName ? d.friendlyName : d.description;
        if (shown && shown->trimmed() == name)
            found = d.id;
    }
    return found;
}

// Searches depth first, in the order the device lists its objects: a folder's whole content comes
// before its next sibling. The comparison is case-sensitive, takes folders as well as files, and
// the first match wins.
QString SmartphoneFiles::FindByName(const QString &device, const QString &parent, const QString &name,
                                    bool recursive, int depth)
{
    // The start folder's children are at depth 0, so at most 65 levels are visited.
    if (device.isEmpty() || parent.isEmpty() || depth > kPhoneMaxDepth)
        return QString();
    for (const PortableDeviceApi::Object &child : m_api.Children(device, parent)) {
        if (PhoneMatchName(child) == name)
            return child.id;
        if (recursive && child.isFolder) {
            const QString inside = FindByName(device, child.id, name, true, depth + 1);
            if (!inside.isEmpty())
                return inside;
        }
    }
    return QString();
}

QString SmartphoneFiles::FindObjectIdInFolder(const QString &device, const QString &name,
                                              const QString &start, bool recursive)
{
    // An empty start means the first storage listed; the others are not searched.
    QString from = start;
    if (from.isEmpty()) {
        const auto storages = m_api.Children(device, kPhoneRoot);
        if (storages.empty())
            return QString();
        from = storages.front().id;
    }
    return FindByName(device, from, name, recursive, 0);
}

QString SmartphoneFiles::KestraScanFolderId(const QString &device)
{
    // Object identifiers belong to one device: the phone model's folder is
    // of no use on another.
    const QString phone = DeviceId(m_model);
    if (phone.isEmpty() || phone != device)
        return QString();
    // Storages are tried in the order of the settings, and each folder must lie directly under its
    // parent. Where Documents is missing, its empty identifier makes the next lookup fail too, and
    // the loop goes on.
    for (const QString &storage : m_storages) {
        const QString documents = FindByName(phone, storage, kPhoneDocuments, false, 0);
        const QString app = FindByName(phone, documents, kPhoneAppFolder, false, 0);
        if (!app.isEmpty())
            return app;
    }
    return QString();
}

// Walks the storages itself because KestraScanFolderId stops at the first app folder it finds;
// here one without the wanted subfolder is passed over for the next storage.
QString SmartphoneFiles::KestraScanSubFolderId(const QString &device, const QString &folderName)
{
    const QString phone = DeviceId(m_model);
    if (phone.isEmpty() || phone != device || folderName.isEmpty())
        return QString();
    for (const QString &storage : m_storages) {
        const QString documents = FindByName(phone, storage, kPhoneDocuments, false, 0);
        const QString app = FindByName(phone, documents, kPhoneAppFolder, false, 0);
        const QString sub = FindByName(phone, app, folderName, false, 0);
        if (!sub.isEmpty())
            return sub;
    }
    return QString();
}

bool SmartphoneFiles::CopyObjectToFile(const QString &device, const QString &object, const QString &localPath)
{
    // A failed copy leaves the earlier file as it was.
    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!m_api.Read(device, object, out)) {
        out.cancelWriting();
        return false;
    }
    // Only this puts the new content at localPath; it is also false when an earlier write to the
    // file failed.
    return out.commit();
}

// Searches recursively from the first storage, so an absent name costs a walk through its tree
// down to the depth limit.
bool SmartphoneFiles::FileExists(const QString &device, const QString &fileName)
{
    return !FindObjectIdInFolder(device, fileName, QString(), true).isEmpty();
}

bool SmartphoneFiles::FileExists2(const QString &device, const QString &fileName)
{
    return !FindObjectIdInFolder(device, fileName, KestraScanFolderId(device), true).isEmpty();
}

void SmartphoneFiles::CopyToPC(const QString &device, const QString &fileName, const QString &localPath)
{
    const QString id = FindObjectIdInFolder(device, fileName, QString(), true);
    if (!id.isEmpty())
        CopyObjectToFile(device, id, localPath);
}

void SmartphoneFiles::CopyToPC2(const QString &device, const QString &fileName, const QString &localPath)
{
    const QString id = FindObjectIdInFolder(device, fileName, KestraScanFolderId(device), true);
    if (!id.isEmpty())
        CopyObjectToFile(device, id, localPath);
}

void SmartphoneFiles::CopyFromPC(const QString &device, const QString &localPath, const QString &folderName)
{
    if (localPath.isEmpty())
        return;
    // The app folder's own name stands for that folder itself; any other name is looked up as a
    // subfolder of it. The target must already exist, as no folder is created here.
    const QString parent = folderName == kPhoneAppFolder ? KestraScanFolderId(device)
                                                         : KestraScanSubFolderId(device, folderName);
    if (parent.isEmpty())
        return;
    // The phone keeps the file under its local name: one plain name only.
    const QString name = QFileInfo(localPath).fileName();
    if (!IsSafeFileName(name))
        return;
    QFile in(localPath);
    if (!in.open(QIODevice::ReadOnly))
        return;
    m_api.Write(device, parent, name, in, in.size());
}

void SmartphoneFiles::Delete(const QString &device, const QString &fileName)
{
    // If the name occurs more than once, a call removes only the first object found.
    const QString id = FindObjectIdInFolder(device, fileName, QString(), true);
    if (!id.isEmpty())
        m_api.Delete(device, id);
}

void SmartphoneFiles::Delete2(const QString &device, const QString &fileName)
{
    const QString id = FindObjectIdInFolder(device, fileName, KestraScanFolderId(device), true);
    if (!id.isEmpty())
        m_api.Delete(device, id);
}

void SmartphoneFiles::DeleteInFolder(const QString &device, const QString &folderName,
                                     const QString &fileName)
{
    const QString id =
        FindObjectIdInFolder(device, fileName, KestraScanSubFolderId(device, folderName), true);
    if (!id.isEmpty())
        m_api.Delete(device, id);
}

void SmartphoneFiles::CopyPictures(const QString &device, const QString &folderName,
                                   const QString &localFolder)
{
    // Created before the phone is searched, so the local folder exists afterwards even when the
    // phone has no such subfolder.
    if (localFolder.isEmpty() || !QDir().mkpath(localFolder))
        return;
    const QString folder = KestraScanSubFolderId(device, folderName);
    if (folder.isEmpty())
        return;
    const QDir target(localFolder);
    // Covers direct children only: pictures in deeper folders are not copied. A failed copy does
    // not stop the others, and a successful one replaces a local file of the same name.
    for (const PortableDeviceApi::Object &child : m_api.Children(device, folder)) {
        // A device's file name becomes a local one only when it stays in
        // the target folder.
        const QString local = PathInFolder(target.path(), child.fileName);
        if (child.isFolder || local.isEmpty() || !PhoneIsPicture(child.fileName))
            continue;
        CopyObjectToFile(device, child.id, local);
    }
}
