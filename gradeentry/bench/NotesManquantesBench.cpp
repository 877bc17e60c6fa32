// The administration's missing-grades list over the large fixture school
// (3,000 pupils, four class subjects a grid, period 2 open), against one bound
// query returning the same empty grades.
//
// BM_ListeCotesManquantes/n (n pupils; one line in seven of the open period
// blank, one in eleven "NC"):
// - plain: one prepared SELECT, in one transaction, of the open period's lines
//   whose grade is blank, with the subject's label, its teacher's name and the
//   class, then the rows merged by teacher, subject and class by hand;
// - ours (the "Time" column): ListeCotesManquantes over the year's pupils in
//   class order, as the main tree holds them (the year object is loaded
//   beforehand, as the main window holds it): one bound read of the blank
//   lines per open period number, the rows built from the year's class
//   subjects, teachers and definitions' periods, the pupils' cards released.
// Counters: "ratio" (ours / plain, medians; aim at most 3), "plain_ms", "rows".
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/NotesManquantes.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "tests/support/main/BenchMain.h"

namespace {

constexpr int kAnneeManquantes = 2024;

void ExecManquantes(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct ManquantesEnv
{
    explicit ManquantesEnv(int eleves) : eleves(eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, std::max(16, eleves / 25), kAnneeManquantes});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        QSqlQuery q(db.Connection());
        for (const auto &[reste, cote] :
             {std::pair{7, QVariant()}, std::pair{11, QVariant(QStringLiteral("NC"))}}) {
            q.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE PERIODE_NUM = 2 AND "
                                     "(BULLETINID + MATIEREID) % ? = 0"));
            q.addBindValue(cote);
            q.addBindValue(reste);
            ExecManquantes(q);
        }
    }

    int eleves;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

void BM_ListeCotesManquantes(benchmark::State &state)
{
    ManquantesEnv env(static_cast<int>(state.range(0)));
    const int ancienne = GlobalParams.OLDBULPROF;
    GlobalParams.OLDBULPROF = 1;
    GlobalParams.BUL_GROUPE = false;
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kAnneeManquantes, QString(), false, TDateTime(), std::nullopt, false);

    // The main tree: each class's node, then its pupils.
    TEleveLines eleves = ecole.GetListeEleves()->Lignes;
    std::stable_sort(eleves.begin(), eleves.end(), [](const auto &a, const auto &b) {
        const QString ca = a.second->Classe ? a.second->Classe->GetLibelle() : QString();
        const QString cb = b.second->Classe ? b.second->Classe->GetLibelle() : QString();
        return ca < cb;
    });
    QList<NotesManquantes::TNoeudListe> noeuds;
    const TClasse *classe = nullptr;
    for (const auto &ligne : std::as_const(eleves)) {
        TEleve *e = ligne.second;
        if (!e->Classe)
            continue;
        if (e->Classe != classe) {
            classe = e->Classe;
            noeuds << NotesManquantes::TNoeudListe{};
        }
        noeuds << NotesManquantes::TNoeudListe{e, e->Classe->GetLibelle()};
    }

    QSqlQuery vides(conn);
    vides.setForwardOnly(true);
    vides.prepare(QStringLiteral(
        "SELECT p.NOM, p.PRENOM, m.LIBELLE_OFFICIEL, s.CLASSE_CODE, s.SOUS_CLASSE, mp.LIBELLE "
        "FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID "
        "JOIN BULLETIN_CLASSE d ON d.BULLETINCLASSEID = b.BULLETINCLASSEID "
        "JOIN BULLETIN_MODELE_PERIODE mp ON mp.MODELEID = d.MODELEID AND mp.PERIODENUM = l.PERIODE_NUM "
        "AND mp.OUVERT = '1' "
        "JOIN ETUDES s ON s.ELEVE_ID = b.ELEVEID AND s.ANNEE_SCOLAIRE = b.ANNEESCOLAIRE AND "
        "s.GRILLE_CODE = d.CODEGRILLE AND s.DATE_SORTIE IS NULL "
        "JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = l.MATIEREID "
        "JOIN MATIERES m ON m.MATIEREID = mc.MATIEREID "
        "LEFT JOIN PROFESSEUR p ON p.PROFESSEUR_ID = mc.PROFID "
        "WHERE b.ANNEESCOLAIRE = ? AND TRIM(COALESCE(l.COTE, '')) = '' "
        "ORDER BY s.CLASSE_CODE, b.ELEVEID, l.MATIEREID"));
    int lignesNues = 0;
    const auto plain = [&] {
        DataModule1->DBItm->StartTransaction();
        vides.addBindValue(kAnneeManquantes);
        ExecManquantes(vides);
        QSet<QString> vus;
        QList<QStringList> rangs;
        while (vides.next()) {
            const QString prof = vides.value(0).isNull() ? QStringLiteral(" ")
                                                         : vides.value(0).toString() + QLatin1Char(' ') +
                                                               vides.value(1).toString();
            const QString cle = prof + QChar(1) + vides.value(2).toString() + QChar(1) +
                                vides.value(3).toString() + vides.value(4).toString();
            if (vus.contains(cle))
                continue;
            vus.insert(cle);
            rangs << QStringList{prof, vides.value(2).toString(), vides.value(3).toString(),
                                 vides.value(5).toString()};
        }
        DataModule1->DBItm->Commit();
        lignesNues = int(rangs.size());
    };
    QList<NotesManquantes::TLigneCotesManquantes> lignes;
    plain();
    NotesManquantes::ListeCotesManquantes(noeuds, lignes);
    if (lignes.isEmpty() || lignes.size() != lignesNues) {
        const std::string message = QStringLiteral("the two sides list different rows (plain %1, ours %2)")
                                        .arg(lignesNues)
                                        .arg(lignes.size())
                                        .toStdString();
        state.SkipWithError(message.c_str());
        GlobalParams.OLDBULPROF = ancienne;
        return;
    }
    RunPlainBesideOurs(state, int64_t(noeuds.size()), plain, [&] {
        NotesManquantes::ListeCotesManquantes(noeuds, lignes);
        benchmark::DoNotOptimize(lignes.size());
    });
    state.counters["rows"] = double(lignes.size());
    GlobalParams.OLDBULPROF = ancienne;
}

} // namespace

BENCHMARK(BM_ListeCotesManquantes)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
