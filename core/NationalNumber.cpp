/*
 * Judges a typed number in stages, stopping at the first failure with its message: separators are
 * stripped, the length is fixed, a known birth date is compared, month and day are bounded, and
 * the modulo comes last. A part that is not all digits reads as -1, which the range tests refuse.
 */
#include "core/NationalNumber.h"

namespace {

bool NissAllDigits(QStringView text)
{
    // Only ASCII 0 to 9 count, so digits of other scripts are refused.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// The number of a text of digits, or -1.
int NissNumberAt(const QString &text, int pos, int length)
{
    const QStringView part = QStringView(text).mid(pos, length);
    return NissAllDigits(part) ? part.toInt() : -1;
}

} // namespace

bool NissModuloMatches(const QString &digits, bool bornFrom2000)
{
    if (digits.size() != 11 || !NissAllDigits(digits))
        return false;
    qint64 base = QStringView(digits).left(9).toLongLong();
    if (bornFrom2000)
        base += 2000000000LL;
    // A remainder of 0 gives 97, so "00" never matches. For 000000001 the plain form expects 96;
    // the prefixed one, 2000000001, leaves 69 and expects 28.
    return 97 - base % 97 == QStringView(digits).mid(9, 2).toInt();
}

bool NissModuloMatches(const QString &digits)
{
    const int year = NissNumberAt(digits, 0, 2);
    // A year such as 25 may mean 1925 or 2025, so a failed prefixed try still falls through to the
    // plain form.
    if (year >= 0 && year <= 30 && NissModuloMatches(digits, true))
        return true;
    return NissModuloMatches(digits, false);
}

bool CheckNationalNumber(const QString &number, QString &message, TDateTime birthDate)
{
    QString n = number;
    n.remove(QLatin1Char(' ')).remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    if (n.isEmpty()) {
        message = QStringLiteral("Numero manquant");
        return false;
    }
    if (n.size() != 11) {
        message = QStringLiteral("Numero incorrect (longueur incorrecte)");
        return false;
    }
    const bool birthKnown = birthDate.Value() > 0 && birthDate.InRange();
    const QDate birth = birthKnown ? birthDate.ToDate() : QDate();
    if (birthKnown) {
        const auto two = [](int v) { return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0')); };
        if (n.mid(0, 2) != two(birth.year())) {
            message = QStringLiteral("Incohérence par rapport à l'année de naissance");
            return false;
        }
        if (n.mid(2, 2) != two(birth.month())) {
            message = QStringLiteral("Incohérence par rapport au mois de naissance");
            return false;
        }
        if (n.mid(4, 2) != two(birth.day())) {
            message = QStringLiteral("Incohérence par rapport au jour de naissance");
            return false;
        }
    }
    const int month = NissNumberAt(n, 2, 2);
    // With no birth date to compare, month 00 passes and 13 does not.
    if (month < 0 || month >= 13) {
        message = QStringLiteral("Numéro incorrect (3e et/ou 4e chiffre)");
        return false;
    }
    const int day = NissNumberAt(n, 4, 2);
    if (day < 0 || day >= 32) {
        message = QStringLiteral("Numéro incorrect (5e et/ou 6e chiffre)");
        return false;
    }
    // A birth in 1905 and one in 2005 both show "05"; the known year settles which form is tried.
    const bool ok = birthKnown ? NissModuloMatches(n, birth.year() >= 2000) : NissModuloMatches(n);
    if (!ok)
        message = QStringLiteral("Numéro incorrect (modulo erroné)");
    return ok;
}
