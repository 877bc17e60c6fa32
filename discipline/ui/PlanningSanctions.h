#pragma once

#include <QByteArray>
#include <memory>

class QTreeWidget;
class TRapportListe;
struct TPlanningGestion;

// The planning of the sanctions manager: its template for a reference
// column of that width (report units), the grid's cells in the column band
// and a last column headed by [TypeCheck], left blank to tick by hand.
QByteArray ModelePlanningSanctions(double largeurReference);

// The list builder over `arbre` (it must outlive the builder) with the
// grid's columns and rows, all but the omitted column.
std::unique_ptr<TRapportListe> ConstruitPlanningSanctions(QTreeWidget *arbre,
                                                          const TPlanningGestion &planning);

// Previews the planning.
void ImprimePlanningSanctions(const TPlanningGestion &planning);
