#include "core/base/ui/MessageBoxes.h"
#include "tests/support/main/TestMain.h"

#include <QApplication>

// Window tests get the program's real message boxes, as the program does.
int main(int argc, char **argv)
{
    return RunTests<QApplication>(argc, argv, &InstallMessageBoxes);
}
