// The childcare scan window docked in a logged-in user's main window: the
// handheld reader's file listed, validated and archived; a blocking code;
// the drop box's send and receive; the missing settings.

#include "absences/ClientFtpScans.h"
#include "absences/HandheldScanner.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette4.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QCoreApplication>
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

// Gives a time of day with zero seconds, used for the scan windows and to compare with the time
// kept for a row.
TDateTime Tab4H(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

struct Tab4SchemaKiosques
{
    Tab4SchemaKiosques() { RegisterKiosksSchema(); }
};

// The preparation sits in the constructor and destructor rather than in SetUp and TearDown. The
// FTP fixture below overrides those two without calling a base version, and still gets the rates,
// the pupils and the reader folder.
class FenetreGarderieScans : private Tab4SchemaKiosques, public RepasAnneeDb
{
protected:
    FenetreGarderieScans() : RepasAnneeDb(false)
    {
        TTypesGarderies t;
        // Builds one childcare rate and adds it to t; nothing reaches the database until Save().
        // The integers are narrowed to the byte-wide fields, and each rate gets the same 50-cent
        // price.
        const auto tarif = [&t](int famille, int jour, TDateTime debut, TDateTime fin, int forfait, int scan) {
            auto *l = new TTypeGarderie;
            l->TYPE_FAMILLE = std::uint8_t(famille);
            l->TYPE_JOUR = std::uint8_t(jour);
            l->HEURE_DEBUT_SCAN = debut;
            l->HEURE_FIN_SCAN = fin;
            l->TYPE_FORFAIT = std::uint8_t(forfait);
            l->TYPE_SCAN = std::uint8_t(scan);
            l->TARIF_1 = Cents(50);
            t.Add(l);
        };
        // Two windows: arrivals from 7:00 to 8:15 on every day, departures from 15:30 to 18:30
        // except on Wednesday. The scans in the tests are dated 4 March 2025, a Tuesday, so both
        // apply.
        tarif(kGarderieMatin, kJourTousLesJours, Tab4H(7, 0), Tab4H(8, 15), kForfaitPeriode, kScanArrivee);
        tarif(kGarderieSoir, kJourSaufMercredi, Tab4H(15, 30), Tab4H(18, 30), kForfaitPeriode, kScanDepart);
        EXPECT_TRUE(t.Save());
        {
            // The school year is needed only to find two pupils; their numbers are kept as
            // strings, which remain valid once it is destroyed at the end of the block.
            auto ecole = LoadYear();
            a = PupilOfClass(*ecole, 'P')->GetMatricule();
            b = PupilOfClass(*ecole, 'M')->GetMatricule();
        }
        // GlobalParams is global, so values from an earlier test could remain. With these empty
        // the window works with the reader instead of the drop box; tests that want FTP set them
        // after this constructor.
        GlobalParams.SCAN_FTP_A.clear();
        GlobalParams.SCAN_FTP_U.clear();
        GlobalParams.SCAN_FTP_P.clear();
        QDir().mkpath(lecteur.filePath(QStringLiteral("My Documents")));
        const QString racine = lecteur.path();
        // The path is captured by value because the factory is kept and called long after this
        // constructor has returned.
        SetFabriqueAccesHandheld([racine] { return std::make_unique<TAccesHandheldDossier>(racine); });
    }
    // Members are destroyed in reverse order, which would remove the temporary folders before the
    // window. Resetting main here closes the window while its folders still exist, and the factory
    // is cleared so that it does not carry over to another test.
    ~FenetreGarderieScans() override
    {
        main.reset();
        SetFabriqueAccesHandheld({});
    }

    // Opens the session, grants the finance and childcare rights, then docks the window for the
    // given audience. The rights are set after the login and before the docking, so they are in
    // place when the window is created. Returns null if the docked form has another type.
    TFrmSynchronisationTablette4 *Ouvre(int audience)
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                      QSize(1400, 900));
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteGarderieUtilisateur = true;
        EXPECT_TRUE(DockeSynchronisationTablette4(*main, audience));
        auto *f = qobject_cast<TFrmSynchronisationTablette4 *>(main->DockedForm());
        // Sends the working folders into the test's temporary directory, where the archive checks
        // look for them.
        if (f)
            f->SetDossiers(DossiersGarderie(travail.path()));
        QCoreApplication::processEvents();
        return f;
    }

    // Replaces the whole content of the reader's file. The QFile destructor closes and flushes it
    // on return, so the window can read it straight away.
    void SurLecteur(const QByteArray &octets) const
    {
        QFile f(lecteur.filePath(QStringLiteral("My Documents/Presences.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }

    // Counts the whole table, not one pupil's rows, so the tests compare with absolute totals: 0
    // after a refused file, 1 or 2 after a validation.
    static int Presences()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) AS N FROM PRESENCES"));
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }

    // Collects the states in display order, so one comparison checks both the number of rows and
    // the state of each.
    static QList<int> Etats(const QTreeWidget *lv)
    {
        QList<int> etats;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            etats << lv->topLevelItem(i)->data(0, TFrmSynchronisationTablette4::kRoleEtat).toInt();
        return etats;
    }

    std::unique_ptr<TFrmMain> main;
    QTemporaryDir lecteur, travail;
    QString a, b;
};

TEST_F(FenetreGarderieScans, ReaderFileListedValidatedArchivedAndTheReaderCleaned)
{
    TFrmSynchronisationTablette4 *f = Ouvre(TFrmSynchronisationTablette4::kAudienceScanners);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ModeFtp());
    // Without FTP settings there is nowhere to send to, so only receiving is offered.
    EXPECT_FALSE(f->btnEnvoyer->isEnabled());
    EXPECT_FALSE(f->btnValider->isEnabled());
    // The first scan falls inside the morning window. The second, at 18:40, comes ten minutes
    // after the evening window closes and is still accepted.
    SurLecteur("80;20250304;" + a.toLatin1() + ";07:45:30;\r\n80;20250304;" + b.toLatin1() + ";18:40:00;\r\n");

    ScriptedMessageResponder script;
    f->btnRecevoir->click();
    EXPECT_TRUE(script.Shown().isEmpty());
    ASSERT_EQ(f->lvResultats->topLevelItemCount(), 2);
    EXPECT_TRUE(f->lvResultats->isVisibleTo(f));
    EXPECT_TRUE(f->btnValider->isEnabled());
    const QTreeWidgetItem *premier = f->lvResultats->topLevelItem(0);
    EXPECT_EQ(premier->text(TFrmSynchronisationTablette4::ColHeure), QStringLiteral("07:45"));
    EXPECT_EQ(premier->text(TFrmSynchronisationTablette4::ColScanning), QStringLiteral("Garderie"));
    EXPECT_EQ(f->lblReception->text(), QStringLiteral("Intégration des présences dans QUIO ..."));

    f->btnValider->click();
    EXPECT_EQ(Etats(f->lvResultats), (QList<int>{kEtatGarderieEnregistree, kEtatGarderieEnregistree}));
    EXPECT_EQ(Presences(), 2);
    // The 18:40 scan is brought back to 18:30, the end of the evening window.
    EXPECT_EQ(f->Lignes()[1].heureRetenue, Tab4H(18, 30));
    // Archived under its validation time; the reader's file is gone.
    const QStringList traites =
        QDir(DossiersGarderie(travail.path()).traites).entryList(QDir::Files);
    ASSERT_EQ(traites.size(), 1);
    // The stamp is the validation time, 15 January 2025 at 10:00, not the 4 March date of the
    // scans. Only the start of the name is compared.
    EXPECT_TRUE(traites[0].startsWith(QStringLiteral("Presences 15-01-2025 10.00.00"))) << traites[0].toStdString();
    EXPECT_FALSE(QFile::exists(lecteur.filePath(QStringLiteral("My Documents/Presences.txt"))));

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSynchronisationTablette4.png")));

    // Validating again finds no file and records nothing more.
    script.Script(MessageAnswer::Ok);
    f->btnValider->click();
    // The reader's file was removed by the first validation, so the second one has nothing to work
    // on and must say so.
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Les fichiers de données ne sont plus présents"));
    EXPECT_EQ(Presences(), 2);

    // The archive opened again: listed after the rows, recorded once.
    f->OuvreFichierArchive(QDir(DossiersGarderie(travail.path()).traites).filePath(traites[0]));
    // Two rows from the first reception stay, and the two from the archive are added after them.
    ASSERT_EQ(f->lvResultats->topLevelItemCount(), 4);
    f->btnValider->click();
    // mid(2) skips the rows already there and looks only at those from the archive, recognised as
    // recorded, which is why the total below stays at 2.
    EXPECT_EQ(Etats(f->lvResultats).mid(2),
              (QList<int>{kEtatGarderieDejaEnregistree, kEtatGarderieDejaEnregistree}));
    EXPECT_EQ(Presences(), 2);
}

TEST_F(FenetreGarderieScans, BlockingCodeAndAbsentReader)
{
    TFrmSynchronisationTablette4 *f = Ouvre(TFrmSynchronisationTablette4::kAudienceTablettes);
    ASSERT_NE(f, nullptr);
    {
        QTemporaryDir vide;
        // The path lies inside a fresh temporary directory but is never created, which stands for
        // a reader that is off or unplugged.
        SetFabriqueAccesHandheld([p = vide.filePath(QStringLiteral("absent"))] {
            return std::make_unique<TAccesHandheldDossier>(p);
        });
        ScriptedMessageResponder script({MessageAnswer::Ok});
        f->btnRecevoir->click();
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est "
                                                         "allumé et connecté à votre ordinateur."));
        EXPECT_EQ(f->lblReception->text(), QString());
        // The normal factory is put back before the block ends, so the second half of the test
        // finds the reader again.
        const QString racine = lecteur.path();
        SetFabriqueAccesHandheld([racine] { return std::make_unique<TAccesHandheldDossier>(racine); });
    }
    // The first line would be valid alone; the 81 on the second blocks the file.
    SurLecteur("80;20250304;" + a.toLatin1() + ";07:45:30;\r\n81;20250304;" + b.toLatin1() + ";18:40:00;\r\n");
    ScriptedMessageResponder script({MessageAnswer::Ok});
    f->btnRecevoir->click();
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, MessageCodeGarderieBloquant());
    // One blocking line refuses the whole file: the valid first line is not listed either, and
    // nothing can be validated.
    EXPECT_EQ(f->lvResultats->topLevelItemCount(), 0);
    EXPECT_FALSE(f->btnValider->isEnabled());
    EXPECT_EQ(Presences(), 0);
}

// The drop box on vsftpd with the test authority.
class FenetreGarderieFtp : public FenetreGarderieScans
{
protected:
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiogfen") + QString::number(::getpid()));
    }
    // The peer is deleted before the pki it was built from, the reverse of their creation.
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
    }
    // Runs after the base constructor, which has just cleared the FTP settings, and before Ouvre,
    // so the window opens in FTP mode.
    void SetUp() override
    {
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
        GlobalParams.SCAN_FTP_A = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        GlobalParams.SCAN_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = QLatin1String(mailpeers::FtpsPeer::kPassword);
    }
    // The window is still open at this point; the base destructor closes it afterwards.
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *FenetreGarderieFtp::pki = nullptr;
mailpeers::FtpsPeer *FenetreGarderieFtp::peer = nullptr;

TEST_F(FenetreGarderieFtp, SendReceiveAndValidateThroughTheDropBox)
{
    TFrmSynchronisationTablette4 *f = Ouvre(TFrmSynchronisationTablette4::kAudienceTablettes);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->ModeFtp());
    ASSERT_TRUE(f->btnEnvoyer->isEnabled());
    // One responder without answers covers the whole test, so the check after the reception also
    // proves that nothing was shown since the send.
    ScriptedMessageResponder script;
    f->btnEnvoyer->click();
    EXPECT_TRUE(script.Shown().isEmpty());
    EXPECT_EQ(f->lblEnvoi->text(), QStringLiteral("Synchronisation terminée"));
    QStringList sites;
    // The sites come from the loaded school rather than a fixed list, and each of them must have
    // received its pupil file.
    main->Ecole()->GetListeImplantationsEleves(sites);
    ASSERT_FALSE(sites.isEmpty());
    for (const QString &site : sites)
        EXPECT_TRUE(QFile::exists(QDir(peer->Home()).filePath(site + QStringLiteral("/Eleves.txt"))));

    // The colons in this name matter: they are legal on the server but must be gone from the
    // archived name checked at the end.
    const QString depot =
        QDir(peer->Home()).filePath(sites[0] + QStringLiteral("/UploadListGarderieScanner/ListGarderie 10:22:05.txt"));
    QDir().mkpath(QFileInfo(depot).absolutePath());
    {
        // The inner block closes the file, so its content is written out before the change of
        // owner and the reception.
        QFile fichier(depot);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write("80;20250304;" + a.toLatin1() + ";07:45:30;\r\n");
    }
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    f->btnRecevoir->click();
    EXPECT_TRUE(script.Shown().isEmpty());
    ASSERT_EQ(f->lvResultats->topLevelItemCount(), 1);
    // The file leaves the server on reception, before anything is validated; from then on the
    // local copy is the one that counts.
    EXPECT_FALSE(QFile::exists(depot));
    f->btnValider->click();
    EXPECT_EQ(Etats(f->lvResultats), QList<int>{kEtatGarderieEnregistree});
    EXPECT_EQ(Presences(), 1);
    // The archived name is the received one without its colons, 10:22:05 becoming 102205, followed
    // by the validation time.
    EXPECT_EQ(QDir(DossiersGarderie(travail.path()).traites).entryList(QDir::Files),
              QStringList{QStringLiteral("ListGarderie 102205 15-01-2025 10.00.00.txt")});
}

TEST_F(FenetreGarderieScans, MissingSettingsStopTheSend)
{
    // Only the address is filled in; the constructor left the user and password empty. The address
    // alone is enough to enable the send button.
    GlobalParams.SCAN_FTP_A = QStringLiteral("127.0.0.1:1");
    TFrmSynchronisationTablette4 *f = Ouvre(TFrmSynchronisationTablette4::kAudienceTablettes);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->btnEnvoyer->isEnabled());
    ScriptedMessageResponder script({MessageAnswer::Ok});
    f->btnEnvoyer->click();
    ASSERT_EQ(script.Shown().size(), 1);
    // The missing account is what gets reported, not a failed connection to port 1, and the label
    // stays empty because no synchronisation was completed.
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Le compte utilisateur du serveur FTP n'est pas configuré."));
    EXPECT_EQ(f->lblEnvoi->text(), QString());
}

} // namespace
