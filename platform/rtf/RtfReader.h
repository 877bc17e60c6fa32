#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads RTF into the document (cleared first): paragraphs with their
// alignment, fonts and sizes, bold, italic, underline, strike-out, colours
// and highlighting, super- and subscript, tabs and line breaks, simple tables
// (\trowd ... \cell ... \row as a QTextTable), PNG and JPEG pictures; \'hh in
// the document's or the font's code page (Windows-1252 unless \ansicpg or
// \fcharset name another that Qt knows), \uN with its \ucN substitutes.
// Style sheets, document information, headers, footers and unknown
// destinations are skipped.
//
// False, with a French message naming the problem in *error, for input that
// is not RTF, unbalanced braces, a truncated or overlong control word, a
// number too large or groups nested too deeply; the document then holds
// what was read before the fault.
bool ReadRtf(const QByteArray &rtf, QTextDocument &document, QString *error = nullptr);
