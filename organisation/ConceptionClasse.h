#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The rules of the next-year class design that need no window: which typed
// cells are accepted, and the counts of the printed forecast.

// Code and label of the philosophical options and of the modern languages,
// in the order they are offered. The empty code is accepted besides them.
using TCodesLibelles = QList<QPair<QString, QString>>;
const TCodesLibelles &ConceptionReligions();
const TCodesLibelles &ConceptionLangues();
// The label of a code of the table; empty for a blank or unknown code.
QString ConceptionLibelle(const TCodesLibelles &table, const QString &code);

// The columns of the design tree of the current year, in their order.
enum class TColonneConception {
    Libelle,
    GrilleActuelle,
    Annee,
    Grille,
    Religion,
    Langue1,
    Langue2,
    Langue3,
};
constexpr int kColonnesConception = 8;
QStringList TitresColonnesConception();

// Why a typed cell is refused, empty when accepted. A blank text is always
// accepted; otherwise it must be one of its column's list: the class codes
// for "Année", the grids of the chosen class code for "Grille", the codes
// of the tables above for the options. Label and current grid are never
// typed into.
QString ConceptionRefusCellule(TColonneConception colonne, const QString &texte, const QStringList &codesClasses,
                               const QStringList &grillesChoisies);

// One pupil of a printed group: sex and the options of the next-year row,
// and the grid's description (its code when blank).
struct TEleveConception
{
    QString Sexe;
    QString Religion;
    QString Langue1;
    QString Langue2;
    QString Langue3;
    QString Grille;
};

// The lines of "Liste de comptabilisation des élèves": label and value.
QList<QPair<QString, QString>> ConceptionComptage(const QList<TEleveConception> &eleves);
