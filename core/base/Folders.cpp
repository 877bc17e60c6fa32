#include "core/base/Folders.h"

#include <QDir>

namespace {
QString Variable(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

QString WithoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

QString FirstSet(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = Variable(name);
        if (!value.isEmpty())
            return WithoutTrailingSeparator(value);
    }
    return QString();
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
    QDir().mkdir(folder);
    return folder;
}
