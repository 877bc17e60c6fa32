/*
 * Brings the delivery states of sent SMS into the pupils' logs, through two relay routes and a
 * newer module. SynchroniseStatutsSms runs the three in turn, and each returns at once unless the
 * global parameters select it. A run asks the server to prepare its receipts, fetches them as XML
 * into a temporary folder, applies them and fills a TResultatSynchroSms on the way. The progress
 * window is shared by the steps of a run and is freed by a scope guard on every way out.
 * InstalleSynchroSmsSuivi connects all this, and the follow-up reports, to the follow-up window.
 */
#include "discipline/ui/SynchroSms.h"

#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/SchoolServices.h"
#include "core/SmsSending.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "discipline/StatutsSms.h"
#include "discipline/ui/Frm_SuiviScolaire.h"
#include "discipline/ui/RapportsSuiviImpression.h"
#include "documents/SmsRoutes.h"
#include "documents/ui/Frm_DocumentsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kSynchroSmsTitre = QStringLiteral("Mise à jour des statuts de SMS");
const QString kSynchroSmsConnexion = QStringLiteral("Connexion au serveur SMS");
const QString kSynchroSmsAucun = QStringLiteral("Aucun accusé présent");
const QString kSynchroSmsErreurRelais =
    QStringLiteral("Une erreur s'est produite durant la synchronisation des status de SMS.\n"
                   "Veuillez contacter votre support et lui communiquer le message suivant:\n");
const QString kSynchroSmsErreurFichier = QStringLiteral(
    "Une erreur s'est produite durant le téléchargement du fichier.\nVeuillez contacter votre support.");

// Frees the progress window however the run ends.
struct SynchroSmsFinEtat
{
    // Each run declares one of these before its first progress text, so an early return needs no
    // cleanup of its own. Deleting a null pointer does nothing in C++, so a run that opened no
    // window would be harmless here.
    ~SynchroSmsFinEtat() { delete SmsStatusWindow(); }
};

// Every progress step goes through here, so the window and r.DernierEtat stay in step. An empty
// text still reaches the window but leaves the last recorded state as it was.
void SynchroSmsEtat(TResultatSynchroSms &r, const QString &texte, int position, int maximum)
{
    if (!texte.isEmpty())
        r.DernierEtat = texte;
    ShowSmsStatus(kSynchroSmsTitre, texte, position, maximum);
}

// The relay's base address, or empty after telling the user why not.
QString SynchroSmsRelais()
{
    const QString adresse = AdressePasserelleSms("PasserelleSmsExtraPro", "");
    if (adresse.isEmpty()) {
        ShowError(QStringLiteral("L'adresse du serveur SMS n'est pas configurée (paramètre "
                                 "Deploiement/PasserelleSmsExtraPro)."));
        return QString();
    }
    // The states change the pupils' logs: only a verified server is believed.
    if (!adresse.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        ShowError(QStringLiteral("Le serveur SMS doit être joint en HTTPS (paramètre "
                                 "Deploiement/PasserelleSmsExtraPro) : ") +
                  adresse);
        return QString();
    }
    return adresse;
}

QString SynchroSmsPrepare(const QString &url)
{
    QByteArray brute;
    int status = 0;
    // The form body is a single space because the parameters travel in the URL. The HTTP status is
    // not consulted: callers judge the outcome from the returned text alone.
    HttpPostForm(url, QByteArrayLiteral(" "), brute, status);
    return QString::fromUtf8(brute).trimmed();
}

bool SynchroSmsReussie(const QString &reponse)
{
    // The match is on the exact text, spaces and quotes included. An empty answer matches neither
    // this test nor SynchroSmsAucun, so a request that brought nothing back ends in the error
    // branch.
    return reponse.contains(QLatin1String("status_code = \"200\""));
}

// Tells "nothing to fetch" from a real failure. Callers test it only after success has been ruled
// out, and end the run quietly with Ecrite still false.
bool SynchroSmsAucun(const QString &reponse)
{
    return reponse.contains(QLatin1String("status_code = \"502\""));
}

// Applies the file; a refused file changes nothing and says why.
bool SynchroSmsApplique(TResultatSynchroSms &r, const QString &fichier, TSourceAccusesSms source,
                        const QString &codeSynchro, const TDateTime &moment)
{
    // The file is a local of this function, so it is closed on return, before the caller's
    // temporary folder is removed.
    QFile lu(fichier);
    if (!lu.open(QIODevice::ReadOnly)) {
        SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
        ShowError(kSynchroSmsErreurFichier);
        return false;
    }
    const bool nouveau = source == TSourceAccusesSms::NouveauModule;
    SynchroSmsEtat(r, QStringLiteral("Téléchargement du fichier"), nouveau ? 1 : 2, 2);
    // The moment and codeSynchro go along with the file, so the applying code knows which
    // synchronisation mark the run belongs to. An empty codeSynchro, as for a file chosen by hand,
    // names no mark.
    const TBilanAccusesSms bilan =
        AppliqueAccusesSms(lu, source, codeSynchro, moment, nullptr, [&r](int j, int maximum) {
            SynchroSmsEtat(r, QStringLiteral("Traitement des SMS"), j, maximum);
        });
    if (!bilan.Ok) {
        SynchroSmsEtat(r, QStringLiteral("Erreur"), 2, 2);
        // A message that already opens with "Erreur lors" is a full sentence and is shown as it
        // is. Any other gets the introduction saying that the states were not updated.
        ShowError(bilan.Erreur.startsWith(QLatin1String("Erreur lors"))
                      ? bilan.Erreur
                      : QStringLiteral("Les statuts de SMS n'ont pas été mis à jour : ") + bilan.Erreur);
        return false;
    }
    // For the new module a file may be well formed and yet announce no receipt. The last state
    // then says so, but the run still counts as written, so the caller moves its mark forward.
    if (nouveau && bilan.Annonces <= 0)
        SynchroSmsEtat(r, kSynchroSmsAucun, 2, 2);
    r.Ecrite = true;
    r.Changees = bilan.Changees;
    return true;
}

} // namespace

// Route 3 keeps no synchronisation mark: it asks for the account's list without a start date and
// reads the file itself instead of going through SynchroSmsApplique. The pupil is only tested for
// null; the states applied are those of the whole file.
TResultatSynchroSms SyncSmsRoute3(TEcole *ecole, TEleve *eleve)
{
    TResultatSynchroSms r;
    if (GlobalParams.SMS_SENDER != 3)
        return r;
    if (!eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève"));
        return r;
    }
    const QString adresse = SynchroSmsRelais();
    if (adresse.isEmpty())
        return r;
    // Set only once the route, the pupil and the address have been accepted, so Lancee stays false
    // for a run that stopped before contacting the server.
    r.Lancee = true;
    const SynchroSmsFinEtat fin;
    const QString compte = GlobalParams.SMS_CPTCLI;
    SynchroSmsEtat(r, kSynchroSmsConnexion, 0, 2);
    const QString reponse = SynchroSmsPrepare(
        adresse + QStringLiteral("/sms/acknowledge.php?action=acknowledge_liste_sms&ClientSmsID=") +
        QString::fromLatin1(UrlEncodeForm(compte)));
    if (!SynchroSmsReussie(reponse)) {
        SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
        ShowError(kSynchroSmsErreurRelais + reponse);
        return r;
    }
    SynchroSmsEtat(r, QStringLiteral("Téléchargement du fichier"), 0, 2);
    // A folder of this run alone, private to the user, gone afterwards.
    QTemporaryDir dossier(GetTempFolder() + QStringLiteral("/quio-sms-XXXXXX"));
    const QString fichier = dossier.filePath(QStringLiteral("sms.xml"));
    QFile lu(fichier);
    // The order of the three tests matters. The folder must exist before the download writes into
    // it, and the file can be opened only once the download has created it. The account is
    // percent-encoded because it is part of a path here: "a b" becomes "a%20b".
    if (!dossier.isValid() ||
        !DownloadFile(adresse + QStringLiteral("/sms/down/acknowledge_liste_sms_") +
                          QString::fromLatin1(QUrl::toPercentEncoding(compte)) + QStringLiteral(".xml"),
                      fichier, {}, 0) ||
        !lu.open(QIODevice::ReadOnly)) {
        SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
        ShowError(kSynchroSmsErreurFichier);
        return r;
    }
    // Route 3 refuses a file whose count disagrees with its records.
    QList<TStatutSms> statuts;
    QString erreur;
    // The whole file is parsed into statuts before anything is recorded, so a refused file leaves
    // the logs untouched.
    if (!LitStatutsSms(lu.readAll(), statuts, erreur)) {
        SynchroSmsEtat(r, QStringLiteral("Erreur"), 2, 2);
        ShowError(QStringLiteral("Les statuts de SMS n'ont pas été mis à jour : ") + erreur);
        return r;
    }
    SynchroSmsEtat(r, QStringLiteral("Téléchargement du fichier"), 2, 2);
    r.Changees = EnregistreStatutsSms(statuts, nullptr, [&r](int k, int n) {
        SynchroSmsEtat(r, QStringLiteral("Traitement des SMS"), k, n);
    });
    // Ecrite means that the file went through, not that a row changed: it is true even when
    // Changees is 0.
    r.Ecrite = true;
    if (ecole)
        ecole->ReleaseDocumentsEleves();
    return r;
}

// Has two sources: the relay, asked for receipts since SMS_SYNCH, or a file chosen by hand. Both
// end in SynchroSmsApplique, but only the relay run passes the mark's name and moves the mark.
TResultatSynchroSms SyncSmsRoute4(TEcole *ecole, TEleve *eleve, const QString &fichierLocal)
{
    TResultatSynchroSms r;
    if (GlobalParams.SMS_SENDER != 4)
        return r;
    if (!eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève"));
        return r;
    }
    // Read before the server is asked, and stored as the new mark only at the end. Receipts that
    // arrive while the run is under way therefore fall after the mark and are asked for next time;
    // a time taken at the end would skip them.
    const TDateTime maintenant = GetServerNow();
    const TDateTime depuis = GlobalParams.SMS_SYNCH;
    QTemporaryDir dossier(GetTempFolder() + QStringLiteral("/quio-sms-XXXXXX"));
    QString fichier = fichierLocal;
    if (fichier.isEmpty()) {
        const QString adresse = SynchroSmsRelais();
        if (adresse.isEmpty())
            return r;
        r.Lancee = true;
        const SynchroSmsFinEtat fin;
        const QString compte = GlobalParams.SMS_CPTCLI;
        SynchroSmsEtat(r, QStringLiteral("Connexion au serveur SMS 1"), 0, 2);
        const QString reponse = SynchroSmsPrepare(
            adresse + QStringLiteral("/callbacksms/callbacksms.php?action=acknowledge_liste&sender=") +
            QString::fromLatin1(UrlEncodeForm(compte)) + QStringLiteral("&date_request=") +
            QString::fromLatin1(
                UrlEncodeForm(depuis.ToDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))));
        if (!SynchroSmsReussie(reponse)) {
            // No receipt is a normal end. SMS_SYNCH is left alone, so the next run asks again from
            // the same moment.
            if (SynchroSmsAucun(reponse)) {
                SynchroSmsEtat(r, kSynchroSmsAucun, 2, 2);
                return r;
            }
            SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
            ShowError(kSynchroSmsErreurRelais + reponse);
            return r;
        }
        SynchroSmsEtat(r, QStringLiteral("Téléchargement du fichier"), 0, 2);
        fichier = dossier.filePath(QStringLiteral("sms.xml"));
        if (!dossier.isValid() ||
            !DownloadFile(adresse + QStringLiteral("/callbacksms/down/acknowledge_liste_") +
                              QString::fromLatin1(QUrl::toPercentEncoding(compte)) + QStringLiteral(".xml"),
                          fichier, {}, 0)) {
            SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
            ShowError(kSynchroSmsErreurFichier);
            return r;
        }
        if (!SynchroSmsApplique(r, fichier, TSourceAccusesSms::Route4, QStringLiteral("SMS_SYNCH"),
                                maintenant))
            return r;
        // Reached only after the file was applied. Moving the mark after a failure would lose the
        // receipts of the period in between.
        GlobalParams.SMS_SYNCH = maintenant;
    } else {
        r.Lancee = true;
        const SynchroSmsFinEtat fin;
        if (!SynchroSmsApplique(r, fichier, TSourceAccusesSms::Route4, QString(), maintenant))
            return r;
    }
    if (ecole)
        ecole->ReleaseDocumentsEleves();
    return r;
}

// Works like the relay part of route 4, with its own mark SMS_SYNCH2, and with GetSmsReceipts
// doing both the request and the download. It depends on its own switch rather than on SMS_SENDER,
// so it can run after route 3 or 4 in the same pass, and it needs no pupil.
TResultatSynchroSms SyncSmsNouveauModule(TEcole *ecole, TEleve *eleve)
{
    TResultatSynchroSms r;
    if (!GlobalParams.NouveauModuleSmsActif)
        return r;
    r.Lancee = true;
    const SynchroSmsFinEtat fin;
    const TDateTime maintenant = GetServerNow();
    const TDateTime depuis = GlobalParams.SMS_SYNCH2;
    SynchroSmsEtat(r, QStringLiteral("Connexion au serveur SMS 2"), 0, 2);
    QTemporaryDir dossier(GetTempFolder() + QStringLiteral("/quio-sms-XXXXXX"));
    const QString fichier = dossier.filePath(QStringLiteral("sms2.xml"));
    QString message;
    if (!dossier.isValid() || !GetSmsReceipts(fichier, message, depuis)) {
        // The message holds the server's answer when the call fails, and "no receipt" comes back
        // that way too. It has to be sorted out before the failure is logged and shown.
        if (SynchroSmsAucun(message)) {
            SynchroSmsEtat(r, kSynchroSmsAucun, 2, 2);
            return r;
        }
        WriteExceptionLog(QStringLiteral("Accusé Réception - GetSmsAccuseViaSpryng : ") + message);
        SynchroSmsEtat(r, kSynchroSmsConnexion, 2, 2);
        ShowError(kSynchroSmsErreurRelais + message);
        return r;
    }
    if (!SynchroSmsApplique(r, fichier, TSourceAccusesSms::NouveauModule, QStringLiteral("SMS_SYNCH2"),
                            maintenant))
        return r;
    GlobalParams.SMS_SYNCH2 = maintenant;
    if (ecole && eleve)
        ecole->ReleaseDocumentsEleves();
    return r;
}

bool SynchroniseStatutsSms(TEcole *ecole, TEleve *eleve)
{
    bool ecrite = SyncSmsRoute3(ecole, eleve).Ecrite;
    QString local;
    TFrmMain *principale = TFrmMain::Instance();
    // The null tests come before the menu is touched, and the file dialog opens only when route 4
    // would really run. Cancelling it gives an empty name, and route 4 then uses the relay as
    // usual.
    if (GlobalParams.SMS_SENDER == 4 && eleve && principale && principale->mnuDebug &&
        principale->mnuDebug->menuAction()->isVisible())
        local = QFileDialog::getOpenFileName(principale, QString(), QString(),
                                             QStringLiteral("Fichier XML (*.xml)"));
    // The call stands on the left of "||" on purpose. Written as "ecrite || SyncSmsRoute4(...)", a
    // successful earlier route would short-circuit it and the later ones would not run.
    ecrite = SyncSmsRoute4(ecole, eleve, local).Ecrite || ecrite;
    ecrite = SyncSmsNouveauModule(ecole, eleve).Ecrite || ecrite;
    return ecrite;
}

// Fills two hooks shared by all follow-up windows, so it has to run before a window uses them. The
// window is passed at each call, and the pupil and school are read at that moment, not when the
// hooks are installed.
void InstalleSynchroSmsSuivi()
{
    TFrmSuiviScolaire::ActualisationSms() = [](TFrmSuiviScolaire &fenetre) {
        SynchroniseStatutsSms(fenetre.Ecole(), fenetre.Eleve());
    };
    TFrmSuiviScolaire::ImpressionSuivi() = [](TFrmSuiviScolaire &fenetre, QEvent *event) {
        // One hook serves both halves of printing: the request makes the offer of reports, and the
        // choice that comes back carries the ReportIndex to print.
        RouteImpression(
            event, [&fenetre] { OffreImpressionSuivi(&fenetre, fenetre.Eleve()); },
            [&fenetre](const TPrintChoiceMessage &choix) {
                ImprimeRapportSuivi(choix.ReportIndex, fenetre.Eleve(), fenetre.Ecole());
            });
    };
}
