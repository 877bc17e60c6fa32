#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

// The harassment manager's content. It is an example of ours, marked
// fictitious: no table holds harassment reports, nothing is read or written.

// The eight column titles of the reports' grid, in order.
QStringList ColonnesHarcelement();
// The three example reports (grid rows 1 to 3), one text a column.
QList<QStringList> SignalementsExemple();

// One cell's borders, one pixel wide; an invalid colour draws none.
struct TBorduresCellule
{
    QColor Gauche;
    QColor Droite;
    QColor Bas;
    int Largeur = 1;
};
// Row 0 is the title row.
TBorduresCellule BorduresCelluleHarcelement(int ligne, int colonne);
