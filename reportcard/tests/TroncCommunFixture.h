#pragma once

// The small demo school of 2026 with a common-core class "S1": two pupils of
// 1G A moved into it with their cards, and a pupil of 2G A left where he is.
// Subjects of type 7: "Français" (official code 0101, three grid units),
// "Mathématiques" (0102, two units) and "Éveil" (0103, none), beside a
// subject of another type. The first S1 pupil has results, a photo and
// comments whose texts need escapes and references; the clock is on
// 15 February 2027 (the second period). Everything is written to the
// database; the test opens its own school year.

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QImage>
#include <QString>
#include <memory>

struct TroncCommunFixture
{
    static constexpr int kAnnee = 2026;

    TroncCommunFixture();
    ~TroncCommunFixture();
    TroncCommunFixture(const TroncCommunFixture &) = delete;
    TroncCommunFixture &operator=(const TroncCommunFixture &) = delete;

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    int eleveS1 = 0;    // results, photo, comments
    int eleveS1Bis = 0; // one result
    int eleveAutre = 0; // 2G A
    QString grille;     // the S1 grid code
    QImage photo;       // eleveS1's
};
