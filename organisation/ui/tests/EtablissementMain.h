#pragma once

// The main window of a user who may open the "Etablissement" tab, shown on
// that tab, and its commands run as the user runs them.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>
#include <QToolBar>
#include <memory>

inline std::unique_ptr<TFrmMain> MainEtablissement(const QString &userCode = QStringLiteral("SECRETAIRE"))
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    InsertUser(*DataModule1->DBItm, {userCode, QStringLiteral("-"), 1 << module, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = userCode;
    StartSession(login);
    auto main = std::make_unique<TFrmMain>(login);
    main->resize(1200, 800);
    main->show();
    for (int i = 0; i < main->tabModules->count(); ++i)
        if (main->tabModules->tabData(i).toInt() == module)
            main->tabModules->setCurrentIndex(i);
    return main;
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
