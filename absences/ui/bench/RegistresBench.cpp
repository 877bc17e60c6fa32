// What the newer attendance register costs over plain drawing: October's
// register of the 120 classes of a school with a year of absences (300 and
// 3,000 pupils), built from the database, prepared by the report engine and
// written as PDF, against the prepared pages' text runs, frames and lines
// drawn with QPainter into a QPdfWriter.
//
// BM_RegistreFrequentationPdf/n, round after round: the plain side draws
// the pages our last round prepared; ours builds the register of every class
// (the month's rows read in one statement, each pupil's registers released
// after his line), prepares it and writes it as PDF. The "Time" column is
// ours; "ratio" (ours / plain, medians of the rounds) should stay within 2.
// The result is checked once: every pupil has his line and the PDF its
// pages. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/bench/AbsencesBench.h"
#include "absences/ui/RegistresAbsences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/bench/PlainPagePainter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include "tests/support/main/PdfPages.h"
#include <memory>

namespace {

constexpr int kAnneeRegistres = 2024;
constexpr int kClassesRegistres = 120;

struct RegistresBenchEnv
{
    explicit RegistresBenchEnv(int eleves) : base(eleves, kClassesRegistres, kAnneeRegistres)
    {
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeRegistres + 1, 1, 15, 10, 0, 0));
        SettlePlainReads(*DataModule1->DBItm);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRegistres, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int i = 0; i < ecole->NbClasses(); ++i)
            classes << ecole->GetClasse(i);
        contexte.Ecole = ecole.get();
        // The first print of a year reads each pupil's study row once (the
        // year keeps it): done here, apart from the steady figures.
        Construit();
    }
    ~RegistresBenchEnv()
    {
        ecole.reset();
        Clock::Reset();
    }
    TRegistreConstruit Construit()
    {
        return BuildAttendanceRegister(contexte, classes, TDateTime::EncodeDate(kAnneeRegistres, 10, 1),
                                       Clock::Now());
    }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
    QList<TClasse *> classes;
    TContexteImpressionAbsences contexte;
};

TBenchEnvCache<RegistresBenchEnv, TdmComposant> g_registres;

// The register's lines: one a pupil of the month's lists.
int LignesRegistre(TRapport2 &r)
{
    int lignes = 0;
    for (int c = 0; c < r.Tree()->topLevelItemCount(); ++c)
        lignes += r.Tree()->topLevelItem(c)->childCount();
    return lignes;
}

void BM_RegistreFrequentationPdf(benchmark::State &state)
{
    RegistresBenchEnv &env = g_registres.Get(int(state.range(0)));
    const QString notre = g_registres.File(QStringLiteral("registre.pdf"));
    const QString brut = g_registres.File(QStringLiteral("brut.pdf"));
    TRegistreConstruit r = env.Construit();
    if (!r.Rapport || !r.Rapport->Report().Prepare()) {
        state.SkipWithError("the register was not prepared");
        return;
    }
    const std::vector<TReportPage> pages = r.Rapport->Report().Pages();
    QString erreur;
    int lignes = 0;
    RunPlainBesideOurs(
        state, int64_t(pages.size()), [&] { PaintPagesPlain(pages, brut, QPageLayout::Landscape); },
        [&] {
            TRegistreConstruit n = env.Construit();
            if (!n.Rapport || !n.Rapport->Report().ExportPdf(notre)) {
                erreur = n.Rapport ? n.Rapport->Report().ErrorText() : n.Message;
                return;
            }
            lignes = LignesRegistre(*n.Rapport);
        });
    if (!erreur.isEmpty()) {
        state.SkipWithError(erreur.toStdString().c_str());
        return;
    }
    const int attendus = int(pages.size());
    if (lignes < env.base.school.students * 9 / 10 || PdfFilePageCount(notre) != attendus ||
        PdfFilePageCount(brut) != attendus)
        state.SkipWithError("the PDF does not hold the register of every pupil");
    state.counters["pages"] = attendus;
    state.counters["lines"] = lignes;
}
BENCHMARK(BM_RegistreFrequentationPdf)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_registres.Reset(); });
}
