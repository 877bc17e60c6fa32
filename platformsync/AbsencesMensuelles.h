#pragma once

#include <QString>

class TEcole;
class TFrmSynchronisationAutomatique;

// The whole year's absences again, one month a file from August to June
// (the main window's resend). True only when the eleven months were taken;
// SYNCH_ABS then holds the server's time of the start, and is left as it
// was after a refusal (the next run starts again in August).
bool EnvoieAbsencesMensuelles(TFrmSynchronisationAutomatique &moteur, TEcole *ecole = nullptr);

// The month names of the resend, August first (index 0 to 11).
QString NomMoisAbsences(int index);
