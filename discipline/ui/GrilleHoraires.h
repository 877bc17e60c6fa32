#pragma once

#include "core/base/TDateTime.h"

#include <QString>

class QWidget;
class TStringGrid;
class THoraireSanction;

// The schedule grid shared by the sanction tab and the aggravation dialog:
// entry rows only (the heading is the grid's header), each keeping its
// THoraireSanction as the object of its date cell.
void PrepareGrilleHoraires(TStringGrid *grille, int lignes, bool avecControle);
// Typed texts are checked as they are committed: a bad date or time is
// removed and the cell is edited again.
void ValideCellulesHoraires(TStringGrid *grille);
THoraireSanction *HoraireDeLigne(const TStringGrid *grille, int ligne);
void SetHoraireDeLigne(TStringGrid *grille, int ligne, THoraireSanction *entree);
// The row's entry, created when none (the caller owns a created one),
// takes the row's texts: date when valid and not 0, times 0 when empty or
// invalid, and the checker when the grid has the column. True when created.
bool ReporteLigneSurHoraire(TStringGrid *grille, int ligne, bool avecControle);
// The row's texts from its entry.
void EcritLigneHoraire(TStringGrid *grille, int ligne, const THoraireSanction *entree);
bool GrilleADate(const TStringGrid *grille);
// A small modal calendar; false when cancelled.
bool ChoisitJour(QWidget *parent, TDateTime &jour);
