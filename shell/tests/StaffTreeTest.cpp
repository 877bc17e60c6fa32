/*
 * Checks the staff tree that FillStaffTree builds from a school year: roots for the kinds of
 * staff, members below them, and the node it returns for selection. The fixture builds a demo
 * school in a test database, loads it into a TEcole and keeps one tree widget that is filled again
 * and again. Shape turns the tree into lines of text, and Teachers works out the expected lines of
 * the two teachers' groups from the teacher collection, so the two can be compared as lists.
 * NodePersonnel and NodePersonnelType lead from a node back to the record it stands for.
 */
#include "core/GlobalRecords.h"
#include "core/base/Collation.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/StaffTree.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The tree is declared last and so destroyed first, before the school whose records its nodes lead
// to. The globals snapshot is declared first and outlives the rest.
class StaffTree : public ::testing::Test
{
protected:
    StaffTree()
    {
        // The schema must be registered before the data module exists, the module must exist
        // before the school is built, and the school's year is needed to load the TEcole. Holding
        // env and ecole by pointer lets the body follow that order.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2024});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // One line per root: "KIND: member | member", roots and members in tree order.
    QStringList Shape() const
    {
        // A root without members gives its label, a colon and a space, for example "TECHNICIENS:
        // ". The expected texts for empty groups therefore end in a space.
        QStringList lines;
        for (int i = 0; i < arbre.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *root = arbre.topLevelItem(i);
            QStringList members;
            for (int j = 0; j < root->childCount(); ++j)
                members << root->child(j)->text(0);
            lines << root->text(0) + QStringLiteral(": ") + members.join(QStringLiteral(" | "));
        }
        return lines;
    }

    // The lines of the teachers' two groups, from the teachers themselves:
    // each one's record under the group of his level, the retired teacher's
    // with the archives only.
    QStringList Teachers(bool archives) const
    {
        QStringList lines;
        TProfesseurs *profs = ecole->GetProfesseurs();
        for (const auto &[group, fundamental] :
             {std::pair{"ENSEIGNANTS DU FONDAMENTAL", true}, std::pair{"ENSEIGNANTS DU SECONDAIRE", false}}) {
            QStringList names;
            for (int i = 0; i < profs->Count(); ++i) {
                const TProfesseur *t = profs->GetItem(i);
                if (t->FLG_FONDAMENTAL == fundamental && (archives || !t->OBSOLETE))
                    names << t->NOM + QLatin1Char(' ') + t->PRENOM;
            }
            // Sorts with the locale and without regard to case, the order expected of the tree. A
            // plain comparison of character codes would put every capital before the small letters
            // and misplace accented names.
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
            });
            lines << QString::fromUtf8(group) + QStringLiteral(": ") + names.join(QStringLiteral(" | "));
        }
        return lines;
    }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTreeWidget arbre;
};

// The group every database holds for the registration wizard's members,
// empty in the demo school.
constexpr const char *kNouveauxVide = "NOUVEAUX MEMBRES DU PERSONNEL: ";

QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

} // namespace

TEST_F(StaffTree, KindsAreBoldRootsAndMembersFollowTheArchiveAndDirectPurchaseSettings)
{
    struct Case
    {
        bool archives;
        bool achatDirect;
        QStringList shape;
    };
    // The two teachers' groups sort between ENSEIGNANTS and INTERVENANTS EXTÉRIEURS, so the fixed
    // lines are split around the place where Teachers is inserted.
    const QStringList before =
        Lines({"DIRECTION: Verhaegen Claire", "ÉDUCATEURS: Dethier Aurélie | Lemaire Sébastien",
               "ENSEIGNANTS: van den Berghe Sofie | Wauters Nathalie"});
    const QStringList after = Lines({"INTERVENANTS EXTÉRIEURS: Bodart Isabelle", kNouveauxVide,
                                     "OUVRIERS: Da Silva Maria | Mertens Jean-Pierre"});
    // Archives change the teachers' lines alone, since the archived member is a teacher. Direct
    // purchase adds a last root, "Sans groupe", with the counter customer below it.
    const Case cases[] = {
        {false, false, before + Teachers(false) + after},
        {true, false, before + Teachers(true) + after},
        {false, true, before + Teachers(false) + after + Lines({"Sans groupe: CLIENT COMPTOIR"})},
    };
    // One tree for all cases: each filling starts from a cleared tree.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "archives " << c.archives << ", achat direct " << c.achatDirect);
        GlobalParams.REPAS_EXTE = c.achatDirect;
        // With 0 for both the member and the kind there is nothing to select, so the filling
        // returns no node.
        EXPECT_EQ(FillStaffTree(ecole.get(), &arbre, 0, 0, c.archives), nullptr);
        EXPECT_EQ(Shape(), c.shape);
        for (int i = 0; i < arbre.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *root = arbre.topLevelItem(i);
            EXPECT_TRUE(root->font(0).bold()) << root->text(0).toStdString();
            const TPersonnelType *kind = NodePersonnelType(root);
            // The root for members without a kind has no record behind it. A null kind is
            // therefore matched with the fixed label here, and with kind number 0 for its members
            // below.
            EXPECT_EQ(kind ? kind->LIBELLE : QStringLiteral("Sans groupe"), root->text(0));
            for (int j = 0; j < root->childCount(); ++j) {
                const QTreeWidgetItem *n = root->child(j);
                const TPersonnel *p = NodePersonnel(n);
                ASSERT_NE(p, nullptr) << n->text(0).toStdString();
                EXPECT_EQ(p->Nom + QLatin1Char(' ') + p->Prenom, n->text(0));
                EXPECT_EQ(p->TypePersonnel, kind ? kind->Id : 0);
                EXPECT_FALSE(n->font(0).bold());
                // Just the archived member carries the archive picture; -1 stands for no state
                // picture on the others.
                EXPECT_EQ(ImageEtat(n), p->Id == school.archivedStaffId ? kImagePersonnelArchive : -1);
            }
        }
    }
}

TEST_F(StaffTree, MembersOfNoKnownKindGoUnderALastRoot)
{
    auto *technicians = new TPersonnelType;
    technicians->LIBELLE = QStringLiteral("TECHNICIENS");
    ecole->GetPersonnelsTypes()->Add(technicians);
    ASSERT_TRUE(ecole->GetPersonnelsTypes()->Save());
    TPersonnels *staff = ecole->GetPersonnels();
    // Neither number belongs to a kind: 0 means none was given and 999999 matches no record. Both
    // members must end up under the same root. The names are added in the order Zénon, adam to
    // show that sorting ignores case, as by character code "Z" would come before "a".
    for (const auto &[nom, kind] : {std::pair{"Zénon", 0}, std::pair{"adam", 999999}}) {
        auto *p = new TPersonnel;
        p->Nom = QString::fromUtf8(nom);
        p->Prenom = QStringLiteral("Paul");
        p->TypePersonnel = kind;
        staff->Add(p);
    }
    ASSERT_TRUE(staff->Save());

    FillStaffTree(ecole.get(), &arbre, 0, 0, false);
    const QStringList shape = Shape();
    // Eight roots come from the demo school: three before the teachers' groups, the two groups and
    // three after them. The new empty kind takes index 8, although T sorts after O anyway, and
    // "Sans groupe" stays last at index 9.
    ASSERT_EQ(shape.size(), 10);
    EXPECT_EQ(shape.at(8), QStringLiteral("TECHNICIENS: "));
    EXPECT_EQ(shape.at(9), QStringLiteral("Sans groupe: adam Paul | Zénon Paul"));
    EXPECT_TRUE(arbre.topLevelItem(9)->font(0).bold());
    EXPECT_EQ(NodePersonnelType(arbre.topLevelItem(9)), nullptr);
}

TEST_F(StaffTree, TheNodeToSelectIsTheShownMemberElseTheKind)
{
    const int wauters = school.staffIds.at(3);
    const int enseignants = school.staffTypeIds.at(2);
    const int ouvriers = school.staffTypeIds.at(3);
    const int archive = school.archivedStaffId;
    struct Case
    {
        const char *what;
        int personnelId, groupeId;
        bool archives;
        int member, kind; // what the returned node carries; both 0 for none
    };
    // The first row asks for a member and for a kind he does not belong to, and the member wins. A
    // hidden member falls back to the kind asked for, or to no node when that is 0 or unknown.
    const Case cases[] = {
        {"member", wauters, ouvriers, false, wauters, 0},
        {"archived member hidden", archive, enseignants, false, 0, enseignants},
        {"archived member shown", archive, 0, true, archive, 0},
        {"kind", 0, ouvriers, false, 0, ouvriers},
        {"counter customer hidden", school.directPurchaseStaffId, 0, false, 0, 0},
        {"nothing", 0, 0, false, 0, 0},
        {"unknown", 999999, 999999, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // For a member, the returned node's parent is the one root that may be open. For a kind,
        // the returned node is itself a root, and all roots must stay closed.
        QTreeWidgetItem *n = FillStaffTree(ecole.get(), &arbre, c.personnelId, c.groupeId, c.archives);
        if (c.member == 0 && c.kind == 0) {
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(n, nullptr);
        if (c.member) {
            ASSERT_NE(NodePersonnel(n), nullptr);
            EXPECT_EQ(NodePersonnel(n)->Id, c.member);
        } else {
            ASSERT_NE(NodePersonnelType(n), nullptr);
            EXPECT_EQ(NodePersonnelType(n)->Id, c.kind);
        }
        // Only the selected member's kind is opened.
        for (int i = 0; i < arbre.topLevelItemCount(); ++i)
            EXPECT_EQ(arbre.topLevelItem(i)->isExpanded(), c.member && arbre.topLevelItem(i) == n->parent())
                << arbre.topLevelItem(i)->text(0).toStdString();
        EXPECT_EQ(arbre.currentItem(), nullptr) << "the caller sets the current node";
    }
}
