#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TAttributionEtat;
class TClasse;
class TGrillesEvaluations;
class TProfesseur;

// The copy button's caption of the grid page: "Recopier grille 23-24" for
// the year 2024.
QString LibelleRecopieGrille(int annee);

// The course grids whose class-subject list was read and holds changes.
QList<TClasse *> GrillesModifiees(const TAttributionEtat &etat);
// Every course grid whose class-subject list was read.
QList<TClasse *> GrillesChargees(const TAttributionEtat &etat);

// The end page's recap of the grids to update.
QString RecapAttributions(const TAttributionEtat &etat, const QList<TClasse *> &grilles);

// The common-core grids ("1 DI S1", "S1", "CF4 S1") take as threshold of each
// class subject with an official code the number of units of that code;
// true when a threshold changed (the class subject is then marked changed).
bool MetAJourSeuilsTroncCommun(const TAttributionEtat &etat, const TGrillesEvaluations &unites);

// The stored teachers marked changed, before the save clears the marks.
QList<TProfesseur *> ProfesseursModifies(const TAttributionEtat &etat);

// Everything the wizard changed, in one transaction: the subjects, the
// report-card lines of the chosen stored class subjects stamped changed, the
// teachers, the staff and every class-subject list read (with their teacher
// and pupil lists). On failure nothing is written, the lists keep their
// changes and the error (EDistributor) reaches the caller.
void EnregistreAttributions(TAttributionEtat &etat);
