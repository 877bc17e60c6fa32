#pragma once

#include "demo/SchoolFixture.h"

#include <optional>

// A test process builds the same school for test after test: a store keeps
// the database of its first build and puts copies of it in place of
// DataModule1's database later. The key names all that the build reads
// besides the database: the options, the day, a fixed clock.
class TSchoolFixtureStore
{
public:
    virtual ~TSchoolFixtureStore() = default;
    // Whether DataModule1's database is as it was handed out: only then is a
    // kept school the one a build would give, or a build worth keeping.
    virtual bool Fresh() = 0;
    // The school of the copy now in place of DataModule1's database; nothing
    // when none is kept under `key`.
    virtual std::optional<SchoolFixtureResult> Restore(const QString &key) = 0;
    // After a build of a fresh database, committed.
    virtual void Keep(const QString &key, const SchoolFixtureResult &school) = 0;
};

// BuildSchoolFixture asks `store` first; none by default (the program always builds).
void SetSchoolFixtureStore(TSchoolFixtureStore *store);
