// The subjects and pupils of every teacher of schools of 1,000 and 3,000
// pupils, as the discipline wizard lists them, against reading the rows they
// come from with bare QSqlQuery.
//
// The school: the fixture school (one class per 25 pupils), and in each grid
// of the year eight subjects with a main teacher, three shared subjects
// (each teacher listing his own pupils, one of them taught in groups), and
// a modern language and a philosophy course with two sub-subjects each (the
// languages with a main teacher, the courses with teacher lists); the
// pupils' first language and course alternate.
//
// BM_ProfsBulletin/n, both sides on the same database, round after round:
// - plain: in one transaction, four prepared forward-only selects, each
//   value converted by hand into a row record: the year's class subjects,
//   their teacher rows, the teachers' pupil rows, and the year's pupils
//   (name, first name, class, grid, exit date, language and course);
// - ours (the "Time" column): a TProfsBulletin of every teacher over the
//   loaded year (pupils, grids and their class subjects loaded before the
//   rounds, as the wizard has them), then per teacher his subject entries,
//   the pupil list of each entry, and the release of his entries. Each class
//   subject's teacher list, with its pupil lists, is read from the database
//   once per round and released at once.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms",
// "lines" (pupil lines listed per round) and the heap growth of a round
// over the heap before it, in KB: "heap_first_kb" after the first teacher,
// "heap_peak_kb" at the highest between two teachers, "heap_end_kb" after
// the last. The walk of 3,000 pupils should cost at most three times the
// bare read; a heap grown by more than 256 KB from the first teacher to the
// last reports an error instead of a figure. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;
// Heap growth allowed between the first teacher and the last one.
constexpr double kFlatKb = 256;

void Run(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The fixture's subjects by position (see the demo school's catalogue).
enum : int {
    kPlainSubjects = 8, // French to biology
    kLatin = 8,
    kSport = 9,
    kComputing = 11,
    kPhilosophy = 12,
    kCatholic = 13,
    kMoral = 14,
    kLanguage = 18,
    kDutch = 19,
    kEnglish = 20,
};

struct Grid
{
    QString classCode, gridCode;
    QList<int> pupils; // every pupil of the grid, left ones included
};

struct BenchEnv
{
    explicit BenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        QSqlQuery q(conn);
        q.prepare(
            QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = ? "
                           "ORDER BY CLASSE_CODE, GRILLE_CODE, ELEVE_ID"));
        q.bindValue(0, kYear);
        Run(q);
        while (q.next()) {
            const QString c = q.value(1).toString(), g = q.value(2).toString();
            if (grids.empty() || grids.back().classCode != c || grids.back().gridCode != g)
                grids.push_back({c, g, {}});
            grids.back().pupils << q.value(0).toInt();
        }
        QSqlQuery choices(conn);
        choices.prepare(
            QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = ?, CODE_RELIGION = ? WHERE ELEVE_ID = ? "
                           "AND ANNEE_SCOLAIRE = ?"));
        for (qsizetype i = 0; i < school.studentIds.size(); ++i) {
            choices.bindValue(0, i % 2 ? QStringLiteral("N") : QStringLiteral("A"));
            choices.bindValue(1, i % 3 ? QStringLiteral("C") : QStringLiteral("M"));
            choices.bindValue(2, school.studentIds[i]);
            choices.bindValue(3, kYear);
            Run(choices);
        }
        QSqlQuery mc(conn);
        mc.prepare(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                  "ANNEESCOLAIRE, MATIEREID, POS, "
                                  "TYPE_MATIERE, ROOT_MATIERECLASSE, PROFID, FLG_GROUPE_ENSEIGNANT) VALUES "
                                  "(?, ?, ?, ?, ?, ?, '0', ?, "
                                  "?, ?)"));
        QSqlQuery prof(conn);
        prof.prepare(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID) "
            "VALUES (?, ?, ?)"));
        QSqlQuery pupil(conn);
        pupil.prepare(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES (?, ?)"));
        const QList<int> &teachers = school.teacherIds;
        const QList<int> &subjects = school.subjectIds;
        int id = 900000, entry = 900000;
        for (qsizetype g = 0; g < qsizetype(grids.size()); ++g) {
            const Grid &grid = grids[g];
            int pos = 0;
            const auto teacher = [&](qsizetype k) { return teachers[(g * 7 + k) % teachers.size()]; };
            const auto add = [&](int subject, int parent, int main, bool groups) {
                mc.bindValue(0, ++id);
                mc.bindValue(1, grid.classCode);
                mc.bindValue(2, grid.gridCode);
                mc.bindValue(3, kYear);
                mc.bindValue(4, subjects[subject]);
                mc.bindValue(5, ++pos);
                mc.bindValue(6, parent ? QVariant(parent) : QVariant(QMetaType(QMetaType::Int)));
                mc.bindValue(7, main ? QVariant(main) : QVariant(QMetaType(QMetaType::Int)));
                mc.bindValue(8, groups ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
                Run(mc);
                return id;
            };
            // Two teachers share the subject, each with every other pupil.
            const auto share = [&](int classSubject, qsizetype k) {
                for (int half = 0; half < 2; ++half) {
                    prof.bindValue(0, ++entry);
                    prof.bindValue(1, classSubject);
                    prof.bindValue(2, teacher(k + half));
                    Run(prof);
                    for (qsizetype p = half; p < grid.pupils.size(); p += 2) {
                        pupil.bindValue(0, entry);
                        pupil.bindValue(1, grid.pupils[p]);
                        Run(pupil);
                    }
                }
            };
            for (int s = 0; s < kPlainSubjects; ++s)
                add(s, 0, teacher(s), false);
            share(add(kLatin, 0, 0, false), 8);
            share(add(kSport, 0, 0, true), 10);
            share(add(kComputing, 0, 0, false), 12);
            const int language = add(kLanguage, 0, 0, false);
            add(kDutch, language, teacher(14), false);
            add(kEnglish, language, teacher(15), false);
            const int philosophy = add(kPhilosophy, 0, 0, false);
            share(add(kCatholic, philosophy, 0, false), 16);
            share(add(kMoral, philosophy, 0, false), 18);
        }
        db.Commit();
    }
    int students;
    std::vector<Grid> grids;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnv, TdmComposant> g_profs;

struct PlainClassSubject
{
    int id = 0, subject = 0, teacher = 0, parent = 0;
    QString classCode, gridCode;
    bool groups = false;
};

struct PlainTeacherRow
{
    int entry = 0, classSubject = 0, teacher = 0;
};

struct PlainPupilRow
{
    int entry = 0, pupil = 0;
};

struct PlainPupil
{
    int id = 0;
    QString name, firstName, classCode, gridCode, language, course;
    bool hasLeft = false;
    QDateTime left;
};

struct PlainRows
{
    std::vector<PlainClassSubject> classSubjects;
    std::vector<PlainTeacherRow> teachers;
    std::vector<PlainPupilRow> teacherPupils;
    std::vector<PlainPupil> pupils;
};

// The plain way: the rows the lists come from, in one transaction.
struct PlainReader
{
    explicit PlainReader(QSqlDatabase &conn)
        : classSubjects(conn), teachers(conn), teacherPupils(conn), pupils(conn)
    {
        for (QSqlQuery *q : {&classSubjects, &teachers, &teacherPupils, &pupils})
            q->setForwardOnly(true);
        classSubjects.prepare(QStringLiteral(
            "SELECT MATIERESCLASSEID, MATIEREID, PROFID, ROOT_MATIERECLASSE, CODEETUDE, CODEGRILLE, "
            "FLG_GROUPE_ENSEIGNANT FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? ORDER BY "
            "CODEETUDE, CODEGRILLE, POS"));
        teachers.prepare(QStringLiteral(
            "SELECT P.MATIERESCLASSESPROF_ID, P.MATIERESCLASSEID, P.PROFESSEUR_ID FROM "
            "MATIERES_CLASSES_PROFS P "
            "JOIN MATIERES_CLASSES M ON M.MATIERESCLASSEID = P.MATIERESCLASSEID WHERE M.ANNEESCOLAIRE = ? "
            "ORDER BY P.MATIERESCLASSEID, P.MATIERESCLASSESPROF_ID"));
        teacherPupils.prepare(QStringLiteral(
            "SELECT E.MATIERESCLASSESPROF_ID, E.ELEVE_ID FROM MATIERES_CLASSES_PROFS_ELEVES E JOIN "
            "MATIERES_CLASSES_PROFS P ON P.MATIERESCLASSESPROF_ID = E.MATIERESCLASSESPROF_ID JOIN "
            "MATIERES_CLASSES M ON M.MATIERESCLASSEID = P.MATIERESCLASSEID WHERE M.ANNEESCOLAIRE = ?"));
        pupils.prepare(QStringLiteral(
            "SELECT E.ELEVE_ID, E.NOM, E.PRENOM, T.CLASSE_CODE, T.GRILLE_CODE, T.DATE_SORTIE, T.CODE_LANGUE, "
            "T.CODE_RELIGION FROM ETUDES T JOIN ELEVES E ON E.ELEVE_ID = T.ELEVE_ID WHERE T.ANNEE_SCOLAIRE = "
            "?"));
    }

    PlainRows Read()
    {
        PlainRows r;
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        classSubjects.bindValue(0, kYear);
        Run(classSubjects);
        while (classSubjects.next())
            r.classSubjects.push_back({classSubjects.value(0).toInt(), classSubjects.value(1).toInt(),
                                       classSubjects.value(2).toInt(), classSubjects.value(3).toInt(),
                                       classSubjects.value(4).toString(), classSubjects.value(5).toString(),
                                       classSubjects.value(6).toInt() == 1});
        classSubjects.finish();
        teachers.bindValue(0, kYear);
        Run(teachers);
        while (teachers.next())
            r.teachers.push_back(
                {teachers.value(0).toInt(), teachers.value(1).toInt(), teachers.value(2).toInt()});
        teachers.finish();
        teacherPupils.bindValue(0, kYear);
        Run(teacherPupils);
        while (teacherPupils.next())
            r.teacherPupils.push_back({teacherPupils.value(0).toInt(), teacherPupils.value(1).toInt()});
        teacherPupils.finish();
        pupils.bindValue(0, kYear);
        Run(pupils);
        while (pupils.next())
            r.pupils.push_back(
                {pupils.value(0).toInt(), pupils.value(1).toString(), pupils.value(2).toString(),
                 pupils.value(3).toString(), pupils.value(4).toString(), pupils.value(6).toString(),
                 pupils.value(7).toString(), !pupils.value(5).isNull(), pupils.value(5).toDateTime()});
        pupils.finish();
        db.Commit();
        return r;
    }

    QSqlQuery classSubjects, teachers, teacherPupils, pupils;
};

// Heap bytes in use (main arena and mapped blocks): the benchmark is one thread.
double HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

struct Walk
{
    long lines = 0;
    double firstKb = 0, peakKb = 0, endKb = 0;
};

// Every teacher's entries and their pupils, one teacher's entries at a time.
Walk WalkTeachers(TEcole &ecole, TEleveLines &lines)
{
    Walk w;
    const double before = HeapInUse();
    TProfsBulletin profs(&ecole, 0);
    for (int t = 0; t < profs.Count(); ++t) {
        TProfBulletin *prof = profs.GetItem(t);
        for (int m = 0; m < prof->GetNbMatieres(); ++m) {
            TMatiere *entry = prof->GetMatiere(m);
            prof->ListeEleves(lines, entry, entry->MatiereEnfant);
            w.lines += lines.size();
        }
        prof->ReleaseMatieres();
        const double kb = (HeapInUse() - before) / 1024;
        if (t == 0)
            w.firstKb = kb;
        w.peakKb = std::max(w.peakKb, kb);
        w.endKb = kb;
    }
    return w;
}

void BM_ProfsBulletin(benchmark::State &state)
{
    const BenchEnv &env = g_profs.Get(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    for (int g = 0; g < ecole.Grilles->Count(); ++g)
        if (TGrille *grid = ecole.Grilles->GetItem(g))
            grid->GetMatieresClasse();
    PlainReader plainReader(conn);
    TEleveLines lines;

    // Checked once: the main teacher of French in the first grid has its
    // pupils who have not left; the teachers of the shared subjects have
    // their own pupils; every grid's class subjects are there.
    const PlainRows rows = plainReader.Read();
    bool ok = rows.classSubjects.size() == env.grids.size() * 17;
    {
        const Grid &grid = env.grids.front();
        int present = 0;
        for (const PlainPupil &p : rows.pupils)
            if (p.classCode == grid.classCode && p.gridCode == grid.gridCode && !p.hasLeft)
                ++present;
        const int french = env.school.teacherIds[0];
        TProfsBulletin one(&ecole, french);
        TProfBulletin *prof = one.Count() == 1 ? one.GetItem(0) : nullptr;
        ok = ok && prof && prof->GetNbMatieres() > 0;
        for (int m = 0; ok && m < prof->GetNbMatieres(); ++m)
            if (prof->GetMatiere(m)->Id == env.school.subjectIds[0]) {
                prof->ListeEleves(lines, prof->GetMatiere(m), nullptr);
                ok = lines.size() == present;
            }
    }
    const Walk checked = WalkTeachers(ecole, lines);
    ok = ok && checked.lines > env.students;
    if (!ok) {
        state.SkipWithError("the teachers do not have the subjects and pupils of the school");
        return;
    }

    std::vector<double> ours, plain;
    Walk last;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            PlainRows r = plainReader.Read();
            benchmark::DoNotOptimize(r.pupils.size());
        }
        plain.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        last = WalkTeachers(ecole, lines);
        benchmark::DoNotOptimize(last.lines);
        ours.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ours.back());
    }
    // What the walk keeps (each class subject's teachers and pupil numbers,
    // the grids' pupils) is made by the first teacher; after him the heap
    // holds one teacher's entries at a time.
    if (last.endKb - last.firstKb > kFlatKb) {
        state.SkipWithError("the heap grew with the teachers walked");
        return;
    }
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
    state.counters["lines"] = double(last.lines);
    state.counters["heap_first_kb"] = last.firstKb;
    state.counters["heap_peak_kb"] = last.peakKb;
    state.counters["heap_end_kb"] = last.endKb;
}

BENCHMARK(BM_ProfsBulletin)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_profs.Reset(); });
}
