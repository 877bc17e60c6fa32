#pragma once

// Where a payment of the fee account comes from (the bank line, how that line
// was spread over fees, who recorded it), who created and charged a fee, and
// the deletions the account makes itself: a refund, a check-in line.

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TEleve;
class TExtraits;
class TFrais;
class TFraisItemEleve;
class TPaiementEleve;

// panDetailVirement's content. Clear: ClearTransferDetail (no payment, or
// one not booked from a bank line); !Found: the line is not held, nothing
// changes; otherwise the panel is filled and shown.
struct TTransferDetail
{
    bool Clear = true;
    bool Found = false;
    QString Ordre;
    QString Compte;
    QString Communication;
    QString Date;
    QString Montant;
    QString MontantTransfert;
    QString Reference;
    // The line has an author: the audit labels show (panDetailCacher hidden).
    bool HasAuthor = false;
    QString ExtraitAjoutPar;
    QString ExtraitAjoutLe;
    QString AttribuePar;
    QString AttribueLe;
    // Two payments or more from the line: lblDistribution and lstDistribution
    // show, one ("Libellé du frais", "Montant") pair per payment with a fee.
    bool ShowDistribution = false;
    QList<QPair<QString, QString>> Distribution;
};

TTransferDetail TransferDetailOf(TEcole &ecole, const TExtraits &lines, const TPaiementEleve *payment);

// panPaiement: shown for a payment typed by hand that names its author.
struct TPaymentAuthor
{
    bool Show = false;
    QString Par;
    QString Le;
};

TPaymentAuthor PaymentAuthorOf(const TPaiementEleve *payment);

// panDetailFrais for a fee row: who created the fee, who charged it to the
// pupil, and a spread fee's years.
struct TFeeDetail
{
    bool Show = false; // the fee has a creation date
    QString CreePar;
    QString CreeLe;
    bool HasAttribution = false;
    QString EleveAjoutePar;
    QString EleveAjouteLe;
    QList<QPair<QString, QString>> Spread; // ("Année 2024 - 2025", "100€"), spread fees only
};

TFeeDetail FeeDetailOf(TEcole &ecole, int pupil, const TFrais *fee);

// Deletes and saves a pupil's line of an adaptive fee. On failure the line is
// back in its collection as it was, and the error raised.
void DeleteItemLine(TEcole &ecole, TFraisItemEleve *row);

// "Supprimer un remboursement" on the selected fee or payment: checks,
// confirmation, then the refund (and a refund fee with its attribution)
// deleted in one transaction. True when something was deleted (the account
// is to be rebuilt); false when refused or not confirmed. A database error
// raises after the collections got back what they held.
bool DeleteRefund(TEcole &ecole, TEleve *pupil, TFrais *selectedFee, TPaiementEleve *selectedPayment,
                  bool provision);
