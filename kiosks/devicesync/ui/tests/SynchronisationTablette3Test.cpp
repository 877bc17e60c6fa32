// The tablets' window docked from the meals tab of a logged-in user: its
// send, receive and validation over the vsftpd peer, the hidden use of the
// meal kiosk, and a second synchronisation refused while one runs.

#include "absences/Class_AbsencesMidi.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette3.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <unistd.h>

namespace {

// Serves only as a base class. C++ builds bases in the order they are listed, so these three
// registrations run before the RepasAnneeDb constructor; swapping the bases of the fixture would
// make them come after it.
struct Tablette3Schemas
{
    Tablette3Schemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
        RegisterDocumentsSchema();
    }
};

class Tablette3Fenetre : private Tablette3Schemas, public RepasAnneeDb
{
protected:
    // One certificate set and one FTPS server serve the whole suite. The pki comes first because
    // the peer takes its certificate and key from it, and the process id in the account name keeps
    // two runs on one machine apart.
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiotabui") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    // Runs before each test, in an order that matters: server check, empty server, database
    // values, commands, session, then the in-memory parameters.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does,
        // with main still null.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server home outlives a test, so files left by one would be received by the next.
        // Folders and plain files need different calls, hence the conditional.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        TQueryInternal q;
        // Without a WHERE clause this flags every site, and the first test expects files for both
        // CENTRE and TILLEULS.
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
        // Installed before the main window opens, since Ouvre later looks up btnPresencesTablettes
        // in that window's module bar.
        InstallSynchronisationTablettesCommands();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.REPA_FTP = false;
        const QString hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        // Both groups of FTP settings point at the same local peer, and they are set once the
        // session is open, so they are the values in force when a test opens the window.
        GlobalParams.SCAN_FTP_A = GlobalParams.TABL_FTP_A = hote;
        GlobalParams.SCAN_FTP_U = GlobalParams.TABL_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = GlobalParams.TABL_FTP_P = QLatin1String(mailpeers::FtpsPeer::kPassword);
    }
    // The window goes first, while the server is still up. The settings group is removed because
    // QSettings outlives the process and would keep naming the test authority's file.
    void TearDown() override
    {
        main.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
    }

    // Opens the window as a user would, through its toolbar action, and returns null if the action
    // is missing or another form is docked. EXPECT is used because ASSERT cannot return from a
    // function with a result, so callers must check the pointer.
    TFrmSynchronisationTablette3 *Ouvre()
    {
        auto *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnPresencesTablettes"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Télécharger les présences des tablettes"));
        commande->trigger();
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmSynchronisationTablette3 *>(main->DockedForm());
        // The form's own run number is handed back to Init, together with the temporary folder in
        // which the test later looks for the processed files.
        if (f)
            f->Init(main->Ecole(), f->Run(), dossier.path());
        return f;
    }

    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    // Puts a file on the server as if a tablet had uploaded it. The test process creates the file,
    // so the tree is handed to the FTP account for the server to read and delete it. A failed
    // ASSERT here leaves only this helper, not the calling test.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        const QString chemin = Serveur(relatif);
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }

    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
    std::unique_ptr<TFrmMain> main;
    QTemporaryDir dossier;
    // Same day as the 20241007 written in the uploaded lines, so the database checks look where
    // the rows were recorded.
    const TDateTime lundi = TDateTime::EncodeDate(2024, 10, 7);
};
mailpeers::MailPki *Tablette3Fenetre::pki = nullptr;
mailpeers::FtpsPeer *Tablette3Fenetre::peer = nullptr;

TEST_F(Tablette3Fenetre, SendReceiveAndValidateInThePresenceRun)
{
    TFrmSynchronisationTablette3 *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Run(), 1);
    EXPECT_EQ(f->lblTitre->text(), QStringLiteral("Synchronisation des tablettes destinées aux repas"));
    // Nothing has been received yet; the button is expected to be enabled once rows are listed.
    EXPECT_FALSE(f->btnValider->isEnabled());
    TEleve *a = PupilOfClass(*main->Ecole(), '1');
    TEleve *b = PupilOfClass(*main->Ecole(), 'P');
    ASSERT_TRUE(a && b);

    {
        // No answer is scripted because no message is expected; an empty Shown() proves that the
        // send stayed silent.
        ScriptedMessageResponder aucune;
        f->btnEnvoyer->click();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    EXPECT_EQ(f->lblEnvoi->text(), QStringLiteral("Synchronisation terminée"));
    for (const char *site : {"CENTRE", "TILLEULS"})
        for (const char *fichier : {"Eleves.txt", "TypeRepas.txt", "ParamsRepas.txt"})
            EXPECT_TRUE(
                QFile::exists(Serveur(QLatin1String(site) + QLatin1Char('/') + QLatin1String(fichier))))
                << site << "/" << fichier;

    // Four lines for two pupils. The listing expected below shows how they read: 0 with hour 2 is
    // a presence in the 2nd hour, 50 with 3 an absence in the 3rd, 20 with 1 a lateness in the
    // 1st, and 0 with hour 0 the midday presence.
    Depose(a->GetEtude().CODE_IMPLANTATION + QStringLiteral("/UploadPresences/Presences_1.txt"),
           ("0;20241007;" + a->GetMatricule() + ";2;\r\n50;20241007;" + a->GetMatricule() +
            ";3;\r\n20;20241007;" + b->GetMatricule() + ";1;\r\n0;20241007;" + b->GetMatricule() + ";0;\r\n")
               .toLatin1());
    Depose(b->GetEtude().CODE_IMPLANTATION + QStringLiteral("/UploadRepas/Repas_1.txt"),
           (QString::number(repas.id) + ";20241007;" + b->GetMatricule() + ";x;" + QString::number(sauce.id) +
            ";\r\n")
               .toLatin1());
    {
        ScriptedMessageResponder aucune;
        f->btnRecevoir->click();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    ASSERT_FALSE(f->lvResultat->isHidden());
    // Four presence lines plus one meal line, listed in file order with the presences ahead of the
    // meal.
    ASSERT_EQ(f->lvResultat->topLevelItemCount(), 5);
    EXPECT_TRUE(f->btnValider->isEnabled());
    QStringList scans;
    for (int i = 0; i < 5; ++i)
        scans << f->lvResultat->topLevelItem(i)->text(3);
    EXPECT_EQ(scans, (QStringList{QStringLiteral("Présence 2e heure"), QStringLiteral("Absence 3e heure"),
                                  QStringLiteral("Retard 1re heure"), QStringLiteral("Présence Midi"),
                                  QStringLiteral("Repas chaud")}));
    EXPECT_EQ(f->lvResultat->topLevelItem(0)->text(1), a->GetNomPrenom());
    EXPECT_EQ(f->lvResultat->topLevelItem(4)->text(8), QString::number(sauce.id));

    {
        ScriptedMessageResponder aucune;
        f->btnValider->click();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->lvResultat->topLevelItem(i)->data(0, Qt::UserRole).toInt(), kEtatTabletteEnregistre)
            << i;
    EXPECT_EQ(Stored(false, b->ELEVE_ID, lundi).size(), 1);
    EXPECT_TRUE(TAbsencesMidi().ExisteAbsence(b->ELEVE_ID, lundi));
    // One file from each upload folder, Presences_1.txt and Repas_1.txt.
    EXPECT_EQ(QDir(dossier.filePath(kTablettesTraites)).entryList(QDir::Files).size(), 2);

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSynchronisationTablette3.png")));

    // Validating again records nothing and says the files are gone.
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f->btnValider->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, kTablettesPlusDeFichiers);
    }
    EXPECT_EQ(Stored(false, b->ELEVE_ID, lundi).size(), 1);
    // Row 4 is the meal: its state moves from recorded to already recorded, while the count above
    // stays at one.
    EXPECT_EQ(f->lvResultat->topLevelItem(4)->data(0, Qt::UserRole).toInt(), kEtatTabletteDeja);
}

// The kiosk's hidden run shows nothing; a second run during the first is
// refused with its message and touches nothing.
TEST_F(Tablette3Fenetre, HiddenKioskRunAndASecondRunRefused)
{
    TEleve *b = PupilOfClass(*main->Ecole(), 'P');
    ASSERT_NE(b, nullptr);
    Depose(b->GetEtude().CODE_IMPLANTATION + QStringLiteral("/UploadRepas/Repas_1.txt"),
           (QString::number(repas.id) + ";20241007;" + b->GetMatricule() + ";x;\r\n").toLatin1());
    // Neither form is docked or shown; both get run 0, where the window opened from the meals tab
    // has run 1.
    TFrmSynchronisationTablette3 cachee;
    cachee.Init(main->Ecole(), 0, dossier.path());
    TFrmSynchronisationTablette3 autre;
    autre.Init(main->Ecole(), 0, dossier.path());
    bool tente = false;
    // A zero timer fires only when events are processed. Nothing does so before
    // ReceiveAndValidate, so the second attempt lands inside the first run, where EnCours() must
    // be true; tente proves that it really happened.
    QTimer::singleShot(0, &autre, [&] {
        tente = true;
        EXPECT_TRUE(TFrmSynchronisationTablette3::EnCours());
        autre.btnRecevoirClick();
    });
    // The single message must come from the refused form, so a count of one also shows that the
    // hidden run said nothing.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    cachee.ReceiveAndValidate(false);
    EXPECT_TRUE(tente);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(
        boites.Shown()[0].text,
        QStringLiteral("Une synchronisation des tablettes est déjà en cours : attendez qu'elle se termine."));
    // The flag is static and shared by all the forms; if it stayed set, later runs would be
    // refused too.
    EXPECT_FALSE(TFrmSynchronisationTablette3::EnCours());
    EXPECT_EQ(autre.lvResultat->topLevelItemCount(), 0);
    EXPECT_EQ(Stored(false, b->ELEVE_ID, lundi).size(), 1);
    // The first run was not disturbed by the refused one: its meal is stored once and its file has
    // left the server.
    EXPECT_FALSE(
        QFile::exists(Serveur(b->GetEtude().CODE_IMPLANTATION + QStringLiteral("/UploadRepas/Repas_1.txt"))));
}

} // namespace
