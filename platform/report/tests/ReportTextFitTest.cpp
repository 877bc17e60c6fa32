/*
 * Prepares small reports from JSON templates and checks how memo text is fitted: shrunk, wrapped,
 * cut, or given more height. Three of the tests fill variables or tables, call Prepare, then look
 * up the text runs and frame lines of the first page by view name and compare their positions and
 * font sizes with numbers worked out from the template. The helpers at the top do that lookup. The
 * last test prepares nothing: it sends the fitting keys through the template reader and writer and
 * feeds the reader wrong values.
 */
#include "platform/report/tests/ReportFixture.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Keeps the order of page.items, which ReadBack relies on when it joins the texts. The pointers
// lead into the page itself, so they hold only while the report lives and its items are left
// alone. A view that printed no text gives an empty list.
QList<const TPageItem *> TextRuns(const TReportPage &page, const QString &viewName)
{
    QList<const TPageItem *> runs;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text && item.viewName == viewName)
            runs << &item;
    return runs;
}

// The runs' texts joined by single spaces, blanks folded: what a reader of
// the page reads of the view.
QString ReadBack(const QList<const TPageItem *> &runs)
{
    QStringList parts;
    for (const TPageItem *run : runs)
        parts << run->text;
    // A word broken over two runs comes back with a space inside it. Tests that allow broken words
    // therefore strip the spaces from both sides before comparing.
    return parts.join(QLatin1Char(' ')).simplified();
}

// Finds the lowest (bottom true) or highest horizontal frame line printed for a view, over all its
// copies on the page. Vertical sides are skipped because their two y values differ by more than
// 0.01. The result is null when the view drew no horizontal line.
const TPageItem *FrameSide(const TReportPage &page, const QString &viewName, bool bottom)
{
    const TPageItem *found = nullptr;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Line && item.viewName == viewName &&
            std::abs(item.line.y1() - item.line.y2()) < 0.01)
            if (!found || (bottom ? item.line.y1() > found->line.y1() : item.line.y1() < found->line.y1()))
                found = &item;
    return found;
}

} // namespace

// A memo whose text would lose lines or characters prints smaller instead,
// down to its minimum size; only past it is the text cut. Text that fits
// keeps its font; a stretching memo grows rather than shrinks.
TEST(ReportTextFit, TextThatWouldBeCutPrintsSmallerDownToTheMinimum)
{
    // There is no blank to wrap at, so this text can only be broken inside the word.
    const QString longWord = QStringLiteral("Inscriptionsdéfinitivesdesélèvesdelasectiontechnique");
    // An upper bound under the asked size, such as 9.5 for a memo set at 10, proves that the text
    // did shrink. Equal bounds pin the size exactly: the rows that lose text must have reached
    // their minimum first, or have kept their size of 8 where the minimum is 0.
    const struct
    {
        const char *what;
        QString text;
        double width, height, size;
        QString extra;       // more keys of the view
        bool complete;       // every character prints
        double minSize, maxSize; // the printing font's size
    } cases[] = {
        {"fits", QStringLiteral("Code"), 80, 16, 8, QString(), true, 8, 8},
        {"one line too wide, no wrap", QStringLiteral("Code postal de l'élève"), 80, 16, 10,
         QStringLiteral(R"(, "wordWrap": false)"), true, 6, 9.5},
        {"wraps past its height", QStringLiteral("Date de naissance"), 70, 16, 8, QString(), true, 6, 7.5},
        {"a word broken", QStringLiteral("Nationalité"), 40, 30, 9, QString(), true, 6, 8.5},
        {"too long even at the minimum", longWord, 60, 16, 10, QString(), false, 6, 6},
        {"a minimum of its own", QStringLiteral("Date de naissance"), 70, 16, 8,
         QStringLiteral(R"(, "minFontSize": 7.5)"), false, 7.5, 7.5},
        {"never smaller", QStringLiteral("Date de naissance"), 70, 16, 8, QStringLiteral(R"(, "minFontSize": 0)"),
         false, 8, 8},
        {"stretching grows instead", QStringLiteral("Date de naissance"), 70, 16, 8,
         QStringLiteral(R"(, "stretch": true)"), true, 8, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The extra keys are pasted in right after the font object, so a non-empty extra has to
        // begin with its own comma.
        const QByteArray band = QStringLiteral(R"({"type": "masterData", "height": 40, "views": [
            {"type": "memo", "name": "Cellule", "x": 0, "y": 0, "width": %1, "height": %2, "text": "[Texte]",
             "font": {"family": "Liberation Sans", "size": %3}%4}]})")
                                    .arg(c.width)
                                    .arg(c.height)
                                    .arg(c.size)
                                    .arg(c.extra)
                                    .toUtf8();
        RecordsReport report(SmallPageTemplate(band.constData()));
        // Set before Prepare, which is when [Texte] is replaced by the case's text.
        report.variables.insert(QStringLiteral("Texte"), c.text);
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        const QList<const TPageItem *> runs = TextRuns(report.Pages()[0], QStringLiteral("Cellule"));
        ASSERT_FALSE(runs.isEmpty());
        // Blanks go from both sides because a broken word gains one in ReadBack, and a wrap may
        // fall where the text had a blank. What is compared is the characters and their order.
        const QString read = ReadBack(runs).remove(QLatin1Char(' '));
        // Copied first, since remove works in place and the case is const.
        const QString whole = QString(c.text).remove(QLatin1Char(' '));
        if (c.complete)
            EXPECT_EQ(read, whole);
        else
            EXPECT_NE(read, whole);
        // The right limit is the memo's left edge at 10, plus its width, less 2 of inner padding,
        // with 0.25 of tolerance: 88.25 for a width of 80. The 1e-6 on the sizes only absorbs
        // floating point rounding.
        for (const TPageItem *run : runs) {
            EXPECT_GE(run->font.pointSizeF(), c.minSize - 1e-6) << run->text.toStdString();
            EXPECT_LE(run->font.pointSizeF(), c.maxSize + 1e-6) << run->text.toStdString();
            // Inside the memo's inner width, whatever its size.
            EXPECT_LE(run->rect.left() + TextWidthInUnits(run->text, run->font), 10 + c.width - 2 + 0.25)
                << run->text.toStdString();
        }
        // A stretching memo is meant to leave its template height, so it has no limit here. For
        // the others the band starts at 30, so with a height of 16 no line may start below 46.
        if (c.complete && !c.extra.contains(QLatin1String("stretch"))) {
            // Inside its height too.
            for (const TPageItem *run : runs)
                EXPECT_LE(run->rect.top(), 30 + c.height) << run->text.toStdString();
        }
    }
}

// Column titles of a list: a long one wraps, the titles' row grows as one
// (every cell's frame the same height) and the rows start under it, in
// portrait and in landscape, with the columns a column band repeats; a
// word wider than its column shrinks first.
TEST(ReportTextFit, ALongColumnTitleWrapsAndTheTitlesRowGrowsAsOne)
{
    // The titles differ in depth on purpose: one short word, two that can wrap between words, and
    // one with words long for a column of 60.
    const QStringList titles = {QStringLiteral("Nom"), QStringLiteral("Date de naissance"),
                                QStringLiteral("Code postal"), QStringLiteral("Établissement précédent")};
    for (const QString &orientation : {QStringLiteral("portrait"), QStringLiteral("landscape")}) {
        SCOPED_TRACE(orientation.toStdString());
        // The column band covers x 50 to 110, where Titre and Cellule stand, so these are repeated
        // for each record of Colonnes. TitreRef and Ref lie left of it and stay outside the
        // repetition. Four titles take 50 + 4 × 60 = 290 units across.
        const QByteArray json = QStringLiteral(R"({"pages": [{"paper": "A5", "orientation": "%1", "margins": 20,
            "bands": [
            {"type": "pageHeader", "height": 40, "views": [
                {"type": "memo", "name": "TitreRef", "x": 0, "y": 20, "width": 50, "height": 16,
                 "text": "N°", "frame": {"sides": "all"}, "font": {"size": 8, "bold": true},
                 "stretch": true, "equalHeight": true},
                {"type": "memo", "name": "Titre", "x": 50, "y": 20, "width": 60, "height": 16,
                 "text": "[Titre]", "frame": {"sides": "all"}, "font": {"size": 8, "bold": true},
                 "stretch": true, "equalHeight": true}]},
            {"type": "column", "name": "Colonnes", "dataset": "Colonnes", "left": 50, "width": 60},
            {"type": "masterData", "name": "Lignes", "dataset": "Lignes", "height": 15, "views": [
                {"type": "memo", "name": "Ref", "x": 0, "y": 0, "width": 50, "height": 15, "text": "[Ligne]"},
                {"type": "memo", "name": "Cellule", "x": 50, "y": 0, "width": 60, "height": 15, "text": "x"}]}
            ]}]})")
                                   .arg(orientation)
                                   .toUtf8();
        RecordsReport report(json);
        report.AddTable(QStringLiteral("Colonnes"), QStringLiteral("Titre"), titles);
        report.AddTable(QStringLiteral("Lignes"), QStringLiteral("Ligne"), {QStringLiteral("1"), QStringLiteral("2")});
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        // The checks below read page 0 alone, so the columns must not have spilled onto a second
        // page.
        ASSERT_EQ(report.Pages().size(), 1u);
        const TReportPage &page = report.Pages()[0];

        // Each title whole, each line inside its own column's cell.
        QList<const TPageItem *> runs = TextRuns(page, QStringLiteral("Titre"));
        // Ordered by left edge, then by top, so the lines of one column follow each other
        // downwards and ReadBack joins them in reading order.
        std::sort(runs.begin(), runs.end(), [](const TPageItem *a, const TPageItem *b) {
            return std::pair(a->rect.left(), a->rect.top()) < std::pair(b->rect.left(), b->rect.top());
        });
        for (int k = 0; k < titles.size(); ++k) {
            SCOPED_TRACE(titles[k].toStdString());
            // Left edge of column k: margin 20, the 50 of the reference column, then 60 for each
            // column before it. For k = 2 this gives 190, and a run belongs to that column when it
            // starts between 190 and 250.
            const double left = 20 + 50 + 60 * k;
            QList<const TPageItem *> column;
            for (const TPageItem *run : runs)
                if (run->rect.left() >= left - 0.01 && run->rect.left() < left + 60)
                    column << run;
            // A word wider than the column at the smallest size goes on
            // over lines: every character is there.
            EXPECT_EQ(ReadBack(column).remove(QLatin1Char(' ')), QString(titles[k]).remove(QLatin1Char(' ')));
            for (const TPageItem *run : column) {
                EXPECT_LE(run->rect.left() + TextWidthInUnits(run->text, run->font), left + 60 + 0.25);
                // The template sets no minFontSize, so the reader's default of 6 is the floor.
                EXPECT_GE(run->font.pointSizeF(), 6);
            }
        }
        // The row's frames end at one height, under the deepest title's
        // last line; the first row starts there.
        const TPageItem *refBottom = FrameSide(page, QStringLiteral("TitreRef"), true);
        // FrameSide looks at every repeated Titre cell, so this is the lowest bottom line among
        // the four.
        const TPageItem *titleBottom = FrameSide(page, QStringLiteral("Titre"), true);
        // Both pointers are dereferenced below, so a missing frame has to end the test here.
        ASSERT_TRUE(refBottom && titleBottom);
        EXPECT_NEAR(refBottom->line.y1(), titleBottom->line.y1(), 0.01);
        double lastLine = 0;
        for (const TPageItem *run : runs)
            lastLine = std::max(lastLine, run->rect.bottom());
        EXPECT_GE(titleBottom->line.y1(), lastLine);
        // Margin 20, the cell's y of 20 and its height of 16 put the bottom of an unstretched cell
        // at 56. A line strictly below that shows the row has grown.
        EXPECT_GT(titleBottom->line.y1(), 20 + 20 + 16);
        const QList<const TPageItem *> firstRow = TextRuns(page, QStringLiteral("Ref"));
        ASSERT_FALSE(firstRow.isEmpty());
        // Rows have to follow the grown titles, not the place the template's heights would give
        // them.
        EXPECT_GE(firstRow[0]->rect.top(), titleBottom->line.y1());
    }
}

// A subject that stretches pushes the views under it in its band; one that
// fits leaves them where they were.
TEST(ReportTextFit, AStretchingSubjectPushesWhatFollowsItsBand)
{
    // Fits the 200 wide memo on one line, so nothing may move; the long one below needs several.
    const QString shortSubject = QStringLiteral("Concerne : Voyage scolaire");
    const QString longSubject =
        QStringLiteral("Concerne : Voyage scolaire à Londres, acompte de mars - DUPONT-VANDENBERGHE Marie-Charlotte "
                       "(1G A - Première année commune, groupe du mardi)");
    for (const QString &subject : {shortSubject, longSubject}) {
        SCOPED_TRACE(subject.toStdString());
        // Corps starts at 28 under a subject that ends at 20, which leaves a gap of 8. Cote starts
        // at the same y as the subject but to its right, so shiftBelow must not touch it.
        const QByteArray band = R"({"type": "masterData", "height": 60, "views": [
            {"type": "memo", "name": "Concerne", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Sujet]",
             "font": {"family": "Liberation Sans", "size": 10, "bold": true}, "stretch": true, "shiftBelow": true},
            {"type": "memo", "name": "Corps", "x": 0, "y": 28, "width": 200, "height": 16,
             "text": "Madame, Monsieur,"},
            {"type": "memo", "name": "Cote", "x": 210, "y": 0, "width": 60, "height": 16, "text": "Réf. 12"}]})";
        RecordsReport report(SmallPageTemplate(band));
        report.variables.insert(QStringLiteral("Sujet"), subject);
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        const TReportPage &page = report.Pages()[0];
        const QList<const TPageItem *> lines = TextRuns(page, QStringLiteral("Concerne"));
        // Compared with its spaces, unlike in the tests above: the subject has to wrap between
        // words, with none broken.
        EXPECT_EQ(ReadBack(lines), subject);
        // Runs come in item order, so the last one is taken as the lowest line of the subject.
        const double subjectBottom = lines.back()->rect.bottom();
        const TPageItem *body = page.FindText(QStringLiteral("Madame, Monsieur,"));
        ASSERT_NE(body, nullptr);
        // The band starts at 30 (margin and page header): the body's line at 28 + 2.
        if (subject == shortSubject) {
            EXPECT_NEAR(body->rect.top(), 30 + 30, 0.01);
        } else {
            EXPECT_GT(lines.size(), 1);
            EXPECT_GE(body->rect.top(), subjectBottom);
            // Text line to text line the distance is 12: 2 of padding under the subject, the gap
            // of 28 - 20 = 8 between the two views, and 2 of padding above the body.
            EXPECT_NEAR(body->rect.top() - subjectBottom, 2 + 28 - 20 + 2, 0.5) << "the gap kept";
        }
        // Beside it, not under it: stays.
        const TPageItem *side = page.FindText(QStringLiteral("Réf. 12"));
        ASSERT_NE(side, nullptr);
        // Its top stays at the band's start of 30 plus 2 of padding, for both subjects.
        EXPECT_NEAR(side->rect.top(), 30 + 2, 0.01);
    }
}

TEST(ReportTextFit, TheKeysReadBackAndBadValuesAreRefused)
{
    TReportTemplate t;
    QString error;
    // The first memo sets the three keys away from their defaults and the second sets none, so one
    // read shows both the values taken and the defaults.
    ASSERT_TRUE(ReadReportTemplate(R"({"pages": [{"bands": [{"type": "masterData", "views": [
        {"type": "memo", "minFontSize": 7, "equalHeight": true, "shiftBelow": true},
        {"type": "memo"}]}]}]})",
                                   QStringLiteral("essai"), t, &error))
        << error.toStdString();
    const TReportView &set = t.pages[0].bands[0].views[0];
    const TReportView &plain = t.pages[0].bands[0].views[1];
    EXPECT_EQ(set.minFontSize, 7);
    EXPECT_TRUE(set.equalHeight && set.shiftBelow);
    EXPECT_EQ(plain.minFontSize, 6);
    EXPECT_FALSE(plain.equalHeight || plain.shiftBelow);
    TReportTemplate again;
    // What the writer produces must be readable again and carry the same values, or saving a
    // template would lose its fitting keys.
    ASSERT_TRUE(ReadReportTemplate(WriteReportTemplate(t), QStringLiteral("essai"), again, &error));
    EXPECT_EQ(again.pages[0].bands[0].views[0].minFontSize, 7);
    EXPECT_TRUE(again.pages[0].bands[0].views[0].equalHeight && again.pages[0].bands[0].views[0].shiftBelow);
    // The plain memo holds the default of 6, and the writer leaves a default out instead of
    // spelling it.
    EXPECT_FALSE(WriteReportTemplate(t).contains("\"minFontSize\": 6"));

    // Each row has one wrong value: a negative size, or a value of the wrong JSON type. Zero is
    // not among them, because it is the legal way to say that a memo never shrinks.
    const struct
    {
        const char *view;
        const char *key;
    } bad[] = {{R"({"type": "memo", "minFontSize": -1})", "minFontSize"},
               {R"({"type": "memo", "minFontSize": "petit"})", "minFontSize"},
               {R"({"type": "memo", "equalHeight": 1})", "equalHeight"},
               {R"({"type": "memo", "shiftBelow": "oui"})", "shiftBelow"}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b.view);
        // The view closes itself; the tail then closes the views, the band, the bands, the page,
        // the pages and the root, in that order.
        const QByteArray json =
            QByteArray(R"({"pages": [{"bands": [{"type": "masterData", "views": [)") + b.view + "]}]}]}";
        TReportTemplate refused;
        EXPECT_FALSE(ReadReportTemplate(json, QStringLiteral("essai"), refused, &error));
        // The message has to quote the offending key, so that whoever edits a template can find
        // it.
        EXPECT_TRUE(error.contains(QStringLiteral("« %1 »").arg(QLatin1String(b.key)))) << error.toStdString();
    }
}
