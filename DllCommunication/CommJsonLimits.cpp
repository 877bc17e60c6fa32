/*
 * Measures the nesting of JSON text before parsing it, and reads integers from parsed values
 * without overflow. CommJsonParse runs the depth check first, so text nested too deeply never
 * reaches the parser, and reports both kinds of failure as a discarded value.
 */
#include "DllCommunication/CommJsonLimits.h"

#include <algorithm>
#include <cmath>

// A single pass that does not need valid JSON. When it stops early the result is limit + 1, enough
// for the caller's comparison.
int CommJsonDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            // Stray closing brackets must not push the depth below zero, or they would hide later
            // openings: "]][[" counts as 2.
            if (depth > 0)
                --depth;
            break;
        default: break;
        }
    }
    return deepest;
}

bool CommJsonTooDeep(std::string_view text, QString *error)
{
    if (CommJsonDepth(text) <= kCommJsonMaxDepth)
        return false;
    if (error)
        *error = QStringLiteral("Réponse JSON refusée : plus de %1 niveaux d'imbrication").arg(kCommJsonMaxDepth);
    return true;
}

nlohmann::ordered_json CommJsonParse(std::string_view text, QString *error)
{
    if (CommJsonTooDeep(text, error))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() && error)
        *error = QStringLiteral("JSON invalide");
    return j;
}

namespace {
qint64 CommClamped(double v, qint64 low, qint64 high)
{
    // Compared as doubles first: converting a double beyond qint64 is undefined.
    if (v <= double(low))
        return low;
    // double(qint64 max) rounds up to 2^63, so the test must include equality to keep that value
    // away from the conversion.
    if (v >= double(high))
        return high;
    // Fractions round down: 2.9 gives 2 and -2.5 gives -3.
    return std::clamp(qint64(std::floor(v)), low, high);
}
} // namespace

std::optional<qint64> CommJsonInteger(const nlohmann::ordered_json &value, qint64 low, qint64 high)
{
    // Tested first because is_number_integer is also true for unsigned values, and those above the
    // qint64 range would not survive the signed read.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > std::uint64_t(high < 0 ? 0 : high) ? high : std::max(low, qint64(u));
    }
    if (value.is_number_integer())
        return std::clamp(value.get<std::int64_t>(), std::int64_t(low), std::int64_t(high));
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v))
            return std::nullopt;
        return CommClamped(v, low, high);
    }
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return std::clamp(n, low, high);
    // Reached by texts such as "12.7", which gives 12, and by whole numbers too long for qint64,
    // which end at a bound.
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return CommClamped(v, low, high);
}
