// The competence referential's wizard on the fixture school: the import
// link, the detail group's refusals, the family filter, a grid subject's
// list and the close question.

#include "pedagogy/ui/Frm_Competence.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace espacefixture;

namespace {

// Each test gets its own database with the demo school, a TEcole loaded from it, and two global
// parameters set to known values. The globals belong to the whole process, so the constructor
// saves them and the destructor puts them back.
class FrmCompetence : public ::testing::Test
{
protected:
    FrmCompetence()
    {
        // Order matters here: the schemas are registered before the data module is built, the
        // school is written after that, and TEcole comes last, once the year and source it is
        // tested under are set.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        anneeAvant = GlobalParams.ANNEE;
        sourceAvant = GlobalParams.SRCINFELEV;
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), true, TDateTime(),
                                         std::nullopt, false);
    }
    ~FrmCompetence() override
    {
        // The second test changes SRCINFELEV halfway through; without this restore, later tests
        // would inherit that value.
        GlobalParams.ANNEE = anneeAvant;
        GlobalParams.SRCINFELEV = sourceAvant;
    }
    // Gives the first integer of the result. QList::value(0) yields 0 when the query returns no
    // row, so an empty result does not crash.
    static int Compte(const QString &sql) { return IdsEspace(sql).value(0); }

    // Lists the distinct texts of column 2 in the order they first appear. The grid must have an
    // item in that column on each row, since the pointer is not checked.
    static QStringList Familles(const QTableWidget *g)
    {
        QStringList f;
        for (int r = 0; r < g->rowCount(); ++r)
            f << g->item(r, 2)->text();
        f.removeDuplicates();
        return f;
    }

    // The list cells hold a combo box, not an item. The marker text separates "no combo box in
    // this row" from "a combo box with nothing chosen", which gives an empty string.
    static QString Cellule(const QTableWidget *g, int r)
    {
        const auto *cmb = qobject_cast<const QComboBox *>(g->cellWidget(r, 0));
        return cmb ? cmb->currentText() : QStringLiteral("<aucune>");
    }

    std::unique_ptr<TestDataModule> env;
    // Has no scripted answer and lasts as long as the test. Blocks that expect a message box
    // declare their own responder with the answer to give.
    ScriptedMessageResponder inattendues;
    TEcoleEspace fixture;
    // Declared after env, so it is destroyed first: members go in reverse order of declaration.
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;
    QString sourceAvant;
};

// Starts with an empty referential, fills it by import, then edits it in the window without
// reaching the finish page. Row counts follow each step: 0, 880 after import, 881 after an
// addition, 880 after a deletion.
TEST_F(FrmCompetence, ImportThenDetailRefusalsFilterAndDeleteOfAUsedCompetence)
{
    TFrmCompetence f;
    f.SetEcole(ecole.get());
    f.FormShow();
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Attribution des Compétences"));
    EXPECT_EQ(f.wmWizard1->CurrentName(), QStringLiteral("wpCompetence"));
    EXPECT_TRUE(f.FPUrlLabel1->isVisible());
    EXPECT_GT(f.treeGrille->topLevelItemCount(), 1);
    EXPECT_EQ(f.grdCompetences->rowCount(), 0);

    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        // The signal is emitted directly, as a click on the link would do. The responder answers
        // "Yes" to the import question and lives only for this block.
        Q_EMIT f.FPUrlLabel1->linkActivated(QStringLiteral("#"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionImportSocles);
    }
    ASSERT_EQ(f.grdCompetences->rowCount(), 880);
    EXPECT_EQ(f.cmbFiltre->count(), 12); // the empty entry and eleven families
    // The competence is found by its Id and not by a fixed row, so the check does not depend on
    // how the grid is sorted.
    for (int r = 0; r < f.grdCompetences->rowCount(); ++r)
        if (f.CompetenceLigne(r)->Id == 1) {
            EXPECT_EQ(f.grdCompetences->item(r, 1)->text(), QStringLiteral("Lire"));
            EXPECT_EQ(f.grdCompetences->item(r, 0)->background().color(), QColor(217, 217, 217));
            EXPECT_TRUE(f.grdCompetences->item(r, 1)->font().bold());
        }

    // The family filter of the page.
    f.cmbFamilleCompetence->setCurrentIndex(
        f.cmbFamilleCompetence->findText(QStringLiteral("Histoire - 1er degré")));
    // The handler is called by hand because QComboBox does not emit its activated signal when code
    // changes the index.
    f.cmbFamilleCompetenceClick();
    EXPECT_EQ(f.grdCompetences->rowCount(), 45);
    EXPECT_EQ(Familles(f.grdCompetences), QStringList{QStringLiteral("Histoire - 1er degré")});
    // Index 0 stands for no filter: the grid goes from the 45 rows of one family back to all 880.
    f.cmbFamilleCompetence->setCurrentIndex(0);
    f.cmbFamilleCompetenceClick();
    EXPECT_EQ(f.grdCompetences->rowCount(), 880);

    // "Lire" exists in that family; in another one it is accepted.
    f.edLibelle->setText(QStringLiteral("lire"));
    f.cmbFamille->setEditText(QStringLiteral("Français 1er degré commun"));
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.btnAjoutMatiere->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est existe déjà."));
    }
    EXPECT_EQ(f.grdCompetences->rowCount(), 880);
    EXPECT_EQ(f.edLibelle->text(), QStringLiteral("lire")) << "nothing typed is lost";
    f.cmbFamille->setEditText(QStringLiteral("Musique"));
    f.btnAjoutMatiere->click();
    ASSERT_EQ(f.grdCompetences->rowCount(), 881);
    EXPECT_TRUE(f.edLibelle->text().isEmpty());
    // Adding leaves the new row current. The pointer is kept so that the same competence can be
    // found again by identity after other rows have been selected.
    TCompetence *musique = f.CompetenceLigne(f.grdCompetences->currentRow());
    ASSERT_NE(musique, nullptr);
    EXPECT_EQ(musique->Famille, QStringLiteral("Musique"));

    // A competence a pupil's card evaluates stays.
    const int bulletin = Compte(QStringLiteral("SELECT MIN(BULLETINID) FROM BULLETIN_ELEVE"));
    // One evaluation row on any report card is enough to make competence 3 count as used.
    ExecEspace(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                       "COMPETENCE_ID, EVALUATION) VALUES (?, 1, 1, 3, 'A')"),
        {bulletin});
    int ligne3 = -1;
    for (int r = 0; r < f.grdCompetences->rowCount(); ++r)
        if (f.CompetenceLigne(r)->Id == 3)
            ligne3 = r;
    ASSERT_GE(ligne3, 0);
    f.grdCompetences->selectRow(ligne3);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.btnEffaceMatiere->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kRefusReferentielUtilisee);
    }
    EXPECT_EQ(f.grdCompetences->rowCount(), 881);
    // The added competence has no evaluation, so it goes without a message box, in contrast to the
    // refusal just above.
    for (int r = 0; r < f.grdCompetences->rowCount(); ++r)
        if (f.CompetenceLigne(r) == musique)
            f.grdCompetences->selectRow(r);
    f.btnEffaceMatiere->click();
    EXPECT_EQ(f.grdCompetences->rowCount(), 880);

    // Something changed: closing asks first; "Non" keeps the window.
    {
        ScriptedMessageResponder boites({MessageAnswer::No});
        // A "No" makes the window ignore the close request, so it stays visible and the same
        // object can be closed again in the next block.
        f.close();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionSortieReferentiel);
        EXPECT_TRUE(f.isVisible());
    }
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f.close();
        EXPECT_FALSE(f.isVisible());
    }
    // The import was written at once; nothing else was.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")), 880);
}

// Follows one subject's list from empty to saved: choosing, refusing a duplicate, typing a new
// text, reordering, copying to another class, changing the label style, filtering, and finally
// writing through the finish button.
TEST_F(FrmCompetence, AGridSubjectTakesChosenAndTypedCompetencesAndFinishSavesThem)
{
    // NUMERO runs against the ids: id 1 has number 2 and id 2 has number 1. A list left in id
    // order would therefore fail the sort check below.
    ExecEspace(
        QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
                       "(1, 'Maths', '2', 'Zéro', '.'), (2, 'Maths', '1', 'Additionner', '.')"));
    // Moves the counter well past the ids inserted by hand, so that the competence created later
    // does not collide with 1 or 2.
    ExecEspace(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'COMPETENCES'"));
    TFrmCompetence f;
    f.SetEcole(ecole.get());
    f.FormShow();
    f.show();
    // The import link is offered when the referential is empty, as in the first test; here two
    // competences already exist.
    EXPECT_FALSE(f.FPUrlLabel1->isVisible());
    f.wmWizard1->ShowPage(QStringLiteral("wpCompetenceGrille"), true);
    EXPECT_FALSE(f.cmbFiltre->isVisible());
    EXPECT_FALSE(f.grdGrilleCompetence->isEnabled());
    QTreeWidgetItem *classe = f.treeGrille->topLevelItem(0);
    ASSERT_GT(classe->childCount(), 0);
    // Top-level nodes are classes and their children are subjects. Selecting a subject is what
    // enables the grid, which was disabled just before.
    f.treeGrille->setCurrentItem(classe->child(0));
    TMatiereClasse *mc = f.MatiereSelectionnee();
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(f.grdGrilleCompetence->isEnabled());
    // The grid keeps a free row after the chosen competences: one row for an empty list, two once
    // the first choice is made.
    ASSERT_EQ(f.grdGrilleCompetence->rowCount(), 1);
    ASSERT_EQ(f.Choix().size(), 2);
    EXPECT_EQ(f.Choix().at(0).first, QStringLiteral("1 Additionner")); // sorted
    EXPECT_EQ(f.Choix().at(1).first, QStringLiteral("2 Zéro"));

    f.grdGrilleCompetenceCellEdited(0, QStringLiteral("2 Zéro"));
    // Runs whatever the edit left in the event queue before the grid is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(f.grdGrilleCompetence->rowCount(), 2);
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 0), QStringLiteral("2 Zéro"));
    // The same competence in the next row: refused, the cell emptied again.
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.grdGrilleCompetenceCellEdited(1, QStringLiteral("2 Zéro"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà attribuée"));
    }
    // An empty string, not the "<aucune>" marker, shows that the row still has its combo box and
    // can take another choice.
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 1), QString());
    // A typed text: "Non" adds nothing, "Oui" adds it to the referential too.
    {
        ScriptedMessageResponder boites({MessageAnswer::No});
        // This text matches none of the choices, so the window asks before creating it. After "No"
        // the subject still has one competence.
        f.grdGrilleCompetenceCellEdited(1, QStringLiteral("Chanter juste"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionCompetenceInconnue);
    }
    EXPECT_EQ(mc->GetCompetences()->Count(), 1);
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f.grdGrilleCompetenceCellEdited(1, QStringLiteral("Chanter juste"));
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(mc->GetCompetences()->Count(), 2);
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 1), QStringLiteral("Chanter juste"));
    // Two competences inserted at the start plus the typed one: it joined the referential grid as
    // well as the subject's list.
    EXPECT_EQ(f.grdCompetences->rowCount(), 3);

    // Moved up and down again from the list's menu.
    f.grdGrilleCompetence->setCurrentCell(1, 0);
    // The current row follows the moved entry from 1 to 0, so the next call moves the same entry
    // back down without a new selection.
    f.Remonterlamatire1Click();
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 0), QStringLiteral("Chanter juste"));
    EXPECT_EQ(f.grdGrilleCompetence->currentRow(), 0);
    f.Descendrelamatire1Click();
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 1), QStringLiteral("Chanter juste"));

    // F2 in the tree on the same subject of the next class copies the list.
    QTreeWidgetItem *suivante = nullptr;
    for (int i = 1; i < f.treeGrille->topLevelItemCount() && !suivante; ++i)
        for (int j = 0; j < f.treeGrille->topLevelItem(i)->childCount(); ++j) {
            QTreeWidgetItem *n = f.treeGrille->topLevelItem(i)->child(j);
            // Each subject node carries its TMatiereClasse as a void pointer in Qt::UserRole, so
            // it has to be read back as void* before the cast.
            auto *autre = static_cast<TMatiereClasse *>(n->data(0, Qt::UserRole).value<void *>());
            if (i == 1 && autre->Matiere == mc->Matiere && autre != mc)
                suivante = n;
        }
    ASSERT_NE(suivante, nullptr);
    f.treeGrille->setCurrentItem(suivante);
    // The shortcut is sent as a key release, the event the tree reacts to. sendEvent delivers it
    // at once and does not take ownership, so a local event object is fine.
    QKeyEvent f2(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(f.treeGrille, &f2);
    EXPECT_EQ(f.MatiereSelectionnee()->GetCompetences()->Count(), 2);
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 0), QStringLiteral("2 Zéro"));
    // Returns to the first class's subject, whose list the remaining checks read.
    f.treeGrille->setCurrentItem(classe->child(0));

    // The pupil-record source that lists labels alone, in the grid's order.
    GlobalParams.SRCINFELEV = QStringLiteral("ProEco");
    // Showing the page again rebuilds the labels for the new source. The order is not
    // alphabetical: the typed entry without a number comes first, then number 1 "Additionner",
    // then number 2 "Zéro".
    f.wmWizard1->ShowPage(QStringLiteral("wpCompetenceGrille"), true);
    QStringList choix;
    for (const auto &c : f.Choix())
        choix << c.first;
    EXPECT_EQ(choix, (QStringList{QStringLiteral("Chanter juste"), QStringLiteral("Additionner"),
                                  QStringLiteral("Zéro")}));
    EXPECT_EQ(Cellule(f.grdGrilleCompetence, 0), QStringLiteral("Zéro"));

    // The filter keeps the family's choices.
    f.btnFiltre->setChecked(true);
    EXPECT_FALSE(f.cmbFiltre->isHidden());
    f.cmbFiltre->setCurrentIndex(f.cmbFiltre->findText(QStringLiteral("Maths")));
    // Of the three choices, only the two inserted under "Maths" remain.
    EXPECT_EQ(f.Choix().size(), 2);

    f.wmWizard1->ShowPage(QStringLiteral("wmEndWizardPage1"), true);
    ASSERT_TRUE(f.wmWizard1->btnTerminer->isEnabled());
    f.wmWizard1->btnTerminer->click();
    EXPECT_FALSE(f.isVisible()) << "saved, the window closes without asking";
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")), 3);
    // Sorted by label, "Chanter juste" comes before "Zéro", so {2, 1} means positions start at 1
    // and "Zéro" is first in the saved list, as in the grid.
    EXPECT_EQ(
        IdsEspace(QStringLiteral("SELECT c.POS FROM MATIERES_CLASSES_COMPETENCES c JOIN COMPETENCES k ON "
                                 "k.COMPETENCE_ID = c.COMPETENCE_ID WHERE c.MATIERESCLASSE_ID = ? ORDER BY "
                                 "k.LIBELLE2"),
                  {mc->Id}),
        (QList<int>{2, 1}));
}

TEST_F(FrmCompetence, TheMenuCommandOpensTheWizardModallyOnTheDisplayedYear)
{
    // Registered before the main window is opened, so that the menu searched below contains the
    // command.
    RegisterCompetenceCommand();
    std::unique_ptr<TFrmMain> main = OuvreSessionPrincipale(
        QStringLiteral("REFCOMP"), 1 << ModuleIndex(QStringLiteral("Bulletins")), 0, QSize(1200, 800));
    QAction *a = main->mnuEleves->findChild<QAction *>(QStringLiteral("Attributiondescomptences1"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Attribution des compétences (Rapport de compétences)"));
    QString titre;
    int classes = 0;
    {
        // The handler receives the dialog while trigger() is still running. It copies what it
        // needs into outer variables, because the dialog may be gone afterwards.
        ScopedModalHandler h([&](QDialog &d) {
            titre = d.windowTitle();
            // If another kind of dialog opened, classes would stay 0 and the check after the block
            // would fail.
            if (auto *f = dynamic_cast<TFrmCompetence *>(&d))
                classes = f->treeGrille->topLevelItemCount();
            d.close();
            return d.result();
        });
        a->trigger();
    }
    EXPECT_EQ(titre, QStringLiteral("Attribution des Compétences"));
    EXPECT_GT(classes, 0);
    // Undoes the setup in reverse: the window goes first, then the command is withdrawn so that it
    // does not remain for later tests.
    main.reset();
    UnregisterMenuCommand(QStringLiteral("Attributiondescomptences1"));
}

} // namespace
