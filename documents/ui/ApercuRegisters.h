#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TFrmApercu;

// The registers composed on the preview's page printer (documents/Registers.h)
// with the page label refreshed; the caller shows the window. The absence
// cards are written into the pupils' logs only when a print job of their
// pages ends: closing the preview without printing logs nothing.

void PrintAbsenceDetail(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                        TDateTime dateFrom, TDateTime dateTo);
bool PrintAbsenceCard(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                      TDateTime dateFrom, TDateTime dateTo);
bool PrintAttendanceRegister(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey,
                             const QStringList &classKeys, TDateTime dateInMonth);
bool PrintAbsenceSummary(TFrmApercu &apercu, TEcole &ecole, const QStringList &pupilIds, TDateTime dateFrom,
                         TDateTime dateTo);
// Inside the caller's BeginPrintJob / EndPrintJob.
bool PrintDisciplineRegister(TFrmApercu &apercu, TEleve &pupil);
