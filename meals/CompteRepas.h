#pragma once

#include "core/base/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TEleve;
class TExtraits;
class TPersonnels;
class TRepasEleve;
class TRepasEleves;
class TRepasPaiement;
class TRepasPaiements;
class TTypesRepas;

// A pupil's meal account as the account window shows it: the tree of its
// three sections, the detail of a row and the balances. Nothing here draws;
// the window copies the rows into its controls.

constexpr int kLignesReserveCompteRepas = 31;

enum class TGenreLigneCompteRepas { Vide, Entete, Paiement, Mois, Repas, Remboursement };

struct TLigneCompteRepas
{
    TGenreLigneCompteRepas Genre = TGenreLigneCompteRepas::Vide;
    QString Libelle;
    QString Date;
    QString Montant;
    QString Remarque;
    QString Tri;
    bool Vert = false;
    // A reservation not collected yet carries the reservation mark.
    bool MarqueReservation = false;
    TRepasPaiement *Paiement = nullptr; // payment and refund rows
    TRepasEleve *Repas = nullptr;       // meal rows
    QList<TLigneCompteRepas> Enfants;
};

struct TArbreCompteRepas
{
    // The pool's top-level rows: the section headers where they took a row,
    // blank rows after.
    QList<TLigneCompteRepas> Racines;

    // The top-level row with that title, or null.
    const TLigneCompteRepas *Section(const QString &titre) const;
};

// Section titles.
extern const QString kSectionPaiementsRepas;
extern const QString kSectionCommandesRepas;
extern const QString kSectionRemboursementsRepas;
// Label of a meal whose type the catalogue no longer holds.
extern const QString kTypeRepasInconnu;

// Month codes of the orders section in display order: August to December of
// the school year, January to July, then August and September of the next.
const QList<int> &CodesMoisCompteRepas();
// "Août" ... "Septembre année suivante" for a code; empty for another.
QString LibelleMoisCompteRepas(int code);
// TYPE_PAIEMENT's name; empty for an unknown type.
QString LibelleTypePaiementRepas(int type);

// The whole tree. `paiements` is the year's collection (every pupil),
// `repas` the pupil's meals of the year; `types` names the meals. With
// `personnel`, `personId` is a staff member's PERSONNEL_ID.
TArbreCompteRepas ConstruitArbreCompteRepas(const TRepasPaiements &paiements, const TRepasEleves &repas,
                                            const TTypesRepas *types, int personId, bool personnel = false);

// "Détail du virement" of a payment or refund bound to a bank line.
struct TDetailVirementRepas
{
    bool Visible = false;
    QString DonneurOrdre, CompteDonneur, Communication, DateVirement, Montant, Le, AttribuePar,
        ReferenceVirement;
    bool OrganismeVisible = false;
    bool Organisme = false; // "Oui" chosen
};
// Hidden for a row that is not a movement, for a movement typed by hand and
// for a bank line no longer held.
TDetailVirementRepas DetailVirementRepas(const TRepasPaiement *paiement, const TExtraits *extraits,
                                         bool eleveAvecOrganisme);

// "Détail du repas".
struct TDetailRepasCompte
{
    bool Visible = false;
    QString AjoutePar, EnDateDu, Reservation, RepasConsomme, Restaurant;
    QStringList Supplements; // "Aucun" alone when none
};
// `nomRestaurant` is empty when the school has no restaurant; it gives an
// empty name for an identifier it does not know.
TDetailRepasCompte DetailRepasCompte(const TRepasEleve *repas, const TTypesRepas *types,
                                     const TPersonnels *personnels,
                                     const std::function<QString(int)> &nomRestaurant);

// The balances shown under the tree.
struct TSoldesCompteRepas
{
    Currency Balance;
    bool AvecOrganisme = false; // the organisation's grid is shown
    Currency PartOrganisme;
};
TSoldesCompteRepas SoldesCompteRepas(const TEleve &eleve);

// The organisation flag of a movement, saved at once. On a failed save the
// flag goes back and the error is raised again.
void PoseOrganismePaiementRepas(TRepasPaiements &paiements, TRepasPaiement *paiement, bool organisme);

// Every meal of the collection billed (or not), saved once. On a failed
// save the flags go back and the error is raised again.
void MetTousRepasFacturer(TRepasEleves &repas, bool facturer);

// The text refusing the meal windows to a program older than the meal
// module's version (PARAM V_REPAS); empty when the program may open them.
QString VerifieVersionModuleRepas(const QString &versionProgramme);
