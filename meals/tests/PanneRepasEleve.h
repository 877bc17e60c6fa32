/*
 * Makes changes to REPAS_ELEVE fail on demand, through a trigger that the constructor creates and
 * the destructor drops, so that a test can watch how code copes with a failing write.
 */
#pragma once

#include "core/Database.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

// A database that refuses every UPDATE or DELETE (`evenement`) of a meal row
// for as long as the object lives.
class PanneRepasEleve
{
public:
    // The event goes into the SQL as it stands, so it must be a keyword such as "UPDATE" or
    // "DELETE". PostgreSQL needs a function for the trigger to call; the other branch holds the
    // body in the trigger itself.
    explicit PanneRepasEleve(const char *evenement)
    {
        const QString quand = QLatin1String(evenement);
        if (Pg()) {
            Exec(QStringLiteral("CREATE OR REPLACE FUNCTION repas_panne() RETURNS trigger AS $$ BEGIN "
                                "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Exec(QStringLiteral("CREATE TRIGGER repas_panne BEFORE %1 ON REPAS_ELEVE FOR EACH ROW "
                                "EXECUTE FUNCTION repas_panne()")
                     .arg(quand));
        } else {
            Exec(QStringLiteral("CREATE TRIGGER repas_panne BEFORE %1 ON REPAS_ELEVE BEGIN "
                                "SELECT RAISE(ABORT, 'panne'); END")
                     .arg(quand));
        }
    }
    // On PostgreSQL the function stays behind, which is why it is created with OR REPLACE.
    ~PanneRepasEleve()
    {
        Exec(Pg() ? QStringLiteral("DROP TRIGGER repas_panne ON REPAS_ELEVE")
                  : QStringLiteral("DROP TRIGGER repas_panne"));
    }
    // A copy would drop the same trigger a second time.
    PanneRepasEleve(const PanneRepasEleve &) = delete;
    PanneRepasEleve &operator=(const PanneRepasEleve &) = delete;

private:
    static bool Pg() { return DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL; }
    // A failed statement is recorded as a test failure and not thrown, which suits the call from
    // the destructor.
    static void Exec(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
};
