/*
 * Follows a pupil's internships from a TStages list to the STAGE table and back. The tests seed
 * employers, contacts and sectors, let TEmployeurs read them and build the list over it, so that
 * an internship read back points at items of that same TEmployeurs. Where a test holds the
 * employers itself, it therefore declares them before the lists, and they outlive them. Rows
 * inserted by hand bring in cases such as an unknown employer, and ValeurStage looks at raw
 * columns where the model would hide the difference.
 */
#include "core/Database.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StagesEleve : public ::testing::Test
{
protected:
    StagesEleve()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        // The ids are chosen to be crossed: contacts 11 and 12 belong to employer 1, contact 21 to
        // employer 2, and sector 5 is linked to employer 1 while sector 6 is linked to none.
        ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Garage Dupont'), "
                               "(2, 'Atelier Martin'), (3, 'Chantier Namur')"));
        ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM) VALUES "
                               "(11, 1, 'Dupont'), (12, 1, 'Lambert'), (21, 2, 'Martin')"));
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE) VALUES (5, 'Garage'), "
                               "(6, 'Horeca')"));
        ExecSql(QStringLiteral(
            "INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (5, 1)"));
        // Puts the STAGE counter above the ids 5, 6 and 9 that the tests insert by hand, so that
        // ids drawn for new internships do not meet them.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'STAGE'"));
    }
    std::unique_ptr<TestDataModule> env;
};

// Leaves EMPLOYEUR_ID, pupil and year unset; the save fills them from the Employeur pointer and
// from the list. The default rupture is an empty date, which means not broken off.
TStage *NouveauStage(TEmployeur *employeur, TDateTime debut, TDateTime fin, TDateTime rupture = {})
{
    auto *s = new TStage;
    s->Employeur = employeur;
    s->DATE_DEBUT = debut;
    s->DATE_FIN = fin;
    s->DATE_RUPTURE = rupture;
    return s;
}

QVariant ValeurStage(const QString &colonne, int stageId)
{
    return FirstValue(QStringLiteral("SELECT %1 FROM STAGE WHERE STAGE_ID = %2").arg(colonne).arg(stageId));
}

} // namespace

// Written through the list, read back latest start first with their
// employers; a broken-off internship tells its date, the others nothing; a
// row of an unknown employer is left out.
TEST_F(StagesEleve, InternshipsComeBackLatestFirstWithTheirEmployerAndBreakOff)
{
    TEmployeurs employeurs;
    ASSERT_EQ(employeurs.Count(), 3);
    {
        TStages stages(7, 2024, &employeurs);
        EXPECT_EQ(stages.Count(), 0);
        stages.Add(NouveauStage(employeurs.FindById(1), TDateTime::EncodeDate(2024, 9, 2),
                                TDateTime::EncodeDate(2024, 12, 20)));
        stages.Add(NouveauStage(employeurs.FindById(2), TDateTime::EncodeDate(2025, 2, 3),
                                TDateTime::EncodeDate(2025, 5, 30), TDateTime::EncodeDate(2025, 3, 14)));
        ASSERT_TRUE(stages.Save());
    }
    // Pupil 7 now has three rows, but employer 99 does not exist, so the list must show two; row 6
    // is pupil 8's.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT) "
                           "VALUES (5, 7, 2024, 99, '2025-06-01 00:00:00'), (6, 8, 2024, 1, "
                           "'2025-01-01 00:00:00')"));
    TStages stages(7, 2024, &employeurs);
    ASSERT_EQ(stages.Count(), 2);
    EXPECT_EQ(stages.Employeurs(), &employeurs);
    const struct
    {
        const char *employeur;
        TDateTime debut;
        const char *rupture;
    } attendus[] = {{"Atelier Martin", TDateTime::EncodeDate(2025, 2, 3), "14/03/2025"},
                    {"Garage Dupont", TDateTime::EncodeDate(2024, 9, 2), ""}};
    for (int i = 0; i < 2; ++i) {
        const TStage *s = stages.GetItem(i);
        ASSERT_NE(s->Employeur, nullptr);
        EXPECT_EQ(s->Employeur->NOM, QString::fromUtf8(attendus[i].employeur));
        EXPECT_EQ(s->DATE_DEBUT.Value(), attendus[i].debut.Value());
        EXPECT_EQ(s->GetDateRuptureTexte(), QString::fromLatin1(attendus[i].rupture));
        // True when the expected text has a first character, so an empty string stands for an
        // internship not broken off.
        EXPECT_EQ(s->IsRompu(), *attendus[i].rupture != 0);
        EXPECT_EQ(stages.FindById(s->Id), s);
    }
    EXPECT_EQ(stages.FindById(5), nullptr);
    // Taking the break-off back clears the stored date and comment.
    stages.GetItem(0)->SetRupture(QString(), TDateTime());
    // Adding an item the list already holds puts its change up for saving. No second row may come
    // of it: the last count of this test would be 3 instead of 2.
    stages.Add(stages.GetItem(0));
    ASSERT_TRUE(stages.Save());
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT DATE_RUPTURE FROM STAGE WHERE EMPLOYEUR_ID = 2")).isNull());
    // Deleting one removes its row only.
    stages.Delete(stages.GetItem(0));
    ASSERT_TRUE(stages.Save());
    // Left are the garage's row and row 5, which the list did not show because of its employer;
    // the save must not remove it.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM STAGE WHERE ELEVE_ID = 7")).toInt(), 2);
}

// Every column survives a save and a reload, the contacts, the sector and the
// place resolved among the employers' items.
TEST_F(StagesEleve, EveryColumnIsWrittenAndReadBack)
{
    TEmployeurs employeurs;
    TEmployeur *garage = employeurs.FindById(1);
    int id = 0;
    {
        TStages stages(7, 2025, &employeurs);
        TStage *s =
            NouveauStage(garage, TDateTime::EncodeDate(2025, 9, 1), TDateTime::EncodeDate(2026, 6, 30));
        s->DUREE = 10;
        s->PERIODE_ESSAI_M = 2;
        s->SALAIRE_MENSUEL = 412.75;
        s->PREMIER_PAIEMENT = TDateTime::EncodeDate(2025, 10, 1);
        s->DATE_SIGNATURE = TDateTime::EncodeDate(2025, 8, 25);
        s->DOCS_ID = 40;
        s->NB_HEURE_ENTREPRISE = 24;
        s->NB_HEURE_FORMATION = 12;
        s->PROF_ID = 17;
        s->LIEU_ID = 3;
        s->Tuteur = garage->GetResponsables()->FindById(12);
        s->Representant = garage->GetResponsables()->FindById(11);
        s->Secteur = garage->FindSecteurById(5);
        s->SetRupture(QStringLiteral("Départ de l'élève"), TDateTime::EncodeDate(2026, 1, 15));
        stages.Add(s);
        ASSERT_TRUE(stages.Save());
        // Taken before the block ends, because s is not used once its list is gone.
        id = s->Id;
        // Neither was set above: the year comes from the list and the employer id from the
        // Employeur pointer.
        EXPECT_EQ(s->ANNEE_SCOLAIRE, 2025);
        EXPECT_EQ(s->EMPLOYEUR_ID, 1);
    }
    EXPECT_EQ(ValeurStage(QStringLiteral("TUTEUR_ID"), id).toInt(), 12);
    EXPECT_EQ(ValeurStage(QStringLiteral("SECTEUR_ACTIVITE_ELEVE_ID"), id).toInt(), 5);

    TStages relu(7, 2025, &employeurs);
    ASSERT_EQ(relu.Count(), 1);
    const TStage *s = relu.GetItem(0);
    EXPECT_EQ(s->Id, id);
    EXPECT_EQ(s->ELEVE_ID, 7);
    EXPECT_EQ(s->ANNEE_SCOLAIRE, 2025);
    // Pointers can be compared because both lists were built over the same employeurs; the items
    // are looked up there, not copied.
    EXPECT_EQ(s->Employeur, garage);
    EXPECT_EQ(s->DATE_DEBUT.Value(), TDateTime::EncodeDate(2025, 9, 1).Value());
    EXPECT_EQ(s->DATE_FIN.Value(), TDateTime::EncodeDate(2026, 6, 30).Value());
    EXPECT_EQ(s->DUREE, 10);
    EXPECT_EQ(s->PERIODE_ESSAI_M, 2);
    EXPECT_DOUBLE_EQ(s->SALAIRE_MENSUEL, 412.75);
    EXPECT_EQ(s->PREMIER_PAIEMENT.Value(), TDateTime::EncodeDate(2025, 10, 1).Value());
    EXPECT_EQ(s->DATE_SIGNATURE.Value(), TDateTime::EncodeDate(2025, 8, 25).Value());
    EXPECT_EQ(s->DOCS_ID, 40);
    EXPECT_EQ(s->NB_HEURE_ENTREPRISE, 24);
    EXPECT_EQ(s->NB_HEURE_FORMATION, 12);
    EXPECT_EQ(s->PROF_ID, 17);
    EXPECT_EQ(s->LIEU_ID, 3);
    EXPECT_EQ(s->Tuteur, garage->GetResponsables()->FindById(12));
    EXPECT_EQ(s->Representant, garage->GetResponsables()->FindById(11));
    EXPECT_EQ(s->Secteur, employeurs.GetSecteursActivites()->FindById(5));
    EXPECT_EQ(s->GetDateRuptureTexte(), QStringLiteral("15/01/2026"));
    EXPECT_EQ(s->COMMENTAIRE_RUPTURE, QStringLiteral("Départ de l'élève"));
}

// No contact is NULL, no place 0; a sector left unset keeps the stored one;
// a row keeps its year when another year's list writes it; contacts or a
// sector the employer does not have resolve to nothing.
TEST_F(StagesEleve, MissingLinksAreWrittenAsNothingAndYearsKept)
{
    ExecSql(QStringLiteral(
        "INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, "
        "TUTEUR_ID, REPRESENTANT_ID, SECTEUR_ACTIVITE_ELEVE_ID, LIEU_ID) VALUES (9, 7, 2023, 1, "
        "'2023-10-01 00:00:00', 21, 12, 6, 3)"));
    TEmployeurs employeurs;
    // The list's year is no filter: the row of 2023 is in the list built for 2025. The year serves
    // for new rows, and the last check shows that 2023 stays.
    TStages stages(7, 2025, &employeurs);
    ASSERT_EQ(stages.Count(), 1);
    TStage *s = stages.GetItem(0);
    EXPECT_EQ(s->Tuteur, nullptr); // contact 21 belongs to another employer
    EXPECT_EQ(s->Representant, employeurs.FindById(1)->GetResponsables()->FindById(12));
    EXPECT_EQ(s->Secteur, nullptr); // the garage is not linked to sector 6
    s->Representant = nullptr;
    s->LIEU_ID = 0;
    stages.Add(s);
    // The save treats unresolved links in two ways: the tutor that resolved to nothing is written
    // as NULL over the stored 21, while the unresolved sector leaves the stored 6.
    ASSERT_TRUE(stages.Save());
    EXPECT_TRUE(ValeurStage(QStringLiteral("TUTEUR_ID"), 9).isNull());
    EXPECT_TRUE(ValeurStage(QStringLiteral("REPRESENTANT_ID"), 9).isNull());
    EXPECT_EQ(ValeurStage(QStringLiteral("LIEU_ID"), 9).toInt(), 0);
    EXPECT_EQ(ValeurStage(QStringLiteral("SECTEUR_ACTIVITE_ELEVE_ID"), 9).toInt(), 6);
    EXPECT_EQ(ValeurStage(QStringLiteral("ANNEE_SCOLAIRE"), 9).toInt(), 2023);
}

// Without a school year the pupil's list reads the employers itself and keeps
// them alive; released, it is read again.
TEST_F(StagesEleve, APupilWithoutSchoolYearReadsItsOwnEmployers)
{
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT) "
                           "VALUES (9, 7, 2023, 2, '2023-10-01 00:00:00')"));
    TEleve eleve(2024);
    eleve.ELEVE_ID = 7;
    TStages *stages = eleve.GetStages();
    ASSERT_NE(stages->Employeurs(), nullptr);
    ASSERT_EQ(stages->Count(), 1);
    EXPECT_EQ(stages->GetItem(0)->Employeur->NOM, QStringLiteral("Atelier Martin"));
    EXPECT_EQ(eleve.GetStages(), stages);
    // Deleted behind the list's back: the list already read would still hold one internship, so
    // the 0 below shows that the release led to a new read. The stages pointer is not used after
    // the release.
    ExecSql(QStringLiteral("DELETE FROM STAGE"));
    eleve.ReleaseStages();
    EXPECT_EQ(eleve.GetStages()->Count(), 0);
}
