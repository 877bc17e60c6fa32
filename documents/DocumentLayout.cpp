/*
 * Builds the JSON of a printable report, either a letter or a list, from calls that first collect
 * its parts. Letter or List picks the form and the letterhead; the other setters store texts,
 * datasets and columns, and the letter's body parts queue up in m_blocks in call order. Json then
 * turns the stored state into bands, with FormBands drawing the form-like blocks (headings,
 * fields, grids, boxes, choices, rich text, signature zones). Because blocks are chained by name
 * from their position in m_blocks, the order of the calls is the order on paper. Two helpers stand
 * beside the class: one words the head's title, the other prefers a school's own template to the
 * built-in one.
 */
#include "documents/DocumentLayout.h"

#include "documents/ModelesDocumentsQuio.h"
#include "platform/report/ReportTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Report units: 36 for 10 mm gives 3.6 units per mm, the scale behind the page sizes in Width().
constexpr double kLayoutMargin = 36; // 10 mm
constexpr double kLayoutLogo = 80;
const QString kLayoutFont = QStringLiteral("Liberation Sans");

QJsonObject LayoutFont(double size, bool bold)
{
    return QJsonObject{{QStringLiteral("family"), kLayoutFont},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("bold"), bold}};
}

// The font size is in points while x, y, w and h are in report units. The text goes in as it is,
// so bracketed fields such as [PAGE#] are left for the report to fill in.
QJsonObject LayoutMemo(const QString &name, const QString &text, double x, double y, double w, double h,
                       double size, bool bold = false, const QString &align = QStringLiteral("left"))
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("memo")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), w},
                       {QStringLiteral("height"), h},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("font"), LayoutFont(size, bold)},
                       {QStringLiteral("align"), align}};
}

QJsonObject LayoutBand(const QString &type, const QString &name, double height, const QJsonArray &views)
{
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("height"), height},
                       {QStringLiteral("views"), views}};
}

// The letterhead's lines from y = 0; returns the height they take.
double LayoutLetterhead(QJsonArray &views, const TLetterhead &head, double width, bool compact)
{
    // The compact form, used by lists, never shows the logo, so its space is zero and the lines
    // start at the left edge.
    const double logo = compact ? 0 : kLayoutLogo;
    if (head.Logo && logo > 0)
        views.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                 {QStringLiteral("name"), QStringLiteral("MyLogo")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("width"), logo},
                                 {QStringLiteral("height"), logo},
                                 {QStringLiteral("keepAspect"), true}});
    // With a logo the lines start at 80 + 12 = 92 and their width shrinks by as much, so they
    // still end at the right edge.
    const double x = head.Logo && logo > 0 ? logo + 12 : 0;
    double y = 0;
    // Places one line and moves y down. A line empty now takes no room, so the next one moves up;
    // hideWhenEmpty covers a text that turns out empty only when printed. The height is 1.9 units
    // per point, so a 13 point name takes 24.7 units, about one and a half times its letter size.
    auto ligne = [&](const QString &name, const QString &text, double size, bool bold) {
        if (text.isEmpty())
            return;
        QJsonObject m = LayoutMemo(name, text, x, y, width - x, size * 1.9, size, bold);
        m.insert(QStringLiteral("hideWhenEmpty"), true);
        views.append(m);
        y += size * 1.9;
    };
    ligne(QStringLiteral("EnteteNom"), head.Nom, compact ? 11 : 13, true);
    ligne(QStringLiteral("EnteteAdresse"), head.Adresse, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteLocalite"), head.Localite, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteTelephone"), head.Telephone, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteCourriel"), head.Courriel, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteFase"), head.Fase, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EntetePartenaire"), head.Partenaire, 9, false);
    // With few lines the logo is the taller part, and what follows must start below it: two lines
    // of 24.7 and 19 reach 43.7, but the result is 80. In the compact form logo is 0 and y
    // decides.
    return std::max(y, head.Logo ? logo : 0.0);
}

QJsonObject LayoutRule(double y, double width)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("line")},
                       {QStringLiteral("name"), QStringLiteral("Filet")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), 0},
                       {QStringLiteral("lineWidth"), 1}};
}

// Takes the memo by value and returns the changed copy, so the calls can be nested around
// LayoutMemo. An empty fill leaves the key out and the cell without a background.
QJsonObject LayoutFramed(QJsonObject memo, const QString &fill = QString())
{
    memo.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
    memo.insert(QStringLiteral("valign"), QStringLiteral("center"));
    if (!fill.isEmpty())
        memo.insert(QStringLiteral("fill"), fill);
    return memo;
}

// Column widths in units, narrowed together to fit `width`.
QList<double> LayoutColumnWidths(const QList<TLayoutColumn> &columns, double width)
{
    // The sum is needed before any width can be given, since the columns share one scale and keep
    // their proportions.
    double total = 0;
    for (const TLayoutColumn &c : columns)
        total += c.Mm * kReportUnitsPerMm;
    // Tables are only ever narrowed. Columns adding up to 760 units on a 684 wide page are scaled
    // by 0.9; columns adding up to 500 stay at 500 and leave the rest of the page blank.
    const double scale = total > width ? width / total : 1.0;
    QList<double> widths;
    for (const TLayoutColumn &c : columns)
        widths << c.Mm * kReportUnitsPerMm * scale;
    return widths;
}

// A column title too long for its cell wraps, and the titles' row grows
// as one, rather than losing its end.
void WholeTitle(QJsonObject &title)
{
    title.insert(QStringLiteral("stretch"), true);
    title.insert(QStringLiteral("equalHeight"), true);
}

// The column titles' row, grey, from y.
void LayoutColumnTitles(QJsonArray &views, const QList<TLayoutColumn> &columns, const QList<double> &widths,
                        double y, double height)
{
    // The widths come from the caller and must hold one entry per column; passing the same list to
    // the titles and to the cells below keeps them aligned.
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        QJsonObject t = LayoutFramed(LayoutMemo(QStringLiteral("TitreColonne%1").arg(i + 1), columns[i].Titre, x,
                                                y, widths[i], height, 8, true, QStringLiteral("center")),
                                     QStringLiteral("#e6e6e6"));
        WholeTitle(t);
        views.append(t);
        x += widths[i];
    }
}

// A total row: the caption over all columns but the last, the value in it.
QJsonArray LayoutTotalRow(const QString &name, const TLayoutTotal &total, const QList<double> &widths,
                          double height, double size, const QString &fill)
{
    // With widths 100, 200 and 80, the caption spans 0 to 300 and the value sits at 300, 80 wide,
    // right under the last column. Without columns both cells get zero width instead of reading
    // past the end of the list.
    double all = 0;
    for (double w : widths)
        all += w;
    const double last = widths.isEmpty() ? 0 : widths.last();
    return QJsonArray{LayoutFramed(LayoutMemo(name + QStringLiteral("Libelle"), total.Libelle, 0, 0,
                                              all - last, height, size, true, QStringLiteral("right")),
                                   fill),
                      LayoutFramed(LayoutMemo(name + QStringLiteral("Valeur"), total.Valeur, all - last, 0,
                                              last, height, size, true, QStringLiteral("right")),
                                   fill)};
}

} // namespace

// An empty title is allowed: a letter then leaves out the title line and closes up the space it
// would have taken.
TDocumentLayout::TDocumentLayout(const QString &name, const QString &title, bool landscape)
    : m_name(name), m_title(title), m_landscape(landscape)
{
}

// A4 at 3.6 units per mm is 756 wide upright (210 mm) and 1069.2 lying (297 mm). Less the two
// margins that leaves 684 or 997.2, the width that the layout is measured against.
double TDocumentLayout::Width() const
{
    return (m_landscape ? 1069.2 : 756.0) - 2 * kLayoutMargin;
}

// Selects the letter form; List selects the other, and the last of the two called decides what
// Json draws. The dataset may be empty, in which case the master band is written without one.
void TDocumentLayout::Letter(const QString &dataset, const TLetterhead &head)
{
    m_list = false;
    m_dataset = dataset;
    m_head = head;
}

// The third value of a Block is its kind, on which Json and FormBands choose the drawing: 0 here,
// up to 10 for Signatures. A non-empty `when` becomes the band's printWhen condition.
void TDocumentLayout::Paragraph(const QString &text, bool bold, const QString &when)
{
    m_blocks << Block{text, bold, 0, {}, when};
}

void TDocumentLayout::Detail(const QString &text, const QString &when)
{
    m_blocks << Block{text, false, 3, {}, when};
}

// One entry per printed line, the first in bold. A second call replaces the lines rather than
// adding to them.
void TDocumentLayout::Recipient(const QStringList &lines)
{
    m_recipient = lines;
}

// The table's place is the number of blocks queued so far: after two Paragraph calls m_linesAt is
// 2, so these two print above the table and later blocks below it. There is one table per letter;
// a second call replaces the first and moves its place. Json takes a negative m_linesAt to mean no
// table.
void TDocumentLayout::Lines(const QString &sectionDataset, const QString &sectionText,
                            const QString &lineDataset, const QList<TLayoutColumn> &columns,
                            const TLayoutTotal &sectionTotal, const TLayoutTotal &total)
{
    m_linesAt = m_blocks.size();
    m_sectionDataset = sectionDataset;
    m_sectionText = sectionText;
    m_lineDataset = lineDataset;
    m_columns = columns;
    m_sectionTotal = sectionTotal;
    m_total = total;
}

void TDocumentLayout::Subtitle(const QString &text)
{
    m_subtitle = text;
}

// Used by the list form only, as a closing row; it is drawn once the caption or the value has
// text.
void TDocumentLayout::Summary(const TLayoutTotal &total)
{
    m_summary = total;
}

void TDocumentLayout::DatePlace(const QString &text)
{
    m_blocks << Block{text, false, 1, {}, {}};
}

// The function goes in the block's text and the names in its second string, which Json prints
// lower down to leave room for signing.
void TDocumentLayout::Signature(const QString &function, const QString &names)
{
    m_blocks << Block{function, true, 2, names, {}};
}

void TDocumentLayout::List(const TLetterhead &head, const QString &rightHeading)
{
    m_list = true;
    m_head = head;
    m_rightHeading = rightHeading;
}

// With a master dataset, the rows print as details under a group line; with an empty one they form
// a plain list. The columns are kept in the same member that Lines uses, so a document should have
// one or the other. The row height is given in millimetres.
void TDocumentLayout::Table(const QString &masterDataset, const QString &groupText,
                            const QString &detailDataset, const QList<TLayoutColumn> &columns, double rowMm)
{
    m_master = masterDataset;
    m_group = groupText;
    m_detail = detailDataset;
    m_columns = columns;
    m_rowMm = rowMm;
}

// Reads the stored state without changing it, so it can be called again. The form chosen by Letter
// or List decides which parts count: a list ignores the queued blocks and the recipient, a letter
// ignores the subtitle, the summary and the right-hand heading.
QByteArray TDocumentLayout::Json() const
{
    const double w = Width();
    QJsonArray bands;
    if (!m_list) {
        QJsonArray views;
        const double head = LayoutLetterhead(views, m_head, w, false);
        views.append(LayoutRule(head + 8, w));
        // Where the title goes when there is no recipient; a recipient pushes it down below.
        double titleY = head + 40;
        if (!m_recipient.isEmpty()) {
            const double x = w * 0.55;
            // The address starts 24 below the letterhead, in the right 45% of the page. For a
            // letterhead 100 high and three lines, y runs from 124 to 172 and the title lands at
            // 202.
            double y = head + 24;
            for (int i = 0; i < m_recipient.size(); ++i) {
                QJsonObject m = LayoutMemo(QStringLiteral("Destinataire%1").arg(i + 1), m_recipient[i], x, y,
                                           w - x, 16, 11, i == 0);
                m.insert(QStringLiteral("hideWhenEmpty"), true);
                views.append(m);
                y += 16;
            }
            titleY = y + 30;
        }
        // Without a title (a letter framing the school's own text) the body follows the letterhead.
        if (!m_title.isEmpty())
            views.append(LayoutMemo(QStringLiteral("Titre"), m_title, 0, titleY, w, 30, 16, true,
                                    QStringLiteral("center")));
        // The master band's height sets where the body begins. With titleY at 202 it is 262 with a
        // title, the 30 high title and a gap included, and 192 without one.
        QJsonObject master = LayoutBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                                        m_title.isEmpty() ? titleY - 10 : titleY + 60, views);
        if (!m_dataset.isEmpty())
            master.insert(QStringLiteral("dataset"), m_dataset);
        // Asks for a new page at the master band, so that letters printed from several rows do not
        // run on from one another.
        master.insert(QStringLiteral("forceNewPage"), true);
        // Blocks chained as child bands, from `from` to `to`.
        QJsonArray chain;
        // Turns a range of blocks into bands appended to `chain`. Block i is named "Bloc" and i +
        // 1, so its successor is i + 2. The numbers come from the position in m_blocks, not in the
        // range, and so stay unique when the function runs twice around a table. The last block of
        // the range gets no child, because what follows it is not a block.
        auto blocks = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                const Block &b = m_blocks[i];
                // Kinds from 4 up may need several bands. The first bears the block's plain name,
                // which the previous block points at; the others are linked in turn, and the last
                // points at the next block. A choice at position 2 gives Bloc3, Bloc3Non,
                // Bloc3Sans, then Bloc4.
                if (b.kind >= 4) {
                    QList<QJsonObject> parts = FormBands(b, i, w);
                    for (int k = 0; k < parts.size(); ++k) {
                        if (k + 1 < parts.size())
                            parts[k].insert(QStringLiteral("child"), parts[k + 1][QStringLiteral("name")]);
                        else if (i + 1 < to)
                            parts[k].insert(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(i + 2));
                        chain.append(parts[k]);
                    }
                    continue;
                }
                QJsonArray v;
                double height = 0;
                // A detail is indented by 24 and gives up as much width, so its right edge stays
                // in line with the paragraphs. Its band is as high as its text, 20, so that
                // details sit close together, while a paragraph's 32 leaves a gap of 12.
                if (b.kind == 0 || b.kind == 3) {
                    const bool detail = b.kind == 3;
                    QJsonObject m = LayoutMemo(QStringLiteral("Paragraphe%1").arg(i + 1), b.text,
                                               detail ? 24 : 0, 0, detail ? w - 24 : w, 20, 11, b.bold,
                                               detail ? QStringLiteral("left") : QStringLiteral("justify"));
                    m.insert(QStringLiteral("stretch"), true);
                    v.append(m);
                    height = detail ? 20 : 32;
                } else if (b.kind == 1) {
                    v.append(LayoutMemo(QStringLiteral("DateDocument"), b.text, 0, 20, w, 20, 11));
                    height = 52;
                } else {
                    // The right half of the page holds both lines; the name sits 90 down, which
                    // leaves about 70 units for the handwritten signature.
                    v.append(LayoutMemo(QStringLiteral("SignatureFonction"), b.text, w / 2, 0, w / 2, 20, 11,
                                        true, QStringLiteral("center")));
                    v.append(LayoutMemo(QStringLiteral("SignatureNom"), b.second, w / 2, 90, w / 2, 20, 11,
                                        false, QStringLiteral("center")));
                    height = 120;
                }
                QJsonObject band =
                    LayoutBand(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(i + 1), height, v);
                if (!b.when.isEmpty())
                    band.insert(QStringLiteral("printWhen"), b.when);
                if (i + 1 < to)
                    band.insert(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(i + 2));
                chain.append(band);
            }
        };
        // Without a table the whole queue is one range; with one, only the blocks queued before it
        // hang from the master band.
        const qsizetype linesAt = m_linesAt < 0 ? m_blocks.size() : m_linesAt;
        // When the table comes first the master has no child, and the chain starts from the
        // table's footer instead.
        if (linesAt > 0)
            master.insert(QStringLiteral("child"), QStringLiteral("Bloc1"));
        blocks(0, linesAt);
        bands.append(master);
        for (const QJsonValue &b : chain)
            bands.append(b);
        if (m_linesAt >= 0) {
            const QList<double> widths = LayoutColumnWidths(m_columns, w);
            // The table may be narrower than the page, so the section line takes the sum of the
            // columns and not w.
            double all = 0;
            for (double cw : widths)
                all += cw;
            QJsonArray titles;
            LayoutColumnTitles(titles, m_columns, widths, 10, 22);
            bands.append(
                LayoutBand(QStringLiteral("detailHeader"), QStringLiteral("EnTeteLignes"), 32, titles));
            // The table has two levels: sections in the detail band, and their lines in the
            // sub-detail band, each with its own dataset. The sub-detail footer closes a section
            // with its subtotal, the detail footer closes the table with the total.
            QJsonObject section =
                LayoutBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), 22,
                           QJsonArray{LayoutFramed(
                               LayoutMemo(QStringLiteral("Rubrique"), m_sectionText, 0, 0, all, 22, 10, true),
                               QStringLiteral("#f4f4f4"))});
            section.insert(QStringLiteral("dataset"), m_sectionDataset);
            bands.append(section);
            QJsonArray cells;
            double x = 0;
            for (int i = 0; i < m_columns.size(); ++i) {
                // The last column is aligned right, like the totals that LayoutTotalRow puts
                // beneath it.
                const bool last = i + 1 == m_columns.size();
                cells.append(LayoutFramed(
                    LayoutMemo(QStringLiteral("Colonne%1").arg(i + 1), m_columns[i].Texte, x, 0, widths[i],
                               18, 9.5, false, last ? QStringLiteral("right") : QStringLiteral("left"))));
                x += widths[i];
            }
            QJsonObject line =
                LayoutBand(QStringLiteral("subDetailData"), QStringLiteral("SubdetailData1"), 18, cells);
            line.insert(QStringLiteral("dataset"), m_lineDataset);
            bands.append(line);
            bands.append(LayoutBand(
                QStringLiteral("subDetailFooter"), QStringLiteral("TotalRubrique"), 18,
                LayoutTotalRow(QStringLiteral("SousTotal"), m_sectionTotal, widths, 18, 9.5, QString())));
            QJsonObject footer = LayoutBand(
                QStringLiteral("detailFooter"), QStringLiteral("TotalLignes"), 40,
                LayoutTotalRow(QStringLiteral("Total"), m_total, widths, 24, 11, QStringLiteral("#e6e6e6")));
            // Picks up the chain below the table. With m_linesAt at 2 and three blocks queued, the
            // footer's child is Bloc3, the first block after the table.
            if (m_linesAt < m_blocks.size())
                footer.insert(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(m_linesAt + 1));
            bands.append(footer);
            // The blocks above the table are already in `bands`; without emptying the chain they
            // would be added a second time, under the same names.
            chain = QJsonArray();
            blocks(m_linesAt, m_blocks.size());
            for (const QJsonValue &b : chain)
                bands.append(b);
        }
    } else {
        // The same narrowing as in LayoutColumnWidths. The summary row takes its widths from
        // there, so the two must keep the same rule or the closing row would no longer line up
        // with the columns.
        double total = 0;
        for (const TLayoutColumn &c : m_columns)
            total += c.Mm * kReportUnitsPerMm;
        const double scale = total > w ? w / total : 1.0;
        QJsonArray header;
        // A right-hand heading takes the last 30% of the width, so the letterhead's lines are kept
        // to the first 70% and cannot run under it.
        const double headWidth = m_rightHeading.isEmpty() ? w : w * 0.7;
        const double head = LayoutLetterhead(header, m_head, headWidth, true);
        if (!m_rightHeading.isEmpty())
            header.append(LayoutMemo(QStringLiteral("EnteteDroite"), m_rightHeading, w * 0.7, 0, w * 0.3, 20,
                                     10, true, QStringLiteral("right")));
        header.append(LayoutRule(head + 4, w));
        header.append(LayoutMemo(QStringLiteral("Titre"), m_title, 0, head + 12, w, 26, 14, true,
                                 QStringLiteral("center")));
        // The titles' row starts 46 below the letterhead: the title ends at 38, and 8 are left
        // free. A subtitle fills 38 to 56 and moves the row to 66.
        double top = head + 46;
        if (!m_subtitle.isEmpty()) {
            header.append(LayoutMemo(QStringLiteral("SousTitre"), m_subtitle, 0, head + 38, w, 18, 10, false,
                                     QStringLiteral("center")));
            top += 20;
        }
        QJsonArray cells;
        double x = 0;
        const double rowHeight = m_rowMm * kReportUnitsPerMm;
        if (m_shade) {
            // Under the cells: the report fills it every other line.
            QJsonObject fond{{QStringLiteral("type"), QStringLiteral("rectangle")},
                             {QStringLiteral("name"), QStringLiteral("OmbreLigne")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), total * scale},
                             {QStringLiteral("height"), rowHeight},
                             {QStringLiteral("lineWidth"), 0}};
            cells.append(fond);
        }
        for (int i = 0; i < m_columns.size(); ++i) {
            const TLayoutColumn &c = m_columns[i];
            const double cw = c.Mm * kReportUnitsPerMm * scale;
            QJsonObject t = LayoutMemo(QStringLiteral("TitreColonne%1").arg(i + 1), c.Titre, x, top, cw, 30,
                                       8, true, QStringLiteral("center"));
            t.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
            t.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
            t.insert(QStringLiteral("valign"), QStringLiteral("center"));
            WholeTitle(t);
            header.append(t);
            // A photo column gets a frame as its own rectangle, then the picture set 2 units
            // inside it on all sides, hence the width and height less 4. The picture is added
            // second so that it lies over the rectangle.
            if (c.Photo) {
                cells.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("rectangle")},
                                         {QStringLiteral("name"), QStringLiteral("CadrePhoto")},
                                         {QStringLiteral("x"), x},
                                         {QStringLiteral("y"), 0},
                                         {QStringLiteral("width"), cw},
                                         {QStringLiteral("height"), rowHeight}});
                cells.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                         {QStringLiteral("name"), QStringLiteral("MyPic")},
                                         {QStringLiteral("x"), x + 2},
                                         {QStringLiteral("y"), 2},
                                         {QStringLiteral("width"), cw - 4},
                                         {QStringLiteral("height"), rowHeight - 4}});
            } else {
                QJsonObject m =
                    LayoutMemo(QStringLiteral("Colonne%1").arg(i + 1), c.Texte, x, 0, cw, rowHeight, 8.5,
                               false, c.Right ? QStringLiteral("right") : QStringLiteral("left"));
                m.insert(QStringLiteral("frame"),
                         QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
                m.insert(QStringLiteral("valign"), QStringLiteral("center"));
                cells.append(m);
            }
            // After the loop x is the full width of the table; the group line below uses it as its
            // own width.
            x += cw;
        }
        bands.append(
            LayoutBand(QStringLiteral("pageHeader"), QStringLiteral("PageHeader1"), top + 30, header));
        // Without a master dataset the rows themselves are the master band and read m_detail. With
        // one, the group line becomes the master band and the same cells move to a detail band.
        if (m_master.isEmpty()) {
            QJsonObject rows =
                LayoutBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), rowHeight, cells);
            rows.insert(QStringLiteral("dataset"), m_detail);
            bands.append(rows);
        } else {
            QJsonObject group = LayoutBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), 22,
                                           QJsonArray{QJsonObject(LayoutMemo(
                                               QStringLiteral("Groupe"), m_group, 0, 0, x, 22, 10, true))});
            // Qt's toArray and toObject return copies, so changing `gm` leaves the band as it was
            // until the views are inserted again.
            QJsonObject gm = group[QStringLiteral("views")].toArray()[0].toObject();
            gm.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
            gm.insert(QStringLiteral("fill"), QStringLiteral("#f4f4f4"));
            gm.insert(QStringLiteral("valign"), QStringLiteral("center"));
            group.insert(QStringLiteral("views"), QJsonArray{gm});
            group.insert(QStringLiteral("dataset"), m_master);
            group.insert(QStringLiteral("forceNewPage"), true);
            bands.append(group);
            QJsonObject detail =
                LayoutBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), rowHeight, cells);
            detail.insert(QStringLiteral("dataset"), m_detail);
            bands.append(detail);
        }
        if (!m_summary.Libelle.isEmpty() || !m_summary.Valeur.isEmpty())
            bands.append(LayoutBand(QStringLiteral("summary"), QStringLiteral("Resume1"), 24,
                                    LayoutTotalRow(QStringLiteral("Resume"), m_summary,
                                                   LayoutColumnWidths(m_columns, w), 24, 10,
                                                   QStringLiteral("#e6e6e6"))));
        bands.append(LayoutBand(
            QStringLiteral("pageFooter"), QStringLiteral("PageFooter1"), 24,
            QJsonArray{LayoutMemo(QStringLiteral("NumeroPage"), QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
                                  0, 6, w, 16, 8, false, QStringLiteral("right"))}));
    }
    // Both forms end as a single page description holding the bands in the order they were added.
    // The positions of the views already leave out the margins given here.
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"),
                            m_landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
                           {QStringLiteral("margins"), kLayoutMargin},
                           {QStringLiteral("bands"), bands}};
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), m_name},
                                     {QStringLiteral("title"), m_title},
                                     {QStringLiteral("pages"), QJsonArray{page}}})
        .toJson(QJsonDocument::Compact);
}

// The first string of a zone is the function, the second the name printed under its box.
void TDocumentLayout::Signatures(const QList<std::pair<QString, QString>> &zones)
{
    Block b{QString(), false, 10, {}, {}};
    b.zones = zones;
    m_blocks << b;
}

void TDocumentLayout::Heading(const QString &text)
{
    m_blocks << Block{text, true, 4, {}, {}};
}

// Cuts the fields into rows of at most perRow, one block per row. A large field gets a row to
// itself: with two per row, A, B, C (large), D becomes A B, then C, then D. At least one per row
// is enforced because FormBands divides the width by this number.
void TDocumentLayout::Fields(const QList<TLayoutField> &fields, int perRow)
{
    perRow = std::max(1, perRow);
    QList<TLayoutField> row;
    auto flush = [&] {
        if (row.isEmpty())
            return;
        Block b{QString(), false, 5, {}, {}};
        b.fields = row;
        // The full number per row is kept even for a short row, so a lone last field has the same
        // cell width as those above.
        b.count = perRow;
        m_blocks << b;
        row.clear();
    };
    for (const TLayoutField &f : fields) {
        if (f.Large) {
            // The fields waiting before a large one go out first, which keeps the given order.
            flush();
            row << f;
            flush();
            continue;
        }
        row << f;
        if (row.size() == perRow)
            flush();
    }
    flush();
}

// A column's text is expected to hold a %1, which FormBands replaces by the row number.
void TDocumentLayout::Grid(const QList<TLayoutColumn> &columns, int rows)
{
    Block b{QString(), false, 6, {}, {}};
    b.columns = columns;
    b.count = rows;
    m_blocks << b;
}

// The prefix is a field name without brackets; the box's number is added to it when drawn, from 1
// to count.
void TDocumentLayout::Boxes(const QString &caption, const QString &prefix, int count)
{
    Block b{caption, false, 7, prefix, {}};
    b.count = count;
    m_blocks << b;
}

// The value is a field name without brackets, since FormBands adds them when it builds the print
// condition.
void TDocumentLayout::Choice(const QString &caption, const QString &value)
{
    m_blocks << Block{caption, false, 8, value, {}};
}

// Choice relies on the report having these variables; without them none of its conditions would
// hold. An answer of "1" completes the names to ChoixOui1, ChoixNon1 and ChoixSans1, of which only
// the first is set, so one band of the three prints.
QStringList TDocumentLayout::ChoiceVariables()
{
    // A choice's bands print when "[ChoixOui[value]]" and its like name a
    // variable: only "1", "0" and the blank answer do.
    return {QStringLiteral("ChoixOui1=1"), QStringLiteral("ChoixNon0=1"), QStringLiteral("ChoixSans=1")};
}

// The index is carried in the block's count and becomes the end of the view's name: 2 gives
// MyRTF2, the name by which the view can be found and filled.
void TDocumentLayout::RichText(int index)
{
    Block b{QString(), false, 9, {}, {}};
    b.count = index;
    m_blocks << b;
}

// Handles kinds 4 and up, as Json does the lower ones itself. The first band returned must be
// named "Bloc" and index + 1, because the previous block's child link points there. Anything that
// is not 4 to 9 is drawn as signature zones.
QList<QJsonObject> TDocumentLayout::FormBands(const Block &b, qsizetype index, double w) const
{
    const QString name = QStringLiteral("Bloc%1").arg(index + 1);
    QList<QJsonObject> bands;
    if (b.kind == 4) {
        bands << LayoutBand(QStringLiteral("child"), name, 24,
                            QJsonArray{LayoutFramed(LayoutMemo(QStringLiteral("Rubrique%1").arg(index + 1),
                                                               b.text, 0, 4, w, 18, 10, true),
                                                    QStringLiteral("#e6e6e6"))});
    } else if (b.kind == 5) {
        const double cell = w / b.count;
        const double caption = cell * 0.42;
        QJsonArray v;
        double x = 0;
        for (int k = 0; k < b.fields.size(); ++k) {
            const TLayoutField &f = b.fields[k];
            const double width = f.Large ? w : cell;
            // A large field keeps the caption width of an ordinary cell, so captions line up from
            // row to row. At two per row on 684, a cell is 342 with a caption of 143.64; a large
            // field has the same caption and 540.36 for its value.
            const double cw = f.Large ? cell * 0.42 : caption;
            // Two caption lines fit the row.
            v.append(LayoutFramed(LayoutMemo(QStringLiteral("Legende%1_%2").arg(index + 1).arg(k + 1),
                                             f.Libelle, x, 0, cw, 24, 6.5),
                                  QStringLiteral("#f4f4f4")));
            QJsonObject value =
                LayoutFramed(LayoutMemo(QStringLiteral("Champ%1_%2").arg(index + 1).arg(k + 1), f.Texte,
                                        x + cw, 0, width - cw, 24, 9));
            value.insert(QStringLiteral("stretch"), true);
            v.append(value);
            x += width;
        }
        bands << LayoutBand(QStringLiteral("child"), name, 24, v);
    } else if (b.kind == 6) {
        const QList<double> widths = LayoutColumnWidths(b.columns, w);
        QJsonArray v;
        LayoutColumnTitles(v, b.columns, widths, 0, 20);
        // Rows are numbered from 1 for the reader and for the field names: a text "[X%1]" becomes
        // "[X3]" in the third row. Titles take the first 20 units and rows 15 each, so ten rows
        // make a band of 20 + 150 + 6 = 176.
        for (int r = 1; r <= b.count; ++r) {
            double x = 0;
            for (int c = 0; c < b.columns.size(); ++c) {
                QJsonObject cell = LayoutFramed(
                    LayoutMemo(QStringLiteral("Grille%1_%2_%3").arg(index + 1).arg(r).arg(c + 1),
                               b.columns[c].Texte.arg(r), x, 20 + 15 * (r - 1), widths[c], 15, 7.5));
                // The row height is fixed, so a long text stays on its one line instead of
                // wrapping into the next row.
                cell.insert(QStringLiteral("wordWrap"), false);
                v.append(cell);
                x += widths[c];
            }
        }
        bands << LayoutBand(QStringLiteral("child"), name, 20 + 15 * b.count + 6, v);
    } else if (b.kind == 7) {
        const double caption = 130;
        // Boxes are 18 wide until they no longer fit beside the caption. On a 684 page 554 units
        // are left: 30 boxes stay at 18, 31 shrink to about 17.9. A count of zero skips the
        // division and draws only the caption.
        const double box = b.count > 0 ? std::min(18.0, (w - caption) / b.count) : 18.0;
        QJsonArray v{
            LayoutMemo(QStringLiteral("Cases%1").arg(index + 1), b.text, 0, 3, caption - 4, 18, 8.5)};
        for (int n = 1; n <= b.count; ++n)
            v.append(LayoutFramed(LayoutMemo(QStringLiteral("Case%1_%2").arg(index + 1).arg(n),
                                             QStringLiteral("[%1%2]").arg(b.second).arg(n),
                                             caption + box * (n - 1), 3, box, 18, 9.5, false,
                                             QStringLiteral("center"))));
        bands << LayoutBand(QStringLiteral("child"), name, 24, v);
    } else if (b.kind == 8) {
        // Liberation Sans advance widths in em: "OUI" 1.778, "NON" 2.222.
        constexpr double size = 11;
        // Converts the point size to report units through millimetres, a point being 1/72 inch: at
        // 3.6 units per mm, 11 points are 13.97 units. The word widths then come to about 24.8 and
        // 31.0.
        const double em = size * kReportUnitsPerMm * 25.4 / 72;
        const double oui = 1.778 * em, non = 2.222 * em;
        // Both words are placed from the right edge, so they stand in the same place whatever the
        // caption. On a 684 page OUI starts at 584, the slash near 615 and NON near 629.
        const double xOui = w - 100, xSlash = xOui + oui + 6, xNon = xSlash + 14;
        // Builds the whole line once per possible answer, and the print condition lets the
        // matching one through. Answer 1 stresses OUI and strikes NON, 0 does the reverse, and -1
        // leaves both plain for an answer by hand.
        auto choice = [&](const QString &suffix, const QString &when, int answer) {
            QJsonObject caption =
                LayoutMemo(QStringLiteral("Choix%1").arg(index + 1), b.text, 0, 0, xOui - 12, 20, size);
            caption.insert(QStringLiteral("stretch"), true);
            QJsonArray v{caption};
            // The chosen word is bold, the struck one grey with a line across it. A struck word is
            // never bold, so the regular letter widths give the right length for the line. The
            // memo is a little wider than the word to keep it from being cut.
            auto word = [&](const QString &text, double x, double width, bool chosen, bool struck) {
                QJsonObject m = LayoutMemo(QStringLiteral("Choix%1%2").arg(index + 1).arg(text), text, x - 2,
                                           0, width + 6, 20, size, chosen);
                if (struck) {
                    m.insert(QStringLiteral("colour"), QStringLiteral("#808080"));
                    v.append(m);
                    v.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("line")},
                                         {QStringLiteral("name"), QStringLiteral("Biffe%1").arg(index + 1)},
                                         {QStringLiteral("x"), x},
                                         {QStringLiteral("y"), 2 + em * 0.55},
                                         {QStringLiteral("width"), width},
                                         {QStringLiteral("height"), 0},
                                         {QStringLiteral("lineWidth"), 1},
                                         {QStringLiteral("colour"), QStringLiteral("#606060")}});
                } else {
                    v.append(m);
                }
            };
            word(QStringLiteral("OUI"), xOui, oui, answer == 1, answer == 0);
            v.append(LayoutMemo(QStringLiteral("Choix%1Barre").arg(index + 1), QStringLiteral("/"),
                                xSlash - 2, 0, 12, 20, size));
            word(QStringLiteral("NON"), xNon, non, answer == 0, answer == 1);
            QJsonObject band = LayoutBand(QStringLiteral("child"), name + suffix, 24, v);
            // Nested brackets make the answer part of the name: for a value X the condition is
            // "[ChoixOui[X]]", which reads as ChoixOui1 once X is "1". Both strings go into one
            // arg call, so a percent sign in the value is not taken for a placeholder.
            band.insert(QStringLiteral("printWhen"), QStringLiteral("[%1[%2]]").arg(when, b.second));
            bands << band;
        };
        choice(QString(), QStringLiteral("ChoixOui"), 1);
        choice(QStringLiteral("Non"), QStringLiteral("ChoixNon"), 0);
        choice(QStringLiteral("Sans"), QStringLiteral("ChoixSans"), -1);
    } else if (b.kind == 9) {
        QJsonObject rtf{{QStringLiteral("type"), QStringLiteral("richText")},
                        {QStringLiteral("name"), QStringLiteral("MyRTF%1").arg(b.count)},
                        {QStringLiteral("x"), 0},
                        {QStringLiteral("y"), 0},
                        {QStringLiteral("width"), w},
                        {QStringLiteral("height"), 30},
                        {QStringLiteral("stretch"), true}};
        bands << LayoutBand(QStringLiteral("child"), name, 36, QJsonArray{rtf});
    } else {
        // A lone signature takes the right half, as the head's block does.
        const int n = std::max<int>(2, b.zones.size());
        const double zone = w / n;
        const double first = w - zone * b.zones.size();
        QJsonArray v;
        for (int k = 0; k < b.zones.size(); ++k) {
            const double x = first + zone * k;
            QJsonObject f = LayoutMemo(QStringLiteral("SignatureFonction%1").arg(k + 1), b.zones[k].first,
                                       x + 4, 0, zone - 8, 20, 9.5, true, QStringLiteral("center"));
            f.insert(QStringLiteral("stretch"), true);
            v.append(f);
            v.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("rectangle")},
                                 {QStringLiteral("name"), QStringLiteral("SignatureZone%1").arg(k + 1)},
                                 {QStringLiteral("x"), x + 8},
                                 {QStringLiteral("y"), 34},
                                 {QStringLiteral("width"), zone - 16},
                                 {QStringLiteral("height"), 56},
                                 {QStringLiteral("lineWidth"), 0.5}});
            v.append(LayoutMemo(QStringLiteral("SignatureNom%1").arg(k + 1), b.zones[k].second, x + 4, 94,
                                zone - 8, 18, 9.5, false, QStringLiteral("center")));
        }
        bands << LayoutBand(QStringLiteral("child"), name, 120, v);
    }
    return bands;
}

// Only 2 gives the feminine title; any other number, an unset one included, falls back to the
// masculine.
QString DirectionTitle(int sexeDir)
{
    return sexeDir == 2 ? QStringLiteral("La Directrice") : QStringLiteral("Le Directeur");
}

// Returns the first of the school's own layouts that is marked Custom, is not empty, bears the
// name and can be read. The label is trimmed before the comparison but `name` is not, and upper
// and lower case count. Without a match, or without a list of models at all, the built-in template
// is returned.
QByteArray SchoolOrBuiltInTemplate(const QString &name, const QByteArray &builtIn)
{
    if (const TModelesDocumentsQuio *modeles = ModelesDocumentsQuio()) {
        for (int i = 0; i < modeles->Count(); ++i) {
            const TModeleModeleDocumentQuio *m = modeles->GetItem(i);
            if (!m->Custom || m->Layout.isEmpty() || m->Libelle.trimmed() != name)
                continue;
            // The parsed result serves only as a test: a layout that cannot be read is passed over
            // and the search goes on, so a damaged one does not stop the document from printing.
            // The caller gets the stored bytes, not `lu`.
            TReportTemplate lu;
            if (ReadReportTemplate(m->Layout, name, lu, nullptr))
                return m->Layout;
        }
    }
    return builtIn;
}
