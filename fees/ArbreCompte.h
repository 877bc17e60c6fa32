#pragma once

// The rows of a pupil's fee account (tvFrais) and its totals (tvTotaux), as
// data a window renders: built whole, or patched row by row after a change.

#include "core/base/Currency.h"
#include "fees/SoldesFrais.h"

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TEleve;
class TFrais;
class TPaiementEleve;

// Where an account is read from: the year's collections and the pupil (0:
// none).
struct TAccountSource
{
    TCollectionsFrais C;
    int Pupil = 0;

    static TAccountSource Of(TEcole &ecole, const TEleve *pupil);
};

enum class TAccountRowKind { Fee, Payment, BasePrice, OtherPayments, Blank };
enum class TAccountRowColour { Normal, Red, Silver };

// One row of tvFrais: its six cells, its font colour and state image, and the
// object it carries (a fee row its fee, a payment row its payment).
struct TAccountRow
{
    TAccountRowKind Kind = TAccountRowKind::Blank;
    QString Label;
    QString Due;
    QString Paid;
    QString Balance;
    QString Remarque;
    double Tri = 0; // the payment date as a number; 0: empty cell
    TAccountRowColour Colour = TAccountRowColour::Normal;
    int StateImage = -1; // the 16-pixel image list's index, -1 none
    TFrais *Fee = nullptr;
    TPaiementEleve *Payment = nullptr;
    QList<TAccountRow> Children;

    QString TriText() const;
    bool operator==(const TAccountRow &) const = default;
};

// The captions 1-3 of tvTotaux; the balance is red when negative, else green.
struct TAccountTotals
{
    QString Due;
    QString Paid;
    QString Balance;
    bool BalanceNegative = false;

    bool operator==(const TAccountTotals &) const = default;
};

struct TAccountView
{
    QList<TAccountRow> Rows; // top level, blank rows included
    TAccountTotals Totals;
    QList<QPair<QString, TFrais *>> ShownFees; // every fee given a row, in that order
    QString OtherPaymentsLabel;
    bool SortedByTri = false; // the descending sort on "Tri" is active
};

constexpr int kAccountBlankRows = 31;
constexpr int kImageFraisCloture = 5;
constexpr int kImageFraisOuvert = 18;

// "Paiements" in provision mode, else "Autres paiements".
QString OtherPaymentsLabel(bool provision);

// The whole account, sorted by label, then the other-payments row and the
// blank rows; only the blank rows without a pupil.
TAccountView BuildAccountRows(const TAccountSource &src, const QString &otherPaymentsLabel);

// The descending sort on "Tri" (newest payment first under each row), kept
// active: the patches keep it. Stable, so top-level rows keep their order.
void SortAccountByTri(TAccountView &view);

// Patches after one change. Each refills the rows the change touches with the
// rules of the rebuild, so the rows then hold what a rebuild would show
// (blank rows and the order of top-level rows aside), and the totals again.
// They answer the row to make visible (valid until the view changes next),
// null when the change gave none.
TAccountRow *PatchNewPayment(TAccountView &view, const TAccountSource &src, TPaiementEleve *last);
TAccountRow *PatchChangedPayment(TAccountView &view, const TAccountSource &src, TPaiementEleve *last);
TAccountRow *PatchNewFee(TAccountView &view, const TAccountSource &src, TFrais *fee);
TAccountRow *PatchChangedFee(TAccountView &view, const TAccountSource &src, TFrais *fee);

// The payment-exists test: a payment row, or a fee row with a payment child
// that is no refund; false without a row.
bool NodeHasPayment(const TAccountRow *row);

// "Montant du" of a fee row for what the pupil paid on it, in school year
// `year`; empty when a spread fee asks nothing that year.
QString DueOfFeeRow(const TFrais &fee, Currency paid, int year, const TAllFrais &fees);
