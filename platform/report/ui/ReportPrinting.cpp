/*
 * Turns a report document into a print job or a PDF file, and connects this to the report engine
 * through a print handler. Settings and jobs are kept apart: a QPrinter holding the choices is
 * read to make a new one for each job. When there is nowhere to print, the user is offered a PDF
 * instead, which does not count as a print.
 */
#include "platform/report/ui/ReportPrinting.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"

#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

// A job title made fit for a file name.
QString PdfFileNameFor(const QString &title)
{
    // "Notes 3/4: A" becomes "Notes 3_4_ A.pdf"; a title of spaces alone becomes "Document.pdf".
    QString name = title;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    name = name.trimmed();
    return (name.isEmpty() ? QStringLiteral("Document") : name) + QStringLiteral(".pdf");
}

} // namespace

std::unique_ptr<QPrinter> NewJobPrinter(const QPrinter &settings)
{
    // A QPrinter cannot be copied, so the settings are carried over one by one; one that is not
    // listed here does not reach the job.
    auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (settings.outputFormat() == QPrinter::PdfFormat) {
        job->setOutputFormat(QPrinter::PdfFormat);
    } else if (!settings.printerName().isEmpty()) {
        job->setPrinterName(settings.printerName());
    }
    // An empty name would turn a PDF printer back into the native one.
    if (!settings.outputFileName().isEmpty())
        job->setOutputFileName(settings.outputFileName());
    job->setDocName(settings.docName());
    job->setCreator(settings.creator());
    job->setCopyCount(settings.copyCount());
    job->setCollateCopies(settings.collateCopies());
    job->setDuplex(settings.duplex());
    job->setColorMode(settings.colorMode());
    job->setPageOrder(settings.pageOrder());
    job->setPrintRange(settings.printRange());
    // From page 0 means no range was set. The max keeps the end from lying before the start: 5 to
    // 3 becomes 5 to 5.
    if (settings.fromPage() > 0)
        job->setFromTo(settings.fromPage(), std::max(settings.fromPage(), settings.toPage()));
    // The origin is the corner of the paper, not of the printer's printable area.
    job->setFullPage(true);
    return job;
}

bool HasPrintDestination(const QPrinter &settings)
{
    // A PDF printer needs a file, not a printer name.
    if (settings.outputFormat() == QPrinter::PdfFormat)
        return !settings.outputFileName().isEmpty();
    return !settings.printerName().isEmpty();
}

QString NoPrinterText()
{
    return QPrinterInfo::availablePrinterNames().isEmpty()
               ? QStringLiteral("Aucune imprimante n'est installée sur ce poste.")
               : QStringLiteral("Aucune imprimante n'est choisie.");
}

bool PrintReportOnPrinter(TReportDocument &document, QPrinter &settings)
{
    // On failure nothing is shown here; the caller reads the document's ErrorText.
    if (!document.IsPrepared() && !document.Prepare())
        return false;
    // The window's printer keeps the name the job went out under.
    settings.setDocName(document.JobTitle());
    const std::unique_ptr<QPrinter> job = NewJobPrinter(settings);
    // Always one copy, whatever `settings` asks for; it overrides the count just copied.
    job->setCopyCount(1);
    return document.PrintTo(*job);
}

bool SaveReportAsPdf(TReportDocument &document, QWidget *parent, QString *savedPath)
{
    QFileDialog dialog(parent, QStringLiteral("Enregistrer en PDF"));
    // Qt's own dialog, so that a test can answer it like every other.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Documents PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(PdfFileNameFor(document.JobTitle()));
    // Cancelling returns false without a message, and *savedPath is written only after a
    // successful export.
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    if (!document.ExportPdf(path)) {
        ShowError(document.ErrorText());
        return false;
    }
    if (savedPath)
        *savedPath = path;
    return true;
}

bool OfferPdfInsteadOfPrint(TReportDocument &document, QWidget *parent, QString *savedPath)
{
    if (!AskConfirmation(QStringLiteral("%1\n« %2 » n'a pas été imprimé. Voulez-vous l'enregistrer en PDF ?")
                             .arg(NoPrinterText(), document.JobTitle())))
        return false;
    return SaveReportAsPdf(document, parent, savedPath);
}

void InstallReportPrinting()
{
    SetReportPrintHandler([](TReportDocument &document) {
        // Made anew at each call, so no choice carries over from one report to the next.
        QPrinter settings(QPrinter::HighResolution);
        // Without a default printer the PDF is offered even if others are installed; NoPrinterText
        // then says that none is chosen.
        if (QPrinterInfo::defaultPrinter().isNull() || !HasPrintDestination(settings)) {
            OfferPdfInsteadOfPrint(document, nullptr);
            // A PDF is not a print: the document is not marked printed.
            return false;
        }
        if (!PrintReportOnPrinter(document, settings)) {
            ShowError(document.ErrorText());
            return false;
        }
        return true;
    });
}
