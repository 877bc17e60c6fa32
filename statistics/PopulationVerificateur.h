#pragma once

// What the population chart and the inspectors' attendance checker show,
// without their windows: the windows only draw these figures.

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TEcole;

namespace PopulationEcole {

QString TitreGraphique();
QString NomSerieReguliers();
QString NomSerieRadies();
// The bars' colours, as 0xRRGGBB.
inline constexpr unsigned kCouleurReguliers = 0x70AD47;
inline constexpr unsigned kCouleurRadies = 0xFF4A4A;

// The bottom axis and the bars for that many years; widths and offsets in
// percent of a bar's slot.
struct TMiseEnPage
{
    int MaxAxeBas = 10;
    int Largeur = 65;
    int DecalageReguliers = 35;
    int DecalageRadies = 50;
};
TMiseEnPage MiseEnPage(int nbAnnees);

// One school year's pair of bars: the secondary pupils still there and those
// who left.
struct TBarres
{
    int Annee = 0;
    QString Libelle; // the bottom axis's label
    int Reguliers = 0;
    int Radies = 0;
};

// The school years of the database's studies, oldest first.
QList<int> AnneesPresentes();

// Every year's bars, oldest first, each year read by a school year of its own
// (a past one before `anneeCourante`) under the sites of `courante`;
// `apresAnnee` runs after each year, for the chart to show it at once.
QList<TBarres> Barres(const TEcole &courante, int anneeCourante,
                      const std::function<void(const TBarres &)> &apresAnnee = {});

} // namespace PopulationEcole

namespace VerificateurPresences {

// Rows of a tab below its heading row, and the calendar days looked through.
inline constexpr int kJours = 15;
inline constexpr int kEtendue = 29;

QString LibelleAnnee(const TEcole &ecole);
QString TitreDebut();
QString TitreFin();
// The heading row, one text per column.
QStringList EnTetes();

struct TLigneJour
{
    TDateTime Jour;
    int Attendus = 0;
    int Medical = 0;
    int Justifies = 0;
    int NonJustifies = 0;
    // The row's cells, the date as "dd/mm/yyyy".
    QStringList Cellules() const;
};

// Rows 1 to 15; a row without a school day stays empty.
using TOnglet = std::array<std::optional<TLigneJour>, kJours>;

// Weekdays from `depart`, forwards (`sens` 1) or backwards (-1), up to
// `etendue` days away, at most kJours of them, in the order met.
QList<TDateTime> JoursOuvrables(TDateTime depart, int sens, int etendue = kEtendue);

// The figures of those days: the earliest at the top from row 1, or with
// `depuisLeBas` the first day met in row 15 and the ones before it above.
TOnglet Remplit(TEcole &ecole, const QList<TDateTime> &jours, bool depuisLeBas);

// The first fifteen school days of the year and its last fifteen.
TOnglet OngletDebut(TEcole &ecole);
TOnglet OngletFin(TEcole &ecole);

} // namespace VerificateurPresences
