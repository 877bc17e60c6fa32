// The class council's lists over the whole fixture school, against reading
// the same rows with bare QSqlQuery.
//
// BM_ListeResultats/n and BM_RegistrePreparatoire/n, n pupils (120 classes
// for 3,000), a decision for every pupil (codes 1 to 4, a quarter postponed
// with two postponed subjects), four subjects over three periods per card:
// - plain: per pupil, the study row, then the card row (pupil, year, class
//   definition), its periods and its lines by the card's key (prepared forward-only selects in one
//   transaction, values converted by hand); for the results list, the cards
//   of the postponed pupils only, as the list reads them;
// - ours (the "Time" column): the list over every secondary class, the cards
//   it needs in a class read together when it starts on the class, each
//   released after the pupil's line. The year and its grids are loaded
//   once, before the rounds.
// Counters: "ratio" (ours / plain, medians of the rounds; aim at most 3);
// "plain_study_ms", "plain_card_ms", "plain_lines_ms": the plain side's
// statements (card = the card row; lines = periods and lines), per round;
// "peak_heap_kb" and "peak_heap_tenth_kb": the heap's peak above its level
// before the walk, for the whole school and for its first tenth of classes
// (when the cards are released as the walk goes, they differ by the list's
// own records, about 1 KB a pupil); "cached_cards" left after a walk (0).
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/DocumentsDeliberation.h"
#include "reportcard/ListesDeliberation.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <thread>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kYearListes = 2024;

void RunListes(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct ListesEnv
{
    explicit ListesEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / 25, kYearListes});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(db.Connection());
        q.prepare(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 1 + ELEVE_ID % 4, RESULTAT = 1 WHERE "
                                 "ANNEE_SCOLAIRE = ?"));
        q.bindValue(0, kYearListes);
        RunListes(q);
        // The postponed pupils (code 3) have their first two subjects postponed.
        q.prepare(QStringLiteral(
            "UPDATE BULLETIN_ELEVE_MATIERE SET AJOURNE = '1' WHERE PERIODE_NUM = 1 AND BULLETINID IN (SELECT "
            "b.BULLETINID FROM BULLETIN_ELEVE b WHERE b.ELEVEID % 4 = 2) AND MATIEREID IN (SELECT "
            "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE POS <= 2)"));
        RunListes(q);
        db.Commit();
    }
    int students;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

std::unique_ptr<ListesEnv> g_listes;

ListesEnv &EnvListes(int students)
{
    if (!g_listes || g_listes->students != students) {
        g_listes.reset();
        g_listes = std::make_unique<ListesEnv>(students);
    }
    return *g_listes;
}

struct PlainLigneListe
{
    int periode = 0, matiere = 0;
    QString cote;
    bool ajourne = false, differe = false;
};

// The plain way: per pupil, the study row, then the card, its periods and
// its lines by the card's key.
struct PlainListes
{
    explicit PlainListes(QSqlDatabase &conn) : study(conn), card(conn), periods(conn), lines(conn)
    {
        for (QSqlQuery *q : {&study, &card, &periods, &lines})
            q->setForwardOnly(true);
        study.prepare(
            QStringLiteral("SELECT TYPE_RESULTAT, RESULTAT, DATE_LIBRE, RESTRICTIONS, CONSEIL, "
                           "FORME_SECTION_AUTORISE FROM ETUDES WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
        // The card as the year reads it: pupil, year and class definition.
        card.prepare(
            QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ? "
                           "AND BULLETINCLASSEID = ?"));
        periods.prepare(
            QStringLiteral("SELECT PERIODE_NUM, COTETOTALE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID "
                           "= ? ORDER BY PERIODE_NUM"));
        lines.prepare(QStringLiteral("SELECT PERIODE_NUM, MATIEREID, COTE, AJOURNE, DIFFERE FROM "
                                     "BULLETIN_ELEVE_MATIERE WHERE BULLETINID = ? ORDER BY PERIODE_NUM"));
    }
    // The card only when the list reads it: the results list, for the
    // postponed pupils.
    size_t Read(int pupil, int definition, bool carteSiAjourne)
    {
        size_t n = 0;
        QElapsedTimer t;
        t.start();
        study.bindValue(0, pupil);
        study.bindValue(1, kYearListes);
        RunListes(study);
        int code = 0;
        while (study.next()) {
            code = study.value(0).toInt();
            n += size_t(code) + size_t(study.value(1).toInt()) + size_t(study.value(3).toString().size());
        }
        study.finish();
        nsEtude += t.nsecsElapsed();
        if (carteSiAjourne && code != 3 && code != 30)
            return n;
        t.restart();
        card.bindValue(0, pupil);
        card.bindValue(1, kYearListes);
        card.bindValue(2, definition);
        RunListes(card);
        const int id = card.next() ? card.value(0).toInt() : 0;
        card.finish();
        nsCarte += t.nsecsElapsed();
        t.restart();
        periods.bindValue(0, id);
        RunListes(periods);
        std::vector<std::pair<int, double>> p;
        while (periods.next())
            p.emplace_back(periods.value(0).toInt(), periods.value(1).toDouble());
        periods.finish();
        lines.bindValue(0, id);
        RunListes(lines);
        std::vector<PlainLigneListe> l;
        while (lines.next())
            l.push_back({lines.value(0).toInt(), lines.value(1).toInt(), lines.value(2).toString().trimmed(),
                         lines.value(3).toString() == QLatin1String("1"),
                         lines.value(4).toString() == QLatin1String("1")});
        lines.finish();
        nsLignes += t.nsecsElapsed();
        return n + p.size() + l.size();
    }
    QSqlQuery study, card, periods, lines;
    qint64 nsEtude = 0, nsCarte = 0, nsLignes = 0;
};

// The most heap in use while it lives, above what was in use when it was
// made, sampled by a thread of its own (glibc's counters).
class TPicTas
{
public:
    TPicTas() : m_base(EnUsage()), m_pic(m_base)
    {
        m_fil = std::thread([this] {
            while (!m_fin.load()) {
                m_pic = std::max(m_pic.load(), EnUsage());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~TPicTas() { Arrete(); }
    long CroissanceKb()
    {
        Arrete();
        m_pic = std::max(m_pic.load(), EnUsage());
        return long((m_pic.load() - m_base) / 1024);
    }

private:
    static long long EnUsage()
    {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    }
    void Arrete()
    {
        m_fin = true;
        if (m_fil.joinable())
            m_fil.join();
    }
    long long m_base;
    std::atomic<long long> m_pic;
    std::atomic<bool> m_fin{false};
    std::thread m_fil;
};

double MedianListes(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int CartesEnCache(const QList<TEleve *> &eleves)
{
    int n = 0;
    for (TEleve *e : eleves)
        n += !e->Cache.Slot(TCacheEleve::Bulletins).IsEmpty();
    return n;
}

enum class TListeBench { Resultats, Registre };

// One list over those classes; its record count.
int ConstruitListe(TListeBench genre, const TContexteListes &c, const QList<TClasse *> &classes,
                   const QList<TEleve *> &eleves)
{
    if (genre == TListeBench::Resultats) {
        const TReportDataTree t = BuildListeResultats(c, classes, eleves);
        int n = 0;
        for (int i = 0; i < t.Count(); ++i)
            n += t.Node(i).LineCount();
        return n;
    }
    const TListeDeliberation l = RegistrePreparatoire(c, classes, eleves);
    int n = 0;
    for (const TNoeudDocument &classe : l.Noeuds)
        n += int(classe.Enfants.size());
    return n;
}

void BenchListe(benchmark::State &state, TListeBench genre)
{
    EnvListes(static_cast<int>(state.range(0)));
    Clock::SetFixed(TDateTime::EncodeDateTime(kYearListes + 1, 6, 25, 10, 0, 0));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYearListes, QString(), false, TDateTime(), std::nullopt, false);
    QList<TClasse *> classes;
    QList<TEleve *> eleves;
    QList<int> definitions; // the card's class definition, as the year finds it
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        if (classe->IsFondamental())
            continue;
        classes << classe;
        for (int e = 0; e < classe->NbEleves(); ++e) {
            TEleve *eleve = classe->GetEleve(e);
            if (eleve->FlgSortie)
                continue;
            TGrille *grille = eleve->GetGrille();
            const TClasseBulletin *d = grille ? grille->GetClasseBulletin() : nullptr;
            eleves << eleve;
            definitions << (d ? d->Id : -1);
        }
    }
    TContexteListes contexte;
    contexte.Ecole = &ecole;
    contexte.Session = 1;
    PlainListes plain(conn);

    // Checked once: every pupil listed, no card left cached; the heap's peak
    // over the walk of the whole school against the walk of its first tenth.
    const QList<TClasse *> dixieme = classes.mid(0, std::max<qsizetype>(1, classes.size() / 10));
    // The study rows are the year's, kept once read: read before measuring.
    for (TEleve *e : eleves)
        e->GetEtude();
    long picDixieme = 0, picTout = 0;
    {
        TPicTas pic;
        ConstruitListe(genre, contexte, dixieme, eleves);
        picDixieme = pic.CroissanceKb();
    }
    int lignes = 0;
    {
        TPicTas pic;
        lignes = ConstruitListe(genre, contexte, classes, eleves);
        picTout = pic.CroissanceKb();
    }
    const int enCache = CartesEnCache(eleves);
    if (lignes != eleves.size() || enCache != 0) {
        state.SkipWithError("the list does not hold every pupil, or cards stayed cached");
        Clock::Reset();
        return;
    }

    std::vector<double> ours, bare;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        DataModule1->DBItm->StartTransaction();
        size_t n = 0;
        for (qsizetype i = 0; i < eleves.size(); ++i)
            n += plain.Read(eleves[i]->ELEVE_ID, definitions[i], genre == TListeBench::Resultats);
        DataModule1->DBItm->Commit();
        benchmark::DoNotOptimize(n);
        bare.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        benchmark::DoNotOptimize(ConstruitListe(genre, contexte, classes, eleves));
        ours.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ours.back());
    }
    state.SetItemsProcessed(state.iterations() * eleves.size());
    state.counters["ratio"] = MedianListes(ours) / MedianListes(bare);
    state.counters["plain_ms"] = MedianListes(bare) * 1e3;
    state.counters["peak_heap_kb"] = double(picTout);
    state.counters["peak_heap_tenth_kb"] = double(picDixieme);
    state.counters["cached_cards"] = enCache;
    state.counters["pupils"] = double(eleves.size());
    state.counters["plain_study_ms"] = plain.nsEtude / 1e6 / double(state.iterations());
    state.counters["plain_card_ms"] = plain.nsCarte / 1e6 / double(state.iterations());
    state.counters["plain_lines_ms"] = plain.nsLignes / 1e6 / double(state.iterations());
    Clock::Reset();
}

void BM_ListeResultats(benchmark::State &state)
{
    BenchListe(state, TListeBench::Resultats);
}

void BM_RegistrePreparatoire(benchmark::State &state)
{
    BenchListe(state, TListeBench::Registre);
}

BENCHMARK(BM_ListeResultats)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrePreparatoire)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_listes.reset(); });
}
