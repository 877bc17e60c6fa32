#include "core/ConnectionSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kDefaultAlias = QStringLiteral("QUIO");

QString Group(const QString &alias)
{
    return QStringLiteral("Connexions/") + alias.toUpper();
}
} // namespace

QString DefaultDatabaseFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("quio.db"));
}

TAliasProfile ProfileForAlias(const QString &alias)
{
    TAliasProfile out;
    QSettings settings;
    settings.beginGroup(Group(alias));
    const QString driver = settings.value(QStringLiteral("Pilote")).toString().toUpper();
    if (driver == QLatin1String("POSTGRESQL")) {
        out.profile.kind = SqlDialect::Kind::PostgreSQL;
        out.profile.host = settings.value(QStringLiteral("Serveur")).toString();
        out.profile.port = settings.value(QStringLiteral("Port"), 5432).toInt();
        out.profile.database = settings.value(QStringLiteral("Base"), QStringLiteral("quio")).toString();
        out.profile.user = settings.value(QStringLiteral("Utilisateur")).toString();
        out.profile.service = settings.value(QStringLiteral("Service")).toString();
        out.profile.options = settings.value(QStringLiteral("Options")).toString();
        out.alternativeUser = settings.value(QStringLiteral("UtilisateurAlternatif")).toString();
    } else {
        out.profile.kind = SqlDialect::Kind::SQLite;
        out.profile.path = settings.value(QStringLiteral("Fichier")).toString();
        if (out.profile.path.isEmpty() && alias.toUpper() == kDefaultAlias) {
            out.profile.path = DefaultDatabaseFile();
            out.profile.createIfMissing = true;
        }
    }
    return out;
}

void SaveProfileForAlias(const QString &alias, const TAliasProfile &p)
{
    QSettings settings;
    settings.remove(Group(alias));
    settings.beginGroup(Group(alias));
    if (p.profile.kind == SqlDialect::Kind::PostgreSQL) {
        settings.setValue(QStringLiteral("Pilote"), QStringLiteral("POSTGRESQL"));
        settings.setValue(QStringLiteral("Serveur"), p.profile.host);
        settings.setValue(QStringLiteral("Port"), p.profile.port);
        settings.setValue(QStringLiteral("Base"), p.profile.database);
        settings.setValue(QStringLiteral("Utilisateur"), p.profile.user);
        settings.setValue(QStringLiteral("UtilisateurAlternatif"), p.alternativeUser);
        settings.setValue(QStringLiteral("Service"), p.profile.service);
        settings.setValue(QStringLiteral("Options"), p.profile.options);
    } else {
        settings.setValue(QStringLiteral("Pilote"), QStringLiteral("SQLITE"));
        settings.setValue(QStringLiteral("Fichier"), p.profile.path);
    }
}
