#pragma once

// What the ordering terminal lets a person choose: the days offered, the
// deadlines, the places, the weekdays a type is served, the balance floor,
// the extras' maximum and the supplement slots. Plain inputs in, a verdict
// out: the controller reads the database once per identification and the
// window only shows what comes back. Nothing here writes.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "meals/Class_RepasEleves.h" // TSupplementsRepas

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TConges;
class TEleve;
class TPersonnel;
class TTypeRepas;
class TTypesRepas;

// The refusals the rules give, shown on the message panel.
extern const QString kMessageSoldeInsuffisant;     // "Solde insuffisant"
extern const QString kMessageMaxExtra;             // "Nombre maximum d'extra par jour atteint"
extern const QString kMessageAucunExtra;           // "Aucun extra sélectionné"
extern const QString kMessageAucunRepasDisponible; // the main menu's title when nothing is offered
extern const QString kMessageChoixDepasse;         // a day no longer open when confirming

// The school's settings the rules read, taken once per identification.
struct TReglesTerminal
{
    bool Mercredi = false;                 // REPA_MERCR: Wednesday opens
    TDateTime HeureLimite;                 // REPA_HEURE (its time of day)
    TDateTime HeureLimiteFondamental;      // REPA_HEURF
    bool DelaiVeille = false;              // RESERV_H24: the deadline closes tomorrow too
    bool Report = false;                   // REPOR_REPA: orders start the week after next
    int PlacesParService = 0;              // NBR_RESERV; 0: not counted
    bool TarifParCategorie = false;        // FLG_TARIF
    Currency SoldeMinimum;                 // REPA_LIMIT, may be negative
    bool ChoixRestaurantPersonnel = false; // CH_PER_RES
    int MaxExtras = 0;                     // MAX_EXTRA; 0: no maximum
    bool GardeSolde = false;               // the terminal's ActiveDesactivationRepasSelonSolde
};
// From GlobalParams, with the terminal's own guard setting.
TReglesTerminal ReglesDepuisParametres(bool gardeSolde);

// The person in front of the terminal as the rules see him.
struct TPersonneTerminal
{
    bool Personnel = false;
    int Id = 0;     // ELEVE_ID or PERSONNEL_ID
    Currency Solde; // the meal balance
    // A pupil.
    bool Interne = false;     // study regime "I"
    bool Organisme = false;   // an outside body pays
    bool Fondamental = false; // class teaching type 10 or 11
    int CategorieEleve = 0;   // 1 to 3
    int NumeroService = 0;    // the class's meal service
    // A staff member.
    int TypeTarif = 0;            // 1 or 2
    bool Gratuit = false;         // FLG_REPAS_GRATUIT
    bool Facture = false;         // FLG_FACTURER
    int PreferenceRestaurant = 0; // PREFERENCE_RESTO_ID; 99: ask at each order
    // The no-charge mark of the identification (SansFrais).
    bool SansFrais = false;
};
// Read once at identification (balance, organisation, category, class).
TPersonneTerminal PersonneTerminalEleve(TEleve &eleve, bool interne);
TPersonneTerminal PersonneTerminalPersonnel(TPersonnel &personnel);

// No charge: a pupil paid for by an outside body, a boarder whose level
// the school does not charge (R_IF_PAYAN, R_IS_PAYAN), a staff member with
// free or billed meals.
bool SansFrais(const TPersonneTerminal &p, bool payantFondamental, bool payantAutres);
// The balance floor does not watch this person's sandwiches and meals.
bool HorsGardeSolde(const TPersonneTerminal &p);

// 0 with FLG_TARIF off; a pupil's category 1 to 3; a staff member 4 for
// TYPE_TARIF 1, 6 for 2, else 0.
int TariffCategory(const TPersonneTerminal &p, bool tarifParCategorie);
// The type's price in that category (MONTANT for 0).
Currency PrixCategorie(const TTypeRepas &type, int categorie);

// Offered to the person's kind: a boarder FLG_INTERNE; another pupil
// FLG_EXTERNE, or FLG_FACTURER when an outside body pays; staff
// FLG_PERSONNEL.
bool IsTypeForPerson(const TTypeRepas &type, const TPersonneTerminal &p);
// Served where the person eats: the terminal's restaurant (0: any), or with
// CH_PER_RES a staff member's preference, or his choice of the moment when
// the preference is 99 (choice 0: any).
bool IsTypeForRestaurant(const TTypeRepas &type, const TPersonneTerminal &p, const TReglesTerminal &r,
                         int restaurantTerminal, int choixRestaurant);
// Reservable, not obsolete, for the person, his restaurant and his group.
bool IsTypeOffered(const TTypeRepas &type, const TPersonneTerminal &p, const TReglesTerminal &r,
                   int restaurantTerminal, int choixRestaurant);

// The main menu's offer.
struct TOffreMenu
{
    bool Sandwich = false;
    bool Repas = false;
    QString LibelleRepas;  // "Réserver un plat" or "Réserver " + the one meal's label
    bool Commandes = true; // "Voir mes commandes" enabled
    QString Titre;         // empty, or kMessageAucunRepasDisponible
};
TOffreMenu ShowMenuChoices(const TTypesRepas &types, const TPersonneTerminal &p, const TReglesTerminal &r,
                           int restaurantTerminal, int choixRestaurant);
// The same over the catalogue in its table order.
TOffreMenu ShowMenuChoices(const QList<const TTypeRepas *> &types, const TPersonneTerminal &p,
                           const TReglesTerminal &r, int restaurantTerminal, int choixRestaurant);

// The days a choice page offers from the server's date: tomorrow under
// RESERV_H24, else the Monday of the week after next under REPOR_REPA, else
// today; four opening days, five when Wednesday opens.
QList<TDateTime> JoursCommande(const TReglesTerminal &r, TDateTime serveur, const TConges *conges);

// Past the deadline: the day is today, or tomorrow under RESERV_H24, and
// now's time of day is later than REPA_HEURE (REPA_HEURF for a pupil of the
// fundamental level; staff always REPA_HEURE). A time of 0:00 is not set:
// no deadline.
bool DelaiDepasse(const TPersonneTerminal &p, const TReglesTerminal &r, TDateTime jour, TDateTime maintenant);

enum class TPageChoix { Sandwich, Repas, Extras };
// RefreshDateButtons for one day button: closed by a sandwich or meal
// already reserved that day (not on the extras page) or by the deadline.
bool RefreshDateButtons(const TPersonneTerminal &p, const TReglesTerminal &r, TPageChoix page, TDateTime jour,
                        bool dejaReserve, TDateTime maintenant);

// ShowPlacesLeft for one day button, pupils only with NBR_RESERV set.
struct TPlacesJour
{
    bool Comptees = false; // false: caption and state untouched
    bool Ferme = false;    // no place left (none, or fewer than none)
    QString Legende;       // "lundi 13 janv.\r\n3 places"
};
TPlacesJour ShowPlacesLeft(const TPersonneTerminal &p, const TReglesTerminal &r, TDateTime jour,
                           int placesRestantes);

// CheckDayAvailability: the first pressed type not served on one of the
// pressed days (JOUR_EXCLUSIF to JOUR_EXCLUSIF_4) gives the message
// LIBELLE + " n'est pas disponible pour ce jour.\r\n\r\nVeuillez choisir une
// autre date."; empty when all are served. The caller releases the button
// just pressed.
QString CheckDayAvailability(const QList<const TTypeRepas *> &types, const QList<TDateTime> &jours);

// The one balance test: what the chosen items cost against REPA_LIMIT.
// Sandwiches and meals count unless the person is no charge; extras count
// always. Equality passes.
struct TChoixTerminal
{
    const TTypeRepas *Type = nullptr;
    TSupplementsRepas Supplements{}; // a sandwich's supplements
    int Jours = 1;                   // the days it is ordered for
};
Currency CoutChoix(const QList<TChoixTerminal> &choix, int categorie);
bool SoldeAccepte(const TPersonneTerminal &p, const TReglesTerminal &r, Currency coutPrincipal,
                  Currency coutExtras = Currency());

// ApplyBalanceGuard on the meals page: with the pressed types' category
// prices P and d pressed days (at least 1 for the types), a released type of
// price x is closed when balance − (P + x) × d falls below the floor; with
// a day pressed, the released days are closed when balance − P × (d + 1)
// does. Nothing closed when the guard is off, the person is outside it or
// is no charge (SoldeAccepte).
struct TBoutonType
{
    const TTypeRepas *Type = nullptr;
    bool Enfonce = false;
};
struct TGardeSolde
{
    QSet<int> TypesFermes; // REPAS_TYPE_ID of the closed released types
    bool JoursLibresFermes = false;
};
TGardeSolde ApplyBalanceGuard(const TPersonneTerminal &p, const TReglesTerminal &r, int categorie,
                              const QList<TBoutonType> &types, int joursEnfonces);

// A day's extras never exceed MAX_EXTRA: the units chosen plus those the
// person already has on the fullest pressed day (or today) must stay below
// it for one more unit.
bool ExtraAccepte(const TReglesTerminal &r, int unitesChoisies, int dejaReservesDuJour);

// The extras summary: one line per type in first-press order, count × days
// + "x " + LIBELLE; refused (kMessageSoldeInsuffisant) when the balance less
// days × the sum falls below the floor.
struct TResumeExtras
{
    bool Refuse = false;
    QStringList Lignes;
    Currency Total; // days × the sum: the order's extras total
    Currency Reste; // the balance after it
};
TResumeExtras ShowExtrasSummary(const QList<const TTypeRepas *> &choisis, int jours, int categorie,
                                const TPersonneTerminal &p, const TReglesTerminal &r);
// "%n ": grouped digits, two decimals, a trailing blank ("1 234,50 ").
QString MontantResume(Currency montant);

// A sandwich button's caption: LIBELLE, then CR LF, the price in its
// shortest form and " €" (2.50 gives "2,5 €") unless prices are hidden.
QString ShowMealPrices(const TTypeRepas &type, int categorie, bool prixCaches, bool tarifParCategorie);

// The ten supplement slots of a sandwich order.
void ClearSupplementSlots(TSupplementsRepas &slots);
// Into the first empty slot; false when all ten are taken.
bool AddSupplementSlot(TSupplementsRepas &slots, TTypeRepas *type);
bool IsSupplementSelected(const TSupplementsRepas &slots, const TTypeRepas *type);
// The pressed sandwich-page buttons, in page order, to slots: kind 1 to 5
// in turn, each type once, the first ten kept.
TSupplementsRepas CollectSupplements(const QList<TTypeRepas *> &enfonces);

// The order count: the distinct days among `jours` (the next opening days)
// on which the person has a reservation.
int CompteJoursCommandes(const QList<TDateTime> &datesReservees, const QList<TDateTime> &jours);
// The days the count looks at: four opening days (five when Wednesday
// opens) from today, or for a pupil under REPOR_REPA from the Monday of the
// week after next.
QList<TDateTime> JoursCompteCommandes(const TPersonneTerminal &p, const TReglesTerminal &r,
                                      TDateTime aujourdhui, const TConges *conges);
// "Vous n'avez commandé aucun repas", "Vous avez 1 repas commandé.",
// "Vous avez N repas commandés.".
QString PhraseNombreCommandes(int nombre);
