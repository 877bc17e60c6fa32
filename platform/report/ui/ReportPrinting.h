#pragma once

class QPrinter;
class TReportDocument;

// Prints the document's pages on `printer` (preparing it first when it is
// not): the job carries the document's job title, each page its own size
// and orientation, drawn edge to edge. The document is marked printed once
// the printer has taken every page. False, with the document's ErrorText(),
// when preparing or printing fails.
bool PrintReportOnPrinter(TReportDocument &document, QPrinter &printer);

// Makes TReportDocument::Print() print on the default printer, one copy,
// without a dialog.
void InstallReportPrinting();
