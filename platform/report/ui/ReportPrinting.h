#pragma once

#include <memory>

class QPrinter;
class QString;
class QWidget;
class TReportDocument;

// The printer a print job paints on: the choices of `settings` (printer or
// PDF file, copies, collation, duplex, colour, range, document name) on a
// printer that was never begun. A QPrinter whose QPainter::begin failed
// stays "active" for good and refuses every later job, so the printer a
// window keeps for its dialogs is never the one painted on.
std::unique_ptr<QPrinter> NewJobPrinter(const QPrinter &settings);

// True when `settings` names somewhere to print: a printer, or a PDF file.
// Without any printer installed, Qt's printer defaults to a PDF without a
// file, which is nowhere.
bool HasPrintDestination(const QPrinter &settings);

// "Aucune imprimante n'est installée sur ce poste." when the workstation has
// none, else that none is chosen.
QString NoPrinterText();

// Prints the document's pages through a job printer made from `settings`
// (preparing the document first when it is not): the job carries the
// document's job title, each page its own size and orientation, drawn edge
// to edge. The document is marked printed once the printer has taken every
// page. False, with the document's ErrorText(), when preparing or printing
// fails; `settings` is left as it was, ready for the next job.
bool PrintReportOnPrinter(TReportDocument &document, QPrinter &settings);

// Asks where to write the document as a PDF (Qt's own save dialog, run
// through ShowModal) and writes it. False when the user cancels, or with the
// error shown when writing fails; `savedPath` gets the file written.
bool SaveReportAsPdf(TReportDocument &document, QWidget *parent, QString *savedPath = nullptr);

// With nowhere to print: says so and offers the PDF instead. True when the
// PDF was written (to `savedPath`).
bool OfferPdfInsteadOfPrint(TReportDocument &document, QWidget *parent, QString *savedPath = nullptr);

// Makes TReportDocument::Print() print on the default printer, one copy,
// without a dialog; on a workstation without a printer it offers the PDF.
void InstallReportPrinting();
