#include "tests/support/database/TestDatabase.h"

#include "platform/Schema.h"

#include <QCoreApplication>
#include <QFile>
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
