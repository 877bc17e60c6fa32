#pragma once

// The PIA window's five printouts (its answer to 6028) and its yearly copy
// button, over the data trees of pedagogy/RapportsPIA.

#include <QList>

class QWidget;
class TEcole;
class TEleve;

namespace ImpressionPIA {

// Report `index` (RapportsPIA::TRapportPIA) of `eleves`, in that order;
// `periode` is the periodic reports' period (cmbPeriode's index + 1). A
// progress window shows only for several pupils. `eleveAffiche`, the
// window's pupil, keeps his cached cards. Returns the number of per-pupil
// reports (or pupils for reports 1 and 2) handed to the preview; 0 shows
// nothing.
int ImprimePIA(TEcole &ecole, int index, const QList<TEleve *> &eleves, int periode, TEleve *eleveAffiche,
               QWidget *parent);

// btnRecopiePIAClick: asks, copies last year's third period, shows the count
// and, when due, the warning. -1 when the user said no; otherwise the count.
// The caller rebuilds its tree afterwards.
int RecopiePIAClick(TEcole &ecole, QWidget *parent);

} // namespace ImpressionPIA
