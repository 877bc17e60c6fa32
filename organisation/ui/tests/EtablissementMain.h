#pragma once

// The main window of a user who may open the "Etablissement" tab, shown on
// that tab, and its commands run as the user runs them.

#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <memory>

inline std::unique_ptr<TFrmMain> MainEtablissement(const QString &userCode = QStringLiteral("SECRETAIRE"))
{
    const int module = ModuleIndex(QStringLiteral("Etablissement"));
    return OuvreSessionPrincipale(userCode, 1 << module, module, QSize(1200, 800));
}

// Runs the shown tab's command of that object name, its caption checked;
// the window it docked, null when there is no such command.
inline QWidget *DeclencheCommande(TFrmMain &main, const QString &objectName, const QString &caption)
{
    QAction *command = main.barModule->findChild<QAction *>(objectName);
    EXPECT_NE(command, nullptr) << objectName.toStdString();
    if (!command)
        return nullptr;
    EXPECT_EQ(command->text(), caption);
    command->trigger();
    return main.DockedForm();
}
