// The lists a view of the three periods keeps for its pupil: each section's
// list of a period read once, a refused reading tried again, all dropped
// together.

#include "pedagogy/ListesPeriodes.h"

#include "core/base/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(ListesPeriodes, EachSectionOfAPeriodIsReadOnceUntilEmptied)
{
    TListesPeriodes listes;
    int appels = 0;
    // Makes a reader for one section and period. The counter goes up when the reader runs, not
    // when it is made, so it tells a real reading from a kept list; the text s1p2 names its origin
    // and would expose a mix-up.
    const auto lecture = [&appels](int section, int periode) {
        return [&appels, section, periode] {
            ++appels;
            return TListeSection{{QStringLiteral("s%1p%2").arg(section).arg(periode)}, {}};
        };
    };
    const struct
    {
        int section, periode;
        int appels;                // readings made so far
        // Counted per period across its sections: after sections 0 and 1 of period 1 it is 2, and
        // asking again leaves it there.
        std::array<int, 3> compte; // Lectures(1..3) after the ask
    } demandes[] = {
        {0, 1, 1, {1, 0, 0}}, {0, 1, 1, {1, 0, 0}}, {1, 1, 2, {2, 0, 0}},
        {0, 2, 3, {2, 1, 0}}, {1, 1, 3, {2, 1, 0}}, {3, 3, 4, {2, 1, 1}},
    };
    for (const auto &d : demandes) {
        SCOPED_TRACE(std::to_string(d.section) + "/" + std::to_string(d.periode));
        const TListeSection &l = listes.Liste(d.section, d.periode, lecture(d.section, d.periode));
        EXPECT_EQ(l.Textes, QStringList{QStringLiteral("s%1p%2").arg(d.section).arg(d.periode)});
        EXPECT_EQ(appels, d.appels);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(listes.Lectures(n), d.compte[n - 1]) << n;
    }
    listes.Vide();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(listes.Lectures(n), 0) << n;
    // The counts restart from zero, but appels goes on from 4 to 5.
    listes.Liste(0, 1, lecture(0, 1));
    EXPECT_EQ(appels, 5) << "read again after Vide";
}

TEST(ListesPeriodes, ARefusedReadingIsCountedAndTriedAgain)
{
    TListesPeriodes listes;
    bool refuse = true;
    const auto lecture = [&refuse] {
        if (refuse)
            throw Exception(QStringLiteral("Aucun modèle de bulletin"));
        return TListeSection{{}, {TLigneSuiviPeriode{7, QStringLiteral("Français"), QStringLiteral("Lire")}}};
    };
    EXPECT_THROW(listes.Liste(2, 2, lecture), Exception);
    // The attempt is counted before its success is known, but nothing is kept, so the next ask
    // runs the reader again and brings the count to 2.
    EXPECT_EQ(listes.Lectures(2), 1);
    refuse = false;
    const TListeSection &l = listes.Liste(2, 2, lecture);
    ASSERT_EQ(l.Lignes.size(), 1);
    EXPECT_EQ(l.Lignes[0].Texte, QStringLiteral("Lire"));
    EXPECT_EQ(listes.Lectures(2), 2);
    // Any further reading would now throw, so a quiet return proves the kept list was used.
    refuse = true;
    EXPECT_NO_THROW(listes.Liste(2, 2, lecture)) << "kept: not read again";
}

} // namespace
