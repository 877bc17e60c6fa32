#pragma once

// Fills the hook through which the teachers' "Prise de présence" docks into
// the grade-entry workspace in use: the workspaces' window library comes
// after the absences' one, so only the program joins them.
void InstallDockageEspaceProfesseur();
