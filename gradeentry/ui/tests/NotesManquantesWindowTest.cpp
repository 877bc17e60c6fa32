// The teacher's missing-grades panel in both workspaces, and the
// administration's "Statistiques des Bulletins" docked by "Contrôle des
// Bulletins Scolaires", on the fixture school.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/TRapportListe.h"
#include "gradeentry/NotesManquantes.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "gradeentry/ui/Frm_BulletinStatisque.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "gradeentry/ui/PanCoteManquante.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <memory>

using namespace espacefixture;

namespace notesmanquantestest {

// Each test gets its own test database and demo school, then opens a main window as a teacher or
// on the administration's module and drives the docked form through its own handlers. Cote writes
// straight to the tables, so a gap must be in place before the search meant to find it. The clock,
// the GlobalParams fields and the command registry are process-wide, which is why the constructor
// and destructor work as a pair.
class NotesManquantesFenetres : public ::testing::Test
{
protected:
    NotesManquantesFenetres()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // A fixed date of 10 February in the second calendar year of the school year keeps the
        // results independent of the day the suite runs. The tests expect the second period to be
        // the open one, and Cote writes to that same period.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        RegisterCotesManquantesCommands();
    }
    ~NotesManquantesFenetres() override
    {
        // The window goes first, while its commands, the database and the school it was opened on
        // still exist.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("SpeedButton11"));
        UnregisterModuleCommand(QStringLiteral("btnRechercheCotesManquantes"));
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
        GlobalParams.OLDBULPROF = 1;
    }

    // The check sits here rather than in the constructor because a fatal assertion needs a void
    // function; when it fails, gtest skips the test body.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Called after the session is opened and before the module button is triggered, so the docked
    // form is created under these values. The generation goes into OLDBULPROF.
    void Reglages(int generation)
    {
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = generation;
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        GlobalParams.PROFVISION = 0;
    }

    // Finds a toolbar action by object name. The failure is recorded without stopping the test, so
    // callers must still handle a null result.
    QAction *Action(const QString &nom)
    {
        QAction *a = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(a, nullptr) << nom.toStdString();
        return a;
    }

    // Opens a session for teacher A and docks the workspace of the given generation. The result is
    // null when the button is absent or the docked form has another type. The counter gives each
    // session a distinct name: MANQ1, then MANQ2.
    TEspaceProfesseur *OuvreProfesseur(int generation)
    {
        main = OuvreSessionProfesseur(QStringLiteral("MANQ%1").arg(++sessions), fixture.profA,
                                      QStringLiteral("Prof"), QSize(1600, 900));
        Reglages(generation);
        AfficheOngletModule(*main, kModuleProfesseur);
        QAction *a = Action(QStringLiteral("btnBulletinScolaireProfesseur"));
        if (!a)
            return nullptr;
        a->trigger();
        return qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    }

    // The session receives a mask with only the wanted module's bit set: an index of 3 would give
    // 1 << 3 = 8. The same index is then passed as the module to open.
    TFrmBulletinStatisque *OuvreControle(int oldBulProf = 1)
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        main = OuvreSessionPrincipale(QStringLiteral("CTRL%1").arg(++sessions), 1 << module, module,
                                      QSize(1400, 900));
        Reglages(oldBulProf);
        QAction *a = Action(QStringLiteral("SpeedButton11"));
        if (!a)
            return nullptr;
        a->trigger();
        return qobject_cast<TFrmBulletinStatisque *>(main->DockedForm());
    }

    // Sets one pupil's second-period grade. The subject is a position in
    // fixture.school.subjectIds, not an identifier, and the inner query turns it into that year's
    // class subjects. A null QVariant stores NULL. This is an UPDATE, so a pupil without a
    // matching row stays unchanged.
    void Cote(int eleve, int sujet, const QVariant &cote)
    {
        ExecEspace(QStringLiteral(
                       "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE PERIODE_NUM = 2 AND BULLETINID IN "
                       "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND "
                       "MATIEREID IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ? AND "
                       "ANNEESCOLAIRE = ?)"),
                   {cote, eleve, kAnneeEspace, fixture.school.subjectIds.at(sujet), kAnneeEspace});
    }

    // The first class node of the teacher tree holding that pupil.
    static QTreeWidgetItem *NoeudClasseDe(QTreeWidget *arbre, int eleveId)
    {
        // The iterator yields null past the last node, which ends the loop. Nodes for which
        // NodeEleve gives no pupil are passed over.
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
                return (*it)->parent();
        return nullptr;
    }

    // Reads the top-level rows in their current order, so the result also serves to check sorting.
    static QStringList Colonne(const QTreeWidget *vue, int colonne)
    {
        QStringList l;
        for (int i = 0; i < vue->topLevelItemCount(); ++i)
            l << vue->topLevelItem(i)->text(colonne);
        return l;
    }

    // Members are destroyed in reverse order, so the window declared after the database and the
    // school can't outlive them.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
    int sessions = 0;
};

TEST_F(NotesManquantesFenetres, TheTeachersSearchListsCountsFoldsAndLeavesTheGridsPeriodAlone)
{
    // Both generations are run with two gaps, then one case has a single gap and the last has
    // none, which covers the empty result.
    const struct
    {
        int generation;
        int manquantes;
    } cas[] = {{1, 2}, {2, 2}, {1, 1}, {2, 0}};
    for (const auto &c : cas) {
        SCOPED_TRACE(
            QStringLiteral("generation %1, %2 missing").arg(c.generation).arg(c.manquantes).toStdString());
        // The database is kept from one case to the next, so every pupil of class A is graded
        // again first. Without this, the second pupil's blank from the two-gap cases would still
        // count in the one-gap case.
        for (int e : fixture.elevesA)
            Cote(e, 0, QStringLiteral("11"));
        // With two gaps, the first pupil gets NULL and the second gets two spaces: both must count
        // as missing.
        for (int i = 0; i < c.manquantes; ++i)
            Cote(fixture.elevesA.at(i), 0, i == 0 ? QVariant() : QVariant(QStringLiteral("  ")));
        // "NC" is a grade.
        Cote(fixture.elevesA.at(2), 0, QStringLiteral("NC"));
        TEspaceProfesseur *f = OuvreProfesseur(c.generation);
        ASSERT_NE(f, nullptr);
        TPanCoteManquante *pan = f->findChild<TPanCoteManquante *>(QStringLiteral("PanCoteManquante1"));
        ASSERT_EQ(pan, f->PanCoteManquante1);
        EXPECT_TRUE(pan->isHidden());
        // The grid shows A's class: its open period is the second.
        QTreeWidgetItem *classe = NoeudClasseDe(f->TreeNT1, fixture.elevesA.at(0));
        ASSERT_NE(classe, nullptr);
        f->TreeNT1->setCurrentItem(classe);
        f->TreeNT1Click();
        // The index counts from 0, so 1 is the second period. It is kept to be compared again
        // after the search.
        const int periode = f->Grille->IndexPeriodeOuverte();
        EXPECT_EQ(periode, 1);

        // Through the main window's button.
        QAction *bouton = Action(QStringLiteral("btnRechercheCotesManquantes"));
        ASSERT_NE(bouton, nullptr);
        bouton->trigger();
        EXPECT_FALSE(pan->isHidden());
        EXPECT_EQ(pan->lblTitre->text(), QStringLiteral("  Recherche des cotes manquantes ..."));
        // The exact count also requires that no other grade of this teacher is reported, since the
        // search isn't limited to the class selected in the tree.
        EXPECT_EQ(pan->ListView1->topLevelItemCount(), c.manquantes);
        EXPECT_EQ(pan->lblNombre->text(), NotesManquantes::TexteCompte(c.manquantes));
        // isHidden reads the widget's own hidden state, so the check doesn't depend on whether its
        // parents are on screen.
        EXPECT_EQ(pan->lblAide->isHidden(), c.manquantes == 0);
        EXPECT_EQ(pan->lblDetail->isHidden(), c.manquantes == 0);
        EXPECT_EQ(pan->btnDetail->isHidden(), c.manquantes == 0);
        EXPECT_EQ(pan->ProgressBar1->value(), pan->ProgressBar1->maximum());
        QStringList attendus;
        TClasse *classeEleves = nullptr;
        // The expected names come from the tree: pupils whose position in elevesA is below the
        // number of gaps. indexOf gives -1 for a pupil outside the list, hence the lower bound
        // too.
        for (int i = 0; i < classe->childCount(); ++i)
            if (TEleve *e = NodeEleve(classe->child(i));
                e && fixture.elevesA.indexOf(e->ELEVE_ID) >= 0 &&
                fixture.elevesA.indexOf(e->ELEVE_ID) < c.manquantes) {
                attendus << e->GetNomPrenom();
                classeEleves = e->Classe;
            }
        QStringList noms = Colonne(pan->ListView1, 2);
        // Both lists are sorted because the order of the rows is not what is tested here.
        std::sort(noms.begin(), noms.end());
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(noms, attendus);
        for (int i = 0; i < pan->ListView1->topLevelItemCount(); ++i) {
            EXPECT_EQ(pan->ListView1->topLevelItem(i)->text(1),
                      classeEleves ? classeEleves->GetLibelle() : QString());
            EXPECT_EQ(pan->ListView1->topLevelItem(i)->text(0), classe->parent()->text(0));
        }
        // The search read the pupils' own periods only.
        EXPECT_EQ(f->Grille->IndexPeriodeOuverte(), periode);

        // Fold, unfold, close.
        pan->btnDetailClick();
        // The panel opens folded. The button and its label run the same toggle, and the button's
        // text changes with the height: "5" unfolded, "6" folded.
        EXPECT_EQ(pan->height(), TPanCoteManquante::kHauteurDepliee);
        EXPECT_EQ(pan->btnDetail->text(), QStringLiteral("5"));
        pan->lblDetailClick();
        EXPECT_EQ(pan->height(), TPanCoteManquante::kHauteurPliee);
        EXPECT_EQ(pan->btnDetail->text(), QStringLiteral("6"));
        pan->btnDetailClick();
        // The panel is closed while unfolded, so the checks below show that closing also folds it,
        // empties the progress bar and hides the detail button.
        pan->SpeedButton3->click();
        EXPECT_TRUE(pan->isHidden());
        EXPECT_EQ(pan->ProgressBar1->value(), 0);
        EXPECT_TRUE(pan->btnDetail->isHidden());
        EXPECT_EQ(pan->btnDetail->text(), QStringLiteral("6"));
        EXPECT_EQ(pan->maximumHeight(), TPanCoteManquante::kHauteurPliee);
        // Destroys this window before the next case rewrites the grades. Otherwise the assignment
        // in OuvreProfesseur would build the new window before releasing the old one.
        main.reset();
    }
}

TEST_F(NotesManquantesFenetres, ClosingThePanelStopsTheSearchAndAReportTabKeepsGenerationOneFromSearching)
{
    // With the whole class lacking a grade, the walk finds enough rows for an interrupted search
    // to be told apart from a complete one.
    for (int e : fixture.elevesA)
        Cote(e, 0, QVariant());
    TEspaceProfesseur *f = OuvreProfesseur(1);
    ASSERT_NE(f, nullptr);
    TPanCoteManquante *pan = f->PanCoteManquante1;
    f->SearchMissingGrades();
    const int toutes = pan->ListView1->topLevelItemCount();
    ASSERT_GE(toutes, fixture.elevesA.size());

    // A second search asked while one walks waits for it: the list is not doubled.
    QTimer::singleShot(0, f, [f] { f->SearchMissingGrades(); });
    // The zero-delay timer was queued just before, so it can fire only when the search lets events
    // through, in the middle of its walk.
    f->SearchMissingGrades();
    EXPECT_EQ(pan->ListView1->topLevelItemCount(), toutes);
    EXPECT_EQ(pan->lblNombre->text(), NotesManquantes::TexteCompte(toutes));

    // The close button is heard at the first node: nothing more is walked.
    QTimer::singleShot(0, pan->SpeedButton3, &QToolButton::click);
    f->SearchMissingGrades();
    EXPECT_TRUE(pan->isHidden());
    // Strictly fewer rows than the full count proves that the walk was cut short, and the help
    // label shows that the final display step did not run either.
    EXPECT_LT(pan->ListView1->topLevelItemCount(), toutes);
    EXPECT_TRUE(pan->lblAide->isHidden());

    // A report-card tab: nothing searched, the pupil panel shown.
    QTreeWidgetItem *classe = NoeudClasseDe(f->TreeNT1, fixture.elevesA.at(0));
    ASSERT_NE(classe, nullptr);
    f->TreeNT1->setCurrentItem(classe->child(0));
    f->TreeNT1Click();
    // The tab is looked up by its label, so the test doesn't depend on its position.
    for (int i = 0; i < f->TabVue->count(); ++i)
        if (f->TabVue->tabText(i) == QStringLiteral("Évaluations"))
            f->TabVue->setCurrentIndex(i);
    // Hidden beforehand, so that finding it shown afterwards can only be the work of the search
    // call.
    f->PanInfoRight->hide();
    f->SearchMissingGrades();
    EXPECT_TRUE(pan->isHidden());
    EXPECT_FALSE(f->PanInfoRight->isHidden());

    // The teacher choice hides a shown panel.
    f->TabVue->setCurrentIndex(0);
    f->SearchMissingGrades();
    EXPECT_FALSE(pan->isHidden());
    f->cmbProfClick();
    EXPECT_TRUE(pan->isHidden());
}

TEST_F(NotesManquantesFenetres, TheControlListsSortsEachColumnPrintsAndDoesNothingUnderOldBulProfFour)
{
    // Four gaps are written but three rows are expected: a row stands for a class and a subject,
    // so the two pupils of class A share one.
    Cote(fixture.elevesA.at(0), 0, QVariant());
    Cote(fixture.elevesA.at(1), 0, QStringLiteral(" "));
    Cote(fixture.elevesB.at(0), 0, QVariant());
    Cote(fixture.elevesB.at(0), 1, QVariant());
    TFrmBulletinStatisque *f = OuvreControle();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lblTitre->text(), QStringLiteral("Statistiques des Bulletins"));
    EXPECT_EQ(f->BitBtn1->toolTip(), QStringLiteral("Recherche les cotes manquantes"));
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
    f->BitBtn1->click();
    EXPECT_EQ(f->FenetreEtat(), nullptr);
    // classeA subject 0, classeB subjects 0 and 1: three rows.
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 3);
    const QStringList premiere = Colonne(f->ListView1, 0);
    f->BitBtn1->click();
    // A second search must replace the rows, in the same order, rather than add to them.
    EXPECT_EQ(Colonne(f->ListView1, 0), premiere);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(f->ListView1->topLevelItem(i)->data(0, Qt::UserRole).value<void *>(), nullptr);

    // Each column is sorted twice to show that a repeated click doesn't reverse the order. The
    // comparison ignores case and follows the locale, and equal neighbours are accepted because
    // values may repeat.
    for (int colonne = 0; colonne < 4; ++colonne) {
        SCOPED_TRACE(colonne);
        for (int fois = 0; fois < 2; ++fois) { // every click sorts ascending
            f->ListView1ColumnClick(colonne);
            const QStringList l = Colonne(f->ListView1, colonne);
            for (int i = 1; i < l.size(); ++i)
                EXPECT_LE(QString::localeAwareCompare(l[i - 1].toLower(), l[i].toLower()), 0)
                    << l.join('|').toStdString();
        }
    }

    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/statistiques-bulletins.png");
    ASSERT_TRUE(f->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);

    // The print: header, the list's columns, rows shaded one in two.
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée Royal");
    std::unique_ptr<TRapportListe> rapport = f->PrepareRapport();
    ASSERT_NE(rapport, nullptr);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const TReportPage &page = rapport->Report().Pages()[0];
    for (const QString &t :
         {QStringLiteral("Athénée Royal"), QStringLiteral("Liste des cotes manquantes"),
          QStringLiteral("Liste des matières pour lesquelles une ou plusieurs cotes sont absentes"),
          QStringLiteral("Professeur"), QStringLiteral("Matieres"), QStringLiteral("Classe"),
          QStringLiteral("Période"), f->ListView1->topLevelItem(2)->text(1)})
        EXPECT_NE(page.FindText(t), nullptr) << t.toStdString() << page.Texts().join('|').toStdString();
    // Collects the shading rectangles in page order. Three rows must give exactly grey, white,
    // grey, so the list also confirms the number of printed rows.
    QList<QColor> fonds;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Rect && item.viewName == QStringLiteral("OmbreReference"))
            fonds << item.fill;
    EXPECT_EQ(fonds, (QList<QColor>{QColor(0xF0, 0xF0, 0xF0), QColor(Qt::white), QColor(0xF0, 0xF0, 0xF0)}));

    // OLDBULPROF 4: the button does nothing.
    GlobalParams.OLDBULPROF = 4;
    // This gap, class A in the second subject, would add a fourth row if the search ran. A count
    // still at 3 shows that the list was neither rebuilt nor cleared.
    Cote(fixture.elevesA.at(2), 1, QVariant());
    f->BitBtn1->click();
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(f->FenetreEtat(), nullptr);
}

TEST_F(NotesManquantesFenetres, ThePrintRequestPreviewsTheListAndAnEmptyListPrintsTheHeaderAlone)
{
    Cote(fixture.elevesA.at(0), 0, QVariant());
    TFrmBulletinStatisque *f = OuvreControle();
    ASSERT_NE(f, nullptr);
    QList<QStringList> apercus;
    // The handler captures the local list by reference, so it is removed as soon as both prints
    // are done. Each call stores the texts of all the report's pages as one entry.
    SetReportPreviewHandler([&](TReportDocument &d) {
        QStringList textes;
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        apercus << textes;
        return false;
    });
    TWindowMessage impression(MSG_IMPRESSION);
    // sendEvent delivers the message at once, so this first preview is taken while the list is
    // still empty, before the search button is clicked.
    QCoreApplication::sendEvent(f, &impression);
    f->BitBtn1->click();
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 1);
    QCoreApplication::sendEvent(f, &impression);
    SetReportPreviewHandler(nullptr);
    ASSERT_EQ(apercus.size(), 2);
    const QString matiere = f->ListView1->topLevelItem(0)->text(1);
    // contains compares whole strings, so each title, subject or school year must be a printed
    // text of its own, not part of a longer one.
    EXPECT_TRUE(apercus[0].contains(QStringLiteral("Liste des cotes manquantes")));
    EXPECT_FALSE(apercus[0].contains(matiere));
    EXPECT_TRUE(apercus[1].contains(matiere));
    EXPECT_TRUE(
        apercus[1].contains(QStringLiteral("Année Scolaire ") + main->Ecole()->GetLibelleAnneeScolaire()));
}

} // namespace notesmanquantestest
