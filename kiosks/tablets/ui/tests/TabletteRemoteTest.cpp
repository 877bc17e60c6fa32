// The remote meal tablet's window on the demo school's files: classes and
// their pages, the pupils' frames and their meal of the day, the log, the
// send and the start over the vsftpd drop box.

#include "core/Droits.h"
#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Messages.h"
#include "kiosks/tablets/SynchroTabletteRepas.h"
#include "kiosks/tablets/ui/Frm_TabletteRemote.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/CadrePhoto.h"
#include "shell/QuioStartup.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

namespace {

// Creates the parent folder first, so callers can name a file in a subfolder that does not exist
// yet. WriteOnly empties an existing file. The ASSERT returns from this helper alone: the test is
// marked failed but its body goes on.
void RemoteEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    f.write(octets);
}

// A file that cannot be opened reads as "<absent>", not as empty bytes, so a comparison with an
// empty QByteArray also proves that the file is there.
QByteArray RemoteLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Run before and after the tests that use these values, so that none of them sees a site,
// restaurant or drop box account left by another.
void RemoteOteReglages()
{
    auto cle = UserRegistryKey();
    for (const QString &nom : {kRegTabletteImplantation, kRegTabletteRestaurant, kRegDepotServeur,
                               kRegDepotUtilisateur, kRegDepotMotDePasse})
        cle->remove(nom);
    cle->sync();
}

// A tablet without the database: its folder and workstation values only.
class TabletteRemoteFichiers : public ::testing::Test
{
protected:
    // The old values go first, then the site and restaurant are written; no drop box server is
    // set, so the tests start offline. The fixed clock, 3 February 2025 at 11:30, gives the
    // "20250203" of the log lines and the time in the sent file's name.
    TabletteRemoteFichiers()
    {
        RemoteOteReglages();
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 3, 11, 30, 0));
        WriteRegistryString(kRegTabletteImplantation, QStringLiteral("3011"));
        WriteRegistryString(kRegTabletteRestaurant, QStringLiteral("5"));
        // Two meal types, in this order: a pupil's frame therefore goes through type 1, type 2 and
        // no meal before it starts again.
        RemoteEcrit(Chemin(kDistanteTypeRepasTxt), "1;Repas chaud\r\n2;Sandwich\r\n");
    }
    ~TabletteRemoteFichiers() override
    {
        RemoteOteReglages();
        Clock::Reset();
    }
    QString Chemin(const QString &nom) const { return dossier.filePath(nom); }
    // `classes` classes of `parClasse` pupils, ids from 100.
    void Eleves(int classes, int parClasse)
    {
        // Ids run on from class to class while names restart: Eleves(2, 3) gives C1 the ids 100 to
        // 102 and C2 the ids 103 to 105, both with NOM0 to NOM2.
        QByteArray octets;
        for (int c = 0; c < classes; ++c)
            for (int e = 0; e < parClasse; ++e)
                octets += QByteArray::number(100 + c * parClasse + e) + ";NOM" + QByteArray::number(e) +
                          ";Prenom;C" + QByteArray::number(c + 1) + "\r\n";
        RemoteEcrit(Chemin(kDistanteElevesTxt), octets);
    }
    // The folder is set before show() because showing the window loads its files: tests read the
    // class panels as soon as this returns. A box expected at the start must have its answer
    // scripted before this call.
    std::unique_ptr<TFrmTabletteRemote> Ouvre(QSize taille = QSize(1000, 700))
    {
        auto f = std::make_unique<TFrmTabletteRemote>();
        f->SetDossier(dossier.path());
        f->resize(taille);
        f->show();
        return f;
    }
    // Belongs to the fixture, so it outlives the window a test body holds, and its files are
    // removed with it.
    QTemporaryDir dossier;
    ScriptedMessageResponder boxes;
};

} // namespace

// Classes paged by the column's height, coloured round the table, the up
// and down buttons moving between pages.
TEST_F(TabletteRemoteFichiers, ClassPagesAndColours)
{
    Eleves(25, 1);
    auto f = Ouvre();
    // The page size follows from the window's height, so it is read, not written as a constant.
    // The two bounds make sure that there is a second panel to look at and at least one more page.
    const int n = f->ClassesParPage();
    ASSERT_GT(n, 1);
    ASSERT_LT(n, 25);
    ASSERT_EQ(f->PanneauxClasses().size(), n);
    EXPECT_EQ(f->PanneauxClasses()[0]->text(), QStringLiteral("C1"));
    // Panels are 45 high and placed every 52 pixels, which leaves a gap of 7, the same as the
    // margin: the second one starts at y = 59.
    EXPECT_EQ(f->PanneauxClasses()[1]->geometry(), QRect(7, 7 + 52, 150, 45));
    EXPECT_TRUE(f->btnBas->isEnabled());
    EXPECT_FALSE(f->btnHaut->isEnabled());
    EXPECT_EQ(f->Page(), 1);
    f->btnBas->click();
    EXPECT_EQ(f->Page(), 2);
    // Captions count from 1 and colours from 0, so the first panel of page 2 is class n + 1 with
    // colour n. The colour follows the class's place in the whole list and does not restart on
    // each page.
    EXPECT_EQ(f->PanneauxClasses()[0]->text(), QStringLiteral("C%1").arg(n + 1));
    EXPECT_EQ(f->PanneauxClasses()[0]->palette().color(QPalette::Window), CouleurClasseDistante(n));
    EXPECT_TRUE(f->btnHaut->isEnabled());
    // Goes down until the button is disabled, whatever the page size; the last panel must then be
    // the last class.
    while (f->btnBas->isEnabled())
        f->btnBas->click();
    EXPECT_EQ(f->PanneauxClasses().last()->text(), QStringLiteral("C25"));
    f->btnHaut->click();
    EXPECT_TRUE(f->btnBas->isEnabled());
    // The class opened stays marked when its page comes back.
    f->ClassPanelMouseDown(f->PanneauxClasses()[1]);
    // The caption is kept and the panel is looked up again by its place after the moves, so the
    // check holds whether the window reuses its panels or builds new ones.
    const QString choisie = f->PanneauxClasses()[1]->text();
    f->btnBas->click();
    f->btnHaut->click();
    EXPECT_EQ(f->PanneauxClasses()[1]->text(), choisie);
    EXPECT_TRUE(f->PanneauxClasses()[1]->font().bold());
    EXPECT_FALSE(f->PanneauxClasses()[0]->font().bold());
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// Three presses: type 1 (green), type 2 (blue), no band; the log holds the
// tablet's restaurant; a class pressed again shows the log of the day.
TEST_F(TabletteRemoteFichiers, PressesCycleTheMealOfTheDay)
{
    Eleves(2, 3);
    // The fields are pupil, day, meal type and restaurant. This line is a type 2 meal of 31
    // January for pupil 101, three days before the fixed clock.
    RemoteEcrit(Chemin(kDistanteJournal), "101;20250131;2;5\r\n");
    auto f = Ouvre();
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    EXPECT_TRUE(f->PanneauxClasses()[0]->font().bold());
    EXPECT_FALSE(f->PanneauxClasses()[1]->font().bold());
    ASSERT_EQ(f->Cadres().size(), 3);
    // Ids start at 100, so the second frame is pupil 101, the one with the older meal in the log.
    TCadrePhoto *cadre = f->Cadres()[1];
    EXPECT_EQ(cadre->Caption(), QStringLiteral("NOM1"));
    EXPECT_FALSE(cadre->StatusVisible()) << "a meal of an earlier day does not show today";
    EXPECT_TRUE(cadre->Bitmap().isNull()) << "no photo file: no photo";
    // The expected band after each of the first three presses. The last row has no band, so its
    // text and colour are placeholders that the loop does not compare.
    const struct
    {
        bool visible;
        const char *libelle;
        QColor couleur;
    } etapes[] = {
        {true, "Repas chaud", QColor(0, 185, 0)}, {true, "Sandwich", QColor(0, 128, 255)}, {false, "", {}}};
    for (const auto &e : etapes) {
        f->PupilMouseDown(cadre);
        EXPECT_EQ(cadre->StatusVisible(), e.visible);
        if (e.visible) {
            EXPECT_EQ(cadre->Status(), QString::fromUtf8(e.libelle));
            EXPECT_EQ(cadre->StatusColor(), e.couleur);
        }
    }
    // The fourth press starts the cycle again at type 1. The log then has a single line for today,
    // after the untouched one of 31 January: the presses before it left no lines of their own.
    f->PupilMouseDown(cadre);
    EXPECT_EQ(RemoteLit(Chemin(kDistanteJournal)), QByteArray("101;20250131;2;5\r\n101;20250203;1;5\r\n"));
    // From here the frames are read from Cadres() again and the earlier pointer is no longer used,
    // since opening the class fills the frames anew. The band of pupil 101 now comes from the log,
    // not from a press.
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    ASSERT_EQ(f->Cadres().size(), 3);
    EXPECT_TRUE(f->Cadres()[1]->StatusVisible());
    EXPECT_FALSE(f->Cadres()[0]->StatusVisible());

    // Past midnight the press writes the new day.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 4, 0, 5, 0));
    // The same frame is asked again under the new date: the log has no meal for 4 February, so the
    // band disappears although yesterday's meal is still recorded.
    f->ShowMealStatus(f->Cadres()[1]);
    EXPECT_FALSE(f->Cadres()[1]->StatusVisible());
    f->PupilMouseDown(f->Cadres()[1]);
    EXPECT_EQ(f->Journal()->GetMealType(101, QDate(2025, 2, 4)), 1);
    // The press after midnight added a meal for the new day and did not move or remove the one of
    // the day before.
    EXPECT_EQ(f->Journal()->GetMealType(101, QDate(2025, 2, 3)), 1);
}

// The frames flow into rows that fit the width, again on a resize.
TEST_F(TabletteRemoteFichiers, FramesFlowWithTheWidth)
{
    Eleves(1, 12);
    auto f = Ouvre(QSize(1000, 700));
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    ASSERT_EQ(f->Cadres().size(), 12);
    const int w = f->Cadres()[0]->width();
    const int h = f->Cadres()[0]->height();
    // Frames start 18 pixels from the left and are 18 pixels apart, so the second one is at x = 18
    // + w + 18, still on the first row at y = 0.
    EXPECT_EQ(f->Cadres()[1]->pos(), QPoint(18 + w + 18, 0));
    // Counts the rows from the lowest frame, with a row step of h + 20: y = 0 is row 1, y = h + 20
    // is row 2. On the way it checks that no frame passes the right edge of the visible area, so a
    // narrower window cannot pass by letting frames stick out.
    const auto rangees = [&] {
        int r = 0;
        for (TCadrePhoto *c : f->Cadres()) {
            EXPECT_LE(c->x() + c->width(), f->scrPhotos->viewport()->width());
            r = std::max(r, c->y() / (h + 20) + 1);
        }
        return r;
    };
    const int larges = rangees();
    f->resize(QSize(600, 700));
    // Lets the pending resize and layout events reach the scroll area before the positions are
    // read again.
    QCoreApplication::processEvents();
    const int etroites = rangees();
    EXPECT_GT(etroites, larges);
    EXPECT_EQ(f->Cadres()[0]->pos(), QPoint(18, 0));
}

// No site: the box, nothing loaded. A restaurant that is no number: the
// tablet works with 0 and says so.
TEST_F(TabletteRemoteFichiers, SettingsOutOfRange)
{
    Eleves(1, 2);
    // An empty site stops the start before any loading, which is why the log object is null and
    // there are no class panels although the pupils' file exists.
    WriteRegistryString(kRegTabletteImplantation, QString());
    boxes.Script(MessageAnswer::Ok);
    auto f = Ouvre();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Veuillez configurer le numéro d'implantation dans les paramètres"));
    EXPECT_TRUE(f->PanneauxClasses().isEmpty());
    EXPECT_EQ(f->Journal(), nullptr);
    EXPECT_TRUE(f->btnReglages->isVisible()) << "the way to the settings";

    WriteRegistryString(kRegTabletteImplantation, QStringLiteral("3011"));
    WriteRegistryString(kRegTabletteRestaurant, QStringLiteral("abc"));
    // Loads again in the same window once the site is back. The bad restaurant is reported in the
    // window's message and not in a box, so the count of boxes is still 1 at the end.
    f->Button1Click();
    EXPECT_TRUE(f->DernierMessage().contains(QStringLiteral("« abc »"))) << f->DernierMessage().toStdString();
    EXPECT_TRUE(f->DernierMessage().contains(QStringLiteral("Aucun serveur FTP n'est défini")))
        << "works offline";
    ASSERT_EQ(f->PanneauxClasses().size(), 1);
    EXPECT_FALSE(f->btnReglages->isVisible());
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    f->PupilMouseDown(f->Cadres()[0]);
    // The restaurant that could not be read is written as 0 in the last field; the meal itself is
    // recorded as usual.
    EXPECT_EQ(RemoteLit(Chemin(kDistanteJournal)), QByteArray("100;20250203;1;0\r\n"));
    EXPECT_EQ(boxes.Shown().size(), 1);
}

// A send that cannot go: the warning, the log kept under its name with its
// lines, nothing filed as sent; the window still closes on the top button.
TEST_F(TabletteRemoteFichiers, FailedSendKeepsTheLog)
{
    QTemporaryDir cles;
    // The drop box password is stored enciphered, so the key file is moved to a temporary folder
    // before the account is written. The last line of the test puts the former path back.
    const QString cle = Secrets::SchoolKeyFile();
    Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
    // Port 1 of the local machine, where no FTP server is expected, so the connection fails
    // without needing a network.
    ASSERT_TRUE(EcritDepotTablettes(
        {QStringLiteral("127.0.0.1:1"), QStringLiteral("u"), QStringLiteral("p"), false}));
    Eleves(1, 2);
    boxes.Script(MessageAnswer::Ok);
    auto f = Ouvre();
    // The start met the same dead server without a box, so the scripted answer is still unused and
    // serves the warning of the send below.
    EXPECT_TRUE(boxes.Shown().isEmpty()) << "a start without network is no box";
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    f->PupilMouseDown(f->Cadres()[0]);
    // Read after the press, so the comparison after the failed send covers the meal just entered.
    const QByteArray avant = RemoteLit(Chemin(kDistanteJournal));
    f->PNGButton1->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        QStringLiteral("Les repas n'ont pas été envoyés : Connexion au serveur FTP impossible")));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(RemoteLit(Chemin(kDistanteJournal)), avant);
    // The folder of sent logs may be missing or empty; both mean that nothing was filed.
    EXPECT_FALSE(QDir(Chemin(kDistanteEnvoyes)).exists() && !QDir(Chemin(kDistanteEnvoyes)).isEmpty());
    Secrets::SetSchoolKeyFile(cle);
}

// The tablet's settings: a value refused writes nothing; saved, the
// password is kept enciphered and an empty field keeps it.
TEST_F(TabletteRemoteFichiers, SettingsDialog)
{
    QTemporaryDir cles;
    const QString cle = Secrets::SchoolKeyFile();
    Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
    // Each row has one wrong field. In the third the site 4022 is valid and the restaurant is not:
    // finding 3011 still stored shows that the dialog checks all its fields before it writes the
    // first.
    const struct
    {
        const char *site;
        const char *restaurant;
        const char *erreur;
    } refus[] = {{"", "1", "Le numéro d'implantation est obligatoire."},
                 {"a/b", "1", "Le numéro d'implantation « a/b » ne peut pas servir de nom de dossier."},
                 {"4022", "x", "« x » n'est pas un numéro de restaurant"}};
    for (const auto &r : refus) {
        TFrmReglagesTablette d;
        d.edtSite->setText(QString::fromUtf8(r.site));
        d.edtRestaurant->setText(QString::fromUtf8(r.restaurant));
        d.edtServeur->setText(QStringLiteral("depot.example"));
        // Each refusal shows one box, so each round scripts one answer; the total of 3 is checked
        // after the loop.
        boxes.Script(MessageAnswer::Ok);
        EXPECT_FALSE(d.Enregistre());
        EXPECT_TRUE(d.Erreur().startsWith(QString::fromUtf8(r.erreur))) << d.Erreur().toStdString();
        EXPECT_EQ(ReadRegistryString(kRegTabletteImplantation), QStringLiteral("3011"));
        EXPECT_TRUE(ReadRegistryString(kRegDepotServeur).isEmpty());
    }
    EXPECT_EQ(boxes.Shown().size(), 3);

    {
        // The dialog fills its fields from the stored values when it is built. The block ends this
        // one before the next is made, which then starts from what was saved here.
        TFrmReglagesTablette d;
        EXPECT_EQ(d.edtSite->text(), QStringLiteral("3011"));
        d.edtSite->setText(QStringLiteral("4022"));
        d.edtRestaurant->setText(QStringLiteral("8"));
        d.edtServeur->setText(QStringLiteral("depot.example"));
        d.edtUtilisateur->setText(QStringLiteral("tablettes"));
        d.edtMotDePasse->setText(QStringLiteral("Secret-42"));
        ASSERT_TRUE(d.Enregistre());
    }
    // Only the user is changed. Site, restaurant and server come back from the stored values,
    // while the password field is left empty, which means "keep the one stored".
    TFrmReglagesTablette encore;
    encore.edtUtilisateur->setText(QStringLiteral("autre"));
    ASSERT_TRUE(encore.Enregistre());
    const TReglagesTabletteDistante r = LitReglagesTabletteDistante();
    EXPECT_EQ(r.site, QStringLiteral("4022"));
    EXPECT_EQ(r.restaurantId, 8);
    const TConfigFtpScans compte = ConfigDepotTablettes();
    EXPECT_EQ(compte.utilisateur, QStringLiteral("autre"));
    EXPECT_EQ(compte.motDePasse, QStringLiteral("Secret-42")) << "an empty field keeps the password";
    // The stored value is enciphered, while ConfigDepotTablettes above gave back the clear
    // password: reading the account deciphers it with the school key.
    EXPECT_TRUE(Secrets::IsEncrypted(ReadRegistryString(kRegDepotMotDePasse)));
    Secrets::SetSchoolKeyFile(cle);
}

// "-TO": the tablet is the application's window until it closes, without
// the database.
TEST_F(TabletteRemoteFichiers, RemoteModeRoutine)
{
    TStartupContext contexte;
    contexte.Mode = TModeDemarrage::TabletteDistante;
    // The flag belongs to the whole application. It must be true for the event loop to end with
    // the tablet's window, and the former value is put back after the run.
    const bool quitte = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QString vue;
    bool force = false;
    // Closed once loaded, as the supervisor would.
    QTimer fermeture;
    // The call under test blocks and makes its own window, so a timer looks for it among the
    // top-level windows. A non-null log means that loading is done. The message is copied before
    // close(), as the window cannot be counted on afterwards.
    QObject::connect(&fermeture, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TFrmTabletteRemote *>(w); t && t->isVisible() && t->Journal()) {
                fermeture.stop();
                vue = t->DernierMessage();
                t->close();
            }
    });
    fermeture.start(20);
    // Never a hanging test: a window left open elsewhere would keep the loop.
    QTimer garde;
    garde.setSingleShot(true);
    // A quit from here also ends the loop with code 0, so the return value alone cannot tell a
    // normal end from a forced one; the flag does.
    QObject::connect(&garde, &QTimer::timeout, [&] {
        force = true;
        QCoreApplication::quit();
    });
    garde.start(5000);
    EXPECT_EQ(LanceTabletteDistante(contexte), 0);
    QGuiApplication::setQuitOnLastWindowClosed(quitte);
    EXPECT_FALSE(force) << "the loop ends when the tablet closes";
    EXPECT_TRUE(vue.startsWith(QStringLiteral("Aucun serveur FTP n'est défini"))) << vue.toStdString();
}

// ---- over vsftpd

namespace {

// One FTP server and one set of certificates serve the whole suite. Each test gets an empty server
// home and its own key folder, on top of the base fixture's files and fixed clock.
class FtpTabletteRemote : public TabletteRemoteFichiers
{
protected:
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        // The certificates must exist before the peer that uses them, and the peer is deleted
        // first. The process id in the account name keeps two runs on one machine apart.
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiotr") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    // Runs after the base constructor, which removes the drop box values; written any earlier, the
    // account would be lost.
    void SetUp() override
    {
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // The peer's certificate comes from the suite's own authority, so the settings must name
        // its CA file. TearDown removes the whole group.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server lives as long as the suite, so files left by an earlier test are removed
        // here, folders with their contents.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        ancienneCle = Secrets::SchoolKeyFile();
        Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
        ASSERT_TRUE(EcritDepotTablettes({QStringLiteral("127.0.0.1:%1").arg(peer->Port()), peer->Account(),
                                         QLatin1String(mailpeers::FtpsPeer::kPassword), false}));
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("Deploiement"));
        Secrets::SetSchoolKeyFile(ancienneCle);
    }
    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        RemoteEcrit(Serveur(relatif), octets);
        // The test process creates the files under its own user. The account must own them and
        // their folders, because the tablet takes the site's files away after reading them.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    QTemporaryDir cles;
    QString ancienneCle;
    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *FtpTabletteRemote::pki = nullptr;
mailpeers::FtpsPeer *FtpTabletteRemote::peer = nullptr;

} // namespace

// The start sends what an earlier send left of past days, takes its site's
// files, and the top button sends the day and closes.
TEST_F(FtpTabletteRemote, StartResendsThenTakesTheSiteThenSends)
{
    // A single line of a past day, for a pupil who is not in the site's list: it is sent as it
    // stands, without being matched to the pupils.
    RemoteEcrit(Chemin(kDistanteJournal), "7;20250131;1;5\r\n");
    Depose(QStringLiteral("3011/ElevesTablette.txt"), "101;DUPONT;Anne;1A\r\n102;MARTIN;Luc;1A\r\n");
    Depose(QStringLiteral("3011/TypeRepas.txt"), "1;Potage\r\n2;Plat\r\n");
    auto f = Ouvre();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_TRUE(f->DernierMessage().isEmpty()) << f->DernierMessage().toStdString();
    // The name is made of the log's name, the site and the clock, without leading zeros: 3
    // February at 11:30:00 gives "3.2.2025-11h30m0s".
    EXPECT_EQ(RemoteLit(Serveur(QStringLiteral("RepasEleves.txt-3011-3.2.2025-11h30m0s.txt"))),
              QByteArray("7;20250131;1;5\r\n"));
    // The file is there but empty, since a missing one would read as "<absent>".
    EXPECT_EQ(RemoteLit(Chemin(kDistanteJournal)), QByteArray()) << "the day's log holds the day only";
    EXPECT_TRUE(QDir(Serveur(QStringLiteral("3011"))).isEmpty());
    ASSERT_EQ(f->PanneauxClasses().size(), 1);
    f->ClassPanelMouseDown(f->PanneauxClasses()[0]);
    ASSERT_EQ(f->Cadres().size(), 2);
    f->PupilMouseDown(f->Cadres()[1]);
    // "Potage" comes from the server's list; the fixture's local file calls type 1 "Repas chaud".
    // The downloaded file has therefore replaced it before the window was filled.
    EXPECT_EQ(f->Cadres()[1]->Status(), QStringLiteral("Potage"));

    // The clock moves on so that this send gets a name different from the one at the start; both
    // files can then be checked on the server.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 3, 14, 5, 9));
    f->PNGButton1->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(RemoteLit(Serveur(QStringLiteral("RepasEleves.txt-3011-3.2.2025-14h5m9s.txt"))),
              QByteArray("102;20250203;1;5\r\n"));
    // After a successful send of the day the log file is gone, whereas the start left an empty one
    // and a failed send keeps it whole.
    EXPECT_FALSE(QFile::exists(Chemin(kDistanteJournal)));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// ---- on the demo school

namespace {

// Built on the demo database and not on the file fixture, so it clears the workstation values
// itself, before and after.
class TabletteRemoteDemo : public RepasAnneeDb
{
protected:
    TabletteRemoteDemo()
    {
        RemoteOteReglages();
        TQueryInternal q;
        // There is no WHERE clause: every site gets the flag, so the tests do not depend on which
        // ones the demo data had set.
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
    }
    ~TabletteRemoteDemo() override { RemoteOteReglages(); }
    QTemporaryDir dossier;
};

} // namespace

// The demo school's first site as a tablet receives it, one class open, a
// few meals pressed: the picture kept for the documentation.
TEST_F(TabletteRemoteDemo, Screenshot)
{
    auto ecole = LoadYear();
    const QStringList sites = SitesTablettesDistantes(ecole.get());
    ASSERT_FALSE(sites.isEmpty());
    const QString site = sites.first();
    const QStringList lignes = LignesElevesDistantes(ecole.get(), site);
    ASSERT_GT(lignes.size(), 4);
    QString erreur;
    ASSERT_TRUE(
        EcritFichierTabletteDistante(QDir(dossier.path()).filePath(kDistanteElevesTxt), lignes, erreur));
    ASSERT_TRUE(EcritFichierTabletteDistante(QDir(dossier.path()).filePath(kDistanteTypeRepasTxt),
                                             LignesTypesRepasDistants(ecole.get()), erreur));
    // Faces of their own colour, as the photos the send puts beside them.
    for (int i = 0; i < lignes.size(); ++i) {
        // The hue moves by 37 degrees from one pupil to the next and wraps at 360, so the
        // eleventh, i = 10, gets 370 % 360 = 10. Neighbouring frames are easy to tell apart in the
        // picture.
        QImage photo(99, 130, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((i * 37) % 360, 90, 230));
        // A photo is named after the first field of the pupil's line, the id, with ".jpg", in the
        // same folder as the list.
        photo.save(
            QDir(dossier.path()).filePath(lignes[i].section(QLatin1Char(';'), 0, 0) + QStringLiteral(".jpg")),
            "JPG");
    }
    WriteRegistryString(kRegTabletteImplantation, site);
    WriteRegistryString(kRegTabletteRestaurant, QStringLiteral("1"));
    boxes.Script(MessageAnswer::Ok);
    TFrmTabletteRemote f;
    f.SetDossier(dossier.path());
    f.resize(1280, 800);
    f.show();
    ASSERT_FALSE(f.PanneauxClasses().isEmpty());
    f.ClassPanelMouseDown(f.PanneauxClasses()[0]);
    ASSERT_GE(f.Cadres().size(), 3);
    EXPECT_FALSE(f.Cadres()[0]->Bitmap().isNull()) << "the photo the send left beside the list";
    // One press gives the first type and two presses the second; the names come from the
    // database's own meal types, written to the file above.
    f.PupilMouseDown(f.Cadres()[0]);
    f.PupilMouseDown(f.Cadres()[2]);
    f.PupilMouseDown(f.Cadres()[2]);
    EXPECT_EQ(f.Cadres()[0]->Status(), QStringLiteral("Repas chaud"));
    EXPECT_EQ(f.Cadres()[2]->Status(), QStringLiteral("Sandwich"));
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(f.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmTabletteRemote.png")));
}

// After the tablet, "-TR" opens the main window under the kiosk user: its
// rights are the user's row's; without the row, no session.
TEST_F(TabletteRemoteDemo, KioskUserSession)
{
    // The session is kept in a global, so the former user is saved here and restored on the last
    // line for the tests that follow.
    const TUser avant = CurrentUser;
    QString erreur;
    {
        // The row is removed whether or not the demo data has one, which makes the refusal below
        // certain.
        TQueryInternal d;
        d.SQL().Add(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = 'REPAS'"));
        d.ExecSQL();
    }
    EXPECT_FALSE(OuvreSessionRepas(erreur));
    EXPECT_EQ(erreur,
              QStringLiteral("L'utilisateur « REPAS » n'existe pas dans la base de données : la fenêtre "
                             "principale ne peut pas s'ouvrir."));
    EXPECT_FALSE(CurrentUser.SessionOuverte);

    // The rights value has a single bit set. The two checks on PeutEcrire show that it allows
    // writing for Repas and not for Absences.
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("REPAS"), QStringLiteral("-"), 1 << 10, QStringLiteral("1")});
    ASSERT_TRUE(OuvreSessionRepas(erreur));
    EXPECT_TRUE(CurrentUser.SessionOuverte);
    EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("REPAS"));
    EXPECT_TRUE(PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Repas}));
    EXPECT_FALSE(PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Absences}));
    CurrentUser = avant;
}
