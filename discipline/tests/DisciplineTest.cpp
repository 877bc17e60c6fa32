/*
 * Tests the pupil's discipline register, the planned days by family, the sending of validations to
 * a platform and the editing of sanction types, on a demo school stored in a test database. Most
 * tests insert rows first, then build a `TEcole`, reach a pupil or a list through it and compare
 * the result. The school and its pupils keep what they have loaded, so several checks compare
 * addresses to tell reuse from rebuilding. The platform test writes through the register itself
 * and checks the stored columns with direct queries.
 */
#include "discipline/tests/DisciplineFixture.h"

#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/ParamTypesSanction.h"
#include "discipline/tests/FausseSynchroDiscipline.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Being a base class, it registers both schemas before the fixture's members, and so before `env`,
// are constructed.
struct DisciplineSchemaFirst
{
    DisciplineSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Members are constructed in the order they are declared, so `env` must stay above `school`: the
// demo school is built once the data module is there. `module` and `boxes` then last for the whole
// test.
class DisciplineRegister : private DisciplineSchemaFirst, public ::testing::Test
{
protected:
    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({60, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;

    // Each call gives a new school with nothing loaded yet, owned by the caller. Tests that
    // compare cached pointers must therefore keep one instance and not call this twice.
    std::unique_ptr<TEcole> Ecole() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    // Takes its id from the data module's counter, like the fixture's other rows, so days added
    // for different sanctions do not collide.
    static void AjouteSeance(int sanction, TDateTime jour, bool realise)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, REALISE) VALUES (:iId, :iSanction, :dJour, :sRealise)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("SANCTION_PLANIFICATION")));
        q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanction);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("sRealise"))
            .SetAsString(realise ? QStringLiteral("1") : QStringLiteral("0"));
        q.ExecSQL();
    }
};

// The facts of the pupil's year, newest first, each with its most postponed
// sanction and its texts falling back on the earlier columns.
TEST_F(DisciplineRegister, FactsOfTheYearNewestFirstWithTheirSanction)
{
    const int pupil = school.studentIds.at(3);
    const int other = school.studentIds.at(4);
    // Three facts share 12 November to test the order within a day: 14:30, then 8:15, then the one
    // without a time.
    const int late = AddDisciplineFact({pupil, Day(2024, 11, 12), TDateTime::EncodeTime(14, 30, 0), "Bagarre",
                                        "", "", "", "M. Lambert", "B12", "D24-3"});
    // Only the earlier columns are filled here, which forces `GetResume` and `GetDetail` to fall
    // back on them.
    const int morning = AddDisciplineFact({pupil, Day(2024, 11, 12), TDateTime::EncodeTime(8, 15, 0), "", "",
                                           "Retard", "Arrivé à 9 h", "", "", ""});
    const int untimed =
        AddDisciplineFact({pupil, Day(2024, 11, 12), TDateTime(), "Oubli", "", "", "", "", "", ""});
    const int first =
        AddDisciplineFact({pupil, Day(2024, 9, 3), TDateTime(), "Insolence", "Détail", "", "", "", "", ""});
    // 10 August comes before the school year, so this fact is left out, as is the other pupil's:
    // four of the six remain.
    AddDisciplineFact({pupil, Day(2024, 8, 10), TDateTime(), "Année passée", "", "", "", "", "", ""});
    AddDisciplineFact({other, Day(2024, 10, 1), TDateTime(), "Autre élève", "", "", "", "", "", ""});
    AddDisciplineSanction(late, QStringLiteral("Retenue 1H"), 0);
    // The highest level, 2, is inserted neither first nor last, so picking a sanction by insertion
    // order would fail the test.
    AddDisciplineSanction(late, QStringLiteral("Retenue 2H"), 2);
    AddDisciplineSanction(late, QStringLiteral("Renvoi 1 Jour"), 1);

    const auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                                std::nullopt, false);
    TEleve *eleve = ecole->GetEleveById(pupil);
    // Stops the test here if the pupil is not found, since the pointer is dereferenced on the next
    // line.
    ASSERT_NE(eleve, nullptr);
    TRegistreDiscipline &registre = *eleve->GetRegistreDiscipline();
    ASSERT_EQ(registre.Count(), 4);
    QList<int> order;
    for (int i = 0; i < registre.Count(); ++i)
        order << registre.GetItem(i)->Id;
    EXPECT_EQ(order, (QList<int>{late, morning, untimed, first})) << "a fact without time last of its day";

    TFaitDiscipline &a = *registre.GetItem(0);
    ASSERT_NE(a.GetSanction(), nullptr);
    EXPECT_EQ(a.GetSanction()->Libelle, QStringLiteral("Retenue 2H"));
    // `GetSanction` returns one sanction, but the count covers all three.
    EXPECT_EQ(a.NbSanctions(), 3);
    EXPECT_EQ(a.NomProfesseur, QStringLiteral("M. Lambert"));
    EXPECT_EQ(a.Local, QStringLiteral("B12"));
    EXPECT_EQ(a.NumDocument, QStringLiteral("D24-3"));
    EXPECT_EQ(a.GetResume(), QStringLiteral("Bagarre"));
    // Both detail columns are empty for this fact, so the fallback gives an empty text too. Qt
    // treats null and empty strings as equal in this comparison.
    EXPECT_EQ(a.GetDetail(), QString());

    TFaitDiscipline &b = *registre.GetItem(1);
    EXPECT_EQ(b.GetSanction(), nullptr);
    EXPECT_EQ(b.GetResume(), QStringLiteral("Retard")) << "the earlier summary stands in";
    EXPECT_EQ(b.GetDetail(), QStringLiteral("Arrivé à 9 h"));
    EXPECT_EQ(registre.GetItem(3)->GetDetail(), QStringLiteral("Détail"));

    // The second call must return the same object, not read the register again.
    EXPECT_EQ(eleve->GetRegistreDiscipline(), &registre);
    // `registre`, `a` and `b` refer to what is released here, so nothing may use them after this
    // line.
    eleve->ReleaseRegistreDiscipline();
    EXPECT_TRUE(eleve->Cache.IsEmpty(TCacheEleve::RegistreDiscipline));
}

// The pupil's reduced register is kept while a later choice asks for no
// other fact, rebuilt otherwise, and freed with the register; the year's
// sanction types are read once.
TEST_F(DisciplineRegister, ReducedRegisterIsReusedWhileItCoversTheChoice)
{
    const int pupil = school.studentIds.at(5);
    const int a = AddDisciplineFact({pupil, Day(2024, 10, 1), TDateTime(), "A", "", "", "", "", "", ""});
    const int b = AddDisciplineFact({pupil, Day(2024, 10, 2), TDateTime(), "B", "", "", "", "", "", ""});
    const int c = AddDisciplineFact({pupil, Day(2024, 10, 3), TDateTime(), "C", "", "", "", "", "", ""});
    const auto ecole = Ecole();
    // Two calls on one school must give the same pointer, which shows that the types are kept
    // after the first.
    EXPECT_EQ(ecole->GetTypeSanctions(), ecole->GetTypeSanctions());
    TEleve *eleve = ecole->GetEleveById(pupil);
    ASSERT_NE(eleve, nullptr);
    // The reduced register takes the chosen fact ids as text.
    const QString sa = QString::number(a), sb = QString::number(b), sc = QString::number(c);
    TRegistreDisciplineReduit *premier = eleve->InitRegistreDisciplineReduit({sa, sb});
    ASSERT_EQ(premier->Count(), 2);
    // The choice {b} is contained in {a, b}, so the existing object is returned as it is.
    EXPECT_EQ(eleve->InitRegistreDisciplineReduit({sb}), premier);
    // The order of the ids does not matter: {b, a} is the same choice.
    EXPECT_EQ(eleve->InitRegistreDisciplineReduit({sb, sa}), premier);
    // c is not in {a, b}, so the register is rebuilt. `premier` must not be used from here on.
    TRegistreDisciplineReduit *autre = eleve->InitRegistreDisciplineReduit({sa, sc});
    ASSERT_EQ(autre->Count(), 2);
    // Facts come newest first whatever the order of the request: c is of 3 October and a of 1
    // October.
    EXPECT_EQ(autre->GetItem(0)->Id, c);
    // The reduced register shares the school's type table and does not hold a copy.
    EXPECT_EQ(autre->TabTypeSanctions(), ecole->GetTypeSanctions());
    eleve->ReleaseRegistreDiscipline();
    EXPECT_TRUE(eleve->Cache.IsEmpty(TCacheEleve::RegistreDiscipline));
}

// The planned days of one family for the pupils of the year, through the
// year's shared school-wide list.
TEST_F(DisciplineRegister, PlannedSanctionsOfAFamily)
{
    const int p1 = school.studentIds.at(1);
    const int p2 = school.studentIds.at(2);
    const int f1 = AddDisciplineFact({p1, Day(2024, 11, 4), TDateTime(), "Retenue", "", "", "", "", "", ""});
    const int f2 = AddDisciplineFact({p2, Day(2024, 11, 4), TDateTime(), "Renvoi", "", "", "", "", "", ""});
    // No pupil of the demo school is expected under this id, so the planned day exists in the
    // tables but must not reach the list.
    const int f3 =
        AddDisciplineFact({987654, Day(2024, 11, 4), TDateTime(), "Sorti", "", "", "", "", "", ""});
    // Written in lower case on purpose: the type must still be matched to the family "Retenue",
    // and its stored spelling is checked at the end.
    AjouteSeance(AddDisciplineSanction(f1, QStringLiteral("retenue 1h"), 0), Day(2024, 11, 6), false);
    AjouteSeance(AddDisciplineSanction(f2, QStringLiteral("Renvoi 1 Jour"), 0), Day(2024, 11, 7), false);
    AjouteSeance(AddDisciplineSanction(f3, QStringLiteral("Retenue 2H"), 0), Day(2024, 11, 8), false);
    const auto ecole = Ecole();
    TSanctionsPlanifiees liste;
    ecole->GetFaitsDisciplineParFamille(QStringLiteral("Retenue"), false, Day(2024, 11, 1), Day(2024, 11, 30),
                                        liste);
    ASSERT_EQ(liste.Items.size(), 1) << "the pupil outside the year is left out";
    EXPECT_EQ(liste.Items.at(0)->Id, p1);
    // The result refers to the school's shared list. This is compared before the second query,
    // which passes a different flag.
    EXPECT_EQ(liste.Source, ecole->DisciplineEcole);
    TSanctionsPlanifiees renvois;
    ecole->GetFaitsDisciplineParFamille(QStringLiteral("Renvoi"), true, Day(2024, 11, 1), Day(2024, 11, 30),
                                        renvois);
    ASSERT_EQ(renvois.Items.size(), 1);
    EXPECT_EQ(renvois.Items.at(0)->Id, p2);
    // Read after the second query on the same school: a filled list must keep its items valid by
    // itself, whatever the school does with its shared list.
    EXPECT_EQ(liste.Items.at(0)->TypeSanction, QStringLiteral("retenue 1h"))
        << "the first list outlives the second";
}

// Validations of platform facts: a refused send keeps the validation and
// marks the fact to send; a later accepted one clears the mark; a group
// sends each grouped platform fact with its recapitulative fact.
TEST_F(DisciplineRegister, PlatformValidationsAndRefusedSends)
{
    const int pupil = school.studentIds.at(7);
    const auto ecole = Ecole();
    TEleve *eleve = ecole->GetEleveById(pupil);
    ASSERT_NE(eleve, nullptr);
    TRegistreDiscipline &registre = *eleve->GetRegistreDiscipline();
    auto *fait = new TFaitDiscipline;
    fait->DateFait = Day(2024, 10, 14);
    fait->IdLmv = 321;
    // `fait` is a platform fact with its own validation. `groupe` has a platform number but no
    // validation date, and `recap` has no platform number.
    fait->ValidProvi = Day(2024, 10, 15);
    registre.Add(fait);
    auto *recap = new TFaitDiscipline;
    recap->DateFait = Day(2024, 10, 20);
    registre.Add(recap);
    auto *groupe = new TFaitDiscipline;
    groupe->DateFait = Day(2024, 10, 18);
    groupe->IdLmv = 322;
    registre.Add(groupe);
    auto *sanction = new TSanction;
    sanction->Libelle = QStringLiteral("Retenue 1H");
    recap->AddSanction(sanction);
    // The first save comes before the grouping because `recap->Id` is needed as the parent of
    // `groupe`.
    registre.Save();
    groupe->FaitParentID = recap->Id;
    // `groupe` is already stored, so the change is announced with `Modify` before the second save.
    registre.Modify(groupe);
    registre.Save();

    // Never passed to the function under test, yet it receives the calls, so it must be in scope
    // before the first send.
    FausseSynchroDiscipline plateforme;
    plateforme.refuse = true;
    EXPECT_FALSE(EnvoieValidationPlateforme(ecole.get(), registre, *fait));
    // Reads the column from the database and not the object, so the checks cover what was really
    // stored.
    auto envoyer = [&](int id) {
        return FirstValue(
            QStringLiteral("SELECT FLG_SEND_LMV FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(id));
    };
    EXPECT_EQ(envoyer(fait->Id).toInt(), 1);
    EXPECT_FALSE(
        FirstValue(QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1")
                       .arg(fait->Id))
            .isNull());
    plateforme.refuse = false;
    EXPECT_TRUE(EnvoieValidationPlateforme(ecole.get(), registre, *fait));
    // An accepted send puts the mark back to NULL, not to 0.
    EXPECT_TRUE(envoyer(fait->Id).isNull());
    // `recap` is not a platform fact itself; sending it goes through the facts grouped under it,
    // here only `groupe`.
    EXPECT_TRUE(EnvoieValidationPlateforme(ecole.get(), registre, *recap));
    // Each send is an InitParam followed by a Validation. The refused attempt is recorded as well,
    // hence two identical pairs for 321; the last pair carries 322 with the id of `recap` and 1 in
    // place of "aucun" and 0.
    EXPECT_EQ(plateforme.appels,
              (QStringList{"InitParam 0", "Validation 321 aucun 0", "InitParam 0", "Validation 321 aucun 0",
                           "InitParam 0", QStringLiteral("Validation 322 %1 1").arg(recap->Id)}));
}

// The parameters window's sanction-type buttons give a French message for
// every refusal and write nothing then.
TEST_F(DisciplineRegister, SanctionTypeButtonsExplainTheirRefusals)
{
    // Counts are compared with this starting value because the table may already hold types.
    const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt();
    // The second entry differs from the one accepted below only in the lower-case family, so the
    // family must match in case. The others try a blank label, one of 60 characters and
    // "exclusion".
    const TSaisieTypeSanction refus[] = {
        {QString(), QStringLiteral("  "), QString()},
        {QString(), QStringLiteral("Colle"), QStringLiteral("punition")},
        {QString(), QString(60, QLatin1Char('x')), QString()},
        {QString(), QStringLiteral("exclusion"), QString()},
    };
    for (const TSaisieTypeSanction &s : refus) {
        SCOPED_TRACE(s.Libelle.toStdString());
        QString message;
        // A refusal must return false, fill the message and leave the row count unchanged; the
        // message is declared inside the loop so an earlier text cannot satisfy the check.
        EXPECT_FALSE(EnregistreTypeSanction(s, message));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt(), avant);
    }
    QString message;
    EXPECT_TRUE(
        EnregistreTypeSanction({QString(), QStringLiteral("Colle"), QStringLiteral("Punition")}, message));
    QStringList libelles, familles;
    // The two lists run in parallel, so the index of a label gives its family.
    ListeTypesSanction(libelles, familles);
    EXPECT_EQ(libelles.size(), avant + 1);
    EXPECT_EQ(familles.at(libelles.indexOf(QStringLiteral("Colle"))), QStringLiteral("Punition"));
    EXPECT_FALSE(SupprimeTypeSanction(QStringLiteral("Inconnue"), message));
    EXPECT_TRUE(message.contains(QStringLiteral("Inconnue")));
    // Deletion ignores case: "colle" removes the type entered as "Colle".
    EXPECT_TRUE(SupprimeTypeSanction(QStringLiteral("colle"), message));
}

} // namespace
