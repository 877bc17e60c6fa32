/*
 * Reads identity cards through the PKCS#11 module named in the settings, loaded afresh for each
 * call. Every entry point takes the same lock, reads the settings and opens the module; those that
 * need a reader then initialise it. EidReadCard goes on through the slots holding a token, opens a
 * session on each, finds the data objects by label and fills the caller's EidReading. Module,
 * initialisation and session are held by objects created in that order, so leaving a function by
 * any path closes the session, finalises and unloads, in that order. The photo goes to a file in a
 * private folder and its path is returned.
 */
#include "DllCommunication/Lecteur_EID.h"

#include "DllCommunication/CommSettings.h"

#include <p11-kit/pkcs11.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The module is process-wide once initialised: two calls must not overlap.
std::mutex &EidLock()
{
    static std::mutex lock;
    return lock;
}

// A value larger than this is not a card datum but a broken module.
constexpr CK_ULONG kEidMaxValue = 16 * 1024 * 1024;

QString EidCode(CK_RV rv)
{
    // Upper case is applied before the prefix is joined, so the x stays small: 224 becomes
    // 0x000000E0.
    return QStringLiteral("0x") +
           QString::number(qulonglong(rv), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Diagnostics carry codes and step names, never a card's value.
void EidTrace(const CommSettings &settings, const QString &line)
{
    CommTrace(settings, QStringLiteral("eID: ") + line);
}

// The loaded module and its function list; unloaded when it goes.
class EidModule
{
public:
    explicit EidModule(const CommSettings &settings)
    {
        const QByteArray name = QFile::encodeName(settings.eidModule);
        m_handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            EidTrace(settings, QStringLiteral("PKCS#11 module not found"));
            return;
        }
        // dlsym also searches the module's dependencies: a library that
        // merely links a PKCS#11 proxy is not the configured module.
        void *entry = dlsym(m_handle, "C_GetFunctionList");
        // The address found by dlsym is traced back with dladdr to the library that holds it, and
        // that library's name must equal the loaded module's own. If either lookup fails the entry
        // is dropped too.
        struct link_map *map = nullptr;
        Dl_info where;
        if (entry && (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || !map || dladdr(entry, &where) == 0 ||
                      !where.dli_fname || std::strcmp(where.dli_fname, map->l_name) != 0))
            entry = nullptr;
        auto get = reinterpret_cast<CK_C_GetFunctionList>(entry);
        if (!get) {
            EidTrace(settings, QStringLiteral("no C_GetFunctionList"));
            return;
        }
        CK_FUNCTION_LIST_PTR list = nullptr;
        const CK_RV rv = get(&list);
        if (rv != CKR_OK || !list) {
            EidTrace(settings, QStringLiteral("error %1 C_GetFunctionList").arg(EidCode(rv)));
            return;
        }
        // Set only at the end, so a non-null list means that every step before it worked. After a
        // failure the library may still be loaded; the callers therefore test Functions().
        m_functions = list;
    }
    ~EidModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    EidModule(const EidModule &) = delete;
    EidModule &operator=(const EidModule &) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    CK_FUNCTION_LIST_PTR Functions() const { return m_functions; }

private:
    void *m_handle = nullptr;
    CK_FUNCTION_LIST_PTR m_functions = nullptr;
};

// C_Finalize on every way out once C_Initialize succeeded.
class EidInitialised
{
public:
    // A result other than CKR_OK, including the one for a module already initialised, counts as a
    // failure, and the destructor then leaves C_Finalize alone.
    explicit EidInitialised(CK_FUNCTION_LIST_PTR f) : m_f(f), m_rv(f->C_Initialize(nullptr)) {}
    ~EidInitialised()
    {
        if (m_rv == CKR_OK && !m_finalised)
            m_f->C_Finalize(nullptr);
    }
    EidInitialised(const EidInitialised &) = delete;
    EidInitialised &operator=(const EidInitialised &) = delete;

    CK_RV Result() const { return m_rv; }
    CK_RV Finalize()
    {
        // Marked before the call, so a C_Finalize that fails is not tried again by the destructor.
        m_finalised = true;
        return m_f->C_Finalize(nullptr);
    }

private:
    CK_FUNCTION_LIST_PTR m_f;
    CK_RV m_rv;
    bool m_finalised = false;
};

// An open read-only session on one slot. It must end before EidInitialised does, which holds when
// it is declared later or in an inner scope.
class EidSession
{
public:
    EidSession(CK_FUNCTION_LIST_PTR f, CK_SLOT_ID slot) : m_f(f)
    {
        m_rv = f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &m_session);
    }
    ~EidSession()
    {
        if (m_rv == CKR_OK && !m_closed)
            m_f->C_CloseSession(m_session);
    }
    EidSession(const EidSession &) = delete;
    EidSession &operator=(const EidSession &) = delete;

    CK_RV Result() const { return m_rv; }
    CK_SESSION_HANDLE Handle() const { return m_session; }
    CK_RV Close()
    {
        m_closed = true;
        return m_f->C_CloseSession(m_session);
    }

private:
    CK_FUNCTION_LIST_PTR m_f;
    CK_SESSION_HANDLE m_session = CK_INVALID_HANDLE;
    CK_RV m_rv = CKR_OK;
    bool m_closed = false;
};

// The value of the data object labelled `label`: the first failing step's
// value, else C_FindObjectsFinal's. A missing object is 0 with no value.
CK_RV EidGetObjectValue(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE session, const char *label,
                        QByteArray &value)
{
    value.clear();
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    // Both attributes must match. The label is given with its length and without the closing zero,
    // as PKCS#11 texts are not zero-terminated.
    CK_ATTRIBUTE search[2] = {{CKA_CLASS, &dataClass, sizeof dataClass},
                              {CKA_LABEL, const_cast<char *>(label), CK_ULONG(std::strlen(label))}};
    CK_RV rv = f->C_FindObjectsInit(session, search, 2);
    if (rv != CKR_OK)
        return rv;
    CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
    CK_ULONG found = 0;
    CK_RV failed = f->C_FindObjects(session, &object, 1, &found);
    if (failed == CKR_OK && found == 1) {
        // A null pointer asks for the length alone; the second call further down fetches the bytes
        // into a buffer of that size.
        CK_ATTRIBUTE attr{CKA_VALUE, nullptr, 0};
        failed = f->C_GetAttributeValue(session, object, &attr, 1);
        if (failed == CKR_OK && attr.ulValueLen != CK_UNAVAILABLE_INFORMATION) {
            // Checked before the resize, so a nonsense length from the module ends as an error
            // code and not as a huge allocation.
            if (attr.ulValueLen > kEidMaxValue) {
                failed = CKR_DEVICE_MEMORY;
            } else if (attr.ulValueLen > 0) {
                value.resize(qsizetype(attr.ulValueLen));
                attr.pValue = value.data();
                failed = f->C_GetAttributeValue(session, object, &attr, 1);
                // The module may report fewer bytes the second time, and the value is then cut to
                // that. With an error or a greater length it is emptied, so no half-filled buffer
                // gets out.
                if (failed == CKR_OK && attr.ulValueLen <= CK_ULONG(value.size()))
                    value.resize(qsizetype(attr.ulValueLen));
                else
                    value.clear();
            }
        }
    }
    // Reached after every successful C_FindObjectsInit, whatever failed in between: a session
    // allows one search at a time, and one left open would make the next lookup fail.
    rv = f->C_FindObjectsFinal(session);
    return failed != CKR_OK ? failed : rv;
}

// A failed read puts a text with its code in the field's place, such as "error 0x00000030
// Beidsdk_GetObjectValue", and leaves EidReadCard's own code as it is. A missing object gives an
// empty text.
QString EidReadCardField(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE session, const char *label)
{
    QByteArray value;
    const CK_RV rv = EidGetObjectValue(f, session, label, value);
    if (rv != CKR_OK)
        return QStringLiteral("error %1 Beidsdk_GetObjectValue").arg(EidCode(rv));
    return QString::fromUtf8(value);
}

// The card's objects in reading order and the field each fills.
struct EidFieldLabel
{
    const char *label;
    int field;
};
// The numbers are positions in EidReading's fields, in the order GetInformationCarteEID hands them
// out. 11 is absent because it holds the photo's path and not a card text.
constexpr EidFieldLabel kEidFields[] = {
    {"surname", 0},         {"firstnames", 1},           {"nationality", 2},
    {"national_number", 3}, {"location_of_birth", 4},    {"date_of_birth", 5},
    {"gender", 6},          {"validity_end_date", 10},   {"address_street_and_number", 7},
    {"address_zip", 8},     {"address_municipality", 9},
};

QByteArray EidBaseFolder()
{
    for (const char *name : {"TEMP", "TMP", "HOME"}) {
        // A variable made of blanks counts as unset and the next one is tried; otherwise the value
        // is used exactly as it stands.
        const QByteArray v = qgetenv(name);
        if (!v.trimmed().isEmpty())
            return v;
    }
    return QByteArray();
}

QByteArray EidPrivateFolderPath()
{
    const QByteArray base = EidBaseFolder();
    if (base.isEmpty())
        return QByteArray();
    QByteArray path = base;
    if (!path.endsWith('/'))
        path += '/';
    // The effective user's number is part of the name, so users sharing one temporary folder get
    // separate folders.
    return path + "quio-eid-" + QByteArray::number(qulonglong(geteuid()));
}

// The folder is ours alone: made 0700, or an existing real folder of ours
// brought back to 0700. Anything else (a link, another user's) is refused.
bool EidEnsurePrivateFolder(const QByteArray &folder)
{
    if (mkdir(folder.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // lstat and not stat, so that a link is seen as a link and refused instead of being followed.
    struct stat st;
    if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || chmod(folder.constData(), 0700) == 0;
}

// Written beside its final name, owner-only, then renamed over it.
bool EidWritePhoto(const QByteArray &bytes, QString &path)
{
    const QByteArray folder = EidPrivateFolderPath();
    if (folder.isEmpty() || !EidEnsurePrivateFolder(folder))
        return false;
    // The name is fixed, so the next photo replaces this one and a path returned earlier then
    // shows the newer picture.
    const QByteArray target = folder + "/eid-photo.jpg";
    // In the same folder as the target, so the rename stays within one file system and a reader
    // sees the old photo or the new one, not a part.
    QByteArray temp = folder + "/.eid-photo.XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is simply repeated. A short write moves done forward and the loop
        // sends the rest.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // The calls stand before "&& ok" here and in the next line so that they run even after a
    // failed write; the other way round the descriptor would stay open.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        unlink(temp.constData());
        return false;
    }
    path = QFile::decodeName(target);
    return true;
}

// The slots, with a token or all; the failing call's value otherwise.
CK_RV EidSlots(CK_FUNCTION_LIST_PTR f, bool withToken, std::vector<CK_SLOT_ID> &slots)
{
    slots.clear();
    CK_ULONG count = 0;
    CK_RV rv = f->C_GetSlotList(withToken ? CK_TRUE : CK_FALSE, nullptr, &count);
    if (rv != CKR_OK || count == 0)
        return rv;
    slots.resize(count);
    // The list may grow between the two calls. The module then answers with an error, and the
    // slots are emptied instead of being kept half filled.
    rv = f->C_GetSlotList(withToken ? CK_TRUE : CK_FALSE, slots.data(), &count);
    slots.resize(rv == CKR_OK ? count : 0);
    return rv;
}
} // namespace

bool EidSoftwareInstalled()
{
    // Declared first and so released last, after the module's destructor has unloaded the library.
    std::lock_guard guard(EidLock());
    const CommSettings settings = ReadCommSettings();
    EidModule module(settings);
    return module.Functions() != nullptr;
}

bool EidReaderConnected()
{
    std::lock_guard guard(EidLock());
    const CommSettings settings = ReadCommSettings();
    EidModule module(settings);
    CK_FUNCTION_LIST_PTR f = module.Functions();
    if (!f)
        return false;
    EidInitialised init(f);
    if (init.Result() != CKR_OK) {
        EidTrace(settings, QStringLiteral("error %1 C_Initialize").arg(EidCode(init.Result())));
        return false;
    }
    // CK_FALSE counts readers without a card too, and the null list asks for the number alone.
    CK_ULONG count = 0;
    return f->C_GetSlotList(CK_FALSE, nullptr, &count) == CKR_OK && count > 0;
}

bool EidCardInserted()
{
    std::lock_guard guard(EidLock());
    const CommSettings settings = ReadCommSettings();
    EidModule module(settings);
    CK_FUNCTION_LIST_PTR f = module.Functions();
    if (!f)
        return false;
    EidInitialised init(f);
    if (init.Result() != CKR_OK) {
        EidTrace(settings, QStringLiteral("error %1 C_Initialize").arg(EidCode(init.Result())));
        return false;
    }
    std::vector<CK_SLOT_ID> slots;
    // The result is not needed: a failed listing leaves slots empty, and the answer is then no.
    EidSlots(f, false, slots);
    bool present = false;
    for (CK_SLOT_ID slot : slots) {
        CK_SLOT_INFO info;
        std::memset(&info, 0, sizeof info);
        if (f->C_GetSlotInfo(slot, &info) == CKR_OK && (info.flags & CKF_TOKEN_PRESENT))
            present = true;
    }
    return present;
}

int EidReadCard(bool withPhoto, EidReading &reading)
{
    std::lock_guard guard(EidLock());
    const CommSettings settings = ReadCommSettings();
    EidModule module(settings);
    CK_FUNCTION_LIST_PTR f = module.Functions();
    if (!f)
        return 5;
    EidInitialised init(f);
    if (init.Result() != CKR_OK) {
        EidTrace(settings, QStringLiteral("error %1 C_Initialize").arg(EidCode(init.Result())));
        return int(init.Result());
    }
    // Stays CKR_OK when no slot holds a token, so the function can return 0 without a card;
    // reading.cardRead tells the difference.
    CK_RV code = CKR_OK;
    std::vector<CK_SLOT_ID> slots;
    const CK_RV listed = EidSlots(f, true, slots);
    if (listed != CKR_OK) {
        EidTrace(settings, QStringLiteral("error %1 C_GetSlotList").arg(EidCode(listed)));
        code = listed;
    } else if (slots.empty()) {
        EidTrace(settings, QStringLiteral("no slots found"));
    }
    // With cards in several readers, each one read overwrites the fields of the one before, so the
    // last one stays.
    for (CK_SLOT_ID slot : slots) {
        EidSession session(f, slot);
        if (session.Result() != CKR_OK) {
            EidTrace(settings, QStringLiteral("error %1 C_OpenSession").arg(EidCode(session.Result())));
            // A slot that cannot be opened (a foreign card, an empty token)
            // does not undo the card already read.
            if (!reading.cardRead)
                code = session.Result();
            continue;
        }
        // The version is read for the trace of a failure alone; its value is dropped and its error
        // does not touch code.
        QByteArray ignored;
        const CK_RV os = EidGetObjectValue(f, session.Handle(), "carddata_glob_os_version", ignored);
        if (os != CKR_OK)
            EidTrace(settings, QStringLiteral("error %1 Beidsdk_GetObjectValue").arg(EidCode(os)));
        // Replaces what an earlier slot left in code. If the first slot fails to open with 0xE1
        // and the second is read well, the result is 0.
        code = EidGetObjectValue(f, session.Handle(), "CARD_DATA", ignored);
        for (const EidFieldLabel &field : kEidFields)
            reading.fields[size_t(field.field)] = EidReadCardField(f, session.Handle(), field.label);
        // Drops the path of a photo taken from an earlier slot, which would not belong to this
        // card.
        reading.fields[11].clear();
        reading.cardRead = true;
        bool photoFailed = false;
        if (withPhoto) {
            QByteArray photo;
            const CK_RV rv = EidGetObjectValue(f, session.Handle(), "PHOTO_FILE", photo);
            if (rv != CKR_OK)
                EidTrace(settings, QStringLiteral("error %1 Beidsdk_GetObjectValue").arg(EidCode(rv)));
            else if (!photo.isEmpty())
                photoFailed = !EidWritePhoto(photo, reading.fields[11]);
        }
        // Closed by hand because the destructor would lose the result. It counts only when nothing
        // failed earlier.
        const CK_RV closed = session.Close();
        if (code == CKR_OK)
            code = closed;
        if (photoFailed) {
            EidTrace(settings, QStringLiteral("photo not written (errno %1)").arg(errno));
            // Ends the whole read, later slots included. The card's texts stay in reading with
            // cardRead set, and init's destructor still finalises the module.
            return 1;
        }
    }
    // Finalised by hand for the same reason as the session: the result becomes the code when no
    // earlier step has set one.
    const CK_RV finalised = init.Finalize();
    if (code == CKR_OK)
        code = finalised;
    return int(code);
}
