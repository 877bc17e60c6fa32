// What e-mailing discipline letters costs over plain sending: n letters of
// the sanctions manager (one detention a pupil) built from the database,
// each made into a PDF by the printing library and sent by the mail
// window's run to the local SMTP peer, logged for its pupil; beside the same
// number of plain SendMailViaComm calls with PDFs made beforehand.
//
// BM_LettresCourriel/n: the "Time" column is ours; "ratio" (ours / plain,
// medians of the rounds) should stay within 3. The peer's messages are
// counted once: every letter arrived with its attachment. SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/GestionSanctions.h"
#include "discipline/LettresSanction.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "discipline/ui/Frm_EnvoiMailFastRepport.h"
#include "documents/DocumentsSchema.h"
#include "documents/MatriceFastRepport.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include <memory>

namespace {

using mailpeers::MailPki;
using mailpeers::SmtpPeer;

// The words in square brackets are fields for the letter building to fill from a pupil's record.
// The rest is RTF, so its braces must stay balanced and its backslashes doubled in the C++
// literal.
const QByteArray kModeleBench = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 "
                                "Madame, Monsieur,\\par Votre enfant [PrenomEleve] [NomEleve] ([Classe]) "
                                "est en retenue [HoraireSanction].\\par [ResumeFait]\\par}";

// Holds the database, the SMTP peer, the letters and the plain side's PDFs for one value of n. The
// declaration order matters: members are built from top to bottom, and some initialisers read
// members declared above them.
struct LettresBenchEnv
{
    // Registers the schemas before the data module is made, then points the mail settings at the
    // peer, writes the rows, loads the school and prepares the plain side's input. The school is
    // loaded after the inserts, so what it reads can include them.
    explicit LettresBenchEnv(int n)
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        // The fixture is asked for at least n pupils because the loop below takes studentIds.at(i)
        // for i up to n - 1. With n = 40 it is asked for 40, with n = 5 for 12.
        school = BuildSchoolFixture({std::max(n, 12), 0, 2024});
        module = std::make_unique<TdmComposant>();
        // The clock stands two days before the detention of 16 October, so the letters don't
        // depend on the day the benchmark runs.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 14, 10, 0, 0));
        {
            // The inner block destroys the QSettings, which writes comm.ini to disk before its
            // path is published in the environment variable below.
            QSettings s(reglages.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Tls/CaFile"), pki.CaFile());
        }
        qputenv("QUIO_COMM_SETTINGS", reglages.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        GlobalParams.SMTP_PORT = peer.Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = QStringLiteral("discipline@deuxrives.example");
        GlobalParams.EMAIL_SNDR = QStringLiteral("Éducateurs");
        // Gives n pupils a mail address of their own, one fact and one sanction with a planned
        // day. Pupil 0 gets famille.0, pupil 39 famille.39, so the recipients stay distinct.
        for (int i = 0; i < n; ++i) {
            const int eleve = school.studentIds.at(i);
            TQueryInternal q;
            q.SQL().Add(QStringLiteral(
                "UPDATE ADRESSE SET MAIL = :sMail, FLG_RESPONSABLE2_MAIL = 0 WHERE ELEVE_ID = :iId"));
            q.ParamByName(QStringLiteral("sMail"))
                .SetAsString(QStringLiteral("famille.%1@familles.example").arg(i));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleve);
            q.ExecSQL();
            const int fait = AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 10, 1), TDateTime(),
                                                QStringLiteral("Bavardages répétés"), QString(), QString(),
                                                QString(), QStringLiteral("Mme Roy"), QString(), QString()});
            // The ids are chained: the fact's id creates the sanction, and the sanction's id
            // receives the day, 16 October at 13:00.
            AddPlannedDay(AddDisciplineSanction(fait, QStringLiteral("Retenue 1H"), 0),
                          TDateTime::EncodeDate(2024, 10, 16), false, TDateTime::EncodeTime(13, 0, 0, 0));
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The range from 1 to 31 October holds both the fact's date and the planned day.
        liste =
            ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), TDateTime::EncodeDate(2024, 10, 1),
                                  TDateTime::EncodeDate(2024, 10, 31), false);
        // Bound by reference so that the address taken is that of the row stored in liste; a copy
        // would leave a dangling pointer after its pass.
        for (const TLigneGestionSanction &l : liste.Lignes)
            lignes << &l;
        // The plain side's PDFs, made once by the same library.
        QElapsedTimer t;
        // Started before the letters are built, so pdfMs covers building them and printing them,
        // but no sending.
        t.start();
        TdmMatriceFastRepport pont;
        QList<TLettreSanction> lettres = Lettres();
        for (int i = 0; i < lettres.size(); ++i) {
            const QString pdf = pdfs.filePath(QStringLiteral("lettre%1.pdf").arg(i));
            // One letter is passed per call so that one file comes out per letter. The three lists
            // filled below share the index i, which the plain side relies on when it sends.
            pont.ExecuteRepport(QString(), LignesDonneesLettres({lettres.at(i)}), documents,
                                kModeleDocumentUtilisateur, kRepportPdf, pdf, 1);
            fichiers << pdf;
            adresses << lettres.at(i).Valeur(QStringLiteral("MailResponsable"));
            sujets << lettres.at(i).Valeur(QStringLiteral("MailObjet"));
        }
        // Nanoseconds to milliseconds: 2,500,000,000 ns gives 2500.
        pdfMs = t.nsecsElapsed() / 1e6;
        corps =
            MailBody(MailCommLibrary(), CorpsMailLettreDiscipline(QStringLiteral("DUPONT Jean")), QString());
    }
    // Releases the school while the data module still exists, then undoes the process-wide
    // settings. The library pointer is cleared after the unloading so that nobody finds a stale
    // one.
    ~LettresBenchEnv()
    {
        ecole.reset();
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
        Clock::Reset();
    }
    // Builds the records anew at each call, and needs ecole and lignes to be filled. The measured
    // side calls it in its rounds, so its time includes this building.
    QList<TLettreSanction> Lettres()
    {
        QList<TLettreSanction> lettres;
        BuildLetterRecords(ecole.get(), lignes, lettres, kCanalMail, false, 0,
                           QStringLiteral("Lettre de retenue"), modele);
        return lettres;
    }

    MailPki pki;
    // Reads the certificate and key paths from pki, which must therefore stay declared above it.
    SmtpPeer peer{{QStringLiteral("tls:tls:") + pki.Cert("server") + QLatin1Char(':') + pki.Key("server")}};
    QTemporaryDir reglages;
    QTemporaryDir pdfs;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TdmComposant> module;
    std::unique_ptr<TEcole> ecole;
    TListeGestionSanctions liste;
    // Points into liste.Lignes: changing that list after the constructor could leave these
    // pointers dangling.
    QList<const TLigneGestionSanction *> lignes;
    const TModeleLettre modele{kModeleLettreRetenue, QStringLiteral("Lettre de retenue aux parents"),
                               kModeleBench, true};
    // Copies from modele, so it must stay declared below it.
    const QList<TRepportDocument> documents{{modele.Libelle, modele.Contenu}};
    QStringList fichiers, adresses, sujets;
    TCorpsMail corps;
    double pdfMs = 0; // the letters built and made into PDFs, without sending
};

std::unique_ptr<LettresBenchEnv> g_lettres;

void BM_LettresCourriel(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Kept between calls, since the benchmark library may run the function several times. It is
    // built for the first n only: a second Arg with another value would fail the size check below
    // and be skipped.
    if (!g_lettres)
        g_lettres = std::make_unique<LettresBenchEnv>(n);
    LettresBenchEnv &env = *g_lettres;
    // The size is tested first, so first() isn't called on an empty list when n is positive. An
    // empty or null QString from the check both count as a good PDF.
    if (env.fichiers.size() != n || VerifiePdfLettre(env.fichiers.first()) != QString()) {
        state.SkipWithError("the printing library made no PDF");
        return;
    }
    QLibrary *library = MailCommLibrary();
    const TSmtpParam smtp = MailSmtpSettings();
    QString erreur;
    int restes = 0;
    // The result is dropped on purpose: messages received before the rounds must not enter the
    // total compared at the end.
    env.peer.Take();
    RunPlainBesideOurs(
        state, n,
        [&] {
            for (int i = 0; i < n; ++i) {
                const QString e = SendMailViaComm(library, smtp, env.sujets.at(i), GlobalParams.EMAIL_SNDR,
                                                  GlobalParams.EMAIL_RSPN, env.adresses.at(i), QString(),
                                                  env.corps.texte, env.corps.html, env.fichiers.at(i));
                if (!e.isEmpty())
                    erreur = e;
            }
        },
        [&] {
            // A new window per round, driven without being shown: the letters go in first, then
            // the recipients are loaded, then the run sends.
            TFrmEnvoiMailFastRepport w;
            w.Init(env.Lettres(), env.documents, env.ecole.get(), true, env.modele.Libelle);
            w.LoadRecipients();
            w.SendAll();
            restes = w.ErreursEnAttente() ? w.ListView2->topLevelItemCount() : 0;
        });
    const QList<QJsonObject> recus = env.peer.Take();
    // Counts PDF parts, not messages; the comparison with the number of messages below expects one
    // per message.
    int avecPdf = 0;
    for (const QJsonObject &m : recus)
        for (const QJsonValue &p : m.value(QStringLiteral("parts")).toArray())
            if (p.toObject().value(QStringLiteral("filename")).toString().endsWith(QLatin1String(".pdf")))
                ++avecPdf;
    // Both sides send n letters per iteration, hence the factor 2: 40 letters over 3 iterations
    // must give 240 messages.
    if (!erreur.isEmpty() || restes > 0 || avecPdf != recus.size() ||
        recus.size() != 2 * n * state.iterations())
        state.SkipWithError(
            QString(QStringLiteral("not every letter went: ") + erreur).toStdString().c_str());
    state.counters["letters"] = n;
    state.counters["pdf_ms"] = env.pdfMs;
}
// With manual time the library reports the duration handed to the state, not the one it would
// measure around the whole loop.
BENCHMARK(BM_LettresCourriel)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback releases the environment from within the runner, so the database and the peer
    // aren't left to the destruction of globals.
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_lettres.reset(); });
}
