#pragma once

// The legacy fee tables (LISTE_FRAIS, LISTE_FRAIS_ATTRIBUTION,
// FRAIS_ELEVE_OLD) and the monthly payments (PAIEMENTS), with their counters.
void RegisterFeesSchema();
