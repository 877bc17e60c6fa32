#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <map>
#include <utility>

// The day register of entries into the school, exits and lunch-time
// movements (ENTREE_SORTIE, one row a pupil and day), and the day's pupils
// absent at every period. A window makes one for the day it shows.
class TEntreeSortie
{
public:
    // periodes: the day's periods (TOTPERIODE).
    TEntreeSortie(int periodes, TDateTime jour);

    TDateTime Jour() const { return m_jour; }

    // The pupil's entry time of the register's day. False, nothing written,
    // when the pupil already entered that day: the first entry stays, and
    // callers move their counters only on true. Other errors raise.
    bool AddEntree(int eleveId, TDateTime heure);
    // Reads in a few statements which of these pupils have no row of the
    // register's day yet: inside a caller's transaction their entry then goes
    // without its own look-up, and a row written meanwhile elsewhere raises
    // the key violation to the caller (its transaction is lost on the server).
    void PrechargeEntrees(const QList<int> &eleveIds);
    // An exit (the day with that time), a lunch-time exit or return (the
    // time alone) of that day; a later call overwrites the earlier time.
    void SetHeureSortie(int eleveId, TDateTime jour, TDateTime heure);
    void SetMidiSortie(int eleveId, TDateTime jour, TDateTime heure);
    void SetMidiEntree(int eleveId, TDateTime jour, TDateTime heure);
    // When the family was mailed about the pupil's exit of the register's
    // day; nothing for a pupil without exit.
    void SetDateMail(int eleveId, TDateTime dateMail);

    // Each clears the list, then adds the ELEVE_ID of every row, as text.
    void ListEntrees(QStringList &liste);
    void ListSorties(QStringList &liste);
    void ListMidi(QStringList &liste);
    // The pupils absent at every period of the day.
    void ListAbsentsJour(QStringList &liste);

    // On the rows of the last list of their kind: 0 (false) when the pupil
    // is not in it.
    TDateTime GetHeureSortie(int eleveId) const;
    TDateTime GetDateMail(int eleveId) const;
    bool GetMidi(int eleveId, TDateTime &midiEntree, TDateTime &midiSortie) const;

private:
    void Ecrit(int eleveId, TDateTime jour, const QString &colonne, TDateTime valeur);

    int m_periodes;
    TDateTime m_jour;
    std::map<int, std::pair<TDateTime, TDateTime>> m_sorties; // exit, mail
    std::map<int, std::pair<TDateTime, TDateTime>> m_midi;    // return, exit
    QSet<int> m_sansLigne; // without a row of m_jour when last read
};
