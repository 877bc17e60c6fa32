#pragma once

#include "platform/report/ReportTemplate.h"

#include <QString>

// The transfer order at the foot of a letter: a cut line, its title and one
// framed box a character, named after the letters' variables (DATE1..6,
// CB1..16, NOM1..26, 1ADRESSE1..26, 2ADRESSE1..26, COMMUNICATION1..34,
// BIC1..8, and EURO1..10 with the amount row).
TReportBand BandeOrdreVirement(const QString &titre, bool montant);
