#pragma once

// The accounting recap of the school fees: the money received between two
// dates by payment type, fee by fee and pupil by pupil, the bank lines booked
// to nobody and the period's bank lines booked in another school year; and
// the data of its two printed reports. Reads only.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TExtrait;
class TExtraits;
class TFrais;

// Cash (type 0), bank transfer (1), transfer between modules (4) and their
// total.
struct TTotauxRecap
{
    Currency Liquide;
    Currency Virement;
    Currency Transfert;
    Currency Total;
    void Ajoute(int typePaiement, Currency montant);
    void Ajoute(const TTotauxRecap &autre);
    bool operator==(const TTotauxRecap &) const = default;
};

enum class TSectionRecap {
    Frais,       // a fee paid in the period
    SansFrais,   // "Paiement non lié à un frais" / "Paiement des provisions"
    NonAttribue, // "Mouvement non attribué"
    AutreAnnee,  // "Paiement attribué a une autre année scolaire"
};

struct TLigneRecapComptable
{
    QString Libelle;
    QString Classe; // a pupil's class label
    TTotauxRecap Totaux;
    TEleve *Eleve = nullptr;
    const TExtrait *Extrait = nullptr;
    QList<TLigneRecapComptable> Enfants;
};

struct TSectionRecapLigne
{
    TSectionRecap Genre = TSectionRecap::Frais;
    TFrais *Frais = nullptr;
    TLigneRecapComptable Ligne;
    bool BlancSurRouge = false;
};

struct TRecapComptable
{
    TDateTime Debut, Fin;
    // Fee rows sorted by label, then the special rows that have rows (the
    // other-year row when its sum is not 0).
    QList<TSectionRecapLigne> Sections;
    // The money of the fees paid in the period (payments on no fee
    // included); transfer and total with the two bank sums added.
    TTotauxRecap Totaux;
    Currency NonAttribue; // sum of the bank lines booked to nobody
    Currency AutreAnnee;  // sum of the period's lines booked in another year

    const TSectionRecapLigne *Section(TSectionRecap genre) const;
};

// The recap of the days `debut` to `fin`, both whole, over the year's fees
// and pupils and the bank lines `lignes` (the window's own). Pupils are
// listed under a fee by the rule of its totals: a non-refund payment of the
// year, of a pupil, in cash, by transfer, or a transfer naming another
// module. One query reads the period's payments; the unbooked lines come
// from the year's loaded payments; one query sums the other-year lines.
TRecapComptable CalculeRecapComptable(TEcole &ecole, const TExtraits &lignes, TDateTime debut, TDateTime fin);

// "12,5 €": the shortest number text and the euro sign.
QString MontantRecapComptable(Currency montant);

// The report name of both prints: "Récapitulatif des paiements du <d> au <f>".
QString NomRapportRecapComptable(const TRecapComptable &recap);
// The summary ("Récapitulatif comptable", template "MouvementFrais") and the
// detailed recap ("Récapitulatif comptable détaillé", "MouvementFraisDetaille").
TDocumentCompte DocumentRecapComptable(const TRecapComptable &recap, const QString &anneeScolaire,
                                       TDateTime aujourdhui);
TDocumentCompte DocumentRecapComptableDetaille(const TRecapComptable &recap, const QString &anneeScolaire,
                                               TDateTime aujourdhui);
