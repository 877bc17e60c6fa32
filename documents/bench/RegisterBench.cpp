// What the attendance register costs over plain drawing, for 100 and 1,000
// A4 pages: a school of 32 to 40 pupils a class (four pages a class), October's
// register of every class, composed from the database by
// PrintAttendanceRegister and written as PDF, against the same texts and
// lines drawn with QPainter into a QPdfWriter.
//
// - BM_AttendanceRegisterPdf/n: compose (the pupils' absences of the month
//   read from the database, ten pupils a page) and write the PDF.
// - BM_RawPainterAttendancePdf/n: the composed pages' text runs and lines,
//   drawn with QPainter (drawText, drawLine): the floor any composer stands on.
// - BM_AttendanceRegisterCompose/n: composing alone.
// The register should stay within twice the raw drawing: compare the "Time"
// columns. These are the steady figures: the first print of a year also
// reads every pupil's study row once, which "first_compose_ms" gives. Every benchmark checks its result once outside the timed loop and
// reports an error instead of a figure when it is wrong. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/bench/AbsencesBench.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/Registers.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/report/PagePrinter.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/PdfPages.h"
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPagesPerClass = 4;

// The fixture shares the pupils by weight: 5 a class, 4 a nursery class (the
// last three of every fifteen). Eight pupils a weight give 40 and 32 pupils,
// four pages each.
int RegisterBenchPupils(int classes)
{
    int weight = 0;
    for (int i = 0; i < classes; ++i)
        weight += i % 15 >= 12 ? 4 : 5;
    return 8 * weight;
}

// One school at a time: a new size replaces the database of the previous one.
struct RegisterBenchEnv
{
    explicit RegisterBenchEnv(int pages) : pages(pages)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        module = std::make_unique<TestDataModule>();
        const int classes = pages / kPagesPerClass;
        school = BuildSchoolFixture({RegisterBenchPupils(classes), classes, kYear});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        WriteAbsences();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        for (int i = 0; i < ecole->NbClasses(); ++i)
            keys << ecole->GetClasse(i)->CleClasse;
        // The first print of a year reads each pupil's study row once (the
        // year keeps it): timed here, apart from the steady figures.
        QElapsedTimer timer;
        timer.start();
        TPagePrinter prn;
        PrintAttendanceRegister(prn, *ecole, QString(), keys, TDateTime::EncodeDate(kYear, 10, 1));
        firstComposeMs = double(timer.elapsed());
    }
    ~RegisterBenchEnv()
    {
        ecole.reset();
        Clock::Reset();
    }

    // A morning or an afternoon of absence on one school day in ten, a late
    // arrival on one in twenty, with a justification now and then.
    void WriteAbsences()
    {
        const int certificat = SaveCertificateModel();
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        TQueryInternal justif;
        justif.SQL().Add(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, VALIDE) "
                                        "VALUES (:iId, :iModele, :iNum, 1)"));
        TQueryInternal row;
        row.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                                     "VALUES (:iEleve, :dJour, :iHeure, :iType, :iJustif)"));
        QRandomGenerator random(20241001);
        int justifId = 0;
        for (int eleve : school.studentIds)
            for (int day = 1; day <= 31; ++day) {
                const TDateTime date = TDateTime::EncodeDate(kYear, 10, day);
                if (date.ToDate().dayOfWeek() > 5)
                    continue;
                const quint32 draw = random.bounded(20u);
                if (draw > 2)
                    continue;
                const bool late = draw == 2;
                const bool justified = draw == 1;
                if (justified) {
                    ++justifId;
                    justif.ParamByName(QStringLiteral("iId")).SetAsInteger(justifId);
                    justif.ParamByName(QStringLiteral("iModele")).SetAsInteger(certificat);
                    justif.ParamByName(QStringLiteral("iNum")).SetAsInteger(justifId % 100);
                    justif.ExecSQL();
                }
                const int first = late ? 1 : (random.bounded(2u) ? 1 : 6);
                const int last = late ? 1 : first + 2;
                for (int p = first; p <= last; ++p) {
                    row.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
                    row.ParamByName(QStringLiteral("dJour")).SetAsDateTime(date);
                    row.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
                    row.ParamByName(QStringLiteral("iType")).SetAsInteger(late ? kRetard : kAbsent);
                    if (justified)
                        row.ParamByName(QStringLiteral("iJustif")).SetAsInteger(justifId);
                    else
                        row.ParamByName(QStringLiteral("iJustif")).Clear();
                    row.ExecSQL();
                }
            }
        db.Commit();
    }

    int pages;
    double firstComposeMs = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QStringList keys;
};

TBenchEnvCache<RegisterBenchEnv, TdmComposant> g_registers;

RegisterBenchEnv &RegisterEnv(int pages)
{
    return g_registers.Get(pages);
}

QString RegisterBenchPdf(const char *name)
{
    return g_registers.File(QString::fromLatin1(name) + QStringLiteral(".pdf"));
}

void ComposeRegisterBench(TPagePrinter &prn, RegisterBenchEnv &env)
{
    PrintAttendanceRegister(prn, *env.ecole, QString(), env.keys, TDateTime::EncodeDate(kYear, 10, 1));
}

void SetRegisterBenchCounters(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["first_compose_ms"] = RegisterEnv(pages).firstComposeMs;
    state.counters["per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AttendanceRegisterPdf(benchmark::State &state)
{
    RegisterBenchEnv &env = RegisterEnv(int(state.range(0)));
    const QString path = RegisterBenchPdf("registre");
    TPagePrinter prn;
    for (auto _ : state) {
        ComposeRegisterBench(prn, env);
        if (!prn.ExportPdf(path)) {
            state.SkipWithError(prn.ErrorText().toStdString().c_str());
            return;
        }
    }
    if (prn.PageCount() != env.pages || PdfFilePageCount(path) != env.pages)
        state.SkipWithError("the PDF does not hold the register's pages");
    SetRegisterBenchCounters(state, env.pages);
}
BENCHMARK(BM_AttendanceRegisterPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawPainterAttendancePdf(benchmark::State &state)
{
    RegisterBenchEnv &env = RegisterEnv(int(state.range(0)));
    const QString path = RegisterBenchPdf("brut");
    TPagePrinter prn;
    ComposeRegisterBench(prn, env);
    if (prn.PageCount() != env.pages) {
        state.SkipWithError("the register was not composed");
        return;
    }
    const std::vector<TReportPage> &composed = prn.Pages();
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setTitle(prn.JobTitle());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
        QPainter painter(&writer);
        for (size_t p = 0; p < composed.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const TPageItem &item : composed[p].items) {
                if (item.kind == TPageItemKind::Text) {
                    const QRectF rect(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx,
                                      item.rect.height() * sy);
                    painter.setFont(item.font);
                    painter.setPen(item.colour);
                    painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                     item.text);
                } else if (item.kind == TPageItemKind::Line) {
                    painter.setPen(QPen(item.colour, item.penWidth * sx));
                    painter.drawLine(QLineF(item.line.x1() * sx, item.line.y1() * sy, item.line.x2() * sx,
                                            item.line.y2() * sy));
                }
            }
        }
    }
    if (PdfFilePageCount(path) != env.pages)
        state.SkipWithError("the PDF does not hold the register's pages");
    SetRegisterBenchCounters(state, env.pages);
}
BENCHMARK(BM_RawPainterAttendancePdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AttendanceRegisterCompose(benchmark::State &state)
{
    RegisterBenchEnv &env = RegisterEnv(int(state.range(0)));
    TPagePrinter prn;
    for (auto _ : state)
        ComposeRegisterBench(prn, env);
    if (prn.PageCount() != env.pages)
        state.SkipWithError("the register was not composed");
    SetRegisterBenchCounters(state, env.pages);
}
BENCHMARK(BM_AttendanceRegisterCompose)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_registers.Reset(); });
}
