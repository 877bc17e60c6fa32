#pragma once

#include "absences/ui/GrilleAbsencesForm.h"

// "Grille des Absences": the day, week, history and own-justification tabs
// of the nursery and primary classes (all classes without PRJ_ABS_FO's split).
class TFrmAbsence2 : public TGrilleAbsencesForm
{
    Q_OBJECT

public:
    explicit TFrmAbsence2(QWidget *parent = nullptr);
};

// The main window's "Grille des absences" command, its 6065 handler and the
// teachers' "Détail des absences".
void InstallGrillesAbsences();
