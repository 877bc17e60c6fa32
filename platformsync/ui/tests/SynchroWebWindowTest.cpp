// The older six-step upload dialog: F10 shows the step boxes and hides the
// ticks, a run on the fake platform ticks its steps (only the ticked ones
// once the boxes show), and the maintenance menu's entry checks the
// platform's address before it opens the dialog.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchroWebAncienne.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_SynchroWeb.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using fakeplatform::Statut;
using synchrotest::Param;

// Each test runs against its own database, fake platform and main window, built in the constructor
// and taken down in the destructor. Only the certificates in s_pki are shared, made once for the
// suite and deleted after its last test.
class SynchroWebFenetre : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    SynchroWebFenetre()
    {
        // GlobalParams is a global that LoadParameters and the tests themselves write to, so a
        // copy is kept here and put back by the destructor.
        m_sauves = GlobalParams;
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        RegisterEvaluationSchema();
        m_env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 4, .year = 2024});
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        // QSettings lies outside the test database, so these values would outlive the test if the
        // destructor did not remove the whole Deploiement group.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("7"));
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
        // The address exists only once the fake platform does, and LoadParameters must come after
        // it for GlobalParams.WEB_URL to carry it.
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        InstallSynchroWebAncienne();
        m_main =
            OuvreSessionPrincipale(QStringLiteral("TECH"), 0x7FFE, ModuleDroit::Lumeval, QSize(1100, 700));
    }
    ~SynchroWebFenetre() override
    {
        // Explicit resets fix the order: the window goes while the platform, the parameters and
        // the database still exist, and the database goes last. Left to the members' own
        // destructors, GlobalParams would be put back before the window closed.
        m_main.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = m_sauves;
        m_env.reset();
    }
    QAction *Entree() const
    {
        // Gives null when the menu holds no entry of that object name, which the caller has to
        // check.
        for (QAction *a : m_main->mnuDebug->actions())
            if (a->objectName() == QLatin1String("mnuSynchroWeb"))
                return a;
        return nullptr;
    }
    // sendEvent delivers at once, so the key has been handled when this returns and the test can
    // look at the widgets without running an event loop.
    static void F10(QWidget *cible)
    {
        QKeyEvent presse(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QKeyEvent relache(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(cible, &presse);
        QApplication::sendEvent(cible, &relache);
    }
    static QList<bool> Visibles(const std::array<QLabel *, 6> &w)
    {
        QList<bool> out;
        // isHidden reads the widget's own show or hide state; isVisible would also depend on its
        // parents being on screen.
        for (QLabel *l : w)
            out << !l->isHidden();
        return out;
    }
    static QList<bool> Visibles(const std::array<QCheckBox *, 6> &w)
    {
        QList<bool> out;
        for (QCheckBox *c : w)
            out << !c->isHidden();
        return out;
    }
    QStringList TablesRecues() const
    {
        QStringList out;
        for (const auto &r : m_plateforme->Televersements()) {
            // The 12 below is the length of the opening tag. For "<table_name>matieres<" d is 0,
            // the next '<' is at 20, and 20 - 0 - 12 = 8 characters give "matieres".
            const qsizetype d = r.Corps.indexOf("<table_name>");
            // Compressed files: the name of the file sent instead.
            out << (d < 0 ? QStringLiteral("gz")
                          : QString::fromLatin1(r.Corps.mid(d + 12, r.Corps.indexOf('<', d + 12) - d - 12)));
        }
        return out;
    }

    static TestPki *s_pki;
    TQuioGlobalParams m_sauves;
    std::unique_ptr<TestDataModule> m_env;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
};

TestPki *SynchroWebFenetre::s_pki = nullptr;

const QList<bool> kSwfAucun(6, false);
const QList<bool> kSwfTous(6, true);

TEST_F(SynchroWebFenetre, F10ShowsTheStepBoxesAndHidesTheTicks)
{
    TFrmSynchroWeb fenetre(m_main.get());
    fenetre.Init(m_main->Ecole());
    fenetre.show();
    EXPECT_EQ(fenetre.windowTitle(), QStringLiteral("Synchronisation Plateforme Web"));
    EXPECT_EQ(fenetre.Button1->text(), QStringLiteral("Démarrer la synchronisation"));
    EXPECT_EQ(Visibles(fenetre.Cases), kSwfAucun);
    EXPECT_EQ(Visibles(fenetre.Coches), kSwfAucun);
    EXPECT_TRUE(fenetre.pbGlobal->isHidden());
    EXPECT_TRUE(fenetre.pbProcess->isHidden());
    EXPECT_TRUE(fenetre.Memo1->isHidden());
    EXPECT_EQ(fenetre.Cases[5]->text(), QStringLiteral("cb6"));

    // One tick is shown by hand, so that finding them all hidden after F10 proves the key hid it
    // and not that it was never shown.
    fenetre.Coches[2]->show();
    // Pressed while the button has the focus: the dialog sees it first.
    F10(fenetre.Button1);
    EXPECT_EQ(Visibles(fenetre.Cases), kSwfTous);
    EXPECT_EQ(Visibles(fenetre.Coches), kSwfAucun);
    F10(fenetre.Button1);
    EXPECT_EQ(Visibles(fenetre.Cases), kSwfAucun);
}

TEST_F(SynchroWebFenetre, TheStartButtonRunsTheStepsAndTicksThem)
{
    TFrmSynchroWeb fenetre(m_main.get());
    fenetre.Init(m_main->Ecole());
    fenetre.show();
    {
        ScriptedMessageResponder reponses;
        fenetre.Button1->click();
        EXPECT_TRUE(reponses.Shown().isEmpty()) << reponses.Shown().value(0).text.toStdString();
    }
    EXPECT_EQ(Visibles(fenetre.Coches), kSwfTous);
    EXPECT_TRUE(fenetre.pbProcess->isHidden());
    EXPECT_EQ(fenetre.pbGlobal->value(), 96);
    EXPECT_EQ(fenetre.lblEtape->text(), QStringLiteral("Etape 6/6"));
    EXPECT_EQ(fenetre.lblGlobalProgress->text(), QStringLiteral("Opération terminée"));
    EXPECT_TRUE(fenetre.Memo1->toPlainText().contains(QStringLiteral("Prof Num : 1")));
    EXPECT_EQ(fenetre.Logique()->CompteurAttributions, 2);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(
        fenetre.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/synchronisation-plateforme-web.png")));

    // Once the boxes show, only the ticked step goes.
    m_plateforme->EffaceJournal();
    F10(&fenetre);
    fenetre.Cases[EtapeWebMatieres]->setChecked(true);
    {
        ScriptedMessageResponder reponses;
        fenetre.Button1->click();
        EXPECT_TRUE(reponses.Shown().isEmpty()) << reponses.Shown().value(0).text.toStdString();
    }
    EXPECT_EQ(TablesRecues(), QStringList({QStringLiteral("matieres")}));
    // F10 had hidden the ticks of the first run, so the single one back at index 1 belongs to this
    // run. In the next check the box of that same step has given way to its tick.
    EXPECT_EQ(Visibles(fenetre.Coches), QList<bool>({false, true, false, false, false, false}));
    EXPECT_EQ(Visibles(fenetre.Cases), QList<bool>({true, false, true, true, true, true}));
}

TEST_F(SynchroWebFenetre, TheMaintenanceEntryChecksTheAddressThenOpensTheDialogModal)
{
    QAction *entree = Entree();
    ASSERT_NE(entree, nullptr);
    EXPECT_EQ(entree->text(), QStringLiteral("Synchronisation Plateforme Web"));

    int ouvertes = 0;
    // The handler is called with each modal dialog and its return value closes it. It uses EXPECT
    // and a test of f, because the ASSERT macros return void and cannot stand in a lambda that
    // returns int.
    ScopedModalHandler modal([&](QDialog &d) {
        ++ouvertes;
        auto *f = dynamic_cast<TFrmSynchroWeb *>(&d);
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_TRUE(f->isModal());
            EXPECT_EQ(f->Logique()->CompteurAttributions, 1);
            EXPECT_TRUE(f->Logique()->AdresseEnvoi().startsWith(QStringLiteral("https://")));
        }
        return int(QDialog::Rejected);
    });
    const QString adresse = GlobalParams.WEB_URL;
    // Two spaces rather than an empty text: an address of blanks alone must also count as not
    // configured, with one message and no dialog.
    GlobalParams.WEB_URL = QStringLiteral("  ");
    {
        ScriptedMessageResponder reponses{MessageAnswer::Ok};
        entree->trigger();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].text,
                  QStringLiteral("La plateforme Web n'est pas configurée pour votre établissement."));
    }
    EXPECT_EQ(ouvertes, 0);
    GlobalParams.WEB_URL = adresse;
    entree->trigger();
    // The count goes from 0 to 1, so the refused attempt opened nothing and the accepted one
    // opened a single dialog.
    EXPECT_EQ(ouvertes, 1);
}

} // namespace
