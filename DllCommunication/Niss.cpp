/*
 * Splits the eleven digits into a nine-digit base and a two-digit check, then compares them modulo
 * 97.
 */
#include "DllCommunication/Niss.h"

namespace {
bool NissCheckMatches(qint64 base, int check)
{
    // Ranges from 1 to 97: a base divisible by 97 needs check 97, never 00.
    const int expected = 97 - int(base % 97);
    return expected == check;
}
} // namespace

bool NissModuloCorrect(const QString &niss)
{
    if (niss.size() != 11)
        return false;
    for (QChar c : niss)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qint64 base = niss.left(9).toLongLong();
    const int check = niss.mid(9, 2).toInt();
    const int year = niss.left(2).toInt();
    if (year <= 30 && NissCheckMatches(2000000000LL + base, check))
        return true;
    return NissCheckMatches(base, check);
}
