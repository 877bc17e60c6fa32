/*
 * Reads the host name, the login name, a hardware address and the build's version as short texts.
 * The network part has two steps: one routine copies the live interfaces into plain records,
 * another picks an address from such a list and depends on its arguments alone. What cannot be
 * read comes back as a text, empty or a fixed French message.
 */
#include "core/base/ComputerFacts.h"

#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

const QString kAdresseMacNonTrouvee = QStringLiteral("Adresse mac non trouvé");

QString GetComputerNameStr()
{
    return QSysInfo::machineHostName().left(15);
}

QString GetWindowsUserName()
{
    // getpwuid_r: the account database, not the changeable USER variable.
    struct passwd entry;
    // The call may return 0 and still leave this null, when no account matches the user id; hence
    // both tests.
    struct passwd *found = nullptr;
    // The strings of entry point into this buffer, so the name is copied into a QString before
    // returning.
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name).left(255);
}

QString MacAddressOf(const QList<TNetworkAdapter> &adapters, int index)
{
    for (const TNetworkAdapter &adapter : adapters) {
        if (adapter.loopback)
            continue;
        const QStringList bytes = adapter.hardwareAddress.split(QLatin1Char(':'));
        if (bytes.size() != 6)
            continue; // no address, or not an Ethernet-like one
        bool valid = true;
        for (const QString &byte : bytes) {
            bool ok = false;
            byte.toUInt(&ok, 16);
            // toUInt alone would also take "a" or "01a"; the length test insists on two
            // characters.
            valid = valid && ok && byte.size() == 2;
        }
        if (!valid || adapter.hardwareAddress == QStringLiteral("00:00:00:00:00:00"))
            continue;
        // Counts down on eligible interfaces only. With index 1 the first one is skipped and the
        // second returned; a negative index acts as 0.
        if (index-- > 0)
            continue;
        return bytes.join(QLatin1Char('-')).toUpper();
    }
    return kAdresseMacNonTrouvee;
}

QString GetMacAddressOfAdapter(int index)
{
    QList<TNetworkAdapter> adapters;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        adapters.append({nic.type() == QNetworkInterface::Loopback ||
                             nic.flags().testFlag(QNetworkInterface::IsLoopBack),
                         nic.hardwareAddress()});
    return MacAddressOf(adapters, index);
}

QString GetMacAddress()
{
    return GetMacAddressOfAdapter(0);
}

QString GetProgramVersion()
{
#ifdef QUIO_PROGRAM_VERSION
    QStringList parts = QStringLiteral(QUIO_PROGRAM_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    QStringList numbers;
    for (const QString &part : parts.mid(0, 4))
        numbers.append(QString::number(part.toInt()));
    return numbers.join(QLatin1Char('.'));
#else
    return QString();
#endif
}
