#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TFaitDiscipline;
class THoraireSanction;
class TRegistreDiscipline;
class TSanction;

// Columns of a sanction's schedule grid.
enum ColonneHoraire { chDate = 0, chDebut = 1, chFin = 2, chControleur = 3, chRealise = 4 };

// A typed schedule date ("dd/mm/yyyy"); false when the text is not a date.
// An empty text is valid and gives 0.
bool LitDateHoraire(const QString &texte, TDateTime &jour);
// A typed time ("hh:mm"); empty is valid and gives 0.
bool LitHeureHoraire(const QString &texte, TDateTime &heure);
// Whether a cell of the grid may be left with that text.
bool CelluleHoraireValide(int colonne, const QString &texte);
// The schedule cells as the grid shows them; empty for 0.
QString TexteDateHoraire(TDateTime jour);
QString TexteHeureHoraire(TDateTime heure);

// The warning refusing a sanction, empty when it may be saved: a type is
// required, and a dated entry when the type has a family.
QString RefusSanction(const QString &libelle, const QString &famille, bool aUneDate);
// The aggravation dialog's refusal: a reason, a type and a date, always.
QString RefusAggravation(const QString &motif, const QString &libelle, bool aUneDate);
// The refusal of aggravation or postponement: the sanction has no open entry.
QString RefusSanctionRealisee(TSanction *sanction);

// Aggravates `sanction` of `fait`: its open entries are closed, and the new
// fact, dated on `entree`, records the new sanction. The new fact's day is
// checked first; then everything is written in one transaction. On failure
// nothing is written, the open entries are open again, the new fact and
// sanction are freed and the error propagates. `avantNouveauFait` runs
// between the two writes.
TFaitDiscipline *AggraveSanction(TRegistreDiscipline &registre, TFaitDiscipline *fait, TSanction *sanction,
                                 THoraireSanction *entree, std::unique_ptr<TFaitDiscipline> nouveau,
                                 std::unique_ptr<TSanction> nouvelleSanction,
                                 const std::function<void()> &avantNouveauFait = {});

// Moves `entree` of the fact's sanction to a new day and times, in one
// transaction; on failure the entry keeps its day and times.
void ReporteHoraire(TRegistreDiscipline &registre, TFaitDiscipline *fait, THoraireSanction *entree,
                    TDateTime jour, TDateTime debut, TDateTime fin);
