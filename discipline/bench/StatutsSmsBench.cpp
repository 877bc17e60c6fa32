// A route-4 delivery file of 10,000 reports applied to the document logs of
// the large school (3,000 pupils, 20,000 log rows of which 10,000 SMS).
// Each round runs the plain side, then ours, on the same file and rows:
//
// - ours: AppliqueAccusesSms (the streaming reader, one transaction, the
//   bound update per report, the synchronisation time);
// - plain: QXmlStreamReader over the same bytes and one prepared QSqlQuery
//   of the driver per report in one transaction, then the same PARAM update.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 2 times the plain side. A wrong row count
// reports an error and fails the run. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/StatutsSms.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeAccuses = 2024;
constexpr int kAccuses = 10000;

struct AccusesBenchEnv
{
    explicit AccusesBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeAccuses});
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery doc(db->Connection());
        doc.prepare(
            QStringLiteral("INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, ANNEE_SCOLAIRE, "
                           "NOM_DOCUMENT, TYPE_COMMUNIC, SMS_OVH_ID, SMS_STATUS) VALUES (?, ?, ?, 'SMS', "
                           "?, ?, 0)"));
        // Every other row a letter: the SMS rows are half of the log.
        for (int i = 1; i <= 2 * kAccuses; ++i) {
            doc.bindValue(0, i);
            doc.bindValue(1, school.studentIds[i % school.studentIds.size()]);
            doc.bindValue(2, kAnneeAccuses);
            doc.bindValue(3, i % 2 == 0 ? 2 : 1);
            doc.bindValue(4, i % 2 == 0 ? QStringLiteral("ovh-%1").arg(i / 2) : QString());
            if (!doc.exec())
                throw Exception(doc.lastError().text());
        }
        db->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'SMS_SYNCH'"));
        db->Execute(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('SMS_SYNCH', '')"));
        db->Commit();
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
        fichier = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<liste record_count=\"" +
                  QByteArray::number(kAccuses) + "\">\n";
        for (int i = 1; i <= kAccuses; ++i)
            fichier += "<sms StatusCode=\"" + QByteArray::number(1 + i % 5) + "\" SmsID=\"ovh-" +
                       QByteArray::number(i) + "\"/>\n";
        fichier += "</liste>\n";
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QByteArray fichier;
};

TBenchEnvCache<AccusesBenchEnv, TdmComposant> g_accuses;
bool g_accusesFaux = false;

double AccusesMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int PlainAccuses(const QByteArray &fichier)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery maj(db->Connection());
    maj.prepare(QStringLiteral(
        "UPDATE DOCUMENT_ELEVE SET SMS_STATUS = ? WHERE SMS_OVH_ID = ? AND TYPE_COMMUNIC = 2"));
    QXmlStreamReader lecteur(fichier);
    int lignes = 0;
    bool racine = false;
    while (!lecteur.atEnd()) {
        if (lecteur.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!racine) {
            racine = true;
            continue;
        }
        const QXmlStreamAttributes a = lecteur.attributes();
        maj.bindValue(0, a.value(QLatin1String("StatusCode")).toInt());
        maj.bindValue(1, a.value(QLatin1String("SmsID")).toString());
        if (!maj.exec())
            throw Exception(maj.lastError().text());
        lignes += maj.numRowsAffected();
    }
    QSqlQuery param(db->Connection());
    param.prepare(QStringLiteral("UPDATE PARAM SET VALEUR = ? WHERE CODE_PARAM = ?"));
    param.bindValue(0, QStringLiteral("20241105140709"));
    param.bindValue(1, QStringLiteral("SMS_SYNCH"));
    param.exec();
    db->Commit();
    return lignes;
}

void BM_StatutsSms(benchmark::State &state)
{
    AccusesBenchEnv &env = g_accuses.Get(int(state.range(0)));
    std::vector<double> plain, ours;
    int lignesPlain = 0, lignesOurs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lignesPlain = PlainAccuses(env.fichier);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        QBuffer tampon(&env.fichier);
        tampon.open(QIODevice::ReadOnly);
        const TBilanAccusesSms bilan =
            AppliqueAccusesSms(tampon, TSourceAccusesSms::Route4, QStringLiteral("SMS_SYNCH"),
                               TDateTime::EncodeDateTime(2024, 11, 5, 14, 7, 9));
        lignesOurs = bilan.Ok ? bilan.Changees : -1;
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
    }
    if (lignesOurs != lignesPlain || lignesOurs != kAccuses) {
        g_accusesFaux = true;
        state.SkipWithError("the reports did not reach the year's SMS rows");
        return;
    }
    state.SetItemsProcessed(state.iterations() * lignesOurs);
    state.counters["ratio"] = AccusesMediane(ours) / AccusesMediane(plain);
    state.counters["plain_ms"] = AccusesMediane(plain) * 1e3;
}

BENCHMARK(BM_StatutsSms)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatutsSms)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_accuses.Reset(); });
    return g_accusesFaux ? 1 : rc;
}
