#pragma once

#include "core/base/TDateTime.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>
#include <functional>

class TConseilClasse;
class TEcole;
class TEleve;

// The class council's printouts, built without a window: the pages of
// "Récapitulatif des compétences non acquises" and the official record. The
// window turns each document into a report builder over its template.

// N Néerlandais, A Anglais ... ; an unknown code gives an empty label.
QString LibelleLangue(const QString &code);
// M Morale, C Catholique ... ; an unknown code gives an empty label.
QString LibelleReligion(const QString &code);

// The remediations of the council as one text: per type of the school in
// list order, its label once, then each remediation's text, subject or
// teacher; pieces joined by ", ".
QString GetConclusion(TEcole &ecole, TConseilClasse &conseil);

// The pupil's record with the variables both pages share.
TNoeudDocument NoeudEleveConseil(TEleve &eleve);

// The competences whose year result is "NA", by subject of the first
// period. False when the pupil has none (no page).
bool BuildRecapCompetences(TEcole &ecole, TEleve &eleve, TDocumentDeliberation &page);
// The remediations decided and the parents' text of the council of `date`.
bool BuildRecapRemediation(TEcole &ecole, TEleve &eleve, TDateTime date, const TEleve *eleveAffiche,
                           TDocumentDeliberation &page);

// (position, maximum, pupil's name) of the search and of the build pass.
using TProgressionConseil = std::function<void(int, int, const QString &)>;

// The pages of report 0 in order: for each pupil with a council on `date`
// and at least one competence not acquired, his competence page then his
// remediation page.
QList<TDocumentDeliberation> PagesCompetencesNonAcquises(TEcole &ecole, TDateTime date,
                                                         const QList<int> &eleveIds,
                                                         const TEleve *eleveAffiche,
                                                         const TProgressionConseil &recherche = {},
                                                         const TProgressionConseil &impression = {});

// The official record of the councils of `date`: one class record when the
// class changes, then each pupil whose council has a conclusion or a
// synthesis. No record when nobody is printed.
TDocumentDeliberation DonneesProcesVerbal(TEcole &ecole, TDateTime date, const QList<int> &eleveIds,
                                          const TEleve *eleveAffiche);

// "Procès verbal du conseil de classe du " + the date with day name.
QString TitreProcesVerbal(TDateTime date);
