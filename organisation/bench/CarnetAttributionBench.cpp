// What the attribution book's check and lines cost on a book of n grids (13
// class subjects each: ten plain subjects with their main teacher, one given
// by two effective teachers, a second-language group and its sub-subject),
// the official course list holding 1,500 courses. No widgets: the functions
// the book window and the statistics wizard call.
//
// - BM_CarnetPlain/n: the same class-subject rows of the year read with one
//   plain prepared query: the floor of the work.
// - BM_CheckCarnet/n/1, BM_BuildCarnet/n/1: every grid's class subjects
//   loaded again (the year's cache released first), then every book row
//   checked or written as a line; /n/0 the same over the class subjects the
//   year already holds.
//
// Each side runs one untimed round, then fixed rounds; 120 and 1,200 grids
// run in the same process, so the growth over ten times the grids compares
// with the plain query's own. items_per_second is book rows per second: the
// same figure at both sizes is a linear cost. A round that does not give the
// expected number of lines or findings reports an error instead of a figure.
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.
//
// Where the time went (perf, 1,200 grids against 120): the walk searched the
// list of grid codes already asked for once per grid (quadratic), and looked
// each row's official course and function up by scanning the reference lists
// (a row cost grew with the published list); both are hashed now. The rest
// of the growth the first measurements showed came from the first timed
// round (fixed rounds, no warm-up): the larger size paid its cold reading
// inside its few rounds. What still grows a little faster than the rows at
// 1,200 grids is memory, not search: freeing the year's rows the one-pass
// load keeps as seen rows for the lists' saves (3x the cost per row of 120
// grids, out of cache) and reading the rows into the lists; the walk's lists
// are never saved, so a load that keeps no seen rows would spare it (the
// school-year layer's ChargeGrilles).
//
// Medians of 5-7 repetitions, machine loaded (load 3.6-4.6 of 8 cores),
// growth from 120 to 1,200 grids against the plain query's:
//   SQLite, plain 11.5-12.1x: check /1 11.4-15.7x (0.99-1.30), /0 10.3-10.7x
//   (0.89-0.93); lines /1 11.4-14.2x (0.99-1.18), /0 11.8-14.0x (1.02-1.22).
//   PostgreSQL, plain 11.6x: check /1 13.1x (1.12), /0 10.2x (0.88); lines
//   /1 10.3x (0.89), /0 11.9x (1.02).
//   At 1,200 grids the walk over held lists costs 0.26-0.33x the plain query,
//   loading again 1.5-1.9x. Over held lists, SQLite, before the hashing:
//   4.0 ms at 120 grids and 42.9 ms at 1,200; now 2.2-2.4 ms and 24-32 ms.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/CarnetAttribution.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/OrganisationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace {

constexpr int kAnneeCarnet = 2024;
constexpr int kMatieresParGrille = 13;
constexpr int kCoursOfficiels = 1500;
constexpr int kPetit = 120;
constexpr int kGrand = 1200;

struct CarnetBenchEnv
{
    explicit CarnetBenchEnv(int nbGrilles)
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
        module = std::make_unique<TestDataModule>();
        DataModule1->EnableCarnetAttribution();
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            TQueryInternal q;
            auto exec = [&](const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> v) {
                q.SQL().Clear();
                q.SQL().Add(sql);
                for (const auto &[nom, valeur] : v) {
                    if (valeur.isNull())
                        q.ParamByName(QLatin1String(nom)).Clear();
                    else if (valeur.typeId() == QMetaType::Double)
                        q.ParamByName(QLatin1String(nom)).SetAsFloat(valeur.toDouble());
                    else if (valeur.typeId() == QMetaType::Int)
                        q.ParamByName(QLatin1String(nom)).SetAsInteger(valeur.toInt());
                    else
                        q.ParamByName(QLatin1String(nom)).SetAsString(valeur.toString());
                }
                q.ExecSQL();
            };
            // The network's list holds about as many courses as the published
            // one; the book's twelve come last, as a school's often do.
            for (int c = 1; c <= kCoursOfficiels; ++c) {
                const int code = c > kCoursOfficiels - 12 ? 1000 + c - (kCoursOfficiels - 12) : 5000 + c;
                exec(QStringLiteral(
                         "INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) "
                         "VALUES (:i, :c, :l)"),
                     {{"i", c},
                      {"c", QString::number(code)},
                      {"l", QStringLiteral("Cours officiel %1").arg(code)}});
            }
            for (int f = 1; f <= 3; ++f)
                exec(QStringLiteral(
                         "INSERT INTO LISTE_FONCTIONS (FONCTION_ID, LIBELLE_OFFICIEL, CODE_FONCTION, "
                         "TYPE_ENSEIGNEMENT) VALUES (:i, :l, :c, 11)"),
                     {{"i", f},
                      {"l", QStringLiteral("Fonction %1").arg(f)},
                      {"c", QStringLiteral("F%1").arg(f)}});
            // Subjects 1..11 plain with official codes 1001..1011; 12 the
            // second-language group; 13 a language whose second-language code is 1012.
            for (int m = 1; m <= 13; ++m)
                exec(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, "
                                    "TYPE_SOUSMATIERE, FLG_FONDAMENTAL, CODE_OFFICIEL, CODE_OFFICIEL_LM2) "
                                    "VALUES (:i, :l, :t, :s, 0, :c, :c2)"),
                     {{"i", m},
                      {"l", QStringLiteral("Matière %1").arg(m)},
                      {"t", m >= 12 ? QStringLiteral("2") : QStringLiteral("0")},
                      {"s", m == 12 ? QStringLiteral("2") : QStringLiteral("0")},
                      {"c", m <= 11 ? 1000 + m : 0},
                      {"c2", m == 13 ? 1012 : 0}});
            for (int p = 1; p <= 40; ++p)
                exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, MATRICULE) "
                                    "VALUES (:i, :n, :p, :m)"),
                     {{"i", p},
                      {"n", QStringLiteral("NOM%1").arg(p)},
                      {"p", QStringLiteral("Prénom %1").arg(p)},
                      {"m", QStringLiteral("%1").arg(100000 + p)}});
            int id = 0;
            for (int g = 0; g < nbGrilles; ++g) {
                const QString classe = QStringLiteral("%1 TQ %2").arg(3 + g % 4).arg(QChar('A' + g / 4 % 26));
                const QString grille = QStringLiteral("G%1").arg(g);
                grilles << TCarnetGrille{classe, grille, QStringLiteral("%1").arg(1100 + g % 7)};
                int groupe = 0;
                for (int m = 1; m <= kMatieresParGrille; ++m) {
                    ++id;
                    const bool effectifs = m == 11;
                    const bool sousMatiere = m == 13;
                    if (m == 12)
                        groupe = id;
                    const int prof = 1 + (g + m) % 40;
                    exec(QStringLiteral(
                             "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, "
                             "TYPE_MATIERE, "
                             "SEUIL, ROOT_MATIERECLASSE, TYPE_DIVISION, POS, FLG_FORMATION_COMMUNE, "
                             "CODEETUDE, "
                             "CODEGRILLE, ANNEESCOLAIRE, FONCTION_ID, TYPE_STATUT_PROF, NB_HEURE_PROF, "
                             "FLG_GROUPE_PROF, PROFID1, FONCTION_ID1, TYPE_STATUT_PROF1, HEURE_PROF1, "
                             "PROFID2, "
                             "FONCTION_ID2, TYPE_STATUT_PROF2, HEURE_PROF2) VALUES (:i, :m, :p, '0', 10, :r, "
                             "0, "
                             ":pos, 0, :cl, :gr, :a, :f, :s, :h, :grp, :p1, 1, 1, 2, :p2, 2, 3, 1.5)"),
                         {{"i", id},
                          {"m", m},
                          {"p", effectifs || m == 12 ? QVariant() : QVariant(prof)},
                          {"r", sousMatiere ? QVariant(groupe) : QVariant()},
                          {"pos", m},
                          {"cl", classe},
                          {"gr", grille},
                          {"a", kAnneeCarnet},
                          {"f", 1 + m % 3},
                          {"s", 1 + m % 3},
                          {"h", 2.0},
                          {"grp", effectifs ? 1 : 0},
                          {"p1", effectifs ? QVariant(prof) : QVariant()},
                          {"p2", effectifs ? QVariant(1 + (prof + 1) % 40) : QVariant()}});
                }
                // Ten main teachers, two effective ones, one sub-subject.
                lignesAttendues += 13;
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCarnet, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (const TCarnetGrille &g : grilles)
            ecole->Grilles->GetOrCreateGrille(g.ClasseCode, g.GrilleCode);
        cadre = std::make_unique<TCadreWBE>();
        lignes = int(grilles.size()) * kMatieresParGrille;
    }

    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TCadreWBE> cadre;
    QList<TCarnetGrille> grilles;
    int lignes = 0;
    int lignesAttendues = 0;
};

TBenchEnvCache<CarnetBenchEnv, TdmComposant> g_carnet;

// The year's class-subject rows, read as the plain driver reads them; their
// number.
int LecturePlain()
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(QStringLiteral("SELECT * FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? "
                                  "ORDER BY CODEETUDE, CODEGRILLE, POS")))
        throw Exception(q.lastError().text());
    q.setForwardOnly(true);
    q.addBindValue(kAnneeCarnet);
    if (!q.exec())
        throw Exception(q.lastError().text());
    QList<QVariantList> lignes;
    const int colonnes = q.record().count();
    while (q.next()) {
        QVariantList l;
        l.reserve(colonnes);
        for (int c = 0; c < colonnes; ++c)
            l << q.value(c);
        lignes << l;
    }
    benchmark::DoNotOptimize(lignes.data());
    return int(lignes.size());
}

void BM_CarnetPlain(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    // One untimed round on each side: the fixed rounds time the work, not
    // the first reading's cold pages.
    bool juste = LecturePlain() == env.lignes;
    for (auto _ : state)
        juste = LecturePlain() == env.lignes && juste;
    state.SetItemsProcessed(state.iterations() * env.lignes);
    if (!juste)
        state.SkipWithError("the plain query did not read every row");
}

// The grids' class subjects held by the year, as once the book window
// showed each grid.
void CarnetGrillesMontrees(CarnetBenchEnv &env)
{
    for (const TCarnetGrille &g : env.grilles)
        if (TGrille *grille = env.ecole->Grilles->GetGrille(g.ClasseCode, g.GrilleCode))
            grille->GetMatieresClasse();
}

// Every book row of the fixture is complete: no finding.
bool RondeCheck(CarnetBenchEnv &env, bool relit)
{
    if (relit)
        env.ecole->Grilles->ReleaseMatieresClasse();
    QList<TCarnetConstat> constats;
    return CheckCarnet(*env.ecole, *env.cadre, env.grilles, QStringLiteral("9999"), constats) == 0;
}

bool RondeLignes(CarnetBenchEnv &env, bool relit)
{
    if (relit)
        env.ecole->Grilles->ReleaseMatieresClasse();
    QStringList lignes;
    return BuildCarnet(*env.ecole, *env.cadre, env.grilles, QStringLiteral("9999"), lignes) ==
           env.lignesAttendues;
}

// state.range(1): 1 to load the grids' class subjects again at every round
// (the statistics wizard's case), 0 to walk those the year already holds
// (the book window's, once its grids were shown).
void BM_CheckCarnet(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    const bool relit = state.range(1) != 0;
    if (!relit)
        CarnetGrillesMontrees(env);
    bool juste = RondeCheck(env, relit);
    for (auto _ : state)
        juste = RondeCheck(env, relit) && juste;
    state.SetItemsProcessed(state.iterations() * env.lignes);
    if (!juste)
        state.SkipWithError("the check found something in a complete book");
}

void BM_BuildCarnet(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    const bool relit = state.range(1) != 0;
    if (!relit)
        CarnetGrillesMontrees(env);
    bool juste = RondeLignes(env, relit);
    for (auto _ : state)
        juste = RondeLignes(env, relit) && juste;
    state.SetItemsProcessed(state.iterations() * env.lignes);
    if (!juste)
        state.SkipWithError("the book did not give one line per book row");
}

// Both sizes in one process, the larger first: its fixture does not inherit
// a heap the smaller one left.
BENCHMARK(BM_CarnetPlain)->Arg(kGrand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckCarnet)->Args({kGrand, 1})->Args({kGrand, 0})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildCarnet)->Args({kGrand, 1})->Args({kGrand, 0})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CarnetPlain)->Arg(kPetit)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CheckCarnet)->Args({kPetit, 1})->Args({kPetit, 0})->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BuildCarnet)->Args({kPetit, 1})->Args({kPetit, 0})->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_carnet.Reset(); });
}
