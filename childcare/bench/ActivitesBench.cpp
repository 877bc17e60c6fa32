// What the head's history view reads: the year's 500 outings and their
// 15,000 pupil rows (30 a activity, one in five at study), on a school of
// 600 pupils.
//
// BM_HistoriqueActivites: each round runs the plain side, then ours.
// - plain: both tables read by forward-only statements of the driver, the
//   rows kept, the pupils counted per activity and kind;
// - ours (the "Time" column): the year's lists released and read again
//   through TEcole, then for every activity its state label and its
//   participants and study pupils found in the year.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Within 2 times the plain side (the ratio is reported). Wrong counts report an error instead of a
// figure and the run fails. SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeActBench = 2024;
constexpr int kActivitesBench = 500;
constexpr int kElevesParActivite = 30;

struct ActivitesBenchEnv
{
    explicit ActivitesBenchEnv(int activites)
    {
        RegisterDemoSchema();
        RegisterChildcareSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({600, 24, kAnneeActBench});
        Ecrit(activites);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeActBench, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            ecole->GetEleveById(id); // the pupils are read before the rounds
    }
    ~ActivitesBenchEnv() { ecole.reset(); }

    void Ecrit(int activites)
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        QSqlQuery a(db->Connection()), e(db->Connection());
        a.prepare(QStringLiteral(
            "INSERT INTO ACTIVITE (ACTIVITE_ID, NOM_ACTIVITE, ANNEE_ACTIVITE, DATE_DEPART, HEURE_DEPART, DATE_RETOUR, "
            "HEURE_RETOUR, LIEU_DEPART, LIEU_RETOUR, ORGANISATEUR_ID, ORGANISATEUR_CODE, COUT_AMICALE, "
            "COUT_SANS_AMICALE, TYPE_TRANSPORT, RAISON, ENCADREMENT1, ENCADREMENT2, MATIERE1, DATE_DEMANDE, "
            "DATE_ACCEPTATION, FLG_MODIF, FLG_REFUS, FRAIS_ID, FLG_ACTIVITE_ECOLE, IMPRESSION_DATE) "
            "VALUES (?, ?, ?, ?, '1899-12-30 08:30:00', '1899-12-30 00:00:00', '1899-12-30 16:00:00', "
            "'L''école', 'L''école', 0, 'SECR', '2.5', '12.5', 4, 'Découvrir', 'Mme Roy', 'M. Noël', 'Histoire', "
            "?, ?, 0, ?, 0, 0, '1899-12-30 00:00:00')"));
        e.prepare(QStringLiteral(
            "INSERT INTO ACTIVITE_ELEVE (ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID, FLG_ETUDE) VALUES (?, ?, ?, ?)"));
        const QList<int> &eleves = school.studentIds;
        int ligne = 0;
        for (int i = 1; i <= activites; ++i) {
            const QDate jour = QDate(2024, 9, 2).addDays(i % 280);
            a.bindValue(0, i);
            a.bindValue(1, QStringLiteral("Activité %1").arg(i));
            a.bindValue(2, kAnneeActBench);
            a.bindValue(3, jour.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            a.bindValue(4, i % 4 ? QStringLiteral("2024-09-01 00:00:00") : QStringLiteral("1899-12-30 00:00:00"));
            a.bindValue(5, i % 2 ? QStringLiteral("2024-09-02 00:00:00") : QStringLiteral("1899-12-30 00:00:00"));
            a.bindValue(6, i % 7 == 0 ? 1 : 0);
            run(a);
            for (int k = 0; k < kElevesParActivite; ++k) {
                const int eleve = eleves[(i * 7 + k) % eleves.size()];
                const bool etude = k % 5 == 4;
                e.bindValue(0, ++ligne);
                e.bindValue(1, eleve);
                e.bindValue(2, i);
                e.bindValue(3, etude ? 1 : 0);
                run(e);
                (etude ? etudes : participants) += 1;
            }
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int participants = 0;
    int etudes = 0;
};

TBenchEnvCache<ActivitesBenchEnv, TdmComposant> g_activitesBench;
bool g_activitesFausses = false;

struct TLigneVue
{
    QString etat;
    int participants = 0;
    int etudes = 0;
};

void BM_HistoriqueActivites(benchmark::State &state)
{
    ActivitesBenchEnv &env = g_activitesBench.Get(int(state.range(0)));
    TEcole &ecole = *env.ecole;
    struct Brut
    {
        int id;
        QString nom;
        QVariant depart, demande, acceptation;
        int refus;
    };
    QList<Brut> bruts;
    QHash<int, std::pair<int, int>> comptesBruts;
    QList<TLigneVue> vue;
    RunPlainBesideOurs(
        state, state.range(0),
        [&] {
            bruts.clear();
            comptesBruts.clear();
            QSqlQuery q(DataModule1->DBItm->Connection());
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT * FROM ACTIVITE WHERE ANNEE_ACTIVITE = ? ORDER BY ACTIVITE_ID"));
            q.bindValue(0, kAnneeActBench);
            q.exec();
            while (q.next())
                bruts.append({q.value(0).toInt(), q.value(1).toString(), q.value(3), q.value(18), q.value(19),
                              q.value(21).toInt()});
            q.prepare(QStringLiteral("SELECT * FROM ACTIVITE_ELEVE WHERE ACTIVITE_ID >= ? ORDER BY ACTIVITE_ELEVE_ID"));
            q.bindValue(0, bruts.isEmpty() ? 0 : bruts.first().id);
            q.exec();
            while (q.next()) {
                auto &c = comptesBruts[q.value(2).toInt()];
                (q.value(3).toInt() == 1 ? c.second : c.first) += 1;
            }
        },
        [&] {
            ecole.ReleaseActivites();
            TAllActivite &activites = *ecole.GetAllActivite();
            const QHash<int, QList<TActiviteEleve *>> parActivite = ecole.GetAllActiviteEleve()->GroupeParActivite();
            vue.clear();
            for (int i = 0; i < activites.Count(); ++i) {
                const TActivite *a = activites.GetItem(i);
                TLigneVue l{a->GetLibelleEtat()};
                for (const TActiviteEleve *p : parActivite.value(a->Id))
                    if (ecole.GetEleveById(p->ELEVE_ID))
                        (p->FLG_ETUDE ? l.etudes : l.participants) += 1;
                vue.append(l);
            }
        });
    int p = 0;
    int s = 0;
    for (const TLigneVue &l : vue) {
        p += l.participants;
        s += l.etudes;
    }
    if (bruts.size() != state.range(0) || vue.size() != state.range(0) || comptesBruts.size() != state.range(0)) {
        g_activitesFausses = true;
        state.SkipWithError("not every activity was read");
        return;
    }
    // Pupils who left are still found in the year: every row counts.
    if (p != env.participants || s != env.etudes) {
        g_activitesFausses = true;
        state.SkipWithError("the pupils counted are not the ones written");
        return;
    }
}

BENCHMARK(BM_HistoriqueActivites)->Arg(kActivitesBench)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_activitesBench.Reset(); });
    return g_activitesFausses ? 1 : rc;
}
