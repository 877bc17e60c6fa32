/*
 * Composes documents on a TPagePrinter and reads back the page items they leave, comparing
 * positions with margins, line height and paper size. The fixture sets margins and font, then
 * opens the document, because writing needs an open one. Tests write lines, positioned text, table
 * rows or canvas shapes, then fetch the resulting items by page and kind. Pen positions are in
 * inches (or the chosen unit) from the margins, while item rects are in report units from the
 * paper's corner, so expected values add the margin and multiply by the units per inch.
 */
#include "platform/report/PagePrinter.h"
#include "platform/report/tests/ReportFixture.h"
#include "tests/support/main/PdfPages.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Converts inches to the report units of item rects: 25.4 mm to the inch times the units per
// millimetre.
constexpr double kUnitsPerInchT = 25.4 * kReportUnitsPerMm;

// A printer on A4 portrait, margins of half an inch, in inches, fixed font.
struct PrinterFixture
{
    TPagePrinter prn;
    // Margins and font are set before BeginDoc, so page 1 already opens with them. A test that
    // installs OnNewPage afterwards calls BeginDoc again, because page 1 was started here without
    // the handler.
    PrinterFixture()
    {
        prn.SetMarginLeft(0.5);
        prn.SetMarginRight(0.5);
        prn.SetMarginTop(0.5);
        prn.SetMarginBottom(0.5);
        prn.SetDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        prn.BeginDoc();
    }
    // Pages count from 1 here and from 0 in the container, so PageAt(1) reads index 0.
    const TReportPage &PageAt(int n) const { return prn.Pages().at(size_t(n - 1)); }
    // Returns the items of one kind in the order the page holds them, so back() is the one written
    // last. The pointers lead into the page itself: fetch them again after writing more, and keep
    // nothing but the count from an older list.
    std::vector<const TPageItem *> Items(int page, TPageItemKind kind) const
    {
        std::vector<const TPageItem *> found;
        for (const TPageItem &item : PageAt(page).items)
            if (item.kind == kind)
                found.push_back(&item);
        return found;
    }
};

} // namespace

TEST(PagePrinter, LinesBreakToANewPageBeforeTheBottomMargin)
{
    for (TPrnLineSpacing spacing : {lsSingle, lsSingleAndAHalf, lsDouble}) {
        PrinterFixture f;
        f.prn.SetLineSpacing(spacing);
        // The small addend keeps a quotient such as 45.9999999999 from being truncated to one line
        // too few.
        const int fit = int(f.prn.PrintableHeight() / f.prn.LineHeight() + 1e-9);
        // One line more than fits, so the last one has to open page 2.
        for (int i = 0; i < fit + 1; ++i)
            f.prn.WriteLine(QStringLiteral("ligne %1").arg(i + 1));
        ASSERT_EQ(f.prn.PageCount(), 2) << spacing;
        EXPECT_EQ(f.PageAt(1).Texts().size(), fit) << spacing;
        EXPECT_EQ(f.PageAt(2).Texts(), QStringList{QStringLiteral("ligne %1").arg(fit + 1)}) << spacing;
        // Top of the bottom margin on page 1, in report units from the top of the paper.
        const double bottom = f.PageAt(1).size.height() - 0.5 * kUnitsPerInchT;
        // The whole slot of the last line counts, spacing included, not just the height of its
        // glyphs. LineHeight is in inches and is converted before it is added to the rect's top.
        EXPECT_LE(f.Items(1, TPageItemKind::Text).back()->rect.top() + f.prn.LineHeight() * kUnitsPerInchT,
                  bottom + 1e-6)
            << spacing;
        EXPECT_DOUBLE_EQ(f.Items(2, TPageItemKind::Text).front()->rect.top(), 0.5 * kUnitsPerInchT)
            << spacing;
        EXPECT_EQ(f.prn.LinesOnPage(), 1) << spacing;
    }
}

TEST(PagePrinter, LongLinesWrapAtWordsInsideThePrintableWidth)
{
    PrinterFixture f;
    const QString word = QStringLiteral("absence ");
    // Sixty words in one call. The trailing space is trimmed so that the joined pieces can be
    // compared with the input exactly.
    f.prn.WriteLine(word.repeated(60).trimmed(), TPrnAlign::Center);
    const auto texts = f.Items(1, TPageItemKind::Text);
    ASSERT_GT(texts.size(), 2u);
    QStringList joined;
    for (const TPageItem *item : texts) {
        EXPECT_LE(f.prn.TextWidth(item->text), f.prn.PrintableWidth() + 1e-9) << item->text.toStdString();
        // The space at which a line breaks belongs to neither piece. That is why joining the
        // pieces with one space gives the input back below.
        EXPECT_FALSE(item->text.startsWith(u' ') || item->text.endsWith(u' '));
        EXPECT_EQ(item->alignment, Qt::AlignHCenter | Qt::AlignTop);
        joined << item->text;
    }
    EXPECT_EQ(joined.join(u' '), word.repeated(60).trimmed());
    // The pen moves down one line height for each wrapped piece, not one for the whole call.
    EXPECT_NEAR(f.prn.CurrentY(), texts.size() * f.prn.LineHeight(), 1e-9);
    // Line breaks in the text start new lines.
    f.prn.WriteLine(QStringLiteral("Madame,\r\nMonsieur,\n"));
    // The texts fetched before this write serve for their number only. The "\r\n" pair makes one
    // break, not two, so no empty line stands between the two words.
    EXPECT_EQ(f.PageAt(1).Texts().mid(texts.size()),
              (QStringList{QStringLiteral("Madame,"), QStringLiteral("Monsieur,")}));
    // Two texts but three line heights: the final "\n" opens an empty line, which takes room and
    // leaves no text item.
    EXPECT_NEAR(f.prn.CurrentY(), (texts.size() + 3) * f.prn.LineHeight(), 1e-9);
}

TEST(PagePrinter, AlignedPositionedAndSameLineWrites)
{
    PrinterFixture f;
    // Both converted to report units once, since the item rects below are compared in them.
    const double left = 0.5 * kUnitsPerInchT, width = f.prn.PrintableWidth() * kUnitsPerInchT;
    const struct
    {
        TPrnAlign align;
        Qt::Alignment qt;
    } aligned[] = {{TPrnAlign::Left, Qt::AlignLeft},
                   {TPrnAlign::Center, Qt::AlignHCenter},
                   {TPrnAlign::Right, Qt::AlignRight}};
    // The rect spans the full printable width in all three cases. The alignment flag alone tells
    // where the text sits in it, so left and width stay the same from case to case.
    for (const auto &c : aligned) {
        const double y = f.prn.CurrentY();
        f.prn.WriteLine(QStringLiteral("Edition"), c.align);
        const TPageItem *item = f.Items(1, TPageItemKind::Text).back();
        EXPECT_EQ(item->alignment, c.qt | Qt::AlignTop);
        EXPECT_DOUBLE_EQ(item->rect.left(), left);
        EXPECT_NEAR(item->rect.width(), width, 1e-9);
        // CurrentY counts from the top margin and the rect from the top of the paper, hence the
        // added 0.5 inch.
        EXPECT_NEAR(item->rect.top(), 0.5 * kUnitsPerInchT + y * kUnitsPerInchT, 1e-9);
    }
    // At (x, y) of the printable area, inside the given width; the pen goes
    // under it, so a second write at the same y shares the line.
    f.prn.WriteAt(2.0, 3.0, QStringLiteral("01"), TPrnAlign::Right, 0.5);
    const TPageItem *at = f.Items(1, TPageItemKind::Text).back();
    // 2.5 is x 2.0 plus the left margin of 0.5, and 3.5 below is y 3.0 plus the top margin of 0.5.
    EXPECT_NEAR(at->rect.left(), 2.5 * kUnitsPerInchT, 1e-9);
    EXPECT_NEAR(at->rect.top(), 3.5 * kUnitsPerInchT, 1e-9);
    EXPECT_NEAR(at->rect.width(), 0.5 * kUnitsPerInchT, 1e-9);
    EXPECT_EQ(at->alignment, Qt::AlignRight | Qt::AlignTop);
    // The pen is again relative to the margin: y 3.0 plus one line, without the 0.5 added for the
    // rect.
    EXPECT_NEAR(f.prn.CurrentY(), 3.0 + f.prn.LineHeight(), 1e-9);
    // Text on the current line, no line feed: runs follow each other.
    const double y = f.prn.CurrentY();
    f.prn.Write(QStringLiteral("ATTENTION : "));
    f.prn.Write(QStringLiteral("A ce jour"));
    const auto texts = f.Items(1, TPageItemKind::Text);
    // The two runs just written are the last two texts of the page, after the aligned lines and
    // the positioned one.
    const TPageItem *first = texts[texts.size() - 2], *second = texts.back();
    // The second run starts where the first ends. The measured width has to include the trailing
    // space of "ATTENTION : ", or the runs would touch.
    EXPECT_NEAR(second->rect.left(), first->rect.left() + f.prn.TextWidth(first->text) * kUnitsPerInchT,
                1e-9);
    EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.top());
    EXPECT_DOUBLE_EQ(f.prn.CurrentY(), y);
}

TEST(PagePrinter, PrevLineRewritesTheLineJustWritten)
{
    PrinterFixture f;
    f.prn.WriteLine(QStringLiteral("Titre"), TPrnAlign::Center);
    // PrevLine moves the pen up one line and erases nothing. Both texts stay on the page with the
    // same top, the one centred and the other at the right, which puts two alignments on one line.
    f.prn.PrevLine();
    f.prn.WriteLine(QStringLiteral("Edition du"), TPrnAlign::Right);
    const auto texts = f.Items(1, TPageItemKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[0]->rect.top(), texts[1]->rect.top());
    // One line down, one up, one down again leaves the pen a single line below the margin.
    EXPECT_NEAR(f.prn.CurrentY(), f.prn.LineHeight(), 1e-9);
    // Never above the top margin.
    f.prn.PrevLine();
    // The first call brings the pen from one line height to 0. This second one would make it
    // negative, and it stays at 0.
    f.prn.PrevLine();
    EXPECT_DOUBLE_EQ(f.prn.CurrentY(), 0);
}

TEST(PagePrinter, TableFormatsReadDecimalCommaWidthsOrAreRefused)
{
    const struct
    {
        const char *format;
        const char *columns; // align and width per column, or the message's end
        bool ok;
    } cases[] = {
        {"<1,1|<3,5|<1|<2", "<1.1 <3.5 <1 <2", true},
        {"^0,6|^3|>0,8", "^0.6 ^3 >0.8", true},
        {"^7,77", "^7.77", true},
        {"<1.5|<2", "colonne 1, la largeur « 1.5 » n'est pas un nombre (virgule décimale).", false},
        {"<1|2", "colonne 2, l'alignement « 2 » n'est pas « < », « ^ » ou « > ».", false},
        {"<1||<2", "colonne 2, elle est vide.", false},
        {"", "colonne 1, elle est vide.", false},
        {"<0", "colonne 1, la largeur « 0 » n'est pas positive.", false},
        {"<%2", "colonne 1, la largeur « %2 » n'est pas un nombre (virgule décimale).", false},
        {"^", "colonne 1, la largeur «  » n'est pas un nombre (virgule décimale).", false},
    };
    // For an accepted format the second field lists the columns as read; for a refused one it is
    // the end of the message, after the part that quotes the format.
    for (const auto &c : cases) {
        std::vector<TPrnTableColumn> columns;
        QString error;
        const QString format = QString::fromUtf8(c.format);
        ASSERT_EQ(ParseTableFormat(format, columns, &error), c.ok) << c.format;
        if (!c.ok) {
            // Both values go into one arg call, which fills %1 and %2 in a single pass. With two
            // chained calls, the format "<%2" would bring in a placeholder of its own and the
            // second call would replace it as well.
            EXPECT_EQ(error, QStringLiteral("Le format de tableau « %1 » est illisible : %2")
                                 .arg(format, QString::fromUtf8(c.columns)));
            continue;
        }
        QStringList shown;
        // Writes the parsed columns back as text. QString::number uses a point whatever the
        // locale, so "<3,5" is shown as "<3.5" and proves that the comma was read as a decimal
        // sign.
        for (const TPrnTableColumn &column : columns)
            shown << QString(column.align == TPrnAlign::Left     ? u'<'
                             : column.align == TPrnAlign::Center ? u'^'
                                                                 : u'>') +
                         QString::number(column.width);
        EXPECT_EQ(shown.join(u' '), QString::fromUtf8(c.columns));
    }
    // The property refuses with the message and keeps the format it had.
    TPagePrinter prn;
    prn.SetTableFormat(QStringLiteral("<1|<2"));
    try {
        prn.SetTableFormat(QStringLiteral("<1.5"));
        // Reached only when the setter does not throw.
        ADD_FAILURE() << "a point is not a decimal comma";
    } catch (const ETableFormatError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le format de tableau « <1.5 » est illisible")));
    }
    // The setter has to parse before it stores: after the refusal, both the text and the columns
    // are still those of "<1|<2".
    EXPECT_EQ(prn.TableFormat(), QStringLiteral("<1|<2"));
    EXPECT_EQ(prn.TableColumns().size(), 2u);
}

TEST(PagePrinter, TableLinesLayCellsAndGridByTheFormat)
{
    const struct
    {
        // The same three widths in two units: 25.4, 50.8 and 38.1 mm are 1, 2 and 1.5 inches. One
        // set of expected edges therefore serves both cases.
        TPrnMeasureUnit unit;
        const char *format;
    } cases[] = {{muInches, "<1|^2|>1,5"}, {muMillimeters, "<25,4|^50,8|>38,1"}};
    for (const auto &c : cases) {
        for (bool grid : {false, true}) {
            PrinterFixture f;
            f.prn.SetMeasureUnit(c.unit);
            f.prn.SetTableFormat(QString::fromUtf8(c.format));
            f.prn.SetTableGrid(grid);
            f.prn.WriteTableLine(QStringLiteral("Date faits|Relation des faits|N° Doc"));
            const auto texts = f.Items(1, TPageItemKind::Text);
            ASSERT_EQ(texts.size(), 3u) << c.format;
            const double left = 0.5 * kUnitsPerInchT;
            // Left edges of the columns: at the margin, 1 inch further, then 1 + 2 = 3 inches
            // further.
            const double edges[] = {left, left + kUnitsPerInchT, left + 3 * kUnitsPerInchT};
            const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            for (int i = 0; i < 3; ++i) {
                // The text is set in from the column's edge by some padding, more than nothing and
                // less than a tenth of an inch.
                EXPECT_GT(texts[i]->rect.left(), edges[i]) << c.format << i;
                EXPECT_LT(texts[i]->rect.left(), edges[i] + 0.1 * kUnitsPerInchT) << c.format << i;
                EXPECT_EQ(texts[i]->alignment, aligns[i] | Qt::AlignTop);
            }
            const auto frames = f.Items(1, TPageItemKind::Rect);
            // With the grid on, each cell leaves one rectangle, so three for the row. With it off
            // there are none, and the loop below has nothing to compare.
            ASSERT_EQ(frames.size(), grid ? 3u : 0u) << c.format;
            const double widths[] = {1, 2, 1.5};
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_NEAR(frames[i]->rect.left(), edges[i], 1e-6);
                EXPECT_NEAR(frames[i]->rect.width(), widths[i] * kUnitsPerInchT, 1e-6);
                EXPECT_GT(frames[i]->penWidth, 0);
            }
        }
    }
    // A cell wraps inside its column and the row (and its grid) grows; fewer
    // cells leave the last columns empty; more cells are refused.
    PrinterFixture f;
    f.prn.SetTableFormat(QStringLiteral("<0,6|<1"));
    f.prn.SetTableGrid(true);
    // Taken before the row is written, as the unit in which the row's height is counted.
    const double line = f.prn.LineHeight();
    f.prn.WriteTableLine(QStringLiteral("12/01|Bagarre dans la cour pendant la récréation de midi"));
    EXPECT_GT(f.Items(1, TPageItemKind::Text).size(), 2u);
    const double rowHeight = f.Items(1, TPageItemKind::Rect).front()->rect.height() / kUnitsPerInchT;
    EXPECT_NEAR(f.prn.CurrentY(), rowHeight, 1e-9);
    // "12/01" takes one text in its own column, so the other texts are the wrapped lines of the
    // second cell. With five texts, for example, the row would be four lines high. The tallest
    // cell sets the height of the row.
    EXPECT_NEAR(rowHeight, (f.Items(1, TPageItemKind::Text).size() - 1) * line, 1e-9);
    f.prn.WriteTableLine(QStringLiteral("seul"));
    // The missing second cell adds no text, so the last text on the page is still the first
    // cell's.
    EXPECT_EQ(f.PageAt(1).Texts().back(), QStringLiteral("seul"));
    try {
        f.prn.WriteTableLine(QStringLiteral("a|b|c"));
        ADD_FAILURE() << "three cells for two columns";
    } catch (const ETableFormatError &e) {
        // The message quotes the line and the format and gives both counts, 3 cells against 2
        // columns.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("La ligne de tableau « a|b|c » compte 3 cellules pour les 2 colonnes du "
                                 "format « <0,6|<1 »."));
    }
}

// A row taller than a page goes on over pages by lines under the page's
// header, each part framed, no line lost nor past the bottom margin; a cell
// given apart keeps its "|".
TEST(PagePrinter, ARowTallerThanAPageGoesOnOverPages)
{
    PrinterFixture f;
    f.prn.OnNewPage = [](TPagePrinter &prn, int page) { prn.WriteLine(QStringLiteral("En-tête %1").arg(page)); };
    // The fixture opened its document before the handler was set. Beginning again gives page 1 its
    // header too.
    f.prn.BeginDoc();
    f.prn.SetTableFormat(QStringLiteral("<1|<3"));
    f.prn.SetTableGrid(true);
    f.prn.WriteLine(QStringLiteral("Avant"));
    QStringList words;
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("fait|%1").arg(i);
    // WriteTableRow takes the cells as a list, so the "|" inside "fait|1" is plain text.
    // WriteTableLine would split the cell there.
    f.prn.WriteTableRow({QStringLiteral("12/01"), words.join(QLatin1Char(' '))});
    f.prn.WriteTableRow({QStringLiteral("13/01"), QStringLiteral("suivant")});
    f.prn.EndDoc();
    ASSERT_GE(f.prn.PageCount(), 3);
    QStringList printed;
    for (int page = 1; page <= f.prn.PageCount(); ++page) {
        const double bottom = f.PageAt(page).size.height() - 0.5 * kUnitsPerInchT;
        EXPECT_EQ(f.PageAt(page).Texts().front(), QStringLiteral("En-tête %1").arg(page));
        // The second column starts at 1.5 inches, the margin of 0.5 plus the first column's 1, and
        // its text is set in a little further. Headers, "Avant" and the dates lie left of that and
        // are not collected.
        for (const TPageItem *item : f.Items(page, TPageItemKind::Text)) {
            EXPECT_LE(item->rect.bottom(), bottom + 1e-6) << page << item->text.toStdString();
            // The second column's runs, but for the next row's.
            if (item->rect.left() > 1.5 * kUnitsPerInchT && item->text != QStringLiteral("suivant"))
                printed << item->text;
        }
        for (const TPageItem *frame : f.Items(page, TPageItemKind::Rect))
            EXPECT_LE(frame->rect.bottom(), bottom + 1e-6) << page;
        // Each part of a row frames both columns, so a page with one part has two rectangles and
        // the page where the next row follows has four. An odd number would mean a column left
        // without its frame.
        EXPECT_EQ(f.Items(page, TPageItemKind::Rect).size() % 2, 0u) << "both columns framed, page " << page;
    }
    // Spaces are removed because they vanish where a line breaks. What remains has to match in
    // order and content, so a lost, repeated or swapped piece shows up.
    EXPECT_EQ(printed.join(QString()).remove(QLatin1Char(' ')), words.join(QString()));
    // The header is skipped with mid(1). "13/01 suivant" is 5 + 1 + 7 = 13 characters, the end of
    // the last page.
    EXPECT_EQ(f.PageAt(f.prn.PageCount()).Texts().mid(1).join(QLatin1Char(' ')).right(13),
              QStringLiteral("13/01 suivant"));
    // A row that fits on a page but not in what is left moves whole.
    PrinterFixture g;
    g.prn.SetTableFormat(QStringLiteral("<1"));
    // Stops with more than 1.5 and at most 2.5 lines of room left. The twelve words need more
    // lines than that in a column one inch wide, yet far fewer than a page holds.
    while (g.prn.PrintableHeight() - g.prn.CurrentY() > 2.5 * g.prn.LineHeight())
        g.prn.WriteLine(QStringLiteral("ligne"));
    g.prn.WriteTableLine(QStringLiteral("un deux trois quatre cinq six sept huit neuf dix onze douze"));
    ASSERT_EQ(g.prn.PageCount(), 2);
    EXPECT_EQ(g.PageAt(2).Texts().size(), g.Items(2, TPageItemKind::Text).size());
    // The row's first word is on page 2, so the row was not split at the foot of page 1.
    EXPECT_TRUE(g.PageAt(2).Texts().front().startsWith(QStringLiteral("un ")));
}

// Positioned writes and the canvas never write past the printable right
// edge: a positioned text wraps under itself, the canvas leaves out what
// does not fit (a card's zone gives its own limit).
TEST(PagePrinter, NothingIsWrittenPastTheRightEdge)
{
    PrinterFixture f;
    // Right limit in report units: the paper's width less the right margin.
    const double right = f.PageAt(1).size.width() - 0.5 * kUnitsPerInchT;
    const QString sentence = QStringLiteral("Les absences mentionnées ne peuvent plus être justifiées par un mot "
                                            "d'excuse, ce dont nous vous prions de prendre bonne note.");
    f.prn.WriteAt(3.0, 1.0, sentence);
    const auto texts = f.Items(1, TPageItemKind::Text);
    ASSERT_GE(texts.size(), 2u);
    QStringList parts;
    for (const TPageItem *t : texts) {
        EXPECT_LE(t->rect.right(), right + 1e-6) << t->text.toStdString();
        // Wrapped pieces start under the first one, at x 3.0 plus the margin of 0.5, not back at
        // the left margin.
        EXPECT_NEAR(t->rect.left(), 3.5 * kUnitsPerInchT, 1e-9);
        parts << t->text;
    }
    EXPECT_EQ(parts.join(QLatin1Char(' ')), sentence);
    EXPECT_NEAR(f.prn.CurrentY(), 1.0 + texts.size() * f.prn.LineHeight(), 1e-9);

    TPrnCanvas &canvas = f.prn.Canvas();
    canvas.SetTenthMillimetreMapping();
    // 150 mm from the left of the paper and 50 mm down. The right limit is at 210 - 12.7 = 197.3
    // mm, which leaves 47.3 mm, too little for the sentence.
    canvas.TextOut(1500, -500, sentence);
    canvas.TextOut(100, -800, sentence, 400);
    // The wrapped pieces come first on the page, so the index equal to their number is the first
    // canvas text, and the last item comes from the call with a zone.
    const TPageItem *edge = f.Items(1, TPageItemKind::Text).at(texts.size());
    const TPageItem *zone = f.Items(1, TPageItemKind::Text).back();
    // The canvas keeps a beginning of the sentence on one line and drops the rest, where WriteAt
    // wraps.
    EXPECT_TRUE(sentence.startsWith(edge->text) && edge->text.size() < sentence.size()) << edge->text.toStdString();
    EXPECT_LE(edge->rect.right(), right + 1e-6);
    EXPECT_TRUE(sentence.startsWith(zone->text) && !zone->text.isEmpty()) << zone->text.toStdString();
    // The limit counts from the text's own x: 100 + 400 = 500 tenths of a millimetre, well before
    // the page's edge.
    EXPECT_LE(zone->rect.right(), 500 * kReportUnitsPerMm / 10 + 1e-6);
}

TEST(PagePrinter, OnNewPageRunsForEveryPageStarted)
{
    PrinterFixture f;
    std::vector<int> calls;
    // The handler writes to the printer it is given, so its line is the first on the new page,
    // ahead of the line that caused the break.
    f.prn.OnNewPage = [&](TPagePrinter &prn, int page) {
        calls.push_back(page);
        prn.WriteLine(QStringLiteral("Suite %1").arg(page));
    };
    f.prn.BeginDoc();
    for (int i = 0; i < 150; ++i)
        f.prn.WriteLine(QStringLiteral("fait %1").arg(i));
    // A page asked for by hand calls the handler just as one opened by overflow does.
    f.prn.NewPage();
    f.prn.EndDoc();
    ASSERT_GE(f.prn.PageCount(), 3);
    std::vector<int> expected;
    for (int p = 1; p <= f.prn.PageCount(); ++p) {
        expected.push_back(p);
        EXPECT_EQ(f.PageAt(p).Texts().front(), QStringLiteral("Suite %1").arg(p));
    }
    // Equal lists mean one call per page in rising order, page 1 included and none repeated.
    EXPECT_EQ(calls, expected);
    // A handler that itself runs over the page is not called again for it.
    PrinterFixture g;
    int runs = 0;
    // A hundred lines do not fit on a page, so the handler itself causes a page break. Without a
    // guard against re-entry, each such break would start the handler again without end.
    g.prn.OnNewPage = [&](TPagePrinter &prn, int) {
        ++runs;
        for (int i = 0; i < 100; ++i)
            prn.WriteLine(QStringLiteral("en-tête"));
    };
    g.prn.NewPage();
    EXPECT_EQ(runs, 1);
    // Page 1 from the fixture, page 2 from NewPage, and at least page 3 from the handler's own
    // overflow.
    EXPECT_GE(g.prn.PageCount(), 3);
}

TEST(PagePrinter, MeasuresFollowPaperMarginsAndUnit)
{
    // A4 is 210 by 297 mm, here in inches.
    const double a4w = 210 / 25.4, a4h = 297 / 25.4;
    const struct
    {
        TPrnOrientation orientation;
        TPrnMeasureUnit unit;
        double width, height; // printable, in the unit
        // At 600 dpi, 2 inches are 1200 pixels, and 2 mm are 2 / 25.4 * 600 = 47.2, rounded to 47.
        int pixelsOfTwoUnits;
    } cases[] = {
        {poPortrait, muInches, a4w - 1.0, a4h - 0.75, 1200},
        {poLandscape, muInches, a4h - 1.0, a4w - 0.75, 1200},
        {poPortrait, muMillimeters, 210 - 25.4, 297 - 19.05, 47},
    };
    for (const auto &c : cases) {
        TPagePrinter prn;
        // Four different margins, so that a mix-up of two sides changes a result. Left and right
        // add up to 1.0 inch, top and bottom to 0.75, which is 25.4 and 19.05 mm in the last case.
        prn.SetMarginLeft(0.8);
        prn.SetMarginRight(0.2);
        prn.SetMarginTop(0.5);
        prn.SetMarginBottom(0.25);
        // Turning the paper swaps its sides but not the margins: landscape is 297 mm less 1 inch
        // wide.
        prn.SetOrientation(c.orientation);
        prn.SetMeasureUnit(c.unit);
        prn.BeginDoc();
        EXPECT_NEAR(prn.PrintableWidth(), c.width, 1e-6);
        EXPECT_NEAR(prn.PrintableHeight(), c.height, 1e-6);
        EXPECT_EQ(prn.UnitsToPixels(2), c.pixelsOfTwoUnits);
        // Rounding to whole pixels loses a little on the way back: 47 pixels are 1.99 mm, inside
        // the tolerance of 0.02.
        EXPECT_NEAR(prn.PixelsToUnits(prn.UnitsToPixels(2)), 2, 0.02);
        EXPECT_EQ(prn.PixelX(0), 480); // the left margin, 0.8 inch at 600 dpi
        // The top margin, 0.5 inch at 600 dpi. The margins keep their size on paper even in the
        // case that switches to millimetres.
        EXPECT_EQ(prn.PixelY(0), 300);
    }
    TPagePrinter prn;
    prn.BeginDoc();
    const double single = prn.LineHeight();
    prn.SetLineSpacing(lsSingleAndAHalf);
    EXPECT_NEAR(prn.LineHeight(), 1.5 * single, 1e-9);
    // Changing the canvas font in place is enough. LineHeight is worked out from the current font
    // and spacing at each call, so a stored value goes stale.
    prn.Canvas().Font().setPointSize(20);
    EXPECT_GT(prn.LineHeight(), 1.5 * single * 1.5);
}

TEST(PagePrinter, CanvasMapsTenthsOfMillimetreWithYUpwards)
{
    PrinterFixture f;
    TPrnCanvas &canvas = f.prn.Canvas();
    canvas.SetTenthMillimetreMapping();
    // In this mapping y grows upwards from the top of the paper, so points on the page have a
    // negative y. -200 is 20 mm down and gives a positive 200 in the item.
    canvas.MoveTo(100, -200);
    canvas.LineTo(300, -250);
    canvas.TextOut(360, -109, QStringLiteral("Ecole"));
    canvas.Rectangle(100, -100, 940, -640);
    const double u = kReportUnitsPerMm / 10;
    const TPageItem *line = f.Items(1, TPageItemKind::Line).front();
    // No margin is added: canvas coordinates start at the paper's corner, unlike those of WriteAt.
    EXPECT_NEAR(line->line.x1(), 100 * u, 1e-9);
    EXPECT_NEAR(line->line.y1(), 200 * u, 1e-9);
    EXPECT_NEAR(line->line.x2(), 300 * u, 1e-9);
    EXPECT_NEAR(line->line.y2(), 250 * u, 1e-9);
    // LineTo leaves the pen at its end point, in the caller's coordinates. The text and the
    // rectangle drawn afterwards do not move it.
    EXPECT_EQ(canvas.PenPos(), QPoint(300, -250));
    const TPageItem *text = f.PageAt(1).FindText(QStringLiteral("Ecole"));
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->rect.left(), 360 * u, 1e-9);
    EXPECT_NEAR(text->rect.top(), 109 * u, 1e-9);
    const TPageItem *frame = f.Items(1, TPageItemKind::Rect).front();
    EXPECT_NEAR(frame->rect.top(), 100 * u, 1e-9);
    // From -100 to -640 is a height of 540, stored as a positive number.
    EXPECT_NEAR(frame->rect.height(), 540 * u, 1e-9);
    // A positive height is the cell height, in tenths of a millimetre.
    canvas.SetFontHeight(37);
    canvas.TextOut(360, -159, QStringLiteral("Rue"));
    // Half a tenth of a millimetre of slack, as the font's real height need not match the
    // requested one exactly.
    EXPECT_NEAR(f.PageAt(1).FindText(QStringLiteral("Rue"))->rect.height(), 37 * u, 0.5 * u);
    // A new page starts again in device pixels (600 dpi from the corner).
    f.prn.NewPage();
    // The mapping does not outlive the page, so code that draws on several pages has to set it
    // again after each NewPage.
    EXPECT_FALSE(canvas.IsTenthMillimetreMapping());
    canvas.MoveTo(600, 600);
    canvas.LineTo(1200, 600);
    // 1200 pixels at 600 dpi are 2 inches from the paper's edge.
    EXPECT_NEAR(f.Items(2, TPageItemKind::Line).front()->line.x2(), 2 * kUnitsPerInchT, 1e-9);
}

TEST(PagePrinter, NavigationAndWritesOutsideADocument)
{
    TPagePrinter prn;
    EXPECT_THROW(prn.WriteLine(QStringLiteral("x")), Exception);
    prn.BeginDoc();
    prn.NewPage();
    prn.NewPage();
    // BeginDoc opens page 1 and each NewPage adds one. While composing, the current page is the
    // one being written.
    EXPECT_EQ(prn.CurrentPage(), 3);
    prn.EndDoc();
    // EndDoc goes back to the first page, ready for viewing.
    EXPECT_EQ(prn.CurrentPage(), 1);
    EXPECT_EQ(prn.PageCount(), 3);
    // Page numbers run from 1 to PageCount. Anything outside is answered with false, not with an
    // exception.
    EXPECT_FALSE(prn.GoToPage(4));
    EXPECT_FALSE(prn.GoToPage(0));
    EXPECT_TRUE(prn.GoToPage(3));
    EXPECT_EQ(prn.CurrentPage(), 3);
    // Going to a page is for viewing and does not reopen the document for writing.
    EXPECT_THROW(prn.WriteLine(QStringLiteral("x")), Exception);
    prn.Clear();
    EXPECT_EQ(prn.PageCount(), 0);
    // With no pages left Prepare fails, and the reason is found in ErrorText.
    EXPECT_FALSE(prn.Prepare());
    EXPECT_EQ(prn.ErrorText(), QStringLiteral("Aucune page n'a été composée."));
}

TEST(PagePrinter, ZoomFitsWidthOrWholePage)
{
    TPagePrinter prn;
    prn.BeginDoc();
    prn.EndDoc();
    const QSizeF a4(210 / 25.4 * 96, 297 / 25.4 * 96); // pixels at 96 dpi
    prn.SetZoomPercent(75);
    // A fixed percentage ignores the size of the view.
    EXPECT_DOUBLE_EQ(prn.ZoomFactor(a4, 96), 0.75);
    prn.ZoomToPageWidth();
    // The view is twice as wide as the page, so the factor is 2, although the page is then twice
    // as high as the view.
    EXPECT_NEAR(prn.ZoomFactor(QSizeF(a4.width() * 2, a4.height()), 96), 2, 1e-9);
    prn.ZoomToWholePage();
    // The smaller of the two ratios wins: 2 by width and 1 by height give 1, at which the page
    // fits both ways.
    EXPECT_NEAR(prn.ZoomFactor(QSizeF(a4.width() * 2, a4.height()), 96), 1, 1e-9);
}

TEST(PagePrinter, PdfAndPrintHoldTheComposedPages)
{
    // Removes the directory and the exported file when the test ends.
    QTemporaryDir dir;
    PrinterFixture f;
    f.prn.SetTitle(QStringLiteral("Registre de fréquentation"));
    for (int i = 0; i < 130; ++i)
        f.prn.WriteLine(QStringLiteral("ligne %1").arg(i));
    f.prn.EndDoc();
    const int pages = f.prn.PageCount();
    ASSERT_GE(pages, 2);
    const QString path = dir.filePath(QStringLiteral("registre.pdf"));
    ASSERT_TRUE(f.prn.ExportPdf(path)) << f.prn.ErrorText().toStdString();
    EXPECT_EQ(PdfFilePageCount(path), pages);
    // Printing hands the same pages to the printer, once per copy.
    int jobs = 0;
    // The handler is set for the whole program and refers to local variables here, so it has to be
    // taken away again before the test returns.
    SetReportPrintHandler([&](TReportDocument &document) {
        ++jobs;
        EXPECT_EQ(int(document.Pages().size()), pages);
        return true;
    });
    f.prn.SetCopies(2);
    EXPECT_TRUE(f.prn.PrintAll());
    SetReportPrintHandler(nullptr);
    // Two copies mean two calls with the full set of pages, not one call with the pages doubled.
    EXPECT_EQ(jobs, 2);
}
