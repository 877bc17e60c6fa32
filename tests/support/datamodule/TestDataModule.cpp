#include "tests/support/datamodule/TestDataModule.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"

testsupport::CoreSchemaFirst::CoreSchemaFirst()
{
    RegisterCoreSchema();
}

// A session belongs to its database: a new one starts with nobody logged in,
// and a test's login never reaches the next test's database.
TestDataModule::TestDataModule()
{
    CurrentUser.SessionOuverte = false;
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    conn->SetProfile(m_db.Profile());
    m_module = std::make_unique<TDataModule1>(std::move(conn));
    DataModule1 = m_module.get();
    m_module->DBItm->Open();
}

TestDataModule::~TestDataModule()
{
    m_module.reset();
    CurrentUser.SessionOuverte = false;
}

QVariant FirstValue(const QString &sql)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    return q.IsEmpty() || q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
}

void ExecSql(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.ExecSQL();
}
