#include "app/Install.h"
#include "core/base/ComputerFacts.h"
#include "core/base/QtTranslations.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"

int main(int argc, char **argv)
{
    TQuioApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Valdurix"));
    QCoreApplication::setApplicationName(QStringLiteral("Quio"));
    // The version the database and the update server are compared with.
    QCoreApplication::setApplicationVersion(GetProgramVersion());
    // After the names: a missing catalog is written in the exception log of this program.
    InstallQtTranslations();
    InstallQuio();
    return RunQuio(app, app.arguments().mid(1));
}
