// What reading the administration's student file costs: 3,000 pupils of the
// ordinary layout (135 columns), every row valid.
//
// BM_LectureSiel/pupils: each round runs the plain side, then ours.
// - plain: the file read, decoded as ours decodes it, cut into lines and
//   each line split at ";" into a list of fields;
// - ours (the "Time" column): TSiel::OpenFile on the same file: the quoted
//   fields and wrappers, the filters, the year check, the conversion of
//   every row (countries and towns through memoised tables, as the school's
//   are) and the twenty checks.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares the rows both sides hold and wants none in error.

#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/TextRoutines.h"
#include "statistics/SielImport.h"
#include "statistics/tests/SielFixture.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kAnneeBench = 2025;
bool g_sielFaux = false;

void SielBenchErreur(benchmark::State &state, const char *message)
{
    g_sielFaux = true;
    state.SkipWithError(message);
}

// The country and town tables as the school's, once each text was seen.
TReferentielsSiel ReferentielsMemorises()
{
    const TReferentielsSiel base = siel_test::ReferentielsDeTest();
    auto pays = std::make_shared<QHash<QString, QString>>();
    auto communes = std::make_shared<QHash<QString, QString>>();
    TReferentielsSiel r;
    r.codePays = [base, pays](const QString &t) {
        const auto it = pays->constFind(t);
        return it != pays->constEnd() ? it.value() : *pays->insert(t, base.codePays(t));
    };
    r.commune = [base, communes](const QString &t) {
        const auto it = communes->constFind(t);
        return it != communes->constEnd() ? it.value() : *communes->insert(t, base.commune(t));
    };
    return r;
}

void BM_LectureSiel(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    QTemporaryDir dir;
    const QString chemin = siel_test::EcritFichier(
        dir, QStringLiteral("siel.csv"),
        siel_test::ContenuFichier(TSourceSiel::Ordinaire,
                                  siel_test::ElevesValides(TSourceSiel::Ordinaire, kAnneeBench, eleves)));
    if (chemin.isEmpty()) {
        SielBenchErreur(state, "the file was not written");
        return;
    }
    Clock::SetFixed(MakeDate(15, 10, kAnneeBench));
    const TParametresSiel parametres =
        siel_test::ParametresDeTest(QStringLiteral("Siel (ordinaire)"), kAnneeBench);
    qsizetype lignesPlain = 0, lignesNos = 0, erreurs = 0;
    RunPlainBesideOurs(
        state, eleves,
        [&] {
            QFile f(chemin);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QString texte = DecodeImportedText(f.readAll());
            QList<QStringList> lignes;
            const QStringList brutes = texte.split(u'\n');
            for (qsizetype i = 1; i < brutes.size(); ++i)
                if (!brutes[i].trimmed().isEmpty())
                    lignes.append(brutes[i].split(u';'));
            lignesPlain = lignes.size();
            benchmark::DoNotOptimize(lignes);
        },
        [&] {
            TSiel siel(parametres, ReferentielsMemorises());
            if (!siel.OpenFile(chemin))
                return;
            lignesNos = siel.Lignes().size();
            erreurs = siel.LignesEnErreur().size() + siel.LignesEnAnomalie().size();
            benchmark::DoNotOptimize(siel.Lignes());
        });
    Clock::Reset();
    if (lignesPlain != eleves || lignesNos != eleves)
        SielBenchErreur(state, "the two sides do not hold the file's rows");
    else if (erreurs != 0)
        SielBenchErreur(state, "a valid row was marked");
}

BENCHMARK(BM_LectureSiel)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv);
    return g_sielFaux ? 1 : rc;
}
