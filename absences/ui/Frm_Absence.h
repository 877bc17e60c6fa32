#pragma once

#include "absences/ui/GrilleAbsencesForm.h"

class TPrintChoiceMessage;

// The older day-only grid: secondary classes, and the teachers' view of a
// pupil's absences.
class TFrmAbsence : public TGrilleAbsencesForm
{
    Q_OBJECT

public:
    explicit TFrmAbsence(QWidget *parent = nullptr);

    // The print exchange: 6026 offers the grid's reports, 6028 prints one.
    void OnPrintRequest();
    void OnPrintReport(const TPrintChoiceMessage &choix);

protected:
    void customEvent(QEvent *event) override;
};
