#pragma once

#include <QString>

// The first `caracteres` characters of a text as the server counts them (a
// surrogate pair is one), never splitting a pair: what a column of that size
// keeps.
inline QString CoupeCaracteres(const QString &texte, int caracteres)
{
    qsizetype i = 0;
    for (int n = 0; n < caracteres && i < texte.size(); ++n)
        i +=
            texte.at(i).isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate() ? 2 : 1;
    return i < texte.size() ? texte.left(i) : texte;
}
