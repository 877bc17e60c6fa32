// Fee letters with their filled transfer order (one page a pupil) for 250
// and 1,000 pupils of a school of 1,000. Each round runs the plain side,
// then ours:
//
// - plain: the text runs, fills, frames and lines of the same pages (taken
//   once from prepared pages) drawn with QPainter into a QPdfWriter;
// - ours (the "Time" column): the letters built from the wizard's state and
//   the pupils, turned into the report, prepared and written as PDF.
//
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side. Each run checks that both
// PDFs hold one page a pupil.

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/TRapport.h"
#include "fees/FeesSchema.h"
#include "fees/LettresFrais.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/bench/PlainPagePainter.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include "tests/support/main/PdfPages.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kLettresAnnee = 2024;
constexpr int kLettresEleves = 1000;

struct LettresBenchEnv
{
    explicit LettresBenchEnv(int)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({kLettresEleves, kLettresEleves / 25, kLettresAnnee});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kLettresAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        etat.FraisId = 412;
        etat.LibelleFrais = QStringLiteral("Classe de neige");
        etat.AvecVirement = true;
        etat.MontantTexte = QStringLiteral("245,5");
        etat.Coordonnees = true;
        etat.Contenu =
            QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 Chers parents de [Prenom] "
                           "[Nom] ([Classe]),\\par Le frais [LibelleFrais] de [MontantFrais] est à "
                           "verser au compte [CompteBancaireEcole] avec la communication "
                           "[CommunicationStructuree].\\par Année scolaire [AnneeScolaire].\\par}");
        contexte.Ecole = ecole.get();
        contexte.Entete.NomEcole = QStringLiteral("Ecole fictive");
        contexte.Entete.AdresseEcole = QStringLiteral("Rue des Tilleuls");
        contexte.Entete.NumeroEcole = QStringLiteral("12");
        contexte.Entete.CompteVirement = QStringLiteral("BE68539007547034");
        contexte.Entete.BicVirement = QStringLiteral("GKCCBEBB");
        contexte.Entete.NomVirement = QStringLiteral("Ecole fictive");
        contexte.Aujourdhui = TDateTime::EncodeDate(kLettresAnnee, 9, 15);
    }

    QList<TEleve *> Eleves(int n) const
    {
        QList<TEleve *> eleves;
        for (int i = 0; i < n; ++i)
            eleves << ecole->GetEleveById(school.studentIds.at(i));
        return eleves;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEtatLettresFrais etat;
    TContexteLettres contexte;
};

struct LettresBenchShared
{
};

TBenchEnvCache<LettresBenchEnv, LettresBenchShared> g_lettres;
bool g_lettresFaux = false;

void BM_LettresFrais(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    LettresBenchEnv &env = g_lettres.Get(kLettresEleves);
    const QList<TEleve *> liste = env.Eleves(eleves);
    const QString pdf = g_lettres.File(QStringLiteral("lettres.pdf"));
    const QString brut = g_lettres.File(QStringLiteral("brut.pdf"));
    std::vector<TReportPage> pages;
    {
        std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(PrintLetters(env.etat, liste, env.contexte));
        if (!rapport || !rapport->Report().Prepare() || int(rapport->Report().Pages().size()) != eleves) {
            g_lettresFaux = true;
            state.SkipWithError("the letters were not one a pupil");
            return;
        }
        pages = rapport->Report().Pages();
    }
    bool ok = true;
    RunPlainBesideOurs(
        state, eleves, [&] { PaintPagesPlain(pages, brut, QPageLayout::Portrait); },
        [&] {
            std::unique_ptr<TRapport2> rapport =
                RapportDocumentCompte(PrintLetters(env.etat, liste, env.contexte));
            ok = ok && rapport && rapport->Report().Prepare() && rapport->Report().ExportPdf(pdf);
        });
    if (!ok || PdfFilePageCount(pdf) != eleves || PdfFilePageCount(brut) != eleves) {
        g_lettresFaux = true;
        state.SkipWithError("a PDF does not hold one page a pupil");
    }
}
BENCHMARK(BM_LettresFrais)->Arg(250)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_lettres.Reset(); });
    return g_lettresFaux ? 1 : rc;
}
