#pragma once

// The boundary between the program and libQuioCommunication.so, included by
// both sides. Only plain values cross it:
// - input texts: const char16_t*, NUL-terminated UTF-16; a null pointer is the
//   empty text. The library copies what it keeps and never frees them;
// - text results and out-parameters: char16_t**. The library frees the old
//   content (which must be null or a string it gave out) before storing a new
//   string of its own; the program releases that string with
//   QuioCommFreeString of the same library, never with its own allocator;
// - int32_t integers, uint8_t Booleans (1 true, 0 false), double date-times
//   (days since 30 December 1899, the fraction being the time of day).
// Every export is extern "C", has this one calling convention, is found by its
// exact (case-sensitive) name and lets no exception out.

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Where the program looks for the library: beside its own executable, only.
#define QUIO_COMM_FILE_NAME "libQuioCommunication.so"

// ---- set-up, checks and strings

// Counted process-wide set-up: the first dxInitialize sets up, the matching
// last dxFinalize tears down; a dxFinalize without a dxInitialize does nothing.
typedef void (*QuioComm_dxInitialize)(void);
typedef void (*QuioComm_dxFinalize)(void);
// How many dxInitialize calls are not yet matched by a dxFinalize.
typedef int32_t (*QuioComm_dxInitializeCount)(void);
// Releases a string the library stored into a char16_t** (null is allowed).
typedef void (*QuioComm_QuioCommFreeString)(char16_t *text);
// "1.9.7.2": four dotted numbers, compared as numbers by the program.
typedef void (*QuioComm_GetDllVersion)(char16_t **result);
typedef uint8_t (*QuioComm_IsWindowsServer)(void);
// Eleven digits of a Belgian national number; anything else is false.
typedef uint8_t (*QuioComm_IsModuloNissCorrect)(const char16_t *niss);

// ---- e-mail and FTPS

// 0 when the server accepted the message, 1 otherwise with *error set.
typedef int32_t (*QuioComm_SendMail)(const char16_t *server, const char16_t *userName, const char16_t *password,
                                     int32_t port, int32_t security, const char16_t *subject,
                                     const char16_t *fromName, const char16_t *fromAddress,
                                     const char16_t *recipients, const char16_t *bccRecipients,
                                     const char16_t *textBody, const char16_t *htmlBody,
                                     const char16_t *attachment, char16_t **error);
// *result: "OK" or a text beginning "Erreur : ".
typedef void (*QuioComm_FTPsPutFile)(char16_t **result, const char16_t *server, const char16_t *userName,
                                     const char16_t *password, const char16_t *localFolder,
                                     const char16_t *fileName, const char16_t *remoteFolder, int32_t port);

// ---- SMS gateway (the message arrives escaped as a JSON string's content)

typedef uint8_t (*QuioComm_EnvoiSmsSpryng)(const char16_t *subAccount, const char16_t *recipients,
                                           const char16_t *message, const char16_t *apiToken, char16_t **reply);
typedef uint8_t (*QuioComm_CreerSousCompteSpryng)(const char16_t *userName, char16_t **reply);
typedef uint8_t (*QuioComm_GetSmsAccuseSpryng)(const char16_t *reference, const char16_t *apiKey,
                                               const char16_t *reportFile, double fromDate, char16_t **reply);

// ---- conversions

typedef void (*QuioComm_ConvertRTFToHTML)(char16_t **result, const char16_t *rtf);
typedef uint8_t (*QuioComm_ConvertAnsiFileToUtf8)(const char16_t *sourceFile, const char16_t *targetFile);
typedef uint8_t (*QuioComm_CreateZipFile)(const char16_t *sourceFile, const char16_t *zipFile);

// ---- eID cards

typedef uint8_t (*QuioComm_IsSoftwareEIDInstalle)(void);
typedef uint8_t (*QuioComm_IsLecteurEIDConnecte)(void);
typedef uint8_t (*QuioComm_IsCarteEIDInseree)(void);
// 0 on success; the twelve texts in the order of the program's record.
typedef int32_t (*QuioComm_GetInformationCarteEID)(char16_t **nom, char16_t **prenoms, char16_t **nationalite,
                                                   char16_t **numeroNational, char16_t **lieuNaissance,
                                                   char16_t **dateNaissance, char16_t **sexe,
                                                   char16_t **rueNumero, char16_t **codePostal,
                                                   char16_t **commune, char16_t **finValidite,
                                                   char16_t **fichierPhoto, uint8_t withPhoto);

// ---- smartphone files

typedef void (*QuioComm_GetSmartphoneDeviceID)(char16_t **result, const char16_t *deviceName);
typedef uint8_t (*QuioComm_IsSmartphoneFichierExiste)(const char16_t *deviceId, const char16_t *fileName);
typedef QuioComm_IsSmartphoneFichierExiste QuioComm_IsSmartphoneFichierExiste2;
typedef void (*QuioComm_CopieFichierSmartphoneDansPC)(const char16_t *deviceId, const char16_t *fileName,
                                                      const char16_t *localPath);
typedef QuioComm_CopieFichierSmartphoneDansPC QuioComm_CopieFichierSmartphoneDansPC2;
typedef void (*QuioComm_CopieFichierPCDansSmartphone)(const char16_t *deviceId, const char16_t *localPath,
                                                      const char16_t *folderName);
typedef void (*QuioComm_SupprimeFichierSmartphone)(const char16_t *deviceId, const char16_t *fileName);
typedef QuioComm_SupprimeFichierSmartphone QuioComm_SupprimeFichierSmartphone2;
typedef void (*QuioComm_SupprimeFichierSmartphoneByFolderInKestraScan)(const char16_t *deviceId,
                                                                       const char16_t *folderName,
                                                                       const char16_t *fileName);
typedef void (*QuioComm_CopieImagesSmartphoneDansPC)(const char16_t *deviceId, const char16_t *folderName,
                                                     const char16_t *localFolder);

// ---- SMS gateways, Spryng, delivery reports, meal service

// The form gateways post the values as given: 0 when a reply came (*result =
// its body, whatever its HTTP status), 1 when none did (*result = why).
typedef int32_t (*QuioComm_EnvoiSmsOVH)(char16_t **result, const char16_t *account, const char16_t *login,
                                        const char16_t *password, const char16_t *sender,
                                        const char16_t *recipients, const char16_t *message);
typedef QuioComm_EnvoiSmsOVH QuioComm_EnvoiSmsOVH2;
typedef int32_t (*QuioComm_EnvoiSMSExtraPro)(char16_t **result, const char16_t *login, const char16_t *password,
                                             const char16_t *recipients, const char16_t *signature,
                                             const char16_t *message);
// The meal service: *result is the reservations' text table, empty on any
// failure; the others answer true when the service accepted. date is a
// date-time whose day alone is sent.
typedef void (*QuioComm_LMVGetReservationAllEleveFromDate)(char16_t **result, double date,
                                                           const char16_t *accessKey, const char16_t *url);
typedef QuioComm_LMVGetReservationAllEleveFromDate QuioComm_LMVGetReservationAllEleveOneDay;
typedef QuioComm_LMVGetReservationAllEleveFromDate QuioComm_LMVGetReservationAllEleveOneDayWithID;
typedef void (*QuioComm_LMVGetReservationEleveFromDate)(char16_t **result, int32_t studentId, double date,
                                                        const char16_t *accessKey, const char16_t *url);
typedef QuioComm_LMVGetReservationEleveFromDate QuioComm_LMVGetReservationEleveFromDateWithID;
typedef QuioComm_LMVGetReservationEleveFromDate QuioComm_LMVGetReservationEleveOneDay;
typedef uint8_t (*QuioComm_LMVSetReservationEleve)(int32_t studentId, int32_t mealType, double date,
                                                   const char16_t *accessKey, const char16_t *url);
typedef QuioComm_LMVSetReservationEleve QuioComm_LMVDeleteReservationEleve;
typedef uint8_t (*QuioComm_LMVPutSoldeRepas)(int32_t userId, int32_t memberType, const char16_t *balance,
                                             const char16_t *accessKey, const char16_t *url);
typedef uint8_t (*QuioComm_LMVCheckInternetTCP)(void);

#ifdef __cplusplus
}
#endif
