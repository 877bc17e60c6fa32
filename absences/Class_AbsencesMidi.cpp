/*
 * Stores and reads the midday marks of ABSENCES_MIDI through bound queries on one database, fixed
 * at construction. The insert writes the date without its time, while the reads search a whole
 * day, so both agree whatever time a caller passes in. AjouteAbsence checks the right, then lets a
 * duplicate raise; AjouteAbsenceMidi wraps it and turns that duplicate into a success.
 */
#include "absences/Class_AbsencesMidi.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

// A day is [its midnight, the next one): a mark written with a time by a
// device is still that day's.

TAbsencesMidi::TAbsencesMidi(TDatabase *db) : m_db(db ? db : DataModule1->DBItm) {}

void TAbsencesMidi::AjouteAbsence(int eleveId, TDateTime jour, int typeAbsence)
{
    ExigeDroit({.Module = ModuleDroit::Absences});
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES_MIDI (ELEVE_ID, DATE_MIDI, TYPE_ABSENCE) "
                               "VALUES (:iEleve, :dJour, :iType)"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeAbsence);
    q.ExecSQL();
}

void TAbsencesMidi::ListElevesDuJour(QStringList &liste, TDateTime jour)
{
    liste.clear();
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ABSENCES_MIDI WHERE DATE_MIDI >= :dJour "
                               "AND DATE_MIDI < :dLendemain"));
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    // Adding 1.0 to a TDateTime moves it one day on: for day 45000 the range takes 45000.5 and
    // leaves out 45001.0.
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(DateOnly(jour) + 1.0);
    for (q.Open(); !q.Eof(); q.Next())
        liste.append(QString::number(q.Fields(0).AsInteger()));
}

bool TAbsencesMidi::ExisteAbsence(int eleveId, TDateTime jour)
{
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI WHERE ELEVE_ID = :iEleve "
                               "AND DATE_MIDI >= :dJour AND DATE_MIDI < :dLendemain"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(DateOnly(jour) + 1.0);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// Outside a transaction the insert itself is the test, with no read before it: two devices
// recording the same pupil at once both get true, one by its insert and the other by the key
// violation.
bool TAbsencesMidi::AjouteAbsenceMidi(int eleveId, TDateTime jour)
{
    try {
        // In a caller's transaction a refused insert would end it on
        // PostgreSQL: look first there.
        if (m_db->InTransaction() && ExisteAbsence(eleveId, jour))
            return true;
        AjouteAbsence(eleveId, jour, 1);
        return true;
    } catch (const EDatabaseError &e) {
        return e.Kind() == DbErrorKind::KeyViolation;
    }
}
