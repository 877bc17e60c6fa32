// libQuioPrinting.so: the printing library that the program loads by name
// for its documents' preview, print and PDF (documents/MatriceFastRepport).
// Only the two functions below are exported; the program's libraries linked
// in stay private to it, so the host's copies and these never meet.

#include "core/base/Messages.h"
#include "core/base/ui/MessageBoxes.h"
#include "platform/printing/PrintingJob.h"
#include "platform/printing/QuioPrintingAbi.h"
#include "platform/report/ui/ReportWindows.h"

#include <QApplication>
#include <QString>
#include <type_traits>

#define QUIO_PRINTING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QString PrintingText(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

TPrintingFiles PrintingFiles(const char16_t *templatePath, const char16_t *dataPath, int32_t documents)
{
    return {PrintingText(templatePath), PrintingText(dataPath), documents < 0 ? 0 : int(documents)};
}

// The boxes and the preview are windows: set up once, and only in a
// program that has them (a QApplication); elsewhere boxes go to stderr.
void InstallPrintingWindows()
{
    static bool installed = false;
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installed = true;
    InstallMessageBoxes();
    InstallReportWindows();
}

template <typename Body> void PrintingGuarded(Body &&body) noexcept
{
    try {
        InstallPrintingWindows();
        body();
    } catch (const std::exception &e) {
        try {
            ShowError(QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
    }
}

} // namespace

QUIO_PRINTING_EXPORT void ShowRepport(const char16_t *title, const char16_t *templatePath,
                                      const char16_t *dataPath, int32_t documents, int32_t preview)
{
    PrintingGuarded([&] {
        ShowPrintingJob(PrintingText(title), PrintingFiles(templatePath, dataPath, documents), preview != 0);
    });
}
static_assert(std::is_same_v<decltype(&ShowRepport), QuioPrinting_ShowRepport>);

QUIO_PRINTING_EXPORT void CreatePDFRepport(const char16_t *templatePath, const char16_t *dataPath,
                                           int32_t documents, const char16_t *pdfPath, uint8_t option)
{
    PrintingGuarded(
        [&] { CreatePrintingPdf(PrintingFiles(templatePath, dataPath, documents), PrintingText(pdfPath)); });
}
static_assert(std::is_same_v<decltype(&CreatePDFRepport), QuioPrinting_CreatePDFRepport>);
