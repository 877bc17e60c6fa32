#pragma once

class TFrmEtudiant;

// The orientation attestation of the pupil the student record window shows,
// printed by a hidden report-card window (the record windows cannot see the
// report card): only the preview appears.
void ImprimeAttestationOrientation(TFrmEtudiant &fenetre);

// Fills the record window's hook with it.
void InstallAttestationOrientation();
void RetireAttestationOrientation();
