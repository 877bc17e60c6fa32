#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>

// The template model of a report: pages, bands and views. Every position and
// size is in report units, 1 mm = 3.6 units (A4 portrait is 756 x 1069.2).
// View x positions are measured from the page's left margin, y positions
// from the top of their band. Templates are read from our JSON format
// (docs/report-engine.md) or built in code.

constexpr double kReportUnitsPerMm = 3.6;

// Millimetres to report units, rounded to the nearest unit, halves to even
// (what the label sheets use).
int ReportUnitsFromMm(double mm);

enum class TBandKind {
    Title,           // once, at the top of the first page
    PageHeader,      // top of every page (after the title on the first)
    PageFooter,      // bottom of every page
    MasterHeader,    // before the first record of the master band that follows it
    MasterData,
    MasterFooter,    // after the last record of the master band before it
    DetailHeader,
    DetailData,      // once per record of its dataset, for each master record
    DetailFooter,
    SubDetailHeader,
    SubDetailData,   // once per record of its dataset, for each detail record
    SubDetailFooter,
    Column,          // vertical band: views inside its x range repeat per column record
    Child,           // printed right after the band that names it in `child`
    Summary,         // once, after all data
};

enum class TViewKind { Memo, Picture, RichText, Barcode, Line, Rectangle };

struct TReportFrame
{
    bool left = false, top = false, right = false, bottom = false;
    double width = 1;                // units
    QColor colour = Qt::black;
    bool Any() const { return left || top || right || bottom; }
};

// "Align differently when a value says so": `test` is expanded like a memo
// text ([COLUMN#] and [Name] resolved), the result is asked as a name through
// the value hook, and when the answer is "1" the memo takes `align`. The list
// builders mark numeric columns with "COLIsNumber<j>" = "1".
struct TReportAlignWhen
{
    QString test;                    // empty: no rule
    Qt::Alignment align = Qt::AlignRight;
};

struct TReportView
{
    TViewKind kind = TViewKind::Memo;
    QString name;
    QRectF rect;                     // x from the left margin, y from the band's top
    bool visible = true;

    // Memo: text with [Name] expressions; picture views keep a text too
    // ("[PHOTO]" marks a photo slot for the builders); bar code: its data.
    QString text;
    QFont font = QFont(QStringLiteral("DejaVu Sans"), 10);   // point size
    QColor colour = Qt::black;       // text, line or outline colour
    QColor fill;                     // invalid: no fill
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    TReportFrame frame;
    bool wordWrap = true;
    bool stretch = false;            // grows (and grows its band) to fit its text
    bool hideWhenEmpty = false;      // not printed when its expanded text is blank
    TReportAlignWhen alignWhen;
    // Memo text that would not fit (lines past the height, a line past the
    // width, a word broken) prints in a smaller font, down to this size in
    // points (0: never smaller); only then is it cut. A stretching memo
    // takes more lines instead, and shrinks only for a word wider than it.
    double minFontSize = 6;
    // A ruled row: the equalHeight views of a band starting at the same y
    // all take the height of the tallest once one has stretched.
    bool equalHeight = false;
    // When it stretches, the views listed after it in its band whose top is
    // at or below its bottom move down by as much.
    bool shiftBelow = false;

    // Picture
    QImage picture;                  // null: nothing drawn
    bool keepAspect = true;          // scaled to fit, centred

    // Rich text: bytes given to the rich-text loader (RTF, or HTML/plain text
    // until the RTF reader is wired, see SetRichTextLoader).
    QByteArray richText;

    // Bar code
    QString symbology;               // e.g. "EAN13", "CODE128", "CODE39"
    int rotation = 0;                // 0, 90, 180, 270
    bool showText = true;

    // Line (from the rect's top-left to its bottom-right) and rectangle
    double lineWidth = 1;            // units
};

struct TReportBand
{
    TBandKind kind = TBandKind::MasterData;
    QString name;
    double height = 0;
    QString dataset;                 // data and column bands; empty: printed once
    bool visible = true;
    bool forceNewPage = false;       // starts a new page unless the page is still empty
    bool onFirstPage = true;         // page header/footer: also on the first page
    QString printWhen;               // data and child bands: expanded blank, the band takes no
                                     // room (its child still prints); empty: always printed
    QString child;                   // name of a Child band printed after this one
    double left = 0, width = 0;      // Column band: its x range (from the left margin)
    QVector<TReportView> views;
};

struct TReportPageTemplate
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;               // units
    QVector<TReportBand> bands;

    QSizeF SizeInUnits() const;      // oriented
    TReportBand *FindBand(const QString &name);
    const TReportBand *FindBand(const QString &name) const;
};

struct TReportTemplate
{
    QString name;                    // names the template in messages
    QString title;                   // the print job's title when the report has none
    bool doublePass = false;         // also forced when a text mentions TOTALPAGES
    QVector<TReportPageTemplate> pages;

    // First view of that name on any page, or null.
    TReportView *FindView(const QString &name);
    // First band of that name on any page, or null.
    TReportBand *FindBand(const QString &name);
};

// Reads a template from our JSON format. `templateName` names it in the
// French messages; on failure returns false and fills `error` with a message
// naming the template and the offending key or value.
bool ReadReportTemplate(const QByteArray &json, const QString &templateName,
                        TReportTemplate &result, QString *error);
// Same from a file or a Qt resource (":/..."); the file name names it.
bool ReadReportTemplateFile(const QString &path, TReportTemplate &result, QString *error);
// Our JSON format of a template (what ReadReportTemplate reads back).
QByteArray WriteReportTemplate(const TReportTemplate &reportTemplate);
