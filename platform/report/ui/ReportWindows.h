#pragma once

class QWidget;
class TReportDocument;

// Shows the document (prepared first if it is not) in the preview window
// until the user closes it; true when it was printed from there. A failed
// preparation shows its error and opens nothing.
bool PreviewReport(TReportDocument &document, QWidget *owner = nullptr);

// The program's report output: TReportDocument::ShowReport() opens the
// preview window, TReportDocument::Print() prints on the default printer.
void InstallReportWindows();
