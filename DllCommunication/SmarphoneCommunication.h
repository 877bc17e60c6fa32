#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct CommSettings;

// The portable-device calls the phone exports need. Object identifiers are
// the device's own texts; the root is "DEVICE", its children the storages.
// Each call opens what it needs and closes it before returning.
class PortableDeviceApi
{
public:
    virtual ~PortableDeviceApi() = default;

    struct Device
    {
        QString id;
        // Absent when the device would not tell.
        std::optional<QString> friendlyName;
        std::optional<QString> description;
    };
    struct Object
    {
        QString id;
        // The original file name; empty when the device has none.
        QString fileName;
        // A folder or a functional object (a storage).
        bool isFolder = false;
    };

    // The connected devices in the system's order; nullopt when the list
    // cannot be read.
    virtual std::optional<std::vector<Device>> Devices() = 0;
    // Children of a folder, storage or the root, in the device's order.
    virtual std::vector<Object> Children(const QString &device, const QString &parent) = 0;
    // The object's data into `out`.
    virtual bool Read(const QString &device, const QString &object, QIODevice &out) = 0;
    // A new object `name` of `size` bytes in `parent`, its data from `in`.
    virtual bool Write(const QString &device, const QString &parent, const QString &name, QIODevice &in,
                       qint64 size) = 0;
    // The one object, not its children.
    virtual bool Delete(const QString &device, const QString &object) = 0;
};

// The rules of the phone exports over any implementation of the calls.
class SmartphoneFiles
{
public:
    SmartphoneFiles(PortableDeviceApi &api, const CommSettings &settings);

    // The last connected device whose friendly name (or, unreadable, its
    // description), trimmed, equals `name`; empty when none.
    QString DeviceId(const QString &name);

    bool FileExists(const QString &device, const QString &fileName);
    bool FileExists2(const QString &device, const QString &fileName);
    void CopyToPC(const QString &device, const QString &fileName, const QString &localPath);
    void CopyToPC2(const QString &device, const QString &fileName, const QString &localPath);
    void CopyFromPC(const QString &device, const QString &localPath, const QString &folderName);
    void Delete(const QString &device, const QString &fileName);
    void Delete2(const QString &device, const QString &fileName);
    void DeleteInFolder(const QString &device, const QString &folderName, const QString &fileName);
    void CopyPictures(const QString &device, const QString &folderName, const QString &localFolder);

    // Documents/KestraScan, and a folder directly inside it, on `device` when
    // it is the phone model's; empty otherwise.
    QString KestraScanFolderId(const QString &device);
    QString KestraScanSubFolderId(const QString &device, const QString &folderName);
    // Depth-first (when recursive) from `start`, the first storage when
    // empty; the first object whose file name, or identifier when it has
    // none, equals `name`.
    QString FindObjectIdInFolder(const QString &device, const QString &name, const QString &start,
                                 bool recursive);

private:
    QString FindByName(const QString &device, const QString &parent, const QString &name, bool recursive,
                       int depth);
    bool CopyObjectToFile(const QString &device, const QString &object, const QString &localPath);

    PortableDeviceApi &m_api;
    QString m_model;
    QStringList m_storages;
};

// The backend the exports use.
PortableDeviceApi &SystemPortableDevices();
