/*
 * Exercises the meal classes against a test database: pupil presences, the log of deleted meals,
 * meal services, product groups with their meal-type links, and the queue of pupils whose send
 * failed. Rows are written either by raw SQL, standing for another window, or through the objects
 * themselves. They are then read back, often through a freshly built object, which separates what
 * reached the table from what an object holds in memory. The fixture freezes the clock and
 * restores the global parameters, because the deletion log's cut-off and the failed-send queue
 * depend on them.
 */
#include "meals/Class_RepasServices.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_RepasEleves.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSet>
#include <memory>

namespace {

TDateTime Jour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

class RepasServicesDb : public ::testing::Test
{
protected:
    RepasServicesDb()
    {
        // The copy is taken first because the failed-send test overwrites ANNEE and REPAS_LMV, and
        // those values would otherwise carry over into later tests.
        savedParams = GlobalParams;
        // Both schemas are registered before the data module is built, so they are already known
        // when it is constructed.
        RegisterDemoSchema();
        RegisterMealsSchema();
        env = std::make_unique<TestDataModule>();
        // With this instant, a cut-off of 90 days falls on 17 October 2024 at 10:00.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
    }
    ~RepasServicesDb() override
    {
        // The destructor body runs before the members are destroyed, so the clock and the
        // parameters are back in place before env goes.
        Clock::Reset();
        GlobalParams = savedParams;
    }

    // Binds values by position: the first goes to :p0, the second to :p1, and so on. The variant's
    // type picks the setter: a double is always bound as a date-time, a QString as text, anything
    // else as an integer. A date must therefore be passed as its Value(), and a decimal amount
    // cannot go through here. An empty list binds nothing, as for the DROP TABLE calls.
    static void Exec(const QString &sql, const QVariantList &values)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (int i = 0; i < values.size(); ++i) {
            TParam &p = q.ParamByName(QStringLiteral("p%1").arg(i));
            if (values[i].typeId() == QMetaType::Double)
                p.SetAsDateTime(TDateTime(values[i].toDouble()));
            else if (values[i].typeId() == QMetaType::QString)
                p.SetAsString(values[i].toString());
            else
                p.SetAsInteger(values[i].toInt());
        }
        q.ExecSQL();
    }

    // A presence written by another window (dates travel as doubles).
    static void AddPresence(int eleve, TDateTime day)
    {
        Exec(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) VALUES (:p0, :p1, 1)"),
             {eleve, day.Value()});
    }

    static int Scalar(const QString &sql) { return FirstValue(sql).toInt(); }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
};

// ---------------------------------------------------------------- presences

// The school year 2024 and a pupil's presences around it: the counts and
// dates of a month come from the range only, whatever the pupil's others.
TEST_F(RepasServicesDb, PresencesCountByMonthInsideTheRange)
{
    const QList<QPair<int, TDateTime>> rows = {
        {7, Jour(2024, 8, 30)}, // before the range
        {7, Jour(2024, 9, 2)},  {7, Jour(2024, 9, 16)}, {7, Jour(2024, 9, 30)}, {8, Jour(2024, 9, 2)},
        {7, Jour(2024, 10, 1)}, {7, Jour(2025, 6, 30)}, // last day of the range
        {7, Jour(2025, 9, 3)},  // September of the next year: outside
    };
    for (const auto &[eleve, day] : rows)
        AddPresence(eleve, day);
    // Built after the inserts, since an object does not see rows that another writer adds once it
    // has read its range.
    TPresencesRepas p(nullptr, Jour(2024, 9, 1), Jour(2025, 6, 30));

    struct Case
    {
        int eleve, mois, attendu;
    };
    // A month is given without its year, so the range decides which September counts: pupil 7 gets
    // 3 and not 4, as 3 September 2025 lies outside. August gives 0 because 30 August precedes the
    // start, June gives 1 because the last day is included, and the unknown pupil 9 gives 0.
    for (const Case &c : {Case{7, 9, 3}, Case{8, 9, 1}, Case{7, 10, 1}, Case{7, 6, 1}, Case{7, 8, 0}, Case{9, 9, 0}})
        EXPECT_EQ(p.CountPresencesMois(c.eleve, c.mois), c.attendu) << c.eleve << " month " << c.mois;

    struct Period
    {
        TDateTime debut, fin;
        int attendu;
    };
    // Both ends of a period count. From 15 September to 10 October the matches are 16 and 30
    // September and 1 October, hence 3; a period of one day finds that day. July to August gives 0
    // even though the table has a row for 30 August.
    for (const Period &c : {Period{Jour(2024, 9, 15), Jour(2024, 10, 10), 3}, Period{Jour(2024, 9, 2), Jour(2024, 9, 2), 1},
                            Period{Jour(2024, 7, 1), Jour(2024, 8, 31), 0}})
        EXPECT_EQ(p.CountPresencesEntre(7, c.debut, c.fin), c.attendu);

    QStringList dates{QStringLiteral("left over")};
    // The list is emptied before it is filled, so "left over" must vanish. The return value is 0
    // although three dates are found: it is not a count.
    EXPECT_EQ(p.GetDatesMois(7, 9, dates), 0);
    QStringList attendues;
    // Dates come out as whole day numbers in text form, in ascending order.
    for (TDateTime d : {Jour(2024, 9, 2), Jour(2024, 9, 16), Jour(2024, 9, 30)})
        attendues << QString::number(qRound(d.Value()));
    EXPECT_EQ(dates, attendues);

    QStringList eleves;
    // The presences were stored at midnight and the question is asked for 12:30, so only the day
    // part may matter in the match.
    p.ListElevesDuJour(eleves, TDateTime::EncodeDateTime(2024, 9, 2, 12, 30, 0));
    // Sorting keeps the test independent of the order in which pupils are listed.
    eleves.sort();
    EXPECT_EQ(eleves, (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
}

// The range is read once: a presence written elsewhere is not counted until
// the object is made again, a deletion through it is counted at once.
TEST_F(RepasServicesDb, PresencesStaleOnlyAfterOwnChanges)
{
    AddPresence(7, Jour(2024, 9, 2));
    AddPresence(7, Jour(2024, 9, 3));
    TPresencesRepas p(nullptr, Jour(2024, 9, 1), Jour(2025, 6, 30));
    // A new object starts stale: the rows are read by the first count, which then clears the flag.
    EXPECT_TRUE(p.IsStale());
    EXPECT_EQ(p.CompteMois(7, 9), 2);
    EXPECT_FALSE(p.IsStale());

    // This insert bypasses p, so nothing marks p as stale and its next count still answers from
    // memory.
    AddPresence(7, Jour(2024, 9, 4));
    EXPECT_EQ(p.CountPresencesMois(7, 9), 2) << "another window's presence is seen only by a new object";
    EXPECT_EQ(TPresencesRepas(nullptr, Jour(2024, 9, 1), Jour(2025, 6, 30)).CountPresencesMois(7, 9), 3);

    struct Step
    {
        TDateTime jour;
        bool supprimee;
        int reste;
    };
    // Each call marks the object stale, even the second, which finds nothing to delete. The first
    // deletion leaves 2 and not 1, because the new read also picks up 4 September, inserted by SQL
    // above. The third step then removes that very row and leaves 1.
    for (const Step &s : {Step{Jour(2024, 9, 2), true, 2}, Step{Jour(2024, 9, 2), false, 2}, Step{Jour(2024, 9, 4), true, 1}}) {
        EXPECT_EQ(p.SupprimePresence(7, s.jour), s.supprimee);
        EXPECT_TRUE(p.IsStale());
        EXPECT_EQ(p.CountPresencesMois(7, 9), s.reste);
    }

    p.AjoutePresence(7, Jour(2024, 9, 20), 1);
    EXPECT_EQ(p.CountPresencesMois(7, 9), 2);
    try {
        // Same pupil and same day, but another time and another type: neither makes it a separate
        // presence, so the insert breaks the key.
        p.AjoutePresence(7, TDateTime::EncodeDateTime(2024, 9, 20, 12, 5, 0), 2);
        FAIL() << "a second presence of the day was recorded";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
    }
}

// A failed deletion reaches the caller and still makes the next count read again.
TEST_F(RepasServicesDb, PresenceDeletionReportsItsError)
{
    AddPresence(7, Jour(2024, 9, 2));
    TPresencesRepas p(nullptr, Jour(2024, 9, 1), Jour(2025, 6, 30));
    // This count clears the stale flag, so the flag seen at the end can only come from the failed
    // deletion.
    EXPECT_EQ(p.CountPresencesMois(7, 9), 1);
    Exec(QStringLiteral("DROP TABLE PRESENCES_REPAS"), {});
    EXPECT_THROW(p.SupprimePresence(7, Jour(2024, 9, 2)), EDatabaseError);
    EXPECT_TRUE(p.IsStale());
}

// ---------------------------------------------------------------- deleted meals

TRepasEleve Repas(int id, int eleve, int personnel, Currency cout)
{
    // The date, time, type and year are fixed here and reappear unchanged in the expected log
    // lines; callers vary the id, the pupil, the staff member and the cost.
    TRepasEleve r;
    r.Id = id;
    r.DATE_REPAS = Jour(2024, 10, 7);
    r.HEURE_REPAS = TDateTime::EncodeTime(11, 45, 30);
    r.REPAS_TYPE_ID = 3;
    r.ELEVE_ID = eleve;
    r.PERSONNEL_ID = personnel;
    r.COUT = cout;
    r.ANNEE_SCOLAIRE = 2024;
    return r;
}

// Each value lands in its column, and the list gives it back in the log's
// order; a staff meal has 0 as pupil.
TEST_F(RepasServicesDb, DeletionLogRowsAndLines)
{
    TRepasSupprimer log(Clock::Now() - 90.0);
    const TDateTime quand = TDateTime::EncodeDateTime(2025, 1, 14, 9, 15, 0);
    // After the meal come the user code, the moment of deletion, the machine name and the PROF_ID.
    // No save follows: the query below already finds the rows, so logging writes them straight
    // away.
    log.LogDeletion(Repas(501, 12, 0, Currency::FromString(QStringLiteral("3,5"))), QStringLiteral("SECR"), quand,
                    QStringLiteral("PC-CUISINE"), 0);
    log.LogDeletion(Repas(502, 0, 40, Currency::FromString(QStringLiteral("4"))), QStringLiteral("LMV"),
                    TDateTime::EncodeDateTime(2025, 1, 14, 9, 29, 24), QStringLiteral("Lumeval"), 17);

    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, COUT, CODE_USER, PROF_ID, "
                               "NOM_MACHINE, ANNEE_SCOLAIRE, DATE_SUPPRESSION FROM REPAS_ELEVE_SUPPRIMER "
                               "ORDER BY REPAS_ELEVE_ID"));
    q.Open();
    // An assertion that stops the test, because the field checks below need both rows.
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), 12);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("COUT")).AsCurrency(), Currency::FromString(QStringLiteral("3,5")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("SECR"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MACHINE")).AsString(), QStringLiteral("PC-CUISINE"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_SUPPRESSION")).AsDateTime(), quand);
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger(), 40);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PROF_ID")).AsInteger(), 17);

    // A new log reads them newest first; the one that wrote them lists them
    // in the order they were logged.
    const QString premier = QStringLiteral("501;07/10/2024;11:45:30;3;12;0;3,5;14/01/2025 09:15:00;SECR;0;PC-CUISINE;2024");
    // The fields are meal id, meal date, time, type, pupil, staff, cost, moment of deletion, user,
    // PROF_ID, machine and school year. The cost has a decimal comma and no trailing zeros: 3,5
    // and 4.
    const QString second = QStringLiteral("502;07/10/2024;11:45:30;3;0;40;4;14/01/2025 09:29:24;LMV;17;Lumeval;2024");
    QStringList lignes;
    log.ListLignes(lignes);
    EXPECT_EQ(lignes, (QStringList{premier, second}));
    TRepasSupprimer relu(Clock::Now() - 90.0);
    // The list still holds the two earlier lines and must end with exactly two, so ListLignes
    // replaces the content instead of appending.
    relu.ListLignes(lignes);
    EXPECT_EQ(lignes, (QStringList{second, premier}));
}

// The year's log holds the deletions of the last 90 days only.
TEST_F(RepasServicesDb, YearLogStartsNinetyDaysBack)
{
    const TDateTime now = Clock::Now();
    // The ages bracket the cut-off of 17 October 10:00 by half a day: 90.5 days back is 16 October
    // 22:00 and drops out, 89.5 days back is 17 October 22:00 and stays.
    for (const auto &[id, age] : QList<QPair<int, double>>{{1, 120.0}, {2, 90.5}, {3, 89.5}, {4, 1.0}})
        Exec(QStringLiteral("INSERT INTO REPAS_ELEVE_SUPPRIMER (REPAS_ELEVE_SUPP_ID, REPAS_ELEVE_ID, DATE_REPAS, "
                            "REPAS_TYPE_ID, ELEVE_ID, DATE_SUPPRESSION) VALUES (:p0, :p1, :p2, 1, 5, :p3)"),
             {id, 100 + id, Jour(2024, 9, 2).Value(), (now - age).Value()});
    TEcole ecole(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);
    TRepasSupprimer *log = ecole.GetRepasSupprimer();
    ASSERT_NE(log, nullptr);
    // The school builds its log once and hands out the same object afterwards.
    EXPECT_EQ(log, ecole.GetRepasSupprimer());
    QStringList lignes;
    log->ListLignes(lignes);
    QStringList ids;
    for (const QString &l : lignes)
        ids << l.section(QLatin1Char(';'), 0, 0);
    // The first field of a line is the meal id, 100 plus the row id. The newest deletion leads, so
    // 104, one day old, precedes 103.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("104"), QStringLiteral("103")}));
}

// A table whose columns stand in another order is refused before anything
// is written in the wrong column.
TEST_F(RepasServicesDb, DeletionLogRefusesAnotherColumnOrder)
{
    Exec(QStringLiteral("DROP TABLE REPAS_ELEVE_SUPPRIMER"), {});
    // ELEVE_ID stands here ahead of the meal's date, time and type.
    Exec(QStringLiteral("CREATE TABLE REPAS_ELEVE_SUPPRIMER (REPAS_ELEVE_SUPP_ID INTEGER PRIMARY KEY, "
                        "REPAS_ELEVE_ID INTEGER, ELEVE_ID INTEGER, DATE_REPAS TIMESTAMP, HEURE_REPAS TIMESTAMP, "
                        "REPAS_TYPE_ID INTEGER, PERSONNEL_ID INTEGER, COUT NUMERIC(19,4), DATE_SUPPRESSION TIMESTAMP, "
                        "CODE_USER VARCHAR(10), PROF_ID INTEGER, NOM_MACHINE VARCHAR(50), ANNEE_SCOLAIRE INTEGER)"),
         {});
    // The constructor itself throws, before any deletion can be logged.
    EXPECT_THROW(TRepasSupprimer(Clock::Now() - 90.0), Exception);
}

// ---------------------------------------------------------------- services and groups

TEST_F(RepasServicesDb, ServicesRoundTrip)
{
    {
        TRepasServices s;
        // Number 1 is used twice on purpose: duplicates are accepted and saved, and a lookup by
        // number must settle on the first one.
        for (const auto &[numero, libelle] : QList<QPair<int, QString>>{{1, QStringLiteral("Premier service")},
                                                                      {2, QStringLiteral("Deuxième service")},
                                                                      {1, QStringLiteral("Service bis")}}) {
            auto *item = new TRepasService;
            item->NUMERO_SERVICE = numero;
            item->LIBELLE = libelle;
            s.Add(item);
        }
        ASSERT_TRUE(s.Save());
    }
    TRepasServices s;
    ASSERT_EQ(s.Count(), 3);
    struct Case
    {
        int numero;
        const char *libelle;
    };
    for (const Case &c : {Case{1, "Premier service"}, Case{2, "Deuxième service"}}) {
        TRepasService *found = s.FindByNumero(c.numero);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->LIBELLE, QString::fromUtf8(c.libelle));
        // Both lookups return the same object, not a copy, so an edit through either is seen by
        // the other.
        EXPECT_EQ(s.FindById(found->Id), found);
    }
    EXPECT_EQ(s.FindByNumero(3), nullptr);

    s.GetItem(1)->LIBELLE = QStringLiteral("Service du soir");
    // Adding an item that is already in the list, then saving, updates its row: the count read
    // later is still 3, not 4.
    s.Add(s.GetItem(1));
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(TRepasServices().FindByNumero(2)->LIBELLE, QStringLiteral("Service du soir"));

    TEcole ecole(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);
    EXPECT_EQ(ecole.GetRepasServices()->Count(), 3);
    EXPECT_EQ(ecole.GetRepasServices(), ecole.GetRepasServices());
}

TEST_F(RepasServicesDb, ProductGroupsRoundTrip)
{
    int boissons = 0, desserts = 0;
    {
        TGroupesProduits g;
        auto *b = g.Add(new TGroupeProduit);
        b->LIBELLE = QStringLiteral("Boissons");
        auto *d = g.Add(new TGroupeProduit);
        d->LIBELLE = QStringLiteral("Desserts");
        // The groups are saved before their ids are read, because the links below store those ids.
        ASSERT_TRUE(g.Save());
        boissons = b->Id;
        desserts = d->Id;
        TGroupesRepas liens;
        // Type 9 belongs to both groups, so a link is identified by the pair and not by the type
        // alone.
        for (const auto &[groupe, type] : QList<QPair<int, int>>{{boissons, 4}, {boissons, 9}, {desserts, 9}}) {
            auto *l = liens.Add(new TGroupeRepas);
            l->GROUPE_PRODUIT_ID = groupe;
            l->REPAS_TYPE_ID = type;
        }
        ASSERT_TRUE(liens.Save());
    }
    TGroupesProduits g;
    ASSERT_NE(g.FindById(desserts), nullptr);
    EXPECT_EQ(g.FindById(desserts)->LIBELLE, QStringLiteral("Desserts"));

    TGroupesRepas liens;
    EXPECT_EQ(liens.CountByGroupe(boissons), 2);
    EXPECT_EQ(liens.CountByGroupe(desserts), 1);
    QStringList types;
    liens.ListTypesOfGroupe(types, boissons);
    // The second call shows that this list is appended to, not cleared: 4, 9 becomes 4, 9, 4, 9.
    liens.ListTypesOfGroupe(types, boissons);
    EXPECT_EQ(types, (QStringList{QStringLiteral("4"), QStringLiteral("9"), QStringLiteral("4"), QStringLiteral("9")}));

    TGroupeRepas *lien = liens.FindByGroupeAndType(desserts, 9);
    ASSERT_NE(lien, nullptr);
    // Type 4 exists only under the drinks group, so the lookup must match both parts of the pair
    // and give null here.
    EXPECT_EQ(liens.FindByGroupeAndType(desserts, 4), nullptr);
    liens.Remove(lien);
    g.Remove(g.FindById(desserts));
    ASSERT_TRUE(liens.Save());
    ASSERT_TRUE(g.Save());
    // Fresh objects read the tables again, which proves that the removals were saved and that the
    // other group's links survived.
    EXPECT_EQ(TGroupesRepas().CountByGroupe(desserts), 0);
    EXPECT_EQ(TGroupesRepas().CountByGroupe(boissons), 2);
    EXPECT_EQ(TGroupesProduits().FindById(desserts), nullptr);
}

// ---------------------------------------------------------------- failed platform sends

// The year's queue: the pupils with a failed row of the parameters' year,
// once each; none at all while the platform exchange is off.
TEST_F(RepasServicesDb, FailedPlatformPupilsLoadedWithTheYear)
{
    struct Row
    {
        int eleve, annee, echec;
    };
    int id = 0;
    // Only 21 and 22 qualify: 21 has two failed rows but is wanted once, 23 has no failure, 24
    // failed in another year, and the row with pupil 0 is a staff meal.
    for (const Row &r : {Row{21, 2024, 1}, Row{21, 2024, 1}, Row{22, 2024, 1}, Row{23, 2024, 0}, Row{24, 2023, 1},
                         Row{0, 2024, 1}})
        Exec(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                            "ANNEE_SCOLAIRE, FLG_FAIL_LMV, PERSONNEL_ID) VALUES (:p0, :p1, 1, :p2, :p3, :p4, :p5)"),
             {++id, Jour(2024, 10, 7).Value(), r.eleve, r.annee, r.echec, r.eleve == 0 ? 40 : 0});

    struct Case
    {
        int repasLmv;
        int anneeEcran; // the year on screen differs from the parameters' in one case
        bool liste;
    };
    GlobalParams.ANNEE = 2024;
    for (const Case &c : {Case{0, 2024, false}, Case{1, 2024, true}, Case{2, 2023, true}}) {
        // Set before the school is built, as the list is already there, or null when the setting
        // is 0, once the constructor returns.
        GlobalParams.REPAS_LMV = c.repasLmv;
        // In the last case the screen shows 2023 while the parameters say 2024. The result must
        // still be 21 and 22; following the screen would give 24.
        TEcole ecole(QStringLiteral("0"), c.anneeEcran, QString(), false, TDateTime(), std::nullopt, c.anneeEcran < 2024);
        ASSERT_EQ(ecole.ElevesEchecRepasLmv != nullptr, c.liste) << c.repasLmv;
        if (!c.liste)
            continue;
        const QStringList l = *ecole.ElevesEchecRepasLmv;
        // The size is checked on the list itself, since the set below would hide a pupil listed
        // twice. The set leaves the order free.
        EXPECT_EQ(l.size(), 2);
        EXPECT_EQ(QSet<QString>(l.begin(), l.end()), (QSet<QString>{QStringLiteral("21"), QStringLiteral("22")}));
    }
}

} // namespace
