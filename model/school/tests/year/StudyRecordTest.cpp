/*
 * Checks which ETUDES row GetEtude() turns into a pupil's study record, how the record's phase and
 * flags are derived, and how long it is kept. Tests that need their own rows write them before
 * Load() builds the school. The last one writes after loading instead, to tell a remembered record
 * from a fresh read.
 */
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"

TEST_F(YearDb, TheStudyRecordIsTheOpenRowOfTheYear)
{
    // Stops on a zero id, before the pupil is looked up and dereferenced.
    ASSERT_NE(school.classChangerId, 0);
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(school.classChangerId);
    const tEtudeEleve etude = e->GetEtude();
    EXPECT_EQ(etude.CLASSE_CODE, QStringLiteral("1G"));
    EXPECT_EQ(etude.SOUS_CLASSE, QStringLiteral("B"));
    EXPECT_EQ(etude.GRILLE_CODE, QStringLiteral("1C"));
    EXPECT_EQ(etude.CODE_IMPLANTATION, QStringLiteral("CENTRE"));
    EXPECT_TRUE(etude.DATE_SORTIE.IsZero());
    EXPECT_FALSE(etude.DATE_INS_CLASSE.IsZero());
    EXPECT_EQ(etude.INSCRIPTION_DATE, ecole->GetDateDebutAnnee());
    EXPECT_EQ(etude.ANNEE, QStringLiteral("1re année"));
    EXPECT_EQ(etude.DEGRE, QStringLiteral("1er degré"));
    EXPECT_EQ(etude.NIVEAU, 1);
    EXPECT_EQ(etude.TYPE_ENSEIGNEMENT, 1);
    EXPECT_EQ(etude.DESCRIPTIF, QStringLiteral("Commun"));
    EXPECT_EQ(etude.CODE_INTEXT, QStringLiteral("E"));
    EXPECT_FALSE(etude.CODE_RELIGION.isEmpty());
}

TEST_F(YearDb, WithoutAnOpenRowTheStudyRecordIsTheLatestExit)
{
    const int id = AddPupil(QStringLiteral("Deux"), QStringLiteral("Sorties"));
    Etude first;
    first.classe = first.grille = QStringLiteral("3G");
    first.sortie = Day(2025, 3, 12);
    AddStudy(id, first);
    Etude second = first;
    second.classe = second.grille = QStringLiteral("4G");
    // The row added last has the earlier exit, 20 January against 12 March, so only a choice by
    // date, not by insertion, gives 3G.
    second.sortie = Day(2025, 1, 20);
    AddStudy(id, second);
    const auto ecole = Load();
    const tEtudeEleve etude = ecole->GetEleveById(id)->GetEtude();
    EXPECT_EQ(etude.CLASSE_CODE, QStringLiteral("3G"));
    EXPECT_EQ(etude.DATE_SORTIE, Day(2025, 3, 12));
}

TEST_F(YearDb, StudyPhasesAndFlagsAreNormalised)
{
    AddClassCode(QStringLiteral("5P"), QStringLiteral("GP"), 2, 5);
    // The spaces check that the phase is trimmed before it is reduced to 3, as the case with an
    // empty phase expects.
    Exec(QStringLiteral("UPDATE GRILLE SET PHASE = ' P3 ' WHERE GRILLE_CODE = 'GP'"));
    AddClassCode(QStringLiteral("4 P 45"), QStringLiteral("45"), 2, 4);
    struct Case
    {
        const char *classe, *grille, *phaseSp, *phase;
        bool article45;
    };
    // P2 gives 2, OBS gives 1, a bare 4 stays 4, and an empty phase falls back on the GRILLE row.
    // The last case expects article 45 although the test does not set its column.
    const Case cases[] = {
        {"5P", "GP", "P2", "2", false}, {"5P", "GP", "OBS", "1", false}, {"5P", "GP", "P1", "1", false},
        {"5P", "GP", "", "3", false},   {"5P", "GP", "4", "4", false},   {"4 P 45", "45", "P2", "2", true},
    };
    std::vector<int> ids;
    for (const Case &c : cases) {
        Etude e;
        e.classe = QLatin1String(c.classe);
        e.grille = QLatin1String(c.grille);
        e.phase = QLatin1String(c.phaseSp);
        const int id = AddPupil(QStringLiteral("Phase"), QLatin1String(c.phaseSp));
        AddStudy(id, e);
        ids.push_back(id);
    }
    // The first case expects no article 45 by itself, so a true flag on this pupil must come from
    // the column updated below.
    const int flagged = ids.front();
    Exec(QStringLiteral("UPDATE ETUDES SET FLG_ARTICLE45 = 1, DEMANDE_RECOUVREMENT = '1', DATE_LIBRE = "
                        "'2025-02-03 00:00:00' WHERE ELEVE_ID = %1")
             .arg(flagged));
    const auto ecole = Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].phaseSp);
        TEleve *e = ecole->GetEleveById(ids[i]);
        const tEtudeEleve etude = e->GetEtude();
        // PHASE_SP stays as stored in the record; only Phase holds the derived digit.
        EXPECT_EQ(etude.PHASE_SP, QLatin1String(cases[i].phaseSp));
        EXPECT_EQ(etude.Phase, QLatin1String(cases[i].phase));
        EXPECT_EQ(etude.FlgArticle45, cases[i].article45 || ids[i] == flagged);
        EXPECT_EQ(etude.FlgDemandeRecouvrement, ids[i] == flagged);
        EXPECT_EQ(etude.FlgDateLibre, ids[i] == flagged);
        EXPECT_EQ(e->FlgDateLibre, ids[i] == flagged);
    }
    // The load turns only P1 to P3 into their digit.
    EXPECT_EQ(ecole->GetEleveById(ids[0])->PHASE_SP, QStringLiteral("2"));
    EXPECT_EQ(ecole->GetEleveById(ids[1])->PHASE_SP, QStringLiteral("OBS"));
}

TEST_F(YearDb, TheStudyRecordIsReadOnceItHasAnEnrolmentDate)
{
    auto ecole = Load();
    TEleve *e = ecole->GetEleveById(school.studentIds.at(10));
    // This call fills the record. The update below goes straight to the table, so the next call
    // must still give the old value.
    const QString before = e->GetEtude().SOUS_CLASSE;
    Exec(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'X' WHERE ELEVE_ID = %1").arg(e->ELEVE_ID));
    EXPECT_EQ(e->GetEtude().SOUS_CLASSE, before);

    // A pupil without row in the year is looked up again at each call.
    TEleve futur(kYear + 3);
    futur.ELEVE_ID = e->ELEVE_ID;
    // An empty record has no enrolment date, so it is not kept and the next call finds the row
    // added below.
    EXPECT_TRUE(futur.GetEtude().CLASSE_CODE.isEmpty());
    Etude e3;
    e3.year = kYear + 3;
    e3.classe = e3.grille = QStringLiteral("4G");
    e3.inscription = Day(kYear + 3, 9, 1);
    AddStudy(e->ELEVE_ID, e3);
    EXPECT_EQ(futur.GetEtude().CLASSE_CODE, QStringLiteral("4G"));
}
