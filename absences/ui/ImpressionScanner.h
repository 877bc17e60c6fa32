#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TEcole;
class TEleve;
class TRapport2;
struct TLettresMidi;

// The scanning window's reports: the lunch-time letters (template
// LettreParent) and the lists grouped by class (template Tableau), our JSON
// in scanner/ read as ":/absences/scanner/<name>.json".

// The print offer of the lunch pages: the letter, then the list of the
// recapitulation's choice (0 absent, 1 present; none before a choice).
QStringList ReportsMidiScanner(int choixAffichage);
// "Liste des élèves absents (présents) pendant le temps de midi".
QString TitreListeMidi(int choixAffichage);

std::unique_ptr<TRapport2> RapportLettresMidi(const TLettresMidi &lettres);
std::unique_ptr<TRapport2> RapportListeScanner(TEcole &ecole, const QList<TEleve *> &eleves,
                                               const QString &titre, const QString &sousTitre);

// The letters of the pupils from `debut` to `fin` (days after today left
// out); "Aucune information à imprimer" when no pupil has a day.
void PrintLettresMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin, TDateTime aujourdhui,
                      bool assistant);
// A list in preview, also when empty.
void PrintListeScanner(TEcole &ecole, const QList<TEleve *> &eleves, const QString &titre,
                       const QString &sousTitre);
// The lunch list with its sub-title "Edition concernant <period>.".
void PrintListeMidi(TEcole &ecole, const QList<TEleve *> &eleves, const QString &titre, TDateTime debut,
                    TDateTime fin);
