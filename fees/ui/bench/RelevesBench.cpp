// Statements of account ("Relevé de compte" with its transfer form, one
// page a pupil) for the first 250, 500 and 1,000 pupils of a school of
// 1,000 with the demo fees and movements, the year's collections loaded
// beforehand as the account window holds them. Each round runs the plain
// side, then ours:
//
// - plain: the text runs of the same pages (texts, fonts, rectangles,
//   alignments, taken once from prepared pages) drawn with QPainter into a
//   QPdfWriter;
// - ours (the "Time" column): the statements built from the collections,
//   turned into a report, prepared and written as PDF, as "Enregistrer en
//   PDF" of the preview does.
//
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side and grow linearly (BigO and
// RMS lines). Each run checks that the PDF holds one page a pupil.

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/DemoPaiementsFrais.h"
#include "fees/FeesSchema.h"
#include "fees/RelevesCompte.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include "tests/support/main/PdfPages.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRelevesAnnee = 2024;
constexpr int kRelevesEleves = 1000;

struct RelevesBenchEnv
{
    explicit RelevesBenchEnv(int)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({kRelevesEleves, kRelevesEleves / 25, kRelevesAnnee});
        BuildDemoPaiementsFrais(BuildDemoFrais(kRelevesAnnee, school.studentIds));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRelevesAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->GetAllFrais();
        ecole->GetFraisItemsEleves();
        ecole->GetFraisEleves();
        ecole->GetPaiementsEleves();
    }

    TDemandeDocument Demande(int eleves) const
    {
        TDemandeDocument d;
        d.Ecole = ecole.get();
        d.Numero = DocReleve;
        d.Options = OptionsReleve(DocReleve);
        for (int i = 0; i < eleves; ++i) {
            TEleve *e = ecole->GetEleveById(school.studentIds.at(i));
            d.Entrees.append({e->GetNomMajuscule(), e});
        }
        d.Debut = TDateTime::EncodeDate(kRelevesAnnee, 9, 1);
        d.Fin = TDateTime::EncodeDate(kRelevesAnnee + 1, 8, 31);
        d.Entete.NomEcole = QStringLiteral("Ecole fictive");
        d.Entete.CompteVirement = QStringLiteral("BE68539007547034");
        d.Entete.NomVirement = QStringLiteral("Ecole fictive");
        d.Aujourdhui = TDateTime::EncodeDate(kRelevesAnnee + 1, 6, 15);
        return d;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

struct RelevesBenchShared
{
};

TBenchEnvCache<RelevesBenchEnv, RelevesBenchShared> g_releves;
bool g_relevesFaux = false;

struct Run
{
    QRectF rect;
    QFont font;
    int flags;
    QColor colour;
    QString text;
};

void BM_Releves(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    RelevesBenchEnv &env = g_releves.Get(kRelevesEleves);
    const TDemandeDocument demande = env.Demande(eleves);
    const QString pdf = g_releves.File(QStringLiteral("releves.pdf"));
    const QString brut = g_releves.File(QStringLiteral("brut.pdf"));

    std::vector<std::vector<Run>> runs;
    {
        std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(ConstruitReleve(demande, demande.Options));
        if (!rapport || !rapport->Report().Prepare() || int(rapport->Report().Pages().size()) != eleves) {
            g_relevesFaux = true;
            state.SkipWithError("the statements were not one page a pupil");
            return;
        }
        for (const TReportPage &page : rapport->Report().Pages()) {
            runs.emplace_back();
            for (const TPageItem &item : page.items)
                if (item.kind == TPageItemKind::Text)
                    runs.back().push_back({item.rect, item.font,
                                           int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip, item.colour,
                                           item.text});
        }
    }
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    bool ok = true;
    RunPlainBesideOurs(
        state, eleves,
        [&] {
            QPdfWriter writer(brut);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
            QPainter painter(&writer);
            for (size_t p = 0; p < runs.size(); ++p) {
                if (p > 0)
                    writer.newPage();
                for (const Run &run : runs[p]) {
                    painter.setFont(run.font);
                    painter.setPen(run.colour);
                    painter.drawText(QRectF(run.rect.x() * sx, run.rect.y() * sy, run.rect.width() * sx,
                                            run.rect.height() * sy),
                                     run.flags, run.text);
                }
            }
        },
        [&] {
            std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(ConstruitReleve(demande, demande.Options));
            ok = ok && rapport && rapport->Report().Prepare() && rapport->Report().ExportPdf(pdf);
        });
    if (!ok || PdfFilePageCount(pdf) != eleves || PdfFilePageCount(brut) != eleves) {
        g_relevesFaux = true;
        state.SkipWithError("a PDF does not hold one page a pupil");
    }
    state.SetComplexityN(eleves);
}
BENCHMARK(BM_Releves)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_releves.Reset(); });
    return g_relevesFaux ? 1 : rc;
}
