// The NC tool over the pupils of one model, the cards of a batch written
// together: a pupil whose write fails is named, his card left whole as it
// was, and every other pupil of his batch written all the same.

#include "reportcard/OutilsModules.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>
#include <string>

namespace outilsmodulesnctest {

// The school year is named by the year it starts in, so the clock fixed below on 20 May of
// kAnneeNC + 1 falls inside it. The seeded cards, the queries and the school object share this
// year; changing it in one place alone would leave them looking at different cards.
constexpr int kAnneeNC = 2024;
constexpr int kModeleNC = 320;
constexpr int kPeriodeNC = 3; // blank in the fixture's cards

// A base class rather than a call in the fixture's constructor: bases are built before members, so
// the schemas are registered by the time env and school are constructed.
struct SchemasNC
{
    SchemasNC()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
    }
};

// A fault on the UPDATE of one line of one card.
void InstallePanneLigne(int bulletin, int matiere)
{
    TDatabase *db = DataModule1->DBItm;
    // Both branches refuse the row before it changes and raise the same text, which the test later
    // looks for in the pupil's message. The failure is therefore a real database error passing
    // through the tool's own write path.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // PostgreSQL needs a function for its trigger to call. OR REPLACE matters because
        // RetirePanneLigne drops only the trigger: the next case finds the old function still
        // there and overwrites it with its own card and subject.
        db->Execute(
            QStringLiteral("CREATE OR REPLACE FUNCTION panne_nc() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN IF NEW.BULLETINID = %1 AND NEW.MATIEREID = %2 THEN RAISE EXCEPTION "
                           "'panne simulée'; END IF; RETURN NEW; END $$")
                .arg(bulletin)
                .arg(matiere));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_nc BEFORE UPDATE ON BULLETIN_ELEVE_MATIERE FOR EACH ROW "
                           "EXECUTE FUNCTION panne_nc()"));
    } else {
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open
        // with the earlier ones in it, whereas PostgreSQL refuses further work until a rollback.
        // The same test thus puts the tool through two different states after an error.
        db->Execute(QStringLiteral("CREATE TRIGGER panne_nc BEFORE UPDATE ON BULLETIN_ELEVE_MATIERE WHEN "
                                   "NEW.BULLETINID = %1 AND NEW.MATIEREID = %2 BEGIN SELECT RAISE(ABORT, "
                                   "'panne simulée'); END")
                        .arg(bulletin)
                        .arg(matiere));
    }
}

// PostgreSQL names a trigger together with its table, SQLite by its name alone. There is no IF
// EXISTS, so this is called only after InstallePanneLigne, and it must run before the next
// installation, which reuses the name.
void RetirePanneLigne()
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_nc ON BULLETIN_ELEVE_MATIERE"));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_nc"));
}

// Builds a school with cards, gives the cards of the year one model, then asks the tool for that
// model's pupils. Construction order carries the setup: schemas, then env, then school, then the
// constructor's body. The tests change the database through plain SQL and run the tool on the
// resulting eleves and periode.
class OutilsModulesNC : private SchemasNC, public ::testing::Test
{
protected:
    OutilsModulesNC() : school(BuildSchoolFixture({90, 0, kAnneeNC}))
    {
        TDatabase *db = DataModule1->DBItm;
        // The cards are inserted in one transaction, committed before the model is changed and the
        // school object is created.
        db->StartTransaction();
        AddReportCards(school);
        db->Commit();
        // Puts the class cards of the year under one model, so that the pupils of several classes
        // come out as a single list, long enough for more than one batch.
        db->Execute(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = %1 WHERE ANNEESCOLAIRE = %2")
                        .arg(kModeleNC)
                        .arg(kAnneeNC));
        // The clock is shared by the whole process, so it is fixed before the school object is
        // created and given back in the destructor; otherwise later tests would run on this date.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeNC + 1, 5, 20, 10, 0, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeNC, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // If the model is not offered, periode stays null and eleves empty, which is why both
        // tests assert on them first. The pointers are kept after the returned collection is gone,
        // so they must not refer to anything it owns.
        for (const auto &m : ModelesOutilsModules(ecole.get()))
            if (m.second->Id == kModeleNC) {
                periode = m.second->GetPeriodes()->FindByNum(kPeriodeNC);
                eleves = ElevesOutilsModules(ecole.get(), m.second);
            }
    }
    ~OutilsModulesNC() override
    {
        // Drops the raw pointers without deleting the pupils, then destroys the school while env,
        // a member, is still alive.
        eleves.clear();
        ecole.reset();
        Clock::Reset();
    }

    int Bulletin(const TEleve *e) const
    {
        // The card number is read from the database rather than from the pupil object, so looking
        // it up does not load his card. A null result becomes 0.
        return FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND "
                                         "ANNEESCOLAIRE = %2")
                              .arg(e->ELEVE_ID)
                              .arg(kAnneeNC))
            .toInt();
    }

    // The grades of the period by pupil, in the order of the card's lines.
    QHash<int, QStringList> Cotes() const
    {
        // Reads the stored rows, not the loaded cards, so the result shows what was really
        // written. Trimming makes a null grade and a grade of spaces look alike; where the
        // difference counts, the second test queries the column itself.
        QHash<int, QStringList> cotes;
        TQueryInternal q;
        q.SetRequestLive(false);
        // The period's own table is left out of the join on purpose for the second test: a card
        // whose BULLETIN_ELEVE_PERIODE row was deleted still returns its subject lines here. The
        // order by MATIEREID keeps the lists comparable.
        q.SQL().Add(
            QStringLiteral("SELECT be.ELEVEID, bem.COTE FROM BULLETIN_ELEVE_MATIERE bem JOIN BULLETIN_ELEVE "
                           "be ON be.BULLETINID = bem.BULLETINID WHERE bem.PERIODE_NUM = :iPeriode AND "
                           "be.ANNEESCOLAIRE = :iAnnee ORDER BY be.ELEVEID, bem.MATIEREID"));
        q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(kPeriodeNC);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeNC);
        for (q.Open(); !q.Eof(); q.Next())
            cotes[q.Fields(0).AsInteger()] << q.Fields(1).AsString().trimmed();
        return cotes;
    }

    // Must stay declared before school: members are built in this order, and the school's data
    // goes into the database that env sets up.
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    const TModeleBulletinPeriode *periode = nullptr;
    // Borrowed pointers, not owned. Their order is the one the tool must follow when it announces
    // the pupils.
    QList<TEleve *> eleves;
};

} // namespace outilsmodulesnctest

using namespace outilsmodulesnctest;

// Whatever pupil fails, on the first line written of his card or a later
// one, in the first batch or the second: he alone is named, none of his
// lines is written, every other pupil gets "NC" in every blank line, each
// pupil is announced once and in order, and the shown pupil's card is kept.
TEST_F(OutilsModulesNC, APupilWhoseWriteFailsIsNamedAndTheOthersOfHisBatchAreWritten)
{
    ASSERT_NE(periode, nullptr);
    ASSERT_GT(eleves.size(), 40); // two batches at least
    // The last-line cases are the demanding ones: the card's other lines may already be updated
    // when the fault strikes, so finding them blank proves they were undone. In the fourth case
    // the failing pupil is also the one shown.
    const struct
    {
        const char *nom;
        int enPanne;   // index in the pupils, -1: no fault
        bool derniere; // the fault on the card's last line rather than its first
        int garde;     // the pupil shown, -1: none
    } cas[] = {
        {"sans panne", -1, false, 3},
        {"premiere ligne, premier lot", 2, false, 5},
        {"derniere ligne, premier lot", 2, true, -1},
        {"derniere ligne, eleve affiche", 7, true, 7},
        {"second lot", 35, true, 34},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one database, so the grades written by the previous one are cleared
        // first. This has to come before the trigger is installed, since the trigger would refuse
        // this update too.
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL WHERE PERIODE_NUM = %1")
                .arg(kPeriodeNC));
        TEleve *fautif = c.enPanne >= 0 ? eleves.at(c.enPanne) : nullptr;
        if (fautif) {
            const int bulletin = Bulletin(fautif);
            // The first %1 receives the name of the SQL function, MIN or MAX, so the same query
            // finds the card's lowest or highest subject number.
            const int matiere =
                FirstValue(
                    QStringLiteral("SELECT %1(MATIEREID) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %2 "
                                   "AND PERIODE_NUM = %3")
                        .arg(c.derniere ? QStringLiteral("MAX") : QStringLiteral("MIN"))
                        .arg(bulletin)
                        .arg(kPeriodeNC))
                    .toInt();
            // With 0 the trigger would match no line, and the case would pass or fail without any
            // fault having occurred.
            ASSERT_GT(matiere, 0);
            InstallePanneLigne(bulletin, matiere);
        }
        TEleve *garde = c.garde >= 0 ? eleves.at(c.garde) : nullptr;
        // The address is noted before the run to show afterwards that the tool kept this very card
        // object instead of dropping and reloading it.
        const TBulletinEleve *carteGardee = garde ? garde->GetBulletin() : nullptr;
        QList<int> annonces;
        const TResultatOutilModules r = ExecuteOutilModules(
            TOutilModules::AjoutNC, eleves, periode, false, garde, [&](int i, int n, const QString &libelle) {
                EXPECT_EQ(n, eleves.size());
                EXPECT_EQ(libelle, LibelleEleveOutilsModules(eleves.value(i)));
                annonces << i;
            });
        // Removed at once, before any ASSERT can leave the test and before the next case clears
        // the grades.
        if (fautif)
            RetirePanneLigne();

        // Expects 0, 1, 2 and so on up to the last pupil, the failing one included: he is
        // announced like the others, and only the count and the list of names set him apart.
        QList<int> attendues;
        for (int i = 0; i < eleves.size(); ++i)
            attendues << i;
        EXPECT_EQ(annonces, attendues);
        EXPECT_EQ(r.Traites, eleves.size() - (fautif ? 1 : 0));
        if (fautif) {
            ASSERT_EQ(r.NonTraites.size(), 1);
            EXPECT_TRUE(
                r.NonTraites.at(0).startsWith(LibelleEleveOutilsModules(fautif) + QStringLiteral(" : ")))
                << r.NonTraites.at(0).toStdString();
            EXPECT_TRUE(r.NonTraites.at(0).contains(QStringLiteral("panne simulée")))
                << r.NonTraites.at(0).toStdString();
        } else {
            EXPECT_TRUE(r.NonTraites.isEmpty()) << r.NonTraites.join(QLatin1Char('\n')).toStdString();
        }
        const QHash<int, QStringList> cotes = Cotes();
        for (const TEleve *e : std::as_const(eleves)) {
            const QStringList lignes = cotes.value(e->ELEVE_ID);
            // Stops on a missing card, which would otherwise give an empty list. The next
            // comparison then demands all or nothing: four "NC", or four blanks for the failing
            // pupil.
            ASSERT_EQ(lignes.size(), 4) << e->ELEVE_ID;
            const QString attendue = e == fautif ? QString() : QStringLiteral("NC");
            EXPECT_EQ(lignes, QStringList(4, attendue)) << e->ELEVE_ID;
        }
        if (garde) {
            EXPECT_EQ(garde->GetBulletin(), carteGardee);
            // The card in memory must show the new grades too, not just the database. For a shown
            // pupil whose write failed, only the card's identity is checked.
            if (garde != fautif) {
                const TBulletinEleveMatieres *lignes =
                    garde->GetBulletin()->GetPeriodes()->FindPeriode(kPeriodeNC)->GetMatieres();
                for (int i = 0; i < lignes->Count(); ++i)
                    EXPECT_EQ(lignes->GetItem(i)->COTE, QStringLiteral("NC"));
            }
            // The next case clears grades through SQL, which a loaded card does not notice.
            // Releasing it makes that case start from the database.
            garde->ReleaseBulletins();
        }
    }
}

// What the tool fills: only the blank lines of the period that belong to the
// card's own class subjects, on the pupil's card of the year; a grade typed
// is kept, a card without the period is left as it is, a pupil without card
// is named, and the written lines are stamped.
TEST_F(OutilsModulesNC, OnlyTheBlankLinesOfTheCardsOwnSubjectsAreFilled)
{
    ASSERT_NE(periode, nullptr);
    ASSERT_GT(eleves.size(), 5);
    TDatabase *db = DataModule1->DBItm;
    // DATE_MODIF is cleared along with the grades so that any stamp found at the end comes from
    // this run.
    db->Execute(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL, DATE_MODIF = NULL WHERE "
                               "PERIODE_NUM = %1")
                    .arg(kPeriodeNC));
    const int carteNotee = Bulletin(eleves.at(0));
    const int premiere = FirstValue(QStringLiteral("SELECT MIN(MATIEREID) FROM BULLETIN_ELEVE_MATIERE WHERE "
                                                   "BULLETINID = %1 AND PERIODE_NUM = %2")
                                        .arg(carteNotee)
                                        .arg(kPeriodeNC))
                             .toInt();
    // Read before the foreign subject is inserted below, whose large number could otherwise be
    // returned as the maximum.
    const int derniere = FirstValue(QStringLiteral("SELECT MAX(MATIEREID) FROM BULLETIN_ELEVE_MATIERE WHERE "
                                                   "BULLETINID = %1 AND PERIODE_NUM = %2")
                                        .arg(carteNotee)
                                        .arg(kPeriodeNC))
                             .toInt();
    db->Execute(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '12' WHERE BULLETINID = %1 AND "
                               "PERIODE_NUM = %2 AND MATIEREID = %3")
                    .arg(carteNotee)
                    .arg(kPeriodeNC)
                    .arg(premiere));
    // Spaces instead of null: the tool must treat such a grade as blank and fill it.
    db->Execute(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '  ' WHERE BULLETINID = %1 AND "
                               "PERIODE_NUM = %2 AND MATIEREID = %3")
                    .arg(carteNotee)
                    .arg(kPeriodeNC)
                    .arg(derniere));
    // A line left by a subject that is no longer the class's.
    constexpr int kMatiereEtrangere = 987654;
    // COTE is not given and stays null, so this line is blank like those to be filled; only its
    // subject keeps it from being written.
    db->Execute(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES "
                               "(%1, %2, %3)")
                    .arg(carteNotee)
                    .arg(kPeriodeNC)
                    .arg(kMatiereEtrangere));
    const int sansPeriode = Bulletin(eleves.at(1));
    // Only the period's row goes. The subject lines stay, so the test can see that they were left
    // blank.
    db->Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1 AND PERIODE_NUM = %2")
                    .arg(sansPeriode)
                    .arg(kPeriodeNC));
    const TEleve *sansCarte = eleves.at(2);
    const int carteRetiree = Bulletin(sansCarte);
    // From the lines up to the card, so that no row is left pointing to a deleted card.
    db->Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(carteRetiree));
    db->Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(carteRetiree));
    db->Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE BULLETINID = %1").arg(carteRetiree));

    const TResultatOutilModules r =
        ExecuteOutilModules(TOutilModules::AjoutNC, eleves, periode, false, nullptr, nullptr);

    // The pupil whose card lacks the period counts as treated although nothing is written for him;
    // only the one without a card is subtracted.
    EXPECT_EQ(r.Traites, eleves.size() - 1);
    ASSERT_EQ(r.NonTraites.size(), 1);
    EXPECT_EQ(r.NonTraites.at(0), LibelleEleveOutilsModules(sansCarte) +
                                      QStringLiteral(" : Aucun bulletin n'est assigné à cet élève"));
    // Returns the raw value, so that a grade still null can be told from an empty string, which
    // Cotes cannot do.
    const auto cote = [&](int bulletin, int matiere) -> QVariant {
        return FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                         "PERIODE_NUM = %2 AND MATIEREID = %3")
                              .arg(bulletin)
                              .arg(kPeriodeNC)
                              .arg(matiere));
    };
    EXPECT_EQ(cote(carteNotee, premiere).toString(), QStringLiteral("12"));
    EXPECT_EQ(cote(carteNotee, derniere).toString(), QStringLiteral("NC"));
    EXPECT_TRUE(cote(carteNotee, kMatiereEtrangere).isNull());
    const QHash<int, QStringList> cotes = Cotes();
    EXPECT_EQ(cotes.value(eleves.at(1)->ELEVE_ID), QStringList(4, QString()));
    EXPECT_EQ(cotes.value(eleves.at(3)->ELEVE_ID), QStringList(4, QStringLiteral("NC")));
    // Stamped when written, and only then.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = %1 "
                                        "AND COTE = 'NC' AND DATE_MODIF IS NULL")
                             .arg(kPeriodeNC))
                  .toInt(),
              0);
    // The null test is spelled out because in SQL a null grade compared with 'NC' is neither equal
    // nor different, and those rows would escape the count. It covers the typed 12, the foreign
    // line and the card without the period.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = %1 "
                                        "AND (COTE IS NULL OR COTE <> 'NC') AND DATE_MODIF IS NOT NULL")
                             .arg(kPeriodeNC))
                  .toInt(),
              0);
}
