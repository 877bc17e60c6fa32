#pragma once

// The enrolment bundle the pre-enrolment wizard prints at its end: the
// school's ticked user documents on the letterhead, the meal-account supply
// letter with its bank-transfer form, the identity sheet, the language
// choice form and the image-rights documents, chained in one preview
// "Documents d'inscription"; and, apart, the student card. Each document is
// built as a data tree (one node, "name=value" fields) plus its report
// variables and rich texts, so the trees can be read in tests.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDocUsers;
class TRapport;
class TEcole;
class TEleve;
class TPersonnel;
struct TChoixDocumentsPreInscription;
struct TDonneesInscription;
class TEtatPreInscription;
struct TValeursEcole;

// The official documents, by the number their one builder takes.
enum TDocumentOfficiel : int {
    kFicheSignaletiquePage1 = 1,
    kFicheSignaletiquePage2 = 2,
    kChoixLangue = 3,
    kFicheSignaletiqueIRF = 4,
    kDroitImage = 5,
    kDroitImageDoc1 = 6,
    kDroitImageDoc2A = 7,
    kDroitImageDoc2B = 8,
    kDroitImageDoc2C = 9,
    kDroitImageDoc2D = 10,
};
// The template of an official document; empty outside 1 to 10.
QString ModeleDocumentOfficiel(int numero);
// The school (FASE) whose identity sheet is the one-page layout.
inline const QString kFaseFicheUnePage = QStringLiteral("5412");

// The user documents that frame the supply letter: 101 for a fundamental
// study, 100 otherwise.
constexpr int kDocUserApprovisionnement = 100;
constexpr int kDocUserApprovisionnementFondamental = 101;

inline const QString kTitreDocumentsInscription = QStringLiteral("Documents d'inscription");

// One document of the bundle, as built.
struct TDocumentInscription
{
    QString Modele;        // the template
    QString Titre;         // the report's title
    QStringList Variables; // report variables, name=value
    QList<QByteArray> Rtf; // MyRTF0, MyRTF1, ...
    bool Logo = false;     // the school logo in "MyLogo"
};

// One variable per box: prefix1 .. prefixN, the n-th character of the text
// or a single blank past its end (a longer text is cut).
QStringList VariablesCaracteres(const QString &prefixe, const QString &texte, int nombre);
// An image right as printed: "1" yes, "0" no, empty when unanswered
// (stored 1 yes, 2 no, 0 unanswered).
QString ValeurDroitImage(int flag);
// The first responsable's mail: the address record's when the school takes
// mails from the administration's files and that one is not blank, else
// the pupil's INFO_ELEVE mail.
QString MailResponsable1(bool sielMail, const QString &mailAdresse, const QString &mailInfoEleve);
// "1ère année ...", "2e année ..." for a study year and a feminine label.
QString AnneeEtudeDocument(int niveau, const QString &libelleFeminin);

// The school's variables set on every document; the official documents
// add the school mail and the health centre's address. The supply letter
// dates in the short format.
QStringList VariablesEcoleInscription(const TValeursEcole &ecole, TDateTime aujourdhui, bool officiel,
                                      bool dateCourte);

// A ticked user document on the letterhead: its text as the rich text, a
// node named by the pupil with his letter values.
TDocumentInscription ConstruitDocumentUserInscription(QTreeWidget *arbre, const QByteArray &contenu,
                                                      TEleve &eleve, const TValeursEcole &ecole,
                                                      TDateTime aujourdhui);

// The meal balance the supply letter shows; the meals library installs the
// real computation, the year's cached balance stands in until then.
std::function<Currency(TEleve &eleve)> &SoldeRepasDocumentsInscription();

// The supply letter. `docs` are the print window's user documents (read
// when PRJ_DOCUSE is on). What could not be found is appended to
// `manquants` (one line each) and its rich text left empty.
TDocumentInscription ConstruitApprovisionnementRepas(QTreeWidget *arbre, TEleve &eleve, TEcole &ecole,
                                                     const TDocUsers &docs, const TValeursEcole &valeurs,
                                                     TDateTime aujourdhui, QStringList &manquants);

// The same letter as the meal balances print it: the top-up letter (0), the
// reminder (1), the top-up letter of the fundamental school (2) or the
// staff's (3), one letter a person of `personnes` in their order. A pupil's
// balance is the cached one, or what `soldeCalcule` gives when set.
enum TLettreRepas : int {
    kLettreRepasApprovisionnement = 0,
    kLettreRepasRappel = 1,
    kLettreRepasFondamental = 2,
    kLettreRepasPersonnel = 3,
};
struct TPersonneLettreRepas
{
    TEleve *Eleve = nullptr;
    TPersonnel *Personnel = nullptr;
    // A staff member's balance computed by the caller; his cached one otherwise.
    std::optional<Currency> Solde;
};
// Its report name, DOCUMENTS code and user document.
QString TitreLettreRepas(int lettre);
QString CodeDocumentLettreRepas(int lettre);
int DocUserLettreRepas(int lettre);
TDocumentInscription ConstruitLettresRepas(QTreeWidget *arbre, const QList<TPersonneLettreRepas> &personnes,
                                           int lettre, const std::function<Currency(TEleve &)> &soldeCalcule,
                                           TEcole &ecole, const TDocUsers &docs,
                                           const TValeursEcole &valeurs, TDateTime aujourdhui,
                                           QStringList &manquants);

// An official document (TDocumentOfficiel): a node labelled with the
// class's display label holding the pupil's values.
TDocumentInscription ConstruitDocumentOfficiel(QTreeWidget *arbre, int numero, TEleve &eleve,
                                               const TValeursEcole &valeurs, TDateTime aujourdhui);

// The whole bundle for the pupil, in print order, each document with its
// own tree. Missing documents are named in `manquants`.
struct TDocumentConstruit
{
    TDocumentInscription Document;
    QTreeWidget *Arbre = nullptr; // owned by the bundle
};
class TLotDocumentsInscription
{
public:
    TLotDocumentsInscription() = default;
    ~TLotDocumentsInscription();
    TLotDocumentsInscription(const TLotDocumentsInscription &) = delete;
    TLotDocumentsInscription &operator=(const TLotDocumentsInscription &) = delete;

    QList<TDocumentConstruit> Documents;
    QStringList Manquants;
    QTreeWidget *NouvelArbre();
};
// The report of one built document: its template, variables, logo and
// rich texts, numbered `numero` in the bundle.
std::unique_ptr<TRapport> RapportDocumentInscription(const TDocumentConstruit &d, int numero);
void ConstruitLotInscription(TLotDocumentsInscription &lot, TEleve &eleve, TEcole &ecole,
                             const TChoixDocumentsPreInscription &choix, TDateTime aujourdhui);

// Builds the bundle, names what is missing in one warning, then shows every
// document found in the one preview (empty when nothing was ticked).
// False when the preview could not be shown.
bool ImprimeDocumentsInscription(TEleve &eleve, TEcole &ecole, const TChoixDocumentsPreInscription &choix);
// The warning naming the missing documents.
QString MessageDocumentsManquants(const QStringList &manquants);

// The student card: the card printer choice, then, on OK only, the pupil's
// card in the page preview. False when nothing was printed.
bool ImprimeCarteInscription(QWidget *parent, TEleve &eleve, TEcole &ecole);

// The card page's preview: the stored pupil's card drawn into the panel
// ("panCarte"), with the photo read from the identity card when there is
// one. False, nothing drawn, for a pupil not yet stored.
bool ApercuCarteInscription(QWidget *panneau, const TDonneesInscription &donnees, TEtatPreInscription &etat);

// The template of a document of the bundle: the school's own stored layout
// of that name, else the built-in one (the layout builder's letters and
// forms), with a rich-text view MyRTF0 .. MyRTF<textes - 1> for the
// documents that carry texts.
QByteArray ModeleDocumentInscription(const QString &nomModele, int textes = 0);

// Installs the wizard's printing (Finish and the printing operation print
// the bundle, then the card when asked) and its card page's preview.
void InstallDocumentsInscription();
