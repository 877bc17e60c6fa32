// The fact proposed for late arrivals: its text, and its save in one
// transaction that leaves nothing behind when refused.
#include "discipline/FaitRetard.h"

#include "absences/AbsencesSchema.h"
#include "absences/Retards.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

// The first date selects the wording. Left null, the text names a single day, the last date; when
// set, it names the period from the first date to the last. 8 October 2024 gives "mardi 8 octobre
// 2024", while the period form carries no weekday.
TEST(FaitRetardTexte, ThresholdDayOrPeriod)
{
    const struct
    {
        int nombre;
        TDateTime premier, dernier;
        const char *attendu;
    } cas[] = {
        {3, TDateTime(), TDateTime::EncodeDate(2024, 10, 8),
         "Léa a comptabilisé 3 retards injustifiés en date du mardi 8 octobre 2024."},
        {5, TDateTime::EncodeDate(2024, 9, 1), TDateTime::EncodeDate(2024, 9, 30),
         "Léa a comptabilisé 5 retards injustifiés pour la période du 1 septembre 2024 au 30 septembre "
         "2024."}};
    for (const auto &c : cas)
        EXPECT_EQ(TexteFaitRetard(QStringLiteral("Léa"), c.nombre, c.premier, c.dernier),
                  QString::fromUtf8(c.attendu));
}

namespace {

// Registers the schemas from a constructor so that this happens early: as the first base of the
// fixture it runs before the test base, the members and the constructor body that creates the data
// module.
struct SchemaFaitRetard
{
    SchemaFaitRetard()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
    }
};

class FaitRetardDb : private SchemaFaitRetard, public ::testing::Test
{
protected:
    // The order matters: the data module comes first, then the school rows and the user, and
    // TEcole last, because it is loaded for 2024 from those rows. The clock is fixed at 15 October
    // 2024, which makes the sending date checked below repeatable. The destructor resets it so
    // that later tests do not inherit it.
    FaitRetardDb()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({40, 0, 2024});
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 9, 30, 0));
        TQueryInternal u;
        u.SQL().Add(
            QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('EDUC', 'Dupont', "
                           "'Marie')"));
        u.ExecSQL();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(school.studentIds.at(0));
    }
    ~FaitRetardDb() override { Clock::Reset(); }

    // Returns the first field of the first row, so the query must yield one, as COUNT(*) does.
    static int Count(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Inserts a late arrival straight into ABSENCES, without going through the loaded pupil. The
    // day must differ between calls if the table allows one row per pupil, day and period, since
    // the period is fixed at 1.
    void Late(TDateTime day)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES "
                                   "(:iEleve, :dJour, 1, 2)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        q.ExecSQL();
    }

    // Members are destroyed in reverse order, so the school goes before the data module. The eleve
    // pointer is obtained from ecole and must not be used after it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
};

} // namespace

TEST_F(FaitRetardDb, TheFactIsSavedDatedAndLevelledAndThePupilIsNoLongerDue)
{
    // Five late arrivals with a threshold of 3 complete one step, as 5 / 3 = 1. That step was
    // reached on the third arrival, 3 October, so the fact is expected with level 1, a count of 3
    // and that date, although the total passed in is 5.
    for (int d : {1, 2, 3, 7, 8})
        Late(TDateTime::EncodeDate(2024, 10, d));
    QList<TEleve *> dus;
    ecole->GetElevesNiveauRetard(dus, 3);
    ASSERT_EQ(dus, QList<TEleve *>{eleve});

    TDemandeFaitRetard d;
    // The two null dates mean that no period is given, which leads to the single-day wording.
    ASSERT_TRUE(PrepareFaitRetard(*ecole, *eleve, 3, CountRetardsInjustifiesAnnee(*eleve), TDateTime(),
                                  TDateTime(), QStringLiteral("EDUC"), d));
    TFaitRetard f;
    f.CodeUser = d.CodeUser;
    f.DateFait = d.DateFait;
    f.Detail = TexteFaitRetard(eleve->PRENOM, d.Nombre, d.Premier, d.Dernier);
    f.NiveauRetard = d.Niveau;
    TFaitDiscipline *fait = EnregistreFaitRetard(*eleve, f);
    ASSERT_NE(fait, nullptr);
    EXPECT_GT(fait->Id, 0);

    // Reads the row back by its id, so the checks cover what reached the table and not just the
    // returned object.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM FAIT_DISCIPLINE WHERE FAIT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(fait->Id);
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), eleve->ELEVE_ID);
    EXPECT_EQ(DateOnly(q.FieldByName(QStringLiteral("DATE_FAIT")).AsDateTime()),
              TDateTime::EncodeDate(2024, 10, 3));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NIVEAU_RETARD")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("EDUC"));
    // The name comes from the UTILISATEUR row of EDUC inserted by the fixture, surname first.
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_PROFESSEUR")).AsString(), QStringLiteral("Dupont Marie"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("SANCTION_PROPOSEE")).AsString().isEmpty());
    // Compares the end of the text only, because it starts with the first name of a generated
    // pupil.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("DETAILS"))
                    .AsString()
                    .endsWith(QStringLiteral(
                        "a comptabilisé 3 retards injustifiés en date du jeudi 3 octobre 2024.")));
    // The register keeps the day it was sent.
    EXPECT_EQ(DateOnly(q.FieldByName(QStringLiteral("DATE_ENVOI")).AsDateTime()), DateOnly(Clock::Now()));

    // The list still holds the pupil from the first call, so an empty result also proves that the
    // call clears it before filling.
    ecole->GetElevesNiveauRetard(dus, 3);
    EXPECT_TRUE(dus.isEmpty());
    // The sixth arrival completes a second step, 6 / 3 = 2, which exceeds the saved level 1 and
    // makes the pupil due again.
    Late(TDateTime::EncodeDate(2024, 10, 9));
    ecole->GetElevesNiveauRetard(dus, 3);
    EXPECT_EQ(dus, QList<TEleve *>{eleve}); // step 2 above level 1
}

TEST_F(FaitRetardDb, ARefusedDayWritesNothingAndLeavesTheRegisterClean)
{
    TFaitRetard f;
    f.CodeUser = QStringLiteral("EDUC");
    // 3 October 2023 lies before the 2024 school year that the fixture loads; the other fields are
    // filled in, so the date is the reason for the refusal.
    f.DateFait = TDateTime::EncodeDate(2023, 10, 3);
    f.Detail = QStringLiteral("texte");
    f.NiveauRetard = 1;
    // Taken before the attempt, so the check shows that the refused fact was not left in the
    // register.
    const int avant = eleve->GetRegistreDiscipline()->Count();
    EXPECT_THROW(EnregistreFaitRetard(*eleve, f), EFaitDisciplineHorsDate);
    EXPECT_EQ(eleve->GetRegistreDiscipline()->Count(), avant);
    EXPECT_FALSE(eleve->GetRegistreDiscipline()->IsModified());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), 0);
}
