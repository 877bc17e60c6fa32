#include "core/base/Clock.h"

#include <atomic>

namespace {
std::atomic<double> g_fixed{0.0};
}

namespace Clock {
TDateTime Now()
{
    double fixed = g_fixed.load();
    if (fixed != 0.0)
        return TDateTime(fixed);
    QDateTime local = QDateTime::currentDateTime();
    return TDateTime::FromDateTime(QDateTime(local.date(), local.time(), Qt::UTC));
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
