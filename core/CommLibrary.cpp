#include "core/CommLibrary.h"

#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QSettings>

namespace {
QString g_commFolderForTests;

// Loads per file. Qt shares one load among the QLibrary objects of a file and
// the first unload() closes it for all, so a feature unloading its handle
// would pull the library from under a window that keeps its own: the last
// handle alone unloads.
QHash<QString, int> &CommLoadCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

template <typename Fn>
Fn CommEntry(QLibrary *handle, const char *name)
{
    return reinterpret_cast<Fn>(GetProcAddressSafe(name, handle));
}
#define QUIO_COMM_ENTRY(handle, name) CommEntry<QuioComm_##name>(handle, #name)

const char16_t *CommArg(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// A string the library stores: released through the library's own export,
// never our allocator.
class CommOutString
{
public:
    explicit CommOutString(QuioComm_QuioCommFreeString release) : m_release(release) {}
    ~CommOutString()
    {
        if (m_text)
            m_release(m_text);
    }
    CommOutString(const CommOutString &) = delete;
    CommOutString &operator=(const CommOutString &) = delete;

    char16_t **Out() { return &m_text; }
    bool Written() const { return m_text != nullptr; }
    QString Text() const { return m_text ? QString::fromUtf16(m_text) : QString(); }

private:
    QuioComm_QuioCommFreeString m_release;
    char16_t *m_text = nullptr;
};

// The release export, needed by every wrapper that receives a string: without
// it the wrapper calls nothing, as for a missing export.
QuioComm_QuioCommFreeString CommRelease(QLibrary *handle)
{
    return QUIO_COMM_ENTRY(handle, QuioCommFreeString);
}

// The device's identifier, empty when none answers (or no export).
QString SmartphoneDeviceId(QLibrary *handle, const QString &deviceName)
{
    const auto release = CommRelease(handle);
    const auto getId = QUIO_COMM_ENTRY(handle, GetSmartphoneDeviceID);
    if (!release || !getId)
        return QString();
    CommOutString id(release);
    getId(id.Out(), CommArg(deviceName));
    return id.Text();
}

// Both entries must be there: the identifier's and the operation's.
template <typename Fn>
bool SmartphoneCall(QLibrary *handle, const char *name, const QString &deviceName, Fn &&call)
{
    void *entry = GetProcAddressSafe(name, handle);
    if (!entry || !GetProcAddressSafe("GetSmartphoneDeviceID", handle) || !CommRelease(handle))
        return false;
    const QString id = SmartphoneDeviceId(handle, deviceName);
    return call(entry, id);
}

bool SmartphoneExists(QLibrary *handle, const char *name, const QString &deviceName, const QString &path)
{
    return SmartphoneCall(handle, name, deviceName, [&](void *entry, const QString &id) {
        return reinterpret_cast<QuioComm_IsSmartphoneFichierExiste>(entry)(CommArg(id), CommArg(path)) != 0;
    });
}

void SmartphoneTwoTexts(QLibrary *handle, const char *name, const QString &deviceName, const QString &a)
{
    SmartphoneCall(handle, name, deviceName, [&](void *entry, const QString &id) {
        reinterpret_cast<QuioComm_SupprimeFichierSmartphone>(entry)(CommArg(id), CommArg(a));
        return true;
    });
}

void SmartphoneThreeTexts(QLibrary *handle, const char *name, const QString &deviceName, const QString &a,
                          const QString &b)
{
    SmartphoneCall(handle, name, deviceName, [&](void *entry, const QString &id) {
        reinterpret_cast<QuioComm_CopieFichierSmartphoneDansPC>(entry)(CommArg(id), CommArg(a), CommArg(b));
        return true;
    });
}

bool CommBoolOfTwoFiles(QLibrary *handle, const char *name, const QString &a, const QString &b)
{
    const auto fn = reinterpret_cast<QuioComm_CreateZipFile>(GetProcAddressSafe(name, handle));
    return fn && fn(CommArg(a), CommArg(b)) != 0;
}

bool CommBoolOfNothing(QLibrary *handle, const char *name)
{
    const auto fn = reinterpret_cast<QuioComm_IsCarteEIDInseree>(GetProcAddressSafe(name, handle));
    return fn && fn() != 0;
}

QString MakerWebSite()
{
    return QSettings().value(QStringLiteral("Deploiement/SiteEditeur")).toString().trimmed();
}
} // namespace

QString CommLibraryFileName()
{
    return QStringLiteral(QUIO_COMM_FILE_NAME);
}

void SetCommLibraryFolderForTests(const QString &folder)
{
    g_commFolderForTests = folder;
}

QString CommLibraryFolder()
{
    return g_commFolderForTests.isEmpty() ? QCoreApplication::applicationDirPath() : g_commFolderForTests;
}

QLibrary *LoadProgramLibrary(const QString &fileName)
{
    // An absolute path: the loader then searches nothing, so a library of the
    // same name elsewhere (LD_LIBRARY_PATH, system folders) is never taken.
    const QString path = QDir(CommLibraryFolder()).absoluteFilePath(fileName);
    if (QFileInfo(path).isFile()) {
        auto library = std::make_unique<QLibrary>(path);
        if (library->load()) {
            ++CommLoadCounts()[library->fileName()];
            return library.release();
        }
        qWarning().noquote() << QStringLiteral("Chargement de %1 refusé : %2").arg(path, library->errorString());
    }
    ShowError(QStringLiteral("Le fichier ") + fileName + QStringLiteral(" est manquant."));
    return nullptr;
}

void *GetProcAddressSafe(const char *exportName, QLibrary *handle)
{
    if (!handle || !handle->isLoaded())
        return nullptr;
    return reinterpret_cast<void *>(handle->resolve(exportName));
}

void FreeLibrarySafe(QLibrary *handle)
{
    if (!handle)
        return;
    const QString file = handle->fileName();
    auto &counts = CommLoadCounts();
    if (handle->isLoaded() && counts.value(file) > 0 && --counts[file] == 0) {
        counts.remove(file);
        handle->unload();
    }
    delete handle;
}

QLibrary *LoadCommLibrary()
{
    QLibrary *handle = LoadProgramLibrary(CommLibraryFileName());
    if (const auto init = QUIO_COMM_ENTRY(handle, dxInitialize))
        init();
    return handle;
}

void UnloadCommLibrary(QLibrary *handle)
{
    if (const auto fini = QUIO_COMM_ENTRY(handle, dxFinalize))
        fini();
    FreeLibrarySafe(handle);
}

QString CommLibraryNotLoadedText()
{
    return QStringLiteral("La DLL QuioCommunication n'est pas chargée en mémoire");
}

QString SendMailViaComm(QLibrary *handle, const TSmtpParam &smtp, const QString &subject, const QString &fromName,
                        const QString &fromAddress, const QString &recipients, const QString &bccRecipients,
                        const QString &textBody, const QString &htmlBody, const QString &attachment)
{
    const auto release = CommRelease(handle);
    const auto send = QUIO_COMM_ENTRY(handle, SendMail);
    if (!release || !send)
        return CommLibraryNotLoadedText();
    CommOutString error(release);
    const int32_t code = send(CommArg(smtp.Server), CommArg(smtp.UserName), CommArg(smtp.Password), smtp.Port,
                              smtp.Security, CommArg(subject), CommArg(fromName), CommArg(fromAddress),
                              CommArg(recipients), CommArg(bccRecipients), CommArg(textBody), CommArg(htmlBody),
                              CommArg(attachment), error.Out());
    if (code == 0)
        return QString();
    // A failure without a text must not read as a sent mail.
    const QString text = error.Text();
    return text.isEmpty() ? QStringLiteral("L'envoi du mail a échoué (code %1).").arg(code) : text;
}

bool SendSmsSpryngViaComm(QLibrary *handle, const QString &originator, const QString &recipients,
                          const QString &message, const QString &apiKey, QString &reply)
{
    const auto release = CommRelease(handle);
    const auto send = QUIO_COMM_ENTRY(handle, EnvoiSmsSpryng);
    if (!release || !send)
        return false;
    CommOutString out(release);
    const bool ok = send(CommArg(originator), CommArg(recipients), CommArg(message), CommArg(apiKey), out.Out()) != 0;
    reply = out.Text();
    return ok;
}

bool GetSmsReceiptsSpryngViaComm(QLibrary *handle, const QString &reference, const QString &key,
                                 const QString &reportFile, TDateTime fromDate, QString &reply)
{
    const auto release = CommRelease(handle);
    const auto get = QUIO_COMM_ENTRY(handle, GetSmsAccuseSpryng);
    if (!release || !get)
        return false;
    CommOutString out(release);
    const bool ok = get(CommArg(reference), CommArg(key), CommArg(reportFile), fromDate.Value(), out.Out()) != 0;
    reply = out.Text();
    return ok;
}

bool CreateSpryngSubAccountViaComm(QLibrary *handle, const QString &accountName, QString &reply)
{
    const auto release = CommRelease(handle);
    const auto create = QUIO_COMM_ENTRY(handle, CreerSousCompteSpryng);
    if (!release || !create)
        return false;
    CommOutString out(release);
    const bool ok = create(CommArg(accountName), out.Out()) != 0;
    reply = out.Text();
    return ok;
}

QString ConvertRtfToHtml(QLibrary *handle, const QString &rtf)
{
    const auto release = CommRelease(handle);
    const auto convert = QUIO_COMM_ENTRY(handle, ConvertRTFToHTML);
    if (!release || !convert)
        return QString();
    CommOutString out(release);
    convert(out.Out(), CommArg(rtf));
    return out.Text();
}

bool IsEidSoftwareInstalledViaComm(QLibrary *handle)
{
    return CommBoolOfNothing(handle, "IsSoftwareEIDInstalle");
}

bool IsEidReaderConnectedViaComm(QLibrary *handle)
{
    return CommBoolOfNothing(handle, "IsLecteurEIDConnecte");
}

bool IsEidCardInsertedViaComm(QLibrary *handle)
{
    return CommBoolOfNothing(handle, "IsCarteEIDInseree");
}

int GetEidCardInfoViaComm(QLibrary *handle, TInfoCarteIdentite &info, bool withPhoto)
{
    const auto release = CommRelease(handle);
    const auto read = QUIO_COMM_ENTRY(handle, GetInformationCarteEID);
    if (!release || !read)
        return kEidNotCalled;
    // The library frees what the variables held: they start empty, and only
    // what it wrote replaces the record's field.
    CommOutString f[12] = {CommOutString(release), CommOutString(release), CommOutString(release),
                           CommOutString(release), CommOutString(release), CommOutString(release),
                           CommOutString(release), CommOutString(release), CommOutString(release),
                           CommOutString(release), CommOutString(release), CommOutString(release)};
    const int32_t status = read(f[0].Out(), f[1].Out(), f[2].Out(), f[3].Out(), f[4].Out(), f[5].Out(),
                                f[6].Out(), f[7].Out(), f[8].Out(), f[9].Out(), f[10].Out(), f[11].Out(),
                                withPhoto ? 1 : 0);
    QString *fields[12] = {&info.Nom,       &info.Prenoms,    &info.Nationalite, &info.NumeroNational,
                           &info.LieuNaissance, &info.DateNaissance, &info.Sexe, &info.RueNumero,
                           &info.CodePostal, &info.Commune,   &info.FinValidite, &info.FichierPhoto};
    for (int i = 0; i < 12; ++i)
        if (f[i].Written())
            *fields[i] = f[i].Text();
    return status;
}

bool IsSmartphoneConnected(QLibrary *handle, const QString &deviceName)
{
    return !SmartphoneDeviceId(handle, deviceName).isEmpty();
}

bool SmartphoneFileExists(QLibrary *handle, const QString &deviceName, const QString &path)
{
    return SmartphoneExists(handle, "IsSmartphoneFichierExiste", deviceName, path);
}

bool SmartphoneFileExists2(QLibrary *handle, const QString &deviceName, const QString &path)
{
    return SmartphoneExists(handle, "IsSmartphoneFichierExiste2", deviceName, path);
}

void CopySmartphoneFileToPC(QLibrary *handle, const QString &deviceName, const QString &source,
                            const QString &target)
{
    SmartphoneThreeTexts(handle, "CopieFichierSmartphoneDansPC", deviceName, source, target);
}

void CopySmartphoneFileToPC2(QLibrary *handle, const QString &deviceName, const QString &source,
                             const QString &target)
{
    SmartphoneThreeTexts(handle, "CopieFichierSmartphoneDansPC2", deviceName, source, target);
}

void CopySmartphoneImagesToPC(QLibrary *handle, const QString &deviceName, const QString &folder,
                              const QString &localFolder)
{
    SmartphoneThreeTexts(handle, "CopieImagesSmartphoneDansPC", deviceName, folder, localFolder);
}

void CopyPCFileToSmartphone(QLibrary *handle, const QString &deviceName, const QString &sourceFile,
                            const QString &targetFolder)
{
    SmartphoneThreeTexts(handle, "CopieFichierPCDansSmartphone", deviceName, sourceFile, targetFolder);
}

void DeleteSmartphoneFile(QLibrary *handle, const QString &deviceName, const QString &path)
{
    SmartphoneTwoTexts(handle, "SupprimeFichierSmartphone", deviceName, path);
}

void DeleteSmartphoneFile2(QLibrary *handle, const QString &deviceName, const QString &path)
{
    SmartphoneTwoTexts(handle, "SupprimeFichierSmartphone2", deviceName, path);
}

void DeleteSmartphoneFilesByFolderViaComm(QLibrary *handle, const QString &deviceName, const QString &folder,
                                          const QString &fileName)
{
    SmartphoneThreeTexts(handle, "SupprimeFichierSmartphoneByFolderInKestraScan", deviceName, folder, fileName);
}

QString FtpsPutFileViaComm(QLibrary *handle, const QString &server, const QString &userName,
                           const QString &password, const QString &localFolder, const QString &fileName,
                           const QString &remoteFolder, int port)
{
    const auto release = CommRelease(handle);
    const auto put = QUIO_COMM_ENTRY(handle, FTPsPutFile);
    if (!release || !put)
        return CommLibraryNotLoadedText();
    CommOutString out(release);
    put(out.Out(), CommArg(server), CommArg(userName), CommArg(password), CommArg(localFolder), CommArg(fileName),
        CommArg(remoteFolder), port);
    return out.Text();
}

bool ConvertAnsiFileToUtf8ViaComm(QLibrary *handle, const QString &sourceFile, const QString &targetFile)
{
    return CommBoolOfTwoFiles(handle, "ConvertAnsiFileToUtf8", sourceFile, targetFile);
}

bool CreateZipFileViaComm(QLibrary *handle, const QString &sourceFile, const QString &zipFile)
{
    return CommBoolOfTwoFiles(handle, "CreateZipFile", sourceFile, zipFile);
}

bool IsNissModuloCorrectViaComm(QLibrary *handle, const QString &niss)
{
    const auto check = QUIO_COMM_ENTRY(handle, IsModuloNissCorrect);
    return check && check(CommArg(niss)) != 0;
}

void GetCommLibraryVersion(TQuioCommunicationInfo &info)
{
    info.Version.clear();
    info.IsWindowsServer = false;
    QLibrary *handle = LoadCommLibrary();
    if (!handle)
        return;
    const auto release = CommRelease(handle);
    if (const auto version = QUIO_COMM_ENTRY(handle, GetDllVersion); version && release) {
        CommOutString out(release);
        version(out.Out());
        info.Version = out.Text();
    }
    if (const auto server = QUIO_COMM_ENTRY(handle, IsWindowsServer))
        info.IsWindowsServer = server() != 0;
    UnloadCommLibrary(handle);
}

QString ObsoleteCommLibraryText()
{
    const QString site = MakerWebSite();
    const QString update = site.isEmpty()
                               ? QStringLiteral("Veuillez mettre à jour QUIO.")
                               : QStringLiteral("Veuillez mettre à jour QUIO via notre site internet : ") + site;
    return QStringLiteral("Le fichier ") + CommLibraryFileName() +
           QStringLiteral(" installé sur votre ordinateur est obsolète.") + CRLF + update;
}

bool CheckCommLibraryVersion(const QString &minimum)
{
    if (GlobalVar.InfoCommunication.Version.isEmpty())
        GetCommLibraryVersion(GlobalVar.InfoCommunication);
    if (VersionAtLeast(GlobalVar.InfoCommunication.Version, minimum))
        return true;
    ShowWarning(ObsoleteCommLibraryText());
    return false;
}

// SMS gateways, Spryng, delivery reports, meal service

namespace {
template <typename Fn, typename... Args>
int CommFormGatewayCall(QLibrary *handle, Fn send, QString &reply, Args... args)
{
    const auto release = CommRelease(handle);
    if (!handle || !handle->isLoaded()) {
        reply = CommLibraryNotLoadedText();
        return 1;
    }
    // A library without the gateway's export predates it.
    if (!release || !send) {
        reply = ObsoleteCommLibraryText();
        return 1;
    }
    CommOutString out(release);
    const int32_t code = send(out.Out(), args...);
    reply = out.Text();
    // Anything but a reply is a message not sent, with a reason.
    if (code != 0 && reply.isEmpty())
        reply = QStringLiteral("L'envoi du SMS a échoué (code %1).").arg(code);
    return code == 0 ? 0 : 1;
}

template <typename Fn, typename... Args>
QString CommLmvTable(QLibrary *handle, Fn query, Args... args)
{
    const auto release = CommRelease(handle);
    if (!release || !query)
        return QString();
    CommOutString out(release);
    query(out.Out(), args...);
    return out.Text();
}
} // namespace

int SendSmsOvhViaComm(QLibrary *handle, bool serverEdition, const QString &account, const QString &login,
                      const QString &password, const QString &sender, const QString &recipients,
                      const QString &message, QString &reply)
{
    const auto send = serverEdition ? QUIO_COMM_ENTRY(handle, EnvoiSmsOVH2) : QUIO_COMM_ENTRY(handle, EnvoiSmsOVH);
    return CommFormGatewayCall(handle, send, reply, CommArg(account), CommArg(login), CommArg(password),
                               CommArg(sender), CommArg(recipients), CommArg(message));
}

int SendSmsExtraProViaComm(QLibrary *handle, const QString &login, const QString &password,
                           const QString &recipients, const QString &signature, const QString &message,
                           QString &reply)
{
    return CommFormGatewayCall(handle, QUIO_COMM_ENTRY(handle, EnvoiSMSExtraPro), reply, CommArg(login),
                               CommArg(password), CommArg(recipients), CommArg(signature), CommArg(message));
}

QString LmvReservationsAllFromDateViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                          const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationAllEleveFromDate), date.Value(),
                        CommArg(accessKey), CommArg(url));
}

QString LmvReservationsAllOneDayViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                        const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationAllEleveOneDay), date.Value(),
                        CommArg(accessKey), CommArg(url));
}

QString LmvReservationsAllOneDayWithIdViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                              const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationAllEleveOneDayWithID), date.Value(),
                        CommArg(accessKey), CommArg(url));
}

QString LmvReservationsStudentFromDateViaComm(QLibrary *handle, int studentId, TDateTime date,
                                              const QString &accessKey, const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationEleveFromDate), int32_t(studentId),
                        date.Value(), CommArg(accessKey), CommArg(url));
}

QString LmvReservationsStudentFromDateWithIdViaComm(QLibrary *handle, int studentId, TDateTime date,
                                                    const QString &accessKey, const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationEleveFromDateWithID), int32_t(studentId),
                        date.Value(), CommArg(accessKey), CommArg(url));
}

QString LmvReservationsStudentOneDayViaComm(QLibrary *handle, int studentId, TDateTime date,
                                            const QString &accessKey, const QString &url)
{
    return CommLmvTable(handle, QUIO_COMM_ENTRY(handle, LMVGetReservationEleveOneDay), int32_t(studentId),
                        date.Value(), CommArg(accessKey), CommArg(url));
}

bool LmvSetReservationViaComm(QLibrary *handle, int studentId, int mealType, TDateTime date,
                              const QString &accessKey, const QString &url)
{
    const auto set = QUIO_COMM_ENTRY(handle, LMVSetReservationEleve);
    return set && set(int32_t(studentId), int32_t(mealType), date.Value(), CommArg(accessKey), CommArg(url)) != 0;
}

bool LmvDeleteReservationViaComm(QLibrary *handle, int studentId, int mealType, TDateTime date,
                                 const QString &accessKey, const QString &url)
{
    const auto remove = QUIO_COMM_ENTRY(handle, LMVDeleteReservationEleve);
    return remove && remove(int32_t(studentId), int32_t(mealType), date.Value(), CommArg(accessKey),
                            CommArg(url)) != 0;
}

bool LmvPutMealBalanceViaComm(QLibrary *handle, int userId, int memberType, const QString &balance,
                              const QString &accessKey, const QString &url)
{
    const auto put = QUIO_COMM_ENTRY(handle, LMVPutSoldeRepas);
    return put && put(int32_t(userId), int32_t(memberType), CommArg(balance), CommArg(accessKey), CommArg(url)) != 0;
}

bool LmvCheckInternetViaComm(QLibrary *handle)
{
    const auto check = QUIO_COMM_ENTRY(handle, LMVCheckInternetTCP);
    return check && check() != 0;
}
