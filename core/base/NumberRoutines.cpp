#include "core/base/NumberRoutines.h"

#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"

#include <QRandomGenerator>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const char16_t *const kUnitWords[] = {
    u"",     u"un",  u"deux", u"trois", u"quatre", u"cinq",     u"six",    u"sept",  u"huit",
    u"neuf", u"dix", u"onze", u"douze", u"treize", u"quatorze", u"quinze", u"seize",
};
const char16_t *const kTenWords[] = {
    u"",          u"",         u"vingt",    u"trente",       u"quarante",
    u"cinquante", u"soixante", u"septante", u"quatre-vingt", u"nonante",
};
// Up to the trillion (10^18), so that every 64-bit count has its words.
const char16_t *const kScaleWords[] = {u"",        u"mille",    u"million", u"milliard",
                                       u"billion", u"billiard", u"trillion"};

QString Word(const char16_t *word)
{
    return QString::fromUtf16(word);
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qint64 PowerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString NumberInWordsWide(qint64 n)
{
    if (n == 0)
        return QStringLiteral(" zéro");
    // Unsigned, so that the most negative value has a magnitude too.
    quint64 value = n < 0 ? 0 - quint64(n) : quint64(n);
    QString result;
    int group = 0;
    while (value != 0) {
        int units = int(value % 10);
        value /= 10;
        int tens = int(value % 10);
        value /= 10;
        if (tens == 1) {
            tens = 0;
            units += 10;
        }
        QString part;
        if (tens >= 2) {
            part = u' ' + Word(kTenWords[tens]);
            if (tens < 8 && units == 1)
                part += QStringLiteral(" et");
        }
        if (units > 16) {
            part += QStringLiteral(" dix");
            units -= 10;
        }
        if (units > 0)
            part += u' ' + Word(kUnitWords[units]);
        if (result.isEmpty() && tens == 8 && units == 0)
            result = QStringLiteral("s");
        result = part + result;

        int hundreds = int(value % 10);
        value /= 10;
        if (hundreds > 0) {
            part = TextIf(hundreds > 1, u' ' + Word(kUnitWords[hundreds])) + QStringLiteral(" cent");
            if (result.isEmpty() && hundreds > 1)
                result = QStringLiteral("s");
            result = part + result;
        }

        if (value > 0) {
            ++group;
            quint64 g = value % 1000;
            if (g > 1 && group > 1)
                result = u's' + result;
            if (g > 0)
                result = u' ' + Word(kScaleWords[group]) + result;
            if (g == 1 && group == 1)
                value -= 1; // "mille", never "un mille"
        }
    }
    return n < 0 ? QStringLiteral("moins") + result : result;
}

// Ties away from zero, also for a decimal half that the binary value misses
// by a few units in its last place (1.005 × 100 is 100.49999999999999).
// The allowance grows with the value: past 2^43 it would take x.49 for a
// half, past 2^49 a whole number; there only exact halves are ties.
double RoundHalfAway(double q)
{
    double t = std::trunc(q);
    if (std::fabs(q) < 0x1p43 && std::fabs(std::fabs(q - t) - 0.5) <= 4 * DBL_EPSILON * std::fabs(q))
        return t + (q < 0 ? -1.0 : 1.0);
    return std::round(q);
}

// Ten-thousandths written with thousands separators and that many decimals (0 to 4).
QString FormatScaled(qint64 raw, int decimals)
{
    const quint64 divisor = quint64(PowerOfTen(4 - decimals));
    // Unsigned, so that the most negative count has a magnitude too.
    const quint64 a = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    quint64 q = a / divisor;
    if ((a % divisor) * 2 >= divisor)
        ++q;
    const quint64 unit = quint64(PowerOfTen(decimals));
    QString whole = QString::number(q / unit);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QChar(kThousandSeparator));
    QString out = raw < 0 && q > 0 ? QString(u'-' + whole) : whole;
    if (decimals > 0)
        out += QChar(kDecimalSeparator) + QString::number(q % unit).rightJustified(decimals, u'0');
    return out;
}

int Ordered(bool ascending, int comparison)
{
    return ascending ? comparison : -comparison;
}

template <typename T> int Compare3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QChar PickFrom(const QString &chars)
{
    return chars[QRandomGenerator::system()->bounded(int(chars.size()))];
}
} // namespace

bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return false;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        n = n * 10 + (text[i].unicode() - u'0');
        if (n > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        return false;
    value = int(n);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("« %1 » n'est pas un nombre entier.").arg(text));
    return value;
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QString t = TrimBlanks(text);
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype start = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        return i - start;
    };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < t.size() && t[i] == kDecimalSeparator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    bool ok = false;
    // QString::toDouble reads the C locale's point whatever the machine's locale;
    // it reports the overflow of "1e400" and the underflow of "1e-400".
    double v = QString(t).replace(QChar(kDecimalSeparator), u'.').toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString NumberInWords(int n)
{
    return NumberInWordsWide(n);
}

QString AmountInWords(Currency amount)
{
    QString text;
    const qint64 euros = amount.Raw() / 10000;
    if (euros > 0)
        text = NumberInWordsWide(euros) + QStringLiteral(" euro") + TextIf(euros > 1, QStringLiteral("s"));
    const int cents = int((amount.Raw() % 10000) / 100);
    if (cents > 0)
        text += NumberInWords(cents) + QStringLiteral(" cent") + TextIf(cents > 1, QStringLiteral("s"));
    if (text.isEmpty())
        text = QStringLiteral(" zéro euro");
    if (text.size() > 1 && text[1] == u'u')
        text[0] = u'\''; // l'un euro: "un" elides the space before it
    return text;
}

QString FormatAmount(Currency amount)
{
    const bool wholeEuros = amount.Raw() >= 0 && amount.Raw() % 10000 == 0;
    return FormatScaled(amount.Raw(), wholeEuros ? 0 : 2) + QStringLiteral("  €");
}

QString FormatAmount2Dec(Currency amount)
{
    return FormatScaled(amount.Raw(), 2) + QStringLiteral("  €");
}

QString FormatMonnaie(Currency amount)
{
    return FormatScaled(amount.Raw(), 2) + QStringLiteral(" €");
}

qint64 RoundHalfUp(double x)
{
    const double r = RoundHalfAway(x);
    // 2^63 is exact in a double; the comparisons also refuse NaN.
    constexpr double limit = 9223372036854775808.0;
    if (!(r >= -limit && r < limit))
        throw EConvertError(QStringLiteral("Impossible d'arrondir %1 à un nombre entier : %2.")
                                .arg(FloatToStr(x), std::isnan(x)
                                                        ? QStringLiteral("ce n'est pas un nombre")
                                                        : QStringLiteral("la valeur est trop grande")));
    return qint64(r);
}

double RoundToDigits(int digits, double x)
{
    if (digits == 0)
        digits = -2;
    if (!std::isfinite(x))
        return x;
    const int n = digits < 0 ? (digits < -400 ? 400 : -digits) : (digits > 400 ? 400 : digits);
    // Beyond 10^308 the power is no double: no double has digits that far
    // right, and every one rounds to 0 that far left.
    if (n > 308)
        return digits < 0 ? x : 0.0;
    // Scaling by an exact power of ten keeps decimal halves as close to .5 as they can be;
    // the powers up to 10^18 are exact integers, the larger ones as near as a double gets.
    const double power = n <= 18 ? double(PowerOfTen(n)) : std::pow(10.0, n);
    if (digits < 0) {
        const double scaled = x * power;
        // So large that it has no digit at that place.
        if (!std::isfinite(scaled))
            return x;
        return RoundHalfAway(scaled) / power;
    }
    return RoundHalfAway(x / power) * power;
}

double TruncToFloat(double x)
{
    return std::trunc(x);
}

float StrToSingleDefault(const QString &text, float defaultValue)
{
    double v = 0;
    // A double beyond the float's range has no float: converting it would be undefined.
    if (!TryStrToFloat(text, v) || std::fabs(v) > double(FLT_MAX))
        return defaultValue;
    return float(v);
}

bool IsFloat(const QString &text)
{
    double v = 0;
    return TryStrToFloat(text, v);
}

bool IsFloatAnySeparator(const QString &text)
{
    return IsFloat(QString(text).replace(u'.', QChar(kDecimalSeparator)));
}

bool IsInteger(const QString &text)
{
    int v = 0;
    return TryStrToInt(text, v);
}

bool IsDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDigit);
}

QString KeepDigits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (IsDigit(c))
            out += c;
    return out;
}

int DigitsToInt(const QString &text)
{
    const QString digits = KeepDigits(text);
    return digits.isEmpty() ? 0 : StrToInt(digits);
}

QString StripLeadingZeros(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0')
        ++i;
    return i == text.size() ? QStringLiteral("0") : text.mid(i);
}

bool ParseScoreFraction(const QString &text, int &points, int &maximum)
{
    const QString t = QString(text).remove(u' ');
    const qsizetype slash = t.indexOf(u'/');
    if (slash <= 0 || slash == t.size() - 1)
        return false;
    int p = 0, m = 0;
    if (!TryStrToInt(t.left(slash), p) || !TryStrToInt(t.mid(slash + 1), m) || m == 0 || m < p)
        return false;
    points = p;
    maximum = m;
    return true;
}

int CompareAmountOrder(bool ascending, Currency a, Currency b)
{
    return Ordered(ascending, Compare3(a, b));
}

int CompareFloatOrder(bool ascending, double a, double b)
{
    return Ordered(ascending, Compare3(a, b));
}

int CompareTextOrder(bool ascending, const QString &a, const QString &b)
{
    // Ordinal on the Windows-1252 codes, only a-z folded to A-Z.
    auto key = [](QChar c) {
        int code = Cp1252Code(c);
        if (code < 0)
            return 256 + int(c.unicode());
        return code >= 'a' && code <= 'z' ? code - 32 : code;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        int c = Compare3(key(a[i]), key(b[i]));
        if (c != 0)
            return Ordered(ascending, c);
    }
    return Ordered(ascending, Compare3(a.size(), b.size()));
}

QString FormatPhoneE164(const QString &number, bool addPlus)
{
    if (number.isEmpty())
        return QString();
    QString work = number;
    QString result = number;
    if (!QStringView(u"0+3").contains(work[0]))
        work.prepend(u'0'); // a national number typed without its 0
    if (work.startsWith(u'0') && work.size() > 1 && work[1] != u'0')
        result = QStringLiteral("32") + work.mid(1);
    for (const QString &country : {QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("34")})
        if (work.startsWith(QStringLiteral("00") + country))
            result = country + work.mid(4);
    if (work.startsWith(u'+'))
        result = work.mid(1);
    if (addPlus && !work.startsWith(u'+'))
        result.prepend(u'+');
    return result;
}

QString FormatPhoneCountryCode(const QString &number, bool addPlus)
{
    QString result = number;
    if (number.startsWith(u'0'))
        result = QStringLiteral("32") + number.mid(1);
    else if (number.startsWith(u'+'))
        result = number.mid(1);
    if (addPlus && !number.startsWith(u'+'))
        result.prepend(u'+');
    return result;
}

QString FormatPhoneInternational(const QString &number)
{
    if (number.size() <= 5)
        return QString();
    if (number.startsWith(QStringLiteral("04")))
        return QStringLiteral("0032") + number.mid(1);
    for (const QString &country : {QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("35")}) {
        if (number.startsWith(u'+' + country))
            return QStringLiteral("00") + number.mid(1);
        if (number.startsWith(country))
            return QStringLiteral("00") + number;
    }
    return number;
}

QString RandomLetters(int count)
{
    QString out;
    // a to y, never z: the form of the parents' platform passwords.
    for (int i = 0; i < count; ++i)
        out += PickFrom(QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    return out;
}

QString GenerateStrongPassword()
{
    // No I, L, O, l or 0: they are easily confused when read from a letter.
    const QString capitals = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ");
    const QString smalls = QStringLiteral("abcdefghijkmnopqrstuvwxyz");
    const QString digits = QStringLiteral("123456789");
    QString password = QString(PickFrom(capitals)) + PickFrom(smalls) + PickFrom(digits) +
                       PickFrom(QStringLiteral("@-*+/.?"));
    const QString any = capitals + smalls + digits;
    while (password.size() < 10)
        password += PickFrom(any);
    for (qsizetype i = 0; i < password.size(); ++i)
        std::swap(password[i], password[QRandomGenerator::system()->bounded(int(password.size()))]);
    return password;
}

int Lcg15(int seed)
{
    quint32 s = quint32(seed) * 1103515245u + 12345u;
    return int((s >> 16) & 32767);
}

TDateTime StaggerTimeBySeed(const QString &text, TDateTime value)
{
    return SubtractSeconds(-(Lcg15(DigitsToInt(text)) % 3600), value);
}

QString FloatToStr(double x)
{
    // Within fifteen digits of the largest double the rounding goes beyond
    // it, and the text would read back as no number: all seventeen then.
    const int digits = std::fabs(x) > 1.79769313486231e308 && std::isfinite(x) ? 17 : 15;
    QString s = QString::number(x, 'g', digits);
    return s.replace(QLatin1Char('.'), QChar(kDecimalSeparator));
}
