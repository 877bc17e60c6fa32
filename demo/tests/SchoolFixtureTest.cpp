/*
 * Builds demo schools of several sizes and reads them back in two ways, with plain SQL through the
 * small helpers at the top and through the model's own collections, so that the stored rows, the
 * returned result and the loaded objects must agree. The SmallSchool tests share one school of 60
 * pupils for 2024 and mostly read it; the tests that need another size, a failure or another clock
 * build their own database. The FirstStart tests mainly go through StartOnEmbeddedFile, which
 * plays one program start on a database file. DataModule1 and GlobalParams are global state shared
 * by all of them, so each test sets up its module before it queries, and the schema is registered
 * before a database is made.
 */
#include "demo/SchoolFixture.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Parents.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

namespace {

using Row = QVariantList;

// Copies the whole result into memory, so the query is gone when the caller loops over the rows
// and the caller can run further queries inside that loop. A database null becomes an invalid
// QVariant, which lets a test tell an open row (no DATE_SORTIE) from a closed one with isValid().
QList<Row> Rows(const QString &sql)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    QList<Row> rows;
    for (; !q.Eof(); q.Next()) {
        Row row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << (q.Fields(i).IsNull() ? QVariant() : q.Fields(i).Value());
        rows << row;
    }
    return rows;
}

// Takes the first column of the first row. No row at all and a null value both come back as an
// invalid QVariant, so a caller that must tell them apart has to use Rows.
QVariant Scalar(const QString &sql)
{
    const QList<Row> rows = Rows(sql);
    return rows.isEmpty() ? QVariant() : rows.front().value(0);
}

// An invalid value converts to 0, so MAX over an empty table also gives 0; the counter test relies
// on this when it asks for a maximum above 0.
int Count(const QString &sql)
{
    return Scalar(sql).toInt();
}

TDateTime DateOf(const QVariant &v)
{
    return VariantConv::ToDateTime(v);
}

// Keeps the order of the query, so a comparison with an expected list also checks the order when
// the SQL has an ORDER BY. A null identifier would show up as 0.
QList<int> Ints(const QString &sql)
{
    QList<int> ids;
    for (const Row &r : Rows(sql))
        ids << r.value(0).toInt();
    return ids;
}

// Makes the inside of an SQL IN (...) from identifiers, for example 4, 7 and 9 give "4,7,9". The
// list must not be empty, which the caller asserts first.
QString IdList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The study row the year keeps for each pupil: the open one, else the closed ones.
const QString kKeptRows = QStringLiteral(
    "(E.DATE_SORTIE IS NULL OR NOT EXISTS (SELECT 1 FROM ETUDES O WHERE O.ELEVE_ID = E.ELEVE_ID "
    "AND O.ANNEE_SCOLAIRE = E.ANNEE_SCOLAIRE AND O.DATE_SORTIE IS NULL))");

// The age an on-time pupil reaches in the calendar year the school year begins.
int AgeOnTime(int typeEnseignement, int level)
{
    // Adds the level to a base for each kind of teaching: level 1 of type 10 gives 3, level 4 of
    // type 11 gives 9, and level 6 of any other type gives 17. It is the age reached during the
    // calendar year, not the age on the first day of school.
    return (typeEnseignement == 10 ? 2 : typeEnseignement == 11 ? 5 : 11) + level;
}

// The number is the birth date as yyMMdd, three serial digits that are odd for a boy and even for
// a girl, and two check digits. A boy born on 15 March 2012 with serial 001 gives 120315001; with
// the 2 in front, 2120315001 leaves 52 modulo 97, and 97 - 52 = 45, so 12031500145 is valid.
bool ValidNationalNumber(const QString &niss, const QDate &birth, bool male)
{
    // Text that is not a number converts to 0 and is refused here, so the digit arithmetic below
    // only sees eleven digits. An invalid birth date formats as an empty string and fails the
    // comparison too.
    if (niss.size() != 11 || niss.toLongLong() <= 0 ||
        niss.left(6) != birth.toString(QStringLiteral("yyMMdd")))
        return false;
    const qint64 nine = niss.left(9).toLongLong();
    // Births from 2000 on put a 2 before the nine digits for the check. Without it the two
    // centuries, which share the same yyMMdd, would get the same check digits.
    const qint64 checked = birth.year() >= 2000 ? 2000000000LL + nine : nine;
    // The remainder lies between 0 and 96, so the check digits lie between 01 and 97 and a
    // remainder of 0 gives 97, never 00.
    return niss.mid(6, 3).toInt() % 2 == (male ? 1 : 0) && 97 - checked % 97 == niss.right(2).toInt();
}

// One small school for the read-only checks, built once.
class SmallSchool : public ::testing::Test
{
protected:
    // A fixed year keeps the expected dates and classes independent of the day the tests run.
    // Several SQL texts below spell out 2024, so a change here has to be made there as well.
    static constexpr int kYear = 2024;

    // The school is built once for the suite because a build is costly beside the queries. The
    // tests therefore depend on each other leaving the rows alone.
    static void SetUpTestSuite()
    {
        // Comes before the data module is created, since the tables of its database come from the
        // modules registered by then.
        RegisterDemoSchema();
        s_env = new TestDataModule;
        // Lives only for the build; each test then has its own responder as a member.
        ScriptedMessageResponder boxes;
        s_school = new SchoolFixtureResult(BuildSchoolFixture({60, 0, kYear}));
    }
    // The pointers are reset so that nothing left over from this suite can be mistaken for a live
    // module.
    static void TearDownTestSuite()
    {
        delete s_school;
        delete s_env;
        s_school = nullptr;
        s_env = nullptr;
    }
    // Points the globals back to this suite's database before each test: other tests of the
    // process put their own module there, and StartOnEmbeddedFile leaves a null pointer. The
    // parameters are read again because GlobalParams would otherwise still hold another school's
    // year and name.
    void SetUp() override
    {
        DataModule1 = &s_env->Module();
        DataModule1->ReloadParameters();
    }

    static const SchoolFixtureResult &School() { return *s_school; }

    // Owned by the suite from SetUpTestSuite to TearDownTestSuite; the school beside it holds
    // plain values and identifiers that only make sense in this database.
    static TestDataModule *s_env;
    static SchoolFixtureResult *s_school;
    ScriptedMessageResponder boxes; // any box fails the test
};

TestDataModule *SmallSchool::s_env = nullptr;
SchoolFixtureResult *SmallSchool::s_school = nullptr;

} // namespace

// Compares three views of the classes: the study rows grouped in SQL, the classList of the result,
// and the sub-classes as the program loads them.
TEST_F(SmallSchool, ClassesHoldTheirPupilsOnTheirSites)
{
    // The entries stand in the order of the query's ORDER BY (site, class, sub-class), because
    // they are compared by index. They add up to 36 pupils in CENTRE and 24 in TILLEULS, 60 in
    // all, of whom 57 are present.
    struct Expected
    {
        const char *site, *code, *subClass;
        int type, students, present;
    };
    // One pupil left P4, 3G and 5G each; the class changer ends in 1G B.
    const Expected expected[] = {{"CENTRE", "1G", "A", 1, 5, 5},    {"CENTRE", "1G", "B", 1, 5, 5},
                                 {"CENTRE", "2G", "A", 1, 6, 6},    {"CENTRE", "3G", "A", 1, 5, 4},
                                 {"CENTRE", "4G", "A", 1, 5, 5},    {"CENTRE", "5G", "A", 1, 5, 4},
                                 {"CENTRE", "6G", "A", 1, 5, 5},    {"TILLEULS", "M1", "A", 10, 2, 2},
                                 {"TILLEULS", "M2", "A", 10, 2, 2}, {"TILLEULS", "M3", "A", 10, 2, 2},
                                 {"TILLEULS", "P1", "A", 11, 3, 3}, {"TILLEULS", "P2", "A", 11, 3, 3},
                                 {"TILLEULS", "P3", "A", 11, 3, 3}, {"TILLEULS", "P4", "A", 11, 3, 2},
                                 {"TILLEULS", "P5", "A", 11, 3, 3}, {"TILLEULS", "P6", "A", 11, 3, 3}};
    // With the kept-row condition each pupil counts once, so COUNT(*) is a number of pupils. The
    // class changer's closed row in 1G A drops out because an open one exists, while a pupil who
    // left still counts through his closed row; the SUM leaves him out of those present.
    const QList<Row> stored = Rows(
        QStringLiteral(
            "SELECT E.CODE_IMPLANTATION, E.CLASSE_CODE, E.SOUS_CLASSE, C.TYPE_ENSEIGNEMENT, COUNT(*), "
            "SUM(CASE WHEN E.DATE_SORTIE IS NULL THEN 1 ELSE 0 END) "
            "FROM ETUDES E JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
            "WHERE E.ANNEE_SCOLAIRE = 2024 AND ") +
        kKeptRows +
        QStringLiteral(" GROUP BY E.CODE_IMPLANTATION, E.CLASSE_CODE, E.SOUS_CLASSE, C.TYPE_ENSEIGNEMENT "
                       "ORDER BY E.CODE_IMPLANTATION, E.CLASSE_CODE, E.SOUS_CLASSE"));
    // Stops the test on a difference in size, since the loop below indexes expected and stored
    // together.
    ASSERT_EQ(stored.size(), static_cast<qsizetype>(std::size(expected)));
    ASSERT_EQ(School().classList.size(), stored.size());
    EXPECT_EQ(School().year, kYear);
    EXPECT_EQ(School().students, 60);
    EXPECT_EQ(School().classes, 16);
    for (int i = 0; i < stored.size(); ++i) {
        const Expected &e = expected[i];
        const Row want{QString::fromUtf8(e.site),
                       QString::fromUtf8(e.code),
                       QString::fromUtf8(e.subClass),
                       e.type,
                       e.students,
                       e.present};
        // Each value is converted to the type used in the expected row, so that the comparison
        // does not depend on the type in which a database driver returns a count or a sum.
        const Row got{stored[i][0].toString(), stored[i][1].toString(), stored[i][2].toString(),
                      stored[i][3].toInt(),    stored[i][4].toInt(),    stored[i][5].toInt()};
        EXPECT_EQ(got, want) << e.code << ' ' << e.subClass;
        // The result reports the same classes.
        const auto reported = std::find_if(
            School().classList.begin(), School().classList.end(),
            [&](const SchoolFixtureClass &c) { return c.classCode == want[1] && c.subClass == want[2]; });
        ASSERT_NE(reported, School().classList.end()) << e.code << ' ' << e.subClass;
        EXPECT_EQ((Row{reported->site, reported->classCode, reported->subClass, reported->typeEnseignement,
                       reported->students, reported->present}),
                  want);
    }

    // The sub-classes are given the address of the teachers, so the teachers are declared first
    // and destroyed last.
    TProfesseurs teachers;
    TSousClasses subClasses(kYear, &teachers);
    ASSERT_EQ(subClasses.Count(), 16);
    for (const SchoolFixtureClass &c : School().classList) {
        const TSousClasse *s = subClasses.Find(c.classCode, c.subClass, c.site);
        ASSERT_NE(s, nullptr) << c.classCode.toStdString();
        EXPECT_EQ(s->IMPLANTATION, c.site);
        ASSERT_NE(s->TITULAIRE, nullptr);
        EXPECT_EQ(s->TITULAIRE->Id, c.titularId);
        // Types 10 and 11 are the nursery and primary classes, whose titular teacher must be a
        // fundamental one; the secondary classes have type 1.
        EXPECT_EQ(s->TITULAIRE->FLG_FONDAMENTAL, c.typeEnseignement >= 10) << c.classCode.toStdString();
        // Only the two sub-classes of 1G have a second titular teacher, so this checks both that
        // they have one and that no other class does.
        EXPECT_EQ(s->COTITULAIRE != nullptr, c.classCode == QLatin1String("1G")) << c.classCode.toStdString();
        // The study rows name the class's titular teacher.
        EXPECT_EQ(Count(QStringLiteral(
                            "SELECT COUNT(*) FROM ETUDES WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2' "
                            "AND TITULAIRE_ID <> %3")
                            .arg(c.classCode, c.subClass)
                            .arg(c.titularId)),
                  0);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE <> 2024")), 0);
}

// Repeats the shape of a join over four tables. A study row whose grid or class is missing would
// silently disappear from it, and a grid found twice would double the row; the two counts detect
// both.
TEST_F(SmallSchool, TheYearLoadJoinFindsEveryStudyRowWithItsGridAndClass)
{
    const QString join = QStringLiteral(
        "SELECT COUNT(*), COUNT(DISTINCT ELEVES.ELEVE_ID) FROM ELEVES, ETUDES, GRILLE, CLASSE "
        "WHERE ETUDES.ANNEE_SCOLAIRE = 2024 AND ETUDES.ELEVE_ID = ELEVES.ELEVE_ID "
        "AND ETUDES.CLASSE_CODE = GRILLE.CLASSE_CODE AND ETUDES.GRILLE_CODE = GRILLE.GRILLE_CODE "
        "AND CLASSE.CLASSE_CODE = GRILLE.CLASSE_CODE");
    // The class changer has two rows.
    EXPECT_EQ(Rows(join).value(0), (Row{61, 60}));
    // The same 61 without any join: 60 pupils plus the second row of the class changer. The join
    // above therefore neither lost nor doubled a row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ETUDES")), 61);
    // The current-mode filter of the load leaves one row per pupil.
    EXPECT_EQ(
        Rows(join + QStringLiteral(" AND (DATE_SORTIE IS NULL OR NOT EXISTS (SELECT ELEVE_ID FROM ETUDES "
                                   "ETUD WHERE ETUD.ELEVE_ID = ELEVES.ELEVE_ID AND DATE_SORTIE IS NULL))"))
            .value(0),
        (Row{60, 60}));
    // Fundamental rows are flagged as such, and only they.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM ETUDES E JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
                             "WHERE (C.TYPE_ENSEIGNEMENT IN (10, 11)) <> (E.FLG_FONDAMENTAL = 1)")),
        0);
}

// Checks the parameters in the table and in memory, as code may read either; the values in memory
// were reloaded from this database in SetUp.
TEST_F(SmallSchool, ParametersNameTheSchoolAndItsYear)
{
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString(),
              QStringLiteral("2024"));
    EXPECT_EQ(GlobalParams.ANNEE, kYear);
    // The value is trimmed first so that a parameter holding only spaces counts as missing.
    for (const char *code : {"NOM_ECOLE", "NOM_OFFIC", "ADRS_ECOLE", "CP_ECOLE", "LOCA_ECOLE", "TEL_ECOLE",
                             "DIR_NOM", "DIR_PRENOM", "FASE"})
        EXPECT_FALSE(
            Scalar(
                QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
                .toString()
                .trimmed()
                .isEmpty())
            << code;
    EXPECT_FALSE(GlobalParams.NOM_ECOLE.isEmpty());
}

TEST_F(SmallSchool, CataloguesLoadThroughTheirCollections)
{
    TImplantations sites;
    ASSERT_EQ(sites.Count(), 2);
    const TImplantation *secondary = sites.FindByCode(School().secondarySite);
    const TImplantation *fundamental = sites.FindByCode(School().fundamentalSite);
    ASSERT_TRUE(secondary && fundamental);
    // The order matters here: siteIds promises the secondary site first.
    EXPECT_EQ((QList<int>{secondary->Id, fundamental->Id}), School().siteIds);
    EXPECT_FALSE(secondary->FLG_FONDAMENTAL);
    EXPECT_TRUE(fundamental->FLG_FONDAMENTAL);

    TMatieres subjects;
    EXPECT_EQ(subjects.Count(), School().subjectIds.size());
    // Together the two checks require at least one fundamental subject and at least one that is
    // not.
    EXPECT_GT(subjects.CountFondamental(), 0);
    EXPECT_LT(subjects.CountFondamental(), subjects.Count());
    // Every course a pupil follows has its subject.
    for (const Row &r : Rows(QStringLiteral("SELECT DISTINCT CODE_RELIGION FROM ETUDES")))
        EXPECT_NE(subjects.FindReligionParLien(r.value(0).toString()), nullptr)
            << r.value(0).toString().toStdString();
    // Both language columns may be null for a pupil without that course, so nulls are filtered out
    // before the lookup. UNION also removes the duplicates between the two columns.
    for (const Row &r :
         Rows(QStringLiteral("SELECT DISTINCT CODE_LANGUE FROM ETUDES WHERE CODE_LANGUE IS NOT NULL "
                             "UNION SELECT DISTINCT CODE_LANGUE_2 FROM ETUDES "
                             "WHERE CODE_LANGUE_2 IS NOT NULL")))
        EXPECT_NE(subjects.FindLangueParLien(r.value(0).toString()), nullptr)
            << r.value(0).toString().toStdString();

    TProfesseurs teachers;
    // teacherIds leaves out the retired teacher, who is still stored and loaded; he accounts for
    // the extra one here and for the one missing from the active count below.
    EXPECT_EQ(teachers.Count(), School().teacherIds.size() + 1);
    EXPECT_EQ(teachers.CountActifs(), teachers.Count() - 1);
    ASSERT_NE(teachers.FindById(School().obsoleteTeacherId), nullptr);
    EXPECT_TRUE(teachers.FindById(School().obsoleteTeacherId)->OBSOLETE);
    // Logins are put in lower case before they are collected, so two that differ only in case
    // count as a clash and the set comes out smaller than the number of teachers.
    QSet<QString> logins;
    for (int i = 0; i < teachers.Count(); ++i)
        logins.insert(teachers.GetItem(i)->CODE_LOGIN.toLower());
    EXPECT_EQ(logins.size(), teachers.Count());

    TConges holidays(kYear);
    EXPECT_EQ(holidays.Count(), 8);
    QStringList labels;
    TDateTime pedagogicDay;
    for (int i = 0; i < holidays.Count(); ++i) {
        labels << holidays.GetItem(i)->LIBELLE;
        // Picks out the day off that concerns only the fundamental classes, to test below that the
        // other level has school on it.
        if (holidays.GetItem(i)->TYPE_ENSEIGNEMENT_CONCERNE == kCongeFondamental)
            pedagogicDay = holidays.GetItem(i)->DATE_DEBUT;
    }
    for (const char *name : {"Toussaint", "Noël", "Carnaval", "Pâques"})
        EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QString::fromUtf8(name))) << name;
    // All four dates fall on weekdays (Wednesday, Thursday, Wednesday and Tuesday), so a weekend
    // cannot explain any of the answers. The first three lie in holidays and the last is an
    // ordinary school day.
    EXPECT_TRUE(holidays.IsJourNonScolaire(MakeDate(25, 12, 2024)));
    EXPECT_TRUE(holidays.IsJourNonScolaire(MakeDate(31, 10, 2024)));
    EXPECT_TRUE(holidays.IsJourNonScolaire(MakeDate(30, 4, 2025)));
    EXPECT_FALSE(holidays.IsJourNonScolaire(MakeDate(8, 10, 2024)));
    // A zero date means that no such day was found in the loop; the two questions about levels
    // would then prove nothing.
    ASSERT_FALSE(pedagogicDay.IsZero());
    // The same date must be a day off for level argument 1 and a school day for 0, which shows
    // that the restriction to one level is respected and not just the date.
    EXPECT_TRUE(holidays.IsJourCongeNiveau(1, pedagogicDay));
    EXPECT_FALSE(holidays.IsJourCongeNiveau(0, pedagogicDay));

    TPeriodeCours periods;
    EXPECT_EQ(periods.Count, 9);
    EXPECT_EQ(periods.GetPeriodeCourante(TDateTime::EncodeTime(10, 30, 0)), 3);

    // This query belongs to the data module and is shared, hence the reference and the Close at
    // the end: a later test must not find it open on the row located here.
    TQuery &classes = DataModule1->TBLCLASSE;
    classes.Open();
    // One row for each class code, not for each sub-class: 3 nursery, 6 primary and 6 secondary
    // years.
    EXPECT_EQ(classes.RecordCount(), 15);
    ASSERT_TRUE(classes.Locate(QStringLiteral("CLASSE_CODE"), QStringLiteral("P1")));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("LIBELLE_ENSEIGNEMENT")).AsString(),
              QStringLiteral("primaire"));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("LIBELLE_ANNEE")).AsString(), QStringLiteral("1re année"));
    classes.Close();
}

TEST_F(SmallSchool, ParticularPupilsAreShapedAsPromised)
{
    const TDateTime firstDay = SchoolYearStartDate(MakeDate(1, 9, kYear));

    // The number is asserted first, because the loop would pass without checking anything on an
    // empty list.
    ASSERT_EQ(School().leftIds.size(), 3);
    for (int id : School().leftIds) {
        const QList<Row> rows = Rows(
            QStringLiteral("SELECT INSCRIPTION_DATE, DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = %1").arg(id));
        ASSERT_EQ(rows.size(), 1) << id;
        EXPECT_TRUE(IsDateWithinSchoolYear(kYear, DateOf(rows[0][1]))) << id;
        EXPECT_GT(DateOf(rows[0][1]), DateOf(rows[0][0])) << id;
    }

    // Ordered by the date of entry into the class, so that the closed row in 1G A comes first and
    // the open one in 1G B second.
    const QList<Row> change =
        Rows(QStringLiteral("SELECT CLASSE_CODE, SOUS_CLASSE, DATE_INS_CLASSE, DATE_SORTIE "
                            "FROM ETUDES WHERE ELEVE_ID = %1 ORDER BY DATE_INS_CLASSE")
                 .arg(School().classChangerId));
    ASSERT_EQ(change.size(), 2);
    EXPECT_EQ(
        (QStringList{change[0][0].toString(), change[0][1].toString(), change[1][0].toString(),
                     change[1][1].toString()}),
        (QStringList{QStringLiteral("1G"), QStringLiteral("A"), QStringLiteral("1G"), QStringLiteral("B")}));
    EXPECT_EQ(DateOf(change[0][2]), firstDay);
    // The first row must be closed and the second open; the date of the first is then used to
    // compute the next day.
    ASSERT_TRUE(change[0][3].isValid());
    EXPECT_FALSE(change[1][3].isValid());
    // Adding 1 to a TDateTime moves it one day on. The two stays thus touch without overlapping,
    // and on any day the pupil is in exactly one class.
    EXPECT_EQ(DateOf(change[1][2]), DateOf(change[0][3]) + 1);

    // Selects all the boarders, not the known one, so equality with a list of one also proves that
    // there is no other.
    EXPECT_EQ(Ints(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE CODE_INTEXT = 'I'")),
              QList<int>{School().boarderId});
    // The null test is written out because NULL NOT IN (...) is neither true nor false in SQL, and
    // such rows would not be counted without it.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE CODE_INTEXT IS NULL OR CODE_INTEXT NOT IN "
                             "('E', 'I')")),
        0);

    ASSERT_EQ(School().siblingIds.size(), 3);
    const QString siblings = IdList(School().siblingIds);
    // Three children in three different classes, but with one family name and one address in the
    // two checks that follow.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(DISTINCT E.CLASSE_CODE) FROM ETUDES E WHERE E.ELEVE_ID IN (%1)")
                  .arg(siblings)),
        3);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(DISTINCT NOM) FROM ELEVES WHERE ELEVE_ID IN (%1)").arg(siblings)),
        1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT ADRESSE || NUMERO || LOCALITE) FROM ADRESSE "
                                   "WHERE ELEVE_ID IN (%1)")
                        .arg(siblings)),
              1);
    ASSERT_FALSE(School().sharedParentIds.isEmpty());
    for (int id : School().siblingIds) {
        QList<int> parents = Ints(QStringLiteral("SELECT PARENT_ID FROM PARENT_ELEVE WHERE ELEVE_ID = %1 "
                                                 "ORDER BY FLG_RESP2 DESC, PARENT_ID")
                                      .arg(id));
        // Both lists are sorted by identifier before the comparison: what counts is that each
        // child has exactly these accounts, neither more nor fewer, whatever their order.
        QList<int> shared = School().sharedParentIds;
        std::sort(parents.begin(), parents.end());
        std::sort(shared.begin(), shared.end());
        EXPECT_EQ(parents, shared) << id;
    }

    // As with the boarder, the whole list is compared, so every other pupil must have a matricule.
    EXPECT_EQ(Ints(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE IS NULL")),
              QList<int>{School().withoutMatriculeId});
    EXPECT_GT(DateOf(Scalar(QStringLiteral("SELECT INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = %1")
                                .arg(School().withoutMatriculeId))),
              MakeDate(1, 1, kYear + 1));

    const QList<Row> adult =
        Rows(QStringLiteral("SELECT E.NAISSANCE_DATE, S.CLASSE_CODE FROM ELEVES E JOIN ETUDES S "
                            "ON S.ELEVE_ID = E.ELEVE_ID WHERE E.ELEVE_ID = %1")
                 .arg(School().adultId));
    ASSERT_EQ(adult.size(), 1);
    EXPECT_EQ(adult[0][1].toString(), QStringLiteral("6G"));
    // He was born in 2005, before the first day of school. An on-time pupil of 6G reaches 17 in
    // 2024, so he is two years late, the most the next test allows for secondary classes.
    EXPECT_EQ(YearsBetween(DateOf(adult[0][0]), firstDay), 19);
}

TEST_F(SmallSchool, BirthDatesNationalNumbersAndMatriculesFitThePupils)
{
    // The kept-row condition gives the class changer one row instead of two, so that the 60
    // asserted below is one row for each pupil.
    const QList<Row> pupils =
        Rows(QStringLiteral(
                 "SELECT P.ELEVE_ID, P.NAISSANCE_DATE, P.SEXE_TYPE, P.NISS, C.TYPE_ENSEIGNEMENT, C.NIVEAU "
                 "FROM ELEVES P JOIN ETUDES E ON E.ELEVE_ID = P.ELEVE_ID "
                 "JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE WHERE E.ANNEE_SCOLAIRE = 2024 AND ") +
             kKeptRows);
    ASSERT_EQ(pupils.size(), 60);
    QSet<QString> sexes;
    for (const Row &p : pupils) {
        const QDate birth = DateOf(p[1]).ToDate();
        const int type = p[4].toInt();
        // Counts the years behind: a pupil of type 11, level 1, born in 2018 gives 2024 - 2018 - 6
        // = 0, one born in 2017 gives 1. A negative result would mean a pupil too young for the
        // class.
        const int late = kYear - birth.year() - AgeOnTime(type, p[5].toInt());
        EXPECT_GE(late, 0) << p[0].toInt();
        // At most one year behind in nursery and primary, two in secondary.
        EXPECT_LE(late, type >= 10 ? 1 : 2) << p[0].toInt();
        sexes.insert(p[2].toString());
        EXPECT_TRUE(ValidNationalNumber(p[3].toString(), birth, p[2].toString() == QLatin1String("M")))
            << p[3].toString().toStdString();
    }
    EXPECT_EQ(sexes, (QSet<QString>{QStringLiteral("F"), QStringLiteral("M")}));
    // COUNT(DISTINCT) skips nulls, so the pupil without a matricule is the one missing from 60,
    // and the other 59 all differ.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT MATRICULE) FROM ELEVES")), 59);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT CTI_ID) FROM ELEVES")), 60);
}

TEST_F(SmallSchool, EveryPupilHasAnAddressAnInfoRowAndParentAccounts)
{
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ADRESSE A JOIN ELEVES E ON E.ELEVE_ID = A.ELEVE_ID "
                                   "WHERE A.NOM_RESP IS NOT NULL AND A.LOCALITE IS NOT NULL")),
              60);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE I JOIN ELEVES E ON E.ELEVE_ID = I.ELEVE_ID")),
        60);
    // One or two accounts a pupil, the second one marked as such.
    const QList<Row> links = Rows(QStringLiteral(
        "SELECT E.ELEVE_ID, COUNT(L.PARENT_ELEVE_ID), SUM(CASE WHEN L.FLG_RESP2 = 1 THEN 1 ELSE 0 END) "
        "FROM ELEVES E LEFT JOIN PARENT_ELEVE L ON L.ELEVE_ID = E.ELEVE_ID GROUP BY E.ELEVE_ID"));
    ASSERT_EQ(links.size(), 60);
    for (const Row &l : links) {
        EXPECT_TRUE(l[1].toInt() == 1 || l[1].toInt() == 2) << l[0].toInt();
        // With one account no link is marked and with two exactly one is, so the number of marks
        // is one less than the number of links.
        EXPECT_EQ(l[2].toInt(), l[1].toInt() - 1) << l[0].toInt();
    }
    // The first responsable of the address is the first account, the second one the second.
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM PARENT_ELEVE L JOIN ADRESSE A ON A.ELEVE_ID = L.ELEVE_ID "
                  "JOIN PARENT P ON P.PARENT_ID = L.PARENT_ID WHERE "
                  "(L.FLG_RESP2 IS NULL AND (P.NOM <> A.NOM_RESP OR P.PRENOM <> A.PRENOM_RESP)) OR "
                  "(L.FLG_RESP2 = 1 AND (P.NOM <> A.RESPONSABLE2_NOM OR "
                  "P.PRENOM <> A.RESPONSABLE2_PRENOM))")),
              0);
    // Looks for links to a parent that does not exist. The comparison of names above cannot see
    // them, as its inner join drops such links.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE L LEFT JOIN PARENT P ON P.PARENT_ID = "
                                   "L.PARENT_ID WHERE P.PARENT_ID IS NULL")),
              0);

    TParents accounts;
    TParentsEleves pupilsAccounts;
    EXPECT_EQ(pupilsAccounts.Count(), Count(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE")));
    // Asks for the sibling's account that is not marked as the second one, and follows it to a
    // parent record that can log in.
    const TParentEleve *first = pupilsAccounts.FindByEleve(School().siblingIds.value(0), false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(School().sharedParentIds.contains(first->PARENT_ID));
    ASSERT_NE(accounts.FindById(first->PARENT_ID), nullptr);
    EXPECT_FALSE(accounts.FindById(first->PARENT_ID)->CODE_LOGIN.isEmpty());
}

TEST_F(SmallSchool, StaffSpreadsOverTheKindsWithAnArchivedMemberAndTheCounterCustomer)
{
    const SchoolFixtureResult &s = School();
    // Loads the kinds of staff and separates those present in every database from the ones the
    // build created; only the latter are listed in staffTypeIds.
    TPersonnelsTypes kinds;
    // Beside the groups every database holds (1, 10 and 14), the school's own.
    const QList<int> fixes{1, 10, 14};
    ASSERT_EQ(kinds.Count(), s.staffTypeIds.size() + fixes.size());
    for (int i = 0; i < kinds.Count(); ++i) {
        const TPersonnelType *k = kinds.GetItem(i);
        if (fixes.contains(k->Id))
            continue;
        EXPECT_TRUE(s.staffTypeIds.contains(k->Id)) << k->Id;
        EXPECT_EQ(k->LIBELLE, k->LIBELLE.toUpper());
        // Only the last kind in the result is for outside staff, so this comparison checks the
        // flag on it and its absence on all the others.
        EXPECT_EQ(k->FLG_EXTERNE, k->Id == s.staffTypeIds.last()) << k->LIBELLE.toStdString();
    }

    TPersonnels staff(nullptr);
    ASSERT_EQ(staff.Count(), s.staffIds.size());
    EXPECT_GE(staff.Count(), 8);
    QSet<int> kindsUsed;
    // Each flag is compared with the one identifier that may carry it, so the loop also proves
    // that nobody else is archived or is the counter customer.
    for (int id : s.staffIds) {
        const TPersonnel *p = staff.GetById(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(p->Archiver, id == s.archivedStaffId) << id;
        EXPECT_EQ(p->AchatDirect, id == s.directPurchaseStaffId) << id;
        // The counter customer has kind 0 and is kept out of the set, which would otherwise
        // contain a kind that does not exist.
        if (id == s.directPurchaseStaffId) {
            EXPECT_EQ(p->TypePersonnel, 0);
        } else {
            kindsUsed.insert(p->TypePersonnel);
        }
    }
    // The school's own kinds, and the two groups of the teachers' records.
    QSet<int> kindsExpected(s.staffTypeIds.cbegin(), s.staffTypeIds.cend());
    // Group 14 is deliberately absent: the sets are compared whole, so the test also shows that no
    // member is placed in it.
    kindsExpected << 1 << 10;
    EXPECT_EQ(kindsUsed, kindsExpected);
    ASSERT_NE(staff.FindAchatDirect(), nullptr);
    EXPECT_EQ(staff.FindAchatDirect()->Id, s.directPurchaseStaffId);
}

// Identifiers written by the build without drawing them from a counter would work at first and
// collide with the next record the program adds. The test asks each counter for its next value to
// rule that out.
TEST_F(SmallSchool, IdentifiersComeFromTheCounters)
{
    EXPECT_EQ(Ints(QStringLiteral("SELECT ELEVE_ID FROM ELEVES ORDER BY ELEVE_ID")), School().studentIds);
    struct Drawn
    {
        const char *counter, *table, *key;
    };
    // Counter and table are named separately because they can differ: the counter PROFESSEURS
    // serves the table PROFESSEUR.
    const Drawn drawn[] = {{"ELEVES", "ELEVES", "ELEVE_ID"},
                           {"ETUDES", "ETUDES", "ETUDE_ID"},
                           {"PARENT", "PARENT", "PARENT_ID"},
                           {"PARENT_ELEVE", "PARENT_ELEVE", "PARENT_ELEVE_ID"},
                           {"MATIERES", "MATIERES", "MATIEREID"},
                           {"PROFESSEURS", "PROFESSEUR", "PROFESSEUR_ID"},
                           {"IMPLANTATION", "IMPLANTATION", "IMPLANTATION_ID"},
                           {"CONGES", "CONGES", "CONGE_ID"},
                           {"PERSONNEL", "PERSONNEL", "PERSONNEL_ID"},
                           {"PERSONNEL_TYPE", "PERSONNEL_TYPE", "PERSONNEL_TYPE_ID"}};
    for (const Drawn &d : drawn) {
        const int max =
            Count(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(d.key), QLatin1String(d.table)));
        EXPECT_GT(max, 0) << d.table;
        // The difference between distinct and total values is 0 only when no identifier occurs
        // twice.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT %1) - COUNT(*) FROM %2")
                            .arg(QLatin1String(d.key), QLatin1String(d.table))),
                  0)
            << d.table;
        // The next value must lie above the highest identifier in use; an equal or lower one would
        // be given to a new record although it is taken.
        EXPECT_GT(DataModule1->NextCounter(QLatin1String(d.counter)), max) << d.counter;
    }
}

TEST(SchoolFixture, FillsOnlyAnEmptyDatabaseForTheCurrentSchoolYear)
{
    RegisterDemoSchema();
    TestDataModule env;
    ScriptedMessageResponder boxes;
    EXPECT_TRUE(IsSchoolEmpty());
    // In March the school year is the one that began the September before.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 10, 9, 0, 0));
    // Built with the default options: 60 pupils, and year 0, which takes the school year from the
    // clock. On 10 March 2025 that is 2024.
    const SchoolFixtureResult school = BuildSchoolFixture();
    // The fixed clock is global to the process, so it is released as soon as the build is done.
    Clock::Reset();
    EXPECT_EQ(school.year, 2024);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE <> 2024")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString(),
              QStringLiteral("2024"));
    EXPECT_FALSE(IsSchoolEmpty());
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());

    // The second build must refuse because pupils are present. The counts below still show one
    // school, not two and not a mixture.
    EXPECT_THROW(BuildSchoolFixture(), Exception);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), 60);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION")), 2);
}

TEST(SchoolFixture, AFailedBuildLeavesNothingBehind)
{
    RegisterDemoSchema();
    TestDataModule env;
    DataModule1->ReloadParameters();
    // Kept to check that the year in memory, which no rollback of the database can restore, is
    // also as it was before the attempt.
    const int yearBefore = GlobalParams.ANNEE;
    // The study rows' counter is missing: the draw tells the user and the build stops.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'ETUDES'"));
    // Answers the single message about the missing counter; the number of boxes shown is checked
    // below.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // The year 2030 differs from the one in force, so that a parameter left behind by the failed
    // build would be recognised.
    EXPECT_THROW(BuildSchoolFixture({60, 0, 2030}), Exception);
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    EXPECT_TRUE(IsSchoolEmpty());
    // Covers the catalogues, the staff and the parents as well as the study rows, since the
    // failure must undo everything written in the transaction, whatever the order in which the
    // build fills the tables.
    for (const char *table : {"IMPLANTATION", "MATIERES", "PROFESSEUR", "CLASSE", "GRILLE", "SOUSCLASSE",
                              "CONGES", "PERIODE_COURS", "PARENT", "ETUDES", "PERSONNEL_TYPE", "PERSONNEL"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)) +
                        // the groups the schema gives every database stay
                        (QLatin1String(table) == QLatin1String("PERSONNEL_TYPE")
                             ? QStringLiteral(" WHERE PERSONNEL_TYPE_ID NOT IN (1, 10, 14)")
                             : QString())),
                  0)
            << table;
    EXPECT_NE(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString(),
              QStringLiteral("2030"));
    EXPECT_EQ(GlobalParams.ANNEE, yearBefore);
}

TEST(SchoolFixture, SizesFollowTheOptions)
{
    RegisterDemoSchema();
    struct Case
    {
        int students, classes, expectedClasses;
    };
    // Covers a school with fewer than two pupils a class, one with classes but no pupils, and one
    // with a chosen number of classes. Without a chosen number the sixteen classes exist whatever
    // the number of pupils.
    for (const Case c : {Case{25, 0, 16}, Case{0, 0, 16}, Case{200, 30, 30}}) {
        SCOPED_TRACE(testing::Message() << c.students << " pupils, " << c.classes << " classes");
        TestDataModule env;
        ScriptedMessageResponder boxes;
        const SchoolFixtureResult school = BuildSchoolFixture({c.students, c.classes, 2024});
        EXPECT_EQ(school.students, c.students);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), c.students);
        EXPECT_EQ(school.classes, c.expectedClasses);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE")), c.expectedClasses);
        int total = 0;
        for (const SchoolFixtureClass &k : school.classList) {
            total += k.students;
            // With two pupils or more a class, none is left empty.
            if (c.students >= c.expectedClasses * 2) {
                // Reached only by the last case: 200 pupils are more than the 60 needed for 30
                // classes, while 25 and 0 stay below the 32 needed for 16.
                EXPECT_GT(k.students, 0) << k.classCode.toStdString() << k.subClass.toStdString();
            }
        }
        // Each pupil is counted in exactly one class, including those who left or changed class.
        EXPECT_EQ(total, c.students);
        // A school without pupils still counts as empty even though its classes are written,
        // because only pupils are looked at.
        EXPECT_EQ(IsSchoolEmpty(), c.students == 0);
        // These identifiers are 0 when the school is too small for such a pupil; any other value
        // must belong to a pupil that was really created.
        for (int id : {school.classChangerId, school.boarderId, school.withoutMatriculeId, school.adultId})
            if (id != 0) {
                EXPECT_TRUE(school.studentIds.contains(id)) << id;
            }
    }
}

// Each teacher has the record the staff window would have made for him, and
// no other: his name, group 10 for nursery and primary, 1 otherwise. The
// window, opened on the demo, then finds no active teacher to link; the
// retired teacher's record is archived with him.
TEST(SchoolFixture, EveryTeacherHasOneStaffRecordInTheGroupOfHisLevel)
{
    RegisterDemoSchema();
    // Includes a school without pupils and one with 30 classes, because the number of teachers
    // does not come from the pupils and the rule has to hold for them all.
    for (const SchoolFixtureOptions &options :
         {SchoolFixtureOptions{60, 0, 2024}, SchoolFixtureOptions{0, 0, 2024}, SchoolFixtureOptions{200, 30, 2024}}) {
        SCOPED_TRACE(testing::Message() << options.students << " pupils, " << options.classes << " classes");
        TestDataModule env;
        ScriptedMessageResponder boxes;
        const SchoolFixtureResult school = BuildSchoolFixture(options);
        TProfesseurs teachers;
        TPersonnels staff(nullptr);
        ASSERT_EQ(teachers.Count(), school.teacherIds.size() + 1);
        ASSERT_EQ(school.teacherStaffIds.size(), school.teacherIds.size());
        // The teachers' records must be the tail of staffIds, in the same order, with all the
        // other members before them.
        EXPECT_EQ(school.staffIds.mid(school.staffIds.size() - school.teacherStaffIds.size()),
                  school.teacherStaffIds);
        QSet<int> levels;
        for (int i = 0; i < teachers.Count(); ++i) {
            const TProfesseur *t = teachers.GetItem(i);
            SCOPED_TRACE(QString(t->NOM + QLatin1Char(' ') + t->PRENOM).toStdString());
            QList<const TPersonnel *> records;
            // Goes through the whole staff instead of stopping at the first match, so that a
            // second record for the same teacher is found too.
            for (int j = 0; j < staff.Count(); ++j)
                if (staff.GetItem(j)->ProfId == t->Id)
                    records << staff.GetItem(j);
            ASSERT_EQ(records.size(), 1);
            const TPersonnel *p = records.front();
            EXPECT_EQ(p->Nom, t->NOM);
            EXPECT_EQ(p->Prenom, t->PRENOM);
            EXPECT_EQ(p->Civilite, t->CODE_TITRE);
            EXPECT_EQ(p->TypePersonnel, t->FLG_FONDAMENTAL ? 10 : 1);
            EXPECT_EQ(p->Archiver, t->OBSOLETE);
            EXPECT_FALSE(p->AchatDirect);
            // The retired teacher is the one teacher missing from teacherIds, so an index of -1
            // must mean him and nobody else. His record is then the archived one, while the others
            // are found at the same index in teacherStaffIds.
            const qsizetype index = school.teacherIds.indexOf(t->Id);
            EXPECT_EQ(index < 0, t->Id == school.obsoleteTeacherId);
            EXPECT_EQ(p->Id, index < 0 ? school.archivedStaffId : school.teacherStaffIds.value(index));
            levels.insert(p->TypePersonnel);
        }
        // Makes sure that both branches of the group rule were exercised in each school.
        EXPECT_EQ(levels, (QSet<int>{1, 10}));
        // The other members are tied to no teacher, not even one that is gone.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE PROF_ID IS NOT NULL AND PROF_ID <> 0")),
                  teachers.Count());
    }
}

TEST(SchoolFixture, TheSameOptionsGiveTheSameSchool)
{
    RegisterDemoSchema();
    const QString pupils =
        QStringLiteral("SELECT ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, NISS, SEXE_TYPE FROM ELEVES "
                       "ORDER BY ELEVE_ID");
    const QString teachers = QStringLiteral("SELECT NOM, PRENOM FROM PROFESSEUR ORDER BY PROFESSEUR_ID");
    QList<Row> first[2];
    QList<Row> second[2];
    // Each pass fills one of the two arrays, pupils at index 0 and teachers at 1, from a database
    // of its own. Both start from the same counter values, which is why the pupils' identifiers
    // can be compared along with their names.
    for (QList<Row> *into : {first, second}) {
        TestDataModule env;
        ScriptedMessageResponder boxes;
        BuildSchoolFixture({60, 0, 2024});
        into[0] = Rows(pupils);
        into[1] = Rows(teachers);
    }
    // Two empty results would be equal as well, so the size is asserted before the comparison.
    ASSERT_EQ(first[0].size(), 60);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[1], second[1]);
}

TEST(SchoolFixture, ALargeSchoolHasManySubClassesPerYear)
{
    // About eleven seconds of round trips on PostgreSQL, a second and a half
    // on SQLite: the shape is the same on both.
    if (TestDatabase::UsesPostgres())
        GTEST_SKIP() << "the large school is built on SQLite only";
    RegisterDemoSchema();
    TestDataModule env;
    ScriptedMessageResponder boxes;
    QElapsedTimer clock;
    clock.start();
    const SchoolFixtureResult school = BuildSchoolFixture({3000, 120, 2024});
    // The time is recorded and printed but not checked, so a slow machine does not fail the test.
    const qint64 elapsed = clock.elapsed();
    ::testing::Test::RecordProperty("build_ms", static_cast<int>(elapsed));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), 3000);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = 2024")), 120);
    // Eight sub-classes for each of the fifteen class codes.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(DISTINCT CLASSE_CODE), MIN(N), MAX(N) FROM (SELECT CLASSE_CODE, "
                            "COUNT(*) AS N FROM SOUSCLASSE GROUP BY CLASSE_CODE) X"))
            .value(0),
        (Row{15, 8, 8}));
    // 3000 pupils over 120 classes make 25 on average. The bounds leave room for an uneven spread
    // but reject a nearly empty or overfull class.
    for (const SchoolFixtureClass &c : school.classList) {
        EXPECT_GE(c.students, 15) << c.classCode.toStdString() << c.subClass.toStdString();
        EXPECT_LE(c.students, 30) << c.classCode.toStdString() << c.subClass.toStdString();
    }
    EXPECT_EQ(school.leftIds.size(), 3);
    EXPECT_EQ(school.siblingIds.size(), 3);
    // At this size every particular pupil has a place, so none of the identifiers may be 0.
    for (int id : {school.classChangerId, school.boarderId, school.withoutMatriculeId, school.adultId})
        EXPECT_NE(id, 0);
    std::cout << "3000 pupils built in " << elapsed << " ms\n";
}

namespace {
// One start of the program on an embedded database file: the connection, then
// `work` (the first-start fill, or what a school does with its data).
void StartOnEmbeddedFile(const QString &path, const std::function<void(TDataModule1 &)> &work)
{
    TConnectionProfile profile;
    profile.path = path;
    // Lets the connection create a file that does not exist yet, which is the situation of a first
    // start.
    profile.createIfMissing = true;
    auto connection = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    connection->SetProfile(profile);
    TDataModule1 module(std::move(connection));
    // Set before the module is initialised and connected, because the helpers and the model reach
    // the database through this global.
    DataModule1 = &module;
    module.DataModule1Create();
    // Any message during the connection or the work fails the test, unless the work puts a
    // responder of its own in place.
    ScriptedMessageResponder noBox;
    ASSERT_TRUE(module.Connect());
    work(module);
    // The module is destroyed when the function returns, so the global must not keep pointing at
    // it. The connection goes with it, and the next start opens the file anew.
    DataModule1 = nullptr;
}

// The stored code is put in upper case and compared with the constant as it stands, so an account
// is found however its code was typed.
int DemoAccounts()
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR WHERE UPPER(USER_CODE) = '%1'")
                     .arg(QLatin1String(kDemoAdminCode)));
}
} // namespace

TEST(FirstStart, OnlyADatabaseFileThisStartCreatedGetsTheDemo)
{
    RegisterDemoSchema();
    auto fill = [](TDataModule1 &m) { FillDemoSchoolOnFirstStart(m); };
    // Writes a user but no pupil: the file then looks empty to IsSchoolEmpty although a school has
    // begun to use it.
    auto schoolUser = [](TDataModule1 &) {
        DataModule1->DBItm->Execute(QStringLiteral(
            "INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE) VALUES ('DIR', 'Direction', 'École', 'x')"));
    };
    // Removes what a later start could take for the demo, its pupils and its account. The file
    // must still not be filled again, since it existed before.
    auto emptyTheSchool = [](TDataModule1 &) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ELEVES"));
        DataModule1->DBItm->Execute(
            QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = '%1'").arg(QLatin1String(kDemoAdminCode)));
    };
    const struct
    {
        const char *name;
        bool emptyFileLeft; // by a first start stopped before its connection ended
        // Each entry is one complete earlier start on the same file, run in order before the start
        // under test.
        QList<std::function<void(TDataModule1 &)>> earlierStarts;
        int pupils;
        int demoAccounts;
    } cases[] = {
        {"a new file", false, {}, 60, 1},
        {"the empty file of an interrupted first start", true, {}, 60, 1},
        {"a school's file without pupils", false, {schoolUser}, 0, 0},
        {"the demo's file once the school deleted its pupils and the demo account",
         false,
         {fill, schoolUser, emptyTheSchool},
         0,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, deleted with its contents at the end of the pass, so no case
        // sees another's file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quio/quio.db"));
        if (c.emptyFileLeft) {
            // The folder is made only for this case; in the others the path does not exist and the
            // start has to create folder and file.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile empty(path);
            // Opening for writing leaves a file of zero bytes, and the file object closes it at
            // the end of this block, before the connection opens it.
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        for (const auto &earlier : c.earlierStarts)
            StartOnEmbeddedFile(path, earlier);
        StartOnEmbeddedFile(path, [&](TDataModule1 &m) {
            // A file of zero bytes counts as created by this start, as no earlier start finished
            // with it. One completed start is enough to make this false.
            EXPECT_EQ(m.DatabaseCreatedThisStart(), c.earlierStarts.isEmpty());
            FillDemoSchoolOnFirstStart(m);
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), c.pupils);
            EXPECT_EQ(DemoAccounts(), c.demoAccounts);
        });
    }
}

TEST(FirstStart, AFailedFillRemovesTheNewFileSoThatTheNextStartFillsIt)
{
    RegisterDemoSchema();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quio/quio.db"));
    StartOnEmbeddedFile(path, [&](TDataModule1 &m) {
        // The study rows' counter is missing: the draw tells the user and the fill stops.
        m.DBItm->Execute(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'ETUDES'"));
        // Takes over from the responder of StartOnEmbeddedFile for the rest of this block, because
        // here a message is expected.
        ScriptedMessageResponder drawBox({MessageAnswer::Ok});
        try {
            FillDemoSchoolOnFirstStart(m);
            // Reached only if no exception came; without it a fill that wrongly succeeds would
            // skip the check of the message.
            ADD_FAILURE() << "the fill should have failed";
        } catch (const Exception &e) {
            // Only the beginning of the text is compared, so the rest is free to give the cause.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("L'école de démonstration n'a pas pu être créée")))
                << e.Message().toStdString();
        }
        // The connection must be closed by then, as the file is removed and some systems refuse to
        // delete an open file.
        EXPECT_FALSE(m.DBItm->Connected());
        EXPECT_FALSE(m.DatabaseCreatedThisStart());
    });
    EXPECT_FALSE(QFile::exists(path));
    // The file is gone, so this start creates a new one with its counters complete, and the fill
    // succeeds. Had the damaged file stayed, it would count as an existing database and never get
    // the demo.
    StartOnEmbeddedFile(path, [](TDataModule1 &m) {
        FillDemoSchoolOnFirstStart(m);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), 60);
        EXPECT_EQ(DemoAccounts(), 1);
    });
}

// What later libraries add is written with the school, in its transaction:
// a failing addition leaves no school behind.
TEST(FirstStart, AdditionsAreWrittenWithTheSchool)
{
    RegisterDemoSchema();
    const QString name = QStringLiteral("test");
    const struct
    {
        const char *name;
        bool fails;
    } cases[] = {{"an addition that writes", false}, {"an addition that fails", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The value -1 can only remain if the addition never ran, which the check for 60 below
        // would show.
        int seen = -1;
        // The function refers to variables of this pass of the loop, so it may not stay registered
        // after the pass ends.
        AddDemoSchoolAddition(name, [&seen, &c](const SchoolFixtureResult &school) {
            // The pupils can already be counted here although nothing is committed yet, because
            // the addition runs on the same connection, inside the school's transaction.
            seen = Count(QStringLiteral("SELECT COUNT(*) FROM ELEVES"));
            EXPECT_EQ(seen, school.students);
            // A row of its own, to see after the fill whether the addition's writing was kept.
            DataModule1->DBItm->Execute(QStringLiteral(
                "INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE) VALUES ('ADD', 'Ajout', 'Test', 'x')"));
            if (c.fails)
                throw Exception(QStringLiteral("ajout refusé"));
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quio/quio.db"));
        StartOnEmbeddedFile(path, [&](TDataModule1 &m) {
            try {
                FillDemoSchoolOnFirstStart(m);
                // Reached only when the fill returned normally, so it fails if the exception of
                // the second case was swallowed.
                EXPECT_FALSE(c.fails);
                EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR WHERE USER_CODE = 'ADD'")), 1);
            } catch (const Exception &e) {
                EXPECT_TRUE(c.fails) << e.Message().toStdString();
            }
        });
        // Holds in both cases: the failing addition also ran after the school was written, and it
        // is its exception that undid the school.
        EXPECT_EQ(seen, 60);
        // A failed addition has the same effect as a failed build, and the new file is removed.
        EXPECT_EQ(QFile::exists(path), !c.fails);
        // An empty function takes the addition out of the list, which outlives this test;
        // otherwise the next fill in the process would call it with dangling references.
        AddDemoSchoolAddition(name, {});
    }
}

TEST(FirstStart, ASchoolsServerOrConfiguredFileIsLeftAsItIs)
{
    RegisterDemoSchema();
    // This database is empty but was not created as a new embedded file by a start of the program,
    // so the absence of pupils alone must not lead to a fill.
    TestDataModule env;
    ScriptedMessageResponder noBox;
    EXPECT_FALSE(DataModule1->DatabaseCreatedThisStart());
    FillDemoSchoolOnFirstStart(*DataModule1);
    // Neither the pupils nor the administrator may appear, since the account is only made together
    // with the school.
    EXPECT_TRUE(IsSchoolEmpty());
    EXPECT_EQ(DemoAccounts(), 0);
}
