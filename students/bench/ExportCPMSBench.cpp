// What the health centre's file costs for a whole school of 3,000 pupils
// (one class per 25 pupils), beside one plain query giving the same lines.
//
// - BM_CpmsPlain/n: one join of the year's open study rows, the pupils,
//   their addresses and the country labels, each row formatted with the
//   file's own field and code-page routines: the floor of the work.
// - BM_CpmsFichier/n: EcritFichierCpms over the whole school's pupils, on a
//   year object made outside the timed part (the wizard has it already).
//
// The file should cost at most twice the plain query: compare the "Time"
// columns of the same size. Both write into memory. A plain file whose lines
// differ from the writer's (compared sorted, once) reports an error instead
// of a figure. The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/ExportCPMS.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QBuffer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct CpmsBenchEnv
{
    explicit CpmsBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, 0});
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The class labels the plain query cannot compute, by its keys.
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            const TClasse *c = ecole->GetClasse(i);
            libelles.insert(c->ClasseCode + QLatin1Char('|') + c->SousClasse + QLatin1Char('|') + c->CodeImplantation,
                            c->GetLibelle());
        }
    }
    ~CpmsBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QHash<QString, QString> libelles;
};

TBenchEnvCache<CpmsBenchEnv, TdmComposant> g_cpms;

QByteArray CpmsPlain(const CpmsBenchEnv &env)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "SELECT el.NOM, el.PRENOM, el.NISS, et.CLASSE_CODE, et.SOUS_CLASSE, et.CODE_IMPLANTATION, "
            "a.TEL_DOMICILE, a.TEL_BUREAU, a.TELEPHONE3, a.MAIL, a.RESPONSABLE2_TELEPHONE1, "
            "a.RESPONSABLE2_TELEPHONE2, a.RESPONSABLE2_TELEPHONE3, a.RESPONSABLE2_MAIL, a.ADRESSE, a.NUMERO, "
            "a.CODE_POSTAL2, a.LOCALITE, p.LIBELLE_PAYS FROM ETUDES et "
            "JOIN ELEVES el ON el.ELEVE_ID = et.ELEVE_ID LEFT JOIN ADRESSE a ON a.ELEVE_ID = et.ELEVE_ID "
            "LEFT JOIN LISTE_PAYS p ON UPPER(p.CODE_PAYS) = UPPER(a.CODE_PAYS) "
            "WHERE et.ANNEE_SCOLAIRE = ? AND et.DATE_SORTIE IS NULL")))
        throw Exception(q.lastError().text());
    q.addBindValue(env.school.year);
    if (!q.exec())
        throw Exception(q.lastError().text());
    int remplaces = 0;
    QByteArray fichier = EncodeCpms(EnteteCpms, remplaces) + "\r\n";
    static const bool formule[] = {false, false, true,  false, true,  true,  true,  false, true,
                                   true,  true,  false, false, false, true,  false, false};
    QStringList valeurs;
    while (q.next()) {
        valeurs.clear();
        valeurs << q.value(0).toString() << q.value(1).toString() << q.value(2).toString()
                << env.libelles.value(q.value(3).toString() + QLatin1Char('|') + q.value(4).toString() +
                                      QLatin1Char('|') + q.value(5).toString());
        for (int i = 6; i <= 18; ++i)
            valeurs << q.value(i).toString();
        for (int i = 0; i < valeurs.size(); ++i) {
            if (i > 0)
                fichier.append(';');
            fichier.append(EncodeCpms(ChampCpms(valeurs[i], formule[i]), remplaces));
        }
        fichier.append("\r\n");
    }
    return fichier;
}

QByteArray CpmsFichier(const CpmsBenchEnv &env)
{
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    EcritFichierCpms(ElevesCpmsEcole(*env.ecole), flux);
    return flux.data();
}

QList<QByteArray> CpmsTriees(const QByteArray &fichier)
{
    QList<QByteArray> lignes = fichier.split('\n');
    std::sort(lignes.begin(), lignes.end());
    return lignes;
}

void BM_CpmsPlain(benchmark::State &state)
{
    CpmsBenchEnv &env = g_cpms.Get(int(state.range(0)));
    const bool juste = CpmsTriees(CpmsPlain(env)) == CpmsTriees(CpmsFichier(env));
    qint64 octets = 0;
    for (auto _ : state)
        octets += CpmsPlain(env).size();
    state.SetBytesProcessed(octets);
    if (!juste)
        state.SkipWithError("the plain query's lines differ from the file's");
}

void BM_CpmsFichier(benchmark::State &state)
{
    CpmsBenchEnv &env = g_cpms.Get(int(state.range(0)));
    qint64 octets = 0;
    for (auto _ : state)
        octets += CpmsFichier(env).size();
    state.SetBytesProcessed(octets);
}

BENCHMARK(BM_CpmsPlain)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CpmsFichier)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CpmsPlain)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpmsFichier)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_cpms.Reset(); });
}
