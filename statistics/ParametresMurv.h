#pragma once

// What the custom results window computes: the school years, the subjects
// of the diagnostic assessment and the two class codes of the final cycle.
// One table of defaults; a caller (a test, another school) may pass its own.

#include <QList>
#include <QString>

struct TMatiereMurv
{
    int Id = 0;
    QString Libelle;
};

struct TParametresMurv
{
    // School years by their first calendar year, oldest first.
    QList<int> Annees;
    QList<TMatiereMurv> MatieresDiagnostic;
    QString ClasseTQ; // "6e année TQ"
    QString ClasseP;  // "7e année P"

    static TParametresMurv Defaut();
};

// "2021-2022" (the diagnostic grids) or "2021 - 2022" (the other pages).
QString LibelleAnneeMurv(int annee, bool serre = false);

// A share in percent with one decimal, the decimal comma and " %": "37,5 %".
QString TexteTauxMurv(double taux);
