/*
 * Turns dates and times into SQL text and moves program values in and out of database fields.
 * Blank texts, zero numbers and zero dates are written as NULL, except by SetFieldIntegerAlways
 * and the flag setter, which store a real zero. For integer lists, Places puts a named parameter
 * into the statement and Lie binds the values to it, so both must use the same name.
 */
#include "core/SqlValues.h"

#include "core/Database.h"
#include "core/base/NumberRoutines.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

QString FormatDateMDY(TDateTime date)
{
    return date.ToDate().toString(QStringLiteral("MM/dd/yyyy"));
}

// The time of day is dropped: 14 March 2024 at 15:20 gives '2024-03-14 00:00:00'.
QString FormatDateSql(TDateTime date)
{
    return QLatin1Char('\'') + date.ToDate().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" 00:00:00'");
}

QString FormatDateTimeSql(TDateTime dateTime)
{
    return QLatin1Char('\'') + dateTime.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
           QLatin1Char('\'');
}

QString FormatTimeSql(TDateTime time)
{
    return QLatin1Char('\'') + time.ToTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\'');
}

void SetFieldText(TField &field, const QString &text)
{
    // Trimmed for the test only: a text that is not blank keeps its outer spaces.
    if (text.trimmed().isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

void SetFieldInteger(TField &field, qint64 n)
{
    if (n == 0)
        field.Clear();
    else
        field.SetAsInteger(n);
}

void SetFieldIntegerAlways(TField &field, qint64 n)
{
    field.SetAsInteger(n);
}

void SetFieldDate(TField &field, TDateTime value)
{
    if (value.IsZero())
        field.Clear();
    else
        field.SetAsDateTime(DateOnly(value));
}

void SetFieldDateTime(TField &field, TDateTime value)
{
    if (value.IsZero())
        field.Clear();
    else
        field.SetAsDateTime(DateOnly(value) + TimeOfHourMinute(value).Value());
}

void SetFieldTime(TField &field, TDateTime value)
{
    if (value.IsZero())
        field.Clear();
    else
        field.SetAsDateTime(TimeOfHourMinute(value));
}

void SetFieldFlagText(TField &field, bool flag)
{
    field.SetAsString(BoolToFlag(flag));
}

// 0 is stored as NULL, 1 as 1 and 2 as 0; with other values the field is left as it was.
void SetFieldTriState(TField &field, int v)
{
    if (v == 0)
        field.Clear();
    else if (v == 1)
        field.SetAsInteger(1);
    else if (v == 2)
        field.SetAsInteger(0);
}

bool FieldIsFlagOne(const TField &field)
{
    return field.AsString() == QLatin1String("1");
}

int GetFieldTriState(const TField &field)
{
    if (field.IsNull())
        return 0;
    // Reverses SetFieldTriState, but a stored 5 also reads as 2 and would be saved back as 0.
    return field.AsInteger() == 1 ? 1 : 2;
}

int BoolToInt(bool b)
{
    return b ? 1 : 0;
}

bool IntToBool(qint64 n)
{
    return n == 1;
}

QString BoolToFlag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString IntToStrOrEmpty(qint64 n)
{
    return n == 0 ? QString() : QString::number(n);
}

QString FloatToStrOrEmpty(double x)
{
    return x == 0.0 ? QString() : FloatToStr(x);
}

TListeEntiersSql::TListeEntiersSql(const QString &nom, int taille) : m_nom(nom), m_taille(taille) {}

QString TListeEntiersSql::Places() const
{
    return DataModule1->DBItm->Dialect().IntegerListSql(QLatin1Char(':') + m_nom);
}

void TListeEntiersSql::LieTexte(TQuery &q, const QString &texte) const
{
    // The whole list travels as one string, such as "[4,8,15]", or "[]" when there are no values.
    q.ParamByName(m_nom).SetAsString(texte);
}
