/*
 * Updates a row only while its columns still hold the values the user was shown, and finds out why
 * when no row was touched. MajConditionnee keeps the changed columns, EcritUneFois puts the key
 * and the shown values into the WHERE of one UPDATE, and a read of the row then tells an absent
 * row, a conflict or a value already set elsewhere. MajConditionneeOuAjout adds the row by its key
 * when it is absent and runs the update again. SorteDe classes each column, and the SQL
 * conditions, the bound parameters and the comparisons in memory must follow the same rules for
 * each class.
 */
#include "core/MajConditionnee.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "platform/DbError.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

// A new kind needs its case in Compare, CompareChamp, Lie and the conditions of EcritUneFois,
// which must agree on what counts as equal.
enum class TSorte { Texte, Entier, Date, Drapeau };

bool DrapeauLeve(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // " 1 " is raised, "01" and NULL are not: the same rule as the CASE expression in
    // EcritUneFois.
    return !v.isNull() && v.toString().trimmed() == QLatin1String("1");
}

TSorte SorteDe(const TColonneAffichee &c)
{
    if (c.comparaison == TComparaison::Drapeau)
        return TSorte::Drapeau;
    // The new value's type decides, and the shown one's only when the new one has no type at all.
    // With 5 as a new integer and "5" shown, both are compared as integers. Types not listed
    // below, such as a double, are compared as text.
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
    case TSorte::Drapeau:
        return QVariant(qlonglong(DrapeauLeve(v) ? 1 : 0));
    case TSorte::Date: {
        const TDateTime d = VariantConv::ToDateTime(v);
        // Both sides become ISO text, so a date held as text and one held as a date can be equal.
        return d.IsZero() ? QVariant() : QVariant(d.ToIsoText());
    }
    case TSorte::Texte:
        break;
    }
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Brings a field read from the table to the form Compare gives a value, so that the two results
// can be tested with ==. A change of rule in one must be made in the other.
QVariant CompareChamp(TField &f, TSorte sorte)
{
    if (f.IsNull())
        return sorte == TSorte::Entier || sorte == TSorte::Drapeau ? QVariant(qlonglong(0)) : QVariant();
    switch (sorte) {
    case TSorte::Entier:
        return QVariant(f.AsLargeInt());
    case TSorte::Drapeau:
        return QVariant(qlonglong(f.AsString().trimmed() == QLatin1String("1") ? 1 : 0));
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
        // Compare takes NULL for 0, but a null integer is still stored as NULL: 5 replaced by NULL
        // writes NULL, while 0 replaced by NULL counts as no change.
        if (v.isNull())
            p.Clear();
        else
            p.SetAsInteger(v.toLongLong());
        return;
    case TSorte::Drapeau:
        p.SetAsString(DrapeauLeve(v) ? QStringLiteral("1") : QStringLiteral("0"));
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
    // Numbered as in WhereCle: both must receive the same list in the same order.
    for (int i = 0; i < cle.size(); ++i)
        q.ParamByName(QStringLiteral("k%1").arg(i)).SetValue(cle[i].second);
}

QString WhereCle(const QList<std::pair<QString, QVariant>> &cle)
{
    // The key needs at least one column, and no NULL among its values, since "= NULL" matches no
    // row in SQL.
    QStringList conds;
    for (int i = 0; i < cle.size(); ++i)
        conds << QStringLiteral("%1 = :k%2").arg(cle[i].first).arg(i);
    return conds.join(QStringLiteral(" AND "));
}

// `textesLus`: for a date column, its text as the row was read (not null),
// compared instead of the value shown.
int EcritUneFois(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                 const QList<TColonneAffichee> &colonnes, const QList<std::pair<QString, QVariant>> &avecEcriture,
                 const QStringList &textesLus)
{
    const SqlDialect &dialecte = DataModule1->DBItm->Dialect();
    // Parameters are numbered by position: v for new values, a for shown ones, e for those written
    // along, k for the key. One integer column NB under the key ID gives "UPDATE T SET NB = :v0
    // WHERE ID = :k0 AND COALESCE(NB, 0) = :a0".
    QStringList sets, conds{WhereCle(cle)};
    for (int i = 0; i < colonnes.size(); ++i) {
        const QString &col = colonnes[i].colonne;
        sets << QStringLiteral("%1 = :v%2").arg(col).arg(i);
        const QString param = QStringLiteral(":a%1").arg(i);
        switch (SorteDe(colonnes[i])) {
        case TSorte::Entier:
            conds << QStringLiteral("COALESCE(%1, 0) = %2").arg(col, param);
            break;
        case TSorte::Drapeau:
            conds << QStringLiteral("CASE WHEN TRIM(%1) = '1' THEN 1 ELSE 0 END = %2").arg(col, param);
            break;
        case TSorte::Date:
            // The list is empty in the first round; value() then yields a null string and the date
            // is compared as a date.
            if (!textesLus.value(i).isNull())
                conds << QStringLiteral("CAST(%1 AS TEXT) = %2").arg(col, param);
            else
                conds << dialecte.NullSafeEquals(col, param);
            break;
        case TSorte::Texte:
            // An empty text stored by another path reads as the NULL shown.
            conds << dialecte.NullSafeEquals(QStringLiteral("NULLIF(%1, '')").arg(col), param);
            break;
        }
    }
    // Set along with the others but absent from the WHERE, so a change made to them elsewhere
    // causes no conflict.
    for (int i = 0; i < avecEcriture.size(); ++i)
        sets << QStringLiteral("%1 = :e%2").arg(avecEcriture[i].first).arg(i);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table, sets.join(QStringLiteral(", ")), conds.join(QStringLiteral(" AND "))));
    for (int i = 0; i < colonnes.size(); ++i) {
        const TSorte sorte = SorteDe(colonnes[i]);
        Lie(q.ParamByName(QStringLiteral("v%1").arg(i)), colonnes[i].nouvelle, sorte);
        TParam &a = q.ParamByName(QStringLiteral("a%1").arg(i));
        // Must mirror the conditions above: a date compared as text needs a text parameter.
        // Integers and flags bind Compare's number instead of going through Lie, because a NULL
        // parameter would never equal the 0 that COALESCE yields.
        if (sorte == TSorte::Date && !textesLus.value(i).isNull())
            a.SetAsString(textesLus[i]);
        else if (sorte == TSorte::Entier || sorte == TSorte::Drapeau)
            a.SetAsInteger(Compare(colonnes[i].affiche, sorte).toLongLong());
        else
            Lie(a, colonnes[i].affiche, sorte);
    }
    for (int i = 0; i < avecEcriture.size(); ++i)
        q.ParamByName(QStringLiteral("e%1").arg(i)).SetValue(avecEcriture[i].second);
    LieCle(q, cle);
    q.ExecSQL();
    // 0 means that the key or one of the shown values did not match, without telling which.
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
        // NULL shown and an empty new text are no change; 3 shown and 4 entered are one. Columns
        // left out here are not checked either, so another workstation may have changed them.
        if (Compare(c.affiche, sorte) != Compare(c.nouvelle, sorte))
            aEcrire << c;
    }
    if (aEcrire.isEmpty())
        return TMajConditionnee::RienAEcrire;
    // A value the other workstation also set needs no write: the statement
    // runs again without it. Each round drops at least one column, but for
    // one round that compares dates by their text as stored.
    QStringList textesLus;
    bool parTextes = false;
    while (!aEcrire.isEmpty()) {
        if (EcritUneFois(table, cle, aEcrire, avecEcriture, textesLus) > 0)
            return TMajConditionnee::Ecrite;
        QStringList cols;
        for (const TColonneAffichee &c : aEcrire)
            cols << c.colonne;
        // Each column is read a second time as text. With two columns, fields 0 and 1 hold the
        // values and fields 2 and 3 their texts in the same order.
        for (const TColonneAffichee &c : aEcrire)
            cols << QStringLiteral("CAST(%1 AS TEXT)").arg(c.colonne);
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
        QStringList resteTextes;
        for (int i = 0; i < aEcrire.size(); ++i) {
            const TColonneAffichee &c = aEcrire[i];
            const TSorte sorte = SorteDe(c);
            const QVariant actuelle = CompareChamp(lu.Fields(i), sorte);
            // Tested before the conflict, or a value set alike elsewhere would be reported as one.
            // With 3 shown and 5 entered, a row now at 5 drops the column, at 3 keeps it for the
            // next round, and at 4 is a conflict.
            if (actuelle == Compare(c.nouvelle, sorte))
                continue;
            if (actuelle != Compare(c.affiche, sorte))
                conflits << (c.libelle.isEmpty() ? c.colonne : c.libelle);
            reste << c;
            // A date written by another path in another form ("2024-10-01"
            // for midnight) is the one shown all the same.
            TField &texte = lu.Fields(aEcrire.size() + i);
            resteTextes << (sorte == TSorte::Date && !actuelle.isNull() && !texte.IsNull() ? texte.AsString()
                                                                                            : QString());
        }
        // Raised after the loop so that the message names each conflicting column.
        if (!conflits.isEmpty())
            throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage(conflits));
        // Every column matched as read yet the row was refused: it changed
        // between the two statements, or the row compares otherwise.
        if (reste.size() == aEcrire.size()) {
            bool autreForme = false;
            for (const QString &t : resteTextes)
                autreForme = autreForme || !t.isNull();
            // Only a date can gain from another try, now compared with its stored text. The flag
            // allows this round once; without it, a row that keeps refusing would loop for ever.
            if (parTextes || !autreForme)
                throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage());
            parTextes = true;
        }
        // Replaced together, since textesLus is read by position in aEcrire.
        aEcrire = reste;
        textesLus = resteTextes;
    }
    // Reached when the row already holds each remaining new value: it is as wanted, though no
    // UPDATE of this call changed it.
    return TMajConditionnee::Ecrite;
}

TMajConditionnee MajConditionneeOuAjout(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                                        const QList<TColonneAffichee> &colonnes)
{
    // When shown and new values are equal this returns RienAEcrire without looking at the table,
    // so an unchanged form does not create a row.
    const TMajConditionnee faite = MajConditionnee(table, cle, colonnes);
    if (faite != TMajConditionnee::LigneAbsente)
        return faite;
    // A value was shown: the row went away meanwhile.
    QStringList disparus;
    for (const TColonneAffichee &c : colonnes) {
        const TSorte sorte = SorteDe(c);
        // An empty text, 0, a lowered flag or no date is what an absent row shows, and lets the
        // insertion go on; 12 shown means that there was a row, and stops it.
        if (Compare(c.affiche, sorte) != Compare(QVariant(), sorte))
            disparus << (c.libelle.isEmpty() ? c.colonne : c.libelle);
    }
    if (!disparus.isEmpty())
        throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage(disparus));
    // Only the key is inserted; the second update fills the columns. If another workstation adds
    // the same row first, the insertion does nothing and that update checks its values like those
    // of an existing row.
    QStringList noms, params;
    for (int i = 0; i < cle.size(); ++i) {
        noms << cle[i].first;
        params << QStringLiteral(":k%1").arg(i);
    }
    TQueryInternal ajout;
    // Both servers spell it alike; the key's constraint tells the rows apart.
    ajout.SQL().Add(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                        .arg(table, noms.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    LieCle(ajout, cle);
    ajout.ExecSQL();
    const TMajConditionnee apres = MajConditionnee(table, cle, colonnes);
    // The row was deleted again in between, or the insertion was skipped over a unique constraint
    // other than this key's.
    if (apres == TMajConditionnee::LigneAbsente)
        throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage());
    return apres;
}
