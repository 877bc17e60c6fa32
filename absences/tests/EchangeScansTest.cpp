// The handheld, the phone by cable, the FTP exchanges and drop boxes, and
// the validation's clean-ups.
#include "absences/tests/AbsencesFixture.h"

#include "absences/ClientFtpScans.h"
#include "absences/EchangeScans.h"
#include "absences/HandheldScanner.h"
#include "absences/TerminalScanner.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "model/student/Class_Eleve.h"
#include "students/TelephoneScanner.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One local account a test process: the shards of this suite run at once and
// must not delete each other's account.
QString CompteFtpTest(const char *base)
{
    // The process number goes after the base name: "quioscan" in process 4321 gives
    // "quioscan4321".
    return QString::fromLatin1(base) + QString::number(::getpid());
}

using mailpeers::FtpsPeer;
using mailpeers::MailPki;

// A file that cannot be opened reads as "<absent>", which keeps a missing file apart from an empty
// one in the comparisons. The file is not opened in text mode, so line ends are compared byte for
// byte.
QByteArray LitFichierEchange(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Makes the parent folders first, so callers can name a path in a folder that does not exist yet.
// A failed ASSERT_TRUE marks the test as failed but leaves only this helper; the calling test goes
// on.
void EcritFichierEchange(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// Records what the loader was asked to read.
struct ChargeEnregistree
{
    QStringList fichiers;
    QList<bool> ajouts;
    QByteArrayList contenus;
    // The function returned keeps a pointer to this object, which must therefore outlive each
    // call. It reports success every time, so a test using it exercises what happens after a good
    // load.
    TChargeScans Fonction()
    {
        return [this](const QString &f, bool append) {
            fichiers << f;
            ajouts << append;
            // The content is copied during the call, because the file may be moved or deleted
            // before the test looks at it.
            contenus << LitFichierEchange(f);
            return true;
        };
    }
};

TEST(Handheld, DownloadFromEachPathAndItsErrors)
{
    struct Cas
    {
        const char *nom;
        // The second flag tells the download whether a storage card is configured; it does not put
        // a file on the card, which is the role of the next field.
        bool connecte, carte;
        QString present;
        bool localBloque;
        bool recu;
        // The text of the one message expected; empty means that no box may appear.
        QString boite;
    };
    const QString ouvre = QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à "
                                         "votre ordinateur.");
    const Cas cas[] = {
        {"storage card", true, true, kFichierHandheldCarte, false, true, {}},
        {"my documents", true, false, kFichierHandheldDocuments, false, true, {}},
        {"backup only", true, true, kFichierHandheldBackup, false, true, {}},
        {"card file but card not configured", true, false, kFichierHandheldCarte, false, false,
         QStringLiteral("Aucune donnée à récupérer")},
        {"not connected", false, false, kFichierHandheldDocuments, false, false, ouvre},
        {"local file cannot be made", true, false, kFichierHandheldDocuments, true, false,
         QStringLiteral("L'erreur suivante s'est produite : Unable to create the local file")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dir;
        TSimulateurHandheld h;
        h.connecte = c.connecte;
        h.fichiers[c.present] = "20;20241007;M1;08:47\r\n";
        // The folder "absent" is never created, so the local file below it cannot be opened for
        // writing. The other cases write straight into the temporary folder, which exists.
        const QString local = c.localBloque ? dir.filePath(QStringLiteral("absent/presence.txt"))
                                            : dir.filePath(QStringLiteral("presence.txt"));
        ScriptedMessageResponder script;
        // An answer is prepared only where a box is expected.
        if (!c.boite.isEmpty())
            script.Script(MessageAnswer::Ok);
        EXPECT_EQ(DownloadWindowsCE(h, c.carte, local, {}), c.recu);
        // ASSERT stops the test here on a wrong count, since the next check reads entry 0.
        ASSERT_EQ(script.Shown().size(), c.boite.isEmpty() ? 0 : 1);
        if (!c.boite.isEmpty())
            EXPECT_EQ(script.Shown()[0].text, c.boite);
        // A failed download must leave no local file at all, not even an empty one, hence
        // "<absent>".
        EXPECT_EQ(LitFichierEchange(local), c.recu ? QByteArray("20;20241007;M1;08:47\r\n") : QByteArray("<absent>"));
        // A successful download leaves the connection open for the validation.
        EXPECT_EQ(h.uninits, c.recu ? 1 : 2);
    }
}

TEST(Handheld, ValidationCleansTheDeviceOnlyAfterSuccess)
{
    struct Cas
    {
        const char *nom;
        bool integre, distante;
        QString chemin;
        // True when the file must still be on the device after the validation.
        bool resteSurAppareil;
    };
    const Cas cas[] = {
        {"validated", true, false, kFichierHandheldDocuments, false},
        {"validated from backup", true, false, kFichierHandheldBackup, false},
        {"stopped by the out-of-year question", false, false, kFichierHandheldDocuments, true},
        {"remote source never touches the device", true, true, kFichierHandheldDocuments, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TSimulateurHandheld h;
        // Only the presence of the file matters here; its content is not read by the checks.
        h.fichiers[c.chemin] = "x";
        TContexteValidation v;
        v.typeScan = 1;
        v.sourceDistante = c.distante;
        v.handheld = &h;
        // Stands in for the integration of the scans. Its answer becomes the result of
        // ValideScans, and a false one must keep the file on the device so that the scans are not
        // lost.
        v.integre = [&] { return c.integre; };
        EXPECT_EQ(ValideScans(v), c.integre);
        EXPECT_EQ(h.fichiers.contains(c.chemin), c.resteSurAppareil);
    }
}

TEST(Handheld, MountedFolderMapsDevicePathsBelowIt)
{
    QTemporaryDir dir;
    TAccesHandheldDossier acces(dir.path());
    EXPECT_TRUE(acces.Init());
    // Backslashes become folder separators below the mounted folder, and the device's leading one
    // does not make the path absolute.
    EXPECT_EQ(acces.Chemin(QStringLiteral("\\My Documents\\Presences.txt")),
              dir.filePath(QStringLiteral("My Documents/Presences.txt")));
    // The ".." parts are dropped, so the path ends at "etc/passwd" inside the mounted folder
    // instead of climbing out of it.
    EXPECT_EQ(acces.Chemin(QStringLiteral("\\..\\..\\etc\\passwd")), dir.filePath(QStringLiteral("etc/passwd")));
    // Only the backup exists, so the download has to go past the documents path to find it. The
    // same file must then be gone after DeleteWindowsCEFile.
    EcritFichierEchange(dir.filePath(QStringLiteral("Backup/Presences/Presences.txt")), "40;20241007;M1;07:55");
    const QString local = dir.filePath(QStringLiteral("local.txt"));
    EXPECT_TRUE(DownloadWindowsCE(acces, false, local, {}));
    EXPECT_EQ(LitFichierEchange(local), QByteArray("40;20241007;M1;07:55"));
    DeleteWindowsCEFile(acces, false);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Backup/Presences/Presences.txt"))));
    // Init fails when the mounted folder does not exist.
    EXPECT_FALSE(TAccesHandheldDossier(dir.filePath(QStringLiteral("absent"))).Init());
}

TEST(Archive, DataFileRenamedWithACounterWhenTaken)
{
    QTemporaryDir dir;
    // The archive name carries the date and time down to the minute, so the clock is fixed to make
    // it predictable. Numbers are not padded: 3 September 2024 at 08:05 gives "2024-9-3 8h5".
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, 3, 8, 5, 0));
    const QString local = dir.filePath(QStringLiteral("presence.txt"));
    EcritFichierEchange(local, "a");
    EXPECT_EQ(ArchiveDataFile(local), dir.filePath(QStringLiteral("presence-2024-9-3 8h5.txt")));
    EcritFichierEchange(local, "b");
    // Same minute, so the plain name is already taken and the counter starts at 2. The first
    // archive is not overwritten.
    EXPECT_EQ(ArchiveDataFile(local), dir.filePath(QStringLiteral("presence-2024-9-3 8h5 (2).txt")));
    EXPECT_EQ(LitFichierEchange(dir.filePath(QStringLiteral("presence-2024-9-3 8h5 (2).txt"))), QByteArray("b"));
    // The call before renamed the local file, so nothing is left to archive and the name returned
    // is empty.
    EXPECT_EQ(ArchiveDataFile(local), QString());
    // The clock is shared by the whole process; left fixed, it would give later tests this date.
    Clock::Reset();
}

// The phone as a map of files "folder/name".
class TelephoneFake : public TTelephoneScanner
{
public:
    QMap<QString, QByteArray> fichiers;
    bool connecte = true;
    QStringList supprimes;
    bool Disponible() override { return true; }
    bool EstConnecte() override { return connecte; }
    void CopieNouvellesImages(const QString &) override {}
    bool FichierExiste(const QString &chemin) override { return fichiers.contains(chemin); }
    void CopieVersPC(const QString &chemin, const QString &local) override
    {
        QFile f(local);
        // The map is asked before the file is opened: opening first would create an empty local
        // file for a name the phone does not have. A missing name is passed over without an error.
        if (fichiers.contains(chemin) && f.open(QIODevice::WriteOnly))
            f.write(fichiers.value(chemin));
    }
    void CopieVersTelephone(const QString &local, const QString &dossier) override
    {
        // Only the file name of the local path is kept: "/tmp/a/Eleves.txt" sent to folder "D" is
        // stored under "D/Eleves.txt".
        fichiers[dossier + QLatin1Char('/') + QFileInfo(local).fileName()] = LitFichierEchange(local);
    }
    void Supprime(const QString &chemin) override
    {
        // The name is recorded even when no such file is in the map.
        supprimes << chemin;
        fichiers.remove(chemin);
    }
    void SupprimeDepuisDossier(const QString &, const QString &) override {}
};

TEST(Telephone, CableDownloadReadsTheFirstFileFound)
{
    struct Cas
    {
        const char *nom;
        bool connecte;
        QStringList presents;
        QByteArray lu; // empty: nothing read
        QString boite;
    };
    const Cas cas[] = {
        {"Presences.txt first", true, {"Presences.txt", "ListPresences.txt"}, "20;20241007;M1;08:47\r\n", {}},
        {"ListPresences.txt", true, {"ListPresences.txt"}, "20;20241007;M1;08:47\r\n", {}},
        {"nothing", true, {}, {}, QStringLiteral("Aucune donnée à récupérer")},
        {"not connected", false, {"Presences.txt"}, {},
         QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à votre "
                        "ordinateur.")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dir;
        TelephoneFake tel;
        tel.connecte = c.connecte;
        for (const QString &n : c.presents)
            tel.fichiers[kDossierTelephoneScan + QLatin1Char('/') + n] = "\xEF\xBB\xBF" "20;20241007;M1;08:47\n";
        ChargeEnregistree charge;
        ScriptedMessageResponder script;
        if (!c.boite.isEmpty())
            script.Script(MessageAnswer::Ok);
        EXPECT_EQ(DownloadPhoneCable(tel, dir.filePath(QStringLiteral("presence.txt")), charge.Fonction(), {}),
                  !c.lu.isEmpty());
        // The loader sees the text without its byte order mark and with "\r\n" in place of "\n".
        // When both names are on the phone there is still a single entry, so one file is loaded
        // and not both.
        EXPECT_EQ(charge.contenus, c.lu.isEmpty() ? QByteArrayList{} : QByteArrayList{c.lu});
        EXPECT_EQ(script.Shown().size(), c.boite.isEmpty() ? 0 : 1);
    }

    // Validation: the phone's files go after success, never at a distance.
    for (const bool distance : {false, true}) {
        TelephoneFake tel;
        tel.fichiers[kDossierTelephoneScan + QStringLiteral("/Presences.txt")] = "x";
        TContexteValidation v;
        v.typeScan = 2;
        // The only setting that changes between the two passes. Both integrate with success, so
        // the file that stays in the second pass stays because of the distance alone.
        v.distance = distance;
        v.newScan = true;
        v.telephone = &tel;
        v.integre = [] { return true; };
        EXPECT_TRUE(ValideScans(v));
        EXPECT_EQ(tel.fichiers.isEmpty(), !distance);
    }
}

// vsftpd with implicit TLS: the school's scan server.
class FtpScans : public ::testing::Test
{
protected:
    // One server serves all the tests of the suite. The certificates are made first because the
    // server is started with them, and they are deleted after it.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new FtpsPeer(pki->Cert("server"), pki->Key("server"), CompteFtpTest("quioscan"));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running when the server is not available.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // The client checks the server's certificate against the authority named in this setting,
        // so it must be in place before a connection is made.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // Each test starts with an empty login folder.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
    }
    // Removes the whole group, so that an authority set by one test does not reach the next.
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static TConfigFtpScans Config()
    {
        TConfigFtpScans c;
        c.hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        c.utilisateur = peer->Account();
        c.motDePasse = QLatin1String(FtpsPeer::kPassword);
        return c;
    }
    // A file on the server, owned by the account so that it may delete it.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        const QString chemin = QDir(peer->Home()).filePath(relatif);
        EcritFichierEchange(chemin, octets);
        // The chown covers the whole home and not just the file: deleting a file needs write
        // access to its folder, and the folders made on the way belong to the user running the
        // tests.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }

    static MailPki *pki;
    static FtpsPeer *peer;
    QTemporaryDir local;
};
MailPki *FtpScans::pki = nullptr;
FtpsPeer *FtpScans::peer = nullptr;

TEST_F(FtpScans, SiteFolderListAndScans)
{
    const QString eleves = local.filePath(QStringLiteral("Eleves.txt"));
    EcritFichierEchange(eleves, "M1;DUPONT;Jean;\r\n");
    TClientFtpScans ftp(Config());
    // The login folder starts empty, so the upload has to create the site's folder "001" as well.
    ASSERT_TRUE(UploadStudentList(ftp, QStringLiteral("001"), eleves)) << ftp.DerniereErreur().toStdString();
    EXPECT_EQ(LitFichierEchange(Serveur(QStringLiteral("001/Eleves.txt"))), QByteArray("M1;DUPONT;Jean;\r\n"));

    // Without the ":" this name becomes "scan 0847.txt", the same as the next one. One of the two
    // therefore has to take a counter in the local folder.
    Depose(QStringLiteral("001/UploadPresencesScanner/scan 08:47.txt"), "a");
    Depose(QStringLiteral("001/UploadPresencesScanner/scan 0847.txt"), "b");
    Depose(QStringLiteral("001/UploadPresencesScanner/2024 brouillon.txt"), "c");
    const QString traitement = local.filePath(QStringLiteral("Traitement"));
    EXPECT_EQ(DownloadSiteScans(ftp, QStringLiteral("001"), kDossierUploadScans, traitement), 2);
    // Names that differ by ":" alone stay two files; a digit-led name is left.
    QStringList recus = QDir(traitement).entryList(QDir::Files, QDir::Name);
    // The copy with the counter sorts first because a space comes before a dot.
    EXPECT_EQ(recus, (QStringList{QStringLiteral("scan 0847 (2).txt"), QStringLiteral("scan 0847.txt")}));
    // Files that were fetched are gone from the server; the one left out by its name is still
    // there.
    EXPECT_EQ(QDir(Serveur(QStringLiteral("001/UploadPresencesScanner"))).entryList(QDir::Files),
              QStringList{QStringLiteral("2024 brouillon.txt")});

    // Processing reads them together and moves them aside.
    ChargeEnregistree charge;
    // No answer is scripted yet, as the first call should show no box. The answer added below
    // serves the second call, which finds the folder empty.
    ScriptedMessageResponder script;
    EXPECT_TRUE(ProcessTraitementFolder(local.path(), charge.Fonction(), {}));
    // The first file starts a new load and the second is added to it, so two scans files end up as
    // one set.
    EXPECT_EQ(charge.ajouts, (QList<bool>{false, true}));
    EXPECT_TRUE(QDir(traitement).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(local.filePath(QStringLiteral("FichiersTraités"))).entryList(QDir::Files).size(), 2);
    script.Script(MessageAnswer::Ok);
    EXPECT_FALSE(ProcessTraitementFolder(local.path(), charge.Fonction(), {}));
    EXPECT_EQ(script.Shown().at(0).text, QStringLiteral("Aucune donnée en provenance des scanners à traiter"));
}

TEST_F(FtpScans, DropBoxCleanedOnlyAfterASuccessfulValidation)
{
    // The order matters. The stopped pass leaves its file, which the next one writes again, and
    // the validated pass comes last so that the box is empty for the check after the loop.
    for (const bool succes : {false, true}) {
        SCOPED_TRACE(succes ? "validated" : "integration stopped");
        Depose(QStringLiteral("0000/UploadPresencesScanner/depot:1.txt"), "\xEF\xBB\xBF" "40;20241007;M1;07:55\n");
        TClientFtpScans ftp(Config());
        ChargeEnregistree charge;
        QString fichier;
        const QString nom = DownloadFtpDropBox(ftp, kDossierUploadScans, local.path(), charge.Fonction(), &fichier);
        // The returned name is the server's own, ":" included. The clean-up needs it unchanged to
        // delete the right file, while the local path comes back separately through the last
        // argument.
        ASSERT_EQ(nom, QStringLiteral("depot:1.txt"));
        EXPECT_EQ(QFileInfo(fichier).absolutePath(), QFileInfo(local.path()).absoluteFilePath());
        ASSERT_EQ(charge.contenus.size(), 1);
        // As with the cable, the byte order mark is removed and "\n" becomes "\r\n" before the
        // loader reads the file.
        EXPECT_EQ(charge.contenus[0], QByteArray("40;20241007;M1;07:55\r\n"));
        TContexteValidation v;
        v.typeScan = 2;
        v.sourceDistante = true;
        v.utilisateurDistant = true;
        v.scanFtpT = 1;
        v.nomDistantDepot = nom;
        // The clean-up uses a client of its own, separate from the one that downloaded. It is
        // handed over by address, so it has to live until ValideScans returns.
        TClientFtpScans nettoyage(Config());
        v.ftp = [&] { return &nettoyage; };
        v.integre = [&] { return succes; };
        EXPECT_EQ(ValideScans(v), succes);
        EXPECT_EQ(QFile::exists(Serveur(QStringLiteral("0000/UploadPresencesScanner/depot:1.txt"))), !succes);
    }
    // An empty drop box says so.
    TClientFtpScans ftp(Config());
    // A fresh recorder and a scripted answer for the box that reports an empty drop box; the
    // returned name is then empty.
    ChargeEnregistree charge;
    ScriptedMessageResponder script({MessageAnswer::Ok});
    EXPECT_EQ(DownloadFtpDropBox(ftp, kDossierUploadScans, local.path(), charge.Fonction()), QString());
    EXPECT_EQ(script.Shown().at(0).text, QStringLiteral("Aucun fichier distant à transférer"));
}

TEST_F(FtpScans, RootFolderAndRefusedPeers)
{
    Depose(QStringLiteral("racine.txt"), "50;20241007;M1;09:30\r\n");
    TClientFtpScans ftp(Config());
    ChargeEnregistree charge;
    EXPECT_EQ(DownloadFtpRoot(ftp, local.path(), charge.Fonction()), QStringLiteral("racine.txt"));
    EXPECT_EQ(charge.contenus, QByteArrayList{QByteArray("50;20241007;M1;09:30\r\n")});
    // The root has its own deletion by name; the download does not have to remove the file for
    // this to succeed.
    EXPECT_TRUE(DeleteFtpRootFile(ftp, QStringLiteral("racine.txt")));
    EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("racine.txt"))));

    // A certificate of an unknown authority, a wrong password: refused.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->Path(QStringLiteral("unknownca.pem")));
    TClientFtpScans inconnu(Config());
    EXPECT_FALSE(inconnu.Connecte());
    // The right authority is put back so that the next refusal can come only from the password.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
    TConfigFtpScans faux = Config();
    faux.motDePasse = QStringLiteral("faux");
    TClientFtpScans refuse(faux);
    EXPECT_FALSE(refuse.Connecte());
    // Path characters in a remote name never leave the folder.
    TClientFtpScans client(Config());
    // The connection must be open first; otherwise the two refusals below would also happen for
    // lack of a server and prove nothing about the names.
    ASSERT_TRUE(client.Connecte());
    EXPECT_FALSE(client.ChangeDossier(QStringLiteral("..")));
    EXPECT_FALSE(client.Telecharge(QStringLiteral("../x"), local.filePath(QStringLiteral("x"))));
}

// A plain FTP server that refuses TLS and records the commands it gets.
class ServeurFtpClair
{
public:
    ServeurFtpClair()
    {
        // The address is left zeroed apart from family and host, so the port is 0 and the system
        // picks a free one. getsockname then reads back the number chosen, which avoids clashes
        // between processes running at once.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 4);
        // Started last, once the socket listens and the other members are built, because the
        // thread uses them from its first step.
        m_thread = std::thread([this] { Sert(); });
    }
    // The shutdown wakes a thread still waiting in accept when no client ever came; without it the
    // join could wait forever. The join must end before the members the thread uses are destroyed.
    ~ServeurFtpClair()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int Port() const { return m_port; }
    QByteArrayList Commandes()
    {
        // The serving thread may still be adding commands, so a copy is made under the lock. A
        // command is recorded before it is answered, so a client that has its reply can count on
        // finding it in the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commandes;
    }

private:
    void Sert()
    {
        // One connection is served, then the thread ends; a second client would get no greeting.
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        // A client silent for five seconds makes read fail, which ends the loop and keeps the
        // destructor from waiting without limit.
        timeval t{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        auto dit = [c](const char *s) { (void)!::write(c, s, strlen(s)); };
        dit("220 clair\r\n");
        QByteArray tampon;
        char b[256];
        for (;;) {
            const ssize_t n = ::read(c, b, sizeof b);
            if (n <= 0)
                break;
            tampon.append(b, n);
            qsizetype fin;
            // TCP may cut or join lines, so complete ones are taken from a buffer and the rest
            // waits. After "USER u\r\nPA", the line "USER u" is handled and "PA" stays for the
            // next read.
            while ((fin = tampon.indexOf("\r\n")) >= 0) {
                const QByteArray ligne = tampon.left(fin);
                tampon.remove(0, fin + 2);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Only the first word is kept: "AUTH TLS" is recorded as "AUTH", and a
                    // password sent after PASS is not stored.
                    m_commandes << ligne.split(' ').first();
                }
                // Login is accepted with any name and password. Every command other than USER,
                // PASS and QUIT gets 502, AUTH included, and this is how TLS is refused.
                if (ligne.startsWith("USER"))
                    dit("331 mot de passe\r\n");
                else if (ligne.startsWith("PASS"))
                    dit("230 ok\r\n");
                else if (ligne.startsWith("QUIT")) {
                    dit("221 fin\r\n");
                    ::close(c);
                    return;
                } else
                    dit("502 non\r\n");
            }
        }
        ::close(c);
    }
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArrayList m_commandes;
};

TEST(FtpClair, PasswordNeverSentInClearUnlessTheSchoolAllowsIt)
{
    for (const bool autorise : {false, true}) {
        SCOPED_TRACE(autorise ? "allowed" : "refused");
        ServeurFtpClair serveur;
        TConfigFtpScans c;
        c.hote = QStringLiteral("ftp://127.0.0.1:%1").arg(serveur.Port());
        c.utilisateur = QStringLiteral("u");
        c.motDePasse = QStringLiteral("secret");
        c.plainAutorise = autorise;
        TClientFtpScans ftp(c);
        ftp.Connecte();
        ftp.Quitte();
        // Taken after Quitte, when the exchange is over. The commands the server received are what
        // the test judges.
        const QByteArrayList commandes = serveur.Commandes();
        // TLS is asked for in both passes. Only after its refusal does the school's setting decide
        // whether the password follows.
        EXPECT_TRUE(commandes.contains("AUTH"));
        EXPECT_EQ(commandes.contains("PASS"), autorise);
    }
}

// The photos of a site since the last change sent, over the vsftpd peer.
class FtpPhotos : public AbsencesDb
{
protected:
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        // The base name differs from the one in FtpScans, so the two suites do not share an
        // account when they run in one process.
        peer = new FtpsPeer(pki->Cert("server"), pki->Key("server"), CompteFtpTest("quiophoto"));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        GlobalParams.SCAN_FTP_A = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        GlobalParams.SCAN_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = QLatin1String(FtpsPeer::kPassword);
        // An empty stamp means that no photo has been sent yet, so each photo counts as changed.
        GlobalParams.TABL_PHOTO = TDateTime();
    }
    QStringList Images(const QString &site) const
    {
        // A missing folder gives an empty list too, the same as a folder without files.
        return QDir(QDir(peer->Home()).filePath(site + QStringLiteral("/Images"))).entryList(QDir::Files);
    }
    static MailPki *pki;
    static FtpsPeer *peer;
    QTemporaryDir appData, temp;
};
MailPki *FtpPhotos::pki = nullptr;
FtpsPeer *FtpPhotos::peer = nullptr;

TEST_F(FtpPhotos, ChangedPhotosSentOnceAndTheStampAdvancesOnlyAfterAll)
{
    auto ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(school.studentIds.at(0));
    const QString site = eleve->GetEtude().CODE_IMPLANTATION;
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
    ASSERT_TRUE(eleve->SavePhoto(photo, true));
    // The photo's stamp is the server's time; the exchange stamps its own.
    TQueryInternal stamp;
    // Sets the photo to 10:00, before the exchange at 10:05. With the server's real time it would
    // be later than the stamp, and the photo would look changed again at the second
    // synchronisation.
    stamp.SQL().Add(QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = :dtModif WHERE ELEVE_ID = :iEleve"));
    stamp.ParamByName(QStringLiteral("dtModif")).SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
    stamp.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
    stamp.ExecSQL();

    // The site's "Images" blocked by a file: nothing sent, the stamp stays.
    const QString bloque = QDir(peer->Home()).filePath(site + QStringLiteral("/Images"));
    QDir().mkpath(QFileInfo(bloque).absolutePath());
    // A plain file under the name of the folder makes it impossible to create or enter "Images" on
    // the server.
    EcritFichierEchange(bloque, "pas un dossier");
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    {
        ScriptedMessageResponder script({MessageAnswer::Ok});
        EXPECT_FALSE(SendStudentListDistance(ecole.get(), appData.path(), temp.path(), {}));
        // Still empty, so the photo that could not be sent is due again at the next try. Advancing
        // the stamp here would lose it.
        EXPECT_TRUE(GlobalParams.TABL_PHOTO.IsZero());
        EXPECT_EQ(script.Shown().size(), 1);
    }
    QFile::remove(bloque);

    // Has no answers to give, as a complete exchange should ask nothing.
    ScriptedMessageResponder aucune;
    ASSERT_TRUE(SendStudentListDistance(ecole.get(), appData.path(), temp.path(), {}));
    EXPECT_EQ(Images(site), QStringList{eleve->GetMatricule() + QStringLiteral(".jpg")});
    EXPECT_TRUE(QFile::exists(QDir(peer->Home()).filePath(site + QStringLiteral("/Eleves.txt"))));
    // The stamp takes the time of the exchange, 10:05, and not that of the photo, 10:00.
    EXPECT_EQ(GlobalParams.TABL_PHOTO, TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    // No local copy stays behind.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());

    // A second synchronisation sends nothing.
    QFile::remove(QDir(peer->Home()).filePath(site + QStringLiteral("/Images/") + eleve->GetMatricule() +
                                              QStringLiteral(".jpg")));
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 10, 0));
    ASSERT_TRUE(SendStudentListDistance(ecole.get(), appData.path(), temp.path(), {}));
    EXPECT_TRUE(Images(site).isEmpty());
}

} // namespace
