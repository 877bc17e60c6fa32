/*
 * Imports one period's grades for a whole school and compares every line of every report card with
 * what it should hold. The fixture fills the database once per test; the single test then repeats
 * the import for each way of reading the cards, resetting grades and stamps in between. Rows are
 * turned into text before and after, and the expected text is worked out from the earlier one, so
 * that a line changed by mistake shows up as well as a line missed.
 */
#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kAnneeImport = 2024;
constexpr int kPeriodeImport = 2;

// More pupils than one preload reads, over several definitions.
class ImportCotes : public ::testing::Test
{
protected:
    ImportCotes()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 300, .classes = 4, .year = kAnneeImport});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        // Reverses the order that POS gives the subjects: 1 becomes 99 and 2 becomes 98.
        ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET POS = 100 - POS"));
    }

    // Every line of every card, its stamp as set or not.
    static QStringList Lignes()
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT BULLETINID, PERIODE_NUM, MATIEREID, COTE, COTE_COMPORTEMENT, REMARQUE1, DATE_MODIF FROM "
            "BULLETIN_ELEVE_MATIERE ORDER BY BULLETINID, PERIODE_NUM, MATIEREID")));
        QStringList lignes;
        while (q.next())
            lignes << QStringLiteral("%1/%2/%3 [%4] [%5] [%6] %7")
                          .arg(q.value(0).toInt())
                          .arg(q.value(1).toInt())
                          .arg(q.value(2).toInt())
                          .arg(q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                               q.value(5).toString(),
                               q.value(6).isNull() ? QStringLiteral("-") : QStringLiteral("date"));
        return lignes;
    }

    // Picks a grade from the card and the subject, so the import and the expected text agree
    // without sharing data: card 10 with subject 3 gives 13 % 4 = 1, "7,5". Neighbouring cards get
    // different grades, which exposes a grade written to the wrong one.
    static QString Cote(int carte, int matiere)
    {
        static const QString cotes[] = {QStringLiteral("12"), QStringLiteral("7,5"), QStringLiteral("NC"),
                                        QStringLiteral("15")};
        return cotes[(carte + matiere) % 4];
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

// However the cards are read, each pupil's own read or the preload, of the
// period or whole, the import writes the same rows: the period's grades of
// the pupils imported, stamped, and nothing else.
TEST_F(ImportCotes, PreloadedOrReadAloneTheCardsGetTheSameGrades)
{
    struct Cas
    {
        const char *nom;
        // Runs before the import and decides how the cards get into memory. The first case does
        // nothing and leaves the reading to GetBulletin. A failed ASSERT inside these functions
        // ends only the function, not the test.
        std::function<void(const QList<TEleve *> &)> lit;
    };
    const Cas cas[] = {
        {"chaque élève lu seul", [](const QList<TEleve *> &) {}},
        {"préchargés pour la période",
         [](const QList<TEleve *> &eleves) { ASSERT_EQ(PrechargeBulletins(eleves, kPeriodeImport).size(), eleves.size()); }},
        {"préchargés entiers",
         [](const QList<TEleve *> &eleves) { ASSERT_EQ(PrechargeBulletins(eleves).size(), eleves.size()); }},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL, DATE_MODIF = NULL WHERE "
                               "PERIODE_NUM = %1")
                    .arg(kPeriodeImport));
        // The previous case stamped the lines it wrote. With every stamp cleared before the lines
        // are read, any stamp found afterwards comes from this import.
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = NULL"));
        const QStringList avant = Lignes();
        TEcole ecole(QStringLiteral("0"), kAnneeImport, QString(), false, TDateTime(), std::nullopt, false);
        QList<TEleve *> eleves;
        for (int i = 0; i < ecole.NbClasses(); ++i)
            for (int j = 0; j < ecole.GetClasse(i)->NbEleves(); ++j)
                eleves << ecole.GetClasse(i)->GetEleve(j);
        // The last pupil stays out of the import.
        ASSERT_GT(eleves.size(), 256);
        // takeLast removes the pupil from the list and supplies the identifier for the query, so
        // neither the preload nor the import sees this pupil, whose card must stay unchanged.
        const int absent = FirstValue(QStringLiteral("SELECT MIN(BULLETINID) FROM BULLETIN_ELEVE WHERE "
                                                     "ELEVEID = %1")
                                          .arg(eleves.takeLast()->ELEVE_ID))
                               .toInt();
        c.lit(eleves);
        {
            // One transaction covers all the pupils. A failed ASSERT in the loop leaves the block
            // without reaching Commit.
            TSaveTransaction tx;
            for (TEleve *eleve : eleves) {
                TBulletinEleve *b = eleve->GetBulletin();
                TBulletinEleveMatieres *lignes = b->GetPeriodes()->FindPeriode(kPeriodeImport)->GetMatieres();
                ASSERT_GT(lignes->Count(), 0);
                for (int i = 0; i < lignes->Count(); ++i) {
                    TBulletinEleveMatiere *l = lignes->GetItem(i);
                    l->SetCote(Cote(b->Id, l->MATIEREID));
                    // Putting the changed line back into its own list makes it pending for the
                    // SaveAll below.
                    lignes->Add(l);
                }
                b->GetPeriodes()->SaveAll();
            }
            tx.Commit();
        }
        for (TEleve *eleve : eleves)
            eleve->ReleaseBulletins();

        QStringList attendu;
        int ecrites = 0;
        for (const QString &ligne : avant) {
            // The key before the first space, such as "12/2/7", splits into card, period and
            // subject.
            const QStringList cle = ligne.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('/'));
            const int carte = cle[0].toInt(), matiere = cle[2].toInt();
            if (cle[1].toInt() != kPeriodeImport || carte == absent) {
                attendu << ligne;
                continue;
            }
            ++ecrites;
            // Only the grade and the stamp change; behaviour and remark are cut out of the old
            // line. Splitting at "[" gives the key as part 0, the grade as part 1, the behaviour
            // as 2 and the remark as 3, each ending at "]", so these texts may not contain
            // brackets themselves.
            attendu << QStringLiteral("%1/%2/%3 [%4] [%5] [%6] date")
                           .arg(carte)
                           .arg(kPeriodeImport)
                           .arg(matiere)
                           .arg(Cote(carte, matiere),
                                ligne.section(QLatin1Char('['), 2, 2).section(QLatin1Char(']'), 0, 0),
                                ligne.section(QLatin1Char('['), 3, 3).section(QLatin1Char(']'), 0, 0));
        }
        // Requires more than two written lines per pupil on average, so the comparison below
        // cannot pass on a period without lines.
        EXPECT_GT(ecrites, eleves.size() * 2);
        EXPECT_EQ(Lignes(), attendu);
    }
}

} // namespace
