#pragma once

// The company pathway window's three printouts (its answer to 6028) over the
// data of pedagogy/RapportsPVE, and the small bar charts it shows and prints.

#include <QImage>
#include <QList>
#include <QSize>

class QChart;
class QWidget;
class TEcole;
class TEleve;

namespace ImpressionPVE {

// Report `index` (RapportsPVE::TRapportPVE) of `eleves`, in that order;
// `periodeIndex` is the period list's index (-1: none chosen; the PVE card
// and the portfolio then print nothing). Shows the preview, "Aucune
// information à imprimer" and the PVE card's warning about the pupils left
// out. `eleveAffiche`, the window's pupil, keeps what is cached for him.
// Returns the number of pupils handed to the preview.
int ImprimePVE(TEcole &ecole, int index, const QList<TEleve *> &eleves, int periodeIndex, QWidget *parent,
               TEleve *eleveAffiche = nullptr);

// The printed size of a chart.
inline constexpr QSize kTailleGraphiquePVE{132, 144};

// A chart of three bars, the school's RGB(237,125,49), the company's
// RGB(68,114,196) and the pupil's RGB(165,165,165), on an axis to 3.5 by
// 0.5, without legend or title; all three at 0. The caller owns it.
QChart *NouveauGraphiquePVE();
void ValeursGraphiquePVE(QChart *chart, double ecole, double entreprise, double eleve);
// The chart drawn offscreen into a picture of `taille`.
QImage ImageGraphiquePVE(QChart *chart, QSize taille = kTailleGraphiquePVE);

} // namespace ImpressionPVE
