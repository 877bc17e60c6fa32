// The teacher attribution window: the trees of a class code from the
// attribution rows, teachers and pupils added and removed through the
// pickers, the export and its end message.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_NewAttribution.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// Registers the schema modules from a constructor. NewAttribution names it as its first base, and
// C++ builds bases in that order before the constructor body, so the registration is done before
// TestDataModule is created there.
struct NewAttribSchemaFirst
{
    NewAttribSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterOrganisationSchema();
    }
};

// Reads the model pointer that an item keeps as a quintptr in Qt::UserRole of column 0. An item
// without that data gives 0. The item itself must not be null.
quintptr NewAttribPtr(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).value<quintptr>();
}

// Collects column 0 of the top-level rows in display order, so a comparison with a list checks
// order and count as well as text. Child rows are left out.
QStringList NewAttribTextes(QTreeWidget *t)
{
    QStringList l;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        l << t->topLevelItem(i)->text(0);
    return l;
}

// Each test starts with class code 1G already selected in a form that has been through FormShow
// but is not on screen. The tests then drive the form by selecting tree items and calling its
// click methods, and read the outcome both from the trees and from the tables.
class NewAttribution : private NewAttribSchemaFirst, public ::testing::Test
{
protected:
    NewAttribution()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        // The subject rows, the TEcole and the global parameter must share one year, otherwise the
        // form would be working on a year without these subjects.
        GlobalParams.ANNEE = school.year;
        // 1G: French in the common core, history in grid 1C.
        const int matieres[] = {0, 2};
        // For i = 0 this writes row 820000: subject 0, position 0, common-core flag 1. For i = 1
        // it writes row 820001: subject 2, position 1, flag 0. The ids are fixed so that the
        // export test can read row 820000 back.
        for (int i = 0; i < 2; ++i)
            ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                   "ANNEESCOLAIRE, MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, "
                                   "FLG_FORMATION_COMMUNE) VALUES (%1, '1G', '1C', %2, %3, 2, '0', %4, %5)")
                        .arg(820000 + i)
                        .arg(school.year)
                        .arg(school.subjectIds.at(matieres[i]))
                        .arg(i)
                        .arg(i == 0 ? 1 : 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmNewAttribution>();
        // The form receives a raw pointer while the fixture keeps ownership, and it needs the
        // school before FormShow runs.
        form->SetEcole(ecole.get());
        // Replaces the end of the program with a counter, so the export test can check that it was
        // requested exactly once.
        form->FinProgramme = [this] { ++fins; };
        form->FormShow();
        form->cmbClasse->setCurrentText(QStringLiteral("1G"));
    }
    ~NewAttribution() override
    {
        // The form goes first because it was given a raw pointer to ecole; the data module goes
        // last, once neither of them is left.
        form.reset();
        ecole.reset();
        env.reset();
    }

    // Sub-class A, then its common-core subject.
    void ChoisitFrancaisEnA()
    {
        QTreeWidgetItem *a = form->DCTreeGrid1->topLevelItem(0);
        ASSERT_TRUE(a);
        // Changing the current item is what makes the form fill the subject tree. One row is
        // expected because only French carries the common-core flag; history hangs under the
        // sub-class's grid node.
        form->DCTreeGrid1->setCurrentItem(a);
        ASSERT_EQ(form->DCTreeGrid2->topLevelItemCount(), 1);
        form->DCTreeGrid2->setCurrentItem(form->DCTreeGrid2->topLevelItem(0));
    }
    // Looks the teacher up through the same TEcole the form was given, so the pointer can be
    // compared with the ones stored in the picker's items.
    TProfesseur *Prof(int index) { return ecole->GetProfesseurs()->FindById(school.teacherIds.at(index)); }
    // Ticks the given teachers in the picker and presses "Insérer".
    ModalHandler CocheProfesseurs(QList<TProfesseur *> profs)
    {
        // The list is captured by value because the handler runs later, when the picker opens and
        // this function has already returned. The cast to a reference throws if some other dialog
        // opens instead.
        return [profs](QDialog &d) {
            auto &picker = dynamic_cast<TFrmAjoutProfesseur &>(d);
            for (int i = 0; i < picker.lstProfesseurs->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = picker.lstProfesseurs->topLevelItem(i);
                // Matches by pointer, not by displayed name. A teacher who is not in the picker is
                // simply never ticked, which shows up later as a wrong row count.
                for (TProfesseur *p : profs)
                    if (NewAttribPtr(item) == reinterpret_cast<quintptr>(p))
                        item->setCheckState(0, Qt::Checked);
            }
            // Clicking the real button runs the picker's own validation, and the handler then
            // hands back the result which that left in the dialog.
            picker.bntValider->click();
            return d.result();
        };
    }
    // Counts the whole table, not just the rows of 1G. The name is pasted into the SQL, so pass
    // only literal table names.
    int Compte(const char *table) { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmNewAttribution> form;
    int fins = 0;
};

// The class code's sub-classes with their grid, each incomplete until its
// subjects have a teacher; the subjects of the class level and of the grid.
TEST_F(NewAttribution, ShowsTheClassCodeFromTheAttributionRows)
{
    QStringList codes;
    for (int i = 0; i < form->cmbClasse->count(); ++i)
        codes << form->cmbClasse->itemText(i);
    EXPECT_TRUE(codes.contains(QStringLiteral("1G")));
    EXPECT_FALSE(codes.contains(QStringLiteral("P1"))) << "fundamental classes are not attributed here";
    // Comparing with a sorted copy checks the order without fixing which codes the fixture
    // contains.
    QStringList tri = codes;
    tri.sort();
    EXPECT_EQ(codes, tri);

    ASSERT_EQ(form->DCTreeGrid1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *classe = form->DCTreeGrid1->topLevelItem(i);
        // State 2 means that a teacher is still to be assigned; the next test sees the French
        // subject go to 1 once it has one, and back to 2 after the removal.
        EXPECT_EQ(TFrmNewAttribution::EtatNoeud(classe), 2) << i;
        ASSERT_EQ(classe->childCount(), 1);
        EXPECT_EQ(classe->child(0)->text(0).trimmed(), QStringLiteral("1C"));
        EXPECT_EQ(TFrmNewAttribution::EtatNoeud(classe->child(0)), 2);
    }
    // The labels come from the model through the same indexes, 0 and 2, as the inserted rows, so
    // the test does not depend on the fixture's wording.
    const QString fr = ecole->GetMatieres()->FindById(school.subjectIds.at(0))->LIBELLE_OFFICIEL;
    const QString hist = ecole->GetMatieres()->FindById(school.subjectIds.at(2))->LIBELLE_OFFICIEL;
    form->DCTreeGrid1->setCurrentItem(form->DCTreeGrid1->topLevelItem(0));
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid2), QStringList{fr});
    EXPECT_EQ(TFrmNewAttribution::EtatNoeud(form->DCTreeGrid2->topLevelItem(0)), 2);
    // The grid node lists only the subject without the common-core flag, just as the sub-class
    // node above listed only the one with it.
    form->DCTreeGrid1->setCurrentItem(form->DCTreeGrid1->topLevelItem(0)->child(0));
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid2), QStringList{hist});
    // Two sub-classes with two subjects each, French and history, give 2 x 2 = 4 rows.
    EXPECT_EQ(Compte("ATTRIB_CLASSE"), 4);
}

// One teacher chosen: written, shown, selected, the subject complete; the
// removal asks first and deletes the row; a cancelled picker writes nothing.
TEST_F(NewAttribution, TeacherAddedAndRemovedThroughThePicker)
{
    ChoisitFrancaisEnA();
    {
        // The inner block ends this handler's life before the next one is installed, so the second
        // opening of the picker meets only the handler that ticks a teacher.
        ScopedModalHandler annule([](QDialog &d) {
            d.reject();
            return d.result();
        });
        form->btnAjoutProfClick();
    }
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF"), 0);
    {
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF"), 1);
    ASSERT_EQ(form->DCTreeGrid3->topLevelItemCount(), 1);
    EXPECT_EQ(form->DCTreeGrid3->topLevelItem(0)->text(0), Prof(0)->NOM);
    // The new teacher must be the current row, because the removal below acts on the selection and
    // the test does not select anything itself.
    EXPECT_EQ(form->DCTreeGrid3->currentItem(), form->DCTreeGrid3->topLevelItem(0));
    EXPECT_EQ(TFrmNewAttribution::EtatNoeud(form->DCTreeGrid2->topLevelItem(0)), 1);

    // The order matters: No must leave the row in place (count 1) so that Yes still has something
    // to delete (count 0).
    for (MessageAnswer reponse : {MessageAnswer::No, MessageAnswer::Yes}) {
        // A new responder for each round keeps Shown() down to the one box of that round.
        ScriptedMessageResponder boxes{reponse};
        form->btnSupprimeProfClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().text,
                  QStringLiteral("Voulez-vous désatribuer le professeur ") + Prof(0)->GetFullName() + " ?");
        EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF"), reponse == MessageAnswer::Yes ? 0 : 1);
    }
    EXPECT_EQ(form->DCTreeGrid3->topLevelItemCount(), 0);
    EXPECT_EQ(TFrmNewAttribution::EtatNoeud(form->DCTreeGrid2->topLevelItem(0)), 2);
}

// A part named in the input box, a pupil of the sub-class ticked in the
// pupil picker, then removed after its question.
TEST_F(NewAttribution, PartAndPupilThroughTheirBoxes)
{
    ChoisitFrancaisEnA();
    {
        // A part belongs to a teacher's attribution, so a teacher is added first; the row left
        // selected is the one the part goes to.
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    {
        ScopedModalHandler libelle([](QDialog &d) {
            dynamic_cast<QInputDialog &>(d).setTextValue(QStringLiteral("Groupe 1"));
            d.accept();
            return d.result();
        });
        form->PNGButton1Click();
    }
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid4), QStringList{QStringLiteral("Groupe 1")});
    // isHidden() looks at the panel's own flag. isVisible() would be false here in any case, since
    // the form is never shown in this test.
    EXPECT_FALSE(form->PanEleve->isHidden());

    TEleve *premier = nullptr;
    {
        // The pupil is captured by reference so that the pointer read inside the picker can still
        // be checked after it closes.
        ScopedModalHandler picker([&premier](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutAttributionEleve &>(d);
            // The ASSERT_ macros return without a value, so they cannot be used in a lambda that
            // returns the dialog's result; EXPECT_ is used instead.
            EXPECT_GT(p.lstEleves->topLevelItemCount(), 0);
            QTreeWidgetItem *item = p.lstEleves->topLevelItem(0);
            premier = reinterpret_cast<TEleve *>(NewAttribPtr(item));
            item->setCheckState(0, Qt::Checked);
            p.bntValider->click();
            return d.result();
        });
        form->PNGButton3Click();
    }
    ASSERT_TRUE(premier);
    ASSERT_TRUE(premier->Classe);
    // The picker was opened for sub-class A, so the first pupil it offers has to belong to that
    // sub-class.
    EXPECT_EQ(premier->Classe->SousClasse, QStringLiteral("A"));
    ASSERT_EQ(form->DCTreeGrid5->topLevelItemCount(), 1);
    EXPECT_EQ(form->DCTreeGrid5->topLevelItem(0)->text(0), premier->GetNomMajuscule());
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF_PART_ELEVE"), 1);

    form->DCTreeGrid5->setCurrentItem(form->DCTreeGrid5->topLevelItem(0));
    ScriptedMessageResponder boxes{MessageAnswer::Yes};
    form->PNGButton4Click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().text,
              QStringLiteral("Voulez-vous supprimer l'élève ") + premier->GetNomPrenom() + " ?");
    EXPECT_EQ(form->DCTreeGrid5->topLevelItemCount(), 0);
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF_PART_ELEVE"), 0);
}

// Removing a part asks first; on Yes the part goes with its pupils and the
// teacher's parts are shown again.
TEST_F(NewAttribution, RemovingAPartTakesItsPupils)
{
    ChoisitFrancaisEnA();
    {
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    // Two parts are created so that the removal can be seen to take one and leave the other.
    for (const char *libelle : {"Groupe 1", "Groupe 2"}) {
        ScopedModalHandler box([libelle](QDialog &d) {
            dynamic_cast<QInputDialog &>(d).setTextValue(QString::fromLatin1(libelle));
            d.accept();
            return d.result();
        });
        form->PNGButton1Click();
    }
    // Selects Groupe 1 explicitly, so the pupils go to the part that is removed below, whichever
    // part the last creation left selected.
    form->DCTreeGrid4->setCurrentItem(form->DCTreeGrid4->topLevelItem(0));
    {
        ScopedModalHandler picker([](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutAttributionEleve &>(d);
            // Ticks two pupils at most; the check after the picker requires exactly two rows, so
            // sub-class A needs at least two pupils in the fixture.
            for (int i = 0; i < p.lstEleves->topLevelItemCount() && i < 2; ++i)
                p.lstEleves->topLevelItem(i)->setCheckState(0, Qt::Checked);
            p.bntValider->click();
            return d.result();
        });
        form->PNGButton3Click();
    }
    ASSERT_EQ(Compte("ATTRIB_CLASSE_PROF_PART_ELEVE"), 2);

    for (MessageAnswer reponse : {MessageAnswer::No, MessageAnswer::Yes}) {
        // Selected again in each round, so the question names Groupe 1 both after No, when two
        // parts remain, and for Yes, which leaves one.
        form->DCTreeGrid4->setCurrentItem(form->DCTreeGrid4->topLevelItem(0));
        ScriptedMessageResponder boxes{reponse};
        form->PNGButton2Click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().text, QStringLiteral("Voulez-vous supprimer la partie Groupe 1 ?"));
        EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF_PART"), reponse == MessageAnswer::Yes ? 1 : 2);
    }
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid4), QStringList{QStringLiteral("Groupe 2")});
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF_PART"), 1);
    // Both pupils were in Groupe 1, so deleting that part must leave no pupil row, although Groupe
    // 2 still exists.
    EXPECT_EQ(Compte("ATTRIB_CLASSE_PROF_PART_ELEVE"), 0);
}

// The arrow keys move through the sub-class tree and the subject tree as a
// click does: the subjects of the reached node, then its teachers.
TEST_F(NewAttribution, ArrowKeysActAsClicks)
{
    ChoisitFrancaisEnA();
    {
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    const QString fr = ecole->GetMatieres()->FindById(school.subjectIds.at(0))->LIBELLE_OFFICIEL;
    const QString hist = ecole->GetMatieres()->FindById(school.subjectIds.at(2))->LIBELLE_OFFICIEL;
    QTreeWidget *classes = form->DCTreeGrid1;
    // Down goes to the next visible row. With the tree collapsed it would reach the second
    // sub-class instead of A's grid.
    classes->expandAll();
    classes->setFocus();
    QTest::keyClick(classes, Qt::Key_Down); // A's grid
    EXPECT_EQ(classes->currentItem(), classes->topLevelItem(0)->child(0));
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid2), QStringList{hist});
    // Moving to another node shows new subjects with none selected, so the teacher of French must
    // no longer be listed.
    EXPECT_EQ(form->DCTreeGrid3->topLevelItemCount(), 0);
    QTest::keyClick(classes, Qt::Key_Up); // back to A
    EXPECT_EQ(NewAttribTextes(form->DCTreeGrid2), QStringList{fr});

    QTreeWidget *matieres = form->DCTreeGrid2;
    // ArrowKeys needs a tree without a current row here: Down then has to land on the first
    // subject and bring its teacher back by itself.
    matieres->setCurrentItem(nullptr);
    EXPECT_EQ(form->DCTreeGrid3->topLevelItemCount(), 0);
    matieres->setFocus();
    QTest::keyClick(matieres, Qt::Key_Down);
    EXPECT_EQ(matieres->currentItem(), matieres->topLevelItem(0));
    ASSERT_EQ(form->DCTreeGrid3->topLevelItemCount(), 1);
    EXPECT_EQ(form->DCTreeGrid3->topLevelItem(0)->text(0), Prof(0)->NOM);
}

// The export writes the teacher into the class subject, tells what it did
// and ends the program.
TEST_F(NewAttribution, ExportShowsItsCountsAndEndsTheProgram)
{
    ChoisitFrancaisEnA();
    {
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    form->btnExportAttributionClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    // Only the start of one count line is checked, so the test holds whatever numbers and other
    // lines the message contains.
    EXPECT_TRUE(boxes.Shown().first().text.contains(QStringLiteral("Matières exportées : ")));
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(form->btnExportAttribution->text(), QStringLiteral("Exporter vers Attributions"));
    // Row 820000 is the French subject inserted by the fixture; the export must have copied the
    // chosen teacher's id into it.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT PROFID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = 820000")).toInt(),
              school.teacherIds.at(0));
}

TEST_F(NewAttribution, Screenshot)
{
    ChoisitFrancaisEnA();
    {
        ScopedModalHandler picker(CocheProfesseurs({Prof(0)}));
        form->btnAjoutProfClick();
    }
    // A set size keeps the picture's dimensions the same from run to run.
    form->resize(1100, 560);
    form->show();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs pass and overwrite the
    // picture.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/newattrib.png")));
    form->hide();
}

} // namespace
