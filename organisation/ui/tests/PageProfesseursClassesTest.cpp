// The teachers-per-class page of the attribution wizard over the demo school:
// the tree shows what the rules list, the buttons and check boxes reach the
// rules, the refusals are shown, and nothing is written before "Terminer".

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Attribution_ProfesseursClasses.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the wizard page through its own widgets and compares the result with the rule objects
// behind it. The constructor prepares the database, SetUp opens the attribution state and adds the
// class subjects to it in memory, and the page is then built on that same state, so a click shows
// up in the subjects and a change to a subject shows up after the next Montre. This small base is
// listed first because bases are constructed in order: the schema is registered before the test
// base, the members and the constructor body that creates the data module.
struct PageProfsClassesSchemaFirst
{
    PageProfsClassesSchemaFirst() { RegisterDemoSchema(); }
};

// The values count up from 930001 to 930005 and must stay equal to the ids written out in the
// INSERT of the constructor, since Ajoute looks the subjects up by them.
enum : int { kPpcMath = 930001, kPpcFrancais, kPpcGym, kPpcGymFilles, kPpcConduite };

// Gives the texts in the order the boxes were shown. Tests compare the whole list, so an extra or
// repeated box fails as surely as a missing one.
QStringList TextesPageProfsClasses(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

// The demo school's first course grid with: mathematics (no common teacher),
// French (common teacher), physical education with a girls' sub-course and
// behaviour; its first pupil is a boy, the others girls.
class PageProfsClasses : private PageProfsClassesSchemaFirst, public ::testing::Test
{
protected:
    PageProfsClasses()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        GlobalParams.MULTI_PROF = true;
        // The subjects are inserted here, before SetUp opens the state, so that Ajoute can find
        // them through etat.Matieres.
        ExecSql(QStringLiteral(
            "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, TYPE_SOUSMATIERE, "
            "FLG_FONDAMENTAL, CODE_OFFICIEL) VALUES (930001, 'Mathématiques', '0', '', '0', 0, 0), "
            "(930002, 'Français', '0', '', '0', 0, 0), (930003, 'Education physique', '3', '', '0', 0, 0), "
            "(930004, 'Gym filles', '3', 'F', '0', 0, 0), (930005, 'Conduite', '5', '', '0', 0, 0)"));
    }
    void SetUp() override
    {
        // The state is opened twice: this first time only to learn which pupils the grid holds,
        // the second time to load the sexes written to the database in between.
        Ouvre();
        // An ASSERT inside a helper leaves only that helper, so SetUp has to look for the failure
        // itself before it goes on to use the pupils.
        ASSERT_FALSE(HasFatalFailure());
        // The tests use pupils 0 to 2 by index.
        ASSERT_GE(eleves.size(), 3);
        ExecSql(QStringLiteral("UPDATE ELEVES SET SEXE_TYPE = 'F' WHERE ELEVE_ID IN (%1, %2)")
                    .arg(eleves.at(1))
                    .arg(eleves.at(2)));
        ExecSql(QStringLiteral("UPDATE ELEVES SET SEXE_TYPE = 'M' WHERE ELEVE_ID = %1").arg(eleves.at(0)));
        Ouvre();
        ASSERT_FALSE(HasFatalFailure());
        // Added only after the second Ouvre, because that call replaces the school and the grid
        // these subjects are attached to.
        math = Ajoute(kPpcMath);
        francais = Ajoute(kPpcFrancais, etat.Professeurs->FindById(school.teacherIds.at(0)));
        gym = Ajoute(kPpcGym);
        filles = Ajoute(kPpcGymFilles, nullptr, gym);
        Ajoute(kPpcConduite);
        page = std::make_unique<TPageAttributionProfesseurs>(etat);
    }
    ~PageProfsClasses() override
    {
        // The page works on etat, so it has to go before etat is closed. Leaving it to the member
        // destructors would be too late, as they run after this body.
        page.reset();
        etat.Ferme();
    }

    void Ouvre()
    {
        // The state was given a raw pointer to the school, so it is closed before the assignment
        // below destroys the previous one.
        etat.Ferme();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        etat.Ouvre(ecole.get(), false, false);
        ASSERT_FALSE(etat.Grilles.isEmpty());
        grille = etat.Grilles.first();
        // Without this the second call would append the same pupils again. Pupils flagged
        // FlgSortie are skipped, so an index in eleves need not be the pupil's index in the grid.
        eleves.clear();
        for (int i = 0; i < grille->NbEleves(); ++i)
            if (!grille->GetEleve(i)->FlgSortie)
                eleves << grille->GetEleve(i)->ELEVE_ID;
    }

    // Builds a class subject and puts it in the grid's list, or under parent when one is given. A
    // null commun means no common teacher, which is what makes the page list the subject.
    TMatiereClasse *Ajoute(int matiereId, TProfesseur *commun = nullptr, TMatiereClasse *parent = nullptr)
    {
        TMatieresClasse &liste = *etat.MatieresClasse(grille);
        auto *mc = new TMatiereClasse(etat.Professeurs);
        mc->Matiere = etat.Matieres->FindById(matiereId);
        mc->Professeur = commun;
        // Places the subject after those already counted: with two in the list it gets position 3.
        mc->POS = liste.Count() + 1;
        return parent ? liste.AddSousMatiere(parent, mc) : liste.Add(mc);
    }

    // A teacher listed for the class subject, with one pupil when given.
    static void Donne(TMatiereClasse *mc, TProfesseur *p, int eleveId = 0)
    {
        // The teacher must be added first, because the pupil goes into the entry that
        // FindByProfesseur then looks up. An eleveId of 0 leaves the entry without pupils.
        mc->AddProfesseur(p);
        if (eleveId)
            mc->GetProfesseurs()->FindByProfesseur(p->Id)->GetEleves()->AddEleve(eleveId);
    }

    TProfesseur *Prof(int i) { return etat.Professeurs->FindById(school.teacherIds.at(i)); }

    // Labels of the direct children, in tree order. An object that has no node gives the same
    // empty list as a node without children.
    QStringList Enfants(const void *objet)
    {
        QStringList t;
        if (QTreeWidgetItem *n = page->NoeudDe(objet))
            for (int i = 0; i < n->childCount(); ++i)
                t << n->child(i)->text(0);
        return t;
    }

    // Making the item current stands in for the user's click and lets the page react to the
    // selection.
    void Selectionne(const void *objet)
    {
        QTreeWidgetItem *n = page->NoeudDe(objet);
        ASSERT_NE(n, nullptr);
        page->treeGrilleMatiere->setCurrentItem(n);
    }

    void Choisit(const TProfesseur *p)
    {
        // The teacher is found by the displayed full name; findText gives -1 when the list does
        // not offer it.
        const int i = page->cmbProfesseur->findText(p->GetFullName());
        ASSERT_GE(i, 0);
        page->cmbProfesseur->setCurrentIndex(i);
    }

    struct EtatEleve
    {
        bool actif, coche, grise;
        bool operator==(const EtatEleve &) const = default;
    };
    EtatEleve Eleve(int i)
    {
        QTreeWidgetItem *n = page->NoeudEleve(eleves.at(i));
        if (!n) {
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // and an all-false state is returned in place of dereferencing a null node.
            ADD_FAILURE() << "pupil " << i << " not shown";
            return {};
        }
        return {n->flags().testFlag(Qt::ItemIsEnabled), n->checkState(0) == Qt::Checked,
                n->foreground(0).color() == QColor(Qt::gray)};
    }

    int LignesProfs()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS")).toInt();
    }

    // Members are destroyed in reverse order, so the data module, declared first, outlives the
    // school, the state and the page.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TAttributionEtat etat;
    TClasse *grille = nullptr;
    QList<int> eleves;
    // Set by SetUp for the state as last opened; a further Ouvre in a test would require adding
    // them again.
    TMatiereClasse *math = nullptr, *francais = nullptr, *gym = nullptr, *filles = nullptr;
    std::unique_ptr<TPageAttributionProfesseurs> page;
};

TEST_F(PageProfsClasses, TreeListsTheClassSubjectsThatTakeTeachers)
{
    math->AddProfesseur(Prof(1));
    page->Montre(grille);
    EXPECT_EQ(Enfants(grille), QStringList({"Mathématiques", "Education physique : Gym filles"}))
        << "common teacher, parent with sub-courses and behaviour are not listed";
    EXPECT_EQ(Enfants(math), QStringList{Prof(1)->GetFullName()});
    EXPECT_TRUE(page->NoeudDe(grille)->isExpanded());
    EXPECT_EQ(page->treeGrilleMatiere->currentItem(), page->NoeudDe(grille));
    // The page is never shown in this test, so isVisible would be false whatever the page did;
    // isVisibleTo asks whether the box would appear along with its page.
    EXPECT_TRUE(page->cbGroupEnseignants->isVisibleTo(page.get()));
    // A common teacher given on the grid page takes the subject out.
    math->Professeur = Prof(2);
    // A null grid refreshes the page and keeps the grid's node. Mathematics now has a common
    // teacher, so of the two subjects only the girls' course remains.
    page->Montre(nullptr);
    EXPECT_EQ(Enfants(grille), QStringList{"Education physique : Gym filles"});
}

TEST_F(PageProfsClasses, AttribuerCheckAndEnleverStayInMemory)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    page->Montre(grille);
    Selectionne(math);
    EXPECT_EQ(page->PageControl1->tabText(0), QStringLiteral("Attribuer Mathématiques à"));
    Choisit(Prof(1));
    page->BitBtn5->click();
    TMatiereClasseProf *entree = math->GetProfesseurs()->FindByProfesseur(Prof(1)->Id);
    ASSERT_NE(entree, nullptr);
    // After a successful attribution the new teacher's node becomes the current one, under its
    // subject, and that selection is what brings up the pupil tree.
    QTreeWidgetItem *noeud = page->treeGrilleMatiere->currentItem();
    ASSERT_NE(noeud, nullptr);
    EXPECT_EQ(noeud->text(0), Prof(1)->GetFullName());
    EXPECT_EQ(noeud->parent(), page->NoeudDe(math));
    EXPECT_FALSE(page->tvClasse->isHidden());
    EXPECT_EQ(page->PageControl1->tabText(1), QStringLiteral("Attribuer %1 à").arg(Prof(1)->GetFullName()));

    // A second time: refused, shown, not doubled.
    page->BitBtn5->click();
    // The current node is now the teacher and no longer the subject, yet the button still resolves
    // to mathematics.
    EXPECT_EQ(TextesPageProfsClasses(boxes),
              QStringList{"Ce professeur est déjà attribué à la matière de cette classe"});
    EXPECT_EQ(math->GetProfesseurs()->Count(), 1);
    EXPECT_EQ(Enfants(math).size(), 1);

    // Checking a pupil, and a whole class, gives the teacher those pupils.
    page->NoeudEleve(eleves.at(0))->setCheckState(0, Qt::Checked);
    // Changing the check state from code emits the same itemChanged signal as a user's click,
    // which is how the choice reaches the entry's pupil list.
    EXPECT_TRUE(entree->GetEleves()->HasEleve(eleves.at(0)));
    QTreeWidgetItem *classe = page->NoeudEleve(eleves.at(1))->parent();
    classe->setCheckState(0, Qt::Checked);
    for (int i = 0; i < classe->childCount(); ++i)
        EXPECT_EQ(classe->child(i)->checkState(0), Qt::Checked) << i;
    EXPECT_TRUE(entree->GetEleves()->HasEleve(eleves.at(1)));
    page->NoeudEleve(eleves.at(1))->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(entree->GetEleves()->HasEleve(eleves.at(1)));

    // Removes the selected teacher. The test looks the entry up by id afterwards and no longer
    // uses entree.
    page->BitBtn1->click();
    EXPECT_EQ(math->GetProfesseurs()->FindByProfesseur(Prof(1)->Id), nullptr);
    EXPECT_TRUE(Enfants(math).isEmpty());
    EXPECT_TRUE(page->tvClasse->isHidden());
    EXPECT_EQ(page->cmbProfesseur->currentIndex(), -1);
    EXPECT_EQ(LignesProfs(), 0) << "nothing written before \"Terminer\"";
    // The one box is the earlier refusal of the duplicate; checking, unchecking and removing
    // showed none.
    EXPECT_EQ(boxes.Shown().size(), 1);
}

TEST_F(PageProfsClasses, RefusalsAreShown)
{
    const QString sansMatiere = QStringLiteral("Veuillez sélectionner une matière dans les grilles");
    const QString sansProf = QStringLiteral("Veuillez sélectionner un professeur dans la liste");
    const struct
    {
        const char *name;
        std::function<void()> action;
        QString message;
    } cases[] = {
        {"Attribuer on a grid", [&] { Selectionne(grille); page->BitBtn5->click(); }, sansMatiere},
        {"Enlever on a grid", [&] { Selectionne(grille); page->BitBtn1->click(); }, sansMatiere},
        {"Attribuer without teacher", [&] { Selectionne(math); page->BitBtn5->click(); }, sansProf},
        {"Enlever without teacher", [&] { Selectionne(math); page->BitBtn1->click(); }, sansProf},
        {"teacher group on a grid", [&] { Selectionne(grille); page->cbGroupEnseignants->click(); },
         sansMatiere},
    };
    for (const auto &c : cases) {
        page->Montre(grille);
        // A new responder for each case keeps only that case's texts, so the expected list always
        // has exactly one entry.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        c.action();
        EXPECT_EQ(TextesPageProfsClasses(boxes), QStringList{c.message}) << c.name;
        EXPECT_EQ(math->GetProfesseurs()->Count(), 0) << c.name;
        // A click toggles the check box before the page can refuse, so this also proves that the
        // page puts it back.
        EXPECT_FALSE(page->cbGroupEnseignants->isChecked()) << c.name;
    }
    EXPECT_FALSE(math->FLG_GROUPE_ENSEIGNANT);
}

TEST_F(PageProfsClasses, PupilsShowAsTheRulesSay)
{
    // Prof(1) holds the boy in mathematics, while Prof(2) has no pupils in either subject. The
    // cases look at the pupils from Prof(2)'s side.
    Donne(math, Prof(1), eleves.at(0));
    math->AddProfesseur(Prof(2));
    filles->AddProfesseur(Prof(2));
    page->Montre(grille);
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char *name;
        TMatiereClasse *mc;
        // When empty, the case selects a teacher of mc; otherwise this action runs on the
        // selection left by the case before. The order therefore matters: the third case switches
        // the group on and the fourth switches it off again.
        std::function<void()> avant;
        QList<EtatEleve> attendus; // the first three pupils
    } cases[] = {
        {"girls' course disables the boy", filles, {}, {{false, false, false}, {true, false, false}, {true, false, false}}},
        {"pupil of another teacher", math, {}, {{false, true, true}, {true, false, false}, {true, false, false}}},
        {"teacher group", math, [&] { page->cbGroupEnseignants->click(); },
         {{false, true, true}, {false, true, true}, {false, true, true}}},
        {"group off shows the teacher's choice again", math, [&] { page->cbGroupEnseignants->click(); },
         {{false, true, true}, {true, false, false}, {true, false, false}}},
    };
    for (const auto &c : cases) {
        if (!c.avant) {
            QTreeWidgetItem *n = page->NoeudDe(c.mc);
            ASSERT_NE(n, nullptr) << c.name;
            // Prof(2) is listed under both subjects, so the node is reached through its subject.
            // In mathematics, with two teachers, this takes child 1, the one added last.
            page->treeGrilleMatiere->setCurrentItem(n->child(n->childCount() - 1));
        } else
            c.avant();
        for (int i = 0; i < 3; ++i)
        {
            const EtatEleve v = Eleve(i);
            EXPECT_TRUE(v == c.attendus.at(i))
                << c.name << " pupil " << i << ": " << v.actif << v.coche << v.grise;
        }
        // The subject carries an icon exactly while the group flag is set: after the third case
        // the flag is true and the icon must not be null, after the fourth the reverse.
        if (c.avant)
            EXPECT_EQ(page->NoeudDe(math)->icon(0).isNull(), !math->FLG_GROUPE_ENSEIGNANT) << c.name;
    }
    EXPECT_FALSE(math->FLG_GROUPE_ENSEIGNANT);
    // The class holding a disabled pupil takes no check, yet its other pupils can.
    QTreeWidgetItem *classe = page->NoeudEleve(eleves.at(0))->parent();
    EXPECT_FALSE(classe->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(page->NoeudEleve(eleves.at(1))->flags().testFlag(Qt::ItemIsEnabled));
    // While the group was on, all three pupils appeared checked, but that was display only:
    // Prof(1) still has the boy in the list.
    EXPECT_TRUE(math->GetProfesseurs()->FindByProfesseur(Prof(1)->Id)->GetEleves()->HasEleve(eleves.at(0)))
        << "the group kept the lists";
}

TEST_F(PageProfsClasses, ArchivedTeacherIsReported)
{
    TProfesseur *archive = etat.Professeurs->FindById(school.obsoleteTeacherId);
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->OBSOLETE);
    math->AddProfesseur(archive);
    page->Montre(grille);
    // Created after Montre and just before the selection, so the recorded message is the one
    // caused by selecting the teacher.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Selectionne(archive);
    EXPECT_EQ(TextesPageProfsClasses(boxes),
              QStringList{"Le professeur attribué a été archivé. Veuillez réactiver celui-ci."});
    EXPECT_EQ(page->cmbProfesseur->findText(archive->GetFullName()), -1);
}

TEST_F(PageProfsClasses, OptimisationOnlyAfterThePageWasShown)
{
    math->AddProfesseur(Prof(1));
    page->OptimiseProfesseurs();
    EXPECT_EQ(math->Professeur, nullptr) << "never shown: nothing";
    page->Montre(grille);
    page->OptimiseProfesseurs();
    // A single teacher without pupils of their own becomes the common teacher, and the list goes
    // from one entry to none.
    EXPECT_EQ(math->Professeur, Prof(1));
    EXPECT_EQ(math->GetProfesseurs()->Count(), 0);
}

// The page on the demo school, a teacher of mathematics selected.
TEST_F(PageProfsClasses, Screenshot)
{
    Donne(math, Prof(1), eleves.at(0));
    math->AddProfesseur(Prof(2));
    page->resize(900, 600);
    page->show();
    page->Montre(grille);
    ASSERT_FALSE(HasFatalFailure());
    // Here Prof(2) is listed under mathematics alone, so the teacher object is enough to find the
    // node.
    Selectionne(Prof(2));
    EXPECT_FALSE(page->tvClasse->isHidden());
    page->PageControl1->setCurrentIndex(1);
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/attribution-professeurs-classes.png")));
    page->hide();
}

} // namespace
