#pragma once

// Refunding a fee to all its pupils at once, the shares of each refund
// between the persons who paid it, the list of the pupils to refund and
// the bank's refund batch file.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TEcole;
class TExtraits;
class TFrais;

// The choice of the "Remboursement groupé" dialog.
struct TChoixRemboursementGroupe
{
    bool Retenue = false; // keep Montant on each pupil's payments
    Currency Montant;
};

// Refunds every pupil of the fee (its rows, whatever their flags, once per
// pupil of the year): the whole net paid (a refund and a cancellation of
// the same amount), or what he paid above the withheld amount (one refund).
// His row is marked refunded. Payments and rows land in one transaction,
// under the money lock; on failure nothing is written, the collections are
// as they were and the error is raised. A pupil whose movements of the fee
// or whose row are stored otherwise than the collections hold them (another
// workstation wrote meanwhile) is passed over, counted in `passes`. Answers
// the number of pupils refunded; a second run refunds nobody.
// `progression` hears of each pupil of the fee in turn: his name (empty for
// a pupil of another year), his position from 1 and the number of pupils.
using TProgressionRemboursement = std::function<void(const QString &eleve, int position, int total)>;
int GroupRefund(TEcole &ecole, TFrais &frais, const TChoixRemboursementGroupe &choix, int *passes = nullptr,
                const TProgressionRemboursement &progression = {});
// "… élève(s) n'ont pas été remboursés ici …": the pupils passed over.
QString MessageRemboursementsPasses(int eleves);

// One person who paid, from the bank statement lines his payments point to.
struct TPayeurRemboursement
{
    QString Nom;    // DONNEUR_ORDRE as stored
    QString Compte; // NUM_CPT_DONNEUR as stored
    TDateTime Date; // of the line that named him
    Currency Paye;  // the pupil's payments of the fee through his lines
    Currency Part;  // his share of the refund
};

// The refund of one pupil shared between who paid it. The shares weigh
// what the pupil's own payments of the fee brought through each payer's
// lines, his cash payments (a line of another year counting as cash) and
// the transfers he received; they are rounded to the cent and sum exactly
// to the refund (largest remainders).
struct TPartsRemboursement
{
    bool Participe = false; // he has a refund of the fee
    Currency Refund;        // R: his latest refund, positive
    Currency Liquide;       // C: cash (and lines of other years)
    Currency Transfert;     // X: transfers received
    QList<TPayeurRemboursement> Payeurs;
    Currency PartLiquide, PartTransfert;
};
TPartsRemboursement FeeRefundSplit(TEcole &ecole, const TExtraits &extraits, const TFrais &frais,
                                   int eleveId);

// "Liste des élèves à rembourser" (template DocRemboursement): one node a
// payer, then the cash and transfer shares; a pupil without payer on one
// node with his refund. Sorted on the pupils' names.
TDocumentCompte ConstruitListeRemboursement(TEcole &ecole, const TExtraits &extraits, const TFrais &frais,
                                            const QString &nomEcole, TDateTime maintenant);

extern const QString kEnteteFichierRemboursement;
extern const QString kAvertissementFichierRemboursement;

// The batch file's text: the header, one record per payer's share above
// zero (each pupil once, in the order of the fee's rows), the header again.
QString TexteFichierRemboursement(TEcole &ecole, const TExtraits &extraits, const TFrais &frais,
                                  const QString &compteEcole);
// The text in Windows-1252 (a character it lacks becomes "?").
QByteArray OctetsFichierRemboursement(const QString &texte);
// Needs the change right and the fee account role. False, with the French
// reason in `erreur`, when the file could not be written (an older file
// stays as it was).
bool WriteRefundFile(TEcole &ecole, const TExtraits &extraits, const TFrais &frais, const QString &chemin,
                     QString &erreur);
