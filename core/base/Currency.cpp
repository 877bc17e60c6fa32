#include "core/base/Currency.h"

#include <cmath>

Currency Currency::FromDouble(double value)
{
    double scaled = value * 10000.0;
    // Ties away from zero, after absorbing the binary noise of values such as 0.285.
    double r = std::round(scaled);
    if (std::fabs(scaled - r) > 0.5 - 1e-7 && std::fabs(scaled - r) < 0.5 + 1e-7)
        r = scaled < 0 ? std::floor(scaled) : std::ceil(scaled);
    return FromRaw(static_cast<std::int64_t>(r));
}

Currency Currency::FromString(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int sep = t.indexOf(QLatin1Char('.'));
    if (sep < 0)
        sep = t.indexOf(QLatin1Char(','));
    QString whole = sep < 0 ? t : t.left(sep);
    QString frac = sep < 0 ? QString() : t.mid(sep + 1);
    auto digits = [](const QString &s) {
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        return true;
    };
    bool good = !t.isEmpty() && (!whole.isEmpty() || !frac.isEmpty()) && digits(whole) && digits(frac);
    // A NUMERIC column may come back with trailing zeros beyond four places.
    while (good && frac.size() > 4 && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    good = good && frac.size() <= 4 && whole.size() <= 14;
    if (ok)
        *ok = good;
    if (!good)
        return Currency();
    std::int64_t raw = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
    if (!frac.isEmpty())
        raw += frac.leftJustified(4, QLatin1Char('0')).toLongLong();
    return FromRaw(neg ? -raw : raw);
}

Currency Currency::FromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Currency();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FromInt(value.toLongLong());
    case QMetaType::QString: {
        bool ok = false;
        Currency c = FromString(value.toString(), &ok);
        return ok ? c : FromDouble(value.toString().toDouble());
    }
    default:
        return FromDouble(value.toDouble());
    }
}

QString Currency::ToSqlText() const
{
    std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    QString s = QString::number(a / 10000) + QLatin1Char('.') +
                QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
    return m_raw < 0 ? QLatin1Char('-') + s : s;
}
