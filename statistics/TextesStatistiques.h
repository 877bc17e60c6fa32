/*
 * Membership tests over short literal lists, for choosing a case by code: one looks for a fragment
 * inside a text, the overloads of the other for exact equality, of a text or of an integer.
 */
#pragma once

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <initializer_list>

// The code lists of the statistics files, written as the layouts give them.
inline bool StatContient(const QString &texte, std::initializer_list<const char *> parties)
{
    // Case counts, and an empty list gives false.
    return std::any_of(parties.begin(), parties.end(),
                       [&texte](const char *p) { return texte.contains(QLatin1String(p)); });
}

inline bool StatParmi(const QString &texte, std::initializer_list<const char *> valeurs)
{
    return std::any_of(valeurs.begin(), valeurs.end(), [&texte](const char *v) { return texte == QLatin1String(v); });
}

inline bool StatParmi(int valeur, std::initializer_list<int> valeurs)
{
    return std::find(valeurs.begin(), valeurs.end(), valeur) != valeurs.end();
}
