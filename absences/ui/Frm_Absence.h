#pragma once

#include "absences/ui/GrilleAbsencesForm.h"

// The older day-only grid: secondary classes, and the teachers' view of a
// pupil's absences.
class TFrmAbsence : public TGrilleAbsencesForm
{
    Q_OBJECT

public:
    explicit TFrmAbsence(QWidget *parent = nullptr);
};
