// What the attribution book's check and lines cost on a book of n grids (13
// class subjects each: ten plain subjects with their main teacher, one given
// by two effective teachers, a second-language group and its sub-subject).
// No widgets: the functions the book window and the statistics wizard call.
//
// - BM_CarnetPlain/n: the same class-subject rows of the year read with one
//   plain prepared query: the floor of the work.
// - BM_CheckCarnet/n/1, BM_BuildCarnet/n/1: every grid's class subjects
//   loaded again (the year's cache released first), then every book row
//   checked or written as a line; /n/0 the same over the class subjects the
//   year already holds.
//
// Both should cost at most three times the plain query: compare the "Time"
// columns of the same size. A round that does not give the expected number
// of lines or findings reports an error instead of a figure. SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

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
            for (int c = 1; c <= 12; ++c)
                exec(QStringLiteral(
                         "INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) "
                         "VALUES (:i, :c, :l)"),
                     {{"i", c},
                      {"c", QString::number(1000 + c)},
                      {"l", QStringLiteral("Cours officiel %1").arg(c)}});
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

void BM_CarnetPlain(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    bool juste = true;
    for (auto _ : state) {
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
        juste = juste && int(lignes.size()) == env.lignes;
    }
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

// state.range(1): 1 to load the grids' class subjects again at every round
// (the statistics wizard's case), 0 to walk those the year already holds
// (the book window's, once its grids were shown).
void BM_CheckCarnet(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    if (!state.range(1))
        CarnetGrillesMontrees(env);
    bool juste = true;
    for (auto _ : state) {
        if (state.range(1))
            env.ecole->Grilles->ReleaseMatieresClasse();
        QList<TCarnetConstat> constats;
        const int n = CheckCarnet(*env.ecole, *env.cadre, env.grilles, QStringLiteral("9999"), constats);
        // Every book row of the fixture is complete: no finding.
        juste = juste && n == 0;
    }
    state.SetItemsProcessed(state.iterations() * env.lignes);
    if (!juste)
        state.SkipWithError("the check found something in a complete book");
}

void BM_BuildCarnet(benchmark::State &state)
{
    CarnetBenchEnv &env = g_carnet.Get(int(state.range(0)));
    if (!state.range(1))
        CarnetGrillesMontrees(env);
    bool juste = true;
    for (auto _ : state) {
        if (state.range(1))
            env.ecole->Grilles->ReleaseMatieresClasse();
        QStringList lignes;
        const int n = BuildCarnet(*env.ecole, *env.cadre, env.grilles, QStringLiteral("9999"), lignes);
        juste = juste && n == env.lignesAttendues;
    }
    state.SetItemsProcessed(state.iterations() * env.lignes);
    if (!juste)
        state.SkipWithError("the book did not give one line per book row");
}

BENCHMARK(BM_CarnetPlain)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CheckCarnet)->Args({120, 1})->Args({120, 0})->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BuildCarnet)->Args({120, 1})->Args({120, 0})->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CarnetPlain)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckCarnet)->Args({12, 1})->Args({12, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildCarnet)->Args({12, 1})->Args({12, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_carnet.Reset(); });
}
