#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

class TField;
class TQuery;

// How dates enter SQL text, and the NULL conventions of written fields. Texts
// never enter SQL text: they are parameters (ParamByName), which no quoting
// of the statement's own can match on every server setting.
QString FormatDateMDY(TDateTime date);
// "'yyyy-mm-dd 00:00:00'": the stored date form, whatever the locale.
QString FormatDateSql(TDateTime date);
// "'yyyy-mm-dd hh:mm:ss'".
QString FormatDateTimeSql(TDateTime dateTime);
QString FormatTimeSql(TDateTime time);

void SetFieldText(TField &field, const QString &text);
void SetFieldInteger(TField &field, qint64 n);
void SetFieldIntegerAlways(TField &field, qint64 n);
void SetFieldDate(TField &field, TDateTime value);
void SetFieldDateTime(TField &field, TDateTime value);
void SetFieldTime(TField &field, TDateTime value);
void SetFieldFlagText(TField &field, bool flag);
void SetFieldTriState(TField &field, int v);

bool FieldIsFlagOne(const TField &field);
int GetFieldTriState(const TField &field);

int BoolToInt(bool b);
bool IntToBool(qint64 n);
QString BoolToFlag(bool b);
QString IntToStrOrEmpty(qint64 n);
QString FloatToStrOrEmpty(double x);

// A fixed number of bound integers for "IN (...)": every group of a long
// list runs the same statement text, which the server prepares once. The
// parameters are `prefixe` followed by 0, 1, ...
class TListeEntiersSql
{
public:
    TListeEntiersSql(const QString &prefixe, int taille);
    int Taille() const { return int(m_noms.size()); }
    // ":e0, :e1, ..."
    const QString &Places() const { return m_places; }
    // Place i takes valeur(i) while i < nombre, `reste` after.
    template <class F> void Lie(TQuery &q, qsizetype nombre, F &&valeur, int reste) const
    {
        for (int i = 0; i < Taille(); ++i)
            LiePlace(q, i, i < nombre ? valeur(i) : reste);
    }

private:
    void LiePlace(TQuery &q, int i, int valeur) const;

    QString m_places;
    QStringList m_noms;
};
