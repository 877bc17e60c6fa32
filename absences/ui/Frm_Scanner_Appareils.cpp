// The memory page's devices: downloads by model and source, the terminal's
// settings, the one-button synchronisation and the validation with its
// clean-ups. The sequences themselves are the logic library's.
#include "absences/ClientFtpScans.h"
#include "absences/EchangeScans.h"
#include "absences/HandheldScanner.h"
#include "absences/ReglagesScanner.h"
#include "absences/TerminalScanner.h"
#include "absences/ui/Frm_Scanner.h"
#include "core/GlobalRecords.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "shell/Frm_InProgress.h"
#include "students/TelephoneScanner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTreeWidget>

namespace {

// The shared progress window of the phone exchanges: made at the first step,
// freed at the last one, on a cancel or when asked.
bool ShowScanProgress(int etape, int total, const QString &titre, bool fermer, const QString &detail)
{
    // The QPointer goes back to null when the window is deleted, by the delete below or by a close
    // through WA_DeleteOnClose, so the next step makes a new window instead of touching a freed
    // one.
    static QPointer<TFrmInProgress> fenetre;
    if (!fenetre) {
        fenetre = new TFrmInProgress;
        fenetre->setAttribute(Qt::WA_DeleteOnClose);
        fenetre->SetTitle(QStringLiteral("Envoi des informations vers le scan"),
                          QStringLiteral("Envoi en cours..."));
        fenetre->show();
    }
    fenetre->SetTexts(titre, detail);
    fenetre->SetProgress(etape, total);
    // Read before the delete below, since the window may no longer exist when the result is
    // returned.
    const bool annule = fenetre->Cancelled();
    // With a total of 3, steps 1 and 2 keep the window and step 3 frees it; a total of 0 frees it
    // at once.
    if (etape >= total || annule || fermer) {
        delete fenetre.data();
        QCoreApplication::processEvents();
    }
    return !annule;
}

// The folder of the local data file, made (owner only) when the user's data
// folder did not exist yet and the scanners folder could not be made in it.
void PrepareDossierLocal(const QString &fichierLocal)
{
    const QString dossier = QFileInfo(fichierLocal).absolutePath();
    // mkpath also succeeds on a folder that is already there, so the exists test comes first: an
    // existing folder keeps its own permissions.
    if (QDir(dossier).exists() || !QDir().mkpath(dossier))
        return;
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// The callbacks handed to the exchange sequences. The status one captures this form, so the result
// must not outlive it.
TSuiviScan TFrmScanner::SuiviScan()
{
    TSuiviScan suivi;
    suivi.statut = [this](const QString &texte) {
        lblStatus->setText(texte);
        // repaint draws at once; setText alone would wait for the event loop, which does not run
        // while a sequence blocks this thread.
        lblStatus->repaint();
    };
    if (GlobalParams.NEW_SCAN)
        suivi.progression = [](int etape, int total, const QString &titre, const QString &detail) {
            return ShowScanProgress(etape, total, titre, false, detail);
        };
    suivi.traiteMessages = [] { QCoreApplication::processEvents(); };
    return suivi;
}

// Puts the page in its waiting state. Validation stays disabled until ListePrete enables it, so a
// download that fails after this call leaves nothing to validate.
void TFrmScanner::MontreStatut(QLabel *image)
{
    btnValider->setEnabled(false);
    ListView3->hide();
    lblStatus->clear();
    bevStatus->show();
    image->show();
    // Lets the status panel and picture be painted before the caller starts its blocking exchange.
    QCoreApplication::processEvents();
}

// Hides all three pictures, whichever MontreStatut showed. The list and the validation button are
// left alone, so what ListePrete set survives the scope guards that call this.
void TFrmScanner::CacheStatut()
{
    bevStatus->hide();
    for (QLabel *l : {imgStatusHT630, imgStatusSRD650, imgStatusAndroid})
        l->hide();
}

void TFrmScanner::ListePrete()
{
    ListView3->show();
    btnValider->setEnabled(true);
}

// Empties the review list, then fetches scans from one source: for a remote user SCAN_FTP_T and
// SCAN_UPDIR choose it, otherwise TYPE_SCAN does. What the clean-up after validation needs is kept
// in members for btnValiderClick.
void TFrmScanner::BitBtn1Click()
{
    NouveauTelechargement();
    ListView3->hide();
    m_lignes.clear();
    ListView3->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, the early return of the remote branch included.
    const auto curseur = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    PrepareDossierLocal(m_fichierLocal);
    const TChargeScans charge = [this](const QString &fichier, bool append) {
        return LoadScanFile(fichier, append);
    };
    const QString temp = GetTempFolder();
    if (CurrentUser.Distant) {
        m_distant = true;
        QString local;
        bool lu = false;
        if (GlobalParams.SCAN_FTP_T == 1) {
            TClientFtpScans ftp(ConfigFtpScans());
            m_nomDistantDepot = DownloadFtpDropBox(ftp, kDossierUploadScans, temp, charge, &local);
            // An empty name means that nothing was downloaded; otherwise it is kept, as validation
            // needs it.
            lu = !m_nomDistantDepot.isEmpty();
        } else if (GlobalParams.SCAN_FTP_T == 2) {
            lu = DownloadSharedFolder(GlobalParams.SCAN_UPDIR, GlobalParams.TYPE_SCAN == 2, charge);
        } else if (!GlobalParams.SCAN_UPDIR.isEmpty()) {
            lu = DownloadUpdirFolder(GlobalParams.SCAN_UPDIR, charge);
        } else {
            TClientFtpScans ftp(ConfigFtpScans());
            m_nomRacineFtp = DownloadFtpRoot(ftp, temp, charge, &local);
            lu = !m_nomRacineFtp.isEmpty();
        }
        // Only the two FTP downloads are given this variable; after a folder download the previous
        // local file name stays.
        if (!local.isEmpty())
            m_fichierLocal = local;
        if (lu)
            ListePrete();
        // Remote sources stop here, before the status pictures and the archiving at the end, which
        // concern the local devices.
        return;
    }
    for (QLabel *l : {lblScanner1, lblScanner2, lblSynchroDateHeure})
        l->hide();
    m_distant = false;
    const auto cache = qScopeGuard([this] { CacheStatut(); });
    const TSuiviScan suivi = SuiviScan();
    switch (GlobalParams.TYPE_SCAN) {
    case 0: {
        MontreStatut(imgStatusHT630);
        const std::unique_ptr<TLiaisonTerminal> liaison = CreeLiaisonTerminal();
        // The terminal's file has no announced size: the window counts what
        // came and its Cancel stops a transfer that does not end.
        TFrmInProgress attente;
        attente.SetTitle(QStringLiteral("Téléchargement du scanner"), QStringLiteral("Téléchargement en cours..."));
        attente.SetProgress(0, 0);
        // A copy, so that only the progress callback is replaced; the status and message callbacks
        // stay those of SuiviScan.
        TSuiviScan suiviTerminal = suivi;
        suiviTerminal.progression = [&attente](int, int, const QString &titre, const QString &detail) {
            // The window appears at the first progress report, not while the terminal is still
            // being waited for.
            if (!attente.isVisible())
                attente.show();
            attente.SetTexts(titre, detail);
            return !attente.Cancelled();
        };
        const bool recu = DownloadTerminal(*liaison, m_fichierLocal, suiviTerminal, AttenteSonnerieMs);
        attente.hide();
        if (recu) {
            LoadScanFile(m_fichierLocal, false);
            ListePrete();
        }
        break;
    }
    case 1:
        MontreStatut(imgStatusSRD650);
        // Held in a member rather than a local, because btnValiderClick passes the same connection
        // to the validation.
        m_handheld = CreeAccesHandheld();
        if (DownloadWindowsCE(*m_handheld, GlobalParams.SCAN_DIR, m_fichierLocal, suivi)) {
            LoadScanFile(m_fichierLocal, false);
            ListePrete();
        }
        break;
    case 2:
        // Slider at 1 is the distance mode, which reads a folder and needs no phone object; any
        // other position uses the cable.
        if (TrackBar1->value() == 1) {
            if (ProcessTraitementFolder(GetAppDataFolder(), charge, suivi))
                ListView3->show();
        } else {
            MontreStatut(imgStatusAndroid);
            m_telephone = CreeTelephoneScanner();
            if (DownloadPhoneCable(*m_telephone, m_fichierLocal, charge, suivi))
                ListePrete();
        }
        break;
    default:
        break;
    }
    // Reached by the local sources whether or not the transfer succeeded, and only after the file
    // has been loaded into the list.
    ArchiveDataFile(m_fichierLocal);
}

// Gathers the settings and what the last download left in the members into one context, then lets
// ValideScans run the sequence through its callbacks.
void TFrmScanner::btnValiderClick()
{
    for (QLabel *l : {lblScanner1, lblScanner2, lblSynchroDateHeure})
        l->hide();
    TContexteValidation c;
    c.typeScan = GlobalParams.TYPE_SCAN;
    // Where the last download came from, whereas the next field tells what the current user is.
    c.sourceDistante = m_distant;
    c.utilisateurDistant = CurrentUser.Distant;
    c.scanFtpT = GlobalParams.SCAN_FTP_T;
    c.scanUpdir = GlobalParams.SCAN_UPDIR;
    c.depuisRacineFtp = !m_nomRacineFtp.isEmpty();
    c.nomDistantDepot = m_nomDistantDepot;
    c.nomRacineFtp = m_nomRacineFtp;
    c.newScan = GlobalParams.NEW_SCAN;
    c.distance = TrackBar1->value() == 1;
    c.scanDir = GlobalParams.SCAN_DIR;
    c.dossierScanners = GetScannersFolder();
    c.integre = [this] { return IntegrateScans(); };
    // Borrowed pointers: the form keeps ownership, and each is null until a download with that
    // kind of device has been made.
    c.handheld = m_handheld.get();
    c.telephone = m_telephone.get();
    // Declared outside the callback so that the client is made at the first request, reused by
    // later ones and still alive until ValideScans returns.
    std::unique_ptr<TClientFtpScans> ftp;
    c.ftp = [&ftp]() -> TClientFtpScans * {
        if (!ftp)
            ftp = std::make_unique<TClientFtpScans>(ConfigFtpScans());
        return ftp.get();
    };
    c.renvoieListe = [this] { return SendStudentList(); };
    ValideScans(c);
    // The context holds copies, so the name as ValideScans left it has to be written back.
    m_nomDistantDepot = c.nomDistantDepot;
    // Emptied so that the next validation does not take the root file for a new one:
    // depuisRacineFtp is derived from this name.
    if (c.depuisRacineFtp)
        m_nomRacineFtp.clear();
}

void TFrmScanner::ConfigureTerminal(bool horloge, bool programme)
{
    for (QLabel *l : {lblScanner1, lblScanner2, lblSynchroDateHeure})
        l->hide();
    // MontreStatut disables the button and no list is loaded here to enable it again, so its state
    // is saved and put back: scans already downloaded can still be validated.
    const bool valider = btnValider->isEnabled();
    MontreStatut(GlobalParams.TYPE_SCAN == 0 ? imgStatusHT630 : imgStatusSRD650);
    btnValider->setEnabled(valider);
    const auto cache = qScopeGuard([this] { CacheStatut(); });
    // The call below needs its leading "::" to reach the free function; inside the class the bare
    // name finds this method, whose parameters differ.
    const std::unique_ptr<TLiaisonTerminal> liaison = CreeLiaisonTerminal();
    ::ConfigureTerminal(*liaison, horloge, programme, SuiviScan());
}

void TFrmScanner::btnParamClick()
{
    ConfigureTerminal(true, false);
}

void TFrmScanner::Resynchroniserleprogramme1Click()
{
    ConfigureTerminal(false, true);
}

bool TFrmScanner::SendStudentList()
{
    const TSuiviScan suivi = SuiviScan();
    if (TrackBar1->value() == 1)
        return SendStudentListDistance(m_ecole, GetAppDataFolder(), GetTempFolder(), suivi);
    // A separate object for this sending, so the one kept in m_telephone for validation is not
    // replaced.
    const std::unique_ptr<TTelephoneScanner> telephone = CreeTelephoneScanner();
    return SendStudentListCable(m_ecole, *telephone, GetAppDataFolder(), suivi);
}

// Sends the pupils' list first and stops there on failure, before the download clears the lines
// under review. Download and validation then run as if their buttons had been pressed in turn.
void TFrmScanner::btnSynchroClick()
{
    if (!SendStudentList()) {
        ShowWarning(QStringLiteral(
            "Une erreur est survenue lors de l'envoi de fichiers\r\n1) Vérifier que le scanner "
            "est bien branché\r\n2) Assurez-vous que le câble utilisé est bien celui qui vous "
            "a été fourni avec le scanner\r\n3) Contacter votre responsable Quio "));
        return;
    }
    BitBtn1Click();
    btnValiderClick();
    ShowInfo(QStringLiteral("Traitement terminé"));
}
