#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// The fixture of a family of benchmarks, built for one argument and kept for
// the benchmarks that follow with the same argument. `Shared` (the data
// module the fixtures need) is made before the first fixture and outlives
// them all. Output files go into one temporary folder of the run. Reset()
// runs before the application goes: fixtures hold windows and connections.
template <class Env, class Shared>
class TBenchEnvCache
{
public:
    Env &Get(int argument)
    {
        if (!m_env || m_argument != argument) {
            m_env.reset();
            if (!m_shared)
                m_shared = std::make_unique<Shared>();
            m_env = std::make_unique<Env>(argument);
            m_argument = argument;
        }
        return *m_env;
    }

    QString File(const QString &name)
    {
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->filePath(name);
    }

    void Reset()
    {
        m_env.reset();
        m_shared.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<Shared> m_shared;
    std::unique_ptr<Env> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_argument = 0;
};
