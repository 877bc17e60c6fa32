#include "absences/ui/Frm_Absence.h"

#include "absences/ui/ImpressionGrillesAbsences.h"
#include "shell/WindowMessages.h"

TFrmAbsence::TFrmAbsence(QWidget *parent) : TGrilleAbsencesForm(TGrilleAbsences::Ancienne, parent)
{
    setObjectName(QStringLiteral("FrmAbsence"));
}

void TFrmAbsence::OnPrintRequest()
{
    OffreImpressionGrille(*this);
}

void TFrmAbsence::OnPrintReport(const TPrintChoiceMessage &choix)
{
    ImprimeChoixGrille(*this, choix);
}

void TFrmAbsence::customEvent(QEvent *event)
{
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        OnPrintReport(*choix);
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
        OnPrintRequest();
        return;
    }
    TGrilleAbsencesForm::customEvent(event);
}
