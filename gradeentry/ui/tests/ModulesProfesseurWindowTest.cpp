// The teacher workspace's module view (generation 1) and comments picker
// (generation 2), on the fixture school whose first subject is taught in
// four modules and whose comments are two categories.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/CommentairesPredefinis.h"
#include "gradeentry/ModulesProfesseur.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "gradeentry/ui/ModulesProfesseur.h"
#include "gradeentry/ui/PanCommentaire.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

using namespace espacefixture;

namespace modulesprofesseurtest {

namespace mp = ModulesProfesseur;

// Opens the teacher workspace on a database prepared with a modular subject and predefined
// comments, then works its grids, memos and buttons as a user would. Ouvre sets the global
// parameters and selects the first teacher; CliqueClasse then loads a class, which is what fills
// the module grid or the grade grid. Typed values go through commitCellText and are read back both
// from the cell and, with ValeurModule or IdsEspace, from the tables. Whatever a session reads
// when it opens, such as the total type or travailJournalier, has to be set before Ouvre.
class ModulesProfesseurFenetre : public ::testing::Test
{
protected:
    ModulesProfesseurFenetre()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        // Stops before the fixture's identifiers are used; SetUp then reports the incomplete
        // school as a failure.
        if (fixture.classeB.isEmpty())
            return;
        // SEUIL is the number of modules: 4 gives the four bands of columns checked in the first
        // test.
        ExecEspace(
            QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 4, TYPE_MATIERE = 1 WHERE ANNEESCOLAIRE = ? "
                           "AND MATIEREID = ?"),
            {kAnneeEspace, fixture.school.subjectIds.at(0)});
        // The default for these tests, under which results are letters from A to E; a test wanting
        // another type changes it before Ouvre.
        TypeTotal(15);
        const struct
        {
            int id;
            const char *numero;
            const char *libelle;
            int type;
            int parent;
        } lignes[] = {
            {21, "2", "Attitude", 0, 0},
            {22, "1", "Travail", 0, 0},
            {23, "2", "Travaille en classe", 1, 22},
            {24, "1", "Bon travail", 1, 22},
            {25, "1", "Respecte les autres", 1, 21},
        };
        for (const auto &l : lignes)
            ExecEspace(QStringLiteral("INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, CONSEIL, "
                                      "TYPE_COMMENTAIRE, PARENT_ID) VALUES (?, ?, ?, ?, ?, ?)"),
                       {l.id, QString::fromUtf8(l.numero), QString::fromUtf8(l.libelle), QString(), l.type,
                        l.parent});
    }
    ~ModulesProfesseurFenetre() override
    {
        // The window is closed while the commands, the fixed clock and the data module it was
        // opened with still exist.
        main.reset();
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    static void TypeTotal(int type)
    {
        // There is no WHERE clause, so every report-card model gets the type, whichever one the
        // class uses.
        ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = ?"), {type});
    }

    TEspaceProfesseur *Ouvre(int generation)
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        main = OuvreSessionPrincipale(QStringLiteral("MODULES%1").arg(++sessions), 1 << module, module,
                                      QSize(1600, 900));
        // Set between opening the session and triggering the command, so the workspace is built
        // with them. Each call sets them all again, which means a test needing another value must
        // change it after Ouvre.
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = generation;
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        GlobalParams.BUL_MODULE = true;
        GlobalParams.MODUL_TEND = 1;
        GlobalParams.MODUL_MAX = 0;
        // True replaces the date column of each module by a daily-work column.
        GlobalParams.MOD_TOLVIR = travailJournalier;
        GlobalParams.COMMENTBUL = true;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinProfesseur"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        commande->trigger();
        auto *f = qobject_cast<TEspaceProfesseur *>(main->DockedForm());
        if (!f)
            return nullptr;
        // Selecting the entry from code is not a user's choice for the combo box, so cmbProfClick
        // is called after the loop to load the teacher's tree.
        for (int i = 1; i < f->cmbProf->count(); ++i) {
            auto *p = static_cast<TProfBulletin *>(f->cmbProf->itemData(i).value<void *>());
            if (p && p->Professeur && p->Professeur->Id == fixture.profA)
                f->cmbProf->setCurrentIndex(i);
        }
        f->cmbProfClick();
        return f;
    }

    // The class node of classeA under A's first subject, clicked.
    QTreeWidgetItem *CliqueClasse(TEspaceProfesseur &f)
    {
        QTreeWidgetItem *eleve = nullptr;
        // Stops at the first node of the pupil. The tree lists a pupil under each subject he takes
        // with the teacher, so the first match leads to the class under the first subject.
        for (QTreeWidgetItemIterator it(f.TreeNT1); *it && !eleve; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == fixture.elevesA.at(0))
                eleve = *it;
        if (!eleve)
            return nullptr;
        QTreeWidgetItem *classe = eleve->parent();
        f.TreeNT1->setCurrentItem(classe);
        f.TreeNT1Click();
        // Lets queued work finish, so that callers see the grid in its final state.
        QCoreApplication::processEvents();
        return classe;
    }

    static QStringList Titres(const TStringGrid *g)
    {
        QStringList t;
        for (int c = 0; c < g->columnCount(); ++c)
            t << g->headerText(c);
        return t;
    }

    // Modules are numbered from 1. A missing row gives an invalid QVariant, while a row holding
    // NULL gives a valid but null one; the tests use the difference to show that no row was
    // created.
    QVariant ValeurModule(int eleveId, int numero, const char *colonne)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        // The column name is put into the text because a bound value cannot stand for an
        // identifier; the values themselves are bound.
        q.prepare(
            QStringLiteral("SELECT m.%1 FROM BULLETIN_ELEVE_MATIERE_MODUL m JOIN BULLETIN_ELEVE b ON "
                           "b.BULLETINID = m.BULLETIN_ID WHERE b.ELEVEID = ? AND b.ANNEESCOLAIRE = ? AND "
                           "m.MODULE_NUM = ?")
                .arg(QString::fromLatin1(colonne)));
        q.addBindValue(eleveId);
        q.addBindValue(kAnneeEspace);
        q.addBindValue(numero);
        EXPECT_TRUE(q.exec());
        return q.next() ? q.value(0) : QVariant();
    }

    // Gives -1 when the pupil is not in the grid. Rows without a pupil are skipped by the null
    // test.
    int Rangee(const TModulesProfesseur &m, int eleveId) const
    {
        for (int r = 0; r < m.grdModule->rowCount(); ++r)
            if (m.EleveRangee(r) && m.EleveRangee(r)->ELEVE_ID == eleveId)
                return r;
        return -1;
    }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
    int sessions = 0;
    // Read only by Ouvre, so changing it has no effect on a workspace already open.
    bool travailJournalier = false;
};

TEST_F(ModulesProfesseurFenetre, ModularSubjectShowsTheModuleGridAndTheToolbarSwitchesViews)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    TModulesProfesseur *m = f->Modules;
    QTreeWidgetItem *classe = CliqueClasse(*f);
    ASSERT_NE(classe, nullptr);
    ASSERT_TRUE(m->Visible());
    // isHidden tells whether the grid itself was hidden, whether or not the main window is on
    // screen; isVisible would be false for both grids in a window not yet shown.
    EXPECT_TRUE(f->grdBulletin->isHidden());
    EXPECT_FALSE(m->PanToolBarModulaire->isHidden());
    // SEUIL 4: four bands of a date and a result.
    EXPECT_EQ(Titres(m->grdModule),
              (QStringList{QStringLiteral("Elèves"), QStringLiteral("Date"), QStringLiteral("A-E"),
                           QStringLiteral("Date"), QStringLiteral("A-E"), QStringLiteral("Date"),
                           QStringLiteral("A-E"), QStringLiteral("Date"), QStringLiteral("A-E")}));
    // With the names in column 0, module n has its date in column 2n - 1 and its result in column
    // 2n, so module 4 uses columns 7 and 8. Headings are counted from 0, hence index 3 for "Module
    // 4".
    ASSERT_EQ(m->grdModule->headingCount(), 4);
    EXPECT_EQ(m->grdModule->headingCaption(3), QStringLiteral("Module 4"));
    // One row a pupil of the class node, in its order.
    ASSERT_EQ(m->grdModule->rowCount(), classe->childCount());
    for (int r = 0; r < classe->childCount(); ++r) {
        EXPECT_EQ(m->EleveRangee(r), NodeEleve(classe->child(r)));
        EXPECT_EQ(m->grdModule->cellText(r, 0), classe->child(r)->text(0));
    }
    EXPECT_TRUE(m->btnRemarqueModule->isChecked());
    // A name is not a cell: the cursor goes to the first module, the pupil becomes current.
    m->grdModule->setCurrentCell(2, 0);
    EXPECT_EQ(m->grdModule->currentColumn(), 1);
    EXPECT_EQ(f->EleveCourant, m->EleveRangee(2));
    EXPECT_FALSE(f->lblNom->text().isEmpty());

    // Points view: the grade grid; the tendencies wait for the module view.
    m->btnBasculeModulePoint->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->Visible());
    EXPECT_FALSE(f->grdBulletin->isHidden());
    // The caption names the view the next click will bring, not the one displayed.
    EXPECT_EQ(m->btnBasculeModulePoint->text(), QStringLiteral("Afficher Modules"));
    EXPECT_FALSE(m->btnDisplayTendance->isEnabled());
    m->btnBasculeModulePoint->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->Visible());
    EXPECT_EQ(m->btnBasculeModulePoint->text(), QStringLiteral("Afficher CE1D / CESS"));
    EXPECT_TRUE(m->btnDisplayTendance->isEnabled());

    // Tendencies: one read-only result a module and "Juin".
    m->btnDisplayTendance->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->btnDisplayTendance->text(), QStringLiteral("Cacher Tendances"));
    EXPECT_EQ(Titres(m->grdModule),
              (QStringList{QStringLiteral("Elèves"), QStringLiteral("A-E"), QStringLiteral("A-E"),
                           QStringLiteral("A-E"), QStringLiteral("A-E"), QStringLiteral("Juin")}));
    // The four module headings keep indexes 0 to 3 and the tendency follows at 4, above column 5.
    // Results can only be typed in the ordinary module view, so they are read-only here.
    EXPECT_EQ(m->grdModule->headingCaption(4), QStringLiteral("Tendance"));
    EXPECT_TRUE(m->grdModule->isColumnReadOnly(1));
    EXPECT_FALSE(m->grdModule->isColumnReadOnly(5));
    m->btnDisplayTendance->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->btnDisplayTendance->text(), QStringLiteral("Afficher Tendances"));
    // Back to one name column and four pairs, 1 + 4 x 2 = 9, against 1 + 4 + 1 = 6 with the
    // tendencies.
    EXPECT_EQ(m->grdModule->columnCount(), 9);

    // "Aperçu Annuel" shows the module grid too; a report-card tab hides it.
    f->TabVue->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->Visible());
    EXPECT_TRUE(f->grdBulletin->isHidden());
    f->TabVue->setCurrentIndex(2);
    EXPECT_FALSE(m->Visible());
}

TEST_F(ModulesProfesseurFenetre, TypedResultsDatesAndTendenciesAreCheckedAndSavedAtOnce)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    TModulesProfesseur *m = f->Modules;
    ASSERT_NE(CliqueClasse(*f), nullptr);
    ASSERT_TRUE(m->Visible());
    TStringGrid *g = m->grdModule;
    const int eleve = fixture.elevesA.at(0);
    // The row is looked up by pupil because the grid follows the order of the class node, which
    // need not be that of elevesA.
    const int r = Rangee(*m, eleve);
    ASSERT_GE(r, 0);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Column 2 is the result of module 1. The letter is put in upper case before it is stored,
        // and the entry date is written with it.
        EXPECT_TRUE(g->commitCellText(r, 2, QStringLiteral("b")));
        EXPECT_EQ(g->cellText(r, 2), QStringLiteral("B"));
        EXPECT_EQ(ValeurModule(eleve, 1, "POURCENTAGE").toString(), QStringLiteral("B"));
        EXPECT_FALSE(ValeurModule(eleve, 1, "DATE_ENCODAGE").isNull());
        EXPECT_TRUE(boites.Shown().isEmpty());
        // Refused: the warning lists the codes; the stored value stays, in the cell too.
        EXPECT_FALSE(g->commitCellText(r, 2, QStringLiteral("F")));
        // The accepted entry above used no answer, so this single message belongs to the refused
        // one.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Les valeurs autorisées sont : A, B, C, D, E"));
        EXPECT_EQ(g->cellText(r, 2), QStringLiteral("B"));
        EXPECT_EQ(ValeurModule(eleve, 1, "POURCENTAGE").toString(), QStringLiteral("B"));
    }
    {
        // Day and month only, after the year's end: a year earlier.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Column 3 is the date of module 2. The clock stands in February 2025, and 15 October 2025
        // would fall after the school year, so the year becomes 2024.
        EXPECT_TRUE(g->commitCellText(r, 3, QStringLiteral("15/10")));
        EXPECT_EQ(g->cellText(r, 3), QStringLiteral("15 oct 24"));
        EXPECT_EQ(ValeurModule(eleve, 2, "DATE_OBT").toDateTime().date(), QDate(kAnneeEspace, 10, 15));
        // A year typed in full is not moved: 2023 lies outside the school year and the entry is
        // refused, leaving the stored date as it was.
        EXPECT_FALSE(g->commitCellText(r, 3, QStringLiteral("5/3/2023")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text,
                  QStringLiteral("La date entrée se situe en dehors de l'année scolaire !"));
        EXPECT_EQ(ValeurModule(eleve, 2, "DATE_OBT").toDateTime().date(), QDate(kAnneeEspace, 10, 15));
        // Empty where nothing is stored: no row.
        EXPECT_TRUE(g->commitCellText(r, 5, QString()));
        // Invalid, not merely null: clearing an empty cell must not insert a row for module 3.
        EXPECT_FALSE(ValeurModule(eleve, 3, "MODULE_NUM").isValid());
    }
    // A result typed next to a date shows the date again.
    EXPECT_TRUE(g->commitCellText(r, 4, QStringLiteral("a")));
    EXPECT_EQ(g->cellText(r, 3), QStringLiteral("15 oct 24"));

    // Tendencies.
    m->btnDisplayTendance->click();
    QCoreApplication::processEvents();
    // The column is found by its identifier, and comes after the name and the four results, at 1 +
    // 4 = 5.
    const int juin = g->findColumn(QString(mp::kTendance));
    ASSERT_EQ(juin, 5);
    // The "B" typed in column 2 of the module view appears in column 1 here, as the date columns
    // are gone.
    EXPECT_EQ(g->cellText(r, 1), QStringLiteral("B"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_TRUE(g->commitCellText(r, juin, QStringLiteral(" c ")));
        EXPECT_EQ(g->cellText(r, juin), QStringLiteral("C"));
        // "E" is a valid module result but not a valid tendency: the two lists of codes are
        // checked separately.
        EXPECT_FALSE(g->commitCellText(r, juin, QStringLiteral("E")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Les valeurs possibles sont : A B C D R"));
    }
    const TCellAttributes a = g->cellAttributes(r, juin);
    EXPECT_EQ(a.foreground, mp::CouleurBgr(1020920));
    EXPECT_TRUE(a.font.bold());
    // IdsEspace returns the first column of each row, so the count arrives as a list of one
    // element. A count of 1 shows that the tendency is not copied to the lines of the other
    // periods.
    const QList<int> lignes =
        IdsEspace(QStringLiteral(
                      "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON b.BULLETINID = "
                      "l.BULLETINID WHERE b.ELEVEID = ? AND l.TENDANCE = 'C'"),
                  {eleve});
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first(), 1) << "the tendency is the first period's line's";
}

TEST_F(ModulesProfesseurFenetre, TotalType8And18AndTheRemarksMark)
{
    // Has to precede Ouvre, so that the session opens with the changed type.
    TypeTotal(18);
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    TModulesProfesseur *m = f->Modules;
    ASSERT_NE(CliqueClasse(*f), nullptr);
    TStringGrid *g = m->grdModule;
    EXPECT_EQ(g->headerText(2), QStringLiteral("Résul."));
    const int eleve = fixture.elevesA.at(1);
    const int r = Rangee(*m, eleve);
    ASSERT_GE(r, 0);
    EXPECT_TRUE(g->commitCellText(r, 2, QStringLiteral("j")));
    TCellAttributes a = g->cellAttributes(r, 2);
    // Text and background share one colour, so the cell shows as a plain yellow patch without a
    // readable letter; "NC" below stays black on white.
    EXPECT_EQ(a.background, QColor(255, 255, 0));
    EXPECT_EQ(a.foreground, QColor(255, 255, 0));
    EXPECT_TRUE(g->commitCellText(r, 4, QStringLiteral("NC")));
    a = g->cellAttributes(r, 4);
    EXPECT_EQ(a.background, QColor(Qt::white));
    EXPECT_EQ(a.foreground, QColor(Qt::black));
    EXPECT_EQ(g->cellAttributes(r, 0).background, mp::CouleurBgr(16751001));
    EXPECT_EQ(g->cellAttributes(r, 0).foreground, QColor(Qt::white));

    // Module remarks: the memo follows the cell; leaving it saves, and the cell gets its red mark.
    g->setFocus();
    g->setCurrentCell(r, 4);
    // Column 4 belongs to module 2, and the title joins that number to the pupil's name from
    // column 0.
    EXPECT_EQ(m->lblTitreCommentaire->text(),
              QStringLiteral("Module 2 (") + g->cellText(r, 0) + QLatin1Char(')'));
    EXPECT_FALSE(m->memRemarqueModule->isReadOnly());
    // The spaces around the text are there to be trimmed when it is saved. Setting the text saves
    // nothing yet; the change of cell does.
    m->memRemarqueModule->setPlainText(QStringLiteral("  A revoir  "));
    // Moving on keeps what was typed for the cell the memo showed.
    g->setCurrentCell(r, 2);
    EXPECT_EQ(ValeurModule(eleve, 2, "REMARQUES").toString(), QStringLiteral("A revoir"));
    EXPECT_TRUE(m->memRemarqueModule->toPlainText().isEmpty());
    // The date and the result of a module share one remark, so column 3 shows what was typed for
    // column 4.
    g->setCurrentCell(r, 3);
    EXPECT_EQ(m->memRemarqueModule->toPlainText(), QStringLiteral("A revoir"));

    // The window is shown so that the cells are laid out and painted before the viewport is
    // grabbed.
    main->show();
    QCoreApplication::processEvents();
    const QImage image = g->viewport()->grab().toImage();
    // Looks at one pixel just inside the cell's upper right corner, where the mark is drawn.
    // visualRect is in viewport coordinates and so fits the grabbed image. The thresholds accept a
    // red that is not exactly pure.
    auto rouge = [&](int colonne) {
        const QRect cellule = g->visualRect(g->model()->index(r, colonne));
        const QColor c = image.pixelColor(cellule.right() - 1, cellule.top() + 1);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    // Both columns of module 2 carry the mark, while module 1, without a remark, has none.
    EXPECT_TRUE(rouge(4));
    EXPECT_TRUE(rouge(3));
    EXPECT_FALSE(rouge(2));

    // Total type 8: whole numbers from 0 to 100.
    TypeTotal(8);
    // A new session is needed for the changed type. The row number r is used again, the class
    // being listed in the same order; the pupil's stored value below confirms it.
    f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(CliqueClasse(*f), nullptr);
    g = f->Modules->grdModule;
    EXPECT_EQ(g->headerText(2), QStringLiteral("%"));
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_TRUE(g->commitCellText(r, 6, QStringLiteral("75")));
    EXPECT_EQ(ValeurModule(eleve, 3, "POURCENTAGE").toString(), QStringLiteral("75"));
    // The percent sign makes the entry invalid even though the column is headed "%", and 101
    // exceeds the range; each costs one of the two answers.
    EXPECT_FALSE(g->commitCellText(r, 6, QStringLiteral("75%")));
    EXPECT_FALSE(g->commitCellText(r, 6, QStringLiteral("101")));
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Les valeurs autorisées sont : 0 à 100"));
    EXPECT_EQ(ValeurModule(eleve, 3, "POURCENTAGE").toString(), QStringLiteral("75"));
}

TEST_F(ModulesProfesseurFenetre, PeriodRemarksAndDailyWork)
{
    // Set before Ouvre, which copies it into the global parameters.
    travailJournalier = true;
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    TModulesProfesseur *m = f->Modules;
    ASSERT_NE(CliqueClasse(*f), nullptr);
    TStringGrid *g = m->grdModule;
    // Daily work takes the place of the date, so the numbering of the columns is unchanged: column
    // 1 is daily work and column 2 the result of module 1.
    EXPECT_EQ(g->headerText(1), QStringLiteral("TJ"));
    EXPECT_EQ(g->headerText(2), QStringLiteral("BILAN"));
    EXPECT_EQ(g->columnWidth(1), 42);
    const int eleve = fixture.elevesA.at(2);
    const int r = Rangee(*m, eleve);
    ASSERT_GE(r, 0);
    EXPECT_TRUE(g->commitCellText(r, 1, QStringLiteral("Régulier")));
    EXPECT_EQ(ValeurModule(eleve, 1, "TRAVAIL_JOURNALIER").toString(), QStringLiteral("Régulier"));

    m->btnRemarquePeriode->click();
    // Read-only as long as no pupil's cell has been chosen; selecting a cell below opens the memo
    // for writing.
    EXPECT_TRUE(m->memSynthese->isReadOnly());
    g->setCurrentCell(r, 2);
    // The period is taken from the pupil's own report card, since the remark is stored on the line
    // of the period open for entry.
    TBulletinElevePeriode *ouverte = m->EleveRangee(r)->GetBulletin()->GetPeriodeOuverte();
    ASSERT_NE(ouverte, nullptr);
    EXPECT_EQ(m->lblTitreCommentaire->text(),
              ouverte->GetLibelle() + QStringLiteral(": commentaires du bulletin"));
    EXPECT_FALSE(m->memSynthese->isReadOnly());
    m->memSynthese->setPlainText(QStringLiteral("Bon trimestre"));
    // Setting the text does not save it. The exit handler is called directly, as when the focus
    // leaves the memo.
    m->memSyntheseExit();
    const QList<int> n =
        IdsEspace(QStringLiteral(
                      "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON b.BULLETINID = "
                      "l.BULLETINID WHERE b.ELEVEID = ? AND l.PERIODE_NUM = ? AND l.REMARQUE1 = ?"),
                  {eleve, ouverte->PERIODE_NUM, QStringLiteral("Bon trimestre")});
    // Exactly one line has the remark: the right pupil, the open period and the full text must all
    // agree.
    EXPECT_EQ(n, QList<int>{1});

    // Without an open period: the title says so and the memo stays read-only.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0'"));
    // The periods were closed directly in the database, so the session is opened again to take the
    // change into account.
    f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(CliqueClasse(*f), nullptr);
    m = f->Modules;
    m->btnRemarquePeriode->click();
    m->grdModule->setCurrentCell(r, 2);
    EXPECT_EQ(m->lblTitreCommentaire->text(),
              QStringLiteral("Commentaires du bulletin : aucune période d'encodage n'est activée !"));
    EXPECT_TRUE(m->memSynthese->isReadOnly());
}

TEST_F(ModulesProfesseurFenetre, GenerationTwoAndTheClassGroupTreeKeepTheGradeGrid)
{
    TEspaceProfesseur *f = Ouvre(2);
    ASSERT_NE(f, nullptr);
    // The first tab is selected explicitly, so that the missing module view is due to the
    // generation and not to the tab displayed.
    f->TabVue->setCurrentIndex(0);
    ASSERT_NE(CliqueClasse(*f), nullptr);
    EXPECT_FALSE(f->Modules->Visible());
    EXPECT_FALSE(f->grdBulletin->isHidden());
    EXPECT_TRUE(f->Modules->PanToolBarModulaire->isHidden());

    AjouteGroupesEspace(fixture);
    f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    // Set after Ouvre, which puts it back to false; the teacher is then loaded again so that the
    // tree is built by class group.
    GlobalParams.BUL_GROUPE = true;
    f->cmbProfClick();
    QTreeWidgetItem *groupe = nullptr;
    // In this tree the pupil's parent is his group node and no longer a class node, which is why
    // CliqueClasse is not used.
    for (QTreeWidgetItemIterator it(f->TreeNT1); *it && !groupe; ++it)
        if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == fixture.elevesA.at(0))
            groupe = (*it)->parent();
    ASSERT_NE(groupe, nullptr);
    f->TreeNT1->setCurrentItem(groupe);
    f->TreeNT1Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->Modules->Visible());
}

TEST_F(ModulesProfesseurFenetre, PickerTicksTheLinesCommentsAndCountsThem)
{
    TEspaceProfesseur *f = Ouvre(2);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(CliqueClasse(*f), nullptr);
    TStringGrid *g = f->grdBulletin;
    const int colonne = g->findColumn(QString(PlanColonnes::kCommentaire));
    ASSERT_GE(colonne, 0);
    TPanCommentaire *p = f->PanCommentaire;
    // Pupils do not start at row 0 in the grade grid; this constant gives the first pupil's row
    // and r2 is the one below.
    const int r1 = TGrilleProfesseur::kPremiereLigne;
    const int r2 = r1 + 1;
    g->setCurrentCell(r1, colonne);
    ASSERT_FALSE(p->isHidden());
    EXPECT_EQ(p->lblNomEleve->text(), g->cellText(r1, 0));
    ASSERT_EQ(p->DCTreeGrid1->topLevelItemCount(), 2);
    // The same tree nodes serve all pupils: changing pupil resets ticks and captions, so this
    // pointer stays usable to the end of the test.
    QTreeWidgetItem *travail = p->DCTreeGrid1->topLevelItem(0);
    EXPECT_EQ(travail->text(0), QStringLiteral("Travail"));
    ASSERT_EQ(travail->childCount(), 2);
    EXPECT_EQ(travail->child(0)->text(0), QStringLiteral("1. Bon travail"));
    EXPECT_EQ(travail->child(1)->text(0), QStringLiteral("2. Travaille en classe"));
    EXPECT_EQ(p->DCTreeGrid1->topLevelItem(1)->text(0), QStringLiteral("Attitude"));

    // Changing the state from code sets off the same update as a click: the caption, the cell and
    // the table follow without a separate save.
    travail->child(0)->setCheckState(0, Qt::Checked);
    travail->child(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(travail->text(0), QStringLiteral("Travail  (2)"));
    EXPECT_EQ(g->cellText(r1, colonne), QStringLiteral("2 commentaires"));
    // Kept in a variable because the panel moves to another pupil below, while the table is
    // checked again for this report card.
    const int bulletin = p->LigneChoisie()->GetBulletin()->Id;
    EXPECT_EQ(IdsEspace(QStringLiteral(
                            "SELECT COMMENTAIREID FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID = ? "
                            "ORDER BY COMMENTAIREID"),
                        {bulletin}),
              (QList<int>{23, 24}));

    // Another pupil: his own ticks, none.
    g->setCurrentCell(r2, colonne);
    ASSERT_FALSE(p->isHidden());
    EXPECT_EQ(p->lblNomEleve->text(), g->cellText(r2, 0));
    EXPECT_EQ(travail->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(travail->text(0), QStringLiteral("Travail"));
    // Back to the first: his two ticks; unticking both empties the cell.
    g->setCurrentCell(r1, colonne);
    EXPECT_EQ(travail->child(1)->checkState(0), Qt::Checked);
    travail->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(g->cellText(r1, colonne), QStringLiteral("1 commentaire"));
    EXPECT_EQ(travail->text(0), QStringLiteral("Travail  (1)"));
    travail->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(g->cellText(r1, colonne), QString());
    EXPECT_EQ(travail->text(0), QStringLiteral("Travail"));
    EXPECT_TRUE(
        IdsEspace(
            QStringLiteral("SELECT COMMENTAIREID FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID = ?"),
            {bulletin})
            .isEmpty());

    // The selection takes the node's colours; the categories fold and unfold together.
    p->DCTreeGrid1->setCurrentItem(travail);
    EXPECT_EQ(p->DCTreeGrid1->palette().color(QPalette::Highlight), mp::CouleurBgr(14653050));
    EXPECT_EQ(p->DCTreeGrid1->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_TRUE(travail->isExpanded());
    p->SpeedButton4->click();
    EXPECT_FALSE(travail->isExpanded());
    EXPECT_FALSE(p->DCTreeGrid1->topLevelItem(1)->isExpanded());
    p->SpeedButton4->click();
    EXPECT_TRUE(travail->isExpanded());

    // Another column hides it; near the bottom it stays 60 pixels above the edge.
    g->setCurrentCell(r1, 0 < colonne ? colonne - 1 : 0);
    EXPECT_TRUE(p->isHidden());
    main->resize(1600, 480);
    QCoreApplication::processEvents();
    ASSERT_LT(f->height(), 480);
    p->grdBulletinButtonClick(r2, colonne);
    EXPECT_FALSE(p->isHidden());
    EXPECT_EQ(p->geometry().bottom() + 1, f->height() - 60);
    p->SpeedButton3->click();
    EXPECT_TRUE(p->isHidden());
}

TEST_F(ModulesProfesseurFenetre, ScreenshotOfTheModuleViewWithTendencies)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    f->Modules->btnDisplayTendance->setChecked(true);
    f->Modules->btnDisplayTendanceClick();
    ASSERT_NE(CliqueClasse(*f), nullptr);
    TStringGrid *g = f->Modules->grdModule;
    ASSERT_TRUE(f->Modules->Visible());
    ScriptedMessageResponder boites;
    const QStringList resultats{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                QStringLiteral("D")};
    const QStringList tendances{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                QStringLiteral("D"), QStringLiteral("R")};
    for (int r = 0; r < g->rowCount(); ++r)
        EXPECT_TRUE(g->commitCellText(r, 5, tendances.at(r % tendances.size())));
    // The results are typed in the module view, then the tendencies shown again.
    f->Modules->btnDisplayTendance->click();
    QCoreApplication::processEvents();
    for (int r = 0; r < g->rowCount(); ++r)
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(g->commitCellText(r, 2 * n, resultats.at((r + n) % resultats.size())));
    f->Modules->btnDisplayTendance->click();
    QCoreApplication::processEvents();
    main->show();
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(main->grab().save(dossier + QStringLiteral("/EspaceProfesseurModules.png")));
}

} // namespace modulesprofesseurtest
