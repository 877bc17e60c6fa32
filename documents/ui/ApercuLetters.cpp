/*
 * Composes letters on a preview window's page printer and then brings the window's page and label
 * up to date. The composing is done by the overloads that take a page printer; the log entries
 * they return are written only after a print job.
 */
#include "documents/ui/ApercuLetters.h"

#include "documents/LetterPrinting.h"
#include "platform/report/ui/Frm_Apercu.h"

namespace {

void ApercuLettersShowPages(TFrmApercu &apercu)
{
    apercu.Prn->Refresh();
    apercu.UpdatePageLabel();
}

} // namespace

bool PrintLetter(TFrmApercu &apercu, const QStringList &codes, int lastIndex, const QString &paramText,
                 TEleve &pupil, bool printAdultCaj, TLetterLogging logging)
{
    // Composing writes no log itself: the entries come back here, and with TLetterLogging::Never
    // they are simply discarded.
    std::vector<TLetterLogEntry> printed =
        PrintLetter(apercu.PagePrinter(), codes, lastIndex, paramText, pupil, printAdultCaj);
    ApercuLettersShowPages(apercu);
    // Dropped by the window if these pages are replaced before a print.
    if (logging == TLetterLogging::WhenPrinted && !printed.empty())
        apercu.AfterPrinted([printed = std::move(printed)] { WriteLetterLog(printed); });
    return true;
}

bool PrintUserDocument(TFrmApercu &apercu, const QString &code, const TMemTable &rows, bool continueJob,
                       bool printEveryRow)
{
    PrintUserDocument(apercu.PagePrinter(), code, rows, continueJob, printEveryRow);
    ApercuLettersShowPages(apercu);
    return true;
}
