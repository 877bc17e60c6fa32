// What the class passage costs: 1,000 pupils of a school of 3,000 (one class
// per 25 pupils) moved from 2024 into classes of 2025, beside plain
// statements writing the same study rows, both in each round.
//
// - plain: one prepared INSERT of the new row and one prepared UPDATE
//   closing the old row per pupil, the counter moved past the new
//   identifiers, in one transaction, every value known beforehand (dates in
//   their stored form): the floor of the work.
// - ours: TransferePassage on year objects made outside the timed part (as
//   the page builds them before the Finish), so that reading each pupil's old
//   study is part of the figure, as in the program.
//
// The counters give both times and their ratio (target: at most 3). Each
// side starts from the school as built (the rows of 2025 deleted, the old
// rows reopened, the counter set back, outside the timed part); a round that
// did not write one new row and close one old row per pupil, or whose new
// rows differ from the other side's (the stamp of the change aside), reports
// an error instead of a figure. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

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

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
        compteurEtudes = CompteBench(
            QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'ETUDES' AND ? > 0"), 1);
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

    // Back to the school as built: no row of the new year, the old rows
    // open, the counter of the study rows where it was.
    void Retablit(const std::vector<LignePassage> &lignes)
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery compteur =
                PrepareBench(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'ETUDES'"));
            compteur.addBindValue(compteurEtudes);
            ExecBench(compteur);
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
    int compteurEtudes = 0;
};

TBenchEnvCache<PassageBenchEnv, TdmComposant> g_passage;

PassageBenchEnv &PassageEnv(int eleves)
{
    return g_passage.Get(eleves);
}

// The new rows of the year and the closed ones, as text, the stamps aside.
QStringList LignesEcrites()
{
    QStringList out;
    QSqlQuery q = PrepareBench(QStringLiteral(
        "SELECT * FROM ETUDES WHERE ANNEE_SCOLAIRE = ? OR (ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NOT NULL) "
        "ORDER BY ETUDE_ID"));
    q.addBindValue(kNouvelle);
    q.addBindValue(kAncienne);
    ExecBench(q);
    while (q.next()) {
        QStringList valeurs;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i).compare(QLatin1String("DATE_MAJ"), Qt::CaseInsensitive) != 0)
                valeurs << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << valeurs.join(QLatin1Char('|'));
    }
    out << QString::number(
        CompteBench(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'ETUDES' AND ? > 0"), 1));
    return out;
}

void EcriturePlain(const std::vector<LignePassage> &lignes, const QString &debut, const QString &fin,
                   const QString &maj)
{
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    if (!conn.transaction())
        throw Exception(conn.lastError().text());
    try {
        QSqlQuery compteur = PrepareBench(
            QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'ETUDES'"));
        QSqlQuery lu = PrepareBench(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'ETUDES'"));
        QSqlQuery insere = PrepareBench(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, "
            "INSCRIPTION_DATE, ANNEE_SCOLAIRE, ANCIENNE_ECOLE, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, "
            "CODE_RELIGION, DATE_MAJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery ferme = PrepareBench(
            QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = ?, DATE_MAJ = ? WHERE ELEVE_ID = ? AND "
                           "ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"));
        compteur.addBindValue(static_cast<int>(lignes.size()));
        ExecBench(compteur);
        ExecBench(lu);
        int id = (lu.next() ? lu.value(0).toInt() : 0) - static_cast<int>(lignes.size()) + 1;
        auto texte = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        for (const LignePassage &l : lignes) {
            insere.addBindValue(id++);
            insere.addBindValue(l.EleveId);
            insere.addBindValue(texte(l.Classe));
            insere.addBindValue(texte(l.Grille));
            insere.addBindValue(texte(l.SousClasse));
            insere.addBindValue(texte(l.Site));
            insere.addBindValue(debut);
            insere.addBindValue(kNouvelle);
            insere.addBindValue(kNomEcolePassage);
            insere.addBindValue(texte(l.Langue));
            insere.addBindValue(texte(l.Langue2));
            insere.addBindValue(texte(l.Langue3));
            insere.addBindValue(texte(l.Religion));
            insere.addBindValue(maj);
            ExecBench(insere);
            ferme.addBindValue(fin);
            ferme.addBindValue(maj);
            ferme.addBindValue(l.EleveId);
            ferme.addBindValue(kAncienne);
            ExecBench(ferme);
        }
    } catch (...) {
        conn.rollback();
        throw;
    }
    if (!conn.commit())
        throw Exception(conn.lastError().text());
}

void BM_Passage(benchmark::State &state)
{
    PassageBenchEnv &env = PassageEnv(int(state.range(0)));
    const int nombre = int(state.range(1));
    const std::vector<LignePassage> lignes = env.Lignes(nombre);
    const QString debut = env.nouvelle->GetDateDebutAnnee().ToIsoText();
    const QString fin = env.ancienne->GetDateFinAnnee().ToIsoText();
    const QString maj = DataModule1->GetServerDateTime().ToIsoText();
    bool juste = true;
    QStringList notre, simple;
    qint64 notreNs = 0, simpleNs = 0;
    for (auto _ : state) {
        env.Retablit(lignes);
        env.Charge();
        const QList<TMouvementPassage> mouvements = env.Mouvements(nombre);
        QElapsedTimer t;
        t.start();
        const int dernier = TransferePassage(*env.ancienne, *env.nouvelle, mouvements, true, kNomEcolePassage);
        const qint64 o = t.nsecsElapsed();
        juste = juste && dernier == mouvements.last().Eleve->ELEVE_ID && env.Verifie(nombre);
        if (notre.isEmpty())
            notre = LignesEcrites();

        env.Retablit(lignes);
        t.restart();
        EcriturePlain(lignes, debut, fin, maj);
        simpleNs += t.nsecsElapsed();
        juste = juste && env.Verifie(nombre);
        if (simple.isEmpty())
            simple = LignesEcrites();
        notreNs += o;
        state.SetIterationTime(double(o) / 1e9);
    }
    env.Retablit(lignes);
    if (!juste)
        state.SkipWithError("a side did not write one new row and close one old row per pupil");
    else if (notre != simple)
        state.SkipWithError("the passage and the plain statements do not write the same rows");
    const double n = double(state.iterations());
    state.counters["ours_ms"] = double(notreNs) / n / 1e6;
    state.counters["plain_ms"] = double(simpleNs) / n / 1e6;
    state.counters["ratio"] = simpleNs > 0 ? double(notreNs) / double(simpleNs) : 0.0;
    state.SetItemsProcessed(state.iterations() * nombre);
}

BENCHMARK(BM_Passage)->Args({300, 100})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Passage)->Args({3000, 1000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_passage.Reset(); });
}
