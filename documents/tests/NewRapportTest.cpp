/*
 * Runs a pupil report from a JSON template and a tree of data, and checks the pages it lays out.
 * The tree is passed by address, so it has to outlive the TNewRapport built on it. Prepare on the
 * inner report walks the bands and fills Pages, or returns false and leaves a reason in ErrorText.
 * The walk can keep its own record of bands and fields, but must be enabled before Prepare.
 */
#include "core/base/tests/TestCases.h"
#include "documents/TNewRapport.h"

#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 300 x 200 page, margins 10, a footer of 20: eight bands of 20 a page.
QByteArray NewRapportTemplate(const char *bands, const char *extraTop = "")
{
    // 200 less two margins of 10 and the footer leaves 160, or eight bands of 20. extraTop goes in
    // front of the footer in the same JSON list, so text passed there needs its own trailing
    // comma.
    return QByteArray(R"({"pages": [{"width": 300, "height": 200, "margins": 10, "bands": [)") + extraTop +
           R"({"type": "pageFooter", "height": 20, "views": [
               {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "p[MYPAGE] c[CUSTPAGE]"}]},)" +
           bands + "]}]}";
}

// The tests lean on this layout: the line's memo starts with [Cours] and stands before its
// picture, and "coupe" marks each cut footer so that it can be counted.
const char *kNewRapportBands = R"(
    {"type": "masterData", "name": "Eleve", "dataset": "frMasterDataSet", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "[Nom]/[Ecole]/[Note]/[Cours]"}]},
    {"type": "detailData", "name": "Ligne", "dataset": "frDetailDataSet", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Cours]/[Note]/[Nom]"},
        {"type": "picture", "name": "Photo", "x": 200, "y": 0, "width": 20, "height": 20, "text": "[PHOTO]"}]},
    {"type": "detailFooter", "name": "CutChildFooter", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "coupe"}]})";

TReportDataNode NewRapportPupil(const QString &name, int lines)
{
    TReportDataNode node;
    node.Values << QStringLiteral("Nom=") + name;
    for (int i = 0; i < lines; ++i)
        node.AddLigne({QStringLiteral("Cours=C%1").arg(i + 1)});
    return node;
}

QImage NewRapportImage(Qt::GlobalColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// A name among the pupil's own values hides the same name on the line: Alice's Cours wins over
// Math and Fr, and her Nom over the line's. Bruno has no Cours of his own, so his line supplies
// Hist.
TEST(NewRapport, LooksUpVariablesThenThePupilThenItsCurrentLine)
{
    TReportDataTree tree;
    tree.Variables << "Ecole=Les Tilleuls" << "Note=variable";
    TReportDataNode first;
    first.Values << "Nom=Alice" << "Cours=cours de l'élève";
    first.AddLigne({"Cours=Math", "Nom=ligne"});
    first.AddLigne({"Cours=Fr"});
    tree.AddNode(first);
    TReportDataNode second;
    second.Values << "Nom=Bruno";
    second.AddLigne({"Cours=Hist"});
    tree.AddNode(second);

    TNewRapport rapport("Bulletins", NewRapportTemplate(kNewRapportBands), &tree);
    // Steps are numbered from 0, pupil then line. CutChildFooter#1.1 is the second pupil with the
    // line position past his single line, and pageFooter#2 comes after both pupils.
    rapport.Walk().SetEnabled(true);
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    // The pupil's band reads its first line, never the last line of the
    // pupil before; past the lines the footer finds no line field.
    EXPECT_EQ(rapport.Walk().Lines(),
              (QStringList{"Eleve#0: Nom=Alice, Ecole=Les Tilleuls, Note=variable, Cours=cours de l'élève",
                           "Ligne#0.0: Cours=cours de l'élève, Note=variable, Nom=Alice",
                           "Ligne#0.1: Cours=cours de l'élève, Note=variable, Nom=Alice",
                           // 2 + 1 lines fit: no cut after the first pupil
                           "Eleve#1: Nom=Bruno, Ecole=Les Tilleuls, Note=variable, Cours=Hist",
                           "Ligne#1.0: Cours=Hist, Note=variable, Nom=Bruno",
                           "CutChildFooter#1.1: ",
                           "pageFooter#2: MYPAGE=0, CUSTPAGE=1"}));
}

TEST(NewRapport, WidthSuffixPadsToOneMoreThanTheWidth)
{
    TReportDataTree tree;
    TReportDataNode node;
    node.Values << "Nom=Dupont" << "Long=Abcdefghijkl";
    tree.AddNode(node);
    // Resolve works without Prepare: the first pupil is already current and the page counters
    // stand at their starting values.
    TNewRapport rapport("Largeurs", NewRapportTemplate(kNewRapportBands), &tree);
    // A width n fills up to n + 1 characters and does not cut. An unknown name counts as empty but
    // is still padded, so !3 gives four blanks; a width of 0 is ignored.
    const TextCase cases[] = {
        {"Nom!10", "Dupont     "},       // six letters and five blanks: 11 characters
        {"Nom!6", "Dupont "},
        {"Long!10", "Abcdefghijkl"},     // longer: unchanged
        {"Nom!abc", "Dupont"},           // not a width: the bare name
        {"Nom!0", "Dupont"},
        {"Absent!3", "    "},
        {"MYPAGE", "0"},
        {"CUSTPAGE", "1"},
        {"DATE", ""},                    // a field like any other here
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(rapport.Resolve(c.in), QString::fromUtf8(c.out)) << c.in;
}

// The footer closes a pupil when his lines and the next pupil's come to more than 20, and it
// always follows the last pupil. For 3, 4, 20: 3 + 4 is 7, no footer; 4 + 20 is 24, footer after
// pupil 1; pupil 2 is the last, footer.
TEST(NewRapport, FooterShowsWhenTheNextPupilWouldNotFitTwentyLines)
{
    const struct { QList<int> lines; QList<int> footers; } cases[] = {
        {{5}, {0}},               // a single pupil: always cut
        {{12, 9}, {0, 1}},        // 12 + 9 > 20
        {{11, 9}, {1}},           // 11 + 9 = 20: fits
        {{3, 4, 20}, {1, 2}},     // 4 + 20 > 20
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.size() * 100 + c.lines.last());
        TReportDataTree tree;
        for (int i = 0; i < c.lines.size(); ++i)
            tree.AddNode(NewRapportPupil(QStringLiteral("E%1").arg(i), c.lines[i]));
        TNewRapport rapport("Coupe", NewRapportTemplate(kNewRapportBands), &tree);
        rapport.Walk().SetEnabled(true);
        ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
        QList<int> footers;
        for (const TReportWalkStep &step : rapport.Walk().StepsOf("CutChildFooter"))
            footers << step.record;
        EXPECT_EQ(footers, c.footers);
        // The walk's record is checked against the pages, where each footer must have left one
        // "coupe".
        int printed = 0;
        for (const TReportPage &page : rapport.Report().Pages())
            printed += int(page.Texts().count("coupe"));
        EXPECT_EQ(printed, c.footers.size());
    }
}

TEST(NewRapport, PageCountersFollowTheOffset)
{
    TReportDataTree tree;
    tree.AddNode(NewRapportPupil("Alice", 20));    // 21 bands: three pages of 8
    // With an offset of 4 the first page is 0 for MYPAGE and 0 + 4 + 1 = 5 for CUSTPAGE. The cut
    // footer after the last pupil adds a band, 22 in all, laid out as 8, 8 and 6.
    TNewRapport rapport("Pages", NewRapportTemplate(kNewRapportBands), &tree, 4);
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    QStringList footers;
    // The page footer's text comes last on a page although its band is first in the template.
    for (const TReportPage &page : rapport.Report().Pages())
        footers << page.Texts().last();
    EXPECT_EQ(footers, (QStringList{"p0 c5", "p1 c6", "p2 c7"}));
    // After Prepare the counter stands at the number of pages, one past the last MYPAGE printed.
    EXPECT_EQ(rapport.CurrentPage(), 3);
}

TEST(NewRapport, DetailExistInsideARecordAndOutside)
{
    const char *bands = R"(
        {"type": "masterData", "name": "Eleve", "dataset": "frMasterDataSet", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "[Nom] [DETAILEXIST]"}]},
        {"type": "summary", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "fin [DETAILEXIST]"}]})";
    // The summary is laid out after the last pupil, where DETAILEXIST has no current pupil to look
    // at. With an empty tree it reads 0; with pupils in the tree it makes Prepare fail.
    const struct { QList<int> lines; bool prepared; QStringList texts; } cases[] = {
        {{}, true, {"fin 0", "p0 c1"}},
        {{2, 0}, false, {}},      // asked past the last pupil
    };
    for (const auto &c : cases) {
        TReportDataTree tree;
        for (int i = 0; i < c.lines.size(); ++i)
            tree.AddNode(NewRapportPupil(QStringLiteral("E%1").arg(i), c.lines[i]));
        TNewRapport rapport("Détails", NewRapportTemplate(bands), &tree);
        EXPECT_EQ(rapport.Report().Prepare(), c.prepared);
        if (c.prepared) {
            EXPECT_EQ(rapport.Report().Pages().at(0).Texts(), c.texts);
        } else {
            EXPECT_TRUE(rapport.Report().ErrorText().contains("DETAILEXIST")) << rapport.Report().ErrorText().toStdString();
            EXPECT_TRUE(rapport.Report().ErrorText().contains("Détails"));
            // A failed Prepare keeps no pages, though the pupils' bands came before the summary.
            EXPECT_TRUE(rapport.Report().Pages().empty());
        }
    }
    // Inside the records it tells which pupil has lines.
    TReportDataTree tree;
    tree.AddNode(NewRapportPupil("A", 2));
    tree.AddNode(NewRapportPupil("B", 0));
    // No summary this time, so the field is read while a pupil is current: A has two lines and
    // gives 1, B has none and gives 0.
    const char *inside = R"(
        {"type": "masterData", "name": "Eleve", "dataset": "frMasterDataSet", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "[Nom] [DETAILEXIST]"}]})";
    TNewRapport rapport("Détails", NewRapportTemplate(inside), &tree);
    ASSERT_TRUE(rapport.Report().Prepare());
    EXPECT_EQ(rapport.Report().Pages().at(0).Texts(), (QStringList{"A 1", "B 0", "p0 c1"}));
}

TEST(NewRapport, EachLineShowsItsOwnPhotoOnly)
{
    TReportDataTree tree;
    TReportDataNode first;
    first.Values << "Nom=A";
    first.AddLigne({"Cours=1", "PHOTO=MaPhoto"}, NewRapportImage(Qt::red));
    first.AddLigne({"Cours=2"});
    first.AddLigne({"Cours=3"}, NewRapportImage(Qt::green));        // no PHOTO line: not shown
    first.AddLigne({"Cours=4", "PHOTO=MaPhoto"}, NewRapportImage(Qt::blue));
    tree.AddNode(first);
    TReportDataNode second;
    second.Values << "Nom=B";
    second.AddLigne({"Cours=5"});
    tree.AddNode(second);
    TNewRapport rapport("Photos", NewRapportTemplate(kNewRapportBands), &tree);
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    QList<QPair<QString, QRgb>> pictures;   // the line printed beside each picture
    for (const TReportPage &page : rapport.Report().Pages()) {
        QString line;
        // The text last seen before a picture is the memo of the same line, and its part before
        // the first slash is Cours. This holds as long as the memo precedes the picture in the
        // band.
        for (const TPageItem &item : page.items) {
            if (item.kind == TPageItemKind::Text)
                line = item.text;
            if (item.kind == TPageItemKind::Picture)
                pictures.append({line.section('/', 0, 0), item.image.pixel(0, 0)});
        }
    }
    EXPECT_EQ(pictures, (QList<QPair<QString, QRgb>>{{"1", QColor(Qt::red).rgb()}, {"4", QColor(Qt::blue).rgb()}}));
}

TEST(NewRapport, JobTitleAndPrintedFlagComeFromTheEngine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // extraTop is not passed on here: null marks the case whose template gets a title. Without a
    // title the job takes the default name.
    const struct { const char *extraTop; const char *job; } cases[] = {
        {"", "Document Quio"},
        {nullptr, "Bulletin de fin d'année"},
    };
    for (const auto &c : cases) {
        TReportDataTree tree;
        tree.AddNode(NewRapportPupil("Alice", 1));
        QByteArray json = NewRapportTemplate(kNewRapportBands);
        if (!c.extraTop)
            json.replace(R"({"pages")", R"({"title": "Bulletin de fin d'année", "pages")");
        TNewRapport rapport("Bulletins", json, &tree);
        EXPECT_EQ(rapport.Report().JobTitle(), QString::fromUtf8(c.job));
        EXPECT_FALSE(rapport.Report().Printed());
        ASSERT_TRUE(rapport.Report().Prepare());
        QPdfWriter pdf(dir.filePath("bulletin.pdf"));
        pdf.setTitle(rapport.Report().JobTitle());
        ASSERT_TRUE(rapport.Report().PrintTo(pdf)) << rapport.Report().ErrorText().toStdString();
        EXPECT_TRUE(rapport.Report().Printed());
    }
}

// An unknown band type does not stop the constructor; the error comes out in Prepare, with the
// report's name in it so that the message tells which template failed.
TEST(NewRapport, AnUnreadableTemplateNamesItAndPrintsNothing)
{
    TReportDataTree tree;
    tree.AddNode(NewRapportPupil("Alice", 1));
    TNewRapport rapport("Bulletin annuel", R"({"pages": [{"bands": [{"type": "bandeInconnue"}]}]})", &tree);
    EXPECT_FALSE(rapport.Report().Prepare());
    EXPECT_TRUE(rapport.Report().ErrorText().contains("Bulletin annuel")) << rapport.Report().ErrorText().toStdString();
    EXPECT_TRUE(rapport.Report().Pages().empty());
}
