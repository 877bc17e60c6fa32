/*
 * Describes the synchronisation log's table, keyed by SYNCHRO_ID, and hands it to Schema::Register
 * together with the seed of its counter, once the core schema has been registered.
 */
#include "platformsync/PlatformSyncSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

void RegisterPlatformSyncSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = QStringLiteral("platformsync");
    m.version = 1;
    // One row per judgement of the engine; the viewer reads it by date.
    m.tables.push_back(
        {QStringLiteral("SYNCHRO_LOG"),
         {Int(QStringLiteral("SYNCHRO_ID"), true), DateTime(QStringLiteral("DATE_SYNCHRO"), true),
          Int(QStringLiteral("TYPE_MODULE"), true), Int(QStringLiteral("TYPE_STATUT"), true),
          Text(QStringLiteral("MESSAGE"), 250), Text(QStringLiteral("NOM_PC"), 250),
          Text(QStringLiteral("VERSION_QUIO"), 40), Text(QStringLiteral("NOM_USER"), 250)},
         {QStringLiteral("SYNCHRO_ID")},
         {{QStringLiteral("DATE_SYNCHRO")}}});
    // The lambda is only stored here; it touches no database until it is called with one.
    m.seed = [](TDatabase &db) { EnsureCounterRow(db, QStringLiteral("SYNCHRO_LOG")); };
    Schema::Register(std::move(m));
}
