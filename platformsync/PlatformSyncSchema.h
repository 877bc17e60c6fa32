#pragma once

// The synchronisation log's table (SYNCHRO_LOG) and its counter.
void RegisterPlatformSyncSchema();
