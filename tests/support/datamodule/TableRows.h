#pragma once

// What a test compares before and after a write that must change nothing.

#include "core/TBaseClasse.h"

#include <QString>
#include <QStringList>

// Every row of a table on the program's database, its values joined by "|"
// (NULL as "<null>"), sorted: the order the server returns does not count.
inline QStringList TableRows(const QString &table)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM ") + table);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QString row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row += (i ? QStringLiteral("|") : QString()) +
                   (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
        rows << row;
    }
    rows.sort();
    return rows;
}
