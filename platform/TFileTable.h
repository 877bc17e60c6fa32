#pragma once

#include "platform/TMemTable.h"

#include <QList>
#include <functional>

// A table held in memory and kept in a file of its own, for a device that
// must work without the server: one SQLite file holding the fields in their
// order and the rows in theirs. Strings are cut to their field's size. A
// filter hides rows from Locate and from VisibleRows; it is code, never SQL.
class TFileTable : public TMemTable
{
public:
    // size: the longest string the field keeps (0 no limit; strings only).
    void AddField(const QString &name, TFieldType type, int size = 0);
    int FieldSize(int field) const { return m_sizes.value(field); }

    void SetValue(const QString &field, const QVariant &value) { SetValue(FieldIndex(field), value); }
    void SetValue(int field, const QVariant &value);

    // The file is written whole beside its final name and renamed over it, so
    // a reader finds the old file or the new one, never a part. Raises
    // EInOutError ("Le fichier « name » n'a pas pu être écrit : ...").
    void SaveToFile(const QString &path) const;
    // The rows of the file, which must hold this table's fields (names,
    // types, sizes, order). Raises EInOutError for a missing, unreadable or
    // foreign file; the table then keeps the rows it had.
    void LoadFromFile(const QString &path);

    using TFilter = std::function<bool(const TFileTable &table, int row)>;
    void SetFilter(TFilter filter) { m_filter = std::move(filter); }
    void ClearFilter() { m_filter = nullptr; }
    bool Filtered() const { return static_cast<bool>(m_filter); }
    bool IsVisible(int row) const { return !m_filter || m_filter(*this, row); }
    QList<int> VisibleRows() const;
    // The first visible row whose field holds that text; it becomes current.
    bool Locate(const QString &field, const QVariant &value, bool ignoreCase = false);

private:
    QList<int> m_sizes;
    TFilter m_filter;
};
