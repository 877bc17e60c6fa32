// The class council's lists over the whole fixture school, against reading
// the same rows with bare QSqlQuery.
//
// BM_ListeResultats/n and BM_RegistrePreparatoire/n, n pupils (120 classes
// for 3,000), a decision for every pupil (codes 1 to 4, a quarter postponed
// with two postponed subjects), four subjects over three periods per card:
// - plain: the listed pupils' study rows (the year's secondary classes, the
//   leavers left out), then their cards, the cards' periods and the cards'
//   lines: four prepared forward-only selects in one transaction, values
//   converted by hand and put under their card; for the results list, the
//   cards of the postponed pupils only, as the list reads them;
// - ours (the "Time" column): the list over every secondary class, the cards
//   it needs read 256 ahead across classes (TCartesEnAvance), each released
//   after the pupil's line. The year and its grids are loaded once, before
//   the rounds.
// Counters: "ratio" (ours / plain, medians of the rounds; aim at most 3);
// "plain_study_ms", "plain_card_ms", "plain_lines_ms": the plain side's
// statements (card = the card rows; lines = periods and lines), per round;
// "peak_heap_kb" and "peak_heap_tenth_kb": the heap's peak above its level
// before the walk, for the whole school and for its first tenth of classes
// (at most one lot of 256 cards is held: the whole school's peak is that
// lot's, about 5-6 MB, where a tenth of the classes reads fewer cards);
// "cached_cards" left after a walk (0).
// Measured beside the four selects (17 Dec, load 2-3 on 8 shared cores,
// medians of 5), 300 / 3,000 pupils: SQLite results list 1.62 / 1.73,
// register 1.80 / 2.04; PostgreSQL results list 0.73 / 1.29, register
// 0.63 / 1.38. Before, the cards were read class by class (three statements
// a class, about 50 classes): SQLite 2.50 / 4.60 and 2.36 / 3.06,
// PostgreSQL 1.85 / 3.78 and 1.11 / 4.63.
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

struct PlainCarteListe
{
    int id = 0, eleve = 0;
    std::vector<std::pair<int, double>> periodes;
    std::vector<PlainLigneListe> lignes;
};

// The plain way: the listed pupils' study rows, then their cards, the cards'
// periods and lines, one select each.
struct PlainListes
{
    explicit PlainListes(QSqlDatabase &conn) : study(conn), card(conn), periods(conn), lines(conn)
    {
        for (QSqlQuery *q : {&study, &card, &periods, &lines})
            q->setForwardOnly(true);
        // The lists' pupils: the year's secondary classes, without the leavers.
        const QString listes = QStringLiteral(
            "FROM ETUDES e JOIN CLASSE c ON c.CLASSE_CODE = e.CLASSE_CODE WHERE e.ANNEE_SCOLAIRE = ? AND "
            "c.TYPE_ENSEIGNEMENT NOT IN (10, 11) AND e.DATE_SORTIE IS NULL");
        study.prepare(QStringLiteral("SELECT e.ELEVE_ID, e.TYPE_RESULTAT, e.RESULTAT, e.DATE_LIBRE, "
                                     "e.RESTRICTIONS, e.CONSEIL, e.FORME_SECTION_AUTORISE ") +
                      listes);
        // The cards as the year reads them: pupil, year and the grid's definition.
        const QString cartes =
            QStringLiteral("SELECT b.BULLETINID, b.ELEVEID ") + listes +
            QStringLiteral(" AND (? = 0 OR e.TYPE_RESULTAT IN (3, 30)) AND EXISTS (SELECT 1 FROM BULLETIN_CLASSE d "
                           "WHERE d.BULLETINCLASSEID = b.BULLETINCLASSEID AND d.CODEETUDE = e.CLASSE_CODE AND "
                           "d.CODEGRILLE = e.GRILLE_CODE AND d.ANNEESCOLAIRE = e.ANNEE_SCOLAIRE)");
        const QString jointure = QStringLiteral(" JOIN BULLETIN_ELEVE b ON b.ELEVEID = e.ELEVE_ID AND "
                                                "b.ANNEESCOLAIRE = e.ANNEE_SCOLAIRE");
        QString cartesJointes = cartes;
        cartesJointes.replace(QStringLiteral(" WHERE e.ANNEE_SCOLAIRE"), jointure + QStringLiteral(" WHERE e.ANNEE_SCOLAIRE"));
        card.prepare(cartesJointes + QStringLiteral(" ORDER BY b.BULLETINID"));
        QString ids = cartesJointes;
        ids.replace(QStringLiteral("SELECT b.BULLETINID, b.ELEVEID "), QStringLiteral("SELECT b.BULLETINID "));
        periods.prepare(QStringLiteral("SELECT BULLETINID, PERIODE_NUM, COTETOTALE FROM BULLETIN_ELEVE_PERIODE "
                                       "WHERE BULLETINID IN (") +
                        ids + QStringLiteral(") ORDER BY BULLETINID, PERIODE_NUM"));
        lines.prepare(QStringLiteral("SELECT BULLETINID, PERIODE_NUM, MATIEREID, COTE, AJOURNE, DIFFERE FROM "
                                     "BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (") +
                      ids + QStringLiteral(") ORDER BY BULLETINID, PERIODE_NUM"));
    }

    // The cards only where the list reads them: for the results list, the
    // postponed pupils'. The pupils listed and the cards read.
    std::pair<size_t, size_t> Read(bool carteSiAjourne)
    {
        size_t n = 0, eleves = 0;
        QElapsedTimer t;
        t.start();
        study.bindValue(0, kYearListes);
        RunListes(study);
        while (study.next()) {
            ++eleves;
            n += size_t(study.value(1).toInt()) + size_t(study.value(2).toInt()) +
                 size_t(study.value(4).toString().size());
        }
        study.finish();
        nsEtude += t.nsecsElapsed();
        t.restart();
        card.bindValue(0, kYearListes);
        card.bindValue(1, carteSiAjourne ? 1 : 0);
        RunListes(card);
        std::vector<PlainCarteListe> cartes;
        while (card.next())
            cartes.push_back({card.value(0).toInt(), card.value(1).toInt(), {}, {}});
        card.finish();
        nsCarte += t.nsecsElapsed();
        t.restart();
        for (QSqlQuery *q : {&periods, &lines}) {
            q->bindValue(0, kYearListes);
            q->bindValue(1, carteSiAjourne ? 1 : 0);
        }
        RunListes(periods);
        size_t at = 0;
        const auto carte = [&](int id) -> PlainCarteListe * {
            while (at < cartes.size() && cartes[at].id < id)
                ++at;
            return at < cartes.size() && cartes[at].id == id ? &cartes[at] : nullptr;
        };
        while (periods.next())
            if (PlainCarteListe *c = carte(periods.value(0).toInt()))
                c->periodes.emplace_back(periods.value(1).toInt(), periods.value(2).toDouble());
        periods.finish();
        at = 0;
        RunListes(lines);
        while (lines.next())
            if (PlainCarteListe *c = carte(lines.value(0).toInt()))
                c->lignes.push_back({lines.value(1).toInt(), lines.value(2).toInt(),
                                     lines.value(3).toString().trimmed(),
                                     lines.value(4).toString() == QLatin1String("1"),
                                     lines.value(5).toString() == QLatin1String("1")});
        lines.finish();
        nsLignes += t.nsecsElapsed();
        for (const PlainCarteListe &c : cartes)
            n += c.periodes.size() + c.lignes.size();
        benchmark::DoNotOptimize(n);
        return {eleves, cartes.size()};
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
    // The plain side reads the same pupils, and the cards the list reads.
    int cartesLues = 0;
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        const int code = eleves[i]->GetEtude().TYPE_RESULTAT;
        cartesLues += definitions[i] > 0 && (genre == TListeBench::Registre || code == 3 || code == 30);
    }
    DataModule1->DBItm->StartTransaction();
    const auto [elevesBruts, cartesBrutes] = plain.Read(genre == TListeBench::Resultats);
    DataModule1->DBItm->Commit();
    plain.nsEtude = plain.nsCarte = plain.nsLignes = 0;
    if (elevesBruts != size_t(eleves.size()) || cartesBrutes != size_t(cartesLues)) {
        state.SkipWithError(QStringLiteral("the plain side reads %1 pupils and %2 cards, the list %3 and %4")
                                .arg(elevesBruts)
                                .arg(cartesBrutes)
                                .arg(eleves.size())
                                .arg(cartesLues)
                                .toStdString()
                                .c_str());
        Clock::Reset();
        return;
    }

    std::vector<double> ours, bare;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        DataModule1->DBItm->StartTransaction();
        benchmark::DoNotOptimize(plain.Read(genre == TListeBench::Resultats));
        DataModule1->DBItm->Commit();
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
