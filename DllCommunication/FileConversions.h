#pragma once

#include <QByteArray>
#include <QString>

// Files and texts converted for the program. Files are written atomically
// (a temporary file renamed over the destination), so a failure leaves an
// existing destination as it was.

// A new archive holding the one file under its own name, deflated; an
// archive already there is replaced, not added to.
bool CreateZipArchive(const QString &sourceFile, const QString &zipFile);

// Windows-1252 text re-encoded as UTF-8 without byte-order mark, every line
// (the last included) ended by CR LF.
bool ConvertAnsiFileToUtf8File(const QString &sourceFile, const QString &targetFile);
// The same on bytes: the conversion's core.
QByteArray AnsiTextToUtf8Lines(const QByteArray &ansi);

// The HTML of a rich text; text that is not RTF gives the empty text.
QString RtfToHtml(const QString &rtf);
