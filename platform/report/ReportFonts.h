#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

class QTextDocument;

// The documents print in fonts the project installs (packages.txt), never
// in whatever a machine happens to resolve a name to: every family that a
// template, a letter, a register, a card or an RTF font table names is
// printed in its metric twin from this one table, and a family the table
// does not know in one fixed family. Fonts are unhinted, so that a text
// measures the same at any resolution and the page model fits every device.

struct TReportFontTwin
{
    const char *family; // as documents name it (case ignored)
    const char *twin;   // the installed family printed in its place
};

// The table, in the order docs/report-engine.md lists it.
const std::vector<TReportFontTwin> &ReportFontTwins();

// The family of any name the table does not know.
QString ReportFallbackFamily();

// The installed family that prints `family`.
QString ReportFontFamily(const QString &family);

// `font` in its twin family, unhinted; size and style kept.
QFont ReportFont(const QFont &font);

// Every character format of `document` (its default font included) in its
// twin family, before the document is laid out.
void MapReportDocumentFonts(QTextDocument &document);

// Makes known to the application the twins that live outside the folders
// fontconfig reads (wine's Tahoma); done once, at the first mapping.
void EnsureReportFonts();

// The twin families the application does not know: empty when every font
// a document may print in is installed.
QStringList MissingReportFontFamilies();
