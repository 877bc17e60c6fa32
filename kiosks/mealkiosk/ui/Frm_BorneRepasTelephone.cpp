// The meal kiosk's three buttons of the phone scan app: the day's files sent
// by cable or to the scanners' FTP server, the handed-out reservations
// brought back, the photos sent by cable.

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "absences/TerminalScanner.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/ButtonEx.h"
#include "students/TelephoneScanner.h"

#include <QApplication>

namespace {

// Shown when the kiosk is offline and also when the controller has no school: both cases share the
// test at the top of BorneTelExecute.
const QString kBorneTelHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");
// Used by the photo button alone; the other two exchanges report the connection in their own
// result or errors.
const QString kBorneTelNonConnecte =
    QStringLiteral("Veuillez vérifier si votre scan est allumé et connecté à votre ordinateur.");

} // namespace

// The buttons are created hidden and stay so until PhoneButtonsChanged has read the settings;
// their places come from ArrangePhoneButtons.
void TFrmBorneRepas::BuildPhoneButtons(QWidget *page)
{
    btnEnvoyerScan = Bouton(page, QStringLiteral("Envoyer vers le scan"), "btnEnvoyerScan");
    btnRecevoirScan = Bouton(page, QStringLiteral("Reçevoir du scan"), "btnRecevoirScan");
    btnEnvoiPhoto = Bouton(page, QStringLiteral("Envoi les photos (optionnel)"), "btnEnvoiPhoto");
    for (TButtonEx *b : {btnEnvoyerScan, btnRecevoirScan, btnEnvoiPhoto})
        b->hide();
    connect(btnEnvoyerScan, &TButtonEx::clicked, this, &TFrmBorneRepas::btnEnvoyerScanClick);
    connect(btnRecevoirScan, &TButtonEx::clicked, this, &TFrmBorneRepas::btnRecevoirScanClick);
    connect(btnEnvoiPhoto, &TButtonEx::clicked, this, &TFrmBorneRepas::btnEnvoiPhotoClick);
}

// A column over "Commande" on the left: the right-hand side belongs to
// "Rechercher", "Annuler commande" and "Vente comptoir".
void TFrmBorneRepas::ArrangePhoneButtons(int, int h)
{
    // Heights are counted up from the bottom edge in steps of 120 pixels: with h = 1080 the tops
    // are 720, 600 and 480. The width is ignored because the column hangs on the left edge.
    btnRecevoirScan->move(50, h - 360);
    btnEnvoyerScan->move(50, h - 480);
    btnEnvoiPhoto->move(50, h - 600);
}

// Must run again whenever ScanAndroid or REPA_FTP changes, since nothing here watches them. With
// ScanAndroid off all three buttons are hidden, whatever the FTP setting.
void TFrmBorneRepas::PhoneButtonsChanged()
{
    const bool scan = m_controleur->Settings().ScanAndroid;
    btnEnvoyerScan->setVisible(scan);
    btnRecevoirScan->setVisible(scan);
    // By FTP the photos go with the files.
    btnEnvoiPhoto->setVisible(scan && !GlobalParams.REPA_FTP);
}

namespace {

// The callbacks keep the bare window pointer, so the window must outlive the exchange they are
// handed to.
TSuiviScan BorneTelSuivi(TFrmBorneRepas *borne)
{
    TSuiviScan suivi;
    // The last step empties the message instead of showing it: step 3 of 10 with a detail gives
    // "texte : detail", step 10 of 10 gives an empty text, and so does 0 of 0.
    suivi.progression = [borne](int pas, int total, const QString &texte, const QString &detail) {
        borne->MessageShown(pas >= total       ? QString()
                            : detail.isEmpty() ? texte
                                               : texte + QStringLiteral(" : ") + detail);
        // The exchange runs inside the click handler, so an ordinary update would wait for the
        // event loop; repaint draws the text at once.
        borne->lblMessage->repaint();
        return true;
    };
    // Paints and timers go on during the exchange, while Qt holds clicks and keys back, so that no
    // button starts something else halfway through.
    suivi.traiteMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return suivi;
}

// The exchange runs only online and one at a time; `etape` does the work.
template <typename Etape> void BorneTelExecute(TControleurBorneRepas &controleur, Etape etape)
{
    if (controleur.Offline() || !controleur.Ecole()) {
        ShowWarning(kBorneTelHorsConnexion);
        return;
    }
    // Declared outside the try block, so it lives until the function returns: the work and its
    // error box both run while it is held.
    TEchangeRepasEnCours verrou;
    if (!verrou.Obtenu()) {
        ShowWarning(kEchangeRepasDejaEnCours);
        return;
    }
    // `etape` gets a school already known to be non-null. Only Exception is turned into a box
    // here; another type thrown passes on to the caller.
    try {
        etape(controleur.Ecole());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

} // namespace

void TFrmBorneRepas::btnEnvoyerScanClick()
{
    BorneTelExecute(*m_controleur, [this](TEcole *ecole) {
        const QString dossier = DossierEchangeRepas();
        if (GlobalParams.REPA_FTP) {
            const QStringList erreurs = EnvoieParFtp(ecole, dossier, BorneTelSuivi(this));
            // The progress text is emptied before any box opens, so it does not stand behind the
            // result.
            MessageShown(QString());
            if (!erreurs.isEmpty())
                ShowWarning(erreurs.join(CRLF));
            else
                ShowInfo(QStringLiteral("Envoi terminé"));
            return;
        }
        auto telephone = CreeTelephoneScanner();
        const TEnvoiEchangeRepas envoi =
            EnvoieVersTelephone(ecole, *telephone, TPosteEchangeRepas::Borne, dossier, BorneTelSuivi(this));
        MessageShown(QString());
        // Errors and success are tested apart: a file sent with some errors gives both boxes, and
        // a phone that is not connected gives none unless an error was listed.
        if (!envoi.erreurs.isEmpty())
            ShowWarning(envoi.erreurs.join(CRLF));
        if (envoi.connecte && envoi.envoye)
            ShowInfo(QStringLiteral("Envoi du fichier terminé"));
    });
}

void TFrmBorneRepas::btnRecevoirScanClick()
{
    BorneTelExecute(*m_controleur, [this](TEcole *ecole) {
        if (GlobalParams.REPA_FTP) {
            const TReceptionTablettesRepas &reception = ReceptionTablettesRepas();
            // The reception is a callable that can be empty on this workstation; it is tested
            // first because the next step calls it.
            if (!reception) {
                ShowWarning(QStringLiteral("La réception des tablettes n'est pas disponible sur ce poste."));
                return;
            }
            reception(ecole, true);
            ShowInfo(QStringLiteral("Récupération des données terminées"));
            return;
        }
        auto telephone = CreeTelephoneScanner();
        const TReceptionEchangeRepas r = RecoitDuTelephone(ecole, *telephone, TPosteEchangeRepas::Borne,
                                                           DossierEchangeRepas(), BorneTelSuivi(this));
        MessageShown(QString());
        if (!r.erreurs.isEmpty())
            ShowWarning(r.erreurs.join(CRLF));
        // The end is announced only when reservations were taken; otherwise the errors, if there
        // are any, are all the cashier sees.
        if (r.repasPris)
            ShowInfo(QStringLiteral("Réception du fichier terminé"));
    });
}

void TFrmBorneRepas::btnEnvoiPhotoClick()
{
    BorneTelExecute(*m_controleur, [this](TEcole *ecole) {
        auto telephone = CreeTelephoneScanner();
        // Without the library its loader has said so already.
        if (!telephone->Disponible())
            return;
        // Connection is checked before sending, because the photo call's result is not used here.
        // An Exception thrown by that call skips the closing box and is shown by BorneTelExecute.
        if (!telephone->EstConnecte()) {
            ShowWarning(kBorneTelNonConnecte);
            return;
        }
        EnvoiePhotosTelephone(ecole, *telephone, DossierEchangeRepas(), BorneTelSuivi(this));
        MessageShown(QString());
        ShowInfo(QStringLiteral("Envoi des photos terminé"));
    });
}
