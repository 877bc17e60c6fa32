#pragma once

// The meals' tables: the catalogue (REPAS_TYPE), the meals of pupils and
// staff (REPAS_ELEVE, and ARCHIVES_REPAS_ELEVE for closed years), the meal
// payments (REPAS_PAIEMENT), the services (REPAS_SERVICE), the midday
// presences (PRESENCES_REPAS), the deleted-meal log (REPAS_ELEVE_SUPPRIMER)
// and the product groups (GROUPE_PRODUIT, GROUPE_REPAS), with their
// counters and the global order and ticket counters.
void RegisterMealsSchema();

// The technical log's row (TYPE_LOG, TYPE_ACTION) naming the sandwich numbers
// an older database gave twice on one day: written once per list, at the
// start that finds them; the unique index of the numbers waits until they
// are resolved.
constexpr int kLogRangeesEnDoubleType = 1;
constexpr int kLogRangeesEnDoubleAction = 6;
