#pragma once

// The legacy fee tables (LISTE_FRAIS, LISTE_FRAIS_ATTRIBUTION,
// FRAIS_ELEVE_OLD) and the monthly payments (PAIEMENTS), with their counters.
void RegisterFeesSchema();

// The technical log's row (TYPE_LOG, TYPE_ACTION) naming the months an older
// database holds twice for one pupil: written once per list, at the start
// that finds them; the unique index waits until they are resolved.
constexpr int kLogPaiementsEnDoubleType = 1;
constexpr int kLogPaiementsEnDoubleAction = 4;

// The same for the bank credits an older database stored twice: the unique
// identity of EXTRAITS waits until they are resolved.
constexpr int kLogExtraitsEnDoubleType = 1;
constexpr int kLogExtraitsEnDoubleAction = 5;
