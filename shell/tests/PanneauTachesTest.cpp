/*
 * Checks what the main window's task panel shows, on a seeded test database. The fixture fixes the
 * clock, builds a school, adds one office user and opens a session for that login, from which each
 * test then builds its TFrmMain. The panel is filled through ShellHooks().ConstruireTaches, a
 * process-wide hook, so a test sets it before building the window and the fixture clears it
 * afterwards. Labels are compared by object name rather than by position.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Taches.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/PanneauTaches.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

class PanneauTaches : public ::testing::Test
{
protected:
    PanneauTaches()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2024});
        GlobalParams.ANNEE = school.year;
        // With today at 20 September 2025, a task due on the 20th counts as due and one due on the
        // 21st does not.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 9, 20, 9, 0, 0));
        InsertUser(*DataModule1->DBItm, {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 0, QStringLiteral("1")});
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
    }
    ~PanneauTaches() override
    {
        // The hook outlives the fixture; left set, it would fill the panel of the next test that
        // builds a main window.
        ShellHooks().ConstruireTaches = nullptr;
        Clock::Reset();
    }
    static QStringList Lignes(const QWidget *panel)
    {
        QStringList noms;
        for (const QLabel *l : panel->findChildren<QLabel *>())
            noms << l->objectName();
        // Text order, not numeric: "lblTache25" sorts before "lblTache4", and the expected lists
        // are written that way.
        noms.sort();
        return noms;
    }

    GlobalsSnapshot globals;
    TLoginResult login;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

} // namespace

TEST_F(PanneauTaches, WithoutTheHookThePanelStaysHidden)
{
    TFrmMain main(login);
    main.show();
    EXPECT_TRUE(main.panTaches->isHidden());
    EXPECT_TRUE(main.panTaches->findChildren<QLabel *>().isEmpty());
}

TEST_F(PanneauTaches, ThePanelListsTheTasksDueAndFollowsTheirMarking)
{
    {
        // This list is destroyed before the window is built, so the panel cannot lean on this
        // object and depends on what Save wrote.
        TTaches taches;
        taches.AddTache(Tache::StatistiquesAge);
        taches.AddTache(Tache::StatistiquesAge2021)->FLG_EFFECTUE = true;
        taches.AddTache(Tache::StatistiquesAge2020, QString(), TDateTime::EncodeDate(2025, 9, 21));
        taches.AddTache(Tache::StatistiquesAge2019, QString(), TDateTime::EncodeDate(2025, 9, 20));
        ASSERT_TRUE(taches.Save());
    }
    ShellHooks().ConstruireTaches = [](TFrmMain &, QWidget *panel) { RemplitPanneauTaches(panel); };
    TFrmMain main(login);
    main.show();
    EXPECT_FALSE(main.panTaches->isHidden());
    // Done (2021) and not yet due (2020, due tomorrow) are left out.
    EXPECT_EQ(Lignes(main.panTaches), (QStringList{QStringLiteral("lblTache25"), QStringLiteral("lblTache4"),
                                                   QStringLiteral("lblTitreTaches")}));
    EXPECT_EQ(main.panTaches->findChild<QLabel *>(QStringLiteral("lblTache25"))->text(),
              QStringLiteral("• Transmission des statistiques AGE"));

    // The window is not rebuilt here: marking through a separate list must refresh the panel
    // already open. findChildren also returns hidden labels, so the old task labels have to be
    // gone from the panel, not merely hidden.
    TTaches taches;
    taches.MarqueEffectuee(Tache::StatistiquesAge, Clock::Today());
    taches.MarqueEffectuee(Tache::StatistiquesAge2019, Clock::Today());
    EXPECT_EQ(Lignes(main.panTaches), (QStringList{QStringLiteral("lblAucuneTache"), QStringLiteral("lblTitreTaches")}));
}
