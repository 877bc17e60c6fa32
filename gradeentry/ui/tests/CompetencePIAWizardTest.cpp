// The PIA competence wizard on the fixture school: the import link, an
// addition from the detail group and the close question.

#include "gradeentry/ui/Frm_CompetencePIA.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TDatabase.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QMenu>
#include <memory>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// A base class instead of code in the fixture's constructor, because bases are built before
// members: the schemas are registered before the TestDataModule member and the fixture school come
// into being.
struct SchemasAssistantPIA
{
    SchemasAssistantPIA()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
    }
};

// Each test gets a newly built school with report cards, and the global year points to it for the
// length of the test.
class AssistantPIA : private SchemasAssistantPIA, public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so env and inattendues already
    // exist when BuildSchoolFixture runs. Moving school above env would break this.
    AssistantPIA() : school(BuildSchoolFixture({24, 0, 2024}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = school.year;
    }
    ~AssistantPIA() override { GlobalParams.ANNEE = anneeAvant; }

    // The table name is joined to the text because SQL parameters cannot stand for identifiers. A
    // query that fails gives -1, so a missing table is not mistaken for an empty one.
    static int Compte(const QString &table)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    TestDataModule env;
    // Has no scripted answers and stays in place around the tests' own responders, to catch boxes
    // that no step expects.
    ScriptedMessageResponder inattendues;
    SchoolFixtureResult school;
    int anneeAvant = 0;
};

TEST_F(AssistantPIA, ImportLinkThenAnAdditionAsksBeforeClosing)
{
    TFrmCompetencePIA f;
    f.Init(school.year);
    f.FormShow();
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Attribution des Compétences pour le PIA"));
    EXPECT_EQ(f.wmWizard1->CurrentName(), QStringLiteral("wpCompetence"));
    EXPECT_FALSE(f.wmWizard1->btnTerminer->isEnabled());
    EXPECT_TRUE(f.lblImportPIA2015->isVisible());
    EXPECT_GT(f.treeGrille->topLevelItemCount(), 0);

    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        // Emits the label's signal directly, which spares the test from finding the link's
        // position in the text.
        Q_EMIT f.lblImportPIA2015->linkActivated(QStringLiteral("#"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionImportPIA2015);
    }
    EXPECT_EQ(f.grdCompetences->rowCount(), 21);
    EXPECT_FALSE(f.lblImportPIA2015->isVisible());
    EXPECT_EQ(f.cmbFiltre->count(), 5); // the empty entry and four families

    // An addition from the detail group.
    f.edLibelle->setText(QStringLiteral("Chanter"));
    f.cmbFamille->setEditText(QStringLiteral("Musique"));
    f.btnAjoutMatiere->click();
    // The import brought 21 competences and this addition makes 22; the emptied label field shows
    // that the entry was taken.
    EXPECT_EQ(f.grdCompetences->rowCount(), 22);
    EXPECT_TRUE(f.edLibelle->text().isEmpty());
    {
        // Answering No to the exit question must leave the wizard open with its unsaved changes.
        ScriptedMessageResponder boites({MessageAnswer::No});
        f.close();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionSortie);
        EXPECT_TRUE(f.isVisible());
    }
    // Goes straight to the last page, where "Terminer" becomes available; it was disabled on the
    // first one.
    f.wmWizard1->ShowPage(QStringLiteral("wmEndWizardPage1"));
    EXPECT_TRUE(f.wmWizard1->btnTerminer->isEnabled());
    f.wmWizard1->btnTerminer->click();
    // The table holds the 21 imported competences and the added one. Once they are saved, the
    // close that follows has no scripted answer because no question should appear.
    EXPECT_EQ(Compte(QStringLiteral("COMPETENCES_PIA")), 22);
    f.close();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(AssistantPIA, CommitmentsAndSubjectListsFromTheirPages)
{
    TFrmCompetencePIA f;
    f.Init(school.year);
    f.FormShow();
    f.show();
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        Q_EMIT f.lblImportPIA2015->linkActivated(QStringLiteral("#"));
    }
    // Page 4: the family's competences with their counts.
    f.wmWizard1->ShowPage(QStringLiteral("wpRemediation"));
    f.cmbFamilleCompetence->setCurrentIndex(f.cmbFamilleCompetence->findText(QStringLiteral("Sciences")));
    ASSERT_EQ(f.grdCompetenceRemediation->rowCount(), 4);
    // The row is looked up by its label, so the test does not depend on the grid's order; -1 means
    // it was not found.
    int divers = -1;
    for (int r = 0; r < 4; ++r)
        if (f.grdCompetenceRemediation->item(r, 0)->text() == QStringLiteral("Divers"))
            divers = r;
    ASSERT_GE(divers, 0);
    EXPECT_EQ(f.grdCompetenceRemediation->item(divers, 1)->text(), QStringLiteral("2"));
    f.grdCompetenceRemediation->selectRow(divers);
    ASSERT_EQ(f.grdEngagement->rowCount(), 2);
    // Kept to build a duplicate further down.
    const QString existant = f.grdEngagement->item(0, 0)->text();
    f.grdEngagement->insertRow(2);
    // Setting the item triggers the table's change notification, as typing in the new row would.
    // After the events are processed, the competence's count goes from 2 to 3.
    f.grdEngagement->setItem(2, 0, new QTableWidgetItem(QStringLiteral("Je range mon banc.")));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grdCompetenceRemediation->item(divers, 1)->text(), QStringLiteral("3"));
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.grdEngagement->insertRow(3);
        // The duplicate is in capitals, so the refusal shows that the comparison ignores case. The
        // refused row is then removed, which brings the grid back to 3 rows.
        f.grdEngagement->setItem(3, 0, new QTableWidgetItem(existant.toUpper()));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Ce libellé d'engagement a déjà été attribué à cette compétence."));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grdEngagement->rowCount(), 3);

    // Page 2: the whole family on the first subject.
    f.wmWizard1->ShowPage(QStringLiteral("wpCompetenceGrille"));
    QTreeWidgetItem *classe = f.treeGrille->topLevelItem(0);
    ASSERT_GT(classe->childCount(), 0);
    // The top-level items are classes and their children are subjects; the competence grid is
    // usable once a subject is selected.
    f.treeGrille->setCurrentItem(classe->child(0));
    EXPECT_TRUE(f.grdGrilleCompetence->isEnabled());
    f.cmbFiltre->setCurrentIndex(f.cmbFiltre->findText(QStringLiteral("Sciences")));
    f.btnFamille->click();
    EXPECT_EQ(f.grdGrilleCompetence->rowCount(), 5); // four and the empty row
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f.close();
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    // Yes leaves the wizard without saving, so the four competences just assigned to the subject
    // never reach the table.
    EXPECT_EQ(Compte(QStringLiteral("MATIERES_CLASSES_COMPET_PIA")), 0);
    EXPECT_EQ(Compte(QStringLiteral("COMPETENCES_ENGAGEMENTS")), 81);
}

TEST_F(AssistantPIA, TheMenuCommandOpensTheWizardModallyOnTheDisplayedYear)
{
    // The command is registered before the main window is created, so that its menu contains the
    // entry.
    InstallCompetencePIACommand();
    // The shift builds a mask with one bit set, that of the "Bulletins" module: an index of 3
    // would give 8.
    std::unique_ptr<TFrmMain> main = OuvreSessionPrincipale(
        QStringLiteral("SECRET"), 1 << ModuleIndex(QStringLiteral("Bulletins")), 0, QSize(1200, 800));
    QAction *a = main->mnuEleves->findChild<QAction *>(QStringLiteral("mnuCompetencesPIA"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Attribution des compétences (PIA)"));
    QString titre;
    int classes = 0;
    {
        // The handler runs while trigger() is still executing and must close the dialog itself. It
        // copies the title and the class count into outer variables, because the dialog may no
        // longer exist when they are checked. If another dialog opened, classes would stay 0 and
        // the test would fail.
        ScopedModalHandler h([&](QDialog &d) {
            titre = d.windowTitle();
            if (auto *f = dynamic_cast<TFrmCompetencePIA *>(&d))
                classes = f->treeGrille->topLevelItemCount();
            d.close();
            return d.result();
        });
        a->trigger();
    }
    EXPECT_EQ(titre, QStringLiteral("Attribution des Compétences pour le PIA"));
    EXPECT_GT(classes, 0);
    main.reset();
    // The registration is global, so it is withdrawn for the tests that follow, once the window
    // using it is gone.
    UnregisterMenuCommand(QStringLiteral("mnuCompetencesPIA"));
}

} // namespace
