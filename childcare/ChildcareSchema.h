#pragma once

// The childcare tables: the payments into a pupil's childcare account
// (GARDERIE_PAIEMENT), the presences with their cost (PRESENCES), the
// tariffs (TARIF_GARDERIE), the weekly activities (ACTIVITES,
// ACTIVITES_ELEVES) and the log of deleted presences (PRESENCES_SUPPRIMER),
// with their counters; the school outings (ACTIVITE, ACTIVITE_ELEVE).
void RegisterChildcareSchema();
