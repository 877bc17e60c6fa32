// The phone calls over libmtp. Device identifiers are "usb:<bus>:<device>";
// storage 0x00010001 is "s10001"; files and folders are
// "o<storage>.<item>" in hexadecimal, so that a folder's listing knows its
// storage.

#include "DllCommunication/SmarphoneCommunication.h"

#include <libmtp.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace {
// libmtp opens libusb once for the process and never closes it, and libusb
// keeps a thread of its own: libmtp (and with it libusb) must stay mapped
// when the program unloads this library, or that thread runs into freed code.
void MtpInitOnce()
{
    // Several exports may get here at once; call_once makes the later ones wait until the first
    // has finished, so none reaches libmtp half initialised.
    static std::once_flag once;
    std::call_once(once, [] {
        // The address of LIBMTP_Init leads to the path of the library that holds it. RTLD_NOLOAD
        // then loads nothing new and only adds the no-unload mark to the copy already mapped. This
        // has to come before LIBMTP_Init, which starts what must not be unmapped.
        Dl_info where;
        if (dladdr(reinterpret_cast<void *>(&LIBMTP_Init), &where) != 0 && where.dli_fname)
            dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        LIBMTP_Init();
    });
}

// Owns the array libmtp allocates during detection. Its entries are valid only while this object
// lives, so whoever opens a device from it must do so before it goes out of scope.
struct MtpRawList
{
    LIBMTP_raw_device_t *devices = nullptr;
    int count = 0;
    bool ok = false;
    MtpRawList()
    {
        MtpInitOnce();
        const LIBMTP_error_number_t err = LIBMTP_Detect_Raw_Devices(&devices, &count);
        // No device attached is an empty list, not a failure.
        ok = err == LIBMTP_ERROR_NONE || err == LIBMTP_ERROR_NO_DEVICE_ATTACHED;
        // With the count at zero after any error, loops over the list need no check of `ok`; only
        // Devices() has to tell a failure from an empty list.
        if (err != LIBMTP_ERROR_NONE)
            count = 0;
    }
    ~MtpRawList() { std::free(devices); }
    // A copy would free the same array twice.
    MtpRawList(const MtpRawList &) = delete;
    MtpRawList &operator=(const MtpRawList &) = delete;
};

// Bus 1, device 7 gives "usb:1:7". The system hands out the device number on connection, so an
// identifier may no longer match after the phone is plugged in again.
QString MtpDeviceId(const LIBMTP_raw_device_t &raw)
{
    return QStringLiteral("usb:%1:%2").arg(raw.bus_location).arg(raw.devnum);
}

// Takes ownership of `text` and frees it, so pass only strings libmtp allocated for the caller,
// not ones it still owns.
QString MtpTakeText(char *text)
{
    QString s = QString::fromUtf8(text);
    std::free(text);
    return s;
}

// One opened device for one call.
class MtpOpened
{
public:
    // Detects the devices again and opens the one whose identifier matches. An empty identifier,
    // an unplugged phone or a failed open all leave Get() null, which callers must check.
    explicit MtpOpened(const QString &deviceId)
    {
        if (deviceId.isEmpty())
            return;
        MtpRawList list;
        for (int i = 0; i < list.count; ++i)
            if (MtpDeviceId(list.devices[i]) == deviceId) {
                // Uncached skips reading the whole object tree on opening, and
                // LIBMTP_Get_Files_And_Folders works only on a device opened this way.
                m_device = LIBMTP_Open_Raw_Device_Uncached(&list.devices[i]);
                break;
            }
    }
    ~MtpOpened()
    {
        if (m_device)
            LIBMTP_Release_Device(m_device);
    }
    MtpOpened(const MtpOpened &) = delete;
    MtpOpened &operator=(const MtpOpened &) = delete;
    LIBMTP_mtpdevice_t *Get() const { return m_device; }

private:
    LIBMTP_mtpdevice_t *m_device = nullptr;
};

// "s10001" gives 0x10001. `storage` means something only when the result is true.
bool MtpParseStorage(const QString &id, uint32_t &storage)
{
    if (!id.startsWith(QLatin1Char('s')))
        return false;
    bool ok = false;
    storage = id.mid(1).toUInt(&ok, 16);
    return ok;
}

// "o10001.2a" gives storage 0x10001 and item 0x2a (42). Anything but exactly two hexadecimal parts
// is refused.
bool MtpParseObject(const QString &id, uint32_t &storage, uint32_t &item)
{
    if (!id.startsWith(QLatin1Char('o')))
        return false;
    const QStringList parts = id.mid(1).split(QLatin1Char('.'));
    bool a = false, b = false;
    if (parts.size() != 2)
        return false;
    storage = parts[0].toUInt(&a, 16);
    item = parts[1].toUInt(&b, 16);
    return a && b;
}

// The inverse of MtpParseObject; the two must change together.
QString MtpObjectId(uint32_t storage, uint32_t item)
{
    return QStringLiteral("o%1.%2").arg(storage, 0, 16).arg(item, 0, 16);
}

// Data coming from the phone, for Read(). A chunk counts only when written in full; a short write,
// as on a full disk, aborts the transfer.
uint16_t MtpPut(void *, void *priv, uint32_t sendlen, unsigned char *data, uint32_t *putlen)
{
    auto *out = static_cast<QIODevice *>(priv);
    const qint64 n = out->write(reinterpret_cast<const char *>(data), sendlen);
    if (n != qint64(sendlen))
        return LIBMTP_HANDLER_RETURN_ERROR;
    *putlen = sendlen;
    return LIBMTP_HANDLER_RETURN_OK;
}

// Data going to the phone, for Write(). Fewer bytes than wanted, even none, is reported as a
// success with the real count; only a negative result aborts.
uint16_t MtpGet(void *, void *priv, uint32_t wantlen, unsigned char *data, uint32_t *gotlen)
{
    auto *in = static_cast<QIODevice *>(priv);
    const qint64 n = in->read(reinterpret_cast<char *>(data), wantlen);
    if (n < 0)
        return LIBMTP_HANDLER_RETURN_ERROR;
    *gotlen = uint32_t(n);
    return LIBMTP_HANDLER_RETURN_OK;
}

// Keeps no state between calls: each one detects, opens and releases the device itself, so one
// shared instance is enough.
class MtpPortableDevices final : public PortableDeviceApi
{
public:
    std::optional<std::vector<Device>> Devices() override
    {
        MtpRawList list;
        if (!list.ok)
            return std::nullopt;
        std::vector<Device> devices;
        for (int i = 0; i < list.count; ++i) {
            Device d;
            d.id = MtpDeviceId(list.devices[i]);
            // A device that cannot be opened is still listed, with its identifier and whatever
            // detection alone knows of it.
            if (LIBMTP_mtpdevice_t *dev = LIBMTP_Open_Raw_Device_Uncached(&list.devices[i])) {
                if (char *name = LIBMTP_Get_Friendlyname(dev))
                    d.friendlyName = MtpTakeText(name);
                if (char *model = LIBMTP_Get_Modelname(dev))
                    d.description = MtpTakeText(model);
                LIBMTP_Release_Device(dev);
            }
            // The product name belongs to the raw list entry, so it is copied and not passed to
            // MtpTakeText, which would free it.
            if (!d.description && list.devices[i].device_entry.product)
                d.description = QString::fromUtf8(list.devices[i].device_entry.product);
            devices.push_back(d);
        }
        return devices;
    }

    // `parent` takes three forms: "DEVICE" lists the storages, "s…" the top level of a storage,
    // "o…" the content of a folder. An unknown form, a device that does not open and a failed
    // listing all give an empty result.
    std::vector<Object> Children(const QString &device, const QString &parent) override
    {
        std::vector<Object> children;
        MtpOpened opened(device);
        LIBMTP_mtpdevice_t *dev = opened.Get();
        if (!dev)
            return children;
        uint32_t storage = 0, item = 0;
        if (parent == QLatin1String("DEVICE")) {
            // 1 is a success with the identifiers only, all we need.
            if (LIBMTP_Get_Storage(dev, LIBMTP_STORAGE_SORTBY_NOTSORTED) < 0)
                return children;
            for (LIBMTP_devicestorage_t *s = dev->storage; s; s = s->next)
                children.push_back({QStringLiteral("s%1").arg(s->id, 0, 16), QString(), true});
            return children;
        }
        if (MtpParseStorage(parent, storage))
            item = LIBMTP_FILES_AND_FOLDERS_ROOT;
        else if (!MtpParseObject(parent, storage, item))
            return children;
        LIBMTP_file_t *files = LIBMTP_Get_Files_And_Folders(dev, storage, item);
        while (files) {
            // Destroying an entry frees that entry alone, so the link to the next one is read
            // first.
            LIBMTP_file_t *next = files->next;
            children.push_back({MtpObjectId(files->storage_id, files->item_id),
                                QString::fromUtf8(files->filename),
                                files->filetype == LIBMTP_FILETYPE_FOLDER});
            LIBMTP_destroy_file_t(files);
            files = next;
        }
        return children;
    }

    bool Read(const QString &device, const QString &object, QIODevice &out) override
    {
        uint32_t storage = 0, item = 0;
        // Only the item number addresses the object; the storage part is parsed just to validate
        // the identifier, before any device is opened.
        if (!MtpParseObject(object, storage, item))
            return false;
        MtpOpened opened(device);
        return opened.Get() &&
               LIBMTP_Get_File_To_Handler(opened.Get(), item, MtpPut, &out, nullptr, nullptr) == 0;
    }

    bool Write(const QString &device, const QString &parent, const QString &name, QIODevice &in,
               qint64 size) override
    {
        // Into a folder only: libmtp reads parent 0 as "the default folder
        // of the file's type", not as the storage's root.
        uint32_t storage = 0, item = 0;
        if (!MtpParseObject(parent, storage, item))
            return false;
        MtpOpened opened(device);
        if (!opened.Get())
            return false;
        LIBMTP_file_t *file = LIBMTP_new_file_t();
        if (!file)
            return false;
        // LIBMTP_destroy_file_t frees the name with the entry, so it must be a malloc'd copy and
        // not a pointer into the temporary QByteArray.
        file->filename = strdup(name.toUtf8().constData());
        file->filesize = uint64_t(size);
        file->filetype = LIBMTP_FILETYPE_UNKNOWN;
        file->parent_id = item;
        file->storage_id = storage;
        const bool ok = LIBMTP_Send_File_From_Handler(opened.Get(), MtpGet, &in, file, nullptr, nullptr) == 0;
        LIBMTP_destroy_file_t(file);
        return ok;
    }

    bool Delete(const QString &device, const QString &object) override
    {
        uint32_t storage = 0, item = 0;
        // "DEVICE" and storage identifiers do not parse as objects, so this call can delete files
        // and folders but not a whole storage.
        if (!MtpParseObject(object, storage, item))
            return false;
        MtpOpened opened(device);
        return opened.Get() && LIBMTP_Delete_Object(opened.Get(), item) == 0;
    }
};
} // namespace

PortableDeviceApi &SystemPortableDevices()
{
    static MtpPortableDevices devices;
    return devices;
}
