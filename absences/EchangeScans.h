#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class TAccesHandheld;
class TClientFtpScans;
class TEcole;
class TTelephoneScanner;
struct TSuiviScan;

// Reads one fetched scan file into the review list (the window's
// LoadScanFile); append false for the first file of a download.
using TChargeScans = std::function<bool(const QString &fichier, bool append)>;

inline const QString kFichierElevesTxt = QStringLiteral("Eleves.txt");
inline const QString kDossierTelephoneScan = QStringLiteral("FichiersKestraScan");
inline const QString kDossierUploadScans = QStringLiteral("UploadPresencesScanner");
inline const QString kDossierUploadVariante = QStringLiteral("Upload");
inline const QString kDossierDepotDistant = QStringLiteral("0000");

// A value as one field of Eleves.txt: ";" and line breaks become blanks.
QString ChampElevesTxt(const QString &valeur);
// The lines of Eleves.txt: the year's present pupils class by class, then
// the staff with a matricule who are not archived.
QStringList LignesElevesTxt(TEcole *ecole, const TSuiviScan &suivi);
// Written atomically; false with the French reason in `erreur`.
bool EcritElevesTxt(TEcole *ecole, const QString &fichier, const TSuiviScan &suivi, QString &erreur);

// The phone by cable. Sending: Eleves.txt written in `dossierLocal`, the old
// one deleted on the phone, the new one copied; true when it is there.
bool SendStudentListCable(TEcole *ecole, TTelephoneScanner &telephone, const QString &dossierLocal,
                          const TSuiviScan &suivi);
// The phone's scan file ("Presences.txt", else "ListPresences.txt") copied
// into `fichierLocal` and read; false when none was copied.
bool DownloadPhoneCable(TTelephoneScanner &telephone, const QString &fichierLocal, const TChargeScans &charge,
                        const TSuiviScan &suivi);
void DeletePhoneFiles(TTelephoneScanner &telephone);

// Remote exchange through the FTP server, one site at a time.
// The three missing settings are warned about and nothing is sent.
bool VerifieReglagesFtp();
bool UploadStudentList(TClientFtpScans &ftp, const QString &site, const QString &fichierLocal);
// The site's scan files into `dossierTraitement` (names starting with a
// digit skipped), each deleted on the server once fetched; the count fetched.
int DownloadSiteScans(TClientFtpScans &ftp, const QString &site, const QString &sousDossier,
                      const QString &dossierTraitement);
// The photos of the site's pupils changed since `depuis` into "Images";
// true when every one was sent (nothing to send is true).
bool SendPhotos(TEcole *ecole, TClientFtpScans &ftp, const QString &site, TDateTime depuis,
                const QString &dossierTemp, const TSuiviScan &suivi, QString *raison = nullptr);
// The whole remote exchange: every site's list, scans and photos; TABL_PHOTO
// advances only when every photo of every site was sent. False, with the
// reason shown, when a step failed.
bool SendStudentListDistance(TEcole *ecole, const QString &dossierAppData, const QString &dossierTemp,
                             const TSuiviScan &suivi);
// The files of "Traitement" read together and moved to "FichiersTraités";
// false when there was none.
bool ProcessTraitementFolder(const QString &dossierAppData, const TChargeScans &charge, const TSuiviScan &suivi);

// Drop boxes of remote users. Each fetched file goes to `dossierTemp`
// under a safe, unique name; the remote name is given back for the
// clean-up (empty when nothing was fetched).
QString DownloadFtpDropBox(TClientFtpScans &ftp, const QString &dossierUpload, const QString &dossierTemp,
                           const TChargeScans &charge, QString *fichierLocal = nullptr);
bool DeleteFtpDropBoxFile(TClientFtpScans &ftp, const QString &nomDistant, const QString &dossierUpload);
QString DownloadFtpRoot(TClientFtpScans &ftp, const QString &dossierTemp, const TChargeScans &charge,
                        QString *fichierLocal = nullptr);
bool DeleteFtpRootFile(TClientFtpScans &ftp, const QString &nomDistant);
// The files of SCAN_UPDIR\0000\UploadPresencesScanner (shared folder) or of
// SCAN_UPDIR itself; nettoie: TYPE_SCAN 2 cleans the first line of each.
bool DownloadSharedFolder(const QString &updir, bool nettoie, const TChargeScans &charge);
bool DownloadUpdirFolder(const QString &updir, const TChargeScans &charge);
// After a validation: the shared folder's files moved to the scanners folder.
void MoveSharedFolderToScanners(const QString &updir, const QString &dossierScanners);

// A local name for a remote file: ":" and path characters removed, never
// outside `dossier`, made unique there. Empty when nothing usable is left.
QString NomLocalScan(const QString &dossier, const QString &nomDistant);

// The validation of the memory page: integration, then the clean-ups of the
// source, only when the integration completed.
struct TContexteValidation
{
    int typeScan = 0;
    bool sourceDistante = false;     // drop box, archive or remote folder
    bool utilisateurDistant = false; // FLG_REMOTE
    int scanFtpT = 0;
    QString scanUpdir;
    bool varianteDepotEcole = false; // either per-school drop-box variant
    QString dossierUpload = kDossierUploadScans;
    bool depuisRacineFtp = false;
    QString nomDistantDepot; // remembered by the last FTP drop-box download
    QString nomRacineFtp;
    bool newScan = false;
    bool distance = false; // TrackBar1 at "Distance"
    bool scanDir = false;  // SCAN_DIR
    QString dossierScanners;

    std::function<bool()> integre;
    TAccesHandheld *handheld = nullptr;        // TYPE_SCAN 1
    TTelephoneScanner *telephone = nullptr;    // TYPE_SCAN 2 by cable
    std::function<TClientFtpScans *()> ftp;    // drop-box clean-ups
    std::function<bool()> renvoieListe;        // the list sent to the phone again
};
// The integration's result.
bool ValideScans(TContexteValidation &contexte);
