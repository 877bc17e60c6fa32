#pragma once

struct TStartupContext;

// The -CUOLD start: one connection attempt without a box (the kiosk may be
// alone in its restaurant), offline from its files when it fails for any
// reason; the splash carries the steps of an online start; then the
// card-scan kiosk until it closes. A start that cannot go on (no files, the
// year unreadable) ends with kCodeConnexionImpossible after its box.
int LanceAncienneBorne(TStartupContext &context);

class TFrmScanEleve;
// Its start without the event loop: the connection, then the kiosk's
// start-up on the splash. False when the kiosk must close (its box shown).
bool DemarreAncienneBorne(TStartupContext &context, TFrmScanEleve &borne);

// Registers LanceAncienneBorne as the routine of the -CUOLD mode.
void InstallAncienneBorne();
