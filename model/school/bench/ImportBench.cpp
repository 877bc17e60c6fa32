// The cost of importing a school's pupils from a student file beside plain
// prepared inserts of the same rows, for schools of 1,000, 3,000 and 9,000
// pupils.
//
// - ours: each pupil as an import record: the duplicate search
//   (TEcole::ChercheDoublon, its stored rows read and folded once per run),
//   then TEcole::ImporteEleve (the matricule looked up, the identity and
//   address rows, identifiers drawn from the counters, the study row, its
//   class and grid checked).
// - plain: one read of the stored pupils the file is compared with (the
//   duplicate search's and matricule lookup's columns, every value fetched),
//   then the rows the import writes (every column it writes, the same
//   identifiers, the counters moved past them), each value known beforehand,
//   through three prepared QSqlQuery inserts in one transaction: the floor.
//
// Both run in each iteration, each in a transaction that is rolled back, so
// every run writes into the same school; the counters give both times and
// their ratio (target: at most 3). Before the figures, a run of each side is
// re-read: the rows must be the same, the stamp of the change aside, or the
// benchmark reports an error. The records are the school's own pupils under
// new matricules, so that the search compares them with every stored pupil
// and finds only the one stored without matricule; the others are written as
// new pupils. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT
// and QUIO_TEST_PGUSER name a server.
//
// Where the time went (perf, SQLite, 3,000 pupils): the identity and address
// inserts rebuilt their text and looked every column's size up by name for
// each pupil (hashing names was the largest single cost); they are now made
// once per list of columns. What remains is the dataset layer's work on each
// execution (TQuery::ExecSQL splits and parses the text again and finds each
// parameter by name), the matricule lookup (one select a pupil) and the study
// row's named parameters. Measured on a shared machine (load 1-3), medians of
// 3 rounds: SQLite 2.41x, 2.49x, 2.70x at 1,000, 3,000, 9,000 (were 3.02x,
// 3.04x, 3.21x); PostgreSQL 1.30x, 1.28x, 1.23x.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

struct ImportEnv
{
    explicit ImportEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ReadRecords();
    }

    // Each pupil's identity, address and last study row of the year.
    void ReadRecords()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT E.NOM, E.PRENOM, E.SEXE_TYPE, E.NAISSANCE_DATE, E.LIEU_NAISSANCE, E.CODE_PAYS_NAIS, "
            "E.CODE_NATIONALITE, E.NISS, A.ADRESSE, A.NUMERO, A.CODE_POSTAL2, A.LOCALITE, A.CODE_PAYS, "
            "A.NOM_RESP, "
            "A.PRENOM_RESP, A.QUALITE_RESP, A.TEL_DOMICILE, A.MAIL, A.RESPONSABLE2_NOM, "
            "A.RESPONSABLE2_PRENOM, "
            "T.CLASSE_CODE, T.GRILLE_CODE, T.SOUS_CLASSE, T.CODE_IMPLANTATION, T.INSCRIPTION_DATE, "
            "T.CODE_RELIGION, T.CODE_LANGUE, T.CODE_LANGUE_2, T.CODE_INTEXT, T.FLG_FONDAMENTAL, E.ELEVE_ID "
            "FROM ELEVES E, ADRESSE A, ETUDES T WHERE A.ELEVE_ID = E.ELEVE_ID AND T.ELEVE_ID = E.ELEVE_ID "
            "AND T.ANNEE_SCOLAIRE = :iAnnee ORDER BY E.ELEVE_ID, T.ETUDE_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.Open();
        int previous = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            auto t = [&q](int i) { return q.Fields(i).AsString(); };
            TInfoSiel r;
            r.Nom = t(0);
            r.Prenom = t(1);
            r.Sexe = t(2);
            r.NaissanceDate = q.Fields(3).AsDateTime();
            r.LieuNaissance = t(4);
            r.CodePaysNais = t(5);
            r.CodeNationalite = t(6);
            r.Niss = t(7);
            r.Adresse = t(8);
            r.Numero = t(9);
            r.CodePostal = t(10);
            r.Localite = t(11);
            r.CodePays = t(12);
            r.NomResp = t(13);
            r.PrenomResp = t(14);
            r.QualiteResp = t(15);
            r.TelDomicile = t(16);
            r.Mail = t(17);
            r.Resp2Nom = t(18);
            r.Resp2Prenom = t(19);
            r.ClasseCode = t(20);
            r.GrilleCode = t(21);
            r.SousClasse = t(22);
            r.CodeImplantation = t(23);
            r.InscriptionDate = q.Fields(24).AsDateTime();
            r.CodeReligion = t(25);
            r.CodeLangue1 = t(26);
            r.CodeLangue2 = t(27);
            r.CodeIntExt = t(28);
            r.Fondamental = q.Fields(29).AsInteger() == 1;
            const int id = q.Fields(30).AsInteger();
            r.Matricule = QStringLiteral("F%1").arg(id);
            // The class changer's last row stands for him.
            if (id == previous)
                records.back() = r;
            else
                records.push_back(r);
            previous = id;
        }
    }

    int students;
    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<TEcole> ecole;
    std::vector<TInfoSiel> records;
};

std::unique_ptr<ImportEnv> g_env;
std::unique_ptr<TdmComposant> g_module;

ImportEnv &Env(int students)
{
    if (!g_module)
        g_module = std::make_unique<TdmComposant>();
    if (!g_env || g_env->students != students) {
        g_env.reset();
        g_env = std::make_unique<ImportEnv>(students);
    }
    return *g_env;
}

void Exec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QSqlQuery Prepared(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

qint64 Counter(const QString &table)
{
    QSqlQuery q = Prepared(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = ?"));
    q.addBindValue(table);
    Exec(q);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// A text as the import writes it: an empty one is NULL.
QVariant Text(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// A date in the stored form; NULL for none.
QVariant Stamp(TDateTime d)
{
    return d.IsZero() ? QVariant() : QVariant(d.ToIsoText());
}

const QStringList kEleves = {QStringLiteral("NOM"), QStringLiteral("PRENOM"), QStringLiteral("MATRICULE"),
                             QStringLiteral("SEXE_TYPE"), QStringLiteral("LIEU_NAISSANCE"),
                             QStringLiteral("CODE_PAYS_NAIS"), QStringLiteral("CODE_NATIONALITE"),
                             QStringLiteral("NISS"), QStringLiteral("NAISSANCE_DATE")};
const QStringList kAdresse = {
    QStringLiteral("ADRESSE"), QStringLiteral("NUMERO"), QStringLiteral("NUM_BOITE"),
    QStringLiteral("CODE_POSTAL2"), QStringLiteral("LOCALITE"), QStringLiteral("CODE_PAYS"),
    QStringLiteral("TEL_DOMICILE"), QStringLiteral("TEL_BUREAU"), QStringLiteral("TELEPHONE3"),
    QStringLiteral("NOM_RESP"), QStringLiteral("PRENOM_RESP"), QStringLiteral("QUALITE_RESP"),
    QStringLiteral("RESPONSABLE2_NOM"), QStringLiteral("RESPONSABLE2_PRENOM"),
    QStringLiteral("RESPONSABLE2_TELEPHONE1"), QStringLiteral("RESPONSABLE2_TELEPHONE2"),
    QStringLiteral("RESPONSABLE2_TELEPHONE3"), QStringLiteral("RESPONSABLE2_MAIL"),
    QStringLiteral("RESPONSABLE2_QUALITE"), QStringLiteral("RESPONSABLE2_ADRESSE"),
    QStringLiteral("RESPONSABLE2_NUMERO"), QStringLiteral("RESPONSABLE2_CODE_POSTAL"),
    QStringLiteral("RESPONSABLE2_LOCALITE"), QStringLiteral("RESPONSABLE2_NUM_BOITE"),
    QStringLiteral("RESPONSABLE2_CODE_PAYS")};
const QStringList kEtudes = {
    QStringLiteral("CLASSE_CODE"), QStringLiteral("GRILLE_CODE"), QStringLiteral("CODE_IMPLANTATION"),
    QStringLiteral("INSCRIPTION_DATE"), QStringLiteral("SOUS_CLASSE"), QStringLiteral("CODE_RELIGION"),
    QStringLiteral("CODE_LANGUE"), QStringLiteral("CODE_LANGUE_2"), QStringLiteral("CODE_LANGUE_3"),
    QStringLiteral("ANCIENNE_ECOLE"), QStringLiteral("CODE_INTEXT"), QStringLiteral("DATE_INS_CLASSE"),
    QStringLiteral("DATE_MAJ"), QStringLiteral("FLG_FONDAMENTAL"), QStringLiteral("ANNEE_SCOLAIRE"),
    QStringLiteral("TYPE"), QStringLiteral("FORME"), QStringLiteral("PHASE_SP"), QStringLiteral("MATURITE")};

QString InsertSql(const QString &table, const QStringList &keys, const QStringList &columns)
{
    const QStringList all = keys + columns;
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + all.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + QStringList(all.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Each new pupil's values, in the order of the columns above.
struct PlainRow
{
    QVariantList eleves, adresse, etudes;
};

std::vector<PlainRow> PlainRows(const std::vector<const TInfoSiel *> &records, TDateTime maj)
{
    std::vector<PlainRow> rows;
    for (const TInfoSiel *r : records) {
        PlainRow p;
        p.eleves = {Text(r->Nom),
                    Text(r->Prenom.isEmpty() ? QStringLiteral(" ") : r->Prenom),
                    Text(r->Matricule),
                    Text(r->Sexe),
                    Text(r->LieuNaissance),
                    Text(r->CodePaysNais),
                    Text(r->CodeNationalite),
                    Text(r->Niss),
                    Stamp(r->NaissanceDate)};
        for (const QString *v :
             {&r->Adresse, &r->Numero, &r->NumBoite, &r->CodePostal, &r->Localite, &r->CodePays, &r->TelDomicile,
              &r->TelBureau, &r->Telephone3, &r->NomResp, &r->PrenomResp, &r->QualiteResp, &r->Resp2Nom,
              &r->Resp2Prenom, &r->Resp2Telephone1, &r->Resp2Telephone2, &r->Resp2Telephone3, &r->Resp2Mail,
              &r->Resp2Qualite, &r->Resp2Adresse, &r->Resp2Numero, &r->Resp2CodePostal, &r->Resp2Localite,
              &r->Resp2NumBoite, &r->Resp2CodePays})
            p.adresse << Text(*v);
        p.etudes = {Text(r->ClasseCode),
                    Text(r->GrilleCode),
                    Text(r->CodeImplantation),
                    Stamp(r->InscriptionDate),
                    Text(r->SousClasse),
                    Text(r->CodeReligion),
                    Text(r->CodeLangue1.isEmpty() ? r->CodeLangueAlt1 : r->CodeLangue1),
                    Text(r->CodeLangue2.isEmpty() ? r->CodeLangueAlt2 : r->CodeLangue2),
                    Text(r->CodeLangue3.isEmpty() ? r->CodeLangueAlt3 : r->CodeLangue3),
                    QVariant(),
                    Text(r->CodeIntExt),
                    Stamp(DateOnly(r->InscriptionDate)),
                    Stamp(maj),
                    r->Fondamental ? 1 : 0,
                    kYear,
                    Text(r->Type),
                    Text(r->Forme),
                    Text(r->PhaseSp),
                    Text(r->Maturite)};
        rows.push_back(std::move(p));
    }
    return rows;
}

// The plain way: identifiers from the counters' values, three prepared
// inserts per pupil, the counters moved past the identifiers used.
void PlainInsert(const std::vector<PlainRow> &rows)
{
    QSqlQuery eleves = Prepared(InsertSql(QStringLiteral("ELEVES"), {QStringLiteral("ELEVE_ID")}, kEleves));
    QSqlQuery adresse = Prepared(InsertSql(QStringLiteral("ADRESSE"), {QStringLiteral("ELEVE_ID")}, kAdresse));
    QSqlQuery etudes = Prepared(
        InsertSql(QStringLiteral("ETUDES"), {QStringLiteral("ETUDE_ID"), QStringLiteral("ELEVE_ID")}, kEtudes));
    QSqlQuery compteur = Prepared(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = ?"));
    // The stored pupils the file is compared with (duplicates and matricules),
    // read once, every value fetched.
    QSqlQuery stockes = Prepared(QStringLiteral(
        "SELECT E.ELEVE_ID, E.NOM, E.PRENOM, E.NAISSANCE_DATE, E.LIEU_NAISSANCE, A.NOM_RESP, A.PRENOM_RESP, "
        "A.ADRESSE, A.CODE_POSTAL2, E.CODE_PAYS_NAIS, E.MATRICULE FROM ELEVES E, ADRESSE A "
        "WHERE E.ELEVE_ID = A.ELEVE_ID"));
    stockes.setForwardOnly(true);
    Exec(stockes);
    while (stockes.next())
        for (int c = 0; c < 11; ++c)
            benchmark::DoNotOptimize(stockes.value(c));
    stockes.finish();
    const qint64 firstPupil = Counter(QStringLiteral("ELEVES")) + 1;
    const qint64 firstStudy = Counter(QStringLiteral("ETUDES")) + 1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const PlainRow &r = rows[i];
        eleves.bindValue(0, firstPupil + i);
        for (int c = 0; c < r.eleves.size(); ++c)
            eleves.bindValue(c + 1, r.eleves[c]);
        Exec(eleves);
        adresse.bindValue(0, firstPupil + i);
        for (int c = 0; c < r.adresse.size(); ++c)
            adresse.bindValue(c + 1, r.adresse[c]);
        Exec(adresse);
        etudes.bindValue(0, firstStudy + i);
        etudes.bindValue(1, firstPupil + i);
        for (int c = 0; c < r.etudes.size(); ++c)
            etudes.bindValue(c + 2, r.etudes[c]);
        Exec(etudes);
    }
    for (const QString &table : {QStringLiteral("ELEVES"), QStringLiteral("ETUDES")}) {
        compteur.bindValue(0, static_cast<qint64>(rows.size()));
        compteur.bindValue(1, table);
        Exec(compteur);
    }
}

// The rows written past the given identifiers, as text. The counters are
// left out: inside the transaction ours still hold the unused end of their
// last block, given back at the commit.
QStringList WrittenRows(qint64 lastPupil, qint64 lastStudy)
{
    QStringList out;
    auto read = [&out](const QString &sql, qint64 after) {
        QSqlQuery q = Prepared(sql);
        q.addBindValue(after);
        Exec(q);
        while (q.next()) {
            QStringList values;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(QLatin1String("DATE_MAJ"), Qt::CaseInsensitive) != 0)
                    values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
    };
    read(QStringLiteral("SELECT * FROM ELEVES WHERE ELEVE_ID > ? ORDER BY ELEVE_ID"), lastPupil);
    read(QStringLiteral("SELECT * FROM ADRESSE WHERE ELEVE_ID > ? ORDER BY ELEVE_ID"), lastPupil);
    read(QStringLiteral("SELECT * FROM ETUDES WHERE ETUDE_ID > ? ORDER BY ETUDE_ID"), lastStudy);
    return out;
}

// The import of a whole file; returns the pupils found as duplicates.
int ImportFile(TEcole &ecole, const std::vector<TInfoSiel> &records)
{
    ecole.ReleaseQueryDoublons();
    int found = 0;
    for (const TInfoSiel &r : records) {
        const int doublon = ecole.ChercheDoublon(r.Nom, r.Prenom, r.LieuNaissance, r.CodePaysNais, r.NomResp,
                                                 r.PrenomResp, r.Resp2Nom, r.Resp2Prenom, r.Adresse,
                                                 r.CodePostal, r.NaissanceDate, r.Matricule);
        if (doublon > 0) {
            ++found;
            continue;
        }
        int id = 0;
        if (!ecole.ImporteEleve(0, r, 2, TDateTime(), id))
            throw Exception(QStringLiteral("Un élève du fichier n'a pas été repris."));
    }
    return found;
}

// Runs `work` in a transaction that is rolled back, so that the school stays
// as built; its time inside the transaction.
template <class Work> qint64 RolledBack(Work work)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QElapsedTimer t;
    t.start();
    try {
        work();
    } catch (...) {
        db->Rollback();
        throw;
    }
    const qint64 ns = t.nsecsElapsed();
    db->Rollback();
    return ns;
}

void BM_Import(benchmark::State &state)
{
    ImportEnv &env = Env(static_cast<int>(state.range(0)));
    // The records the import writes: those the duplicate search does not find.
    env.ecole->ReleaseQueryDoublons();
    std::vector<const TInfoSiel *> written;
    for (const TInfoSiel &r : env.records)
        if (env.ecole->ChercheDoublon(r.Nom, r.Prenom, r.LieuNaissance, r.CodePaysNais, r.NomResp, r.PrenomResp,
                                      r.Resp2Nom, r.Resp2Prenom, r.Adresse, r.CodePostal, r.NaissanceDate,
                                      r.Matricule) <= 0)
            written.push_back(&r);
    const std::vector<PlainRow> rows = PlainRows(written, DataModule1->GetServerDateTime());

    // Both sides write the same rows.
    const qint64 lastPupil = Counter(QStringLiteral("ELEVES"));
    const qint64 lastStudy = Counter(QStringLiteral("ETUDES"));
    QStringList ours, plain;
    int found = -1;
    RolledBack([&] {
        found = ImportFile(*env.ecole, env.records);
        ours = WrittenRows(lastPupil, lastStudy);
    });
    RolledBack([&] {
        PlainInsert(rows);
        plain = WrittenRows(lastPupil, lastStudy);
    });
    if (found != static_cast<int>(env.records.size() - written.size()) || written.size() + 10 < env.records.size() ||
        ours.size() != static_cast<int>(3 * written.size()) || ours != plain) {
        for (int i = 0; i < std::min(ours.size(), plain.size()); ++i)
            if (ours[i] != plain[i]) {
                std::fprintf(stderr, "ours:  %s\nplain: %s\n", qPrintable(ours[i]), qPrintable(plain[i]));
                break;
            }
        std::fprintf(stderr, "found %d of %zu, rows %lld and %lld\n", found, env.records.size(),
                     static_cast<long long>(ours.size()), static_cast<long long>(plain.size()));
        state.SkipWithError("the import and the plain inserts do not write the same rows");
        return;
    }

    qint64 oursNs = 0, plainNs = 0;
    for (auto _ : state) {
        const qint64 o = RolledBack([&] { benchmark::DoNotOptimize(ImportFile(*env.ecole, env.records)); });
        plainNs += RolledBack([&] { PlainInsert(rows); });
        oursNs += o;
        state.SetIterationTime(double(o) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = double(oursNs) / n / 1e6;
    state.counters["plain_ms"] = double(plainNs) / n / 1e6;
    state.counters["ratio"] = plainNs > 0 ? double(oursNs) / double(plainNs) : 0.0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(env.records.size()));
}

BENCHMARK(BM_Import)->Arg(1000)->Arg(3000)->Arg(9000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] {
        g_env.reset();
        g_module.reset();
    });
}
