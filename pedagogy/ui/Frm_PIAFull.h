#pragma once

#include "model/student/Class_Eleve.h"
#include "pedagogy/PIAFull.h"
#include "pedagogy/ui/VuePeriodesPIA.h"

#include <QList>
#include <QWidget>

#include <array>

class QToolButton;
class TFrmMain;
class TMemoNotSroll;

// One pupil's whole learning plan for the three periods side by side; the
// three free texts of each period are typed in place.
class TFrmPIAFull : public TFenetrePeriodesPIA<QWidget>
{
public:
    explicit TFrmPIAFull(QWidget *parent = nullptr);
    ~TFrmPIAFull() override;

    void SaveMemo(TMemoNotSroll *memo);
    // Period 1 to 3 of those pupils in one preview; nothing without a current
    // pupil. Returns the number of pupils printed.
    int PrintPeriode(int periode, const QList<TEleve *> &eleves);
    // The printout's records, one per pupil.
    QList<TNoeudDocument> DonneesImpression(int periode, const QList<TEleve *> &eleves);

    std::array<QToolButton *, PIAFull::NbSections> BoutonsSections{};

protected:
    void closeEvent(QCloseEvent *event) override;
};

// "Afficher le PIA" of the staff and of the teachers' workspaces.
void RegisterPIAFullCommand();
void btnPIAFullProfClick(TFrmMain &main);
