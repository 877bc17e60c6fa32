#pragma once

#include "core/base/TDateTime.h"

#include <QStringList>

class TDatabase;

// The midday marks of the pupils (ABSENCES_MIDI, one a pupil and day), as the
// scanners, tablets and kiosks bring them back. A row is a pupil seen at
// midday; TYPE_ABSENCE is always 1.
class TAbsencesMidi
{
public:
    // db null: the main database.
    explicit TAbsencesMidi(TDatabase *db = nullptr);

    // Records the pupil's mark of that day (its time is dropped). A mark
    // already there raises EDatabaseError of kind DbErrorKind::KeyViolation,
    // which the callers take for "already recorded"; other database errors
    // raise too.
    void AjouteAbsence(int eleveId, TDateTime jour, int typeAbsence = 1);
    // Clears the list, then the ELEVE_ID of each mark of that day, as text.
    void ListElevesDuJour(QStringList &liste, TDateTime jour);
    bool ExisteAbsence(int eleveId, TDateTime jour);

    // The school-wide lunch rows: the pupils of a day (the list cleared
    // first), and a pupil's row of a day, true when recorded or already
    // there, false on any other database error.
    void GetAbsencesMidi(QStringList &liste, TDateTime jour) { ListElevesDuJour(liste, jour); }
    bool AjouteAbsenceMidi(int eleveId, TDateTime jour);

private:
    TDatabase *m_db;
};
