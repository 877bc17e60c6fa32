#pragma once

// The fee wizard without its widgets: the routes and their pages, what the
// pages refuse, the pupils' tree, the end summary and Terminer, which writes
// the fee, its components or items, the pupils' rows and the cash payments
// in one transaction.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

class TClasse;
class TEcole;
class TEleve;
class TFrais;
class TFraisItem;

// Routes.
extern const QString kRouteFraisIndividuel;
extern const QString kRouteSansDoc;
extern const QString kRouteAvecDoc;
extern const QString kRouteAvecDocVirement;
extern const QString kRouteComposeSansDoc;
extern const QString kRouteComposeAvecDoc;
extern const QString kRouteAdaptatif;
extern const QString kRouteAdaptatifCatalogue;
extern const QString kRouteAdaptatifSimple;
// Pages.
extern const QString kPageChoixType;   // wpChoixTypeFrais
extern const QString kPageInfos;       // wpInfosPrelim
extern const QString kPageCompose;     // wpComposeInfoPreli
extern const QString kPageAnnee;       // wmAnnee
extern const QString kPageEtalement;   // wmEtalement
extern const QString kPageEleves;      // wpDetailFaits1
extern const QString kPageChoixDoc;    // wpChoixDoc
extern const QString kPageEditDoc;     // wpEditDoc
extern const QString kPageImpression;  // wmImpression
extern const QString kPageChoixAdapt;  // wmChoixAdaptatif
extern const QString kPageCatalogue;   // wmCatalogue
extern const QString kPageProfesseurs; // wmInteriorWizardPage2
extern const QString kPageFin;         // wmEndWizard

// Every route with its pages in the order the buttons walk them.
const QList<QPair<QString, QStringList>> &RoutesAssistantFrais();
QStringList PagesRoute(const QString &route);

extern const QString kAssistantDateHorsAnnee;
extern const QString kAssistantDatesManquantes;
extern const QString kAssistantTotalEtalement;
extern const QString kAssistantDatesHorsPeriode;
extern const QString kAssistantMontantInvalide;

constexpr int kVersementsMin = 2;
constexpr int kVersementsParDefaut = 3;
constexpr int kLignesCatalogue = 11;

enum class TChoixFrais { Simple, Compose, Adaptatif, Existant };

// A component of a composed fee as the list shows it: a stored one, or one
// added on the page (made at Terminer).
struct TComposantSaisi
{
    TFrais *Existant = nullptr;
    QString Libelle;
    int TypeComptabilisation = 0;
    Currency Montant;
};

struct TVersementSaisi
{
    TDateTime Date; // 0: not filled
    QString Montant;
};

struct TLigneCatalogue
{
    QString Libelle;
    QString Montant;
    TFraisItem *Item = nullptr; // the stored item of the row, if any
};

// What the pages hold. The fee handed in is changed at Terminer only.
struct TEtatAssistantFrais
{
    TEcole *Ecole = nullptr;
    TFrais *Frais = nullptr; // the fee modified, or the existing fee chosen
    TEleve *Eleve = nullptr;
    int ModeClasses = 1;
    bool Modification = false;
    TChoixFrais Choix = TChoixFrais::Simple;
    QString Route;

    // wpInfosPrelim
    QString Libelle;
    int TypeComptabilisation = 0;
    QString Montant;
    TDateTime DateFrais;
    TDateTime DateEcheance;
    bool Facultatif = false;
    bool PretLivre = false;
    int CategorieId = 0;
    int ProfesseurSimple = 0; // cmbProfs
    // cmbProf1 ... cmbProf5 of the teachers' page; 2 to 5 go to every kind.
    std::array<int, 5> Professeurs{};
    int TypeAdaptatif = 1; // 1 tally by date, 2 catalogue

    // wpComposeInfoPreli
    QString LibelleCompose;
    TDateTime DateCompose;
    bool FacultatifCompose = false;
    int CategorieComposeId = 0;
    QList<TComposantSaisi> Composants;
    QList<TFrais *> ComposantsRetires;

    int Annees = 1;
    bool Etaler = false;
    int NbVersements = kVersementsParDefaut;
    std::array<TVersementSaisi, 10> Versements{};

    int TypeDocument = 0; // 0 none, 2 simple letter, 1 with a transfer order
    bool AvecAdresse = false;
    QString Contenu;
    bool ImprimerCourriers = false;

    QList<TLigneCatalogue> Catalogue;

    QList<int> ElevesCoches;    // pupil ids, in the tree's order
    QList<int> ElevesAttribues; // charged when the wizard opened
    bool PaiementEspeces = false;
};

// Filled from the fee (or today's defaults for a new one) and the opening
// route and page.
void InitialiseAssistant(TEtatAssistantFrais &etat, TEcole *ecole, TFrais *frais, TEleve *eleve,
                         int modeClasses, bool fraisAdaptes, bool fraisQuantite);
QString PageOuverture(const TEtatAssistantFrais &etat);
// The route of the kind chosen on the first page, the letter choice kept.
QString RouteDuChoix(const TEtatAssistantFrais &etat, bool fraisQuantite);
// The route once the letter choice is made (0, 1 or 2).
QString RouteDuDocument(const TEtatAssistantFrais &etat);

// An amount typed: a number of at most two decimals (comma or full stop).
bool LitMontantAssistant(const QString &texte, Currency &montant);

// The refusal of a page: the control to flash and focus, the warning (either
// may be empty); nothing refused when both are.
struct TRefusPage
{
    QString Champ;
    QString Message;
    bool Accepte() const { return Champ.isEmpty() && Message.isEmpty(); }
};
// wpInfosPrelim: label, amount (unless a catalogue), fee date in the year.
TRefusPage VerifieInfos(const TEtatAssistantFrais &etat);
TRefusPage VerifieCompose(const TEtatAssistantFrais &etat);
// wmEtalement: every warning due, in order (empty when accepted).
QStringList VerifieEtalement(const TEtatAssistantFrais &etat);
int BorneVersements(int n);
// A component typed on the composed page; false with the amount refused.
bool AjouteComposant(TEtatAssistantFrais &etat, const QString &libelle, const QString &montant,
                     int typeCompta);
void RetireComposant(TEtatAssistantFrais &etat, int index);
Currency TotalComposants(const TEtatAssistantFrais &etat);

// Mode 0: the fees the pupil may be attached to, by label.
QList<TFrais *> FraisExistants(TEcole &ecole, const TEleve *eleve);

// The pupils' tree: the year's classes in order, each with its pupils, the
// pupils who left only when asked; classes left empty are dropped.
struct TClasseArbre
{
    TClasse *Classe = nullptr;
    QList<TEleve *> Eleves;
};
QList<TClasseArbre> ArbreElevesAssistant(TEcole &ecole, bool avecSortis);
QString NomEleveAssistant(const TEleve &eleve);
// "1 élève", "3 élèves", "0 élève".
QString TexteNombreEleves(int n);
// A class's count column: empty for 0.
QString TexteNombreClasse(int n);
// The pupils charged with the fee, rows to refund left out.
QList<int> ElevesAttribuesFrais(TEcole &ecole, const TFrais *frais);

// The end page's lines. `classesCochees` are the ticked class nodes of the
// class view (none in the flat view).
QStringList ResumeAssistant(const TEtatAssistantFrais &etat, const QList<TClasseArbre> &arbre,
                            const QSet<const TClasse *> &classesCochees, bool vueClasses);

// Terminer: everything in one transaction. Answers the fee written; on a
// failure nothing is written, the collections are as before and the error
// goes on (false answered when a save refused with its own message).
struct TResultatAssistant
{
    bool Ok = false;
    TFrais *Frais = nullptr;
};
TResultatAssistant SaveAll(TEtatAssistantFrais &etat);
