// Top-up letters of the meal balances (one page a pupil with the filled
// transfer form) for 100 and 1,000 pupils of a school of 1,000. Each round
// runs the plain side, then ours:
//
// - plain: the text runs, fills, frames and lines of the same pages (taken
//   once from prepared pages) drawn with QPainter into a QPdfWriter;
// - ours (the "Time" column): the letters built from the pupils (their
//   address, balance and reference), turned into the report, prepared and
//   written as PDF.
//
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side. Each run checks that both
// PDFs hold one page a pupil.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/TRapport.h"
#include "fees/FeesSchema.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/bench/PlainPagePainter.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Etudiant_Impression.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include "tests/support/main/PdfPages.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kLettresRepasAnnee = 2024;
constexpr int kLettresRepasEleves = 1000;

struct LettresRepasBenchEnv
{
    explicit LettresRepasBenchEnv(int)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({kLettresRepasEleves, kLettresRepasEleves / 25, kLettresRepasAnnee});
        GlobalParams.PRJ_DOCUSE = false;
        GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034");
        GlobalParams.REPA_BIC = QStringLiteral("GKCCBEBB");
        GlobalParams.REPA_ECOLE = QStringLiteral("Ecole fictive");
        GlobalParams.REPA_ADRES = QStringLiteral("Rue des Tilleuls 12");
        GlobalParams.REPA_CP = QStringLiteral("5000");
        GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
        GlobalParams.REPA_ALERT = 5;
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'APP_REPAS'"));
        DataModule1->DBItm->Execute(QStringLiteral(
            "INSERT INTO DOCUMENTS (CODE_DOC, CONTENU, FLG_ADRESSE) VALUES ('APP_REPAS', "
            "'{\\rtf1\\ansi {\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 Chers parents,\\par Le compte repas de votre "
            "enfant est bas. Merci de le réapprovisionner par virement.\\par}', '1')"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kLettresRepasAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        valeurs = LitValeursEcole();
    }

    QList<TPersonneLettreRepas> Personnes(int n) const
    {
        QList<TPersonneLettreRepas> p;
        for (int i = 0; i < n; ++i)
            p << TPersonneLettreRepas{ecole->GetEleveById(school.studentIds.at(i)), nullptr};
        return p;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TValeursEcole valeurs;
};

struct LettresRepasBenchShared
{
};

TBenchEnvCache<LettresRepasBenchEnv, LettresRepasBenchShared> g_lettresRepas;
bool g_lettresRepasFaux = false;

// Ours: the letters built, turned into the report, prepared and written.
bool LettresRepasPdf(LettresRepasBenchEnv &env, const QList<TPersonneLettreRepas> &personnes, const QString &pdf,
                     std::vector<TReportPage> *pages = nullptr)
{
    const TDocUsers docs;
    QTreeWidget arbre;
    QStringList manquants;
    TDocumentConstruit construit;
    construit.Document = ConstruitLettresRepas(&arbre, personnes, kLettreRepasApprovisionnement, nullptr, *env.ecole,
                                               docs, env.valeurs, TDateTime::EncodeDate(2025, 1, 15), manquants);
    construit.Arbre = &arbre;
    const std::unique_ptr<TRapport> rapport = RapportDocumentInscription(construit, 1);
    if (!rapport->Report().Prepare() || !rapport->Report().ExportPdf(pdf))
        return false;
    if (pages)
        *pages = rapport->Report().Pages();
    return true;
}

void BM_LettresRepas(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    LettresRepasBenchEnv &env = g_lettresRepas.Get(kLettresRepasEleves);
    const QList<TPersonneLettreRepas> personnes = env.Personnes(eleves);
    const QString pdf = g_lettresRepas.File(QStringLiteral("lettres-repas.pdf"));
    const QString brut = g_lettresRepas.File(QStringLiteral("brut.pdf"));
    std::vector<TReportPage> pages;
    if (!LettresRepasPdf(env, personnes, pdf, &pages) || int(pages.size()) != eleves) {
        g_lettresRepasFaux = true;
        state.SkipWithError("the letters were not one a pupil");
        return;
    }
    bool ok = true;
    RunPlainBesideOurs(
        state, eleves, [&] { PaintPagesPlain(pages, brut, QPageLayout::Portrait); },
        [&] { ok = ok && LettresRepasPdf(env, personnes, pdf); });
    if (!ok || PdfFilePageCount(pdf) != eleves || PdfFilePageCount(brut) != eleves) {
        g_lettresRepasFaux = true;
        state.SkipWithError("a PDF does not hold one page a pupil");
    }
}
BENCHMARK(BM_LettresRepas)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_lettresRepas.Reset(); });
    return g_lettresRepasFaux ? 1 : rc;
}
