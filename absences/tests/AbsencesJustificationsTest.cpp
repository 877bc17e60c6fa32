/*
 * Checks how a register turns stored absences into justified, refused and per-code half-days. Each
 * case writes its marks for a pupil of its own on one Monday, then a fresh register reads them
 * back under the fixture's rules and its counts are compared with the table.
 */
#include "absences/tests/AbsencesFixture.h"

#include <string>
#include <vector>

namespace {

struct MarqueJustifiee
{
    std::vector<int> periodes;
    int type;
    int modele; // 0 none; -1 medical "M", -2 excuse "E", -3 refused "X", -4 information "S"
};

class AbsencesJustifiees : public AbsencesDb
{
};

// Justified, not accepted and by-code half-days, each day alone (thresholds 3
// and 2, afternoon from period 6).
TEST_F(AbsencesJustifiees, DemiJoursJustifiesRefusesEtParCode)
{
    struct Cas
    {
        const char *nom;
        std::vector<MarqueJustifiee> marques;
        int justifies, refuses, codeM, codeE, codeX;
    };
    // In the last case, two periods under M and one under E reach the morning threshold of 3
    // together, so one half-day is justified. Neither code reaches 3 alone, so both code counts
    // stay 0.
    const Cas cas[] = {
        {"matin: deux absences nues, une médicale", {{{1, 2}, kAbsent, 0}, {{3}, kAbsent, -1}}, 0, 0, 0, 0, 0},
        {"matin médical", {{{1, 2, 3}, kAbsent, -1}}, 1, 0, 1, 0, 0},
        {"matin excusé, après-midi médical", {{{1, 2, 3}, kAbsent, -2}, {{6, 7}, kAbsent, -1}}, 2, 0, 1, 1, 0},
        {"matin sous un motif refusé", {{{1, 2, 3}, kAbsent, -3}}, 0, 1, 0, 0, 0},
        {"après-midi refusé, matin sans motif", {{{6, 7}, kAbsent, -3}, {{1, 2, 3}, kAbsent, 0}}, 0, 1, 0, 0, 0},
        {"journée médicale", {{{1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, -1}}, 2, 0, 2, 0, 0},
        {"retards sous certificat", {{{1, 2, 3}, kRetard, -1}}, 0, 0, 0, 0, 0},
        {"note informative: présent", {{{1, 2, 3}, kPresent, -4}}, 0, 0, 0, 0, 0},
        {"motifs mêlés sous le seuil", {{{1, 2}, kAbsent, -1}, {{3}, kAbsent, -2}}, 1, 0, 0, 0, 0},
    };
    const TDateTime lundi = Day(2024, 10, 7);
    for (size_t i = 0; i < std::size(cas); ++i) {
        const Cas &c = cas[i];
        SCOPED_TRACE(std::string(c.nom));
        // All cases share the same date, so a pupil used twice would add one case's periods to
        // another's.
        const int eleve = school.studentIds.at(int(i));
        for (const MarqueJustifiee &m : c.marques)
            AddPeriods(eleve, lundi, m.periodes, m.type, m.modele ? AddJustification(ModelOf(m.modele)) : 0);
        TModeleJustificatifs modeles;
        TAbsences a(eleve, &modeles, Rules());
        EXPECT_EQ(a.CountHalfDaysJustified(lundi, lundi), c.justifies);
        EXPECT_EQ(a.CountHalfDaysInvalid(lundi, lundi), c.refuses);
        EXPECT_EQ(a.CountHalfDaysMedical(lundi, lundi), c.codeM);
        // The model's code is stored as "M"; asking for "m" shows that the case of the letter is
        // ignored.
        EXPECT_EQ(a.CountHalfDaysJustifiedCode(QStringLiteral("m"), lundi, lundi), c.codeM);
        EXPECT_EQ(a.CountHalfDaysJustifiedCode(QStringLiteral("E"), lundi, lundi), c.codeE);
        // Expected to be 0 in every case: a refused model has a code too, but its half-days are
        // not justified ones.
        EXPECT_EQ(a.CountHalfDaysJustifiedCode(QStringLiteral("X"), lundi, lundi), c.codeX);
        EXPECT_EQ(a.CountHalfDaysJustifiedCode(QString(), lundi, lundi), 0);
        // Outside the dates asked nothing counts.
        EXPECT_EQ(a.CountHalfDaysJustified(lundi + 1, lundi + 5), 0);
    }
}

} // namespace
