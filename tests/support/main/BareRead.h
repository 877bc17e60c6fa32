#pragma once

// The bare side of a benchmark: the rows of a statement read to their last
// value, the count of non-null values keeping the reads from being skipped.

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

inline qint64 BareReadValues(QSqlQuery &q)
{
    const int colonnes = q.record().count();
    qint64 valeurs = 0;
    while (q.next())
        for (int c = 0; c < colonnes; ++c)
            valeurs += q.value(c).isNull() ? 0 : 1;
    return valeurs;
}
