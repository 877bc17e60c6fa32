#include "model/school/SchoolCollation.h"

#include <QCollator>
#include <QLocale>

namespace {
QCollator MakeCollator(Qt::CaseSensitivity cs)
{
    QCollator c(QLocale(QLocale::French, QLocale::Belgium));
    c.setCaseSensitivity(cs);
    return c;
}
} // namespace

int CompareTextLocale(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    // Collators are not thread-safe; one pair per thread.
    thread_local const QCollator sensitive = MakeCollator(Qt::CaseSensitive);
    thread_local const QCollator insensitive = MakeCollator(Qt::CaseInsensitive);
    return (cs == Qt::CaseSensitive ? sensitive : insensitive).compare(a, b);
}
