#pragma once

// A user's session as the login opens it: the user's row, the session
// started, the main window shown on one module's tab.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"

#include <QSize>
#include <QTabBar>
#include <memory>

inline int ModuleIndex(const QString &moduleName)
{
    return int(ModulesDroits.indexOf(moduleName));
}

inline void AfficheOngletModule(TFrmMain &main, int module)
{
    for (int i = 0; i < main.tabModules->count(); ++i)
        if (main.tabModules->tabData(i).toInt() == module)
            main.tabModules->setCurrentIndex(i);
}

// The user may change data and holds the rights given (module bits); an empty
// size leaves the window's own.
inline std::unique_ptr<TFrmMain> OuvreSessionPrincipale(const QString &userCode, int autorisation, int module,
                                                        QSize size = {})
{
    InsertUser(*DataModule1->DBItm, {userCode, QStringLiteral("-"), autorisation, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = userCode;
    StartSession(login);
    auto main = std::make_unique<TFrmMain>(login);
    if (size.isValid())
        main->resize(size);
    main->show();
    AfficheOngletModule(*main, module);
    return main;
}

// A teacher's session as the login opens it (the teacher's own tab).
inline std::unique_ptr<TFrmMain> OuvreSessionProfesseur(const QString &loginCode, int professeurId,
                                                        const QString &nom, QSize size = {})
{
    TLoginResult login;
    login.Kind = TLoginKind::Professeur;
    login.Code = loginCode;
    login.ProfesseurId = professeurId;
    login.NomProfesseur = nom;
    StartSession(login);
    auto main = std::make_unique<TFrmMain>(login);
    if (size.isValid())
        main->resize(size);
    main->show();
    return main;
}
