#include "model/student/Class_Eleve.h"
#include "model/student/OwnedSlot.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts its live instances; optionally reaches back into its pupil when freed.
struct Tracked
{
    static inline int alive = 0;
    explicit Tracked(int v = 0) : value(v) { ++alive; }
    ~Tracked()
    {
        --alive;
        if (onDestroy)
            onDestroy();
    }
    int value;
    std::function<void()> onDestroy;
};

struct Other
{
};

} // namespace

TEST(OwnedSlot, OwnsOneObjectUntilReleasedOrReplaced)
{
    Tracked::alive = 0;
    {
        TOwnedSlot slot;
        EXPECT_TRUE(slot.IsEmpty());
        int made = 0;
        auto make = [&] {
            ++made;
            return std::make_unique<Tracked>(7);
        };
        Tracked *first = slot.GetOrCreate<Tracked>(make);
        EXPECT_EQ(slot.GetOrCreate<Tracked>(make), first);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(first->value, 7);
        EXPECT_EQ(slot.Get<Other>(), nullptr); // asked for another class: nothing

        slot.Put(std::make_unique<Tracked>(8));
        EXPECT_EQ(Tracked::alive, 1); // the first was freed
        EXPECT_EQ(slot.Get<Tracked>()->value, 8);

        slot.Release();
        EXPECT_TRUE(slot.IsEmpty());
        EXPECT_EQ(Tracked::alive, 0);
        slot.Release(); // twice is harmless

        slot.Put(std::make_unique<Tracked>(9));
    }
    EXPECT_EQ(Tracked::alive, 0); // freed with the slot
}

TEST(OwnedSlot, EachReleaseOfThePupilEmptiesItsOwnCacheOnly)
{
    struct Case
    {
        void (TEleve::*release)();
        TCacheEleve group;
    };
    const Case cases[] = {
        {&TEleve::ReleaseDocuments, TCacheEleve::Documents},
        {&TEleve::ReleaseBulletins, TCacheEleve::Bulletins},
        {&TEleve::ReleaseEvaluations, TCacheEleve::Evaluations},
        {&TEleve::ReleaseGarderies, TCacheEleve::Garderies},
        {&TEleve::ReleaseRegistreDiscipline, TCacheEleve::RegistreDiscipline},
        {&TEleve::ReleaseAbsences, TCacheEleve::Absences},
        {&TEleve::FreeFraisEleve, TCacheEleve::FraisEleve},
    };
    for (const Case &c : cases) {
        Tracked::alive = 0;
        {
            TEleve eleve(2024);
            // Two objects in every cache: a release frees a whole group
            // (the three absence registers, current and earlier report cards).
            for (const Case &g : cases)
                for (int index : {0, 1})
                    eleve.Cache.Slot(g.group, index).Put(std::make_unique<Tracked>());
            ASSERT_EQ(Tracked::alive, 14);

            (eleve.*c.release)();
            EXPECT_EQ(Tracked::alive, 12) << int(c.group);
            for (const Case &g : cases)
                EXPECT_EQ(eleve.Cache.IsEmpty(g.group), g.group == c.group)
                    << int(c.group) << " " << int(g.group);

            // Emptied, not broken: the next use makes a fresh object.
            EXPECT_NE(
                eleve.Cache.Slot(c.group).GetOrCreate<Tracked>([] { return std::make_unique<Tracked>(); }),
                nullptr);
        }
        EXPECT_EQ(Tracked::alive, 0); // the pupil frees what is left
    }
}

TEST(OwnedSlot, AnObjectThatReleasesItsPupilsCacheWhenFreedIsFreedOnce)
{
    Tracked::alive = 0;
    TEleve eleve(2024);
    auto *registre = eleve.Cache.Slot(TCacheEleve::Absences, 0).Put(std::make_unique<Tracked>());
    eleve.Cache.Slot(TCacheEleve::Absences, 1).Put(std::make_unique<Tracked>());
    registre->onDestroy = [&] { eleve.ReleaseAbsences(); };
    eleve.ReleaseAbsences();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_TRUE(eleve.Cache.IsEmpty(TCacheEleve::Absences));
}
