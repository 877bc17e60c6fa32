#pragma once

// The kiosk computers' table (REPAS_MACHINE) and its counter.
void RegisterKiosksSchema();
