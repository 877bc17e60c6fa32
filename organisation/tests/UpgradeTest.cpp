/*
 * Runs UpgradeDatabase on a test database whose stored version and project switches are set in
 * PARAM, then checks both the returned result and what the tables hold. A setting deleted
 * beforehand tells the two kinds of upgrade apart, since only the full one brings it back. Upgrade
 * steps, the layout source and the failure switch are shared by the whole process, so the fixture
 * resets them around each test. Schema modules have to be registered before the data module is
 * created.
 */
#include <gtest/gtest.h>

#include "core/Class_DataRepository.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/GlobalRecords.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "organisation/OrganisationSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <memory>

namespace {

// A migration of the tests' own: its seed writes a row, then fails when told
// to, so that a failure half-way can be seen rolled back.
bool gMigrationFails = false;

void RegisterTestMigration()
{
    // The seed reads the global switch when it runs, not when it is registered, so a test can turn
    // the failure on or off between two upgrades.
    SchemaModule m;
    m.name = QStringLiteral("test-migration");
    m.version = 1;
    // The report cards' table as far as the layouts need it.
    m.tables.push_back({QStringLiteral("BULLETIN_MODELE"),
                        {Int(QStringLiteral("MODELEID"), true), Blob(QStringLiteral("LAYOUT")),
                         Text(QStringLiteral("VERSION"), 20)},
                        {QStringLiteral("MODELEID")},
                        {}});
    m.seed = [](TDatabase &db) {
        // The condition lets the seed run again without adding a second row.
        db.Execute(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) SELECT 'TEST_MIGR', 'x' "
                                  "WHERE NOT EXISTS (SELECT 1 FROM PARAM WHERE CODE_PARAM = 'TEST_MIGR')"));
        // Thrown after the insert on purpose: the row has been written by then, so finding none
        // afterwards shows a rollback and not a seed that stopped early.
        if (gMigrationFails)
            throw Exception(QStringLiteral("migration en échec"));
    };
    Schema::Register(std::move(m));
}

// A base class, so that registration is over before the constructor body of Upgrade creates the
// TestDataModule.
struct SchemaFirst
{
    SchemaFirst()
    {
        RegisterCoreSchema();
        RegisterOrganisationSchema();
        RegisterTestMigration();
    }
};

class Upgrade : private SchemaFirst, public ::testing::Test
{
protected:
    Upgrade()
    {
        env = std::make_unique<TestDataModule>();
        // Borrowed from the data module and valid only as long as env lives.
        db = DataModule1->DBItm;
        ClearUpgradeSteps();
        SetLayoutTemplateSource({});
    }
    // Steps registered by a test can capture its local variables by reference, and those are gone
    // by now; a step left behind would use them in the next test. PRJ_CARNET is put back because
    // switching on the attribution book sets that global.
    ~Upgrade() override
    {
        env.reset();
        ClearUpgradeSteps();
        SetLayoutTemplateSource({});
        gMigrationFails = false;
        GlobalParams.PRJ_CARNET = false;
    }

    void SetParam(const char *code, const QString &value)
    {
        // Only updates: a setting without a row stays absent and no error is raised, so the row
        // must exist beforehand.
        TQuery q(db);
        q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :v WHERE CODE_PARAM = :c"));
        q.ParamByName(QStringLiteral("v")).SetAsString(value);
        q.ParamByName(QStringLiteral("c")).SetAsString(QString::fromLatin1(code));
        q.ExecSQL();
    }
    QString Param(const char *code)
    {
        return FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
            .toString();
    }
    bool HasTable(const QString &table)
    {
        // The table is looked for by reading it, and an Exception of whatever cause counts as
        // absent.
        try {
            TQuery q(db);
            q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ") + table);
            q.Open();
            return true;
        } catch (const Exception &) {
            return false;
        }
    }
    // A setting the full upgrade's seeds restore and the ordinary one leaves missing.
    void RemoveSeededRow() { db->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'ABS_AM_FIN'")); }
    // Exactly one row is asked for, so a seed adding it twice would fail as well.
    bool SeededRowBack() { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'ABS_AM_FIN'")).toInt() == 1; }

    std::unique_ptr<TestDataModule> env;
    TDatabase *db = nullptr;
};

TEST_F(Upgrade, TheStoredVersionChoosesTheKindOfUpgrade)
{
    struct Case
    {
        const char *stored;
        bool askedFull;
        bool full;
        bool serverInformed;
    } cases[] = {
        {"1.0.0.0", false, true, false},     // a new database
        {"", false, true, false},            // a version never recorded
        {"1.1.999.100", false, true, false}, // too old for the ordinary upgrade
        {"1.1.999.130", false, true, false},
        {"1.1.999.131", false, false, true},
        {"1.1.999.200", false, false, true},
        {"1.1.999.296", false, false, true},
        {"1.1.999.297", false, false, false},
        {"1.1.999.200", true, true, false}, // the menu's upgrade is always full
        {" 1.2.0.0 ", false, false, false},
    };
    for (const Case &c : cases) {
        // Set again on each pass, because the previous upgrade raised the stored version and may
        // have restored the setting.
        SetParam("VERSIONDB", QString::fromLatin1(c.stored));
        RemoveSeededRow();
        const TUpgradeResult r = UpgradeDatabase(*db, nullptr, c.askedFull);
        EXPECT_TRUE(r.Failures.isEmpty()) << c.stored << r.Failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.Full, c.full) << c.stored;
        // The row comes back exactly when the upgrade was full, which checks the work done and not
        // just the flag in the result.
        EXPECT_EQ(SeededRowBack(), c.full) << c.stored;
        EXPECT_EQ(r.ServerInformed, c.serverInformed) << c.stored;
        EXPECT_EQ(Param("VERSIONDB"), GetProgramVersion()) << c.stored;
    }
}

TEST_F(Upgrade, VersionReadAsFourNumbers)
{
    EXPECT_EQ(DatabaseVersionNumber(QStringLiteral("1.1.999.131")), 1001999131);
    EXPECT_EQ(DatabaseVersionNumber(QStringLiteral("2.0.0.1")), 2000000001);
    // Four parts are required, each a plain unsigned number; a sign, a letter or a missing part
    // gives -1 for the whole.
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3", "1.2.3.-4", "1.2.3.4x"})
        EXPECT_EQ(DatabaseVersionNumber(QString::fromLatin1(bad)), -1) << bad;
}

TEST_F(Upgrade, AMalformedVersionStopsBeforeAnyWrite)
{
    // With this project on, an upgrade that went ahead would create LISTE_LOCALITE, so its absence
    // below means something.
    SetParam("PRJ_PERSO", QStringLiteral("1"));
    for (const char *bad : {"1.2.3", "version 2", "1.2.3.4.5"}) {
        SetParam("VERSIONDB", QString::fromLatin1(bad));
        RemoveSeededRow();
        // Asking for the full upgrade does not get past the check on the version's form.
        const TUpgradeResult r = UpgradeDatabase(*db, nullptr, true);
        ASSERT_EQ(r.Failures.size(), 1) << bad;
        EXPECT_TRUE(r.Failures.first().contains(QStringLiteral("n'a pas la forme a.b.c.d"))) << bad;
        EXPECT_EQ(Param("VERSIONDB"), QString::fromLatin1(bad));
        EXPECT_FALSE(SeededRowBack()) << bad;
        EXPECT_FALSE(HasTable(QStringLiteral("LISTE_LOCALITE"))) << bad;
    }
}

TEST_F(Upgrade, ASecondRunChangesNothingAndANewerVersionIsNotLowered)
{
    ASSERT_TRUE(UpgradeDatabase(*db, nullptr, true).Failures.isEmpty());
    const int params = FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM")).toInt();
    // The first run stored the program's version, so this one is ordinary and has no version left
    // to write.
    const TUpgradeResult again = UpgradeDatabase(*db, nullptr, false);
    EXPECT_TRUE(again.Failures.isEmpty());
    EXPECT_FALSE(again.Full);
    EXPECT_TRUE(again.VersionWritten.isEmpty());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM")).toInt(), params);

    SetParam("VERSIONDB", QStringLiteral("9.0.0.0"));
    // Even a full upgrade runs without failure on a newer database and leaves its version alone.
    EXPECT_TRUE(UpgradeDatabase(*db, nullptr, true).Failures.isEmpty());
    EXPECT_EQ(Param("VERSIONDB"), QStringLiteral("9.0.0.0"));
}

TEST_F(Upgrade, AFailingMigrationIsReportedAndRolledBack)
{
    // The row has to be absent beforehand, or counting it after the failure would prove nothing
    // about the rollback.
    db->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'TEST_MIGR'"));
    SetParam("VERSIONDB", QStringLiteral("1.1.0.0"));
    gMigrationFails = true;
    const TUpgradeResult r = UpgradeDatabase(*db, nullptr, false);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_TRUE(r.Failures.first().contains(QStringLiteral("migration en échec")));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'TEST_MIGR'")).toInt(), 0);
    // The version stays where it was, so the next upgrade is full again and can finish the work,
    // as the second half shows.
    EXPECT_EQ(Param("VERSIONDB"), QStringLiteral("1.1.0.0"));

    gMigrationFails = false;
    EXPECT_TRUE(UpgradeDatabase(*db, nullptr, false).Failures.isEmpty());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'TEST_MIGR'")).toInt(), 1);
    EXPECT_EQ(Param("VERSIONDB"), GetProgramVersion());
}

TEST_F(Upgrade, EveryFailingStepIsReportedAndTheOthersStillRun)
{
    QStringList ran;
    // Steps run in the order they were registered. What one throws is reported behind its name,
    // here as premier : lettre illisible.
    RegisterUpgradeStep(QStringLiteral("premier"), [&](TUpgradeRun &) {
        ran << QStringLiteral("premier");
        throw Exception(QStringLiteral("lettre illisible"));
    });
    RegisterUpgradeStep(QStringLiteral("second"), [&](TUpgradeRun &run) {
        ran << QStringLiteral("second");
        EXPECT_TRUE(run.Full);
        // The table does not exist. The repository's failure is added to the report without ending
        // the step, since the remark on the next statement still arrives.
        run.Repository.InsertRowIfAbsent(QStringLiteral("TABLE_ABSENTE"), QStringLiteral("CODE_DOC"),
                                         QStringLiteral("X"), QStringLiteral("DESCRIPTION"), QString(),
                                         QStringLiteral("CONTENU"), QString(), false);
        run.Failures << QStringLiteral("une remarque de l'étape");
    });
    SetParam("VERSIONDB", QStringLiteral("1.1.999.400"));
    const TUpgradeResult r = UpgradeDatabase(*db, nullptr, true);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("premier"), QStringLiteral("second")}));
    // One failure was thrown, one came from the absent table and one was added by hand.
    ASSERT_EQ(r.Failures.size(), 3) << r.Failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.Failures.join(QLatin1Char('\n')).contains(QStringLiteral("TABLE_ABSENTE")));
    EXPECT_TRUE(r.Failures.contains(QStringLiteral("premier : lettre illisible")));
    EXPECT_TRUE(r.Failures.contains(QStringLiteral("une remarque de l'étape")));
    // A failure in the steps keeps the version from being raised, even though both steps ran to
    // their turn.
    EXPECT_EQ(Param("VERSIONDB"), QStringLiteral("1.1.999.400"));

    // Shown in one box by the module's upgrade, which then answers false.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // The steps are still registered, so this upgrade meets the same failures; the scripted answer
    // closes the box without a user.
    EXPECT_FALSE(DataModule1->RunUpdateScripts(true, QStringLiteral("ZAVEZUZID")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown().first().text.contains(QStringLiteral("lettre illisible")));
}

TEST_F(Upgrade, ProjectsCreateTheirTablesWhenSwitchedOn)
{
    // The first group depends on PRJ_PERSO, the second on PRJ_CARNET. Neither may exist at the
    // start, or finding them later would show nothing.
    const QStringList staff = {QStringLiteral("LISTE_LOCALITE"), QStringLiteral("LISTE_CENTRE_SANTE"),
                               QStringLiteral("LISTE_CODE_ETAT_CIVIL")};
    const QStringList book = {QStringLiteral("LISTE_FONCTIONS"),       QStringLiteral("LISTE_ACCROCHE_COUR_FONCTION"),
                              QStringLiteral("PR_MATIERE"),            QStringLiteral("PR_MATIERE_CADRE"),
                              QStringLiteral("PR_MATIERE_OBG_OPTION"), QStringLiteral("WBE_CADRE_REFERENCE"),
                              QStringLiteral("WBE_CARNET_ATTRIBUTION")};
    for (const QString &t : staff + book)
        EXPECT_FALSE(HasTable(t)) << t.toStdString();

    SetParam("PRJ_PERSO", QStringLiteral("1"));
    // An ordinary upgrade is enough to create the tables of a project that is on, and it leaves
    // those of the other project out.
    ASSERT_TRUE(UpgradeDatabase(*db, nullptr, false).Failures.isEmpty());
    for (const QString &t : staff)
        EXPECT_TRUE(HasTable(t)) << t.toStdString();
    for (const QString &t : book)
        EXPECT_FALSE(HasTable(t)) << t.toStdString();

    // Creates the book's tables by itself, with no further upgrade, and sets both the stored
    // setting and the global.
    DataModule1->EnableCarnetAttribution();
    EXPECT_EQ(Param("PRJ_CARNET"), QStringLiteral("1"));
    EXPECT_TRUE(GlobalParams.PRJ_CARNET);
    for (const QString &t : book)
        EXPECT_TRUE(HasTable(t)) << t.toStdString();
    // New official courses come after the delivered ones.
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("PR_MATIERE")), 10000);
}

TEST_F(Upgrade, TheAttributionBookStaysOffWithoutItsSetting)
{
    // The row is deleted, not set to 0: without it the call neither switches the book on nor
    // creates its tables.
    db->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'PRJ_CARNET'"));
    DataModule1->EnableCarnetAttribution();
    EXPECT_FALSE(GlobalParams.PRJ_CARNET);
    EXPECT_FALSE(HasTable(QStringLiteral("PR_MATIERE")));
}

TEST_F(Upgrade, LayoutsAreStoredWhenNewerAndNeverCreated)
{
    // The rows start with neither layout nor version. Only these four exist, so the count at the
    // end shows that the other layouts of the list added no row.
    for (int model : {300, 378, 305, 11})
        db->Execute(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID) VALUES (%1)").arg(model));
    TDataRepository stored(db);
    // Gives model 305 a version later than the list's, so that the full upgrade has something it
    // must not overwrite.
    ASSERT_TRUE(stored.UpsertLayout(QStringLiteral("BULLETIN_MODELE"), QStringLiteral("MODELEID"), 305,
                                    QStringLiteral("LAYOUT"), QStringLiteral("2023.10"), QByteArray("ancien")));
    SetLayoutTemplateSource([](const QString &name, const QString &version) {
        // Model 11's template is not carried yet.
        if (name == QLatin1String("Forme3"))
            return QByteArray();
        return (name + QLatin1Char('@') + version).toUtf8();
    });
    auto layout = [&](int model) {
        return FirstValue(QStringLiteral("SELECT VERSION FROM BULLETIN_MODELE WHERE MODELEID = %1").arg(model))
            .toString();
    };

    // Recent enough for the next upgrade to be the ordinary one.
    SetParam("VERSIONDB", QStringLiteral("1.1.999.400"));
    ASSERT_TRUE(UpgradeDatabase(*db, nullptr, false).Failures.isEmpty());
    EXPECT_EQ(layout(378), QStringLiteral("2025.2"));
    EXPECT_TRUE(layout(300).isEmpty()); // the ordinary upgrade stores only model 378

    ASSERT_TRUE(UpgradeDatabase(*db, nullptr, true).Failures.isEmpty());
    EXPECT_EQ(layout(300), QStringLiteral("2021.2"));
    EXPECT_EQ(layout(378), QStringLiteral("2025.2")); // the list's 2024.8 is older
    EXPECT_EQ(layout(305), QStringLiteral("2023.10")); // newer than the list's 2022.4
    EXPECT_TRUE(layout(11).isEmpty());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE")).toInt(), 4);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LAYOUT FROM BULLETIN_MODELE WHERE MODELEID = 300")).toByteArray(),
              QByteArray("Bul1reAnneeCommune2018@2021.2"));
    // The length of the list is fixed here, so adding or removing a layout means changing this
    // number too.
    EXPECT_EQ(FullUpgradeLayouts().size(), 48u);
}

} // namespace
