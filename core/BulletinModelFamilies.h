#pragma once

// The families of report-card models (BULLETIN_MODELE.MODELEID) by which the
// windows change their layout and rules. The families are fixed sets of
// numbers; ranges are inclusive, and no family holds 0 or a negative number.

// Qualifying third degree by units of certification (CPU).
bool IsBulletinModelSetA(int modele);
// Qualifying pathway PEQ.
bool IsBulletinModelSetB(int modele);
// Specialised education, form 3.
bool IsBulletinModelSetC(int modele);
// Primary school, years 1 to 6.
bool IsBulletinModelSetD(int modele);
// Modular report cards.
bool IsModularModel(int modele);
// Qualifying third degree, fifth and sixth years, outside CPU.
bool IsQualifyingNonCpuModel(int modele);
// Models made for individual schools.
bool IsModel500Range(int modele);
// Form-3 models made for individual schools.
bool IsModel1000Range(int modele);
// Any model of the qualifying pathway or of form 3.
bool IsBulletinModelSetAny(int modele);
