// What transferring the administration's student file costs: 3,000 new
// pupils of the ordinary layout, every row valid, into a school of the year.
//
// BM_TransfertSiel/pupils: each round runs the plain side, then ours, on the
// same school (the rows of the round before deleted, untimed).
// - plain: the records the file gives, known beforehand, written by three
//   prepared QSqlQuery inserts per pupil (identity, address, study row) in
//   one transaction, the identifiers from the counters;
// - ours (the "Time" column): TTransfertSiel::Transfer on the file read
//   before: each row's pupil looked for (matricule, national number, the
//   duplicate search), written with his address and study row in a
//   transaction of his own, the year loaded again, the exit step.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check wants both sides to write the same pupils, addresses and rows.
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "statistics/SielImport.h"
#include "statistics/SielTransfert.h"
#include "statistics/tests/SielFixture.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kAnneeTrBench = 2024;
// Set by a failed check and read by main once the run is over, so that a skipped benchmark also
// ends the program with 1.
bool g_transfertFaux = false;

void TrBenchErreur(benchmark::State &state, const char *message)
{
    g_transfertFaux = true;
    state.SkipWithError(message);
}

// Turns the false that QSqlQuery::exec returns into an Exception, which the catch in
// BM_TransfertSiel receives; otherwise a failed insert would be timed as if it had written its
// row.
void TrExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The query is bound to the connection of DBItm, so what it runs belongs to the transaction begun
// on that same object.
QSqlQuery TrPrepare(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

// Gives the last identifier used for a table, so a caller adds 1 for the first free one: a counter
// at 120 gives 121. A table without a counter row gives -1.
qint64 TrCompteur(const QString &table)
{
    QSqlQuery q = TrPrepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = ?"));
    q.addBindValue(table);
    TrExec(q);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// An empty text is bound as SQL NULL, not as an empty string.
QVariant TrTexte(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// A zero date becomes SQL NULL; any other is written as ISO text.
QVariant TrDate(TDateTime d)
{
    return d.IsZero() ? QVariant() : QVariant(d.ToIsoText());
}

// One "?" per column, so a bind position is the column's index in the list: three columns A, B, C
// give "(A, B, C) VALUES (?,?,?)". The names are joined in unescaped, which suits the constant
// lists below.
QString TrInsertion(const QString &table, const QStringList &colonnes)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
           colonnes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(colonnes.size(), QStringLiteral("?")).join(u',') + QLatin1Char(')');
}

// The rows each pupil gets, in the order of the columns below.
struct TrLignes
{
    // The identifiers are left out, as they are known only at insertion: eleves starts at NOM,
    // adresse at ADRESSE and etudes at CLASSE_CODE.
    QVariantList eleves, adresse, etudes;
};

// The order is a contract with TrLignesDe: value c of TrLignes::eleves goes to column c + 1, after
// ELEVE_ID. Moving a column here without moving its value there would write it into the wrong
// field.
const QStringList kTrEleves{QStringLiteral("ELEVE_ID"),       QStringLiteral("NOM"),
                            QStringLiteral("PRENOM"),         QStringLiteral("MATRICULE"),
                            QStringLiteral("SEXE_TYPE"),      QStringLiteral("LIEU_NAISSANCE"),
                            QStringLiteral("CODE_PAYS_NAIS"), QStringLiteral("CODE_NATIONALITE"),
                            QStringLiteral("NISS"),           QStringLiteral("NAISSANCE_DATE")};
// Same shift of one as for the pupils: value 0 is ADRESSE, column 1.
const QStringList kTrAdresse{
    QStringLiteral("ELEVE_ID"),  QStringLiteral("ADRESSE"),      QStringLiteral("NUMERO"),
    QStringLiteral("NUM_BOITE"), QStringLiteral("CODE_POSTAL2"), QStringLiteral("LOCALITE"),
    QStringLiteral("CODE_PAYS"), QStringLiteral("TEL_DOMICILE"), QStringLiteral("TEL_BUREAU"),
    QStringLiteral("NOM_RESP"),  QStringLiteral("PRENOM_RESP"),  QStringLiteral("QUALITE_RESP")};
// Two identifiers come first here, so value c goes to column c + 2: value 0 is CLASSE_CODE and
// value 11 is ANNEE_SCOLAIRE, column 13.
const QStringList kTrEtudes{QStringLiteral("ETUDE_ID"),          QStringLiteral("ELEVE_ID"),
                            QStringLiteral("CLASSE_CODE"),       QStringLiteral("GRILLE_CODE"),
                            QStringLiteral("CODE_IMPLANTATION"), QStringLiteral("INSCRIPTION_DATE"),
                            QStringLiteral("SOUS_CLASSE"),       QStringLiteral("CODE_RELIGION"),
                            QStringLiteral("CODE_LANGUE"),       QStringLiteral("CODE_INTEXT"),
                            QStringLiteral("DATE_INS_CLASSE"),   QStringLiteral("DATE_MAJ"),
                            QStringLiteral("FLG_FONDAMENTAL"),   QStringLiteral("ANNEE_SCOLAIRE")};

// Turns the rows already read into bindable values. It is called before the timer starts, so the
// plain side's time holds the SQL work and not this conversion.
std::vector<TrLignes> TrLignesDe(const TSiel &siel, TDateTime maj)
{
    std::vector<TrLignes> lignes;
    for (int i = 0; i < int(siel.Lignes().size()); ++i) {
        const TInfoSiel r = siel.ReadRow(i);
        TrLignes l;
        l.eleves = {
            TrTexte(r.Nom),           TrTexte(r.Prenom),       TrTexte(r.Matricule),       TrTexte(r.Sexe),
            TrTexte(r.LieuNaissance), TrTexte(r.CodePaysNais), TrTexte(r.CodeNationalite), TrTexte(r.Niss),
            TrDate(r.NaissanceDate)};
        l.adresse = {TrTexte(r.Adresse),     TrTexte(r.Numero),     TrTexte(r.NumBoite),
                     TrTexte(r.CodePostal),  TrTexte(r.Localite),   TrTexte(r.CodePays),
                     TrTexte(r.TelDomicile), TrTexte(r.TelBureau),  TrTexte(r.NomResp),
                     TrTexte(r.PrenomResp),  TrTexte(r.QualiteResp)};
        // The language is CodeLangue1, or CodeLangueAlt1 when the first is empty. The inscription
        // date serves twice, as it stands and through DateOnly for DATE_INS_CLASSE.
        l.etudes = {TrTexte(r.ClasseCode),
                    TrTexte(r.GrilleCode),
                    TrTexte(r.CodeImplantation),
                    TrDate(r.InscriptionDate),
                    TrTexte(r.SousClasse),
                    TrTexte(r.CodeReligion),
                    TrTexte(r.CodeLangue1.isEmpty() ? r.CodeLangueAlt1 : r.CodeLangue1),
                    TrTexte(r.CodeIntExt),
                    TrDate(DateOnly(r.InscriptionDate)),
                    TrDate(maj),
                    r.Fondamental ? 1 : 0,
                    kAnneeTrBench};
        lignes.push_back(std::move(l));
    }
    return lignes;
}

// The plain way: three prepared inserts per pupil in one transaction, the
// counters moved past the identifiers used.
void TrInsertionsNues(const std::vector<TrLignes> &lignes)
{
    TDatabase *db = DataModule1->DBItm;
    // One transaction around all the pupils means one commit for the whole file, where the other
    // side pays for one per pupil.
    db->StartTransaction();
    QSqlQuery eleves = TrPrepare(TrInsertion(QStringLiteral("ELEVES"), kTrEleves));
    QSqlQuery adresse = TrPrepare(TrInsertion(QStringLiteral("ADRESSE"), kTrAdresse));
    QSqlQuery etudes = TrPrepare(TrInsertion(QStringLiteral("ETUDES"), kTrEtudes));
    QSqlQuery compteur =
        TrPrepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = ?"));
    // Both first identifiers are read once and the loop adds i. With a counter at 0 and 3,000
    // pupils, the identifiers run from 1 to 3000 and the counter is moved to 3000 afterwards.
    const qint64 premierEleve = TrCompteur(QStringLiteral("ELEVES")) + 1;
    const qint64 premiereEtude = TrCompteur(QStringLiteral("ETUDES")) + 1;
    for (int i = 0; i < int(lignes.size()); ++i) {
        const TrLignes &l = lignes[size_t(i)];
        // Binding by position replaces the value of the pupil before, so each statement is
        // prepared once and run again for every row. All positions must be bound anew on each
        // pass.
        eleves.bindValue(0, premierEleve + i);
        for (int c = 0; c < l.eleves.size(); ++c)
            eleves.bindValue(c + 1, l.eleves[c]);
        TrExec(eleves);
        adresse.bindValue(0, premierEleve + i);
        for (int c = 0; c < l.adresse.size(); ++c)
            adresse.bindValue(c + 1, l.adresse[c]);
        TrExec(adresse);
        etudes.bindValue(0, premiereEtude + i);
        // The study row has its own identifier at 0 and points to the pupil through the one used
        // for the two inserts above.
        etudes.bindValue(1, premierEleve + i);
        for (int c = 0; c < l.etudes.size(); ++c)
            etudes.bindValue(c + 2, l.etudes[c]);
        TrExec(etudes);
    }
    // ADRESSE is absent because its rows carry only the pupil's identifier. Without this step the
    // next reader of the counters would be given identifiers already used.
    for (const QString &table : {QStringLiteral("ELEVES"), QStringLiteral("ETUDES")}) {
        compteur.bindValue(0, qint64(lignes.size()));
        compteur.bindValue(1, table);
        TrExec(compteur);
    }
    db->Commit();
}

// What a side wrote: each pupil's matricule, name, town and study row.
QStringList TrEcrits()
{
    // The inner joins drop a pupil who lacks his address or study row, so an incomplete transfer
    // shows as a shorter list. Sorting by matricule makes the two sides comparable line by line;
    // identifiers are not selected, since the counters have moved on between the sides.
    QSqlQuery q = TrPrepare(QStringLiteral(
        "SELECT E.MATRICULE, E.NOM, E.PRENOM, A.LOCALITE, T.CLASSE_CODE, T.SOUS_CLASSE, T.GRILLE_CODE, "
        "T.ANNEE_SCOLAIRE FROM ELEVES E, ADRESSE A, ETUDES T WHERE A.ELEVE_ID = E.ELEVE_ID AND "
        "T.ELEVE_ID = E.ELEVE_ID ORDER BY E.MATRICULE"));
    TrExec(q);
    QStringList lignes;
    while (q.next()) {
        QStringList v;
        // The bound is the number of columns selected above and must change with them.
        for (int c = 0; c < 8; ++c)
            v << q.value(c).toString();
        lignes << v.join(u'|');
    }
    return lignes;
}

// Empties the three tables, the rows that refer to a pupil before the pupils themselves. The
// counters are left as they are, so later identifiers go on from the last one used.
void TrVide()
{
    TDatabase *db = DataModule1->DBItm;
    for (const char *table : {"ETUDES", "ADRESSE", "ELEVES"})
        db->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

// The school is built with no pupil, so the rows found after a transfer come from the file alone.
// The source label set here is the one the benchmark gives to ParametresDeTest; the two must
// agree.
struct TrEnv
{
    TrEnv()
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 0, .year = kAnneeTrBench});
        GlobalParams.ANNEE = kAnneeTrBench;
        GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
        GlobalParams.IMPLANTA.clear();
    }
    std::unique_ptr<TestDataModule> module;
};

// Built on first use and kept for the whole program. Statics are destroyed in reverse order of
// declaration, so the environment goes before the component; keep the two in this order.
std::unique_ptr<TdmComposant> g_trComposant;
std::unique_ptr<TrEnv> g_trEnv;

// Google Benchmark is given only the time of Transfer; the plain times are collected beside it in
// nus. Each round leaves the tables empty, and the rows are compared once the loop is over.
void BM_TransfertSiel(benchmark::State &state)
{
    if (!g_trComposant)
        g_trComposant = std::make_unique<TdmComposant>();
    if (!g_trEnv)
        g_trEnv = std::make_unique<TrEnv>();
    const int eleves = int(state.range(0));
    QTemporaryDir dir;
    const QString chemin = siel_test::EcritFichier(
        dir, QStringLiteral("siel.csv"),
        siel_test::ContenuFichier(TSourceSiel::Ordinaire,
                                  siel_test::ElevesValides(TSourceSiel::Ordinaire, kAnneeTrBench, eleves)));
    if (chemin.isEmpty()) {
        TrBenchErreur(state, "the file was not written");
        return;
    }
    Clock::SetFixed(MakeDate(15, 10, kAnneeTrBench));
    const TParametresSiel parametres =
        siel_test::ParametresDeTest(QStringLiteral("Siel (ordinaire)"), kAnneeTrBench);
    std::vector<double> nos, nus;
    QStringList ecritsNus, ecritsNos;
    bool faux = false;
    try {
        // A call that ended in an exception may have left rows behind, and a pupil already there
        // would not be counted as new.
        TrVide();
        for (auto _ : state) {
            TSiel siel(parametres, siel_test::ReferentielsDeTest());
            siel.SetStudentList({}, false);
            // A row in error would spoil the comparison, so the run stops instead of timing a
            // smaller file.
            if (!siel.OpenFile(chemin) || !siel.LignesEnErreur().isEmpty()) {
                faux = true;
                break;
            }
            const std::vector<TrLignes> lignes = TrLignesDe(siel, DataModule1->GetServerDateTime());

            QElapsedTimer t;
            t.start();
            TrInsertionsNues(lignes);
            nus.push_back(t.nsecsElapsed() / 1e9);
            // The rows are read back before they are deleted, and outside the timed part. The
            // deletion then lets the other side meet the same empty school.
            ecritsNus = TrEcrits();
            TrVide();

            // Loaded after the deletion, so this year does not hold the pupils the plain side
            // wrote.
            auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeTrBench, QString(), false,
                                                  TDateTime(), std::nullopt, false);
            TEcole *annee = ecole.get();
            TDialoguesSiel d;
            // The lambda holds ecole by reference and replaces what it owns, which destroys the
            // former year. From then on annee dangles: only the pointer returned may be used, and
            // nothing below touches annee.
            d.rechargeEcole = [&ecole] {
                ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeTrBench, QString(), false,
                                                 TDateTime(), std::nullopt, false);
                return ecole.get();
            };
            TTransfertSiel transfert(siel, annee, d);
            // Restarted after the construction, so loading the year and building the transfer stay
            // out of the measure; the reload made during Transfer is counted.
            t.restart();
            const TBilanTransfertSiel bilan = transfert.Transfer();
            nos.push_back(t.nsecsElapsed() / 1e9);
            state.SetIterationTime(nos.back());
            ecritsNos = TrEcrits();
            TrVide();
            // Each pupil must be counted as new; a lower number means that some row was not
            // written as a new pupil.
            if (bilan.nouveaux != eleves)
                faux = true;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        faux = true;
    }
    Clock::Reset();
    // Tested first, because after a break or an exception the two lists may be incomplete or come
    // from different rounds.
    if (faux) {
        TrBenchErreur(state, "the transfer did not write every pupil of the file");
        return;
    }
    // The size is checked as well as the equality, or two sides that both wrote nothing would
    // pass. The lists are those of the last round.
    if (ecritsNos.size() != eleves || ecritsNos != ecritsNus) {
        TrBenchErreur(state, "the two sides do not write the same rows");
        return;
    }
    state.SetItemsProcessed(state.iterations() * eleves);
    // Medians of seconds: 3.0 for ours beside 1.5 for the plain side gives a ratio of 2, and
    // plain_ms is then 1500.
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    state.counters["plain_ms"] = BenchMedian(nus) * 1e3;
}

// The count is fixed at three rounds, so the median is the middle one and a single slow round does
// not move it.
BENCHMARK(BM_TransfertSiel)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv);
    return g_transfertFaux ? 1 : rc;
}
