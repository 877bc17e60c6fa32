/*
 * Checks the discipline panel of a pupil's summary from the database up to the displayed strings.
 * Facts and a sanction are written first, then the installer fills a global hook, and what the
 * hook returns for each pupil is turned into a title and a text to compare. The hook table
 * outlives a test, so the fixture empties it on destruction.
 */
#include "discipline/ui/SyntheseDiscipline.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/tests/DisciplineFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct SyntheseDisciplineSchema
{
    SyntheseDisciplineSchema()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Bases are built before members, so both schemas are registered by the time env and school are
// constructed.
class SyntheseDisciplineDb : private SyntheseDisciplineSchema, public ::testing::Test
{
protected:
    ~SyntheseDisciplineDb() override { SyntheseDirectionHooks() = {}; }
    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;
};

// No fact, one fact without sanction, several facts whose newest carries a
// sanction with its place and due day: what the summary's hook reports.
TEST_F(SyntheseDisciplineDb, NewestFactAndItsSanctionThroughTheHook)
{
    const int sans = school.studentIds.at(0);
    const int un = school.studentIds.at(1);
    const int plusieurs = school.studentIds.at(2);
    // The label sits in the sixth field here and in the fourth for the other pupil's facts; the
    // panel must show either one as the last fact.
    AddDisciplineFact({un, Day(2024, 10, 1), TDateTime(), "", "", "Bavardage", "", "", "", ""});
    AddDisciplineFact({plusieurs, Day(2024, 9, 20), TDateTime(), "Oubli", "", "", "", "", "", ""});
    // Inserted before the 9:00 fact of the same day, so neither the date nor the insertion order
    // picks it out: only the time, 14:00 against 9:00, makes it the newest.
    const int dernier = AddDisciplineFact(
        {plusieurs, Day(2024, 11, 12), TDateTime::EncodeTime(14, 0, 0), "Insolence", "", "", "", "", "", ""});
    AddDisciplineFact(
        {plusieurs, Day(2024, 11, 12), TDateTime::EncodeTime(9, 0, 0), "Retard", "", "", "", "", "", ""});
    const int sanction = AddDisciplineSanction(dernier, QStringLiteral("Retenue"), 0);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE SANCTION_DISCIPLINE SET LIEU = :sLieu, DATESANCTION = :dJour "
                               "WHERE SANCTION_ID = :iId"));
    q.ParamByName(QStringLiteral("sLieu")).SetAsString(QStringLiteral("Local 12"));
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(Day(2024, 11, 20));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(sanction);
    q.ExecSQL();

    InstallSyntheseDiscipline();
    // An empty std::function would throw when called in the loop, so the test stops here instead.
    ASSERT_TRUE(bool(SyntheseDirectionHooks().Discipline));
    const auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                                std::nullopt, false);
    struct Cas
    {
        int eleve;
        const char *titre;
        const char *texte;
    };
    // One pupil for each form of the title: none, singular, and plural with 3 facts (one in
    // September, two on 12 November).
    const Cas cas[] = {
        {sans, "Disciplines    -   auncun fait disciplinaire consigné", ""},
        {un, "Disciplines    -   1 fait disciplinaire consigné", "Dernier fait consigné : Bavardage<BR><BR>"},
        {plusieurs, "Disciplines    -   3 faits disciplinaires consignés",
         "Dernier fait consigné : Insolence<BR><BR>Sanction Attribuée : Retenue Local 12<BR>à effectuer le : "
         "20/11/2024"},
    };
    for (const Cas &c : cas) {
        TEleve *eleve = ecole->GetEleveById(c.eleve);
        ASSERT_NE(eleve, nullptr) << c.eleve;
        const TPanneauSynthese p = PanneauDiscipline(SyntheseDirectionHooks().Discipline(*eleve));
        EXPECT_EQ(p.Titre.toStdString(), c.titre) << c.eleve;
        EXPECT_EQ(p.Texte.toStdString(), c.texte) << c.eleve;
    }
}

} // namespace
