#pragma once

#include "core/base/TDateTime.h"

#include <QEvent>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QtGlobal>

class QObject;
class TBaseObject;

// The program's window messages: selection, refresh and print exchanges
// between the main window and the module windows. Each number is a QEvent
// type of its own.
enum TMessageFenetre : int {
    MSG_ELEVE_SELECTIONNE = 6024,   // WParam TEleve* (none: 0), LParam TClasse*
    MSG_CLASSE_SELECTIONNEE = 6025, // LParam TClasse*
    MSG_IMPRESSION = 6026,          // print button
    MSG_OFFRE_IMPRESSION = 6027,    // a TPrintOfferMessage
    MSG_CHOIX_IMPRESSION = 6028,    // a TPrintChoiceMessage, to the offering window only
    MSG_NOUVEAU = 6029,             // administration toolbar
    MSG_MODIFIER = 6030,
    MSG_SUPPRIMER = 6031,
    MSG_ENREGISTRER = 6032,
    MSG_ANNULER = 6033,
    MSG_TOUCHE = 6034,             // WParam the key code
    MSG_RAFRAICHIR_ELEVE = 6036,   // WParam ELEVE_ID
    MSG_RAFRAICHIR_CLASSE = 6037,  // WParam TClasse*
    MSG_RECHARGER_ANNEE = 6038,    // WParam ELEVE_ID to reselect, 0 for none
    MSG_ANNEE_CHANGEE = 6039,      // WParam the school year
    MSG_GROUPE_SELECTIONNE = 6040, // pupils in GlobalVar.ElevesGroupe
    MSG_IMPLANTATION_SELECTIONNEE = 6041,
    MSG_POLICES_ARBRE = 6042,        // tree fonts back to black and normal
    MSG_MATIERE_SELECTIONNEE = 6044, // WParam MATIEREID, -1 for none
    MSG_VALIDER_COMMENTAIRE = 6046,  // commit the titular comment being typed
    MSG_FENETRE_6047 = 6047,         // carried between windows; no meaning of the shell's
    MSG_RAPPORT_COMPORTEMENT = 6048, // behaviour report saved
    MSG_MONTRER_FAIT = 6049,         // WParam ELEVE_ID, LParam FAIT_ID
    MSG_FAITS_MODIFIES = 6050,
    MSG_SYNCHRONISATION_TERMINEE = 6051,
    MSG_AFFICHER_SORTIS = 6052, // WParam 1 when pupils who left are shown
    MSG_SMS_ENVOYE = 6053,
    MSG_BULLETINS_MODIFIES = 6054,
    MSG_PERSONNEL_SELECTIONNE = 6055,
    MSG_CHARGEMENT_DIFFERE = 6056,
    MSG_GROUPE_PERSONNEL_SELECTIONNE = 6057,
    MSG_ARBRES_RECONSTRUITS = 6058,
    MSG_MESSAGES_ENVOYES = 6059,
    MSG_FENETRE_6060 = 6060,                // carried between windows; no meaning of the shell's
    MSG_TEXTE_STATUT = 6061,                // WParam QString*
    MSG_COURRIEL = 6062,                    // e-mail instead of print
    MSG_PERMUTER_BULLETINS = 6063,          // WParam the report-card window
    MSG_PERMUTER_ESPACES_PROFESSEUR = 6064, // WParam the teacher workspace
    MSG_ANCRER_GRILLE_ABSENCES = 6065,
};

// One message with the two parameters of the original's messages (integers
// or pointers, pointer-sized) and a result word the receiver may fill.
class TWindowMessage : public QEvent
{
public:
    explicit TWindowMessage(TMessageFenetre message, qintptr wParam = 0, qintptr lParam = 0);

    TMessageFenetre Message() const { return static_cast<TMessageFenetre>(type()); }

    template <class T> static qintptr FromPointer(T *p) { return reinterpret_cast<qintptr>(p); }
    template <class T> T *WParamAs() const { return reinterpret_cast<T *>(WParam); }
    template <class T> T *LParamAs() const { return reinterpret_cast<T *>(LParam); }

    qintptr WParam;
    qintptr LParam;
    qintptr Result = 0;
};

// 6027: what the window that can print offers, sent to every window (the
// print wizard takes it). The lists belong to the message.
class TPrintOfferMessage : public TWindowMessage
{
public:
    TPrintOfferMessage();
    // The message's own offer, or null for a plain 6027 (or another number).
    static TPrintOfferMessage *FromEvent(QEvent *event);

    bool ChooseClasses = false;  // the class/student page with the class list
    bool ChooseStudents = false; // the class/student page
    bool ChoosePeriod = false;
    bool ChooseTeachers = false;
    bool ChooseStaff = false;
    // The sender's current pupil (or teacher, or staff member); 0 or less for none.
    int SelectedId = 0;
    // The printable reports' titles, in the order of their indexes.
    QStringList Reports;
    // The window the choice goes back to.
    QObject *Sender = nullptr;
    // The whole school year ends on the year's last day even when the year
    // is not archived.
    bool WholeYearToEnd = false;
};

// Lines of the choice's selection: a class key with its TClasse, or a
// teacher's or staff member's caption or identifier with the TProfesseur or
// TPersonnel (null when the year has no such one).
using TPrintSelectionLines = QList<QPair<QString, TBaseObject *>>;

// 6028: the user's choice, sent to the offering window only. Everything lives
// in the message, which ends with the dispatch: a receiver copies what it
// keeps (the objects are the school year's).
class TPrintChoiceMessage : public TWindowMessage
{
public:
    TPrintChoiceMessage();
    // The message's own choice, or null for a plain 6028.
    static TPrintChoiceMessage *FromEvent(QEvent *event);

    // Index in the offer's list; 0 when the offer had no report.
    int ReportIndex = 0;
    TPrintSelectionLines Selection;
    // Pupils' ELEVE_ID in decimal: chosen one by one, or the current pupil.
    QStringList Students;
    // ELEVE_ID of the pupils of the chosen classes.
    QStringList ClassStudents;
    TDateTime From;
    TDateTime To;

    // The selection's texts (the class keys in class mode).
    QStringList SelectionTexts() const;
};

// The print exchange of a window that prints: 6026 asks for its offer
// (`offre()`), 6028 brings the user's choice (`choix(message)`; a plain 6028
// carries none and is dropped). True when `event` was either.
template <class Offre, class Choix> bool RouteImpression(QEvent *event, Offre &&offre, Choix &&choix)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
        offre();
        return true;
    }
    if (event->type() != static_cast<QEvent::Type>(MSG_CHOIX_IMPRESSION))
        return false;
    if (const TPrintChoiceMessage *message = TPrintChoiceMessage::FromEvent(event))
        choix(*message);
    return true;
}

// Dispatches the message synchronously, before returning, to every open
// top-level window (shown or hidden) and to every registered receiver, each
// once. A receiver handles it in customEvent() or event().
void SendToAllWindows(TWindowMessage &message);

// Docked module windows (which are not top-level) and other objects that
// want the messages; a destroyed receiver is forgotten by itself.
void RegisterMessageReceiver(QObject *receiver);
void UnregisterMessageReceiver(QObject *receiver);
