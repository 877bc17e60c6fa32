#pragma once

// Which school years the network statistics send on a given day.

#include "core/base/TDateTime.h"

#include <QList>

#include <functional>

// The years due on `aujourdhui` (first calendar years, oldest first): Y-1
// before 16 September of Y, Y after 10 July of Y; both in between.
QList<int> AnneesStatistiquesDues(TDateTime aujourdhui);
// 24 to 27 January 2026 inclusive: the window in which the archives go too.
bool PeriodeArchivesStatistiques(TDateTime aujourdhui);
// 2015 to 2024.
QList<int> AnneesArchivesStatistiques();
// Every year of one run, archives first: the archives within their window or
// when the Debug menu is visible; then, with Debug visible, `question`
// ("Voulez-vous envoyer les archives depuis 2015 ?") decides, No skipping
// them. `aujourdhui` defaults to the program's clock.
QList<int> AnneesEnvoiStatistiques(bool debugVisible, const std::function<bool()> &question,
                                   TDateTime aujourdhui = TDateTime());
extern const char *const kQuestionArchivesStatistiques;
