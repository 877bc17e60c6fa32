#pragma once

#include "platform/TDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh database holding every registered schema module: an SQLite file in
// a private folder, or a new PostgreSQL database when QUIO_TEST_PGHOST names
// a server (QUIO_TEST_PGPORT, QUIO_TEST_PGUSER). Each is copied from a
// template built once per test process, and dropped at the end.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    static bool UsesPostgres();
    const TConnectionProfile &Profile() const { return m_profile; }
    // A new, open connection to this database.
    std::unique_ptr<TDatabase> Connect(const QString &name = QStringLiteral("dbitm")) const;
    // The connection of the PostgreSQL server's maintenance database.
    static TConnectionProfile ServerProfile(const QString &database);

private:
    TConnectionProfile m_profile;
    QTemporaryDir m_dir;
};
