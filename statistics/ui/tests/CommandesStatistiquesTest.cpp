// The "Direction" tab's statistics commands dock their windows.

#include "statistics/ui/Frm_Siel.h"
#include "statistics/ui/Frm_StatistiquesGlobales.h"
#include "statistics/ui/Frm_StatistiquesVerificateur.h"

#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "statistics/tests/StatistiquesFixture.h"

#include <QAction>
#include <QToolBar>
#include <QCoreApplication>

namespace {

using CommandesStatistiques = StatistiquesDb;

TEST_F(CommandesStatistiques, DirectionTabCommandsDockTheirWindows)
{
    // Registered before the session opens, so that the main window finds the commands when it sets
    // up its tab.
    InstallStatisticsCommands();
    auto main = OuvreSessionPrincipale(QStringLiteral("DIRS"), (1 << 15) - 1,
                                       ModuleIndex(QStringLiteral("Direction")), QSize(1300, 850));
    const struct
    {
        const char *objet, *titre;
        // A lambda without captures converts to a plain function pointer, which lets each row
        // carry the check for its own window type.
        bool (*docke)(QWidget *);
    } commandes[] = {
        {"btnTransfertSiel", "Transfert Infos CTI", [](QWidget *w) { return qobject_cast<TFrmSiel *>(w) != nullptr; }},
        {"btnStatistiquesGlobales", "Statistiques globales",
         [](QWidget *w) { return qobject_cast<TFrmStatistiquesGlobales *>(w) != nullptr; }},
        {"btnStatistiquesVerificateur", "Statistiques vérificateur",
         [](QWidget *w) { return qobject_cast<TFrmStatistiquesVerificateur *>(w) != nullptr; }},
    };
    for (const auto &c : commandes) {
        SCOPED_TRACE(c.objet);
        QAction *action = main->barModule->findChild<QAction *>(QLatin1String(c.objet));
        // Stops the test here, since the action is used just below.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.titre));
        action->trigger();
        // Lets work posted by the trigger run before the docked form is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.docke(main->DockedForm()));
    }
    // The window goes first, while its commands are still registered. The three commands are then
    // removed so that they do not stay behind for later tests in the same process.
    main.reset();
    for (const char *objet : {"btnTransfertSiel", "btnStatistiquesGlobales", "btnStatistiquesVerificateur"})
        UnregisterModuleCommand(QLatin1String(objet));
}

} // namespace
