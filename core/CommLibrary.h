#pragma once

#include "core/base/TDateTime.h"

#include <QString>

class QLibrary;
struct TQuioCommunicationInfo;

// The communication library, loaded at run time from the program's own
// folder only (never a search path), one export looked up by exact name at
// each call. A handle is a loaded QLibrary; nullptr is "nothing loaded".
// Every wrapper, given nullptr or a library lacking its export, calls nothing
// and returns the value noted beside it.

// The file looked for: "libQuioCommunication.so".
QString CommLibraryFileName();
// Tests name another folder; empty restores the program's folder.
void SetCommLibraryFolderForTests(const QString &folder);
QString CommLibraryFolder();

// Loads fileName from the program's folder; on failure the box
// "Le fichier <fileName> est manquant." and nullptr.
QLibrary *LoadProgramLibrary(const QString &fileName);
// The export's address, or nullptr (no handle, or no such export).
void *GetProcAddressSafe(const char *exportName, QLibrary *handle);
// Unloads and deletes the handle; nullptr is ignored.
void FreeLibrarySafe(QLibrary *handle);
// The library, its set-up done (dxInitialize); nullptr after the missing-file box.
QLibrary *LoadCommLibrary();
// dxFinalize, then unload. The handle is gone afterwards.
void UnloadCommLibrary(QLibrary *handle);

// The SMTP settings of SendMailViaComm. Security: 1 STARTTLS after
// connecting, 2 TLS from the first byte, any other value a plain connection.
struct TSmtpParam
{
    QString Server;
    int Port = 0;
    int Security = 0;
    QString UserName;
    QString Password;
};

// The identity card's fields, filled by GetEidCardInfoViaComm.
struct TInfoCarteIdentite
{
    QString Nom;
    QString Prenoms;
    QString Nationalite;
    QString NumeroNational;
    QString LieuNaissance;
    QString DateNaissance;
    QString Sexe;
    QString RueNumero;
    QString CodePostal;
    QString Commune;
    QString FinValidite;
    QString FichierPhoto;
};

// The text of the wrappers whose empty answer would read as success.
QString CommLibraryNotLoadedText();

// Empty when the mail was sent; otherwise why not (CommLibraryNotLoadedText()
// without a library or export, never empty on a failure).
QString SendMailViaComm(QLibrary *handle, const TSmtpParam &smtp, const QString &subject, const QString &fromName,
                        const QString &fromAddress, const QString &recipients, const QString &bccRecipients,
                        const QString &textBody, const QString &htmlBody, const QString &attachment);
// False (reply untouched) without a library or export.
bool SendSmsSpryngViaComm(QLibrary *handle, const QString &originator, const QString &recipients,
                          const QString &message, const QString &apiKey, QString &reply);
bool GetSmsReceiptsSpryngViaComm(QLibrary *handle, const QString &reference, const QString &key,
                                 const QString &reportFile, TDateTime fromDate, QString &reply);
bool CreateSpryngSubAccountViaComm(QLibrary *handle, const QString &accountName, QString &reply);
// Empty text without a library or export.
QString ConvertRtfToHtml(QLibrary *handle, const QString &rtf);
// False without a library or export.
bool IsEidSoftwareInstalledViaComm(QLibrary *handle);
bool IsEidReaderConnectedViaComm(QLibrary *handle);
bool IsEidCardInsertedViaComm(QLibrary *handle);
// The export's status (0 read); the fields it wrote replace the record's, the
// others stay. Without a library or export: the record unchanged and
// kEidNotCalled.
inline constexpr int kEidNotCalled = -1;
int GetEidCardInfoViaComm(QLibrary *handle, TInfoCarteIdentite &info, bool withPhoto);
// The smartphone wrappers turn the device's name into its identifier first;
// an empty identifier is passed on as it is. False / nothing done without a
// library or export.
bool IsSmartphoneConnected(QLibrary *handle, const QString &deviceName);
bool SmartphoneFileExists(QLibrary *handle, const QString &deviceName, const QString &path);
bool SmartphoneFileExists2(QLibrary *handle, const QString &deviceName, const QString &path);
void CopySmartphoneFileToPC(QLibrary *handle, const QString &deviceName, const QString &source,
                            const QString &target);
void CopySmartphoneFileToPC2(QLibrary *handle, const QString &deviceName, const QString &source,
                             const QString &target);
void CopySmartphoneImagesToPC(QLibrary *handle, const QString &deviceName, const QString &folder,
                              const QString &localFolder);
void CopyPCFileToSmartphone(QLibrary *handle, const QString &deviceName, const QString &sourceFile,
                            const QString &targetFolder);
void DeleteSmartphoneFile(QLibrary *handle, const QString &deviceName, const QString &path);
void DeleteSmartphoneFile2(QLibrary *handle, const QString &deviceName, const QString &path);
void DeleteSmartphoneFilesByFolderViaComm(QLibrary *handle, const QString &deviceName, const QString &folder,
                                          const QString &fileName);
// "OK" or the failure text; CommLibraryNotLoadedText() without a library or export.
QString FtpsPutFileViaComm(QLibrary *handle, const QString &server, const QString &userName,
                           const QString &password, const QString &localFolder, const QString &fileName,
                           const QString &remoteFolder, int port);
// False without a library or export.
bool ConvertAnsiFileToUtf8ViaComm(QLibrary *handle, const QString &sourceFile, const QString &targetFile);
bool CreateZipFileViaComm(QLibrary *handle, const QString &sourceFile, const QString &zipFile);
bool IsNissModuloCorrectViaComm(QLibrary *handle, const QString &niss);

// Clears info, loads the library (missing: the box, an empty version), reads
// its version and server flag where it has the exports, and unloads it.
void GetCommLibraryVersion(TQuioCommunicationInfo &info);

// The lowest library each feature accepts.
inline const QString kCommVersionSms = QStringLiteral("1.6.0.0");
inline const QString kCommVersionSmsSecondWindow = QStringLiteral("1.9.7.0");
inline const QString kCommVersionStatisticsUpload = QStringLiteral("1.9.1.0");

// True when the installed library is at least `minimum` (dotted numbers,
// compared as numbers). The version is asked of the library only while
// GlobalVar.InfoCommunication holds none. Otherwise the obsolete-library
// warning, naming the maker's site (deployment setting
// "Deploiement/SiteEditeur"), and false: the feature does not start.
bool CheckCommLibraryVersion(const QString &minimum);
QString ObsoleteCommLibraryText();

// SMS gateways, Spryng, delivery reports, meal service
// The form gateways post the values as given. 0: the gateway replied, reply
// holds its raw body (the caller judges it); 1: no reply, reply says why.
// Without a library: 1 and CommLibraryNotLoadedText(); a library without the
// export: 1 and ObsoleteCommLibraryText().
// EnvoiSmsOVH2 is taken when serverEdition is true.
int SendSmsOvhViaComm(QLibrary *handle, bool serverEdition, const QString &account, const QString &login,
                      const QString &password, const QString &sender, const QString &recipients,
                      const QString &message, QString &reply);
int SendSmsExtraProViaComm(QLibrary *handle, const QString &login, const QString &password,
                           const QString &recipients, const QString &signature, const QString &message,
                           QString &reply);
// The meal service, the school's access key and the service's address last.
// The reservations' text table (CR LF lines, ";" cells, the member names
// first); empty on any failure and without a library or export.
QString LmvReservationsAllFromDateViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                          const QString &url);
QString LmvReservationsAllOneDayViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                        const QString &url);
QString LmvReservationsAllOneDayWithIdViaComm(QLibrary *handle, TDateTime date, const QString &accessKey,
                                              const QString &url);
QString LmvReservationsStudentFromDateViaComm(QLibrary *handle, int studentId, TDateTime date,
                                              const QString &accessKey, const QString &url);
QString LmvReservationsStudentFromDateWithIdViaComm(QLibrary *handle, int studentId, TDateTime date,
                                                    const QString &accessKey, const QString &url);
QString LmvReservationsStudentOneDayViaComm(QLibrary *handle, int studentId, TDateTime date,
                                            const QString &accessKey, const QString &url);
// True when the service accepted; false on a refusal, a failure and without
// a library or export.
bool LmvSetReservationViaComm(QLibrary *handle, int studentId, int mealType, TDateTime date,
                              const QString &accessKey, const QString &url);
bool LmvDeleteReservationViaComm(QLibrary *handle, int studentId, int mealType, TDateTime date,
                                 const QString &accessKey, const QString &url);
bool LmvPutMealBalanceViaComm(QLibrary *handle, int userId, int memberType, const QString &balance,
                              const QString &accessKey, const QString &url);
bool LmvCheckInternetViaComm(QLibrary *handle);
