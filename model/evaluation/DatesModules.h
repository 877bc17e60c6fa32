#pragma once

// The dates of module results as both module grids read and show them: the
// program's fixed French (Belgium) convention, "/" between the parts.

#include "core/base/TDateTime.h"

#include <QDate>
#include <QString>

// "5 mar 24"; empty for no date.
QString DateModuleTexte(TDateTime date);
// Day/month[/year] with the date separator "/"; without a year, that of
// `aujourdhui`. False for anything else.
bool LitDateModule(const QString &texte, QDate aujourdhui, QDate &date);
// A date of the school year [debut, fin]: one after the year's last day is
// taken twelve months earlier first. False, `date` untouched, when it is
// still outside.
bool PlaceDateModuleDansAnnee(QDate &date, QDate debut, QDate fin);
// The date-format warning, naming the year of `aujourdhui`.
QString MessageFormatDate(QDate aujourdhui);
QString MessageDateHorsAnnee();
