/*
 * Supplies the phone object used by the windows and holds the hooks of the second-generation
 * transfer. CreeTelephoneScanner asks the installed factory, or else makes a
 * TTelephoneScannerComm, which forwards each operation to the communication library with the
 * shared handle and the device name. Factory and hooks live in function statics, so a Set call
 * replaces them for the whole program.
 */
#include "students/TelephoneScanner.h"

#include "core/CommLibrary.h"

#include <QSettings>

TTelephoneScanner::~TTelephoneScanner() = default;

QString NomAppareilScanner()
{
    // Read again at each call, so a changed setting applies to the next operation. A blank value
    // counts as missing.
    const QString nom = QSettings().value(QStringLiteral("Deploiement/AppareilScanner")).toString().trimmed();
    return nom.isEmpty() ? QStringLiteral("EA630") : nom;
}

namespace {

// The library is bound once and kept for the program's life, as every
// other user of the communication library does.
QLibrary *TelScanBibliotheque()
{
    // A null result is kept too, so a failed load is not tried again before the program restarts.
    static QLibrary *handle = LoadCommLibrary();
    return handle;
}

class TTelephoneScannerComm final : public TTelephoneScanner
{
public:
    bool Disponible() override { return TelScanBibliotheque() != nullptr; }
    bool EstConnecte() override { return IsSmartphoneConnected(TelScanBibliotheque(), NomAppareilScanner()); }
    void CopieNouvellesImages(const QString &dossierLocal) override
    {
        CopySmartphoneImagesToPC(TelScanBibliotheque(), NomAppareilScanner(),
                                 QLatin1String(kDossierNouvellesImagesTelephone), dossierLocal);
    }
    bool FichierExiste(const QString &chemin) override
    {
        return SmartphoneFileExists2(TelScanBibliotheque(), NomAppareilScanner(), chemin);
    }
    void CopieVersPC(const QString &chemin, const QString &fichierLocal) override
    {
        CopySmartphoneFileToPC2(TelScanBibliotheque(), NomAppareilScanner(), chemin, fichierLocal);
    }
    void CopieVersTelephone(const QString &fichierLocal, const QString &dossier) override
    {
        CopyPCFileToSmartphone(TelScanBibliotheque(), NomAppareilScanner(), fichierLocal, dossier);
    }
    void Supprime(const QString &chemin) override
    {
        DeleteSmartphoneFile2(TelScanBibliotheque(), NomAppareilScanner(), chemin);
    }
    void SupprimeDepuisDossier(const QString &dossierLocal, const QString &nomFichier) override
    {
        DeleteSmartphoneFilesByFolderViaComm(TelScanBibliotheque(), NomAppareilScanner(), dossierLocal,
                                             nomFichier);
    }
};

TFabriqueTelephoneScanner &TelScanFabrique()
{
    static TFabriqueTelephoneScanner fabrique;
    return fabrique;
}

TTransfertScannerPhotos &TelScanTransfert()
{
    static TTransfertScannerPhotos transfert;
    return transfert;
}

} // namespace

// Affects only phones created afterwards; those already handed out stay as they are.
void SetFabriqueTelephoneScanner(TFabriqueTelephoneScanner fabrique)
{
    TelScanFabrique() = std::move(fabrique);
}

std::unique_ptr<TTelephoneScanner> CreeTelephoneScanner()
{
    // An empty std::function tests false, which selects the real phone.
    if (TelScanFabrique())
        return TelScanFabrique()();
    return std::make_unique<TTelephoneScannerComm>();
}

// Replaces both hooks together, so one left unset in the argument becomes empty.
void SetTransfertScannerPhotos(TTransfertScannerPhotos transfert)
{
    TelScanTransfert() = std::move(transfert);
}

// Either hook may be empty, and calling an empty std::function throws, so test it first.
const TTransfertScannerPhotos &TransfertScannerPhotos()
{
    return TelScanTransfert();
}
