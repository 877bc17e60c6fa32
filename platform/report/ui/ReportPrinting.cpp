#include "platform/report/ui/ReportPrinting.h"

#include "core/base/Messages.h"
#include "platform/report/ReportEngine.h"

#include <QPrinter>
#include <QPrinterInfo>

bool PrintReportOnPrinter(TReportDocument &document, QPrinter &printer)
{
    if (!document.IsPrepared() && !document.Prepare())
        return false;
    printer.setDocName(document.JobTitle());
    printer.setFullPage(true);
    printer.setCopyCount(1);
    return document.PrintTo(printer);
}

void InstallReportPrinting()
{
    SetReportPrintHandler([](TReportDocument &document) {
        if (QPrinterInfo::defaultPrinter().isNull()) {
            ShowError(QStringLiteral("Aucune imprimante par défaut n'est installée : « %1 » n'a pas été "
                                     "imprimé.")
                          .arg(document.JobTitle()));
            return false;
        }
        QPrinter printer(QPrinter::HighResolution);
        if (!PrintReportOnPrinter(document, printer)) {
            ShowError(document.ErrorText());
            return false;
        }
        return true;
    });
}
