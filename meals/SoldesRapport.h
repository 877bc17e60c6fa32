#pragma once

// Makes TEcole::AjouteSoldesEleves the list reports' balance hook (codes 133
// and 134, SetRemplisseurSoldesRapport).
void InstallSoldesRapport();
