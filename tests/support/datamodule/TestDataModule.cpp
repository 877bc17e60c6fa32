#include "tests/support/datamodule/TestDataModule.h"

#include "core/CoreSchema.h"
#include "core/Database.h"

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
