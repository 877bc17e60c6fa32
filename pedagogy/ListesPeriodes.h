#pragma once

#include "model/student/Class_Eleve.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <map>

// One section's list of a period as the pupil's reading gives it: plain
// texts or subject lines.
struct TListeSection
{
    QStringList Textes;
    QList<TLigneSuiviPeriode> Lignes;
};

// What a view of the three periods has read of its pupil: a section's list
// of a period is read the first time it is asked and kept until Vide(), so
// raising and lowering sections costs no query.
class TListesPeriodes
{
public:
    // The list of `section` for period 1 to 3, read by `lecture` the first
    // time. A reading that throws counts as a reading and is tried again
    // the next time.
    const TListeSection &Liste(int section, int periode, const std::function<TListeSection()> &lecture);
    // How many lists of the period were read since the last Vide().
    int Lectures(int periode) const { return m_periodes.at(periode - 1).Lectures; }
    void Vide();

private:
    struct TPeriodeLue
    {
        std::map<int, TListeSection> Listes;
        int Lectures = 0;
    };
    std::array<TPeriodeLue, 3> m_periodes;
};
