/*
 * Keeps rows of typed values in vectors, with one current row and a browse, insert or edit state
 * that decides whether it may be written. Fields are declared first: AddField refuses once a row
 * exists, so a field's index is also its column in the rows. Append or Edit opens the current row,
 * SetValue writes the normalized value straight into it, and Post or Cancel ends the change.
 * SetRecNo, Append and a successful Locate post a pending row before they move.
 */
#include "platform/TMemTable.h"

#include "platform/DbError.h"

void TMemTable::AddField(const QString &name, TFieldType type)
{
    if (!m_rows.empty())
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Les champs se déclarent avant la première ligne."));
    if (m_index.contains(name.toUpper()))
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Le champ %1 existe déjà.").arg(name));
    m_index.insert(name.toUpper(), static_cast<int>(m_fields.size()));
    m_fields.push_back({name, type});
}

QStringList TMemTable::FieldNames() const
{
    QStringList names;
    for (const Field &f : m_fields)
        names << f.name;
    return names;
}

int TMemTable::FieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

int TMemTable::RequireField(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Champ %1 introuvable.").arg(name));
    return i;
}

void TMemTable::RequireRow() const
{
    if (m_cur < 0 || m_cur >= RecordCount())
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Aucune ligne courante."));
}

// A position outside the rows leaves no current row instead of raising: with 3 rows, both 3 and -5
// give -1.
void TMemTable::SetRecNo(int row)
{
    Post();
    m_cur = row >= 0 && row < RecordCount() ? row : -1;
}

void TMemTable::Append()
{
    Post();
    m_rows.emplace_back(FieldCount());
    m_cur = RecordCount() - 1;
    m_state = TDataSetState::dsInsert;
}

void TMemTable::Edit()
{
    if (m_state != TDataSetState::dsBrowse)
        return;
    RequireRow();
    m_before = m_rows[m_cur];
    m_state = TDataSetState::dsEdit;
}

// SetValue has already written into m_rows, so ending the change means dropping the saved copy and
// going back to browse.
void TMemTable::Post()
{
    m_state = TDataSetState::dsBrowse;
    m_before.clear();
}

void TMemTable::Cancel()
{
    if (m_state == TDataSetState::dsInsert) {
        // The appended row is both current and last, because moving away posts it first. The new
        // last row then becomes current, or -1 when none is left.
        m_rows.erase(m_rows.begin() + m_cur);
        m_cur = RecordCount() - 1;
    } else if (m_state == TDataSetState::dsEdit) {
        m_rows[m_cur] = m_before;
    }
    Post();
}

void TMemTable::EmptyDataSet()
{
    Post();
    m_rows.clear();
    m_cur = -1;
}

bool TMemTable::Locate(const QString &field, const QVariant &value, bool ignoreCase)
{
    const int f = RequireField(field);
    // The sought value takes the column's stored form, then its display text, so a number and its
    // text find the same row. A value the type cannot hold raises EConvertError.
    const QString wanted = VariantConv::ToString(VariantConv::Normalize(value, m_fields[f].type), m_fields[f].type);
    for (int r = 0; r < RecordCount(); ++r) {
        const QVariant &v = m_rows[r][f];
        // A null reads as empty text, so nulls are paired with nulls before the texts are
        // compared.
        if (VariantConv::IsNull(v) != VariantConv::IsNull(value))
            continue;
        if (VariantConv::ToString(v, m_fields[f].type)
                .compare(wanted, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0) {
            Post();
            m_cur = r;
            return true;
        }
    }
    return false;
}

void TMemTable::SetValue(const QString &field, const QVariant &value) { SetValue(RequireField(field), value); }

void TMemTable::SetValue(int f, const QVariant &value)
{
    if (f < 0 || f >= int(m_fields.size()))
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Champ n° %1 introuvable.").arg(f));
    if (m_state == TDataSetState::dsBrowse)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("La ligne doit être en ajout ou en modification (champ %1).")
                                                     .arg(m_fields[f].name));
    m_rows[m_cur][f] = VariantConv::Normalize(value, m_fields[f].type);
}

QVariant TMemTable::Value(int row, const QString &field) const
{
    const int f = RequireField(field);
    if (row < 0 || row >= RecordCount())
        return QVariant();
    return m_rows[row][f];
}

QVariant TMemTable::Value(int row, int field) const
{
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return QVariant();
    return m_rows[row][field];
}

QString TMemTable::AsString(int row, const QString &field) const
{
    const int f = RequireField(field);
    return VariantConv::ToString(Value(row, field), m_fields[f].type);
}

TDateTime TMemTable::AsDateTime(int row, const QString &field) const
{
    const QVariant v = Value(row, field);
    return VariantConv::IsNull(v) ? TDateTime() : VariantConv::ToDateTime(v);
}
