#pragma once

// The individual fee account without its window: the rights and selection
// checks of its commands, the states of its menus, the selection rules the
// operations share, the fee detail lines and the document lists.

#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TEleve;
class TFrais;
class TFraisEleve2;
class TFraisItemEleve;
class TPaiementEleve;

extern const QString kCompteChoisirEleve;
extern const QString kCompteChoisirFrais;
extern const QString kCompteAucunPaiement;
extern const QString kCompteChoisirAAnnuler;
extern const QString kCompteChoisirARembourser;
extern const QString kCompteChoisirPointage;
extern const QString kCompteConfirmerPointage;

// The modification right.
bool CompteDroitModification();
// Modification, finance and the fee account's role together: money.
bool CompteDroitsArgent();

enum class TCommandeCompte {
    AjouterFrais,           // PopupButton972, left
    MenuFrais,              // PopupButton972, right
    ModifierFrais,          // miModifierFrais
    SupprimerFrais,         // miSupprimerFrais
    RestaurerFrais,         // Restaurercefrais1
    AjouterAnnulation,      // Ajouteruneannulation1
    SupprimerAnnulation,    // Supprimerlannulation1
    AjouterPaiement,        // PopupButton975, left
    MenuPaiement,           // PopupButton975, right
    ModifierPaiement,       // MenuItem1
    SupprimerPaiement,      // MenuItem2
    TransfererEleve,        // Transfert1
    TransfererModule,       // Transfrerversunautremodule1
    AttribuerAutreFrais,    // Mettrelepaiementunautrefrais1
    DistribuerPaiement,     // Distribuercepaiement1
    AjouterReduction,       // Ajouterunerduction1
    AjouterRemboursement,   // PopupButton971, left
    MenuRemboursement,      // PopupButton971, right
    SupprimerRemboursement, // MenuItem4
    SupprimerPointage,      // btnSuppression
};

// What the account shows selected when a command is given.
struct TSelectionCompte
{
    TEleve *Eleve = nullptr;
    TFrais *Frais = nullptr;            // the selected row carries a fee
    TPaiementEleve *Paiement = nullptr; // the selected row carries a payment
    TFrais *FraisParent = nullptr;      // the fee of the payment's parent row
    bool NodeHasPayment = false;        // the payment-exists test of the row
    bool LignePointage = false;         // a line of lvFrais is selected
};

// The message that refuses the command, rights first, then the checks of
// its row in their order; empty when it may run.
QString RefusCommandeCompte(TCommandeCompte commande, const TSelectionCompte &s);

// The pupil's attribution of a fee: the last FRAIS_ELEVE row in collection
// order; null when none.
TFraisEleve2 *AttributionCompte(TEcole &ecole, int fraisId, int eleveId);
// The refund of a fee: the last refund row of the fee and pupil, in
// collection order, of a kind other than the cancellation.
TPaiementEleve *RemboursementCompte(TEcole &ecole, int fraisId, int eleveId);
// The cancellation of a fee: the last refund row of kind 6.
TPaiementEleve *AnnulationCompte(TEcole &ecole, int fraisId, int eleveId);

// The menu entries whose state follows the selected row.
struct TEtatMenusCompte
{
    bool ModifierFrais = true;
    bool RestaurerFrais = false;
    bool AjouterAnnulation = false;
    bool SupprimerAnnulation = false;
};
// On a change of the selected row; "Modifier le frais" keeps its state when
// no fee is selected.
TEtatMenusCompte EtatMenusCompte(TEcole &ecole, const TSelectionCompte &s, const TEtatMenusCompte &avant);

// One line of the fee-item detail: the check-in date or the quantity and
// item, the teacher or the user who encoded it, the row.
struct TLignePointage
{
    QString Libelle;
    QString Intervenant;
    TFraisItemEleve *Ligne = nullptr;
};
QList<TLignePointage> LignesPointage(TEcole &ecole, const TFrais &frais, int eleveId);

// A fee of several years: one line per year set, ("Année 2024 - 2025",
// "100€").
QList<QPair<QString, QString>> LignesEtalement(const TFrais &frais);

// The documents' selections for a period, both bounds included, by day.
using TListeFraisCompte = QList<QPair<QString, TFrais *>>;
using TListePaiementsCompte = QList<QPair<QString, TPaiementEleve *>>;
void ListFeesInPeriod(TEcole &ecole, int eleveId, TListeFraisCompte &list, bool mandatory, TDateTime debut,
                      TDateTime fin);
void ListRefundsInPeriod(TEcole &ecole, int eleveId, TListePaiementsCompte &list, TDateTime debut,
                         TDateTime fin);
void ListUnallocatedInPeriod(TEcole &ecole, int eleveId, TListePaiementsCompte &list, TDateTime debut,
                             TDateTime fin);
