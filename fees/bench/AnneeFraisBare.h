/*
 * Gives benchmarks a baseline to time the fee collections against. One query object runs five
 * SELECTs in turn, and the values read are added up in a single total. The payments come last, and
 * their rows can also be tallied per pupil so that a caller can compare them with its own
 * collections.
 */
#pragma once

// The bare read of a year's fee rows: what TAllFrais, TFraisItems,
// TFraisItemsEleves, TFraisEleves2 and TPaiementsEleves of the year select,
// one prepared statement of the driver per table in one transaction, each
// value taken out.

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "fees/Class_TypeFrais.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BareRead.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// Turns a failed execution into an exception, so a statement that fails cannot pass for one that
// found no rows.
inline void AnneeFraisBareRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct TAnneeFraisBare
{
    qint64 valeurs = 0;
    QHash<int, int> mouvements; // per pupil, when asked
};

// parEleve: also count each pupil's movements as they pass.
inline TAnneeFraisBare AnneeFraisBare(int annee, bool parEleve)
{
    TAnneeFraisBare r;
    TDatabase *db = DataModule1->DBItm;
    const QString deLAnnee =
        QStringLiteral("SELECT FRAIS_ID FROM FRAIS WHERE ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? "
                       "OR ANNEE_SCOLAIRE3 = ?");
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    // Rows are read once, front to back, so the driver need not keep them for moving backwards.
    q.setForwardOnly(true);
    // Fits only statements with exactly three placeholders, all taking the same year; the other
    // two statements bind their own values.
    auto lit = [&](const QString &sql) {
        q.prepare(sql);
        for (int i = 0; i < 3; ++i)
            q.bindValue(i, annee);
        AnneeFraisBareRun(q);
        r.valeurs += BareReadValues(q);
    };
    lit(QStringLiteral("SELECT * FROM FRAIS WHERE ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? OR "
                       "ANNEE_SCOLAIRE3 = ? ORDER BY FRAIS_ID"));
    q.prepare(QStringLiteral(
        "SELECT * FROM FRAIS_ITEM WHERE FRAIS_PARENT_ID IN (SELECT FRAIS_ID FROM FRAIS WHERE "
        "TYPE_FRAIS = ? AND (ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? OR ANNEE_SCOLAIRE3 = ?)) "
        "ORDER BY FRAIS_ITEM_ID"));
    // The fee type takes position 0 here, which shifts the three year columns to positions 1 to 3.
    q.bindValue(0, kFraisAdaptatif);
    for (int i = 1; i <= 3; ++i)
        q.bindValue(i, annee);
    AnneeFraisBareRun(q);
    r.valeurs += BareReadValues(q);
    lit(QStringLiteral("SELECT * FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID IN (SELECT FRAIS_ITEM_ID "
                       "FROM FRAIS_ITEM WHERE FRAIS_PARENT_ID IN (") +
        deLAnnee + QStringLiteral(")) ORDER BY FRAIS_ITEM_ELEVE_ID"));
    lit(QStringLiteral("SELECT * FROM FRAIS_ELEVE WHERE FRAIS_ID IN (") + deLAnnee +
        QStringLiteral(") ORDER BY FRAIS_ELEVE_ID"));
    q.prepare(
        QStringLiteral("SELECT * FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? OR "
                       "ANNEE_SCOLAIRE3 = ? OR ANNEE_SCOLAIRE2 = ? OR ANNEE_SCOLAIRE3 = ? ORDER BY "
                       "FRAIS_PAIEMENT_ID"));
    for (int i = 0; i < 3; ++i)
        q.bindValue(i, annee);
    // For 2024 the last two conditions look for 2025 in ANNEE_SCOLAIRE2 and 2026 in
    // ANNEE_SCOLAIRE3, so a payment can be selected without holding 2024 in any of its year
    // columns.
    q.bindValue(3, annee + 1);
    q.bindValue(4, annee + 2);
    AnneeFraisBareRun(q);
    if (!parEleve) {
        r.valeurs += BareReadValues(q);
    } else {
        // The column count and the position of ELEVE_ID are looked up once, before the loop, as
        // they are the same for every row.
        const int colonnes = q.record().count();
        const int eleve = q.record().indexOf(QStringLiteral("ELEVE_ID"));
        while (q.next()) {
            // A NULL adds nothing to the total. The pupil's tally is taken in this same pass
            // because a forward-only result cannot be walked again.
            for (int c = 0; c < colonnes; ++c)
                r.valeurs += q.value(c).isNull() ? 0 : 1;
            ++r.mouvements[q.value(eleve).toInt()];
        }
    }
    db->Commit();
    return r;
}
