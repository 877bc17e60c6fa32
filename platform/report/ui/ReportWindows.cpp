/*
 * Shows a report document in a modal preview and hooks that preview, along with direct printing,
 * into the report engine, so code that holds only a document can ask for either.
 */
#include "platform/report/ui/ReportWindows.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"

#include <QApplication>

bool PreviewReport(TReportDocument &document, QWidget *owner)
{
    // Preparing comes before the window is built, so a failure shows its error alone; false
    // therefore also covers a preview that never opened.
    if (!document.IsPrepared() && !document.Prepare()) {
        ShowError(document.ErrorText());
        return false;
    }
    TFrmReportPreview form(document, owner ? owner : QApplication::activeWindow());
    ShowModal(form);
    return form.PrintedHere();
}

void InstallReportWindows()
{
    // The handler names no owner, so the preview is parented to whichever window is active when
    // the document is shown.
    SetReportPreviewHandler([](TReportDocument &document) { return PreviewReport(document); });
    InstallReportPrinting();
}
