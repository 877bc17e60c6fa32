#pragma once

#include "core/base/Currency.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/KioskIni.h"
#include "kiosks/PrixBorne.h"
#include "kiosks/cardscan/CacheScan.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The card-scan kiosk's meal rules over plain inputs: the per-person flags,
// the verdict of mode 0, the meal page's buttons, the search pages' paging
// and the balance label. The controller feeds them what it read; nothing
// here reads a table or writes.

// Order options of the settings (Option…Borne).
constexpr int kOptionUnRepas = 1;    // "Un repas unique par jour"
constexpr int kOptionSansLimite = 2; // "Aucune limite"
constexpr int kOptionUnParType = 3;  // "Plusieurs repas mais un seul type par jour"

// What a person is allowed, from the category and the four options.
struct TFlagsPersonne
{
    // Prices as the recording and the replay set them (PrixBorne).
    TPricingFlags Prix;
    // Never refused for the balance and sees no balance: a boarder whose
    // meals are free, a pupil billed to an outside body, a staff member with
    // free meals.
    bool RepasGratuit = false;
    int Option = kOptionUnRepas; // the category's option as set
    bool SansLimite = false;     // option 2 or 3
    bool UnParType = false;      // option 3
    bool MultiChoix = false;     // MultipleRepas, off under option 3
};
// A pupil wins over a staff member found by the same code; none: nothing set.
TFlagsPersonne ComputeFlagsPersonne(const TEleveCds *eleve, const TPersonnelCds *personnel,
                                    const KioskSettings &settings, bool payantFondamental, bool payantAutres);
// The option of the person's category: staff OptionPersonnelBorne; pupil
// OptionFacturerBorne when billed, else OptionInterneBorne for a boarder,
// else OptionExterneBorne.
int OptionCategorie(const TEleveCds *eleve, const TPersonnelCds *personnel, const KioskSettings &settings);

// The verdict of a scan in mode 0 (and of each meal in mode 1).
enum class TVerdictRepas {
    Servi,
    DejaCommande,    // "Cette personne a déjà commandé !"
    SoldeInsuffisant // "Le solde est insuffisant !"
};
// `existeJour`: a meal of the person today; `existeType`: one of this type.
// Balance left = solde − prix, refused below `limite` (equality passes).
TVerdictRepas VerdictRepas(const TFlagsPersonne &flags, bool existeJour, bool existeType, Currency solde,
                           Currency prix, Currency limite);

// One meal button of the meal page or of the type page.
struct TBoutonRepasScan
{
    int TypeId = 0;
    QString Libelle;
    int TypeFamille = 0; // picture "Repas<TypeFamille>.png"
    Currency Prix;       // MONTANT
    bool Down = false;
    bool Actif = false; // drawn pressed-active (colours $00C3590A / $00F8AA72)
    bool Enabled = true;
};

// The meal page's buttons for the person: FLG_RESTO types in table order,
// by the person's list (staff PERSONNEL, boarder INTERNE, billed FACTURER,
// other pupils EXTERNE; a billed boarder gets both lists, so a type may come
// twice). `premierPresse`: multi-choice off, the table's first type pressed.
// Without a person: every FLG_RESTO type (the type page).
QList<TBoutonRepasScan> BoutonsRepas(const QList<TTypeRepasScan> &types, const TEleveCds *eleve,
                                     const TPersonnelCds *personnel, bool premierPresse);
// True when some button is pressed and active.
bool HasBoutonActif(const QList<TBoutonRepasScan> &boutons);
// Buttons whose price leaves less than the floor are released and disabled
// (only when `applique`: a paying pupil or staff member). Each of these
// answers "valider": some button pressed and active.
bool DisableRepasTropChers(QList<TBoutonRepasScan> &boutons, bool applique, Currency solde, Currency limite);
// Types already taken today released and disabled, the others enabled.
bool DisableTypesDejaPris(QList<TBoutonRepasScan> &boutons, const QSet<int> &pris);
// Multi-choice: all released; else the enabled button of `defaut`
// (RepasMultipleDefaut), or the first enabled one. The index pressed, -1.
int PressRepasDefaut(QList<TBoutonRepasScan> &boutons, bool multiChoix, int defaut);
// A touch: radio unless `multiChoix`; the button pressed when enabled,
// released otherwise. Answers whether it is now pressed.
bool ClickBoutonRepas(QList<TBoutonRepasScan> &boutons, int index, bool multiChoix);
// Multi-choice, paying person: what is left after the pressed buttons
// decides which released ones stay enabled; under option 3 the types taken
// today stay disabled. Answers "valider".
bool RecalcRepasDisponibles(QList<TBoutonRepasScan> &boutons, int clicked, Currency soldeAffiche,
                            Currency limite, const QSet<int> &pris);
// The sum of the pressed and active buttons' prices.
Currency TotalSelection(const QList<TBoutonRepasScan> &boutons);
// "-" + caption per chosen meal, then "Total : 0 €" (free) or
// "Total : 12,5 €" (the sum as a plain number); nothing when none.
QStringList ListeRepasSelectionnes(const QStringList &choisis, const QList<TBoutonRepasScan> &boutons,
                                   bool gratuit);

// "1.234,50": the kiosk's amount, thousands points, decimal comma.
QString FormatMontantScan(Currency montant);
// "Nouveau solde : 1.234,50 €"
QString TexteNouveauSolde(Currency montant);

// The balance label's colour step.
enum class TNiveauSoldeScan {
    Normal, // above REPA_ALERT: white
    Alerte, // above the floor, not above the alert: white and the background in turn
    Bas,    // at or below the floor: red and white in turn
};
TNiveauSoldeScan NiveauSoldeScan(Currency solde, Currency limite, Currency alerte);
// The label read back: "euros", "euro", "Euro", "s", blanks, thousands
// points and "€" removed; none for an empty or foreign text.
std::optional<Currency> LitSoldeScan(const QString &texte);

// A search page of photos: 21 a page, pupils 15 pages at most, staff 10.
constexpr int kPhotosParPage = 21;
constexpr int kPagesEleves = 15;
constexpr int kPagesPersonnel = 10;
struct TPageRecherche
{
    int Premier = 0; // index of the first person of the page
    int Nombre = 0;  // frames made on the page
    bool HautVisible = false;
    bool BasVisible = false;
};
// `page` from 1; "haut" and "bas" shown from 20 people, "bas" on a later
// page only when it made 20 frames or more.
TPageRecherche PageRecherche(int total, int page);
// "1ere année", "2e année" ... "7e année".
QString LibelleAnnee(int annee);
