/*
 * Provides the base fixture for the catalogue tests: a database holding the school and evaluation
 * tables plus two small tables from other subsystems, with short helpers to run SQL and read a
 * single value. The tables are registered before the data module is created, and a fixture that
 * needs more of them has to register them before this constructor runs. The helpers work on the
 * current data module, so they can be used from a derived constructor onwards.
 */
#pragma once

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <memory>

// The tables of other subsystems that the catalogues read, reduced to the
// columns these tests need.
inline void RegisterSchoolTestTables()
{
    RegisterSchoolSchema();
    RegisterEvaluationSchema();
    SchemaModule m;
    m.name = QStringLiteral("school-tests");
    m.tables.push_back({QStringLiteral("JURY_CLASSE"),
                        {Int(QStringLiteral("JURYCLASSEID"), true), Int(QStringLiteral("PROFESSEUR_ID"))},
                        {QStringLiteral("JURYCLASSEID")},
                        {}});
    m.tables.push_back({QStringLiteral("ETUDES"),
                        {Int(QStringLiteral("ELEVE_ID")), Text(QStringLiteral("CLASSE_CODE"), 10),
                         Text(QStringLiteral("GRILLE_CODE"), 18), Int(QStringLiteral("ANNEE_SCOLAIRE")),
                         DateTime(QStringLiteral("DATE_SORTIE"))},
                        {},
                        {}});
    Schema::Register(std::move(m));
}

// A fresh database with the school tables and a data module on it.
class SchoolDb : public ::testing::Test
{
protected:
    SchoolDb()
    {
        RegisterSchoolTestTables();
        env = std::make_unique<TestDataModule>();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    static QVariant Value(const QString &sql) { return FirstValue(sql); }

    // A NULL or missing value also becomes 0, as QVariant::toInt gives 0 for what it cannot
    // convert.
    static int Count(const QString &sql) { return Value(sql).toInt(); }

    static int CounterValue(const QString &name)
    {
        return Count(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = '") + name +
                     QStringLiteral("'"));
    }

    // Outlives the lists declared in a test body, so they are destroyed while the data module
    // still exists.
    std::unique_ptr<TestDataModule> env;
};
