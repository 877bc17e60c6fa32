/*
 * Serves each section's list from a per-period map, calling the reader when the map has no entry.
 */
#include "pedagogy/ListesPeriodes.h"

const TListeSection &TListesPeriodes::Liste(int section, int periode,
                                            const std::function<TListeSection()> &lecture)
{
    TPeriodeLue &p = m_periodes.at(periode - 1);
    if (const auto lue = p.Listes.find(section); lue != p.Listes.end())
        return lue->second;
    ++p.Lectures;
    // The reader runs before emplace, so a throw stores nothing.
    return p.Listes.emplace(section, lecture()).first->second;
}

void TListesPeriodes::Vide()
{
    m_periodes = {};
}
