#pragma once

#include <QString>

class TDatabase;

// Registers the tables of the data-access layer (counters, parameters, users).
void RegisterCoreSchema();

// Creates a counter row at its start value unless it exists; for the seeds of
// every subsystem's tables.
void EnsureCounterRow(TDatabase &db, const QString &name, int start = 0);
// The counter raised to the highest identifier of the table, never lowered,
// after rows were written with identifiers of their own (a missing counter
// row starts at `debut`).
void RemonteCompteurTable(TDatabase &db, const QString &compteur, const QString &table, const QString &cle,
                          int debut = 0);
void EnsureGlobalCounterRow(TDatabase &db, const QString &name, int start = 0);
