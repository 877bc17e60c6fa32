#pragma once

#include <QByteArray>

class QTextDocument;

// The document as RTF 1 in the Windows-1252 code page: one font table of the
// families the document uses (the default font's first), the size, bold,
// italic and underline of each run, the alignment of each paragraph.
// Characters outside the code page are written as \uN? (UTF-16 units).
QByteArray WriteRtf(const QTextDocument &document);
