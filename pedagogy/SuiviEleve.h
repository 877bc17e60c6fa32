#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QHash>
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
// The pages of several pupils in the given order, each list read for all of
// them at once rather than pupil by pupil: the print of a class or a school.
QList<TDonneesSuivi> LitDonneesSuivi(const QList<TEleve *> &eleves, int periode);
// Each pupil's actions and commitments of period n (by pupil id), read for
// all of them at once; the pupil's own methods read through these.
QHash<int, QStringList> LitActionsPeriode(const QList<TEleve *> &eleves, int periode);
QHash<int, QList<TLigneSuiviPeriode>> LitEngagementsPeriode(const QList<TEleve *> &eleves, int periode);
// The pupil's node: its sections only when they have content.
TNoeudDocument NoeudSuivi(const TDonneesSuivi &donnees, int periode);

} // namespace SuiviEleve
