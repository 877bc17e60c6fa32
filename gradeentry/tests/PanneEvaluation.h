#pragma once

// A database fault on one kind of statement on one table, for the tests of
// saves that must land whole or not at all.

#include "core/Database.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QString>

// Every `quand` ("INSERT", "UPDATE", "DELETE") on `table` fails with
// "panne simulée" until RetirePanneEvaluation.
inline void InstallePanneEvaluation(const char *table, const char *quand)
{
    TDatabase *db = DataModule1->DBItm;
    const QString t = QString::fromLatin1(table);
    const QString q = QString::fromLatin1(quand);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_ajout_eval() RETURNS trigger LANGUAGE "
                                   "plpgsql AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ajout_eval BEFORE %1 ON %2 FOR EACH ROW EXECUTE "
                                   "FUNCTION panne_ajout_eval()")
                        .arg(q, t));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ajout_eval BEFORE %1 ON %2 BEGIN SELECT "
                                   "RAISE(ABORT, 'panne simulée'); END")
                        .arg(q, t));
    }
}

inline void RetirePanneEvaluation(const char *table)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_ajout_eval ON %1").arg(QString::fromLatin1(table)));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_ajout_eval"));
}
