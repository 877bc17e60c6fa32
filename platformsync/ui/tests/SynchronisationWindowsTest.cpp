// The platform windows from the Lumeval tab: the history of the last 90 days
// with its severities, sort and reload on 6054; the year change confirmation
// refusing an unticked box by mouse and by keys; the two closing commands on
// the fake platform; the program-wide log of the session.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "platform/TQuery.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_ChangeAnneeLMV.h"
#include "platformsync/ui/Frm_SynchronisationLog.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using synchrotest::Param;
using synchrotest::ValeurParam;

// A single bit, 2048, passed with ModuleDroit::Lumeval when Ouvre opens the session.
// ClosingNeedsTheLumevalRight passes 1 << 5 instead, so bit 11 is absent there.
const int kFenetresLumeval = 1 << 11;

// Writes the row straight into SYNCHRO_LOG rather than through TSynchroLog, so a test picks its
// own date, module and status. Computer, version and user are fixed values that the history test
// reads back in columns 4 to 6. DataModule1 must already be set up.
void FenetreLigne(int id, TDateTime date, int module, int statut, const QString &message)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO SYNCHRO_LOG (SYNCHRO_ID, DATE_SYNCHRO, TYPE_MODULE, TYPE_STATUT, MESSAGE, "
        "NOM_PC, VERSION_QUIO, NOM_USER) VALUES (:i, :d, :m, :s, :t, 'SECRETARIAT', '4.1.0.0', "
        "'Dupont')"));
    // Values are bound rather than pasted into the SQL, so a message with an apostrophe, such as
    // "L'erreur 404 s'est produite", needs no quoting.
    q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("d")).SetAsDateTime(date);
    q.ParamByName(QStringLiteral("m")).SetAsInteger(module);
    q.ParamByName(QStringLiteral("s")).SetAsInteger(statut);
    q.ParamByName(QStringLiteral("t")).SetAsString(message);
    q.ExecSQL();
}

// Dates count back from today, so rows stay on the same side of the 90 day limit whatever day the
// tests run. FenetreJour(3, 9) is nine o'clock three days ago, and heure must lie between 0 and 23
// for QTime to be valid.
TDateTime FenetreJour(int joursAvant, int heure)
{
    return TDateTime::FromDateTime(QDateTime(QDate::currentDate().addDays(-joursAvant), QTime(heure, 0, 0)));
}

// Texts come out in display order, from top to bottom, so comparing the list checks the sort as
// well as the content. An empty tree gives an empty list.
QStringList FenetreColonne(QTreeWidget *liste, int colonne)
{
    QStringList out;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        out << liste->topLevelItem(i)->text(colonne);
    return out;
}

// Gives each test its own database, school, fake platform and saved globals, while the
// certificates are made once for the suite. The main window is not opened here: a test first
// prepares its rows or platform answers, then calls Ouvre.
class FenetresSynchro : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        // Runs after the last test of the suite, when no fake platform built on these certificates
        // remains.
        delete s_pki;
        s_pki = nullptr;
    }
    FenetresSynchro()
    {
        // Copied before anything below can alter GlobalParams. The destructor puts the copy back,
        // so a test that clears WEB_URL does not affect the next one.
        m_sauves = GlobalParams;
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        m_env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({20, 0, 2024});
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        // Both synchronisation dates start from the same known moment. Refused closings must leave
        // SYNCH_ABS on it, and a successful closing must move both dates.
        Param(QStringLiteral("SYNCH_ABS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_PHOT"), QStringLiteral("2024-09-01 08:00:00"));
        // QSettings outlives this object, so the destructor removes the whole Deploiement group
        // again.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        // The address is known only once the fake platform exists, and it has to be stored before
        // LoadParameters reads the parameters.
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        InstallPlatformSync();
    }
    // The order matters: the window goes first, while the platform, the parameters and the
    // database it was opened on are still there. The database goes last. Explicit resets are used
    // because the settings and GlobalParams have to be restored between those steps, which plain
    // member destruction would not allow.
    ~FenetresSynchro() override
    {
        m_main.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = m_sauves;
        m_env.reset();
    }
    // The new window is built before the assignment releases the old one, so a test that opens a
    // second session resets m_main first.
    void Ouvre()
    {
        m_main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), kFenetresLumeval, ModuleDroit::Lumeval,
                                        QSize(1300, 700));
    }
    // Gives null when the bar holds no action of that object name. Tests use this to prove that a
    // command is not offered.
    QAction *Commande(const char *nom) const
    {
        return m_main->barModule->findChild<QAction *>(QString::fromLatin1(nom));
    }
    // Goes through the toolbar action as a user would, so the wiring of the command is tested too.
    // Callers must check for null, which means either a missing command or a docked form of
    // another type.
    TFrmSynchronisationLog *OuvreHistorique()
    {
        QAction *a = Commande("btnHistoriqueSynchro");
        if (!a)
            return nullptr;
        // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_EQ(a->text(), QStringLiteral("Historique des synchronisations"));
        a->trigger();
        return qobject_cast<TFrmSynchronisationLog *>(m_main->DockedForm());
    }

    static TestPki *s_pki;
    TQuioGlobalParams m_sauves;
    std::unique_ptr<TestDataModule> m_env;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
};

TestPki *FenetresSynchro::s_pki = nullptr;

// Row 1, 100 days old, must be left out. The other five must come newest first, in the order 5, 6,
// 4, 3, 2.
TEST_F(FenetresSynchro, HistoryListsTheLast90DaysWithTheirSeverities)
{
    FenetreLigne(1, FenetreJour(100, 9), 4, 0, QStringLiteral("trop ancien"));
    FenetreLigne(2, FenetreJour(3, 9), 13, 2,
                 QStringLiteral("L'erreur 404 s'est produite sur la plateforme"));
    FenetreLigne(3, FenetreJour(2, 9), 4, 4, QStringLiteral("Une synchronisation est déjà en cours"));
    FenetreLigne(4, FenetreJour(1, 9), 46, 0, QStringLiteral("12 aménagements; 3 nouveaux"));
    FenetreLigne(5, FenetreJour(0, 8), 13, 8, QStringLiteral("Version d'Lumeval inconnue"));
    // Inserted after row 5 but dated one hour earlier on the same day, so it must be listed below
    // it. This shows that the time counts in the order, not just the day or the insertion.
    FenetreLigne(6, FenetreJour(0, 7), 1, 9, QStringLiteral("Anomalies"));
    Ouvre();
    TFrmSynchronisationLog *f = OuvreHistorique();
    ASSERT_NE(f, nullptr);
    QTreeWidget *liste = f->lstLog;
    ASSERT_EQ(liste->columnCount(), 7);
    const int largeurs[] = {150, 170, 150, 300, 125, 125, 125};
    const QStringList titres = {QStringLiteral("Date et heure"),
                                QStringLiteral("Module"),
                                QStringLiteral("Evenement"),
                                QStringLiteral("Remarque"),
                                QStringLiteral("Nom de l'utilisateur"),
                                QStringLiteral("Version d'Quio"),
                                QStringLiteral("Nom de l'ordinateur")};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(liste->headerItem()->text(i), titres[i]);
        EXPECT_EQ(liste->columnWidth(i), largeurs[i]);
    }
    EXPECT_EQ(FenetreColonne(liste, 3),
              (QStringList{QStringLiteral("Version d'Lumeval inconnue"), QStringLiteral("Anomalies"),
                           QStringLiteral("12 aménagements; 3 nouveaux"),
                           QStringLiteral("Une synchronisation est déjà en cours"),
                           QStringLiteral("L'erreur 404 s'est produite sur la plateforme")}));
    // The statuses in display order are 8, 9, 0, 4 and 2, each with its own wording.
    EXPECT_EQ(FenetreColonne(liste, 2),
              (QStringList{QStringLiteral("Configuration plateforme"), QStringLiteral("Erreur Quio"),
                           QStringLiteral("Information"), QStringLiteral("Synchronisation en cours"),
                           QStringLiteral("Erreur HTTP")}));
    // The image number is kept as user data on column 0. Statuses 8, 9 and 2 give 14, status 0
    // gives 12 and status 4 gives 13.
    QList<int> images;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        images << liste->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(images, (QList<int>{14, 14, 12, 13, 14}));
    const QTreeWidgetItem *premier = liste->topLevelItem(0);
    EXPECT_EQ(premier->text(0),
              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 08:00:00"));
    EXPECT_EQ(premier->text(1), QStringLiteral("Plateforme web"));
    EXPECT_EQ(premier->text(4), QStringLiteral("Dupont"));
    EXPECT_EQ(premier->text(5), QStringLiteral("4.1.0.0"));
    EXPECT_EQ(premier->text(6), QStringLiteral("SECRETARIAT"));
    // The starting state is date, descending, which agrees with the newest-first rows above. The
    // first click on the date column therefore reverses it.
    EXPECT_EQ(f->ColonneTri(), 0);
    EXPECT_TRUE(f->TriDescendant());

    // Saving does not create missing folders, so the directory has to exist before the capture is
    // written.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(m_main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/historique-synchronisations.png")));
}

TEST_F(FenetresSynchro, HistorySortsByTheDisplayedTexts)
{
    // Day-first texts: the 3rd and 15th of last month sort before the end
    // of the month before, which is older.
    const QDate debutMois = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    // With today in June, debutMois is 1 May and the rows fall on 28 April, 3 May and 15 May. The
    // oldest row is at most 64 days back, so the 90 day limit never removes it.
    FenetreLigne(1, TDateTime::FromDate(debutMois.addDays(-3)), 3, 0, QStringLiteral("fin du mois d'avant"));
    FenetreLigne(2, TDateTime::FromDate(debutMois.addDays(2)), 4, 0, QStringLiteral("le 3"));
    FenetreLigne(3, TDateTime::FromDate(debutMois.addDays(14)), 5, 0, QStringLiteral("le 15"));
    Ouvre();
    TFrmSynchronisationLog *f = OuvreHistorique();
    ASSERT_NE(f, nullptr);
    const QStringList chronologique = {QStringLiteral("le 15"), QStringLiteral("le 3"),
                                       QStringLiteral("fin du mois d'avant")};
    EXPECT_EQ(FenetreColonne(f->lstLog, 3), chronologique);
    // As texts, "03/05" comes before "15/05" and "28/04", although April is older. A sort on real
    // dates would put the end of the earlier month first and fail here.
    const QStringList croissant = {QStringLiteral("le 3"), QStringLiteral("le 15"),
                                   QStringLiteral("fin du mois d'avant")};
    const QStringList decroissant(croissant.rbegin(), croissant.rend());

    QHeaderView *entete = f->lstLog->header();
    // The header's viewport is what receives mouse events. The point lies ten pixels inside the
    // left edge of the section and at half its height.
    const auto clic = [&](int colonne) {
        QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                          QPoint(entete->sectionViewportPosition(colonne) + 10, entete->height() / 2));
    };
    clic(0);
    EXPECT_EQ(FenetreColonne(f->lstLog, 3), croissant);
    EXPECT_FALSE(f->TriDescendant());
    clic(0);
    EXPECT_EQ(FenetreColonne(f->lstLog, 3), decroissant);
    // Changing column here leaves the sort descending, so the module names come out in reverse
    // alphabetical order.
    clic(1);
    EXPECT_EQ(FenetreColonne(f->lstLog, 1),
              (QStringList{QStringLiteral("Professeurs"), QStringLiteral("Elèves"),
                           QStringLiteral("Attributions")}));
    EXPECT_TRUE(f->TriDescendant());
    // The last columns change the sort state only.
    const QStringList avant = FenetreColonne(f->lstLog, 3);
    // The slot is called directly, without a mouse click. Column 6 becomes the sort column and the
    // direction stays descending, yet the rows do not move; calling it again on the same column
    // flips the direction.
    f->lstLogColumnClick(6);
    EXPECT_EQ(FenetreColonne(f->lstLog, 3), avant);
    EXPECT_EQ(f->ColonneTri(), 6);
    EXPECT_TRUE(f->TriDescendant());
    f->lstLogColumnClick(6);
    EXPECT_FALSE(f->TriDescendant());
}

TEST_F(FenetresSynchro, HistoryReadsTheLogAgainOn6054)
{
    Ouvre();
    TFrmSynchronisationLog *f = OuvreHistorique();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lstLog->topLevelItemCount(), 0);
    // The row is added behind the window's back, through a separate log object. The count must
    // stay at zero until the message is sent, which proves that the message causes the reload.
    TSynchroLog(DebutSynchroLogRecent())
        .Ajoute(16, 0, QStringLiteral("Autre"), QStringLiteral("4.1"), QStringLiteral("POSTE-2"),
                QStringLiteral("120 photos synchronisées"));
    EXPECT_EQ(f->lstLog->topLevelItemCount(), 0);
    // No event loop is run between sending and counting, so the list must be refilled by the time
    // SendToAllWindows returns.
    TWindowMessage message(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(message);
    ASSERT_EQ(f->lstLog->topLevelItemCount(), 1);
    EXPECT_EQ(f->lstLog->topLevelItem(0)->text(3), QStringLiteral("120 photos synchronisées"));
    EXPECT_EQ(f->lstLog->topLevelItem(0)->text(1), QStringLiteral("Photos"));
}

TEST_F(FenetresSynchro, SessionLogIsMadeWhenThePlatformIsSet)
{
    Ouvre();
    ASSERT_NE(GlobalVar.SynchroLog, nullptr);
    // Addresses are compared: the session log must work on the data module's own database, not on
    // another connection.
    EXPECT_EQ(&GlobalVar.SynchroLog->Db(), DataModule1->DBItm);
    // Closing the window must also clear the global pointer, otherwise later code would find a log
    // whose session has ended.
    m_main.reset();
    EXPECT_EQ(GlobalVar.SynchroLog, nullptr);

    // Only the value in memory is emptied; the stored parameter stays. LoadParameters is not
    // called again here, so the second session opens without a platform address.
    GlobalParams.WEB_URL.clear();
    Ouvre();
    EXPECT_EQ(GlobalVar.SynchroLog, nullptr);
    // Nor are the closing commands offered.
    EXPECT_EQ(Commande("btnClotureLmv"), nullptr);
    // The history stays available without a platform address, since it reads the local log.
    EXPECT_NE(Commande("btnHistoriqueSynchro"), nullptr);
}

TEST_F(FenetresSynchro, AWindowsEngineLetsTheWindowLiveWhileARequestWaits)
{
    Ouvre();
    m_plateforme->Repond(QStringLiteral("getanneescolaire"), {200, fakeplatform::Statut(200, "2024"), 600});
    auto moteur = CreeMoteurFenetre(m_main.get());
    moteur->InitParam(m_main->Ecole(), 1);
    EXPECT_EQ(moteur->AnneeAffichee(), 2024);
    bool pendant = false;
    // The timer is due long before the delayed answer. It can fire only if events are processed
    // inside the request, so pendant would still be false after a call that blocked the window.
    QTimer::singleShot(150, m_main.get(), [&] { pendant = true; });
    EXPECT_EQ(moteur->GetAnneeScolairePlateforme(), 2024);
    EXPECT_TRUE(pendant);
    // Its refusals go to an error box.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // The responder is created just above, so the single box counted below belongs to this refusal
    // and not to the request before it.
    EXPECT_FALSE(moteur->JugeReponse(13, 701));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Le téléchargement du fichier a échoué"));
}

TEST_F(FenetresSynchro, ClosingNeedsTheLumevalRight)
{
    // With 2023 the closing would otherwise reach the confirmation, as in
    // ClosingCommandConfirmsThenClosesThePlatformYear. The refusal can therefore come only from
    // the rights.
    m_plateforme->Annee(2023);
    m_main = OuvreSessionPrincipale(QStringLiteral("ACCUEIL"), 1 << 5, ModuleDroit::Etablissement);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // Called directly instead of through the toolbar, so the check has to be in the function
    // itself. The empty journal below shows that it comes before any request.
    ClotureAnneeLumeval(*m_main);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    EXPECT_TRUE(m_plateforme->Journal().empty());
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));
}

struct ControlesChangement
{
    QCheckBox *cbValider;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;
    QLabel *Label2;
};

// Looks the controls up by object name, so renaming one in the dialog leaves a null pointer here.
ControlesChangement FenetreControles(QDialog &d)
{
    return {d.findChild<QCheckBox *>(QStringLiteral("cbValider")),
            d.findChild<QPushButton *>(QStringLiteral("btnValider")),
            d.findChild<QPushButton *>(QStringLiteral("btnAnnuler")),
            d.findChild<QLabel *>(QStringLiteral("Label2"))};
}

// Needs no database or main window, hence a plain TEST. The handler plays the user while ShowModal
// runs, and its return value becomes the result of the dialog.
TEST(ChangementAnneeLumeval, UntickedBoxIsRefusedByMouseAndByKeys)
{
    // One answer for each refused attempt: the mouse, Enter and Space.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    TFrmChangeAnneeLMV dialogue;
    ScopedModalHandler utilisateur([&](QDialog &d) {
        const ControlesChangement c = FenetreControles(d);
        // Stops before a null pointer is used. ASSERT cannot serve in a lambda that returns a
        // value, so the failure is recorded by hand.
        if (!c.cbValider || !c.btnValider || !c.btnAnnuler || !c.Label2) {
            ADD_FAILURE() << "a control is missing";
            return d.result();
        }
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Changement d'année scolaire sur Lumeval"));
        EXPECT_EQ(c.cbValider->text(), QStringLiteral("Je confirme le changement d'année sur Lumeval"));
        EXPECT_TRUE(c.Label2->text().startsWith(
            QStringLiteral("Le changement d'année scolaire sur Lumeval va démarrer")));
        QTest::mouseClick(c.btnValider, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        // Enter is sent to the dialog and reaches the button as its default, whereas Space below
        // goes to the focused button itself. Both routes must meet the same refusal as the mouse.
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        c.btnValider->setFocus();
        QTest::keyClick(c.btnValider, Qt::Key_Space);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(boites.Shown().size(), 3);
        for (const MessageRequest &b : boites.Shown()) {
            EXPECT_EQ(b.kind, MessageKind::Warning);
            EXPECT_EQ(b.text, QStringLiteral("Veuillez confirmer votre demande."));
        }
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        EXPECT_TRUE(d.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/changement-annee-lumeval.png")));
        // Ticked, Enter confirms.
        QTest::mouseClick(c.cbValider, Qt::LeftButton, {}, QPoint(6, c.cbValider->height() / 2));
        // Confirms that the click really hit the box; otherwise the Enter below would be refused
        // like the three attempts before it.
        EXPECT_TRUE(c.cbValider->isChecked());
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    EXPECT_EQ(ShowModal(dialogue), QDialog::Accepted);
}

TEST(ChangementAnneeLumeval, AnnulerAndEscapeAnswerCancelEvenTicked)
{
    for (const bool parEchap : {false, true}) {
        TFrmChangeAnneeLMV dialogue;
        ScopedModalHandler utilisateur([&](QDialog &d) {
            const ControlesChangement c = FenetreControles(d);
            // Ticked on purpose, so that the rejection comes from cancelling and not from the
            // missing confirmation.
            c.cbValider->setChecked(true);
            if (parEchap)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(c.btnAnnuler, Qt::LeftButton);
            return d.result();
        });
        // The streamed value tells which turn failed: 0 for the button, 1 for Escape.
        EXPECT_EQ(ShowModal(dialogue), QDialog::Rejected) << parEchap;
    }
}

TEST_F(FenetresSynchro, ClosingCommandConfirmsThenClosesThePlatformYear)
{
    // The platform is one year behind the application's 2024, which is the case where closing is
    // allowed.
    m_plateforme->Annee(2023);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    int confirmations = 0;
    ScopedModalHandler utilisateur([&](QDialog &d) {
        ++confirmations;
        const ControlesChangement c = FenetreControles(d);
        c.cbValider->setChecked(true);
        QTest::mouseClick(c.btnValider, Qt::LeftButton);
        return d.result();
    });
    Ouvre();
    QAction *a = Commande("btnClotureLmv");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Clôture de l'année sur Lumeval"));
    a->trigger();
    EXPECT_EQ(confirmations, 1);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("Changement d'année scolaire réussie. Veuillez faire une synchonisation "
                             "générale de vos informations."));
    // The space after 2024 makes sure the year is a complete argument and not the start of a
    // longer one.
    EXPECT_TRUE(
        m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("cloturescolaire2 2024 ")));
    // The absence date moves back from 1 September to 15 August 2024, while the photo date goes
    // ten years further back, to 2014.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-08-15 00:00:00"));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2014-08-15 00:00:00"));
}

TEST_F(FenetresSynchro, ClosingCommandRefusalsBeforeTheConfirmation)
{
    // The unreachable case must stay last: it replaces WEB_URL and nothing restores the address
    // between turns. Its year is 2023, so the "same year" refusal cannot hide the connection
    // message.
    const struct
    {
        const char *cas;
        int annee;
        bool injoignable;
        QString message;
    } cas[] = {
        {"même année", 2024, false, QStringLiteral("Vous êtes déjà dans l'année en cours sur Lumeval")},
        {"injoignable", 2023, true,
         QStringLiteral("Aucune connexion internet. Veuillez vérifier votre connexion.")},
    };
    Ouvre();
    for (const auto &c : cas) {
        m_plateforme->Annee(c.annee);
        if (c.injoignable) {
            Param(QStringLiteral("WEB_URL"), QStringLiteral("127.0.0.1:%1").arg(localservers::ClosedPort()));
            DataModule1->LoadParameters();
        }
        // A new responder on each turn starts counting at zero, so exactly one box is expected per
        // case.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        ScopedModalHandler utilisateur([&](QDialog &d) {
            ADD_FAILURE() << "no confirmation expected: " << c.cas;
            return d.result();
        });
        ClotureAnneeLumeval(*m_main);
        ASSERT_EQ(boites.Shown().size(), 1) << c.cas;
        EXPECT_EQ(boites.Shown()[0].text, c.message) << c.cas;
    }
    EXPECT_FALSE(
        m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("cloturescolaire2")));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));
}

TEST_F(FenetresSynchro, RelaunchedClosingTriesAgainUntilAccepted)
{
    // The refused try answers long after the next one is due: a second try
    // must still wait for it, so the platform hears exactly two.
    SetDelaiRelanceCloture(20);
    // Restores the delay from a destructor, so it also happens when an ASSERT leaves the test
    // early. The delay is shared by the whole program and would otherwise stay at 20 ms for later
    // tests.
    struct Retablit
    {
        ~Retablit() { SetDelaiRelanceCloture(30000); }
    } retablit;
    m_plateforme->Annee(2023);
    fakeplatform::Reponse refus{200, fakeplatform::Statut(608)};
    // At 20 ms between tries, about twenty would fall due during this wait if they did not hold
    // back for the pending answer.
    refus.DelaiMs = 400;
    // Answers are given in order: the first try gets the delayed 608, the second is accepted.
    m_plateforme->RepondSuite(QStringLiteral("cloturescolaire2"), {refus, {200, fakeplatform::Statut(200)}});
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    ScopedModalHandler utilisateur([&](QDialog &d) {
        FenetreControles(d).cbValider->setChecked(true);
        FenetreControles(d).btnValider->click();
        return d.result();
    });
    Ouvre();
    QAction *a = Commande("btnClotureLmv2");
    ASSERT_NE(a, nullptr);
    // Counted before the command runs, so the comparison at the end shows whether a retry timer
    // was left on the window.
    const auto minuteriesAvant = m_main->findChildren<QTimer *>().size();
    a->trigger();
    // The bound only keeps a broken run from hanging; the wait ends with the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boites.Shown().isEmpty(); }, 120000));
    // Nothing is left armed: no further try, no second box.
    QTest::qWait(100);
    // Checked after a further 100 ms, five times the retry delay, so a timer still running would
    // have had time to act.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("cloturescolaire2")).size(), 2);
    EXPECT_EQ(m_plateforme->OuverturesPendantDelai(), 0);
    EXPECT_EQ(m_main->findChildren<QTimer *>().size(), minuteriesAvant);
    // The refused try is in the log, not in a box.
    const auto lignes = TSynchroLog(TDateTime::FromDays(1)).GetLignes();
    // Searches all the lines, because the log may hold others besides the refusal. Code 608 is
    // logged under this maintenance message.
    EXPECT_TRUE(std::any_of(lignes.begin(), lignes.end(), [](const TLigneSynchroLog &l) {
        return l.Message == QStringLiteral("La plateforme est en maintenance");
    }));
}

} // namespace
