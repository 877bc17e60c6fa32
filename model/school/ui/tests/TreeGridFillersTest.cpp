/*
 * Checks the tree and combo fillers and two grid helpers against a small school database. The
 * fixture first writes its extra rows; each tree test then loads a TEcole, fills the widget and
 * compares the nodes with lists worked out again from the school's own classes and pupils. The two
 * drawing tests need no database and probe single pixels or header positions from tables of cases.
 */
#include "model/school/Classe_Implantation.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Walks the tree depth first, so a parent comes before its children, and takes in the nodes of
// collapsed branches too.
QList<QTreeWidgetItem *> Nodes(QTreeWidget &t)
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(&t); *it; ++it)
        nodes << *it;
    return nodes;
}

bool HasCheckBox(const QTreeWidgetItem *n)
{
    // Tests the raw role because checkState() answers Unchecked for a node without a box as well,
    // which would hide the difference.
    return n->data(0, Qt::CheckStateRole).isValid();
}

// The fixture's school, with a pupil on a free date, a class of the
// secondary site whose pupils all left, and a third site whose only class
// has nobody left in it.
class GridFillers : public YearDb
{
protected:
    GridFillers()
    {
        GlobalParams.ANNEE = kYear;
        // Keeps the first pupil who has not left; 0 means none chosen yet, so later pupils do not
        // replace it.
        for (int id : school.studentIds)
            if (!dateLibre && !school.leftIds.contains(id))
                dateLibre = id;
        Exec(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = '2025-02-03 00:00:00' WHERE ELEVE_ID = %1")
                 .arg(dateLibre));

        TImplantations sites;
        auto *site = new TImplantation;
        site->CODE_IMPLANTATION = QStringLiteral("ANNEXE");
        site->LIBELLE_COURT = QStringLiteral("Annexe");
        sites.Add(site);
        sites.Save();
        AddClassCode(QStringLiteral("9X"), QStringLiteral("9X"), 4, 6);
        for (const char *where : {"ANNEXE", "CENTRE"}) {
            Etude e;
            e.classe = e.grille = QStringLiteral("9X");
            e.site = QLatin1String(where);
            // The leaving date on its one pupil is what empties 9X in both sites. In CENTRE only
            // the class node has to vanish, in ANNEXE the site node as well.
            e.sortie = Day(2025, 1, 15);
            AddStudy(AddPupil(QStringLiteral("Parti"), QLatin1String(where)), e);
        }
    }

    int dateLibre = 0;
    // Declared before the tree, so that the tree is destroyed first, while the objects its nodes
    // lead to still exist.
    std::unique_ptr<TEcole> ecole;
    QTreeWidget grille;
};

TEST_F(GridFillers, SitesClassesAndPupilsWithTheCheckBoxesAskedFor)
{
    ecole = Load();
    ASSERT_TRUE(ecole->IsMultiImplantation());
    struct Case
    {
        bool classes, sites, eleves;
    };
    // Besides all off and all on, each flag is set alone, which shows that it acts on its own
    // level and on no other.
    const Case cases[] = {{false, false, false},
                          {true, true, true},
                          {true, false, false},
                          {false, true, false},
                          {false, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.classes << c.sites << c.eleves);
        // A leftover root, added before each fill, must be gone afterwards: the filler has to
        // clear the tree, which is reused from case to case.
        grille.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("reste")}));
        FillDCTreeGridSitesClasses(ecole.get(), &grille, c.classes, c.sites, c.eleves);

        QStringList racines;
        for (int i = 0; i < grille.topLevelItemCount(); ++i)
            racines << grille.topLevelItem(i)->text(0);
        EXPECT_EQ(racines, QStringList({QStringLiteral("Centre"), QStringLiteral("Les Tilleuls")}))
            << "the site whose only class has nobody left is removed";

        QSet<int> eleves;
        for (QTreeWidgetItem *n : Nodes(grille)) {
            // True for a box that is present and unticked. A missing box gives an invalid value,
            // which is not equal to Unchecked, so this checks the starting state while HasCheckBox
            // checks presence.
            const bool coche = n->data(0, Qt::CheckStateRole) == Qt::Unchecked;
            if (TImplantation *site = NodeImplantation(n)) {
                EXPECT_EQ(n->parent(), nullptr);
                EXPECT_TRUE(n->font(0).bold());
                EXPECT_EQ(n->text(0), site->LIBELLE_COURT);
                EXPECT_EQ(HasCheckBox(n), c.sites);
                EXPECT_EQ(coche, c.sites);
                // Compared as lists, so the class nodes must also follow the school's own order.
                QStringList attendues;
                for (int i = 0; i < ecole->NbClasses(); ++i) {
                    const TClasse *classe = ecole->GetClasse(i);
                    if (classe->CodeImplantation == site->CODE_IMPLANTATION && !classe->TousSortis())
                        attendues << classe->GetLibelle();
                }
                QStringList classes;
                for (int i = 0; i < n->childCount(); ++i)
                    classes << n->child(i)->text(0);
                EXPECT_EQ(classes, attendues);
            } else if (TClasse *classe = NodeClasse(n)) {
                EXPECT_FALSE(classe->TousSortis());
                EXPECT_NE(classe->ClasseCode, QStringLiteral("9X"));
                EXPECT_EQ(NodeImplantation(n->parent())->CODE_IMPLANTATION, classe->CodeImplantation);
                EXPECT_EQ(HasCheckBox(n), c.classes);
                EXPECT_EQ(coche, c.classes);
            } else {
                TEleve *e = NodeEleve(n);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(n->text(0), e->GetNomPrenom());
                EXPECT_EQ(NodeClasse(n->parent()), e->Classe);
                EXPECT_EQ(HasCheckBox(n), c.eleves);
                EXPECT_EQ(coche, c.eleves);
                eleves.insert(e->ELEVE_ID);
            }
        }
        QSet<int> attendus;
        for (int i = 0; i < ecole->NbClasses(); ++i)
            for (int s = 0; s < ecole->GetClasse(i)->NbEleves(); ++s) {
                const TEleve *e = ecole->GetClasse(i)->GetEleve(s);
                if (!e->FlgSortie && e->ELEVE_ID != dateLibre)
                    attendus.insert(e->ELEVE_ID);
            }
        EXPECT_EQ(eleves, attendus) << "neither the pupils who left nor the one on a free date";
    }
}

TEST_F(GridFillers, OneSiteGivesTheClassesAsRoots)
{
    // With CENTRE as its only site the school is not multi-site, so no level of site nodes is
    // built.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QStringLiteral("CENTRE"), false, TDateTime(),
                                     QStringList{QStringLiteral("CENTRE")}, false);
    ASSERT_FALSE(ecole->IsMultiImplantation());
    // The sites flag is on all the same, and must not bring site nodes back.
    FillDCTreeGridSitesClasses(ecole.get(), &grille, true, true, true);
    // Without this check an empty tree would pass, as the loop would have nothing to test.
    ASSERT_GT(grille.topLevelItemCount(), 0);
    for (int i = 0; i < grille.topLevelItemCount(); ++i) {
        QTreeWidgetItem *racine = grille.topLevelItem(i);
        ASSERT_NE(NodeClasse(racine), nullptr);
        EXPECT_FALSE(racine->font(0).bold());
        EXPECT_GT(racine->childCount(), 0);
        EXPECT_NE(NodeClasse(racine)->ClasseCode, QStringLiteral("9X"));
    }
}

TEST_F(GridFillers, CheckingAllTouchesOnlyTheNodesWithACheckBox)
{
    ecole = Load();
    FillDCTreeGridSitesClasses(ecole.get(), &grille, true, false, true);
    // The boxes start unticked, so the three rounds tick, untick and tick again.
    for (bool coche : {true, false, true}) {
        CocheTousNoeuds(coche, &grille);
        for (QTreeWidgetItem *n : Nodes(grille)) {
            if (IsNodeImplantation(n)) {
                // Setting a check state on a node without one would create a box there, so the
                // absence is tested after each round.
                EXPECT_FALSE(HasCheckBox(n));
                continue;
            }
            EXPECT_EQ(n->checkState(0), coche ? Qt::Checked : Qt::Unchecked);
        }
    }
}

TEST_F(GridFillers, TheSitesCombo)
{
    ecole = Load();
    QComboBox combo;
    // Two old entries with the second one selected: the filler must drop both and go back to index
    // 0.
    combo.addItem(QStringLiteral("reste"));
    combo.addItem(QStringLiteral("autre"));
    combo.setCurrentIndex(1);
    FillComboImplantations(ecole.get(), &combo);

    // Entry 0 stands for all sites, which shifts the sites by one: combo index 1 is GetItem(0).
    QStringList attendus{QStringLiteral("Toutes les implantations")};
    for (int i = 0; i < ecole->Implantations->Count(); ++i)
        attendus << ecole->Implantations->GetItem(i)->LIBELLE_COURT;
    QStringList textes;
    for (int i = 0; i < combo.count(); ++i)
        textes << combo.itemText(i);
    EXPECT_EQ(textes, attendus);
    // Unlike the tree, the combo keeps a site in which nobody is left.
    EXPECT_TRUE(attendus.contains(QStringLiteral("Annexe")));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(ComboImplantation(&combo, 0), nullptr);
    for (int i = 1; i < combo.count(); ++i)
        EXPECT_EQ(ComboImplantation(&combo, i), ecole->Implantations->GetItem(i - 1));
    // An index past the end gives null, and so does -1, Qt's index for no selection.
    EXPECT_EQ(ComboImplantation(&combo, combo.count()), nullptr);
    EXPECT_EQ(ComboImplantation(&combo, -1), nullptr);
}

TEST(GridDrawing, ACornerMarkInTheTopRightOfTheCell)
{
    QImage image(60, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Colours the mark does not use, to show that the helper gives the painter back its pen and
    // brush.
    p.setPen(Qt::blue);
    p.setBrush(Qt::green);
    // The cell spans x 10 to 39 and y 20 to 34.
    DrawGridCornerTriangle(p, QRect(10, 20, 30, 15), Qt::red);
    EXPECT_EQ(p.pen().color(), QColor(Qt::blue));
    EXPECT_EQ(p.brush().color(), QColor(Qt::green));
    // Painting has to end before the image is read.
    p.end();
    struct Case
    {
        int x, y;
        bool marque;
    };
    // Inside the cell the red pixels fit (39 - x) + (y - 20) <= 5: 38,23 gives 1 + 3 = 4 and is
    // red, 35,24 gives 4 + 4 = 8 and stays white. 40,20 and 39,19 lie just outside the cell.
    const Case cases[] = {
        {39, 20, true},  {34, 20, true},  {39, 25, true},  {37, 21, true},  {38, 23, true},  {33, 20, false},
        {40, 20, false}, {39, 26, false}, {35, 24, false}, {39, 19, false}, {10, 20, false}, {39, 34, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(image.pixelColor(c.x, c.y), c.marque ? QColor(Qt::red) : QColor(Qt::white));
    }
}

TEST(GridDrawing, TheHeaderColumnUnderThePointer)
{
    QTreeWidget grille;
    grille.setColumnCount(3);
    // A stretched last column would grow to fill the header, and x 160 and 400 would then fall
    // inside it.
    grille.header()->setStretchLastSection(false);
    grille.setColumnWidth(0, 50);
    grille.setColumnWidth(1, 80);
    grille.setColumnWidth(2, 30);
    struct Case
    {
        int x, y, colonne;
    };
    // The columns end at 50, 130 and 160. A border itself gives 0, as does any place outside the
    // columns: 129 gives 1, 130 gives 0, 131 gives 2. Downwards the header stops before y 18,
    // while a y of -2 still counts.
    const Case cases[] = {
        {1, 5, 0},   {49, 5, 0},  {50, 5, 0}, {51, 5, 1}, {129, 5, 1}, {130, 5, 0}, {131, 5, 2}, {159, 5, 2},
        {160, 5, 0}, {400, 5, 0}, {0, 5, 0},  {-3, 5, 0}, {60, 17, 1}, {60, 18, 0}, {60, 40, 0}, {60, -2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(TreeGridHeaderColumnAt(&grille, c.x, c.y), c.colonne);
    }
}

} // namespace
