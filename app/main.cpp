#include "app/Install.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"

int main(int argc, char **argv)
{
    TQuioApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Valdurix"));
    QCoreApplication::setApplicationName(QStringLiteral("Quio"));
    InstallQuio();
    return RunQuio(app, app.arguments().mid(1));
}
