// The test stand-in of the communication library. Stateless like the real
// one: each call reads its script from the environment and appends one JSON
// line {"call": name, "args": [...]} to the file named by QUIO_FAKECOMM_LOG.
//
// Script, per export name N:
//   QUIO_FAKECOMM_N_RESULT  the integer or Boolean answer (default: success)
//   QUIO_FAKECOMM_N_REPLY   the text stored into the out-parameter (UTF-8)
//   QUIO_FAKECOMM_VERSION   GetDllVersion's text (default "1.9.7.2")
//   QUIO_FAKECOMM_DEVICE    "name=id": GetSmartphoneDeviceID answers id for name
//   QUIO_FAKECOMM_FILES     ";"-separated phone paths that exist
//   QUIO_FAKECOMM_GetSmsAccuseSpryng_FILE  copied into the report file

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <type_traits>

// C linkage keeps the plain function name, so the export can be looked up by that name. Default
// visibility keeps it exported even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
// Compares the export's pointer type with its QuioComm_ type from the ABI header, so a changed
// parameter or return type stops the build. Two swapped parameters of the same type still pass,
// since only types are compared. It has to follow the definition, as it takes the function's
// address.
#define FAKE_CHECK(name) static_assert(std::is_same_v<decltype(&name), QuioComm_##name>, #name)

namespace {
// Reads up to the terminating zero. Null gives an empty string, so the log shows "" for both a
// null and an empty argument.
QString In(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Gives a null array for an unset variable but an empty, non-null one for a variable set to
// nothing. GetDllVersion and FTPsPutFile rely on that difference for their default texts.
QByteArray Env(const char *name)
{
    return qgetenv(name);
}

// Builds the variable name from the export and the suffix: "SendMail" and "RESULT" read
// QUIO_FAKECOMM_SendMail_RESULT. Nothing is cached, so a test can change the script between two
// calls.
QByteArray Script(const char *call, const char *what)
{
    return Env(QByteArray("QUIO_FAKECOMM_").append(call).append('_').append(what).constData());
}

// The fallback applies when the variable is unset, empty, not a number or too large for an int. A
// scripted "0" is a valid number and is returned as 0. Each export passes its own fallback,
// because success is 1 for some and 0 for others.
int ScriptedInt(const char *call, int fallback)
{
    const QByteArray v = Script(call, "RESULT");
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

// An unset reply becomes an empty text, which Store still hands over as an allocated empty string
// rather than a null pointer.
QString ScriptedReply(const char *call)
{
    return QString::fromUtf8(Script(call, "REPLY"));
}

// Replaces the text behind an out-parameter with a zero-terminated copy from malloc. The old
// pointer is freed, so on entry it must be null or come from this same allocator; an uninitialised
// variable would break the free. The caller then owns the copy and gives it back through
// QuioCommFreeString.
void Store(char16_t **out, const QString &text)
{
    if (!out)
        return;
    const size_t n = size_t(text.size());
    // The size counts UTF-16 units plus one for the terminator: "OK" takes 3 units, 6 bytes, and
    // an empty text still takes one unit.
    auto *copy = static_cast<char16_t *>(std::malloc((n + 1) * sizeof(char16_t)));
    std::memcpy(copy, text.utf16(), n * sizeof(char16_t));
    copy[n] = u'\0';
    std::free(*out);
    *out = copy;
}

// Logging is optional: without a path, or when the file can't be opened, the call is dropped from
// the log and the export still answers. The file is opened and closed on each call, so the line is
// already written out when the export returns and a test can read it at once.
void Record(const char *call, const QJsonArray &args)
{
    const QByteArray path = Env("QUIO_FAKECOMM_LOG");
    if (path.isEmpty())
        return;
    QFile log(QString::fromLocal8Bit(path));
    // Append keeps the lines of earlier calls, so the order in the file is the order of the calls.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QJsonObject line{{QStringLiteral("call"), QString::fromLatin1(call)}, {QStringLiteral("args"), args}};
    // Compact JSON has no line breaks of its own, so the added newline is the only separator and a
    // reader can split the log by line.
    log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Splits at the first "=": with "Phone=a=b" the name "Phone" gives the id "a=b". Another name, or
// a variable without "=", gives an empty id. The name must match exactly, including case.
QString FakeDeviceId(const QString &name)
{
    const QString device = QString::fromUtf8(Env("QUIO_FAKECOMM_DEVICE"));
    const qsizetype eq = device.indexOf(QLatin1Char('='));
    if (eq < 0 || device.left(eq) != name)
        return QString();
    return device.mid(eq + 1);
}

// Compares whole entries, case included: with "a.txt;b.txt" the path "b.txt" exists but "b" does
// not.
bool FakeFileExists(const QString &path)
{
    return QString::fromUtf8(Env("QUIO_FAKECOMM_FILES")).split(QLatin1Char(';')).contains(path);
}
} // namespace

FAKE_EXPORT void dxInitialize(void)
{
    Record("dxInitialize", {});
}
FAKE_CHECK(dxInitialize);

FAKE_EXPORT void dxFinalize(void)
{
    Record("dxFinalize", {});
}
FAKE_CHECK(dxFinalize);

// Counterpart of Store: memory from this library's malloc has to return to this library's free.
// Null is accepted, and the call is not logged, so it doesn't disturb tests that count calls.
FAKE_EXPORT void QuioCommFreeString(char16_t *text)
{
    std::free(text);
}
FAKE_CHECK(QuioCommFreeString);

FAKE_EXPORT void GetDllVersion(char16_t **result)
{
    // Tests for null rather than empty, so a test can script an empty version text by setting the
    // variable to nothing.
    const QByteArray v = Env("QUIO_FAKECOMM_VERSION");
    Store(result, v.isNull() ? QStringLiteral("1.9.7.2") : QString::fromUtf8(v));
}
FAKE_CHECK(GetDllVersion);

FAKE_EXPORT uint8_t IsWindowsServer(void)
{
    // Not logged, and 0 unless scripted, unlike the other scripted Boolean exports, which default
    // to 1.
    return uint8_t(ScriptedInt("IsWindowsServer", 0));
}
FAKE_CHECK(IsWindowsServer);

// Shows the usual pattern: log the arguments, store the reply, return the result. Reply and result
// are scripted separately, so a failing result can still carry a text. The cast keeps only the low
// 8 bits, so a scripted 256 would come back as 0.
FAKE_EXPORT uint8_t EnvoiSmsSpryng(const char16_t *subAccount, const char16_t *recipients, const char16_t *message,
                                   const char16_t *apiToken, char16_t **reply)
{
    Record("EnvoiSmsSpryng", {In(subAccount), In(recipients), In(message), In(apiToken)});
    Store(reply, ScriptedReply("EnvoiSmsSpryng"));
    return uint8_t(ScriptedInt("EnvoiSmsSpryng", 1));
}
FAKE_CHECK(EnvoiSmsSpryng);

FAKE_EXPORT uint8_t CreerSousCompteSpryng(const char16_t *userName, char16_t **reply)
{
    Record("CreerSousCompteSpryng", {In(userName)});
    Store(reply, ScriptedReply("CreerSousCompteSpryng"));
    return uint8_t(ScriptedInt("CreerSousCompteSpryng", 1));
}
FAKE_CHECK(CreerSousCompteSpryng);

FAKE_EXPORT uint8_t GetSmsAccuseSpryng(const char16_t *reference, const char16_t *apiKey,
                                       const char16_t *reportFile, double fromDate, char16_t **reply)
{
    // The date is logged as a plain JSON number, the texts as strings.
    Record("GetSmsAccuseSpryng", {In(reference), In(apiKey), In(reportFile), fromDate});
    // The relay's reports, as the real library writes them into the file.
    const QByteArray source = Script("GetSmsAccuseSpryng", "FILE");
    // QFile::copy refuses to overwrite, so an existing report file is removed first. Without a
    // scripted source the report file is left as it was. The copy is made whatever the scripted
    // result, so a test can combine a filled report with a failure.
    if (!source.isEmpty()) {
        QFile::remove(In(reportFile));
        QFile::copy(QString::fromLocal8Bit(source), In(reportFile));
    }
    Store(reply, ScriptedReply("GetSmsAccuseSpryng"));
    return uint8_t(ScriptedInt("GetSmsAccuseSpryng", 1));
}
FAKE_CHECK(GetSmsAccuseSpryng);

// Returns 0 for success, the reverse of the Boolean exports. The reply goes into the error
// parameter even when the result is 0.
FAKE_EXPORT int32_t SendMail(const char16_t *server, const char16_t *userName, const char16_t *password,
                             int32_t port, int32_t security, const char16_t *subject, const char16_t *fromName,
                             const char16_t *fromAddress, const char16_t *recipients,
                             const char16_t *bccRecipients, const char16_t *textBody, const char16_t *htmlBody,
                             const char16_t *attachment, char16_t **error)
{
    // Tests read these values by position, so their order must stay in step with the MailArg
    // enumeration. Port and security are logged as numbers.
    Record("SendMail", {In(server), In(userName), In(password), port, security, In(subject), In(fromName),
                        In(fromAddress), In(recipients), In(bccRecipients), In(textBody), In(htmlBody),
                        In(attachment)});
    Store(error, ScriptedReply("SendMail"));
    return ScriptedInt("SendMail", 0);
}
FAKE_CHECK(SendMail);

// Answers from the scripted device pair instead of a reply variable. An unknown name stores an
// empty string, not null.
FAKE_EXPORT void GetSmartphoneDeviceID(char16_t **result, const char16_t *deviceName)
{
    Record("GetSmartphoneDeviceID", {In(deviceName)});
    Store(result, FakeDeviceId(In(deviceName)));
}
FAKE_CHECK(GetSmartphoneDeviceID);

FAKE_EXPORT uint8_t IsSmartphoneFichierExiste(const char16_t *deviceId, const char16_t *fileName)
{
    Record("IsSmartphoneFichierExiste", {In(deviceId), In(fileName)});
    // An empty device id means no file exists, whatever the script lists. Any other id is accepted
    // without comparing it to the scripted device.
    return !In(deviceId).isEmpty() && FakeFileExists(In(fileName));
}
FAKE_CHECK(IsSmartphoneFichierExiste);

// Same answer as IsSmartphoneFichierExiste, but logged under its own name so a test can tell which
// of the two was called.
FAKE_EXPORT uint8_t IsSmartphoneFichierExiste2(const char16_t *deviceId, const char16_t *fileName)
{
    Record("IsSmartphoneFichierExiste2", {In(deviceId), In(fileName)});
    return !In(deviceId).isEmpty() && FakeFileExists(In(fileName));
}
FAKE_CHECK(IsSmartphoneFichierExiste2);

// Defines an export that takes three texts and only logs them. The name serves as function name,
// log entry and ABI check at once, so it must be spelled as in the ABI header.
#define FAKE_THREE_TEXTS(name)                                                                                \
    FAKE_EXPORT void name(const char16_t *a, const char16_t *b, const char16_t *c)                            \
    {                                                                                                         \
        Record(#name, {In(a), In(b), In(c)});                                                                 \
    }                                                                                                         \
    FAKE_CHECK(name);

// No file is copied or deleted by these; a test that needs the file afterwards has to create it
// itself.
FAKE_THREE_TEXTS(CopieFichierSmartphoneDansPC)
FAKE_THREE_TEXTS(CopieFichierSmartphoneDansPC2)
FAKE_THREE_TEXTS(CopieFichierPCDansSmartphone)
FAKE_THREE_TEXTS(CopieImagesSmartphoneDansPC)
FAKE_THREE_TEXTS(SupprimeFichierSmartphoneByFolderInKestraScan)

FAKE_EXPORT void SupprimeFichierSmartphone(const char16_t *deviceId, const char16_t *fileName)
{
    // Leaves the scripted file list alone, so a later existence check still finds the path.
    Record("SupprimeFichierSmartphone", {In(deviceId), In(fileName)});
}
FAKE_CHECK(SupprimeFichierSmartphone);

FAKE_EXPORT void SupprimeFichierSmartphone2(const char16_t *deviceId, const char16_t *fileName)
{
    Record("SupprimeFichierSmartphone2", {In(deviceId), In(fileName)});
}
FAKE_CHECK(SupprimeFichierSmartphone2);

// Mail, FTPS and conversions (SendMail is above)

FAKE_EXPORT void FTPsPutFile(char16_t **result, const char16_t *server, const char16_t *userName,
                             const char16_t *password, const char16_t *localFolder, const char16_t *fileName,
                             const char16_t *remoteFolder, int32_t port)
{
    Record("FTPsPutFile", {In(server), In(userName), In(password), In(localFolder), In(fileName), In(remoteFolder),
                           port});
    // Reads the script directly because the default is "OK" instead of an empty text. A variable
    // set to nothing still stores an empty answer.
    const QByteArray reply = Script("FTPsPutFile", "REPLY");
    Store(result, reply.isNull() ? QStringLiteral("OK") : QString::fromUtf8(reply));
}
FAKE_CHECK(FTPsPutFile);

// Converts nothing: the RTF is only logged and the scripted text comes back. Unscripted, the
// answer is empty, which is the case where the mail test expects the plain text body.
FAKE_EXPORT void ConvertRTFToHTML(char16_t **result, const char16_t *rtf)
{
    Record("ConvertRTFToHTML", {In(rtf)});
    Store(result, ScriptedReply("ConvertRTFToHTML"));
}
FAKE_CHECK(ConvertRTFToHTML);

// Reports success by default without writing the target file.
FAKE_EXPORT uint8_t ConvertAnsiFileToUtf8(const char16_t *sourceFile, const char16_t *targetFile)
{
    Record("ConvertAnsiFileToUtf8", {In(sourceFile), In(targetFile)});
    return uint8_t(ScriptedInt("ConvertAnsiFileToUtf8", 1));
}
FAKE_CHECK(ConvertAnsiFileToUtf8);

// As with the conversion above, no archive is created even though the default answer is 1.
FAKE_EXPORT uint8_t CreateZipFile(const char16_t *sourceFile, const char16_t *zipFile)
{
    Record("CreateZipFile", {In(sourceFile), In(zipFile)});
    return uint8_t(ScriptedInt("CreateZipFile", 1));
}
FAKE_CHECK(CreateZipFile);

// Identity cards and phone
//   QUIO_FAKECOMM_GetInformationCarteEID_REPLY  "|"-separated texts stored into
//   the twelve variables in order (none written when the reply is empty).

#define FAKE_EID_CHECK(name)                                                                                   \
    FAKE_EXPORT uint8_t name(void)                                                                             \
    {                                                                                                          \
        Record(#name, {});                                                                                     \
        return uint8_t(ScriptedInt(#name, 1));                                                                 \
    }                                                                                                          \
    FAKE_CHECK(name);

// Each check has its own script and answers 1 by default. Setting
// QUIO_FAKECOMM_IsCarteEIDInseree_RESULT to 0 changes that answer and leaves the other two at 1.
FAKE_EID_CHECK(IsSoftwareEIDInstalle)
FAKE_EID_CHECK(IsLecteurEIDConnecte)
FAKE_EID_CHECK(IsCarteEIDInseree)

FAKE_EXPORT int32_t GetInformationCarteEID(char16_t **nom, char16_t **prenoms, char16_t **nationalite,
                                           char16_t **numeroNational, char16_t **lieuNaissance,
                                           char16_t **dateNaissance, char16_t **sexe, char16_t **rueNumero,
                                           char16_t **codePostal, char16_t **commune, char16_t **finValidite,
                                           char16_t **fichierPhoto, uint8_t withPhoto)
{
    // The flag is logged but doesn't steer the answer: the photo variable is filled whenever the
    // reply has a twelfth text.
    Record("GetInformationCarteEID", {int(withPhoto)});
    const QString reply = ScriptedReply("GetInformationCarteEID");
    // With an empty reply the caller's twelve pointers keep the values they came in with.
    if (!reply.isEmpty()) {
        // The position in this array decides which reply text goes where, so it must follow the
        // order of the parameters.
        char16_t **outs[12] = {nom,  prenoms,   nationalite, numeroNational, lieuNaissance, dateNaissance,
                               sexe, rueNumero, codePostal,  commune,        finValidite,   fichierPhoto};
        const QStringList texts = reply.split(QLatin1Char('|'));
        // Stops at the shorter of the two lists: "A|B" fills nom and prenoms and leaves the other
        // ten untouched, while a thirteenth text is ignored. In "A||C" the second variable
        // receives an empty string.
        for (int i = 0; i < 12 && i < texts.size(); ++i)
            Store(outs[i], texts[i]);
    }
    return ScriptedInt("GetInformationCarteEID", 0);
}
FAKE_CHECK(GetInformationCarteEID);

// SMS gateways, Spryng, delivery reports, meal service

#define FAKE_FORM_OVH(name)                                                                                   \
    FAKE_EXPORT int32_t name(char16_t **result, const char16_t *account, const char16_t *login,               \
                             const char16_t *password, const char16_t *sender, const char16_t *recipients,    \
                             const char16_t *message)                                                         \
    {                                                                                                         \
        Record(#name, {In(account), In(login), In(password), In(sender), In(recipients), In(message)});      \
        Store(result, ScriptedReply(#name));                                                                  \
        return ScriptedInt(#name, 0);                                                                         \
    }                                                                                                         \
    FAKE_CHECK(name);
// Both return an integer code that defaults to 0, while EnvoiSmsSpryng defaults to 1. The reply is
// stored whatever the code.
FAKE_FORM_OVH(EnvoiSmsOVH)
FAKE_FORM_OVH(EnvoiSmsOVH2)

FAKE_EXPORT int32_t EnvoiSMSExtraPro(char16_t **result, const char16_t *login, const char16_t *password,
                                     const char16_t *recipients, const char16_t *signature, const char16_t *message)
{
    // The signature is logged before the message, and the result pointer is left out of the log.
    Record("EnvoiSMSExtraPro", {In(login), In(password), In(recipients), In(signature), In(message)});
    Store(result, ScriptedReply("EnvoiSMSExtraPro"));
    return ScriptedInt("EnvoiSMSExtraPro", 0);
}
FAKE_CHECK(EnvoiSMSExtraPro);

// For exports that answer with a text alone: there is no return value, so a RESULT variable has no
// effect on them. The date is logged as the number passed in.
#define FAKE_LMV_ALL(name)                                                                                    \
    FAKE_EXPORT void name(char16_t **result, double date, const char16_t *accessKey, const char16_t *url)      \
    {                                                                                                         \
        Record(#name, {date, In(accessKey), In(url)});                                                        \
        Store(result, ScriptedReply(#name));                                                                  \
    }                                                                                                         \
    FAKE_CHECK(name);
// Same as FAKE_LMV_ALL with a student id, which is logged first and so shifts the date to position
// 1.
#define FAKE_LMV_ONE(name)                                                                                    \
    FAKE_EXPORT void name(char16_t **result, int32_t studentId, double date, const char16_t *accessKey,       \
                          const char16_t *url)                                                                \
    {                                                                                                         \
        Record(#name, {studentId, date, In(accessKey), In(url)});                                             \
        Store(result, ScriptedReply(#name));                                                                  \
    }                                                                                                         \
    FAKE_CHECK(name);
// For exports that change a reservation: they answer 1 or the scripted result and store no text.
// Nothing is remembered, so a later read returns its own scripted reply, not the change.
#define FAKE_LMV_CHANGE(name)                                                                                 \
    FAKE_EXPORT uint8_t name(int32_t studentId, int32_t mealType, double date, const char16_t *accessKey,     \
                             const char16_t *url)                                                             \
    {                                                                                                         \
        Record(#name, {studentId, mealType, date, In(accessKey), In(url)});                                   \
        return uint8_t(ScriptedInt(#name, 1));                                                                \
    }                                                                                                         \
    FAKE_CHECK(name);
// An export's signature decides which of the three macros it uses; a wrong choice fails the ABI
// check at compile time.
FAKE_LMV_ALL(LMVGetReservationAllEleveFromDate)
FAKE_LMV_ALL(LMVGetReservationAllEleveOneDay)
FAKE_LMV_ALL(LMVGetReservationAllEleveOneDayWithID)
FAKE_LMV_ONE(LMVGetReservationEleveFromDate)
FAKE_LMV_ONE(LMVGetReservationEleveFromDateWithID)
FAKE_LMV_ONE(LMVGetReservationEleveOneDay)
FAKE_LMV_CHANGE(LMVSetReservationEleve)
FAKE_LMV_CHANGE(LMVDeleteReservationEleve)

FAKE_EXPORT uint8_t LMVPutSoldeRepas(int32_t userId, int32_t memberType, const char16_t *balance,
                                     const char16_t *accessKey, const char16_t *url)
{
    // The balance arrives as text and is logged exactly as passed, so a test can check its number
    // format too.
    Record("LMVPutSoldeRepas", {userId, memberType, In(balance), In(accessKey), In(url)});
    return uint8_t(ScriptedInt("LMVPutSoldeRepas", 1));
}
FAKE_CHECK(LMVPutSoldeRepas);

// Opens no connection; scripting 0 lets a test play the offline case.
FAKE_EXPORT uint8_t LMVCheckInternetTCP(void)
{
    Record("LMVCheckInternetTCP", {});
    return uint8_t(ScriptedInt("LMVCheckInternetTCP", 1));
}
FAKE_CHECK(LMVCheckInternetTCP);
