/*
 * Checks how a pupil's results turn into counts of evaluations, tallies of competence levels and a
 * period mark, and how changes to them are stored. The fixture writes subjects, evaluations and
 * results to a test database, then loads the school year afresh, so the tests read what was stored
 * and not the objects that wrote it. Group subjects have no evaluations of their own here: the
 * pupil's religion or language code decides which sub-subject feeds them.
 */
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/evaluation/tests/EvaluationsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <memory>
#include <string>

using namespace BulletinsBuilder;
using namespace EvaluationsBuilder;

namespace {

constexpr int kAnneeResultats = 2025;

// Class subjects of the pupil's grid: mathematics, religion (Catholic and
// moral courses under it), modern language 1 (English and Dutch under it).
enum : int {
    kResMaths = 9301,
    kResReligion = 9302,
    kResCatholique = 9303,
    kResMorale = 9304,
    kResLangue = 9305,
    kResAnglais = 9306,
    kResNeerlandais = 9307,
};

// Competences of the subjects.
enum : int { kResC1 = 701, kResC2 = 702, kResC3 = 703, kResC4 = 704 };

// A pupil (religion "C", language "A") with results of every kind in his
// class and sub-class; each test reads them through the pupil.
class ResultatsEleve : public ::testing::Test
{
protected:
    ResultatsEleve()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 4, .year = kAnneeResultats});
        eleveId = PremierEleveGeneral(kAnneeResultats).eleveId;
        // These codes match the ones given to the Catholic and English subjects below, which is
        // how a group line finds its sub-subject. They are written before the first Ouvre() so
        // that the pupil is loaded with them.
        ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'C', CODE_LANGUE = 'A' WHERE ELEVE_ID = %1")
                    .arg(eleveId));
        InsereMatiere({kResMaths, QStringLiteral("Mathématiques")});
        InsereMatiere({kResReligion, QStringLiteral("Religion"), kMatiereReligion, 0});
        InsereMatiere({kResCatholique, QStringLiteral("Catholique"), 0, 0, QStringLiteral("C")});
        InsereMatiere({kResMorale, QStringLiteral("Morale"), 0, 0, QStringLiteral("M")});
        InsereMatiere({kResLangue, QStringLiteral("Langue moderne 1"), kMatiereLangue, 1});
        InsereMatiere({kResAnglais, QStringLiteral("Anglais"), kMatiereLangue, 0, QStringLiteral("A")});
        InsereMatiere(
            {kResNeerlandais, QStringLiteral("Néerlandais"), kMatiereLangue, 0, QStringLiteral("N")});
        // The inserts below take the class and grid codes from the loaded pupil, hence this first
        // reading. It comes too early for the class subjects, evaluations and results, so the
        // constructor ends with a second one.
        Ouvre();
        // Class subjects repeat the identifiers of their subjects, so the same constant serves for
        // CompteEvaluations, which takes a subject, and for Ligne(), which takes a class subject.
        // The fifth value, where given, is the group the sub-subject sits under.
        InsereMatieresClasse(eleve->CLASSE_CODE, eleve->GRILLE_CODE, kAnneeResultats,
                             {{kResMaths, kResMaths, 1, 0},
                              {kResReligion, kResReligion, 2, 1},
                              {kResCatholique, kResCatholique, 3, 1, kResReligion},
                              {kResMorale, kResMorale, 4, 1, kResReligion},
                              {kResLangue, kResLangue, 5, 0},
                              {kResAnglais, kResAnglais, 6, 0, kResLangue},
                              {kResNeerlandais, kResNeerlandais, 7, 0, kResLangue}});

        const int profA = school.teacherIds.at(0);
        const int profB = school.teacherIds.at(1);
        TEvaluationsMatiere liste(kAnneeResultats);
        const auto ajoute = [&](int matiere, int periode, std::uint8_t type, int max, int prof) {
            return AjouteEvaluation(liste, eleve->CLASSE_CODE, eleve->SOUS_CLASSE,
                                    {matiere, periode, type, max, prof, {}});
        };
        // In mathematics, period 1 gets five evaluations (m1, m2, m3, m6 and m7), period 2 gets m5
        // and period 0 gets m4.
        m1 = ajoute(kResMaths, 1, kEvaluationRessources, 20, profA);
        m2 = ajoute(kResMaths, 1, kEvaluationMixte, 20, profB);
        m3 = ajoute(kResMaths, 1, kEvaluationCompetences, 0, profA);
        m4 = ajoute(kResMaths, 0, kEvaluationCompetences, 0, profB);
        m5 = ajoute(kResMaths, 2, kEvaluationRessources, 10, profA);
        m6 = ajoute(kResMaths, 1, kEvaluationRessources, 10, profA);
        const int m7 = ajoute(kResMaths, 1, kEvaluationRessources, 10, profB);
        a1 = ajoute(kResAnglais, 1, kEvaluationMixte, 20, profA);
        const int n1 = ajoute(kResNeerlandais, 1, kEvaluationMixte, 20, profA);
        c1 = ajoute(kResCatholique, 1, kEvaluationMixte, 10, profB);
        // Another sub-class's evaluation, with the pupil's result on it: it is
        // not one of his class's and counts nowhere.
        const int ailleurs =
            AjouteEvaluation(liste, eleve->CLASSE_CODE, eleve->SOUS_CLASSE + QStringLiteral("Z"),
                             {kResMaths, 1, kEvaluationMixte, 20, profA, {}});

        // "NC" comes in both letter cases, with levels on m2 and without on m6: the first counts
        // as encoded, the second does not. On m3, kResC4 has level 0, which enters none of the
        // level counts.
        AjouteResultat(*eleve, m1, QStringLiteral("12"));
        AjouteResultat(*eleve, m2, QStringLiteral("NC"), {{kResC1, 1}, {kResC2, 1}});
        AjouteResultat(*eleve, m3, QString(), {{kResC3, 4}, {kResC4, 0}});
        AjouteResultat(*eleve, m4, QString(), {{kResC1, 2}});
        AjouteResultat(*eleve, m5, QStringLiteral("7,5"));
        AjouteResultat(*eleve, m6, QStringLiteral("nc"));
        AjouteResultat(*eleve, a1, QStringLiteral("15"), {{kResC1, 3}});
        AjouteResultat(*eleve, n1, QStringLiteral("20"), {{kResC2, 4}});
        AjouteResultat(*eleve, c1, QStringLiteral("4"), {{kResC1, 1}, {kResC2, 2}});
        AjouteResultat(*eleve, ailleurs, QStringLiteral("20"), {{kResC1, 4}});
        (void)m7; // no result: given, not encoded
        Ouvre();
    }

    // The year read again, the pupil's lists with it.
    void Ouvre()
    {
        // Dependants go first: the line points to the period, the period to the card, the card to
        // the pupil, and the pupil comes from the school. Releasing the school earlier would leave
        // dangling pointers in the others.
        ligne.reset();
        periode.reset();
        carte.reset();
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeResultats, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_TRUE(eleve);
        carte = std::make_unique<TBulletinEleve>(eleve);
        carte->MatieresClasse = eleve->GetGrille()->GetMatieresClasse();
        periode = std::make_unique<TBulletinElevePeriode>(carte.get());
        ligne = std::make_unique<TBulletinEleveMatiere>();
        ligne->Periode = periode.get();
    }

    // The line of the class subject (0: none).
    const TBulletinEleveMatiere *Ligne(int matiereClasse)
    {
        // One line object serves every call, so a new call also changes the class subject seen
        // through a pointer returned earlier. The period number is not set here; the tests pass it
        // to the calculations themselves.
        ligne->MatiereClasse = matiereClasse ? carte->MatieresClasse->FindById(matiereClasse) : nullptr;
        return ligne.get();
    }

    // Members are destroyed in reverse order of declaration, so the line, period, card and school
    // go before the data module. Keep env first.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    int eleveId = 0;
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0, a1 = 0, c1 = 0;
    std::unique_ptr<TBulletinEleve> carte;
    std::unique_ptr<TBulletinElevePeriode> periode;
    std::unique_ptr<TBulletinEleveMatiere> ligne;
};

} // namespace

// Mathematics in period 1 gives 3 encoded of 5: m1 by its points, m2 by its levels despite "NC",
// m3 by its levels without points. m6 has nothing but "nc" and m7 has no result, so they count in
// the total alone.
TEST_F(ResultatsEleve, EvaluationsGivenAndEncodedCountLevelsAndPointsOtherThanNC)
{
    TEvaluationsEleve *resultats = eleve->GetEvaluations();
    ASSERT_EQ(resultats, eleve->GetEvaluations());
    // Both lists hold ten entries, but not for the same evaluations: the results include the one
    // from the other sub-class, the evaluations include m7, which has no result.
    EXPECT_EQ(resultats->Count(), 10);
    EXPECT_EQ(eleve->GetEvaluationsMatiere()->Count(), 10);
    const struct
    {
        const char *name;
        int matiere;
        int periode;
        int encodees;
        int total;
    } cases[] = {
        // 12 points; "NC" with levels; no points with a level 0 entry; "nc";
        // no result.
        {"mathematics, period 1", kResMaths, 1, 3, 5},
        {"period 0 on its own", kResMaths, 0, 1, 1},
        {"period 2", kResMaths, 2, 1, 1},
        {"a period without evaluation", kResMaths, 3, 0, 0},
        {"the sub-subject", kResAnglais, 1, 1, 1},
        {"the group subject itself: no fallback", kResLangue, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A count cannot be -1, so an output left unset shows up even where 0 is expected.
        int encodees = -1, total = -1;
        resultats->CompteEvaluations(c.matiere, c.periode, encodees, total);
        EXPECT_EQ(encodees, c.encodees);
        EXPECT_EQ(total, c.total);
    }
}

// The tally for a period also takes in period 0. For mathematics in period 1, m2 gives levels 1
// and 1, m3 gives 4 and m4 gives 2, hence 2, 1, 0, 1. These four levels cover three distinct
// competences, as kResC1 appears in both m2 and m4.
TEST_F(ResultatsEleve, LevelCountsTakePeriodZeroAndTheChosenSubSubject)
{
    TEvaluationsEleve *resultats = eleve->GetEvaluations();
    const struct
    {
        const char *name;
        int matiereClasse;
        int periode;
        const char *langue; // the pupil's CODE_LANGUE
        int n1, n2, n3, n4;
        int distinctes; // NbCompetencesEvaluees of the line's own subject
    } cases[] = {
        // Mixed {1, 1}, competences {4, 0}, period 0 {2}.
        {"mathematics, period 1", kResMaths, 1, "A", 2, 1, 0, 1, 3},
        {"period 2: period 0 only", kResMaths, 2, "A", 0, 1, 0, 0, 1},
        {"language: English", kResLangue, 1, "A", 0, 0, 1, 0, 0},
        {"language: Dutch", kResLangue, 1, "N", 0, 0, 0, 1, 0},
        {"language: none of the sub-subjects", kResLangue, 1, "E", 0, 0, 0, 0, 0},
        {"religion: Catholic", kResReligion, 1, "A", 1, 1, 0, 0, 0},
        {"English itself", kResAnglais, 1, "A", 0, 0, 1, 0, 1},
        {"no class subject", 0, 1, "A", 0, 0, 0, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same result list serves all the cases, so the sub-subject has to be chosen from the
        // pupil's current code at each call, not remembered from the previous one.
        tEtudeEleve etude = eleve->GetEtude();
        etude.CODE_LANGUE = QString::fromLatin1(c.langue);
        eleve->SetEtude(etude);
        int n[4] = {-1, -1, -1, -1};
        resultats->CompteResultatsCompetences(Ligne(c.matiereClasse), c.periode, n[0], n[1], n[2], n[3]);
        EXPECT_EQ(n[0], c.n1);
        EXPECT_EQ(n[1], c.n2);
        EXPECT_EQ(n[2], c.n3);
        EXPECT_EQ(n[3], c.n4);
        if (c.distinctes >= 0)
            EXPECT_EQ(resultats->NbCompetencesEvaluees(c.matiereClasse, c.periode), c.distinctes);
    }
}

// The points are brought to the requested maximum, then to the nearest half, with quarters going
// up: 12 and 15 out of 20 make 27 of 40, or 6,75 out of 10, written 7. Failure is judged before
// that rounding, so 9,9 out of 20 is written 10 and still fails, while 10 passes.
TEST_F(ResultatsEleve, ThePeriodMarkKeepsHalfPointStepsAndFailsOnTheUnroundedMark)
{
    // Written with the comma whatever the locale.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TEvaluationsEleve *resultats = eleve->GetEvaluations();
    // Both pointers lead into the list that CalculeCote reads, so changing Points in memory is
    // enough and nothing is saved between cases. m6 and m7 share the period but have no number to
    // contribute.
    TEvaluationEleve *sur20 = resultats->FindByEvaluation(m1);
    TEvaluationEleve *autreSur20 = resultats->FindByEvaluation(m2);
    ASSERT_TRUE(sur20 && autreSur20);
    const struct
    {
        const char *points1; // out of 20
        const char *points2; // out of 20
        double maximum;
        const char *cote;
        bool echec;
    } cases[] = {
        {"12", "15", 10, "7", false}, // 6,75
        {"9", "NC", 20, "9", true},         {"13.3", "NC", 20, "13,5", false},
        {"13,3", "NC", 20, "13,5", false},  {"12", "NC", 20, "12", false},
        {"12,24", "NC", 20, "12", false},   {"12,25", "NC", 20, "12,5", false},
        {"12,74", "NC", 20, "12,5", false}, {"12,75", "NC", 20, "13", false},
        {"9,9", "NC", 20, "10", true}, // rounded up to half, failed all the same
        {"10", "NC", 20, "10", false},      {"9,5", "10,5", 20, "10", false},
        {"5", "", 10, "2,5", true},         {"30", "NC", 20, "30", false},
        {"-0,5", "NC", 20, "1", true}, // a negative fraction goes to the next whole
        {"1e1", "NC", 20, "", false},       {"NC", "", 20, "", false},
        {"abc", " ", 20, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.points1) + " / " + c.points2 + " on " + std::to_string(c.maximum));
        sur20->Points = QString::fromUtf8(c.points1);
        autreSur20->Points = QString::fromUtf8(c.points2);
        // Both outputs start from wrong values, so a case expecting an empty mark and no failure
        // also checks that the method writes them.
        bool echec = !c.echec;
        QString cote = QStringLiteral("avant");
        resultats->CalculeCote(Ligne(kResMaths), 1, c.maximum, echec, cote);
        EXPECT_EQ(cote, QString::fromUtf8(c.cote));
        EXPECT_EQ(echec, c.echec);
    }
    QLocale::setDefault(avant);

    // These rows use the points stored by the fixture and avoid mathematics in period 1, whose
    // points the loop above has overwritten. 7,5 of 10 becomes 15 of 20; 4 of 10 becomes 8, a
    // failure.
    const struct
    {
        const char *name;
        int matiereClasse;
        int periode;
        const char *religion;
        const char *cote;
        bool echec;
    } lignes[] = {
        {"period 2: 7,5 of 10", kResMaths, 2, "C", "15", false},
        {"no evaluation in the period", kResMaths, 3, "C", "", false},
        {"religion: the Catholic course's 4 of 10", kResReligion, 1, "C", "8", true},
        {"religion: moral course without evaluation", kResReligion, 1, "M", "", false},
        {"language: English's 15 of 20", kResLangue, 1, "C", "15", false},
        {"no class subject", 0, 1, "C", "", false},
    };
    for (const auto &c : lignes) {
        SCOPED_TRACE(c.name);
        tEtudeEleve etude = eleve->GetEtude();
        etude.CODE_RELIGION = QString::fromLatin1(c.religion);
        eleve->SetEtude(etude);
        bool echec = !c.echec;
        QString cote = QStringLiteral("avant");
        resultats->CalculeCote(Ligne(c.matiereClasse), c.periode, 20, echec, cote);
        EXPECT_EQ(cote, QString::fromUtf8(c.cote));
        EXPECT_EQ(echec, c.echec);
    }
}

// Removing a level reaches the table without a call to Save(), which the SQL count checks before
// the changed points are saved.
TEST_F(ResultatsEleve, LevelsAreSavedUnderTheResultAndRemovedAtOnce)
{
    TEvaluationsEleve *resultats = eleve->GetEvaluations();
    TEvaluationEleve *r = resultats->FindByEvaluation(m2);
    ASSERT_TRUE(r);
    EXPECT_EQ(resultats->FindByEvaluation(-5), nullptr);
    QStringList evaluees{QStringLiteral("9")};
    // The method appends to the list it receives and returns the full length: 3 with the "9"
    // already there, not the 2 competences added.
    EXPECT_EQ(r->GetCompetences()->ListeCompetencesEvaluees(evaluees), 3);
    EXPECT_EQ(evaluees, (QStringList{QStringLiteral("9"), QString::number(kResC1), QString::number(kResC2)}));
    r->RetireCompetence(kResC3); // none: nothing changes
    r->RetireCompetence(kResC1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE WHERE "
                                        "EVALUATION_ELEVE_ID = %1")
                             .arg(r->Id))
                  .toInt(),
              1);
    // Points changed and read again through the pupil.
    r->Points = QStringLiteral("14,5");
    resultats->Add(r);
    ASSERT_TRUE(resultats->Save());
    // A teacher's new evaluation shows once the pupil's lists are released.
    const int avant = eleve->GetEvaluationsMatiere()->Count();
    TEvaluationsMatiereProf prof(kAnneeResultats, school.teacherIds.at(0));
    AjouteEvaluation(prof, eleve->CLASSE_CODE, eleve->SOUS_CLASSE,
                     {kResMaths, 3, kEvaluationRessources, 20, school.teacherIds.at(0), {}});
    // The pupil's list is already loaded, so the new evaluation stays out of it until
    // ReleaseEvaluations() makes the next call read again. From then on the test fetches the
    // result anew and no longer uses resultats or r.
    EXPECT_EQ(eleve->GetEvaluationsMatiere()->Count(), avant);
    eleve->ReleaseEvaluations();
    EXPECT_EQ(eleve->GetEvaluationsMatiere()->Count(), avant + 1);
    TEvaluationEleve *relu = eleve->GetEvaluations()->FindByEvaluation(m2);
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->Points, QStringLiteral("14,5"));
    // The test never sets DateModif, on the result or on its level, so these dates have to come
    // from the saving itself.
    EXPECT_FALSE(relu->DateModif.IsZero());
    ASSERT_EQ(relu->GetCompetences()->Count(), 1);
    EXPECT_EQ(relu->GetCompetences()->GetItem(0)->CompetenceMatiereId, kResC2);
    EXPECT_EQ(relu->GetCompetences()->GetItem(0)->Resultat, 1);
    EXPECT_FALSE(relu->GetCompetences()->GetItem(0)->DateModif.IsZero());
}
