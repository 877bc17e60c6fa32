/*
 * Tests the report builders from the tree to the printed document. A builder reads a tree of up to
 * three levels, filled by hand, by an import from a list or grid, by a copy, or through the nodes
 * of TRapport2; preparing it prints the records in pre-order. Many tests compare the recorded
 * walk, whose lines read "band#position: name=value", while others look at page texts, pictures,
 * widths or error messages. The order is the same throughout: fill the tree, prepare, then read
 * the walk or the pages.
 */
#include "documents/ui/TRapportListe.h"
#include "documents/ui/tests/RapportFixture.h"

#include "platform/report/ReportPage.h"

#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// The plain names, as a template has them; the numbered builders add their number to them.
const QString kMasterDs = QStringLiteral("MasterDataSet");
const QString kDetailDs = QStringLiteral("DetailDataSet");
const QString kSubDs = QStringLiteral("SubDetailDataSet");

// M1 (D1 (S1, S2), D2), M2, M3 (D3): pre-order positions 0 to 7.
void FillThreeLevels(QTreeWidget &tree)
{
    QTreeWidgetItem *m1 = RapportItem(tree, nullptr, "M1");
    QTreeWidgetItem *d1 = RapportItem(tree, m1, "D1");
    RapportItem(tree, d1, "S1");
    RapportItem(tree, d1, "S2");
    RapportItem(tree, m1, "D2");
    RapportItem(tree, nullptr, "M2");
    QTreeWidgetItem *m3 = RapportItem(tree, nullptr, "M3");
    RapportItem(tree, m3, "D3");
}

// Prepares the report and returns its walk. Clearing first lets it be called repeatedly on one
// builder, and recording has to be on before Prepare. EXPECT is used because gtest's ASSERT cannot
// leave a function that returns a value.
QStringList WalkOf(TRapportBase &rapport)
{
    rapport.Walk().Clear();
    rapport.Walk().SetEnabled(true);
    EXPECT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    return rapport.Walk().Lines();
}

} // namespace

TEST(Rapport, WalksTheTreeInPreOrderWhateverBandsTheTemplateHas)
{
    const QString master = RapportBand("masterData", "MasterData1", kMasterDs, {RapportMemo("[Nom]")});
    const QString detail = RapportBand("detailData", "DetailData1", kDetailDs, {RapportMemo("[Nom]")});
    const QString sub = RapportBand("subDetailData", "SubdetailData1", kSubDs, {RapportMemo("[Nom]")});
    // Two passes (TOTALPAGES): only the final one is recorded.
    const QString footer = RapportBand("pageFooter", "Pied", "", {RapportMemo("[PAGE#]/[TOTALPAGES]")});
    // Positions count the items of the tree, not the printed lines. Without a sub-detail band S1
    // and S2 are passed over, yet D2 is still at 4. The footer comes first in the template but
    // last in the walk, at 8, the number of items.
    const struct { QStringList bands; QStringList walk; } cases[] = {
        {{footer, master, detail, sub},
         {"MasterData1#0: Nom=M1", "DetailData1#1: Nom=D1", "SubdetailData1#2: Nom=S1",
          "SubdetailData1#3: Nom=S2", "DetailData1#4: Nom=D2", "MasterData1#5: Nom=M2", "MasterData1#6: Nom=M3",
          "DetailData1#7: Nom=D3", "Pied#8: "}},   // past the last record
        {{master, detail},
         {"MasterData1#0: Nom=M1", "DetailData1#1: Nom=D1", "DetailData1#4: Nom=D2", "MasterData1#5: Nom=M2",
          "MasterData1#6: Nom=M3", "DetailData1#7: Nom=D3"}},
        // Without detail bands the masters still print, and only they.
        {{master}, {"MasterData1#0: Nom=M1", "MasterData1#5: Nom=M2", "MasterData1#6: Nom=M3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bands.size());
        QTreeWidget tree;
        // The tree is declared before the builder that reads it, so it is destroyed after it.
        FillThreeLevels(tree);
        TRapport rapport("Arbre", RapportTemplate(c.bands), &tree);
        EXPECT_EQ(WalkOf(rapport), c.walk);
        // Prepared again (preview refresh, reprint): the same walk.
        EXPECT_EQ(WalkOf(rapport), c.walk);
    }
}

TEST(Rapport, ValuesFallBackToRelativesAndVariablesComeFirst)
{
    // [Classe] set on one item of each branch.
    QTreeWidget tree;
    // M1 holds the value on the master, the second branch on the detail and the third on the
    // sub-detail, so that it has to be found both upwards and downwards.
    QTreeWidgetItem *m1 = RapportItem(tree, nullptr, "M1", {"Classe=1A", "MYNOM=majuscules", "MyNom=jamais"});
    RapportItem(tree, RapportItem(tree, m1, "D1"), "S1");
    QTreeWidgetItem *m2 = RapportItem(tree, nullptr, "M2");
    RapportItem(tree, RapportItem(tree, m2, "D2", {"Classe=2B"}), "S2");
    QTreeWidgetItem *m3 = RapportItem(tree, nullptr, "M3");
    RapportItem(tree, RapportItem(tree, m3, "D3"), "S3", {"Classe=3C"});
    // Nothing in this branch has a class, so the value comes out empty.
    RapportItem(tree, nullptr, "M4");
    const QString memo = RapportMemo("[Nom] [Classe]");
    const QByteArray json = RapportTemplate(
        {RapportBand("masterData", "M", kMasterDs, {memo, RapportMemo("[MYNOM][MyNom][NomRapport]", 200, 150)}),
         RapportBand("detailData", "D", kDetailDs, {memo}), RapportBand("subDetailData", "S", kSubDs, {memo}),
         RapportBand("summary", "Fin", "", {RapportMemo("[Classe]")})});
    TRapport rapport("Classes", json, &tree);

    // M2 takes 2B from its child and S2 takes it from its parent; M3 takes 3C from two levels
    // below. "Fin" is outside the records and gets a single blank, where M4 gets an empty text.
    const QStringList fromTree = {"M1=1A", "D1=1A", "S1=1A", "M2=2B", "D2=2B", "S2=2B",
                                  "M3=3C", "D3=3C", "S3=3C", "M4=", "Fin= "};
    // The cases run in this order on one builder: the third undoes the variable set by the second,
    // and the tree's values must come back.
    const struct { const char *name; const char *value; QStringList classes; } cases[] = {
        {nullptr, nullptr, fromTree},
        {"Classe", "VAR", {"M1=VAR", "D1=VAR", "S1=VAR", "M2=VAR", "D2=VAR", "S2=VAR", "M3=VAR", "D3=VAR", "S3=VAR",
                           "M4=VAR", "Fin=VAR"}},
        {"Classe", "", fromTree},   // emptied: the data shows again
    };
    for (const auto &c : cases) {
        // The first case sets no variable at all.
        if (c.name)
            rapport.SetVariable(c.name, c.value);
        WalkOf(rapport);
        QStringList classes;
        // The summary does not ask for "Nom", so its band name labels the line instead.
        for (const TReportWalkStep &step : rapport.Walk().Steps())
            classes << (step.band == "Fin" ? QStringLiteral("Fin") : step.Value("Nom")) + "=" + step.Value("Classe");
        EXPECT_EQ(classes, c.classes) << (c.value ? c.value : "-");
    }
    // "My" names are the engine's; "MY" is a name like any other.
    const TReportWalkStep first = rapport.Walk().Steps().first();
    EXPECT_EQ(first.Value("MYNOM"), "majuscules");
    EXPECT_FALSE(first.Asked("MyNom"));
    EXPECT_EQ(first.Value("NomRapport"), "Classes");
    // "MyNom" prints nothing between the two other values, even though the item has a field of
    // that name.
    EXPECT_TRUE(rapport.Report().Pages().at(0).Texts().contains("majusculesClasses"));
}

TEST(Rapport, ListViewImportPrintsColumnsAndBreaksPagesOnBackQuotes)
{
    QTreeWidget view;
    view.setColumnCount(4);
    view.setHeaderLabels({"Nom", "Math", "Fr", "Hist"});
    // Widths of 60, 70, 80 and 90, different for each column so that a mix-up would show in the
    // printed COLWIDTH.
    for (int i = 0; i < 4; ++i)
        view.setColumnWidth(i, 60 + 10 * i);
    const QList<QStringList> rows = {
        {"Alice", "12,5", "", "14"},   // an empty cell keeps its column
        {"`Total", "30", "28", "27"},  // back-quote: the next row on a new page
        {"Chloé", "9"},                // fewer cells: the missing ones are left out
        {"Denis", "7", "8", "9"},
    };
    for (const QStringList &row : rows)
        view.addTopLevelItem(new QTreeWidgetItem(row));

    QTreeWidget tree;
    // An item from before the import. Four rows are expected afterwards, so the import replaces
    // the tree's content and does not add to it.
    RapportItem(tree, nullptr, "ancien");
    const QString column = RapportMemo("[COL];[COLWIDTH]", 60, 40);
    const QByteArray json = RapportTemplate(
        {RapportBand("pageHeader", "Titre", "", {RapportMemo("[COLREFTITLE]/[COLREFWIDTH]", 0, 60), RapportMemo("[COLTITLE]", 60, 40)}),
         RapportBand("column", "CrossData1", "ColumnDataSet", {}, R"("left": 60, "width": 40)"),
         RapportBand("masterData", "MasterData1", kMasterDs,
                     {RapportMemo("[COLREF]", 0, 60), column, RapportMemo("[Nom][COL2]", 100, 50)})});
    TRapport rapport("Notes", json, &tree);
    rapport.SetColumnsFromListView(&view);

    ASSERT_TRUE(rapport.ColumnsMode());
    // The reference column, number 0, is counted as well.
    ASSERT_EQ(rapport.ColumnCount(), 4);
    EXPECT_EQ(rapport.ColumnWidth(3), 90);
    EXPECT_EQ(rapport.ColumnTitle(2), "Fr");
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    // An empty cell is stored as "COL2=" while a cell the row does not have gets no entry at all;
    // the two print the same blank but differ in the record.
    EXPECT_EQ(ReportItemFields(tree.topLevelItem(0)), (QStringList{"COL0=Alice", "COL1=12,5", "COL2=", "COL3=14"}));
    EXPECT_EQ(ReportItemFields(tree.topLevelItem(2)), (QStringList{"COL0=Chloé", "COL1=9"}));

    WalkOf(rapport);
    QStringList cells;
    for (const TReportWalkStep &step : rapport.Walk().StepsOf("MasterData1")) {
        QStringList row{step.Value("COLREF")};
        // "COL" is asked once for each cross column, so one row's step holds it several times. The
        // loop collects them all in order, where a single Value call gives one text.
        for (const auto &value : step.values)
            if (value.first == "COL")
                row << value.second;
        // Field names and stored entry names are not answered in this mode.
        EXPECT_TRUE(step.Asked("Nom") && step.Value("Nom").isEmpty() && step.Value("COL2").isEmpty());
        cells << row.join("|");
    }
    // Chloé's two missing cells still take their places as empty texts, and the back-quote of
    // "`Total" is gone.
    EXPECT_EQ(cells, (QStringList{"Alice|12,5||14", "Total|30|28|27", "Chloé|9||", "Denis|7|8|9"}));
    const QList<QStringList> pages = RapportPageTexts(rapport.Report());
    ASSERT_EQ(pages.size(), 2);
    // The empty cell prints as ";80": its memo is still drawn, with the width alone.
    EXPECT_EQ(pages[0], (QStringList{"Nom/60", "Math", "Fr", "Hist", "Alice", "12,5;70", ";80", "14;90", "Total",
                                     "30;70", "28;80", "27;90"}));
    // The page header prints again on the second page, so the first four texts are skipped.
    EXPECT_EQ(pages[1].mid(4, 2), (QStringList{"Chloé", "9;70"}));
    // The column's width follows the imported one, the control's pixels at
    // 96 dpi (90 px: 23.8125 mm, 85.725 units), less the memo's padding;
    // COLWIDTH prints the control's own width.
    EXPECT_NEAR(rapport.Report().Pages()[0].FindText("14;90")->rect.width(), 81.725, 1e-9);
}

TEST(Rapport, ImportsAsManyColumnsAsTheControlHas)
{
    QTreeWidget view;
    QStringList headers, cells;
    for (int i = 0; i < 60; ++i) {
        headers << QStringLiteral("T%1").arg(i);
        cells << QStringLiteral("c%1").arg(i);
    }
    // Setting sixty labels also gives the control sixty columns.
    view.setHeaderLabels(headers);
    view.setColumnWidth(55, 33);
    view.addTopLevelItem(new QTreeWidgetItem(cells));
    QTreeWidget tree;
    // No band is needed here: the import is checked through the builder and the tree, and nothing
    // is prepared.
    TRapport rapport("Large", RapportTemplate({}), &tree);
    rapport.SetColumnsFromListView(&view);
    EXPECT_EQ(rapport.ColumnCount(), 60);
    EXPECT_EQ(rapport.ColumnWidth(55), 33);
    EXPECT_EQ(rapport.ColumnTitle(59), "T59");
    EXPECT_EQ(ReportItemFields(tree.topLevelItem(0)).last(), "COL59=c59");
}

TEST(Rapport, ImportedColumnsPrintAtTheControlsWidths)
{
    // The controls' widths are pixels at 96 dpi: 96 px is an inch, 25.4 mm,
    // 91.44 units; 48 px half of it. COLWIDTH prints the pixels.
    QTreeWidget control;
    control.setHeaderLabels({"Nom", "Math", "Fr"});
    control.setColumnWidth(0, 60);
    control.setColumnWidth(1, 96);
    control.setColumnWidth(2, 48);
    control.addTopLevelItem(new QTreeWidgetItem(QStringList{"Alice", "a", "b"}));
    // The template's own column width is 40, which none of the controls' widths matches, so a
    // column printed at the template's width would fail the checks below.
    const QByteArray json = RapportTemplate(
        {RapportBand("column", "CrossData1", "ColumnDataSet", {}, R"("left": 60, "width": 40)"),
         RapportBand("masterData", "MasterData1", kMasterDs,
                     {RapportMemo("[COLREF]", 0, 60), RapportMemo("[COL];[COLWIDTH]", 60, 40)})});
    // Both builders with both imports: the four combinations have to give the same geometry.
    const struct { bool liste; bool grid; } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.liste ? "liste" : "rapport") + (c.grid ? " grille" : " liste"));
        QTreeWidget tree;
        std::unique_ptr<TRapportBase> rapport;
        if (c.liste)
            rapport = std::make_unique<TRapportListe>("Largeurs", json, &tree);
        else
            rapport = std::make_unique<TRapport>("Largeurs", json, &tree);
        if (c.grid)
            rapport->SetColumnsFromTreeGrid(&control, 0);
        else
            rapport->SetColumnsFromListView(&control);
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        const TReportPage &page = rapport->Report().Pages()[0];
        // The cell is found by its text and its pixel width, which do not depend on the printed
        // width being checked.
        const TPageItem *math = page.FindText("a;96");
        const TPageItem *fr = page.FindText("b;48");
        ASSERT_TRUE(math && fr) << page.Texts().join('|').toStdString();
        // The margin 10, the reference column 60, the memo's padding 2.
        EXPECT_NEAR(math->rect.left(), 72, 1e-9);
        // The padding is taken off both sides, 2 each, hence the 4.
        EXPECT_NEAR(math->rect.width(), 91.44 - 4, 1e-9);
        // The next column starts a whole 91.44 after the first, not at the end of its narrower
        // text.
        EXPECT_NEAR(fr->rect.left(), 72 + 91.44, 1e-9);
        EXPECT_NEAR(fr->rect.width(), 45.72 - 4, 1e-9);
    }
}

TEST(Rapport, TreeGridImportOmitsAColumnAndCanKeepTickedRowsOnly)
{
    QTreeWidget grid;
    grid.setColumnCount(4);
    grid.setHeaderLabels({"Élève", "Note", "Remarque", "Montant"});
    auto *alice = new QTreeWidgetItem(QStringList{"Alice", "15", "", "12,00"});
    auto *bruno = new QTreeWidgetItem(QStringList{"Bruno", "8", "bien", "3,00"});
    auto *chloe = new QTreeWidgetItem(QStringList{"Chloé", "11", "", ""});
    // Bruno is the unticked one and sits under a ticked parent, so the test shows whether a row is
    // kept for its own tick or for its parent's.
    alice->setCheckState(0, Qt::Checked);
    bruno->setCheckState(0, Qt::Unchecked);
    chloe->setCheckState(0, Qt::Checked);
    grid.addTopLevelItem(alice);
    alice->addChild(bruno);
    grid.addTopLevelItem(chloe);

    const QByteArray json = RapportTemplate(
        {RapportBand("column", "CrossData1", "ColumnDataSet", {}, R"("left": 60, "width": 40)"),
         RapportBand("masterData", "MasterData1", kMasterDs, {RapportMemo("[COLREF]", 0, 60), RapportMemo("[COL]", 60, 40)})});
    // The grid import turns an empty cell into a space, where the list view import above leaves it
    // empty. In the ticked case Bruno goes although Alice, his parent, stays.
    const struct { bool ticked; QStringList rows; } cases[] = {
        // Every row of the grid, children too; an empty cell is a blank.
        {false, {"Alice|15| ", "Bruno|8|bien", "Chloé|11| "}},
        {true, {"Alice|15| ", "Chloé|11| "}},
    };
    for (const auto &c : cases) {
        QTreeWidget tree;
        TRapport rapport("Grille", json, &tree);
        if (c.ticked)
            rapport.SetColumnsFromTreeGridChecked(&grid, 3);
        else
            rapport.SetColumnsFromTreeGrid(&grid, 3);
        // Four columns less the omitted one, number 3.
        EXPECT_EQ(rapport.ColumnCount(), 3);
        WalkOf(rapport);
        QStringList rows;
        for (const TReportWalkStep &step : rapport.Walk().StepsOf("MasterData1")) {
            QStringList row{step.Value("COLREF")};
            for (const auto &value : step.values)
                if (value.first == "COL")
                    row << value.second;
            rows << row.join("|");
        }
        EXPECT_EQ(rows, c.rows) << c.ticked;
        // The omitted column is kept in the record but never printed.
        EXPECT_TRUE(ReportItemFields(tree.topLevelItem(0)).contains("COL3=12,00"));
        EXPECT_FALSE(rapport.Report().Pages()[0].Texts().contains("12,00"));
    }
}

TEST(Rapport, NumberedBuildersShareOneDocument)
{
    const QByteArray json = RapportTemplate(
        {RapportBand("masterData", "MasterData1", kMasterDs, {RapportMemo("[Nom]")}),
         RapportBand("detailData", "DetailData1", kDetailDs, {RapportMemo("- [Nom]")})});
    QTreeWidget first, second;
    RapportItem(first, RapportItem(first, nullptr, "A"), "a1");
    RapportItem(second, nullptr, "B");
    // Both builders get the same template; the number is what gives each its own dataset names, so
    // that the two can stand in one document.
    std::unique_ptr<TRapport> one = TRapport::CreateNumbered("Un", json, &first, 1);
    std::unique_ptr<TRapport> two = TRapport::CreateNumbered("Deux", json, &second, 2);
    EXPECT_NE(one->Report().FindDataset("MasterDataSet1"), nullptr);
    // The plain name is gone from the builder, so a lookup must use the numbered one.
    EXPECT_EQ(one->Report().FindDataset("MasterDataSet"), nullptr);
    EXPECT_EQ(two->Report().Template().FindBand("MasterData1")->dataset, "MasterDataSet2");
    EXPECT_EQ(two->Report().Template().FindBand("DetailData1")->dataset, "DetailDataSet2");

    TCompositeReport document;
    // The document is given pointers to reports that the two builders own; it is declared after
    // them and therefore destroyed before them.
    document.Add(&one->Report());
    document.Add(&two->Report());
    ASSERT_TRUE(document.Prepare()) << document.ErrorText().toStdString();
    // Each report starts on a page of its own: "B" would have had room under "- a1".
    EXPECT_EQ(RapportPageTexts(document), (QList<QStringList>{{"A", "- a1"}, {"B"}}));

    // Declared before the writer, so the writer is gone before the directory is removed.
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("deux.pdf"));
    ASSERT_TRUE(document.PrintTo(pdf));
    // Printing the whole marks each of its parts as printed.
    EXPECT_TRUE(one->Report().Printed());
    EXPECT_TRUE(two->Report().Printed());
}

TEST(Rapport, CopyTreeKeepsThreeLevelsWithTheirFields)
{
    QTreeWidget source;
    QTreeWidgetItem *a = RapportItem(source, nullptr, "A", {"Classe=1A"});
    QTreeWidgetItem *a1 = RapportItem(source, a, "a1");
    RapportItem(source, RapportItem(source, a1, "a11"), "a111");   // fourth level: dropped
    RapportItem(source, nullptr, "B");
    QTreeWidget tree;
    // Replaced by the copy: the expected shape does not contain it.
    RapportItem(tree, nullptr, "ancien");
    TRapport rapport("Copie", RapportTemplate({}), &tree);
    // Writes one line for each item, with a dot for each level of depth, so that structure, texts
    // and fields are compared in one go.
    auto shape = [](const QTreeWidget &t) {
        QStringList lines;
        for (QTreeWidgetItem *item : ReportItemsPreOrder(&t))
            lines << QString(ReportItemLevel(item), '.') + item->text(0) + " " + ReportItemFields(item).join(",");
        return lines;
    };
    const QStringList expected = {"A Nom=A,Classe=1A", ".a1 Nom=a1", "..a11 Nom=a11", "B Nom=B"};
    rapport.CopyTree(&source);
    EXPECT_EQ(shape(tree), expected);
    // Source and target are the same tree here; a copy that emptied its target first would lose
    // everything.
    rapport.CopyTree(&tree);   // from itself: unchanged
    EXPECT_EQ(shape(tree), expected);
}

TEST(Rapport2, PruningInvalidatesTheNodesOfDeletedItems)
{
    const QByteArray json = RapportTemplate(
        {RapportBand("masterData", "M", kMasterDs, {RapportMemo("[Nom]")}),
         RapportBand("detailData", "D", kDetailDs, {RapportMemo("[Nom]")}),
         RapportBand("subDetailData", "S", kSubDs, {RapportMemo("[Nom]")})});
    // M1 (D1 (S1), D2), M2 (D3), M3
    const struct { int prune; QStringList walk; QStringList valid; } cases[] = {
        {-2, {"M#0: Nom=M1", "D#1: Nom=D1", "S#2: Nom=S1", "D#3: Nom=D2", "M#4: Nom=M2", "D#5: Nom=D3", "M#6: Nom=M3"},
         {"M1", "D1", "S1", "D2", "M2", "D3", "M3"}},
        // Details without children, then masters left without any.
        {-1, {"M#0: Nom=M1", "D#1: Nom=D1", "S#2: Nom=S1"}, {"M1", "D1", "S1"}},
        {0, {"M#0: Nom=M1", "D#1: Nom=D1", "S#2: Nom=S1", "D#3: Nom=D2", "M#4: Nom=M2", "D#5: Nom=D3"},
         {"M1", "D1", "S1", "D2", "M2", "D3"}},
        {1, {"M#0: Nom=M1", "D#1: Nom=D1", "S#2: Nom=S1", "M#3: Nom=M2", "M#4: Nom=M3"},
         {"M1", "D1", "S1", "M2", "M3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prune);
        TRapport2 rapport("Élagage", json);
        // Keeps the pointers of all the nodes, since they are asked about after some of their
        // items have been deleted.
        QList<TRapportNode *> nodes;
        auto add = [&](TRapportNode *parent, const QString &text) {
            TRapportNode *node = rapport.AddNode(parent, text);
            EXPECT_TRUE(node->SetVariable("Nom", text));
            nodes << node;
            return node;
        };
        TRapportNode *m1 = add(nullptr, "M1");
        // The inner call returns the detail node, which becomes the parent of the outer one.
        add(add(m1, "D1"), "S1");
        add(m1, "D2");
        add(add(nullptr, "M2"), "D3");
        add(nullptr, "M3");
        if (c.prune == -1)
            rapport.RemoveEmptyNodes();
        else if (c.prune >= 0)
            rapport.RemoveEmptyNodesOfLevel(c.prune);
        EXPECT_EQ(WalkOf(rapport), c.walk);
        QStringList valid;
        for (TRapportNode *node : nodes) {
            // A pruned node's pointer can still be used: the object remains, and IsValid tells
            // that its item is gone. Value is asked of the valid ones alone.
            if (node->IsValid())
                valid << node->Value("Nom");
            else   // a pruned node does nothing, and says so
                EXPECT_FALSE(node->SetVariable("Nom", "x"));
        }
        EXPECT_EQ(valid, c.valid);
        // Seven in every case: pruning deletes items from the tree but keeps their nodes in the
        // count.
        EXPECT_EQ(rapport.NodeCount(), 7);
    }
}

TEST(Rapport2, DeleteNodeTakesOnlyItsOwnNodes)
{
    const QByteArray json = RapportTemplate({RapportBand("masterData", "M", kMasterDs, {RapportMemo("[Nom]")})});
    TRapport2 rapport("Un", json);
    TRapport2 other("Autre", json);
    TRapportNode *a = rapport.AddNode(nullptr, "A");
    TRapportNode *child = rapport.AddNode(a, "a1");
    TRapportNode *b = rapport.AddNode(nullptr, "B");
    TRapportNode *foreign = other.AddNode(nullptr, "X");
    a->SetVariable("Nom", "A");
    b->SetVariable("Nom", "B");

    // A node of another builder is refused and left as it was, which the IsValid check below
    // confirms.
    EXPECT_FALSE(rapport.DeleteNode(foreign));
    EXPECT_EQ(other.AddNode(a, "mélange"), nullptr);    // a parent of another builder
    EXPECT_TRUE(foreign->IsValid());
    // The pointer a is not used after this call.
    EXPECT_TRUE(rapport.DeleteNode(a));
    EXPECT_FALSE(child->IsValid());                    // went with its parent
    // An invalid node cannot be a parent, so no item is added.
    EXPECT_EQ(rapport.AddNode(child, "orphelin"), nullptr);
    // Three nodes were added and one was deleted. The child is still counted although it is no
    // longer valid.
    EXPECT_EQ(rapport.NodeCount(), 2);
    EXPECT_EQ(WalkOf(rapport), (QStringList{"M#0: Nom=B"}));
    EXPECT_FALSE(rapport.IsEmpty());
    EXPECT_TRUE(rapport.DeleteNode(b));
    // Emptiness follows the tree and not the count, which still included the invalid child a
    // moment ago.
    EXPECT_TRUE(rapport.IsEmpty());
}

TEST(Rapport, PicturesRichTextsPhotosAndCharts)
{
    QTreeWidget tree;
    // In pre-order M1 is 0, D1 is 1, D2 is 2, M2 is 3 and D3 is 4; the choice of chart and photo
    // below depends on these positions.
    QTreeWidgetItem *m1 = RapportItem(tree, nullptr, "M1");
    RapportItem(tree, m1, "D1");
    RapportItem(tree, m1, "D2");
    QTreeWidgetItem *m2 = RapportItem(tree, nullptr, "M2");
    RapportItem(tree, m2, "D3");
    const QByteArray json = RapportTemplate(
        {RapportBand("masterData", "M", kMasterDs, {RapportMemo("[Nom]"), RapportPicture("MyLogo", 200), RapportPicture("Chart1"),
                                                    RapportRich("MyRTF1")}),
         RapportBand("detailData", "D", kDetailDs, {RapportMemo("[Nom]"), RapportPicture("PhotoMyPic")})});
    TRapport rapport("Images", json, &tree);
    rapport.SetPicture(RapportImage(Qt::red));
    rapport.SetPicture(QImage());                     // ignored: the logo stays
    rapport.AddRtfStream("premier");
    // Streams are numbered from 0, so MyRTF1 shows this second one, with its field filled in from
    // the current record.
    rapport.AddRtfStream("Texte de [Nom]");
    // AddChart returns the picture's place in its list, counting from 0, or -1 when it refuses the
    // list number, as it does for 13.
    EXPECT_EQ(rapport.AddChart(1, RapportImage(Qt::green)), 0);
    EXPECT_EQ(rapport.AddChart(1, RapportImage(Qt::blue)), 1);
    EXPECT_EQ(rapport.AddChart(13, RapportImage(Qt::blue)), -1);
    rapport.AddPhoto(RapportImage(Qt::cyan));        // D1
    // A null photo is not ignored as a null logo is: it holds D2's place, and without it D3 would
    // get the wrong photo.
    rapport.AddPhoto(QImage());                      // D2: none
    // A detail's photo is its position less the masters opened so far: D1 is 1 - 1 = 0, D2 is 2 -
    // 1 = 1, D3 is 4 - 2 = 2.
    rapport.AddPhoto(RapportImage(Qt::magenta));     // D3 (position 4, its master second)
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    const QRgb red = QColor(Qt::red).rgb();
    // Once for each master, both still red.
    EXPECT_EQ(RapportPictures(rapport.Report(), "MyLogo"), (QList<QRgb>{red, red}));
    // Chart list 1 has pictures 0 and 1: M2 prints at position 3, past it.
    EXPECT_EQ(RapportPictures(rapport.Report(), "Chart1"), (QList<QRgb>{QColor(Qt::green).rgb()}));
    EXPECT_EQ(RapportPictures(rapport.Report(), "PhotoMyPic"),
              (QList<QRgb>{QColor(Qt::cyan).rgb(), QColor(Qt::magenta).rgb()}));
    EXPECT_TRUE(rapport.Report().Pages()[0].Texts().contains("Texte de M1"));
}

TEST(Rapport, BadPictureAndRichTextNumbersStopThePreparation)
{
    // A rich text name without a usable number fails by itself, and so does a number past the
    // streams: with one stream only 0 exists. For "MyPic", M1 at position 0 finds photo 0, then M2
    // at position 1 asks for a second one that was not added.
    const struct { QString view; int photos; const char *message; } cases[] = {
        {RapportRich("MyRTFx"), 0, "Il n'y a pas de numéro attribué au memo MyRTF"},
        {RapportRich("MyRTF"), 0, "Il n'y a pas de numéro attribué au memo MyRTF"},
        {RapportRich("MyRTF2"), 0, "Le memo « MyRTF2 » du rapport « Erreurs » demande le texte enrichi n° 2, mais le rapport n'en a que 1."},
        {RapportPicture("MyPic"), 1, "La vue « MyPic » du rapport « Erreurs » demande la photo n° 1, mais le rapport n'en a que 1."},
    };
    for (const auto &c : cases) {
        QTreeWidget tree;
        RapportItem(tree, nullptr, "M1");
        RapportItem(tree, nullptr, "M2");
        TRapport rapport("Erreurs", RapportTemplate({RapportBand("masterData", "M", kMasterDs, {RapportMemo("[Nom]"), c.view})}),
                         &tree);
        rapport.AddRtfStream("seul");
        for (int i = 0; i < c.photos; ++i)
            rapport.AddPhoto(RapportImage(Qt::red));
        EXPECT_FALSE(rapport.Report().Prepare()) << c.message;
        EXPECT_EQ(rapport.Report().ErrorText(), QString::fromUtf8(c.message));
        // No page is left over, even in the photo case, where the first record had what it needed.
        EXPECT_TRUE(rapport.Report().Pages().empty());
    }
}

TEST(Rapport, JobTitlePrintedFlagAndSorting)
{
    QTemporaryDir dir;
    const struct { const char *name; const char *job; } cases[] = {
        {"Liste de classe", "Liste de classe"},
        {"", "Document Quio"},
    };
    for (const auto &c : cases) {
        QTreeWidget tree;
        // Added out of order on both levels, b before a and z before y, so that a sort of the top
        // level alone would not be enough.
        RapportItem(tree, nullptr, "b");
        RapportItem(tree, RapportItem(tree, nullptr, "a"), "z");
        // Item 1 is "a" as long as the tree is unsorted, so this has to come before SortTree.
        RapportItem(tree, tree.topLevelItem(1), "y");
        TRapport rapport(c.name, RapportTemplate({RapportBand("masterData", "M", kMasterDs, {RapportMemo("[Nom]")}),
                                                  RapportBand("detailData", "D", kDetailDs, {RapportMemo("[Nom]")})}),
                         &tree);
        EXPECT_TRUE(rapport.SortTree());
        // Children move with their parent: a keeps y and z, and b comes last at position 3.
        EXPECT_EQ(WalkOf(rapport), (QStringList{"M#0: Nom=a", "D#1: Nom=y", "D#2: Nom=z", "M#3: Nom=b"}));
        // A report without a name still gets a job title, the fixed text of the second case.
        EXPECT_EQ(rapport.Report().JobTitle(), QString::fromUtf8(c.job));
        EXPECT_FALSE(rapport.Report().Printed());
        ASSERT_TRUE(rapport.Report().ExportPdf(dir.filePath("liste.pdf")));
        EXPECT_FALSE(rapport.Report().Printed());     // a file is not a print
        QPdfWriter pdf(dir.filePath("imprime.pdf"));
        // This also writes a PDF, but through PrintTo; the flag depends on the call used and not
        // on the kind of output.
        ASSERT_TRUE(rapport.Report().PrintTo(pdf));
        EXPECT_TRUE(rapport.Report().Printed());
    }
}
