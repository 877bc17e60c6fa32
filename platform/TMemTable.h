#pragma once

#include "platform/TQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// A table held in memory only (a report's own rows): named, typed fields
// declared before the first row, rows appended or edited one at a time.
// Values are kept in the dataset layer's stored form of their type.
class TMemTable
{
public:
    // Names compare without regard to case; a second field of the same name
    // is refused (EDatabaseError).
    void AddField(const QString &name, TFieldType type);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    QStringList FieldNames() const;
    // -1 when there is none.
    int FieldIndex(const QString &name) const;
    TFieldType FieldType(int field) const { return m_fields.at(field).type; }

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    // The current row, 0-based; -1 when there is none.
    int RecNo() const { return m_cur; }
    void SetRecNo(int row);
    TDataSetState State() const { return m_state; }
    // Posts a pending row, then adds an empty one and makes it current.
    void Append();
    // Puts the current row in edit; refused without one.
    void Edit();
    // Ends the append or the edit; the row keeps its values.
    void Post();
    // A row being appended is dropped; an edit gets back the values it had.
    void Cancel();
    void EmptyDataSet();
    // The first row whose field holds that text (ignoring case when asked);
    // it becomes current.
    bool Locate(const QString &field, const QVariant &value, bool ignoreCase = false);

    // Values of the current row. Setting one needs an append or an edit and
    // raises EConvertError for a value its type cannot hold.
    void SetValue(const QString &field, const QVariant &value);
    // The same by the field's index (FieldIndex), for loops over many rows.
    void SetValue(int field, const QVariant &value);
    void Clear(const QString &field) { SetValue(field, QVariant()); }
    QVariant Value(const QString &field) const { return Value(m_cur, field); }
    QVariant Value(int row, const QString &field) const;
    // The same by the field's index (FieldIndex), for loops over many rows;
    // an invalid value out of range.
    QVariant Value(int row, int field) const;
    bool IsNull(int row, const QString &field) const { return VariantConv::IsNull(Value(row, field)); }
    QString AsString(int row, const QString &field) const;
    TDateTime AsDateTime(int row, const QString &field) const;

private:
    struct Field
    {
        QString name;
        TFieldType type;
    };
    int RequireField(const QString &name) const;
    void RequireRow() const;

    std::vector<Field> m_fields;
    QHash<QString, int> m_index; // upper-case name
    std::vector<QVector<QVariant>> m_rows;
    QVector<QVariant> m_before; // the edited row as it was
    int m_cur = -1;
    TDataSetState m_state = TDataSetState::dsBrowse;
};
