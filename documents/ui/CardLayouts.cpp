#include "documents/ui/CardLayouts.h"

#include "core/base/Clock.h"
#include "platform/report/ui/Frm_Apercu.h"

void RegisterCardLogs(TFrmApercu &apercu, TCardLogEntries entries)
{
    apercu.Prn->Refresh();
    apercu.UpdatePageLabel();
    if (entries.empty())
        return;
    // The preview drops this once its pages are begun again.
    apercu.AfterPrinted([entries = std::move(entries)] { WriteCardLog(entries, Clock::Now()); });
}
