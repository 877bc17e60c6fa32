// What the platform's pupils file costs on the demo school (one class per
// 25 pupils), the school year already loaded as the windows have it.
//
// BM_FichierEleves/pupils: each round runs the plain side, then ours.
// - plain: one prepared forward-only statement of the driver joining the
//   pupils, their study row of the year, its class and sub-class and their
//   platform account, each row written as the same record into a file in
//   blocks;
// - ours (the "Time" column): EcritEleves into the platform file writer.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares the pupils each side wrote with the year's and reports
// an error instead of a figure when they differ; the run then fails. The
// database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT
// and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/PaymentReference.h"
#include "core/Secrets.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/FichierPlateforme.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One year for the fixture, the TEcole and the plain query's bound parameter; if they differed,
// the two sides and the expected set would no longer describe the same pupils.
constexpr int kAnneeEleves = 2024;

// Everything the rounds read, built once per pupil count and kept in g_eleves, so that neither
// side's time includes the building.
struct ElevesBenchEnv
{
    // The schema is registered before the data module is created, and the school filled before
    // TEcole is built on it. Classes come from an integer division: 300 pupils give 12 classes,
    // 3000 give 120, and fewer than 25 would ask for none.
    explicit ElevesBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeEleves});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEleves, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The reference for both checks comes from walking the loaded year, not from either side's
        // output, so an error shared by the two files still shows.
        for (int c = 0; c < ecole->NbClasses(); ++c)
            for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                attendus.insert(ecole->GetClasse(c)->GetEleve(i)->ELEVE_ID);
    }
    // The year is released while the data module still exists; the members' declaration order
    // gives the same sequence, so keep ecole after module.
    ~ElevesBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Pupil identifiers of the year; being a set, it holds a pupil met in two classes once.
    QSet<int> attendus;
};

TBenchEnvCache<ElevesBenchEnv, TdmComposant> g_eleves;
// Raised by a failed check and read by main, which turns it into the exit status.
bool g_elevesFaux = false;

// Values go through TexteFichierPlateforme, the platform file's text conversion; element names are
// written as given.
void ElevesBenchTexte(QByteArray &out, const char *element, const QString &valeur)
{
    out += '<';
    out += element;
    out += '>';
    out += TexteFichierPlateforme(valeur);
    out += "</";
    out += element;
    out += ">\r\n";
}

// Digits need no text conversion, so the number is appended directly.
void ElevesBenchNombre(QByteArray &out, const char *element, qint64 valeur)
{
    out += '<';
    out += element;
    out += '>';
    out += QByteArray::number(valeur);
    out += "</";
    out += element;
    out += ">\r\n";
}

// The plain side: the same records from one joined statement.
void EcritPlain(const QString &chemin, int annee)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    // Columns are read below by position, so a change to this list means renumbering the q.value
    // calls. A study row with a leaving date counts only when the pupil has no open row that year:
    // one closed and one open row give the open one alone. The left joins keep pupils without a
    // sub-class or an account, whose columns then read as empty or 0.
    q.prepare(QStringLiteral(
        "SELECT E.ELEVE_ID, E.NOM, E.PRENOM, E.SEXE_TYPE, E.NAISSANCE_DATE, E.MATRICULE, E.CTI_ID, "
        "T.CLASSE_CODE, T.GRILLE_CODE, T.CODE_INTEXT, T.CODE_IMPLANTATION, T.TITULAIRE_ID, T.DATE_SORTIE, "
        "C.NIVEAU, C.TYPE_ENSEIGNEMENT, S.LIBELLE, S.TITULAIRE, S.COTITULAIRE, "
        "I.CODE_LOGIN, I.MAIL_PASSWORD, I.FLG_STATUT_LMV "
        "FROM ELEVES E JOIN ETUDES T ON T.ELEVE_ID = E.ELEVE_ID "
        "JOIN CLASSE C ON C.CLASSE_CODE = T.CLASSE_CODE "
        "LEFT JOIN SOUSCLASSE S ON S.CLASSE_CODE = T.CLASSE_CODE AND S.SOUS_CLASSE = T.SOUS_CLASSE "
        "AND S.IMPLANTATION = T.CODE_IMPLANTATION "
        "LEFT JOIN INFO_ELEVE I ON I.ELEVE_ID = E.ELEVE_ID "
        "WHERE T.ANNEE_SCOLAIRE = ? AND (T.DATE_SORTIE IS NULL OR NOT EXISTS (SELECT 1 FROM ETUDES O "
        "WHERE O.ELEVE_ID = E.ELEVE_ID AND O.ANNEE_SCOLAIRE = T.ANNEE_SCOLAIRE AND O.DATE_SORTIE IS NULL)) "
        "ORDER BY T.CLASSE_CODE, T.SOUS_CLASSE, E.NOM, E.PRENOM"));
    q.bindValue(0, annee);
    q.exec();
    QFile f(chemin);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray out;
    // 16 KiB above the 64 KiB write threshold, room for the record that crosses it before the
    // first write.
    out.reserve(80 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database name=\"zedazad\">\r\n<table>\r\n"
           "<table_action>fullsync</table_action>\r\n<table_name>eleves</table_name>\r\n"
           "<table_version>V0100</table_version>\r\n</table>\r\n";
    // Taken once, so that all records of a file judge adulthood on the same day.
    const TDateTime aujourdhui = TDateTime::FromDate(QDate::currentDate());
    while (q.next()) {
        const int id = q.value(0).toInt();
        const bool sorti = !q.value(12).isNull();
        const int type = q.value(14).toInt();
        const bool interne = q.value(9).toString() == QLatin1String("I");
        const QString sexe = q.value(3).toString().toUpper();
        const int propre = q.value(11).toInt();
        // The study row's own teacher wins when positive and different from the sub-class's, and
        // the co-teacher is then dropped. With 5 and 9 on the sub-class, an own value of 7 gives 7
        // and none, while 0 or 5 gives 5 and 9.
        const int titulaire = propre > 0 && propre != q.value(16).toInt() ? propre : q.value(16).toInt();
        const int cotitulaire = propre > 0 && propre != q.value(16).toInt() ? 0 : q.value(17).toInt();
        const TDateTime naissance = BenchStoredDate(q.value(4));
        const QString matricule = q.value(5).toString().trimmed();
        out += "<data>\r\n";
        ElevesBenchNombre(out, "ideleve", id);
        ElevesBenchTexte(out, "nom", q.value(1).toString().toUpper());
        ElevesBenchTexte(out, "prenom", q.value(2).toString());
        // M or G, in either case, gives 1; anything else, an empty value included, gives 2.
        ElevesBenchTexte(out, "sexe", sexe == QLatin1String("M") || sexe == QLatin1String("G") ? QStringLiteral("1")
                                                                                               : QStringLiteral("2"));
        ElevesBenchTexte(out, "classe", q.value(15).toString().trimmed());
        out += "<idlogin></idlogin>\r\n<picture></picture>\r\n<bulletin></bulletin>\r\n";
        ElevesBenchTexte(out, "idtitulaire", titulaire > 0 ? QString::number(titulaire) : QString());
        ElevesBenchTexte(out, "idcotitulaire", cotitulaire > 0 ? QString::number(cotitulaire) : QString());
        ElevesBenchTexte(out, "code_classe", q.value(7).toString());
        ElevesBenchTexte(out, "code_grille", q.value(8).toString());
        ElevesBenchNombre(out, "niveau", q.value(13).toInt());
        ElevesBenchTexte(out, "is_majeur",
                         !naissance.IsZero() && IsAdult(naissance, aujourdhui) ? QStringLiteral("1") : QStringLiteral("0"));
        out += "<date_naissance>0</date_naissance>\r\n";
        // For a pupil who left, the element is absent, not written empty.
        if (!sorti)
            ElevesBenchTexte(out, "login", q.value(18).toString().trimmed());
        ElevesBenchTexte(out, "password", Secrets::Decrypt(q.value(19).toString()).trimmed());
        // A blank matricule falls back on CTI_ID.
        ElevesBenchTexte(out, "matricule", matricule.isEmpty() ? q.value(6).toString() : matricule);
        const bool fondamental = type == 10 || type == 11;
        ElevesBenchNombre(out, "type_eleve", fondamental ? (interne ? 4 : 3) : (interne ? 2 : 1));
        out += "<flg_facture>0</flg_facture>\r\n<type_etude>0</type_etude>\r\n";
        // A leaving date takes precedence over the account's flag.
        ElevesBenchTexte(out, "statut", sorti ? QStringLiteral("9")
                                              : q.value(20).toString().trimmed() == QLatin1String("1") ? QStringLiteral("1")
                                                                                                       : QStringLiteral("0"));
        ElevesBenchTexte(out, "communication_frais", GetCommunicationStructuree(annee + 18000, id));
        ElevesBenchTexte(out, "implantation ", q.value(10).toString());
        out += "</data>\r\n";
        if (out.size() >= 64 * 1024) {
            f.write(out);
            out.clear();
        }
    }
    out += "</database>\r\n";
    // Writes what remains below the threshold; the QFile closes on return, so the check reads a
    // complete file.
    f.write(out);
}

// Reads the identifiers back from a finished file. Repeated ones count once, and a file that
// cannot be opened gives an empty set.
QSet<int> ElevesBenchIds(const QString &chemin)
{
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    const QString texte = QString::fromLatin1(f.readAll());
    QSet<int> ids;
    static const QRegularExpression re(QStringLiteral("<ideleve>(\\d+)</ideleve>"));
    for (auto it = re.globalMatch(texte); it.hasNext();)
        ids.insert(it.next().captured(1).toInt());
    return ids;
}

// Both paths are reused from round to round, so the checks after the rounds look at the files the
// last one left.
void BM_FichierEleves(benchmark::State &state)
{
    ElevesBenchEnv &env = g_eleves.Get(int(state.range(0)));
    QTemporaryDir dossier;
    const QString plain = dossier.filePath(QStringLiteral("plain.xml"));
    const QString notre = dossier.filePath(QStringLiteral("eleves.xml"));
    RunPlainBesideOurs(
        state, state.range(0), [&] { EcritPlain(plain, kAnneeEleves); },
        [&] {
            // Creating and finishing the writer belong to the measured work, as opening and
            // closing the file do on the plain side.
            TFichierPlateforme f(notre, QStringLiteral("eleves"));
            EcritEleves(f, *env.ecole);
            f.Termine();
        });
    // Checked first: if the plain side is wrong, the ratio has no meaning whatever ours wrote.
    if (ElevesBenchIds(plain) != env.attendus) {
        g_elevesFaux = true;
        state.SkipWithError("the plain side did not write the year's pupils");
        return;
    }
    if (ElevesBenchIds(notre) != env.attendus) {
        g_elevesFaux = true;
        state.SkipWithError("the pupils file does not hold the year's pupils");
        return;
    }
    // Size of our file in units of 1024 bytes, set only when both checks pass.
    state.counters["ko"] = double(QFile(notre).size()) / 1024.0;
}

BENCHMARK(BM_FichierEleves)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FichierEleves)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback empties the cache, a global that would otherwise keep its environment until
    // static destruction, after main.
    const int rc = RunBenchmarksMain(argc, argv, [] { g_eleves.Reset(); });
    // A failed check forces 1 even when the runner itself returned 0.
    return g_elevesFaux ? 1 : rc;
}
