#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "kiosks/PrixBorne.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class TDatabase;
class TCacheBorne;
class TConnexionBorne;
class TJournalBorne;
struct KioskSettings;

// The guards of an order at the meal kiosk: whether the person already
// ordered today, whether the balance stays above the floor, and which meal
// buttons the person can still afford. Pure over plain inputs; the only
// reads are the person's meals of the day, one bound query (or the day's
// movement file offline).

// What the rule answers; the values are the kiosk's own (0, 1, 2).
enum class TResultatRegle {
    Autorisee = 0,        // the order may be recorded
    DejaCommande = 1,     // "Cette personne a déjà commandé !"
    SoldeInsuffisant = 2, // "Le solde est insuffisant !"
};

// The four order options (1 to 3; any other value lets the person order
// without a test), by category of person. Online they are the school's
// BORNE_EXTE, BORNE_INTE, BORNE_FACT, BORNE_PERS; offline the settings
// file's; a kiosk that goes offline keeps what it read at start.
struct TOptionsCommande
{
    int Externe = 1;
    int Interne = 1;
    int Facturer = 1;
    int Personnel = 1;
};
TOptionsCommande OptionsCommande(const KioskSettings &settings);

// The prices of the kiosk's meal types by identifier; an identifier that is
// not there costs 0 everywhere.
class TTarifsBorne
{
public:
    void Set(int typeId, const TTarifsTypeBorne &tarifs) { m_types.insert(typeId, tarifs); }
    const TTarifsTypeBorne *Find(int typeId) const;
    int Count() const { return int(m_types.size()); }

private:
    QHash<int, TTarifsTypeBorne> m_types;
};
// From the cache's meal-type table (the first row of an identifier wins).
TTarifsBorne TarifsDepuisCache(const TCacheBorne &cache);

// The meal types of the person's rows dated today; the two already-ordered
// tests read it.
struct TRepasDuJour
{
    QSet<int> Types;
    int Lignes = 0; // rows (or movement lines) of the person that day
    bool Any() const { return Lignes > 0; }
    bool HasType(int typeId) const { return Types.contains(typeId); }
};

// Online: one query on REPAS_ELEVE by ELEVE_ID (or PERSONNEL_ID) and day, on
// the program's database unless `db` is given. Raises the database's error.
TRepasDuJour LitRepasDuJour(const TEleveCds *eleve, const TPersonnelCds *personnel, TDateTime jour,
                            TDatabase *db = nullptr);
// Offline: the lines of the day's movement file whose first field is the
// person's matricule, exactly. A file that cannot be read counts as no line;
// `erreur` then says why.
TRepasDuJour LitRepasDuJourJournal(const TJournalBorne &journal, const QString &matricule, TDateTime jour,
                                   QString &erreur);
// Online through the connection: a database error switches the kiosk offline
// and the same day is read from the movement file.
TRepasDuJour LitRepasDuJour(TConnexionBorne &connexion, const TJournalBorne &journal, const TEleveCds *eleve,
                            const TPersonnelCds *personnel, TDateTime jour, QString &erreur);

// The person's meals of today, read once at the first question.
class TCommandesDuJour
{
public:
    using TLecteur = std::function<TRepasDuJour()>;
    explicit TCommandesDuJour(TLecteur lecteur) : m_lecteur(std::move(lecteur)) {}
    // Already known (tests, the reception page).
    explicit TCommandesDuJour(const TRepasDuJour &repas) : m_repas(repas) {}

    bool HasOrderedToday();
    bool HasOrderedTypeToday(int typeId);
    bool Lu() const { return m_repas.has_value(); }

private:
    const TRepasDuJour &Repas();
    TLecteur m_lecteur;
    std::optional<TRepasDuJour> m_repas;
};

// What the rule looks at.
struct TEntreeRegle
{
    TAcheteurBorne Acheteur; // no person: a counter sale, always allowed
    TPricingFlags Flags;
    TOptionsCommande Options;
    Currency Limite; // REPA_LIMIT: the balance left may not fall below it
    bool FlgTarif = false;
    QList<int> Panier; // the basket's meal types, in order
};

struct TVerdictRegle
{
    TResultatRegle Resultat = TResultatRegle::Autorisee;
    // The person's option less one (0 to 2), none when no option branch was
    // entered: the caller keeps its previous OrderOptionState then.
    std::optional<int> OrderOptionState;
};

// The person's balance in fixed point (a staff balance is kept as a double).
Currency SoldePersonne(const TAcheteurBorne &acheteur);
// Sum of the kiosk price of every basket entry.
Currency GetBasketTotal(const QList<int> &panier, const TTarifsBorne &tarifs, const TAcheteurBorne &acheteur,
                        const TPricingFlags &flags, bool flgTarif);
// Staff, external, internal (the billed option when the internal one is out
// of range and the pupil is billed), billed pupil; the tests of today are
// asked only when the option needs them.
TVerdictRegle CheckOrderRule(const TEntreeRegle &entree, const TTarifsBorne &tarifs,
                             TCommandesDuJour &commandes);
// The OrderOptionState that CheckOrderRule would set, without testing.
std::optional<int> SetOrderOptionState(const TAcheteurBorne &acheteur, const TOptionsCommande &options);

// The price the affordability and the offline replay use: MONTANT, or under
// FLG_TARIF internal TARIF_2 (internal wins over billed), billed TARIF_3,
// external TARIF_1, staff TARIF_4; no person or no type: 0.
Currency GetTariffPrice(const TTarifsTypeBorne *type, const TAcheteurBorne &acheteur, bool flgTarif);

// A meal button of the choice page as the balance logic sees it.
struct TBoutonRepas
{
    int TypeId = 0; // the button's Tag
    bool Down = false;
    bool Actif = false;
    bool Enabled = true;
};

struct TEntreeAbordable
{
    TAcheteurBorne Acheteur;
    TPricingFlags Flags;
    Currency Limite;
    bool FlgTarif = false;
    int OrderOptionState = 0; // 2: a type ordered today stays out
};

// The balance less the tariff price of every pressed and active button.
Currency GetRemainingBalance(const QList<TBoutonRepas> &boutons, const TTarifsBorne &tarifs,
                             const TEntreeAbordable &entree);
bool NoMealAvailable(const QList<TBoutonRepas> &boutons);

// The validate button after a press; Touche false: leave it as it is.
struct TEtatValider
{
    bool Touche = false;
    bool Actif = false; // enabled and active alike
};
// After a press on boutons[presse] (-1: none): the other released buttons
// are enabled when their tariff price keeps the balance at or above the
// floor (and, under option 3, their type was not taken today), else
// released and disabled. Nothing when the meals are not charged.
TEtatValider UpdateAffordableMeals(QList<TBoutonRepas> &boutons, int presse, const TTarifsBorne &tarifs,
                                   const TEntreeAbordable &entree, TCommandesDuJour &commandes);

// Total of the pressed and active buttons at the kiosk price; meals and
// sandwiches left out when they are not charged.
Currency GetSelectionTotal(const QList<TBoutonRepas> &boutons, const TTarifsBorne &tarifs,
                           const TAcheteurBorne &acheteur, const TPricingFlags &flags, bool flgTarif);

// The balance label's colour step by level.
enum class TNiveauSolde {
    Normal, // above REPA_ALERT: white
    Alerte, // above the floor, not above the alert: white and the background in turn
    Bas,    // at or below the floor: red and white in turn
};
TNiveauSolde NiveauSolde(Currency solde, Currency limite, Currency alerte);
// The amount of the balance label ("1.234,50 euros"): "euros", "euro",
// "Euro", "s", blanks and thousands points removed; false for an empty or
// foreign text.
bool LitSoldeAffiche(const QString &texte, Currency &solde);
