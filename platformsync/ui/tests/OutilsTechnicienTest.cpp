// The technician's two platform windows from the maintenance menu: the
// grade comparison (its list, three panes and the platform's file fetched
// and opened), the recovery window's pages (files listed, the order of the
// steps kept) and their pictures.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TQuery.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchroCotes.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_LumevalRecuperation.h"
#include "platformsync/ui/Frm_WebSynchroCote.h"
#include "documents/ui/TRapportListe.h"
#include "shell/WindowMessages.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using synchrotest::Param;

// Opens the technician's session in the constructor, so each test starts with the main window
// ready and goes straight to a maintenance menu entry.
class OutilsTechnicien : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    OutilsTechnicien()
    {
        // Taken before the parameters are loaded, and restored by the destructor once the window
        // and the platform are gone.
        m_sauves = GlobalParams;
        // The registrations come before TestDataModule is created, as the database is built from
        // them.
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        RegisterEvaluationSchema();
        m_env = std::make_unique<TestDataModule>();
        m_ecole = BuildSchoolFixture({20, 0, 2024});
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        // The platform must exist to give its address, and the address must be stored before
        // LoadParameters() reads it.
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        InstallPlatformSync();
        // 0x7FFE sets bits 1 to 14 of the rights mask and leaves bit 0 clear.
        m_main = OuvreSessionPrincipale(QStringLiteral("TECH"), 0x7FFE, ModuleDroit::Lumeval, QSize(1300, 760));
    }
    ~OutilsTechnicien() override
    {
        // The window is closed first, while the platform and the database it works with are still
        // there.
        m_main.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = m_sauves;
        m_env.reset();
    }
    // Looks only at the menu's direct actions, not inside submenus, and returns null when the name
    // is absent.
    QAction *Entree(const char *nom) const
    {
        for (QAction *a : m_main->mnuDebug->actions())
            if (a->objectName() == QLatin1String(nom))
                return a;
        return nullptr;
    }
    static void Photo(QWidget &w, const char *nom)
    {
        // mkpath() also succeeds when the folder exists already. A picture that cannot be saved
        // marks the test as failed but lets it go on.
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        EXPECT_TRUE(w.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/") + QLatin1String(nom)));
    }

    static TestPki *s_pki;
    TQuioGlobalParams m_sauves;
    std::unique_ptr<TestDataModule> m_env;
    SchoolFixtureResult m_ecole;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
    // Holds the input files the tests write for the recovery window; the folder is deleted with
    // the fixture.
    QTemporaryDir m_dossier;
};

// The in-class declaration is not inline, so the static member needs this definition.
TestPki *OutilsTechnicien::s_pki = nullptr;

// Follows the window through its whole use: opened from the menu, synchronisation confirmed,
// downloaded file read into the list, and lastly a cancelled choice that empties it.
TEST_F(OutilsTechnicien, GradeComparisonDocksFromTheMaintenanceMenuFetchesAndShowsTheFile)
{
    QAction *entree = Entree("mnuWebSynchroCote");
    ASSERT_NE(entree, nullptr);
    EXPECT_EQ(entree->text(), QStringLiteral("Synchronisation Platerforme Web -> QUIO"));
    entree->trigger();
    // The cast gives null if nothing, or another form, is docked; the assertion below stops the
    // test before any use.
    auto *fenetre = dynamic_cast<TFrmWebSynchroCote *>(m_main->DockedForm());
    ASSERT_NE(fenetre, nullptr);
    EXPECT_EQ(fenetre->Button6->text(), QStringLiteral("Get Fichier"));
    EXPECT_FALSE(fenetre->MemoProgression->isVisible());

    // Pupils the year does not know: listed, nothing written.
    m_plateforme->Fichier(QStringLiteral("points.xml"),
                          "<points record_count=\"2\"><p eleve=\"999998\" periode=\"1\" matiere=\"1\" "
                          "cote=\"12\"/><p eleve=\"999999\" periode=\"1\" matiere=\"1\" cote=\"9\"/></points>");
    // The import address answers 200 with an empty body.
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, {}});
    QString dossierPropose;
    // Stands in for the file dialog. It notes the folder the window proposes and picks points.xml
    // inside it, so reading works only if the download was put there.
    fenetre->ChoixFichier = [&](const QString &dossier) {
        dossierPropose = dossier;
        return QDir(dossier).filePath(QStringLiteral("points.xml"));
    };
    {
        // Answers are used in order: Yes for the confirmation, Ok for the closing information.
        ScriptedMessageResponder reponses{MessageAnswer::Yes, MessageAnswer::Ok};
        fenetre->Button6Click();
        // An assertion and not an expectation, since the next lines index both messages.
        ASSERT_EQ(reponses.Shown().size(), 2);
        EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("Confirmez la synchro ?"));
        EXPECT_EQ(reponses.Shown()[1].kind, MessageKind::Information) << reponses.Shown()[1].text.toStdString();
    }
    // Only the last line is compared, so the steps logged before it may change freely.
    EXPECT_EQ(fenetre->MemoProgression->toPlainText().split(QLatin1Char('\n')).last(),
              QStringLiteral("fin de la procédure"));
    {
        // No message is expected. The answers are there so that a surprise box gets a reply and
        // its text shows in the failure.
        ScriptedMessageResponder reponses{MessageAnswer::Ok, MessageAnswer::Ok};
        fenetre->Button3Click();
        EXPECT_TRUE(reponses.Shown().isEmpty()) << reponses.Shown().value(0).text.toStdString();
    }
    // The proposed folder must not be the shared temporary folder itself.
    EXPECT_NE(dossierPropose, QDir::tempPath());
    ASSERT_EQ(fenetre->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(fenetre->ListView1->headerItem()->text(5), QStringLiteral("Comp."));
    // Both pupils are unknown to the year; the second row is checked for its text and for the icon
    // number kept in the first column's user data.
    EXPECT_EQ(fenetre->ListView1->topLevelItem(1)->text(6), QStringLiteral("Eleve Inconnu"));
    EXPECT_EQ(fenetre->ListView1->topLevelItem(1)->data(0, Qt::UserRole).toInt(), IconeComparaison::Inconnu);
    EXPECT_TRUE(fenetre->MemoStatistiques->toPlainText().startsWith(QStringLiteral("Statistiques:")));
    EXPECT_TRUE(fenetre->MemoDifferences->toPlainText().contains(QStringLiteral("2 cotes totales")));
    Photo(*m_main, "synchronisation-plateforme-web-quio.png");

    // A cancelled dialog forgets the file.
    fenetre->ChoixFichier = [](const QString &) { return QString(); };
    // The empty path returned by the chooser is what a cancelled dialog gives: the earlier choice
    // is dropped and the two rows go with it.
    fenetre->Button3Click();
    EXPECT_TRUE(fenetre->FichierChoisi.isEmpty());
    EXPECT_EQ(fenetre->ListView1->topLevelItemCount(), 0);
}

TEST_F(OutilsTechnicien, GradeComparisonNeedsThePlatformAddress)
{
    // Cleared in memory after the session has opened, so it is the menu entry that meets the
    // missing address.
    GlobalParams.WEB_URL.clear();
    ScriptedMessageResponder reponses{MessageAnswer::Ok};
    Entree("mnuWebSynchroCote")->trigger();
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("La plateforme Web n'est pas configurée pour votre établissement."));
    // Holds whether nothing is docked or some other form is.
    EXPECT_EQ(dynamic_cast<TFrmWebSynchroCote *>(m_main->DockedForm()), nullptr);
}

// Calls steps too early to see them refused, then loads and checks a good file, and ends with a
// faulty one to see the list emptied.
TEST_F(OutilsTechnicien, RecoveryWindowListsTheFilesAndKeepsTheStepsInOrder)
{
    QAction *entree = Entree("mnuLumevalRecuperation");
    ASSERT_NE(entree, nullptr);
    EXPECT_EQ(entree->text(), QStringLiteral("Récupérations données LMV"));
    entree->trigger();
    auto *fenetre = dynamic_cast<TFrmLumevalRecuperation *>(m_main->DockedForm());
    ASSERT_NE(fenetre, nullptr);
    EXPECT_EQ(fenetre->Pages->count(), 7);
    EXPECT_EQ(fenetre->edtJustifPresent->text(), QStringLiteral("19"));
    // This field stays empty on purpose for the rest of the test: RecreateAbsences() asks for the
    // identifiers further down.
    EXPECT_TRUE(fenetre->edtJustifAbsence->text().isEmpty());
    EXPECT_TRUE(fenetre->edtDebutRepas->text().isEmpty());

    {
        ScriptedMessageResponder reponses{MessageAnswer::Ok};
        // No check has been run yet, so the step must stop at its message.
        fenetre->ReassignPupilIds();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("Veuillez démarrer la vérification au préalable"));
    }
    const int eleve = m_ecole.studentIds.at(0);
    const QString chemin = m_dossier.filePath(QStringLiteral("absences.txt"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // arg() replaces every %1, so the three lines concern the same pupil. They give two rows in
    // the list and one hour counted as erased, as the label below says.
    f.write(QStringLiteral("%1;2024-10-03;2;1;3\n%1;2024-10-03;3;0;0\n%1;2024-10-04;1;0;2\n").arg(eleve).toUtf8());
    f.close();
    // Captures the path by reference and returns the same file each time, so the rewritten content
    // is what the second load reads.
    fenetre->ChoixFichier = [&] { return chemin; };
    fenetre->Pages->setCurrentIndex(1);
    fenetre->LoadAbsences();
    ASSERT_EQ(fenetre->ListeAbsences->topLevelItemCount(), 2);
    EXPECT_EQ(fenetre->ListeAbsences->topLevelItem(0)->text(5), QStringLiteral("O"));
    EXPECT_EQ(fenetre->lblAbsences->text(), QStringLiteral("2 absences - 1 heures effacées sur le serveur"));
    // Three lines of text have two breaks between them; the newline that ends the file does not
    // add a third.
    EXPECT_EQ(fenetre->MemoFichier->toPlainText().count(QLatin1Char('\n')), 2);
    fenetre->CheckAbsences();
    EXPECT_EQ(fenetre->ListeAbsences->topLevelItem(0)->text(0), QStringLiteral("1"));
    {
        ScriptedMessageResponder reponses{MessageAnswer::Ok};
        // The check has been done this time, so the refusal now comes from the missing
        // identifiers.
        fenetre->RecreateAbsences();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("Veuillez indiquer les ID des justificatifs"));
    }
    Photo(*m_main, "recuperations-donnees-lmv.png");

    // A bad identifier stops the reading with a message; the list stays empty.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The letter stands where the pupil's number belongs.
    f.write("x;2024-10-03;2;1;3\n");
    f.close();
    {
        ScriptedMessageResponder reponses{MessageAnswer::Ok};
        fenetre->LoadAbsences();
        ASSERT_EQ(reponses.Shown().size(), 1);
        // Lines are numbered from 1 in the message.
        EXPECT_TRUE(reponses.Shown()[0].text.startsWith(QStringLiteral("Ligne 1 : ")));
    }
    EXPECT_EQ(fenetre->ListeAbsences->topLevelItemCount(), 0);
}

// Loads one known and one unknown pupil, checks them, then sends the window the shell's print
// event and inspects the report it builds.
TEST_F(OutilsTechnicien, PrintRequestPrintsTheGradeAnomaliesWithNames)
{
    Entree("mnuLumevalRecuperation")->trigger();
    auto *fenetre = dynamic_cast<TFrmLumevalRecuperation *>(m_main->DockedForm());
    ASSERT_NE(fenetre, nullptr);
    const int eleve = m_ecole.studentIds.at(0);
    const QString chemin = m_dossier.filePath(QStringLiteral("points.txt"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Grades are separated by "|", where the absences file uses ";". Both lines are expected as
    // anomalies, even the one of the pupil who exists.
    f.write(QStringLiteral("%1|4242|1|12||\n999999|4242|1|10||\n").arg(eleve).toUtf8());
    f.close();
    fenetre->ChoixFichier = [&] { return chemin; };
    fenetre->LoadGrades();
    fenetre->CheckGrades();
    ASSERT_EQ(fenetre->ListeAnomaliesPoints->topLevelItemCount(), 2);
    QStringList titres, variables;
    int pages = 0;
    // Takes the place of the real printing: the report is prepared in memory and only counted. If
    // Prepare() fails, pages stays at 0 and the expectation below catches it.
    fenetre->ImprimeAnomalies = [&](TRapportListe &rapport) {
        for (int i = 0; i < rapport.ColumnCount(); ++i)
            titres << rapport.ColumnTitle(i);
        variables = rapport.Variables();
        if (rapport.Report().Prepare())
            pages = int(rapport.Report().Pages().size());
    };
    QEvent impression(static_cast<QEvent::Type>(MSG_IMPRESSION));
    // sendEvent() delivers before it returns, so the event may live on the stack and the captured
    // lists are already filled on the next line.
    QCoreApplication::sendEvent(fenetre, &impression);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(titres.contains(QStringLiteral("Anomalies"))) << titres.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(variables.filter(QStringLiteral("EditionDu")).size(), 1) << variables.join(QLatin1Char(',')).toStdString();
    // The pupil known by the year is printed by his name.
    const QString nom = fenetre->ListeAnomaliesPoints->topLevelItem(0)->text(1);
    EXPECT_NE(nom, QString::number(eleve));
    EXPECT_FALSE(nom.isEmpty());
    // With no name to find, the column falls back to the number read from the file.
    EXPECT_EQ(fenetre->ListeAnomaliesPoints->topLevelItem(1)->text(1), QStringLiteral("999999"));
}

} // namespace
