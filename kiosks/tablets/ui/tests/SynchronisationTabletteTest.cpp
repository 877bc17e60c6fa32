// The remote tablets' synchronisation windows docked from a logged-in
// user's main window: the whole run over the vsftpd drop box, the rows of
// the result list and their pictures, a returned log with bad lines and an
// unknown pupil, and the missing account.

#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/tablets/TabletteDistante.h"
#include "kiosks/tablets/ui/Frm_SynchronisationTablette.h"
#include "kiosks/tablets/ui/Frm_SynchronisationTablette2.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <unistd.h>

namespace {

// Creates the missing parent folders first, because opening a file for writing does not. It
// returns void so that ASSERT can be used.
void SynchFenEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    f.write(octets);
}

// A base class so that its constructor runs early: bases are built in the order they are listed,
// so the three schemas are registered before RepasAnneeDb is constructed.
struct SynchFenSchemas
{
    SynchFenSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
        RegisterDocumentsSchema();
    }
};

// The certificates and the FTPS server are shared by the whole suite, while the main window, its
// pupil and the drop box account are set up for each test. SetUp therefore empties both the
// server's home and the local folder before anything runs.
class SynchroTabletteFenetre : private SynchFenSchemas, public RepasAnneeDb
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates come first, since the server is built from them; the teardown deletes
        // in the opposite order. The process number in the account name keeps two test runs on one
        // machine apart.
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiostf") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs, so it has to
        // cope with a window that was never opened.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // Points the application at the test authority's certificate file. TearDown removes the
        // whole Deploiement group.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        // Files waiting here are taken up by the next run, so a leftover from another test would
        // add rows and messages.
        QDir(DossierSynchroDistante()).removeRecursively();
        TQueryInternal q;
        // Without a WHERE clause the flag is set on all sites. It is done before the session
        // opens, so that what the session loads already carries it.
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        // The pupil comes from the main window's school, so the window must be open first.
        a = PupilOfClass(*main->Ecole(), '1');
        hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        ASSERT_TRUE(EcritDepotTablettes(
            {hote, peer->Account(), QLatin1String(mailpeers::FtpsPeer::kPassword), false}));
    }
    void TearDown() override
    {
        main.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        auto cle = UserRegistryKey();
        // Removes the three drop box values by name and leaves the rest of the key alone.
        for (const QString &nom : {kRegDepotServeur, kRegDepotUtilisateur, kRegDepotMotDePasse})
            cle->remove(nom);
        cle->sync();
    }

    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    // The file is written under the test's own user, so the home is then handed to the server's
    // account, which has to read the log and delete it.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        SynchFenEcrit(Serveur(relatif), octets);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    // Without a name, the local folder where fetched files wait; with a name, the path of that
    // file inside it.
    QString Attente(const QString &nom = QString()) const
    {
        const QString d = QDir(DossierSynchroDistante()).filePath(kDistanteTraitement);
        return nom.isEmpty() ? d : QDir(d).filePath(nom);
    }
    // Puts the pupil's number in front of the rest. For a pupil numbered 12, "20250115;1;4" gives
    // "12;20250115;1;4" and a line end: pupil, day, meal type and tablet number.
    QByteArray Ligne(const char *reste) const
    {
        return QByteArray::number(a->ELEVE_ID) + ';' + reste + "\r\n";
    }

    std::unique_ptr<TFrmMain> main;
    TEleve *a = nullptr;
    QString hote;
    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *SynchroTabletteFenetre::pki = nullptr;
mailpeers::FtpsPeer *SynchroTabletteFenetre::peer = nullptr;

} // namespace

// One button: each site's files sent, the returned log fetched and deleted
// on the server, its meals recorded; an unknown pupil and a short line are
// said (file and line), the short line's file waits; a second run records
// nothing twice and the rows accumulate.
TEST_F(SynchroTabletteFenetre, WholeRunFromTheMainWindow)
{
    ASSERT_TRUE(a);
    const QString log = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    Depose(log, Ligne("20250115;1;4") + "999999;20250115;2;4\r\n" + Ligne("20250116"));
    ASSERT_TRUE(DockeSynchronisationTablette(*main));
    auto *form = qobject_cast<TFrmSynchronisationTablette *>(main->DockedForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblTitre->text(), QStringLiteral("Synchronisation des tablettes destinées aux repas"));
    EXPECT_EQ(form->lblStatut->text(), QStringLiteral("Synchronisation des présences repas sur tablettes"));
    EXPECT_EQ(form->BitBtn1->toolTip(), QStringLiteral("Récupérer les présences des tablettes"));
    EXPECT_FALSE(form->lvResultat->isVisible());

    // The answer is scripted before the press because the box opens during the click.
    boxes.Script(MessageAnswer::Ok);
    // Counted beforehand, since the year fixture may already hold meals; the checks are on the
    // difference.
    const int avant = CountRows();
    form->BitBtn1->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    const QString message = boxes.Shown()[0].text;
    EXPECT_TRUE(
        message.contains(QStringLiteral("Fichier « %1 », ligne 3 : 2 champ(s) au lieu de 4").arg(log)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("1 ligne(s) d'élèves inconnus"))) << message.toStdString();
    EXPECT_TRUE(form->lvResultat->isVisible());
    EXPECT_EQ(form->lblStatut->text(), QStringLiteral("Synchronisation terminée"));
    for (const QString &site : SitesTablettesDistantes(main->Ecole()))
        EXPECT_TRUE(QFile::exists(Serveur(site + QStringLiteral("/ElevesTablette.txt"))))
            << site.toStdString();
    EXPECT_FALSE(QFile::exists(Serveur(log)));
    EXPECT_TRUE(QFile::exists(Attente(log))) << "a file with a bad line waits";

    // Two rows for three lines: the short line is told in the message and gets no row.
    ASSERT_EQ(form->lvResultat->topLevelItemCount(), 2);
    const QTreeWidgetItem *ok = form->lvResultat->topLevelItem(0);
    EXPECT_EQ(ok->text(0), a->GetEtude().CODE_IMPLANTATION);
    EXPECT_EQ(ok->text(1), a->GetNomPrenom());
    EXPECT_EQ(ok->text(2), QStringLiteral("15/01/2025"));
    EXPECT_EQ(ok->text(3), QStringLiteral("Repas chaud"));
    EXPECT_EQ(ok->data(0, Qt::UserRole).toInt(), kEtatDistantEnregistre);
    EXPECT_FALSE(ok->icon(0).isNull());
    const QTreeWidgetItem *inconnu = form->lvResultat->topLevelItem(1);
    EXPECT_EQ(inconnu->data(0, Qt::UserRole).toInt(), kEtatDistantRejete);
    EXPECT_EQ(inconnu->text(6), QStringLiteral("Élève inconnu : 999999"));
    EXPECT_EQ(CountRows(), avant + 1);
    // 4 is the last field of the log line, stored with the meal.
    EXPECT_EQ(Stored(false, a->ELEVE_ID, Day(2025, 1, 15)).value(0).borneId, 4);

    // The server no longer has the log, so this run reads the waiting copy again. Its good line is
    // now a duplicate and its two bad ones are reported once more.
    boxes.Script(MessageAnswer::Ok);
    form->BitBtn1->click();
    // Two rows from each run, so index 2 is the good line on its second reading.
    ASSERT_EQ(form->lvResultat->topLevelItemCount(), 4) << "the rows of both runs";
    EXPECT_EQ(form->lvResultat->topLevelItem(2)->text(6), QStringLiteral("Déjà enregistré"));
    EXPECT_EQ(form->lvResultat->topLevelItem(2)->data(0, Qt::UserRole).toInt(), kEtatDistantDeja);
    EXPECT_EQ(CountRows(), avant + 1);

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSynchronisationTablette.png")));
}

// The second window: the school's tablet account, no pictures, its blue
// band; with nothing returned it says so.
TEST_F(SynchroTabletteFenetre, SecondWindowUsesTheSchoolAccount)
{
    ASSERT_TRUE(a);
    // This window takes its account from the database parameters, not from the workstation's
    // settings that SetUp filled.
    DataModule1->SetParameter(QStringLiteral("TABL_FTP_A"), hote);
    DataModule1->SetParameter(QStringLiteral("TABL_FTP_U"), peer->Account());
    DataModule1->SetParameter(QStringLiteral("TABL_FTP_P"), QLatin1String(mailpeers::FtpsPeer::kPassword));
    // The remote tablets' own account is wrong: the second window never uses it.
    ASSERT_TRUE(EcritDepotTablettes({hote, peer->Account(), QStringLiteral("faux"), false}));
    const QString log = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    Depose(log, Ligne("20250115;2;4"));
    ASSERT_TRUE(DockeSynchronisationTablette2(*main));
    auto *form = qobject_cast<TFrmSynchronisationTablette2 *>(main->DockedForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->panTitre->palette().color(QPalette::Window), QColor(128, 128, 255));
    form->BitBtn1->click();
    // No box at all: the wrong password was not tried, and a log without bad lines gives nothing
    // to report.
    EXPECT_TRUE(boxes.Shown().isEmpty()) << boxes.Shown().value(0).text.toStdString();
    ASSERT_EQ(form->lvResultat->topLevelItemCount(), 1);
    EXPECT_TRUE(form->lvResultat->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(form->lvResultat->topLevelItem(0)->text(3), QStringLiteral("Sandwich"));
    // The third field, 2, is the meal type shown as Sandwich; type 1 in the first test was Repas
    // chaud.
    EXPECT_EQ(Stored(false, a->ELEVE_ID, Day(2025, 1, 15)).value(0).typeId, 2);

    // A log read without error does not wait locally and is gone from the server, so the second
    // press finds nothing to handle.
    boxes.Script(MessageAnswer::Ok);
    form->BitBtn1->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune donnée en provenance des tablettes à traiter"));
}

// No account on this workstation: said for the send and the fetch, nothing
// touched on the server; what waits locally is still recorded.
TEST_F(SynchroTabletteFenetre, MissingAccount)
{
    ASSERT_TRUE(a);
    auto cle = UserRegistryKey();
    // Removing the server alone is enough to count as no account, even though the user and
    // password are still set.
    cle->remove(kRegDepotServeur);
    cle->sync();
    Depose(QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt"), Ligne("20250115;1;4"));
    // The two logs bear different days so that the outcome tells them apart: the 14th waits
    // locally, the 15th is on the server.
    SynchFenEcrit(Attente(QStringLiteral("RepasEleves.txt-CENTRE-14.1.2025-12h0m0s.txt")),
                  Ligne("20250114;1;4"));
    ASSERT_TRUE(DockeSynchronisationTablette(*main));
    auto *form = qobject_cast<TFrmSynchronisationTablette *>(main->DockedForm());
    boxes.Script(MessageAnswer::Ok);
    form->BitBtn1->click();
    // One box for the whole run. The sentence appears twice because the send and the fetch each
    // fail and their messages are joined.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Aucun serveur FTP n'est défini\r\nAucun serveur FTP n'est défini"));
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt"))));
    // The missing account does not stop the run: the local file of the 14th is recorded, while the
    // 15th stays on the server and leaves no meal.
    EXPECT_EQ(Stored(false, a->ELEVE_ID, Day(2025, 1, 14)).size(), 1);
    EXPECT_TRUE(Stored(false, a->ELEVE_ID, Day(2025, 1, 15)).isEmpty());
}
