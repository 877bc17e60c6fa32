#include "model/evaluation/EvalNumbers.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace EvalNumbers {

namespace {

// Exact doubles, every one.
constexpr double kPuissancesDix[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

bool ReadNumber(const QString &text, double *value, bool acceptPoint)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    const bool negatif = !t.isEmpty() && t[0] == u'-';
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const qsizetype debut = i;
    int digits = 0;
    int separators = 0;
    int decimales = 0;
    std::uint64_t entier = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digits <= 15)
                entier = entier * 10 + std::uint64_t(c - u'0');
            if (separators > 0)
                ++decimales;
        } else if (c == u',' || (acceptPoint && c == u'.')) {
            if (++separators > 1)
                return false;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    if (!value)
        return true;
    // Up to fifteen digits, the digits and the power of ten are exact doubles
    // and one division rounds as the general reader does.
    if (digits <= 15) {
        const double v = double(entier) / kPuissancesDix[decimales];
        *value = negatif ? -v : v;
        return true;
    }
    QByteArray plain;
    plain.reserve(t.size());
    if (negatif)
        plain += '-';
    for (qsizetype k = debut; k < t.size(); ++k) {
        const char16_t c = t[k].unicode();
        plain += c >= u'0' && c <= u'9' ? char(c) : '.';
    }
    bool ok = false;
    const double v = QString::fromLatin1(plain).toDouble(&ok);
    // A plain decimal always converts; only its size can fail it.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool IsNumber(const QString &text)
{
    double ignored = 0;
    return ReadNumber(text, &ignored);
}

namespace {

QString Padded(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

using U128 = unsigned __int128;

constexpr U128 Puissance10(int n)
{
    U128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

template <std::size_t... I> constexpr auto TablePuissances(std::index_sequence<I...>)
{
    return std::array<U128, sizeof...(I)>{Puissance10(int(I))...};
}

// 10^0 .. 10^38, the powers of ten an unsigned 128-bit integer holds.
constexpr auto kPuissances128 = TablePuissances(std::make_index_sequence<39>{});

int LargeurBits(U128 v)
{
    const auto haut = std::uint64_t(v >> 64);
    if (haut)
        return 128 - __builtin_clzll(haut);
    const auto bas = std::uint64_t(v);
    return bas ? 64 - __builtin_clzll(bas) : 0;
}

// |value| to `precision` significant digits: value = 0.d1d2... x 10^exponent.
struct TChiffresGeneraux
{
    std::uint64_t digits = 0; // exactly `precision` digits before the trailing zeros go
    int exponent = 0;
};

// floor(a x 10^k) for a = m x 2^e, and whether the rest reaches one half;
// false when the integers would not hold the exact product or quotient, or
// when the rest lies so near one half that thirty significant digits could
// not tell them apart (the printed way then decides, as it always did).
bool EchelleExacte(std::uint64_t m, int e, int k, U128 &q, bool &up)
{
    U128 reste = 0, diviseur = 0;
    if (k >= 0) {
        if (k > 22)
            return false;
        const U128 n = U128(m) * kPuissances128[std::size_t(k)];
        if (e >= 0) {
            if (LargeurBits(n) + e > 127)
                return false;
            q = n << e;
            up = false;
            return true;
        }
        const int s = -e;
        if (s > 126)
            return false;
        q = n >> s;
        reste = n & ((U128(1) << s) - 1);
        diviseur = U128(1) << s;
    } else {
        const int j = -k;
        if (j > 38)
            return false;
        const U128 d = kPuissances128[std::size_t(j)];
        if (e >= 0) {
            if (53 + e > 127)
                return false;
            const U128 n = U128(m) << e;
            q = n / d;
            reste = n % d;
            diviseur = d;
        } else {
            if (LargeurBits(d) - e > 127)
                return false;
            diviseur = d << -e;
            q = U128(m) / diviseur;
            reste = U128(m) % diviseur;
        }
    }
    const U128 double_reste = reste << 1;
    up = double_reste >= diviseur;
    const U128 ecart = up ? double_reste - diviseur : diviseur - double_reste;
    if (ecart != 0 && q != 0 && double(ecart) / (2.0 * double(diviseur) * double(q)) < 1e-28)
        return false;
    return true;
}

// The digits from the exact binary value, without printing it: the value is
// m x 2^e, scaled by a power of ten in 128-bit integers.
bool ChiffresExacts(double a, int precision, TChiffresGeneraux &out)
{
    int e2 = 0;
    const double f = std::frexp(a, &e2);
    auto m = std::uint64_t(std::ldexp(f, 53));
    int e = e2 - 53;
    while ((m & 1) == 0 && e < 0) {
        m >>= 1;
        ++e;
    }
    int exponent = int(std::floor(std::log10(a))) + 1;
    const U128 bas = kPuissances128[std::size_t(precision - 1)];
    const U128 haut = kPuissances128[std::size_t(precision)];
    for (int essai = 0; essai < 3; ++essai) {
        U128 q = 0;
        bool up = false;
        if (!EchelleExacte(m, e, precision - exponent, q, up))
            return false;
        if (q < bas) {
            --exponent;
            continue;
        }
        if (q >= haut) {
            ++exponent;
            continue;
        }
        if (up && ++q == haut) {
            q = bas;
            ++exponent;
        }
        out.digits = std::uint64_t(q);
        out.exponent = exponent;
        return true;
    }
    return false;
}

// Thirty digits of the binary value are exact enough to tell a true tie (a
// value that ends in 5 then only zeros) from a neighbour.
TChiffresGeneraux ChiffresImprimes(double a, int precision)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.30e", a);
    char mantissa[40];
    int n = 0;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < int(sizeof mantissa))
            mantissa[n++] = *p;
    TChiffresGeneraux c;
    c.exponent = std::atoi(p + 1) + 1;
    for (int i = 0; i < precision; ++i)
        c.digits = c.digits * 10 + std::uint64_t(mantissa[i] - '0');
    if (mantissa[precision] >= '5' && ++c.digits == std::uint64_t(kPuissances128[std::size_t(precision)])) {
        c.digits /= 10;
        ++c.exponent;
    }
    return c;
}

TChiffresGeneraux ChiffresGeneraux(double a, int precision)
{
    TChiffresGeneraux c;
    if (!ChiffresExacts(a, precision, c))
        c = ChiffresImprimes(a, precision);
    return c;
}

int PrecisionBornee(int precision)
{
    return std::clamp(precision, 1, 18);
}

} // namespace

QString FormatGeneral(double value, int precision, int width)
{
    precision = PrecisionBornee(precision);
    if (std::isnan(value))
        return Padded(QStringLiteral("NAN"), width);
    if (std::isinf(value))
        return Padded(value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"), width);
    if (value == 0)
        return Padded(QStringLiteral("0"), width);

    const TChiffresGeneraux c = ChiffresGeneraux(std::fabs(value), precision);
    char kept[24];
    int n = precision;
    {
        std::uint64_t d = c.digits;
        for (int i = precision - 1; i >= 0; --i) {
            kept[i] = char('0' + d % 10);
            d /= 10;
        }
    }
    while (n > 1 && kept[n - 1] == '0')
        --n;
    const int exponent = c.exponent;

    char out[64];
    int o = 0;
    if (value < 0)
        out[o++] = '-';
    if (exponent > precision || exponent < -3) {
        out[o++] = kept[0];
        if (n > 1) {
            out[o++] = ',';
            for (int i = 1; i < n; ++i)
                out[o++] = kept[i];
        }
        o += std::snprintf(out + o, sizeof out - std::size_t(o), "E%d", exponent - 1);
    } else if (exponent <= 0) {
        out[o++] = '0';
        out[o++] = ',';
        for (int i = 0; i < -exponent; ++i)
            out[o++] = '0';
        for (int i = 0; i < n; ++i)
            out[o++] = kept[i];
    } else if (n <= exponent) {
        for (int i = 0; i < n; ++i)
            out[o++] = kept[i];
        for (int i = n; i < exponent; ++i)
            out[o++] = '0';
    } else {
        for (int i = 0; i < exponent; ++i)
            out[o++] = kept[i];
        out[o++] = ',';
        for (int i = exponent; i < n; ++i)
            out[o++] = kept[i];
    }
    QString text = QString::fromLatin1(out, o);
    return width > 0 ? Padded(text, width) : text;
}

double RoundGeneral(double value, int precision)
{
    if (!std::isfinite(value))
        return value;
    // A whole number of no more digits than are kept is printed digit for
    // digit: it is its own rounding (most grades are), without the printing.
    if (value == 0)
        return 0;
    const int kept = std::clamp(precision, 1, 15);
    if (value == std::trunc(value) && std::fabs(value) < kPuissancesDix[kept])
        return value;
    // The printed digits read back: one correctly rounded operation on exact
    // operands when the digits and the power of ten are exact doubles.
    const int p = PrecisionBornee(precision);
    const TChiffresGeneraux c = ChiffresGeneraux(std::fabs(value), p);
    const int e10 = c.exponent - p;
    if (c.digits < (std::uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
        const double d = double(c.digits);
        const double r = e10 >= 0 ? d * kPuissancesDix[e10] : d / kPuissancesDix[-e10];
        return value < 0 ? -r : r;
    }
    QString text = FormatGeneral(value, precision);
    text.replace(u',', u'.');
    return text.toDouble();
}

bool ReadCounted(const QString &text, double *value)
{
    double v = 0;
    if (!ReadNumber(text, &v))
        return false;
    *value = RoundGeneral(v);
    return true;
}

} // namespace EvalNumbers
