#pragma once

#include "absences/DonneesCartesAbsences.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TEcole;
class TEleve;
class TEntreeSortie;

// The lists of the attendance scanning window's desk and recapitulation
// pages, and the data of its lunch-time letters and lists, without widgets.

// Whether a pupil is expected at lunch by his exit-permission kind: kind 0
// always, kind 1 never, kind 2 unless one of his permissions is of a kind
// without weekday (TYPE_SORTIE 1), any other kind always.
bool IsAttenduMidi(int typeSortieAuto, bool permissionSansJour);

// The pupils of the year who have not left and are expected at lunch on
// `date`, in class order, without those whose periods 5 and 6 of that day
// both carry a justification (any model). Each pupil's registers are released.
QList<TEleve *> ElevesAttendusMidi(TEcole &ecole, TDateTime date);

// Whether today's period 5 or 6 of the pupil carries the lunch-time model
// (18): he was seen at lunch. His registers are released.
bool EstPointeMidi(TEleve &eleve, TDateTime jour);

// The pupils with a lunch-time presence row of that day (ABSENCES_MIDI), in
// the order of the rows; identifiers the year does not know are skipped.
QList<TEleve *> ElevesPresentsMidi(TEcole &ecole, TDateTime date);

// "P" of the lunch recapitulation: a lunch-time presence row of `date` for
// each pupil (a row already there counts as recorded). The number recorded.
int MarquePresentsMidi(const QList<TEleve *> &eleves, TDateTime date);

// The entries of a day against the year's pupils who have not left: those
// not entered (in class order), those entered (in the entries' order) and
// the entered count, a pupil who left since counting for nothing. With
// `sansAbsentsJour` the pupils absent at every period of the day leave the
// not-entered list (the scanning page's expected pupils).
struct TRecapEntrees
{
    QList<TEleve *> Absents;
    QList<TEleve *> Presents;
    int Entres = 0;
};
TRecapEntrees RecapEntrees(TEcole &ecole, TEntreeSortie &registre, bool sansAbsentsJour);

// The lunch-time letters ("Lettre d'absence temps de midi"): for each pupil
// who has not left and whose exit-permission kind is 0, one node per day from
// `debut` to `fin` not after `aujourdhui`; from the print wizard (`assistant`)
// a day counts only when it is not already settled (TAbsences::IsMidiTraite).
struct TLettresMidi
{
    std::vector<TNoeudRapportAbsences> Lettres;
    QStringList Variables;
};
TLettresMidi LettresMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin, TDateTime aujourdhui,
                         bool assistant);

// The wizard's lunch list: the pupils who have not left, with kind 0 and at
// least one unsettled lunch day from `debut` to `fin` (not after today),
// each once, in their first order.
QList<TEleve *> ElevesListeMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin,
                                TDateTime aujourdhui);

// One class node ("Classe", "TotClasse") each time the class changes in the
// pupils' order, its pupils ("NomEleve" in upper case, "PrenomEleve") under it.
std::vector<TNoeudRapportAbsences> ListeParClasse(const QList<TEleve *> &eleves);

// "NomEcole", "AnneeScolaire" and, when given, "NomRapportSSTitre" and the
// list's title "NomRapport".
QStringList VariablesListe(TEcole &ecole, const QString &titre, const QString &sousTitre);
