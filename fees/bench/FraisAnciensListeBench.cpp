// Two writes and reads of the legacy fee list and of the ApSchool import on
// the large school (3,000 pupils), each beside the bare way of doing the same
// work:
// - charging a legacy fee to the whole school (SaveLegacyFee: the entry, the
//   pupils' rows) beside a bare insert of the same rows (prepared statement of
//   the driver, one transaction); the rows are taken away before the next
//   round, outside the timing;
// - reading a 3,000-line ApSchool export and matching its persons
//   (ReadApSchoolExport, MatchApSchoolPersons) beside a bare reading of the
//   same bytes (Latin-1 decoding, splitting, the balance as a number) and
//   hash look-ups of the matricules in a table read beforehand.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within five times the plain side. The database is SQLite,
// or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_ListeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/FraisAnciensListe.h"
#include "fees/ImportApSchool.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFaYear = 2024;
constexpr int kFaPupils = 3000;
bool g_faFaux = false;

void FaRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct FaEnv
{
    FaEnv()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({kFaPupils, 0, kFaYear});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kFaYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        // The export: one line a pupil with a matricule, every third one
        // written with its check suffix.
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("SELECT ELEVE_ID, MATRICULE FROM ELEVES WHERE MATRICULE IS NOT NULL"));
        FaRun(q);
        QStringList lignes{QStringLiteral("Num;Code;Nom;Prénom;Solde")};
        int n = 0;
        while (q.next()) {
            const QString matricule = q.value(1).toString().trimmed();
            if (matricule.isEmpty())
                continue;
            matricules.insert(matricule, q.value(0).toInt());
            QStringList champs(24);
            champs[0] = QString::number(++n);
            champs[2] = QStringLiteral("Nom%1").arg(n);
            champs[3] = QStringLiteral("Prénom%1").arg(n);
            champs[4] = QStringLiteral("%1,%2 €").arg(n % 40).arg(n % 100, 2, 10, QLatin1Char('0'));
            champs[20] = QStringLiteral("ELEVE");
            champs[21] = matricule;
            champs[23] = QStringLiteral("C%1").arg(n);
            lignes << champs.join(QLatin1Char(';'));
        }
        // Windows-1252 writes the euro sign as 0x80.
        for (QString &l : lignes)
            export1252 += l.replace(QChar(0x20AC), QChar(0x80)).toLatin1() + "\r\n";
        nbLignes = n;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QHash<QString, int> matricules;
    QByteArray export1252;
    int nbLignes = 0;
};

std::unique_ptr<FaEnv> g_faEnv;

FaEnv &FaGet()
{
    if (!g_faEnv)
        g_faEnv = std::make_unique<FaEnv>();
    return *g_faEnv;
}

int FaCount(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    FaRun(q);
    return q.next() ? q.value(0).toInt() : -1;
}

// The rows SaveLegacyFee writes for every pupil still at school.
int FaPlain(const QList<int> &eleves, int listeFraisId, int premierId)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.prepare(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, LISTEFRAIS_ID, "
                             "REMARQUE, MONTANT_VERSE, MONTANT_DU, DATE_VERSEMENT) VALUES (?, ?, ?, ?, NULL, ?, ?, "
                             "NULL)"));
    int id = premierId;
    for (int eleve : eleves) {
        q.bindValue(0, id++);
        q.bindValue(1, eleve);
        q.bindValue(2, kFaYear);
        q.bindValue(3, listeFraisId);
        q.bindValue(4, QStringLiteral("0"));
        q.bindValue(5, QStringLiteral("0"));
        FaRun(q);
    }
    db->Commit();
    return int(eleves.size());
}

void BM_FactureFraisAncienEcole(benchmark::State &state)
{
    FaEnv &env = FaGet();
    QList<int> presents;
    for (int i = 0; i < env.ecole->NbClasses(); ++i) {
        const TClasse *c = env.ecole->GetClasse(i);
        for (int j = 0; j < c->NbEleves(); ++j)
            if (!c->GetEleve(j)->FlgSortie && !presents.contains(c->GetEleve(j)->ELEVE_ID))
                presents << c->GetEleve(j)->ELEVE_ID;
    }
    TSaisieFraisAncien saisie;
    saisie.Libelle = QStringLiteral("Photocopies");
    saisie.Montant = Currency::FromInt(15);
    std::vector<double> ourTimes, plainTimes;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int plain = FaPlain(presents, 999999, 50000000);
        plainTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        {
            QSqlQuery d(DataModule1->DBItm->Connection());
            d.prepare(QStringLiteral("DELETE FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = 999999"));
            FaRun(d);
        }
        t.restart();
        TFraisAncien *frais = SaveLegacyFee(*env.ecole, nullptr, saisie);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ourTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        const int ours = FaCount(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = %1")
                                     .arg(frais->Id));
        DeleteLegacyFee(*env.ecole, frais);
        if (ours != plain || plain != presents.size()) {
            g_faFaux = true;
            state.SkipWithError("the two sides did not write the same rows");
            break;
        }
    }
    state.counters["plain_ms"] = BenchMedian(plainTimes);
    state.counters["ratio"] = BenchMedian(ourTimes) / std::max(BenchMedian(plainTimes), 1e-9);
    state.SetItemsProcessed(int64_t(state.iterations()) * presents.size());
}

// The bare reading: decoded, split, the balance as a number, the matricule
// looked up in a hash.
int FaPlainLookups(const FaEnv &env)
{
    const QStringList lignes = QString::fromLatin1(env.export1252).split(QLatin1Char('\n'));
    int trouves = 0;
    double total = 0;
    for (int i = 1; i < lignes.size(); ++i) {
        const QStringList champs = lignes[i].trimmed().split(QLatin1Char(';'));
        if (champs.size() < 24)
            continue;
        QString solde = champs[4];
        solde.remove(QChar(0x80));
        total += solde.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        if (env.matricules.contains(champs[21].trimmed()))
            ++trouves;
    }
    benchmark::DoNotOptimize(total);
    return trouves;
}

void BM_ImportApSchool(benchmark::State &state)
{
    FaEnv &env = FaGet();
    int ours = 0, plain = 0;
    RunPlainBesideOurs(
        state, env.nbLignes, [&] { plain = FaPlainLookups(env); },
        [&] {
            std::vector<TLigneApSchool> lignes = ReadApSchoolExport(env.export1252, false);
            TOptionsApSchool options;
            const TComptesApSchool n = MatchApSchoolPersons(*env.ecole, lignes, options);
            ours = n.Personnes - n.Inconnues;
        });
    if (ours != plain || plain != env.nbLignes) {
        g_faFaux = true;
        state.SkipWithError("the two sides did not find the same persons");
    }
}

BENCHMARK(BM_FactureFraisAncienEcole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportApSchool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_faEnv.reset(); });
    return g_faFaux ? 1 : rc;
}
