#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// A fictitious school written into DataModule1's database: the demo school of
// a first start, and the data of the tests and benchmarks. The same options
// always give the same school (names, dates, classes); only the identifiers
// depend on the counters' values before the build.

struct SchoolFixtureOptions
{
    int students = 60;
    // Sub-classes of the year; 0 = the small school's own sixteen. Any other
    // number is spread over the fifteen class codes (M1-M3, P1-P6, 1G-6G),
    // sub-classes A, B, C...; at most 390.
    int classes = 0;
    // The school year, as the calendar year in which it begins; 0 = the
    // current school year by Clock::Today().
    int year = 0;
    // Two more files of pupils already there (see the result's
    // duplicateMatricule... and preEnrolled...).
    bool duplicateFiles = false;
};

// One sub-class of the year (a SOUSCLASSE row) and its pupils.
struct SchoolFixtureClass
{
    QString site;      // CODE_IMPLANTATION
    QString classCode; // CLASSE_CODE
    QString subClass;  // SOUS_CLASSE
    int typeEnseignement = 0;
    int titularId = 0;
    // Pupils whose kept study row of the year is in this class (its open
    // row, else the last closed one), and those of them who have not left.
    int students = 0;
    int present = 0;
};

struct SchoolFixtureResult
{
    int year = 0;
    int students = 0;
    int classes = 0;
    QList<int> studentIds; // in creation order
    QList<SchoolFixtureClass> classList;
    QString secondarySite;   // site of the secondary classes
    QString fundamentalSite; // site of the nursery and primary classes
    QList<int> siteIds;      // secondary site first
    QList<int> teacherIds;   // the titular teachers first, in class order
    int obsoleteTeacherId = 0;
    QList<int> subjectIds;

    // Particular pupils; 0 or empty when the school is too small to hold them.
    QList<int> leftIds;         // left during the year: one study row, closed
    int classChangerId = 0;     // closed row in 1G A, open row in 1G B from the day after
    int boarderId = 0;          // the only boarder (CODE_INTEXT "I")
    QList<int> siblingIds;      // three children of one family, in M3, P4 and 2G
    QList<int> sharedParentIds; // the parents' accounts the siblings share
    int withoutMatriculeId = 0; // arrived after the winter holidays, no MATRICULE yet
    int adultId = 0;            // in 6G, 19 years old on the first day of the year
    // With duplicateFiles: an old file of a present pupil (duplicateMatriculeTwinId)
    // with his matricule, a row last year and one this year, left in
    // September; a file of the online pre-enrolment (program number, no
    // matricule, open row in his class) with another present pupil's
    // national number (preEnrolledTwinId).
    int duplicateMatriculeId = 0;
    int duplicateMatriculeTwinId = 0;
    int preEnrolledId = 0;
    int preEnrolledTwinId = 0;

    // The staff: members of fixed names with, in their midst, the retired
    // teacher's record; then the other teachers' records. The school's own kinds:
    // DIRECTION, ÉDUCATEURS, ENSEIGNANTS, OUVRIERS, then the outside staff's;
    // a teacher's record, named as he is, is in one of the groups every
    // database holds: 10 for the nursery and primary teachers, 1 otherwise.
    QList<int> staffTypeIds;
    QList<int> staffIds;           // in creation order, all of the staff
    int archivedStaffId = 0;       // the retired teacher's record (PROF_ID obsoleteTeacherId), FLG_ARCHIVER
    int directPurchaseStaffId = 0; // the counter customer, FLG_ACHAT_DIRECT, of no kind
    QList<int> teacherStaffIds;    // the records of teacherIds, in their order (PROF_ID); the last of staffIds
    // Clocking pairs of a few members on three days from this Monday of
    // October (two pairs on one day, open pairs), when the clocking table
    // is in the schema; null otherwise.
    QDate clockingFirstDay;
    int clockingRows = 0;
};

// Registers the schema modules the school needs (core, student tables, school
// catalogues and the tables the year reads). Call before the database is created or connected.
void RegisterDemoSchema();

// Builds the school in one transaction. Raises Exception when the database
// already holds pupils or a counter cannot be drawn; nothing is written then.
SchoolFixtureResult BuildSchoolFixture(const SchoolFixtureOptions &options = {});

// True when the database holds no pupil yet.
bool IsSchoolEmpty();

// The administrator of the demo database (all modules, may change data): its
// code and password are the ones the README gives. Only ever created together
// with the demo school.
extern const char *const kDemoAdminCode;
extern const char *const kDemoAdminPassword;
void CreateDemoAdministrator();

// What a later library adds to the demo school of a first start (the meals,
// for one), written in the school's transaction after it; the program
// installs them (libraries below cannot call those above). A second addition
// under the same name takes the place of the first; an empty one removes it.
// BuildSchoolFixture does not run them: a test adds what it needs itself.
using TDemoSchoolAddition = std::function<void(const SchoolFixtureResult &)>;
void AddDemoSchoolAddition(const QString &name, TDemoSchoolAddition addition);

// The embedded database file that this start created (TDataModule1::
// DatabaseCreatedThisStart) gets the demo school and its administrator, in one
// transaction; any database that existed before, even without pupils, and a
// school's own server are left as they are. On a failure the new file is
// removed and an Exception tells the user (the start ends).
class TDataModule1;
void FillDemoSchoolOnFirstStart(TDataModule1 &module);
