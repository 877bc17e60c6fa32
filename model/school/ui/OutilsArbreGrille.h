#pragma once

class QColor;
class QComboBox;
class QPainter;
class QRect;
class QTreeWidget;
class TEcole;
class TImplantation;

// Fillers and drawing shared by the windows that show sites, classes and
// pupils in a tree grid (a QTreeWidget of several columns), or the sites in a
// combo box. The nodes carry their objects as the school trees' do.

// Clears the grid, then: the sites in bold (with several), their classes
// where a pupil has not left, and those pupils without a free date; a check
// box on each kind asked for. Sites left without class are removed.
void FillDCTreeGridSitesClasses(TEcole *ecole, QTreeWidget *grille, bool cocheClasses, bool cocheSites,
                                bool cocheEleves);
// Every node that shows a check box takes the state `coche`.
void CocheTousNoeuds(bool coche, QTreeWidget *grille);

// "Toutes les implantations" without site, then the sites by short label;
// the first entry is selected.
void FillComboImplantations(TEcole *ecole, QComboBox *combo);
// The site of an entry of that combo box; null for "Toutes les
// implantations" or out of range.
TImplantation *ComboImplantation(const QComboBox *combo, int index);

// A small triangle of that colour in the top-right corner of a grid cell.
void DrawGridCornerTriangle(QPainter &canvas, const QRect &cellule, const QColor &couleur);
// The column whose header spans x strictly, while y is in the header row
// (above 18 pixels); 0 otherwise, as for the first column.
int TreeGridHeaderColumnAt(const QTreeWidget *grille, int x, int y);
