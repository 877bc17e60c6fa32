#pragma once

#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "platform/TQuery.h"

// The three stored forms of a flag; each column keeps its own.
inline void SetFlagOneOrNull(TField &field, bool flag)
{
    if (flag)
        field.SetAsInteger(1);
    else
        field.Clear();
}

inline void SetFlagTextOneOrNull(TField &field, bool flag)
{
    if (flag)
        field.SetAsString(QStringLiteral("1"));
    else
        field.Clear();
}

inline void SetFlagOneOrZero(TField &field, bool flag)
{
    field.SetAsInteger(flag ? 1 : 0);
}

// True when the column holds 1, whether as a number or as the text "1".
inline bool FlagIsOne(const TField &field)
{
    return !field.IsNull() && field.AsString().trimmed() == QLatin1String("1");
}

// The first item of a collection whose Id is id, as its own class.
template <class T> T *FindItemById(const QList<TBaseObject *> &items, int id)
{
    for (TBaseObject *item : items)
        if (item->Id == id)
            return static_cast<T *>(item);
    return nullptr;
}

// A date and time to the second; NULL for the date 0.
inline void SetStamp(TField &field, TDateTime value)
{
    if (value.IsZero())
        field.Clear();
    else
        field.SetAsDateTime(value);
}

// A column read into, and written from, one member of an item.
template <class Item, class Value> struct TMemberColumn
{
    const char *name;
    Value Item::*member;
};
