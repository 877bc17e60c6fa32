#pragma once

#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TClasse;

// One pupil of the old year going into a class of the new year.
struct TMouvementPassage
{
    TEleve *Eleve = nullptr;   // the pupil of the old year
    TClasse *Classe = nullptr; // the target class of the new year
};

// Writes, in one transaction, each pupil's study row of the new year (class
// codes, grid, sub-class and site of the target class; no titular; languages
// and course from the old study; inscription on the new year's first day;
// ANCIENNE_ECOLE = nomEcole), and then, when fermerAncienne, closes the old
// row on the old year's last day. Raises on any failure, leaving the
// database and the loaded pupils as before. Returns the ELEVE_ID of the last
// pupil written, 0 when none.
int TransferePassage(TEcole &ancienne, TEcole &nouvelle, const QList<TMouvementPassage> &mouvements,
                     bool fermerAncienne, const QString &nomEcole);

// The old and new years of a passage from the year displayed by the main
// window; a year later than the active one counts as the active one.
void AnneesPassage(int anneeAffichee, int anneeActive, int &ancienne, int &nouvelle);
