/*
 * Checks the functions that draw classes, pupils, teachers and groups as trees, and those that
 * search, refresh and filter such trees. The database fixtures first write marked pupils to the
 * year database, then load it into a TEcole; the tests fill a QTreeWidget from that object and
 * compare its nodes with expectations computed from the model or by SQL. Nodes refer to the
 * objects of the loaded school, so rows the school must know are written before the load, and a
 * new load calls for a new fill before nodes are read. The filter tests at the end need no
 * database and build their own small classes.
 */
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/SchoolCollation.h"
#include "model/school/tests/year/TeachingRows.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include <QIcon>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

using Lines = QList<QPair<QString, TMatiere *>>;

// Counts the key releases of the up arrow a tree receives.
class KeyUpCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested before the cast: a KeyRelease event is a QKeyEvent, other events
        // reaching the filter need not be.
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Up)
            ++count;
        // False lets the event go on to the tree, so counting does not change how the tree handles
        // its keys.
        return false;
    }
};

// Lists the nodes depth first, each parent before its children, whether branches are open or
// closed. The result is a snapshot of pointers: it is no longer usable once the tree is cleared or
// refilled.
QList<QTreeWidgetItem *> AllNodes(QTreeWidget &t)
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(&t); *it; ++it)
        nodes << *it;
    return nodes;
}

// A null parent stands for the top level, so callers can treat roots and inner nodes alike. This
// also serves trees without site roots, where a pupil's parent() is null.
QList<QTreeWidgetItem *> Children(QTreeWidget &t, QTreeWidgetItem *parent = nullptr)
{
    QList<QTreeWidgetItem *> nodes;
    const int n = parent ? parent->childCount() : t.topLevelItemCount();
    for (int i = 0; i < n; ++i)
        nodes << (parent ? parent->child(i) : t.topLevelItem(i));
    return nodes;
}

QStringList Texts(const QList<QTreeWidgetItem *> &nodes)
{
    QStringList texts;
    for (const QTreeWidgetItem *n : nodes)
        texts << n->text(0);
    return texts;
}

bool SortedByText(const QList<QTreeWidgetItem *> &nodes)
{
    const QStringList texts = Texts(nodes);
    // The comparison is strict, as std::is_sorted requires, so neighbours with equal texts pass.
    // Empty and one-node lists count as sorted.
    return std::is_sorted(texts.cbegin(), texts.cend(), [](const QString &a, const QString &b) {
        return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
    });
}

// Gives several nodes when a pupil is drawn in more than one place. They come in tree order, which
// the search tests rely on when they take the first or the last one.
QList<QTreeWidgetItem *> PupilNodes(QTreeWidget &t, int id)
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItem *n : AllNodes(t))
        if (NodeEleve(n) && NodeEleve(n)->ELEVE_ID == id)
            nodes << n;
    return nodes;
}

// A set, so a pupil drawn twice counts once here. Tests that care about double nodes compare its
// size with PupilNodeCount.
QSet<int> PupilIds(QTreeWidget &t)
{
    QSet<int> ids;
    for (QTreeWidgetItem *n : AllNodes(t))
        if (const TEleve *e = NodeEleve(n))
            ids.insert(e->ELEVE_ID);
    return ids;
}

int PupilNodeCount(QTreeWidget &t)
{
    const QList<QTreeWidgetItem *> nodes = AllNodes(t);
    return static_cast<int>(std::count_if(nodes.cbegin(), nodes.cend(), IsNodeEleve));
}

// Each node as its path of texts, with its kind and picture, sorted.
QStringList Paths(QTreeWidget &t)
{
    QStringList paths;
    for (QTreeWidgetItem *n : AllNodes(t)) {
        QString path =
            QStringLiteral("%1 [%2 %3]").arg(n->text(0)).arg(int(NodeData(n).Type)).arg(ImageEtat(n));
        // Ancestors are put in front one by one, from the nearest to the root, which gives texts
        // such as "site/class/pupil [kind picture]".
        for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
            path.prepend(p->text(0) + QLatin1Char('/'));
        paths << path;
    }
    // Sorting makes the comparison independent of the order of siblings: two trees are equal here
    // when they hold the same nodes under the same parents with the same kinds and pictures.
    paths.sort();
    return paths;
}

// The same as Paths, in tree order and with the depth.
QStringList Outline(QTreeWidget &t)
{
    QStringList lines;
    for (QTreeWidgetItem *n : AllNodes(t)) {
        int depth = 0;
        for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
            ++depth;
        // One leading space per level: a root has none, a pupil under a class under a site has
        // two. Unlike in Paths, a node moved among its siblings changes the result.
        lines << QString(depth, QLatin1Char(' ')) + n->text(0) +
                     QStringLiteral(" [%1 %2]").arg(int(NodeData(n).Type)).arg(ImageEtat(n));
    }
    return lines;
}

const QColor kBoarderColour(0x70, 0x30, 0xA0);

// The fixture's school with marked pupils: a reception-class pupil
// integrated in 1G A, pupils with special needs, with the integration flag,
// with a free date, without any number, and combinations of these.
class SchoolTrees : public TeachingDb
{
protected:
    // Writes the marks straight to the database and does not load the school, so a test can still
    // add rows before it calls LoadYear or LoadCentreOnly. The marked pupils are the first ones of
    // their sorted lists; tests that need an unmarked pupil of 2G or P3 take the last one, which
    // requires more pupils than marks in these classes.
    SchoolTrees()
    {
        // GlobalParams outlives a single test, so both values are set again for each one. The
        // teacher tests switch BUL_GROUPE, and without this the next test would start with their
        // last value.
        GlobalParams.ANNEE = kYear;
        GlobalParams.BUL_GROUPE = false;
        const QList<int> of1GA = Ordinary("CLASSE_CODE = '1G' AND SOUS_CLASSE = 'A'");
        const QList<int> of2G = Ordinary("CLASSE_CODE = '2G'");
        const QList<int> ofP3 = Ordinary("CLASSE_CODE = 'P3'");
        daspa = of1GA.at(0);
        besoins = of1GA.at(1);
        flagIntegration = of1GA.at(2);
        dateLibre = of1GA.at(3);
        sansMatricule = of2G.at(0);
        besoinsEtDateLibre = of2G.at(1);
        integreSansMatricule = of2G.at(2);
        integre = ofP3.at(0);
        sortiDateLibre = school.leftIds.first();

        // The pupil keeps the study row in 1G A and gets a second, reception class on the same
        // row. Site CENTRE, class DASPA and sub-class A together form the key "CENTREDASPAA" that
        // Reception() looks up.
        Study(daspa,
              "DATE_INTEGRATION = '2024-10-01 00:00:00', CLASSE_CODE_DASPA = 'DASPA', "
              "SOUS_CLASSE_DASPA = 'A', GRILLE_CODE_DASPA = 'DASPA', CODE_IMPLANTATION_DASPA = 'CENTRE'");
        // An integration date without the reception class columns: these pupils are marked as
        // integrated but hang under one class only.
        for (int id : {integre, integreSansMatricule})
            Study(id, "DATE_INTEGRATION = '2024-11-04 00:00:00'");
        // Both columns are emptied, because a pupil counts as having no number only when neither
        // is left. The second pupil is integrated as well, to show which of the two marks wins.
        for (int id : {sansMatricule, integreSansMatricule})
            Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, CTI_ID = NULL WHERE ELEVE_ID = %1")
                     .arg(id));
        for (int id : {besoins, besoinsEtDateLibre})
            Learning(id, "BESOINS_SPECIFIQUES", "'Dyslexie'");
        Learning(flagIntegration, "FLG_INTEGRATION", "1");
        // Does not go through Study(), which touches open rows only: sortiDateLibre has left, so
        // that row has an exit date and would be missed.
        for (int id : {dateLibre, besoinsEtDateLibre, sortiDateLibre})
            Exec(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = '2025-02-03 00:00:00' WHERE ELEVE_ID = %1")
                     .arg(id));
    }

    // Replaces the school loaded before, which is freed. Nodes still in the tree then refer to
    // objects that are gone, so the tree has to be refilled before their data is read.
    void LoadYear() { ecole = Load(); }
    // The year of one site only: no site roots.
    void LoadCentreOnly()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QStringLiteral("CENTRE"), false,
                                         TDateTime(), QStringList{QStringLiteral("CENTRE")}, false);
    }

    // Present pupils of the condition on their open row, none of the
    // fixture's particular ones, by identifier.
    QList<int> Ordinary(const char *condition) const
    {
        // The pupils marked by the constructor are not excluded here, only the particular ones of
        // the fixture. A caller who wants a pupil without any mark has to choose a class or a
        // position the constructor leaves alone.
        const QSet<int> ids = OpenStudies(QLatin1String(condition));
        QList<int> list;
        for (int id : ids)
            if (!school.leftIds.contains(id) && id != school.classChangerId && id != school.boarderId &&
                !school.siblingIds.contains(id) && id != school.withoutMatriculeId && id != school.adultId)
                list << id;
        // A set has no fixed order. Sorting makes a position such as at(0) or last() mean the same
        // pupil at each call, in the constructor and later in the tests.
        std::sort(list.begin(), list.end());
        return list;
    }

    // The assignments are pasted into the statement as SQL, so the caller writes the quotes. The
    // text must not contain a marker such as %2, which the following arg() calls would replace.
    // Rows with an exit date and rows of other years stay as they are.
    static void Study(int id, const char *set)
    {
        Exec(QStringLiteral(
                 "UPDATE ETUDES SET %1 WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 AND DATE_SORTIE IS "
                 "NULL")
                 .arg(QLatin1String(set))
                 .arg(id)
                 .arg(kYear));
    }

    // Adds one row to the pupil's learning file with a single column filled in. The value is an
    // SQL literal: "'Dyslexie'" carries its own quotes, "1" has none.
    static void Learning(int id, const char *column, const char *value)
    {
        Exec(QStringLiteral(
                 "INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, %1) VALUES (%2, %3, "
                 "%4)")
                 .arg(QLatin1String(column))
                 .arg(DataModule1->NextCounter(QStringLiteral("INFO_APPRENTISSAGE")))
                 .arg(id)
                 .arg(QLatin1String(value)));
    }

    // A third site whose only class has one pupil, who left.
    int AddAnnexe()
    {
        TImplantations sites;
        auto *site = new TImplantation;
        site->CODE_IMPLANTATION = QStringLiteral("ANNEXE");
        site->LIBELLE_COURT = QStringLiteral("Annexe");
        sites.Add(site);
        sites.Save();
        AddClassCode(QStringLiteral("9X"), QStringLiteral("9X"), 4, 6);
        const int id = AddPupil(QStringLiteral("Zimmer"), QStringLiteral("Ode"), QStringLiteral("777001"));
        Etude e;
        e.classe = e.grille = QStringLiteral("9X");
        e.site = QStringLiteral("ANNEXE");
        // The exit date leaves class 9X without a present pupil. Trees of present pupils therefore
        // have nothing to show under ANNEXE until the pupils who left are added.
        e.sortie = Day(2025, 1, 15);
        AddStudy(id, e);
        return id;
    }

    // The identifier must belong to a pupil of the loaded school, since the result of the search
    // is used at once. For daspa this is the ordinary class 1G A, not the reception class.
    TClasse *ClassOf(int id) const { return ecole->GetEleveById(id)->Classe; }
    TClasse *Reception() const { return ecole->GetClasseByKey(QStringLiteral("CENTREDASPAA")); }
    // Collects from the loaded classes rather than from the database, so it follows changes a test
    // makes in memory and covers just the sites that were loaded.
    QSet<int> Present() const
    {
        QSet<int> ids;
        for (int i = 0; i < ecole->NbClasses(); ++i)
            for (int s = 0; s < ecole->GetClasse(i)->NbEleves(); ++s)
                if (!ecole->GetClasse(i)->GetEleve(s)->FlgSortie)
                    ids.insert(ecole->GetClasse(i)->GetEleve(s)->ELEVE_ID);
        return ids;
    }

    // Identifiers of the marked pupils, set by the constructor. They stay valid across loads,
    // unlike pointers to the pupils, which change with each new school.
    int daspa = 0, besoins = 0, flagIntegration = 0, dateLibre = 0, sansMatricule = 0, besoinsEtDateLibre = 0,
        integreSansMatricule = 0, integre = 0, sortiDateLibre = 0;
    std::unique_ptr<TEcole> ecole;
    // Declared after the school, so it is destroyed first and its nodes do not outlive the objects
    // they refer to.
    QTreeWidget arbre;
};

// ---------------------------------------------------------------- main tree

TEST_F(SchoolTrees, ByClassEachPupilSitsUnderItsClassUnderItsSite)
{
    LoadYear();
    ASSERT_NE(Reception(), nullptr);
    for (bool avecSortis : {false, true}) {
        SCOPED_TRACE(avecSortis ? "with the pupils who left" : "present pupils");
        // A leftover root, which the comparison of the root texts would show if the filler did not
        // empty the tree first. On the second pass the tree also still holds the result of the
        // first.
        arbre.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("reste")}));
        FillTreeNTEcole(ecole.get(), &arbre, avecSortis, kTriParClasse, kCycleTous);

        EXPECT_EQ(Texts(Children(arbre)),
                  QStringList({QStringLiteral("Centre"), QStringLiteral("Les Tilleuls")}));
        for (QTreeWidgetItem *racine : Children(arbre)) {
            ASSERT_TRUE(IsNodeImplantation(racine));
            EXPECT_TRUE(racine->font(0).bold());
            EXPECT_FALSE(racine->isExpanded()) << "two roots: none is opened";
            for (QTreeWidgetItem *nc : Children(arbre, racine)) {
                TClasse *c = NodeClasse(nc);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->CodeImplantation, NodeImplantation(racine)->CODE_IMPLANTATION);
                EXPECT_EQ(nc->text(0), c->GetLibelle());
                EXPECT_GT(nc->childCount(), 0);
                // The class's pupils in slot order, then the pupils
                // integrated from this reception class.
                QStringList attendus;
                for (int s = 0; s < c->NbEleves(); ++s)
                    if (avecSortis || !c->GetEleve(s)->FlgSortie)
                        attendus << c->GetEleve(s)->GetNomPrenom();
                // The integrated pupil is expected last under the reception class, after that
                // class's own pupils, and also at the usual place in 1G A.
                if (c == Reception())
                    attendus << ecole->GetEleveById(daspa)->GetNomPrenom();
                EXPECT_EQ(Texts(Children(arbre, nc)), attendus) << nc->text(0).toStdString();
                for (QTreeWidgetItem *ne : Children(arbre, nc)) {
                    ASSERT_TRUE(IsNodeEleve(ne));
                    EXPECT_EQ(ne->childCount(), 0);
                }
            }
        }
        // Present() leaves out whoever has the exit flag, so the pupils who left are added by hand
        // for the second pass.
        QSet<int> attendus = Present();
        if (avecSortis)
            for (int id : school.leftIds)
                attendus.insert(id);
        EXPECT_EQ(PupilIds(arbre), attendus);
        EXPECT_EQ(PupilNodeCount(arbre), attendus.size() + 1) << "the reception-class pupil twice";
    }
}

// Runs one table over the sort modes. For each it states what kind of node must hold the pupils
// and how many ancestors a pupil has; the two modes that belong to other trees must give an empty
// one.
TEST_F(SchoolTrees, TheArrangementsOfTheMainTree)
{
    LoadYear();
    struct Case
    {
        int mode;
        TTypeNoeud parent; // of the pupils; none for an empty tree
        int depth;
    };
    const Case cases[] = {
        {kTriParClasse, TTypeNoeud::Classe, 2},
        {kTriParNiveau, TTypeNoeud::ListeEleves, 2},
        {kTriParEleve, TTypeNoeud::Implantation, 1},
        {4, TTypeNoeud::Aucun, 0}, // by teacher: the teachers' tree shows it
        {9, TTypeNoeud::Aucun, 0}, // by group: the class groups' tree shows it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The tree is not cleared between modes. For modes 4 and 9 the filler must therefore
        // remove what the previous arrangement drew, not merely add nothing.
        FillTreeNTEcole(ecole.get(), &arbre, false, c.mode, kCycleTous);
        if (c.parent == TTypeNoeud::Aucun) {
            EXPECT_EQ(arbre.topLevelItemCount(), 0);
            continue;
        }
        EXPECT_EQ(PupilIds(arbre), Present());
        for (QTreeWidgetItem *n : AllNodes(arbre)) {
            TEleve *e = NodeEleve(n);
            if (!e)
                continue;
            ASSERT_EQ(NodeData(n->parent()).Type, c.parent) << n->text(0).toStdString();
            // Counts ancestors: a pupil directly under a site root has depth 1, under a class or a
            // level group of that site depth 2.
            int depth = 0;
            for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
                ++depth;
            EXPECT_EQ(depth, c.depth);
            EXPECT_EQ(n->text(0), e->GetNomPrenom());
            // The root above the pupil is the site of the pupil's class, or
            // of the reception class it hangs under.
            QTreeWidgetItem *racine = n;
            while (racine->parent())
                racine = racine->parent();
            // By class, the parent's class decides, since the reception pupil also hangs under a
            // class that is not e->Classe. In the other modes the parent is no class node, and the
            // pupil's own class is used.
            const TClasse *classe = NodeClasse(n->parent()) ? NodeClasse(n->parent()) : e->Classe;
            EXPECT_EQ(NodeImplantation(racine)->CODE_IMPLANTATION, classe->CodeImplantation);
            if (c.mode == kTriParNiveau) {
                const TListeEleves *groupe = NodeListeEleves(n->parent());
                // The second member of each line of the group is the pupil, so this proves that
                // the group object behind the node really lists the pupil drawn under it.
                EXPECT_TRUE(std::any_of(groupe->Lignes.cbegin(), groupe->Lignes.cend(),
                                        [e](const auto &l) { return l.second == e; }));
                EXPECT_EQ(n->parent()->text(0), e->Classe->GetLibelleAnneeEtude());
            }
        }
        if (c.mode == kTriParEleve) {
            for (QTreeWidgetItem *racine : Children(arbre))
                EXPECT_TRUE(SortedByText(Children(arbre, racine)));
        }
    }
}

// Expects a cycle to remove other classes along with their pupils, and then a site left with
// nothing to show. With one site remaining, its root must be open; with two, nothing is asserted
// here.
TEST_F(SchoolTrees, TheCycleKeepsThePupilsOfItsClassesAndDropsTheEmptyOnes)
{
    LoadYear();
    struct Case
    {
        int cycle;
        QStringList racines;
    };
    const Case cases[] = {
        {kCycleAucun, {}},
        {kCycleFondamental, {QStringLiteral("Les Tilleuls")}},
        {kCycleSecondaire, {QStringLiteral("Centre")}},
        {kCycleTous, {QStringLiteral("Centre"), QStringLiteral("Les Tilleuls")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cycle);
        FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, c.cycle);
        EXPECT_EQ(Texts(Children(arbre)), c.racines);
        if (c.racines.size() == 1) {
            EXPECT_TRUE(arbre.topLevelItem(0)->isExpanded());
        }
        QSet<int> attendus;
        // For a single cycle the two booleans must agree: with kCycleFondamental the class has to
        // be fundamental, with kCycleSecondaire it must not be. The all and none values are
        // handled first because the equality would treat both like the secondary cycle.
        for (int id : Present())
            if (c.cycle == kCycleTous ||
                (c.cycle != kCycleAucun && ClassOf(id)->IsFondamental() == (c.cycle == kCycleFondamental)))
                attendus.insert(id);
        EXPECT_EQ(PupilIds(arbre), attendus);
        for (QTreeWidgetItem *n : AllNodes(arbre))
            if (IsNodeClasse(n)) {
                EXPECT_GT(n->childCount(), 0);
            }
    }
}

TEST_F(SchoolTrees, ASiteWithoutClassIsRemovedAndTheOnlyRootOpensButInTheSimpleTree)
{
    // Moves the studies of the second site to the year before. The site itself remains, so the
    // school still counts as having several, but none of its classes has a pupil in the loaded
    // year.
    Exec(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE CODE_IMPLANTATION = 'TILLEULS'")
             .arg(kYear - 1));
    LoadYear();
    ASSERT_TRUE(ecole->IsMultiImplantation());
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    ASSERT_EQ(Texts(Children(arbre)), QStringList{QStringLiteral("Centre")});
    EXPECT_TRUE(arbre.topLevelItem(0)->isExpanded());

    FillTreeNTEcoleSimple(ecole.get(), &arbre, false, kTriParClasse);
    ASSERT_EQ(Texts(Children(arbre)), QStringList{QStringLiteral("Centre")});
    EXPECT_FALSE(arbre.topLevelItem(0)->isExpanded());
}

// The simple tree must show each pupil once, even the one with a reception class, and carry no
// state picture. It is filled with the pupils who left, so their usual picture would be noticed.
TEST_F(SchoolTrees, TheSimpleTreeHasNoPictureNoReceptionPupilAndNoCycle)
{
    LoadYear();
    FillTreeNTEcoleSimple(ecole.get(), &arbre, true, kTriParClasse);
    QSet<int> tous = Present();
    for (int id : school.leftIds)
        tous.insert(id);
    EXPECT_EQ(PupilIds(arbre), tous);
    EXPECT_EQ(PupilNodeCount(arbre), tous.size());
    EXPECT_EQ(PupilNodes(arbre, daspa).size(), 1);
    for (QTreeWidgetItem *n : AllNodes(arbre)) {
        // ImageEtat gives -1 for a node without a picture; the icon is checked as well, since the
        // number and the drawn icon are read separately.
        EXPECT_EQ(ImageEtat(n), -1) << n->text(0).toStdString();
        EXPECT_TRUE(n->icon(0).isNull());
    }
    EXPECT_EQ(PupilNodes(arbre, school.boarderId).first()->foreground(0).color(), kBoarderColour)
        << "a colour is no picture";
}

TEST_F(SchoolTrees, StatePicturesAndTheBoardersColour)
{
    LoadYear();
    ASSERT_TRUE(ecole->GetEleveById(integreSansMatricule)->IsSansMatricule());
    struct Case
    {
        const char *what;
        int id;
        int image;
    };
    // The last entries fix which mark wins when a pupil has two: no number over integrated, a free
    // date over special needs, and having left over a free date. For instance besoinsEtDateLibre
    // has both a learning file and a date, and must show kImageDateLibre.
    const Case cases[] = {
        {"integrated", integre, kImageIntegre},
        {"integrated from a reception class", daspa, kImageIntegre},
        {"without any number", sansMatricule, kImageSansMatricule},
        {"special needs", besoins, kImageBesoinsSpecifiques},
        {"integration flag of the learning file", flagIntegration, kImageFlagIntegration},
        {"free date", dateLibre, kImageDateLibre},
        {"left", school.leftIds.at(1), kImageSorti},
        {"no number replaces integrated", integreSansMatricule, kImageSansMatricule},
        {"free date replaces special needs", besoinsEtDateLibre, kImageDateLibre},
        {"left replaces free date", sortiDateLibre, kImageSorti},
        {"nothing to mark", Ordinary("CLASSE_CODE = '4G'").first(), -1},
        {"boarder", school.boarderId, -1},
    };
    // The same expectations hold in each arrangement. The pupils who left are included, otherwise
    // the two cases about them would find no node.
    for (int mode : {kTriParClasse, kTriParNiveau, kTriParEleve}) {
        FillTreeNTEcole(ecole.get(), &arbre, true, mode, kCycleTous);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            const QList<QTreeWidgetItem *> nodes = PupilNodes(arbre, c.id);
            ASSERT_FALSE(nodes.isEmpty());
            for (QTreeWidgetItem *n : nodes) {
                EXPECT_EQ(ImageEtat(n), c.image);
                EXPECT_EQ(n->icon(0).isNull(), c.image < 0);
                if (c.id == school.boarderId)
                    EXPECT_EQ(n->foreground(0).color(), kBoarderColour);
                else
                    EXPECT_EQ(n->data(0, Qt::ForegroundRole), QVariant());
            }
        }
    }
    // The tree still holds the last arrangement of the loop, by pupil, so the nodes that are not
    // pupils here are the site roots.
    for (QTreeWidgetItem *n : AllNodes(arbre))
        if (!IsNodeEleve(n)) {
            EXPECT_EQ(ImageEtat(n), -1) << n->text(0).toStdString();
        }
}

TEST_F(SchoolTrees, OneSiteShowsNoSiteRoot)
{
    LoadCentreOnly();
    ASSERT_FALSE(ecole->IsMultiImplantation());
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    // More than one root shows that the classes moved up to the top level, instead of sitting
    // under a single site root.
    ASSERT_GT(arbre.topLevelItemCount(), 1);
    for (QTreeWidgetItem *racine : Children(arbre))
        EXPECT_TRUE(IsNodeClasse(racine));
    EXPECT_EQ(FindNodeImplantation(&arbre, QStringLiteral("CENTRE")), nullptr);

    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParEleve, kCycleTous);
    for (QTreeWidgetItem *racine : Children(arbre))
        EXPECT_TRUE(IsNodeEleve(racine));
    EXPECT_EQ(PupilIds(arbre), Present());
}

// ---------------------------------------------------------------- searches

TEST_F(SchoolTrees, AReceptionPupilIsFoundUnderBothClassesOneAfterTheOther)
{
    LoadYear();
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    // By class, the reception pupil has two nodes. The ordinary class comes first in tree order,
    // so nodes[0] is under 1G A and nodes[1] under the reception class.
    const QList<QTreeWidgetItem *> nodes = PupilNodes(arbre, daspa);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(NodeClasse(nodes[0]->parent()), ClassOf(daspa));
    EXPECT_EQ(NodeClasse(nodes[1]->parent()), Reception());

    struct Step
    {
        bool duDebut;
        QTreeWidgetItem *found; // null: none, the selection stays
        QTreeWidgetItem *current;
    };
    // The flag true searches from the first node, false goes on after the last one found. The
    // third and fourth steps show that a search at the end gives null again and again without
    // wrapping round or moving the selection; the fifth starts over.
    const Step steps[] = {
        {true, nodes[0], nodes[0]}, {false, nodes[1], nodes[1]}, {false, nullptr, nodes[1]},
        {false, nullptr, nodes[1]}, {true, nodes[0], nodes[0]},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(SelectionneEleveArbre(&arbre, daspa, s.duDebut), s.found);
        EXPECT_EQ(arbre.currentItem(), s.current);
    }
}

// A successful search must select the node, open its ancestors and send the tree one release of
// the up arrow. A failed one must do none of this, so the handlers tied to that key do not run for
// a selection that did not change.
TEST_F(SchoolTrees, SelectingOpensTheBranchesAndRunsTheKeyHandlersOnlyWhenFound)
{
    LoadYear();
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    KeyUpCounter keys;
    arbre.installEventFilter(&keys);
    const int id = Ordinary("CLASSE_CODE = 'P5'").first();

    QTreeWidgetItem *n = SelectionneEleveArbre(&arbre, id, true);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(NodeEleve(n)->ELEVE_ID, id);
    EXPECT_TRUE(n->isSelected());
    for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
        EXPECT_TRUE(p->isExpanded());
    EXPECT_EQ(keys.count, 1);

    // Found again while current: the handlers run all the same.
    EXPECT_EQ(SelectionneEleveArbre(&arbre, id, true), n);
    EXPECT_EQ(keys.count, 2);

    // Zero, a negative number and an unknown identifier are all plain misses: null comes back, the
    // current node stays and the counter remains at 2.
    for (int absent : {0, -1, 999999}) {
        EXPECT_EQ(SelectionneEleveArbre(&arbre, absent, true), nullptr);
        EXPECT_EQ(arbre.currentItem(), n);
    }
    EXPECT_EQ(keys.count, 2);
}

// The position of the last find is kept per tree. The test interleaves searches in two trees, then
// refills, clears and removes the remembered node, as a remembered pointer would otherwise lead to
// a freed node.
TEST_F(SchoolTrees, EachTreeKeepsItsOwnCursorUntilItIsCleared)
{
    LoadYear();
    QTreeWidget autre;
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    FillTreeNTEcole(ecole.get(), &autre, false, kTriParClasse, kCycleTous);
    const int unique = Ordinary("CLASSE_CODE = 'P2'").first();

    // The other tree's search neither moves nor follows this one's.
    QTreeWidgetItem *premier = SelectionneEleveArbre(&arbre, daspa, true);
    ASSERT_NE(premier, nullptr);
    // The first search in this tree asks to go on, not to start over. With nothing remembered for
    // it, the search begins at its first node, even though the other tree has just found the same
    // pupil.
    EXPECT_EQ(SelectionneEleveArbre(&autre, daspa, false), PupilNodes(autre, daspa).first());
    // Goes on after premier, the node under 1G A, and so reaches the second node, under the
    // reception class.
    EXPECT_EQ(SelectionneEleveArbre(&arbre, daspa, false), PupilNodes(arbre, daspa).last());
    EXPECT_EQ(SelectionneEleveArbre(&autre, daspa, false), PupilNodes(autre, daspa).last());

    // Refilled, the tree searches from its first node again, with no
    // reference to the nodes freed.
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    EXPECT_EQ(SelectionneEleveArbre(&arbre, daspa, false), PupilNodes(arbre, daspa).first());
    arbre.clear();
    EXPECT_EQ(SelectionneEleveArbre(&arbre, daspa, false), nullptr);
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParEleve, kCycleTous);
    // The cursor must have been dropped by clear() and the refill, so asking to go on searches the
    // whole tree and finds the pupil's single node.
    EXPECT_EQ(SelectionneEleveArbre(&arbre, unique, false), PupilNodes(arbre, unique).first());
    EXPECT_EQ(SelectionneEleveArbre(&arbre, unique, false), nullptr) << "once in this arrangement";

    // The remembered node removed: the search starts from the first node.
    QTreeWidgetItem *trouve = SelectionneEleveArbre(&arbre, daspa, true);
    ASSERT_NE(trouve, nullptr);
    // Deleting an item takes it out of its tree. The next search looks for another pupil and must
    // not read the item just freed.
    delete trouve;
    EXPECT_EQ(SelectionneEleveArbre(&arbre, unique, false), PupilNodes(arbre, unique).first());
}

TEST_F(SchoolTrees, TheFirstNodeOfTheTreeCanBeFound)
{
    LoadCentreOnly();
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParEleve, kCycleTous);
    // The site roots would otherwise come first and hide the case. By pupil and with one site, the
    // very first node is a pupil, which a search beginning after the first node would miss.
    QTreeWidgetItem *premier = arbre.topLevelItem(0);
    ASSERT_TRUE(IsNodeEleve(premier));
    EXPECT_EQ(SelectionneEleveArbre(&arbre, NodeEleve(premier)->ELEVE_ID, true), premier);
}

// Builds a small staff tree by hand and searches it by staff identifier. A pupil search in the
// middle shows that the two kinds of search remember their positions separately in the same tree.
TEST_F(SchoolTrees, StaffSearchWithArchivedMembersAndItsOwnCursor)
{
    LoadYear();
    TPersonnels *personnels = ecole->GetPersonnels();
    auto membre = [&](const char *nom, bool archive) {
        auto *p = new TPersonnel;
        p->Nom = QLatin1String(nom);
        p->Prenom = QStringLiteral("Claire");
        p->Archiver = archive;
        personnels->Add(p);
        return p;
    };
    TPersonnel *actif = membre("Lambert", false);
    TPersonnel *archive = membre("Noël", true);
    TPersonnel *absent = membre("Petit", false);
    // Saved before any Id is read: the searches below compare these identifiers. The member absent
    // is saved too but gets no node.
    ASSERT_TRUE(personnels->Save());

    // A staff tree as the main window draws it: kinds in bold, members
    // under them, the archived ones too, one member in two kinds; and a
    // pupil, searched with the other cursor.
    auto groupe = [&](const char *texte, QList<TPersonnel *> membres) {
        QTreeWidgetItem *g = AjouteNoeud(&arbre, nullptr, QLatin1String(texte));
        // The type of the pointer given to SetNodeData decides the kind of the node, so a member
        // and a pupil can both be attached this way and are told apart by the searches.
        for (TPersonnel *p : membres)
            SetNodeData(AjouteNoeud(&arbre, g, p->GetNomPrenom()), p);
        return g;
    };
    groupe("Direction", {actif});
    groupe("Entretien", {archive, actif});
    TEleve *eleve = ecole->GetEleveById(daspa);
    SetNodeData(AjouteNoeud(&arbre, nullptr, eleve->GetNomPrenom()), eleve);

    QTreeWidgetItem *a1 = SelectionnePersonnelArbre(&arbre, actif->Id, true);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(NodePersonnel(a1), actif);
    EXPECT_EQ(a1->parent()->text(0), QStringLiteral("Direction"));
    EXPECT_NE(SelectionneEleveArbre(&arbre, daspa, true), nullptr);
    // Continues from Direction to Entretien although a pupil was found in between. The pupil's
    // node is the last root, so with a shared cursor nothing would remain after it and this would
    // give null.
    QTreeWidgetItem *a2 = SelectionnePersonnelArbre(&arbre, actif->Id, false);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->parent()->text(0), QStringLiteral("Entretien"));
    EXPECT_EQ(SelectionnePersonnelArbre(&arbre, actif->Id, false), nullptr);
    EXPECT_EQ(arbre.currentItem(), a2);

    QTreeWidgetItem *ar = SelectionnePersonnelArbre(&arbre, archive->Id, true);
    ASSERT_NE(ar, nullptr);
    EXPECT_TRUE(NodePersonnel(ar)->Archiver);
    EXPECT_EQ(SelectionnePersonnelArbre(&arbre, absent->Id, true), nullptr);
    // Searches with a pupil's identifier: the kind of a node counts as well as its number, so the
    // pupil's node must not be taken for a staff member.
    EXPECT_EQ(SelectionnePersonnelArbre(&arbre, eleve->ELEVE_ID, true), nullptr)
        << "a pupil is no staff member";
    EXPECT_EQ(arbre.currentItem(), ar);
}

TEST_F(SchoolTrees, TheSiteRootOfACode)
{
    LoadYear();
    FillTreeNTClassesImplantation(ecole.get(), &arbre, false);
    // Filled twice on purpose, which gives roots 0 and 1 from the first call and 2 and 3 from the
    // second, each pair with the same two sites.
    FillTreeNTClassesImplantation(ecole.get(), &arbre, false);
    ASSERT_EQ(arbre.topLevelItemCount(), 4) << "the filler adds to the tree";
    struct Case
    {
        const char *code;
        int racine; // -1 for none
    };
    // With two roots for the same code, the later one is expected: CENTRE is at 0 and 2 and gives
    // 2. Codes are compared with case, and an empty code matches no root.
    const Case cases[] = {{"CENTRE", 2}, {"TILLEULS", 3}, {"centre", -1}, {"", -1}, {"NULLE", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FindNodeImplantation(&arbre, QLatin1String(c.code)),
                  c.racine < 0 ? nullptr : arbre.topLevelItem(c.racine));
    }
}

// Each kind test and each typed accessor must agree, and must accept both a node without data and
// a null node. Callers can therefore ask about parent() of a root without checking it first.
TEST_F(SchoolTrees, NodesAnswerOnlyForTheirOwnKind)
{
    LoadYear();
    FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
    QTreeWidgetItem *site = arbre.topLevelItem(0);
    QTreeWidgetItem *classe = site->child(0);
    QTreeWidgetItem *eleve = classe->child(0);
    QTreeWidgetItem sansDonnee;
    struct Case
    {
        const char *what;
        const QTreeWidgetItem *noeud;
        bool site, classe, eleve;
    };
    const Case cases[] = {
        {"site", site, true, false, false},        {"class", classe, false, true, false},
        {"pupil", eleve, false, false, true},      {"no object", &sansDonnee, false, false, false},
        {"no node", nullptr, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsNodeImplantation(c.noeud), c.site);
        EXPECT_EQ(IsNodeClasse(c.noeud), c.classe);
        EXPECT_EQ(IsNodeEleve(c.noeud), c.eleve);
        EXPECT_EQ(NodeImplantation(c.noeud) != nullptr, c.site);
        EXPECT_EQ(NodeClasse(c.noeud) != nullptr, c.classe);
        EXPECT_EQ(NodeEleve(c.noeud) != nullptr, c.eleve);
        EXPECT_EQ(NodeProfesseur(c.noeud), nullptr);
        EXPECT_EQ(NodePersonnel(c.noeud), nullptr);
        EXPECT_EQ(NodePersonnelType(c.noeud), nullptr);
    }
    EXPECT_EQ(NodeImplantation(site)->CODE_IMPLANTATION, QStringLiteral("CENTRE"));
    EXPECT_EQ(NodeEleve(eleve)->Classe, NodeClasse(classe));
}

// ---------------------------------------------------------------- pupils who left

TEST_F(SchoolTrees, PupilsWhoLeftAreAddedUnderTheirNodeAndRemovedAgain)
{
    // The extra site goes into the database once, before the first load in the loop, so each new
    // school reads it.
    const int annexe = AddAnnexe();
    struct Case
    {
        const char *what;
        int mode;
        bool unSite;
    };
    const Case cases[] = {
        {"by class", kTriParClasse, false},          {"by level", kTriParNiveau, false},
        {"by pupil", kTriParEleve, false},           {"by pupil, one site", kTriParEleve, true},
        {"by class, one site", kTriParClasse, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unSite)
            LoadCentreOnly();
        else
            LoadYear();
        FillTreeNTEcole(ecole.get(), &arbre, false, c.mode, kCycleTous);
        // A picture of the tree without the pupils who left, taken as sorted texts because the
        // nodes themselves may be replaced. The removal at the end must lead back to it exactly.
        const QStringList sansSortis = Paths(arbre);
        EXPECT_EQ(FindNodeImplantation(&arbre, QStringLiteral("ANNEXE")) != nullptr, c.mode == kTriParNiveau)
            << "a site without present pupil keeps only its empty level groups";

        AjouteElevesSortisArbre(ecole.get(), &arbre, c.mode);
        // The expected pupils come from the loaded classes and not from the fixture's list, so
        // that they include the one of ANNEXE and, for one site, leave out those of the others.
        QSet<int> sortis;
        for (int i = 0; i < ecole->NbClasses(); ++i)
            for (int s = 0; s < ecole->GetClasse(i)->NbEleves(); ++s)
                if (ecole->GetClasse(i)->GetEleve(s)->FlgSortie)
                    sortis.insert(ecole->GetClasse(i)->GetEleve(s)->ELEVE_ID);
        // With the centre alone loaded, the pupil of ANNEXE does not belong to the school and must
        // not appear.
        ASSERT_EQ(sortis.contains(annexe), !c.unSite);
        QSet<int> tous = Present();
        tous.unite(sortis);
        EXPECT_EQ(PupilIds(arbre), tous);
        for (int id : sortis) {
            const QList<QTreeWidgetItem *> nodes = PupilNodes(arbre, id);
            ASSERT_EQ(nodes.size(), 1);
            QTreeWidgetItem *n = nodes.first();
            EXPECT_EQ(ImageEtat(n), kImageSorti);
            const TEleve *e = NodeEleve(n);
            switch (c.mode) {
            case kTriParClasse:
                EXPECT_EQ(NodeClasse(n->parent()), e->Classe);
                break;
            case kTriParNiveau:
                EXPECT_TRUE(std::any_of(NodeListeEleves(n->parent())->Lignes.cbegin(),
                                        NodeListeEleves(n->parent())->Lignes.cend(),
                                        [e](const auto &l) { return l.second == e; }));
                break;
            default:
                if (c.unSite)
                    EXPECT_EQ(n->parent(), nullptr);
                else
                    EXPECT_EQ(NodeImplantation(n->parent())->CODE_IMPLANTATION, e->Classe->CodeImplantation);
            }
            // Added pupils must be put at their sorted place among the siblings, not at the end.
            // For a pupil at the top level the parent is null, and the roots are compared.
            EXPECT_TRUE(SortedByText(Children(arbre, n->parent())));
        }
        if (!c.unSite) {
            QTreeWidgetItem *site = FindNodeImplantation(&arbre, QStringLiteral("ANNEXE"));
            ASSERT_NE(site, nullptr) << "the site of a class whose pupils all left comes back";
            // By class and by pupil, the site node did not exist and is added for the pupil who
            // left, so it carries the same picture. By level it was there already, with its empty
            // groups, and keeps none.
            EXPECT_EQ(ImageEtat(site), c.mode == kTriParNiveau ? -1 : kImageSorti);
            if (c.mode == kTriParClasse) {
                ASSERT_EQ(site->childCount(), 1);
                EXPECT_EQ(ImageEtat(site->child(0)), kImageSorti);
                EXPECT_EQ(NodeClasse(site->child(0)), ClassOf(annexe));
            }
        }

        // Gets neither the school nor the mode, so it has to work from the tree alone. Class and
        // site nodes added for the pupils who left must go as well, or the paths would differ.
        RetireElevesSortis(&arbre);
        EXPECT_EQ(Paths(arbre), sansSortis);
        EXPECT_EQ(PupilIds(arbre), Present());
    }
}

// ---------------------------------------------------------------- class trees

TEST_F(SchoolTrees, ClassesUnderTheirSitesWithTheirPresentPupils)
{
    const int annexe = AddAnnexe();
    LoadYear();
    struct Case
    {
        const char *what;
        // The two fillers share a signature, so the tree and the tree grid go through the same
        // checks. They differ in the picture number and in the list the icon is taken from.
        void (*remplit)(TEcole *, QTreeWidget *, bool);
        int imageDateLibre;
        QIcon icone;
    };
    const Case cases[] = {
        {"tree", FillTreeNTClassesImplantation, kImageDateLibre, imgArbreEleve().at(kImageDateLibre)},
        {"tree grid", FillDCTreeGridClasses, kImageDateLibreGrille, img16().at(kImageDateLibreGrille)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        arbre.clear();
        c.remplit(ecole.get(), &arbre, true);
        EXPECT_EQ(Texts(Children(arbre)),
                  QStringList({QStringLiteral("Centre"), QStringLiteral("Les Tilleuls")}))
            << "no root for a site whose classes have no present pupil";
        QList<TClasse *> attendues;
        // Keeps the order of the school's classes, and the comparison below is by pointer, so both
        // the choice and the order of the class nodes are checked. Classes without present pupils
        // drop out, among them 9X of ANNEXE and the reception class.
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (ecole->GetClasse(i)->NbElevesPresents > 0)
                attendues << ecole->GetClasse(i);
        QList<TClasse *> classes;
        for (QTreeWidgetItem *racine : Children(arbre)) {
            EXPECT_TRUE(racine->font(0).bold());
            for (QTreeWidgetItem *nc : Children(arbre, racine)) {
                classes << NodeClasse(nc);
                EXPECT_EQ(NodeClasse(nc)->CodeImplantation, NodeImplantation(racine)->CODE_IMPLANTATION);
                EXPECT_EQ(ImageEtat(nc), -1);
            }
        }
        EXPECT_EQ(classes, attendues);
        EXPECT_FALSE(classes.contains(Reception()));
        EXPECT_FALSE(classes.contains(ClassOf(annexe)));
        EXPECT_EQ(PupilIds(arbre), Present());
        EXPECT_EQ(PupilNodeCount(arbre), Present().size());
        for (QTreeWidgetItem *n : AllNodes(arbre))
            if (const TEleve *e = NodeEleve(n)) {
                // In these trees a free date is the only state shown: the other marked pupils must
                // have no picture.
                EXPECT_EQ(ImageEtat(n), e->FlgDateLibre ? c.imageDateLibre : -1) << n->text(0).toStdString();
                if (e->FlgDateLibre) {
                    // QIcon has no equality operator. Copies of the same icon share their cache
                    // key, which is what is compared.
                    EXPECT_EQ(n->icon(0).cacheKey(), c.icone.cacheKey());
                }
            }
        // The loop above derives its expectation from the flag; this line makes sure that at least
        // one pupil really has it.
        EXPECT_EQ(ImageEtat(PupilNodes(arbre, dateLibre).first()), c.imageDateLibre);

        // These fillers add to what is there, so the tree has to be emptied before each call.
        arbre.clear();
        c.remplit(ecole.get(), &arbre, false);
        EXPECT_EQ(PupilNodeCount(arbre), 0);
        // Without pupils the tree keeps the same classes, plus the two site roots: nothing else
        // may be in it.
        EXPECT_EQ(AllNodes(arbre).size(), attendues.size() + 2);
    }
}

// The refresh must reach the same tree as a new fill while keeping the nodes of unchanged objects,
// with their open branches and selection. The changes are made in the loaded school only, so the
// test needs no second load.
TEST_F(SchoolTrees, RefreshingTheClassTreeKeepsWhatDidNotChange)
{
    LoadYear();
    FillTreeNTClassesImplantation(ecole.get(), &arbre, true);
    PupilNodes(arbre, besoins).first()->parent()->setExpanded(true);
    arbre.setCurrentItem(PupilNodes(arbre, dateLibre).first());
    // The nodes shown now carry a mark of their own, which a node made anew
    // would lack.
    constexpr int kMarque = Qt::UserRole + 50;
    for (QTreeWidgetItem *n : AllNodes(arbre))
        n->setData(0, kMarque, true);

    // A pupil leaves, another arrives in 1G A, a class opens with a pupil.
    const int partant = Ordinary("CLASSE_CODE = '2G'").last();
    ecole->GetEleveById(partant)->FlgSortie = true;
    TClasse *c1GA = ClassOf(besoins);
    // Added by hand instead of by a load, so each field the tree reads is set here, including the
    // links back to the school and the class.
    TEleve *arrive = c1GA->AjouteEleve(900001, std::make_unique<TEleve>(kYear));
    arrive->ELEVE_ID = 900001;
    arrive->NOM = QStringLiteral("Aalbers");
    arrive->PRENOM = QStringLiteral("Ilse");
    arrive->Ecole = ecole.get();
    arrive->Classe = c1GA;
    TClasse *nouvelle =
        ecole->AjouteClasse(QStringLiteral("TILLEULSP6Z"), std::make_unique<TClasse>(ecole.get()));
    nouvelle->ClasseCode = QStringLiteral("P6");
    nouvelle->SousClasse = QStringLiteral("Z");
    nouvelle->CodeImplantation = QStringLiteral("TILLEULS");
    nouvelle->TypeEnseignement = 11;
    // The count is set by hand because the class trees show a class only when it is above zero;
    // adding the pupil below is not relied on to raise it.
    nouvelle->NbElevesPresents = 1;
    TEleve *seul = nouvelle->AjouteEleve(900002, std::make_unique<TEleve>(kYear));
    seul->ELEVE_ID = 900002;
    seul->NOM = QStringLiteral("Zeller");
    seul->Ecole = ecole.get();
    seul->Classe = nouvelle;

    RafraichitArbreClasses(ecole.get(), &arbre);

    QTreeWidget attendu;
    FillTreeNTClassesImplantation(ecole.get(), &attendu, true);
    // The outline keeps order and depth, so a new node put in the wrong place fails here even if
    // its parent is right.
    EXPECT_EQ(Outline(arbre), Outline(attendu));
    for (QTreeWidgetItem *n : AllNodes(arbre)) {
        const void *objet = NodeData(n).Objet;
        // The mark must be missing on just three nodes, those of the new class, its pupil and the
        // pupil added to 1G A. Missing elsewhere, it would mean that an unchanged node was made
        // again.
        EXPECT_EQ(n->data(0, kMarque).toBool(), objet != arrive && objet != nouvelle && objet != seul)
            << n->text(0).toStdString();
    }
    QTreeWidgetItem *classe1GA = PupilNodes(arbre, besoins).first()->parent();
    EXPECT_TRUE(classe1GA->isExpanded());
    ASSERT_NE(arbre.currentItem(), nullptr);
    EXPECT_EQ(NodeEleve(arbre.currentItem())->ELEVE_ID, dateLibre);
    EXPECT_TRUE(arbre.currentItem()->isSelected());
    EXPECT_TRUE(PupilNodes(arbre, partant).isEmpty());
    // Aalbers would come early by name but is expected last: pupils follow the slot order of their
    // class here, and the pupil was added last.
    EXPECT_EQ(classe1GA->child(classe1GA->childCount() - 1)->text(0), arrive->GetNomPrenom());
    QTreeWidgetItem *tilleuls = arbre.topLevelItem(1);
    EXPECT_EQ(NodeClasse(tilleuls->child(tilleuls->childCount() - 1)), nouvelle);

    // Nothing changed: nothing moves.
    const QList<QTreeWidgetItem *> avant = AllNodes(arbre);
    RafraichitArbreClasses(ecole.get(), &arbre);
    // Compares pointers, not texts, so a refresh that rebuilt equal nodes would fail.
    EXPECT_EQ(AllNodes(arbre), avant);
}

TEST_F(SchoolTrees, ClassRootsByLabelOrCodesWithOrWithoutFundamentalClasses)
{
    LoadYear();
    struct Case
    {
        bool avecEleves, avecLibelle, avecFondamental;
    };
    const Case cases[] = {
        {false, true, true}, {false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.avecEleves << c.avecLibelle << c.avecFondamental);
        arbre.clear();
        FillTreeNTClasses(ecole.get(), &arbre, c.avecEleves, c.avecLibelle, c.avecFondamental);
        QStringList attendus;
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *classe = ecole->GetClasse(i);
            // Asking for pupils also drops the classes without a present one; without pupils, such
            // classes stay. That is why the list depends on avecEleves although it holds class
            // texts only.
            if ((c.avecFondamental || !classe->IsFondamental()) &&
                (!c.avecEleves || classe->NbElevesPresents > 0))
                attendus << (c.avecLibelle ? classe->GetLibelle()
                                           : classe->ClasseCode + QLatin1Char(' ') + classe->GrilleCode);
        }
        EXPECT_EQ(Texts(Children(arbre)), attendus);
        QSet<int> eleves;
        if (c.avecEleves)
            for (int id : Present())
                if (c.avecFondamental || !ClassOf(id)->IsFondamental())
                    eleves.insert(id);
        EXPECT_EQ(PupilIds(arbre), eleves);
        for (QTreeWidgetItem *n : AllNodes(arbre))
            if (TEleve *e = NodeEleve(n)) {
                EXPECT_EQ(NodeClasse(n->parent()), e->Classe);
            }
    }
}

TEST_F(SchoolTrees, CertificateClassesKeepTheirPupilsWhoLeft)
{
    AddClassCode(QStringLiteral("1 D3 3C P"), QStringLiteral("3C P"), 4, 7);
    Etude e;
    e.classe = QStringLiteral("1 D3 3C P");
    e.grille = QStringLiteral("3C P");
    const int present = AddPupil(QStringLiteral("Renard"), QStringLiteral("Luc"), QStringLiteral("888001"));
    AddStudy(present, e);
    // The same study is used again with just the exit date added, so the two pupils differ in
    // nothing else that decides where they are shown.
    e.sortie = Day(2025, 3, 31);
    const int parti = AddPupil(QStringLiteral("Robert"), QStringLiteral("Léa"), QStringLiteral("888002"));
    AddStudy(parti, e);
    LoadYear();
    const int partiAilleurs = school.leftIds.at(1);

    struct Case
    {
        bool avecSortisCertificat;
        bool partiMontre;
    };
    // The flag concerns the certificate class only: the pupil who left it appears when the flag is
    // true, while one who left an ordinary class stays out in both passes.
    for (const Case &c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.avecSortisCertificat);
        arbre.clear();
        FillTreeNTClassesCertificats(ecole.get(), &arbre, true, false, false, c.avecSortisCertificat);
        EXPECT_EQ(PupilNodes(arbre, present).size(), 1);
        EXPECT_EQ(PupilNodes(arbre, parti).size(), c.partiMontre ? 1 : 0);
        EXPECT_TRUE(PupilNodes(arbre, partiAilleurs).isEmpty()) << "left an ordinary class";
        // The flag for labels is false, so the text is class code, space, grid code: "1 D3 3C P"
        // and "3C P" give "1 D3 3C P 3C P".
        EXPECT_EQ(PupilNodes(arbre, present).first()->parent()->text(0), QStringLiteral("1 D3 3C P 3C P"));
    }
}

TEST_F(SchoolTrees, ClassCodesEachWithAnEmptyChildToOpen)
{
    struct Case
    {
        const char *what;
        bool unSite;
    };
    for (const Case &c : {Case{"two sites", false}, Case{"one site", true}}) {
        SCOPED_TRACE(c.what);
        if (c.unSite)
            LoadCentreOnly();
        else
            LoadYear();
        // A leftover root that the filler must remove; its absence is checked at the end of the
        // pass, for both forms of the tree.
        AjouteNoeud(&arbre, nullptr, QStringLiteral("reste"));
        FillTreeNTCodesClasses(ecole.get(), &arbre);
        QList<QPair<QTreeWidgetItem *, QString>> parents; // a code's parent and the site it belongs to
        if (c.unSite) {
            // With one site there is no site node: the codes are roots, and the null parent makes
            // Children() return the top level.
            parents << qMakePair(static_cast<QTreeWidgetItem *>(nullptr), QStringLiteral("CENTRE"));
        } else {
            EXPECT_EQ(Texts(Children(arbre)),
                      QStringList({QStringLiteral("Centre"), QStringLiteral("Les Tilleuls")}));
            for (QTreeWidgetItem *racine : Children(arbre)) {
                EXPECT_TRUE(racine->font(0).bold());
                parents << qMakePair(racine, NodeImplantation(racine)->CODE_IMPLANTATION);
            }
        }
        for (const auto &p : parents) {
            QStringList codes;
            // A code is listed once, where its first class appears: 1G A and 1G B give a single
            // 1G. The same code at another site would get a node there as well.
            for (int i = 0; i < ecole->NbClasses(); ++i)
                if (ecole->GetClasse(i)->CodeImplantation == p.second &&
                    !codes.contains(ecole->GetClasse(i)->ClasseCode))
                    codes << ecole->GetClasse(i)->ClasseCode;
            EXPECT_EQ(Texts(Children(arbre, p.first)), codes);
            for (QTreeWidgetItem *code : Children(arbre, p.first)) {
                EXPECT_EQ(NodeData(code).Type, TTypeNoeud::Aucun);
                // The empty child makes the code a node that can be opened before its content
                // exists. It has no object, so code that asks for a class or a pupil gets nothing
                // from it.
                ASSERT_EQ(code->childCount(), 1);
                EXPECT_EQ(code->child(0)->text(0), QString());
                EXPECT_EQ(NodeData(code->child(0)).Type, TTypeNoeud::Aucun);
            }
        }
        EXPECT_TRUE(Children(arbre, nullptr).size() > 0);
        EXPECT_FALSE(Texts(Children(arbre)).contains(QStringLiteral("reste")));
    }
}

TEST_F(SchoolTrees, PupilsOfAListUnderTheirClassesAndReceptionClasses)
{
    LoadYear();
    const int de2G = Ordinary("CLASSE_CODE = '2G'").last();
    const int deP3 = Ordinary("CLASSE_CODE = 'P3'").last();
    // Written after the load, so the objects in memory were read without it. The case that keeps
    // only pupils with a result expects this pupil and no other.
    Exec(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 3 WHERE ELEVE_ID = %1").arg(de2G));
    auto ligne = [&](int id) { return qMakePair(QStringLiteral("%1").arg(id), ecole->GetEleveById(id)); };
    // Deliberately not in class order. Three of the five pupils are in 1G A, so with 2G, P3 and
    // the reception class four class nodes are expected.
    const TEleveLines liste{ligne(deP3), ligne(flagIntegration), ligne(de2G), ligne(daspa), ligne(besoins)};

    struct Case
    {
        bool resultatSeul;
        QList<TClasse *> classes;
    };
    const Case cases[] = {
        {false, {ClassOf(daspa), ClassOf(de2G), ClassOf(deP3), Reception()}},
        {true, {ClassOf(de2G)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resultatSeul);
        arbre.clear();
        QTreeWidgetItem *racine = AjouteNoeud(&arbre, nullptr, QStringLiteral("Résultats"));
        // A fresh copy for each case, because the filler sorts the list it is given and the second
        // case should start from the unsorted one.
        TEleveLines eleves = liste;
        FillTreeNTListeEleves(&arbre, racine, ecole.get(), eleves, c.resultatSeul);

        QList<TClasse *> attendues = c.classes;
        // Class nodes are expected in the order of their labels under the locale, not in the
        // school's own order.
        std::sort(attendues.begin(), attendues.end(), [](const TClasse *a, const TClasse *b) {
            return CompareTextLocale(a->GetLibelle(), b->GetLibelle(), Qt::CaseInsensitive) < 0;
        });
        QList<TClasse *> classes;
        for (QTreeWidgetItem *nc : Children(arbre, racine))
            classes << NodeClasse(nc);
        EXPECT_EQ(classes, attendues);
        for (QTreeWidgetItem *n : AllNodes(arbre))
            if (TEleve *e = NodeEleve(n)) {
                EXPECT_TRUE(NodeClasse(n->parent()) == e->Classe || NodeClasse(n->parent()) == Reception());
                // In this tree the integration flag shows the special needs picture, unlike in the
                // main tree, where it has its own.
                const int image = e->ELEVE_ID == daspa ? kImageIntegre
                                  : e->ELEVE_ID == besoins || e->ELEVE_ID == flagIntegration
                                      ? kImageBesoinsSpecifiques
                                      : -1;
                EXPECT_EQ(ImageEtat(n), image) << n->text(0).toStdString();
            }
        EXPECT_EQ(PupilNodes(arbre, daspa).size(), c.resultatSeul ? 0 : 2);
        // Five pupils with the reception pupil drawn twice make 6 nodes; with results only, the
        // single pupil of 2G remains.
        EXPECT_EQ(PupilNodeCount(arbre), c.resultatSeul ? 1 : 6);
        EXPECT_TRUE(std::is_sorted(eleves.cbegin(), eleves.cend(), [](const auto &a, const auto &b) {
            return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
        })) << "the caller's list is left sorted";
    }
}

TEST_F(SchoolTrees, StandardTreeViewOfClassesByCycle)
{
    LoadYear();
    arbre.clear();
    EXPECT_FALSE(FillTreeViewClasses(nullptr, &arbre, true, kCycleTous));
    // A year in which no class is expected. Like a null school, it must give false, and the tree
    // must keep what it had: the filler may not clear it before it knows there is something to
    // draw.
    const auto vide = Load(kYear + 5);
    AjouteNoeud(&arbre, nullptr, QStringLiteral("reste"));
    EXPECT_FALSE(FillTreeViewClasses(vide.get(), &arbre, true, kCycleTous));
    EXPECT_EQ(Texts(Children(arbre)), QStringList{QStringLiteral("reste")});

    for (int cycle : {kCycleAucun, kCycleFondamental, kCycleSecondaire, kCycleTous}) {
        for (bool avecEleves : {false, true}) {
            SCOPED_TRACE(testing::Message() << cycle << avecEleves);
            arbre.clear();
            EXPECT_TRUE(FillTreeViewClasses(ecole.get(), &arbre, avecEleves, cycle));
            QStringList attendus;
            for (int i = 0; i < ecole->NbClasses(); ++i) {
                const TClasse *c = ecole->GetClasse(i);
                // A class needs present pupils and a grid code to appear here, and after that the
                // right cycle. The list follows the school's order.
                if (c->NbElevesPresents > 0 && !c->GrilleCode.isEmpty() &&
                    (cycle == kCycleTous || (cycle != kCycleAucun && c->IsFondamental() == (cycle == 1))))
                    attendus << c->Libelle1;
            }
            EXPECT_EQ(Texts(Children(arbre)), attendus);
            for (QTreeWidgetItem *n : Children(arbre)) {
                EXPECT_TRUE(n->icon(0).isNull());
                EXPECT_EQ(n->childCount() > 0, avecEleves);
                for (QTreeWidgetItem *ne : Children(arbre, n))
                    EXPECT_TRUE(NodeEleve(ne)->DATE_SORTIE.IsZero());
            }
        }
    }
    // Reads what the last pass left, all cycles with pupils, so each present pupil is expected.
    EXPECT_EQ(PupilIds(arbre), Present());
}

// ---------------------------------------------------------------- teacher trees

// For each node under `noeud` that holds pupils, its path below `noeud`
// and its pupils.
void CollectBranches(QTreeWidgetItem *noeud, const QString &chemin, QMap<QString, QSet<int>> &branches)
{
    // Descends until it meets pupils, which are not entered further. A branch without pupils
    // leaves no entry in the map, so tests that care about empty branches also count children. Two
    // nodes with the same path share one entry.
    for (int i = 0; i < noeud->childCount(); ++i) {
        QTreeWidgetItem *n = noeud->child(i);
        if (const TEleve *e = NodeEleve(n))
            branches[chemin].insert(e->ELEVE_ID);
        else
            CollectBranches(n, chemin.isEmpty() ? n->text(0) : chemin + QLatin1Char('/') + n->text(0),
                            branches);
    }
}

QMap<QString, QSet<int>> Branches(QTreeWidgetItem *noeud)
{
    QMap<QString, QSet<int>> branches;
    // The start path is empty, so the text of the given node is not part of the keys: a teacher's
    // branch reads "subject/class".
    CollectBranches(noeud, QString(), branches);
    return branches;
}

// Math of 1G by one teacher, in two groups by sub-class; Dutch under
// "Langue moderne I" of 3G by another, one group for the whole class; a
// French course of the first teacher in a grid nobody follows.
class TeacherTrees : public SchoolTrees
{
protected:
    // Runs after the base constructor has marked the pupils and after the teacher numbers below
    // are initialised. The school is loaded near the end, once the courses and groups are in the
    // database, so the teacher tests need no load of their own.
    TeacherTrees()
    {
        const QList<int> of3G = AllOfClass(QStringLiteral("3G"));
        // The languages alternate over the pupils of 3G: positions 0, 2, 4 get N, positions 1, 3,
        // 5 get A. Only part of the class therefore follows the Dutch course.
        for (int i = 0; i < of3G.size(); ++i)
            Exec(QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = '%1' WHERE ELEVE_ID = %2")
                     .arg(QLatin1Char(i % 2 ? 'A' : 'N'))
                     .arg(of3G[i]));
        const int math1G = AddClassSubject({SubjectId(Mathematique), tMath, "1G", "1C"});
        AddClassSubject({SubjectId(Francais), tMath, "5G", "ZZ"});
        const int lm1 = AddClassSubject({SubjectId(LangueModerneI), 0, "3G", "3G"});
        // Attached to the course just created by its identifier, which is why that one comes
        // first. The trees are expected to show both names together, as in lm1Nl.
        const int nl3G = AddClassSubject({SubjectId(Neerlandais), tLangues, "3G", "3G", lm1});
        // Sub-class A goes to group M1 and B to M2, so by group and by class the teacher has the
        // same two sets of pupils under different names.
        for (const char *sous : {"A", "B"})
            for (int id : OpenStudies(QStringLiteral("CLASSE_CODE = '1G' AND SOUS_CLASSE = '%1'").arg(sous)))
                AddGroupRow(id, math1G,
                            QLatin1Char('M') + QLatin1String(sous == QLatin1String("A") ? "1" : "2"), tMath,
                            "1G", "CENTRE");
        // The whole class joins the group, including the pupils with the other language. This lets
        // the tests tell trees that look at the language from those that show the group as it is.
        for (int id : of3G)
            AddGroupRow(id, nl3G, QStringLiteral("NL"), tLangues, "3G", "CENTRE");
        LoadYear();
        libelle1GA =
            ecole->GetClasseByCodeSousClasse(QStringLiteral("1G"), QStringLiteral("A"))->GetLibelle();
        libelle1GB =
            ecole->GetClasseByCodeSousClasse(QStringLiteral("1G"), QStringLiteral("B"))->GetLibelle();
    }

    TProfesseur *Prof(int id) const { return ecole->GetProfesseurs()->FindById(id); }
    TMatiere *Sujet1(Sujet s) const { return ecole->GetMatieres()->FindById(SubjectId(s)); }

    // In-class initialisers run before the constructor's body, which already uses both numbers.
    const int tMath = SpecialistId(1);
    const int tLangues = SpecialistId(5);
    const QString lm1Nl = QStringLiteral("Langue moderne I : Néerlandais");
    QString libelle1GA, libelle1GB;
};

TEST_F(TeacherTrees, TheTeachersEachWithABranchToOpenOrOneEmptyRoot)
{
    // The top level must be the same whether teaching is shown by class or by group; the setting
    // matters only once a branch is opened.
    for (bool groupes : {false, true}) {
        SCOPED_TRACE(groupes);
        GlobalParams.BUL_GROUPE = groupes;
        AjouteNoeud(&arbre, nullptr, QStringLiteral("reste"));
        FillTreeNTProfesseurs(ecole.get(), &arbre, -1);
        QSet<int> ids;
        for (QTreeWidgetItem *n : Children(arbre)) {
            ASSERT_NE(NodeProfesseur(n), nullptr);
            ids.insert(NodeProfesseur(n)->Id);
            EXPECT_EQ(n->text(0), NodeProfesseur(n)->GetFullName());
            ASSERT_EQ(n->childCount(), 1);
            // The placeholder has neither text nor object. It makes the branch openable while its
            // content is left to FillTreeNTProfesseur.
            EXPECT_EQ(n->child(0)->text(0), QString());
            EXPECT_EQ(NodeData(n->child(0)).Type, TTypeNoeud::Aucun);
        }
        EXPECT_EQ(ids, QSet<int>({tMath, tLangues}));
        EXPECT_TRUE(SortedByText(Children(arbre)));

        // With a teacher's number instead of -1 the tree gets one root without text, object or
        // child, and the teachers drawn before must be gone.
        FillTreeNTProfesseurs(ecole.get(), &arbre, tMath);
        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        EXPECT_EQ(arbre.topLevelItem(0)->text(0), QString());
        EXPECT_EQ(NodeData(arbre.topLevelItem(0)).Type, TTypeNoeud::Aucun);
        EXPECT_EQ(arbre.topLevelItem(0)->childCount(), 0);
    }
}

TEST_F(TeacherTrees, WhatATeacherTeachesBySubjectThenClassOrGroup)
{
    const QString math = Sujet1(Mathematique)->LIBELLE_OFFICIEL;
    struct Case
    {
        const char *what;
        bool groupes;
        int prof;
        QMap<QString, QSet<int>> branches;
        Lines parents;
    };
    const QSet<int> de1GA = OpenStudies("CLASSE_CODE = '1G' AND SOUS_CLASSE = 'A'");
    const QSet<int> de1GB = OpenStudies("CLASSE_CODE = '1G' AND SOUS_CLASSE = 'B'");
    // Must not be empty: one case takes the class label from whichever of these pupils comes
    // first, so they are also expected to share a class.
    const QSet<int> neerlandais = OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'N'");
    // By class, the list of parents also has the French course, though nobody follows its grid and
    // it has no branch; by group it is missing. For the language, the parent is the general
    // course, while the branch text names the language too.
    const Case cases[] = {
        {"by class",
         false,
         tMath,
         {{math + QLatin1Char('/') + libelle1GA, de1GA}, {math + QLatin1Char('/') + libelle1GB, de1GB}},
         {{Sujet1(Francais)->LIBELLE_OFFICIEL, Sujet1(Francais)}, {math, Sujet1(Mathematique)}}},
        {"by class, a language",
         false,
         tLangues,
         {{lm1Nl + QLatin1Char('/') + ClassOf(*neerlandais.begin())->GetLibelle(), neerlandais}},
         {{lm1Nl, Sujet1(LangueModerneI)}}},
        {"by group",
         true,
         tMath,
         {{math + QStringLiteral("/1G/M1"), de1GA}, {math + QStringLiteral("/1G/M2"), de1GB}},
         {{math, Sujet1(Mathematique)}}},
        {"by group, a language",
         true,
         tLangues,
         {{lm1Nl + QStringLiteral("/3G/NL"), neerlandais}},
         {{lm1Nl, Sujet1(LangueModerneI)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GlobalParams.BUL_GROUPE = c.groupes;
        FillTreeNTProfesseurs(ecole.get(), &arbre, -1);
        QTreeWidgetItem *racine = nullptr;
        for (QTreeWidgetItem *n : Children(arbre))
            if (NodeProfesseur(n)->Id == c.prof)
                racine = n;
        ASSERT_NE(racine, nullptr);
        delete racine->child(0); // as the window does when the branch opens
        // An old line in the output list: the comparison shows whether the call replaces the
        // content or adds to it.
        Lines parents{{QStringLiteral("reste"), nullptr}};
        FillTreeNTProfesseur(ecole.get(), &arbre, racine, Prof(c.prof), parents);

        EXPECT_EQ(Branches(racine), c.branches);
        EXPECT_EQ(parents, c.parents);
        ASSERT_EQ(racine->childCount(), 1) << "a subject without pupils is removed";
        QTreeWidgetItem *sujet = racine->child(0);
        EXPECT_NE(NodeMatiere(sujet), nullptr);
        EXPECT_EQ(ImageEtat(sujet), kImageMatiere);
        for (QTreeWidgetItem *n : AllNodes(arbre)) {
            EXPECT_TRUE(SortedByText(Children(arbre, n)));
            if (const TGroupeClasseProf *g = NodeGroupeClasseProf(n)) {
                EXPECT_EQ(n->text(0), g->GetLibelle());
                // A group by class points to its class, one by group has a null Classe and only a
                // name. Code that reads Classe from these nodes has to allow for both.
                EXPECT_EQ(g->Classe != nullptr, !c.groupes);
                if (g->Classe) {
                    EXPECT_EQ(g->Classe, NodeEleve(n->child(0))->Classe);
                } else {
                    EXPECT_EQ(g->NomGroupe, n->text(0));
                }
            }
            if (NodeProfesseur(n) && n != racine) {
                // Only the opened teacher is filled in; the others must still have just their
                // placeholder.
                EXPECT_EQ(n->childCount(), 1) << "the other teachers' branches wait";
            }
        }
        EXPECT_TRUE(SortedByText(Children(arbre)));
        if (c.prof == tMath) {
            // The teacher trees show the integration flag as special needs.
            const int attendu[][2] = {{flagIntegration, kImageBesoinsSpecifiques},
                                      {besoins, kImageBesoinsSpecifiques},
                                      {dateLibre, kImageDateLibre},
                                      {daspa, kImageIntegre}};
            for (const auto &a : attendu) {
                // One node per pupil, even for the one with a reception class: these trees follow
                // the course, not both classes.
                ASSERT_EQ(PupilNodes(arbre, a[0]).size(), 1);
                EXPECT_EQ(ImageEtat(PupilNodes(arbre, a[0]).first()), a[1]);
            }
        }
    }
}

TEST_F(TeacherTrees, NoTeacherTeachesNothing)
{
    QTreeWidgetItem *racine = AjouteNoeud(&arbre, nullptr, QString());
    Lines parents{{QStringLiteral("reste"), nullptr}};
    // A null teacher is accepted: no node is added, and the list of parents is emptied, so no line
    // of an earlier teacher stays in it.
    FillTreeNTProfesseur(ecole.get(), &arbre, racine, nullptr, parents);
    EXPECT_EQ(racine->childCount(), 0);
    EXPECT_TRUE(parents.isEmpty());
}

TEST_F(TeacherTrees, TheClassGroupsOfAClassCodeAndSite)
{
    // All of 3G, both languages. The teacher's tree shows only the N pupils for the same group NL,
    // while the class groups list each member.
    const QSet<int> de3G = OpenStudies("CLASSE_CODE = '3G'");
    struct Case
    {
        const char *code;
        QMap<QString, QSet<int>> branches;
    };
    const Case cases[] = {
        {"1G",
         {{Sujet1(Mathematique)->LIBELLE_OFFICIEL + QStringLiteral("/M1"),
           OpenStudies("CLASSE_CODE = '1G' AND SOUS_CLASSE = 'A'")},
          {Sujet1(Mathematique)->LIBELLE_OFFICIEL + QStringLiteral("/M2"),
           OpenStudies("CLASSE_CODE = '1G' AND SOUS_CLASSE = 'B'")}}},
        {"3G", {{lm1Nl + QStringLiteral("/NL"), de3G}}},
        {"2G", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        arbre.clear();
        QTreeWidgetItem *racine = AjouteNoeud(&arbre, nullptr, QLatin1String(c.code));
        // The code chooses the groups and the site limits them. For 2G, which has no group, the
        // given root must stay without branches.
        FillTreeNTGroupesClasse(ecole.get(), &arbre, racine, QLatin1String(c.code), QStringLiteral("CENTRE"));
        EXPECT_EQ(Branches(racine), c.branches);
        for (QTreeWidgetItem *sujet : Children(arbre, racine)) {
            // The subject nodes carry no object here, unlike in the teacher trees, where
            // NodeMatiere answers for them.
            EXPECT_EQ(NodeData(sujet).Type, TTypeNoeud::Aucun);
            for (QTreeWidgetItem *groupe : Children(arbre, sujet)) {
                ASSERT_NE(NodeGroupeClasseProf(groupe), nullptr);
                EXPECT_EQ(NodeGroupeClasseProf(groupe)->NomGroupe, groupe->text(0));
                EXPECT_EQ(NodeGroupeClasseProf(groupe)->Classe, nullptr);
            }
        }
    }
    // The main trees' pictures: the integration flag keeps its own.
    arbre.clear();
    // A null root puts the subjects at the top level of the tree.
    FillTreeNTGroupesClasse(ecole.get(), &arbre, nullptr, QStringLiteral("1G"), QStringLiteral("CENTRE"));
    EXPECT_EQ(ImageEtat(PupilNodes(arbre, flagIntegration).first()), kImageFlagIntegration);
    EXPECT_EQ(ImageEtat(PupilNodes(arbre, besoins).first()), kImageBesoinsSpecifiques);
}

// ---------------------------------------------------------------- filters

class TreeFilters : public ::testing::Test
{
protected:
    struct Classe
    {
        const char *code;
        int niveau, niveauC3D, type;
    };

    // Under one root, one class node per class, each with a pupil node.
    void Build(const std::vector<Classe> &defs)
    {
        // The tree goes first because its nodes hold plain pointers to the classes freed on the
        // next line.
        arbre.clear();
        classes.clear();
        QTreeWidgetItem *racine = AjouteNoeud(&arbre, nullptr, QStringLiteral("Site"));
        for (const Classe &d : defs) {
            auto c = std::make_unique<TClasse>(nullptr);
            c->ClasseCode = QLatin1String(d.code);
            c->Niveau = d.niveau;
            c->NiveauC3D = d.niveauC3D;
            c->TypeEnseignement = static_cast<std::uint8_t>(d.type);
            QTreeWidgetItem *n = AjouteNoeud(&arbre, racine, c->ClasseCode);
            SetNodeData(n, c.get());
            // Each class gets a child so that Kept() can check that a filter removes whole class
            // nodes and leaves the content of the others alone.
            AjouteNoeud(&arbre, n, QStringLiteral("élève"));
            // Moving the pointer does not move the class itself, so the address stored in the node
            // stays valid while the vector grows.
            classes.push_back(std::move(c));
        }
    }

    // Returns the class texts left under the single root, in order, and checks on the way that
    // each still has its child. The root must still exist, so a filter that removed it would break
    // this.
    QStringList Kept()
    {
        QStringList kept;
        QTreeWidgetItem *racine = arbre.topLevelItem(0);
        for (int i = 0; i < racine->childCount(); ++i) {
            kept << racine->child(i)->text(0);
            EXPECT_EQ(racine->child(i)->childCount(), 1);
        }
        return kept;
    }

    static TEnsemble16 Set(std::initializer_list<int> values)
    {
        TEnsemble16 s;
        for (int v : values)
            s.set(v);
        return s;
    }

    QTreeWidget arbre;
    std::vector<std::unique_ptr<TClasse>> classes;
};

// The expected lists follow from two conditions. The ordinary level must be in the set, unless the
// set is empty; and where a third degree level counts, it must be in the set too. So "1 D3 3C P",
// with 7 and 6, needs both: {7} and {6} drop it, {6, 7} keeps it. "1 D3 3C" has the same numbers
// but is kept by {7}: only its code differs.
TEST_F(TreeFilters, ByLevelTheThirdDegreeLevelCountsToo)
{
    const std::vector<Classe> defs = {
        {"3G", 3, 0, 2},         {"5TQ", 5, 0, 4},        {"1 D3 3C P", 7, 6, 4},
        {"1 D3 3C TQ", 7, 0, 4}, {"R D3 3 C P", 7, 7, 4}, {"1 D3 3C", 7, 6, 4},
    };
    struct Case
    {
        TEnsemble16 niveaux;
        QStringList kept;
    };
    // The first case shows that the empty set is not quite "no filter": the ordinary levels all
    // pass, but the two classes whose third degree level counts are dropped.
    const Case cases[] = {
        {{}, {"3G", "5TQ", "1 D3 3C TQ", "1 D3 3C"}},
        {Set({3}), {"3G"}},
        {Set({7}), {"1 D3 3C TQ", "R D3 3 C P", "1 D3 3C"}},
        {Set({6}), {}},
        {Set({6, 7}), {"1 D3 3C P", "1 D3 3C TQ", "R D3 3 C P", "1 D3 3C"}},
        {Set({3, 5, 15}), {"3G", "5TQ"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.niveaux.to_string());
        // Built anew for each case, since a filter deletes nodes and the next case needs the full
        // list again.
        Build(defs);
        FilterTreeNTByNiveau(&arbre, c.niveaux);
        EXPECT_EQ(Kept(), c.kept);
        EXPECT_EQ(arbre.topLevelItemCount(), 1) << "only class nodes are judged";
    }
}

// The level chooses which classes are judged and the set which types they may have; classes of
// other levels stay. At level 3 with type 2, 3G stays and 3TQ, of type 4, goes, while 5G is not
// looked at. An empty set removes nothing.
TEST_F(TreeFilters, ByTeachingTypeOfOneLevel)
{
    const std::vector<Classe> defs = {
        {"3G", 3, 0, 2}, {"3TQ", 3, 0, 4}, {"5G", 5, 0, 2}, {"1 D3 3C P", 3, 3, 9}, {"4P", 4, 0, 7}};
    struct Case
    {
        const char *what;
        bool c3d;
        int niveau;
        TEnsemble16 types;
        QStringList kept;
    };
    // The two filters divide the classes between them. "1 D3 3C P" has level 3 in both fields and
    // type 9, yet the ordinary filter for level 3 and type 2 leaves it; the third degree filter
    // with the same values removes it and leaves 3TQ.
    const Case cases[] = {
        {"level 3, general only", false, 3, Set({2}), {"3G", "5G", "1 D3 3C P", "4P"}},
        {"level 3, no type given", false, 3, {}, {"3G", "3TQ", "5G", "1 D3 3C P", "4P"}},
        {"level 5, technical only", false, 5, Set({4}), {"3G", "3TQ", "1 D3 3C P", "4P"}},
        {"level 4, all its types", false, 4, Set({2, 7}), {"3G", "3TQ", "5G", "1 D3 3C P", "4P"}},
        {"third degree, level 3, general only", true, 3, Set({2}), {"3G", "3TQ", "5G", "4P"}},
        {"third degree, level 3, its type", true, 3, Set({9}), {"3G", "3TQ", "5G", "1 D3 3C P", "4P"}},
        {"third degree, another level", true, 4, Set({2}), {"3G", "3TQ", "5G", "1 D3 3C P", "4P"}},
        {"third degree, no type given", true, 3, {}, {"3G", "3TQ", "5G", "1 D3 3C P", "4P"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Build(defs);
        if (c.c3d)
            FilterTreeNTByTypeEnseignementC3D(&arbre, c.niveau, c.types);
        else
            FilterTreeNTByTypeEnseignement(&arbre, c.niveau, c.types);
        EXPECT_EQ(Kept(), c.kept);
    }
}

} // namespace
