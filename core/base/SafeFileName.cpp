/*
 * Decides whether a text can serve as a single file name, and rewrites one that cannot. The check
 * and the repair share the same tests for characters, devices and dots, so a new rule belongs in
 * those helpers. PathInFolder only checks and never repairs: a caller with a doubtful name passes
 * it through SafeFileName first.
 */
#include "core/base/SafeFileName.h"

#include <QStringList>

namespace {
// C0, DEL and C1 controls, and what Windows refuses in a name.
bool SafeNameForbidden(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
        return true;
    return QStringLiteral("/\\:*?\"<>|").contains(c);
}

// Windows opens the device whatever the extension: "con.txt" is CON.
bool SafeNameIsDevice(const QString &name)
{
    static const QStringList devices = [] {
        QStringList d{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL"),
                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (int i = 0; i <= 9; ++i) {
            d << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return d;
    }();
    // Only the part before the first dot counts, without its trailing spaces: "nul .tar.gz" gives
    // "nul", a device.
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    return devices.contains(stem, Qt::CaseInsensitive);
}

bool SafeNameOnlyDots(const QString &name)
{
    for (const QChar c : name)
        if (c != QLatin1Char('.'))
            return false;
    return true;
}
} // namespace

bool IsSafeFileName(const QString &name)
{
    if (name.isEmpty() || SafeNameOnlyDots(name) || name.toUtf8().size() > kSafeFileNameMaxBytes)
        return false;
    for (const QChar c : name)
        if (SafeNameForbidden(c))
            return false;
    // Windows drops trailing dots and spaces: "a." would be "a".
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    return !SafeNameIsDevice(name);
}

QString SafeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe.append(SafeNameForbidden(c) ? QLatin1Char('_') : c);
    // Replacement comes first, so "a/. " is "a_. " here and ends as "a_".
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    if (safe.isEmpty() || SafeNameOnlyDots(safe))
        return QString();
    // "con.txt" becomes "_con.txt", whose stem is no device. Done before the length test because
    // it adds a byte.
    if (SafeNameIsDevice(safe))
        safe.prepend(QLatin1Char('_'));
    if (safe.toUtf8().size() > kSafeFileNameMaxBytes) {
        // Cut the stem, whole characters only; a long "extension" is no extension.
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        // A leading dot starts no extension, and the limit of 16 counts the dot itself.
        const QString ext = dot > 0 && safe.size() - dot <= 16 ? safe.mid(dot) : QString();
        QString stem = safe.left(safe.size() - ext.size());
        // With ".pdf", four bytes, the stem keeps at most 251.
        const qsizetype room = kSafeFileNameMaxBytes - ext.toUtf8().size();
        while (!stem.isEmpty() && stem.toUtf8().size() > room)
            stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        // The cut may leave a dot or space last, which IsSafeFileName refuses when no extension
        // follows.
        while (stem.endsWith(QLatin1Char('.')) || stem.endsWith(QLatin1Char(' ')))
            stem.chop(1);
        safe = stem + ext;
        if (stem.isEmpty())
            return QString();
    }
    return safe;
}

QString PathInFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !IsSafeFileName(name))
        return QString();
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
