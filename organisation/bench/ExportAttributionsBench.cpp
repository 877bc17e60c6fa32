// What exporting the attributions into the class subjects costs on a large
// school: n pupils in sub-classes (one per 25 pupils) spread over the fifteen
// class codes, two class subjects per secondary class (a common-core one
// whose sub-classes each have their teacher, so shared with whole
// sub-classes, and a grid one with one teacher).
//
// BM_ExportAttributions/n times, round after round, both sides:
// - plain: the rows the export writes (main teachers, teacher rows, their
//   pupils), written with prepared statements in one transaction, the rows
//   known beforehand: the floor of the work;
// - ours (the "Time" column): the export itself (loading the attributions,
//   the class subjects and their teachers, the writes and the purge in one
//   transaction), on a school year made outside the timed part.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
//
// The export should cost at most three times the plain statements. A round
// whose rows differ from the first export's reports an error instead of a
// figure. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_AttributionClasse.h"
#include "organisation/ExportAttributions.h"
#include "organisation/OrganisationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeExport = 2024;

QSqlQuery PrepareExport(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void ExecExport(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct ExportLigneProf
{
    int id, mc, prof;
};

// What the export leaves, in a comparable form.
QString EmpreinteExport()
{
    QString t;
    QSqlQuery q = PrepareExport(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM MATIERES_CLASSES WHERE PROFID IS NOT NULL), "
        "(SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS), (SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES)"));
    ExecExport(q);
    if (q.next())
        t = QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    return t;
}

struct ExportBenchEnv
{
    explicit ExportBenchEnv(int nbEleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterOrganisationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({nbEleves, std::min(nbEleves / 25, 390), kAnneeExport});
        GlobalParams.ANNEE = kAnneeExport;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeExport, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            TAttributionsClasses model(kAnneeExport, ecole->GetMatieres());
            TMatiere *fr = ecole->GetMatieres()->FindById(school.subjectIds.at(0));
            TMatiere *math = ecole->GetMatieres()->FindById(school.subjectIds.at(1));
            QSqlQuery mc = PrepareExport(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, MATIEREID, "
                "NB_HEURE_MATIERE, TYPE_MATIERE, POS, FLG_FORMATION_COMMUNE) VALUES (?, ?, ?, ?, ?, 2, '0', ?, ?)"));
            QSqlQuery paires = PrepareExport(QStringLiteral(
                "SELECT DISTINCT CLASSE_CODE, SOUS_CLASSE, RTRIM(GRILLE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = ? "
                "AND DATE_SORTIE IS NULL AND RTRIM(GRILLE_CODE) <> '' ORDER BY 1, 2, 3"));
            paires.addBindValue(kAnneeExport);
            ExecExport(paires);
            QSet<QString> grilles, sousClasses;
            int id = 6000000;
            int prof = 0;
            while (paires.next()) {
                const QString c = paires.value(0).toString().trimmed();
                const QString s = paires.value(1).toString().trimmed();
                const QString g = paires.value(2).toString();
                if (!grilles.contains(c + QLatin1Char('|') + g)) {
                    grilles.insert(c + QLatin1Char('|') + g);
                    for (int pos = 0; pos < 2; ++pos) {
                        mc.addBindValue(++id);
                        mc.addBindValue(c);
                        mc.addBindValue(g);
                        mc.addBindValue(kAnneeExport);
                        mc.addBindValue(school.subjectIds.at(pos));
                        mc.addBindValue(pos);
                        mc.addBindValue(pos == 0 ? 1 : 0);
                        ExecExport(mc);
                    }
                }
                {
                    auto a = std::make_unique<TAttributionClasse>();
                    a->CLASSE_CODE = c;
                    a->SOUS_CLASSE = s;
                    a->GRILLE_CODE = g;
                    a->Matiere = math;
                    a->CATEGORIE = 1;
                    model.Add(std::move(a))->AddTeacher(school.teacherIds.at(prof++ % school.teacherIds.size()));
                }
                if (!sousClasses.contains(c + QLatin1Char('|') + s)) {
                    sousClasses.insert(c + QLatin1Char('|') + s);
                    auto a = std::make_unique<TAttributionClasse>();
                    a->CLASSE_CODE = c;
                    a->SOUS_CLASSE = s;
                    a->Matiere = fr;
                    model.Add(std::move(a))->AddTeacher(school.teacherIds.at(prof++ % school.teacherIds.size()));
                }
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        // The first export gives the rows the plain statements write again.
        ExporteAttributions(*ecole);
        attendu = EmpreinteExport();
        QSqlQuery q = PrepareExport(QStringLiteral("SELECT MATIERESCLASSEID, PROFID FROM MATIERES_CLASSES"));
        ExecExport(q);
        while (q.next())
            principaux.append({q.value(0).toInt(), q.value(1).isNull() ? 0 : q.value(1).toInt()});
        QSqlQuery p = PrepareExport(
            QStringLiteral("SELECT MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID FROM MATIERES_CLASSES_PROFS"));
        ExecExport(p);
        while (p.next()) {
            profs.append({p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt()});
            if (!classesMatieresProfs.contains(profs.last().mc))
                classesMatieresProfs.append(profs.last().mc);
        }
        QSqlQuery e = PrepareExport(
            QStringLiteral("SELECT MATIERESCLASSESPROF_ID, ELEVE_ID FROM MATIERES_CLASSES_PROFS_ELEVES"));
        ExecExport(e);
        while (e.next())
            eleves.append({e.value(0).toInt(), e.value(1).toInt()});
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QString attendu;
    QList<QPair<int, int>> principaux;
    QList<ExportLigneProf> profs;
    QList<int> classesMatieresProfs; // of profs, each once
    QList<QPair<int, int>> eleves;
};

TBenchEnvCache<ExportBenchEnv, TdmComposant> g_export;

// The export's rows written again with plain prepared statements.
void ExportPlain(const ExportBenchEnv &env)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    try {
        QSqlQuery principal =
            PrepareExport(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE MATIERESCLASSEID = ?"));
        for (const auto &[mc, prof] : env.principaux) {
            principal.addBindValue(prof ? QVariant(prof) : QVariant(QMetaType::fromType<int>()));
            principal.addBindValue(mc);
            ExecExport(principal);
        }
        // By class subject: the rows the last export wrote have identifiers
        // of their own.
        QSqlQuery efface = PrepareExport(QStringLiteral(
            "DELETE FROM MATIERES_CLASSES_PROFS_ELEVES WHERE MATIERESCLASSESPROF_ID IN "
            "(SELECT MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = ?)"));
        QSqlQuery effaceProf =
            PrepareExport(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = ?"));
        for (int mc : env.classesMatieresProfs) {
            efface.addBindValue(mc);
            ExecExport(efface);
            effaceProf.addBindValue(mc);
            ExecExport(effaceProf);
        }
        QSqlQuery prof = PrepareExport(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID) "
            "VALUES (?, ?, ?)"));
        for (const ExportLigneProf &l : env.profs) {
            prof.addBindValue(l.id);
            prof.addBindValue(l.mc);
            prof.addBindValue(l.prof);
            ExecExport(prof);
        }
        QSqlQuery eleve = PrepareExport(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES (?, ?)"));
        for (const auto &[p, e] : env.eleves) {
            eleve.addBindValue(p);
            eleve.addBindValue(e);
            ExecExport(eleve);
        }
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Commit();
}

double MedianExport(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_ExportAttributions(benchmark::State &state)
{
    ExportBenchEnv &env = g_export.Get(int(state.range(0)));
    bool plainJuste = true;
    bool juste = true;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ExportPlain(env);
        plain.push_back(t.nsecsElapsed() / 1e9);
        plainJuste = plainJuste && EmpreinteExport() == env.attendu;
        t.restart();
        const TResultatExportAttributions r = ExporteAttributions(*env.ecole);
        ours.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ours.back());
        juste = juste && r.echecs.isEmpty() && EmpreinteExport() == env.attendu;
    }
    state.SetItemsProcessed(state.iterations() * env.principaux.size());
    state.counters["ratio"] = MedianExport(ours) / MedianExport(plain);
    state.counters["plain_ms"] = MedianExport(plain) * 1e3;
    if (!plainJuste)
        state.SkipWithError("the plain statements did not write the export's rows");
    else if (!juste)
        state.SkipWithError("the export failed or did not give the first export's rows");
}

BENCHMARK(BM_ExportAttributions)->Arg(1000)->Arg(3000)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_export.Reset(); });
}
