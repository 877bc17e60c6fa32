#pragma once

#include "core/base/Currency.h"

#include <QHash>

class TAllFrais;
class TFraisEleves2;
class TFraisItems;
class TFraisItemsEleves;
class TPaiementsEleves;
class TEcole;

// A pupil's fee account of a school year, composed from the per-fee
// balances: Solde = Paye - Du, the sum of the balances of his fees (rows
// and adaptive items) plus the money he has on no fee of his.
struct TCompteFrais
{
    Currency Du;
    Currency Paye; // movements but cancellations, refunds negative
    Currency Solde;
    Currency SoldeReport; // spread fees still running ask only what was paid
};

// The collections a year's accounts are read from.
struct TCollectionsFrais
{
    const TAllFrais &Fees;
    const TFraisItems &Items;
    const TFraisItemsEleves &ItemRows;
    const TFraisEleves2 &Rows;
    const TPaiementsEleves &Payments;

    static TCollectionsFrais Of(TEcole &ecole);
};

// Every pupil with a fee row, an item row or a movement, in one walk of each
// collection.
QHash<int, TCompteFrais> ComptesFrais(const TCollectionsFrais &c);
// One pupil's (zeros when he has nothing).
TCompteFrais CompteFrais(const TCollectionsFrais &c, int eleveId);
