#include "tests/support/datamodule/TestDataModule.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"

testsupport::CoreSchemaFirst::CoreSchemaFirst()
{
    RegisterCoreSchema();
}

TestDataModule::TestDataModule()
{
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    conn->SetProfile(m_db.Profile());
    m_module = std::make_unique<TDataModule1>(std::move(conn));
    DataModule1 = m_module.get();
    m_module->DBItm->Open();
}

TestDataModule::~TestDataModule()
{
    m_module.reset();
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
