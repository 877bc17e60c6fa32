/*
 * Works out the program's folders from environment variables and tries to keep the data folders
 * private to the user. The scanner and tablet folders go through GetAppDataFolder first, because
 * mkdir creates one level only and needs the parent in place. The path is returned whether or not
 * the creation succeeded.
 */
#include "core/base/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {
QString Variable(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

QString WithoutTrailingSeparator(QString path)
{
    // Stopping at one character keeps the root: "/data//" becomes "/data", but "/" stays "/".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

QString FirstSet(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = Variable(name);
        // An unset variable and a blank one both read as empty here, so the next name is tried.
        if (!value.isEmpty())
            return WithoutTrailingSeparator(value);
    }
    return QString();
}

// Creates the folder owner-only; one the user already owns is brought back to
// owner-only. A folder of another user is left alone: no chmod would make it
// private.
void MakePrivateFolder(const QString &folder)
{
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir dir;
    if (dir.mkdir(folder, ownerOnly))
        return;
    const QFileInfo info(folder);
    // mkdir also fails when the folder exists. isDir() follows links, so the isSymLink() test
    // keeps setPermissions from changing the target of a link.
    if (info.isDir() && !info.isSymLink() && info.ownerId() == ::geteuid() &&
        (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)))
        QFile::setPermissions(folder, ownerOnly);
}
} // namespace

QString GetTempFolder()
{
    return FirstSet({"TEMP", "TMP", "TMPDIR", "HOME"});
}

QString GetAppDataFolder()
{
    QString base = FirstSet({"APPDATA", "XDG_DATA_HOME"});
    if (base.isEmpty()) {
        const QString home = Variable("HOME");
        if (!home.isEmpty())
            base = WithoutTrailingSeparator(home) + QStringLiteral("/.local/share");
    }
    if (base.isEmpty())
        return GetTempFolder();
    const QString folder = base + QStringLiteral("/QUIO");
    MakePrivateFolder(folder);
    return folder;
}

QString GetScannersFolder()
{
    const QString folder = GetAppDataFolder() + QStringLiteral("/Scanners");
    MakePrivateFolder(folder);
    return folder;
}

QString GetTabletsFolder()
{
    const QString folder = GetAppDataFolder() + QStringLiteral("/Tablettes");
    MakePrivateFolder(folder);
    return folder;
}
