/*
 * Drives a real TFrmMain over a demo school built for the test and checks what the user sees and
 * what other windows are told. The MainWindow fixture makes the data module and the school; a
 * login result and StartSession come next, and only then is the window constructed from that
 * login. Tests act on its tabs, trees, menus, toolbars and docked panel, while a Receiver records
 * the broadcasts so that their order and parameters can be compared. GlobalParams, GlobalVar,
 * DataModule1, the command and handler registries and the shell hooks are shared by the whole
 * process, so tests that register callbacks holding references to their locals take them out again
 * before returning.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <optional>

#include <gtest/gtest.h>

#include "shell/tests/ReceivedMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Stands for one kind of module window in the docking test. Neither ModuleA nor ModuleB has
// Q_OBJECT, so metaObject() reports plain QWidget for both; docking B over A with the same tag
// therefore passes only if the two are told apart by their C++ type.
class ModuleA : public QWidget
{
public:
    using QWidget::QWidget;
};
class ModuleB : public QWidget
{
public:
    using QWidget::QWidget;
};

// A docked window's view of the messages.
class Receiver : public QObject
{
public:
    // Messages are heard from construction on. Tests make the Receiver after the TFrmMain, so
    // whatever the window sends while it is being built is not in the list.
    Receiver() { RegisterMessageReceiver(this); }
    // Arrival order, with the parameters as raw numbers. Those made from pointers are good for
    // comparing, but must not be followed once the tree or the year has been rebuilt.
    QList<Received> got;
    // Runs while the message is still being delivered, which lets a test look at the main window's
    // state at that very moment rather than after the sender has finished.
    std::function<void(TWindowMessage &)> onMessage;

protected:
    // Qt hands events numbered from QEvent::User upwards to customEvent, so the messages arrive
    // here without an event filter.
    void customEvent(QEvent *event) override
    {
        // The cast is unchecked: whatever custom event is sent to this object must be a
        // TWindowMessage.
        auto *m = static_cast<TWindowMessage *>(event);
        // Recorded before the callback runs, so a message sent from inside onMessage would come
        // after this one in the list.
        got.append({m->type(), m->WParam, m->LParam});
        // Calling an empty std::function throws, and most tests set no callback.
        if (onMessage)
            onMessage(*m);
    }
};

// Walks the tree level by level and gives the match nearest the top, or null when there is none.
// With roots A and B and a child a1 under A, the order is A, B, a1. Hidden nodes are visited too,
// so a hit means that the node exists, not that the user sees it.
QTreeWidgetItem *FirstNode(QTreeWidget *tree, const std::function<bool(const QTreeWidgetItem *)> &test)
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending << tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        // Taking from the front while children are added at the back is what makes the walk go
        // level by level.
        QTreeWidgetItem *node = pending.takeFirst();
        if (test(node))
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return nullptr;
}

// GoogleTest makes a new fixture object for each test, so every test starts from its own data
// module and school.
class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
    {
        // The schema is registered before the data module is made, and the school is built once
        // the module exists. The year comes last because it is read from the fixture's result.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2024});
        // The window opens on GlobalParams.ANNEE; without this it would not be sure to show the
        // year in which the fixture put its pupils.
        GlobalParams.ANNEE = school.year;
    }

    // What a user's login leaves behind.
    void LogInUser(const QVariant &autorisation)
    {
        // Each call adds a row under the same code, so a test that logs in more than once has to
        // empty UTILISATEUR in between.
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), autorisation, QStringLiteral("1")});
        // Cleared first so that no teacher's id or name from an earlier login stays in the
        // structure.
        login = {};
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
    }

    // A tab without its right is still in the bar, only hidden, so count() covers them all and an
    // index is not a visible position. The titles come back in bar order.
    static QStringList VisibleTabs(const TFrmMain &frm)
    {
        QStringList tabs;
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->isTabVisible(i))
                tabs << frm.tabModules->tabText(i);
        return tabs;
    }

    // Declared first on purpose: members are constructed in order and destroyed in reverse, so the
    // snapshot is taken before the constructor's body touches GlobalParams and goes away after the
    // data module.
    GlobalsSnapshot globals;
    TLoginResult login;
    // A pointer because the data module must be made in the constructor's body, after the schema
    // is registered, and not with the other members.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

// The rights are a bit mask in which bit n opens the tab of module n. 32766 is 2^15 - 2, so bits 1
// to 14 are set and all fifteen tabs show, counting Signalétique, which needs no bit. 2048 is 1 <<
// 11 and opens only Lumeval, number 11 when Signalétique is 0. Bit 15 opens nothing.
TEST_F(MainWindow, ModuleTabsFollowTheRightBitsOneToFourteen)
{
    const struct
    {
        // A QVariant, so that a row whose rights are null can be tried as well; it must give the
        // same tabs as 0.
        QVariant autorisation;
        QStringList tabs;
    } cases[] = {
        {32766,
         {"Signalétique", "Absences", "Bulletins", "Certificats", "Discipline", "Etablissement", "Prêt du livre", "Stage",
          "Direction", "Frais Scolaire", "Repas", "Lumeval", "Personnel", "Garderie", "Activité"}},
        {0, {"Signalétique"}},
        {QVariant(), {"Signalétique"}},
        {1, {"Signalétique"}}, // bit 0 is no right: every user has it
        {2048, {"Signalétique", "Lumeval"}},
        {(1 << 1) | (1 << 8) | (1 << 9), {"Signalétique", "Absences", "Direction", "Frais Scolaire"}},
        {(1 << 14) | (1 << 15), {"Signalétique", "Activité"}},
        {(1 << 2) | (1 << 13), {"Signalétique", "Bulletins", "Garderie"}},
    };
    for (const auto &c : cases) {
        // LogInUser inserts the same user code each time; the previous case's row, with its other
        // rights, has to go first.
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM UTILISATEUR"));
        LogInUser(c.autorisation);
        TFrmMain frm(login);
        // Joined into one string so that a failure prints both lists in readable form. The number
        // streamed after it names the case, with null rights printing as 0.
        EXPECT_EQ(VisibleTabs(frm).join(u'|').toStdString(), c.tabs.join(u'|').toStdString())
            << c.autorisation.toInt();
    }
}

// A teacher's session has no user behind it: no row is inserted, the login is filled in by hand
// and UtilisateurQuio() is null. Code that can run in both kinds of session has to test that
// pointer.
TEST_F(MainWindow, ATeacherHasOnlyTheTeachersTabAndTreeAndNoPupilMenu)
{
    const int teacher = school.teacherIds.first();
    // Filled by position, so the order must follow the structure: kind, code, teacher's id,
    // teacher's name.
    login = {TLoginKind::Professeur, QStringLiteral("mlambert"), teacher, QStringLiteral("Lambert Anne")};
    StartSession(login);
    TFrmMain frm(login);
    EXPECT_EQ(VisibleTabs(frm), QStringList{QStringLiteral("Professeur")});
    EXPECT_EQ(frm.ProfesseurId(), teacher);
    EXPECT_EQ(frm.UtilisateurQuio(), nullptr);
    // A QMenu is itself invisible until it pops up; whether the menu bar offers it is read from
    // its menuAction().
    EXPECT_FALSE(frm.mnuEleves->menuAction()->isVisible());
    EXPECT_FALSE(frm.mnuMiseAJourBase->isVisible());
    // One root, the teacher, open (the demo school assigns no course yet).
    ASSERT_EQ(frm.tvArbreItm->topLevelItemCount(), 1);
    QTreeWidgetItem *root = frm.tvArbreItm->topLevelItem(0);
    // ASSERT rather than EXPECT, since the next line follows the pointer.
    ASSERT_NE(NodeProfesseur(root), nullptr);
    EXPECT_EQ(NodeProfesseur(root)->Id, teacher);
    EXPECT_EQ(root->text(0), QStringLiteral("Lambert Anne"));
}

// The window is given no year: it must take the one the fixture put in GlobalParams, load it as
// the main school object and pass on the code of the user who logged in.
TEST_F(MainWindow, TheWindowsYearIsTheProgramsAndItsTreeShowsItsClasses)
{
    LogInUser(32766);
    TFrmMain frm(login);
    ASSERT_NE(frm.Ecole(), nullptr);
    EXPECT_EQ(frm.Ecole()->AnneeScolaire, school.year);
    EXPECT_TRUE(frm.Ecole()->IsEcolePrincipale());
    EXPECT_EQ(frm.Ecole()->CodeUtilisateur, QStringLiteral("SECRETAIRE"));
    EXPECT_FALSE(frm.Ecole()->LectureSeule);
    EXPECT_GT(frm.tvArbreItm->topLevelItemCount(), 0);
    ASSERT_NE(frm.UtilisateurQuio(), nullptr);
    EXPECT_EQ(frm.UtilisateurQuio()->USER_CODE, QStringLiteral("SECRETAIRE"));
    EXPECT_FALSE(frm.ModeFondamental());
}

// A second call with the same class and tag returns false and keeps the window. Another class or
// another tag docks a new one and destroys the old, except when the old one's tag is 999: then it
// is closed but lives on. For A with tag 3 followed by A with tag 4, two windows are made and the
// first pointer ends null.
TEST_F(MainWindow, DockingReusesTheSameClassAndTagAndFreesOrClosesTheOther)
{
    LogInUser(32766);
    enum Kind { A, B };
    const struct
    {
        Kind first;
        int firstTag;
        Kind second;
        int secondTag;
        bool docked;     // the second call docks a new window
        bool firstAlive; // the first window still exists afterwards
    } cases[] = {
        {A, 0, A, 0, false, true}, {A, 3, A, 3, false, true},  {A, 3, A, 4, true, false},
        {A, 3, B, 3, true, false}, {A, 999, B, 0, true, true}, {A, 999, A, 999, false, true},
    };
    for (const auto &c : cases) {
        // A new main window for each case, so that nothing docked by the previous case can be
        // reused.
        TFrmMain frm(login);
        int made = 0;
        // The factory should run only when a window is really needed, and made counts its runs.
        // Each kind has its own lambda so that the return type stays ModuleA or ModuleB instead of
        // a plain QWidget.
        auto dock = [&](Kind kind, int tag) {
            return kind == A ? frm.DockModuleForm(
                                   [&](QWidget *p) {
                                       ++made;
                                       return new ModuleA(p);
                                   },
                                   tag)
                             : frm.DockModuleForm(
                                   [&](QWidget *p) {
                                       ++made;
                                       return new ModuleB(p);
                                   },
                                   tag);
        };
        ASSERT_TRUE(dock(c.first, c.firstTag));
        // A QPointer turns null when its widget is destroyed, so the test can ask whether the
        // first window still exists without touching freed memory.
        QPointer<QWidget> first = frm.DockedForm();
        // Shown explicitly, so that finding it hidden later means that docking the other window
        // closed it.
        first->show();
        EXPECT_EQ(dock(c.second, c.secondTag), c.docked);
        EXPECT_EQ(made, c.docked ? 2 : 1);
        EXPECT_EQ(!first.isNull(), c.firstAlive);
        QWidget *docked = frm.DockedForm();
        ASSERT_NE(docked, nullptr);
        // If the first window was destroyed, the QPointer compares as null, so a new window that
        // happened to get the same address is not taken for the old one.
        EXPECT_EQ(docked == first, !c.docked);
        EXPECT_EQ(docked->parentWidget(), frm.panDroit);
        // The tag travels as a dynamic property on the widget; when the window is reused it keeps
        // its first tag.
        EXPECT_EQ(docked->property("tag").toInt(), c.docked ? c.secondTag : c.firstTag);
        // Reached only by the 999 case, where the old window survives its replacement.
        if (c.docked && first) {
            EXPECT_TRUE(first->isHidden()); // only closed
        }
    }
}

// The closeEvent of the docked window decides: while it ignores the event, neither docking another
// window nor undocking may remove it.
TEST_F(MainWindow, ADockedWindowThatRefusesToCloseStaysDocked)
{
    LogInUser(32766);
    struct Unsaved : QWidget
    {
        using QWidget::QWidget;
        bool refuse = true;
        // Counts the close events, to show that each attempt asks once and not several times.
        int asked = 0;
        void closeEvent(QCloseEvent *e) override
        {
            ++asked;
            e->setAccepted(!refuse);
        }
    };
    // A different class under the same tag, so the call cannot be answered by reusing the docked
    // window.
    struct Other : QWidget
    {
        using QWidget::QWidget;
    };
    TFrmMain frm(login);
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *p) { return new Unsaved(p); }, 1));
    QPointer<Unsaved> unsaved = static_cast<Unsaved *>(frm.DockedForm());
    unsaved->show();
    // False here means refused, whereas in the docking table it means reused. The return value
    // only says that no new window was docked; DockedForm() tells which one is there.
    EXPECT_FALSE(frm.DockModuleForm([](QWidget *p) { return new Other(p); }, 1));
    EXPECT_FALSE(frm.UndockModuleForm());
    ASSERT_TRUE(unsaved);
    EXPECT_EQ(frm.DockedForm(), unsaved.data());
    // One question from DockModuleForm and one from UndockModuleForm.
    EXPECT_EQ(unsaved->asked, 2);
    unsaved->refuse = false;
    EXPECT_TRUE(frm.DockModuleForm([](QWidget *p) { return new Other(p); }, 1));
    // Already null when the call returns: the old window is destroyed at once, not left for the
    // event loop.
    EXPECT_TRUE(unsaved.isNull());
}

// QDialog carries the dialog window flag even when it has a parent, so left alone it would open as
// a window of its own. Docking has to turn it into an ordinary child of the panel.
TEST_F(MainWindow, ADialogMadeWithThePanelAsParentIsDockedInsideIt)
{
    LogInUser(32766);
    TFrmMain frm(login);
    frm.show();
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *p) { return new QDialog(p); }, 1));
    QWidget *docked = frm.DockedForm();
    docked->show();
    EXPECT_FALSE(docked->isWindow());
    // window() climbs to the nearest ancestor that is a window, which is the main window only if
    // the dialog is embedded.
    EXPECT_EQ(docked->window(), &frm);
}

TEST_F(MainWindow, ADockedWindowFillsTheRightPanelAndHearsTheMessages)
{
    LogInUser(32766);
    // Does not register itself for messages; what it hears comes from having been docked.
    struct Listener : QWidget
    {
        using QWidget::QWidget;
        QList<int> heard;
        void customEvent(QEvent *e) override { heard << e->type(); }
    };
    TFrmMain frm(login);
    frm.show();
    // The third argument hides the left panel while this window is docked; the later call with
    // false brings the panel back.
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *p) { return new Listener(p); }, 5, true));
    auto *docked = static_cast<Listener *>(frm.DockedForm());
    docked->show();
    // Lets pending layout and resize events run before the geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frm.panGauche->isHidden());
    // A child's geometry is relative to its parent, so filling the panel means being equal to the
    // panel's own rectangle.
    EXPECT_EQ(docked->geometry(), frm.panDroit->rect());

    TWindowMessage m(MSG_IMPRESSION);
    SendToAllWindows(m);
    EXPECT_EQ(docked->heard, QList<int>{MSG_IMPRESSION});

    // Another window with the left panel shown again.
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *p) { return new Listener(p); }, 6, false));
    EXPECT_FALSE(frm.panGauche->isHidden());
}

// A pupil's message carries the pupil first and its class second; a class's message has 0 first
// and the class second; a site sends nothing. Going back to the pupil after the site must tell it
// again, even though no other pupil was chosen in between.
TEST_F(MainWindow, ATreeSelectionTellsThePupilWithItsClassOrTheClass)
{
    LogInUser(32766);
    TFrmMain frm(login);
    Receiver receiver;
    QTreeWidgetItem *pupilNode = FirstNode(frm.tvArbreItm, &IsNodeEleve);
    ASSERT_NE(pupilNode, nullptr);
    QTreeWidgetItem *classNode = pupilNode->parent();
    ASSERT_TRUE(IsNodeClasse(classNode));
    QTreeWidgetItem *siteNode = classNode->parent();
    ASSERT_TRUE(IsNodeImplantation(siteNode)); // the school has two sites
    // These are the objects the tree's nodes stand for, not copies, which is why the messages can
    // be checked by address.
    TEleve *pupil = NodeEleve(pupilNode);
    TClasse *classe = NodeClasse(classNode);
    ASSERT_EQ(pupil->Classe, classe);
    ASSERT_TRUE(school.studentIds.contains(pupil->ELEVE_ID));

    const struct
    {
        QTreeWidgetItem *node;
        QList<Received> expected;
    } cases[] = {
        {pupilNode,
         {{MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(pupil), TWindowMessage::FromPointer(classe)}}},
        {classNode, {{MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(classe)}}},
        {siteNode, {}},
        {pupilNode,
         {{MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(pupil), TWindowMessage::FromPointer(classe)}}},
    };
    int step = 0;
    for (const auto &c : cases) {
        receiver.got.clear();
        frm.tvArbreItm->setCurrentItem(c.node);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(receiver.got.size(), c.expected.size()) << step;
        for (int i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(receiver.got[i].type, c.expected[i].type) << step;
            EXPECT_EQ(receiver.got[i].wParam, c.expected[i].wParam) << step;
            EXPECT_EQ(receiver.got[i].lParam, c.expected[i].lParam) << step;
        }
        ++step;
    }
}

// Windows read the school object as soon as they hear of the new year, so the object and the tree
// must already be the new ones. The callback takes its readings during the broadcast, where a
// message sent too early would show the old year.
TEST_F(MainWindow, AYearChangeRebuildsTheYearAndTheTreeBeforeTellingTheWindows)
{
    LogInUser(32766);
    TFrmMain frm(login);
    Receiver receiver;
    int yearSeen = 0;
    int rootsSeen = -1;
    receiver.onMessage = [&](TWindowMessage &m) {
        if (m.Message() == MSG_ANNEE_CHANGEE) {
            yearSeen = frm.Ecole()->AnneeScolaire;
            rootsSeen = frm.tvArbreItm->topLevelItemCount();
        }
    };

    // The fixture's school has no pupil the year before.
    const struct
    {
        int year;
        bool pupils;
    } cases[] = {{school.year - 1, false}, {school.year, true}};
    for (const auto &c : cases) {
        receiver.got.clear();
        frm.ChangeAnnee(c.year);
        ASSERT_EQ(receiver.got.size(), 1) << c.year;
        EXPECT_EQ(receiver.got[0].type, MSG_ANNEE_CHANGEE);
        EXPECT_EQ(receiver.got[0].wParam, c.year);
        EXPECT_EQ(yearSeen, c.year);
        // The year without pupils must leave no root at all, and coming back must fill the tree
        // again.
        EXPECT_EQ(rootsSeen > 0, c.pupils) << c.year;
        EXPECT_EQ(frm.Ecole()->AnneeScolaire, c.year);
        EXPECT_TRUE(frm.Ecole()->IsEcolePrincipale());
    }

    // The year menu offers the school's years, the shown one ticked.
    Q_EMIT frm.mnuAnnee->aboutToShow();
    // The menu is brought up to date by aboutToShow, sent by hand above since no menu is opened.
    // Only the ticked entries are gathered, so two ticks would fail as well; the year 2024 reads
    // 2024-2025.
    QStringList offered;
    for (QAction *a : frm.mnuAnnee->actions())
        if (a->isChecked())
            offered << a->text();
    EXPECT_EQ(offered, QStringList{QStringLiteral("%1-%2").arg(school.year).arg(school.year + 1)});

    // The nodes are the new year's objects.
    QTreeWidgetItem *pupilNode = FirstNode(frm.tvArbreItm, &IsNodeEleve);
    ASSERT_NE(pupilNode, nullptr);
    TEleve *pupil = NodeEleve(pupilNode);
    // The same address, not merely the same id: a node left from the old year would point to an
    // object that no longer belongs to the school shown.
    EXPECT_EQ(frm.Ecole()->GetEleveById(pupil->ELEVE_ID), pupil);
}

// The message carries the address of a QString. An empty text still leaves the seven blanks.
TEST_F(MainWindow, AStatusTextGoesToTheFirstPanelAfterSevenBlanks)
{
    LogInUser(32766);
    TFrmMain frm(login);
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Synchronisation terminée"), QStringLiteral("       Synchronisation terminée")},
        {QString(), QStringLiteral("       ")},
    };
    for (const auto &c : cases) {
        // A copy that can be changed and that lives until the send returns; the message holds only
        // its address.
        QString text = c.text;
        TWindowMessage m(MSG_TEXTE_STATUT, TWindowMessage::FromPointer(&text));
        SendToAllWindows(m);
        EXPECT_EQ(frm.lblStatut->text(), c.shown);
    }
    EXPECT_EQ(frm.lblStatut->parentWidget(), static_cast<QWidget *>(frm.statusBar()));
}

// The module bar offers the commands registered for the current tab, and a command with a
// visibility test appears only if that test says yes. The two commands add 1 and 10, so the total
// of 1 also proves which one ran.
TEST_F(MainWindow, ModuleCommandsAppearUnderTheirTabAndRun)
{
    LogInUser(1 << 1);
    int ran = 0;
    bool visible = true;
    // Registered before the window is made, and for the whole process. The lambdas refer to ran
    // and visible by reference, so the command must not outlive this test.
    RegisterModuleCommand({1, QStringLiteral("btnEssaiAbsences"), QStringLiteral("Essai"),
                           [&](TFrmMain &) { ++ran; }, [&](const TFrmMain &) { return visible; }});
    // No visibility test is given: the command shows whenever its tab is current.
    RegisterModuleCommand({kModuleSignaletique, QStringLiteral("btnEssaiFiche"), QStringLiteral("Fiche"),
                           [&](TFrmMain &) { ran += 10; }, {}});
    TFrmMain frm(login);
    // Null when the bar does not hold the action, which is how absence is checked.
    auto command = [&](const char *name) { return frm.barModule->findChild<QAction *>(QLatin1String(name)); };
    auto showTab = [&](int bit) {
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == bit)
                frm.tabModules->setCurrentIndex(i);
    };
    showTab(kModuleSignaletique);
    ASSERT_NE(command("btnEssaiFiche"), nullptr);
    EXPECT_EQ(command("btnEssaiAbsences"), nullptr);
    showTab(1);
    ASSERT_NE(command("btnEssaiAbsences"), nullptr);
    EXPECT_EQ(command("btnEssaiFiche"), nullptr);
    command("btnEssaiAbsences")->trigger();
    EXPECT_EQ(ran, 1);
    visible = false;
    // Choosing the tab that is already current makes QTabBar emit nothing, so the test leaves and
    // comes back for the changed answer to be asked for.
    showTab(kModuleSignaletique);
    showTab(1);
    EXPECT_EQ(command("btnEssaiAbsences"), nullptr);
    // Both must go before ran and visible leave scope.
    UnregisterModuleCommand(QStringLiteral("btnEssaiAbsences"));
    UnregisterModuleCommand(QStringLiteral("btnEssaiFiche"));
}

// The edit buttons reach the docked window alone: the Receiver, although registered, hears none of
// the five. The print button reaches both, each one once.
TEST_F(MainWindow, TheToolbarTalksToTheDockedWindowAndThePrintButtonToEveryWindow)
{
    LogInUser(32766);
    TFrmMain frm(login);
    struct Docked : QWidget
    {
        using QWidget::QWidget;
        QList<int> heard;
        void customEvent(QEvent *e) override { heard << e->type(); }
    };
    // Nothing docked: the toolbar has nobody to talk to.
    frm.barAdmin->findChild<QAction *>(QStringLiteral("btnNouveau"))->trigger();
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *p) { return new Docked(p); }, 1));
    auto *docked = static_cast<Docked *>(frm.DockedForm());
    Receiver other;
    for (const char *name : {"btnNouveau", "btnModifier", "btnSupprimer", "btnEnregistrer", "btnAnnuler"})
        frm.barAdmin->findChild<QAction *>(QLatin1String(name))->trigger();
    EXPECT_EQ(docked->heard, (QList<int>{MSG_NOUVEAU, MSG_MODIFIER, MSG_SUPPRIMER, MSG_ENREGISTRER, MSG_ANNULER}));
    EXPECT_TRUE(other.got.isEmpty());

    docked->heard.clear();
    frm.btnImprimer->click();
    EXPECT_EQ(frm.btnImprimer->menu(), nullptr);
    // This mode hangs a menu on the button, whose second entry sends MSG_COURRIEL; a plain click
    // must still print. Mode 1 takes the menu away again.
    frm.SetPrintButtonMode(3);
    ASSERT_NE(frm.btnImprimer->menu(), nullptr);
    frm.btnImprimer->menu()->actions().at(1)->trigger(); // e-mail
    frm.btnImprimer->click();
    EXPECT_EQ(docked->heard, (QList<int>{MSG_IMPRESSION, MSG_COURRIEL, MSG_IMPRESSION}));
    ASSERT_EQ(other.got.size(), 3);
    EXPECT_EQ(other.got[1].type, MSG_COURRIEL);
    frm.SetPrintButtonMode(1);
    EXPECT_EQ(frm.btnImprimer->menu(), nullptr);
}

// In place means that the existing nodes are kept: the selected node is compared by address after
// the pupils who left were added, and a rebuilt tree would not pass.
TEST_F(MainWindow, ShowingPupilsWhoLeftAddsThemInPlaceAndTellsTheWindows)
{
    LogInUser(32766);
    ASSERT_FALSE(school.leftIds.isEmpty());
    TFrmMain frm(login);
    Receiver receiver;
    auto leftShown = [&] {
        return FirstNode(frm.tvArbreItm, [&](const QTreeWidgetItem *n) {
                   // Null for nodes that are not pupils, such as sites and classes, hence the test
                   // before the id is read.
                   const TEleve *e = NodeEleve(n);
                   return e && e->ELEVE_ID == school.leftIds.first();
               }) != nullptr;
    };
    EXPECT_FALSE(leftShown());
    QTreeWidgetItem *pupil = FirstNode(frm.tvArbreItm, &IsNodeEleve);
    frm.tvArbreItm->setCurrentItem(pupil);
    receiver.got.clear();

    // setChecked emits toggled, just as a user's click would.
    frm.mnuEleveSortis->setChecked(true);
    EXPECT_TRUE(leftShown());
    EXPECT_TRUE(GlobalVar.AfficherSortis);
    EXPECT_EQ(frm.tvArbreItm->currentItem(), pupil); // the selection stays
    frm.mnuEleveSortis->setChecked(false);
    EXPECT_FALSE(leftShown());
    // One message for each switch and nothing else; a selection message here would mean that the
    // tree had lost and found its current node.
    ASSERT_EQ(receiver.got.size(), 2);
    EXPECT_EQ(receiver.got[0].type, MSG_AFFICHER_SORTIS);
    EXPECT_EQ(receiver.got[0].wParam, 1);
    EXPECT_EQ(receiver.got[1].wParam, 0);
}

// A window made while the pupils who left are shown (a second window of the
// session) draws them from the start.
TEST_F(MainWindow, AWindowMadeWhileExitedPupilsAreShownDrawsThem)
{
    LogInUser(32766);
    ASSERT_FALSE(school.leftIds.isEmpty());
    // Set before the window is made, because it is the construction that must take it into
    // account.
    GlobalVar.AfficherSortis = true;
    TFrmMain frm(login);
    EXPECT_TRUE(frm.mnuEleveSortis->isChecked());
    EXPECT_NE(FirstNode(frm.tvArbreItm,
                        [&](const QTreeWidgetItem *n) {
                            const TEleve *e = NodeEleve(n);
                            return e && e->ELEVE_ID == school.leftIds.first();
                        }),
              nullptr);
}

// Roots of the other sites are hidden, not removed, so going back to the first entry has only to
// show them again.
TEST_F(MainWindow, ASiteChosenHidesTheOthersAndIsTold)
{
    LogInUser(32766);
    TFrmMain frm(login);
    Receiver receiver;
    ASSERT_GE(frm.cmbImplantation->count(), 3); // every site, then the two
    frm.cmbImplantation->setCurrentIndex(1);
    TImplantation *site = frm.ImplantationSelectionnee();
    ASSERT_NE(site, nullptr);
    // Counts the visible roots, so that an empty tree or a site matching no root cannot pass the
    // loop unnoticed.
    int shown = 0;
    for (int i = 0; i < frm.tvArbreItm->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = frm.tvArbreItm->topLevelItem(i);
        EXPECT_EQ(root->isHidden(), NodeImplantation(root) != site);
        shown += root->isHidden() ? 0 : 1;
    }
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(receiver.got.size(), 1);
    EXPECT_EQ(receiver.got[0].type, MSG_IMPLANTATION_SELECTIONNEE);
    EXPECT_EQ(receiver.got[0].wParam, TWindowMessage::FromPointer(site));

    frm.cmbImplantation->setCurrentIndex(0);
    // Null stands for every site, not for a failure.
    EXPECT_EQ(frm.ImplantationSelectionnee(), nullptr);
    for (int i = 0; i < frm.tvArbreItm->topLevelItemCount(); ++i)
        EXPECT_FALSE(frm.tvArbreItm->topLevelItem(i)->isHidden());
}

// The main window both sends and receives broadcasts. It answers a reload request with broadcasts
// of its own, sent while the request is still going round, which is why the Receiver hears
// MSG_RECHARGER_ANNEE last although it was sent first.
TEST_F(MainWindow, ReloadingTheYearReselectsThePupilAndOtherWindowsMessagesReachTheMainWindow)
{
    LogInUser(32766);
    TFrmMain frm(login);
    Receiver receiver;
    const int id = school.studentIds.at(5);

    // An enrolment asks for the year again and the pupil it saved (6038).
    TWindowMessage reload(MSG_RECHARGER_ANNEE, id);
    SendToAllWindows(reload);
    QList<int> heard;
    for (const Received &r : receiver.got)
        heard << r.type;
    // The windows let go of the old year's objects, then take the new year
    // object before its pupil is shown to them.
    EXPECT_EQ(heard, (QList<int>{MSG_ARBRES_RECONSTRUITS, MSG_ANNEE_CHANGEE, MSG_ELEVE_SELECTIONNE,
                                 MSG_RECHARGER_ANNEE}));
    TEleve *pupil = frm.EleveSelectionne();
    ASSERT_NE(pupil, nullptr);
    EXPECT_EQ(pupil->ELEVE_ID, id);
    EXPECT_EQ(frm.Ecole()->GetEleveById(id), pupil); // the new year's object
    EXPECT_EQ(NodeEleve(frm.tvArbreItm->currentItem()), pupil);

    // A renamed pupil's node follows (6036).
    pupil->NOM = QStringLiteral("Renommé");
    // The new name is only in the object, not saved, so the node's text has to be taken from the
    // object.
    TWindowMessage refresh(MSG_RAFRAICHIR_ELEVE, id);
    SendToAllWindows(refresh);
    EXPECT_EQ(frm.tvArbreItm->currentItem()->text(0), pupil->GetNomPrenom());

    // Another window asks for another year (6039); the main window's own
    // broadcast of it does not loop.
    receiver.got.clear();
    TWindowMessage year(MSG_ANNEE_CHANGEE, school.year - 1);
    // Sent to the main window alone, so the one message the Receiver gets is the main window's own
    // broadcast; a second would mean that it had answered itself.
    QCoreApplication::sendEvent(&frm, &year);
    EXPECT_EQ(frm.Ecole()->AnneeScolaire, school.year - 1);
    ASSERT_EQ(receiver.got.size(), 1);
    EXPECT_EQ(receiver.got[0].type, MSG_ANNEE_CHANGEE);

    // Messages whose windows come later reach their registered handler.
    int handled = 0;
    // The handler holds references to frm and handled, so it is taken out with nullptr before the
    // test ends.
    RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES, [&](TFrmMain &main, TWindowMessage &m) {
        EXPECT_EQ(&main, &frm);
        handled += static_cast<int>(m.WParam);
    });
    // A posted event must be allocated with new: Qt deletes it after delivery, which happens in
    // processEvents below.
    QCoreApplication::postEvent(&frm, new TWindowMessage(MSG_ANCRER_GRILLE_ABSENCES, 7));
    QCoreApplication::processEvents();
    RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES, nullptr);
    EXPECT_EQ(handled, 7);
}

TEST_F(MainWindow, TheStaffTreeTellsTheMemberOrTheGroup)
{
    LogInUser(32766);
    TFrmMain frm(login);
    Receiver receiver;
    QTreeWidgetItem *member = FirstNode(frm.tvPersonnel, [](const QTreeWidgetItem *n) { return NodePersonnel(n); });
    ASSERT_NE(member, nullptr);
    QTreeWidgetItem *group = member->parent();
    ASSERT_NE(group, nullptr);
    frm.tvPersonnel->setCurrentItem(member);
    frm.tvPersonnel->setCurrentItem(group);
    ASSERT_EQ(receiver.got.size(), 2);
    EXPECT_EQ(receiver.got[0].type, MSG_PERSONNEL_SELECTIONNE);
    EXPECT_EQ(receiver.got[0].wParam, TWindowMessage::FromPointer(NodePersonnel(member)));
    EXPECT_EQ(receiver.got[1].type, MSG_GROUPE_PERSONNEL_SELECTIONNE);

    // Rebuilt on a member: selected again and told.
    receiver.got.clear();
    // Read before the rebuild, since member and the object behind it may not be used afterwards.
    const int memberId = NodePersonnel(member)->Id;
    // Given a member's id, the rebuild finds that member in the new tree and selects it, which
    // sends exactly one message.
    frm.BuildStaffTree(memberId, 0, false); // frees the old nodes
    ASSERT_NE(NodePersonnel(frm.tvPersonnel->currentItem()), nullptr);
    EXPECT_EQ(NodePersonnel(frm.tvPersonnel->currentItem())->Id, memberId);
    ASSERT_EQ(receiver.got.size(), 1);
    EXPECT_EQ(receiver.got[0].type, MSG_PERSONNEL_SELECTIONNE);
}

// Only Shift with the right button opens the maintenance menus; a plain right click changes
// nothing. Besides showing the menus it sets GlobalParams.ModeMaintenance.
TEST_F(MainWindow, ShiftRightClickOnATitleShowsTheMaintenanceMenus)
{
    LogInUser(32766);
    GlobalParams.ModeMaintenance = false;
    TFrmMain frm(login);
    EXPECT_FALSE(frm.mnuDebug->menuAction()->isVisible());
    QTest::mouseClick(frm.lblTitrePersonnel, Qt::RightButton);
    EXPECT_FALSE(frm.mnuMode->menuAction()->isVisible());
    QTest::mouseClick(frm.lblTitrePersonnel, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(frm.mnuDebug->menuAction()->isVisible());
    EXPECT_TRUE(frm.mnuMode->menuAction()->isVisible());
    EXPECT_TRUE(GlobalParams.ModeMaintenance);

    // The new SMS module's key moves between its two rows.
    DataModule1->SetSchoolParameter(1, QStringLiteral("cle-api"));
    // Parameter 1 holds the key in use and parameter 2 the key set aside. Switching off moves it
    // from 1 to 2 and empties 1; switching on does the reverse.
    frm.mnuDebug->findChild<QAction *>(QStringLiteral("mnuDesactiverSms"))->trigger();
    EXPECT_EQ(DataModule1->GetSchoolParameter(1), QString());
    EXPECT_EQ(DataModule1->GetSchoolParameter(2), QStringLiteral("cle-api"));
    EXPECT_FALSE(GlobalParams.NouveauModuleSmsActif);
    frm.mnuDebug->findChild<QAction *>(QStringLiteral("mnuActiverSms"))->trigger();
    EXPECT_EQ(DataModule1->GetSchoolParameter(1), QStringLiteral("cle-api"));
    EXPECT_EQ(DataModule1->GetSchoolParameter(2), QString());
    EXPECT_TRUE(GlobalParams.NouveauModuleSmsActif);

    // Answers the message box in the user's place and must exist before the action that opens it.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    frm.mnuMiseAJourBase->trigger();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("La base de données est à jour."));
}

// The SMS key moves between its rows as stored: a workstation without the
// school key switches the module without blanking a key it cannot read.
TEST_F(MainWindow, TheSmsSwitchMovesTheKeyEncipheredAndLosesNone)
{
    QTemporaryDir keys;
    // The fixture school's family passwords are enciphered under this
    // workstation's key already: it is the school's.
    const QString schoolKey = Secrets::SchoolKeyFile();
    // Lies in a subfolder that is never created, so the key file cannot be found: this plays the
    // workstation without a key.
    const QString missing = keys.filePath(QStringLiteral("poste2/quio-ecole.key"));
    Secrets::SetSchoolKeyFile(schoolKey);
    // Two different keys, so that a swap can be told from a row left as it was. Both are
    // enciphered while the school key is still in place.
    const QString a = Secrets::Encrypt(QStringLiteral("cle-api-A"));
    const QString b = Secrets::Encrypt(QStringLiteral("cle-api-B"));
    LogInUser(32766);
    TFrmMain frm(login);
    // Reads the column directly, to compare the stored, enciphered text rather than a deciphered
    // value. A missing row and an empty one both give an empty string.
    auto row = [](int id) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = %1").arg(id));
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    };
    // Deletes before inserting, so that exactly one row exists whatever the previous case left.
    auto setRow = [](int id, const QString &value) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = %1").arg(id));
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PARAM_ECOLE (PARAM_ECOLE_ID, VALEUR) VALUES (%1, :s)").arg(id));
        q.ParamByName(QStringLiteral("s")).SetAsString(value);
        q.ExecSQL();
    };
    const struct
    {
        const char *name;
        bool activate;
        // With row 1 empty and row 2 holding b, activating gives b in row 1 and an empty row 2.
        // With a and b in the rows it gives b and a: the key that was in use is kept, not
        // overwritten.
        QString row1, row2, expected1, expected2;
    } cases[] = {
        {"activate", true, QString(), b, b, QString()},
        {"deactivate", false, a, QString(), QString(), a},
        // Nothing waits in the row it comes from: the key where it is stays.
        {"activate again", true, a, QString(), a, QString()},
        {"deactivate again", false, QString(), b, QString(), b},
        // Both rows hold a key: they swap places.
        {"activate over a key", true, a, b, b, a},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setRow(1, c.row1);
        setRow(2, c.row2);
        // Only now does the key disappear, once the rows are filled; the switch has to work on
        // text it cannot decipher.
        Secrets::SetSchoolKeyFile(missing);
        {
            ScriptedMessageResponder boxes{MessageAnswer::Ok};
            frm.mnuDebug->findChild<QAction *>(c.activate ? QStringLiteral("mnuActiverSms")
                                                          : QStringLiteral("mnuDesactiverSms"))
                ->trigger();
            EXPECT_EQ(row(1).toStdString(), c.expected1.toStdString());
            EXPECT_EQ(row(2).toStdString(), c.expected2.toStdString());
            // The module counts as active as soon as row 1 holds something, even a key that cannot
            // be read here; the readable copy in GlobalParams then stays empty.
            EXPECT_EQ(GlobalParams.NouveauModuleSmsActif, !c.expected1.isEmpty());
            EXPECT_EQ(GlobalParams.CleSmsNouveauModule, QString());
            // A key now in use that this workstation cannot read is reported.
            ASSERT_EQ(boxes.Shown().size(), c.expected1.isEmpty() ? 0 : 1);
            if (!c.expected1.isEmpty())
                EXPECT_TRUE(boxes.Shown()[0].text.contains(QDir::toNativeSeparators(missing)));
        }
        // With the key the moved value still reads.
        Secrets::SetSchoolKeyFile(schoolKey);
        // The texts survived the move unaltered if they still decipher to one of the two original
        // keys.
        for (const QString &value : {row(1), row(2)})
            if (!value.isEmpty())
                EXPECT_TRUE(Secrets::Decrypt(value).startsWith(QStringLiteral("cle-api-")));
    }
    // The row the key goes to is missing: it is made, once.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 1"));
    setRow(2, a);
    frm.mnuDebug->findChild<QAction *>(QStringLiteral("mnuActiverSms"))->trigger();
    EXPECT_EQ(row(1).toStdString(), a.toStdString());
    EXPECT_EQ(row(2), QString());
    TQuery n(DataModule1->DBItm);
    n.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 1"));
    n.Open();
    // Exactly one: neither still missing nor inserted twice.
    EXPECT_EQ(n.Fields(0).AsInteger(), 1);
    // The school key is back in place here, so switching on also fills the readable copy.
    EXPECT_EQ(GlobalParams.CleSmsNouveauModule, QStringLiteral("cle-api-A"));
    Secrets::SetSchoolKeyFile(QString());
}

// The question comes only if assignments changed, an address is set and WEB_VERS is 0 or 1; with 2
// nothing is asked. Yes synchronises once, No not at all, and the window closes in both cases.
TEST_F(MainWindow, ClosingAsksToSynchroniseChangedAssignmentsOnlyWhenThePlatformTakesThem)
{
    LogInUser(32766);
    int synced = 0;
    // The hook belongs to the process and refers to the local counter, so it is cleared at the end
    // of the test.
    ShellHooks().SynchroniserAttributions = [&](TFrmMain &) { ++synced; };
    const struct
    {
        int webVers;
        const char *url;
        bool changed;
        std::optional<MessageAnswer> answer; // none: no question
        int synced;
    } cases[] = {
        {0, "https://plateforme.example", true, MessageAnswer::Yes, 1},
        {0, "https://plateforme.example", true, MessageAnswer::No, 0},
        {0, "https://plateforme.example", false, std::nullopt, 0},
        {0, "", true, std::nullopt, 0},
        {1, "https://plateforme.example", true, MessageAnswer::Yes, 1},
        {2, "https://plateforme.example", true, std::nullopt, 0},
    };
    for (const auto &c : cases) {
        GlobalParams.WEB_VERS = c.webVers;
        GlobalParams.WEB_URL = QString::fromLatin1(c.url);
        synced = 0;
        ScriptedMessageResponder boxes;
        // An answer is scripted only where a question is expected; the count of boxes shown then
        // proves that the other cases stayed silent.
        if (c.answer)
            boxes.Script(*c.answer);
        TFrmMain frm(login);
        frm.show();
        frm.AttributionsModifiees = c.changed;
        EXPECT_TRUE(frm.close());
        EXPECT_EQ(boxes.Shown().size(), c.answer ? 1 : 0) << c.url << c.changed;
        EXPECT_EQ(synced, c.synced);
    }
    ShellHooks().SynchroniserAttributions = nullptr;
}

// Draws the whole window with its tree open and a status text, and checks that the image was
// written and reads back at the window's size.
TEST_F(MainWindow, Screenshot)
{
    LogInUser(32766);
    TFrmMain frm(login);
    frm.show();
    frm.tvArbreItm->expandAll();
    QString text = QStringLiteral("Ecole de démonstration");
    TWindowMessage m(MSG_TEXTE_STATUT, TWindowMessage::FromPointer(&text));
    SendToAllWindows(m);
    QCoreApplication::processEvents();

    // Beside the test executable, in the build folder, wherever the test is run from.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("FrmMain.png"));
    // A picture left by an earlier run must not make the checks below pass.
    QFile::remove(path);
    ASSERT_TRUE(frm.grab().save(path, "PNG"));
    const QFileInfo file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_GT(file.size(), 0);
    const QImage image(path);
    EXPECT_EQ(image.size(), frm.size());
}

} // namespace

// A school that has not given its name yet gets no dangling dash.
TEST_F(MainWindow, TheTitleNamesTheSchoolOnceItIsSet)
{
    LogInUser(32766);
    const QString avant = GlobalParams.NOM_ECOLE;
    // A name made only of blanks counts as no name, so the title stays QUIO without a dash.
    for (const auto &[nom, titre] : {std::pair{QString(), QStringLiteral("QUIO")},
                                     std::pair{QStringLiteral("  "), QStringLiteral("QUIO")},
                                     std::pair{QStringLiteral("Athénée des Deux Rives"),
                                               QStringLiteral("QUIO - Athénée des Deux Rives")}}) {
        // Set before the window is made, as the title is read right after construction.
        GlobalParams.NOM_ECOLE = nom;
        TFrmMain frm(login);
        EXPECT_EQ(frm.windowTitle(), titre);
    }
    // Puts back the name found at the start.
    GlobalParams.NOM_ECOLE = avant;
}
