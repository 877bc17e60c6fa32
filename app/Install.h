#pragma once

// The program is assembled here: each subsystem's schema module, mode
// routines, module commands, main-window handlers and shell hooks, installed
// in the order of building. Called once, before RunQuio.
void InstallQuio();

void InstallCore();
void InstallStudent();
void InstallSchoolYear();
void InstallShell();
void InstallStudentRecords();
void InstallOrganisation();
void InstallEvaluation();
void InstallReportCard();
void InstallGradeEntry();
void InstallPedagogy();
void InstallAbsences();
void InstallDiscipline();
void InstallDocuments();
void InstallOnlinePlatform();
void InstallInternships();
void InstallMeals();
void InstallKiosks();
void InstallFees();
void InstallChildcare();
void InstallLibrary();
void InstallStatistics();
