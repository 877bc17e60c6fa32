#pragma once

// The meal services' numbers and how the windows word them, and the class
// codes' services (CLASSE2.NUM_SERVICE) as the secretariat gives them:
// the tree of class codes by site, the codes the year's classes add, and
// the assignment. One number space for the whole program:
//   0              no service
//   1 .. 7999      the pupils' services (1 to 20 without service rows)
//   8000, 8002     the two staff services
//   8001           pupils of classes without a service (kiosk pages only)

#include <QList>
#include <QString>
#include <QStringList>

class TClasse2;
class TClasses2;
class TEcole;
class TRepasServices;

constexpr int kServiceAucun = 0;
constexpr int kServicePersonnel1 = 8000;
constexpr int kServiceNonAttribue = 8001;
constexpr int kServicePersonnel2 = 8002;
// The pupils' services offered when the school defined no service rows.
constexpr int kServicesSansTable = 20;

// "Aucun service attribué", "Service du personnel N°1" / "N°2", the
// LIBELLE of the service row of that number, or without one "1er service",
// "<n>e service"; empty for 8001, negative numbers and numbers at or above
// 8000 that are not a staff service.
QString LibelleServiceRepas(int numero, const TRepasServices &services);

// A staff record's NUM_SERVICE as a service: 2 is 8002, anything else 8000
// (a stored 0 reads as the first staff service).
int ServiceRepasPersonnel(int numServicePersonnel);

// One entry of a service combo box: its text and the number it stands for.
struct TChoixServiceRepas
{
    QString Libelle;
    int Numero = 0;
};

// The class window's entries: "Aucun service attribué", then each service
// row's LIBELLE in the collection's order, or without rows "1er service"
// and 2 to 20 followed by "e service".
QList<TChoixServiceRepas> ChoixServicesClasses(const TRepasServices &services);

// The print dialog's entries: index 0 none (0), 1 the first staff service
// (8000), 2 the second (8002), then the service rows, or without rows the
// numbers handed in ("1er service" for "1", else "<n>e service"), in the
// given order. A text that is not a number is left out.
QList<TChoixServiceRepas> ChoixServicesDocument(const TRepasServices &services, const QStringList &numeros);

// Column 1 of the class window: with service rows the LIBELLE of the row of
// that number (empty when none has it), else "Service n°<n>" (0 included).
QString ColonneServiceClasse(int numero, const TRepasServices &services);

// ------------------------------------------------------------ class codes

// A node of the class window's tree: a site (Ligne null, bold) over its
// class codes, or a class code (Ligne its CLASSE2 row).
struct TNoeudServiceClasse
{
    QString Texte;
    QString Service; // column 1
    TClasse2 *Ligne = nullptr;
    bool Rouge = false; // a code left without service while services are used
    QList<TNoeudServiceClasse> Enfants;
};

// At least one CLASSE2 row has a service.
bool ServicesClassesUtilises(const TClasses2 &classes2);

// The tree over the rows as loaded: with several sites one root a site (its
// short label, site-list order) over its codes, empty sites left out, rows
// of a site not in the list left out; with one site the codes alone.
QList<TNoeudServiceClasse> ArbreServicesClasses(TEcole &ecole, const TClasses2 &classes2,
                                                const TRepasServices &services);

// What the detection of new codes did.
struct TNouveauxCodesClasses
{
    QStringList Crees;    // "code" or "code (site)" with several sites
    QStringList SansSite; // class codes left aside: their class has no known site
    QString Message;      // the warning to show; empty when nothing to say
};

// Creates, service 0, the CLASSE2 row each class code of the year lacks on
// its class's site, for every site at once, in one transaction (all or
// nothing). With several sites a class whose site is empty or unknown gets
// no row: it is named in the message so that its site is corrected.
// Needs change, Repas (EDroitRefuse before anything is written).
TNouveauxCodesClasses DetecteNouveauxCodesClasses(TEcole &ecole, TClasses2 &classes2);

// Gives `numero` to the rows, saved together (all or nothing). Refused with
// a French message and nothing changed, in memory or stored, when no row is
// given or the number is not one the year offers (0, a service row's number,
// or 1 to 20 without rows). Empty when saved. Needs change, Repas.
QString AttribueServiceClasses(TClasses2 &classes2, const QList<TClasse2 *> &lignes, int numero,
                               const TRepasServices &services);

extern const QString kMsgNouveauxCodesClasses;
extern const QString kMsgSelectionnerElement;
extern const QString kMsgRedemarrageBornes;
