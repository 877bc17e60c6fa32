/*
 * Fetches the scan file of a handheld reader, removes it from the device and archives the local
 * copy under a dated name. CreeAccesHandheld picks the storage behind the TAccesHandheld
 * interface, and the download and clean-up work only through that interface, with failures
 * travelling as ERAPI2Exception. The order is download, then DeleteWindowsCEFile while the
 * connection is still open; ArchiveDataFile touches only the local disk. The exception texts are
 * part of the control flow, because the download reads them to tell an absent file from a real
 * failure.
 */
#include "absences/HandheldScanner.h"

#include "absences/TerminalScanner.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace {

// Held as a function-local static, so it is built on first use, and returned by reference so that
// SetFabriqueAccesHandheld can assign to it.
TFabriqueAccesHandheld &FabriqueAccesHandheld()
{
    static TFabriqueAccesHandheld fabrique;
    return fabrique;
}

// Either callback may be unset. The status text is set before messages are processed.
void StatutHandheld(const TSuiviScan &suivi, const QString &texte)
{
    if (suivi.statut)
        suivi.statut(texte);
    if (suivi.traiteMessages)
        suivi.traiteMessages();
}

void EcritLocalHandheld(const QString &fichierLocal, const QByteArray &octets)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an earlier local file intact. A failed write also makes commit return false, which is
    // why write itself is not tested.
    QSaveFile f(fichierLocal);
    if (!f.open(QIODevice::WriteOnly))
        throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
    f.write(octets);
    if (!f.commit())
        throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
}

} // namespace

TAccesHandheld::~TAccesHandheld() = default;

QString TAccesHandheldDossier::Chemin(const QString &fichierAppareil) const
{
    // With the root /mnt/ce, "\My Documents\Presences.txt" becomes /mnt/ce/My
    // Documents/Presences.txt. Skipping empty parts drops the leading separator, which would
    // otherwise make the path absolute and bypass the root.
    QString relatif = fichierAppareil;
    relatif.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A device path never leaves the mounted folder: "." and ".." are dropped.
    QStringList parties;
    for (const QString &p : relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (p != QLatin1String(".") && p != QLatin1String(".."))
            parties << p;
    return QDir(m_racine).filePath(parties.join(QLatin1Char('/')));
}

bool TAccesHandheldDossier::Init()
{
    return !m_racine.isEmpty() && QFileInfo(m_racine).isDir();
}

void TAccesHandheldDossier::CopyFileFromCE(const QString &fichierLocal, const QString &fichierAppareil)
{
    QFile source(Chemin(fichierAppareil));
    if (!source.open(QIODevice::ReadOnly))
        throw ERAPI2Exception(QStringLiteral("Unable to open the remote file"));
    const QByteArray octets = source.readAll();
    // readAll returns whatever it could read and reports no error itself, so the state is checked
    // before anything is written locally.
    if (source.error() != QFileDevice::NoError)
        throw ERAPI2Exception(QStringLiteral("Unable to read data"));
    EcritLocalHandheld(fichierLocal, octets);
}

void TAccesHandheldDossier::DeleteFileOnCE(const QString &fichierAppareil)
{
    if (!QFile::remove(Chemin(fichierAppareil)))
        throw ERAPI2Exception(QStringLiteral("Unable to delete the remote file"));
}

bool TSimulateurHandheld::Init()
{
    ++inits;
    return connecte;
}

void TSimulateurHandheld::CopyFileFromCE(const QString &fichierLocal, const QString &fichierAppareil)
{
    // Uses the same message as the mounted folder, so a missing simulated file also sends the
    // download on to the backup path.
    if (!connecte || !fichiers.contains(fichierAppareil))
        throw ERAPI2Exception(QStringLiteral("Unable to open the remote file"));
    EcritLocalHandheld(fichierLocal, fichiers.value(fichierAppareil));
}

void TSimulateurHandheld::DeleteFileOnCE(const QString &fichierAppareil)
{
    // The removal is evaluated last: a disconnected or refusing simulator keeps its file, and a
    // path that is not in the map throws.
    if (!connecte || refuseEffacement || !fichiers.remove(fichierAppareil))
        throw ERAPI2Exception(QStringLiteral("Unable to delete the remote file"));
}

void SetFabriqueAccesHandheld(TFabriqueAccesHandheld fabrique)
{
    FabriqueAccesHandheld() = std::move(fabrique);
}

std::unique_ptr<TAccesHandheld> CreeAccesHandheld()
{
    // An installed factory wins over both settings.
    if (FabriqueAccesHandheld())
        return FabriqueAccesHandheld()();
    // Any non-empty value turns the demo on, even "0".
    if (!QSettings().value(QStringLiteral("Deploiement/ScannerDemo")).toString().isEmpty()) {
        auto demo = std::make_unique<TSimulateurHandheld>();
        const QByteArray contenu = ContenuScannerDemo();
        // The same content sits under both main paths, so the demo works whichever value of carte
        // is used.
        demo->fichiers[kFichierHandheldCarte] = contenu;
        demo->fichiers[kFichierHandheldDocuments] = contenu;
        return demo;
    }
    return std::make_unique<TAccesHandheldDossier>(
        QSettings().value(QStringLiteral("Deploiement/DossierHandheld")).toString());
}

bool DownloadWindowsCE(TAccesHandheld &acces, bool carte, const QString &fichierLocal, const TSuiviScan &suivi)
{
    StatutHandheld(suivi, QStringLiteral("Vérification de la présence du scanner..."));
    // A successful download leaves the connection open, so any earlier one is closed before
    // connecting again.
    acces.UnInit();
    if (!acces.Init()) {
        acces.UnInit();
        ShowWarning(QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à votre "
                                   "ordinateur."));
        return false;
    }
    StatutHandheld(suivi, QStringLiteral("Téléchargement des données..."));
    const QString chemins[] = {carte ? kFichierHandheldCarte : kFichierHandheldDocuments, kFichierHandheldBackup};
    for (const QString &chemin : chemins) {
        try {
            acces.CopyFileFromCE(fichierLocal, chemin);
            return true;
        } catch (const ERAPI2Exception &e) {
            // Only a file that cannot be opened moves on to the next path; a read error or a local
            // write error ends the download.
            if (e.Message().contains(QLatin1String("Unable to open the remote file")))
                continue;
            ShowInfo(QStringLiteral("L'erreur suivante s'est produite : ") + e.Message());
            acces.UnInit();
            return false;
        }
    }
    ShowInfo(QStringLiteral("Aucune donnée à récupérer"));
    acces.UnInit();
    return false;
}

void DeleteWindowsCEFile(TAccesHandheld &acces, bool carte)
{
    try {
        acces.DeleteFileOnCE(carte ? kFichierHandheldCarte : kFichierHandheldDocuments);
    } catch (const ERAPI2Exception &) {
        // After a download from the backup the main file is usually absent, so its deletion throws
        // and the backup is removed here.
        try {
            acces.DeleteFileOnCE(kFichierHandheldBackup);
        } catch (const ERAPI2Exception &) {
        }
    }
}

QString ArchiveDataFile(const QString &fichierLocal)
{
    const QFileInfo info(fichierLocal);
    if (!info.exists())
        return {};
    const QDateTime t = Clock::Now().ToDateTime();
    // The numbers are not zero-padded. The arguments fill only the literal, so a percent sign in
    // the file's own name is left alone.
    const QString base = info.completeBaseName() + QStringLiteral("-%1-%2-%3 %4h%5")
                                                        .arg(t.date().year())
                                                        .arg(t.date().month())
                                                        .arg(t.date().day())
                                                        .arg(t.time().hour())
                                                        .arg(t.time().minute());
    const QString ext = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QDir dir = info.absoluteDir();
    QString nom = dir.filePath(base + ext);
    // Two downloads in one minute: the second keeps its data under a counter.
    for (int n = 2; QFile::exists(nom); ++n)
        nom = dir.filePath(base + QStringLiteral(" (%1)").arg(n) + ext);
    // QFile::rename does not overwrite an existing file. On failure the data stays under its old
    // name and the result is empty.
    return QFile::rename(fichierLocal, nom) ? nom : QString();
}
