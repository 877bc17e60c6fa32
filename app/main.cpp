#include "Frm_Main.h"
#include "QuioApplication.h"
#include "QuioStartup.h"

int main(int argc, char **argv)
{
    TQuioApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Valdurix"));
    QCoreApplication::setApplicationName(QStringLiteral("Quio"));
    InstallMainWindow();
    return RunQuio(app, app.arguments().mid(1));
}
