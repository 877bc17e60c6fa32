// What recording a tablet presence file costs: 3,000 lines, eight periods of
// one weekday for 375 present pupils, absences and late arrivals in turn, on
// the demo school of 400 pupils. The school year is loaded once, as the
// window holds it; each round takes the next weekday, so that every round
// records new marks.
//
// - plain: the file's bytes written, read back and split, each pupil looked
//   up in a hash made before the rounds, and one prepared INSERT into
//   ABSENCES a line, in one transaction (into days ours never uses);
// - ours (the "Time" column): the file written into the waiting folder,
//   ListeFichiersTablettes and ValideTablettes (one transaction, the
//   registers read and written through TAbsences, the file archived).
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within three times the plain side. After the rounds both
// sides' rows are counted (3,000 a round each); a wrong count reports an
// error instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/SynchroTablettes.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kIntegBenchAnnee = 2024;
constexpr int kIntegBenchEleves = 375;
constexpr int kIntegBenchPeriodes = 8;

struct IntegBenchEnv
{
    explicit IntegBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kIntegBenchAnnee});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QString::number(kIntegBenchPeriodes));
        GlobalParams.TOTPERIODE = kIntegBenchPeriodes;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kIntegBenchAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->CodeUtilisateur = QStringLiteral("SECR");
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || e->GetMatricule().isEmpty() || ids.contains(e->GetMatricule()))
                continue;
            ids.insert(e->GetMatricule(), id);
            matricules << e->GetMatricule();
            if (matricules.size() == kIntegBenchEleves)
                break;
        }
        TDatabase *db = DataModule1->DBItm;
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
    }
    ~IntegBenchEnv() { ecole.reset(); }

    // The file of a day: code 50 then 20, period after period.
    QByteArray Fichier(QDate jour) const
    {
        QByteArray octets;
        const QByteArray date = jour.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        for (const QString &m : matricules)
            for (int p = 1; p <= kIntegBenchPeriodes; ++p)
                octets += (p % 2 ? "50;" : "20;") + date + ';' + m.toLatin1() + ';' + QByteArray::number(p) +
                          ";\r\n";
        return octets;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QStringList matricules;
    QHash<QString, int> ids;
};

TBenchEnvCache<IntegBenchEnv, TdmComposant> g_integration;
bool g_integrationFaux = false;

QDate IntegBenchJourSuivant(QDate d)
{
    do
        d = d.addDays(1);
    while (d.dayOfWeek() > 5);
    return d;
}

int IntegBenchCompte(QDate du, QDate au)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE DATE_ABS >= ? AND DATE_ABS < ?"));
    q.bindValue(0, du.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    q.bindValue(1, au.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    if (!q.exec() || !q.next())
        throw Exception(q.lastError().text());
    return q.value(0).toInt();
}

void BM_IntegrationPresencesTablettes(benchmark::State &state)
{
    IntegBenchEnv &env = g_integration.Get(int(state.range(0)));
    QTemporaryDir dossier, simple;
    const QString traitement = QDir(dossier.path()).filePath(kTablettesTraitement);
    QDir().mkpath(traitement);
    const QDate premierOurs(2024, 10, 1), premierPlain(2025, 2, 3);
    QDate jourOurs = premierOurs.addDays(-1), jourPlain = premierPlain.addDays(-1);
    QDate dernierOurs = premierOurs, dernierPlain = premierPlain;
    int rounds = 0;
    TDatabase *db = DataModule1->DBItm;
    RunPlainBesideOurs(
        state, env.matricules.size() * kIntegBenchPeriodes,
        [&] {
            jourPlain = dernierPlain = IntegBenchJourSuivant(jourPlain);
            const QString chemin = simple.filePath(QStringLiteral("Presences.txt"));
            QFile ecrit(chemin);
            ecrit.open(QIODevice::WriteOnly);
            ecrit.write(env.Fichier(jourPlain));
            ecrit.close();
            QFile lu(chemin);
            lu.open(QIODevice::ReadOnly);
            const QList<QByteArray> lignes = lu.readAll().split('\n');
            db->StartTransaction();
            QSqlQuery ins(db->Connection());
            ins.prepare(
                QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, "
                               "PROF_ID, CODE_USER, HEURE_RETARD, FLG_LMV, DATE_MODIF) "
                               "VALUES (?, ?, ?, ?, NULL, 0, 'SECR', NULL, 0, NULL)"));
            for (const QByteArray &ligne : lignes) {
                const QList<QByteArray> c = ligne.trimmed().split(';');
                if (c.size() < 4)
                    continue;
                const QDate d = QDate::fromString(QString::fromLatin1(c[1]), QStringLiteral("yyyyMMdd"));
                ins.bindValue(0, env.ids.value(QString::fromLatin1(c[2])));
                ins.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                ins.bindValue(2, c[3].toInt());
                ins.bindValue(3, c[0] == "50" ? 1 : 2);
                if (!ins.exec()) {
                    db->Rollback();
                    throw Exception(ins.lastError().text());
                }
            }
            db->Commit();
        },
        [&] {
            jourOurs = dernierOurs = IntegBenchJourSuivant(jourOurs);
            QFile f(QDir(traitement).filePath(QStringLiteral("Presences_%1.txt").arg(rounds++)));
            f.open(QIODevice::WriteOnly);
            f.write(env.Fichier(jourOurs));
            f.close();
            TListeTablettes liste = ListeFichiersTablettes(env.ecole.get(), dossier.path());
            ValideTablettes(env.ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
        });
    const int attendu = rounds * int(env.matricules.size()) * kIntegBenchPeriodes;
    if (env.matricules.size() != kIntegBenchEleves || IntegBenchCompte(premierOurs, dernierOurs) != attendu ||
        IntegBenchCompte(premierPlain, dernierPlain) != attendu ||
        !QDir(traitement).entryList(QDir::Files).isEmpty()) {
        g_integrationFaux = true;
        state.SkipWithError("a side did not record every line, or a file was not archived");
    }
    // The next run starts from empty registers.
    db->Execute(QStringLiteral("DELETE FROM ABSENCES"));
    for (int id : env.ids)
        if (TEleve *e = env.ecole->GetEleveById(id))
            e->ReleaseAbsences();
}

BENCHMARK(BM_IntegrationPresencesTablettes)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_integration.Reset(); });
    return g_integrationFaux ? 1 : rc;
}
