// The internships recap's running tab by pupil with its planning list, over
// 2,000 running internships (two a pupil, 40 employers with a tutor each),
// beside the plain driver reading the same rows.
//
// - ours: the running lines, the by-pupil list and the planning list
//   (LignesStagesEnCours, ConstruitVueStages, ConstruitPlanning) on a year
//   loaded beforehand, as the window builds them when shown: the pupils'
//   internships read together, with their employers and tutors, then
//   released.
// - plain: one prepared statement joining the running internships to their
//   pupil, employer and tutor, the same columns built from each row and the
//   lines sorted by pupil.
//
// Before the figures both sides' planning columns are compared; a
// difference is an error. Target: ratio at most 3.

#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "internships/RecapitulatifStages.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRbAnnee = 2025;
constexpr int kRbEmployeurs = 40;
const TDateTime kRbJour = TDateTime::EncodeDate(kRbAnnee + 1, 1, 15);

void RbExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct RbEnv
{
    explicit RbEnv(int stages)
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        const int eleves = stages / 2;
        school = BuildSchoolFixture({eleves, std::max(1, eleves / 25), kRbAnnee});
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery e(db), r(db), s(db);
        e.prepare(
            QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RUE, NUMERO, CODE_POSTAL, LOCALITE, "
                           "NOMBRE_SALARIE, PARENT_ID, FLG_TEMPORAIRE) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0)"));
        r.prepare(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, "
                                 "TELEPHONE, GSM, MAIL) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kRbEmployeurs; ++i) {
            const QVariantList ve{i,
                                  QStringLiteral("Entreprise %1").arg(i, 3, 10, QLatin1Char('0')),
                                  QStringLiteral("Rue de l'Industrie"),
                                  QString::number(i),
                                  QString::number(5000 + i),
                                  QStringLiteral("Localité %1").arg(i % 7)};
            for (int k = 0; k < ve.size(); ++k)
                e.bindValue(k, ve[k]);
            RbExec(e);
            // Every third tutor has only a GSM.
            const QVariantList vr{100 + i,
                                  i,
                                  QStringLiteral("Tuteur%1").arg(i),
                                  QStringLiteral("Anne"),
                                  i % 3 == 0 ? QString() : QStringLiteral("081/%1").arg(i),
                                  QStringLiteral("0470/%1").arg(i),
                                  QStringLiteral("tuteur%1@exemple.be").arg(i)};
            for (int k = 0; k < vr.size(); ++k)
                r.bindValue(k, vr[k]);
            RbExec(r);
        }
        s.prepare(
            QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, "
                           "DATE_FIN, TUTEUR_ID) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int id = 0;
        for (int eleve : school.studentIds)
            for (int n = 0; n < 2; ++n) {
                ++id;
                const int employeur = 1 + id % kRbEmployeurs;
                s.bindValue(0, id);
                s.bindValue(1, eleve);
                s.bindValue(2, kRbAnnee);
                s.bindValue(3, employeur);
                s.bindValue(4, TDateTime::EncodeDate(kRbAnnee, 9 + n, 1).ToDateTime());
                s.bindValue(5, TDateTime::EncodeDate(kRbAnnee + 1, 6, 30 - n).ToDateTime());
                s.bindValue(6, 100 + employeur);
                RbExec(s);
            }
        db.commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRbAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->GetEmployeurs();
    }
    ~RbEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<RbEnv, TdmComposant> g_recap;
bool g_recapFaux = false;

// The plain side: one statement, the shown and printed columns of each row,
// sorted by pupil.
QList<QStringList> RbPlain()
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT S.STAGE_ID, EL.NOM, EL.PRENOM, E.NOM, E.RUE, E.NUMERO, E.CODE_POSTAL, E.LOCALITE, R.NOM, "
        "R.TELEPHONE, R.GSM, R.MAIL, S.DATE_DEBUT, S.DATE_FIN FROM STAGE S "
        "JOIN ELEVES EL ON EL.ELEVE_ID = S.ELEVE_ID JOIN EMPLOYEURS E ON E.EMPLOYEUR_ID = S.EMPLOYEUR_ID "
        "LEFT JOIN RESP_EMPLOYEURS R ON R.RESP_EMPLOYEUR_ID = S.TUTEUR_ID WHERE S.DATE_FIN >= ?"));
    q.bindValue(0, DateOnly(kRbJour).ToDateTime());
    RbExec(q);
    QList<QStringList> lignes;
    while (q.next()) {
        const QString eleve = q.value(1).toString().toUpper() + QLatin1Char(' ') + q.value(2).toString();
        const QString tel =
            q.value(9).toString().trimmed().isEmpty() ? q.value(10).toString() : q.value(9).toString();
        lignes.append({eleve, q.value(3).toString(),
                       q.value(4).toString() + QStringLiteral(", ") + q.value(5).toString() +
                           QLatin1Char('\n') + q.value(6).toString() + QLatin1Char(' ') +
                           q.value(7).toString(),
                       q.value(8).toString(), tel, q.value(11).toString(), QString(), QString(),
                       FormatDateShort(BenchStoredDate(q.value(12))),
                       FormatDateShort(BenchStoredDate(q.value(13))), q.value(0).toString()});
    }
    std::stable_sort(lignes.begin(), lignes.end(), [](const QStringList &a, const QStringList &b) {
        return a[0].compare(b[0], Qt::CaseInsensitive) < 0;
    });
    return lignes;
}

// The planning columns and the internship of each line, sorted, for the
// comparison.
QStringList RbCles(const QList<QStringList> &lignes)
{
    QStringList r;
    for (const QStringList &l : lignes)
        r << (l.mid(0, 8) + QStringList{l.last()}).join(QLatin1Char('|'));
    r.sort();
    return r;
}

void BM_RecapStagesEnCours(benchmark::State &state)
{
    RbEnv &env = g_recap.Get(int(state.range(0)));
    QList<QStringList> plain;
    QList<TLignePlanning> planning;
    RunPlainBesideOurs(
        state, state.range(0), [&] { plain = RbPlain(); },
        [&] {
            const QList<TNoeudStage> vue =
                ConstruitVueStages(*env.ecole, TVueStages::Eleve, LignesStagesEnCours(kRbJour));
            planning = ConstruitPlanning(vue, false);
        });
    QList<QStringList> nous;
    for (const TLignePlanning &l : planning)
        nous << l.Colonnes + QStringList{QString(), QString(), QString::number(l.StageId)};
    if (plain.size() != state.range(0) || RbCles(nous) != RbCles(plain)) {
        g_recapFaux = true;
        state.SkipWithError("the planning list and the plain rows differ");
    }
}

BENCHMARK(BM_RecapStagesEnCours)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecapStagesEnCours)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_recap.Reset(); });
    return g_recapFaux ? 1 : rc;
}
