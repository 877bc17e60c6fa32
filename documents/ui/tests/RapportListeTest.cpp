/*
 * Tests the list builder, mostly by its differences from TRapport: it marks numeric cells so that
 * the template can align them, and it refuses a field asked outside the records where TRapport
 * prints a blank. Its second and numbered forms are covered too, with their own dataset names. The
 * tests fill a tree, either from a list view or by copying another tree, prepare the report, then
 * look at the tree's fields, the pages or the recorded walk.
 */
#include "documents/ui/TRapportListe.h"
#include "documents/ui/tests/RapportFixture.h"

#include <QLocale>

namespace {

// A list view of one row "Alice" with one cell a column.
std::unique_ptr<QTreeWidget> ListeCells(const QStringList &cells)
{
    // One column more than there are cells, for the name in front; hence the loop up to and
    // including cells.size().
    auto view = std::make_unique<QTreeWidget>();
    view->setColumnCount(int(cells.size()) + 1);
    for (int i = 0; i <= cells.size(); ++i)
        view->setColumnWidth(i, 50);
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Alice"} + cells));
    return view;
}

QByteArray ListeColumnsTemplate(const QString &suffix = QString())
{
    // The suffix is added to the dataset names but not to the band names: "2" gives MasterDataSet2
    // on the band MasterData1. The memo in the cross column is aligned by the mark of the column
    // being printed.
    return RapportTemplate(
        {RapportBand("column", "CrossData1", "ColumnDataSet" + suffix, {}, R"("left": 60, "width": 50)"),
         RapportBand("masterData", "MasterData1", "MasterDataSet" + suffix,
                     {RapportMemo("[COLREF]", 0, 60, "MyLogoRef"),
                      RapportMemo("[COL]", 60, 50, "Cellule", R"("alignWhen": {"test": "COLIsNumber[COLUMN#]", "align": "right"})"),
                      RapportPicture("MyLogo", 0), RapportPicture("xMySignaturey", 30)})});
}

} // namespace

TEST(RapportListe, MarksCellsThatAreNumbersWithTheDecimalComma)
{
    // Whatever the machine's locale: the program reads numbers its own way.
    const QLocale previous;
    // With this locale a plain conversion would take "12.5" for a number, which is the very case
    // the test must tell apart.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList cells = {"12,5", "12.5", "", "abc", "-3", "7"};
    std::unique_ptr<QTreeWidget> view = ListeCells(cells);
    QTreeWidget tree;
    TRapportListe rapport("Numériques", ListeColumnsTemplate(), &tree);
    rapport.SetColumnsFromListView(view.get());
    // The marks are set during the import, so the locale can go back at once. Doing it before the
    // first ASSERT matters: a failing one leaves the test and would keep the changed locale for
    // the tests that follow.
    QLocale::setDefault(previous);

    // A mark follows its own column's entry and exists only for numbers: "12,5", "-3" and "7" have
    // one; "12.5", the empty cell and "abc" have none.
    EXPECT_EQ(ReportItemFields(tree.topLevelItem(0)),
              (QStringList{"COL0=Alice", "COL1=12,5", "COLIsNumber1=1", "COL2=12.5", "COL3=", "COL4=abc", "COL5=-3",
                           "COLIsNumber5=1", "COL6=7", "COLIsNumber6=1"}));
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    // Numeric cells are right-aligned, and the marks never shift a column.
    const TReportPage &page = rapport.Report().Pages()[0];
    // The empty cell is left out, having no text to search for.
    const struct { const char *text; Qt::Alignment align; } expected[] = {
        {"12,5", Qt::AlignRight}, {"12.5", Qt::AlignLeft}, {"abc", Qt::AlignLeft}, {"-3", Qt::AlignRight}, {"7", Qt::AlignRight}};
    double x = 0;
    // Each text must start further right than the one before. A mark counted as a column would
    // upset this order or put the wrong text in a cell.
    for (const auto &e : expected) {
        const TPageItem *item = page.FindText(e.text);
        ASSERT_NE(item, nullptr) << e.text;
        EXPECT_EQ(item->alignment & Qt::AlignHorizontal_Mask, e.align) << e.text;
        EXPECT_GT(item->rect.left(), x) << e.text;
        x = item->rect.left();
    }
    // A TRapport does not mark.
    QTreeWidget other;
    // The same view and template through the other builder, to show that the marks come from
    // TRapportListe.
    TRapport plain("Sans marques", ListeColumnsTemplate(), &other);
    plain.SetColumnsFromListView(view.get());
    EXPECT_FALSE(ReportItemFields(other.topLevelItem(0)).join(",").contains("COLIsNumber"));
}

TEST(RapportListe, AFieldAskedOutsideTheRecordsStopsThePreparation)
{
    // The summary prints after the masters, when the walk has passed the only record: that is the
    // "position 2 sur 1" of the message.
    const QByteArray json = RapportTemplate(
        {RapportBand("masterData", "M", "MasterDataSet", {RapportMemo("[Nom]")}),
         RapportBand("summary", "Total", "", {RapportMemo("Total [Classe]")})});
    QTreeWidget tree;
    RapportItem(tree, nullptr, "Alice");
    // The list builder says so; TRapport prints a blank.
    TRapportListe liste("Liste de classe", json, &tree);
    EXPECT_FALSE(liste.Report().Prepare());
    EXPECT_EQ(liste.Report().ErrorText(),
              "Le rapport « Liste de classe » demande le champ « Classe » en dehors de ses enregistrements "
              "(position 2 sur 1).");
    EXPECT_TRUE(liste.Report().Pages().empty());
    TRapport rapport("Liste de classe", json, &tree);
    ASSERT_TRUE(rapport.Report().Prepare());
    // Two spaces after "Total": one is in the memo, the other is the blank printed for the field.
    EXPECT_EQ(rapport.Report().Pages()[0].Texts(), (QStringList{"Alice", "Total  "}));   // the blank
    // A variable of that name is not a lookup in the tree.
    liste.SetVariable("Classe", "1A");
    // The same builder is prepared again after its failure; the error does not stick once the
    // variable answers for the name.
    ASSERT_TRUE(liste.Report().Prepare()) << liste.Report().ErrorText().toStdString();
    EXPECT_EQ(liste.Report().Pages()[0].Texts(), (QStringList{"Alice", "Total 1A"}));
}

TEST(RapportListe, SecondBuilderHasItsDatasetsAndNeitherBreaksNorPictures)
{
    QTreeWidget view;
    view.setColumnCount(2);
    view.setColumnWidth(1, 50);
    for (const char *name : {"`Alice", "Bruno"})
        view.addTopLevelItem(new QTreeWidgetItem(QStringList{name, "10"}));
    // The first row begins with a back-quote, so the ordinary builder puts "Bruno" on a second
    // page. The second builder keeps both rows on one page and draws no pictures.
    const struct { bool second; int pages; bool pictures; } cases[] = {
        {false, 2, true},
        {true, 1, false},
    };
    for (const auto &c : cases) {
        QTreeWidget tree;
        // CreateSecond is handed a template that already carries the "2" in its dataset names,
        // unlike CreateNumbered in the last test, which gets the plain names.
        std::unique_ptr<TRapportListe> rapport =
            c.second ? TRapportListe::CreateSecond("Second", ListeColumnsTemplate("2"), &tree)
                     : std::make_unique<TRapportListe>("Premier", ListeColumnsTemplate(), &tree);
        EXPECT_NE(rapport->Report().FindDataset(c.second ? "MasterDataSet2" : "MasterDataSet"), nullptr);
        rapport->SetPicture(RapportImage(Qt::red));
        rapport->SetSignature(RapportImage(Qt::blue));
        rapport->SetSignature(QImage());     // ignored
        rapport->SetColumnsFromListView(&view);
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        EXPECT_EQ(int(rapport->Report().Pages().size()), c.pages) << c.second;
        // The back-quote goes whether or not it breaks the page.
        EXPECT_EQ(rapport->Report().Pages()[0].Texts().first(), "Alice");
        const QList<QRgb> logos = RapportPictures(rapport->Report(), "MyLogo");
        const QList<QRgb> signatures = RapportPictures(rapport->Report(), "xMySignaturey");
        // One logo for each of the two rows. Both signatures are blue, so the null image did not
        // clear the one set before it.
        EXPECT_EQ(logos.size(), c.pictures ? 2 : 0);
        EXPECT_EQ(signatures, c.pictures ? (QList<QRgb>{QColor(Qt::blue).rgb(), QColor(Qt::blue).rgb()}) : QList<QRgb>{});
    }
}

TEST(RapportListe, NumberedListsAndCopiedTrees)
{
    QTreeWidget source;
    // The inner call runs first and returns the class item, under which the pupil is then added.
    RapportItem(source, RapportItem(source, nullptr, "1A"), "Alice");
    QTreeWidget tree;
    std::unique_ptr<TRapportListe> rapport = TRapportListe::CreateNumbered(
        "Classes", RapportTemplate({RapportBand("pageHeader", "Haut", "", {RapportMemo("[Nom]")}),
                                    RapportBand("pageFooter", "Bas", "", {RapportMemo("[PAGE#]/[TOTALPAGES]")}),
                                    RapportBand("masterData", "MasterData1", "MasterDataSet", {RapportMemo("[Nom]")}),
                                    RapportBand("detailData", "DetailData1", "DetailDataSet", {RapportMemo("[Nom]")})}),
        &tree, 3);
    rapport->CopyTree(&source);
    // The number is added to the dataset, while the band keeps the name by which it is found and
    // recorded.
    EXPECT_EQ(rapport->Report().Template().FindBand("MasterData1")->dataset, "MasterDataSet3");
    rapport->Walk().SetEnabled(true);
    // Two passes (TOTALPAGES), twice: each starts again from the first
    // record, which the page header prints before the masters open.
    for (int run = 0; run < 2; ++run) {
        // Without this the second run's lines would be added to the first's and the comparison
        // would fail.
        rapport->Walk().Clear();
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        // The header reads the first record before any master is printed, and the footer stands at
        // 2, past the two records. The footer's line has no value because its page numbers are not
        // fields of the tree.
        EXPECT_EQ(rapport->Walk().Lines(),
                  (QStringList{"Haut#0: Nom=1A", "MasterData1#0: Nom=1A", "DetailData1#1: Nom=Alice", "Bas#2: "}));
    }
}
