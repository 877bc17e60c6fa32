#include "tests/support/database/TestDatabase.h"
#include "tests/support/database/TestDatabaseCopies.h"

#include "platform/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QUuid>
#include <cstdlib>

namespace {
QString TemplateKey()
{
    QStringList parts;
    for (const SchemaModule &m : Schema::Modules())
        parts << m.name + QLatin1Char('-') + QString::number(m.version);
    return parts.join(QLatin1Char('_'));
}

struct Templates
{
    QTemporaryDir dir;
    QString key;
    QString sqlitePath;
    QString pgName;
    // TestDatabaseCopies: by the copy's key and the schema's, a file (SQLite)
    // or a database's name (PostgreSQL).
    QHash<QString, QString> copies;
};

Templates &Tpl()
{
    static Templates t;
    return t;
}

// Runs while the application object still exists: the SQL drivers are
// plugins that are gone by the time static objects are destroyed.
void DropServerTemplate()
{
    if (Tpl().pgName.isEmpty())
        return;
    try {
        TDatabase admin(QStringLiteral("quio-test-admin-cleanup"));
        admin.SetProfile(TestDatabase::ServerProfile(QStringLiteral("postgres")));
        admin.Open();
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Tpl().pgName));
    } catch (...) {
    }
    Tpl().pgName.clear();
}

void AdminExecute(const QString &sql)
{
    TDatabase admin(QStringLiteral("quio-test-admin"));
    admin.SetProfile(TestDatabase::ServerProfile(QStringLiteral("postgres")));
    admin.Open();
    admin.Execute(sql);
}

// Like the schema template, gone with the process.
void DropServerCopies()
{
    for (const QString &copy : std::as_const(Tpl().copies))
        try {
            AdminExecute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(copy));
        } catch (...) {
        }
    Tpl().copies.clear();
}

QString NewName()
{
    return QStringLiteral("quio_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

void BuildTemplate()
{
    Templates &t = Tpl();
    const QString key = TemplateKey();
    if (t.key == key)
        return;
    t.key = key;
    if (TestDatabase::UsesPostgres()) {
        TDatabase admin(QStringLiteral("quio-test-admin"));
        admin.SetProfile(TestDatabase::ServerProfile(QStringLiteral("postgres")));
        admin.Open();
        if (!t.pgName.isEmpty())
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(t.pgName));
        if (t.pgName.isEmpty())
            qAddPostRoutine(DropServerTemplate);
        t.pgName = NewName();
        admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(t.pgName));
        admin.Close();
        TDatabase db(QStringLiteral("dbitm"));
        db.SetProfile(TestDatabase::ServerProfile(t.pgName));
        Schema::Ensure(db);
        db.Close();
    } else {
        t.sqlitePath = t.dir.filePath(NewName() + QStringLiteral(".db"));
        TConnectionProfile p;
        p.path = t.sqlitePath;
        p.createIfMissing = true;
        TDatabase db(QStringLiteral("dbitm"));
        db.SetProfile(p);
        Schema::Ensure(db);
        db.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.Close();
    }
}
} // namespace

bool TestDatabase::UsesPostgres()
{
    return !qEnvironmentVariableIsEmpty("QUIO_TEST_PGHOST");
}

TConnectionProfile TestDatabase::ServerProfile(const QString &database)
{
    TConnectionProfile p;
    p.kind = SqlDialect::Kind::PostgreSQL;
    p.host = qEnvironmentVariable("QUIO_TEST_PGHOST");
    p.port = qEnvironmentVariableIntValue("QUIO_TEST_PGPORT");
    if (p.port == 0)
        p.port = 5432;
    p.user = qEnvironmentVariable("QUIO_TEST_PGUSER");
    p.database = database;
    return p;
}

TestDatabase::TestDatabase()
{
    BuildTemplate();
    if (UsesPostgres()) {
        const QString name = NewName();
        TDatabase admin(QStringLiteral("quio-test-admin"));
        admin.SetProfile(ServerProfile(QStringLiteral("postgres")));
        admin.Open();
        admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, Tpl().pgName));
        m_profile = ServerProfile(name);
    } else {
        m_profile.path = m_dir.filePath(QStringLiteral("quio.db"));
        QFile::copy(Tpl().sqlitePath, m_profile.path);
        QFile::setPermissions(m_profile.path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TestDatabase::~TestDatabase()
{
    if (UsesPostgres()) {
        try {
            TDatabase admin(QStringLiteral("quio-test-admin"));
            admin.SetProfile(ServerProfile(QStringLiteral("postgres")));
            admin.Open();
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_profile.database));
        } catch (...) {
        }
    }
}

std::unique_ptr<TDatabase> TestDatabase::Connect(const QString &name) const
{
    auto db = std::make_unique<TDatabase>(name);
    db->SetProfile(m_profile);
    db->Open();
    return db;
}

namespace TestDatabaseCopies {
namespace {
QString CopyKey(const QString &key)
{
    return TemplateKey() + QLatin1Char('|') + key;
}

qint64 FirstNumber(TDatabase &conn, const QString &sql)
{
    QSqlQuery q(conn.Connection());
    if (!q.exec(sql))
        throw conn.ErrorFrom(q.lastError());
    return q.next() ? q.value(0).toLongLong() : -1;
}

void ReplaceFile(const QString &from, const QString &to)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(to + suffix);
    if (!QFile::copy(from, to))
        throw Exception(QStringLiteral("Copie de %1 vers %2 impossible").arg(from, to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

bool Untouched(TDatabase &conn)
{
    if (!conn.Connected() || conn.InTransaction())
        return false;
    if (conn.Profile().kind == SqlDialect::Kind::SQLite)
        return FirstNumber(conn, QStringLiteral("SELECT total_changes()")) == 0;
    // The statistics of this session reach the view once it is idle again.
    FirstNumber(conn, QStringLiteral("SELECT 0 FROM (SELECT pg_stat_force_next_flush()) f"));
    return FirstNumber(conn, QStringLiteral("SELECT COALESCE(SUM(n_tup_ins + n_tup_upd + n_tup_del), 0) "
                                            "FROM pg_stat_user_tables")) == 0;
}

bool Keep(TDatabase &conn, const QString &key)
{
    const QString copyKey = CopyKey(key);
    if (Tpl().copies.contains(copyKey))
        return true;
    const TConnectionProfile profile = conn.Profile();
    conn.Close();
    bool kept = false;
    try {
        if (profile.kind == SqlDialect::Kind::SQLite) {
            const QString file = Tpl().dir.filePath(NewName() + QStringLiteral(".db"));
            ReplaceFile(profile.path, file);
            Tpl().copies.insert(copyKey, file);
        } else {
            const QString name = NewName();
            // Refused while another session is on the source: nothing kept.
            AdminExecute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, profile.database));
            if (Tpl().copies.isEmpty())
                qAddPostRoutine(DropServerCopies);
            Tpl().copies.insert(copyKey, name);
        }
        kept = true;
    } catch (const Exception &) {
    }
    conn.Open();
    return kept;
}

bool Restore(TDatabase &conn, const QString &key)
{
    const auto it = Tpl().copies.constFind(CopyKey(key));
    if (it == Tpl().copies.constEnd())
        return false;
    const TConnectionProfile profile = conn.Profile();
    conn.Close();
    if (profile.kind == SqlDialect::Kind::SQLite) {
        ReplaceFile(*it, profile.path);
    } else {
        AdminExecute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(profile.database));
        AdminExecute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(profile.database, *it));
    }
    conn.Open();
    return true;
}
} // namespace TestDatabaseCopies
