/*
 * Compares texts through a pair of collators that each thread owns, one minding case and one not,
 * both set to Belgian French rules.
 */
#include "core/base/Collation.h"

#include <QCollator>
#include <QLocale>

namespace {
QCollator MakeFrenchCollator(Qt::CaseSensitivity cs)
{
    QCollator c(QLocale(QLocale::French, QLocale::Belgium));
    c.setCaseSensitivity(cs);
    return c;
}
} // namespace

const QCollator &FrenchCollator(Qt::CaseSensitivity cs)
{
    // Both are built at a thread's first call, whichever one it asks for; the returned reference
    // lives no longer than that thread.
    thread_local const QCollator sensitive = MakeFrenchCollator(Qt::CaseSensitive);
    thread_local const QCollator insensitive = MakeFrenchCollator(Qt::CaseInsensitive);
    return cs == Qt::CaseSensitive ? sensitive : insensitive;
}

int CompareTextLocale(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    return FrenchCollator(cs).compare(a, b);
}
