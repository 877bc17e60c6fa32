#pragma once

#include "core/base/TDateTime.h"

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>

inline TDateTime D(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Readable in failures; "-" for the date 0.
inline QString Shown(TDateTime value)
{
    return value.IsZero() ? QStringLiteral("-") : value.ToIsoText();
}

// A text routine's expected output for one input.
struct TextCase
{
    const char *in;
    const char *out;
};

inline void ExpectMaps(QString (*routine)(const QString &), std::initializer_list<TextCase> cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(routine(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << "'" << c.in << "'";
}
