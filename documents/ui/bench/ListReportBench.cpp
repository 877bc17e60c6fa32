// What a pupil list of the report manager costs beside reading its rows, for
// schools of 300 and 3,000 pupils (one class per 25 pupils) built with the
// demo school fixture.
//
// - BM_BareListQuery/n: the year's study rows with identity, address and
//   information (the select that fills the list's data), run with a
//   forward-only QSqlQuery, every value of every row read as text.
// - BM_ListReport/n: the list as the window makes it: the data filled from
//   the loaded year, filtered on two fields, sorted by class, name and first
//   name, its cells taken in that order with a total row after each class,
//   and the print's list view built from them.
//
// The list should cost at most three times the bare read: compare the
// "Time" columns of the same size. These are the steady figures: the first
// fill of a year also reads every pupil's study row once, which
// "first_fill_ms" gives. Each benchmark checks its result once
// outside the timed loop and reports an error instead of a figure when it is
// wrong. The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/DonneesRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

const QString kFiltreBench =
    QStringLiteral("([Code Classe] <> 'M1' AND [Code Classe] <> 'M2') AND ([Sexe] = 'F' OR [Sexe] = 'M')");
const QString kOrdreBench = QStringLiteral("Code Classe;Nom;Prénom");

// One school at a time: a new size replaces the database of the previous one.
struct ListBenchEnv
{
    explicit ListBenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        codes = std::make_unique<TCodesDocuments>(2);
        // The first fill of a year also reads each pupil's study row once
        // (the year keeps it): timed here, apart from the steady figures.
        QElapsedTimer timer;
        timer.start();
        data.Definit(*codes);
        data.Remplit(*ecole, false);
        firstFillMs = double(timer.elapsed());
    }
    ~ListBenchEnv()
    {
        codes.reset();
        ecole.reset();
    }
    int students;
    double firstFillMs = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TCodesDocuments> codes;
    TDonneesRapport data;
};

TBenchEnvCache<ListBenchEnv, TdmComposant> g_lists;

ListBenchEnv &ListEnv(int students)
{
    return g_lists.Get(students);
}

// The select that fills the list's data, with the year written in.
QString BareListSql()
{
    QString resp2;
    for (const char *c : {"NOM", "PRENOM", "QUALITE", "ADRESSE", "NUMERO", "NUM_BOITE", "CODE_POSTAL", "LOCALITE",
                          "CODE_PAYS", "TELEPHONE1", "TELEPHONE2", "TELEPHONE3", "MAIL"})
        resp2 += QStringLiteral(", ADRESSE.RESPONSABLE2_") + QLatin1String(c);
    return QStringLiteral(
               "select ELEVES.ELEVE_ID, ELEVES.NOM, ELEVES.PRENOM, ELEVES.NAISSANCE_DATE, ELEVES.LIEU_NAISSANCE, "
               "ELEVES.CODE_NATIONALITE, ELEVES.NISS, ELEVES.TELEPHONE, ELEVES.CODE_PAYS_NAIS, ELEVES.SEXE_TYPE, "
               "ELEVES.MATRICULE, ELEVES.CTI_ID, ELEVES.CODE_CARTE, ELEVES.NOTES, ETUDES.ANCIENNE_ECOLE, "
               "ETUDES.INSCRIPTION_DATE, ETUDES.CODE_RELIGION, ETUDES.CODE_LANGUE, ETUDES.CODE_LANGUE_2, "
               "ETUDES.CODE_LANGUE_3, ETUDES.CLASSE_CODE, ETUDES.CODE_IMPLANTATION, ETUDES.GRILLE_CODE, "
               "ETUDES.SOUS_CLASSE, ETUDES.DATE_SORTIE, ETUDES.CODE_INTEXT, ETUDES.TITULAIRE_ID, ETUDES.DATE_LIBRE, "
               "ETUDES.TYPE_RESULTAT, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, ADRESSE.NOM_RESP, "
               "ADRESSE.PRENOM_RESP, ADRESSE.QUALITE_RESP, ADRESSE.ADRESSE, ADRESSE.NUMERO, ADRESSE.NUM_BOITE, "
               "ADRESSE.CODE_POSTAL2, ADRESSE.LOCALITE, ADRESSE.TEL_DOMICILE, ADRESSE.TEL_BUREAU, "
               "ADRESSE.CODE_PAYS, ADRESSE.MAIL") +
           resp2 +
           QStringLiteral(", INFO_ELEVE.MAIL AS MAIL_ELEVE, INFO_ELEVE.MAIL_ELEVE AS MAIL_ELEVE2, "
                          "INFO_ELEVE.BIBLIO_PAYE, INFO_ELEVE.TYPE_SORTIE_AUTO, INFO_ELEVE.CODE_LOGIN, "
                          "INFO_ELEVE.MAIL_PASSWORD from ETUDES join ELEVES on ELEVES.ELEVE_ID = ETUDES.ELEVE_ID "
                          "join CLASSE on CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                          "left join ADRESSE on ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID "
                          "left join INFO_ELEVE on INFO_ELEVE.ELEVE_ID = ELEVES.ELEVE_ID "
                          "where ETUDES.ANNEE_SCOLAIRE = %1 and ETUDES.DATE_SORTIE is null "
                          "order by ETUDES.CODE_IMPLANTATION, CLASSE.NIVEAU, ETUDES.CLASSE_CODE, "
                          "ETUDES.SOUS_CLASSE, ELEVES.NOM, ELEVES.PRENOM, ELEVES.ELEVE_ID")
               .arg(kYear);
}

std::vector<QStringList> BareListRead(QSqlDatabase &conn, const QString &sql)
{
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw Exception(q.lastError().text());
    std::vector<QStringList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

const QList<TColonneRapport> &BenchColumns()
{
    static const QList<TColonneRapport> columns = {
        {QStringLiteral("N°"), QStringLiteral("N°")},
        {QStringLiteral("Nom"), QStringLiteral("Nom")},
        {QStringLiteral("Prénom"), QStringLiteral("Prénom")},
        {QStringLiteral("Date de naissance"), QStringLiteral("Né(e) le")},
        {QStringLiteral("Adresse"), QStringLiteral("Adresse")},
        {QStringLiteral("Localité"), QStringLiteral("Localité")},
        {QStringLiteral("Code Classe"), QStringLiteral("Classe")},
    };
    return columns;
}

// The window's list, from the year to the list view.
int BuildList(ListBenchEnv &env, QTreeWidget &view)
{
    // The window defines its data once and fills it again.
    TDonneesRapport &data = env.data;
    data.Vide();
    data.Remplit(*env.ecole, false);
    data.SetFiltre(kFiltreBench);
    data.SetOrdre(kOrdreBench);
    QList<QStringList> rows = InsereLignesGroupes(CellulesRapport(data, BenchColumns()), 6, true, false);
    view.clear();
    view.setColumnCount(int(BenchColumns().size()));
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (QStringList &row : rows) {
        for (QString &cell : row)
            if (cell.isEmpty())
                cell = QStringLiteral(" ");
        items << new QTreeWidgetItem(row);
    }
    view.addTopLevelItems(items);
    return data.Count();
}

void BM_BareListQuery(benchmark::State &state)
{
    ListBenchEnv &env = ListEnv(int(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    const QString sql = BareListSql();
    for (auto _ : state) {
        std::vector<QStringList> rows = BareListRead(conn, sql);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * env.students);
    if (int(BareListRead(conn, sql).size()) != env.ecole->NbElevesPresents)
        state.SkipWithError("the bare read does not return one row per present pupil");
}

void BM_ListReport(benchmark::State &state)
{
    ListBenchEnv &env = ListEnv(int(state.range(0)));
    QTreeWidget view;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildList(env, view));
    state.SetItemsProcessed(state.iterations() * env.students);

    // The kept pupils counted apart: not in the two nursery classes, a sex given.
    const int kept = BuildList(env, view);
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.exec(QStringLiteral("select count(*) from ETUDES join ELEVES on ELEVES.ELEVE_ID = ETUDES.ELEVE_ID "
                          "where ETUDES.ANNEE_SCOLAIRE = %1 and ETUDES.DATE_SORTIE is null "
                          "and ETUDES.CLASSE_CODE not in ('M1', 'M2') and ELEVES.SEXE_TYPE in ('F', 'M')")
               .arg(kYear));
    const int expected = q.next() ? q.value(0).toInt() : -1;
    int records = 0;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        records += view.topLevelItem(i)->text(0) != QLatin1String(" ") ? 1 : 0;
    if (kept != expected || records != kept || kept == 0)
        state.SkipWithError("the list does not hold the pupils the filter keeps");
    state.counters["kept"] = kept;
    state.counters["first_fill_ms"] = env.firstFillMs;
}

// Both figures of one size one after the other, so that each school is built once.
BENCHMARK(BM_BareListQuery)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReport)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListQuery)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReport)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_lists.Reset(); });
}
