#pragma once

#include "core/base/TDateTime.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QVariant>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

inline double BenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A stored date as the plain driver hands it: a date-time, or ISO text on
// SQLite, converted by hand as a bare reader would.
inline TDateTime BenchStoredDate(const QVariant &v)
{
    if (v.isNull())
        return TDateTime();
    if (v.typeId() != QMetaType::QString)
        return TDateTime::FromDateTime(v.toDateTime());
    const QString s = v.toString();
    return TDateTime::FromDateTime(QDateTime(QDate::fromString(QStringView(s).left(10), Qt::ISODate),
                                             QTime::fromString(QStringView(s).mid(11), Qt::ISODate),
                                             Qt::UTC));
}

// Round after round the plain side, then ours, each timed whole; the
// "Time" column is ours. Counters "ratio" (ours / plain, medians of the
// rounds) and "plain_ms".
template <class Plain, class Ours>
void RunPlainBesideOurs(benchmark::State &state, int64_t itemsPerRound, Plain &&plain, Ours &&ours)
{
    std::vector<double> ourTimes, plainTimes;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain();
        plainTimes.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        ours();
        ourTimes.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ourTimes.back());
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRound);
    state.counters["ratio"] = BenchMedian(ourTimes) / BenchMedian(plainTimes);
    state.counters["plain_ms"] = BenchMedian(plainTimes) * 1e3;
}
