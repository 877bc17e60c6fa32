/*
 * Works out from one date which school years a run sends, optionally preceded by the block of
 * archive years.
 */
#include "statistics/AnneesStatistiques.h"

#include "core/base/Clock.h"

const char *const kQuestionArchivesStatistiques = "Voulez-vous envoyer les archives depuis 2015 ?";

QList<int> AnneesStatistiquesDues(TDateTime aujourdhui)
{
    const QDate jour = aujourdhui.ToDate();
    const int y = jour.year();
    QList<int> annees;
    // 1 March 2025 gives 2024, 1 August gives 2024 and 2025, 16 September gives 2025. The two
    // ranges overlap, so the list is never empty.
    if (jour < QDate(y, 9, 16))
        annees << y - 1;
    if (jour > QDate(y, 7, 10))
        annees << y;
    return annees;
}

bool PeriodeArchivesStatistiques(TDateTime aujourdhui)
{
    const QDate jour = aujourdhui.ToDate();
    return jour >= QDate(2026, 1, 24) && jour <= QDate(2026, 1, 27);
}

QList<int> AnneesArchivesStatistiques()
{
    QList<int> annees;
    for (int a = 2015; a <= 2024; ++a)
        annees << a;
    return annees;
}

QList<int> AnneesEnvoiStatistiques(bool debugVisible, const std::function<bool()> &question,
                                   TDateTime aujourdhui)
{
    const TDateTime jour = aujourdhui.IsZero() ? Clock::Today() : aujourdhui;
    QList<int> annees;
    bool archives = PeriodeArchivesStatistiques(jour) || debugVisible;
    // With Debug visible the answer decides even inside the window, and a missing callback counts
    // as No.
    if (debugVisible)
        archives = question ? question() : false;
    if (archives)
        annees << AnneesArchivesStatistiques();
    annees << AnneesStatistiquesDues(jour);
    return annees;
}
