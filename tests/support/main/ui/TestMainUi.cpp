#include "core/base/QtTranslations.h"
#include "core/base/ui/MessageBoxes.h"
#include "tests/support/main/TestMain.h"
#include "tests/support/main/ui/EnglishTexts.h"

#include <QApplication>

// Window tests get what the program installs at start (Qt's French texts, the
// real message boxes), and every window they show is checked for English.
int main(int argc, char **argv)
{
    return RunTests<QApplication>(argc, argv, [] {
        InstallQtTranslations();
        InstallMessageBoxes();
        InstallEnglishTextCheck();
    });
}
