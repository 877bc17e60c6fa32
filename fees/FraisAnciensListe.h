#pragma once

// Charging and uncharging the entries of the legacy fee list: the pupils'
// FRAIS_ELEVE_OLD rows follow the entry's target (the whole school, years of
// study, classes).

#include "core/base/Currency.h"

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TFraisAncien;

// What the editing panel holds when the user saves.
struct TSaisieFraisAncien
{
    QString Libelle;
    Currency Montant;
    int TypeFrais = 0; // kListeFraisEcole, kListeFraisAnnee, kListeFraisClasse
    bool Recurent = false;
    QList<int> Annees;                      // ticked years of study, 1 to 7
    QList<QPair<QString, QString>> Classes; // ticked classes: code, sub-class
};

// Saves the entry (a new one when `frais` is null) with its attributions,
// charges the pupils newly concerned and uncharges those no longer
// concerned, all in one transaction; returns the entry. Pupils who left the
// school are never touched. On failure nothing is written, the entry and its
// attributions are as they were (a new entry leaves the list) and the error
// goes on as EDistributor.
TFraisAncien *SaveLegacyFee(TEcole &ecole, TFraisAncien *frais, const TSaisieFraisAncien &saisie);

// Uncharges the entry's target, then deletes the entry and its attributions,
// in one transaction; on failure all stays as it was.
void DeleteLegacyFee(TEcole &ecole, TFraisAncien *frais);

// The grid's "Concerne": "école", or the number of the target's attributions
// and the singular or plural label ("1 classe", "2 années").
QString ConcerneFraisAncien(const TFraisAncien &frais);
