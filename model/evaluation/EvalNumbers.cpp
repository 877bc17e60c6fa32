#include "model/evaluation/EvalNumbers.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace EvalNumbers {

namespace {

constexpr double kPuissancesDix[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

bool ReadNumber(const QString &text, double *value, bool acceptPoint)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    int digits = 0;
    int separators = 0;
    QByteArray plain;
    plain.reserve(t.size());
    if (i > 0 && t[0] == u'-')
        plain += '-';
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
            plain += char(c.unicode());
        } else if (c == u',' || (acceptPoint && c == u'.')) {
            if (++separators > 1)
                return false;
            plain += '.';
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    if (value) {
        bool ok = false;
        const double v = QString::fromLatin1(plain).toDouble(&ok);
        // A plain decimal always converts; only its size can fail it.
        if (!ok || !std::isfinite(v))
            return false;
        *value = v;
    }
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

} // namespace

QString FormatGeneral(double value, int precision, int width)
{
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    if (std::isnan(value))
        return Padded(QStringLiteral("NAN"), width);
    if (std::isinf(value))
        return Padded(value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"), width);
    if (value == 0)
        return Padded(QStringLiteral("0"), width);

    // Thirty digits of the binary value are exact enough to tell a true tie
    // (a value that ends in 5 then only zeros) from a neighbour: doubles near
    // a tie differ from it within seventeen digits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.30e", std::fabs(value));
    QByteArray mantissa;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    int exponent = std::atoi(p + 1) + 1; // value = 0.d1d2... x 10^exponent

    QByteArray kept = mantissa.left(precision);
    if (mantissa.at(precision) >= '5') {
        int k = precision - 1;
        while (k >= 0 && kept[k] == '9') {
            kept[k] = '0';
            --k;
        }
        if (k < 0) {
            kept.prepend('1');
            kept.chop(1);
            ++exponent;
        } else {
            kept[k] = char(kept[k] + 1);
        }
    }
    while (kept.size() > 1 && kept.endsWith('0'))
        kept.chop(1);

    QString out;
    if (value < 0)
        out += u'-';
    if (exponent > precision || exponent < -3) {
        out += QLatin1Char(kept[0]);
        if (kept.size() > 1) {
            out += u',';
            out += QString::fromLatin1(kept.mid(1));
        }
        out += u'E';
        out += QString::number(exponent - 1);
    } else if (exponent <= 0) {
        out += QStringLiteral("0,");
        out += QString(-exponent, u'0');
        out += QString::fromLatin1(kept);
    } else {
        const QString digits = QString::fromLatin1(kept);
        if (digits.size() <= exponent) {
            out += digits;
            out += QString(exponent - digits.size(), u'0');
        } else {
            out += digits.left(exponent);
            out += u',';
            out += digits.mid(exponent);
        }
    }
    return Padded(out, width);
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
