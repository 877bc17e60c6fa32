// What the upload side of the grade exchange costs on the demo school (one
// class per 25 pupils, a card per pupil of three periods and four subjects),
// every line changed, the school year already loaded as the windows have it.
//
// BM_EnvoiCotes/pupils: each round runs the plain side, then ours.
// - plain: one prepared forward-only statement of the driver joining the
//   changed lines with their card, class definition, model, period maxima
//   and class subject, each row written as the same record, one file per
//   class definition;
// - ours (the "Time" column): the changed pupils listed, then every class's
//   records written by EcritPointsClasse, one file per class.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "records". Both sides must write every line of the year; the run reports
// an error instead of a figure when either does not, and then fails. The
// database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT
// and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/CotesPlateforme.h"
#include "platformsync/FichierPlateforme.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kCotesBenchAnnee = 2024;

struct CotesBenchEnv
{
    explicit CotesBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kCotesBenchAnnee});
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        // Every line changed inside the window.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = :d"));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDateTime(2024, 11, 10, 10, 0, 0));
        q.ExecSQL();
        // A school's server analyses the tables it fills by itself a moment
        // later; without statistics the planner joins the year's lines blind.
        // Both sides read after this. SQLite analyses nothing by itself.
        if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
            DataModule1->DBItm->Execute(QStringLiteral("ANALYZE"));
        lignes = FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE, BULLETIN_ELEVE WHERE "
                                           "BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID AND "
                                           "BULLETIN_ELEVE.ANNEESCOLAIRE = 2024"))
                     .toInt();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCotesBenchAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~CotesBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int lignes = 0;
};

TBenchEnvCache<CotesBenchEnv, TdmComposant> g_cotes;
bool g_cotesFaux = false;

const TDateTime kCotesBenchDebut = TDateTime::EncodeDateTime(2024, 11, 1, 0, 0, 0);
const TDateTime kCotesBenchFin = TDateTime::EncodeDateTime(2024, 11, 20, 0, 0, 0);

void CotesBenchTexte(QByteArray &out, const char *element, const QString &valeur)
{
    out += '<';
    out += element;
    out += '>';
    out += TexteFichierPlateforme(valeur);
    out += "</";
    out += element;
    out += ">\r\n";
}

void CotesBenchBrut(QByteArray &out, const char *element, const QByteArray &valeur)
{
    out += '<';
    out += element;
    out += '>';
    out += valeur;
    out += "</";
    out += element;
    out += ">\r\n";
}

QString CotesBenchFormate(const QString &cote)
{
    double v = 0;
    return EvalNumbers::ReadNumber(cote, &v) ? EvalNumbers::FormatGeneral(v, 3) : cote;
}

// The plain side: the same records from one joined statement. Returns the
// number written.
int CotesBenchPlain(const QString &dossier)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT BC.CODEETUDE, BC.CODEGRILLE, BE.ELEVEID, L.PERIODE_NUM, MC.MATIEREID, MC.TYPE_MATIERE, L.COTE, "
        "L.COTE_3, L.COTE_COMPORTEMENT, L.COTE_AT, L.REMARQUE1, L.REMARQUE2, L.REMARQUE3, L.REMARQUE4, L.DATE_MODIF, "
        "BM.TYPE_TOTAL, P.COTE_TOTAL, P.COTE_COMPOR, P.TYPE_COTE_COMPORT "
        "FROM BULLETIN_ELEVE_MATIERE L JOIN BULLETIN_ELEVE BE ON BE.BULLETINID = L.BULLETINID "
        "JOIN BULLETIN_CLASSE BC ON BC.BULLETINCLASSEID = BE.BULLETINCLASSEID "
        "JOIN BULLETIN_MODELE BM ON BM.MODELEID = BC.MODELEID "
        "JOIN BULLETIN_CLASSE_PERIODE P ON P.BULLETINCLASSEID = BC.BULLETINCLASSEID AND P.PERIODENUM = L.PERIODE_NUM "
        "JOIN MATIERES_CLASSES MC ON MC.MATIERESCLASSEID = L.MATIEREID "
        "WHERE BE.ANNEESCOLAIRE = ? AND L.DATE_MODIF >= ? AND L.DATE_MODIF < ? "
        "ORDER BY BC.CODEETUDE, BC.CODEGRILLE, BE.ELEVEID, L.PERIODE_NUM, MC.POS"));
    q.bindValue(0, kCotesBenchAnnee);
    q.bindValue(1, (kCotesBenchDebut + 1.0 / 86400).ToDateTime());
    q.bindValue(2, (kCotesBenchFin + 1.0 / 1440).ToDateTime());
    q.exec();
    QString classe;
    QFile f;
    QByteArray out;
    int n = 0, total = 0, fichiers = 0;
    const auto ferme = [&] {
        if (!f.isOpen())
            return;
        out += "</database>\r\n";
        f.write(out);
        f.close();
        out.clear();
    };
    while (q.next()) {
        const QString cle = q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        if (cle != classe) {
            ferme();
            classe = cle;
            n = 0;
            f.setFileName(dossier + QStringLiteral("/plain-%1.xml").arg(++fichiers));
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database name=\"zedazad\">\r\n<table>\r\n"
                   "<table_action>fullsync</table_action>\r\n<table_name>points</table_name>\r\n"
                   "<table_version>V0100</table_version>\r\n</table>\r\n";
        }
        const int type = q.value(15).toInt();
        const QByteArray total20 = DecimalFichierPlateforme(q.value(16).toDouble());
        const QString cote3 = CotesBenchFormate(q.value(7).toString());
        const int typeComportement = q.value(18).toInt();
        out += "<data>\r\n";
        CotesBenchBrut(out, "id", QByteArray::number(n++));
        CotesBenchBrut(out, "ideleve", QByteArray::number(q.value(2).toInt()));
        CotesBenchBrut(out, "idmatiere", QByteArray::number(q.value(4).toInt()));
        CotesBenchBrut(out, "periode", QByteArray::number(q.value(3).toInt()));
        CotesBenchTexte(out, "cote", CotesBenchFormate(q.value(6).toString()));
        const auto parType = [&] {
            if (typeComportement == 1) {
                CotesBenchBrut(out, "type_comportement", "0");
                CotesBenchBrut(out, "max_cote_comportement", total20);
            } else if (typeComportement == 2) {
                CotesBenchBrut(out, "type_comportement", "2");
                CotesBenchBrut(out, "max_cote_comportement", "TB");
            }
        };
        if (type == 12) {
            CotesBenchBrut(out, "max_cote", "TB");
            CotesBenchBrut(out, "max_cote", "0");
            CotesBenchTexte(out, "comportement", cote3);
            CotesBenchBrut(out, "type_comportement", "1");
            CotesBenchBrut(out, "max_cote_comportement", "TB");
            if (q.value(5).toString() != QLatin1String("1")) {
                CotesBenchBrut(out, "type_cote", "0");
                CotesBenchBrut(out, "max_cote", total20);
                CotesBenchTexte(out, "comportement", cote3);
                parType();
            }
        } else if (type == 11) {
            CotesBenchBrut(out, "type_cote", "0");
            CotesBenchBrut(out, "max_cote", total20);
            CotesBenchTexte(out, "comportement", cote3);
            parType();
        } else {
            if (type == 13) {
                CotesBenchBrut(out, "type_cote", {});
                CotesBenchTexte(out, "comportement", q.value(8).toString());
                CotesBenchBrut(out, "type_comportement", {});
                CotesBenchTexte(out, "max_cote", q.value(9).toString());
                CotesBenchBrut(out, "max_cote_comportement", {});
            }
            CotesBenchBrut(out, "type_cote", "0");
            CotesBenchTexte(out, "comportement", q.value(8).toString());
            CotesBenchBrut(out, "type_comportement", "0");
            CotesBenchBrut(out, "max_cote", total20);
            CotesBenchBrut(out, "max_cote_comportement", DecimalFichierPlateforme(q.value(17).toDouble()));
        }
        CotesBenchTexte(out, "remarques",
                        q.value(10).toString() + q.value(11).toString() + q.value(12).toString() +
                            q.value(13).toString());
        CotesBenchBrut(out, "date_cote",
                       BenchStoredDate(q.value(14)).ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1());
        out += "</data>\r\n";
        ++total;
        if (out.size() >= 64 * 1024) {
            f.write(out);
            out.clear();
        }
    }
    ferme();
    return total;
}

int CotesBenchNotre(TEcole &ecole, const QString &dossier)
{
    const QSet<int> eleves = ListeElevesCotesModifiees(ecole, kCotesBenchDebut, kCotesBenchFin);
    int total = 0;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TFichierPlateforme f(dossier + QStringLiteral("/points-%1.xml").arg(i), QStringLiteral("points"));
        total += EcritPointsClasse(ecole, f, *ecole.GetClasse(i), eleves, kCotesBenchFin + 1.0 / 1440,
                                   kCotesBenchDebut + 1.0 / 86400);
        f.Termine();
    }
    return total;
}

void BM_EnvoiCotes(benchmark::State &state)
{
    CotesBenchEnv &env = g_cotes.Get(int(state.range(0)));
    QTemporaryDir dossier;
    int plain = 0, notre = 0;
    RunPlainBesideOurs(
        state, env.lignes, [&] { plain = CotesBenchPlain(dossier.path()); },
        [&] { notre = CotesBenchNotre(*env.ecole, dossier.path()); });
    if (plain != env.lignes) {
        g_cotesFaux = true;
        state.SkipWithError("the plain side did not write every line of the year");
        return;
    }
    if (notre != env.lignes) {
        g_cotesFaux = true;
        state.SkipWithError("the grade files do not hold every line of the year");
        return;
    }
    state.counters["records"] = notre;
}

BENCHMARK(BM_EnvoiCotes)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvoiCotes)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_cotes.Reset(); });
    return g_cotesFaux ? 1 : rc;
}
