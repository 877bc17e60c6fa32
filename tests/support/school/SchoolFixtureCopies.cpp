#include "demo/SchoolFixtureStore.h"

#include "core/Database.h"
#include "tests/support/database/TestDatabaseCopies.h"

#include <QHash>

// Linked whole into every test executable that builds the fixture school:
// its first build in the process is kept, later tests get copies of it.
// QUIO_TEST_BUILD_SCHOOL=1 builds every school afresh (to compare).
namespace {
class SchoolFixtureCopies final : public TSchoolFixtureStore
{
public:
    // Not on PostgreSQL: a copy there costs a DROP and a CREATE DATABASE,
    // measured as long as the build itself.
    bool Fresh() override
    {
        return DataModule1 && DataModule1->DBItm &&
               DataModule1->DBItm->Profile().kind == SqlDialect::Kind::SQLite &&
               TestDatabaseCopies::Untouched(*DataModule1->DBItm);
    }

    std::optional<SchoolFixtureResult> Restore(const QString &key) override
    {
        const auto it = m_schools.constFind(key);
        if (it == m_schools.constEnd() || !TestDatabaseCopies::Restore(*DataModule1->DBItm, key))
            return std::nullopt;
        // What a build leaves in memory: the parameters it wrote.
        DataModule1->ReloadParameters();
        return *it;
    }

    void Keep(const QString &key, const SchoolFixtureResult &school) override
    {
        if (TestDatabaseCopies::Keep(*DataModule1->DBItm, key))
            m_schools.insert(key, school);
        DataModule1->ReloadParameters();
    }

private:
    QHash<QString, SchoolFixtureResult> m_schools;
};

struct Install
{
    Install()
    {
        static SchoolFixtureCopies copies;
        if (qEnvironmentVariableIntValue("QUIO_TEST_BUILD_SCHOOL") != 1)
            SetSchoolFixtureStore(&copies);
    }
} install;
} // namespace
