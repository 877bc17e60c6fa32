/*
 * Runs the linked tests under a QGuiApplication, with nothing installed beforehand.
 */
#include "tests/support/main/TestMain.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    return RunTests<QGuiApplication>(argc, argv);
}
