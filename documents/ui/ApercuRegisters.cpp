/*
 * Composes registers on a preview window's page printer by calling the overload of the same name
 * that takes the printer. Where the page label is refreshed, this happens after composing and
 * whatever the result, which is then passed back to the caller.
 */
#include "documents/ui/ApercuRegisters.h"

#include "core/base/Clock.h"
#include "documents/Registers.h"
#include "platform/report/ui/Frm_Apercu.h"

void PrintAbsenceDetail(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                        TDateTime dateFrom, TDateTime dateTo)
{
    PrintAbsenceDetail(apercu.PagePrinter(), ecole, pupilKey, classKeys, dateFrom, dateTo);
    apercu.UpdatePageLabel();
}

bool PrintAbsenceCard(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                      TDateTime dateFrom, TDateTime dateTo)
{
    // Filled by the composing call, then copied into the callback, which runs after this function
    // has returned. The log date is read inside the callback, so it is the day of printing.
    QList<TRegisterLogEntry> journal;
    const bool printed = PrintAbsenceCard(apercu.PagePrinter(), ecole, pupilKey, classKeys, dateFrom, dateTo, journal);
    apercu.UpdatePageLabel();
    if (printed && !journal.isEmpty())
        apercu.AfterPrinted([journal] { WriteRegisterLog(journal, Clock::Today()); });
    return printed;
}

bool PrintAttendanceRegister(TFrmApercu &apercu, TEcole &ecole, const QString &pupilKey,
                             const QStringList &classKeys, TDateTime dateInMonth)
{
    const bool printed = PrintAttendanceRegister(apercu.PagePrinter(), ecole, pupilKey, classKeys, dateInMonth);
    apercu.UpdatePageLabel();
    return printed;
}

bool PrintAbsenceSummary(TFrmApercu &apercu, TEcole &ecole, const QStringList &pupilIds, TDateTime dateFrom,
                         TDateTime dateTo)
{
    const bool printed = PrintAbsenceSummary(apercu.PagePrinter(), ecole, pupilIds, dateFrom, dateTo);
    apercu.UpdatePageLabel();
    return printed;
}

bool PrintDisciplineRegister(TFrmApercu &apercu, TEleve &pupil)
{
    // The page label is left untouched here, unlike in the other functions.
    return PrintDisciplineRegister(apercu.PagePrinter(), pupil);
}
