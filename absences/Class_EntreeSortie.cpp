/*
 * Keeps one day's entries, exits and lunch-time movements in ENTREE_SORTIE and lists the pupils
 * concerned. Writes go straight to the table after a rights check: an entry is only ever inserted,
 * while the other times update the day's row or create it. ListSorties and ListMidi also fill maps
 * in memory, and the getters answer from those maps alone, so the matching list must run first.
 * PrechargeEntrees leaves marks in m_sansLigne that spare AddEntree its look-up inside a
 * transaction; AddEntree uses them up, and Ecrit drops them when it writes to the register's day.
 */
#include "absences/Class_EntreeSortie.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <cmath>

namespace {

// The time of day alone, as the time columns keep it.
TDateTime HeureSeule(TDateTime t)
{
    // Drops the whole days and keeps the fraction: 45000.75 becomes 0.75, which is 18:00.
    return TDateTime(t.Value() - std::floor(t.Value()));
}

// The day's rows: [its midnight, the next one).
void LieJourEntreeSortie(TQuery &q, TDateTime jour)
{
    // A range rather than an equality, so a row whose DATE_JOUR carries a time is found too. The
    // caller's day may carry one as well.
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(DateOnly(jour) + 1);
}

// Asked for by the methods that write; the lists and PrechargeEntrees do not check it.
const TDroitEcriture kDroitEntreeSortie{.Module = ModuleDroit::Absences};

} // namespace

// The day is cut to midnight once, since AddEntree stores it as it is and Ecrit compares it with
// other days cut the same way.
TEntreeSortie::TEntreeSortie(int periodes, TDateTime jour) : m_periodes(periodes), m_jour(DateOnly(jour)) {}

bool TEntreeSortie::AddEntree(int eleveId, TDateTime heure)
{
    ExigeDroit(kDroitEntreeSortie);
    TDatabase &db = *DataModule1->DBItm;
    // Removing the mark also tells whether it was there. It serves once: a second entry for the
    // same pupil in a transaction does its own look-up.
    const bool sansLigne = m_sansLigne.remove(eleveId);
    // In a caller's transaction a refused insert would end it on
    // PostgreSQL: look first there, unless the pupil was read without row.
    if (db.InTransaction() && !sansLigne) {
        TQueryInternal c;
        c.SetRequestLive(false);
        c.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE ELEVE_ID = :iEleve "
                                   "AND DATE_JOUR >= :dJour AND DATE_JOUR < :dLendemain"));
        c.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        LieJourEntreeSortie(c, m_jour);
        c.Open();
        if (c.Fields(0).AsInteger() > 0)
            return false;
    }
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, HEURE_ENTREE) "
                               "VALUES (:iEleve, :dJour, :dHeure)"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(m_jour);
    q.ParamByName(QStringLiteral("dHeure")).SetAsDateTime(HeureSeule(heure));
    // Outside a transaction the insert is itself the test: the table's key refuses a second row
    // for the day, and that refusal becomes false.
    try {
        q.ExecSQL();
    } catch (const EDatabaseError &e) {
        // The day's row is there: the pupil entered already. Written
        // elsewhere since it was read, inside a transaction: the caller's.
        if (e.Kind() == DbErrorKind::KeyViolation && !(sansLigne && db.InTransaction()))
            return false;
        throw;
    }
    return true;
}

// Brings the marks up to date both ways, adding pupils without a row and clearing those who have
// one by now. Pupils not in the list keep the mark they had.
void TEntreeSortie::PrechargeEntrees(const QList<int> &eleveIds)
{
    if (eleveIds.isEmpty())
        return;
    // One text whatever the count.
    constexpr int kParGroupe = 50;
    static const TListeEntiersSql liste(QStringLiteral("e"), kParGroupe);
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ENTREE_SORTIE WHERE ELEVE_ID IN (") + liste.Places() +
                QStringLiteral(") AND DATE_JOUR >= :dJour AND DATE_JOUR < :dLendemain"));
    for (qsizetype debut = 0; debut < eleveIds.size(); debut += kParGroupe) {
        // The last group may be short: 120 pupils are read as 50, 50 and 20, all with the same
        // statement.
        const qsizetype fin = std::min<qsizetype>(debut + kParGroupe, eleveIds.size());
        liste.Lie(q, fin - debut, [&](int i) { return eleveIds.at(debut + i); });
        LieJourEntreeSortie(q, m_jour);
        QSet<int> avecLigne;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            avecLigne.insert(q.Fields(0).AsInteger());
        // Closed before the next group binds its own pupils to the same query.
        q.Close();
        // Goes through the pupils asked for, not the rows read, because a pupil without a row
        // shows only by being missing from the result.
        for (qsizetype i = debut; i < fin; ++i) {
            if (avecLigne.contains(eleveIds.at(i)))
                m_sansLigne.remove(eleveIds.at(i));
            else
                m_sansLigne.insert(eleveIds.at(i));
        }
    }
}

// Updates the day's row, inserts one if there was none, and updates again if the insert finds that
// a row has appeared. colonne is pasted into the SQL text, so it must stay a fixed column name as
// the three setters pass it; the time itself is bound as a parameter.
void TEntreeSortie::Ecrit(int eleveId, TDateTime jour, const QString &colonne, TDateTime valeur)
{
    ExigeDroit(kDroitEntreeSortie);
    // The day's row may be made here.
    if (DateOnly(jour) == m_jour)
        m_sansLigne.remove(eleveId);
    // Makes its own query at each call, as it may run twice: before the insert and after a key
    // violation.
    auto metAJour = [&]() -> int {
        TQueryInternal u;
        u.SQL().Add(QStringLiteral("UPDATE ENTREE_SORTIE SET ") + colonne +
                    QStringLiteral(" = :dValeur WHERE ELEVE_ID = :iEleve AND DATE_JOUR >= :dJour "
                                   "AND DATE_JOUR < :dLendemain"));
        u.ParamByName(QStringLiteral("dValeur")).SetAsDateTime(valeur);
        u.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        LieJourEntreeSortie(u, jour);
        u.ExecSQL();
        return u.RowsAffected();
    };
    if (metAJour() > 0)
        return;
    TQueryInternal i;
    // Only the pupil, the day and this one column are given; other times come later through the
    // UPDATE.
    i.SQL().Add(QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, ") + colonne +
                QStringLiteral(") VALUES (:iEleve, :dJour, :dValeur)"));
    i.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    i.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    i.ParamByName(QStringLiteral("dValeur")).SetAsDateTime(valeur);
    try {
        i.ExecSQL();
    } catch (const EDatabaseError &e) {
        // Another workstation made the day's row meanwhile: the last writer
        // wins, as for any later time. Inside a caller's transaction the
        // failed insert ended it on PostgreSQL: the caller hears of it.
        if (e.Kind() != DbErrorKind::KeyViolation || DataModule1->DBItm->InTransaction())
            throw;
        metAJour();
    }
}

void TEntreeSortie::SetHeureSortie(int eleveId, TDateTime jour, TDateTime heure)
{
    // HEURE_SORTIE holds day and time together: day 45000 with an exit at 18:00 is stored as
    // 45000.75. The day comes from jour, whatever date heure carries.
    Ecrit(eleveId, jour, QStringLiteral("HEURE_SORTIE"), DateOnly(jour) + HeureSeule(heure).Value());
}

void TEntreeSortie::SetMidiSortie(int eleveId, TDateTime jour, TDateTime heure)
{
    // Unlike HEURE_SORTIE, the lunch columns take the fraction alone: noon is stored as 0.5.
    Ecrit(eleveId, jour, QStringLiteral("MIDI_SORTIE"), HeureSeule(heure));
}

void TEntreeSortie::SetMidiEntree(int eleveId, TDateTime jour, TDateTime heure)
{
    Ecrit(eleveId, jour, QStringLiteral("MIDI_ENTREE"), HeureSeule(heure));
}

// Works on the register's own day, as it takes none. The condition on HEURE_SORTIE leaves a row
// without exit untouched, and no row is ever created here.
void TEntreeSortie::SetDateMail(int eleveId, TDateTime dateMail)
{
    ExigeDroit(kDroitEntreeSortie);
    TQueryInternal u;
    u.SQL().Add(
        QStringLiteral("UPDATE ENTREE_SORTIE SET DATE_MAIL = :dMail WHERE ELEVE_ID = :iEleve "
                       "AND DATE_JOUR >= :dJour AND DATE_JOUR < :dLendemain AND HEURE_SORTIE IS NOT NULL"));
    u.ParamByName(QStringLiteral("dMail")).SetAsDateTime(dateMail);
    u.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    LieJourEntreeSortie(u, m_jour);
    u.ExecSQL();
    // The copy in memory follows only when a row was really changed, so GetDateMail gives the new
    // date without another ListSorties.
    if (const auto it = m_sorties.find(eleveId); it != m_sorties.end() && u.RowsAffected() > 0)
        it->second.second = dateMail;
}

// Rows made by an exit or a lunch movement alone have no entry time and are left out. No map is
// filled here.
void TEntreeSortie::ListEntrees(QStringList &liste)
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID, HEURE_ENTREE FROM ENTREE_SORTIE WHERE HEURE_ENTREE IS NOT NULL "
                       "AND DATE_JOUR >= :dJour AND DATE_JOUR < :dLendemain ORDER BY ELEVE_ID"));
    LieJourEntreeSortie(q, m_jour);
    for (q.Open(); !q.Eof(); q.Next())
        liste << QString::number(q.Fields(0).AsInteger());
}

void TEntreeSortie::ListSorties(QStringList &liste)
{
    liste.clear();
    // Emptied with the list, so the getters never mix two readings. SetHeureSortie does not touch
    // this map: a new exit shows after the next call.
    m_sorties.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, HEURE_SORTIE, DATE_MAIL FROM ENTREE_SORTIE WHERE HEURE_SORTIE IS NOT "
        "NULL AND DATE_JOUR >= :dJour AND DATE_JOUR < :dLendemain ORDER BY ELEVE_ID"));
    LieJourEntreeSortie(q, m_jour);
    for (q.Open(); !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        liste << QString::number(id);
        m_sorties[id] = {q.Fields(1).AsDateTime(), q.Fields(2).AsDateTime()};
    }
}

// One of the two lunch times is enough to be listed, so a pupil who went out and has not come back
// appears too.
void TEntreeSortie::ListMidi(QStringList &liste)
{
    liste.clear();
    m_midi.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID, MIDI_ENTREE, MIDI_SORTIE FROM ENTREE_SORTIE WHERE (MIDI_ENTREE IS "
                       "NOT NULL OR MIDI_SORTIE IS NOT NULL) AND DATE_JOUR >= :dJour "
                       "AND DATE_JOUR < :dLendemain ORDER BY ELEVE_ID"));
    LieJourEntreeSortie(q, m_jour);
    for (q.Open(); !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        liste << QString::number(id);
        // Return first, then exit, in the order of the SELECT; GetMidi unpacks the pair the same
        // way.
        m_midi[id] = {q.Fields(1).AsDateTime(), q.Fields(2).AsDateTime()};
    }
}

// Counts each pupil's distinct absent periods and keeps those who reach the day's number. With 6
// periods, rows for 1 to 6 qualify, while 1 to 5 with period 3 entered twice still count as 5 and
// do not.
void TEntreeSortie::ListAbsentsJour(QStringList &liste)
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    // The day's periods only, each once: a stray row beyond the last period
    // does not make a pupil absent all day. A closed year's day is in the
    // archive, which never holds a row the live table still has.
    auto absents = [](const char *table) {
        return QStringLiteral("SELECT ELEVE_ID, HEURE FROM %1 WHERE DATE_ABS >= :dJour AND DATE_ABS < "
                              ":dLendemain AND TYPE_ABSENCE = 1 AND HEURE >= 1 AND HEURE <= :iPeriodes")
            .arg(QLatin1String(table));
    };
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID FROM (") + absents("ABSENCES") + QStringLiteral(" UNION ALL ") +
        absents("ARCHIVES_ABSENCES") +
        QStringLiteral(") J GROUP BY ELEVE_ID HAVING COUNT(DISTINCT HEURE) = :iPeriodes ORDER BY ELEVE_ID"));
    LieJourEntreeSortie(q, m_jour);
    // One binding serves both the upper limit on HEURE and the number required by HAVING, which
    // must agree. With 0 periods no row passes and the list stays empty.
    q.ParamByName(QStringLiteral("iPeriodes")).SetAsInteger(m_periodes);
    for (q.Open(); !q.Eof(); q.Next())
        liste << QString::number(q.Fields(0).AsInteger());
}

// Reads the map only, without a query: before the first ListSorties every pupil gets the zero
// date.
TDateTime TEntreeSortie::GetHeureSortie(int eleveId) const
{
    const auto it = m_sorties.find(eleveId);
    return it == m_sorties.end() ? TDateTime() : it->second.first;
}

TDateTime TEntreeSortie::GetDateMail(int eleveId) const
{
    const auto it = m_sorties.find(eleveId);
    return it == m_sorties.end() ? TDateTime() : it->second.second;
}

bool TEntreeSortie::GetMidi(int eleveId, TDateTime &midiEntree, TDateTime &midiSortie) const
{
    const auto it = m_midi.find(eleveId);
    if (it == m_midi.end()) {
        // Both times are reset, so a caller reusing its variables from pupil to pupil does not
        // keep the previous one's.
        midiEntree = midiSortie = TDateTime();
        return false;
    }
    midiEntree = it->second.first;
    midiSortie = it->second.second;
    return true;
}
