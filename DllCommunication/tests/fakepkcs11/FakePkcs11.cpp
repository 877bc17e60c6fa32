// A scripted PKCS#11 module for the identity-card tests: the readers, cards
// and failures SoftHSM2 cannot show. The script is the JSON file named by
// QUIO_FAKEP11_SCRIPT, read at C_GetFunctionList and C_Initialize:
//   {"slots": [{"id": 7, "card": {"surname": "Dupont", "PHOTO_FILE": {"base64": "..."}}},
//              {"id": 9}],                      // no "card": an empty reader
//    "fail": {"C_Initialize": 6,                // a step's return value
//             "C_OpenSession@9": 224,           // ... for one slot
//             "C_GetAttributeValue:gender": 48}, // ... for one object label
//    "log": "/path/calls.log"}                  // one line per call
// A card value is a UTF-8 text or {"base64": ...} bytes.

#include <p11-kit/pkcs11.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <map>
#include <vector>

namespace {
// An object's handle is its index here plus one. QJsonObject iterates in key order, so handles
// follow the sorted labels and not the script's order: with "surname" and "PHOTO_FILE", the photo
// gets handle 1.
struct FakeCard
{
    std::vector<std::pair<QByteArray, QByteArray>> objects; // label, value
};
struct FakeSlot
{
    CK_SLOT_ID id = 0;
    bool hasCard = false;
    FakeCard card;
};
// State of one open session. finding is true between a successful C_FindObjectsInit and
// C_FindObjectsFinal, and delivered records that the single match has already been handed out.
struct FakeSession
{
    CK_SLOT_ID slot = 0;
    bool finding = false;
    QByteArray label;
    bool delivered = false;
};

// Shared by all the entry points, without locking. Loading a script replaces readers, fail and log
// but leaves initialised, sessions and next alone. next is never reset, so a handle from before
// C_Finalize is not reused, and it starts at 1 because 0 is PKCS#11's invalid handle.
struct FakeState
{
    std::vector<FakeSlot> readers;
    QJsonObject fail;
    QString log;
    bool initialised = false;
    std::map<CK_SESSION_HANDLE, FakeSession> sessions;
    CK_SESSION_HANDLE next = 1;
} g_fake;

void FakeLoadScript()
{
    // Cleared before the file is opened, so an unset variable or unreadable file gives a module
    // with no readers, no scripted failures and no log.
    g_fake.readers.clear();
    g_fake.fail = {};
    g_fake.log.clear();
    QFile f(QString::fromLocal8Bit(qgetenv("QUIO_FAKEP11_SCRIPT")));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject script = QJsonDocument::fromJson(f.readAll()).object();
    g_fake.fail = script.value(QStringLiteral("fail")).toObject();
    g_fake.log = script.value(QStringLiteral("log")).toString();
    for (const QJsonValue &v : script.value(QStringLiteral("slots")).toArray()) {
        const QJsonObject o = v.toObject();
        FakeSlot slot;
        slot.id = CK_SLOT_ID(o.value(QStringLiteral("id")).toInteger());
        // Presence of the key decides, not its content: "card": {} is an inserted card without
        // objects, which differs from an empty reader.
        slot.hasCard = o.contains(QStringLiteral("card"));
        const QJsonObject card = o.value(QStringLiteral("card")).toObject();
        for (auto it = card.begin(); it != card.end(); ++it) {
            const QByteArray value =
                it.value().isObject()
                    ? QByteArray::fromBase64(
                          it.value().toObject().value(QStringLiteral("base64")).toString().toLatin1())
                    : it.value().toString().toUtf8();
            slot.card.objects.emplace_back(it.key().toUtf8(), value);
        }
        g_fake.readers.push_back(slot);
    }
}

void FakeLog(const QByteArray &line)
{
    if (g_fake.log.isEmpty())
        return;
    // Opened in append mode and closed again for each line, so lines reach the file at once and
    // reloading the script does not erase earlier ones.
    QFile f(g_fake.log);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line + '\n');
}

// The scripted value of `call`, for a slot or a label when given.
CK_RV FakeInjected(const char *call, const QByteArray &detail = QByteArray())
{
    const QString base = QString::fromLatin1(call);
    // The most specific key wins, and a scripted 0 counts as a match. With "C_OpenSession": 224
    // and "C_OpenSession@7": 0, slot 7 opens while other slots holding a card get 224.
    for (const QString &key : {base + QLatin1Char('@') + QString::fromUtf8(detail),
                               base + QLatin1Char(':') + QString::fromUtf8(detail), base}) {
        if (g_fake.fail.contains(key))
            return CK_RV(g_fake.fail.value(key).toInteger());
    }
    return CKR_OK;
}

// The pointer refers into g_fake.readers, so it must not be kept across FakeLoadScript, which
// rebuilds that vector.
FakeSlot *FakeFindSlot(CK_SLOT_ID id)
{
    for (FakeSlot &s : g_fake.readers)
        if (s.id == id)
            return &s;
    return nullptr;
}

FakeSession *FakeFindSession(CK_SESSION_HANDLE h)
{
    const auto it = g_fake.sessions.find(h);
    return it == g_fake.sessions.end() ? nullptr : &it->second;
}

// Resolves a handle through the session's slot: handle 3 reads objects[2], while 0 or a handle
// past the end gives null. The result points into the card, so it lasts only until the script is
// reloaded.
const QByteArray *FakeObjectValue(const FakeSession &s, CK_OBJECT_HANDLE object, QByteArray *label)
{
    FakeSlot *slot = FakeFindSlot(s.slot);
    if (!slot || object == 0 || object > slot->card.objects.size())
        return nullptr;
    const auto &entry = slot->card.objects[object - 1];
    if (label)
        *label = entry.first;
    return &entry.second;
}

CK_RV FakeInitialize(void *args)
{
    // Loaded before any check, so the log path and failures are current for this very call, even
    // one that ends in an error.
    FakeLoadScript();
    FakeLog("C_Initialize");
    if (args)
        return CKR_ARGUMENTS_BAD;
    if (g_fake.initialised)
        return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    if (const CK_RV rv = FakeInjected("C_Initialize"))
        return rv;
    // Set only after the scripted failure has had its chance, so a failed call leaves the module
    // uninitialised and the caller can try again.
    g_fake.initialised = true;
    return CKR_OK;
}

CK_RV FakeFinalize(void *)
{
    FakeLog("C_Finalize");
    if (!g_fake.initialised)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    // State is dropped before the scripted result is returned, so the module is finalised even
    // when the call reports a failure.
    g_fake.initialised = false;
    g_fake.sessions.clear();
    return FakeInjected("C_Finalize");
}

CK_RV FakeGetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID *list, CK_ULONG *count)
{
    FakeLog(QByteArray("C_GetSlotList ") + (tokenPresent ? "present" : "all") + (list ? " list" : " count"));
    if (!g_fake.initialised)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (const CK_RV rv = FakeInjected("C_GetSlotList"))
        return rv;
    std::vector<CK_SLOT_ID> ids;
    for (const FakeSlot &s : g_fake.readers)
        if (!tokenPresent || s.hasCard)
            ids.push_back(s.id);
    // A null list asks only for the number. With two matching slots and room for one, count
    // becomes 2, nothing is copied and the caller gets CKR_BUFFER_TOO_SMALL.
    if (list) {
        if (*count < ids.size()) {
            *count = ids.size();
            return CKR_BUFFER_TOO_SMALL;
        }
        std::copy(ids.begin(), ids.end(), list);
    }
    *count = ids.size();
    return CKR_OK;
}

CK_RV FakeGetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO *info)
{
    FakeLog("C_GetSlotInfo " + QByteArray::number(qulonglong(slot)));
    const FakeSlot *s = FakeFindSlot(slot);
    if (!s)
        return CKR_SLOT_ID_INVALID;
    if (const CK_RV rv = FakeInjected("C_GetSlotInfo", QByteArray::number(qulonglong(slot))))
        return rv;
    std::memset(info, 0, sizeof *info);
    // The token flag follows hasCard, so it agrees with what C_GetSlotList reports when asked for
    // present tokens only.
    info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT | (s->hasCard ? CKF_TOKEN_PRESENT : 0);
    return CKR_OK;
}

CK_RV FakeOpenSession(CK_SLOT_ID slot, CK_FLAGS flags, void *, CK_NOTIFY notify, CK_SESSION_HANDLE *session)
{
    FakeLog("C_OpenSession " + QByteArray::number(qulonglong(slot)));
    if (!g_fake.initialised)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    // PKCS#11 requires the serial flag on every session; a notification callback is refused
    // because this module never calls one.
    if (!(flags & CKF_SERIAL_SESSION) || notify)
        return CKR_ARGUMENTS_BAD;
    const FakeSlot *s = FakeFindSlot(slot);
    if (!s)
        return CKR_SLOT_ID_INVALID;
    // Checked before the scripted result, so an empty reader answers CKR_TOKEN_NOT_PRESENT
    // whatever the script holds for it.
    if (!s->hasCard)
        return CKR_TOKEN_NOT_PRESENT;
    if (const CK_RV rv = FakeInjected("C_OpenSession", QByteArray::number(qulonglong(slot))))
        return rv;
    *session = g_fake.next++;
    g_fake.sessions[*session] = FakeSession{slot, false, {}, false};
    return CKR_OK;
}

CK_RV FakeCloseSession(CK_SESSION_HANDLE session)
{
    FakeLog("C_CloseSession");
    // The session is gone even if a failure is scripted below, so closing it a second time gives
    // CKR_SESSION_HANDLE_INVALID.
    if (!g_fake.sessions.erase(session))
        return CKR_SESSION_HANDLE_INVALID;
    return FakeInjected("C_CloseSession");
}

CK_RV FakeFindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE *tmpl, CK_ULONG count)
{
    FakeSession *s = FakeFindSession(session);
    if (!s)
        return CKR_SESSION_HANDLE_INVALID;
    if (s->finding)
        return CKR_OPERATION_ACTIVE;
    QByteArray label;
    bool dataClass = false;
    // Picks out the label and class and ignores other attributes. The label is copied because the
    // template belongs to the caller, and the class size is checked before its value is read
    // through a cast pointer.
    for (CK_ULONG i = 0; i < count; ++i) {
        if (tmpl[i].type == CKA_LABEL)
            label = QByteArray(static_cast<const char *>(tmpl[i].pValue), qsizetype(tmpl[i].ulValueLen));
        if (tmpl[i].type == CKA_CLASS && tmpl[i].ulValueLen == sizeof(CK_OBJECT_CLASS))
            dataClass = *static_cast<const CK_OBJECT_CLASS *>(tmpl[i].pValue) == CKO_DATA;
    }
    FakeLog("C_FindObjectsInit " + label);
    if (!dataClass)
        return CKR_TEMPLATE_INCONSISTENT;
    // A failure here leaves finding false, so the caller has no search to finalise and may call
    // again.
    if (const CK_RV rv = FakeInjected("C_FindObjectsInit", label))
        return rv;
    s->finding = true;
    s->label = label;
    s->delivered = false;
    return CKR_OK;
}

CK_RV FakeFindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE *objects, CK_ULONG max, CK_ULONG *count)
{
    FakeSession *s = FakeFindSession(session);
    if (!s)
        return CKR_SESSION_HANDLE_INVALID;
    if (!s->finding)
        return CKR_OPERATION_NOT_INITIALIZED;
    *count = 0;
    if (const CK_RV rv = FakeInjected("C_FindObjects", s->label))
        return rv;
    const FakeSlot *slot = FakeFindSlot(s->slot);
    // One search yields its match once. A caller looping until count is 0 gets 1, then 0, and
    // stops; a label absent from the card gives 0 straight away with CKR_OK.
    if (s->delivered || max == 0 || !slot)
        return CKR_OK;
    for (size_t i = 0; i < slot->card.objects.size(); ++i)
        if (slot->card.objects[i].first == s->label) {
            objects[0] = CK_OBJECT_HANDLE(i + 1);
            *count = 1;
            s->delivered = true;
            break;
        }
    return CKR_OK;
}

CK_RV FakeFindObjectsFinal(CK_SESSION_HANDLE session)
{
    FakeSession *s = FakeFindSession(session);
    if (!s)
        return CKR_SESSION_HANDLE_INVALID;
    if (!s->finding)
        return CKR_OPERATION_NOT_INITIALIZED;
    // Cleared before the scripted result, so the search ends even when this reports a failure, and
    // a new C_FindObjectsInit is accepted.
    s->finding = false;
    FakeLog("C_FindObjectsFinal " + s->label);
    return FakeInjected("C_FindObjectsFinal", s->label);
}

CK_RV FakeGetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *tmpl,
                            CK_ULONG count)
{
    FakeSession *s = FakeFindSession(session);
    if (!s)
        return CKR_SESSION_HANDLE_INVALID;
    QByteArray label;
    const QByteArray *value = FakeObjectValue(*s, object, &label);
    if (!value)
        return CKR_OBJECT_HANDLE_INVALID;
    if (const CK_RV rv = FakeInjected("C_GetAttributeValue", label))
        return rv;
    CK_RV result = CKR_OK;
    // Attributes are handled one by one: a failing entry is marked and the rest are still filled.
    // If several fail, the last failure's code is returned.
    for (CK_ULONG i = 0; i < count; ++i) {
        // Stays empty for CKA_OBJECT_ID, which therefore succeeds with length 0.
        QByteArray bytes;
        if (tmpl[i].type == CKA_VALUE)
            bytes = *value;
        else if (tmpl[i].type == CKA_LABEL)
            bytes = label;
        else if (tmpl[i].type != CKA_OBJECT_ID) {
            tmpl[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        // A null pValue is a length query. For "Dupont" it sets ulValueLen to 6; a buffer of 6 is
        // then filled, while one of 5 is left untouched and its length marked unavailable.
        if (tmpl[i].pValue) {
            if (tmpl[i].ulValueLen < CK_ULONG(bytes.size())) {
                tmpl[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
                result = CKR_BUFFER_TOO_SMALL;
                continue;
            }
            std::memcpy(tmpl[i].pValue, bytes.constData(), size_t(bytes.size()));
        }
        tmpl[i].ulValueLen = CK_ULONG(bytes.size());
    }
    return result;
}

// Built once at load time. Zeroing first leaves the entries not assigned below as null pointers,
// so code under test can call only the assigned ones through this table.
CK_FUNCTION_LIST g_functions = [] {
    CK_FUNCTION_LIST f;
    std::memset(&f, 0, sizeof f);
    f.version.major = 2;
    f.version.minor = 40;
    f.C_Initialize = FakeInitialize;
    f.C_Finalize = FakeFinalize;
    f.C_GetSlotList = FakeGetSlotList;
    f.C_GetSlotInfo = FakeGetSlotInfo;
    f.C_OpenSession = FakeOpenSession;
    f.C_CloseSession = FakeCloseSession;
    f.C_FindObjectsInit = FakeFindObjectsInit;
    f.C_FindObjects = FakeFindObjects;
    f.C_FindObjectsFinal = FakeFindObjectsFinal;
    f.C_GetAttributeValue = FakeGetAttributeValue;
    return f;
}();
} // namespace

// The entry point a PKCS#11 host looks up by name, hence C linkage and default visibility. It
// loads the script itself because it runs before C_Initialize, which lets a failure be scripted
// for this step too. The table handed out is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    FakeLoadScript();
    if (const CK_RV rv = FakeInjected("C_GetFunctionList"))
        return rv;
    if (!list)
        return CKR_ARGUMENTS_BAD;
    *list = &g_functions;
    return CKR_OK;
}
