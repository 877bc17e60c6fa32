#include "demo/SchoolFixture.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>

// The test executables keep their first fixture school and hand out copies:
// a copy must be the school a build gives, and only a database nothing was
// written to is replaced by one.
namespace {

// Every row of the main database's tables, as text, sorted; times of today
// are the server's clock at the build, not the school's.
QStringList EveryRow()
{
    QStringList rows;
    const QDate today = QDate::currentDate();
    for (const SchemaModule &m : Schema::Modules()) {
        if (m.database.compare(QStringLiteral("dbitm"), Qt::CaseInsensitive) != 0)
            continue;
        for (const TableDef &t : m.tables) {
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(QStringLiteral("SELECT * FROM %1").arg(t.name));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                QStringList values{t.name};
                for (int i = 0; i < q.FieldCount(); ++i) {
                    const QVariant v = q.Fields(i).IsNull() ? QVariant() : q.Fields(i).Value();
                    const bool stamp = v.metaType().id() == QMetaType::QDateTime && v.toDateTime().date() == today;
                    values << (v.isNull() ? QStringLiteral("<null>") : stamp ? QStringLiteral("<now>") : v.toString());
                }
                rows << values.join(QLatin1Char('|'));
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

struct Built
{
    SchoolFixtureResult school;
    QStringList rows;
    int year = 0;
    QString schoolName;
};

Built BuildOnAFreshDatabase(const SchoolFixtureOptions &options)
{
    TestDataModule env;
    ScriptedMessageResponder boxes;
    GlobalParams.ANNEE = 0;
    GlobalParams.NOM_ECOLE.clear();
    Built b;
    b.school = BuildSchoolFixture(options);
    b.rows = EveryRow();
    b.year = GlobalParams.ANNEE;
    b.schoolName = GlobalParams.NOM_ECOLE;
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    return b;
}
} // namespace

TEST(SchoolFixtureCopies, ACopyIsTheSchoolABuildGives)
{
    RegisterDemoSchema();
    // Options no other test of this process asks for: the first build is a build.
    const SchoolFixtureOptions options{23, 0, 2021};
    const Built first = BuildOnAFreshDatabase(options);
    const Built second = BuildOnAFreshDatabase(options);

    ASSERT_EQ(first.school.students, 23);
    EXPECT_EQ(second.school.studentIds, first.school.studentIds);
    EXPECT_EQ(second.school.teacherIds, first.school.teacherIds);
    EXPECT_EQ(second.school.staffIds, first.school.staffIds);
    EXPECT_EQ(second.school.siblingIds, first.school.siblingIds);
    EXPECT_EQ(second.school.classList.size(), first.school.classList.size());
    ASSERT_GT(first.rows.size(), 23);
    EXPECT_EQ(second.rows, first.rows);
    // The parameters the build wrote are in memory too.
    EXPECT_EQ(second.year, 2021);
    EXPECT_EQ(second.schoolName, first.schoolName);
    EXPECT_FALSE(second.schoolName.isEmpty());
}

TEST(SchoolFixtureCopies, ADatabaseWrittenBeforeTheBuildKeepsWhatWasWritten)
{
    RegisterDemoSchema();
    const SchoolFixtureOptions options{17, 0, 2022};
    BuildOnAFreshDatabase(options); // kept, if copies are made

    TestDataModule env;
    ScriptedMessageResponder boxes;
    ExecSql(QStringLiteral("INSERT INTO PERIODE_COURS (PERIODE, HEURE) VALUES (42, '07:00')"));
    const SchoolFixtureResult school = BuildSchoolFixture(options);
    EXPECT_EQ(school.students, 17);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), 17);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT HEURE FROM PERIODE_COURS WHERE PERIODE = 42")).toString(),
              QStringLiteral("07:00"));
}
