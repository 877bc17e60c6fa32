/*
 * Writes absence periods for one pupil and none for another, then checks the summary each gets
 * through the hook filled by InstallSyntheseAbsences(). The rows go in before LoadYear(), and the
 * hook is tested for a target before it is called. PanneauAbsences() then turns the same summary
 * into the caption that is compared.
 */
#include "absences/ui/SyntheseAbsences.h"

#include "absences/tests/AbsencesFixture.h"
#include "model/student/Class_Eleve.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SyntheseAbsencesDb : public AbsencesDb
{
protected:
    // The hooks outlive the fixture, so they are emptied here; otherwise the installed function
    // would still be set in the next test.
    ~SyntheseAbsencesDb() override { SyntheseDirectionHooks() = {}; }

    static std::string Forme(const TSyntheseAbsences &s)
    {
        return std::to_string(s.NonJustifies) + '/' + std::to_string(s.DemiJours) + '/' +
               std::to_string(s.Retards) + '/' + std::to_string(s.MotsExcuses);
    }
};

// The summary's four counters through the installed hook: unjustified
// half-days with the initial ones, absent half-days, late periods, excused
// half-days; the panel's caption from them.
TEST_F(SyntheseAbsencesDb, CountersOfTheYearThroughTheHook)
{
    const int avec = school.studentIds.at(0);
    const int sans = school.studentIds.at(1);
    AddPeriods(avec, Day(2024, 10, 8), {1, 2, 3}, 1, 0);                        // unjustified morning
    AddPeriods(avec, Day(2024, 10, 9), {1, 2, 3}, 1, AddJustification(excuse)); // excused morning
    AddPeriods(avec, Day(2024, 10, 10), {6, 7}, 1, AddJustification(medical));  // medical afternoon
    AddPeriods(avec, Day(2024, 10, 11), {1, 6}, 2, 0);                          // late twice
    AddPeriods(avec, Day(2024, 8, 20), {1, 2, 3}, 1, 0);                        // before the year
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 2 WHERE ELEVE_ID = %1").arg(avec));

    InstallSyntheseAbsences();
    ASSERT_TRUE(bool(SyntheseDirectionHooks().Absences));
    const std::unique_ptr<TEcole> ecole = LoadYear();
    struct Cas
    {
        int eleve;
        const char *attendu;
        const char *titre;
    };
    // Unjustified: 1 morning on 8 October plus the 2 initial ones gives 3. Absent half-days: 8, 9
    // and 10 October. Late: periods 1 and 6. Excused: 9 October, as the medical afternoon does not
    // count there.
    const Cas cas[] = {
        {avec, "3/3/2/1", "Absences   -   3 demi-jours non justifiés"},
        {sans, "0/0/0/0", "Absences   -   Aucune absence injustifée"},
    };
    for (const Cas &c : cas) {
        TEleve *eleve = ecole->GetEleveById(c.eleve);
        ASSERT_NE(eleve, nullptr) << c.eleve;
        const TSyntheseAbsences s = SyntheseDirectionHooks().Absences(*eleve);
        EXPECT_EQ(Forme(s), c.attendu) << c.eleve;
        EXPECT_EQ(PanneauAbsences(s).Titre.toStdString(), c.titre) << c.eleve;
    }
}

} // namespace
