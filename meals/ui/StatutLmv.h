#pragma once

#include "meals/EchangeRepasLmv.h"

// The platform exchange's texts into the main window's status bar
// (message 6061).
TEchangeRepasLmv::TEnvoiStatut StatutLmvBarrePrincipale();
