#pragma once

// The study history's lines, grouped by school year, with the labels and
// colours of the results.

#include "model/student/Class_Eleve.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>

class QPainter;
class QPalette;
class QRect;

// The columns of the history grid.
enum TColonneHistorique {
    kColAnneeScolaire = 0,
    kColAnneeEtude,
    kColOption,
    kColClasse,
    kColGrille,
    kColDateEntree,
    kColDateSortie,
    kColResultat,
    kColHistorique,       // hidden: "1" on a line entered by hand
    kColDateModification, // hidden: DATE_MAJ with its time
    kNbColonnesHistorique
};

// The captions of the grid's columns, in order.
const std::array<QString, kNbColonnesHistorique> &TitresColonnesHistorique();

// One line of the grid: its study row, its texts, and the lines under it.
struct TLigneHistorique
{
    tEtudeEleve Etude;
    std::array<QString, kNbColonnesHistorique> Textes;
    bool Integree = false; // DATE_INTEGRATION set: written in blue
    QList<TLigneHistorique> Enfants;
};

// The rows as loaded (entry dates descending) grouped by school year: one
// top line per year, the year's last loaded row, carrying the year text;
// the year's other rows under it, from the second-last back to the first.
// Years come in the order of their first row.
QList<TLigneHistorique> GroupeHistorique(const QList<tEtudeEleve> &rows);

// The texts of a row's columns; the year text only on a top line.
std::array<QString, kNbColonnesHistorique> TextesLigneHistorique(const tEtudeEleve &etude, bool ligneHaute);

// "2024-2025".
QString TexteAnneeScolaire(int annee);
// Level + teaching type ("3e G"), or DASPA / Forme 3 / C3D by class code.
QString TexteAnneeEtude(const tEtudeEleve &etude);
QString TexteDateEntree(const tEtudeEleve &etude);
QString TexteDateSortie(const tEtudeEleve &etude, bool ligneHaute);

// The label of a TYPE_RESULTAT (1 to 30), empty for any other code.
QString LibelleResultat(int typeResultat);
// The colour of a result's label as the grid shows it (exact text, trimmed;
// the lowest code carrying it decides); false for a text no code carries.
bool CouleurResultat(const QString &texte, QColor &couleur);

// Paints a result cell: a known label bold in its colour, any other text
// plain in the window's colours, centred. An empty text leaves the cell as
// the caller painted it.
void DessineResultat(QPainter &canvas, const QRect &rectangle, const QString &texte, const QPalette &palette);

// The year typed in the box of a year spent elsewhere: exactly four digits.
// Empty message and `annee` set when valid, else the message to show.
QString VerifieAnneeHistorique(const QString &texte, int &annee);

// Why a line cannot be deleted (empty when it can): a line entered by hand
// or with an exit date, of the current year or later.
QString RefusSuppressionHistorique(bool historique, bool avecDateSortie, int anneeLigne, int anneeCourante);
// Why a line cannot be modified (empty when it can).
QString RefusModificationHistorique(int anneeLigne, int anneeCourante);
