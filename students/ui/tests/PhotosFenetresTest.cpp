// The two photo windows docked by their commands on the demo school, the
// phone replaced by a device of folders.

#include "students/ui/tests/EtudiantFixture.h"

#include "students/PhotosEleves.h"
#include "students/TelephoneScanner.h"
#include "students/ui/FolderTree.h"
#include "students/ui/Frm_Photos.h"
#include "students/ui/Frm_Photos2.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

namespace etudianttest {
namespace {

// A uniform colour lets tests sample a single pixel of the stored photo, because scaling or
// cropping the 320 × 240 picture cannot change what that pixel shows.
QImage PhotosFenTeinte(QRgb couleur, int largeur = 320, int hauteur = 240)
{
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(couleur);
    return image;
}

// The parent folders are created first because QFile::open does not create them. WriteOnly
// truncates, so writing the same path twice leaves only the second content.
void PhotosFenEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).path());
    QFile f(chemin);
    // An ASSERT inside a void helper returns from the helper only. The calling test is marked as
    // failed but goes on running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// JPEG is lossy, so colours read back from these bytes are compared with a tolerance or a
// threshold and never for equality.
QByteArray PhotosFenJpeg(const QImage &image)
{
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPG", 90);
    return octets;
}

// Keeps the texts in the order the boxes were shown, so one comparison with an expected list
// checks wording, order and number of boxes together.
QStringList PhotosFenTextes(const ScriptedMessageResponder &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites.Shown())
        textes << b.text;
    return textes;
}

// The phone: its folders under `racine`, reachable only when present.
class FauxTelephone : public TTelephoneScanner
{
public:
    // `present` is copied when the phone is built. Changing the fixture's flag therefore affects
    // the phones its factory builds afterwards, not one that already exists.
    FauxTelephone(QString racine, bool present) : m_racine(std::move(racine)), m_present(present) {}
    // The device support is reported as available even when the phone is absent, so the tests
    // exercise the "not connected" path through EstConnecte alone.
    bool Disponible() override { return true; }
    bool EstConnecte() override { return m_present; }
    void CopieNouvellesImages(const QString &dossierLocal) override
    {
        // Only files directly in the new images folder are copied, not subfolders. QFile::copy
        // does not overwrite, so a file of the same name already in the local folder is kept, and
        // that folder must exist beforehand.
        const QDir source(Chemin(QLatin1String(kDossierNouvellesImagesTelephone)));
        for (const QString &nom : source.entryList(QDir::Files))
            if (m_present)
                QFile::copy(source.filePath(nom), QDir(dossierLocal).filePath(nom));
    }
    // An absent phone answers false even if the file is there in the temporary folder, as a
    // disconnected device would.
    bool FichierExiste(const QString &chemin) override { return m_present && QFile::exists(Chemin(chemin)); }
    void CopieVersPC(const QString &chemin, const QString &fichierLocal) override
    {
        if (!m_present)
            return;
        // QFile::copy fails when the target exists, so the old local file has to go first. As a
        // result, a path missing on the phone leaves no local file at all.
        QFile::remove(fichierLocal);
        QFile::copy(Chemin(chemin), fichierLocal);
    }
    void CopieVersTelephone(const QString &fichierLocal, const QString &dossier) override
    {
        if (!m_present)
            return;
        // The target folder may not exist yet in the temporary phone, and the copy would fail
        // without it.
        QDir().mkpath(Chemin(dossier));
        const QString cible = QDir(Chemin(dossier)).filePath(QFileInfo(fichierLocal).fileName());
        // Same need as in the other direction: without this removal a stale photo on the phone
        // would survive, since QFile::copy refuses to replace it.
        QFile::remove(cible);
        QFile::copy(fichierLocal, cible);
    }
    void Supprime(const QString &chemin) override
    {
        if (m_present)
            QFile::remove(Chemin(chemin));
    }
    // The folder argument is ignored: the name is looked up in the new images folder, the same one
    // CopieNouvellesImages reads from.
    void SupprimeDepuisDossier(const QString &, const QString &nomFichier) override
    {
        if (m_present)
            QFile::remove(
                Chemin(QLatin1String(kDossierNouvellesImagesTelephone) + QLatin1Char('/') + nomFichier));
    }

private:
    // Turns a path as the program writes it for the phone, such as KestraScan/ParamsScan.ini, into
    // a real path under the temporary root.
    QString Chemin(const QString &relatif) const { return m_racine + QLatin1Char('/') + relatif; }
    QString m_racine;
    bool m_present;
};

// The photos window docked by "Gestion des photos" on the first pupil; the
// program data folder, the year data folder and the phone are temporary.
class PhotosFixture : public EtudiantFixture
{
protected:
    // The commands are registered here so that they exist before Dock builds the main window and
    // looks for their actions. APPDATA is saved before it is overwritten, and test mode moves the
    // QStandardPaths locations away from the user's own folders.
    PhotosFixture()
    {
        RegisterPhotos2Command();
        RegisterPhotoCommand();
        ancienAppData = qgetenv("APPDATA");
        qputenv("APPDATA", appData.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // The factory reads `present` each time it is called, which lets a test unplug and replug
        // the phone between two clicks. It captures this fixture, so the destructor must uninstall
        // it.
        SetFabriqueTelephoneScanner(
            [this] { return std::make_unique<FauxTelephone>(telephone.path(), present); });
    }
    // Undoes the process-wide settings. The hooks hold references to the fixture or to a test's
    // local variables, so leaving one installed would let a later test call into destroyed
    // objects.
    ~PhotosFixture() override
    {
        SetFabriqueTelephoneScanner({});
        SetTransfertScannerPhotos({});
        SetDemandeFichierExportPhoto({});
        QStandardPaths::setTestModeEnabled(false);
        qputenv("APPDATA", ancienAppData);
        UnregisterModuleCommand(QStringLiteral("btnPhotoEleve2"));
        UnregisterModuleCommand(QStringLiteral("SpeedButton12"));
    }

    // Opens the window the way a user does, by triggering the toolbar action. Options in
    // GlobalParams that shape the window are set before this call. A missing action ends only this
    // helper, so tests check the window pointer again after calling it.
    void Dock(const char *commande = "btnPhotoEleve2")
    {
        MakeMain();
        QAction *action = main->barModule->findChild<QAction *>(QLatin1String(commande));
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Both casts are tried on the same docked form. The one that does not match the command
        // gives null, so a test uses `photos2` or `photos` according to the command it passed.
        photos2 = qobject_cast<TFrmPhoto2 *>(main->DockedForm());
        photos = qobject_cast<TFrmPhoto *>(main->DockedForm());
    }

    // Pupils of the year with a matricule, in class order.
    TEleve *AvecMatricule(int rang) const
    {
        // Pupils are numbered from 1 and a null pupil ends the search. `vu` advances only on
        // pupils with a matricule: if pupil 1 has none and pupils 2 and 3 have one, rank 1 returns
        // pupil 3. Null is returned when there are too few.
        int vu = 0;
        for (int n = 1; TEleve *e = main->Ecole()->GetEleveByNum(n); ++n)
            if (!e->GetMatricule().isEmpty() && vu++ == rang)
                return e;
        return nullptr;
    }

    // Counts rows instead of testing for existence, so a replacement that added a second row for
    // the pupil would be noticed.
    int Photos(int eleveId) const
    {
        return Lit(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = %1").arg(eleveId))
            .toInt();
    }

    // The stored photo's centre colour (red channel), -1 without one.
    int Rouge(TEleve *eleve) const
    {
        QImage photo;
        // (54, 72) is the centre of a 108 × 144 photo, away from the borders.
        return eleve->GetPhoto(photo) ? qRed(photo.pixel(54, 72)) : -1;
    }

    // The list is given one name, so row 0 is the wanted file. The click handler is called
    // directly because setCurrentRow does not emit a click.
    void Previsualise(TPanneauFichiersPhotos &panneau, const QString &dossier, const QString &nom)
    {
        panneau.SetDossier(dossier, {nom});
        panneau.FileListPhoto->setCurrentRow(0);
        panneau.FileListPhotoClick();
    }

    // The value of APPDATA before the fixture changed it, put back by the destructor.
    QByteArray ancienAppData;
    // Each QTemporaryDir deletes its folder when destroyed, so no file passes from one test to the
    // next.
    QTemporaryDir appData;
    QTemporaryDir telephone;
    QTemporaryDir fichiers;
    // Whether the next phone built by the factory is connected.
    bool present = true;
    // Neither pointer owns its window; they only give typed access to the form docked in the main
    // window.
    TFrmPhoto2 *photos2 = nullptr;
    TFrmPhoto *photos = nullptr;
};

TEST_F(PhotosFixture, CommandDocksTheWindowOnTheSelectedPupil)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    EXPECT_EQ(main->PrintButtonMode(), 1);
    // The window must open on the pupil already selected, here the first one of the demo school,
    // without any further click.
    TEleve *premier = Pupil(school.studentIds.value(0));
    EXPECT_EQ(photos2->Eleve(), premier);
    EXPECT_EQ(photos2->lblNom->text(), premier->GetNomMajuscule());
    EXPECT_EQ(photos2->lblPrenom->text(), premier->PRENOM);
    EXPECT_EQ(photos2->lblClasse->text(), premier->Classe->GetLibelle());
    EXPECT_EQ(photos2->ImagePhoto->text(), QStringLiteral("Pas de photo"));
    // With the default options the sending button is shown and the second-generation scanner
    // button is hidden. The SCAN_2026 test checks the reverse.
    EXPECT_FALSE(photos2->btnAndroid->isVisible());
    EXPECT_TRUE(photos2->btnEnvoyer->isVisible());
}

// The steps run on one window and one pupil, and each starts from the state the previous one left.
// Reordering or removing a row changes what the following rows should expect.
TEST_F(PhotosFixture, ApplyAndDeleteAskTheirQuestions)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    TEleve *eleve = photos2->Eleve();
    PhotosFenEcrit(fichiers.filePath(QStringLiteral("rouge.jpg")),
                   PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));
    PhotosFenEcrit(fichiers.filePath(QStringLiteral("noir.jpg")),
                   PhotosFenJpeg(PhotosFenTeinte(qRgb(0, 0, 0))));

    enum Action { Appliquer, Effacer };
    const struct
    {
        const char *nom;
        Action action;
        const char *fichier; // previewed first; nullptr: none
        QList<MessageAnswer> reponses;
        QStringList boites;
        int lignes;
        // The expected red channel after the step, checked to within 40 to absorb JPEG loss. For
        // 255 the source is 250, so a reading of 246 passes, while black near 0 does not. A
        // negative value means no photo at all.
        int rouge; // >200 red, <50 black, -1 none
    } etapes[] = {
        {"no picture previewed",
         Appliquer,
         nullptr,
         {MessageAnswer::Ok},
         {QStringLiteral("Vous devez choisir un fichier de photo")},
         0,
         -1},
        {"first photo: no question", Appliquer, "rouge.jpg", {}, {}, 1, 255},
        {"replacement refused",
         Appliquer,
         "noir.jpg",
         {MessageAnswer::No},
         {QStringLiteral("Voulez-vous remplacer la photo actuelle ?")},
         1,
         255},
        {"replacement accepted: still one row",
         Appliquer,
         "noir.jpg",
         {MessageAnswer::Yes},
         {QStringLiteral("Voulez-vous remplacer la photo actuelle ?")},
         1,
         0},
        {"deletion refused",
         Effacer,
         nullptr,
         {MessageAnswer::No},
         {QStringLiteral("Confirmez-vous l'effacement de cette photo ?")},
         1,
         0},
        {"deletion accepted",
         Effacer,
         nullptr,
         {MessageAnswer::Yes},
         {QStringLiteral("Confirmez-vous l'effacement de cette photo ?")},
         0,
         -1},
        {"nothing to delete: no question", Effacer, nullptr, {}, {}, 0, -1},
    };
    for (const auto &e : etapes) {
        // A null file name leaves the earlier preview in place. Only the first step really runs
        // with nothing previewed.
        if (e.fichier)
            Previsualise(*photos2->Fichiers, fichiers.path(), QString::fromUtf8(e.fichier));
        // A new responder for each step keeps its list of boxes separate, so an unexpected
        // question shows up in the step that caused it.
        ScriptedMessageResponder boites;
        for (MessageAnswer r : e.reponses)
            boites.Script(r);
        (e.action == Appliquer ? photos2->PNGButton1 : photos2->PNGButton2)->click();
        EXPECT_EQ(PhotosFenTextes(boites), e.boites) << e.nom;
        EXPECT_EQ(Photos(eleve->ELEVE_ID), e.lignes) << e.nom;
        const int rouge = Rouge(eleve);
        if (e.rouge < 0)
            EXPECT_EQ(rouge, -1) << e.nom;
        else
            EXPECT_NEAR(rouge, e.rouge, 40) << e.nom;
        // The picture on screen must agree with the database: a refused deletion keeps it and an
        // accepted one clears it.
        EXPECT_EQ(photos2->ImagePhoto->pixmap().isNull(), e.rouge < 0) << e.nom;
    }
    // The stored photo is a JPEG of 108 × 144.
    Previsualise(*photos2->Fichiers, fichiers.path(), QStringLiteral("rouge.jpg"));
    // The last step left the pupil without a photo, so this click asks nothing and needs no
    // scripted answer.
    photos2->PNGButton1->click();
    QImage stockee;
    ASSERT_TRUE(eleve->GetPhoto(stockee));
    // The source is landscape, 320 × 240, so this size proves the picture was brought to the
    // portrait format before being stored. The window shows it slightly larger, at 114 × 152.
    EXPECT_EQ(stockee.size(), QSize(108, 144));
    EXPECT_EQ(photos2->ImagePhoto->pixmap().size(), QSize(114, 152));
}

TEST_F(PhotosFixture, ApplyWithoutPupilAsksForOne)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    // A selection message with zero parameters leaves the window without a pupil, which is the
    // state this test needs.
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, 0, 0);
    QCoreApplication::sendEvent(photos2, &m);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    photos2->PNGButton1->click();
    EXPECT_EQ(PhotosFenTextes(boites),
              QStringList{QStringLiteral("Veuillez sélectionner un élève dans l'arborescence")});
}

// The cases share the database, so photo counts carry over. Pupil a gets a row in "one" and is
// imported again in the last case: the message counts that photo among the two, yet the pupil
// still has one row.
TEST_F(PhotosFixture, AutomaticImportCountsAndSays)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    TEleve *a = AvecMatricule(0);
    TEleve *b = AvecMatricule(1);
    ASSERT_TRUE(a && b);
    // The two names cover different ways to match: a matricule at the end of a longer name, and
    // the key form of the matricule alone with an upper-case extension.
    const QString nomA = QStringLiteral("IMG_2019_") + a->GetMatricule() + QStringLiteral(".jpg");
    const QString nomB = b->GetMatriculeCle() + QStringLiteral(".JPEG");
    PhotosFenEcrit(fichiers.filePath(nomA), PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));
    PhotosFenEcrit(fichiers.filePath(nomB), PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));
    PhotosFenEcrit(fichiers.filePath(QStringLiteral("inconnu.jpg")),
                   PhotosFenJpeg(PhotosFenTeinte(qRgb(0, 0, 0))));
    // The name matches a pupil on purpose. The file is therefore rejected because its content
    // cannot be decoded, not because nobody was found for it.
    const QString casse = QStringLiteral("photo_") + a->GetMatricule() + QStringLiteral(".bmp");
    PhotosFenEcrit(fichiers.filePath(casse), QByteArray("BM pas une image"));
    const QString question =
        QStringLiteral("Voulez-vous débuter la procédure automatique de reprise des photos ?\n"
                       "Les anciennes photos seront mise à jour automatiquement et sans "
                       "confirmation.");
    const struct
    {
        const char *nom;
        QStringList liste;
        QList<MessageAnswer> reponses;
        // Boxes expected in order. An empty list stops before the question, and an import that
        // matched nobody ends without a closing message.
        QStringList boites;
        int photosA, photosB;
    } cas[] = {
        {"empty list",
         {},
         {MessageAnswer::Ok},
         {QStringLiteral("Veuillez sélectionner le répertoire contenant les photos des élèves.")},
         0,
         0},
        {"refused", {nomA}, {MessageAnswer::No}, {question}, 0, 0},
        {"no match: no message", {QStringLiteral("inconnu.jpg")}, {MessageAnswer::Yes}, {question}, 0, 0},
        {"one",
         {nomA, QStringLiteral("inconnu.jpg")},
         {MessageAnswer::Yes, MessageAnswer::Ok},
         {question, QStringLiteral("1 photo a été introduite.")},
         1,
         0},
        {"two and a broken file",
         {nomA, casse, nomB},
         {MessageAnswer::Yes, MessageAnswer::Ok},
         {question,
          QStringLiteral("2 photos ont été introduites.\n\nFichiers illisibles ignorés :\n") + casse},
         1,
         1},
    };
    for (const auto &c : cas) {
        // The list is set again for each case, so a case depends on its own files and not on what
        // the previous click left in the panel.
        photos2->Fichiers->SetDossier(fichiers.path(), c.liste);
        ScriptedMessageResponder boites;
        for (MessageAnswer r : c.reponses)
            boites.Script(r);
        photos2->btnTransfertAutomatique->click();
        EXPECT_EQ(PhotosFenTextes(boites), c.boites) << c.nom;
        EXPECT_EQ(Photos(a->ELEVE_ID), c.photosA) << c.nom;
        EXPECT_EQ(Photos(b->ELEVE_ID), c.photosB) << c.nom;
    }
}

// Runs the import twice with the same file waiting on the phone, first disconnected and then
// connected, to show that the file leaves the phone only when the import takes place.
TEST_F(PhotosFixture, PhoneImportTakesTheNewImagesOffThePhone)
{
    GlobalParams.NEW_SCAN = true;
    Dock();
    ASSERT_NE(photos2, nullptr);
    TEleve *a = AvecMatricule(2);
    ASSERT_NE(a, nullptr);
    const QString nom = a->GetMatricule() + QStringLiteral(".jpg");
    const QString surTelephone = telephone.filePath(QStringLiteral("NewImagesKestraScan/") + nom);
    PhotosFenEcrit(surTelephone, PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));

    // The phone is unplugged after the window is docked, which works because the factory looks at
    // the flag when it is called.
    present = false;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        photos2->PNGButton3Click();
        EXPECT_EQ(PhotosFenTextes(boites),
                  QStringList{QStringLiteral(
                      "Veuillez vérifier si votre appareil est allumé et connecté à votre ordinateur.")});
        // A failed connection must not cost the user the picture.
        EXPECT_TRUE(QFile::exists(surTelephone));
    }
    present = true;
    // Two answers are scripted: Yes to the import question and Ok to the closing count. The text
    // checked below is therefore the second box, at index 1.
    ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok};
    photos2->PNGButton3Click();
    EXPECT_EQ(PhotosFenTextes(boites).value(1), QStringLiteral("1 photo a été introduite."));
    EXPECT_EQ(Photos(a->ELEVE_ID), 1);
    EXPECT_FALSE(QFile::exists(surTelephone));
    // NEW_SCAN: the processed file moved on.
    EXPECT_FALSE(QFile::exists(DossierPhotoScan() + QLatin1Char('/') + nom));
    EXPECT_TRUE(QFile::exists(DossierPhotoScanTraiter() + QLatin1Char('/') + nom));
}

// Which photos are sent depends on DatePhotos in the phone's settings file. One photo is dated
// 2020, the phone says 2021 and the other photo is saved now, so only the last one is due.
TEST_F(PhotosFixture, SendingPutsChangedPhotosAndTheDateOnThePhone)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    TEcole *ecole = main->Ecole();
    int total = 0;
    // GetEleveByNum counts from 1 and gives null past the end, so `total` ends as the number of
    // the last pupil. Choosing that pupil shows that the sending goes through the whole school.
    while (ecole->GetEleveByNum(total + 1))
        ++total;
    TEleve *dernier = ecole->GetEleveByNum(total);
    TEleve *ancien = AvecMatricule(0);
    ASSERT_TRUE(dernier && ancien && dernier != ancien && !dernier->GetMatricule().isEmpty());
    ASSERT_TRUE(ancien->SavePhoto(PhotosFenTeinte(qRgb(0, 0, 250), 108, 144), true));
    // The update has no WHERE clause, so it must run before the second SavePhoto. Run after it,
    // both photos would be older than the phone's date and neither would be due.
    Exec(QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = '2020-01-01 00:00:00'"));
    ASSERT_TRUE(dernier->SavePhoto(PhotosFenTeinte(qRgb(250, 0, 0), 108, 144), true));
    // Three lines with CRLF endings, the date in the middle, so that the checks below can tell
    // whether the neighbouring lines and their order survive the rewrite.
    PhotosFenEcrit(telephone.filePath(QStringLiteral("KestraScan/ParamsScan.ini")),
                   "Ecole=Demo\r\nDatePhotos=20210101000000\r\nMode=2\r\n");
    // A stale photo of the last pupil on the phone is replaced.
    const QString envoye = telephone.filePath(QStringLiteral("ImagesKestraScan/") + dernier->GetMatricule() +
                                              QStringLiteral(".jpg"));
    // This content is not an image, so being able to decode the file later proves that it was
    // replaced.
    PhotosFenEcrit(envoye, "ancienne");

    present = false;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        photos2->btnEnvoyer->click();
        EXPECT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().value(0).kind, MessageKind::Warning);
    }
    present = true;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    photos2->btnEnvoyer->click();
    EXPECT_EQ(PhotosFenTextes(boites), QStringList{QStringLiteral("Envoi des photos terminé")});
    const QStringList surTelephone =
        QDir(telephone.filePath(QStringLiteral("ImagesKestraScan"))).entryList(QDir::Files);
    // Exactly one file: the older photo of the other pupil was not sent.
    EXPECT_EQ(surTelephone, QStringList{QFileInfo(envoye).fileName()});
    QImage recue(envoye);
    ASSERT_FALSE(recue.isNull());
    EXPECT_GT(qRed(recue.pixel(54, 72)), 200);
    QFile ini(telephone.filePath(QStringLiteral("KestraScan/ParamsScan.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QStringList lignes =
        QString::fromUtf8(ini.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes.value(0), QStringLiteral("Ecole=Demo"));
    EXPECT_EQ(lignes.value(2), QStringLiteral("Mode=2"));
    EXPECT_TRUE(lignes.value(1).startsWith(QStringLiteral("DatePhotos=")));
    // The date must have moved on. Its exact value depends on the clock, so only the change is
    // checked.
    EXPECT_NE(lignes.value(1), QStringLiteral("DatePhotos=20210101000000"));
}

TEST_F(PhotosFixture, SecondGenerationArchivesOnlyAfterACompleteImport)
{
    // Set before docking, because the window's buttons are checked for this option as soon as it
    // opens.
    GlobalParams.SCAN_2026 = true;
    Dock();
    ASSERT_NE(photos2, nullptr);
    EXPECT_TRUE(photos2->btnAndroid->isVisible());
    EXPECT_FALSE(photos2->btnEnvoyer->isVisible());
    TEleve *a = AvecMatricule(0);
    ASSERT_NE(a, nullptr);
    PhotosFenEcrit(fichiers.filePath(a->GetMatricule() + QStringLiteral(".jpg")),
                   PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));
    const QString question =
        QStringLiteral("Voulez-vous débuter la procédure automatique de reprise des photos ?\n"
                       "Les anciennes photos seront mise à jour automatiquement et sans "
                       "confirmation.");
    const QString aucune = QStringLiteral("Aucune photo n'est disponible sur le scanner");
    // The first three cases store no photo, so the single row counted after the loop comes from
    // the last case alone.
    const struct
    {
        const char *nom;
        bool accroche; // the transfer is installed
        bool dossier;  // it received photos
        QList<MessageAnswer> reponses;
        QStringList boites;
        bool archive;
    } cas[] = {
        {"no transfer installed", false, false, {MessageAnswer::Ok}, {aucune}, false},
        {"nothing received", true, false, {MessageAnswer::Ok}, {aucune}, false},
        {"import refused", true, true, {MessageAnswer::No}, {question}, false},
        {"import done",
         true,
         true,
         {MessageAnswer::Yes, MessageAnswer::Ok},
         {question, QStringLiteral("1 photo a été introduite.")},
         true},
    };
    for (const auto &c : cas) {
        QStringList archives;
        TTransfertScannerPhotos transfert;
        if (c.accroche) {
            // The lambdas refer to this pass's `c` and `archives`, so a new transfer is installed
            // on every pass before the click. An empty path stands for a scanner that had nothing
            // to give.
            transfert.GetPhotoFolder = [&](TEcole *ecole, bool) {
                EXPECT_EQ(ecole, main->Ecole());
                return c.dossier ? fichiers.path() : QString();
            };
            transfert.ArchivePhotoFolder = [&](const QString &d) { archives << d; };
        }
        SetTransfertScannerPhotos(transfert);
        ScriptedMessageResponder boites;
        for (MessageAnswer r : c.reponses)
            boites.Script(r);
        photos2->btnAndroid->click();
        EXPECT_EQ(PhotosFenTextes(boites), c.boites) << c.nom;
        // Archiving moves on from photos that have been dealt with, so it must not happen after a
        // refusal: the folder has to stay available for another attempt.
        EXPECT_EQ(archives, c.archive ? QStringList{fichiers.path()} : QStringList()) << c.nom;
        // The panel's list ends empty in every case, including the refused import.
        EXPECT_EQ(photos2->Fichiers->FileListPhoto->count(), 0) << c.nom;
    }
    EXPECT_EQ(Photos(a->ELEVE_ID), 1);
}

TEST_F(PhotosFixture, OwnTreeWindowAnswersTheToolbarOnPupilsOnly)
{
    Dock("SpeedButton12");
    ASSERT_NE(photos, nullptr);
    ASSERT_NE(photos->Ecole(), nullptr);
    // This window loads its own school, so the pupil objects in its tree are not those of the main
    // window.
    EXPECT_NE(photos->Ecole(), main->Ecole());
    PhotosFenEcrit(fichiers.filePath(QStringLiteral("rouge.jpg")),
                   PhotosFenJpeg(PhotosFenTeinte(qRgb(250, 0, 0))));
    // The preview is ready before any node is chosen. When the class node then saves nothing, the
    // cause is the node and not a missing picture.
    Previsualise(*photos->Fichiers, fichiers.path(), QStringLiteral("rouge.jpg"));

    // A class node: "Enregistrer" does nothing, no box.
    QTreeWidgetItem *classe = nullptr;
    // Stops at the first class node in tree order.
    for (QTreeWidgetItemIterator it(photos->Treeview1); *it && !classe; ++it)
        if (NodeData(*it).Type == TTypeNoeud::Classe)
            classe = *it;
    ASSERT_NE(classe, nullptr);
    photos->Treeview1->setCurrentItem(classe);
    {
        ScriptedMessageResponder boites;
        TWindowMessage m(MSG_ENREGISTRER, 0, 0);
        QCoreApplication::sendEvent(photos, &m);
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    // Counts the whole table, not one pupil, so a photo stored for any pupil of the class would be
    // seen.
    EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE")).toInt(), 0);

    QTreeWidgetItem *eleve = classe->child(0);
    ASSERT_TRUE(eleve && IsNodeEleve(eleve));
    photos->Treeview1->setCurrentItem(eleve);
    // The popup handler works out the menu's state when it is called, so it is called again after
    // the save to see the export entry become enabled.
    photos->PopupMenu1Popup();
    EXPECT_FALSE(photos->mnuExporterlaphoto->isEnabled());
    TWindowMessage enregistre(MSG_ENREGISTRER, 0, 0);
    QCoreApplication::sendEvent(photos, &enregistre);
    EXPECT_EQ(Photos(NodeEleve(eleve)->ELEVE_ID), 1);
    photos->PopupMenu1Popup();
    EXPECT_TRUE(photos->mnuExporterlaphoto->isEnabled());
    const QString exportee = fichiers.filePath(QStringLiteral("export.bmp"));
    // Replaces the file dialog, which would otherwise block the test waiting for a user.
    SetDemandeFichierExportPhoto([&](QWidget *) { return exportee; });
    photos->mnuExporterlaphoto->trigger();
    QImageReader lecteur(exportee);
    EXPECT_EQ(lecteur.format(), QByteArray("bmp"));
    // The export has its own size, smaller than the stored 108 × 144.
    EXPECT_EQ(lecteur.size(), QSize(49, 65));

    // "Effacer" asks first.
    ScriptedMessageResponder boites{MessageAnswer::Yes};
    TWindowMessage efface(MSG_SUPPRIMER, 0, 0);
    QCoreApplication::sendEvent(photos, &efface);
    EXPECT_EQ(PhotosFenTextes(boites),
              QStringList{QStringLiteral("Confirmez-vous l'effacement de cette photo ?")});
    EXPECT_EQ(Photos(NodeEleve(eleve)->ELEVE_ID), 0);
}

// The photos window on a pupil with a previewed picture, kept as a picture
// of the build.
TEST_F(PhotosFixture, Screenshot)
{
    Dock();
    ASSERT_NE(photos2, nullptr);
    QImage image(480, 640, QImage::Format_RGB32);
    image.fill(qRgb(200, 220, 240));
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x) {
            const int dx = x - 240, dy = y - 260;
            // Draws a head and shoulders: a disc of radius 120 around (240, 260), and below y =
            // 420 a shape that widens downwards. Its half-width is 200 - (640 - y) / 3, which
            // gives 127 at y = 421 and 200 at y = 639.
            if (dx * dx + dy * dy < 120 * 120 || (y > 420 && std::abs(dx) < 200 - (640 - y) / 3))
                image.setPixel(x, y, qRgb(90, 110, 140));
        }
    PhotosFenEcrit(fichiers.filePath(QStringLiteral("portrait.jpg")), PhotosFenJpeg(image));
    Previsualise(*photos2->Fichiers, fichiers.path(), QStringLiteral("portrait.jpg"));
    {
        // No answer is scripted because a first photo is applied without a question.
        ScriptedMessageResponder boites;
        photos2->PNGButton1->click();
    }
    // Lets pending layout and paint events run, so that the grabbed picture shows the applied
    // photo.
    QCoreApplication::processEvents();
    // The folder comes from a macro set by the build, which must expand to a string literal.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/photos.png");
    ASSERT_TRUE(main->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace
} // namespace etudianttest
