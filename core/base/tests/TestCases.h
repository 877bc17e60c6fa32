#pragma once

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <limits>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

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

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The message of the EConvertError that the call raises; "(rien)" when it raises none.
inline QString ConvertErrorMessage(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EConvertError &e) {
        return e.Message();
    }
    return QStringLiteral("(rien)");
}

// Sets environment variables for one test and puts them back.
class EnvScope
{
public:
    void Set(const char *name, const QString &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value.toUtf8());
    }
    ~EnvScope()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            if (it.value())
                qputenv(it.key(), *it.value());
            else
                qunsetenv(it.key());
    }

private:
    QHash<const char *, std::optional<QByteArray>> m_saved;
};

// Runs as an ordinary user (nobody) for its lifetime when the tests run as
// root, so that file permissions apply; a no-op otherwise.
class WithoutRootRights
{
public:
    WithoutRootRights()
    {
        if (geteuid() != 0)
            return;
        // Real and effective ids both, as access() reads the real one; the
        // saved id keeps the way back.
        m_dropped = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0;
    }
    ~WithoutRootRights()
    {
        if (m_dropped) {
            (void)setresuid(0, 0, 0);
            (void)setresgid(0, 0, 0);
        }
    }
    WithoutRootRights(const WithoutRootRights &) = delete;
    WithoutRootRights &operator=(const WithoutRootRights &) = delete;

private:
    bool m_dropped = false;
};
