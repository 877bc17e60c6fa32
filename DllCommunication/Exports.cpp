/*
 * Turns the services of the library into flat C functions. An export takes its texts as UTF-16
 * pointers, turns them into QString with CommInput, calls one service function or a short-lived
 * service object, and hands texts back through CommStore into the caller's char16_t ** arguments.
 * Work that can fail runs inside CommGuarded or CommGuardedVoid, the first of which is also given
 * the value to return when the body cannot finish. Yes/no answers travel as a byte of 1 or 0, and
 * dates as a double of days. This code keeps no state of its own between calls; the setup count
 * lives behind the CommSetup functions.
 */
#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include "DllCommunication/CommExport.h"
#include "DllCommunication/CommSetup.h"
#include "DllCommunication/CommStrings.h"
#include "DllCommunication/Niss.h"

// Each export's type is checked against the shared header, so that the two
// sides cannot drift apart.
#define QUIO_COMM_CHECK(name) static_assert(std::is_same_v<decltype(&name), QuioComm_##name>, #name)

#include <type_traits>

// Takes one hold on the shared setup. dxFinalize gives one back and dxInitializeCount reads the
// number, so a caller pairs each dxInitialize with one dxFinalize.
QUIO_COMM_EXPORT void dxInitialize(void)
{
    CommGuardedVoid([] { CommSetupAcquire(); });
}
// The check after a definition stops the build when a return or parameter type differs from the
// shared header. It compares types alone: two const char16_t * parameters that change places still
// pass, so their order has to be compared by eye.
QUIO_COMM_CHECK(dxInitialize);

QUIO_COMM_EXPORT void dxFinalize(void)
{
    CommGuardedVoid([] { CommSetupRelease(); });
}
QUIO_COMM_CHECK(dxFinalize);

// The guard's fallback is 0 as well, so a 0 reads the same whether nothing holds the setup or the
// count could not be taken.
QUIO_COMM_EXPORT int32_t dxInitializeCount(void)
{
    return CommGuarded<int32_t>(0, [] { return int32_t(CommSetupCount()); });
}
QUIO_COMM_CHECK(dxInitializeCount);

// Runs outside the guard, unlike the exports around it, and passes the pointer on untouched.
// CommRelease therefore has to cope by itself with whatever pointer the caller gives.
QUIO_COMM_EXPORT void QuioCommFreeString(char16_t *text)
{
    CommRelease(text);
}
QUIO_COMM_CHECK(QuioCommFreeString);

QUIO_COMM_EXPORT void GetDllVersion(char16_t **result)
{
    CommGuardedVoid([&] { CommStore(result, QStringLiteral(QUIO_COMM_VERSION)); });
}
QUIO_COMM_CHECK(GetDllVersion);

// No server edition of Windows here.
QUIO_COMM_EXPORT uint8_t IsWindowsServer(void)
{
    return 0;
}
QUIO_COMM_CHECK(IsWindowsServer);

// A number that could not be checked is answered like a wrong one: the guard's fallback is 0, the
// same byte as a failed modulo test.
QUIO_COMM_EXPORT uint8_t IsModuloNissCorrect(const char16_t *niss)
{
    return CommGuarded<uint8_t>(0, [&] { return uint8_t(NissModuloCorrect(CommInput(niss)) ? 1 : 0); });
}
QUIO_COMM_CHECK(IsModuloNissCorrect);

// Mail, FTPS and conversions

#include "DllCommunication/FileConversions.h"
#include "DllCommunication/MailFtps.h"

// The result is SendMailMessage's own code, passed on unchanged, or 1 when the guard has to answer
// instead. The parameters cross one by one and are gathered into a MailRequest, so a new mail
// option needs a change in the request, in this signature and in the shared header together.
QUIO_COMM_EXPORT int32_t SendMail(const char16_t *server, const char16_t *userName, const char16_t *password,
                                  int32_t port, int32_t security, const char16_t *subject, const char16_t *fromName,
                                  const char16_t *fromAddress, const char16_t *recipients,
                                  const char16_t *bccRecipients, const char16_t *textBody,
                                  const char16_t *htmlBody, const char16_t *attachment, char16_t **error)
{
    return CommGuarded<int32_t>(1, [&] {
        // Emptied before any input is read, so that a call the guard cuts short comes back with
        // code 1 and an empty text, not with what the variable held before.
        CommStore(error, QString());
        MailRequest r;
        r.server = CommInput(server);
        r.userName = CommInput(userName);
        r.password = CommInput(password);
        r.port = port;
        r.security = security;
        r.subject = CommInput(subject);
        r.fromName = CommInput(fromName);
        r.fromAddress = CommInput(fromAddress);
        r.recipients = CommInput(recipients);
        r.bccRecipients = CommInput(bccRecipients);
        r.textBody = CommInput(textBody);
        r.htmlBody = CommInput(htmlBody);
        r.attachment = CommInput(attachment);
        QString text;
        const int32_t code = SendMailMessage(r, &text);
        // Stored whatever the code is, so the caller should judge the outcome by the returned
        // number and use the text as its explanation.
        CommStore(error, text);
        return code;
    });
}
QUIO_COMM_CHECK(SendMail);

// The outcome is a text and not a number, and it comes first in the parameter list. The port
// stands last here, while SendMail has it right after the password, so the two argument lists
// cannot be copied from one another.
QUIO_COMM_EXPORT void FTPsPutFile(char16_t **result, const char16_t *server, const char16_t *userName,
                                  const char16_t *password, const char16_t *localFolder, const char16_t *fileName,
                                  const char16_t *remoteFolder, int32_t port)
{
    CommGuardedVoid([&] {
        CommStore(result, QStringLiteral("OK"));
        CommStore(result, FtpsPutFile(CommInput(server), CommInput(userName), CommInput(password),
                                      CommInput(localFolder), CommInput(fileName), CommInput(remoteFolder), port));
    });
}
QUIO_COMM_CHECK(FTPsPutFile);

// An empty result has more than one cause: text that RtfToHtml could not read as RTF, or a
// conversion the guard cut short. The caller cannot tell them apart from this export.
QUIO_COMM_EXPORT void ConvertRTFToHTML(char16_t **result, const char16_t *rtf)
{
    CommGuardedVoid([&] {
        CommStore(result, QString());
        CommStore(result, RtfToHtml(CommInput(rtf)));
    });
}
QUIO_COMM_CHECK(ConvertRTFToHTML);

// A 0 covers an empty path, a source that cannot be read and a target that cannot be written; in
// these cases an existing target stays as it was. On success the line ends may change too: the
// three bytes a, LF, b become the six bytes a, CR, LF, b, CR, LF.
QUIO_COMM_EXPORT uint8_t ConvertAnsiFileToUtf8(const char16_t *sourceFile, const char16_t *targetFile)
{
    return CommGuarded<uint8_t>(0, [&] {
        return uint8_t(ConvertAnsiFileToUtf8File(CommInput(sourceFile), CommInput(targetFile)) ? 1 : 0);
    });
}
QUIO_COMM_CHECK(ConvertAnsiFileToUtf8);

// A 0 covers an empty path, a source that is missing, unreadable or a folder, and any libzip
// failure. An archive already at zipFile is replaced at the last step, so it survives a failed
// call.
QUIO_COMM_EXPORT uint8_t CreateZipFile(const char16_t *sourceFile, const char16_t *zipFile)
{
    return CommGuarded<uint8_t>(0, [&] {
        return uint8_t(CreateZipArchive(CommInput(sourceFile), CommInput(zipFile)) ? 1 : 0);
    });
}
QUIO_COMM_CHECK(CreateZipFile);

// Identity cards and phone

#include "DllCommunication/CommSettings.h"
#include "DllCommunication/Lecteur_EID.h"
#include "DllCommunication/SmarphoneCommunication.h"

// Answers whether the configured module loads and gives its function list. No reader is contacted,
// so a 1 says nothing about a reader or a card.
QUIO_COMM_EXPORT uint8_t IsSoftwareEIDInstalle(void)
{
    return CommGuarded<uint8_t>(0, [] { return uint8_t(EidSoftwareInstalled() ? 1 : 0); });
}
QUIO_COMM_CHECK(IsSoftwareEIDInstalle);

QUIO_COMM_EXPORT uint8_t IsLecteurEIDConnecte(void)
{
    // This question, the one before and the one after each load and unload the module by
    // themselves. Asking all three and then reading the card loads it four times.
    return CommGuarded<uint8_t>(0, [] { return uint8_t(EidReaderConnected() ? 1 : 0); });
}
QUIO_COMM_CHECK(IsLecteurEIDConnecte);

QUIO_COMM_EXPORT uint8_t IsCarteEIDInseree(void)
{
    return CommGuarded<uint8_t>(0, [] { return uint8_t(EidCardInserted() ? 1 : 0); });
}
QUIO_COMM_CHECK(IsCarteEIDInseree);

// The code and the twelve texts have to be looked at together. With no card in any reader the code
// can be 0 while none of the variables is written. When the photo alone could not be saved the
// code is 1, yet the other fields are filled; 1 is also the guard's fallback.
QUIO_COMM_EXPORT int32_t GetInformationCarteEID(char16_t **nom, char16_t **prenoms, char16_t **nationalite,
                                                char16_t **numeroNational, char16_t **lieuNaissance,
                                                char16_t **dateNaissance, char16_t **sexe, char16_t **rueNumero,
                                                char16_t **codePostal, char16_t **commune, char16_t **finValidite,
                                                char16_t **fichierPhoto, uint8_t withPhoto)
{
    return CommGuarded<int32_t>(1, [&] {
        EidReading reading;
        const int code = EidReadCard(withPhoto != 0, reading);
        // Without a card read the caller's variables keep what they held.
        if (reading.cardRead) {
            // The order has to follow the field numbers that EidReadCard fills: 7 to 9 are street,
            // postcode and town, 10 the end of validity, 11 the photo's path. All entries have the
            // same type, so a swap would compile and put a value into the wrong variable.
            char16_t **outs[12] = {nom,       prenoms, nationalite, numeroNational, lieuNaissance, dateNaissance,
                                   sexe,      rueNumero, codePostal, commune,      finValidite,   fichierPhoto};
            // The bound is the size of outs and the number of fields used in reading. A field
            // added to one needs the other, this bound and the signature changed with it.
            for (size_t i = 0; i < 12; ++i)
                CommStore(outs[i], reading.fields[i]);
        }
        return int32_t(code);
    });
}
QUIO_COMM_CHECK(GetInformationCarteEID);

// Looks a phone up by its name. The identifier returned is what the other phone exports take as
// their first argument, so this call comes before them; an empty result means there is nothing to
// pass on.
QUIO_COMM_EXPORT void GetSmartphoneDeviceID(char16_t **result, const char16_t *deviceName)
{
    CommGuardedVoid([&] {
        CommStore(result, QString());
        // Built anew for this call, as in the other phone exports, from the system's devices and
        // the settings. Nothing the object learns here is carried over to the next export.
        SmartphoneFiles files(SystemPortableDevices(), ReadCommSettings());
        CommStore(result, files.DeviceId(CommInput(deviceName)));
    });
}
QUIO_COMM_CHECK(GetSmartphoneDeviceID);

// A 0 means that the file was not found or that the phone could not be asked, since the guard
// falls back to the same value.
QUIO_COMM_EXPORT uint8_t IsSmartphoneFichierExiste(const char16_t *deviceId, const char16_t *fileName)
{
    return CommGuarded<uint8_t>(0, [&] {
        SmartphoneFiles files(SystemPortableDevices(), ReadCommSettings());
        return uint8_t(files.FileExists(CommInput(deviceId), CommInput(fileName)) ? 1 : 0);
    });
}
QUIO_COMM_CHECK(IsSmartphoneFichierExiste);

// Differs from IsSmartphoneFichierExiste in the member it calls, FileExists2 for FileExists;
// arguments and fallback are the same. A change to one wrapper normally belongs in the other.
QUIO_COMM_EXPORT uint8_t IsSmartphoneFichierExiste2(const char16_t *deviceId, const char16_t *fileName)
{
    return CommGuarded<uint8_t>(0, [&] {
        SmartphoneFiles files(SystemPortableDevices(), ReadCommSettings());
        return uint8_t(files.FileExists2(CommInput(deviceId), CommInput(fileName)) ? 1 : 0);
    });
}
QUIO_COMM_CHECK(IsSmartphoneFichierExiste2);

// The phone exports without a result: a file not found or a failed transfer
// does nothing; the caller looks at the outcome itself.
#define QUIO_COMM_PHONE_THREE(name, member)                                                                   \
    QUIO_COMM_EXPORT void name(const char16_t *deviceId, const char16_t *a, const char16_t *b)                \
    {                                                                                                         \
        CommGuardedVoid([&] {                                                                                 \
            SmartphoneFiles files(SystemPortableDevices(), ReadCommSettings());                               \
            files.member(CommInput(deviceId), CommInput(a), CommInput(b));                                    \
        });                                                                                                   \
    }                                                                                                         \
    QUIO_COMM_CHECK(name);
// The form with one argument after the device. Whatever the member returns is dropped here, so an
// export whose outcome must reach the caller needs a signature of its own and cannot use these
// macros.
#define QUIO_COMM_PHONE_TWO(name, member)                                                                     \
    QUIO_COMM_EXPORT void name(const char16_t *deviceId, const char16_t *a)                                   \
    {                                                                                                         \
        CommGuardedVoid([&] {                                                                                 \
            SmartphoneFiles files(SystemPortableDevices(), ReadCommSettings());                               \
            files.member(CommInput(deviceId), CommInput(a));                                                  \
        });                                                                                                   \
    }                                                                                                         \
    QUIO_COMM_CHECK(name);

// On the left stands the exported name, on the right the SmartphoneFiles member that gets the
// device and the remaining arguments in the order given. The members take the same types, so
// naming the wrong one on the right, say CopyToPC for CopyFromPC, would still compile. The macros
// end in a semicolon themselves, which is why these lines have none.
QUIO_COMM_PHONE_THREE(CopieFichierSmartphoneDansPC, CopyToPC)
QUIO_COMM_PHONE_THREE(CopieFichierSmartphoneDansPC2, CopyToPC2)
QUIO_COMM_PHONE_THREE(CopieFichierPCDansSmartphone, CopyFromPC)
QUIO_COMM_PHONE_THREE(SupprimeFichierSmartphoneByFolderInKestraScan, DeleteInFolder)
QUIO_COMM_PHONE_THREE(CopieImagesSmartphoneDansPC, CopyPictures)
QUIO_COMM_PHONE_TWO(SupprimeFichierSmartphone, Delete)
QUIO_COMM_PHONE_TWO(SupprimeFichierSmartphone2, Delete2)

// SMS gateways, Spryng, delivery reports, meal service

#include "DllCommunication/SmsFormGateways.h"
#include "DllCommunication/Unit_API_LMV.h"
#include "DllCommunication/Unit_API_Spryng.h"

#include <QDateTime>

#include <cmath>

namespace {
// A date-time of the boundary (days since 30 December 1899, the fraction
// the time of day) to the nearest millisecond, as a zone-less local time.
QDateTime CommExportDateTime(double value)
{
    // NaN and the infinities become midnight of the epoch day, because llround has no defined
    // result for them.
    if (!std::isfinite(value))
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // Rounding comes before the split into day and time, so that a time just short of midnight
    // carries into the next day. 1.9999999999 gives 172800000 ms, which is day 2 at 00:00 and not
    // day 1 with an impossible 24:00.
    const qint64 ms = qint64(std::llround(value * 86400000.0));
    // Division and remainder both cut toward zero, which suits this date format: the whole part
    // picks the day and the fraction is added to it whatever the sign. -1.25 is -108000000 ms, so
    // days is -1 and rest is -21600000; with its sign turned, rest is 6 hours, giving 29 December
    // 1899 at 06:00.
    qint64 days = ms / 86400000;
    qint64 rest = ms % 86400000;
    // Before the epoch day the fraction still counts forward from midnight.
    if (rest < 0)
        rest = -rest;
    // rest lies between 0 and 86399999 at this point, so it fits an int and is a valid time of
    // day. 2.5 gives 1 January 1900 at 12:00.
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// The common body of the two OVH exports, which differ in the proxy choice alone. The guard sits
// here, so the exports can call it bare and must do nothing risky of their own.
int32_t EnvoiSmsOVHThrough(CommProxy proxy, char16_t **result, const char16_t *account, const char16_t *login,
                           const char16_t *password, const char16_t *sender, const char16_t *recipients,
                           const char16_t *message)
{
    return CommGuarded<int32_t>(1, [&] {
        CommStore(result, QString());
        const SmsFormOutcome o =
            EnvoiSmsOVHForm(CommInput(account), CommInput(login), CommInput(password), CommInput(sender),
                            CommInput(recipients), CommInput(message), proxy);
        // The gateway's text is stored for every status, so a refusal's wording reaches the caller
        // along with the number.
        CommStore(result, o.text);
        return int32_t(o.status);
    });
}
} // namespace

// The first client of the gateway has no proxy.
QUIO_COMM_EXPORT int32_t EnvoiSmsOVH(char16_t **result, const char16_t *account, const char16_t *login,
                                     const char16_t *password, const char16_t *sender,
                                     const char16_t *recipients, const char16_t *message)
{
    return EnvoiSmsOVHThrough(CommProxy::Direct, result, account, login, password, sender, recipients,
                              message);
}
QUIO_COMM_CHECK(EnvoiSmsOVH);

// The same request as the system's HTTP client makes it: through the system's proxy settings.
QUIO_COMM_EXPORT int32_t EnvoiSmsOVH2(char16_t **result, const char16_t *account, const char16_t *login,
                                      const char16_t *password, const char16_t *sender, const char16_t *recipients,
                                      const char16_t *message)
{
    return EnvoiSmsOVHThrough(CommProxy::System, result, account, login, password, sender, recipients,
                              message);
}
QUIO_COMM_CHECK(EnvoiSmsOVH2);

// Takes no account and no sender, but a signature, which comes before the message. Unlike the OVH
// pair it has no choice of proxy; that is left to EnvoiSMSExtraProForm.
QUIO_COMM_EXPORT int32_t EnvoiSMSExtraPro(char16_t **result, const char16_t *login, const char16_t *password,
                                          const char16_t *recipients, const char16_t *signature,
                                          const char16_t *message)
{
    return CommGuarded<int32_t>(1, [&] {
        CommStore(result, QString());
        const SmsFormOutcome o = EnvoiSMSExtraProForm(CommInput(login), CommInput(password), CommInput(recipients),
                                                      CommInput(signature), CommInput(message));
        CommStore(result, o.text);
        return int32_t(o.status);
    });
}
QUIO_COMM_CHECK(EnvoiSMSExtraPro);

// The argument order differs from the gateways above: the token follows the message instead of
// leading, and the reply is the last argument instead of the first. The answer is a byte where 1
// means success, whereas those gateways return a status number.
QUIO_COMM_EXPORT uint8_t EnvoiSmsSpryng(const char16_t *subAccount, const char16_t *recipients,
                                        const char16_t *message, const char16_t *apiToken, char16_t **reply)
{
    return CommGuarded<uint8_t>(0, [&] {
        QString text;
        const bool ok = SpryngSendSms(CommInput(subAccount), CommInput(recipients), CommInput(message),
                                      CommInput(apiToken), text);
        // Stored before the answer is formed and for both outcomes, so the text is there to
        // explain a 0.
        CommStore(reply, text);
        return uint8_t(ok ? 1 : 0);
    });
}
QUIO_COMM_CHECK(EnvoiSmsSpryng);

// Only the user name is passed on; no token or key crosses the boundary for this call, unlike the
// two other Spryng exports.
QUIO_COMM_EXPORT uint8_t CreerSousCompteSpryng(const char16_t *userName, char16_t **reply)
{
    return CommGuarded<uint8_t>(0, [&] {
        QString text;
        const bool ok = SpryngCreateSubAccount(CommInput(userName), text);
        CommStore(reply, text);
        return uint8_t(ok ? 1 : 0);
    });
}
QUIO_COMM_CHECK(CreerSousCompteSpryng);

// Two results come from one call: the reports go to the path in reportFile, which is handed on as
// it is, and the text in reply goes with the returned byte.
QUIO_COMM_EXPORT uint8_t GetSmsAccuseSpryng(const char16_t *reference, const char16_t *apiKey,
                                            const char16_t *reportFile, double fromDate, char16_t **reply)
{
    return CommGuarded<uint8_t>(0, [&] {
        CommStore(reply, QString());
        QString text;
        // The starting moment keeps its time of day. The meal exports below cut the same kind of
        // value down to its date.
        const bool ok = SpryngFetchReports(CommInput(reference), CommInput(apiKey), CommInput(reportFile),
                                           CommExportDateTime(fromDate), text);
        CommStore(reply, text);
        return uint8_t(ok ? 1 : 0);
    });
}
QUIO_COMM_CHECK(GetSmsAccuseSpryng);

// Passes 0 as the student number, which lets these exports share their methods with the
// single-student ones. The result is emptied first and filled only when the method succeeds, so an
// empty text may mean a failure. count is there because the method asks for it; its value goes no
// further.
#define QUIO_COMM_LMV_ALL(name, method)                                                                       \
    QUIO_COMM_EXPORT void name(char16_t **result, double date, const char16_t *accessKey, const char16_t *url) \
    {                                                                                                         \
        CommGuardedVoid([&] {                                                                                 \
            CommStore(result, QString());                                                                     \
            TLmvREST lmv(CommInput(accessKey), CommInput(url));                                               \
            QString table, count;                                                                             \
            if (lmv.method(0, CommExportDateTime(date).date(), table, count))                                 \
                CommStore(result, table);                                                                     \
        });                                                                                                   \
    }                                                                                                         \
    QUIO_COMM_CHECK(name);
// The same exchange for one student. studentId goes through unchecked, so a 0 here makes the very
// call that the exports for all students make.
#define QUIO_COMM_LMV_ONE(name, method)                                                                       \
    QUIO_COMM_EXPORT void name(char16_t **result, int32_t studentId, double date, const char16_t *accessKey,  \
                               const char16_t *url)                                                           \
    {                                                                                                         \
        CommGuardedVoid([&] {                                                                                 \
            CommStore(result, QString());                                                                     \
            TLmvREST lmv(CommInput(accessKey), CommInput(url));                                               \
            QString table, count;                                                                             \
            if (lmv.method(studentId, CommExportDateTime(date).date(), table, count))                         \
                CommStore(result, table);                                                                     \
        });                                                                                                   \
    }                                                                                                         \
    QUIO_COMM_CHECK(name);
// For calls that change a reservation: there is no text, just 1 or 0. The date loses its time of
// day, so 2.75 and 2.0 both mean 1 January 1900.
#define QUIO_COMM_LMV_CHANGE(name, method)                                                                    \
    QUIO_COMM_EXPORT uint8_t name(int32_t studentId, int32_t mealType, double date, const char16_t *accessKey, \
                                  const char16_t *url)                                                        \
    {                                                                                                         \
        return CommGuarded<uint8_t>(0, [&] {                                                                  \
            TLmvREST lmv(CommInput(accessKey), CommInput(url));                                               \
            return uint8_t(lmv.method(studentId, mealType, CommExportDateTime(date).date()) ? 1 : 0);         \
        });                                                                                                   \
    }                                                                                                         \
    QUIO_COMM_CHECK(name);

// GetReservationEleve and GetReservationDay each appear in both the ALL and the ONE lines, so a
// change to one of these methods in TLmvREST touches exports of both kinds. The WithID methods
// serve one export each.
QUIO_COMM_LMV_ALL(LMVGetReservationAllEleveFromDate, GetReservationEleve)
QUIO_COMM_LMV_ALL(LMVGetReservationAllEleveOneDay, GetReservationDay)
QUIO_COMM_LMV_ALL(LMVGetReservationAllEleveOneDayWithID, GetReservationDayWithID)
QUIO_COMM_LMV_ONE(LMVGetReservationEleveFromDate, GetReservationEleve)
QUIO_COMM_LMV_ONE(LMVGetReservationEleveFromDateWithID, GetReservationEleveWithID)
QUIO_COMM_LMV_ONE(LMVGetReservationEleveOneDay, GetReservationDay)
QUIO_COMM_LMV_CHANGE(LMVSetReservationEleve, AddReservation)
QUIO_COMM_LMV_CHANGE(LMVDeleteReservationEleve, DeleteReservation)

QUIO_COMM_EXPORT uint8_t LMVPutSoldeRepas(int32_t userId, int32_t memberType, const char16_t *balance,
                                          const char16_t *accessKey, const char16_t *url)
{
    // The balance crosses as text and is handed on as text, so no rounding of a floating-point
    // number can creep in here. The caller is responsible for writing it in the form the service
    // takes.
    return CommGuarded<uint8_t>(0, [&] {
        TLmvREST lmv(CommInput(accessKey), CommInput(url));
        return uint8_t(lmv.PutSoldeRepas(userId, memberType, CommInput(balance)) ? 1 : 0);
    });
}
QUIO_COMM_CHECK(LMVPutSoldeRepas);

// A check that the guard had to cut short is answered with 0, the same as no connection.
QUIO_COMM_EXPORT uint8_t LMVCheckInternetTCP(void)
{
    return CommGuarded<uint8_t>(0, [] { return uint8_t(TLmvREST(QString(), QString()).CheckInternetTCP() ? 1 : 0); });
}
QUIO_COMM_CHECK(LMVCheckInternetTCP);
