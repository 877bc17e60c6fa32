/*
 * Checks how statistics files are sent: how logins and servers are stored and resolved, how a
 * route uploads a file, and what is reported or marked when a step fails. EnvoiDb gives each test
 * a database, a fixed clock and a file to send; the fixtures derived from it add an FTP server. A
 * test builds a TServeurStatistiques, passes it to CreeEnvoiStatistiques and sends through Envoie,
 * or through EnvoieStatistiquesAge when tasks are to be marked. It then compares the error texts,
 * the bytes on the server and the tasks done. Deployment settings live in QSettings, outside the
 * fixture object, so its destructor has to remove them.
 */
#include "statistics/EnvoiStatistiques.h"

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/Taches.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/comm/FakeComm.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/FtpPeer.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

using mailpeers::FtpsPeer;
using mailpeers::MailPki;
using mailpeers::PyFtpPeer;

namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so that a missing file
// and an empty one fail a comparison differently.
QByteArray LitEnvoi(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// A statistics file as the writers make them: Windows-1252 bytes, CRLF.
const QByteArray kContenu = "12345678901;955;2010;150;1000;Bruxelles;150;R;\r\n"
                            "12345678901;955;2009;\xE9t\xE9;1000;Li\xE8ge;150;L;\r\n";

// The database, a school key of its own and today fixed; no deployment
// setting left behind.
class EnvoiDb : public ::testing::Test
{
protected:
    // The base constructor runs before the SetUp of a derived fixture, so the database, the clock
    // and the file are ready there. The key file is chosen before the data module is created, and
    // lies in a temporary folder of this test.
    EnvoiDb()
    {
        Secrets::SetSchoolKeyFile(cle.filePath(QStringLiteral("quio-ecole.key")));
        env = std::make_unique<TestDataModule>();
        // The day chosen here is the DATE_ACTION expected on the tasks marked by the Age route.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 9, 20, 10, 0, 0));
        fichier = local.filePath(QStringLiteral("955_150924.csv"));
        // The file is closed when f goes out of scope at the end of the constructor, which flushes
        // the bytes before a test sends them.
        QFile f(fichier);
        f.open(QIODevice::WriteOnly);
        f.write(kContenu);
    }
    // Runs after a failed assertion or a skip as well, so the global state is put back in those
    // cases too. The data module goes before the key file is unset, the reverse of the
    // construction.
    ~EnvoiDb() override
    {
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }
    // Counts the whole table, not one task, so a test can also tell that nothing else was marked.
    static int TachesFaites()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM TACHE WHERE FLG_EFFECTUE = 1")).toInt();
    }

    // The folders are declared before env and so outlive it; each is deleted with its content when
    // the fixture is destroyed.
    QTemporaryDir cle;
    QTemporaryDir local;
    std::unique_ptr<TestDataModule> env;
    QString fichier;
};

} // namespace

TEST_F(EnvoiDb, SecretsAreEncipheredAndTheSenderNeedsElevenDigits)
{
    // The semicolon is also the separator used in the statistics file, and the password must come
    // back with it intact.
    SetParamStatistiques(kParamStatMotDePasse, QStringLiteral("Mdp;stat-2026"));
    SetParamStatistiques(kParamAgeMotDePasse, QStringLiteral("Mdp;age-2026"));
    SetParamStatistiques(kParamStatUtilisateur, QStringLiteral("  ecole955 "));
    for (const QString &code : {kParamStatMotDePasse, kParamAgeMotDePasse}) {
        // Read straight from the table, since ParamStatistiques would give the deciphered value
        // back and hide how it is stored.
        const QString stored =
            FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(code)).toString();
        EXPECT_TRUE(stored.startsWith(QStringLiteral("enc:"))) << code.toStdString();
        EXPECT_FALSE(stored.contains(QStringLiteral("Mdp"))) << code.toStdString();
    }
    EXPECT_EQ(ParamStatistiques(kParamStatMotDePasse), QStringLiteral("Mdp;stat-2026"));
    // Surrounding blanks are gone on reading: "  ecole955 " comes back as "ecole955".
    EXPECT_EQ(ParamStatistiques(kParamStatUtilisateur), QStringLiteral("ecole955"));
    // Written twice: one row, the last value.
    SetParamStatistiques(kParamStatMotDePasse, QStringLiteral("autre"));
    // The code is written out here instead of taken from the constant, so a change of the
    // constant's value, which would lose the parameters already stored, fails this test.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'STAT_FTP_P'")).toInt(), 1);
    EXPECT_EQ(ParamStatistiques(kParamStatMotDePasse), QStringLiteral("autre"));

    // Blanks around the number are accepted, but ten digits, twelve digits or a letter in last
    // place give an empty sender, not a shortened or partial one.
    const struct
    {
        const char *stocke;
        const char *attendu;
    } emetteurs[] = {
        {"12345678901", "12345678901"}, {" 12345678901 ", "12345678901"}, {"1234567890", ""},
        {"123456789012", ""},           {"1234567890a", ""},             {"", ""},
    };
    for (const auto &e : emetteurs) {
        // Each pass overwrites the same parameter, so a refused value must not let the valid one
        // of an earlier pass show through.
        SetParamStatistiques(kParamIdentifiantEmetteur, QString::fromLatin1(e.stocke));
        EXPECT_EQ(IdentifiantEmetteur(), QString::fromLatin1(e.attendu)) << e.stocke;
    }
}

TEST_F(EnvoiDb, EachRouteReadsItsOwnServerFolderAndLogin)
{
    QSettings s;
    s.setValue(kReglageServeurStatistiques, QStringLiteral("mft.example.test"));
    s.setValue(kReglageServeurStatistiquesEditeur, QStringLiteral("stats.example.test"));
    s.setValue(kReglageServeurAge, QStringLiteral(" ftp://age.example.test "));
    SetParamStatistiques(kParamStatUtilisateur, QStringLiteral("stat"));
    SetParamStatistiques(kParamStatMotDePasse, QStringLiteral("p1"));
    SetParamStatistiques(kParamAgeUtilisateur, QStringLiteral("age"));
    SetParamStatistiques(kParamAgeMotDePasse, QStringLiteral("p2"));
    // The two network routes share one login but differ in server and folder; the Age route has a
    // server, a folder and a login of its own. Distinct values throughout make a mix-up between
    // routes visible.
    const struct
    {
        TRouteStatistiques route;
        const char *hote;
        const char *dossier;
        const char *utilisateur;
        const char *motDePasse;
    } cas[] = {
        {TRouteStatistiques::ReseauInteractif, "mft.example.test", "IN", "stat", "p1"},
        {TRouteStatistiques::ReseauServeur, "stats.example.test", "", "stat", "p1"},
        {TRouteStatistiques::Age, "ftp://age.example.test", "COLQuio", "age", "p2"},
    };
    for (const auto &c : cas) {
        const TServeurStatistiques srv = ServeurStatistiques(c.route);
        EXPECT_EQ(srv.hote, QString::fromLatin1(c.hote));
        EXPECT_EQ(srv.dossier, QString::fromLatin1(c.dossier));
        EXPECT_EQ(srv.utilisateur, QString::fromLatin1(c.utilisateur));
        EXPECT_EQ(srv.motDePasse, QString::fromLatin1(c.motDePasse));
    }
}

// A setting missing: nothing is sent, nobody is even contacted, and the
// message names what to fill.
TEST_F(EnvoiDb, AMissingSettingSendsNothing)
{
    // A live server is used so that an attempt to connect would leave a trace in Commands.
    PyFtpPeer peer(PyFtpPeer::Mode::Plain);
    const QString hote = QStringLiteral("ftp://127.0.0.1:%1").arg(peer.Port());
    // Each row lacks one thing only, and nomme is the setting or parameter the message must
    // contain. A login made of blanks counts as missing.
    const struct
    {
        const char *nom;
        QString hote, utilisateur, motDePasse;
        QString nomme;
    } cas[] = {
        {"no server", QString(), QStringLiteral("u"), QStringLiteral("p"), kReglageServeurAge},
        {"no login", hote, QStringLiteral("  "), QStringLiteral("p"), kParamAgeUtilisateur},
        {"no password", hote, QStringLiteral("u"), QString(), kParamAgeMotDePasse},
    };
    for (const auto &c : cas) {
        TServeurStatistiques srv;
        srv.hote = c.hote;
        srv.utilisateur = c.utilisateur;
        srv.motDePasse = c.motDePasse;
        srv.dossier = QStringLiteral("COLQuio");
        // A new route for each case, so the error read belongs to that case alone.
        auto route = CreeEnvoiStatistiques(TRouteStatistiques::Age, srv);
        EXPECT_FALSE(EnvoieStatistiquesAge(*route, fichier, 2024, 2025)) << c.nom;
        EXPECT_TRUE(route->Erreur().contains(c.nomme)) << c.nom << ": " << route->Erreur().toStdString();
        EXPECT_TRUE(route->Erreur().contains(QStringLiteral("Aucune donnée n'a été envoyée."))) << c.nom;
    }
    // Checked after the loop and so for all three cases: the settings are examined before a
    // connection is opened.
    EXPECT_TRUE(peer.Commands().isEmpty());
    EXPECT_EQ(TachesFaites(), 0);
}

// vsftpd with implicit TLS and the test CA: the server routes' success and
// their refusals, the tasks marked only after a confirmed store.
class EnvoiFtps : public EnvoiDb
{
protected:
    // One server serves the whole suite. The keys are made first, because the server takes its
    // certificate from them, and the process number in the account name keeps two runs at the same
    // time apart.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new FtpsPeer(pki->Cert("server"), pki->Key("server"),
                            QStringLiteral("quiostat") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        // The reverse of the creation: the server goes before the certificates it was started
        // with.
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        // Comes first, so that a machine where the server cannot run skips the test before the
        // settings and the home folder are touched.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // Set again for each test, because the base destructor removes the whole group.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The home folder is shared by the suite; a file left by an earlier test would make a
        // store look done or a refusal look like a store.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
        QDir(peer->Home()).mkdir(QStringLiteral("COLQuio"));
        // The test process has just made the folder and owns it; the account must own the tree to
        // be able to write there.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    // The host has no scheme and carries its port, the form these tests use for implicit TLS. An
    // empty folder means the login folder.
    static TServeurStatistiques Serveur(const QString &dossier = QString())
    {
        TServeurStatistiques s;
        s.hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        s.dossier = dossier;
        s.utilisateur = peer->Account();
        s.motDePasse = QLatin1String(FtpsPeer::kPassword);
        return s;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite; raw pointers, so the suite deletes
    // them itself.
    static MailPki *pki;
    static FtpsPeer *peer;
};
MailPki *EnvoiFtps::pki = nullptr;
FtpsPeer *EnvoiFtps::peer = nullptr;

TEST_F(EnvoiFtps, TheServerRouteStoresTheFileInTheLoginFolder)
{
    auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauServeur, Serveur());
    ASSERT_TRUE(route->Envoie(fichier)) << route->Erreur().toStdString();
    // The content holds CRLF and bytes such as E9 that are not valid UTF-8 there, so a transfer in
    // text mode or a decoding on the way would show.
    EXPECT_EQ(LitEnvoi(QDir(peer->Home()).filePath(QStringLiteral("955_150924.csv"))), kContenu);
    EXPECT_TRUE(route->Erreur().isEmpty());
}

TEST_F(EnvoiFtps, TheAgeRouteMarksItsTasksOnlyAfterTheStore)
{
    // Only the password is wrong, so the refusal comes from the login and not from the folder or
    // the file.
    TServeurStatistiques faux = Serveur(QStringLiteral("COLQuio"));
    faux.motDePasse = QStringLiteral("pas-le-bon");
    auto refuse = CreeEnvoiStatistiques(TRouteStatistiques::Age, faux);
    EXPECT_FALSE(EnvoieStatistiquesAge(*refuse, fichier, 2021, 2025));
    // Two texts for one failure: a short one for the log and a longer one for the user, which here
    // begins with the wording of the Age route.
    EXPECT_EQ(refuse->ErreurJournal(), EnvoiMessages::ConnexionCourt);
    EXPECT_TRUE(refuse->Erreur().startsWith(EnvoiMessages::ConnexionAge));
    EXPECT_EQ(TachesFaites(), 0);

    // Same years and same file as the refused sending, so the right password alone makes the
    // difference.
    auto route = CreeEnvoiStatistiques(TRouteStatistiques::Age, Serveur(QStringLiteral("COLQuio")));
    ASSERT_TRUE(EnvoieStatistiquesAge(*route, fichier, 2021, 2025)) << route->Erreur().toStdString();
    EXPECT_EQ(LitEnvoi(QDir(peer->Home()).filePath(QStringLiteral("COLQuio/955_150924.csv"))), kContenu);
    TTaches taches;
    // With 2021 as first year and 2025 as last, both tasks are expected; the total of 2 below
    // shows that no third one is marked.
    for (const int id : {Tache::StatistiquesAge2021, Tache::StatistiquesAge}) {
        const TTache *t = taches.FindTache(id);
        // ASSERT and not EXPECT, because the pointer is used on the next lines.
        ASSERT_NE(t, nullptr) << id;
        EXPECT_TRUE(t->FLG_EFFECTUE) << id;
        EXPECT_EQ(t->DATE_ACTION, TDateTime::EncodeDate(2025, 9, 20)) << id;
    }
    EXPECT_EQ(TachesFaites(), 2);
}

TEST_F(EnvoiFtps, RefusalsNameTheirStep)
{
    // Each case starts from a server that works and breaks one thing through change, or through
    // the CA setting when sansCa is true; journal is the short text of the step that must fail.
    const struct
    {
        const char *nom;
        std::function<void(TServeurStatistiques &)> change;
        bool sansCa;
        QString journal;
    } cas[] = {
        {"wrong login", [](TServeurStatistiques &s) { s.utilisateur = QStringLiteral("inconnu"); }, false,
         EnvoiMessages::ConnexionCourt},
        {"unknown CA", [](TServeurStatistiques &) {}, true, EnvoiMessages::ConnexionCourt},
        {"missing folder", [](TServeurStatistiques &s) { s.dossier = QStringLiteral("Absent"); }, false,
         EnvoiMessages::CwdCourt},
    };
    for (const auto &c : cas) {
        // The setting is written on every pass, as the case before may have removed it; otherwise
        // "missing folder" would fail at the connection instead.
        if (c.sansCa)
            QSettings().remove(QStringLiteral("Deploiement/FichierCA"));
        else
            QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        TServeurStatistiques s = Serveur();
        c.change(s);
        auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauServeur, s);
        EXPECT_FALSE(route->Envoie(fichier)) << c.nom;
        EXPECT_EQ(route->ErreurJournal(), c.journal) << c.nom << ": " << route->Erreur().toStdString();
        // The error may be shown or logged, so it must not carry the password.
        EXPECT_FALSE(route->Erreur().contains(QLatin1String(FtpsPeer::kPassword))) << c.nom;
        // For the missing folder, this also shows that the file is not dropped in the login folder
        // instead.
        EXPECT_FALSE(QFile::exists(QDir(peer->Home()).filePath(QStringLiteral("955_150924.csv")))) << c.nom;
    }
    // Written again whatever case came last, so the sending below can fail only on the local file.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
    auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauServeur, Serveur());
    EXPECT_FALSE(route->Envoie(local.filePath(QStringLiteral("absent.csv"))));
    EXPECT_TRUE(route->Erreur().startsWith(QStringLiteral("Le fichier à envoyer est introuvable")));
}

// The Python peer: explicit TLS, CWD and STOR refused, and a server that
// offers no TLS at all.
class EnvoiPyFtp : public EnvoiDb
{
protected:
    void SetUp() override { QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki.CaFile()); }
    static TServeurStatistiques Serveur(const PyFtpPeer &p, const QString &dossier = QString())
    {
        TServeurStatistiques s;
        s.hote = QStringLiteral("ftp://127.0.0.1:%1").arg(p.Port());
        s.dossier = dossier;
        s.utilisateur = QString::fromUtf8(PyFtpPeer::kUser);
        s.motDePasse = QString::fromUtf8(PyFtpPeer::kPassword);
        return s;
    }
    // Searches the peer's journal for a USER or PASS received outside TLS: an entry with cmd
    // "USER" and tls false gives true. An empty journal gives false, so a test that expects a
    // login must prove it otherwise, as a successful store does.
    static bool LoginEnClair(const PyFtpPeer &p)
    {
        for (const QJsonObject &c : p.Commands()) {
            const QString cmd = c.value(QStringLiteral("cmd")).toString();
            if ((cmd == QLatin1String("USER") || cmd == QLatin1String("PASS")) &&
                !c.value(QStringLiteral("tls")).toBool())
                return true;
        }
        return false;
    }
    MailPki pki;
};

TEST_F(EnvoiPyFtp, ExplicitTlsStoresInTheFolder)
{
    PyFtpPeer peer(PyFtpPeer::Mode::ExplicitTls, pki.Cert("server"), pki.Key("server"));
    // Made beforehand, as the route is expected to enter the folder with CWD.
    QDir(peer.Home()).mkdir(QStringLiteral("COLQuio"));
    auto route = CreeEnvoiStatistiques(TRouteStatistiques::Age, Serveur(peer, QStringLiteral("COLQuio")));
    ASSERT_TRUE(route->Envoie(fichier)) << route->Erreur().toStdString();
    EXPECT_EQ(LitEnvoi(QDir(peer.Home()).filePath(QStringLiteral("COLQuio/955_150924.csv"))), kContenu);
    EXPECT_FALSE(LoginEnClair(peer));
}

TEST_F(EnvoiPyFtp, RefusedCwdAndStorFailTheSendingAndMarkNothing)
{
    // The peer refuses the command named in refus and accepts the others, so each case reaches one
    // precise step: the folder, then the store.
    const struct
    {
        const char *refus;
        QString journal;
    } cas[] = {{"CWD", EnvoiMessages::CwdCourt}, {"STOR", EnvoiMessages::PutCourt}};
    for (const auto &c : cas) {
        PyFtpPeer peer(PyFtpPeer::Mode::ExplicitTls, pki.Cert("server"), pki.Key("server"),
                       {QString::fromLatin1(c.refus)});
        // The folder exists in both cases, so a CWD failure can come only from the scripted
        // refusal.
        QDir(peer.Home()).mkdir(QStringLiteral("COLQuio"));
        auto route = CreeEnvoiStatistiques(TRouteStatistiques::Age, Serveur(peer, QStringLiteral("COLQuio")));
        EXPECT_FALSE(EnvoieStatistiquesAge(*route, fichier, 2024, 2025)) << c.refus;
        EXPECT_EQ(route->ErreurJournal(), c.journal) << c.refus;
        // The long text is the short one followed by a common ending, so the log and the user's
        // message name the same step.
        EXPECT_TRUE(route->Erreur().startsWith(c.journal + EnvoiMessages::SuiteLongue)) << c.refus;
        EXPECT_FALSE(QFile::exists(QDir(peer.Home()).filePath(QStringLiteral("COLQuio/955_150924.csv"))))
            << c.refus;
    }
    // Checked once for both refusals: a failure after a successful login leaves the tasks undone
    // too.
    EXPECT_EQ(TachesFaites(), 0);
}

TEST_F(EnvoiPyFtp, AServerWithoutTlsNeverSeesTheLogin)
{
    PyFtpPeer peer(PyFtpPeer::Mode::Plain);
    // Both ways of writing the host, with the scheme and without, must fail at the connection;
    // neither may fall back to clear text.
    for (const QString &hote : {QStringLiteral("ftp://127.0.0.1:%1").arg(peer.Port()),
                                QStringLiteral("127.0.0.1:%1").arg(peer.Port())}) {
        TServeurStatistiques s = Serveur(peer);
        s.hote = hote;
        auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauServeur, s);
        EXPECT_FALSE(route->Envoie(fichier)) << hote.toStdString();
        EXPECT_EQ(route->ErreurJournal(), EnvoiMessages::ConnexionCourt) << hote.toStdString();
        EXPECT_TRUE(route->Erreur().startsWith(EnvoiMessages::Connexion)) << hote.toStdString();
    }
    // The journal covers both attempts. Since it would be empty if nothing was received, the
    // errors checked in the loop are what show that the sendings failed.
    EXPECT_FALSE(LoginEnClair(peer));
    for (const QJsonObject &c : peer.Commands())
        EXPECT_NE(c.value(QStringLiteral("cmd")).toString(), QStringLiteral("STOR"));
    EXPECT_TRUE(QDir(peer.Home()).isEmpty());
}

// The workstation's route: the communication library's FTPS upload.
TEST_F(EnvoiDb, TheWorkstationRouteGoesThroughTheCommunicationLibrary)
{
    // The fake library records its calls and can be given answers, so no server is contacted here.
    FakeCommFolder fake;
    fake.Use();
    TServeurStatistiques s;
    s.hote = QStringLiteral("mft.example.test");
    s.port = 990;
    s.dossier = QStringLiteral("IN");
    s.utilisateur = QStringLiteral("stat");
    s.motDePasse = QStringLiteral("p;1");
    auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauInteractif, s);
    ASSERT_TRUE(route->Envoie(fichier)) << route->Erreur().toStdString();
    const QList<FakeCall> calls = fake.TakeCalls();
    QStringList args;
    for (const FakeCall &c : calls)
        if (c.call == QLatin1String("FTPsPutFile"))
            args = c.args;
    // The local folder is expected apart from the file name, in native form and with its closing
    // separator.
    const QString dossierLocal = QDir::toNativeSeparators(QFileInfo(fichier).absolutePath() + QLatin1Char('/'));
    // The order is host, login, password, local folder, file, remote folder, port. The port is
    // passed as text, and the semicolon in the password must not split it.
    EXPECT_EQ(args, (QStringList{QStringLiteral("mft.example.test"), QStringLiteral("stat"), QStringLiteral("p;1"),
                                 dossierLocal, QStringLiteral("955_150924.csv"), QStringLiteral("IN"),
                                 QStringLiteral("990")}));

    // Any other answer is the failure; a port in the setting wins.
    fake.Script("FTPsPutFile", 0, QStringLiteral("Erreur : accès refusé"));
    // s.port still holds 990, so the 2990 expected below can come only from the host text, from
    // which it must also be cut.
    s.hote = QStringLiteral("mft.example.test:2990");
    route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauInteractif, s);
    EXPECT_FALSE(route->Envoie(fichier));
    // The library's answer becomes the error text unchanged.
    EXPECT_EQ(route->Erreur(), QStringLiteral("Erreur : accès refusé"));
    QStringList second;
    for (const FakeCall &c : fake.TakeCalls())
        if (c.call == QLatin1String("FTPsPutFile"))
            second = c.args;
    // value() gives an empty text when the list is too short, so a call that was not made fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(second.value(0), QStringLiteral("mft.example.test"));
    EXPECT_EQ(second.value(6), QStringLiteral("2990"));
}

TEST_F(EnvoiDb, TheWorkstationRouteNeedsARecentLibrary)
{
    const struct
    {
        const char *version;
        bool disponible;
    } cas[] = {{"1.9.0.9", false}, {"1.9.1.0", true}, {"1.10.0.0", true}, {"1.8.12.0", false}};
    for (const auto &c : cas) {
        FakeCommFolder fake;
        fake.Use();
        fake.Set("QUIO_FAKECOMM_VERSION", c.version);
        // Cleared on each pass, so that what was learnt of the version before does not decide this
        // case.
        GlobalVar.InfoCommunication = TQuioCommunicationInfo();
        ScriptedMessageResponder boites;
        // An answer is prepared only where a message box is expected: one when the library is too
        // old, none otherwise.
        if (!c.disponible)
            boites.Script(MessageAnswer::Ok);
        auto route = CreeEnvoiStatistiques(TRouteStatistiques::ReseauInteractif, TServeurStatistiques{});
        EXPECT_EQ(route->Disponible(), c.disponible) << c.version;
        EXPECT_EQ(boites.Shown().size(), c.disponible ? 0 : 1) << c.version;
    }
}
