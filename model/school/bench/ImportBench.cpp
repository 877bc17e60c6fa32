// The cost of importing a school's pupils from a student file through the
// school year's writers against inserting the same rows bare, for the demo
// school of 3,000 pupils (and a short run of 300 in the suite).
//
// - BM_RawInsert/n: each pupil's identity, address and study row written by
//   three prepared QSqlQuery inserts, identifiers counted by hand: the floor.
// - BM_BareInsert/n: the same rows as the program writes rows without any
//   check (the demo builder's way): identifiers drawn from the counters, three
//   insert statements of the dataset layer.
// - BM_ImportFile/n: each pupil as an import record: the duplicate search
//   (TEcole::ChercheDoublon, its stored rows read and folded once per run),
//   then TEcole::ImporteEleve (the identity and address rows, counters drawn,
//   the study row, its class and grid checked).
//
// The records are the school's own pupils under new matricules, so that the
// search compares them with every stored pupil and finds only the one stored
// without matricule; the others are written as new pupils. Each run goes in one transaction that is rolled
// back, so every run writes into the same school. The import should cost at
// most five times the bare insert of the dataset layer, and stay linear: a duplicate search that
// walked the whole school for each pupil would grow with its square.
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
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

int CountPupils()
{
    return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
}

void Bind(QSqlQuery &q, int index, const QString &text)
{
    q.bindValue(index, text.isEmpty() ? QVariant() : QVariant(text));
}

void Bind(QSqlQuery &q, int index, TDateTime date)
{
    q.bindValue(index, date.IsZero() ? QVariant() : QVariant(date.ToDateTime()));
}

void Exec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The same rows as the import writes, without any of its checks, straight
// through the driver.
void RawInsert(const std::vector<TInfoSiel> &records, TDateTime maj)
{
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    const int firstPupil = FirstValue(QStringLiteral("SELECT MAX(ELEVE_ID) FROM ELEVES")).toInt() + 1;
    const int firstStudy = FirstValue(QStringLiteral("SELECT MAX(ETUDE_ID) FROM ETUDES")).toInt() + 1;
    QSqlQuery eleves(conn), adresse(conn), etudes(conn);
    eleves.prepare(
        QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE, SEXE_TYPE, LIEU_NAISSANCE, "
                       "CODE_PAYS_NAIS, NAISSANCE_DATE, CODE_NATIONALITE, NISS) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    adresse.prepare(
        QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, CODE_POSTAL2, LOCALITE, CODE_PAYS, "
                       "TEL_DOMICILE, NOM_RESP, PRENOM_RESP, QUALITE_RESP, RESPONSABLE2_NOM, "
                       "RESPONSABLE2_PRENOM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    etudes.prepare(
        QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, CODE_IMPLANTATION, "
                       "INSCRIPTION_DATE, SOUS_CLASSE, CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, "
                       "CODE_INTEXT, DATE_INS_CLASSE, DATE_MAJ, FLG_FONDAMENTAL, ANNEE_SCOLAIRE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const TInfoSiel &r = records[i];
        const int id = firstPupil + i;
        eleves.bindValue(0, id);
        Bind(eleves, 1, r.Nom);
        Bind(eleves, 2, r.Prenom);
        Bind(eleves, 3, r.Matricule);
        Bind(eleves, 4, r.Sexe);
        Bind(eleves, 5, r.LieuNaissance);
        Bind(eleves, 6, r.CodePaysNais);
        Bind(eleves, 7, r.NaissanceDate);
        Bind(eleves, 8, r.CodeNationalite);
        Bind(eleves, 9, r.Niss);
        Exec(eleves);
        adresse.bindValue(0, id);
        Bind(adresse, 1, r.Adresse);
        Bind(adresse, 2, r.Numero);
        Bind(adresse, 3, r.CodePostal);
        Bind(adresse, 4, r.Localite);
        Bind(adresse, 5, r.CodePays);
        Bind(adresse, 6, r.TelDomicile);
        Bind(adresse, 7, r.NomResp);
        Bind(adresse, 8, r.PrenomResp);
        Bind(adresse, 9, r.QualiteResp);
        Bind(adresse, 10, r.Resp2Nom);
        Bind(adresse, 11, r.Resp2Prenom);
        Exec(adresse);
        etudes.bindValue(0, firstStudy + i);
        etudes.bindValue(1, id);
        Bind(etudes, 2, r.ClasseCode);
        Bind(etudes, 3, r.GrilleCode);
        Bind(etudes, 4, r.CodeImplantation);
        Bind(etudes, 5, r.InscriptionDate);
        Bind(etudes, 6, r.SousClasse);
        Bind(etudes, 7, r.CodeReligion);
        Bind(etudes, 8, r.CodeLangue1);
        Bind(etudes, 9, r.CodeLangue2);
        Bind(etudes, 10, r.CodeIntExt);
        Bind(etudes, 11, r.InscriptionDate);
        Bind(etudes, 12, maj);
        etudes.bindValue(13, r.Fondamental ? 1 : 0);
        etudes.bindValue(14, kYear);
        Exec(etudes);
    }
}

// The same rows through the dataset layer, as the program writes rows it
// need not check: counters drawn, one insert statement per row.
void BareInsert(const std::vector<TInfoSiel> &records, TDateTime maj)
{
    TQueryInternal eleves, adresse, etudes;
    eleves.SQL().Add(
        QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE, SEXE_TYPE, "
                       "LIEU_NAISSANCE, CODE_PAYS_NAIS, NAISSANCE_DATE, CODE_NATIONALITE, NISS) "
                       "VALUES (:iId, :sNom, :sPrenom, :sMatricule, :sSexe, :sLieu, :sPays, :dtNaissance, "
                       ":sNationalite, :sNiss)"));
    adresse.SQL().Add(
        QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, CODE_POSTAL2, LOCALITE, "
                       "CODE_PAYS, TEL_DOMICILE, NOM_RESP, PRENOM_RESP, QUALITE_RESP, RESPONSABLE2_NOM, "
                       "RESPONSABLE2_PRENOM) VALUES (:iId, :sAdresse, :sNumero, :sCp, :sLocalite, "
                       ":sPays, :sTel, :sNomResp, :sPrenomResp, :sQualite, :sNom2, :sPrenom2)"));
    etudes.SQL().Add(
        QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, "
                       "CODE_IMPLANTATION, INSCRIPTION_DATE, SOUS_CLASSE, CODE_RELIGION, CODE_LANGUE, "
                       "CODE_LANGUE_2, CODE_INTEXT, DATE_INS_CLASSE, DATE_MAJ, FLG_FONDAMENTAL, "
                       "ANNEE_SCOLAIRE) VALUES (:iEtude, :iId, :sClasse, :sGrille, :sSite, :dtIns, "
                       ":sSous, :sReligion, :sL1, :sL2, :sIntExt, :dtInsClasse, :dtMaj, :iFond, :iAnnee)"));
    using namespace EcritureEleves;
    for (const TInfoSiel &r : records) {
        const int id = DataModule1->NextCounter(QStringLiteral("ELEVES"));
        Entier(eleves, "iId", id);
        Texte(eleves, "sNom", r.Nom, true);
        Texte(eleves, "sPrenom", r.Prenom, true);
        Texte(eleves, "sMatricule", r.Matricule, true);
        Texte(eleves, "sSexe", r.Sexe, true);
        Texte(eleves, "sLieu", r.LieuNaissance, true);
        Texte(eleves, "sPays", r.CodePaysNais, true);
        Date(eleves, "dtNaissance", r.NaissanceDate);
        Texte(eleves, "sNationalite", r.CodeNationalite, true);
        Texte(eleves, "sNiss", r.Niss, true);
        eleves.ExecSQL();
        Entier(adresse, "iId", id);
        Texte(adresse, "sAdresse", r.Adresse, true);
        Texte(adresse, "sNumero", r.Numero, true);
        Texte(adresse, "sCp", r.CodePostal, true);
        Texte(adresse, "sLocalite", r.Localite, true);
        Texte(adresse, "sPays", r.CodePays, true);
        Texte(adresse, "sTel", r.TelDomicile, true);
        Texte(adresse, "sNomResp", r.NomResp, true);
        Texte(adresse, "sPrenomResp", r.PrenomResp, true);
        Texte(adresse, "sQualite", r.QualiteResp, true);
        Texte(adresse, "sNom2", r.Resp2Nom, true);
        Texte(adresse, "sPrenom2", r.Resp2Prenom, true);
        adresse.ExecSQL();
        Entier(etudes, "iEtude", DataModule1->NextCounter(QStringLiteral("ETUDES")));
        Entier(etudes, "iId", id);
        Texte(etudes, "sClasse", r.ClasseCode, true);
        Texte(etudes, "sGrille", r.GrilleCode, true);
        Texte(etudes, "sSite", r.CodeImplantation, true);
        Date(etudes, "dtIns", r.InscriptionDate);
        Texte(etudes, "sSous", r.SousClasse, true);
        Texte(etudes, "sReligion", r.CodeReligion, true);
        Texte(etudes, "sL1", r.CodeLangue1, true);
        Texte(etudes, "sL2", r.CodeLangue2, true);
        Texte(etudes, "sIntExt", r.CodeIntExt, true);
        Date(etudes, "dtInsClasse", r.InscriptionDate);
        Date(etudes, "dtMaj", maj);
        Entier(etudes, "iFond", r.Fondamental ? 1 : 0);
        Entier(etudes, "iAnnee", kYear);
        etudes.ExecSQL();
    }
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

// Runs `work` in a transaction that is rolled back, so that the school stays as built.
template <class Work> void RolledBack(Work work)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    try {
        work();
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Rollback();
}

void BM_BareInsert(benchmark::State &state)
{
    ImportEnv &env = Env(static_cast<int>(state.range(0)));
    const TDateTime maj = DataModule1->GetServerDateTime();
    for (auto _ : state)
        RolledBack([&] { BareInsert(env.records, maj); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(env.records.size()));

    const int before = CountPupils();
    int added = 0;
    RolledBack([&] {
        BareInsert(env.records, maj);
        added = CountPupils() - before;
    });
    if (added != static_cast<int>(env.records.size()) || added < env.students - 10)
        state.SkipWithError("the bare insert does not write one pupil per record");
}

void BM_RawInsert(benchmark::State &state)
{
    ImportEnv &env = Env(static_cast<int>(state.range(0)));
    const TDateTime maj = DataModule1->GetServerDateTime();
    for (auto _ : state)
        RolledBack([&] { RawInsert(env.records, maj); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(env.records.size()));

    const int before = CountPupils();
    int added = 0;
    RolledBack([&] {
        RawInsert(env.records, maj);
        added = CountPupils() - before;
    });
    if (added != static_cast<int>(env.records.size()))
        state.SkipWithError("the raw insert does not write one pupil per record");
}

void BM_ImportFile(benchmark::State &state)
{
    ImportEnv &env = Env(static_cast<int>(state.range(0)));
    for (auto _ : state)
        RolledBack([&] { benchmark::DoNotOptimize(ImportFile(*env.ecole, env.records)); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(env.records.size()));

    // The pupil stored without a matricule is found again: the file's record
    // is the same pupil.
    const int sansMatricule =
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE COALESCE(MATRICULE, '') = ''")).toInt();
    const int before = CountPupils();
    int added = 0, found = -1;
    RolledBack([&] {
        found = ImportFile(*env.ecole, env.records);
        added = CountPupils() - before;
    });
    if (found != sansMatricule || added != static_cast<int>(env.records.size()) - found)
        state.SkipWithError("the import does not find the pupil without matricule and write the others");
}

// The figures of one size one after the other, so that each school is built once.
BENCHMARK(BM_RawInsert)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInsert)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFile)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInsert)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFile)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] {
        g_env.reset();
        g_module.reset();
    });
}
