// What the class passage costs: 1,000 pupils of a school of 3,000 (one class
// per 25 pupils) moved from 2024 into classes of 2025, beside plain
// statements writing the same study rows.
//
// - BM_EcriturePlain/n/m: one prepared INSERT of the new row and one prepared
//   UPDATE closing the old row per pupil, in one transaction, every value
//   known beforehand: the floor of the work.
// - BM_TransferePassage/n/m: TransferePassage on year objects made outside
//   the timed part (as the page builds them before the Finish), so that
//   reading each pupil's old study is part of the figure, as in the program.
//
// The passage should cost at most three times the plain statements: compare
// the "Time" columns of the same size. Each round starts from the school as
// built (the rows of 2025 deleted, the old rows reopened, outside the timed
// part); a round that did not write one new row and close one old row per
// pupil reports an error instead of a figure. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/PassageClasses.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kAncienne = 2024;
constexpr int kNouvelle = 2025;
const QString kNomEcolePassage = QStringLiteral("Institut des Deux Rives");

std::unique_ptr<TEcole> AnneePassage(int annee, bool passee)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                    passee);
}

// One pupil's move as the plain statements write it.
struct LignePassage
{
    int EleveId = 0;
    int EtudeOuverteId = 0; // his open row of the old year
    QString Classe, Grille, SousClasse, Site;
    QString Langue, Langue2, Langue3, Religion;
};

QSqlQuery PrepareBench(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void ExecBench(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

int CompteBench(const QString &sql, int annee)
{
    QSqlQuery q = PrepareBench(sql);
    q.addBindValue(annee);
    ExecBench(q);
    return q.next() ? q.value(0).toInt() : -1;
}

// One school at a time: a new size replaces the database of the previous one.
struct PassageBenchEnv
{
    explicit PassageBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAncienne});
        GlobalParams.ANNEE = kAncienne;
        ouvertesAvant = CompteBench(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"),
            kAncienne);
        Charge();
    }
    ~PassageBenchEnv() { Libere(); }

    void Libere()
    {
        cibles.clear();
        nouvelle.reset();
        ancienne.reset();
    }

    // Fresh year objects and the moves of the first `nombre` pupils still in
    // the school: each into a class of the new year with the codes of his own
    // and the sub-class "P".
    void Charge()
    {
        Libere();
        ancienne = AnneePassage(kAncienne, true);
        nouvelle = AnneePassage(kNouvelle, false);
        std::map<TClasse *, TClasse *> parClasse;
        for (int i = 0; i < ancienne->NbClasses(); ++i) {
            TClasse *c = ancienne->GetClasse(i);
            auto cible = std::make_unique<TClasse>(nouvelle.get());
            cible->ClasseCode = c->ClasseCode;
            cible->GrilleCode = c->GrilleCode;
            cible->SousClasse = QStringLiteral("P");
            cible->CodeImplantation = c->CodeImplantation;
            parClasse[c] = cible.get();
            cibles.push_back(std::move(cible));
        }
        tous.clear();
        for (int i = 0; i < ancienne->NbClasses(); ++i) {
            TClasse *c = ancienne->GetClasse(i);
            for (int s = 0; s < c->NbEleves(); ++s)
                if (!c->GetEleve(s)->FlgSortie)
                    tous.append({c->GetEleve(s), parClasse[c]});
        }
    }

    QList<TMouvementPassage> Mouvements(int nombre) { return tous.mid(0, nombre); }

    // The plain statements' values, read once.
    std::vector<LignePassage> Lignes(int nombre)
    {
        std::vector<LignePassage> lignes;
        QSqlQuery q = PrepareBench(QStringLiteral(
            "SELECT ETUDE_ID, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, CODE_RELIGION FROM ETUDES "
            "WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"));
        for (const TMouvementPassage &m : Mouvements(nombre)) {
            q.addBindValue(m.Eleve->ELEVE_ID);
            q.addBindValue(kAncienne);
            ExecBench(q);
            if (!q.next())
                throw Exception(QStringLiteral("no open row for %1").arg(m.Eleve->ELEVE_ID));
            lignes.push_back({m.Eleve->ELEVE_ID, q.value(0).toInt(), m.Classe->ClasseCode,
                              m.Classe->GrilleCode, m.Classe->SousClasse, m.Classe->CodeImplantation,
                              q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                              q.value(4).toString()});
        }
        return lignes;
    }

    // Back to the school as built: no row of the new year, the old rows open.
    void Retablit(const std::vector<LignePassage> &lignes)
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery efface = PrepareBench(QStringLiteral("DELETE FROM ETUDES WHERE ANNEE_SCOLAIRE = ?"));
            efface.addBindValue(kNouvelle);
            ExecBench(efface);
            QSqlQuery rouvre =
                PrepareBench(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = NULL WHERE ETUDE_ID = ?"));
            for (const LignePassage &l : lignes) {
                rouvre.addBindValue(l.EtudeOuverteId);
                ExecBench(rouvre);
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
    }

    // One new row and one closed old row per pupil.
    bool Verifie(int nombre) const
    {
        const int nouvelles =
            CompteBench(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = ?"), kNouvelle);
        const int ouvertes = CompteBench(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"),
            kAncienne);
        return nouvelles == nombre && ouvertes == ouvertesAvant - nombre;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ancienne;
    std::unique_ptr<TEcole> nouvelle;
    std::vector<std::unique_ptr<TClasse>> cibles;
    QList<TMouvementPassage> tous;
    int ouvertesAvant = 0;
};

TBenchEnvCache<PassageBenchEnv, TdmComposant> g_passage;

PassageBenchEnv &PassageEnv(int eleves)
{
    return g_passage.Get(eleves);
}

void EcriturePlain(const std::vector<LignePassage> &lignes, int premierId, TDateTime debut, TDateTime fin)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    try {
        QSqlQuery insere = PrepareBench(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, "
            "INSCRIPTION_DATE, ANNEE_SCOLAIRE, ANCIENNE_ECOLE, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, "
            "CODE_RELIGION, DATE_MAJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery ferme = PrepareBench(
            QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = ?, DATE_MAJ = ? WHERE ELEVE_ID = ? AND "
                           "ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"));
        const QDateTime debutQt = debut.ToDateTime();
        const QDateTime finQt = fin.ToDateTime();
        int id = premierId;
        auto texte = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        for (const LignePassage &l : lignes) {
            const QDateTime maj = QDateTime::currentDateTime();
            insere.addBindValue(id++);
            insere.addBindValue(l.EleveId);
            insere.addBindValue(l.Classe);
            insere.addBindValue(l.Grille);
            insere.addBindValue(l.SousClasse);
            insere.addBindValue(l.Site);
            insere.addBindValue(debutQt);
            insere.addBindValue(kNouvelle);
            insere.addBindValue(kNomEcolePassage);
            insere.addBindValue(texte(l.Langue));
            insere.addBindValue(texte(l.Langue2));
            insere.addBindValue(texte(l.Langue3));
            insere.addBindValue(texte(l.Religion));
            insere.addBindValue(maj);
            ExecBench(insere);
            ferme.addBindValue(finQt);
            ferme.addBindValue(maj);
            ferme.addBindValue(l.EleveId);
            ferme.addBindValue(kAncienne);
            ExecBench(ferme);
        }
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Commit();
}

void BM_EcriturePlain(benchmark::State &state)
{
    PassageBenchEnv &env = PassageEnv(int(state.range(0)));
    const int nombre = int(state.range(1));
    const std::vector<LignePassage> lignes = env.Lignes(nombre);
    const TDateTime debut = env.nouvelle->GetDateDebutAnnee();
    const TDateTime fin = env.ancienne->GetDateFinAnnee();
    const int premierId =
        CompteBench(QStringLiteral("SELECT MAX(ETUDE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE <= ?"), kNouvelle) +
        1;
    bool juste = true;
    for (auto _ : state) {
        state.PauseTiming();
        env.Retablit(lignes);
        state.ResumeTiming();
        EcriturePlain(lignes, premierId, debut, fin);
        state.PauseTiming();
        juste = juste && env.Verifie(nombre);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nombre);
    env.Retablit(lignes);
    if (!juste)
        state.SkipWithError("the plain statements did not write one new row and close one old row per pupil");
}

void BM_TransferePassage(benchmark::State &state)
{
    PassageBenchEnv &env = PassageEnv(int(state.range(0)));
    const int nombre = int(state.range(1));
    const std::vector<LignePassage> lignes = env.Lignes(nombre);
    bool juste = true;
    for (auto _ : state) {
        state.PauseTiming();
        env.Retablit(lignes);
        env.Charge();
        const QList<TMouvementPassage> mouvements = env.Mouvements(nombre);
        state.ResumeTiming();
        const int dernier =
            TransferePassage(*env.ancienne, *env.nouvelle, mouvements, true, kNomEcolePassage);
        state.PauseTiming();
        juste = juste && dernier == mouvements.last().Eleve->ELEVE_ID && env.Verifie(nombre);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nombre);
    env.Retablit(lignes);
    if (!juste)
        state.SkipWithError("the passage did not write one new row and close one old row per pupil");
}

BENCHMARK(BM_EcriturePlain)->Args({300, 100})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransferePassage)->Args({300, 100})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EcriturePlain)->Args({3000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransferePassage)->Args({3000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_passage.Reset(); });
}
