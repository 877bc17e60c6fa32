#pragma once

#include "tests/support/database/TestDatabase.h"

#include <QString>
#include <QVariant>
#include <memory>

class TDataModule1;

namespace testsupport {
// Registers the core tables before the test database is made from the modules.
struct CoreSchemaFirst
{
    CoreSchemaFirst();
};
} // namespace testsupport

// Installs a data module on a fresh test database as the program's DataModule1.
class TestDataModule : private testsupport::CoreSchemaFirst
{
public:
    TestDataModule();
    ~TestDataModule();
    TDataModule1 &Module() { return *m_module; }
    TestDatabase &Db() { return m_db; }

private:
    TestDatabase m_db;
    std::unique_ptr<TDataModule1> m_module;
};

// The first column of the first row of a select on the program's database; an
// invalid value for NULL or no row.
QVariant FirstValue(const QString &sql);
// Runs a statement that returns nothing on the program's database.
void ExecSql(const QString &sql);
