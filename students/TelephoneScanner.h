#pragma once

// The phone running the scanning application, reached only through the
// communication library; tests install a device of their own.

#include <QString>
#include <functional>
#include <memory>

class TEcole;

// Folders and files on the phone.
inline constexpr char kDossierNouvellesImagesTelephone[] = "NewImagesKestraScan";
inline constexpr char kDossierImagesTelephone[] = "ImagesKestraScan";
inline constexpr char kDossierParamsTelephone[] = "KestraScan";

class TTelephoneScanner
{
public:
    virtual ~TTelephoneScanner();
    // The communication library is there (the missing file was reported).
    virtual bool Disponible() = 0;
    virtual bool EstConnecte() = 0;
    // The phone's new images folder copied into `dossierLocal`.
    virtual void CopieNouvellesImages(const QString &dossierLocal) = 0;
    // Paths on the phone are "folder/name".
    virtual bool FichierExiste(const QString &chemin) = 0;
    virtual void CopieVersPC(const QString &chemin, const QString &fichierLocal) = 0;
    virtual void CopieVersTelephone(const QString &fichierLocal, const QString &dossier) = 0;
    virtual void Supprime(const QString &chemin) = 0;
    // The file of the phone copied once into `dossierLocal` under `nomFichier`.
    virtual void SupprimeDepuisDossier(const QString &dossierLocal, const QString &nomFichier) = 0;
};

// The device's name (Deploiement/AppareilScanner, "EA630" by default).
QString NomAppareilScanner();

// The phone used by the windows: the communication library's by default.
using TFabriqueTelephoneScanner = std::function<std::unique_ptr<TTelephoneScanner>()>;
// An empty factory brings the real phone back.
void SetFabriqueTelephoneScanner(TFabriqueTelephoneScanner fabrique);
std::unique_ptr<TTelephoneScanner> CreeTelephoneScanner();

// The second-generation scanner transfer, provided by the kiosks' scanner
// synchronisation. GetPhotoFolder: the folder of the photos it received,
// empty when it holds none; ArchivePhotoFolder: moves that folder to the
// processed files once imported.
struct TTransfertScannerPhotos
{
    std::function<QString(TEcole *ecole, bool distant)> GetPhotoFolder;
    std::function<void(const QString &dossier)> ArchivePhotoFolder;
};
void SetTransfertScannerPhotos(TTransfertScannerPhotos transfert);
const TTransfertScannerPhotos &TransfertScannerPhotos();
