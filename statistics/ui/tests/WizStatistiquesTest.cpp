// The statistics wizards: the network file checked and sent for the years
// due, unattended or not; the administration file checked pupil by pupil,
// sent or copied; the main window's buttons.

#include "statistics/ui/VerificationStatistiques.h"
#include "statistics/ui/Wiz_Statistique.h"
#include "statistics/ui/Wiz_StatistiqueWBE.h"

#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/SchoolServices.h"
#include "core/Taches.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/QuioStartup.h"
#include "shell/WindowMessages.h"
#include "statistics/ui/Frm_Siel.h"
#include "shell/tests/MainSession.h"
#include "statistics/tests/StatistiquesFixture.h"
#include "tests/support/main/TestPki.h"
#include "tests/support/mailpeers/FtpPeer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The same number goes into the LISTE_ECOLE_WBE row and the FASE parameter, so the school is found
// by default. A test that wants an unknown school changes only the parameter.
constexpr int kFase = 955;

// A route that records what it was given; fails with its texts when told.
class EnvoiTrace : public TEnvoiStatistiques
{
public:
    // The three lists grow together, one entry per call to Envoie, so index 0 of each describes
    // the same upload. An empty fichiers therefore means that no upload was attempted.
    struct Journal
    {
        QList<TRouteStatistiques> routes;
        QStringList fichiers;
        QList<QByteArray> contenus;
    };
    // The base class gets an empty server record because Envoie is overridden here and opens no
    // connection.
    EnvoiTrace(Journal &j, TRouteStatistiques route, bool reussit)
        : TEnvoiStatistiques(TServeurStatistiques{}), m_j(j), m_route(route), m_reussit(reussit)
    {
    }
    // The call is recorded before the result is decided, so a refused upload also appears in the
    // journal. The contents are read during the call, so a test can check them without relying on
    // the wizard's temporary file afterwards. A file that cannot be opened still adds an empty
    // entry, which keeps the three lists aligned.
    bool Envoie(const QString &fichier) override
    {
        m_j.routes << m_route;
        m_j.fichiers << QFileInfo(fichier).fileName();
        QFile f(fichier);
        m_j.contenus << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        // The two texts end up in different places: the first is the message of the technical log
        // in an unattended run, the second is what the message box shows to an interactive user.
        if (!m_reussit)
            Echec(QStringLiteral("PUT refusé"), QStringLiteral("Le serveur a refusé le fichier."));
        return m_reussit;
    }

private:
    // Held by reference because the wizard owns and destroys the route, while the test reads the
    // journal after the run. The journal must outlive the route.
    Journal &m_j;
    TRouteStatistiques m_route;
    bool m_reussit;
};

// The network's schools and the option list, registered before the fixture
// makes its database.
struct WsSchemaOrganisation
{
    WsSchemaOrganisation() { RegisterOrganisationSchema(); }
};

// The order of the bases matters: C++ constructs them as declared, so the schema is registered
// before StatistiquesDb builds its database. Swapped, the registration would come too late for the
// tables used in the constructor below.
class WizStatistiques : private WsSchemaOrganisation, public StatistiquesDb
{
protected:
    WizStatistiques()
    {
        Sql(QStringLiteral("INSERT INTO LISTE_ECOLE_WBE (LISTE_ECOLE_WBE_ID, NUMERO_FASE, NOM_ECOLE, ZONE) "
                           "VALUES (1, :iFase, 'Athénée Exemple', 3)"),
            {{"iFase", kFase}});
        SetParameter(QStringLiteral("FASE"), QString::number(kFase));
        // Set after SetParameter, because the reload of the settings that follows a parameter
        // change can put the year back; a test further down has to set it again for that reason.
        GlobalParams.ANNEE = kAnnee;
        // Every grid has its grouped-option code: the check asks nothing.
        Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '1101'"));
        // The handler stands in for the preview window: it counts the report and returns true. It
        // captures this fixture, so it must not stay installed once the fixture is gone.
        SetReportPreviewHandler([this](TReportDocument &) {
            ++apercus;
            return true;
        });
    }
    // The preview handler and the unattended flag are global to the process. Left as they are, the
    // handler would point to a destroyed fixture and the next test would start in the mode of this
    // one.
    ~WizStatistiques() override
    {
        SetReportPreviewHandler({});
        SetUnattended(false);
    }

    // Makes the factory for the wizard's CreeEnvoi. The journal is captured by reference and must
    // live as long as the wizard can call the factory; reussit is copied. Passing false makes each
    // route refuse its file after recording it.
    static std::function<std::unique_ptr<TEnvoiStatistiques>(TRouteStatistiques)> Trace(EnvoiTrace::Journal &j,
                                                                                         bool reussit = true)
    {
        return [&j, reussit](TRouteStatistiques r) { return std::make_unique<EnvoiTrace>(j, r, reussit); };
    }

    // One row of LOG_TECHNIQUE. In the tests below typeErreur is 0 for the start and end lines, 2
    // for an unknown school number and 3 for a year that could not be sent.
    struct LigneJournal
    {
        int typeLog, typeAction, typeErreur;
        QString user, message;
    };
    static QList<LigneJournal> JournalTechnique()
    {
        QList<LigneJournal> lignes;
        TQueryInternal q;
        q.SetRequestLive(false);
        // Sorted by identifier so that the tests can compare whole lists of messages in the order
        // they were written. The fields are read by position, so the order of the columns here
        // must match the order of the members of LigneJournal.
        q.SQL().Add(QStringLiteral("SELECT TYPE_LOG, TYPE_ACTION, TYPE_ERREUR, NOM_USER, MESSAGE FROM "
                                   "LOG_TECHNIQUE ORDER BY LOG_TECHNIQUE_ID"));
        for (q.Open(); !q.Eof(); q.Next())
            lignes << LigneJournal{q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                                   q.Fields(3).AsString(), q.Fields(4).AsString()};
        return lignes;
    }
    static QStringList Messages(const QList<LigneJournal> &lignes)
    {
        QStringList m;
        for (const LigneJournal &l : lignes)
            m << l.message;
        return m;
    }

    // Number of report previews asked for since the fixture was built, raised by the handler set
    // in the constructor.
    int apercus = 0;
};

// ---------------------------------------------------------------- unattended

TEST_F(WizStatistiques, TheUnattendedRunSendsTheYearDueAndLogsItsStartAndEnd)
{
    SetUnattended(true);
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    TWizStatistiqueWBE wiz;
    // The second argument tells an unattended run (false) from an interactive one (true). The
    // third is the name written in the NOM_USER column of each log line.
    wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
    wiz.CreeEnvoi = Trace(j);
    ASSERT_TRUE(wiz.RunPopulationStatistics());
    EXPECT_FALSE(wiz.isVisible());
    EXPECT_EQ(wiz.AnneesEnvoyees(), QList<int>{kAnnee});
    // An assertion rather than an expectation: the checks on the file name and contents below make
    // sense only if exactly one upload was recorded.
    ASSERT_EQ(j.routes, QList<TRouteStatistiques>{TRouteStatistiques::ReseauServeur});
    // The school's network number, then the year and the day of the run.
    EXPECT_TRUE(j.fichiers.value(0).startsWith(QString::number(kFase))) << j.fichiers.value(0).toStdString();
    EXPECT_TRUE(j.fichiers.value(0).endsWith(QStringLiteral(".csv")));
    EXPECT_TRUE(j.contenus.value(0).endsWith("\r\n"));
    EXPECT_FALSE(j.contenus.value(0).contains("\n\n"));
    const QList<LigneJournal> journal = JournalTechnique();
    // Exactly two lines: a run without trouble writes nothing between its start and its end.
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(Messages(journal), (QStringList{QStringLiteral("Début de la procédure d'envoi des statistiques"),
                                              QStringLiteral("Fin de la procédure d'envoi des statistiques")}));
    for (const LigneJournal &l : journal) {
        EXPECT_EQ(l.typeLog, 2);
        EXPECT_EQ(l.typeAction, 0);
        EXPECT_EQ(l.typeErreur, 0);
        EXPECT_EQ(l.user, QStringLiteral("SERVEUR QUIO"));
    }
    // Nobody is there to answer in unattended mode, so not one message box may appear.
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(WizStatistiques, AnUnknownFaseNumberSendsNothingAndLogsWhy)
{
    SetUnattended(true);
    // Two ways for the number to be unknown: the parameter is empty, or it holds a number with no
    // row in LISTE_ECOLE_WBE. Both must give the same three log lines.
    for (const char *fase : {"", "7777"}) {
        SCOPED_TRACE(fase);
        // The expected list is compared whole, so the lines of the previous pass must go first.
        Sql(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
        SetParameter(QStringLiteral("FASE"), QString::fromLatin1(fase));
        auto ecole = Annee();
        EnvoiTrace::Journal j;
        TWizStatistiqueWBE wiz;
        wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
        wiz.CreeEnvoi = Trace(j);
        EXPECT_FALSE(wiz.RunPopulationStatistics());
        EXPECT_TRUE(j.fichiers.isEmpty());
        const QList<LigneJournal> journal = JournalTechnique();
        // The reason comes before the start line, and the start and end lines are still written
        // although nothing is sent. Whoever reads the log therefore sees both that the run took
        // place and why it had no result.
        EXPECT_EQ(Messages(journal),
                  (QStringList{QStringLiteral("Le numéro phase de l'école est incorrect ou manquant"),
                               QStringLiteral("Début de la procédure d'envoi des statistiques"),
                               QStringLiteral("Fin de la procédure d'envoi des statistiques")}));
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(journal.first().typeErreur, 2);
    }
}

TEST_F(WizStatistiques, TheYearsOfARunFollowTheDateAndAFailedOneIsLoggedButTheOthersGo)
{
    SetUnattended(true);
    const struct
    {
        // Each row gives a day of 2025 with the years expected to be sent and to fail. With kAnnee
        // at 2024, 10 July has only 2024 due, 11 July to 15 September has 2024 and 2025, and from
        // 16 September only 2025 remains. The rows sit on both sides of each limit.
        int mois, jour;
        QList<int> envoyees, echouees;
    } cas[] = {
        // 2025 has no pupil in the fixture: its file is empty and fails.
        {7, 10, {kAnnee}, {}},
        {7, 11, {kAnnee}, {kAnnee + 1}},
        {9, 15, {kAnnee}, {kAnnee + 1}},
        {9, 16, {}, {kAnnee + 1}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.mois) + "/" + std::to_string(c.jour));
        // The clock is set before the school and the wizard are created, so the whole pass sees
        // the same day.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, c.mois, c.jour, 18, 35, 0));
        auto ecole = Annee();
        EnvoiTrace::Journal j;
        TWizStatistiqueWBE wiz;
        wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
        wiz.CreeEnvoi = Trace(j);
        // One failed year is enough to make the run return false, even when another year was sent.
        EXPECT_EQ(wiz.RunPopulationStatistics(), c.echouees.isEmpty());
        EXPECT_EQ(wiz.AnneesEnvoyees(), c.envoyees);
        EXPECT_EQ(wiz.AnneesEchouees(), c.echouees);
        // A year without pupils fails before a route is asked to send it. On 11 July two years are
        // due, yet only one file reaches the journal.
        EXPECT_EQ(j.fichiers.size(), c.envoyees.size());
        const QStringList journal = Messages(JournalTechnique());
        // A failed year does not cut the run short: the end line must still be the last one.
        EXPECT_EQ(journal.last(), QStringLiteral("Fin de la procédure d'envoi des statistiques"));
        EXPECT_EQ(journal.contains(QStringLiteral("Aucun élève à envoyer pour l'année scolaire 2025-2026")),
                  !c.echouees.isEmpty());
        Sql(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
    }
}

TEST_F(WizStatistiques, ARefusedUploadFailsTheRunWithItsStepInTheLog)
{
    SetUnattended(true);
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    TWizStatistiqueWBE wiz;
    wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
    wiz.CreeEnvoi = Trace(j, false);
    EXPECT_FALSE(wiz.RunPopulationStatistics());
    EXPECT_EQ(wiz.AnneesEchouees(), QList<int>{kAnnee});
    const QList<LigneJournal> journal = JournalTechnique();
    // Start, failure, end: the refusal adds a single line between the two usual ones, with the
    // short text given to Echec and error type 3.
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[1].message, QStringLiteral("PUT refusé"));
    EXPECT_EQ(journal[1].typeErreur, 3);
    EXPECT_EQ(journal[2].message, QStringLiteral("Fin de la procédure d'envoi des statistiques"));
}

// The whole unattended route against a real server: TLS required, the
// server's certificate checked against the school's authority.
TEST_F(WizStatistiques, TheServerRouteStoresTheFileOnATlsPeerAndRefusesACleartextOne)
{
    SetUnattended(true);
    TestPki pki;
    // The client checks the server's certificate against this authority file. The test authority
    // signs the peer's certificate, so the connection can succeed without any change to the
    // system's own list.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki.CaFile());
    // The account is the one the test server accepts; the wizard reads it from the statistics
    // parameters.
    SetParamStatistiques(kParamStatUtilisateur, QString::fromUtf8(mailpeers::PyFtpPeer::kUser));
    SetParamStatistiques(kParamStatMotDePasse, QString::fromUtf8(mailpeers::PyFtpPeer::kPassword));
    {
        mailpeers::PyFtpPeer peer(mailpeers::PyFtpPeer::Mode::ExplicitTls, pki.CertFile(), pki.KeyFile());
        QSettings().setValue(kReglageServeurStatistiquesEditeur, QStringLiteral("ftp://127.0.0.1:%1").arg(peer.Port()));
        auto ecole = Annee();
        TWizStatistiqueWBE wiz;
        // CreeEnvoi is left alone here, so the wizard builds its own route and really talks to the
        // server.
        wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
        ASSERT_TRUE(wiz.RunPopulationStatistics()) << Messages(JournalTechnique()).join(" | ").toStdString();
        const QStringList deposes = QDir(peer.Home()).entryList(QDir::Files);
        ASSERT_EQ(deposes.size(), 1);
        EXPECT_TRUE(deposes[0].startsWith(QString::number(kFase)));
    }
    // The second run is checked on an exact count of log lines, so those of the successful run are
    // removed.
    Sql(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
    mailpeers::PyFtpPeer clair(mailpeers::PyFtpPeer::Mode::Plain);
    QSettings().setValue(kReglageServeurStatistiquesEditeur, QStringLiteral("ftp://127.0.0.1:%1").arg(clair.Port()));
    auto ecole = Annee();
    TWizStatistiqueWBE wiz;
    wiz.SetParams(ecole.get(), false, QStringLiteral("SERVEUR QUIO"));
    EXPECT_FALSE(wiz.RunPopulationStatistics());
    EXPECT_TRUE(QDir(clair.Home()).entryList(QDir::Files).isEmpty());
    // The password must not cross an unencrypted connection. It is not enough that no file was
    // stored: the server's record of commands must show that PASS was not sent either.
    for (const QJsonObject &c : clair.Commands())
        EXPECT_NE(c.value(QStringLiteral("cmd")).toString(), QStringLiteral("PASS"));
    const QList<LigneJournal> journal = JournalTechnique();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[1].message, EnvoiMessages::ConnexionCourt);
    EXPECT_EQ(journal[1].typeErreur, 3);
}

// The server's start, as its scheduler runs it: the program itself on the
// database of an alias, with no window; the log tells, the exit code says
// whether everything went.
TEST_F(WizStatistiques, TheStatwbeStartSendsWithNoWindowAndExitsWithItsCode)
{
    TestPki pki;
    SetParamStatistiques(kParamStatUtilisateur, QString::fromUtf8(mailpeers::PyFtpPeer::kUser));
    SetParamStatistiques(kParamStatMotDePasse, QString::fromUtf8(mailpeers::PyFtpPeer::kPassword));
    QTemporaryDir config;
    // On Linux QSettings looks under XDG_CONFIG_HOME for a folder and a .conf file. Giving the
    // child process this temporary folder keeps it away from the user's real settings.
    ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Valdurix")));
    // The program's own settings file: the alias and the deployment settings.
    auto reglages = [&](const QString &serveur) {
        const QString fichier = config.filePath(QStringLiteral("Valdurix/Quio.conf"));
        // QFile::copy does not overwrite, so an earlier file must be removed or the copy fails.
        QFile::remove(fichier);
        TAliasProfile profile;
        profile.profile = env->Db().Profile();
        // The alias points to the fixture's database. Its name ends in 2 to go with the -DB2
        // argument passed to the program, so the child process and this test read the same log.
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki.CaFile());
        QSettings().setValue(kReglageServeurStatistiquesEditeur, serveur);
        // QSettings writes to disk lazily. Without this call the file copied on the next line
        // could lack the values just set.
        QSettings().sync();
        ASSERT_TRUE(QFile::copy(QSettings().fileName(), fichier));
    };
    auto lance = [&](QString &sortie) {
        QProcess quio;
        QProcessEnvironment envi = QProcessEnvironment::systemEnvironment();
        envi.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        envi.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quio.setProcessEnvironment(envi);
        quio.start(QStringLiteral(QUIO_PROGRAM), {QStringLiteral("-STATWBE"), QStringLiteral("-DB2")});
        // Allows two minutes. This is EXPECT and not ASSERT because the lambda returns a value,
        // and the fatal assertions of GoogleTest need a void function.
        EXPECT_TRUE(quio.waitForFinished(120000));
        sortie = QString::fromUtf8(quio.readAllStandardOutput() + quio.readAllStandardError());
        // A crash gives -1, so it cannot be mistaken for an exit code chosen by the program.
        return quio.exitStatus() == QProcess::NormalExit ? quio.exitCode() : -1;
    };

    // The program runs on today's date: whatever years are due, none can go
    // without a server, and the run says so and fails.
    reglages(QString());
    QString sortie;
    EXPECT_EQ(lance(sortie), kCodeEnvoiIncomplet) << sortie.toStdString();
    EXPECT_FALSE(sortie.contains(QStringLiteral("?"))) << sortie.toStdString(); // no question on the console
    const QList<LigneJournal> journal = JournalTechnique();
    // At least three lines: the start, one failed year or more, and the end. The exact number
    // depends on the day the test runs.
    ASSERT_GE(journal.size(), 3) << sortie.toStdString();
    EXPECT_EQ(journal.first().message, QStringLiteral("Début de la procédure d'envoi des statistiques"));
    EXPECT_EQ(journal.last().message, QStringLiteral("Fin de la procédure d'envoi des statistiques"));
    // Visits only the lines between the first and the last. With three lines, i takes the single
    // value 1.
    for (int i = 1; i + 1 < journal.size(); ++i)
        EXPECT_EQ(journal[i].typeErreur, 3) << journal[i].message.toStdString();
    for (const LigneJournal &l : journal)
        EXPECT_EQ(l.user, QStringLiteral("SERVEUR QUIO"));
    // The alias was saved in the test's own settings as well, so it is taken out again for the
    // tests that follow.
    QSettings().remove(QStringLiteral("Connexions"));
}

// The same start on a fixed day, in this process: the year due goes to a TLS
// server and the run ends with 0.
TEST_F(WizStatistiques, TheStatwbeStartEndsWithZeroWhenEveryYearWent)
{
    // RunQuio runs in this process, so the statistics commands and the routine of the start mode
    // must be registered here first. The end of the test undoes this.
    InstallStatisticsCommands();
    TAliasProfile profile;
    profile.profile = env->Db().Profile();
    SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
    TestPki pki;
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki.CaFile());
    SetParamStatistiques(kParamStatUtilisateur, QString::fromUtf8(mailpeers::PyFtpPeer::kUser));
    SetParamStatistiques(kParamStatMotDePasse, QString::fromUtf8(mailpeers::PyFtpPeer::kPassword));
    mailpeers::PyFtpPeer peer(mailpeers::PyFtpPeer::Mode::ExplicitTls, pki.CertFile(), pki.KeyFile());
    QSettings().setValue(kReglageServeurStatistiquesEditeur, QStringLiteral("ftp://127.0.0.1:%1").arg(peer.Port()));
    // The start replaces the global data module and parameters. Both are kept here and restored
    // afterwards, since the fixture and the log query below depend on them.
    TDataModule1 *module = DataModule1;
    const TQuioGlobalParams params = GlobalParams;
    int fenetres = 0;
    int code = -1;
    {
        // Counts any dialog opened during the start. The scope ends right after the run so that
        // the handler does not affect anything later.
        ScopedModalHandler h([&](QDialog &d) {
            ++fenetres;
            return d.result();
        });
        testing::internal::CaptureStderr();
        code = RunQuio(*qApp, QStringList{QStringLiteral("-STATWBE"), QStringLiteral("-DB2")});
        testing::internal::GetCapturedStderr();
    }
    // The start's own module is gone: the fixture's comes back.
    DataModule1 = module;
    GlobalParams = params;
    // The start switches the process to unattended mode, which would otherwise remain on for the
    // rest of the test.
    SetUnattended(false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fenetres, 0);
    EXPECT_EQ(QDir(peer.Home()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(Messages(JournalTechnique()),
              (QStringList{QStringLiteral("Début de la procédure d'envoi des statistiques"),
                           QStringLiteral("Fin de la procédure d'envoi des statistiques")}));

    QSettings().remove(QStringLiteral("Connexions"));
    // Registrations are shared by the whole process, so each command is removed by name and the
    // mode routine is cleared. A command added to InstallStatisticsCommands needs its name here
    // and in the button test at the end.
    for (const char *objet : {"btnTransfertSiel", "btnStatistiquesGlobales", "btnStatistiquesVerificateur",
                              "btnEnvoiStatistiqueWBE", "btnEnvoiStatistique0", "btnEnvoiStatistique",
                              "btnStatistiquesPersonnalisees"})
        UnregisterModuleCommand(QLatin1String(objet));
    RegisterModeRoutine(TModeDemarrage::StatistiquesReseau, nullptr);
}

// ---------------------------------------------------------------- interactive

TEST_F(WizStatistiques, TheWelcomePageNeedsAChoiceAndAnUnknownSchoolBlocksTheNetworkRoute)
{
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    {
        TWizStatistiqueWBE wiz;
        wiz.SetParams(ecole.get(), true, QStringLiteral("DIRS"));
        wiz.CreeEnvoi = Trace(j);
        wiz.FormShow();
        EXPECT_TRUE(wiz.rbStatistiquesWBE->isEnabled());
        EXPECT_FALSE(wiz.rbCarnetAttribution->isEnabled());
        // The answer is scripted before the action that opens the box, since the box is shown and
        // answered inside Next.
        boxes.Script(MessageAnswer::Ok);
        EXPECT_FALSE(wiz.Wizard1->Next());
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez choisir le type de statistiques à envoyer"));
        EXPECT_EQ(wiz.Wizard1->CurrentPage(), wiz.wpBienvenue);
    }
    SetParameter(QStringLiteral("FASE"), QStringLiteral("7777"));
    TWizStatistiqueWBE wiz;
    wiz.SetParams(ecole.get(), true, QStringLiteral("DIRS"));
    wiz.CreeEnvoi = Trace(j);
    // Here the box opens while the form is being shown, so the answer must be ready before
    // FormShow.
    boxes.Script(MessageAnswer::Ok);
    wiz.FormShow();
    EXPECT_TRUE(boxes.Shown().last().text.startsWith(QStringLiteral("Le numéro FASE de l'école est incorrect")));
    EXPECT_FALSE(wiz.rbStatistiquesWBE->isEnabled());
    EXPECT_FALSE(wiz.Wizard1->btnSuivant->isEnabled());
    // An interactive user is told by the message box alone. Only the unattended run writes the
    // unknown number to the log.
    EXPECT_TRUE(JournalTechnique().isEmpty());
}

TEST_F(WizStatistiques, TheAdministrationChoiceFollowsItsTask)
{
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    const struct
    {
        // The state label follows the date of the action and not the done flag: the third row is
        // done but has no date, so it still reads as not sent. The done flag alone closes the
        // choice. For a task not yet done the limit date decides: 1 February 2025 closes it and 2
        // January 2025 leaves it open.
        bool tache, effectuee;
        TDateTime action, max;
        bool ageOuvert;
        const char *etat;
    } cas[] = {
        {false, false, {}, {}, true, "(non envoyées)"},
        {true, true, TDateTime::EncodeDate(2024, 9, 3), {}, false, "(envoyées le 3 sept. 2024)"},
        {true, true, {}, {}, false, "(non envoyées)"},
        {true, false, {}, TDateTime::EncodeDate(2025, 2, 1), false, "(non envoyées)"},
        {true, false, {}, TDateTime::EncodeDate(2025, 1, 2), true, "(non envoyées)"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.etat);
        Sql(QStringLiteral("DELETE FROM TACHE"));
        // The first row has no task at all, which must leave the administration choice open.
        if (c.tache) {
            TTaches taches;
            TTache *t = taches.AddTache(Tache::StatistiquesAge, QStringLiteral("Statistiques AGE"), c.max);
            t->FLG_EFFECTUE = c.effectuee;
            t->DATE_ACTION = c.action;
            // The task must be stored before the wizard is created, because the wizard gets it
            // from the database.
            taches.Save();
        }
        TWizStatistiqueWBE wiz;
        wiz.SetParams(ecole.get(), true, QStringLiteral("DIRS"));
        wiz.CreeEnvoi = Trace(j);
        wiz.FormShow();
        EXPECT_EQ(wiz.rbStatistiquesAGE->isEnabled(), c.ageOuvert);
        // The network route is preselected exactly when it is the only one left. With both open
        // nothing is ticked, and the user has to choose.
        EXPECT_EQ(wiz.rbStatistiquesWBE->isChecked(), !c.ageOuvert);
        EXPECT_EQ(wiz.lblEtatAge->text(), QString::fromUtf8(c.etat));
    }
}

TEST_F(WizStatistiques, TheVerificationTicksItsThreeLinesAndTheFinishSendsWithTheNetworkRoute)
{
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    TWizStatistiqueWBE wiz;
    wiz.SetParams(ecole.get(), true, QStringLiteral("DIRS"));
    wiz.CreeEnvoi = Trace(j);
    wiz.FormShow();
    wiz.rbStatistiquesWBE->setChecked(true);
    // Entering the page runs the whole verification before Next returns, so its three lines can be
    // read at once.
    ASSERT_TRUE(wiz.Wizard1->Next());
    EXPECT_EQ(wiz.Wizard1->CurrentPage(), wiz.wpVerification);
    for (TLigneVerification *l : {wiz.lnAdministratif, wiz.lnEleves, wiz.lnEnvoi})
        EXPECT_EQ(l->EtatCourant(), TLigneVerification::Etat::Correct) << l->lblLibelle->text().toStdString();
    EXPECT_EQ(wiz.lblResultat->text(), QStringLiteral("La vérification s'est déroulée correctement. Veuillez "
                                                      "appuyer sur le bouton suivant pour continuer la procédure."));
    // The verification has already written the file to the wizard's temporary folder. Finish only
    // has to send it.
    EXPECT_EQ(QDir(wiz.DossierTemporaire()).entryList(QDir::Files).size(), 1);
    // A fixed size keeps the screenshot the same from one run to the next.
    wiz.resize(720, 520);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(wiz.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statistiques_wbe_verification.png")));

    ASSERT_TRUE(wiz.Wizard1->Next());
    // The wizard is not shown on screen in this test, and a child of a hidden window does not
    // count as visible in Qt. The page's own flag then gives the answer.
    EXPECT_TRUE(wiz.Wizard1->btnTerminer->isVisible() || wiz.wpFin->FinishVisible);
    boxes.Script(MessageAnswer::Ok);
    EXPECT_TRUE(wiz.Finish());
    // The interactive run takes another route than the unattended one, though the same wizard
    // class handles both.
    EXPECT_EQ(j.routes, QList<TRouteStatistiques>{TRouteStatistiques::ReseauInteractif});
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Les données ont été déposées sur le serveur de statistiques."));
    // The interactive user's name goes into the log lines.
    for (const LigneJournal &l : JournalTechnique())
        EXPECT_EQ(l.user, QStringLiteral("DIRS"));
}

TEST_F(WizStatistiques, AMissingOptionCodeAskedThenCancelledCrossesTheAdministrativeLine)
{
    // A qualifying class needs its grid's code; the general ones do not.
    for (const char *table : {"ETUDES", "CLASSE", "GRILLE", "SOUSCLASSE"})
        Sql(QStringLiteral("UPDATE %1 SET CLASSE_CODE = '1 D2 4 TQ' WHERE CLASSE_CODE = '4G'").arg(QLatin1String(table)));
    Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = NULL"));
    auto ecole = Annee();
    EnvoiTrace::Journal j;
    TWizStatistiqueWBE wiz;
    wiz.SetParams(ecole.get(), true, QStringLiteral("DIRS"));
    wiz.CreeEnvoi = Trace(j);
    wiz.FormShow();
    wiz.rbStatistiquesWBE->setChecked(true);
    int demandes = 0;
    // Refuses each dialog, but counts only those asking for the additional information, so another
    // window cannot distort the count.
    ScopedModalHandler h([&](QDialog &d) {
        if (qobject_cast<TFrmComplementInformationGenerique *>(&d))
            ++demandes;
        return int(TFrmComplementInformationGenerique::kResultatAbandon);
    });
    ASSERT_TRUE(wiz.Wizard1->Next());
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(wiz.lnAdministratif->EtatCourant(), TLigneVerification::Etat::Erreur);
    // An error in the verification does not block the way forward. The user reaches the last page,
    // whose title and subtitle give the reason.
    ASSERT_TRUE(wiz.Wizard1->Next());
    EXPECT_EQ(wiz.Wizard1->lblTitre->text(), QStringLiteral("Erreur de la vérification des informations "));
    EXPECT_EQ(wiz.Wizard1->lblSousTitre->text(), QStringLiteral("La liste des codes d'options groupées n'est pas complète."));
    // The verification runs once: going back and forth asks nothing more.
    wiz.Wizard1->Back();
    EXPECT_EQ(demandes, 1);
}

// ---------------------------------------------------------------- administration

class WizAge : public WizStatistiques
{
protected:
    // The file is of the year before the program's.
    WizAge() { GlobalParams.ANNEE = kAnnee + 1; }

    // The fixture's "1G".."6G" carry no degree: the administration file
    // needs the official class codes, each pupil a decision and an address.
    static void ClassesOfficielles()
    {
        const struct
        {
            // Old code and new code of a class. The code links the four tables below, so it is
            // changed in all of them; changing one alone would separate pupils from their classes
            // and grids.
            const char *avant, *apres;
        } codes[] = {{"3G", "1 D2 3 G"}, {"4G", "1 D2 4 G"}, {"5G", "1 D3 5 G"}, {"6G", "1 D3 6 G"}};
        for (const auto &c : codes)
            for (const char *table : {"ETUDES", "CLASSE", "GRILLE", "SOUSCLASSE"})
                Sql(QStringLiteral("UPDATE %1 SET CLASSE_CODE = :sApres WHERE CLASSE_CODE = :sAvant")
                        .arg(QLatin1String(table)),
                    {{"sApres", QString::fromLatin1(c.apres)}, {"sAvant", QString::fromLatin1(c.avant)}});
        // 1G and 2G are absent from the list above because only ETUDES is changed for them. Their
        // rows take the same code as 3G.
        Sql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '1 D2 3 G' WHERE CLASSE_CODE IN ('1G', '2G')"));
        Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 1"));
        // Filled in for all addresses, so that a test can blank one field and expect a single
        // anomaly.
        Sql(QStringLiteral("UPDATE ADRESSE SET CODE_POSTAL2 = '4000', LOCALITE = 'Liège'"));
    }

    // To the end page; the three lines as the verification left them.
    void Parcourt(TWizStatistique &wiz)
    {
        // The first Next runs the verification, the second leads to the last page. Both succeed
        // even when errors are found, so the caller must look at VerificationReussie or at the
        // lines itself.
        wiz.FormShow();
        ASSERT_TRUE(wiz.Wizard1->Next());
        ASSERT_TRUE(wiz.Wizard1->Next());
    }
};

TEST_F(WizAge, APupilWithABlankFieldIsListedAndTerminerSendsNothing)
{
    ClassesOfficielles();
    // Taking the lowest identifier gives the same pupil at each run. With no pupil in that class
    // the result would be 0, which the assertion below catches before the update silently changes
    // nothing.
    const int eleveId = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE CLASSE_CODE = '1 D2 4 G' "
                                                  "AND ANNEE_SCOLAIRE = %1")
                                       .arg(kAnnee))
                            .toInt();
    ASSERT_GT(eleveId, 0);
    Sql(QStringLiteral("UPDATE ADRESSE SET CODE_POSTAL2 = NULL WHERE ELEVE_ID = :iId"), {{"iId", eleveId}});
    TWizStatistique wiz;
    wiz.Initialise(nullptr);
    EnvoiTrace::Journal j;
    wiz.CreeEnvoi = Trace(j);
    Parcourt(wiz);
    // The wizard received no school and loaded its own: the program's year is kAnnee + 1 and the
    // file covers the year before, hence kAnnee.
    EXPECT_EQ(wiz.Ecole()->AnneeScolaire, kAnnee);
    EXPECT_EQ(wiz.lnEleves->EtatCourant(), TLigneVerification::Etat::Erreur);
    ASSERT_GE(wiz.lvAnomalies->topLevelItemCount(), 1);
    bool trouve = false;
    // The fourth column, index 3, holds the text of the anomaly.
    for (int i = 0; i < wiz.lvAnomalies->topLevelItemCount(); ++i)
        trouve |= wiz.lvAnomalies->topLevelItem(i)->text(3).contains(QStringLiteral("Code postal de l'élève non précisé."));
    EXPECT_TRUE(trouve);
    // Only the altered pupil may be listed. A higher count would mean that ClassesOfficielles left
    // other pupils incomplete.
    EXPECT_EQ(wiz.lvAnomalies->topLevelItemCount(), 1);
    EXPECT_FALSE(wiz.lvAnomalies->isHidden());
    EXPECT_EQ(wiz.Wizard1->lblSousTitre->text(), QStringLiteral("Des erreurs relatives aux élèves ont été trouvée."));

    boxes.Script(MessageAnswer::Ok);
    EXPECT_FALSE(wiz.Finish());
    EXPECT_TRUE(j.fichiers.isEmpty());
    EXPECT_TRUE(boxes.Shown().last().text.startsWith(QStringLiteral("Les données ne peuvent pas être transmises")));

    // The report lists the pupils set aside.
    QCoreApplication::postEvent(&wiz, new TWindowMessage(MSG_IMPRESSION));
    // Delivers the posted event at once, as no event loop is running here. Qt owns the event after
    // postEvent and deletes it, so the test must not.
    QCoreApplication::sendPostedEvents(&wiz);
    EXPECT_EQ(apercus, 1);
}

TEST_F(WizAge, ACompleteFileIsSentAndItsTasksMarkedDone)
{
    ClassesOfficielles();
    TWizStatistique wiz;
    wiz.Initialise(nullptr);
    EnvoiTrace::Journal j;
    wiz.CreeEnvoi = Trace(j);
    Parcourt(wiz);
    // On failure the first three anomalies are put in the test's message, which shows what the
    // fixture's data lacks instead of a bare false.
    if (!wiz.VerificationReussie()) {
        QStringList a;
        for (int i = 0; i < wiz.lvAnomalies->topLevelItemCount() && i < 3; ++i)
            a << wiz.lvAnomalies->topLevelItem(i)->text(3);
        FAIL() << a.join(" | ").toStdString();
    }
    boxes.Script(MessageAnswer::Ok);
    EXPECT_TRUE(wiz.Finish());
    ASSERT_EQ(j.routes, QList<TRouteStatistiques>{TRouteStatistiques::Age});
    EXPECT_EQ(j.fichiers.value(0), QStringLiteral("%1_150924.csv").arg(kFase));
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Les données ont été déposées sur le serveur de l'ETNIC."));
    // The task list is created after Finish, so it shows what the wizard stored and not an object
    // it still holds in memory.
    TTaches taches;
    TTache *t = taches.FindTache(Tache::StatistiquesAge);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->FLG_EFFECTUE);
    // Only the days are compared, so the time of day cannot make the test fail.
    EXPECT_EQ(t->DATE_ACTION.ToDate(), Clock::Now().ToDate());
}

TEST_F(WizAge, AConfirmedOptionCodeGoesIntoTheLinesOfItsPupils)
{
    // Must come before ClassesOfficielles, which turns 4G into '1 D2 4 G'. Done first, this leaves
    // no 4G for it to change; done after, it would find no 4G itself and no code would be asked.
    for (const char *table : {"ETUDES", "CLASSE", "GRILLE", "SOUSCLASSE"})
        Sql(QStringLiteral("UPDATE %1 SET CLASSE_CODE = '1 D2 4 TQ' WHERE CLASSE_CODE = '4G'").arg(QLatin1String(table)));
    ClassesOfficielles();
    Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = NULL"));
    TWizStatistique wiz;
    wiz.Initialise(nullptr);
    EnvoiTrace::Journal j;
    wiz.CreeEnvoi = Trace(j);
    int demandes = 0;
    ScopedModalHandler h([&](QDialog &d) {
        if (!qobject_cast<TFrmComplementInformationGenerique *>(&d))
            return d.result();
        ++demandes;
        // The user gives every grid its code, as the dialog writes it.
        Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '4401' WHERE CLASSE_CODE = '1 D2 4 TQ'"));
        // The school is already in memory when the question comes up, so updating the table is not
        // enough. The loaded grids need the code too, or the wizard would go on with empty ones.
        for (int i = 0; i < wiz.Ecole()->Grilles->Count(); ++i)
            if (wiz.Ecole()->Grilles->GetItem(i)->ClasseCode == QLatin1String("1 D2 4 TQ"))
                wiz.Ecole()->Grilles->GetItem(i)->SetCodeOptionGrp(QStringLiteral("4401"));
        return int(TFrmComplementInformationGenerique::kResultatTermine);
    });
    Parcourt(wiz);
    EXPECT_EQ(demandes, 1);
    ASSERT_TRUE(wiz.VerificationReussie());
    QFile f(wiz.Fichier());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lignes = f.readAll().split('\n');
    int avecCode = 0;
    // The condition adds 1 or 0, so the sum is the number of lines holding both the class's degree
    // fields and the confirmed code. One line is enough to show that the code reached the file.
    for (const QByteArray &l : lignes)
        avecCode += l.contains(";D2;1;") && l.contains(";4401;");
    EXPECT_GT(avecCode, 0);
}

TEST_F(WizAge, AFailedUploadMarksNoTaskAndANetworkSchoolCopiesItsFile)
{
    ClassesOfficielles();
    {
        TWizStatistique wiz;
        wiz.Initialise(nullptr);
        EnvoiTrace::Journal j;
        wiz.CreeEnvoi = Trace(j, false);
        Parcourt(wiz);
        ASSERT_TRUE(wiz.VerificationReussie());
        boxes.Script(MessageAnswer::Ok);
        EXPECT_FALSE(wiz.Finish());
        // The long text of the route is what the user reads; the short one is meant for the log.
        EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Le serveur a refusé le fichier."));
        TTaches taches;
        TTache *t = taches.FindTache(Tache::StatistiquesAge);
        // Either no task was created or it is still open. Both mean that the user will be able to
        // send again.
        EXPECT_TRUE(!t || !t->FLG_EFFECTUE);
    }
    // This parameter puts the wizard in network mode, where Finish copies the file instead of
    // uploading it. The sender's identifier set next becomes the start of the file name.
    SetParameter(QStringLiteral("TYPE_PO"), QStringLiteral("1"));
    SetParamStatistiques(kParamIdentifiantEmetteur, QStringLiteral("12345678901"));
    GlobalParams.ANNEE = kAnnee + 1; // the settings' reload set it back
    QTemporaryDir destination;
    TWizStatistique wiz;
    wiz.Initialise(nullptr);
    EnvoiTrace::Journal j;
    wiz.CreeEnvoi = Trace(j);
    QString propose;
    // Takes the place of the file chooser. It keeps the path the wizard proposes, for the check on
    // the name, and returns the same name inside the temporary folder.
    wiz.ChoisitDestination = [&](const QString &p) {
        propose = p;
        return destination.filePath(QFileInfo(p).fileName());
    };
    Parcourt(wiz);
    if (!wiz.VerificationReussie()) {
        QStringList a;
        for (int i = 0; i < wiz.lvAnomalies->topLevelItemCount() && i < 3; ++i)
            a << wiz.lvAnomalies->topLevelItem(i)->text(3);
        FAIL() << a.join(" | ").toStdString();
    }
    boxes.Script(MessageAnswer::Ok);
    EXPECT_TRUE(wiz.Finish());
    EXPECT_TRUE(j.fichiers.isEmpty()); // nothing uploaded in network mode
    EXPECT_EQ(QFileInfo(propose).fileName(), QStringLiteral("12345678901_15092025.csv"));
    EXPECT_TRUE(QFile::exists(destination.filePath(QStringLiteral("12345678901_15092025.csv"))));
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Le fichier a été copié dans le répertoire de destination."));
}

// ---------------------------------------------------------------- buttons

TEST_F(WizStatistiques, TheYear2018IsRefusedByTheStatisticsButton)
{
    InstallStatisticsCommands();
    // (1 << 15) - 1 is 32767, that is, the fifteen lowest bits set. The session opens on the
    // Direction module, whose toolbar holds the buttons looked up below.
    auto main = OuvreSessionPrincipale(QStringLiteral("DIRS"), (1 << 15) - 1,
                                       ModuleIndex(QStringLiteral("Direction")), QSize(1300, 850));
    for (const char *objet : {"btnEnvoiStatistiqueWBE", "btnEnvoiStatistique0", "btnEnvoiStatistique"})
        EXPECT_NE(main->barModule->findChild<QAction *>(QLatin1String(objet)), nullptr) << objet;
    // The year is changed on the open session, because the button checks the school's year at the
    // moment it is pressed.
    main->Ecole()->AnneeScolaire = 2018;
    int ouverts = 0;
    ScopedModalHandler h([&](QDialog &d) {
        ++ouverts;
        return d.result();
    });
    boxes.Script(MessageAnswer::Ok);
    main->barModule->findChild<QAction *>(QStringLiteral("btnEnvoiStatistique0"))->trigger();
    // The refusal comes before the wizard is created: the message box is all the user sees.
    EXPECT_EQ(ouverts, 0);
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Les statistiques ne doivent être envoyées que pour les années scolaires 2016-2017 et "
                             "2017-2018.\nVeuillez changer d'année scolaire dans le menu \"élèves\"."));
    main->Ecole()->AnneeScolaire = kAnnee;
    // The window is destroyed before its commands are unregistered, so that its toolbar does not
    // outlive the commands it was built from.
    main.reset();
    for (const char *objet : {"btnTransfertSiel", "btnStatistiquesGlobales", "btnStatistiquesVerificateur",
                              "btnEnvoiStatistiqueWBE", "btnEnvoiStatistique0", "btnEnvoiStatistique",
                              "btnStatistiquesPersonnalisees"})
        UnregisterModuleCommand(QLatin1String(objet));
    // InstallStatisticsCommands also registered this start mode; clearing it leaves the process as
    // the test found it.
    RegisterModeRoutine(TModeDemarrage::StatistiquesReseau, nullptr);
}

} // namespace
