#pragma once

#include "core/base/Collation.h"

#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>

// The sort of a string list with objects: case-insensitive, equal texts kept
// in their order.
template <class T> void SortLines(QList<QPair<QString, T *>> &lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QPair<QString, T *> &a, const QPair<QString, T *> &b) {
                         return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
                     });
}
