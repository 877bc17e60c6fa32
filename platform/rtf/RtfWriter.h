#pragma once

#include <QByteArray>

class QTextDocument;

// The document as RTF 1 in the Windows-1252 code page, seven-bit bytes only:
// - a font table of the families the document uses (the default font's
//   first) and, when text is coloured, a colour table;
// - for each run its font, size, bold, italic, underline, strike-out,
//   super- or subscript, text colour and highlighting;
// - for each paragraph its alignment;
// - tables as \trowd ... \cellx ... \cell ... \row rows, one cell for each
//   column: merged cells are marked (\clmgf \clmrg, \clvmgf \clvmrg) and
//   their text is in the first; paragraphs of frames inside a cell are
//   written in it; columns without a width share what is left of the table's
//   width (9,000 twips unless the table gives one);
// - pictures of the document's resources as PNG.
// Characters outside the code page are written as \uN? (UTF-16 units).
QByteArray WriteRtf(const QTextDocument &document);
