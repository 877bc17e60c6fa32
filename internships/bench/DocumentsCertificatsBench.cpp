// What the certificates' documents cost on the demo school of 300 pupils
// (one class per 25), each pupil holding a CESS certificate of the year.
//
// BM_ListeCertificats/pupils: each round runs the plain side, then ours.
// - plain: the engine writing the prepared list tree as a PDF (TNewRapport
//   over the tree built once, ExportPdf);
// - ours (the "Time" column): the classes of a year object just built
//   (untimed, as the wizard holds its year) gathered by
//   DonneesClasseCertificat for the list (study rows and certificates,
//   read afresh), the list tree built, then the same PDF written.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares the pupils listed with the ones the data hold and the
// PDF with a written file; a wrong one reports an error and fails the run.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Diplomes.h"
#include "internships/DocumentsCertificats.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeBench = 2025;
constexpr int kElevesParClasse = 25;

struct CertificatsBenchEnv
{
    explicit CertificatsBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        BuildSchoolFixture({eleves, eleves / kElevesParClasse, kAnneeBench});
        ecole = NouvelleEcole();
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *k = ecole->GetClasse(i);
            for (int e = 0; e < k->NbEleves(); ++e) {
                TEleve *eleve = k->GetEleve(e);
                eleve->GetOrCreateDiplome(2, 1, 1);
                if (!eleve->GetDiplomes()->Save())
                    throw Exception(QStringLiteral("certificat non écrit"));
                ++certificats;
            }
        }
        ecole = NouvelleEcole();
    }

    static std::unique_ptr<TEcole> NouvelleEcole()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBench, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<TEcole> ecole;
    int certificats = 0;
};

TBenchEnvCache<CertificatsBenchEnv, TdmComposant> g_certificats;
bool g_certificatsFaux = false;

void CertificatsBenchErreur(benchmark::State &state, const char *message)
{
    g_certificatsFaux = true;
    state.SkipWithError(message);
}

QList<TClasseCertificat> Rassemble(TEcole &ecole)
{
    QList<TClasseCertificat> classes;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *k = ecole.GetClasse(i);
        QList<TEleve *> eleves;
        for (int e = 0; e < k->NbEleves(); ++e)
            eleves.append(k->GetEleve(e));
        classes.append(DonneesClasseCertificat(ecole, *k, eleves, 2, 2));
    }
    return classes;
}

int Lignes(const TReportDataTree &t)
{
    int n = 0;
    for (int i = 0; i < t.Count(); ++i)
        n += t.Node(i).LineCount();
    return n;
}

void BM_ListeCertificats(benchmark::State &state)
{
    CertificatsBenchEnv &env = g_certificats.Get(int(state.range(0)));
    const TContexteDocumentsCertificats c = ContexteDocumentsCertificats(*env.ecole, 2, 1);
    const QByteArray modele = ModeleDocumentCertificat(ModeleTag(50));
    const TReportDataTree prepare = ArbreListe(c, Rassemble(*env.ecole), 2);
    const QString pdfPlain = g_certificats.File(QStringLiteral("plain.pdf"));
    const QString pdf = g_certificats.File(QStringLiteral("ours.pdf"));
    int lignes = 0;
    bool ecrit = true;
    std::vector<double> nos, plains;
    for (auto _ : state) {
        // The wizard holds its year: a fresh one is built untimed, so that
        // nothing of its pupils' study rows or certificates is cached.
        env.ecole = CertificatsBenchEnv::NouvelleEcole();
        QElapsedTimer t;
        t.start();
        {
            TNewRapport r(QStringLiteral("Test"), modele, &prepare);
            ecrit = r.Report().Prepare() && r.Report().ExportPdf(pdfPlain) && ecrit;
        }
        plains.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        {
            const TReportDataTree arbre = ArbreListe(c, Rassemble(*env.ecole), 2);
            lignes = Lignes(arbre);
            TNewRapport r(QStringLiteral("Test"), modele, &arbre);
            ecrit = r.Report().Prepare() && r.Report().ExportPdf(pdf) && ecrit;
        }
        nos.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(nos.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(plains);
    state.counters["plain_ms"] = BenchMedian(plains) * 1e3;
    if (!ecrit || QFileInfo(pdf).size() == 0 || QFileInfo(pdfPlain).size() == 0) {
        CertificatsBenchErreur(state, "a PDF was not written");
        return;
    }
    if (lignes != Lignes(prepare) || lignes == 0 || lignes > env.certificats) {
        CertificatsBenchErreur(state, "the list does not hold the pupils the data give");
        return;
    }
}

BENCHMARK(BM_ListeCertificats)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_certificats.Reset(); });
    return g_certificatsFaux ? 1 : rc;
}
