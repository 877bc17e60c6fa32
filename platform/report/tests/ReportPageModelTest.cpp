/*
 * Runs templates through the engine and checks the display list that comes out: texts, positions,
 * page breaks and the effect of the hooks, with nothing painted. A test loads a JSON template or
 * builds one in code, attaches datasets and hooks, calls Prepare() and then reads Pages(). The
 * hooks capture local datasets and counters by reference and use RecNo(), which counts from 0, to
 * know the record being printed. A footer that shows TOTALPAGES makes the engine walk the data
 * twice, so whatever a hook collects is then collected twice.
 */
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "platform/report/tests/ReportFixture.h"

#include <QTextDocument>

namespace {

// The names of the band and of the memo matter: later tests look them up in the template, compare
// them in hooks and expect the band's name in an error message.
const char *kNameRows = R"(
    {"type": "masterData", "name": "MasterData1", "dataset": "Eleves", "height": 20, "views": [
        {"type": "memo", "name": "Nom", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[Nom]"}]})";

// The texts count from 1 while RecNo() counts from 0, so record 2 prints "R3".
QStringList Letters(int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("R%1").arg(i + 1);
    return values;
}

} // namespace

TEST(ReportPageModel, TextsAndPositionsOfASimpleList)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    report.AddTable(QStringLiteral("Eleves"), QStringLiteral("Nom"), {"Alice", "Bruno", "Chloé"});
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_EQ(report.Pages().size(), 1u);
    const TReportPage &page = report.Pages()[0];
    EXPECT_EQ(page.Texts(), (QStringList{"Liste", "Alice", "Bruno", "Chloé", "Page 1/1"}));
    // Margin 10 plus the memo's padding of 2; rows follow the header.
    const struct { const char *text; double y; } expected[] = {
        {"Liste", 12}, {"Alice", 32}, {"Bruno", 52}, {"Chloé", 72}, {"Page 1/1", 172}};
    // The footer keeps its place at the bottom however few rows there are: 200 - 10 - 20 + 2 =
    // 172.
    for (const auto &e : expected) {
        const TPageItem *item = page.FindText(QString::fromUtf8(e.text));
        ASSERT_NE(item, nullptr) << e.text;
        EXPECT_DOUBLE_EQ(item->rect.left(), 12) << e.text;
        EXPECT_DOUBLE_EQ(item->rect.top(), e.y) << e.text;
    }
    EXPECT_EQ(page.size, QSizeF(300, 200));
}

TEST(ReportPageModel, PagesHeadersFootersAndTotalPages)
{
    // The cases sit on the edges. No record still gives a page with header and footer, 7 rows fill
    // a page without opening another, and the eighth opens the second.
    const struct { int records; int pages; } cases[] = {{0, 1}, {7, 1}, {8, 2}, {15, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.records);
        RecordsReport report(SmallPageTemplate(kNameRows));
        report.AddTable(QStringLiteral("Eleves"), QStringLiteral("Nom"), Letters(c.records));
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        ASSERT_EQ(int(report.Pages().size()), c.pages);
        int seen = 0;
        for (int p = 0; p < c.pages; ++p) {
            const TReportPage &page = report.Pages()[p];
            QStringList texts = page.Texts();
            EXPECT_EQ(texts.first(), "Liste");
            EXPECT_EQ(texts.last(), QStringLiteral("Page %1/%2").arg(p + 1).arg(c.pages));
            // The header and the footer take one text each; the rest are rows.
            int rows = int(texts.size()) - 2;
            EXPECT_LE(rows, 7);
            // On a page without rows texts[1] would be the footer.
            if (rows > 0) {
                // Each page's first row comes right under the header.
                EXPECT_EQ(texts[1], QStringLiteral("R%1").arg(seen + 1));
                EXPECT_DOUBLE_EQ(page.FindText(texts[1])->rect.top(), 32);
            }
            seen += rows;
        }
        // With the first-row check on each page, this sum shows that no record is lost or printed
        // twice at a page break.
        EXPECT_EQ(seen, c.records);
    }
}

TEST(ReportPageModel, MasterDetailAndSubDetailWithHeadersAndFooters)
{
    // Two masters; the first has two details, the first of which has two
    // sub-details; the second has none, so no detail header or footer.
    const char *bands = R"(
        {"type": "masterData", "dataset": "M", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "M[M]"}]},
        {"type": "detailHeader", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "DH"}]},
        {"type": "detailData", "dataset": "D", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "D[D] #[LINE#]"}]},
        {"type": "subDetailData", "dataset": "S", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "S[S] #[LINE#]/[LINETHROUGH#]"}]},
        {"type": "detailFooter", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "DF"}]},
        {"type": "masterFooter", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "MF"}]},
        {"type": "summary", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 10, "text": "FIN"}]})";
    RecordsReport report(SmallPageTemplate(bands));
    TReportUserDataset &m = report.AddTable("M", "M", {"1", "2"});
    TReportUserDataset &d = report.AddTable("D", "D", {"a", "b"});
    TReportUserDataset &s = report.AddTable("S", "S", {"x", "y"});
    // The counts follow the master and detail records, as the builders do.
    d.OnFirst = [&] { d.SetRecordCount(m.RecNo() == 0 ? 2 : 0); };
    // S is rewound for each detail record, and the count must be set by then. Detail "a" is record
    // 0 and gets two sub-details, while "b" gets none.
    s.OnFirst = [&] { s.SetRecordCount(d.RecNo() == 0 ? 2 : 0); };
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    // LINE# counts within its own level: "b" is #2 although two sub-detail rows were printed since
    // "a". M2 has no detail, so its row is followed at once by the master footer, which comes once
    // after the last master, and then by the summary.
    EXPECT_EQ(PageTexts(report),
              (QList<QStringList>{{"Liste", "M1", "DH", "Da #1", "Sx #1/1", "Sy #2/2", "Db #2", "DF",
                                   "M2", "MF", "FIN", "Page 1/1"}}));
}

TEST(ReportPageModel, ColumnBandRepeatsViewsAcrossTheColumnDataset)
{
    // Column band at x 60, 40 wide; a title memo left of it, a total memo
    // right of it that follows the added width.
    const char *bands = R"(
        {"type": "column", "name": "CrossData1", "dataset": "Colonnes", "left": 60, "width": 40},
        {"type": "masterData", "dataset": "Lignes", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 60, "height": 20, "text": "[Ligne]"},
            {"type": "memo", "x": 60, "y": 0, "width": 40, "height": 20, "text": "[Cellule]",
             "alignWhen": {"test": "COLIsNumber[COLUMN#]", "align": "right"}},
            {"type": "memo", "x": 100, "y": 0, "width": 50, "height": 20, "text": "T"}]})";
    RecordsReport report(SmallPageTemplate(bands));
    report.AddTable("Lignes", "Ligne", {"L1"});
    // The field belongs to the column dataset, so the one memo "[Cellule]" gives a different text
    // for each column record.
    TReportUserDataset &columns = report.AddTable("Colonnes", "Cellule", {"abc", "12,5", "x"});
    // The inner [COLUMN#] of the test is replaced first, so column 2 asks for COLIsNumber2.
    // Nothing answers COLIsNumber1 or COLIsNumber3, and those columns keep the left alignment.
    report.variables.insert("COLIsNumber2", "1");
    const double widths[] = {30, 50, 40};
    QList<int> asked;
    // Columns are numbered from 1 here, hence the -1. The width set by the hook replaces the 40 of
    // the template.
    report.OnPrintColumn = [&](int column, double &width) {
        asked << column;
        width = widths[column - 1];
    };
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    // Twice: the footer's TOTALPAGES takes two passes.
    EXPECT_EQ(asked, (QList<int>{1, 2, 3, 1, 2, 3}));
    // After the walk the dataset rests one past its last record: the columns were records 0 to 2.
    EXPECT_EQ(columns.RecNo(), 3);
    const TReportPage &page = report.Pages()[0];
    EXPECT_EQ(page.Texts(), (QStringList{"Liste", "L1", "abc", "12,5", "x", "T", "Page 1/1"}));
    // Left margin 10 + padding 2; columns at 60, 90, 140; widths follow the hook.
    const struct { const char *text; double x; double width; Qt::Alignment align; } expected[] = {
        {"abc", 72, 26, Qt::AlignLeft},
        {"12,5", 102, 46, Qt::AlignRight},
        {"x", 152, 36, Qt::AlignLeft},
        {"T", 192, 46, Qt::AlignLeft},  // 100 + (120 - 40) + 12
    };
    // The width of a text is that of its view less a padding of 2 on each side: 30 gives 26, and
    // the 50-wide "T" gives 46. "T" moves right but is not widened.
    for (const auto &e : expected) {
        const TPageItem *item = page.FindText(e.text);
        ASSERT_NE(item, nullptr) << e.text;
        EXPECT_DOUBLE_EQ(item->rect.left(), e.x) << e.text;
        EXPECT_DOUBLE_EQ(item->rect.width(), e.width) << e.text;
        EXPECT_EQ(item->alignment & Qt::AlignHorizontal_Mask, e.align) << e.text;
    }
}

TEST(ReportPageModel, ForceNewPageFromTheTemplateAndFromTheBandHook)
{
    // RecNo() starts at 0, so -1 forces no record and leaves the first case to the template's
    // flag. Record 2 is "R3", which opens the second page.
    const struct { bool templateFlag; int forcedRecord; QList<QStringList> pages; } cases[] = {
        // The first record does not leave an empty page behind.
        {true, -1, {{"Liste", "R1", "Page 1/3"}, {"Liste", "R2", "Page 2/3"}, {"Liste", "R3", "Page 3/3"}}},
        {false, 2, {{"Liste", "R1", "R2", "Page 1/2"}, {"Liste", "R3", "Page 2/2"}}},
        {false, 0, {{"Liste", "R1", "R2", "R3", "Page 1/1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forcedRecord);
        QByteArray bands = QByteArray(R"({"type": "masterData", "dataset": "Eleves", "height": 20,)") +
                           (c.templateFlag ? R"("forceNewPage": true,)" : "") +
                           R"("views": [{"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[Nom]"}]})";
        RecordsReport report(SmallPageTemplate(bands.constData()));
        TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(3));
        // The hook changes the state of this one print: after the break forced at a record, the
        // flag does not carry over to the next.
        report.OnBeginBand = [&](TReportBandState &band) {
            if (band.kind == TBandKind::MasterData && ds.RecNo() == c.forcedRecord)
                band.forceNewPage = true;
        };
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        // The last case forces a break at record 0, where the page has no row yet, and the result
        // is the same as without it.
        EXPECT_EQ(PageTexts(report), c.pages);
    }
}

TEST(ReportPageModel, BandHookHidesABandForOnePrint)
{
    // A child band is printed right after the band that names it and sees the same record, so "fin
    // [Nom]" repeats the name just printed.
    const char *bands = R"(
        {"type": "masterData", "dataset": "Eleves", "height": 20, "child": "Pied", "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[Nom]"}]},
        {"type": "child", "name": "Pied", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "fin [Nom]"}]})";
    RecordsReport report(SmallPageTemplate(bands));
    TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(3));
    // Hiding the child at record 1 takes away "fin R2" but neither the row "R2" itself nor the
    // child of the next record.
    report.OnBeginBand = [&](TReportBandState &band) {
        if (band.name == "Pied")
            band.visible = ds.RecNo() != 1;
    };
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    EXPECT_EQ(PageTexts(report),
              (QList<QStringList>{{"Liste", "R1", "fin R1", "R2", "R3", "fin R3", "Page 1/1"}}));
}

TEST(ReportPageModel, StretchAndWrapGrowTheBandAndMoveIt)
{
    const char *bands = R"(
        {"type": "masterData", "dataset": "Eleves", "height": 20, "views": [
            {"type": "memo", "name": "Etire", "x": 0, "y": 0, "width": 84, "height": 20, "text": "[Nom]",
             "stretch": true, "frame": {"sides": "all"}},
            {"type": "memo", "name": "Fixe", "x": 100, "y": 0, "width": 84, "height": 20, "text": "[Nom]"},
            {"type": "memo", "name": "Page", "x": 200, "y": 0, "width": 40, "height": 20, "text": "[PAGE#]"}]})";
    // The text must wrap onto at least three lines in the 80 units left inside an 84-wide memo.
    const QString words = QStringLiteral("Un deux trois quatre cinq six sept huit");
    RecordsReport report(SmallPageTemplate(bands));
    // Five rows take 100 of the 140 units between header and footer. The 40 that remain are too
    // few for the wrapped record.
    report.AddTable("Eleves", "Nom", {"R1", "R2", "R3", "R4", "R5", words});
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_EQ(report.Pages().size(), 2u);
    // The long record does not fit under the five short ones: it moves whole.
    QStringList first = report.Pages()[0].Texts();
    EXPECT_EQ(first, (QStringList{"Liste", "R1", "R1", "1", "R2", "R2", "1", "R3", "R3", "1", "R4", "R4", "1",
                                  "R5", "R5", "1", "Page 1/2"}));
    const TReportPage &second = report.Pages()[1];
    QList<double> tops;
    QStringList stretched, fixed;
    double frameBottom = 0;
    int fixedPage = 0;
    // Each wrapped line is a text item of its own and the frame is made of line items, so the
    // items are sorted by view name and kind.
    for (const TPageItem &item : second.items) {
        if (item.viewName == "Page")
            fixedPage = item.text.toInt();
        if (item.kind == TPageItemKind::Text && item.viewName == "Etire") {
            stretched << item.text;
            tops << item.rect.top();
        }
        if (item.kind == TPageItemKind::Text && item.viewName == "Fixe")
            fixed << item.text;
        // A side may be drawn in either direction, so the lower of its two ends is taken, then the
        // lowest over all sides.
        if (item.kind == TPageItemKind::Line && item.viewName == "Etire")
            frameBottom = std::max(frameBottom, std::max(item.line.y1(), item.line.y2()));
    }
    // Joining the lines with single spaces gives back the whole text: wrapping breaks at the
    // spaces and loses no word.
    EXPECT_EQ(stretched.join(' '), words);
    ASSERT_GE(stretched.size(), 3);
    for (int i = 1; i < tops.size(); ++i)
        EXPECT_GT(tops[i], tops[i - 1]);
    EXPECT_DOUBLE_EQ(tops.first(), 32);
    // Laid out again on the page it moved to.
    EXPECT_EQ(fixedPage, 2);
    // The memo that does not stretch keeps the lines of its own height.
    EXPECT_EQ(fixed.size(), 1);
    // value(0) gives an empty string when the list is empty, and any text starts with that, so
    // this check means something together with the count above.
    EXPECT_TRUE(words.startsWith(fixed.value(0)));
    // The frame follows the stretched height.
    EXPECT_GT(frameBottom, tops.last());
    // The band starts at 30 and is 20 high in the template, so a frame of the original height
    // would end at 50.
    EXPECT_GT(frameBottom, 30 + 20);
}

TEST(ReportPageModel, ABandTallerThanAPageFlowsOntoTheNextPages)
{
    // Without a dataset the band prints once. Its height comes from the stretched memo alone, so
    // the overflow is inside one band and not between records.
    const char *bands = R"(
        {"type": "masterData", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Long]", "stretch": true}]})";
    RecordsReport report(SmallPageTemplate(bands));
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("ligne %1").arg(i);
    // Explicit line breaks make 40 lines whatever the font's metrics, far more than 140 units can
    // hold.
    report.variables.insert("Long", lines.join('\n'));
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_GE(report.Pages().size(), 2u);
    QStringList all;
    for (size_t p = 0; p < report.Pages().size(); ++p) {
        const TReportPage &page = report.Pages()[p];
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Text && item.text.startsWith("ligne")) {
                all << item.text;
                // Lines must stay between the header, which ends at 10 + 20 = 30, and the footer,
                // which starts at 200 - 10 - 20 = 170. The hundredth allows for floating-point
                // rounding.
                EXPECT_GE(item.rect.top(), 30);
                EXPECT_LE(item.rect.bottom(), 170.01) << item.text.toStdString();
            }
        EXPECT_EQ(page.Texts().last(), QStringLiteral("Page %1/%2").arg(p + 1).arg(report.Pages().size()));
    }
    // The list is compared in order, so a line lost, doubled or swapped where the band is cut
    // would show.
    EXPECT_EQ(all, lines);
}

TEST(ReportPageModel, HiddenWhenEmpty)
{
    const char *bands = R"(
        {"type": "masterData", "dataset": "Eleves", "height": 20, "views": [
            {"type": "memo", "name": "Cache", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[Nom]",
             "hideWhenEmpty": true, "frame": {"sides": "all"}, "fill": "#eeeeee"},
            {"type": "memo", "name": "Toujours", "x": 100, "y": 0, "width": 100, "height": 20, "text": "[Nom]",
             "frame": {"sides": "all"}}]})";
    RecordsReport report(SmallPageTemplate(bands));
    // The three records are a text, an empty string and a single space; for hideWhenEmpty the
    // space counts as empty too.
    report.AddTable("Eleves", "Nom", {"A", "", " "});
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    QMap<QString, int> items;
    for (const TPageItem &item : report.Pages()[0].items)
        ++items[item.viewName];
    // The first record only: fill, text, four sides. The other memo always
    // gets its frame, and its text when there is one.
    EXPECT_EQ(items.value("Cache"), 6);
    // Three frames of four sides make 12. The texts "A" and " " make two more, while the empty
    // string yields no text item.
    EXPECT_EQ(items.value("Toujours"), 3 * 4 + 2);
}

TEST(ReportPageModel, ValueHookUntouchedStateLetsTheEngineAnswer)
{
    // A hook that leaves the value alone and one that clears it are different answers: the first
    // lets the engine supply its own value, the second prints nothing in its place.
    enum Action { LeaveUntouched, SetText, SetEmpty };
    const struct { const char *name; Action action; QString expected; } cases[] = {
        {"PAGE#", LeaveUntouched, "1"},
        {"PAGE#", SetEmpty, ""},
        {"PAGE#", SetText, "mine"},
        {"TOTALPAGES", LeaveUntouched, "1"},
        {"LINE#", LeaveUntouched, "1"},
        {"CURRENT#", LeaveUntouched, "1"},
        {"COLUMN#", LeaveUntouched, "1"},
        {"DATE", LeaveUntouched, "05/03/2024"},
        {"TIME", LeaveUntouched, "14:07"},
        {"DATE", SetEmpty, ""},
        {"Inconnu", LeaveUntouched, ""},
        {"MyLogo", LeaveUntouched, ""},
    };
    // DATE and TIME come from this clock, so it is fixed to give known texts. The 30 seconds are
    // dropped, not rounded: 14:07.
    Clock::SetFixed(TDateTime::FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30))));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.action));
        // The angle brackets keep the memo from being empty, so an empty answer still leaves a
        // text, "<>", to compare.
        QByteArray band = QByteArray(R"({"type": "masterData", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "<[)") +
                          c.name + R"(]>"}]})";
        TReport report;
        ASSERT_TRUE(report.LoadFromBytes(R"({"pages": [{"bands": [)" + band + "]}]}", "valeurs"));
        bool sawUntouched = false;
        report.OnGetValue = [&](const QString &name, TReportValue &value) {
            // The state is read before the hook answers, since Set() and Clear() both end it.
            sawUntouched = value.IsUntouched();
            if (c.action == SetText)
                value.Set("mine");
            else if (c.action == SetEmpty)
                value.Clear();
        };
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        EXPECT_TRUE(sawUntouched);
        EXPECT_EQ(report.Pages()[0].Texts(), QStringList{"<" + c.expected + ">"});
    }
    // The clock is shared by the whole process and must run again for the tests that follow.
    Clock::Reset();
}

TEST(ReportPageModel, TotalPagesTakesTwoPassesAndOneWithout)
{
    // The second footer needs no page total, so one pass is enough for it.
    const struct { const char *footer; int passes; } cases[] = {
        {"Page [PAGE#]/[TOTALPAGES]", 2},
        {"Page [PAGE#]", 1},
    };
    for (const auto &c : cases) {
        QByteArray json = R"({"pages": [{"width": 300, "height": 200, "margins": 10, "bands": [
            {"type": "pageFooter", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": ")" +
                          QByteArray(c.footer) + R"("}]},)" + kNameRows + "]}]}";
        RecordsReport report(json);
        TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(20));
        int firsts = 0;
        // The dataset is rewound once for each pass, so counting the rewinds counts the passes.
        ds.OnFirst = [&] { ++firsts; };
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        EXPECT_EQ(firsts, c.passes) << c.footer;
        // This template has no page header, so 160 units are left for rows and 8 fit: 20 records
        // make 8 + 8 + 4.
        ASSERT_EQ(report.Pages().size(), 3u);
        EXPECT_EQ(report.Pages()[2].Texts().last(),
                  c.passes == 2 ? QStringLiteral("Page 3/3") : QStringLiteral("Page 3"));
    }
}

TEST(ReportPageModel, RecordCountIsReadAtEveryStep)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(5));
    // The walk starts with one record announced, and each step adds another up to five. An engine
    // that read the count once at the start would stop after "R1".
    ds.SetRecordCount(1);
    // A hook that finds more records while walking.
    ds.OnNext = [&] { ds.SetRecordCount(std::min(5, ds.RecordCount() + 1)); };
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.Pages()[0].Texts(), (QStringList{"Liste", "R1", "R2", "R3", "R4", "R5", "Page 1/1"}));
    // An end-of-data hook decides instead of the count.
    ds.OnNext = nullptr;
    ds.SetRecordCount(5);
    // The hook reports the end at record 2, so records 0 and 1 are printed although the count
    // still says 5.
    ds.OnCheckEof = [&](bool &eof) { eof = ds.RecNo() >= 2; };
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.Pages()[0].Texts(), (QStringList{"Liste", "R1", "R2", "Page 1/1"}));
}

TEST(ReportPageModel, DatasetNamesChangeAtRunTime)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(2));
    // The dataset answers to its new name at once, while the band still asks for the old one, so
    // the preparation fails with a message that names both template and band.
    ds.SetName("Eleves1");
    EXPECT_FALSE(report.Prepare());
    EXPECT_EQ(report.ErrorText(), QStringLiteral("Modèle de rapport « essai » : la source de données "
                                                 "« Eleves » de la bande « MasterData1 » est introuvable."));
    EXPECT_TRUE(report.Pages().empty());
    // Template() gives access to the report's own template, so the change counts at the next
    // Prepare() without loading again. The fixture finds its values through the dataset's address
    // and not its name, so "[Nom]" still resolves.
    report.Template().FindBand("MasterData1")->dataset = "Eleves1";
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    EXPECT_EQ(report.Pages()[0].Texts(), (QStringList{"Liste", "R1", "R2", "Page 1/1"}));
}

TEST(ReportPageModel, AHookErrorEndsThePreparation)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    report.AddTable("Eleves", "Nom", Letters(3));
    // The exception does not leave Prepare(): it makes it return false, and its message becomes
    // the error text unchanged, without the template's name in front. No partly laid out page is
    // kept.
    report.OnEnterRect = [](TReportView &view) {
        if (view.name == "Nom")
            throw Exception(QStringLiteral("Il n'y a pas de numéro attribué au memo MyRTF"));
    };
    EXPECT_FALSE(report.Prepare());
    EXPECT_EQ(report.ErrorText(), QStringLiteral("Il n'y a pas de numéro attribué au memo MyRTF"));
    EXPECT_TRUE(report.Pages().empty());
    EXPECT_FALSE(report.IsPrepared());
}

TEST(ReportPageModel, EnterRectChangesOnlyThisPrint)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    TReportUserDataset &ds = report.AddTable("Eleves", "Nom", Letters(3));
    // The hook runs before names are resolved: "[Nom]" becomes "<[Nom]>", which then prints as
    // "<R2>".
    report.OnEnterRect = [&](TReportView &view) {
        if (ds.RecNo() == 1)
            view.text = "<" + view.text + ">";
        if (ds.RecNo() == 2)
            view.visible = false;
    };
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.Pages()[0].Texts(), (QStringList{"Liste", "R1", "<R2>", "Page 1/1"}));
    // The hook was given a view for this print and not the template's own, whose text is
    // unchanged. That is why "R3" could be hidden without touching other rows.
    EXPECT_EQ(report.Template().FindView("Nom")->text, "[Nom]");
}

TEST(ReportPageModel, BeginPageHookSeesEachPage)
{
    RecordsReport report(SmallPageTemplate(kNameRows));
    report.AddTable("Eleves", "Nom", Letters(15));
    QList<int> pages;
    // The hook counts pages from 0, whereas PAGE# counts from 1.
    report.OnBeginPage = [&](int page) { pages << page; };
    ASSERT_TRUE(report.Prepare());
    // Two passes (the footer shows TOTALPAGES).
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 0, 1, 2}));
}

TEST(ReportPageModel, RichTextViewsResolveNamesAndKeepFormats)
{
    const char *bands = R"(
        {"type": "masterData", "height": 20, "views": [
            {"type": "richText", "name": "MyRTF0", "x": 0, "y": 0, "width": 200, "height": 20,
             "stretch": true, "richText": "<p><b>Bonjour</b> [Nom]</p><p style='color:#ff0000'>fin</p>"}]})";
    RecordsReport report(SmallPageTemplate(bands));
    report.variables.insert("Nom", "Alice");
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    const TReportPage &page = report.Pages()[0];
    const TPageItem *bold = page.FindText("Bonjour");
    // A run ends where the format changes, so the space after the bold word belongs to the next
    // run, together with the resolved name.
    const TPageItem *name = page.FindText(" Alice");
    const TPageItem *end = page.FindText("fin");
    // The pointers are used below, so a missing run has to stop the test here.
    ASSERT_TRUE(bold && name && end) << page.Texts().join('|').toStdString();
    EXPECT_TRUE(bold->font.bold());
    EXPECT_FALSE(name->font.bold());
    // The first two runs share a line, the second further right; "fin" is a new paragraph and lies
    // lower.
    EXPECT_DOUBLE_EQ(bold->rect.top(), name->rect.top());
    EXPECT_GT(name->rect.left(), bold->rect.left());
    EXPECT_GT(end->rect.top(), bold->rect.top());
    EXPECT_EQ(end->colour, QColor("#ff0000"));

    // RTF goes through the RTF reader.
    report.Template().pages[0].bands[2].views[0].richText = R"({\rtf1\ansi {\b Bonjour} [Nom]\par fin\par})";
    // SmallPageTemplate puts its header and footer first, so the band under test is number 2. The
    // same field held HTML before: the format is told from the bytes themselves.
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    const TReportPage &rtfPage = report.Pages()[0];
    ASSERT_TRUE(rtfPage.FindText("Bonjour") && rtfPage.FindText(" Alice") && rtfPage.FindText("fin"))
        << rtfPage.Texts().join('|').toStdString();
    EXPECT_TRUE(rtfPage.FindText("Bonjour")->font.bold());
    EXPECT_FALSE(rtfPage.FindText(" Alice")->font.bold());

    // Another loader is used when set.
    SetRichTextLoader([](const QByteArray &bytes, QTextDocument &document) {
        // Upper-casing leaves a mark on the text that neither built-in reader would make, and it
        // shows that the loader gets the raw bytes, control words included.
        document.setPlainText(QString::fromUtf8(bytes).toUpper());
        return true;
    });
    // The result is kept and checked after the loader is removed. A failing ASSERT returns at once
    // and would leave this loader in place for later tests.
    bool prepared = report.Prepare();
    SetRichTextLoader(nullptr);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(report.Pages()[0].Texts().join(' ').contains("{\\RTF1\\ANSI {\\B BONJOUR}"));
}

TEST(ReportPageModel, PicturesLinesRectanglesAndBarcodes)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    TReportTemplate t;
    t.name = "formes";
    TReportPageTemplate page;
    page.margins = QMarginsF(10, 10, 10, 10);
    // Neither a kind nor a dataset is set, and such a band prints once.
    TReportBand band;
    band.height = 50;
    TReportView picture;
    picture.kind = TViewKind::Picture;
    picture.rect = QRectF(0, 0, 40, 40);
    picture.picture = image;
    TReportView line;
    line.kind = TViewKind::Line;
    line.rect = QRectF(50, 5, 100, 0);
    line.lineWidth = 2;
    TReportView rectangle;
    rectangle.kind = TViewKind::Rectangle;
    rectangle.rect = QRectF(160, 0, 30, 30);
    rectangle.fill = Qt::yellow;
    TReportView barcode;
    barcode.kind = TViewKind::Barcode;
    barcode.rect = QRectF(200, 0, 80, 30);
    barcode.symbology = "EAN13";
    barcode.text = "[Code]";
    // The views are copied into the band, the band into the page and the page into the template,
    // so each must be complete before it is copied.
    band.views = {picture, line, rectangle, barcode};
    page.bands = {band};
    t.pages = {page};
    TReport report;
    report.SetTemplate(t);
    report.OnGetValue = [](const QString &name, TReportValue &value) {
        if (name == "Code")
            value.Set("5412345678908");
    };
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    const std::vector<TPageItem> &items = report.Pages()[0].items;
    // Each view gives one item, in the order of the views, which is what the indexes below rely
    // on.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, TPageItemKind::Picture);
    // The 20 x 10 picture doubles to 40 x 20 in its 40 x 40 view. The 20 units left over are
    // shared above and below, so the top is 10 of margin + 10 = 20.
    EXPECT_EQ(items[0].rect, QRectF(10, 20, 40, 20));   // kept its aspect, centred
    EXPECT_EQ(items[1].kind, TPageItemKind::Line);
    EXPECT_EQ(items[1].line, QLineF(60, 15, 160, 15));
    EXPECT_EQ(items[2].kind, TPageItemKind::Rect);
    EXPECT_EQ(items[2].fill, QColor(Qt::yellow));
    EXPECT_EQ(items[3].kind, TPageItemKind::Barcode);
    // A barcode's text goes through the value hook as a memo's does.
    EXPECT_EQ(items[3].barcode.data, "5412345678908");
    EXPECT_EQ(items[3].barcode.symbology, "EAN13");
    // A barcode is moved by the margins but gets no padding: 200 + 10 = 210.
    EXPECT_EQ(items[3].rect, QRectF(210, 10, 80, 30));
}

TEST(ReportPageModel, ALabelSheetBuiltInCode)
{
    // Three labels across, seven pupils: rows of 3, 3 and 1.
    const int across = 3;
    const QStringList pupils = {"P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    // Sizes are in millimetres until ReportUnitsFromMm rounds them to whole units. The pitch
    // includes the gap between labels, so it is larger than the width across but equal to the
    // height down.
    const double pitchH = 66, pitchV = 38.1, width = 63.5, height = 38.1, inner = 2;
    TReportTemplate t;
    t.name = "étiquettes";
    TReportPageTemplate page;
    page.margins = QMarginsF(ReportUnitsFromMm(7.2), ReportUnitsFromMm(15.1), 0, 0);
    TReportBand band;
    band.dataset = "frUserDataset1";
    band.height = ReportUnitsFromMm(pitchV);
    double frameX = 0, textX = ReportUnitsFromMm(inner);
    for (int n = 1; n <= across; ++n) {
        TReportView frame;
        frame.rect = QRectF(frameX, 0, ReportUnitsFromMm(width), ReportUnitsFromMm(height));
        frame.frame = TReportFrame{true, true, true, true, 1, Qt::black};
        TReportView text;
        text.kind = TViewKind::RichText;
        // The name carries the column, 1 to 3, and the hook reads it back to find the pupil.
        text.name = QString::number(n);
        text.rect = QRectF(textX, ReportUnitsFromMm(inner), ReportUnitsFromMm(width) - 2 * ReportUnitsFromMm(inner),
                           ReportUnitsFromMm(height) - 2 * ReportUnitsFromMm(inner));
        band.views << frame << text;
        // Adding the rounded pitch puts the frames at 0, 238 and 476. Converting 132 mm in one go
        // would give 475, so the expected positions multiply the rounded value as well.
        frameX += ReportUnitsFromMm(pitchH);
        textX += ReportUnitsFromMm(pitchH);
    }
    page.bands = {band};
    t.pages = {page};
    TReport report;
    report.SetTemplate(t);
    TReportUserDataset &rows = report.AddDataset("frUserDataset1");
    // Rounding up keeps a last row that is not full: (7 + 3 - 1) / 3 = 3.
    rows.SetRecordCount((int(pupils.size()) + across - 1) / across);
    report.OnEnterRect = [&](TReportView &view) {
        // The frames pass through this hook too, and they have no number for a name.
        if (view.kind != TViewKind::RichText)
            return;
        // On record 2 the view "1" gives 2 * 3 + 1 - 1 = 6, which is "P7". The views "2" and "3"
        // give 7 and 8, past the end, and get no content.
        int index = rows.RecNo() * across + view.name.toInt() - 1;
        view.richText = index < pupils.size() ? QByteArray("[Nom") + view.name.toUtf8() + "]" : QByteArray();
    };
    report.OnGetValue = [&](const QString &name, TReportValue &value) {
        // The name asked for is the one written by OnEnterRect, such as "Nom2"; dropping its first
        // three letters leaves the column.
        int n = name.mid(3).toInt();
        value.Set(pupils.value(rows.RecNo() * across + n - 1, " "));
    };
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_EQ(report.Pages().size(), 1u);
    const TReportPage &sheet = report.Pages()[0];
    // The texts come row by row from left to right, and the two unused labels add none.
    EXPECT_EQ(sheet.Texts(), pupils);
    for (int i = 0; i < pupils.size(); ++i) {
        const TPageItem *item = sheet.FindText(pupils[i]);
        // "P5" has i = 4, so n = 1 and row = 1: left is 26 + 7 + 238 + 2 = 273 and top is 54 + 137
        // + 7 + 2 = 200.
        const int n = i % across, row = i / across;
        // 63.5 mm is 229 units; 66 mm 238; 2 mm 7; 7.2 mm 26; 15.1 mm 54; 38.1 mm 137.
        EXPECT_DOUBLE_EQ(item->rect.left(), 26 + 7 + n * 238 + 2) << i;
        EXPECT_DOUBLE_EQ(item->rect.top(), 54 + row * 137 + 7 + 2) << i;
    }
    EXPECT_EQ(ReportUnitsFromMm(width), 229);
    int frames = 0;
    for (const TPageItem &item : sheet.items)
        frames += item.kind == TPageItemKind::Line;
    // Labels without a pupil are framed all the same: 3 rows of 3 labels with 4 sides make 36
    // lines.
    EXPECT_EQ(frames, 3 * across * 4);
}

TEST(ReportPageModel, ExpressionsInMemoTexts)
{
    // "[Num[PAGE#]]" becomes "[Num1]" and then "un". An unknown inner name gives an empty text, so
    // "[Num[Inconnu]]" becomes "[Num]" and then "sans". Empty brackets stay as they are.
    const struct { const char *text; QString expected; } cases[] = {
        {"<[Nom]>", "<Alice>"},
        {"[Nom] et [Nom]", "Alice et Alice"},
        {"[Num[PAGE#]]", "un"},          // the inner name first
        {"[Num[Inconnu]]", "sans"},
        {"[Nom", "[Nom"},                // unclosed: text
        {"a[]b", "a[]b"},
        {"[Crochet]", "[Nom]"},          // a value is not expanded again
    };
    for (const auto &c : cases) {
        QByteArray band = QByteArray(R"({"type": "masterData", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": ")") + c.text + R"("}]})";
        RecordsReport report(R"({"pages": [{"bands": [)" + band + "]}]}");
        // The fixture's hook reads the variables when a name is asked for, so filling them after
        // the load is in time. PAGE# is not among them, and the value is left for the engine to
        // answer.
        report.variables = {{"Nom", "Alice"}, {"Num1", "un"}, {"Num", "sans"}, {"Crochet", "[Nom]"}};
        ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
        EXPECT_EQ(report.Pages()[0].Texts(), QStringList{c.expected}) << c.text;
    }
}
