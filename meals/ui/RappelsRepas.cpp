/*
 * Prints the meal balance letters and sends the SMS reminders for pupils and staff, from a list
 * chosen by the caller. The letters go through RappelsRepasImprime, which builds the document and
 * shows its preview; only the pupil reminder may then be logged. The SMS calls fill in a missing
 * day and text, then go through RappelsRepasLot, which checks the right and the route, offers the
 * text for editing, runs the sending function and shows one closing message. No state is kept
 * between calls.
 */
#include "meals/ui/RappelsRepas.h"

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/Frm_TexteSMS.h"
#include "meals/RappelsRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Etudiant_Impression.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <memory>

namespace {

const QString kRappelsRepasDroits = QStringLiteral("Vous n'êtes pas autorisé à faire cette action.");
// The library's first version that sends the meal reminders.
const QString kRappelsRepasVersionOvh = QStringLiteral("1.6.0.0");

// Builds the letters and shows their preview; false when nothing was shown.
bool RappelsRepasImprime(TEcole &ecole, const QList<TPersonneLettreRepas> &personnes, int lettre,
                         bool soldeCalcule)
{
    TDocUsers docs;
    // The template is looked up only when PRJ_DOCUSE is set; otherwise docs is passed on as
    // constructed. A missing template stops here, before any letter is built.
    if (GlobalParams.PRJ_DOCUSE && !docs.FindById(DocUserLettreRepas(lettre))) {
        ShowWarning(QStringLiteral("Le modèle de document %1 est introuvable.").arg(DocUserLettreRepas(lettre)));
        return false;
    }
    // The tree is declared before construit and rapport, so it is destroyed after them:
    // construit.Arbre points to it while the report is shown.
    QTreeWidget arbre;
    QStringList manquants;
    TDocumentConstruit construit;
    // Left empty, the function stands for the cached balance. When set, it computes a pupil's
    // balance on demand; staff balances come already filled in TPersonneLettreRepas.
    std::function<Currency(TEleve &)> solde;
    if (soldeCalcule)
        solde = [](TEleve &eleve) { return eleve.GetSoldeRepas(); };
    construit.Document = ConstruitLettresRepas(&arbre, personnes, lettre, solde, ecole, docs,
                                               LitValeursEcole(), Clock::Today(), manquants);
    construit.Arbre = &arbre;
    // Only the balances' staff letter goes without the logo.
    if (soldeCalcule)
        construit.Document.Logo = true;
    const std::unique_ptr<TRapport> rapport = RapportDocumentInscription(construit, 1);
    return rapport->ShowReport();
}

// Gives the text to send and tells through valide whether to go on. Without the dialog the text
// comes back unchanged and valide is true. After a cancel the text is still returned, so the
// caller must test valide first.
QString RappelsRepasTexte(const QString &modele, bool dialogue, QWidget *parent, bool &valide)
{
    valide = true;
    if (!dialogue)
        return modele;
    TFrmTexteSMS dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Préparation pour l'envoi de SMS"));
    dialog.SetTexte(modele, 0);
    valide = ShowModal(dialog) == QDialog::Accepted;
    return dialog.Memo1->toPlainText();
}

// What every batch checks before its dialog: the right and, on the
// library's road, its version.
bool RappelsRepasPeutEnvoyer()
{
    if (!CurrentUser.DroitModification) {
        ShowWarning(kRappelsRepasDroits);
        return false;
    }
    // The route depends on the configured sender and on the new SMS module setting; with neither
    // usable there is nothing to send through.
    const TRouteSms route =
        SmsRoute(TFenetreSms::RappelRepas, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    if (route == TRouteSms::Aucune) {
        ShowWarning(kAucunMoyenSms);
        return false;
    }
    // The test short-circuits: the library version is checked only on the Ovh road, so the other
    // routes are not held back by it.
    return route != TRouteSms::Ovh || CheckCommLibraryVersion(kRappelsRepasVersionOvh);
}

// The batch with its progress window, then its closing or failure message.
template <typename T, typename Envoi>
TResultatRappelSms RappelsRepasLot(const QList<T *> &personnes, TRappelSms rappel, bool dialogue,
                                   const QString &modele, QWidget *parent, Envoi envoi)
{
    // Refuse covers a missing right or route, a version that is too old and a cancelled dialog. In
    // these cases envoi is not called.
    TResultatRappelSms r;
    if (!RappelsRepasPeutEnvoyer()) {
        r.Refuse = true;
        return r;
    }
    bool valide = true;
    rappel.Modele = RappelsRepasTexte(modele, dialogue, parent, valide);
    if (!valide) {
        r.Refuse = true;
        return r;
    }
    // The window exists only for two persons or more; a single message goes out without it, and
    // rappel.Progression is left as received.
    std::unique_ptr<TFrmInProgress> progression;
    if (personnes.size() > 1) {
        progression = std::make_unique<TFrmInProgress>(parent);
        progression->SetTitle(QStringLiteral("Communication SMS"), QStringLiteral("Envoi des messages en cours..."));
        progression->show();
        // The callback holds progression by reference, so it may run only while this function
        // does. The position counts from 0: for 3 persons the first call shows 1 of 3.
        rappel.Progression = [&progression](int position, int total, const QString &nom) {
            progression->SetTexts(nom, QString());
            progression->SetProgress(position + 1, total);
        };
    }
    try {
        r = envoi(personnes, rappel);
    } catch (const Exception &e) {
        // An exception leaves r unassigned by envoi, so only these two fields describe the
        // outcome.
        r.Interrompu = true;
        r.Message = e.Message();
    }
    // The progress window is closed before the message, on success and on failure alike, so that
    // it does not stay open behind the box.
    progression.reset();
    if (r.Refuse)
        ShowWarning(r.Message);
    else if (r.Interrompu)
        ShowError(r.Message);
    else
        ShowInfo(r.Message);
    return r;
}

} // namespace

void PrintBalanceLetters(TEcole &ecole, const QList<TEleve *> &eleves, int typeLettre, QWidget *parent)
{
    PrintBalanceLetters(ecole, eleves, typeLettre, true, parent);
}

void PrintBalanceLetters(TEcole &ecole, const QList<TEleve *> &eleves, int typeLettre, bool soldeCache,
                         QWidget *)
{
    if (eleves.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun élèves n'est sélectionné."));
        return;
    }
    // Any value other than the reminder and the fundamental letter falls back to the plain top-up
    // letter: 0 gives it, and so would 7.
    const int lettre = typeLettre == kLettreRepasRappel || typeLettre == kLettreRepasFondamental
                           ? typeLettre
                           : kLettreRepasApprovisionnement;
    QList<TPersonneLettreRepas> personnes;
    for (TEleve *eleve : eleves)
        personnes << TPersonneLettreRepas{eleve, nullptr};
    try {
        // When nothing was shown, the reminder question is skipped, so no reminder is logged for a
        // letter nobody saw.
        if (!RappelsRepasImprime(ecole, personnes, lettre, !soldeCache))
            return;
        if (lettre == kLettreRepasRappel && AskConfirmation(QStringLiteral("Voulez vous enregistrer les rappels ?")))
            JournaliseRappelsRepas(eleves, Clock::Today());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void PrintStaffLetters(TEcole &ecole, const QList<TPersonnel *> &personnels, int typeLettre, QWidget *parent)
{
    PrintStaffLetters(ecole, personnels, typeLettre, true, parent);
}

// The letter type is ignored: staff have a single letter, and no reminder is logged for it.
void PrintStaffLetters(TEcole &ecole, const QList<TPersonnel *> &personnels, int, bool soldeCache, QWidget *)
{
    if (personnels.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun membre du personnel n'est sélectionné."));
        return;
    }
    try {
        QList<TPersonneLettreRepas> personnes;
        for (TPersonnel *membre : personnels) {
            // The balance stays empty when the cached one is to be printed. Computing it inside
            // the try turns a failure for one member into an error message, and no letter is
            // printed.
            TPersonneLettreRepas p{nullptr, membre, std::nullopt};
            if (!soldeCache)
                p.Solde = membre->ComputeSoldeRepas();
            personnes << p;
        }
        RappelsRepasImprime(ecole, personnes, kLettreRepasPersonnel, !soldeCache);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void SendPupilSmsReminders(TEcole &, const QList<TEleve *> &eleves, QWidget *parent)
{
    TRappelSms rappel;
    // The threshold is written as text with a decimal comma and no trailing zeros: 12.5 gives
    // "12,5" and 10 gives "10".
    rappel.Montant = QString::number(GlobalParams.REPA_ALERT, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    SendPupilSmsReminders(eleves, rappel, true, parent);
}

void SendStaffSmsReminders(TEcole &, const QList<TPersonnel *> &personnels, QWidget *parent)
{
    TRappelSms rappel;
    rappel.Montant = QString::number(GlobalParams.REPA_ALERT, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    SendStaffSmsReminders(personnels, rappel, true, parent);
}

TResultatRappelSms SendPupilSmsReminders(const QList<TEleve *> &eleves, const TRappelSms &rappel, bool dialogue,
                                         QWidget *parent)
{
    if (eleves.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
        TResultatRappelSms r;
        r.Refuse = true;
        return r;
    }
    // The caller's settings are copied because the day, and later the text and progress callback,
    // are completed here. A zero day becomes today.
    TRappelSms r = rappel;
    if (r.Jour.IsZero())
        r.Jour = Clock::Today();
    // A text given by the caller wins. The default pupil text depends on whether the dialog will
    // be shown, unlike the staff one.
    const QString modele = r.Modele.isEmpty() ? ModeleSmsRappelEleve(dialogue) : r.Modele;
    return RappelsRepasLot(eleves, r, dialogue, modele, parent, &EnvoieRappelsSmsEleves);
}

TResultatRappelSms SendStaffSmsReminders(const QList<TPersonnel *> &personnels, const TRappelSms &rappel,
                                         bool dialogue, QWidget *parent)
{
    if (personnels.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs membre du personnel dans la liste."));
        TResultatRappelSms r;
        r.Refuse = true;
        return r;
    }
    TRappelSms r = rappel;
    if (r.Jour.IsZero())
        r.Jour = Clock::Today();
    // The staff default text is the same with or without the dialog.
    const QString modele = r.Modele.isEmpty() ? ModeleSmsRappelPersonnel() : r.Modele;
    return RappelsRepasLot(personnels, r, dialogue, modele, parent, &EnvoieRappelsSmsPersonnels);
}
