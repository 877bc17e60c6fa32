#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>
#include <QStringList>

// The in-year follow-up's printout, without a window.
namespace SuiviEleve {

// What one pupil's page of period n shows.
struct TDonneesSuivi
{
    QString Nom;
    QString Classe;
    QString Besoins;
    QStringList Actions;
    QList<TLigneSuiviPeriode> Engagements;
    QStringList Discipline;
    QStringList Absences;
};
// Read afresh for the pupil (nothing cached by a window is used).
TDonneesSuivi LitDonneesSuivi(TEleve &eleve, int periode);
// The pupil's node: its sections only when they have content.
TNoeudDocument NoeudSuivi(const TDonneesSuivi &donnees, int periode);

} // namespace SuiviEleve
