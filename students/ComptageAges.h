#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <array>

class TEcole;

// The CEFA head count: present pupils by age bracket and sex, the age taken
// on 31 December of the school year's first calendar year.

// Rows of the count: the three brackets, then every other age.
enum TTrancheAge : int { kTranche15a17 = 0, kTranche18a20 = 1, kTranche21a25 = 2, kTrancheAutres = 3 };
constexpr int kNbTranchesAge = 4;

// What the count needs of one pupil.
struct TEleveComptage
{
    TDateTime Naissance;
    TDateTime Sortie; // 0 while the pupil is present
    QString Sexe;     // the information record's sex
};

struct TComptageAges
{
    // [bracket][0 boys, 1 girls]
    std::array<std::array<int, 2>, kNbTranchesAge> Nombres{};

    int Garcons(int tranche) const { return Nombres.at(tranche)[0]; }
    int Filles(int tranche) const { return Nombres.at(tranche)[1]; }
    int Total(int tranche) const { return Garcons(tranche) + Filles(tranche); }
    int TotalGarcons() const;
    int TotalFilles() const;
    int TotalGeneral() const { return TotalGarcons() + TotalFilles(); }
};

// 15 to 17, 18 to 20, 21 to 25 (both ends included), else "Autres".
TTrancheAge TrancheAge(int age);
// Whole years on 31 December of `annee`.
int AgeAu31Decembre(TDateTime naissance, int annee);
// Only the exact upper-case "M" is a boy; any other value a girl.
bool EstGarcon(const QString &sexe);
// Pupils who left on or before `finAnnee` (by calendar day) are not counted.
TComptageAges CompteParAge(const QList<TEleveComptage> &eleves, int annee, TDateTime finAnnee);
// Every pupil of every class of the year.
TComptageAges CompteParAge(const TEcole &ecole);

// The grid's row labels, rows 1 to 5.
QString LibelleTrancheAge(int ligne);
