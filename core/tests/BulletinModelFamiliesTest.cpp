/*
 * Pins the answers of nine predicates on bulletin model numbers with a table of sample numbers,
 * many of them at the edge of a range. For each row the test calls the nine predicates, gathers
 * their answers in an array and compares it with the row's expected values. The families overlap:
 * one number may belong to several of them, or to none.
 */
#include "core/BulletinModelFamilies.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Each number with its answer from every family, in the order of the columns.
struct FamilleCase
{
    // The rows are filled by position, so a field moved here shifts the meaning of the whole
    // table.
    int modele;
    // In these rows `any` is true for members of a, b, c or nonCpu, with 1000 as the exception,
    // and belonging to d, modular, r500 or r1000 is not enough: 580 is in d and 800 in modular,
    // yet both have `any` false.
    bool a, b, c, d, modular, nonCpu, r500, r1000, any;
};

} // namespace

TEST(BulletinModelFamilies, EachNumberBelongsToItsFamiliesOnly)
{
    // Neighbouring rows fix the limits: 499 and 550 are outside the 500 range while 500 and 549
    // are inside, 799 and 813 surround the modular numbers 800 to 812, and 1011 comes just after
    // the last number of the 1000 range. Zero and a negative number belong to no family.
    const FamilleCase cases[] = {
        //  model    A      B      C      D      mod    nonCpu 500    1000   any
        {67, true, false, false, false, false, false, false, false, true},
        {68, true, false, false, false, false, false, false, false, true},
        {69, false, false, false, false, false, false, false, false, false},
        {74, true, false, false, false, false, false, false, false, true},
        {11, false, false, true, false, false, false, false, false, true},
        {306, false, false, false, false, false, true, false, false, true},
        {319, false, false, false, false, false, false, false, false, false},
        {320, true, false, false, false, false, false, false, false, true},
        {336, false, false, false, false, false, false, false, false, false},
        {339, false, false, true, false, false, false, false, false, true},
        {340, true, false, false, false, false, false, false, false, true},
        {342, false, false, false, false, false, false, false, false, false},
        {352, false, true, false, false, false, false, false, false, true},
        {356, false, false, false, false, false, false, false, false, false},
        {370, false, true, false, false, false, false, false, false, true},
        {378, false, true, false, false, false, false, false, false, true},
        {379, false, false, false, false, false, false, false, false, false},
        {499, false, false, false, false, false, false, false, false, false},
        {500, false, false, false, false, false, false, true, false, false},
        {503, false, false, false, false, false, true, true, false, true},
        {504, true, false, false, false, false, false, true, false, true},
        {507, false, false, false, false, false, false, true, false, false},
        {509, false, true, false, false, false, false, true, false, true},
        {549, false, false, false, false, false, false, true, false, false},
        {550, false, false, false, false, false, false, false, false, false},
        {580, false, false, false, true, false, false, false, false, false},
        {585, false, false, false, true, false, false, false, false, false},
        {586, false, false, false, false, false, false, false, false, false},
        {606, false, true, false, false, false, false, false, false, true},
        {610, false, true, false, false, false, false, false, false, true},
        {799, false, false, false, false, false, false, false, false, false},
        {800, false, false, false, false, true, false, false, false, false},
        {804, true, false, false, false, true, false, false, false, true},
        {805, false, false, false, false, true, false, false, false, false},
        {812, false, true, false, false, true, false, false, false, true},
        {813, false, false, false, false, false, false, false, false, false},
        {1000, false, false, true, false, false, false, false, true,
         false}, // form 3 outside the listed union
        {1010, false, false, false, false, false, false, false, true, false},
        {1011, false, false, false, false, false, false, false, false, false},
        {0, false, false, false, false, false, false, false, false, false},
        {-340, false, false, false, false, false, false, false, false, false},
    };
    for (const FamilleCase &c : cases) {
        // The compared arrays hold only booleans, so this trace is what names the failing number.
        SCOPED_TRACE(c.modele);
        // Same order as the fields of FamilleCase and as `want` below; two entries swapped in one
        // array only would compare different families.
        const std::array<bool, 9> got = {
            IsBulletinModelSetA(c.modele), IsBulletinModelSetB(c.modele), IsBulletinModelSetC(c.modele),
            IsBulletinModelSetD(c.modele), IsModularModel(c.modele),      IsQualifyingNonCpuModel(c.modele),
            IsModel500Range(c.modele),     IsModel1000Range(c.modele),    IsBulletinModelSetAny(c.modele)};
        const std::array<bool, 9> want = {c.a, c.b, c.c, c.d, c.modular, c.nonCpu, c.r500, c.r1000, c.any};
        // Comparing whole arrays prints all nine answers on a failure, and the loop goes on to the
        // next number.
        EXPECT_EQ(got, want);
    }
}
