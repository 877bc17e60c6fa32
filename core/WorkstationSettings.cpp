/*
 * Reads and writes the workstation's typed settings, and answers the questions asked of its
 * environment: offline mode, database alias, remote session. Each access opens its own QSettings
 * through OpenKey, so no object is shared between calls. The readers test for the value first and
 * convert its text themselves, which lets them tell a missing value from one of the wrong type;
 * the typed writers all go through Write.
 */
#include "core/WorkstationSettings.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>

#include <limits>

namespace {
const QString kOrganisation = QStringLiteral("Valdurix");
const QString kApplication = QStringLiteral("Quio");

std::unique_ptr<QSettings> OpenKey(QSettings::Scope scope)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, scope, kOrganisation, kApplication);
    // With fall-backs on, a user's key would also answer with the machine's values, and contains()
    // would be true for a value the user never had.
    s->setFallbacksEnabled(false);
    return s;
}

EConvertError WrongType(const QString &name)
{
    return EConvertError(QStringLiteral("Type de données incorrect pour '%1'").arg(name));
}

// The value as a number of the registry's own type; a text that is not one
// is a value of another type.
qint64 ToInteger(const QVariant &v, const QString &name)
{
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    // The range joins signed and unsigned 32 bits, -2147483648 to 4294967295. ReadRegistryInteger
    // then folds the upper half back, so 4294967295 gives -1.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
        throw WrongType(name);
    return n;
}

bool Write(const QString &name, const QVariant &value)
{
    auto key = UserRegistryKey();
    if (!key->isWritable())
        return false;
    key->setValue(name, value);
    // setValue may only keep the value in memory; sync writes it out, so that the status tested
    // next reflects a failed write.
    key->sync();
    return key->status() == QSettings::NoError;
}
} // namespace

std::unique_ptr<QSettings> UserRegistryKey()
{
    return OpenKey(QSettings::UserScope);
}

std::unique_ptr<QSettings> MachineRegistryKey()
{
    return OpenKey(QSettings::SystemScope);
}

QString MachineSchoolKeyFile()
{
    // A missing value and one of blanks both end as the empty text, which callers take as not set.
    return QDir::fromNativeSeparators(
        MachineRegistryKey()->value(QStringLiteral("CleEcole/Fichier")).toString().trimmed());
}

bool UserRegistryKeyExists()
{
    return QFile::exists(UserRegistryKey()->fileName());
}

double ReadRegistryFloat(const QString &name)
{
    auto key = UserRegistryKey();
    if (!key->contains(name))
        return 0.0;
    bool ok = false;
    // The conversion follows the C locale whatever the user's language: "3.5" is read, "3,5"
    // raises the error.
    const double v = key->value(name).toString().toDouble(&ok);
    if (!ok)
        throw WrongType(name);
    return v;
}

int ReadRegistryInteger(const QString &name)
{
    auto key = UserRegistryKey();
    if (!key->contains(name))
        return 0;
    // A DWORD written as unsigned reads back as the same 32 bits.
    return static_cast<int>(static_cast<quint32>(ToInteger(key->value(name), name)));
}

QString ReadRegistryString(const QString &name)
{
    auto key = UserRegistryKey();
    if (!key->contains(name))
        return QString();
    return key->value(name).toString();
}

bool WriteRegistryBool(const QString &name, bool value)
{
    // Stored as a number because ToInteger would refuse the text "true".
    return Write(name, value ? 1 : 0);
}

bool WriteRegistryFloat(const QString &name, double value)
{
    return Write(name, value);
}

bool WriteRegistryInteger(const QString &name, int value)
{
    return Write(name, value);
}

bool WriteRegistryString(const QString &name, const QString &value)
{
    return Write(name, value);
}

bool IsOfflineMode()
{
    auto key = UserRegistryKey();
    if (!key->contains(QStringLiteral("QUIO_OFFLINE")))
        return false;
    try {
        // Any number but 0 turns offline mode on. A value that is not a number is reported to the
        // user and the program carries on online.
        return ToInteger(key->value(QStringLiteral("QUIO_OFFLINE")), QStringLiteral("QUIO_OFFLINE")) != 0;
    } catch (const EConvertError &) {
        ShowMessage(QStringLiteral("exception : problème d'accès à la clé OFFLINE"));
        return false;
    }
}

QString GetDatabaseAlias(const QStringList &args)
{
    QString alias = QStringLiteral("QUIO");
    // A switch in third place or later is ignored, and a shorter list is no error. Case does not
    // matter.
    const QStringList firstTwo = args.mid(0, 2);
    auto given = [&](const char *sw) {
        for (const QString &a : firstTwo)
            if (a.toUpper() == QLatin1String(sw))
                return true;
        return false;
    };
    // The tests are not exclusive and the last match wins, whatever the order typed: "-DB4 -DB2"
    // gives QUIO4.
    if (given("-DB2"))
        alias = QStringLiteral("QUIO2");
    if (given("-DB3"))
        alias = QStringLiteral("QUIO3");
    if (given("-DB4"))
        alias = QStringLiteral("QUIO4");
    return alias;
}

bool IsRemoteSession()
{
    // One sign is enough; a variable that is set but empty does not count. The platform name comes
    // from the running QGuiApplication, so call this after it is built.
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") || !qEnvironmentVariableIsEmpty("XRDP_SESSION") ||
           QGuiApplication::platformName() == QLatin1String("vnc");
}
