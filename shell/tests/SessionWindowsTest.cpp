/*
 * Checks how the main window uses two shell hooks: the makers of session windows, called while it
 * is being built, and the call made before a print request. Small recorders write to a list of
 * strings, so a test compares the order of events and not just their presence. The first test
 * follows windows from their making to their release, the second sends print and mail requests
 * through the button, its menu and a direct call. The hooks are process-wide, so the fixture
 * copies them before a test and puts them back afterwards.
 */
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace sessionwindowstest {

// The main window of the demo school, with the shell's hooks as they were
// put back afterwards.
class SessionWindows : public ::testing::Test
{
protected:
    SessionWindows()
    {
        // The schema has to be registered before the data module is made, and the school is built
        // through that module, so the three steps keep this order.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        GlobalParams.ANNEE = BuildSchoolFixture({60, 0, 2024}).year;
    }
    ~SessionWindows() override { ShellHooks() = saved; }

    GlobalsSnapshot globals;
    // Copied as the member is initialised, before the constructor body or a test can change a
    // hook.
    const TShellHooks saved = ShellHooks();
    std::unique_ptr<TestDataModule> env;
};

// Says, when freed, whether the main window's year was still there.
class SessionWindow : public QDialog
{
public:
    SessionWindow(QStringList &log, const QString &name) : m_log(log), m_name(name) {}
    ~SessionWindow() override
    {
        // Tests the instance first and then its year, so the log tells a window freed in time from
        // one freed after either was gone.
        const TFrmMain *main = TFrmMain::Instance();
        m_log << m_name + (main && main->Ecole() ? QStringLiteral(" avec l'année")
                                                 : QStringLiteral(" sans année"));
    }

private:
    QStringList &m_log;
    QString m_name;
};

TEST_F(SessionWindows, MadeWithTheMainWindowHiddenAndFreedLastFirstBeforeItsYear)
{
    QStringList log;
    const TEcole *seen = nullptr;
    // Builds a maker that creates one window per name. The names are copied into a QList because
    // the array behind an initializer_list ends with the call, while the maker runs later.
    auto maker = [&log](std::initializer_list<const char *> names) {
        return [&log, names = QList<const char *>(names)](TFrmMain &) {
            std::vector<std::unique_ptr<QWidget>> made;
            for (const char *n : names)
                made.push_back(std::make_unique<SessionWindow>(log, QLatin1String(n)));
            return made;
        };
    };
    // Two windows, an empty maker and one window give three in all: the empty function must be
    // skipped, not called. The first maker also notes the year, which shows that it is already
    // loaded when windows are made.
    ShellHooks().FenetresSession = {
        [&](TFrmMain &main) {
            seen = main.Ecole();
            return maker({"A", "B"})(main);
        },
        TSessionWindowsMaker(), // nothing to make
        maker({"C"}),
    };
    // QPointer turns null when its object is deleted, so these can be tested after the main window
    // has gone without touching freed memory.
    QList<QPointer<QWidget>> windows;
    {
        TFrmMain frm;
        EXPECT_NE(seen, nullptr);
        EXPECT_EQ(seen, frm.Ecole());
        ASSERT_EQ(frm.FenetresSession().size(), 3u);
        for (const auto &w : frm.FenetresSession()) {
            EXPECT_TRUE(w->isHidden());
            windows << w.get();
        }
        EXPECT_TRUE(log.isEmpty());
    }
    // Made as A, B, C and freed as C, B, A, across makers as well as within one, with the year
    // still there each time.
    EXPECT_EQ(log, (QStringList{QStringLiteral("C avec l'année"), QStringLiteral("B avec l'année"),
                                QStringLiteral("A avec l'année")}));
    for (const QPointer<QWidget> &w : windows)
        EXPECT_TRUE(w.isNull());
}

// Records the hook's calls and the print messages in the order they come.
class PrintListener : public QObject
{
public:
    explicit PrintListener(QStringList &events) : m_events(events) { RegisterMessageReceiver(this); }

protected:
    // Writes down the event number of print and mail messages and ignores other events, so
    // unrelated messages don't disturb the expected lists.
    void customEvent(QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION) ||
            event->type() == static_cast<QEvent::Type>(MSG_COURRIEL))
            m_events << QString::number(event->type());
    }

private:
    QStringList &m_events;
};

TEST_F(SessionWindows, ThePrintRequestsTellTheWizardBefore6026)
{
    // A print request must give the hook's line first and 6026 second. Mail gives 6062 alone,
    // without the hook. The menu states appear for the button and its print entry, but not for a
    // direct request.
    const struct
    {
        const char *what;
        int mode;
        bool sortis, archives;
        std::function<void(TFrmMain &)> request;
        QStringList events;
    } cases[] = {
        {"the print button",
         0,
         true,
         false,
         [](TFrmMain &f) { f.btnImprimer->click(); },
         {"year, menus yes no", "6026"}},
        {"the print button, other menus",
         0,
         false,
         true,
         [](TFrmMain &f) { f.btnImprimer->click(); },
         {"year, menus no yes", "6026"}},
        {"its print entry in mail mode",
         3,
         true,
         true,
         [](TFrmMain &f) { f.btnImprimer->menu()->actions().at(0)->trigger(); },
         {"year, menus yes yes", "6026"}},
        {"its mail entry: no wizard",
         3,
         true,
         true,
         [](TFrmMain &f) { f.btnImprimer->menu()->actions().at(1)->trigger(); },
         {"6062"}},
        {"another print request: the year only",
         0,
         true,
         true,
         [](TFrmMain &f) { f.DemandeImpression(); },
         {"year", "6026"}},
    };
    QStringList events;
    // The hook is installed before the main window exists, so it reaches the window through this
    // pointer, which is filled in before the first request.
    const TFrmMain *current = nullptr;
    ShellHooks().AvantImpression = [&](const TPrintRequest &r) {
        QString e =
            r.Ecole && r.Ecole == current->Ecole() ? QStringLiteral("year") : QStringLiteral("no year");
        if (r.AvecReglages)
            e += QStringLiteral(", menus ") + (r.AfficherSortis ? "yes" : "no") + QLatin1Char(' ') +
                 (r.AfficherPersonnelArchive ? "yes" : "no");
        events << e;
    };
    TFrmMain frm;
    current = &frm;
    PrintListener listener(events);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frm.SetPrintButtonMode(c.mode);
        frm.mnuEleveSortis->setChecked(c.sortis);
        frm.mnuPersonnelArchive->setChecked(c.archives);
        // Cleared after the mode and the menus are set, so that whatever those changes send is not
        // counted as part of the request.
        events.clear();
        c.request(frm);
        EXPECT_EQ(events, c.events);
    }
}

} // namespace sessionwindowstest
