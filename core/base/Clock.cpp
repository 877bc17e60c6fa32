#include "core/base/Clock.h"

#include <QDateTime>
#include <atomic>
#include <limits>

namespace {
std::atomic<double> g_fixed{0.0};
}

namespace Clock {
TDateTime Now()
{
    double fixed = g_fixed.load();
    if (fixed != 0.0)
        return TDateTime(fixed);
    // The local offset is asked once a second: asking it reads the time zone
    // again each time, which costs more than a row a bulk writer stamps.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMs = 0;
    if (ms / 1000 != second) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * 1000;
        second = ms / 1000;
    }
    return TDateTime::FromDateTime(QDateTime::fromMSecsSinceEpoch(ms + offsetMs, Qt::UTC));
}

TDateTime Today()
{
    return DateOnly(Now());
}

void SetFixed(TDateTime now)
{
    g_fixed.store(now.Value());
}

void Reset()
{
    g_fixed.store(0.0);
}
} // namespace Clock
