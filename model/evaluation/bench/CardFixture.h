#pragma once

#include "core/base/Exception.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

// Pieces of the card benches' fixtures, written with bound statements in the
// caller's transaction.

inline void CardFixtureExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// `count` subjects "Cours 0", "Cours 1"... numbered from `first`.
inline void InsertCardSubjects(QSqlDatabase &conn, int first, int count)
{
    QSqlQuery q(conn);
    q.prepare(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, "
                             "TYPE_SOUSMATIERE) VALUES (?, ?, '0', '0')"));
    for (int m = 0; m < count; ++m) {
        q.bindValue(0, first + m);
        q.bindValue(1, QStringLiteral("Cours %1").arg(m));
        CardFixtureExec(q);
    }
}

// The class and grid codes of the year's pupils, in code order.
inline QList<QPair<QString, QString>> YearGrids(QSqlDatabase &conn, int year)
{
    QList<QPair<QString, QString>> grids;
    QSqlQuery g(conn);
    g.prepare(QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = ? "
                             "ORDER BY CLASSE_CODE, GRILLE_CODE"));
    g.bindValue(0, year);
    CardFixtureExec(g);
    while (g.next())
        grids.append({g.value(0).toString(), g.value(1).toString()});
    return grids;
}

// The key of a class and grid in the fixtures' maps.
inline QString GridKey(const QString &classe, const QString &grille)
{
    return classe + QChar(0x1f) + grille;
}

// Each pupil of the year once, with the grid key of his current study row
// (the class changer's open row before his closed one).
template <class Visit>
void ForEachYearPupil(QSqlDatabase &conn, int year, Visit &&visit)
{
    QSqlQuery pupils(conn);
    pupils.prepare(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = ? "
                                  "ORDER BY ELEVE_ID, CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END"));
    pupils.bindValue(0, year);
    CardFixtureExec(pupils);
    QSet<int> seen;
    while (pupils.next()) {
        const int pupil = pupils.value(0).toInt();
        if (seen.contains(pupil))
            continue;
        seen.insert(pupil);
        visit(pupil, GridKey(pupils.value(1).toString(), pupils.value(2).toString()));
    }
}
