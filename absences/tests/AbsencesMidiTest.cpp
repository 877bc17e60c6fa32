/*
 * Checks that the lunch-time table holds one mark a pupil and day, whatever the time given. The
 * cases run in order on one database, so an outcome depends on the rows left by those before it,
 * and the closing queries look at what the whole run stored.
 */
#include "absences/AbsencesSchema.h"
#include "absences/Class_AbsencesMidi.h"

#include "core/Database.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class AbsencesMidiDb : public ::testing::Test
{
protected:
    AbsencesMidiDb()
    {
        RegisterAbsencesSchema();
        env = std::make_unique<TestDataModule>();
    }
    std::unique_ptr<TestDataModule> env;
};

// One mark a pupil and day: a second one, even at another time of the day,
// is told by the key violation's kind and leaves the first alone; other
// pupils and days are free.
TEST_F(AbsencesMidiDb, OneMarkAPupilAndDay)
{
    TAbsencesMidi midi;
    const TDateTime lundi = TDateTime::EncodeDate(2024, 10, 7);
    struct Case
    {
        int eleve;
        TDateTime quand;
        bool dejaLa;
    };
    const Case cases[] = {
        {12, lundi, false},
        {12, TDateTime::EncodeDateTime(2024, 10, 7, 12, 40, 0), true},
        {13, TDateTime::EncodeDateTime(2024, 10, 7, 12, 40, 0), false},
        {12, TDateTime::EncodeDate(2024, 10, 8), false},
        {12, lundi, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eleve);
        try {
            // A duplicate is reported by an exception, so the next line runs only when the insert
            // was accepted.
            midi.AjouteAbsence(c.eleve, c.quand);
            EXPECT_FALSE(c.dejaLa) << "a second mark of the day was stored";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(c.dejaLa) << e.Message().toStdString();
            EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
        }
        // Holds on both paths, since a refused duplicate means the day's mark is already there.
        EXPECT_TRUE(midi.ExisteAbsence(c.eleve, c.quand));
    }
    // Five inserts less two duplicates: pupils 12 and 13 on the 7th, pupil 12 on the 8th.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI")).toInt(), 3);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MIN(TYPE_ABSENCE) FROM ABSENCES_MIDI")).toInt(), 1);
    // Pupil 13 has a mark and the 8th has one, but not together: both must match.
    EXPECT_FALSE(midi.ExisteAbsence(13, TDateTime::EncodeDate(2024, 10, 8)));

    QStringList eleves{QStringLiteral("left over")};
    midi.ListElevesDuJour(eleves, TDateTime::EncodeDateTime(2024, 10, 7, 8, 0, 0));
    eleves.sort();
    EXPECT_EQ(eleves, (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
}

} // namespace
