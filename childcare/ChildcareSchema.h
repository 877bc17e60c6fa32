#pragma once

// The childcare tables the school year reads: the payments into a pupil's
// childcare account (GARDERIE_PAIEMENT) and the childcare presences with
// their cost (PRESENCES), with their counters.
void RegisterChildcareSchema();
