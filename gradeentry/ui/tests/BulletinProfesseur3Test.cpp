// The third teacher workspace: a teacher codes the competences of his class
// groups by clicks in the competence tree grid, on a report-card model coded
// by competences; other groups show the padlock.

#include "gradeentry/ui/Frm_BulletinProfesseur3.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/TreeGrid.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/tests/ArbreCompetencesFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <memory>

using namespace arbrecompetencesfixture;

namespace {

// Records the pupils announced by MSG_ELEVE_SELECTIONNE. It is registered as a receiver for its
// whole lifetime, so where a test declares it decides which messages it counts.
class EcouteEleve3 : public QObject
{
public:
    EcouteEleve3() { RegisterMessageReceiver(this); }
    ~EcouteEleve3() override { UnregisterMessageReceiver(this); }
    // Borrowed pointers in order of arrival, repeats included. They are compared by address with
    // the tree's own pupils, so a copy of the right pupil would not match.
    QList<TEleve *> Eleves;

protected:
    // The event type is the only guard for the downcast: TWindowMessage is assumed once the number
    // matches, and other events are dropped.
    void customEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Type(MSG_ELEVE_SELECTIONNE))
            Eleves << static_cast<TWindowMessage *>(event)->WParamAs<TEleve>();
    }
};

// Each test gets its own data module and school, opens the window with Ouvre, selects a tree node
// with Clique, then works on the grid through the row and cell helpers. The settings it touches
// are global, so they are saved on entry and put back on exit.
class BulletinProfesseur3 : public ::testing::Test
{
protected:
    BulletinProfesseur3()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // An empty classeB means the school could not be built. A fatal gtest assertion cannot be
        // used in a constructor, so the preparation is skipped here and SetUp reports the failure.
        if (!fixture.classeB.isEmpty())
            PrepareArbreCompetences(fixture);
        // All four settings are saved before any is overwritten. ModeTriArbre and OLDBULPROF are
        // not set here, but the main window test changes them.
        anneeAvant = GlobalParams.ANNEE;
        groupesAvant = GlobalParams.BUL_GROUPE;
        modeArbreAvant = GlobalVar.ModeTriArbre;
        generationAvant = GlobalParams.OLDBULPROF;
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.BUL_GROUPE = false;
    }
    ~BulletinProfesseur3() override
    {
        // Windows go before what they use: the main window before its commands are unregistered,
        // and fenetre before ecole, whose raw pointer it received in InitModule. The globals are
        // restored once no window is left to read them.
        main.reset();
        UnregisterEspaceProfesseurCommands();
        fenetre.reset();
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
        GlobalParams.BUL_GROUPE = groupesAvant;
        GlobalVar.ModeTriArbre = modeArbreAvant;
        GlobalParams.OLDBULPROF = generationAvant;
    }

    // A fatal failure in SetUp makes gtest skip the test body, so the tests may take both classes
    // as present.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Opens the window for one teacher, or for the administration when the id is 0. Call it once
    // per test: assigning ecole again would free the school that the earlier window still points
    // to. The reference stays valid until fenetre is reset.
    TFrmBulletinProfesseur3 &Ouvre(int professeurId)
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
        fenetre = std::make_unique<TFrmBulletinProfesseur3>();
        fenetre->resize(1000, 700);
        fenetre->InitModule(ecole.get(), professeurId, 1);
        fenetre->show();
        return *fenetre;
    }

    // The group node of the class under teacher A's first subject.
    QTreeWidgetItem *Groupe(const QString &classe)
    {
        // The same class can appear under several subjects, so a group matches only if its class
        // code fits and the root above it is the first subject. The first match is returned, or
        // null if there is none.
        for (QTreeWidgetItemIterator it(fenetre->TreeNT); *it; ++it) {
            const TGroupeClasseProf *g = NodeGroupeClasseProf(*it);
            QTreeWidgetItem *racine = *it;
            while (racine->parent())
                racine = racine->parent();
            const TMatiere *m = NodeMatiere(racine);
            if (g && g->Classe && g->Classe->ClasseCode == classe && m &&
                m->Id == fixture.school.subjectIds.at(0))
                return *it;
        }
        return nullptr;
    }

    // Makes the node current, then calls the window's selection handler directly. The assertion on
    // a null node leaves only this helper, not the calling test, so a test that goes on to use the
    // node must check it itself.
    void Clique(QTreeWidgetItem *noeud)
    {
        ASSERT_NE(noeud, nullptr);
        fenetre->TreeNT->setCurrentItem(noeud);
        fenetre->tvArbreItmChange();
    }

    QTreeWidgetItem *RangeeEleve(int index) { return fenetre->treeFullCompetence->topLevelItem(index); }

    // Finds the column by its header text, so the tests name a code and not a position. The search
    // starts at 1 because column 0 holds the labels; -1 means that no header carries the code.
    int Colonne(int code) const
    {
        TTreeGrid *g = fenetre->treeFullCompetence;
        for (int c = 1; c < g->columnCount(); ++c)
            if (g->headerItem()->text(c) == CodeCompetence(code))
                return c;
        return -1;
    }

    // Sends a real mouse click to the middle of the cell, in viewport coordinates. With column 0
    // 450 pixels wide, no horizontal scrolling and a first code column of 40, the click for that
    // column lands at x = 450 + 20 = 470.
    void CliqueCellule(QTreeWidgetItem *rangee, int code)
    {
        TTreeGrid *g = fenetre->treeFullCompetence;
        const QRect r = g->visualItemRect(rangee);
        const int x = g->header()->sectionViewportPosition(Colonne(code)) + g->columnWidth(Colonne(code)) / 2;
        // Qt gives an invalid rectangle for a row that is not laid out, such as a child of a
        // collapsed pupil. The tests therefore expand the rows with btnCollapseExpand before
        // clicking on a competence.
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }

    // The texts of the code columns without the label. A code that is not set shows as "0", so a
    // row coded with the third code reads 0, 0, EC, 0, 0, 0, 0.
    static QStringList Cellules(const QTreeWidgetItem *rangee)
    {
        QStringList l;
        for (int c = 1; c < rangee->columnCount(); ++c)
            l << rangee->text(c);
        return l;
    }

    // The pupil travels as a void pointer in the data of column 0, so the cast is unchecked. Use
    // it on top-level rows, which stand for pupils, and not on their competence children.
    static TEleve *EleveRangee(const QTreeWidgetItem *rangee)
    {
        return static_cast<TEleve *>(rangee->data(0, TFrmBulletinProfesseur3::kRoleObjet).value<void *>());
    }

    // Declared first, so destroyed last: the school and both windows are gone before the data
    // module.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmBulletinProfesseur3> fenetre;
    int anneeAvant = 0;
    bool groupesAvant = false;
    quint8 modeArbreAvant = 0;
    int generationAvant = 0;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(BulletinProfesseur3, ClicksSetReplaceAndDeleteRemovesTheCodes)
{
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    EXPECT_EQ(f.lblTitre->text(), QStringLiteral("Module Professeur"));
    EXPECT_FALSE(f.PanTitreArbre->text().isEmpty());
    EXPECT_EQ(f.lblPanRight->text(), QStringLiteral("Display Bulletin"));
    EXPECT_TRUE(f.CadenasAffiche()) << "no group chosen yet";
    QTreeWidgetItem *groupe = Groupe(fixture.classeA);
    ASSERT_NE(groupe, nullptr);
    ASSERT_GT(groupe->childCount(), 0);

    // Created after the window opens and before the click, so that exactly the click's message is
    // counted.
    EcouteEleve3 ecoute;
    Clique(groupe->child(0));
    ASSERT_EQ(ecoute.Eleves.size(), 1);
    EXPECT_EQ(ecoute.Eleves.first(), NodeEleve(groupe->child(0)));
    ASSERT_FALSE(f.CadenasAffiche());
    // The index counts from 0 while PERIODE_NUM does not: index 1 here goes with period number 2,
    // checked below.
    EXPECT_EQ(f.IndexPeriodeOuverte, 1);
    TTreeGrid *g = f.treeFullCompetence;
    EXPECT_EQ(g->headerItem()->text(0), QStringLiteral("Elèves / Compétences"));
    EXPECT_EQ(g->columnWidth(0), 450);
    // A click on one pupil loads his whole group, one top-level row per pupil in the order of the
    // tree.
    ASSERT_EQ(g->topLevelItemCount(), groupe->childCount());
    QTreeWidgetItem *premier = RangeeEleve(0);
    EXPECT_EQ(EleveRangee(premier), NodeEleve(groupe->child(0)));
    TBulletinElevePeriode *ouverte = PeriodeCompetences(EleveRangee(premier));
    ASSERT_NE(ouverte, nullptr);
    EXPECT_EQ(ouverte->PERIODE_NUM, 2);
    EXPECT_FALSE(ouverte->GetLibelle().isEmpty());
    EXPECT_EQ(f.HeaderControl1->blockCaption(0), ouverte->GetLibelle());
    ASSERT_EQ(premier->childCount(), 3);
    QStringList libelles;
    for (int i = 0; i < premier->childCount(); ++i)
        libelles << premier->child(i)->text(0);
    EXPECT_EQ(libelles, LibellesCompetences());
    EXPECT_FALSE(premier->isExpanded());

    f.btnCollapseExpand->click();
    EXPECT_TRUE(premier->isExpanded());
    EXPECT_EQ(f.btnCollapseExpand->toolTip(), QStringLiteral("Masquer les compétences de tous les élèves"));

    const int eleve = EleveRangee(premier)->ELEVE_ID;
    const int matiere = fixture.school.subjectIds.at(0);
    // Competence ids follow the order of the child rows: child 0 is lire, and child 2 is lire + 2.
    const int lire = kPremiereCompetenceArbre;
    QTreeWidgetItem *rangee = premier->child(0);
    // The code is stored by the click itself, with no separate save: the stored value is read back
    // right after it.
    CliqueCellule(rangee, 1);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire), QStringLiteral("A"));
    EXPECT_EQ(Cellules(rangee), (QStringList{"A", "0", "0", "0", "0", "0", "0"}));
    // "EC" over "A" leaves only "EC".
    CliqueCellule(rangee, 3);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire), QStringLiteral("EC"));
    EXPECT_EQ(Cellules(rangee), (QStringList{"0", "0", "EC", "0", "0", "0", "0"}));
    // A click on the pupil's own row gives nothing.
    CliqueCellule(premier, 5);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire), QStringLiteral("EC"));

    // Delete in a code column clears it; in the label column it does nothing.
    g->setCurrentItem(rangee, 0);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire), QStringLiteral("EC"));
    // The current column decides what Delete does, so the cell is made current together with its
    // column. Column 0 above left the stored code alone.
    g->setCurrentItem(rangee, Colonne(3));
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire), QString());
    EXPECT_EQ(Cellules(rangee), (QStringList{"0", "0", "0", "0", "0", "0", "0"}));

    // The second pupil's code goes to him alone.
    if (g->topLevelItemCount() > 1) {
        QTreeWidgetItem *second = RangeeEleve(1);
        ASSERT_EQ(second->childCount(), 3);
        CliqueCellule(second->child(2), 7);
        EXPECT_EQ(EvaluationStockee(EleveRangee(second)->ELEVE_ID, matiere, lire + 2), QStringLiteral("/"));
        // A competence that was never coded reads "-", unlike one cleared by Delete, which was
        // compared with QString() above. The "-" therefore shows that nothing was written for the
        // first pupil.
        EXPECT_EQ(EvaluationStockee(eleve, matiere, lire + 2), QStringLiteral("-"));
    }

    // A group loaded again reads what is stored.
    f.ShowCompetences();
    ASSERT_GT(g->topLevelItemCount(), 1);
    // The row is fetched again through RangeeEleve, because pointers taken before the reload may
    // no longer belong to the grid.
    EXPECT_EQ(Cellules(RangeeEleve(1)->child(2)), (QStringList{"0", "0", "0", "0", "0", "0", "/"}));

    // Pending layout and paint events are handled before the window is grabbed. The folder is made
    // first because saving an image does not create it.
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(f.grab().save(dossier + QStringLiteral("/BulletinProfesseur3.png")));
}

TEST_F(BulletinProfesseur3, TheMainWindowDocksItWithTheThirdGeneration)
{
    RegisterEspaceProfesseurCommands();
    auto reglages = [] {
        // The session reads the settings at login: the test's come after.
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = 3;
        GlobalParams.BUL_GROUPE = false;
    };
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    // The rights are a bit mask with one bit per module: an index of 3 would give 1 << 3 = 8, that
    // module alone.
    main = OuvreSessionPrincipale(QStringLiteral("GEN3"), 1 << module, module, QSize(1400, 900));
    reglages();
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinProfesseur"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    // The cast gives null for a docked form of another class, so this is the check that OLDBULPROF
    // = 3 leads to this window.
    auto *f = qobject_cast<TFrmBulletinProfesseur3 *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lblPanRight->text(), QStringLiteral("Display Bulletin"));
    EXPECT_GT(f->TreeNT->topLevelItemCount(), 0) << "every teacher's subjects";
    EXPECT_TRUE(f->PanTitreArbre->text().isEmpty());
    // The first session ends before the second begins. From here f must not be used until it is
    // assigned again from the new main window.
    main.reset();

    // The teacher's own "Bulletin Scolaire": his tree, the teacher mode.
    main = OuvreSessionProfesseur(QStringLiteral("PROF3"), fixture.profA, QStringLiteral("Prof"),
                                  QSize(1400, 900));
    reglages();
    // Set to a value other than 4, so that the 4 expected below can only come from the command.
    GlobalVar.ModeTriArbre = 1;
    AfficheOngletModule(*main, kModuleProfesseur);
    QAction *scolaire =
        main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinScolaireProfesseur"));
    ASSERT_NE(scolaire, nullptr);
    scolaire->trigger();
    f = qobject_cast<TFrmBulletinProfesseur3 *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GlobalVar.ModeTriArbre, 4);
    EXPECT_FALSE(f->PanTitreArbre->text().isEmpty());
    EXPECT_FALSE(f->cmbProf->isEnabled());
    EXPECT_EQ(f->cmbProf->currentIndex(), 1);
    QTreeWidgetItem *groupe = nullptr;
    // Groupe cannot serve here: it walks the tree of fenetre, which this test never creates. The
    // loop stops at the first group of classeA, under whichever subject.
    for (QTreeWidgetItemIterator it(f->TreeNT); *it && !groupe; ++it)
        if (const TGroupeClasseProf *g = NodeGroupeClasseProf(*it);
            g && g->Classe && g->Classe->ClasseCode == fixture.classeA)
            groupe = *it;
    ASSERT_NE(groupe, nullptr);
    f->TreeNT->setCurrentItem(groupe);
    f->tvArbreItmChange();
    ASSERT_FALSE(f->CadenasAffiche());
    // Shown again from the same button: the same window, its selection replayed.
    scolaire->trigger();
    EXPECT_EQ(main->DockedForm(), f);
    EXPECT_EQ(f->TreeNT->currentItem(), groupe);
    EXPECT_FALSE(f->CadenasAffiche());
    EXPECT_GT(f->treeFullCompetence->topLevelItemCount(), 0);
}

TEST_F(BulletinProfesseur3, TheAdministrationSeesEveryTeachersSubjects)
{
    TFrmBulletinProfesseur3 &f = Ouvre(0);
    EXPECT_TRUE(f.PanTitreArbre->text().isEmpty());
    // The set counts a subject once even if it had several root nodes, so the comparison of sizes
    // below asks for one label per distinct subject.
    QSet<int> matieres;
    for (int i = 0; i < f.TreeNT->topLevelItemCount(); ++i)
        if (const TMatiere *m = NodeMatiere(f.TreeNT->topLevelItem(i)))
            matieres << m->Id;
    // A's subject and B's subject, each under its label.
    EXPECT_TRUE(matieres.contains(fixture.school.subjectIds.at(0)));
    EXPECT_TRUE(matieres.contains(fixture.school.subjectIds.at(1)));
    EXPECT_EQ(f.ListeLibelles().size(), matieres.size());
    Clique(Groupe(fixture.classeA));
    EXPECT_FALSE(f.CadenasAffiche());
}

TEST_F(BulletinProfesseur3, AGroupOfAnotherModelShowsThePadlockNeverThePreviousGrid)
{
    // Done before the window opens, so that the school is loaded with the changed model.
    AutreModele(fixture);
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    Clique(Groupe(fixture.classeA));
    ASSERT_FALSE(f.CadenasAffiche());
    ASSERT_GT(f.treeFullCompetence->topLevelItemCount(), 0);

    // The grid of classeA is filled at this point. Rows left behind the padlock would still belong
    // to pupils of the wrong group.
    Clique(Groupe(fixture.classeB));
    EXPECT_TRUE(f.CadenasAffiche());
    EXPECT_EQ(f.imgCadenas->toolTip(),
              QStringLiteral("La période d'encodage de ce bulletin est vérouillée !"));
    // No row of classeA's pupils is left to take a click.
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), 0);
    // A pupil of that group too.
    Clique(Groupe(fixture.classeB)->child(0));
    EXPECT_TRUE(f.CadenasAffiche());
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), 0);
    // Back to classeA: its grid again.
    Clique(Groupe(fixture.classeA));
    EXPECT_FALSE(f.CadenasAffiche());
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), Groupe(fixture.classeA)->childCount());
}

TEST_F(BulletinProfesseur3, WithoutAnOpenPeriodOnlyThePadlockShows)
{
    FermePeriodes(kModeleArbreCodes);
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    Clique(Groupe(fixture.classeA));
    EXPECT_TRUE(f.CadenasAffiche());
    // -1 stands for no open period, as 0 is already a valid index.
    EXPECT_EQ(f.IndexPeriodeOuverte, -1);
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), 0);
}

TEST_F(BulletinProfesseur3, ALockChangedElsewhereReloadsTheGroupOn6054)
{
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    Clique(Groupe(fixture.classeA));
    ASSERT_FALSE(f.CadenasAffiche());
    // This changes the stored state only. The window learns of it from the message sent next.
    FermePeriodes(kModeleArbreCodes);
    TWindowMessage ferme(MSG_BULLETINS_MODIFIES);
    // The expectations follow with no event loop in between, so the reload has to be finished when
    // this call returns.
    SendToAllWindows(ferme);
    EXPECT_TRUE(f.CadenasAffiche());
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), 0);
    // Opened again: the grid comes back without another click.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = ? WHERE MODELEID = ? AND PERIODENUM = ?"),
        {QStringLiteral("1"), kModeleArbreCodes, 2});
    TWindowMessage ouvre(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(ouvre);
    EXPECT_FALSE(f.CadenasAffiche());
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), Groupe(fixture.classeA)->childCount());
}

TEST_F(BulletinProfesseur3, APeriodClosedElsewhereRefusesTheClickAndShowsThePadlock)
{
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    Clique(Groupe(fixture.classeA));
    ASSERT_FALSE(f.CadenasAffiche());
    f.btnCollapseExpand->click();
    QTreeWidgetItem *rangee = RangeeEleve(0)->child(0);
    // Read before the click: the refusal empties the grid, and the row can no longer be asked for
    // its pupil afterwards.
    const int eleve = EleveRangee(RangeeEleve(0))->ELEVE_ID;
    // No message is sent this time, so the window still shows the grid as open. The click itself
    // has to find out that the period is closed.
    FermePeriodes(kModeleArbreCodes);
    // Must exist before the click, as it answers the message box with Ok in place of a user and
    // keeps its text for the checks below.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    CliqueCellule(rangee, 2);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, kMessagePeriodeFermee);
    EXPECT_EQ(EvaluationStockee(eleve, fixture.school.subjectIds.at(0), kPremiereCompetenceArbre),
              QStringLiteral("-"));
    EXPECT_TRUE(f.CadenasAffiche());
    EXPECT_EQ(f.treeFullCompetence->topLevelItemCount(), 0);
}

TEST_F(BulletinProfesseur3, ByClassGroupsTheGridShowsTheGroupsPupils)
{
    // The groups are added and BUL_GROUPE is switched on before the window opens, since the tree
    // is built from them. The lists count from 0, so at(1) holds the pupils of "G2".
    const QList<QList<int>> groupes = AjouteGroupesEspace(fixture);
    ASSERT_FALSE(groupes.at(1).isEmpty());
    GlobalParams.BUL_GROUPE = true;
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    QTreeWidgetItem *g2 = nullptr;
    for (QTreeWidgetItemIterator it(f.TreeNT); *it; ++it)
        if (const TGroupeClasseProf *g = NodeGroupeClasseProf(*it); g && g->NomGroupe == QStringLiteral("G2"))
            g2 = *it;
    ASSERT_NE(g2, nullptr);
    Clique(g2);
    ASSERT_FALSE(f.CadenasAffiche());
    QList<int> eleves;
    for (int i = 0; i < f.treeFullCompetence->topLevelItemCount(); ++i) {
        eleves << EleveRangee(f.treeFullCompetence->topLevelItem(i))->ELEVE_ID;
        EXPECT_EQ(f.treeFullCompetence->topLevelItem(i)->childCount(), 3);
    }
    // Both lists are sorted because only membership matters here: rows 12, 7 and expected 7, 12
    // both become 7, 12. A pupil missing or shown twice still fails.
    std::sort(eleves.begin(), eleves.end());
    QList<int> attendus = groupes.at(1);
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(eleves, attendus);
}

TEST_F(BulletinProfesseur3, ASubjectWithoutCompetencesGivesPupilRowsWithoutChildren)
{
    TFrmBulletinProfesseur3 &f = Ouvre(fixture.profA);
    QTreeWidgetItem *groupe = Groupe(fixture.classeB);
    ASSERT_NE(groupe, nullptr);
    Clique(groupe);
    // Having no competences is not a lock: the period is open, so the grid shows, with bare pupil
    // rows in the order of the tree.
    ASSERT_FALSE(f.CadenasAffiche());
    ASSERT_EQ(f.treeFullCompetence->topLevelItemCount(), groupe->childCount());
    for (int i = 0; i < f.treeFullCompetence->topLevelItemCount(); ++i) {
        EXPECT_EQ(f.treeFullCompetence->topLevelItem(i)->childCount(), 0);
        EXPECT_EQ(EleveRangee(f.treeFullCompetence->topLevelItem(i)), NodeEleve(groupe->child(i)));
    }
}

} // namespace
