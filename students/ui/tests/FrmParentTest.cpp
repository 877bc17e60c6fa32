// The parents' accesses window on the demo school, docked by the main
// window's parents button, with a platform that records what it is sent.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "students/AccesParents.h"
#include "students/tests/FausseSynchroParents.h"
#include "students/ui/Frm_Parent.h"
#include "students/ui/Frm_ParentFratrie.h"
#include "core/base/ui/ModalRunner.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace parenttest {

// Listed ahead of ::testing::Test among the fixture's bases, so its constructor runs before any
// member of the fixture. The demo schema is therefore registered by the time env and school are
// built.
struct DemoSchemaFirst
{
    DemoSchemaFirst() { RegisterDemoSchema(); }
};

// Runs one statement on DBItm. The SQL must name its parameter :id, the one name bound here; a
// statement with other parameters has to build its own TQuery, as the sibling wizard test does.
void ExecId(const QString &sql, int id)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ExecSQL();
}

// Reads the first field of the first row as an integer. No row and a null value both give -1, so a
// caller that must tell them apart has to do it in the SQL. A COUNT(*) query returns a row even
// when nothing matches, hence 0 and not -1.
int LitId(const QString &sql, int id)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.Open();
    return q.IsEmpty() || q.Fields(0).IsNull() ? -1 : q.Fields(0).AsInteger();
}

// The pupil's first-responsable link flag; -1 when he has none. A false flag
// is stored as null.
int FlagLien(int eleveId)
{
    // The COALESCE on FLG_STATUT keeps a closed link, stored as null, from coming back as -1 like
    // a missing one: 1 is open, 0 closed, -1 no link. A null FLG_RESP2 counts as 0, the first
    // responsable.
    return LitId(QStringLiteral("SELECT COALESCE(FLG_STATUT, 0) FROM PARENT_ELEVE WHERE ELEVE_ID = :id AND "
                                "COALESCE(FLG_RESP2, 0) = 0"),
                 eleveId);
}

// Flattens the grid depth first, each row before its children, so class, pupil and account rows
// come in one list. The items still belong to the tree: the pointers go stale once the window
// removes or rebuilds its rows.
QList<QTreeWidgetItem *> Lignes(const QTreeWidget *grille)
{
    QList<QTreeWidgetItem *> lignes;
    // A std::function and not auto, because the lambda calls itself through the captured name.
    std::function<void(QTreeWidgetItem *)> ajoute = [&](QTreeWidgetItem *item) {
        lignes << item;
        for (int i = 0; i < item->childCount(); ++i)
            ajoute(item->child(i));
    };
    for (int i = 0; i < grille->topLevelItemCount(); ++i)
        ajoute(grille->topLevelItem(i));
    return lignes;
}

// The rows of that pupil (his row, or his account rows in a tree).
QList<QTreeWidgetItem *> LignesEleve(const QTreeWidget *grille, int eleveId, bool comptesSeulement)
{
    QList<QTreeWidgetItem *> lignes;
    for (QTreeWidgetItem *item : Lignes(grille)) {
        // Rows for which EleveDe gives null are passed over. For a pupil with two accounts in an
        // accesses tree, comptesSeulement gives the two account rows, without the pupil's own row
        // above them.
        const TEleve *e = TfrmParent::EleveDe(item);
        if (e && e->ELEVE_ID == eleveId && (!comptesSeulement || TfrmParent::CompteDe(item)))
            lignes << item;
    }
    return lignes;
}

// Texts in the order the boxes were shown. Comparing the whole list checks the number of boxes and
// their order as well as their wording.
QStringList Textes(const ScriptedMessageResponder &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites.Shown())
        textes << b.text;
    return textes;
}

// Holds a demo school, a recording platform and, once opened, the main window with the parents
// window docked in it. Tests close or delete links first, install synchro, then call MakeAndOpen,
// so that the window is filled from the changed rows. A test that needs a second run clears form,
// resets main and goes through the same steps on the same database.
class FrmParentTest : private DemoSchemaFirst, public ::testing::Test
{
protected:
    FrmParentTest() : school(BuildSchoolFixture())
    {
        // The constructor body runs after globals has been built, so this change comes after the
        // snapshot.
        GlobalParams.ANNEE = school.year;
        RegisterParentCommand();
        // The platform starts on the school's own year, which lets creations and removals through.
        // A test that wants the out-of-year warning moves annee afterwards.
        synchro.annee = school.year;
        // Plain pupils: no sibling, still here, not the adult.
        for (int id : school.studentIds)
            if (!school.siblingIds.contains(id) && !school.leftIds.contains(id) && id != school.adultId &&
                id != school.classChangerId && id != school.duplicateMatriculeId &&
                id != school.duplicateMatriculeTwinId && id != school.preEnrolledId &&
                id != school.preEnrolledTwinId && FlagLien(id) == 1)
                simples << id;
    }
    ~FrmParentTest() override
    {
        // form points at the window docked in main, so it is cleared before main is destroyed. The
        // command goes last, once no main window is left, and the next fixture registers it again.
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnParent"));
    }

    // Every link of the pupil and their accounts closed, as after removals.
    void Ferme(int eleveId)
    {
        // Accounts are reached through the links, and the subquery does not look at the link's
        // flag. An account shared with another pupil is closed for him too, which is one reason
        // simples leaves out the siblings.
        ExecId(QStringLiteral("UPDATE PARENT SET FLG_STATUT = 0 WHERE PARENT_ID IN (SELECT PARENT_ID FROM "
                              "PARENT_ELEVE WHERE ELEVE_ID = :id)"),
               eleveId);
        ExecId(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = 0 WHERE ELEVE_ID = :id"), eleveId);
    }

    // Only the first responsable's link closed: the second one still gives
    // access.
    void FermePremier(int eleveId)
    {
        // The PARENT row stays open, unlike in Ferme, and so does any second link. The pupil then
        // belongs to a list without access and to an accesses tree at the same time.
        ExecId(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = 0 WHERE ELEVE_ID = :id AND "
                              "COALESCE(FLG_RESP2, 0) = 0"),
               eleveId);
    }

    void MakeMain()
    {
        // The user goes in once per fixture: a test that resets main calls this again on the same
        // database, where SECRETAIRE already exists. The rights are 1 | 2048, that is 2049.
        if (!m_utilisateur)
            InsertUser(*DataModule1->DBItm,
                       {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 | 2048, QStringLiteral("1")});
        m_utilisateur = true;
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
        // A tab's data holds the index of its module in ModulesDroits, which need not be the tab's
        // position. The tab is therefore found by comparing data, and nothing is selected when no
        // tab matches.
        const int lumeval = int(ModulesDroits.indexOf(QStringLiteral("Lumeval")));
        for (int i = 0; i < main->tabModules->count(); ++i)
            if (main->tabModules->tabData(i).toInt() == lumeval)
                main->tabModules->setCurrentIndex(i);
    }

    // The parents button; the docked window when it opened.
    TfrmParent *Ouvre()
    {
        // Triggers the button as a user would, so the platform check of the command runs too. The
        // result is null when the button is missing or when the docked form is not a TfrmParent;
        // form is overwritten with null in the second case.
        QAction *bouton = main->barModule->findChild<QAction *>(QStringLiteral("btnParent"));
        EXPECT_NE(bouton, nullptr);
        if (!bouton)
            return nullptr;
        bouton->trigger();
        form = qobject_cast<TfrmParent *>(main->DockedForm());
        return form;
    }

    // A helper of its own because ASSERT_NE needs a function returning void; Ouvre returns the
    // window and so has to use EXPECT_NE.
    void MakeAndOpen()
    {
        MakeMain();
        ASSERT_NE(Ouvre(), nullptr);
    }

    // Looks the tab up by its page widget, so the captions can be checked whatever the order of
    // the tabs. Needs a docked window, since form is used unchecked.
    QString Legende(QWidget *onglet) const
    {
        return form->pageParentEleve->tabText(form->pageParentEleve->indexOf(onglet));
    }

    // sendEvent delivers at once, so the message can live on the stack and any box it raised has
    // been recorded when this returns.
    void Envoie(TMessageFenetre numero)
    {
        TWindowMessage m(numero);
        QCoreApplication::sendEvent(form, &m);
    }

    // Members are built in this order and destroyed in reverse. The snapshot comes first, so it is
    // taken before the rest is set up and goes last; env precedes school, which is built in its
    // database; synchro precedes main, so the platform outlives the window that calls it.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    FausseSynchroParents synchro;
    std::unique_ptr<TFrmMain> main;
    TfrmParent *form = nullptr;
    // Ids of plain pupils whose first link is open, in the order of studentIds. Tests take them
    // from the front and check the size first, since the demo school decides how many there are.
    QList<int> simples;

private:
    bool m_utilisateur = false;
};

// The button checks the platform first: no engine, or a refusal, is a
// warning and no window.
TEST_F(FrmParentTest, TheCommandChecksThePlatformBeforeDocking)
{
    // One way for the platform check to fail. attendu is a fragment looked for in the box: the
    // platform's own message when it gave one, otherwise a general sentence.
    struct Cas
    {
        const char *nom;
        bool moteur;
        int etat;
        QString message;
        QString attendu;
    };
    const QList<Cas> cas = {
        {"no engine", false, 0, {}, QStringLiteral("n'est pas configurée sur ce poste")},
        {"refused", true, 1, QStringLiteral("La plateforme est en 2031-2032."),
         QStringLiteral("La plateforme est en 2031-2032.")},
        {"state without text", true, 3, {}, QStringLiteral("ne peut pas être utilisée")},
    };
    MakeMain();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Takes away whatever engine is installed, so the first case has none and each later case
        // starts from the same point before Installe.
        InstallSynchronisationPlateforme({});
        if (c.moteur)
            synchro.Installe();
        // A state other than 0 is a refusal. State 1 comes with a text, which must appear in the
        // box; state 3 comes without, which must bring the general sentence. In the first case no
        // engine is there to be asked.
        synchro.etatVerification = c.etat;
        synchro.messageVerification = c.message;
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        QAction *bouton = main->barModule->findChild<QAction *>(QStringLiteral("btnParent"));
        ASSERT_NE(bouton, nullptr);
        bouton->trigger();
        EXPECT_EQ(qobject_cast<TfrmParent *>(main->DockedForm()), nullptr);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
        EXPECT_TRUE(boites.Shown()[0].text.contains(c.attendu)) << boites.Shown()[0].text.toStdString();
    }
}

// Docked on the main window's year: the lists of the pupils without access
// (a closed link, or no link at all), the accesses tree, the captions, and
// the mail choice of the print button.
TEST_F(FrmParentTest, DockedWindowListsTheYearAndCountsInItsCaptions)
{
    ASSERT_GE(simples.size(), 3);
    ASSERT_NE(school.adultId, 0);
    // Two ways of having no access, a closed link and no link row, must lead to the same list.
    // simples[2] is left alone and serves as the pupil who keeps his access.
    const int ferme = simples[0];
    const int sansLien = simples[1];
    Ferme(ferme);
    Ferme(school.adultId);
    ExecId(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = :id"), sansLien);
    // Set before the window opens; the print button's mode 3 is checked with this option on.
    GlobalParams.PRJ_MAIL2 = true;
    synchro.Installe();
    MakeAndOpen();

    EXPECT_EQ(form->Ecole(), main->Ecole());
    EXPECT_EQ(form->lblTitre->text(), QStringLiteral("Connexion des parents"));
    EXPECT_EQ(main->PrintButtonMode(), 3);
    EXPECT_EQ(form->pageParentEleve->currentWidget(), form->tabSansAcces);
    EXPECT_EQ(form->Mode(), TfrmParent::ModeSansAcces);
    EXPECT_TRUE(synchro.appels.contains(QStringLiteral("InitParam %1 1").arg(school.year)));
    EXPECT_TRUE(synchro.appels.contains(QStringLiteral("VerifiePlateforme")));
    EXPECT_TRUE(synchro.appels.contains(QStringLiteral("GetAnneeScolairePlateforme")));

    for (int id : {ferme, sansLien}) {
        const QList<QTreeWidgetItem *> l = LignesEleve(form->tvParent, id, false);
        ASSERT_EQ(l.size(), 1) << id;
        const TEleve *e = main->Ecole()->GetEleveById(id);
        EXPECT_EQ(l[0]->text(0), e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        EXPECT_EQ(l[0]->text(1), e->Classe->GetLibelle());
        EXPECT_FALSE(l[0]->text(3).isEmpty());
        EXPECT_EQ(l[0]->checkState(0), Qt::Unchecked);
        EXPECT_TRUE(LignesEleve(form->tvParentAcces, id, true).isEmpty());
    }
    EXPECT_TRUE(LignesEleve(form->tvParent, school.adultId, false).isEmpty());
    EXPECT_EQ(LignesEleve(form->tvMajeurSansAcces, school.adultId, false).size(), 1);
    // One account row is expected for each open link, so the number comes from the database and
    // not from a constant. A pupil with both links open has 2 rows.
    EXPECT_EQ(LignesEleve(form->tvParentAcces, simples[2], true).size(),
              LitId(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = :id AND FLG_STATUT = 1"),
                    simples[2]));

    // Class rows on top, pupils under them, accounts under the pupils.
    const QList<QTreeWidgetItem *> comptes = LignesEleve(form->tvParentAcces, simples[2], true);
    ASSERT_FALSE(comptes.isEmpty());
    const TEleve *e2 = main->Ecole()->GetEleveById(simples[2]);
    // Climbs from account to pupil to class, and the class row must have no parent. The tree has
    // exactly three levels on this path.
    EXPECT_EQ(comptes[0]->parent()->parent()->text(0), e2->Classe->GetLibelle());
    EXPECT_EQ(comptes[0]->parent()->parent()->parent(), nullptr);

    // The caption of the adults with access counts accounts, not pupils or classes: an adult with
    // two accounts adds 2, while his own row and his class row add 0. The two lists without access
    // have no levels, so their top rows are the count.
    int comptesMajeurs = 0;
    for (QTreeWidgetItem *item : Lignes(form->tvMajeur))
        comptesMajeurs += TfrmParent::CompteDe(item) ? 1 : 0;
    EXPECT_EQ(Legende(form->tabSansAcces), QStringLiteral("Elèves dont les parents n'ont pas d'accès (%1)")
                                                .arg(form->tvParent->topLevelItemCount()));
    EXPECT_EQ(Legende(form->tabAcces), QStringLiteral("Parent avec accès"));
    EXPECT_EQ(Legende(form->tabMajeur),
              QStringLiteral("Elèves majeurs dont les parents ont un accès (%1)").arg(comptesMajeurs));
    EXPECT_EQ(Legende(form->tabMajeurSansAcces),
              QStringLiteral("Elèves majeurs dont les parents n'ont pas d'accès (%1)")
                  .arg(form->tvMajeurSansAcces->topLevelItemCount()));
    EXPECT_EQ(Legende(form->TabSorti), QStringLiteral("Élève sortis"));
    EXPECT_EQ(form->tvParentAcces->headerItem()->text(1), QStringLiteral("2e Responsable"));
}

// Out of the platform's year, creation, removal and sibling management
// only warn, and nothing reaches the platform.
TEST_F(FrmParentTest, OutsideThePlatformYearTheToolbarOnlyWarns)
{
    ASSERT_FALSE(simples.isEmpty());
    Ferme(simples[0]);
    synchro.Installe();
    // One year ahead of the window's year, which is enough for every action below to be turned
    // down.
    synchro.annee = school.year + 1;
    MakeAndOpen();
    // The lambdas are stored now and run in the loop further down, after the rows have been
    // ticked. The removal comes last because it changes the current tab; it also ticks the rows of
    // that tab through SpeedButton1Click before asking for the removal.
    const QList<QPair<const char *, std::function<void()>>> actions = {
        {"create", [&] { form->btnAppliqueSanctionClick(); }},
        {"siblings", [&] { form->btnFratrieClick(); }},
        {"remove a left pupil's link", [&] {
             form->pageParentEleve->setCurrentWidget(form->TabSorti);
             form->SpeedButton1Click();
             form->btnSupprimeClick();
         }},
    };
    // With every row ticked, an empty selection cannot be what stops the creation.
    for (QTreeWidgetItem *item : Lignes(form->tvParent))
        item->setCheckState(0, Qt::Checked);
    for (const auto &a : actions) {
        SCOPED_TRACE(a.first);
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        a.second();
        // Equality with a list of one text means a single box for each action, with no second
        // question or error after the warning.
        EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Vous êtes en dehors de l'année scolaire en cours")});
    }
    EXPECT_EQ(synchro.NombreEnvois(), 0);
    EXPECT_EQ(FlagLien(simples[0]), 0);
}

// Creation from the ticked rows, one at a time: the rows go, the accesses
// tree shows the accounts, the letters are offered; a refused push keeps
// the rows and says so, with no letter offered.
TEST_F(FrmParentTest, CreationFromTickedRowsFollowsThePlatformsAnswer)
{
    ASSERT_GE(simples.size(), 3);
    const int ferme = simples[0];
    const int sansLien = simples[1];
    const int nonCoche = simples[2];
    // Each pass builds a new main window and closes or deletes the links again, so the accepted
    // pass does not depend on what the refused one left in the database.
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        form = nullptr;
        main.reset();
        Ferme(ferme);
        Ferme(nonCoche);
        ExecId(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = :id"), sansLien);
        synchro.Installe();
        synchro.refuse = refuse;
        // The same synchro serves both passes; without this the calls of the refused pass would
        // still be in the list during the accepted one.
        synchro.appels.clear();
        MakeAndOpen();
        const int avant = form->tvParent->topLevelItemCount();
        for (int id : {ferme, sansLien}) {
            ASSERT_EQ(LignesEleve(form->tvParent, id, false).size(), 1);
            LignesEleve(form->tvParent, id, false)[0]->setCheckState(0, Qt::Checked);
        }
        // One box is expected in either pass: the refusal warning, answered Ok, or the offer to
        // print the letters, answered No so that no preview is opened.
        ScriptedMessageResponder boites({refuse ? MessageAnswer::Ok : MessageAnswer::No});
        // A second click while the progress window pumps the events starts
        // nothing.
        bool occupe = false;
        // Both flags start at the opposite of what is expected, so the test fails if the timer
        // below has not fired by the time the click returns.
        bool boutonActif = true;
        // A zero timer fires at the next pumping of events, which happens inside the click made
        // after it, while the creation is running. The nested click then has to return without
        // doing anything. With form as context, the timer is dropped if the window goes first.
        QTimer::singleShot(0, form, [&] {
            occupe = form->Occupe();
            boutonActif = form->btnAcces->isEnabled();
            form->btnAppliqueSanctionClick();
        });
        form->btnAppliqueSanctionClick();
        EXPECT_TRUE(occupe);
        EXPECT_FALSE(boutonActif);
        EXPECT_FALSE(form->Occupe());
        EXPECT_TRUE(form->btnAcces->isEnabled());
        ASSERT_EQ(boites.Shown().size(), 1);
        // Two pupils are ticked and a second click was tried, yet one send is expected.
        EXPECT_EQ(synchro.NombreEnvois(), 1);
        if (refuse) {
            EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
            EXPECT_TRUE(boites.Shown()[0].text.contains(QStringLiteral("n'a pas accepté")));
            EXPECT_EQ(form->tvParent->topLevelItemCount(), avant);
            EXPECT_EQ(LignesEleve(form->tvParent, ferme, false)[0]->checkState(0), Qt::Checked);
            EXPECT_TRUE(LignesEleve(form->tvParentAcces, ferme, true).isEmpty());
            EXPECT_EQ(FlagLien(ferme), 0);
            // Reads 0 and not -1 although this pupil's link was deleted before the window opened:
            // the attempted creation leaves a link row behind, but a closed one.
            EXPECT_EQ(FlagLien(sansLien), 0);
        } else {
            // The two created pupils have left the list, and the pupil closed but not ticked is
            // still in it. With 10 rows before, 8 remain, and the caption further down must say
            // the same.
            EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez-vous imprimer le document pour les parents ?"));
            EXPECT_EQ(form->tvParent->topLevelItemCount(), avant - 2);
            EXPECT_EQ(LignesEleve(form->tvParent, nonCoche, false).size(), 1);
            for (int id : {ferme, sansLien}) {
                EXPECT_TRUE(LignesEleve(form->tvParent, id, false).isEmpty()) << id;
                EXPECT_FALSE(LignesEleve(form->tvParentAcces, id, true).isEmpty()) << id;
                EXPECT_EQ(FlagLien(id), 1) << id;
            }
            EXPECT_EQ(Legende(form->tabSansAcces),
                      QStringLiteral("Elèves dont les parents n'ont pas d'accès (%1)").arg(avant - 2));
        }
    }
}

// Removal of a ticked account row: the row, its pupil and class rows when
// they are left empty, go; the pupil joins the list without access. A
// refusal keeps everything and warns.
TEST_F(FrmParentTest, RemovalOfTickedAccountsFollowsThePlatformsAnswer)
{
    ASSERT_FALSE(simples.isEmpty());
    const int eleve = simples[0];
    // The refused pass has to come first. It leaves the accounts open, so the second pass still
    // finds rows to tick; after an accepted removal there would be none, as nothing here opens the
    // links again.
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        form = nullptr;
        main.reset();
        synchro.Installe();
        synchro.refuse = refuse;
        synchro.appels.clear();
        MakeAndOpen();
        form->pageParentEleve->setCurrentWidget(form->tabAcces);
        ASSERT_EQ(form->Mode(), TfrmParent::ModeAcces);
        EXPECT_TRUE(form->btnSupprime->isEnabled());
        EXPECT_FALSE(form->btnAcces->isEnabled());
        const QList<QTreeWidgetItem *> comptes = LignesEleve(form->tvParentAcces, eleve, true);
        ASSERT_FALSE(comptes.isEmpty());
        for (QTreeWidgetItem *c : comptes)
            c->setCheckState(0, Qt::Checked);
        // Counts rows of all levels, so a class or pupil row lost in a refused removal would show
        // up as well as an account row.
        const int lignesAvant = Lignes(form->tvParentAcces).size();
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        form->btnSupprimeClick();
        EXPECT_EQ(synchro.NombreEnvois(), 1);
        if (refuse) {
            EXPECT_EQ(Textes(boites).size(), 1);
            EXPECT_EQ(Lignes(form->tvParentAcces).size(), lignesAvant);
            EXPECT_EQ(FlagLien(eleve), 1);
            EXPECT_TRUE(LignesEleve(form->tvParent, eleve, false).isEmpty());
        } else {
            // An accepted removal is silent: the scripted Ok stays unused.
            EXPECT_TRUE(boites.Shown().isEmpty());
            // Asks for all rows of the pupil, not just accounts, so his own row must be gone too.
            // The pointers in comptes no longer stand for rows of the tree from here on and are
            // not used again.
            EXPECT_TRUE(LignesEleve(form->tvParentAcces, eleve, false).isEmpty());
            EXPECT_EQ(FlagLien(eleve), 0);
            EXPECT_EQ(LignesEleve(form->tvParent, eleve, false).size(), 1);
            // No class row stays without pupils, no pupil row without accounts.
            for (QTreeWidgetItem *item : Lignes(form->tvParentAcces))
                if (!TfrmParent::CompteDe(item))
                    EXPECT_GT(item->childCount(), 0) << item->text(0).toStdString();
        }
    }
}

// The sibling wizard opens from its button, and instead of a creation while
// brothers and sisters are not grouped; nothing reaches the platform then.
TEST_F(FrmParentTest, SiblingWizardOpensFromItsButtonAndBeforeAnUngroupedCreation)
{
    // The third sibling is the secondary one: the adult, secondary too,
    // gets his responsable and loses his links.
    ASSERT_GE(school.siblingIds.size(), 3);
    ASSERT_NE(school.adultId, 0);
    ASSERT_FALSE(simples.isEmpty());
    // parBouton chooses the handler to call, and fratrieIncomplete whether the database is first
    // given an ungrouped sibling.
    struct Cas
    {
        const char *nom;
        bool fratrieIncomplete;
        bool parBouton;
    };
    const QList<Cas> cas = {
        {"button", false, true},
        {"creation with an unlinked sibling", true, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        form = nullptr;
        main.reset();
        Ferme(simples[0]);
        if (c.fratrieIncomplete) {
            TQuery q(DataModule1->DBItm);
            // Gives the adult the responsable's name and first name of the third sibling, which
            // makes him a brother by address. The same id is bound under two names, one for each
            // subquery.
            q.SQL().Add(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = (SELECT A.NOM_RESP FROM ADRESSE A WHERE "
                                       "A.ELEVE_ID = :frere), PRENOM_RESP = (SELECT B.PRENOM_RESP FROM ADRESSE B "
                                       "WHERE B.ELEVE_ID = :frere2) WHERE ELEVE_ID = :id"));
            q.ParamByName(QStringLiteral("frere")).SetAsInteger(school.siblingIds[2]);
            q.ParamByName(QStringLiteral("frere2")).SetAsInteger(school.siblingIds[2]);
            q.ParamByName(QStringLiteral("id")).SetAsInteger(school.adultId);
            q.ExecSQL();
            // The links are deleted, not closed: the adult must have no link at all to count as a
            // sibling still to be grouped.
            ExecId(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = :id"), school.adultId);
        }
        synchro.Installe();
        synchro.appels.clear();
        MakeAndOpen();
        LignesEleve(form->tvParent, simples[0], false)[0]->setCheckState(0, Qt::Checked);
        int ouverts = 0;
        bool assistant = false;
        bool occupe = false;
        // Answers the dialog in place of a user. The busy flag has to be read in here, while the
        // wizard is open, because it is down again once the click returns. Rejected closes the
        // wizard without any grouping.
        ScopedModalHandler reponse([&](QDialog &d) {
            ++ouverts;
            assistant = dynamic_cast<TFrmParentFratrie *>(&d) != nullptr;
            occupe = form->Occupe();
            return int(QDialog::Rejected);
        });
        // No answer is scripted, since neither case may show a message box.
        ScriptedMessageResponder boites;
        if (c.parBouton)
            form->btnFratrieClick();
        else
            form->btnAppliqueSanctionClick();
        EXPECT_EQ(ouverts, 1);
        EXPECT_TRUE(assistant);
        EXPECT_TRUE(occupe);
        EXPECT_FALSE(form->Occupe());
        EXPECT_EQ(synchro.NombreEnvois(), 0);
        EXPECT_EQ(FlagLien(simples[0]), 0);
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
}

// Each tab's strip ticks and clears its own grid, and only it.
TEST_F(FrmParentTest, SelectionStripsActOnTheirOwnGrid)
{
    ASSERT_GE(simples.size(), 1);
    Ferme(simples[0]);
    // The adult among those without access and among those with.
    FermePremier(school.adultId);
    synchro.Installe();
    MakeAndOpen();
    // This tab stays in front during the whole loop, so the other four strips are clicked while
    // their pages are hidden and must still reach their own grid.
    form->pageParentEleve->setCurrentWidget(form->TabSorti);
    struct Cas
    {
        QPushButton *tous;
        QPushButton *aucun;
        QTreeWidget *grille;
    };
    const QList<Cas> cas = {
        {form->btnSelectAll, form->btnSelectNone, form->tvParent},
        {form->btnAllCheckAcces, form->btnAllUnCheckAcces, form->tvParentAcces},
        {form->btnAllCheckMajeur, form->btnAllUncheckMajeur, form->tvMajeur},
        {form->btnAllCheckMajeurAcces, form->btnAllUnCheckMajeurAcces, form->tvMajeurSansAcces},
        {form->SpeedButton1, form->SpeedButton2, form->tvSorti},
    };
    const QList<QTreeWidget *> grilles = {form->tvParent, form->tvParentAcces, form->tvMajeur,
                                          form->tvMajeurSansAcces, form->tvSorti};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.grille->objectName().toStdString());
        ASSERT_FALSE(Lignes(c.grille).isEmpty());
        EXPECT_EQ(c.tous->text(), QStringLiteral("Tous sélectionner"));
        EXPECT_EQ(c.aucun->text(), QStringLiteral("Ne rien sélectionner"));
        c.tous->click();
        // After the tick, all five grids are looked at: the strip's own must be fully ticked and
        // the other four fully clear. This relies on each pass clearing its grid again before the
        // next one starts.
        for (QTreeWidget *g : grilles)
            for (QTreeWidgetItem *item : Lignes(g))
                EXPECT_EQ(item->checkState(0), g == c.grille ? Qt::Checked : Qt::Unchecked);
        c.aucun->click();
        for (QTreeWidgetItem *item : Lignes(c.grille))
            EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    }
}

// Ticking a class row ticks every account under it, in both access trees;
// an account row alone ticks nothing else.
TEST_F(FrmParentTest, ClassRowGivesItsCheckToTheAccountsUnderIt)
{
    synchro.Installe();
    MakeAndOpen();
    for (QTreeWidget *grille : {form->tvParentAcces, form->tvMajeur}) {
        SCOPED_TRACE(grille->objectName().toStdString());
        ASSERT_GE(grille->topLevelItemCount(), 1);
        // The first class and the first account of its first pupil, reached through the levels
        // class, pupil, account.
        QTreeWidgetItem *classe = grille->topLevelItem(0);
        QTreeWidgetItem *compte = classe->child(0)->child(0);
        ASSERT_NE(compte, nullptr);
        compte->setCheckState(0, Qt::Checked);
        // A tick does not climb: the pupil row above the account stays clear.
        EXPECT_EQ(classe->child(0)->checkState(0), Qt::Unchecked);
        compte->setCheckState(0, Qt::Unchecked);

        // Going down, the tick must reach the accounts two levels below. The loop judges account
        // rows alone, so the state of the class and pupil rows is not looked at here.
        classe->setCheckState(0, Qt::Checked);
        int comptes = 0;
        for (QTreeWidgetItem *item : Lignes(grille)) {
            if (!TfrmParent::CompteDe(item))
                continue;
            // An account belongs to the ticked class when its grandparent is that row; accounts of
            // the other classes must have stayed clear.
            const bool sous = item->parent()->parent() == classe;
            comptes += sous ? 1 : 0;
            EXPECT_EQ(item->checkState(0), sous ? Qt::Checked : Qt::Unchecked);
        }
        // Without this count the loop would also pass on a class with no accounts under it.
        EXPECT_GT(comptes, 0);
        // Clearing goes down like ticking, and this time rows of every level are checked.
        classe->setCheckState(0, Qt::Unchecked);
        for (QTreeWidgetItem *item : Lignes(grille))
            EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    }
}

// Print (6026) and mail (6062) act on ticked accounts: in the tabs of
// pupils or links they are refused, in an accesses tab without a tick they
// ask for one.
TEST_F(FrmParentTest, PrintAndMailNeedTickedAccounts)
{
    synchro.Installe();
    MakeAndOpen();
    const QString refus = QStringLiteral("Veuillez sélectionner les parents dans l'onglet « Parent avec accès » ou "
                                         "« Elèves majeurs dont les parents ont un accès ».");
    const QString aCocher = QStringLiteral("Veuillez cocher un ou plusieurs parents possédant un accès");
    struct Cas
    {
        QWidget *onglet;
        int mode;
        QString attendu;
    };
    const QList<Cas> cas = {
        {form->tabSansAcces, TfrmParent::ModeSansAcces, refus},
        {form->tabMajeurSansAcces, TfrmParent::ModeMajeursSansAcces, refus},
        {form->TabSorti, TfrmParent::ModeSortis, refus},
        {form->tabAcces, TfrmParent::ModeAcces, aCocher},
        {form->tabMajeur, TfrmParent::ModeMajeurs, aCocher},
    };
    for (const Cas &c : cas) {
        // Choosing the tab sets the mode, on which the expected text depends. The ticks put below
        // on pupil and link rows stay from case to case, so the two accesses tabs at the end are
        // tested with other grids ticked and must still ask for a tick of their own.
        form->pageParentEleve->setCurrentWidget(c.onglet);
        ASSERT_EQ(form->Mode(), c.mode);
        // Ticked pupil or link rows are no accounts.
        for (QTreeWidgetItem *item : Lignes(form->tvParent) + Lignes(form->tvSorti))
            item->setCheckState(0, Qt::Checked);
        for (TMessageFenetre m : {MSG_IMPRESSION, MSG_COURRIEL}) {
            SCOPED_TRACE(QStringLiteral("mode %1 message %2").arg(c.mode).arg(int(m)).toStdString());
            ScriptedMessageResponder boites({MessageAnswer::Ok});
            Envoie(m);
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Information);
            EXPECT_EQ(boites.Shown()[0].text, c.attendu);
        }
    }
}

// The letters reach the preview: those of the accounts a creation made when
// the user says yes, those of the ticked accounts on the print button (one
// letter a page).
TEST_F(FrmParentTest, LettersOfCreatedOrTickedAccountsGoToThePreview)
{
    ASSERT_GE(simples.size(), 3);
    Ferme(simples[0]);
    Ferme(simples[1]);
    synchro.Installe();
    MakeAndOpen();
    // One entry for each document sent to the preview, holding its number of pages.
    std::vector<size_t> apercus;
    SetReportPreviewHandler([&](TReportDocument &document) {
        apercus.push_back(document.Pages().size());
        return true;
    });
    // The handler holds references to locals of this test, so it is removed on every way out,
    // including a failed ASSERT.
    const auto remet = qScopeGuard([] { SetReportPreviewHandler(nullptr); });

    for (int id : {simples[0], simples[1]})
        LignesEleve(form->tvParent, id, false)[0]->setCheckState(0, Qt::Checked);
    {
        // The braces end this responder before the next one is made further down.
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        form->btnAppliqueSanctionClick();
        EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Voulez-vous imprimer le document pour les parents ?")});
    }
    ASSERT_EQ(apercus.size(), 1u);
    // Two pupils created, one letter each, one page a letter: a single document of 2 pages.
    EXPECT_EQ(apercus[0], 2u);

    form->pageParentEleve->setCurrentWidget(form->tabAcces);
    const QList<QTreeWidgetItem *> comptes = LignesEleve(form->tvParentAcces, simples[2], true);
    ASSERT_FALSE(comptes.isEmpty());
    comptes[0]->setCheckState(0, Qt::Checked);
    {
        ScriptedMessageResponder boites;
        Envoie(MSG_IMPRESSION);
        // Printing ticked accounts goes straight to the preview, without the question a creation
        // asks.
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    // A second document was added, for one ticked account of a pupil whose access was open from
    // the start, hence 1 page.
    ASSERT_EQ(apercus.size(), 2u);
    EXPECT_EQ(apercus[1], 1u);
}

// The reset asks first, needs a ticked account of an accesses tab, and
// sends each ticked account once with the reset flag.
TEST_F(FrmParentTest, PasswordResetSendsEachTickedAccount)
{
    ASSERT_FALSE(simples.isEmpty());
    synchro.Installe();
    MakeAndOpen();
    // One reset attempt. coche ticks the accounts in the accesses tree whatever tab is in front,
    // which is how the case of the pupils' tab shows that ticks of another tab do not count.
    struct Cas
    {
        const char *nom;
        QWidget *onglet;
        bool coche;
        MessageAnswer reponse;
        QString fin; // the box after the question, empty for none
        bool envoi;
    };
    const QList<Cas> cas = {
        {"answered no", form->tabAcces, true, MessageAnswer::No, {}, false},
        {"nothing ticked", form->tabAcces, false, MessageAnswer::Yes,
         QStringLiteral("Veuilllez sélectionner un responsable."), false},
        {"pupils' tab", form->tabSansAcces, true, MessageAnswer::Yes,
         QStringLiteral("Veuilllez sélectionner un responsable."), false},
        {"ticked account", form->tabAcces, true, MessageAnswer::Yes,
         QStringLiteral("Réinitialisation du mot de passe terminé"), true},
    };
    // Taken once for all the cases, since a reset changes no row and the items stay valid through
    // the loop.
    const QList<QTreeWidgetItem *> comptes = LignesEleve(form->tvParentAcces, simples[0], true);
    ASSERT_FALSE(comptes.isEmpty());
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        synchro.appels.clear();
        form->pageParentEleve->setCurrentWidget(c.onglet);
        // Clears the ticks left by the case before, also when the accesses tab is not the current
        // one.
        form->btnAllUnCheckAccesClick();
        if (c.coche)
            for (QTreeWidgetItem *item : comptes)
                item->setCheckState(0, Qt::Checked);
        // The first answer goes to the question. A second one, Ok, is scripted just for the cases
        // where another box follows.
        ScriptedMessageResponder boites({c.reponse});
        if (!c.fin.isEmpty())
            boites.Script(MessageAnswer::Ok);
        form->btnMotPasseClick();
        QStringList attendu = {QStringLiteral("Êtes-vous sûr de réinitialiser le mot de passe ?")};
        if (!c.fin.isEmpty())
            attendu << c.fin;
        EXPECT_EQ(Textes(boites), attendu);
        QStringList envois;
        if (c.envoi)
            for (QTreeWidgetItem *item : comptes)
                envois << QStringLiteral("EnvoieParents %1 1").arg(TfrmParent::CompteDe(item)->Id);
        QStringList recus;
        // Other calls to the platform are left out by the prefix. The equality below then means
        // one send for each ticked account, in tree order, and none at all in the first three
        // cases.
        for (const QString &a : synchro.appels)
            if (a.startsWith(QStringLiteral("Envoie")))
                recus << a;
        EXPECT_EQ(recus, envois);
    }
}

// A new year (6039) replaces every row: none points into the year that went.
TEST_F(FrmParentTest, YearChangeRebuildsTheListsOnTheNewYear)
{
    synchro.Installe();
    MakeAndOpen();
    form->pageParentEleve->setCurrentWidget(form->tabAcces);
    // The year is the same, so the ids exist before and after. Comparing pointers, and not ids, is
    // what tells a rebuilt row from one still holding a pupil of the former TEcole.
    main->ChangeAnnee(school.year);
    ASSERT_EQ(form->Ecole(), main->Ecole());
    ASSERT_FALSE(Lignes(form->tvParentAcces).isEmpty());
    // Class rows, which carry no pupil, are skipped. For the others, the pupil held by the row
    // must be the very object the main window's school gives for that id.
    for (QTreeWidgetItem *item : Lignes(form->tvParentAcces))
        if (TEleve *e = TfrmParent::EleveDe(item))
            EXPECT_EQ(main->Ecole()->GetEleveById(e->ELEVE_ID), e);
    // The rebuild keeps the tab that was open.
    EXPECT_EQ(form->Mode(), TfrmParent::ModeAcces);
}

// The docked window on the demo school, kept as a picture of the build.
TEST_F(FrmParentTest, Screenshot)
{
    ASSERT_GE(simples.size(), 2);
    Ferme(simples[0]);
    Ferme(simples[1]);
    synchro.Installe();
    MakeAndOpen();
    // Lets pending layout and painting finish before the picture is taken.
    QCoreApplication::processEvents();
    // QUIO_SCREENSHOT_DIR has to be defined as a string literal, as QStringLiteral accepts nothing
    // else.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/parents.png");
    ASSERT_TRUE(main->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace parenttest
