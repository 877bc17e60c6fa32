/*
 * Builds the shared grid form in its Ancienne variant, under its own object name.
 */
#include "absences/ui/Frm_Absence.h"

TFrmAbsence::TFrmAbsence(QWidget *parent) : TGrilleAbsencesForm(TGrilleAbsences::Ancienne, parent)
{
    setObjectName(QStringLiteral("FrmAbsence"));
}
