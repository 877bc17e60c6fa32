#pragma once

#include "absences/ImpressionAbsences.h"

#include <QByteArray>
#include <memory>
#include <vector>

class QWidget;
class TCompositeReport;
class TRapport2;
struct TCartesAbsences;
struct TNoeudRapportAbsences;

// The absence cards to parents, the individual absence sheets and the
// recapitulation, built by the report engine from the JSON templates of
// cartes/. The builders return the reports without showing them; the Print
// routines show them.

// A template of this folder (":/absences/cartes/<name>.json").
QByteArray ModeleCartesAbsences(const QString &nom);

// The plain trees as records of a builder: each node a record under its parent.
void AjouteNoeudsRapport(TRapport2 &rapport, const std::vector<TNoeudRapportAbsences> &noeuds);

// The letters' report ("Carte d'absence", template NewCarteAbsence) with its
// values and the school's logo.
std::unique_ptr<TRapport2> RapportCartesAbsence(const TCartesAbsences &cartes);

// Every pupil's detail then legend, numbered in order, in one composite.
struct TFichesAbsences
{
    std::vector<std::unique_ptr<TRapport2>> Rapports;
    std::unique_ptr<TCompositeReport> Composite;
};
TFichesAbsences BuildAbsenceSheets(const TContexteImpressionAbsences &contexte, const QList<TEleve *> &eleves,
                                   TDateTime first, TDateTime last);

std::unique_ptr<TRapport2> BuildAbsenceRecap(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime first,
                                             TDateTime last);

// The letters of the pupils; "Aucune information à imprimer" when none has
// any. Once printed from the preview and the sending confirmed, each letter
// goes into its pupil's document log.
void PrintAbsenceCards(const TContexteImpressionAbsences &ctx, QWidget *parent, const QList<TEleve *> &eleves,
                       bool withLates, TDateTime first, TDateTime last);
// The sheets of the pupil (identifier above 0) or of the classes' pupils.
void PrintAbsenceSheets(const TContexteImpressionAbsences &ctx, QWidget *parent, int eleveId,
                        const QStringList &classKeys, TDateTime first, TDateTime last);
void PrintAbsenceRecap(const TContexteImpressionAbsences &ctx, QWidget *parent, const QList<TEleve *> &eleves,
                       TDateTime first, TDateTime last);
