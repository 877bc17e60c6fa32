// The clean-up of the year's redundant teacher assignments and of the
// pupils' group rows left without their assignment.

#include "model/school/NettoyageAnnee.h"
#include "model/school/tests/year/TeachingRows.h"

#include <QMap>

namespace {

// Turns the assignment and group tables into plain maps and sets of text, so that the state before
// and after a clean-up can be compared as a whole.
class AssignmentsCleanup : public TeachingDb
{
protected:
    // MATIERESCLASSESPROF_ID -> "class subject/teacher" of a table.
    static QMap<int, QString> Assignments(const char *table)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // A table name cannot be a bound parameter, so it goes into the text; that lets one reader
        // serve both the live table and its TECH_ copy.
        q.SQL().Add(QStringLiteral("SELECT MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID FROM %1")
                        .arg(QLatin1String(table)));
        q.Open();
        QMap<int, QString> rows;
        for (; !q.Eof(); q.Next())
            rows.insert(q.Fields(0).AsInteger(),
                        QStringLiteral("%1/%2").arg(q.Fields(1).AsInteger()).arg(q.Fields(2).AsInteger()));
        return rows;
    }
    // Each row becomes "assignment/pupil". The test later finds the rows of an assignment by the
    // part up to the slash.
    static QSet<QString> GroupRows()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT MATIERESCLASSESPROF_ID, ELEVE_ID FROM MATIERES_CLASSES_PROFS_ELEVES"));
        q.Open();
        QSet<QString> rows;
        for (; !q.Eof(); q.Next())
            rows.insert(QStringLiteral("%1/%2").arg(q.Fields(0).AsInteger()).arg(q.Fields(1).AsInteger()));
        return rows;
    }
};

struct ChildCase
{
    bool prof;     // has its main teacher
    bool assigned; // has an assignment of its own
    bool removed;  // that assignment goes
    // Counted from the parent's year, so it adds to the shift of the whole tree.
    int yearShift = 0;
};

struct CleanupCase
{
    const char *name;
    bool parentProf, parentAssigned, parentRemoved;
    std::vector<ChildCase> children;
    int yearShift = 0; // the whole tree's year against the year cleaned
};

// An assignment goes when its subject has a main teacher. A parent's also goes when a child has an
// assignment of its own or when every child has a main teacher. One child lacking both keeps it,
// and so does a different year, for the tree or for the assigned child.
const CleanupCase kCleanupCases[] = {
    {"parent whose child has an assignment", false, true, true, {{false, true, false}}},
    {"parent whose child has neither teacher nor assignment", false, true, false, {{false, false, false}}},
    {"subject with its main teacher", true, true, true, {}},
    {"parent whose children all have their main teacher",
     false,
     true,
     true,
     {{true, false, false}, {true, false, false}}},
    {"parent with one child lacking a main teacher",
     false,
     true,
     false,
     {{true, false, false}, {false, false, false}}},
    {"child with main teacher and assignment", false, true, true, {{true, true, true}}},
    {"subject with main teacher, another year", true, true, false, {}, -1},
    {"parent whose assigned child is of another year", false, true, false, {{false, true, false, -1}}},
};

TEST_F(AssignmentsCleanup, RedundantAssignmentsAreCopiedThenRemoved)
{
    // prof is used as main teacher and other as the assigned one, so the two never coincide on a
    // subject.
    const int prof = SpecialistId(0), other = SpecialistId(1);
    const int pupilA = school.studentIds.at(0), pupilB = school.studentIds.at(1);
    QMap<int, bool> expectedRemoved; // assignment -> removed
    QMap<int, QString> caseOf;
    int n = 0;
    for (const CleanupCase &c : kCleanupCases) {
        // Each case gets its own class code, NET1 to NET8, so that one tree cannot affect the
        // verdict on another.
        const QString classe = QStringLiteral("NET%1").arg(++n);
        const int parent = AddClassSubject({SubjectId(Francais), c.parentProf ? prof : 0, classe,
                                            QStringLiteral("G"), 0, false, kYear + c.yearShift});
        if (c.parentAssigned) {
            const int a = AddSharedTeacher(parent, other, {pupilA});
            expectedRemoved[a] = c.parentRemoved;
            caseOf[a] = QLatin1String(c.name) + QStringLiteral(" (parent)");
        }
        int k = 0;
        for (const ChildCase &child : c.children) {
            // The first child is mathematics and any later one history, which keeps two children
            // of a parent distinct.
            const Sujet sujet = k++ == 0 ? Mathematique : Histoire;
            const int id =
                AddClassSubject({SubjectId(sujet), child.prof ? prof : 0, classe, QStringLiteral("G"), parent,
                                 false, kYear + c.yearShift + child.yearShift});
            if (child.assigned) {
                const int a = AddSharedTeacher(id, other, {pupilA, pupilB});
                expectedRemoved[a] = child.removed;
                caseOf[a] = QLatin1String(c.name) + QStringLiteral(" (child)");
            }
        }
    }
    // A group row whose assignment was removed long ago.
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES "
                        "(987654, %1)")
             .arg(pupilA));
    // Taken before any clean-up: the baseline for the undone run, for the content of the copies
    // and for the group rows.
    const QMap<int, QString> before = Assignments("MATIERES_CLASSES_PROFS");
    const QSet<QString> groupsBefore = GroupRows();
    auto ecole = Load();

    // A failure between a copy and its deletion, in the second pass, leaves
    // the first pass undone too.
    QStringList steps;
    // The hook notes each step and throws at the second one. Seeing both names afterwards proves
    // that the first pass had already run when the failure came.
    NettoyageAnnee::SetEtapeHookForTests([&steps](const char *etape) {
        steps << QLatin1String(etape);
        if (steps.last() == QLatin1String("attributions-titulaire"))
            throw Exception(QStringLiteral("panne"));
    });
    EXPECT_THROW(ecole->NettoieAttributionsProfs(), Exception);
    // The hook must be removed before the next run, which would otherwise throw as well; it also
    // refers to the local steps.
    NettoyageAnnee::SetEtapeHookForTests({});
    EXPECT_EQ(steps, QStringList(
                         {QStringLiteral("attributions-parents"), QStringLiteral("attributions-titulaire")}));
    EXPECT_EQ(Assignments("MATIERES_CLASSES_PROFS"), before);
    EXPECT_TRUE(Assignments("TECH_MATIERES_CLASSES_PROFS").isEmpty());

    // The table of cases gives 5 removals out of 11 assignments, two of them from the child with
    // both main teacher and assignment.
    int removed = 0;
    for (bool r : expectedRemoved)
        removed += r ? 1 : 0;
    EXPECT_EQ(ecole->NettoieAttributionsProfs(), removed);
    const QMap<int, QString> after = Assignments("MATIERES_CLASSES_PROFS");
    const QMap<int, QString> copies = Assignments("TECH_MATIERES_CLASSES_PROFS");
    QSet<QString> groupsExpected;
    for (auto it = expectedRemoved.cbegin(); it != expectedRemoved.cend(); ++it) {
        SCOPED_TRACE(caseOf.value(it.key()).toStdString());
        EXPECT_EQ(after.contains(it.key()), !it.value()) << "assignment " << it.key();
        // A removed assignment must have an identical copy. For a kept one the lookup gives an
        // empty string, so a needless copy fails too.
        EXPECT_EQ(copies.value(it.key()), it.value() ? before.value(it.key()) : QString());
        // The slash belongs to the prefix: without it, assignment 12 would also claim the rows of
        // 123.
        for (const QString &g : groupsBefore)
            if (!it.value() && g.startsWith(QString::number(it.key()) + QLatin1Char('/')))
                groupsExpected.insert(g);
    }
    EXPECT_EQ(copies.size(), removed);
    // A second run finds nothing left, so removing assignments does not make others redundant.
    EXPECT_EQ(ecole->NettoieAttributionsProfs(), 0);

    // The group rows of the removed assignments, and the old orphan, go.
    EXPECT_EQ(ecole->NettoieGroupesEleves(), groupsBefore.size() - groupsExpected.size());
    EXPECT_EQ(GroupRows(), groupsExpected);
}

} // namespace
