#include "documents/ui/ApercuLetters.h"

#include "documents/LetterPrinting.h"
#include "platform/report/ui/Frm_Apercu.h"

namespace {

// The window's count of letter compositions: work registered for the pages
// of one of them is done only while no later one replaced those pages.
const char *const kApercuLettersGeneration = "quioLetterComposition";

int NextApercuLettersGeneration(TFrmApercu &apercu)
{
    const int next = apercu.property(kApercuLettersGeneration).toInt() + 1;
    apercu.setProperty(kApercuLettersGeneration, next);
    return next;
}

void ApercuLettersShowPages(TFrmApercu &apercu)
{
    apercu.Prn->Refresh();
    apercu.UpdatePageLabel();
}

} // namespace

bool PrintLetter(TFrmApercu &apercu, const QStringList &codes, int lastIndex, const QString &paramText,
                 TEleve &pupil, bool printAdultCaj, TLetterLogging logging)
{
    const int generation = NextApercuLettersGeneration(apercu);
    std::vector<TLetterLogEntry> printed =
        PrintLetter(apercu.PagePrinter(), codes, lastIndex, paramText, pupil, printAdultCaj);
    ApercuLettersShowPages(apercu);
    if (logging == TLetterLogging::WhenPrinted && !printed.empty()) {
        TFrmApercu *window = &apercu;
        apercu.AfterPrinted([window, generation, printed = std::move(printed)] {
            if (window->property(kApercuLettersGeneration).toInt() == generation)
                WriteLetterLog(printed);
        });
    }
    return true;
}

bool PrintUserDocument(TFrmApercu &apercu, const QString &code, const TMemTable &rows, bool continueJob,
                       bool printEveryRow)
{
    NextApercuLettersGeneration(apercu);
    PrintUserDocument(apercu.PagePrinter(), code, rows, continueJob, printEveryRow);
    ApercuLettersShowPages(apercu);
    return true;
}
