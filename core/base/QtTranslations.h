#pragma once

#include <QString>

// Qt's own texts (file dialogs, edit-box menus, standard buttons) in French:
// the default locale becomes fr_BE and Qt's "qtbase" catalog for it is
// installed from Qt's translations folder. Called once, right after the
// application is made, by the program and by the window tests alike. A
// missing catalog leaves Qt's English and writes a warning in the exception
// log; false then.
bool InstallQtTranslations();

// The folder and file looked for: for the warning and for tests.
QString QtTranslationsFolder();
