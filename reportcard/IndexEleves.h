#pragma once

#include <QHash>
#include <QList>
#include <QSet>

// What the report-card window asks of every pupil it shows, read for the
// whole school year in one go rather than one round trip a pupil: who has a
// photo, and the definitions of each pupil's cards of the year. A "no" is
// sure for what this workstation wrote (the lists are read again after any
// pupil write or card creation here); a "maybe" leaves the answer to the
// pupil's own read. Another workstation's change shows once Oublie() is
// called (a new school, cards said changed).
class TIndexEleves
{
public:
    // False when the pupil has no photo.
    bool PeutAvoirPhoto(int anneeScolaire, int eleveId);
    // False when the pupil has no card of the year under another definition
    // than `definition`.
    bool PeutAvoirAutreCarte(int anneeScolaire, int eleveId, int definition);
    void Oublie();

private:
    void AJour(int anneeScolaire);

    bool m_lu = false;
    int m_annee = 0;
    int m_generationEleves = 0;
    int m_generationCartes = 0;
    QSet<int> m_photos;
    QHash<int, QList<int>> m_definitions; // pupil -> definitions of his cards
};
