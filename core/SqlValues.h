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

// A list of integers for "IN (...)", bound as one value (a JSON array) that
// the database unfolds: every group of a long list runs the same statement
// text, which the server prepares once, and one value binds faster than
// hundreds of places.
class TListeEntiersSql
{
public:
    // `nom` names the parameter; a group holds at most `taille` values.
    TListeEntiersSql(const QString &nom, int taille);
    int Taille() const { return m_taille; }
    // The subquery giving the values, for the program's database.
    QString Places() const;
    // The list takes valeur(0) ... valeur(nombre - 1).
    template <class F> void Lie(TQuery &q, qsizetype nombre, F &&valeur) const
    {
        QString texte;
        texte.reserve(nombre * 7 + 2);
        texte += QLatin1Char('[');
        for (qsizetype i = 0; i < nombre; ++i) {
            if (i > 0)
                texte += QLatin1Char(',');
            texte += QString::number(qint64(valeur(i)));
        }
        texte += QLatin1Char(']');
        LieTexte(q, texte);
    }

private:
    void LieTexte(TQuery &q, const QString &texte) const;

    QString m_nom;
    int m_taille;
};
