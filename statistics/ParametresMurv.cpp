/*
 * Supplies the default settings of the custom results window and the texts of its school years and
 * percentages.
 */
#include "statistics/ParametresMurv.h"

#include "core/base/NumberRoutines.h"

TParametresMurv TParametresMurv::Defaut()
{
    TParametresMurv p;
    p.Annees = {2021, 2022, 2023};
    p.MatieresDiagnostic = {{1, QStringLiteral("Français")},
                            {2, QStringLiteral("Mathématiques")},
                            {257, QStringLiteral("Sciences")},
                            {5, QStringLiteral("Langues")}};
    p.ClasseTQ = QStringLiteral("1 D3 6 TQ");
    p.ClasseP = QStringLiteral("1 D3 7B P");
    return p;
}

QString LibelleAnneeMurv(int annee, bool serre)
{
    return QStringLiteral("%1%2%3")
        .arg(annee)
        .arg(serre ? QStringLiteral("-") : QStringLiteral(" - "))
        .arg(annee + 1);
}

QString TexteTauxMurv(double taux)
{
    // Working in whole tenths, 37.46 becomes 375 and splits into 37 and 5. The sign is kept apart
    // because -4 / 10 is 0, which would print -0.4 without its minus.
    const qint64 dixiemes = RoundHalfUp(taux * 10.0);
    const qint64 absolu = dixiemes < 0 ? -dixiemes : dixiemes;
    return (dixiemes < 0 ? QStringLiteral("-") : QString()) + QString::number(absolu / 10) +
           QChar(kDecimalSeparator) + QString::number(absolu % 10) + QStringLiteral(" %");
}
