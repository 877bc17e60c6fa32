#include "DllCommunication/CommSettings.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>

#include <memory>

namespace {
std::unique_ptr<QSettings> OpenCommSettingsStore()
{
    const QByteArray file = qgetenv("QUIO_COMM_SETTINGS");
    if (!file.isEmpty())
        return std::make_unique<QSettings>(QString::fromLocal8Bit(file), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Valdurix"), QStringLiteral("QuioCommunication"));
}

int PositiveSeconds(const QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}
} // namespace

CommSettings ReadCommSettings()
{
    const std::unique_ptr<QSettings> s = OpenCommSettingsStore();
    CommSettings c;
    // ---- Mail, FTPS and conversions
    c.caFile = s->value(QStringLiteral("Tls/CaFile")).toString();
    c.tlsNoVerify = s->value(QStringLiteral("Tls/NoVerify"), false).toBool();
    c.connectTimeout = PositiveSeconds(*s, QStringLiteral("Reseau/DelaiConnexion"), c.connectTimeout);
    c.transferTimeout = PositiveSeconds(*s, QStringLiteral("Reseau/DelaiTotal"), c.transferTimeout);
    c.traceFile = s->value(QStringLiteral("Trace/Fichier")).toString();
    c.traceProtocol = s->value(QStringLiteral("Trace/Protocole"), false).toBool();

    // ---- Identity cards and phone
    const QString module = s->value(QStringLiteral("Eid/Module")).toString().trimmed();
    if (!module.isEmpty())
        c.eidModule = module;
    const QString model = s->value(QStringLiteral("Telephone/Modele")).toString().trimmed();
    if (!model.isEmpty())
        c.phoneModel = model;
    QStringList storages;
    // An INI list comes back as a string list, a plain value as one text.
    for (const QString &part : s->value(QStringLiteral("Telephone/Stockages")).toStringList())
        for (const QString &piece : part.split(QLatin1Char(',')))
            if (!piece.trimmed().isEmpty())
                storages.append(piece.trimmed());
    if (!storages.isEmpty())
        c.phoneStorages = storages;

    // ---- SMS gateways, Spryng, delivery reports, meal service
    const auto text = [&](const char *key, QString &target) {
        const QString v = s->value(QLatin1String(key)).toString().trimmed();
        if (!v.isEmpty())
            target = v;
    };
    text("Sms/HoteOVH", c.ovhHost);
    text("Sms/HoteExtraPro", c.extraProHost);
    text("Spryng/Hote", c.spryngHost);
    text("Spryng/HoteRelais", c.relayHost);
    text("Repas/HotePhotos", c.photoHost);
    text("Spryng/CleAcces", c.relayAccessKey);
    text("Spryng/JetonMaitre", c.spryngMasterToken);
    text("Repas/CleApi", c.mealApiKey);
    text("Repas/TestInternet", c.internetProbe);
    c.plainHttpAllowed = s->value(QStringLiteral("Reseau/HttpClairPermis"), false).toBool();
    return c;
}

void CommTrace(const CommSettings &settings, const QString &line)
{
    if (settings.traceFile.isEmpty())
        return;
    QFile f(settings.traceFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8() + '\n');
}
