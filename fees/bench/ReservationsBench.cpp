// What memorising a bank file costs: n lines read from a layout-1 file
// (LireFichierBancaire), matched against n stored lines (half of the year,
// half of the year before), the new ones saved and booked as fee top-ups
// (code 20000) of the demo pupils, beside a bare insert of the same rows
// (EXTRAITS and FRAIS_PAIEMENT, prepared statements of the driver, one
// transaction): the rows a first, untimed memorising stored, read back with
// every column it filled, inserted again under new identifiers. Half of the
// file is already stored. The reading is ours alone: the bare side inserts
// rows it holds in memory already. The rows each round adds are deleted
// before the next, outside the timing. Both sides write the lines' identity
// (CLE_MOUVEMENT, REF_MOUVEMENT) and keep its unique index; ours also takes
// the money lock and reads again which lines are stored already.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within five times the plain side and grow linearly from
// 2,500 to 10,000 lines. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/SchoolServices.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/FeesSchema.h"
#include "fees/LecturesBancaires.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kReservYear = 2024;
constexpr int kReservFormat = 1;
const QString kReservCompteEcole = QStringLiteral("BE00 ECOLE");
bool g_reservFaux = false;

void ReservRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

TExtrait ReservLigne(int i, int annee, int eleveId)
{
    TExtrait l;
    l.DONNEUR_ORDRE = QStringLiteral("Famille %1").arg(i);
    l.DATE_VIREMENT = TDateTime::EncodeDate(annee, 9, 1) + (i % 300);
    l.MONTANT = Currency::FromRaw(100000 + (i % 37) * 2500);
    l.COMMUNICATION = GetCommunicationStructuree(20000, eleveId);
    l.NUM_CPT_DONNEUR = QStringLiteral("BE%1").arg(i, 14, 10, QLatin1Char('0'));
    l.NUM_COMPTE = kReservCompteEcole;
    return l;
}

// The line as a layout-1 bank writes it: number, date, value date, amount
// with a decimal comma, payer account, payer, communication.
QString ReservLigneFichier(int numero, const TExtrait &l)
{
    const QString date = l.DATE_VIREMENT.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
    QStringList champs(9);
    champs[0] = QString::number(numero);
    champs[1] = date;
    champs[2] = date;
    champs[3] = l.MONTANT.ToSqlText().replace(QLatin1Char('.'), QLatin1Char(','));
    champs[6] = l.NUM_CPT_DONNEUR;
    champs[7] = l.DONNEUR_ORDRE;
    champs[8] = l.COMMUNICATION;
    return champs.join(QLatin1Char(';'));
}

struct ReservEnv
{
    explicit ReservEnv(int lines)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kReservYear});
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                 "COMMUNICATION, NUM_CPT_DONNEUR, ANNEE_SCOLAIRE, NUM_COMPTE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        int id = 1;
        for (int i = 0; i < lines; ++i) {
            const int annee = i % 2 == 0 ? kReservYear : kReservYear - 1;
            const TExtrait l = ReservLigne(i, annee, Eleve(i));
            q.bindValue(0, id++);
            q.bindValue(1, l.DONNEUR_ORDRE);
            q.bindValue(2, l.DATE_VIREMENT.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            q.bindValue(3, l.MONTANT.ToSqlText());
            q.bindValue(4, l.COMMUNICATION);
            q.bindValue(5, l.NUM_CPT_DONNEUR);
            q.bindValue(6, annee);
            q.bindValue(7, l.NUM_COMPTE);
            ReservRun(q);
        }
        QSqlQuery c(db->Connection());
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'EXTRAITS'"));
        c.bindValue(0, id + 10);
        ReservRun(c);
        db->Commit();
        // The file: every other line stored already (of Y or Y - 1), the
        // others new, one in the layout-1 form per line.
        QStringList texte{QStringLiteral("Mouvements du compte BE00 ECOLE"),
                          QStringLiteral("N°;Date;Valeur;Montant;;;Compte;Nom;Communication")};
        for (int i = 0; i < lines; ++i) {
            const bool connue = i % 2 == 0;
            const int n = connue ? i / 2 * 2 + (i / 2 % 2) : lines + i;
            const int annee = connue && n % 2 == 1 ? kReservYear - 1 : kReservYear;
            const TExtrait l = ReservLigne(n, annee, Eleve(n));
            fichier << l;
            texte << ReservLigneFichier(i + 1, l);
            if (!connue)
                ++nouvelles;
        }
        chemin = dossier.filePath(QStringLiteral("extraits.csv"));
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(texte.join(QStringLiteral("\r\n")).toLatin1() + "\r\n") < 0)
            throw Exception(QStringLiteral("Le fichier de mouvements n'a pas pu être écrit."));
    }

    int Eleve(int i) const { return school.studentIds[i % 40]; }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<TExtrait> fichier; // what the file holds
    QTemporaryDir dossier;
    QString chemin;
    int nouvelles = 0;
};

std::unique_ptr<ReservEnv> g_reservEnv;
int g_reservSize = 0;

ReservEnv &ReservGet(int lines)
{
    if (g_reservSize != lines) {
        g_reservEnv.reset();
        g_reservEnv = std::make_unique<ReservEnv>(lines);
        g_reservSize = lines;
    }
    return *g_reservEnv;
}

// Takes out what a round added.
void ReservNettoie(int premierExtrait)
{
    TDatabase *db = DataModule1->DBItm;
    for (const char *sql :
         {"DELETE FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID >= ?", "DELETE FROM EXTRAITS WHERE EXTRAIT_ID >= ?"}) {
        QSqlQuery q(db->Connection());
        q.prepare(QString::fromLatin1(sql));
        q.bindValue(0, premierExtrait);
        ReservRun(q);
    }
}

// The rows a memorising stored, as the driver reads them back: the bare side
// inserts exactly these (every column ours wrote), under new identifiers.
struct ReservRangees
{
    QStringList extraitsColonnes, paiementsColonnes;
    std::vector<QVariantList> extraits, paiements;
    int extraitsCle = -1, paiementsCle = -1, paiementsExtrait = -1;
};

// The columns of `table` that hold a value in a row it reads from
// `premier` on, and those rows.
void ReservLitRangees(const QString &table, const QString &cle, int premier, QStringList &colonnes,
                      std::vector<QVariantList> &rangees)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE EXTRAIT_ID >= ? ORDER BY ") +
              cle);
    q.bindValue(0, premier);
    ReservRun(q);
    const QSqlRecord r = q.record();
    std::vector<QVariantList> toutes;
    std::vector<bool> remplie(size_t(r.count()), false);
    while (q.next()) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i) {
            v << q.value(i);
            if (!q.value(i).isNull())
                remplie[size_t(i)] = true;
        }
        toutes.push_back(v);
    }
    QList<int> gardees;
    for (int i = 0; i < r.count(); ++i)
        if (remplie[size_t(i)]) {
            gardees << i;
            colonnes << r.fieldName(i).toUpper();
        }
    for (const QVariantList &v : toutes) {
        QVariantList g;
        for (int i : gardees)
            g << v[i];
        rangees.push_back(g);
    }
}

ReservRangees ReservLitRangees(int premier)
{
    ReservRangees r;
    ReservLitRangees(QStringLiteral("EXTRAITS"), QStringLiteral("EXTRAIT_ID"), premier, r.extraitsColonnes,
                     r.extraits);
    ReservLitRangees(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("EXTRAIT_ID"), premier,
                     r.paiementsColonnes, r.paiements);
    r.extraitsCle = int(r.extraitsColonnes.indexOf(QStringLiteral("EXTRAIT_ID")));
    r.paiementsCle = int(r.paiementsColonnes.indexOf(QStringLiteral("FRAIS_PAIEMENT_ID")));
    r.paiementsExtrait = int(r.paiementsColonnes.indexOf(QStringLiteral("EXTRAIT_ID")));
    if (r.extraitsCle < 0 || r.paiementsCle < 0 || r.paiementsExtrait < 0 ||
        r.extraits.size() != r.paiements.size())
        throw Exception(QStringLiteral("Les lignes enregistrées n'ont pas pu être relues."));
    return r;
}

QString ReservInsertion(const QString &table, const QStringList &colonnes)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
           colonnes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(colonnes.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Each line and its payment, as ours wrote them, in one transaction.
int ReservPlain(const ReservRangees &r, int premier)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery e(db->Connection());
    e.prepare(ReservInsertion(QStringLiteral("EXTRAITS"), r.extraitsColonnes));
    QSqlQuery p(db->Connection());
    p.prepare(ReservInsertion(QStringLiteral("FRAIS_PAIEMENT"), r.paiementsColonnes));
    int id = premier, n = 0;
    for (size_t i = 0; i < r.extraits.size(); ++i) {
        const QVariantList &l = r.extraits[i];
        for (int c = 0; c < l.size(); ++c)
            e.bindValue(c, c == r.extraitsCle ? QVariant(id) : l[c]);
        ReservRun(e);
        const QVariantList &m = r.paiements[i];
        for (int c = 0; c < m.size(); ++c)
            p.bindValue(c, c == r.paiementsCle || c == r.paiementsExtrait ? QVariant(id) : m[c]);
        ReservRun(p);
        ++id;
        ++n;
    }
    db->Commit();
    return n;
}

// As the import window does it: the file read, the lines matched, the new
// ones stamped and memorised.
int ReservOurs(const ReservEnv &env)
{
    TEcole annee(QStringLiteral("0"), kReservYear, QString(), false, TDateTime(), std::nullopt, false);
    TEcole precedente(QStringLiteral("0"), kReservYear - 1, QString(), false, TDateTime(), std::nullopt,
                      false);
    TLectureBancaire lecture = LireFichierBancaire(kReservFormat, env.chemin, kReservYear);
    if (lecture.Refuse())
        throw Exception(lecture.Message());
    NormaliseCommunications(lecture.Mouvements);
    TExtraits lignes(kReservYear);
    std::vector<std::unique_ptr<TExtrait>> nouvelles;
    for (const TMouvementLu &m : std::as_const(lecture.Mouvements)) {
        auto l = std::make_unique<TExtrait>();
        l->Id = -1;
        l->DONNEUR_ORDRE = m.DonneurOrdre;
        l->DATE_VIREMENT = m.DateVirement;
        l->MONTANT = m.Montant;
        l->COMMUNICATION = m.Communication;
        l->NUM_CPT_DONNEUR = m.NumCptDonneur;
        l->TRANSACTION_REF = m.TransactionRef;
        l->NOM_FICHIER = QStringLiteral("extraits.csv");
        l->NUM_COMPTE = m.NumCompte.isEmpty() ? kReservCompteEcole : m.NumCompte;
        if (lignes.FindSame(*l) || lignes.FindSameInPreviousYear(*l))
            continue;
        nouvelles.push_back(std::move(l));
    }
    const TDateTime maintenant = GetServerNow();
    QList<TLigneImport> liste;
    for (auto &l : nouvelles) {
        l->AJOUTER_PAR = QStringLiteral("BENCH");
        l->DATE_AJOUT = maintenant;
        l->VERSION_QUIO = GetVersionApplication();
        TLigneImport ligne;
        ligne.Movement = lignes.Add(l.release());
        liste << ligne;
    }
    const TResultatMemorisation m = SaveAndBookMovements({&annee, &precedente, nullptr, &lignes}, liste);
    return m.Reservation.Comptabilises;
}

int ReservMaxExtrait()
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("select max(EXTRAIT_ID) from EXTRAITS"));
    q.Open();
    return q.Fields(0).AsInteger();
}

void BM_MemoriseFichier(benchmark::State &state)
{
    ReservEnv &env = ReservGet(int(state.range(0)));
    GlobalParams.FLG_LIMITA = false;
    CurrentUser.SessionOuverte = false;
    std::vector<double> ourTimes, plainTimes;
    // Once, untimed: what ours stores, for the bare side to insert.
    const int depart = ReservMaxExtrait() + 1;
    int ours = ReservOurs(env);
    const ReservRangees rangees = ReservLitRangees(depart);
    ReservNettoie(depart);
    int plain = 0;
    for (auto _ : state) {
        const int premier = ReservMaxExtrait() + 1;
        QElapsedTimer t;
        t.start();
        plain = ReservPlain(rangees, premier + 1000000);
        plainTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        ReservNettoie(premier);
        t.restart();
        ours = std::min(ours, ReservOurs(env));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ourTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        ReservNettoie(premier);
    }
    state.counters["plain_ms"] = BenchMedian(plainTimes);
    state.counters["ratio"] = BenchMedian(ourTimes) / std::max(BenchMedian(plainTimes), 1e-9);
    state.SetItemsProcessed(int64_t(state.iterations()) * env.fichier.size());
    if (plain != env.nouvelles || ours != env.nouvelles) {
        g_reservFaux = true;
        state.SkipWithError("a side did not book every new line");
    }
}

BENCHMARK(BM_MemoriseFichier)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoriseFichier)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MemoriseFichier)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_reservEnv.reset(); });
    return g_reservFaux ? 1 : rc;
}
