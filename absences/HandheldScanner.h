#pragma once

#include "core/base/Exception.h"

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

struct TSuiviScan;

// A failure of the handheld's file access, with its message ("Unable to open
// the remote file", "Unable to create the local file", "Unable to read data",
// "Unable to delete the remote file").
class ERAPI2Exception : public Exception
{
public:
    using Exception::Exception;
};

// The Windows CE handheld's storage, by the calls the download needs. Device
// paths are the handheld's ("\My Documents\Presences.txt").
class TAccesHandheld
{
public:
    virtual ~TAccesHandheld();
    // True when the device answers (CeRapiInit).
    virtual bool Init() = 0;
    virtual void UnInit() = 0;
    // Raise ERAPI2Exception.
    virtual void CopyFileFromCE(const QString &fichierLocal, const QString &fichierAppareil) = 0;
    virtual void DeleteFileOnCE(const QString &fichierAppareil) = 0;
};

// The handheld's storage mounted under a folder of this computer (setting
// "Deploiement/DossierHandheld"): a device path maps below it, "\" becoming "/".
class TAccesHandheldDossier : public TAccesHandheld
{
public:
    explicit TAccesHandheldDossier(QString racine) : m_racine(std::move(racine)) {}
    bool Init() override;
    void UnInit() override {}
    void CopyFileFromCE(const QString &fichierLocal, const QString &fichierAppareil) override;
    void DeleteFileOnCE(const QString &fichierAppareil) override;
    QString Chemin(const QString &fichierAppareil) const;

private:
    QString m_racine;
};

// A handheld kept in memory: its files by device path, and whether it is there.
class TSimulateurHandheld : public TAccesHandheld
{
public:
    QMap<QString, QByteArray> fichiers;
    bool connecte = true;
    bool refuseEffacement = false;
    int inits = 0;
    int uninits = 0;
    bool Init() override;
    void UnInit() override { ++uninits; }
    void CopyFileFromCE(const QString &fichierLocal, const QString &fichierAppareil) override;
    void DeleteFileOnCE(const QString &fichierAppareil) override;
};

using TFabriqueAccesHandheld = std::function<std::unique_ptr<TAccesHandheld>()>;
// An empty factory brings the mounted folder back; with the demo setting
// ("Deploiement/ScannerDemo") a simulated handheld holding its scan file.
void SetFabriqueAccesHandheld(TFabriqueAccesHandheld fabrique);
std::unique_ptr<TAccesHandheld> CreeAccesHandheld();

inline const QString kFichierHandheldCarte = QStringLiteral("\\StorageCard\\Presences\\Presences.txt");
inline const QString kFichierHandheldDocuments = QStringLiteral("\\My Documents\\Presences.txt");
inline const QString kFichierHandheldBackup = QStringLiteral("\\Backup\\Presences\\Presences.txt");

// The download: true when the device's file was copied into `fichierLocal`
// (the connection then stays open for the validation). carte: SCAN_DIR.
bool DownloadWindowsCE(TAccesHandheld &acces, bool carte, const QString &fichierLocal,
                       const TSuiviScan &suivi);
// The clean-up after a successful validation; the backup path when the main
// one cannot be deleted, its errors ignored.
void DeleteWindowsCEFile(TAccesHandheld &acces, bool carte);

// The local data file renamed with the date and time ("presence-2024-9-3
// 8h5.txt"); a counter is added when that name is taken. The new name, or
// empty when there was nothing to rename.
QString ArchiveDataFile(const QString &fichierLocal);
