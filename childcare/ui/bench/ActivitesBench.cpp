// The head's history view ("Toutes les activités", past ones shown) of the
// year's 500 outings and their 15,000 pupil rows (30 an outing, one in five
// at study), on a school of 600 pupils read beforehand, a third of the
// outings organised by a user, the others by teachers.
//
// BM_HistoriqueFenetre: each round runs the plain side, then ours.
// - plain: the plain driver, one prepared forward-only statement per table,
//   the columns the model reads of the same rows, each value converted by
//   hand into a plain record;
// - ours (the "Time" column): the year's lists released, then the window's
//   AfficheHistorique(): both lists read again through TEcole, a row per
//   outing (organiser, date, classes, state picture, grey when over), the
//   rows sorted and inserted, the columns sized, the first row selected
//   with its pupils' tree and its summary.
// BM_LectureActivites: the same plain side beside the model's read alone
// (the lists released and read again, grouped per outing).
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The fill should stay within 2 times the plain side. Wrong rows report an
// error instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.
//
// Findings (medians of 5 repetitions, shared machine). Before: SQLite 21.9
// ms beside 9.8 (ratio 2.10), PostgreSQL 29.8 beside 17.4 (1.73). Of the
// fill beyond the two reads, the pupil rows' read turned every flag into
// trimmed text (a quarter of that read); the class label was made again for
// each of the 12,000 participants (a third of building the rows); the state
// pictures were asked of the style on every fill; the column widths shape
// each distinct text (about a tenth of the fill, kept). Now the rows are
// read as integers, labels and organiser names made once per class and
// person, the pictures once per window: SQLite 16.1-16.9 ms beside 9.6-10.0
// (1.58-1.62), PostgreSQL 33 ms beside 20-21 (1.57-1.67; the server's
// round trips are most of both sides). The model's read alone: 0.97-1.06
// on SQLite, 1.24-1.25 on PostgreSQL.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/ui/Frm_ActivitePedagogique.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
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
        // Half the outings are over: grey rows beside coming ones.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 20, 10, 0, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeActBench, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            ecole->GetEleveById(id); // the pupils are read before the rounds
        ecole->GetProfesseurs();
        fenetre = std::make_unique<TFrmActivitePedagogique>();
        fenetre->resize(1200, 800);
        fenetre->SetEcole(ecole.get());
        fenetre->chkPassees->setChecked(true);
    }
    ~ActivitesBenchEnv()
    {
        fenetre.reset();
        ecole.reset();
        Clock::Reset();
    }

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
            "'L''école', 'L''école', ?, ?, '2.5', '12.5', 4, 'Découvrir', 'Mme Roy', 'M. Noël', 'Histoire', "
            "'2024-08-30 00:00:00', ?, 0, ?, 0, 0, '1899-12-30 00:00:00')"));
        e.prepare(QStringLiteral(
            "INSERT INTO ACTIVITE_ELEVE (ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID, FLG_ETUDE) VALUES (?, ?, ?, ?)"));
        const QList<int> &eleves = school.studentIds;
        const QList<int> &profs = school.teacherIds;
        int ligne = 0;
        for (int i = 1; i <= activites; ++i) {
            const QDate jour = QDate(2024, 9, 2).addDays(i % 280);
            const bool parUtilisateur = i % 3 == 0 || profs.isEmpty();
            a.bindValue(0, i);
            a.bindValue(1, QStringLiteral("Activité %1").arg(i));
            a.bindValue(2, kAnneeActBench);
            a.bindValue(3, jour.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            a.bindValue(4, parUtilisateur ? 0 : profs[i % profs.size()]);
            a.bindValue(5, parUtilisateur ? QStringLiteral("SECR") : QString());
            a.bindValue(6, i % 2 ? QStringLiteral("2024-09-02 00:00:00") : QStringLiteral("1899-12-30 00:00:00"));
            a.bindValue(7, i % 7 == 0 ? 1 : 0);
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
    std::unique_ptr<TFrmActivitePedagogique> fenetre;
    int participants = 0;
    int etudes = 0;
};

TBenchEnvCache<ActivitesBenchEnv, TdmComposant> g_activitesBench;
bool g_activitesFausses = false;

// An outing row as a bare reader keeps it: the columns the model reads.
struct TActiviteBrute
{
    int id = 0, annee = 0, organisateur = 0, transport = 0, frais = 0;
    QString textes[17];
    TDateTime dates[7];
    bool drapeaux[3] = {};
    double amicale = 0, cout = 0;
    QString encadrants[5], matieres[7];
};

struct TLigneBrute
{
    int id = 0, eleve = 0, activite = 0;
    bool etude = false;
};

struct TLectureBrute
{
    QList<TActiviteBrute> activites;
    QList<TLigneBrute> lignes;

    void Lit()
    {
        activites.clear();
        lignes.clear();
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT ACTIVITE_ID, ANNEE_ACTIVITE, ORGANISATEUR_ID, TYPE_TRANSPORT, FRAIS_ID, NOM_ACTIVITE, "
            "LIEU_DEPART, LIEU_RETOUR, ORGANISATEUR_CODE, INFO_TRANSPORT, REMARQUE, ADRESSE, NUMERO, BOITE, "
            "LOCALITE, CODE_POSTAL, PAYS, TELEPHONE, MAIL, RAISON, NOTE, IMPRESSION_USER, DATE_DEPART, "
            "HEURE_DEPART, DATE_RETOUR, HEURE_RETOUR, DATE_DEMANDE, DATE_ACCEPTATION, IMPRESSION_DATE, FLG_MODIF, "
            "FLG_REFUS, FLG_ACTIVITE_ECOLE, COUT_AMICALE, COUT_SANS_AMICALE, ENCADREMENT1, ENCADREMENT2, "
            "ENCADREMENT3, ENCADREMENT4, ENCADREMENT5, MATIERE1, MATIERE2, MATIERE3, MATIERE4, MATIERE5, "
            "MATIERE6, MATIERE7 FROM ACTIVITE WHERE ANNEE_ACTIVITE = ? ORDER BY ACTIVITE_ID"));
        q.bindValue(0, kAnneeActBench);
        if (!q.exec())
            throw Exception(q.lastError().text());
        while (q.next()) {
            TActiviteBrute &a = activites.emplace_back();
            a.id = q.value(0).toInt();
            a.annee = q.value(1).toInt();
            a.organisateur = q.value(2).toInt();
            a.transport = q.value(3).toInt();
            a.frais = q.value(4).toInt();
            for (int i = 0; i < 17; ++i)
                a.textes[i] = q.value(5 + i).toString();
            for (int i = 0; i < 7; ++i)
                a.dates[i] = BenchStoredDate(q.value(22 + i));
            for (int i = 0; i < 3; ++i)
                a.drapeaux[i] = q.value(29 + i).toInt() == 1;
            a.amicale = q.value(32).toDouble();
            a.cout = q.value(33).toDouble();
            for (int i = 0; i < 5; ++i)
                a.encadrants[i] = q.value(34 + i).toString();
            for (int i = 0; i < 7; ++i)
                a.matieres[i] = q.value(39 + i).toString();
        }
        q.prepare(QStringLiteral("SELECT ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID, FLG_ETUDE FROM ACTIVITE_ELEVE "
                                 "WHERE ACTIVITE_ID >= ? ORDER BY ACTIVITE_ELEVE_ID"));
        q.bindValue(0, activites.isEmpty() ? 0 : activites.first().id);
        if (!q.exec())
            throw Exception(q.lastError().text());
        while (q.next())
            lignes.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt() == 1});
    }
};

bool ActBenchErreur(benchmark::State &state, const char *message)
{
    g_activitesFausses = true;
    state.SkipWithError(message);
    return false;
}

bool ActBenchLectureBrute(benchmark::State &state, const ActivitesBenchEnv &env, const TLectureBrute &brute)
{
    int p = 0, s = 0;
    for (const TLigneBrute &l : brute.lignes)
        (l.etude ? s : p) += 1;
    if (brute.activites.size() != state.range(0) || p != env.participants || s != env.etudes)
        return ActBenchErreur(state, "the plain side did not read the rows written");
    return true;
}

void BM_HistoriqueFenetre(benchmark::State &state)
{
    ActivitesBenchEnv &env = g_activitesBench.Get(int(state.range(0)));
    TFrmActivitePedagogique &fenetre = *env.fenetre;
    TLectureBrute brute;
    RunPlainBesideOurs(
        state, state.range(0), [&] { brute.Lit(); },
        [&] {
            env.ecole->ReleaseActivites();
            fenetre.AfficheHistorique();
        });
    if (!ActBenchLectureBrute(state, env, brute))
        return;
    QTreeWidget *liste = fenetre.lvActivites;
    if (!fenetre.VueHistorique() || liste->topLevelItemCount() != brute.activites.size()) {
        ActBenchErreur(state, "the history does not show every outing");
        return;
    }
    QSet<int> ids;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        ids.insert(liste->topLevelItem(i)->data(0, TFrmActivitePedagogique::RoleActivite).toInt());
    for (const TActiviteBrute &a : brute.activites)
        if (!ids.contains(a.id)) {
            ActBenchErreur(state, "an outing is missing from the history");
            return;
        }
    if (fenetre.ActiviteSelectionnee() == 0 || fenetre.Resume().isEmpty())
        ActBenchErreur(state, "the first outing's summary is not shown");
}

void BM_LectureActivites(benchmark::State &state)
{
    ActivitesBenchEnv &env = g_activitesBench.Get(int(state.range(0)));
    TEcole &ecole = *env.ecole;
    TLectureBrute brute;
    int p = 0, s = 0, n = 0;
    RunPlainBesideOurs(
        state, state.range(0), [&] { brute.Lit(); },
        [&] {
            ecole.ReleaseActivites();
            TAllActivite &activites = *ecole.GetAllActivite();
            const QHash<int, QList<TActiviteEleve *>> parActivite = ecole.GetAllActiviteEleve()->GroupeParActivite();
            p = s = 0;
            n = activites.Count();
            for (int i = 0; i < n; ++i)
                for (const TActiviteEleve *l : parActivite.value(activites.GetItem(i)->Id))
                    (l->FLG_ETUDE ? s : p) += 1;
        });
    if (!ActBenchLectureBrute(state, env, brute))
        return;
    if (n != state.range(0) || p != env.participants || s != env.etudes)
        ActBenchErreur(state, "the model did not read the rows written");
}

BENCHMARK(BM_HistoriqueFenetre)->Arg(kActivitesBench)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LectureActivites)->Arg(kActivitesBench)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_activitesBench.Reset(); });
    return g_activitesFausses ? 1 : rc;
}
