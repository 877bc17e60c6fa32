// What finding pupils by national number costs: the index of a school of
// 1,000, 3,000 or 9,000 pupils built, then 1,000 numbers searched, beside
// the plain driver doing the same lookups.
//
// BM_Niss/n/hits, in each round:
// - plain: the SELECT of the index (pupils with a study row, grouped by
//   number) through a prepared QSqlQuery, its numbers cleaned into a hash;
//   each typed number cleaned and looked up there, and for a hit the rows
//   ours reads for the found pupil (identity, address, study rows) through
//   one prepared QSqlQuery, every value as text;
// - ours: TEcole::ChargeListeNiss then ChercheEleveParNiss of the same 1,000
//   numbers, `hits` of them naming a pupil (each loaded, as the wizard does),
//   the others no one.
//
// The counter "ratio" is the median of ours over the median of plain; it
// should stay at most 2. Both sides send the same statements, one per hit;
// the misses stay near 1.0. The hits were 1.85-2.07 on SQLite while the
// dataset layer made every open's fields again (the found pupil's 38
// columns, names upper-cased and hashed: about two fifths of ours' time in
// perf); a kept statement's fields are now made from what its first open
// worked out, and the hits read 1.50-1.61 (medians of 5, a loaded machine).
// What is left is the layer's fixed cost of each open (parameters bound by
// name, on SQLite the schema version read before the kept statement runs,
// every value kept as a variant). A round whose searches do not find exactly the
// pupils of the numbers searched, on either side, reports an error instead
// of a figure. The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeNiss = 2024;
constexpr int kRecherches = 1000;

// A national number of eleven digits made from the pupil's identifier.
QString NissBench(int eleveId)
{
    return QStringLiteral("%1").arg(eleveId, 11, 10, QLatin1Char('0'));
}

// The same number as people type it: "yy.mm.dd-nnn.cc".
QString NissBenchTape(const QString &niss)
{
    return niss.mid(0, 2) + QLatin1Char('.') + niss.mid(2, 2) + QLatin1Char('.') + niss.mid(4, 2) +
           QLatin1Char('-') + niss.mid(6, 3) + QLatin1Char('.') + niss.mid(9, 2);
}

struct NissBenchEnv
{
    explicit NissBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        // At most 390 sub-classes.
        school = BuildSchoolFixture({eleves, std::min(390, eleves / 26), kAnneeNiss});
        GlobalParams.ANNEE = kAnneeNiss;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery maj(db->Connection());
            if (!maj.prepare(QStringLiteral("UPDATE ELEVES SET NISS = ? WHERE ELEVE_ID = ?")))
                throw Exception(maj.lastError().text());
            for (int id : school.studentIds) {
                maj.addBindValue(NissBench(id));
                maj.addBindValue(id);
                if (!maj.exec())
                    throw Exception(maj.lastError().text());
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeNiss, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~NissBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<NissBenchEnv, TdmComposant> g_niss;

NissBenchEnv &NissEnv(int eleves)
{
    return g_niss.Get(eleves);
}

const QString kSelectNiss = QStringLiteral("SELECT ELEVES.NISS, MAX(ELEVES.ELEVE_ID) FROM ELEVES, ETUDES "
                                           "WHERE ELEVES.NISS IS NOT NULL AND ELEVES.NISS <> ? "
                                           "AND ELEVES.ELEVE_ID = ETUDES.ELEVE_ID GROUP BY ELEVES.NISS");

// The found pupil: identity and address, with his study rows (a few) and
// their grids' labels and classes' levels, of which ours keeps the latest.
const QString kFicheBrute = QStringLiteral(
    "SELECT ADRESSE.ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, SEXE_TYPE, CODE_NATIONALITE, LIEU_NAISSANCE, "
    "CODE_PAYS_NAIS, ADRESSE, NUMERO, CODE_POSTAL2, NUM_BOITE, LOCALITE, NOM_RESP, PRENOM_RESP, "
    "RESPONSABLE1_CIVILITE, QUALITE_RESP, TEL_DOMICILE, TEL_BUREAU, TEL_SMS, RESPONSABLE2_NOM, "
    "RESPONSABLE2_PRENOM, RESPONSABLE2_QUALITE, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
    "RESPONSABLE2_ADRESSE, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, "
    "E.ETUDE_ID, E.ANNEE_SCOLAIRE, E.CLASSE_CODE, E.GRILLE_CODE, G.LIBELLE_OFFICIEL, C.NIVEAU, "
    "C.TYPE_ENSEIGNEMENT, E.DATE_SORTIE, G.GRILLE_CODE, C.CLASSE_CODE "
    "FROM ELEVES LEFT JOIN ADRESSE ON ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID "
    "LEFT JOIN ETUDES E ON E.ELEVE_ID = ELEVES.ELEVE_ID "
    "LEFT JOIN GRILLE G ON G.CLASSE_CODE = E.CLASSE_CODE AND G.GRILLE_CODE = E.GRILLE_CODE "
    "LEFT JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
    "WHERE ELEVES.ELEVE_ID = ? ORDER BY E.ETUDE_ID");

QString NissBenchPropre(QString niss)
{
    niss.remove(QLatin1Char(' '));
    niss.remove(QLatin1Char('-'));
    niss.remove(QLatin1Char('.'));
    return niss;
}

void Prepare(QSqlQuery &q, const QString &sql)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
}

void Execute(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The plain driver's index and searches: the identifier found for each
// number (0 for none), the number of distinct numbers in *taille.
QList<int> RecherchesBrutes(QSqlDatabase &conn, const QStringList &recherches, int *taille)
{
    QSqlQuery index(conn);
    Prepare(index, kSelectNiss);
    index.addBindValue(QStringLiteral(""));
    Execute(index);
    QHash<QString, int> ids;
    while (index.next()) {
        int &id = ids[NissBenchPropre(index.value(0).toString()).toUpper()];
        id = std::max(id, index.value(1).toInt());
    }
    *taille = int(ids.size());
    index.finish();

    QSqlQuery fiche(conn);
    Prepare(fiche, kFicheBrute);
    QList<int> trouves;
    trouves.reserve(recherches.size());
    for (const QString &tape : recherches) {
        const QString propre = NissBenchPropre(tape);
        if (propre.size() > 11)
            throw Exception(QStringLiteral("length"));
        const auto it = ids.constFind(propre.toUpper());
        if (it == ids.constEnd()) {
            trouves << 0;
            continue;
        }
        fiche.bindValue(0, *it);
        Execute(fiche);
        int id = 0;
        const int colonnes = fiche.record().count();
        for (bool premiere = true; fiche.next(); premiere = false) {
            for (int c = 0; c < colonnes; ++c)
                benchmark::DoNotOptimize(fiche.value(c).toString());
            if (premiere)
                id = fiche.value(0).toInt();
        }
        trouves << id;
    }
    return trouves;
}

QList<int> RecherchesQuio(TEcole &ecole, const QStringList &recherches, int *taille)
{
    QStringList niss, idsIndex;
    ecole.ChargeListeNiss(niss, idsIndex);
    *taille = int(niss.size());
    QList<int> trouves;
    trouves.reserve(recherches.size());
    for (const QString &tape : recherches) {
        TEleveTrouve eleve;
        ecole.ChercheEleveParNiss(tape, niss, idsIndex, eleve);
        benchmark::DoNotOptimize(eleve.CLASSE_CODE);
        trouves << eleve.ELEVE_ID;
    }
    return trouves;
}

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_Niss(benchmark::State &state)
{
    NissBenchEnv &env = NissEnv(int(state.range(0)));
    const int trouves = int(state.range(1));
    const QList<int> &ids = env.school.studentIds;
    // Spread over the school; the numbers not found are above every pupil's.
    QStringList recherches;
    QList<int> attendus;
    for (int i = 0; i < kRecherches; ++i) {
        const bool trouve = i < trouves;
        const int id = trouve ? ids[(i * 7919) % ids.size()] : 90000000 + i;
        recherches << NissBenchTape(NissBench(id));
        attendus << (trouve ? id : 0);
    }
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    std::vector<double> nous, brut;
    bool juste = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int tailleBrute = 0;
        const QList<int> brutes = RecherchesBrutes(conn, recherches, &tailleBrute);
        brut.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        int tailleQuio = 0;
        const QList<int> quio = RecherchesQuio(*env.ecole, recherches, &tailleQuio);
        nous.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(nous.back());
        juste = juste && brutes == attendus && quio == attendus && tailleBrute == ids.size() &&
                tailleQuio == ids.size();
    }
    state.SetItemsProcessed(state.iterations() * kRecherches);
    state.counters["ratio"] = Mediane(nous) / Mediane(brut);
    state.counters["plain_ms"] = Mediane(brut) * 1e3;
    if (!juste)
        state.SkipWithError("a search did not find exactly the pupil of the number searched");
}

// Each size's two rounds one after the other, so that each school is built once.
BENCHMARK(BM_Niss)
    ->Args({1000, 0})
    ->Args({1000, 1000})
    ->Args({3000, 0})
    ->Args({3000, 1000})
    ->Args({9000, 0})
    ->Args({9000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_niss.Reset(); });
}
