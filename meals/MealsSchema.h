#pragma once

// The meals' tables: the catalogue (REPAS_TYPE), the meals of pupils and
// staff (REPAS_ELEVE, and ARCHIVES_REPAS_ELEVE for closed years), the meal
// payments (REPAS_PAIEMENT), the services (REPAS_SERVICE), the midday
// presences (PRESENCES_REPAS), the deleted-meal log (REPAS_ELEVE_SUPPRIMER)
// and the product groups (GROUPE_PRODUIT, GROUPE_REPAS), with their
// counters and the global order and ticket counters.
void RegisterMealsSchema();
