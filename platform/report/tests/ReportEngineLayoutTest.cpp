/*
 * Lays out small reports through the report engine and checks where each piece lands on the page.
 * A test describes its bands as JSON, wraps them in the small page template, adds datasets or
 * variables and calls Prepare, which has to succeed before the pages can be read. The helpers then
 * pick a view's items by name and kind, or group its text runs into lines. The expected numbers
 * share one page geometry: content from 10 to 290 across, detail bands from 30 to 170 down, and a
 * padding of 2 inside each memo.
 */
#include "platform/report/tests/ReportFixture.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Numbered("L", 3) gives L1, L2, L3, and a count of 0 gives an empty list.
QStringList Numbered(const QString &prefix, int count)
{
    QStringList values;
    for (int i = 1; i <= count; ++i)
        values << prefix + QString::number(i);
    return values;
}

// The text runs of a view on a page, line by line (runs of one line share
// their top), each line from left to right.
QList<QList<const TPageItem *>> LinesOf(const TReportPage &page, const QString &viewName)
{
    QList<QList<const TPageItem *>> lines;
    for (const TPageItem &item : page.items) {
        if (item.kind != TPageItemKind::Text || item.viewName != viewName)
            continue;
        // A new line starts when the top differs by more than 0.01 from that of the line being
        // filled. Runs are compared with the latest line only, so the runs of one line have to
        // follow each other on the page; one that came back later would open a second entry.
        if (lines.isEmpty() || std::abs(lines.back().front()->rect.top() - item.rect.top()) > 0.01)
            lines.append(QList<const TPageItem *>());
        lines.back() << &item;
    }
    // Sorted by left edge, so front() is the leftmost run and back() the rightmost, whatever the
    // order in which they were added.
    for (auto &line : lines)
        std::sort(line.begin(), line.end(),
                  [](const TPageItem *a, const TPageItem *b) { return a->rect.left() < b->rect.left(); });
    return lines;
}

// Keeps the order of the page's items. The pointers lead into the page and are good for as long as
// the report keeps it.
QList<const TPageItem *> ItemsOf(const TReportPage &page, const QString &viewName, TPageItemKind kind)
{
    QList<const TPageItem *> items;
    for (const TPageItem &item : page.items)
        if (item.kind == kind && item.viewName == viewName)
            items << &item;
    return items;
}

// The tolerance absorbs rounding in the coordinates. A line is taken for upright when both ends
// share their x, and for level when they share their y.
bool IsUpright(const TPageItem *line)
{
    return std::abs(line->line.x1() - line->line.x2()) < 0.01;
}

bool IsLevel(const TPageItem *line)
{
    return std::abs(line->line.y1() - line->line.y2()) < 0.01;
}

} // namespace

TEST(ReportEngineLayout, ColumnsPastTheRightEdgeGoToFollowingSlices)
{
    // A row header 60 wide: 220 of the printable 280 are left for columns.
    // A total memo right of the column band.
    const char *bands = R"(
        {"type": "column", "name": "CrossData1", "dataset": "Colonnes", "left": 60, "width": 40},
        {"type": "masterData", "dataset": "Lignes", "height": 20, "views": [
            {"type": "memo", "name": "Ligne", "x": 0, "y": 0, "width": 60, "height": 20, "text": "[Ligne]"},
            {"type": "memo", "name": "Cellule", "x": 60, "y": 0, "width": 40, "height": 20,
             "text": "[Ligne].[COLUMN#]"},
            {"type": "memo", "name": "Total", "x": 100, "y": 0, "width": 50, "height": 20,
             "text": "T[Ligne]"}]})";
    // Every slice keeps the total's 50 for the last one: 170 for columns.
    const struct { QList<double> widths; QList<QList<int>> slices; } cases[] = {
        {{40, 40, 40}, {{1, 2, 3}}},
        // Two columns of 100 would fit, but not with the total after them.
        {{100, 100}, {{1}, {2}}},
        // 300 is wider than the page: alone, cut to leave the total its room.
        {{80, 80, 100, 300, 40}, {{1, 2}, {3}, {4}, {5}}},
    };
    // In the last case 80 + 80 = 160 fits in the 170, and a third column would make 260, so slice
    // 1 is {1, 2}. Column 3 cannot share with the 300 after it, which stands alone in turn, and
    // column 5 is left for the last slice.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.widths.size());
        RecordsReport report(SmallPageTemplate(bands));
        // Nine rows, because a page holds seven: (170 - 30) / 20. The last two need a second page,
        // which shows the order of pages as well as that of slices.
        report.AddTable("Lignes", "Ligne", Numbered("L", 9));
        // The dataset has no fields here. Its record count alone says how many columns are
        // printed.
        report.AddDataset("Colonnes").SetRecordCount(int(c.widths.size()));
        // Replaces the band's width of 40 column by column. Columns count from 1 and the list from
        // 0.
        report.OnPrintColumn = [&](int column, double &width) { width = c.widths.value(column - 1); };
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();

        // Down, then over: 7 rows a page, the rows' pages again for each
        // slice, the total with the last one.
        const QList<QList<int>> pageRows = {{1, 2, 3, 4, 5, 6, 7}, {8, 9}};
        // Every slice repeats all the row pages: 4 slices by 2 pages make 8 in the last case.
        const int pageCount = int(c.slices.size() * pageRows.size());
        QList<QStringList> expected;
        // Slices on the outside and row pages inside: all rows are printed for one slice before
        // the next slice begins.
        for (const QList<int> &slice : c.slices)
            for (const QList<int> &rows : pageRows) {
                QStringList texts{"Liste"};
                for (int r : rows) {
                    texts << QStringLiteral("L%1").arg(r);
                    for (int k : slice)
                        texts << QStringLiteral("L%1.%2").arg(r).arg(k);
                    // Compares addresses, so the loop has to go over the slices by reference.
                    // Comparing values could take an equal slice for the last one.
                    if (&slice == &c.slices.back())
                        texts << QStringLiteral("TL%1").arg(r);
                }
                // The page being built is not in the list yet, hence the + 1.
                texts << QStringLiteral("Page %1/%2").arg(expected.size() + 1).arg(pageCount);
                expected << texts;
            }
        EXPECT_EQ(PageTexts(report), expected);

        // Each slice starts after the row header (10 + 60 + the padding),
        // no column passes the right margin (290 less the padding), and the
        // total follows the last column.
        for (const TReportPage &page : report.Pages()) {
            const QList<QList<const TPageItem *>> cells = LinesOf(page, "Cellule");
            ASSERT_FALSE(cells.isEmpty());
            // Checked on pages of later slices too, where the row header is printed again and the
            // columns start right after it.
            EXPECT_DOUBLE_EQ(cells.front().front()->rect.left(), 72);
            for (const QList<const TPageItem *> &line : cells)
                EXPECT_LE(line.back()->rect.right(), 288 + 1e-9) << line.back()->text.toStdString();
            const QList<QList<const TPageItem *>> totals = LinesOf(page, "Total");
            if (!totals.isEmpty()) {
                // The 4 between the two texts is the column's right padding of 2 plus the total's
                // left padding of 2. The total thus moves with the real column widths, not with
                // its designed x of 100.
                EXPECT_DOUBLE_EQ(totals.front().front()->rect.left(), cells.front().back()->rect.right() + 4);
                EXPECT_LE(totals.front().front()->rect.right(), 288 + 1e-9);
            }
        }
    }
}

TEST(ReportEngineLayout, JustifiedMemosSpreadEveryLineButAParagraphsLast)
{
    const QString first = QStringLiteral("Les élèves de la classe partent en excursion le vendredi matin et "
                                         "reviennent le soir vers six heures trente.");
    const QString second = QStringLiteral("Fin du message.");
    const char *bands = R"(
        {"type": "masterData", "height": 20, "views": [
            {"type": "memo", "name": "Texte", "x": 0, "y": 0, "width": 154, "height": 20, "text": "[Texte]",
             "align": "justify", "stretch": true, "font": {"family": "Liberation Sans", "size": 10}}]})";
    RecordsReport report(SmallPageTemplate(bands));
    // The line break separates two paragraphs, each with a last line of its own.
    report.variables.insert("Texte", first + "\n" + second);
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    const QList<QList<const TPageItem *>> lines = LinesOf(report.Pages()[0], "Texte");
    // The last two lines are the ends of the two paragraphs, so at least two spread lines remain
    // to be measured.
    ASSERT_GE(lines.size(), 4);

    QStringList words;
    // A run may hold one word or several, so the runs are split again and compared word by word.
    // The widened gaps do not appear in the text.
    for (const auto &line : lines)
        for (const TPageItem *run : line)
            words << run->text.split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(words.join(' '), first + " " + second);

    // Inner edges: margin 10 plus the padding of 2, 150 wide.
    const double left = 12, right = 162;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const QList<const TPageItem *> &line = lines[i];
        EXPECT_DOUBLE_EQ(line.front()->rect.left(), left);
        // The second paragraph fits on one line. The last two lines are therefore the end of the
        // first paragraph and the whole of the second.
        if (i >= lines.size() - 2) {
            // The last line of each paragraph: one run, as it is.
            ASSERT_EQ(line.size(), 1);
            EXPECT_EQ(line.front()->alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            // The text ends clearly short of the right edge, by more than 5, so it was not spread.
            EXPECT_LT(line.front()->rect.left() + TextWidthInUnits(line.front()->text, line.front()->font),
                      right - 5);
            continue;
        }
        ASSERT_GE(line.size(), 2);
        const TPageItem *last = line.back();
        // The end is measured from the text itself and not taken from the rect, so the visible ink
        // has to reach the right edge.
        EXPECT_NEAR(last->rect.left() + TextWidthInUnits(last->text, last->font), right, 0.5);
        // The gaps are widened alike.
        const double gap = line[1]->rect.left() - line[0]->rect.right();
        // Compares every further gap with the first one. A line of two runs has a single gap and
        // skips the loop.
        for (qsizetype w = 1; w + 1 < line.size(); ++w)
            EXPECT_NEAR(line[w + 1]->rect.left() - line[w]->rect.right(), gap, 0.01);
        // Spreading may widen a space but never squeeze it below its natural width.
        EXPECT_GE(gap, TextWidthInUnits(" ", line[0]->font) - 0.01);
    }
}

TEST(ReportEngineLayout, ALineWhoseValueIsBlankTakesNoRoom)
{
    // Three chained lines; the middle one prints only when [Section] is set.
    const char *bands = R"({"type": "masterData", "height": 20, "child": "Annee", "views": [
            {"type": "memo", "name": "Titre", "x": 0, "y": 0, "width": 280, "height": 20, "text": "Attestation"}]},
        {"type": "child", "name": "Annee", "height": 20, "child": "Section", "views": [
            {"type": "memo", "name": "Annee", "x": 0, "y": 0, "width": 280, "height": 20, "text": "Année : [Annee]"}]},
        {"type": "child", "name": "Section", "height": 20, "child": "Fin", "printWhen": "[Section]", "views": [
            {"type": "memo", "name": "Section", "x": 0, "y": 0, "width": 280, "height": 20,
             "text": "Section : [Section]"}]},
        {"type": "child", "name": "Fin", "height": 20, "views": [
            {"type": "memo", "name": "Fin", "x": 0, "y": 0, "width": 280, "height": 20, "text": "Fin"}]})";
    // Every line is 20 high and the first starts at 30. With all four, "Fin" starts at 30 + 3 * 20
    // = 90. Without the section it moves up to 70, so no hole is left. A value made of spaces
    // counts as blank too.
    const struct { QString section; bool shown; double finTop; } cases[] = {
        {"Sciences", true, 90},
        {"", false, 70},
        {"   ", false, 70},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section.toStdString());
        RecordsReport report(SmallPageTemplate(bands));
        // Blank on purpose: this band has no condition, so its caption still has to print.
        report.variables.insert("Annee", "");
        report.variables.insert("Section", c.section);
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        ASSERT_EQ(report.Pages().size(), 1u);
        const TReportPage &page = report.Pages()[0];
        // A line without the condition prints its caption even when blank.
        EXPECT_EQ(LinesOf(page, "Annee").size(), 1);
        EXPECT_EQ(LinesOf(page, "Section").size(), c.shown ? 1 : 0);
        const QList<QList<const TPageItem *>> fin = LinesOf(page, "Fin");
        ASSERT_EQ(fin.size(), 1);
        // The 2 is the memo's padding above the text.
        EXPECT_NEAR(fin[0][0]->rect.top(), c.finTop + 2, 0.5);
    }
}

TEST(ReportEngineLayout, AMemoThatDoesNotWrapIsCutAtItsFrame)
{
    // A text cut between or inside words, a single word longer than its memo, and a text that fits
    // and stays whole.
    const struct { QString text; double width; } cases[] = {
        {"Établissement scolaire de la Communauté française", 84},
        {"Inscriptionsdéfinitivesdesélèves", 40},
        {"Court", 84},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray band = QStringLiteral(R"({"type": "masterData", "height": 20, "views": [
            {"type": "memo", "name": "Ligne", "x": 0, "y": 0, "width": %1, "height": 20, "text": "[Texte]",
             "wordWrap": false, "font": {"family": "Liberation Sans", "size": 10}}]})")
                                    .arg(c.width)
                                    .toUtf8();
        RecordsReport report(SmallPageTemplate(band.constData()));
        report.variables.insert("Texte", c.text);
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        const QList<QList<const TPageItem *>> lines = LinesOf(report.Pages()[0], "Ligne");
        // One line with one run: without wrapping, the rest of the text is dropped and not moved
        // to a second line.
        ASSERT_EQ(lines.size(), 1);
        ASSERT_EQ(lines[0].size(), 1);
        const TPageItem &run = *lines[0][0];
        // The memo's left edge at 10, plus its width, less the right padding: 92 for a width of
        // 84.
        const double innerRight = 10 + c.width - 2;
        EXPECT_TRUE(c.text.startsWith(run.text)) << run.text.toStdString();
        EXPECT_LE(run.rect.left() + TextWidthInUnits(run.text, run.font), innerRight + 0.25);
        if (run.text != c.text) {
            // Not one character more would fit.
            qsizetype next = run.text.size();
            // The cut may have dropped a space at the end of the run, so the next character that
            // counts is the first one that is not a space. The loop stops inside the text, because
            // none of the texts ends with a space.
            while (c.text[next].isSpace())
                ++next;
            // The run plus that next character would pass the edge, so the cut is as late as it
            // can be.
            EXPECT_GT(run.rect.left() + TextWidthInUnits(c.text.left(next + 1), run.font), innerRight - 0.25);
        }
    }
}

TEST(ReportEngineLayout, RichTextTablesDrawTheirBorders)
{
    const QString html = QStringLiteral(
        "<table border='%1' cellspacing='0' cellpadding='2' bordercolor='#ff0000'>"
        "<tr><td>A1</td><td>B1</td></tr><tr><td>A2</td><td>B2</td></tr></table>");
    // The same table of two rows and two columns as the HTML one, written as RTF. It names no
    // border colour.
    const QString rtf = QStringLiteral(R"({\rtf1\ansi\trowd\cellx1000\cellx2000\intbl A1\cell B1\cell\row)"
                                       R"(\trowd\cellx1000\cellx2000\intbl A2\cell B2\cell\row})");
    const struct { QString richText; bool stretch; int lines; QColor colour; } cases[] = {
        // The table's outline and each cell's, four sides each.
        {html.arg(1), true, 5 * 4, QColor("#ff0000")},
        // A table format that names no colour has Qt's dark grey.
        {rtf, true, 5 * 4, QColor(Qt::darkGray)},
        {html.arg(0), true, 0, QColor()},
        // Not stretched: cut with the text, at the view's bottom.
        {html.arg(1), false, -1, QColor("#ff0000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.richText.toStdString() + (c.stretch ? " étiré" : ""));
        const QByteArray band = QStringLiteral(R"({"type": "masterData", "height": 20, "views": [
            {"type": "richText", "name": "Tableau", "x": 0, "y": 0, "width": 200, "height": 40,
             "stretch": %1, "font": {"family": "Liberation Sans", "size": 10}}]})")
                                    .arg(c.stretch ? "true" : "false")
                                    .toUtf8();
        RecordsReport report(SmallPageTemplate(band.constData()));
        // Index 2 is the band given above, as the template puts two of its own before it. The text
        // is set directly because quotes and backslashes would need escaping inside the JSON.
        report.Template().pages[0].bands[2].views[0].richText = c.richText.toUtf8();
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        const TReportPage &page = report.Pages()[0];
        const QList<const TPageItem *> lines = ItemsOf(page, "Tableau", TPageItemKind::Line);
        // A negative count stands for the cut case, where the number of sides left is not fixed.
        if (c.lines >= 0)
            ASSERT_EQ(lines.size(), c.lines);
        // Without borders there are no edges to compare, and min_element on an empty list would
        // give an iterator that must not be read.
        if (lines.isEmpty())
            continue;
        QList<double> xs, ys;
        for (const TPageItem *line : lines) {
            // One CSS pixel, 1/96 inch.
            EXPECT_NEAR(line->penWidth, 25.4 / 96 * 3.6, 0.01);
            EXPECT_EQ(line->colour, c.colour);
            // Borders have to be straight along one axis, since the sorting into xs and ys below
            // takes a line that is not upright for a level one.
            ASSERT_TRUE(IsUpright(line) || IsLevel(line));
            if (IsUpright(line))
                xs << line->line.x1();
            else
                ys << line->line.y1();
        }
        // Tells whether some edge lies from one position to the other, both ends included. An
        // empty list gives false.
        auto between = [](const QList<double> &edges, double from, double to) {
            return std::any_of(edges.begin(), edges.end(), [&](double e) { return e >= from && e <= to; });
        };
        const TPageItem *a1 = page.FindText("A1");
        const TPageItem *b1 = page.FindText("B1");
        ASSERT_TRUE(a1 && b1) << page.Texts().join('|').toStdString();
        // Around and between the cells.
        EXPECT_LT(*std::min_element(xs.begin(), xs.end()), a1->rect.left());
        // At least one upright edge separates the two cells: right of A1's text and left of B1's.
        EXPECT_TRUE(between(xs, a1->rect.right(), b1->rect.left()));
        EXPECT_GT(*std::max_element(xs.begin(), xs.end()), b1->rect.right());
        EXPECT_LT(*std::min_element(ys.begin(), ys.end()), a1->rect.top());
        if (c.stretch) {
            const TPageItem *a2 = page.FindText("A2");
            ASSERT_NE(a2, nullptr);
            EXPECT_TRUE(between(ys, a1->rect.bottom(), a2->rect.top()));
            EXPECT_GT(*std::max_element(ys.begin(), ys.end()), a2->rect.bottom());
        } else {
            // The band's top is at 30; the view, 40 high, holds the first
            // row only (an empty paragraph comes before the table).
            EXPECT_EQ(page.FindText("A2"), nullptr);
            double lowest = 0;
            for (const TPageItem *line : lines)
                lowest = std::max({lowest, line->line.y1(), line->line.y2()});
            // 30 + 40 = 70. The sides of the table are shortened to end exactly at the view's
            // bottom and do not run on below the text.
            EXPECT_DOUBLE_EQ(lowest, 70);
        }
    }
}

TEST(ReportEngineLayout, ABandOverSeveralPagesKeepsItsFramesOnEach)
{
    const char *bands = R"(
        {"type": "masterData", "height": 20, "views": [
            {"type": "memo", "name": "Long", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Long]",
             "stretch": true, "frame": {"sides": "all"}, "fill": "#eeeeee"}]})";
    RecordsReport report(SmallPageTemplate(bands));
    // Forty lines need more room than two pages offer, and the memo stretches to hold them all.
    report.variables.insert("Long", Numbered("ligne ", 40).join('\n'));
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    const std::vector<TReportPage> &pages = report.Pages();
    // Three pages at least, so that there is a middle one with neither the top nor the bottom
    // side.
    ASSERT_GE(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const bool last = p + 1 == pages.size();
        // Under the page header (30); to the page's room (170), or to the
        // memo's end: its last line and the padding.
        const QList<QList<const TPageItem *>> texts = LinesOf(pages[p], "Long");
        ASSERT_FALSE(texts.isEmpty());
        const double bottom = last ? texts.back().front()->rect.bottom() + 2 : 170;
        QList<double> uprights;
        QList<double> levels;
        // The frame is drawn as single lines, so its sides can be counted apart. The fill is a
        // rectangle and is looked up further down.
        for (const TPageItem *line : ItemsOf(pages[p], "Long", TPageItemKind::Line)) {
            if (IsUpright(line)) {
                uprights << line->line.x1();
                // The two sides start again under the page header on every page and run down to
                // the end of that page's part.
                EXPECT_DOUBLE_EQ(std::min(line->line.y1(), line->line.y2()), 30);
                EXPECT_NEAR(std::max(line->line.y1(), line->line.y2()), bottom, 1e-9);
            } else {
                levels << line->line.y1();
            }
        }
        // Left side first, at 10, then the right one at 10 + 200.
        EXPECT_EQ(uprights, (QList<double>{10, 210}));
        // The top side on the first page, the bottom one on the last.
        QList<double> expectedLevels;
        if (p == 0)
            expectedLevels << 30;
        if (last)
            expectedLevels << bottom;
        // A middle page expects no level line at all. A side drawn at the break would make the
        // memo look like several separate boxes.
        ASSERT_EQ(levels.size(), expectedLevels.size());
        for (qsizetype i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], expectedLevels[i], 1e-9);
        const QList<const TPageItem *> fills = ItemsOf(pages[p], "Long", TPageItemKind::Rect);
        // One fill per page, as high as the part of the memo printed there, so the background
        // stops where the frame does.
        ASSERT_EQ(fills.size(), 1);
        EXPECT_DOUBLE_EQ(fills[0]->rect.top(), 30);
        EXPECT_NEAR(fills[0]->rect.bottom(), bottom, 1e-9);
    }
}
