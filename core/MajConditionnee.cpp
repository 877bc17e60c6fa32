#include "core/MajConditionnee.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "platform/DbError.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

enum class TSorte { Texte, Entier, Date };

TSorte SorteDe(const TColonneAffichee &c)
{
    const QVariant &v = c.nouvelle.isValid() ? c.nouvelle : c.affiche;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return TSorte::Entier;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return TSorte::Date;
    default:
        return TSorte::Texte;
    }
}

// The value as compared: NULL for an empty text or an invalid date, 0 for a
// NULL integer.
QVariant Compare(const QVariant &v, TSorte sorte)
{
    switch (sorte) {
    case TSorte::Entier:
        return QVariant(v.isNull() ? qlonglong(0) : v.toLongLong());
    case TSorte::Date: {
        const TDateTime d = VariantConv::ToDateTime(v);
        return d.IsZero() ? QVariant() : QVariant(d.ToIsoText());
    }
    case TSorte::Texte:
        break;
    }
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

QVariant CompareChamp(TField &f, TSorte sorte)
{
    if (f.IsNull())
        return sorte == TSorte::Entier ? QVariant(qlonglong(0)) : QVariant();
    switch (sorte) {
    case TSorte::Entier:
        return QVariant(f.AsLargeInt());
    case TSorte::Date:
        return QVariant(f.AsDateTime().ToIsoText());
    case TSorte::Texte:
        break;
    }
    const QString s = f.AsString();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Binds as the writers store: an empty text, an invalid date, a NULL
// integer are NULL.
void Lie(TParam &p, const QVariant &v, TSorte sorte)
{
    switch (sorte) {
    case TSorte::Entier:
        if (v.isNull())
            p.Clear();
        else
            p.SetAsInteger(v.toLongLong());
        return;
    case TSorte::Date: {
        const TDateTime d = VariantConv::ToDateTime(v);
        if (d.IsZero())
            p.Clear();
        else
            p.SetAsDateTime(d);
        return;
    }
    case TSorte::Texte:
        break;
    }
    const QString s = v.isNull() ? QString() : v.toString();
    if (s.isEmpty())
        p.Clear();
    else
        p.SetAsString(s);
}

void LieCle(TQuery &q, const QList<std::pair<QString, QVariant>> &cle)
{
    for (int i = 0; i < cle.size(); ++i)
        q.ParamByName(QStringLiteral("k%1").arg(i)).SetValue(cle[i].second);
}

QString WhereCle(const QList<std::pair<QString, QVariant>> &cle)
{
    QStringList conds;
    for (int i = 0; i < cle.size(); ++i)
        conds << QStringLiteral("%1 = :k%2").arg(cle[i].first).arg(i);
    return conds.join(QStringLiteral(" AND "));
}

int EcritUneFois(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                 const QList<TColonneAffichee> &colonnes, const QList<std::pair<QString, QVariant>> &avecEcriture)
{
    const SqlDialect &dialecte = DataModule1->DBItm->Dialect();
    QStringList sets, conds{WhereCle(cle)};
    for (int i = 0; i < colonnes.size(); ++i) {
        const QString &col = colonnes[i].colonne;
        sets << QStringLiteral("%1 = :v%2").arg(col).arg(i);
        const QString param = QStringLiteral(":a%1").arg(i);
        switch (SorteDe(colonnes[i])) {
        case TSorte::Entier:
            conds << QStringLiteral("COALESCE(%1, 0) = %2").arg(col, param);
            break;
        case TSorte::Date:
            conds << dialecte.NullSafeEquals(col, param);
            break;
        case TSorte::Texte:
            // An empty text stored by another path reads as the NULL shown.
            conds << dialecte.NullSafeEquals(QStringLiteral("NULLIF(%1, '')").arg(col), param);
            break;
        }
    }
    for (int i = 0; i < avecEcriture.size(); ++i)
        sets << QStringLiteral("%1 = :e%2").arg(avecEcriture[i].first).arg(i);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table, sets.join(QStringLiteral(", ")), conds.join(QStringLiteral(" AND "))));
    for (int i = 0; i < colonnes.size(); ++i) {
        const TSorte sorte = SorteDe(colonnes[i]);
        Lie(q.ParamByName(QStringLiteral("v%1").arg(i)), colonnes[i].nouvelle, sorte);
        TParam &a = q.ParamByName(QStringLiteral("a%1").arg(i));
        if (sorte == TSorte::Entier)
            a.SetAsInteger(Compare(colonnes[i].affiche, sorte).toLongLong());
        else
            Lie(a, colonnes[i].affiche, sorte);
    }
    for (int i = 0; i < avecEcriture.size(); ++i)
        q.ParamByName(QStringLiteral("e%1").arg(i)).SetValue(avecEcriture[i].second);
    LieCle(q, cle);
    q.ExecSQL();
    return q.RowsAffected();
}

} // namespace

TMajConditionnee MajConditionnee(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                                 const QList<TColonneAffichee> &colonnes,
                                 const QList<std::pair<QString, QVariant>> &avecEcriture)
{
    QList<TColonneAffichee> aEcrire;
    for (const TColonneAffichee &c : colonnes) {
        const TSorte sorte = SorteDe(c);
        if (Compare(c.affiche, sorte) != Compare(c.nouvelle, sorte))
            aEcrire << c;
    }
    if (aEcrire.isEmpty())
        return TMajConditionnee::RienAEcrire;
    // A value the other workstation also set needs no write: the statement
    // runs again without it. Each round drops at least one column.
    while (!aEcrire.isEmpty()) {
        if (EcritUneFois(table, cle, aEcrire, avecEcriture) > 0)
            return TMajConditionnee::Ecrite;
        QStringList cols;
        for (const TColonneAffichee &c : aEcrire)
            cols << c.colonne;
        TQueryInternal lu;
        lu.SetRequestLive(false);
        lu.SQL().Add(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), table, WhereCle(cle)));
        LieCle(lu, cle);
        lu.Open();
        if (lu.IsEmpty())
            return TMajConditionnee::LigneAbsente;
        QStringList conflits;
        QList<TColonneAffichee> reste;
        for (int i = 0; i < aEcrire.size(); ++i) {
            const TColonneAffichee &c = aEcrire[i];
            const TSorte sorte = SorteDe(c);
            const QVariant actuelle = CompareChamp(lu.Fields(i), sorte);
            if (actuelle == Compare(c.nouvelle, sorte))
                continue;
            if (actuelle != Compare(c.affiche, sorte))
                conflits << (c.libelle.isEmpty() ? c.colonne : c.libelle);
            reste << c;
        }
        if (!conflits.isEmpty())
            throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage(conflits));
        // Every column matched as read yet the row was refused: it changed
        // between the two statements, or the row compares otherwise.
        if (reste.size() == aEcrire.size())
            throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage());
        aEcrire = reste;
    }
    return TMajConditionnee::Ecrite;
}
