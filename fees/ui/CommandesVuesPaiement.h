#pragma once

// The commands that dock the teacher's activity payments (teacher's tab),
// the library recap ("Prêt du livre"), the statistics board ("Direction")
// and the accounting recap ("Frais Scolaire").
void InstallVuesPaiementCommands();
