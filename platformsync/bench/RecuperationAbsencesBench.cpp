// What re-creating the platform's absences from its text export costs.
//
// BM_RecuperationAbsences/rows: each round runs the plain side, then ours,
// on an empty ABSENCES (emptied before each side, untimed).
// - plain: the same rows, already in memory, inserted with one prepared
//   statement of the driver in one transaction (one justification row
//   before each justified absence, the counter moved once);
// - ours (the "Time" column): the file read and checked (LignesFichier,
//   LitAbsences) then RecreeAbsences: one transaction, blocks of rows under
//   a savepoint, the justification models checked first.
// One row in ten is justified. Counters "ratio" (ours / plain, medians of
// the rounds) and "plain_ms". Ours should stay within three times the plain
// side. The check wants every row in ABSENCES. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/RecuperationLumeval.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRabAnnee = 2024;
constexpr int kRabModele = 9039;

void RabExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

void RabSql(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql))
        throw Exception(q.lastError().text());
}

int RabCompte(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql) || !q.next())
        throw Exception(q.lastError().text());
    return q.value(0).toInt();
}

struct RabEnv
{
    explicit RabEnv(int lignes)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({50, 2, kRabAnnee});
        RabSql(QStringLiteral("INSERT INTO TYPE_JUSTIF (TYPE_JUSTIF_ID, CODE_JUSTIF, TYPE_JUSTIF, VALIDE, LIBELLE) "
                              "VALUES (9039, 'M', 0, 1, 'Certificat')"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRabAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        // Pupils x school days x periods, one row in ten justified.
        QStringList texte;
        const QDate debut(2024, 9, 2);
        for (int i = 0; i < lignes; ++i) {
            const int eleve = school.studentIds[i % school.studentIds.size()];
            const int rang = i / int(school.studentIds.size());
            const QDate jour = debut.addDays(rang / 8);
            const int heure = 1 + rang % 8;
            const int type = 1 + i % 3;
            texte << QStringLiteral("%1;%2;%3;%4;%5").arg(eleve).arg(jour.toString(Qt::ISODate)).arg(heure)
                         .arg(i % 10 == 0 ? 1 : 0).arg(type);
            Ligne l{eleve, jour, heure, type == 3 ? 1 : type == 2 ? 2 : 0, i % 10 == 0};
            enMemoire.push_back(l);
        }
        chemin = dossier.filePath(QStringLiteral("absences.txt"));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(texte.join(QLatin1Char('\n')).toUtf8());
    }
    ~RabEnv() { ecole.reset(); }

    struct Ligne
    {
        int eleve;
        QDate jour;
        int heure, type;
        bool justifie;
    };
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::vector<Ligne> enMemoire;
    QTemporaryDir dossier;
    QString chemin;
};

struct RabPartage
{
};

TBenchEnvCache<RabEnv, RabPartage> g_rab;
bool g_rabFaux = false;

void RabVide()
{
    RabSql(QStringLiteral("DELETE FROM ABSENCES"));
    RabSql(QStringLiteral("DELETE FROM JUSTIFICATIFS"));
}

void RabPlain(RabEnv &env)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery j(db->Connection());
    j.prepare(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, VALIDE) "
                             "VALUES (?, ?, 0, 'LMV', 1)"));
    QSqlQuery q(db->Connection());
    q.prepare(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, JUSTIF_ID, TYPE_ABSENCE, HEURE_RETARD, "
                             "PROF_ID, DATE_MODIF, CODE_USER, FLG_LMV) VALUES (?, ?, ?, ?, ?, NULL, NULL, ?, 'LMV', NULL)"));
    const QString maintenant = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    int id = 1000000;
    for (const RabEnv::Ligne &l : env.enMemoire) {
        QVariant justif{QMetaType(QMetaType::Int)};
        if (l.justifie) {
            j.bindValue(0, ++id);
            j.bindValue(1, kRabModele);
            RabExec(j);
            justif = id;
        }
        q.bindValue(0, l.eleve);
        q.bindValue(1, QString(l.jour.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")));
        q.bindValue(2, l.heure);
        q.bindValue(3, justif);
        q.bindValue(4, l.type);
        q.bindValue(5, maintenant);
        RabExec(q);
    }
    QSqlQuery c(db->Connection());
    c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'JUSTIFICATIFS'"));
    c.bindValue(0, id);
    RabExec(c);
    db->Commit();
}

void BM_RecuperationAbsences(benchmark::State &state)
{
    RabEnv &env = g_rab.Get(int(state.range(0)));
    std::vector<double> ours, plain;
    int ecrites = 0;
    for (auto _ : state) {
        RabVide();
        QElapsedTimer t;
        t.start();
        RabPlain(env);
        plain.push_back(t.nsecsElapsed() / 1e9);
        RabVide();
        t.restart();
        int effacees = 0;
        const auto absences = recuperation::LitAbsences(recuperation::LignesFichier(env.chemin), effacees);
        ecrites = recuperation::RecreeAbsences(*DataModule1->DBItm, *env.ecole, absences, kRabModele, kRabModele,
                                               kRabModele)
                      .Ecrites;
        ours.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ours.back());
    }
    if (ecrites != state.range(0) || RabCompte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES")) != state.range(0)) {
        g_rabFaux = true;
        state.SkipWithError("the absences were not all re-created");
        return;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
}

BENCHMARK(BM_RecuperationAbsences)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecuperationAbsences)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_rab.Reset(); });
    return g_rabFaux ? 1 : rc;
}
