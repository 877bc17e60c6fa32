/*
 * Keeps the PRESENCES_REPAS rows of one period in memory, grouped by pupil, so that counting a
 * pupil's days costs no query each time. Adding or deleting a presence goes straight to the table
 * and marks the memory as out of date; the next count or month list rereads the whole period once.
 * The list of one day's pupils does not use that memory and queries the table itself.
 */
#include "meals/Class_RepasServices.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/NumberRoutines.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

// Days are compared as [day, next day): a device that wrote a time with its
// day still finds it.

TPresencesRepas::TPresencesRepas(TDatabase *db, TDateTime premierJour, TDateTime dernierJour)
    : m_db(db ? db : DataModule1->DBItm), m_premier(DateOnly(premierJour)), m_dernier(DateOnly(dernierJour)),
      m_range(std::make_unique<TQuery>(m_db))
{
    m_range->SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_MIDI FROM PRESENCES_REPAS "
                                      "WHERE DATE_MIDI >= :dtDateDebut AND DATE_MIDI < :dtApresFin"));
    // The bounds are set once, so every reopening in RelitSiPerime covers the same period. A
    // presence added outside it is stored but never enters the counts of this object.
    m_range->ParamByName(QStringLiteral("dtDateDebut")).SetAsDateTime(m_premier);
    m_range->ParamByName(QStringLiteral("dtApresFin")).SetAsDateTime(m_dernier + 1.0);
}

TPresencesRepas::~TPresencesRepas() = default;

void TPresencesRepas::RelitSiPerime()
{
    if (!m_stale)
        return;
    // Closing first makes Open run the query again.
    m_range->Close();
    m_range->Open();
    m_jours.clear();
    for (; !m_range->Eof(); m_range->Next())
        m_jours[m_range->Fields(0).AsInteger()].append(m_range->Fields(1).AsDateTime());
    m_range->Close();
    // Cleared last: if the query raises, the flag stays set and the next count tries again.
    m_stale = false;
}

// Does not refresh anything, so callers run RelitSiPerime first. The reference points into the map
// and must not be kept across a reread.
const QList<TDateTime> &TPresencesRepas::JoursEleve(int eleveId) const
{
    static const QList<TDateTime> aucun;
    const auto it = m_jours.constFind(eleveId);
    return it == m_jours.constEnd() ? aucun : *it;
}

void TPresencesRepas::ListElevesDuJour(QStringList &liste, TDateTime jour)
{
    liste.clear();
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM PRESENCES_REPAS WHERE DATE_MIDI >= :dtJour "
                               "AND DATE_MIDI < :dtLendemain"));
    q.ParamByName(QStringLiteral("dtJour")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("dtLendemain")).SetAsDateTime(DateOnly(jour) + 1.0);
    for (q.Open(); !q.Eof(); q.Next())
        liste.append(QString::number(q.Fields(0).AsInteger()));
}

void TPresencesRepas::AjoutePresence(int eleveId, TDateTime jour, int typeRepas)
{
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    m_stale = true;
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) "
                               "VALUES (:ELEVE_ID, :DATE_MIDI, :TYPE_REPAS)"));
    q.ParamByName(QStringLiteral("ELEVE_ID")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("DATE_MIDI")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("TYPE_REPAS")).SetAsInteger(typeRepas);
    q.ExecSQL();
}

bool TPresencesRepas::SupprimePresence(int eleveId, TDateTime jour)
{
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    // Stale first: even a failed delete may have changed what a reread shows.
    m_stale = true;
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("DELETE FROM PRESENCES_REPAS WHERE ELEVE_ID = :ELEVE_ID "
                               "AND DATE_MIDI >= :DATE_MIDI AND DATE_MIDI < :dtLendemain"));
    q.ParamByName(QStringLiteral("ELEVE_ID")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("DATE_MIDI")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("dtLendemain")).SetAsDateTime(DateOnly(jour) + 1.0);
    q.ExecSQL();
    // False means that no row of that pupil and day existed.
    return q.RowsAffected() > 0;
}

int TPresencesRepas::CountPresencesMois(int eleveId, int mois)
{
    RelitSiPerime();
    int n = 0;
    for (const TDateTime &jour : JoursEleve(eleveId))
        if (jour.Month() == mois)
            ++n;
    return n;
}

// Both days are included, but only within the period given to the constructor: days asked for
// beyond it count as none.
int TPresencesRepas::CountPresencesEntre(int eleveId, TDateTime premier, TDateTime dernier)
{
    RelitSiPerime();
    const TDateTime debut = DateOnly(premier);
    const TDateTime apres = DateOnly(dernier) + 1.0;
    int n = 0;
    for (const TDateTime &jour : JoursEleve(eleveId))
        if (jour >= debut && jour < apres)
            ++n;
    return n;
}

void TPresencesRepas::ListDatesMois(int eleveId, int mois, QStringList &liste)
{
    liste.clear();
    RelitSiPerime();
    for (const TDateTime &jour : JoursEleve(eleveId))
        if (jour.Month() == mois)
            liste.append(FloatToStr(jour.Value()));
    // The sort compares texts. As long as the day numbers have the same count of digits before the
    // decimal separator, this is also the order of the days.
    liste.sort();
}
