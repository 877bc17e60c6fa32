// What the replay of a kiosk's offline day costs: one movement file of n
// lines (one meal each for n pupils, a second apart, after the loss time),
// none of them stored yet.
//
// BM_RejeuHorsConnexion/lines: each round empties the day's rows and puts the
// loss file back (untimed), runs the plain side, empties again, then ours.
// - plain: the file read and split, the day's stored rows read for the
//   pairing (one prepared select), the meal type's price read, then in one
//   transaction the counter moved once for the block and one prepared
//   insert a row;
// - ours (the "Time" column): TJournalBorne::ReplayOfflineMeals, with the
//   persons found in a hash as both sides.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Each side's rows are counted after it runs; a wrong count reports an error
// instead of a figure and the run fails. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "demo/SchoolFixture.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeJournalBench = 2024;
// The pupils numbered from here exist only in the environment's hash. The fixture school has 60
// pupils of its own, and the replayed lines do not refer to them.
constexpr int kPremierEleveBench = 100000;

// The stored forms of the day and times, as the program writes them.
const QString kJourBenchTexte = QStringLiteral("2025-01-15 00:00:00");

TDateTime JourBench()
{
    return TDateTime::EncodeDate(2025, 1, 15);
}

// One environment serves every round of a given line count: the movement file and the hash are
// built once, and Remet puts back only what a replay changes. Members are destroyed in reverse
// order, so the journal goes before the folder it works in, and the data module goes last.
struct JournalBenchEnv
{
    explicit JournalBenchEnv(int lignes) : nombre(lignes)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeJournalBench});
        // Sixteen hours is later than the last meal even in the largest run: 3,000 lines start at
        // 11:00:00 and end at 11:49:59.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 16, 0, 0, 0));
        {
            TTypesRepas types;
            auto *t = new TTypeRepas;
            t->LIBELLE = QStringLiteral("Repas chaud");
            t->TYPE_REPAS = kTypeRepasRepas;
            t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
            types.Add(t);
            types.Save();
            // The identifier is read after Save and while the list is still in scope; the file's
            // lines and both sides' rows depend on it.
            typeId = t->Id;
        }
        journal = std::make_unique<TJournalBorne>(dossier.path());
        QByteArray b;
        // The header is converted character by character to code page 1252. The lines below hold
        // only ASCII, so toLatin1 is enough for them.
        for (const QChar c : QString(kEnteteMouvements + CRLF))
            b.append(char(Cp1252Code(c)));
        for (int i = 0; i < nombre; ++i) {
            TEleveCds e;
            e.Id = kPremierEleveBench + i;
            e.Matricule = QStringLiteral("M%1").arg(e.Id);
            eleves.insert(e.Matricule, e);
            b += QStringLiteral("%1;%2;15/01/2025;%3\r\n")
                     .arg(e.Matricule)
                     .arg(typeId)
                     .arg(QTime(11, 0, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss")))
                     .toLatin1();
        }
        // The file is written once, under the name the journal gives for that day, and both sides
        // read it there. Remet does not rewrite it.
        QFile f(journal->MovementFilePath(JourBench()));
        f.open(QIODevice::WriteOnly);
        f.write(b);
        f.close();
        contexte.AnneeScolaire = kAnneeJournalBench;
        contexte.BorneId = 1;
        contexte.Machine = QStringLiteral("BORNE-BENCH");
        contexte.Version = QStringLiteral("1.0.0.0");
        // The lambda captures this object, so the context must not be used after the environment
        // is gone. An unknown code gives an empty optional rather than a default pupil.
        contexte.FindStudent = [this](const QString &m) -> std::optional<TEleveCds> {
            const auto it = eleves.constFind(m);
            return it == eleves.cend() ? std::nullopt : std::optional<TEleveCds>(*it);
        };
        contexte.FindStaff = [](const QString &) -> std::optional<TPersonnelCds> { return std::nullopt; };
    }
    // The fixed time is global state and would otherwise outlive the environment that set it.
    ~JournalBenchEnv() { Clock::Reset(); }

    // The day without its rows and the loss before its first line.
    void Remet()
    {
        // Deleting by meal type is enough, because the type was created for this benchmark.
        // COUNTERS is not put back, so the plain side's identifiers keep rising from round to
        // round.
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_TYPE_ID = ?"));
        q.addBindValue(typeId);
        if (!q.exec())
            throw Exception(q.lastError().text());
        // The replay's state file goes too, so that a round cannot start from what the previous
        // one left there. The loss is set at 08:00, three hours before the first meal, and is
        // written only if its file is gone.
        QFile::remove(journal->Path(kFichierEtatRejeu));
        QString erreur;
        if (!journal->ConnectionLossFilePresent() &&
            !journal->WriteConnectionLossFile(TDateTime::EncodeDateTime(2025, 1, 15, 8, 0, 0, 0), erreur))
            throw Exception(erreur);
    }

    // Returns -1 when the count cannot be read. That never equals a line count, so a failed query
    // ends as a reported error.
    int Lignes() const
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE REPAS_TYPE_ID = ?"));
        q.addBindValue(typeId);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }

    int nombre;
    int typeId = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QTemporaryDir dossier;
    std::unique_ptr<TJournalBorne> journal;
    QHash<QString, TEleveCds> eleves;
    TContexteRejeu contexte;
};

TBenchEnvCache<JournalBenchEnv, TdmComposant> g_journal;
// Carries a failed check out of the benchmark functions to main, which turns it into the exit
// code.
bool g_journalFaux = false;

void JournalBenchErreur(benchmark::State &state, const char *message)
{
    g_journalFaux = true;
    state.SkipWithError(message);
}

// The plain side: the same file, the same pairing read, the same rows.
void RejouePlain(JournalBenchEnv &env)
{
    QSqlDatabase db = DataModule1->DBItm->Connection();
    QFile f(env.journal->MovementFilePath(JourBench()));
    f.open(QIODevice::ReadOnly);
    // Splitting on the line feed leaves a carriage return on each line, which trimmed() removes
    // below, and an empty last piece, which the four-field test drops.
    const QList<QByteArray> lignes = f.readAll().split('\n');
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, HEURE_REPAS FROM REPAS_ELEVE "
                             "WHERE DATE_REPAS = ?"));
    q.addBindValue(kJourBenchTexte);
    q.exec();
    // Counts rows per key instead of only noting the key, so duplicates pair off one by one: with
    // two stored rows and three identical lines, one line is still written.
    QHash<QString, int> stockes;
    while (q.next())
        stockes[QStringLiteral("%1;%2;%3;%4")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toInt())
                    .arg(BenchStoredDate(q.value(3)).ToTime().toString(QStringLiteral("HH:mm:ss")))] += 1;
    q.prepare(QStringLiteral("SELECT MONTANT FROM REPAS_TYPE WHERE REPAS_TYPE_ID = ?"));
    q.addBindValue(env.typeId);
    q.exec();
    const QVariant montant = q.next() ? q.value(0) : QVariant();

    struct Ligne
    {
        int eleve, type;
        QTime heure;
    };
    QList<Ligne> aEcrire;
    // Starts at 1 because piece 0 is the header.
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QList<QByteArray> champs = lignes[i].trimmed().split(';');
        if (champs.size() != 4)
            continue;
        const auto it = env.eleves.constFind(QString::fromLatin1(champs[0]));
        if (it == env.eleves.cend())
            continue;
        const int type = champs[1].toInt();
        // The text must match the key built from the stored rows character for character: pupil, 0
        // for no staff member, type, then the time as HH:mm:ss.
        const QString cle =
            QStringLiteral("%1;0;%2;%3").arg(it->Id).arg(type).arg(QString::fromLatin1(champs[3]));
        if (int &n = stockes[cle]; n > 0) {
            --n;
            continue;
        }
        aEcrire.append(
            {it->Id, type, QTime::fromString(QString::fromLatin1(champs[3]), QStringLiteral("HH:mm:ss"))});
    }

    // The counter's move and the rows are committed together, so a failed insert gives the
    // identifiers back as well.
    db.transaction();
    QSqlQuery c(db);
    c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    c.addBindValue(int(aEcrire.size()));
    c.exec();
    c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    c.exec();
    // Steps back to the value before the block. With the counter at 500 and 300 rows, it moves to
    // 800, id starts at 500, and the rows take 501 to 800.
    int id = (c.next() ? c.value(0).toInt() : 0) - int(aEcrire.size());
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, "
                               "REPAS_TYPE_ID, DATE_REPAS, HEURE_REPAS, "
                               "COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, FLG_FACTURER, "
                               "ANNEE_SCOLAIRE, DATE_REPAS_PRIS, "
                               "DATE_ENREGISTREMENT, MACHINE_PRIS, VERSION_QUIO, BORNE_ID) "
                               "VALUES (?, ?, 0, ?, ?, ?, ?, 1, 1, 1, 0, ?, ?, ?, ?, ?, ?)"));
    const QString maintenant = Clock::Now().ToDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (const Ligne &l : std::as_const(aEcrire)) {
        // Values are bound by position, so these calls must follow the order of the twelve
        // placeholders. After each exec, binding starts again at the first one.
        ins.addBindValue(++id);
        ins.addBindValue(l.eleve);
        ins.addBindValue(l.type);
        const QString heure = l.heure.toString(QStringLiteral("HH:mm:ss"));
        ins.addBindValue(kJourBenchTexte);
        // A time alone is stored on 1899-12-30, the zero day of TDateTime.
        ins.addBindValue(QString(QStringLiteral("1899-12-30 ") + heure));
        ins.addBindValue(montant);
        ins.addBindValue(kAnneeJournalBench);
        ins.addBindValue(QString(QStringLiteral("2025-01-15 ") + heure));
        ins.addBindValue(maintenant);
        ins.addBindValue(env.contexte.Machine);
        ins.addBindValue(env.contexte.Version);
        ins.addBindValue(env.contexte.BorneId);
        if (!ins.exec()) {
            db.rollback();
            throw Exception(ins.lastError().text());
        }
    }
    db.commit();
}

void BM_RejeuHorsConnexion(benchmark::State &state)
{
    JournalBenchEnv &env = g_journal.Get(int(state.range(0)));
    std::vector<double> nosTemps, plainTemps;
    int plainLignes = 0, nosLignes = 0, ecrits = 0;
    for (auto _ : state) {
        // Both resets happen outside the timed spans, and each side starts from an empty day.
        env.Remet();
        QElapsedTimer t;
        t.start();
        RejouePlain(env);
        plainTemps.push_back(t.nsecsElapsed() / 1e9);
        plainLignes = env.Lignes();
        env.Remet();
        t.restart();
        const TRapportRejeu r = env.journal->ReplayOfflineMeals(env.contexte);
        nosTemps.push_back(t.nsecsElapsed() / 1e9);
        // Only our side's time is handed to the library; the plain side appears through the
        // counters alone.
        state.SetIterationTime(nosTemps.back());
        nosLignes = env.Lignes();
        // An unfinished replay becomes -1, so it fails the check below whatever number of rows it
        // wrote.
        ecrits = r.Termine ? r.Ecrits : -1;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(nosTemps) / BenchMedian(plainTemps);
    state.counters["plain_ms"] = BenchMedian(plainTemps) * 1e3;
    // The plain side is checked first, since a ratio against incomplete work means nothing. Ours
    // must agree twice, in the rows found in the table and in the number the replay reports.
    if (plainLignes != env.nombre)
        JournalBenchErreur(state, "the plain side did not write every line's row");
    else if (nosLignes != env.nombre || ecrits != env.nombre)
        JournalBenchErreur(state, "the replay did not write every line's row once");
}

// Manual time is needed because the loop body also holds the resets, the counts and the plain
// side.
BENCHMARK(BM_RejeuHorsConnexion)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RejeuHorsConnexion)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The cache is global, so the callback empties it instead of leaving the database and folder
    // to static destruction.
    const int rc = RunBenchmarksMain(argc, argv, [] { g_journal.Reset(); });
    return g_journalFaux ? 1 : rc;
}
