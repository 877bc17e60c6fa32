#pragma once

#include <QString>

class QCollator;

// Texts ordered as on a French (Belgium) workstation, whatever the machine's
// locale: accents and case weigh less than letters.
int CompareTextLocale(const QString &a, const QString &b, Qt::CaseSensitivity cs);

// The same collation, for callers that sort many texts by sort keys. One
// collator per thread: collators are not thread-safe.
const QCollator &FrenchCollator(Qt::CaseSensitivity cs);
