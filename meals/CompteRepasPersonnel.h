#pragma once

// A staff member's meal account without its window: the staff cost rule,
// the quantity of meals entered at once, the meal and money steps with the
// refusals of a past year, and the receipt's data. The tree, the detail and
// the entry checks are the pupil account's (meals/CompteRepas,
// meals/SaisieRepas), run on the staff member.

#include "core/base/Currency.h"
#include "meals/ArgentRepas.h"
#include "meals/SaisieRepas.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TPersonnel;
class TRepasEleve;
class TRepasPaiement;
class TTypeRepas;

extern const QString kRepasPersonnelAnneePasseeRefus; // "Impossible de modifier dans une année antérieure."
extern const QString kRepasPersonnelQuantiteRefus;    // "Veuillez indiquer une quantité entre 1 et 50."
extern const QString kRepasPersonnelChoisirRefus;     // "Veuillez sélectionner un membre du personnel."

constexpr int kQuantiteRepasPersonnelMax = 50;

// COUT of a staff meal: with tariffs by category off, 0 for a member whose
// meals are free and the base price otherwise; on, a free member's meals
// and sandwiches cost 0, everything else his category's price (TARIF_6 for
// TYPE_TARIF 2, TARIF_4 for any other value).
Currency CoutRepasPersonnel(const TPersonnel &personnel, const TTypeRepas *type,
                            const TSupplementsRepas &supplements);
// FLG_FACTURER of a row: set for a member billed, else the row's own.
bool FacturerRepasPersonnel(const TPersonnel &personnel, bool actuel);

// The quantity field: empty counts as 1; digits only, 1 to 50. Empty when
// accepted (`quantite` then receives it), else the refusal.
QString ControleQuantiteRepasPersonnel(const QString &texte, int *quantite = nullptr);

// The staff member's account: Ecole, Personnel and Repas (his
// TRepasElevesReduit) set, Eleve null, no platform.
TCompteSaisieRepas CompteSaisieRepasPersonnel(TEcole *ecole, TPersonnel *personnel, TRepasEleves *repas);

// "Sauvegarder"'s checks: the past year, then the pupil account's (type,
// reservation in the past, duplicate confirmed). False when refused; the
// user has been told.
bool VerifieSaisieRepasPersonnel(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie);

// `quantite` rows (checks made), each with its own order and ticket
// number, saved in one transaction; the year's collection given them when
// loaded; the late-reservation warning. Nothing written on a failure (the
// user told): the list is empty.
QList<TRepasEleve *> AjouteRepasPersonnelSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                                               int quantite);
// The meal rewritten (checks made): a failure gives the row back its
// values, is shown, and leaves Repas null.
TRepasSaisi ModifieRepasPersonnelSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                                       TRepasEleve *repas);
// After confirmation, logged (teacher 0) and deleted in one transaction.
bool SupprimeRepasPersonnelSaisi(const TCompteSaisieRepas &compte, TRepasEleve *repas);

// The money: each refuses a past year, then writes through the meal
// account's money steps (rights, amount above 0 with two decimals, one
// transaction). The refusal is returned (nothing written); a failed save
// raises, the lists as before. The created movement goes to `cree`.
QString CreePaiementRepasPersonnel(TEcole &ecole, const TPersonnel &personnel, const TSaisieArgentRepas &saisie,
                                   TRepasPaiement **cree = nullptr);
QString ModifiePaiementRepasPersonnel(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie);
// A carried-over payment stays: "Ce paiement fait partie du transfert de solde".
QString SupprimePaiementRepasPersonnel(TEcole &ecole, TRepasPaiement *paiement);
QString CreeRemboursementRepasPersonnel(TEcole &ecole, const TPersonnel &personnel,
                                        const TSaisieArgentRepas &saisie, TRepasPaiement **cree = nullptr);
QString ModifieRemboursementRepasPersonnel(TEcole &ecole, TRepasPaiement &remboursement,
                                           const TSaisieArgentRepas &saisie);
QString SupprimeRemboursementRepasPersonnel(TEcole &ecole, TRepasPaiement *remboursement);

// "d'" + the function when its trimmed text begins with A, E, H, I, O, U
// or Y (either case), else "de " + the function.
QString FonctionRecuPersonnel(const QString &fonction);

// The receipt "Reçu" of a payment: one node (NOM, a blank, PRENOM) and the
// report's lines "name=value".
struct TRecuRepasPersonnel
{
    QString Noeud;
    QStringList Variables;
    QString Variable(const QString &nom) const;
};
// The user is read by his code (bound).
TRecuRepasPersonnel DonneesRecuRepasPersonnel(const TPersonnel &personnel, const TRepasPaiement &paiement,
                                              const QString &codeUtilisateur);
