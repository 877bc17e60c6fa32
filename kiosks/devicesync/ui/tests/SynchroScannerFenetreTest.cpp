// The phone scan app's window docked in a logged-in user's main window: the
// cable synchronisation with its processed rows and anomalies, their print,
// the drop box's missing settings, a second run refused, and the photos
// window's transfer from the phone through its hook.

#include "absences/tests/AbsencesFixture.h"

#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/ui/Frm_SynchroScanner.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "students/TelephoneScanner.h"
#include "students/ui/Frm_Photos2.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

namespace {

void FenScanKiosques()
{
    RegisterKiosksSchema();
}

// The phone as a folder; `pendant` runs when the window asks whether it is there.
class FenScanPhone : public TTelephoneScanner
{
public:
    // Inside the initialiser the name means the parameter, so the argument is moved into the
    // member of the same name.
    explicit FenScanPhone(QString racine) : racine(std::move(racine)) {}
    QString racine;
    bool connecte = true;
    std::function<void()> pendant;
    // Turns a path as the phone knows it into one under the temporary folder; the overrides below
    // go through it, so the tests can inspect the phone with plain file calls.
    QString Chemin(const QString &chemin) const { return QDir(racine).filePath(chemin); }
    bool Disponible() override { return true; }
    bool EstConnecte() override
    {
        // The hook runs before the answer is given, in the middle of the window's run, which is
        // how a test can act while a synchronisation is under way.
        if (pendant)
            pendant();
        return connecte;
    }
    // Copies without removing, so the pictures stay on the phone. Only files directly in the
    // folder are taken, and a local file of the same name is kept, since QFile::copy does not
    // overwrite.
    void CopieNouvellesImages(const QString &dossierLocal) override
    {
        const QDir source(Chemin(QLatin1String(kDossierNouvellesImagesTelephone)));
        for (const QString &nom : source.entryList(QDir::Files))
            QFile::copy(source.filePath(nom), QDir(dossierLocal).filePath(nom));
    }
    bool FichierExiste(const QString &chemin) override { return QFileInfo(Chemin(chemin)).isFile(); }
    void CopieVersPC(const QString &chemin, const QString &fichierLocal) override
    {
        // An older local copy would make QFile::copy fail and leave stale content, hence the
        // removal first.
        QFile::remove(fichierLocal);
        QFile::copy(Chemin(chemin), fichierLocal);
    }
    void CopieVersTelephone(const QString &fichierLocal, const QString &dossier) override
    {
        QDir().mkpath(Chemin(dossier));
        const QString cible = QDir(Chemin(dossier)).filePath(QFileInfo(fichierLocal).fileName());
        QFile::remove(cible);
        QFile::copy(fichierLocal, cible);
    }
    void Supprime(const QString &chemin) override { QFile::remove(Chemin(chemin)); }
    // Deletes nothing, so files handled through this call are still on the phone afterwards.
    void SupprimeDepuisDossier(const QString &, const QString &) override {}
};

// Gives each test an empty phone folder and a private APPDATA, and replaces the phone factory with
// one that serves FenScanPhone. Tests steer the phone through `connecte` and `pendant`, and the
// files they put in its folder.
class FenetreScanner : public AbsencesDb
{
protected:
    FenetreScanner() : AbsencesDb({60, 0, kYear}, &FenScanKiosques)
    {
        GlobalParams.TOTPERIODE = 8;
        // Settings are global: without a server address the Wi-Fi route has to report the missing
        // setting instead of reaching for a network.
        GlobalParams.SCAN_FTP_A.clear();
        GlobalParams.SCAN_FTP_U.clear();
        GlobalParams.SCAN_FTP_P.clear();
        // The old value is kept for the destructor. Pointing APPDATA at a temporary folder keeps
        // the work files of the run away from the user's real ones.
        ancienAppData = qgetenv("APPDATA");
        qputenv("APPDATA", appData.path().toUtf8());
        const QString racine = telephone.path();
        // Each call makes a new phone over the same folder, so files last from one run to the
        // next. `connecte` and `pendant` are copied at that moment: changing them affects the
        // phones made later, not one already in use.
        SetFabriqueTelephoneScanner([this, racine] {
            auto p = std::make_unique<FenScanPhone>(racine);
            p->connecte = connecte;
            p->pendant = pendant;
            return p;
        });
    }
    // The window goes first, while the factory and APPDATA it relies on are still in place. The
    // hooks are global and the factory captures this fixture, so leaving them set would give the
    // next test a dangling pointer.
    ~FenetreScanner() override
    {
        main.reset();
        SetFabriqueTelephoneScanner({});
        SetTransfertScannerPhotos({});
        SetReportPreviewHandler(nullptr);
        qputenv("APPDATA", ancienAppData);
    }

    // Opens the main window on the absences module and docks the scanner window in it. The result
    // is null when another form is docked, so callers assert on it; ASSERT macros cannot be used
    // here because the function returns a value.
    TFrmSynchroScanner *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1400, 900));
        EXPECT_TRUE(DockeSynchroScanner(*main));
        auto *f = qobject_cast<TFrmSynchroScanner *>(main->DockedForm());
        QCoreApplication::processEvents();
        return f;
    }
    // Returns void because ASSERT_TRUE needs it. Missing parent folders are created, and the file
    // is closed on return, so its content is complete before the window reads it.
    void SurTelephone(const QString &chemin, const QByteArray &octets) const
    {
        const QString cible = QDir(telephone.path()).filePath(chemin);
        QDir().mkpath(QFileInfo(cible).absolutePath());
        QFile f(cible);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }
    // Reads one column from top to bottom, so a single comparison checks both the texts and the
    // number of rows.
    static QStringList Colonne(const QTreeWidget *lv, int colonne)
    {
        QStringList textes;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            textes << lv->topLevelItem(i)->text(colonne);
        return textes;
    }

    QTemporaryDir appData, telephone;
    QByteArray ancienAppData;
    bool connecte = true;
    std::function<void()> pendant;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreScanner, CableRunListsScansAndAnomaliesAndPrintsThem)
{
    TFrmSynchroScanner *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Wifi());
    EXPECT_FALSE(f->pgResultats->isVisible());
    EXPECT_FALSE(f->pgResultats->isTabVisible(f->pgResultats->indexOf(f->lvAnomalies)));

    auto ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(school.studentIds.at(0));
    const QByteArray mat = eleve->GetMatricule().toLatin1();
    // Two scans of the same day: the first carries a real matricule at 08:47 and must become a
    // late arrival, the second carries ZZ999, which no pupil has, and must end up among the
    // anomalies with its time, 08:50.
    SurTelephone(QStringLiteral("FichiersKestraScan/ListPresences.txt"),
                 QByteArray("20;20241007;").append(mat).append(";08:47;\r\n20;20241007;ZZ999;08:50;\r\n"));

    ScriptedMessageResponder script;
    // The answer has to be scripted before the click, because click() runs the whole
    // synchronisation and its message box before it returns.
    script.Script(MessageAnswer::Ok);
    f->btnSynchro->click();
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Des anomalies ont été détectées"));
    EXPECT_TRUE(f->pgResultats->isVisible());
    EXPECT_EQ(f->pgResultats->currentWidget(), f->lvAnomalies);
    EXPECT_EQ(f->lblPourcent->text(), QStringLiteral("100 %"));
    EXPECT_EQ(Colonne(f->lvDonnees, TFrmSynchroScanner::ColType),
              QStringList{QStringLiteral("Retard injustifié")});
    EXPECT_EQ(Colonne(f->lvDonnees, TFrmSynchroScanner::ColNom), QStringList{eleve->GetNomPrenom()});
    EXPECT_EQ(Colonne(f->lvAnomalies, TFrmSynchroScanner::ColErreur),
              QStringList{QStringLiteral("Eleve inconnu")});
    EXPECT_EQ(Colonne(f->lvAnomalies, TFrmSynchroScanner::ColHeure), QStringList{QStringLiteral("08:50")});
    // The list went to the phone, the scans left it.
    EXPECT_TRUE(
        QFile::exists(QDir(telephone.path()).filePath(QStringLiteral("FichiersKestraScan/Eleves.txt"))));
    EXPECT_FALSE(QFile::exists(
        QDir(telephone.path()).filePath(QStringLiteral("FichiersKestraScan/ListPresences.txt"))));
    // Saving a picture does not create missing folders, so the target is made first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSynchroScanner.png")));

    // 6026: the anomalies in the preview.
    QStringList textes;
    // Collects the text of each page in place of a preview, so the printed content can be
    // searched.
    SetReportPreviewHandler([&](TReportDocument &document) {
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    TWindowMessage impression(MSG_IMPRESSION);
    // sendEvent delivers the message before returning, so the handler has already filled `textes`
    // on the next line. It also does not take ownership, which is why an event on the stack is
    // fine.
    QCoreApplication::sendEvent(f, &impression);
    const QString tout = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(QStringLiteral("ZZ999")));
    EXPECT_TRUE(tout.contains(QStringLiteral("Eleve inconnu")));
    // The pupil whose scan was accepted must not be printed: the report covers the anomalies only.
    EXPECT_FALSE(tout.contains(eleve->GetNomPrenom()));

    // The list with an anomaly stays; the next run shows it again and adds nothing.
    script.Script(MessageAnswer::Ok);
    f->btnSynchro->click();
    ASSERT_EQ(script.Shown().size(), 2);
    EXPECT_EQ(Colonne(f->lvAnomalies, TFrmSynchroScanner::ColErreur),
              QStringList{QStringLiteral("Eleve inconnu")});
    // Asked of the database rather than the window: after two runs there is one absence, the known
    // pupil's, and none for ZZ999.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);

    // Nothing to print once the anomalies are gone.
    f->lvAnomalies->clear();
    script.Script(MessageAnswer::Ok);
    QCoreApplication::sendEvent(f, &impression);
    ASSERT_EQ(script.Shown().size(), 3);
    EXPECT_EQ(script.Shown()[2].text, QStringLiteral("Aucune anomalie à imprimer"));
}

TEST_F(FenetreScanner, NoPhoneMissingSettingsAndASecondRun)
{
    TFrmSynchroScanner *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // No phone: the send warns, nothing else.
    connecte = false;
    {
        // Each step has its own responder in its own block, so the count of boxes starts again
        // from zero.
        ScriptedMessageResponder script({MessageAnswer::Ok});
        f->btnSynchro->click();
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(
            script.Shown()[0].text,
            QStringLiteral("Veuillez vérifier si votre scanner est allumé et connecté à votre ordinateur."));
    }
    // By Wi-Fi without a server: said for the send and the receive, then nothing to show.
    f->SwitchTypeCommunication->setValue(1);
    EXPECT_TRUE(f->Wifi());
    {
        ScriptedMessageResponder script({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
        f->btnSynchro->click();
        ASSERT_EQ(script.Shown().size(), 3);
        EXPECT_EQ(script.Shown()[0].text, QStringLiteral("L'adresse du serveur FTP n'est pas configurée."));
        EXPECT_EQ(script.Shown()[1].text, QStringLiteral("L'adresse du serveur FTP n'est pas configurée."));
        EXPECT_EQ(script.Shown()[2].text, QStringLiteral("Aucune donnée présente sur le scanner"));
    }
    // A click while a run waits on the phone is refused.
    f->SwitchTypeCommunication->setValue(0);
    connecte = true;
    // Starts as true so that the final check proves two things: the inner call took place, and it
    // was refused.
    bool second = true;
    pendant = [&] {
        // Cleared first so that phones made later do not start yet another run. The function being
        // executed is the phone's own copy, so emptying the fixture's member does not destroy it.
        pendant = nullptr;
        second = f->Synchronize(TFrmSynchroScanner::kGenrePresences);
    };
    // Two answers: one for the refusal of the inner run, one for a box the outer run may show when
    // it goes on. Only the first text is fixed, hence the "at least one" check below.
    ScriptedMessageResponder script({MessageAnswer::Ok, MessageAnswer::Ok});
    f->btnSynchro->click();
    EXPECT_FALSE(second);
    ASSERT_GE(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Une synchronisation est déjà en cours."));
}

TEST_F(FenetreScanner, PhotosWindowFetchesThePhonesPhotosThroughTheHook)
{
    // Installing the commands also fills the hook, which is what the photos window calls; the test
    // uses it directly, without opening that window.
    InstallSynchroScannerCommands();
    const TTransfertScannerPhotos &hook = TransfertScannerPhotos();
    ASSERT_TRUE(hook.GetPhotoFolder);
    ASSERT_TRUE(hook.ArchivePhotoFolder);
    auto ecole = LoadYear();

    connecte = false;
    {
        ScriptedMessageResponder script({MessageAnswer::Ok});
        EXPECT_TRUE(hook.GetPhotoFolder(ecole.get(), false).isEmpty());
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Veuillez connecter votre scanner au PC"));
    }
    connecte = true;
    // Connected, but the phone has no photo folder yet: nothing is copied, and the empty result
    // tells the caller there is nothing to import.
    EXPECT_TRUE(hook.GetPhotoFolder(ecole.get(), false).isEmpty());
    // The content is not a real picture. That is enough here because the transfer only moves
    // files; the import test below needs a true JPEG.
    SurTelephone(QStringLiteral("NewImagesKestraScan/A1.jpg"), "jpeg");
    const QString dossier = hook.GetPhotoFolder(ecole.get(), false);
    ASSERT_FALSE(dossier.isEmpty());
    EXPECT_TRUE(dossier.startsWith(appData.path()));
    // The name is appended directly, so the returned folder must end with a separator.
    EXPECT_TRUE(QFile::exists(dossier + QStringLiteral("A1.jpg")));
    // The phone keeps its photos; once imported they leave the folder for the processed ones.
    EXPECT_TRUE(QFile::exists(QDir(telephone.path()).filePath(QStringLiteral("NewImagesKestraScan/A1.jpg"))));
    hook.ArchivePhotoFolder(dossier);
    EXPECT_FALSE(QFile::exists(dossier + QStringLiteral("A1.jpg")));
    const QDir traites(DossiersScannerTelephone().Traites());
    // Only the prefix of the batch folder is checked, as the rest of its name is not fixed by the
    // test. The size is asserted before lots[0] is read.
    const QStringList lots = traites.entryList({QStringLiteral("PhotoScanner*")}, QDir::Dirs);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_TRUE(QFile::exists(traites.filePath(lots[0] + QStringLiteral("/A1.jpg"))));
    // Registered commands are global, so they are withdrawn to keep them out of the tests that
    // follow.
    UnregisterModuleCommand(QStringLiteral("btnSynchroScanner"));
    UnregisterModuleCommand(QStringLiteral("btnTransfertScanner"));
}

// The photos window's scanner button: the phone's photo imported into the
// pupil's record, then the batch archived.
TEST_F(FenetreScanner, PhotosWindowImportsThePhonesPhoto)
{
    GlobalParams.SCAN_2026 = true;
    // Both registrations come before the session opens, so the photo button is there when the
    // module's bar is searched.
    RegisterPhotos2Command();
    InstallSynchroScannerCommands();
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Signalétique")), QSize(1400, 900));
    QAction *action = main->barModule->findChild<QAction *>(QStringLiteral("btnPhotoEleve2"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    auto *photos = qobject_cast<TFrmPhoto2 *>(main->DockedForm());
    ASSERT_NE(photos, nullptr);
    // Taken from the session's own school rather than a separate LoadYear, so the photo imported
    // by the window can be read back from the same pupil object.
    TEleve *eleve = main->Ecole()->GetEleveById(school.studentIds.at(0));
    ASSERT_NE(eleve, nullptr);
    // A small but genuine picture, encoded in memory, since it has to be readable as an image once
    // it is in the pupil's record.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray jpeg;
    QBuffer tampon(&jpeg);
    tampon.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&tampon, "JPG"));
    // The file name is the link to the pupil: the matricule followed by .jpg decides whose record
    // receives the photo.
    SurTelephone(QStringLiteral("NewImagesKestraScan/") + eleve->GetMatricule() + QStringLiteral(".jpg"),
                 jpeg);

    // Yes answers the first box, so the import goes ahead; Ok closes the second, which gives the
    // count checked below.
    ScriptedMessageResponder script({MessageAnswer::Yes, MessageAnswer::Ok});
    photos->btnAndroid->click();
    ASSERT_EQ(script.Shown().size(), 2);
    EXPECT_EQ(script.Shown()[1].text, QStringLiteral("1 photo a été introduite."));
    QImage stockee;
    EXPECT_TRUE(eleve->GetPhoto(stockee));
    // An empty result means no photo is waiting any more: the batch has left the work folder and
    // is found once among the processed ones.
    EXPECT_TRUE(DossierPhotosTelephone(DossiersScannerTelephone()).isEmpty());
    EXPECT_EQ(QDir(DossiersScannerTelephone().Traites())
                  .entryList({QStringLiteral("PhotoScanner*")}, QDir::Dirs)
                  .size(),
              1);
    UnregisterModuleCommand(QStringLiteral("btnPhotoEleve2"));
    UnregisterModuleCommand(QStringLiteral("btnSynchroScanner"));
    UnregisterModuleCommand(QStringLiteral("btnTransfertScanner"));
}

} // namespace
