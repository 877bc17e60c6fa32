/*
 * Checks how report templates are read from JSON, written back, turned into pages and refused,
 * down to the exact French wording of the errors. Faults of syntax, keys and values are expected
 * from the reading step, while faults in how bands relate to one another are expected later, from
 * Prepare. Some tests call the free read and write functions directly; the others drive a TReport
 * through load, Prepare and then output. The preview and print handlers are set through free
 * functions rather than on a report, so the test that installs them must also remove them.
 */
#include "platform/report/tests/ReportFixture.h"
#include "platform/report/ReportPainter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps the given fields in a memo view inside one page and one band, so a fault in them is
// reported at pages[0].bands[0].views[0]. The fields follow a comma, so they must not be empty or
// the JSON itself becomes invalid.
QByteArray OnePageWithView(const QByteArray &viewFields)
{
    return R"({"pages": [{"bands": [{"type": "masterData", "height": 20, "views": [{"type": "memo", )" +
           viewFields + "}]}]}]}";
}

} // namespace

// Feeds the reader one faulty template per row and compares the whole message, so any change of
// wording, path or punctuation must be repeated here. The name "liste.json" serves as a label for
// the message, since the bytes are passed in directly.
TEST(ReportTemplate, LoaderNamesTheTemplateAndTheFaultInFrench)
{
    // The position is an offset into the text: the first row has 11 characters and stops too
    // early, hence position 11. The "titre" row also has an empty page list, yet expects the
    // unknown key to be reported, which fixes the order of those two checks. Paper sizes and band
    // types are spelled out, so extending either list means editing its row, whereas the symbology
    // row builds its list from ReportBarcodeSymbologies().
    const struct { QByteArray json; QString message; } cases[] = {
        {"{\"pages\": [", "Le modèle de rapport « liste.json » est illisible : JSON incorrect à la position 11."},
        {"[1, 2]", "Le modèle de rapport « liste.json » est illisible : un objet JSON est attendu."},
        {R"({"pages": [], "titre": "x"})",
         "Modèle de rapport « liste.json » : clé inconnue « titre » dans le modèle."},
        {R"({"name": "x"})", "Modèle de rapport « liste.json » : clé « pages » manquante dans le modèle."},
        {R"({"pages": []})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « pages » dans le modèle (au moins une page attendue)."},
        {R"({"pages": [{"paper": "A9"}]})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « paper » dans le modèle.pages[0] "
         "(valeurs permises : A3, A4, A5, A6, Letter, Legal)."},
        {R"({"pages": [{"margins": 500}]})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « margins » dans le modèle.pages[0] "
         "(marges plus petites que la page attendues)."},
        {R"({"pages": [{"bands": [{"type": "entete"}]}]})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « type » dans le modèle.pages[0].bands[0] "
         "(valeurs permises : title, pageHeader, pageFooter, masterHeader, masterData, masterFooter, "
         "detailHeader, detailData, detailFooter, subDetailHeader, subDetailData, subDetailFooter, column, "
         "child, summary)."},
        {R"({"pages": [{"bands": [{"height": 3}]}]})",
         "Modèle de rapport « liste.json » : clé « type » manquante dans le modèle.pages[0].bands[0]."},
        {R"({"pages": [{"bands": [{"type": "title", "height": "12"}]}]})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « height » dans le modèle.pages[0].bands[0] "
         "(nombre positif ou nul attendu)."},
        {R"({"pages": [{"bands": [{"type": "title", "height": -1}]}]})",
         "Modèle de rapport « liste.json » : valeur incorrecte pour « height » dans le modèle.pages[0].bands[0] "
         "(nombre positif ou nul attendu)."},
        {OnePageWithView(R"("x": 0, "texte": "a")"),
         "Modèle de rapport « liste.json » : clé inconnue « texte » dans le modèle.pages[0].bands[0].views[0]."},
        {OnePageWithView(R"("colour": "bleu-vert")"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « colour » dans le modèle.pages[0].bands[0]."
         "views[0] (couleur attendue, par exemple \"#1f2a44\")."},
        {OnePageWithView(R"("font": {"size": 10, "gras": true})"),
         "Modèle de rapport « liste.json » : clé inconnue « gras » dans le modèle.pages[0].bands[0].views[0].font."},
        {OnePageWithView(R"("frame": {"sides": "lx"})"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « sides » dans le modèle.pages[0].bands[0]."
         "views[0].frame (\"all\" ou des lettres parmi l, t, r, b attendu)."},
        {OnePageWithView(R"("stretch": "oui")"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « stretch » dans le modèle.pages[0].bands[0]."
         "views[0] (true ou false attendu)."},
        {OnePageWithView(R"("rotation": 45)"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « rotation » dans le modèle.pages[0].bands[0]."
         "views[0] (0, 90, 180 ou 270 attendu)."},
        {OnePageWithView(R"("symbology": "QR")"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « symbology » dans le modèle.pages[0].bands[0]."
         "views[0] (valeurs permises : " + ReportBarcodeSymbologies().join(", ") + ")."},
        {OnePageWithView(R"("image": "bm90IGFuIGltYWdl")"),
         "Modèle de rapport « liste.json » : valeur incorrecte pour « image » dans le modèle.pages[0].bands[0]."
         "views[0] (image PNG ou JPEG en base 64 attendue)."},
    };
    for (const auto &c : cases) {
        // Prints the row's JSON with a failure, as the rows share the same assertions.
        SCOPED_TRACE(c.json.toStdString());
        // A new template and error string per row keep one row's result from leaking into the
        // next.
        TReportTemplate t;
        QString error;
        EXPECT_FALSE(ReadReportTemplate(c.json, "liste.json", t, &error));
        EXPECT_EQ(error, c.message);
    }
}

// After a failed load, Prepare, preview, print and PDF export must all refuse, and the load error
// must remain the one reported.
TEST(ReportTemplate, AnUnreadableTemplatePrintsNothing)
{
    QTemporaryDir dir;
    // The bytes are ignored when fromFile is true. The file "absent.json" is never created, and
    // its message carries both the short name and the full path, so dir has to be declared first.
    const struct { bool fromFile; QByteArray json; QString message; } cases[] = {
        {true, {}, "Le modèle de rapport « absent.json » est illisible : le fichier « " + dir.filePath("absent.json") +
                       " » ne peut pas être ouvert."},
        {false, "{", "Le modèle de rapport « brouillon » est illisible : JSON incorrect à la position 1."},
    };
    // Both handlers share this counter and answer true when called, so a call from either one
    // shows up in the final count.
    int previews = 0;
    SetReportPreviewHandler([&](TReportDocument &) { return ++previews > 0; });
    SetReportPrintHandler([&](TReportDocument &) { return ++previews > 0; });
    for (const auto &c : cases) {
        TReport report(QStringLiteral("Liste"));
        EXPECT_FALSE(c.fromFile ? report.LoadFromFile(dir.filePath("absent.json"))
                                : report.LoadFromBytes(c.json, "brouillon"));
        EXPECT_FALSE(report.HasTemplate());
        EXPECT_FALSE(report.Prepare());
        // Read after Prepare has failed too, which proves that Prepare does not replace the load
        // error with one of its own.
        EXPECT_EQ(report.ErrorText(), c.message);
        EXPECT_TRUE(report.Pages().empty());
        EXPECT_FALSE(report.ShowReport());
        EXPECT_FALSE(report.Print());
        EXPECT_FALSE(report.ExportPdf(dir.filePath("sortie.pdf")));
        // A refused export must not leave a file behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(dir.filePath("sortie.pdf")));
        EXPECT_FALSE(report.Printed());
    }
    EXPECT_EQ(previews, 0);
    // The handlers hold a reference to the local counter, so they must be removed before it goes
    // out of scope. The checks above are EXPECTs, which carry on after a failure; an ASSERT would
    // return early and skip this reset.
    SetReportPreviewHandler(nullptr);
    SetReportPrintHandler(nullptr);
}

// Reads a template, writes it, reads that output and writes again. The two written forms are
// compared with each other, not with the hand-written JSON, whose layout the writer need not
// reproduce.
TEST(ReportTemplate, WrittenTemplateReadsBackTheSame)
{
    const QByteArray json = R"({"name": "carte", "title": "Cartes", "doublePass": true, "pages": [
        {"width": 360, "height": 216, "orientation": "landscape", "margins": {"left": 5, "top": 6, "right": 7, "bottom": 8},
         "bands": [
            {"type": "column", "name": "CrossData1", "dataset": "C", "left": 40, "width": 30},
            {"type": "masterData", "name": "MasterData1", "dataset": "M", "height": 30, "forceNewPage": true,
             "child": "Suite", "views": [
                {"type": "memo", "name": "Nom", "x": 1, "y": 2, "width": 30, "height": 10, "text": "[Nom]",
                 "font": {"family": "DejaVu Serif", "size": 12, "bold": true, "italic": true},
                 "colour": "#102030", "fill": "#f0f0f0", "align": "right", "valign": "bottom",
                 "frame": {"sides": "lb", "width": 2, "colour": "#ff0000"}, "wordWrap": false, "stretch": true,
                 "hideWhenEmpty": true, "alignWhen": {"test": "COLIsNumber[COLUMN#]", "align": "center"}},
                {"type": "barcode", "x": 0, "y": 12, "width": 50, "height": 15, "text": "[Code]",
                 "symbology": "code128b", "rotation": 90, "showText": false},
                {"type": "line", "x": 0, "y": 29, "width": 100, "height": 0, "lineWidth": 3}]},
            {"type": "child", "name": "Suite", "height": 10, "visible": false, "printWhen": "[Section]"},
            {"type": "pageHeader", "height": 10, "onFirstPage": false}]}]})";
    TReportTemplate first, second;
    QString error;
    ASSERT_TRUE(ReadReportTemplate(json, "carte.json", first, &error)) << error.toStdString();
    QByteArray written = WriteReportTemplate(first);
    // An ASSERT because the checks below index into pages, bands and views, which may not exist
    // after a failed read.
    ASSERT_TRUE(ReadReportTemplate(written, "carte.json", second, &error)) << error.toStdString();
    // Equal output alone is not enough: a field lost in the first write would be missing from both
    // texts. The checks that follow look at single values for that reason.
    EXPECT_EQ(WriteReportTemplate(second), written);
    const TReportView &memo = second.pages[0].bands[1].views[0];
    EXPECT_EQ(second.title, "Cartes");
    EXPECT_TRUE(second.doublePass);
    EXPECT_EQ(second.pages[0].orientation, QPageLayout::Landscape);
    // Landscape swaps the stated sides: width 360 and height 216 give a size of 216 by 360.
    EXPECT_EQ(second.pages[0].SizeInUnits(), QSizeF(216, 360));
    EXPECT_EQ(second.pages[0].margins, QMarginsF(5, 6, 7, 8));
    EXPECT_EQ(memo.font.family(), "DejaVu Serif");
    EXPECT_TRUE(memo.font.bold() && memo.font.italic() && !memo.font.underline());
    // The separate "align" and "valign" keys end up combined in one set of Qt flags.
    EXPECT_EQ(memo.alignment, Qt::AlignRight | Qt::AlignBottom);
    // "lb" must set left and bottom and leave the other two sides off.
    EXPECT_TRUE(memo.frame.left && memo.frame.bottom && !memo.frame.top && !memo.frame.right);
    EXPECT_EQ(memo.alignWhen.align, Qt::AlignHCenter);
    EXPECT_TRUE(memo.hideWhenEmpty && memo.stretch && !memo.wordWrap);
    EXPECT_EQ(second.pages[0].bands[1].views[1].rotation, 90);
    EXPECT_FALSE(second.pages[0].bands[2].visible);
    EXPECT_EQ(second.pages[0].bands[2].printWhen, "[Section]");
    EXPECT_FALSE(second.pages[0].bands[3].onFirstPage);
}

TEST(ReportTemplate, MillimetresToUnits)
{
    // The results fit 3.6 units per millimetre: 63.5 gives 228.6, rounded to 229. Exact halves go
    // to the even neighbour, so 1.25 gives 4.5 and then 4, while 3.75 gives 13.5 and then 14.
    // Rounding halves up would break the 1.25 row.
    const struct { double mm; int units; } cases[] = {
        {63.5, 229}, {12.5, 45}, {210, 756}, {1.25, 4}, {3.75, 14}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportUnitsFromMm(c.mm), c.units) << c.mm;
    // A page with nothing set is A4. Its size is not rounded to whole units, as 297 mm gives
    // 1069.2, so it is compared with a tolerance.
    TReportPageTemplate a4;
    EXPECT_NEAR(a4.SizeInUnits().width(), 756, 0.01);
    EXPECT_NEAR(a4.SizeInUnits().height(), 1069.2, 0.01);
}

// These templates are well-formed and load without error; Prepare is what refuses them, because
// the fault lies between bands rather than inside one.
TEST(ReportTemplate, BandsWithoutTheirDataBandAreRefused)
{
    // A master band does not satisfy a sub-detail band, which needs a detail band. In the last row
    // M leads to C and C names itself, so the loop is reported on C and not on M.
    const struct { const char *bands; QString message; } cases[] = {
        {R"({"type": "detailData", "name": "D1", "height": 10})",
         "Modèle de rapport « essai » : la bande « D1 » n'a pas de bande maître de données à laquelle se rattacher."},
        {R"({"type": "masterData", "height": 10}, {"type": "subDetailData", "name": "S1", "height": 10})",
         "Modèle de rapport « essai » : la bande « S1 » n'a pas de bande détail de données à laquelle se rattacher."},
        {R"({"type": "masterHeader", "name": "H", "height": 10})",
         "Modèle de rapport « essai » : la bande « H » n'a pas de bande maître de données à laquelle se rattacher."},
        {R"({"type": "masterData", "name": "M", "height": 10, "child": "Absente"})",
         "Modèle de rapport « essai » : la bande enfant « Absente » nommée par la bande « M » est introuvable."},
        {R"({"type": "masterData", "name": "M", "height": 10, "child": "C"}, {"type": "child", "name": "C", "height": 1, "child": "C"})",
         "Modèle de rapport « essai » : les bandes enfants de « C » forment une boucle."},
    };
    for (const auto &c : cases) {
        TReport report;
        // A row may hold several bands separated by commas, as its text is placed straight into
        // the array. Loading is an ASSERT so that the message checked below comes from Prepare and
        // not from a failed load.
        ASSERT_TRUE(report.LoadFromBytes(QByteArray(R"({"pages": [{"bands": [)") + c.bands + "]}]}", "essai"));
        EXPECT_FALSE(report.Prepare());
        EXPECT_EQ(report.ErrorText(), c.message);
    }
}

// Goes through a real file on disk, once with a template that loads and once with one that has an
// unknown key.
TEST(ReportTemplate, TemplatesComeFromFiles)
{
    QTemporaryDir dir;
    const struct { QByteArray json; bool loads; QString error; } cases[] = {
        {R"({"pages": [{"bands": [{"type": "title", "height": 10, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 50, "height": 10, "text": "Titre"}]}]}]})", true, ""},
        {R"({"pages": [{"bands": [{"type": "title", "hauteur": 10}]}]})", false,
         "Modèle de rapport « modele.json » : clé inconnue « hauteur » dans le modèle.pages[0].bands[0]."},
    };
    for (const auto &c : cases) {
        QFile file(dir.filePath("modele.json"));
        // Both rows reuse one file name, so the old content must go: the second JSON is shorter
        // and would otherwise be followed by the tail of the first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.json);
        // Closing flushes the buffered bytes, which must be on disk before the report opens the
        // file by name.
        file.close();
        TReport report;
        EXPECT_EQ(report.LoadFromFile(file.fileName()), c.loads);
        EXPECT_EQ(report.Prepare(), c.loads);
        EXPECT_EQ(report.ErrorText(), c.error);
        // A refused template yields no pages, so indexing the first one is valid only after a
        // successful load.
        if (c.loads) {
            // The JSON gives no "name", so the template takes the file's name without its
            // directory.
            EXPECT_EQ(report.Template().name, "modele.json");
            EXPECT_EQ(report.Pages()[0].Texts(), QStringList{"Titre"});
        }
    }
}
