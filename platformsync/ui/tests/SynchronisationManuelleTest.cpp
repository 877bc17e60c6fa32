// The manual synchronisation window on the fake platform, logged in on the
// Lumeval tab: the full run with its steps and percentage, a stopping
// failure and one that does not stop, the financial and absences modes, the
// recheck box, a points file with anomalies and a malformed one, the fold
// button, the title and 6054 after every run; the main window's three
// commands and the close after the attributions changed.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "internships/InternshipsSchema.h"
#include "meals/MealsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_SynchronisationManuelle.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using fakeplatform::Statut;
using synchrotest::Param;

// A mask with only bit 11 set (2048), handed to the session as the user's rights.
const int kDroitsLumeval = 1 << 11;

// Counts the 6054 messages every window receives.
class CompteurMessages : public QObject
{
public:
    // Counting covers the object's own lifetime, so it has to be created before the run whose
    // messages are checked.
    CompteurMessages() { RegisterMessageReceiver(this); }
    ~CompteurMessages() override { UnregisterMessageReceiver(this); }
    int n = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(MSG_BULLETINS_MODIFIES))
            ++n;
    }
};

// Every test has its own database, fake platform and session on 2024, while s_pki serves the whole
// suite. Windows come from Fenetre, and the order of the requests is read back from the platform's
// journal with IndexDebut, which RefuseDebut then uses to place a refusal.
class SynchroManuelle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    SynchroManuelle()
    {
        // Saved because LoadParameters and several tests overwrite this global; the destructor
        // puts it back.
        m_sauves = GlobalParams;
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterFeesSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        m_env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({20, 0, 2024});
        // The parameters written from here on reach GlobalParams through the single LoadParameters
        // call below, so a new one belongs above that call.
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        Param(QStringLiteral("SYNCH_ABS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_PHOT"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("MODULE_UPD"), QStringLiteral("0"));
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        m_plateforme->Annee(2024);
        m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        // Installed before the session opens: the tests then look for the three commands in the
        // main window's bar and call the attributions hook.
        InstallPlatformSync();
        m_main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), kDroitsLumeval, ModuleDroit::Lumeval,
                                        QSize(1300, 700));
    }
    ~SynchroManuelle() override
    {
        // The window goes first, while what it works on still exists, and the database last, after
        // the global parameters are restored.
        m_main.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = m_sauves;
        m_env.reset();
    }

    // A window on the session's year whose engines talk to the fake
    // platform and keep their refusals.
    std::unique_ptr<TFrmSynchronisationManuelle> Fenetre(bool financier = false, bool absences = false,
                                                         bool recontrole = false)
    {
        // The caller owns the window and must let it go before the fixture ends, because the
        // engine's refusal handler writes into m_refus. A local variable in the test does this,
        // since it dies before the fixture.
        auto f = std::make_unique<TFrmSynchronisationManuelle>(m_main.get());
        // Set before InitSynchro and before any click, so each engine the window makes is one
        // whose refusals are collected here. m_refus is not emptied between windows; it only
        // serves to explain a failed check.
        f->FabriqueMoteur = [this](QWidget *) {
            auto m = std::make_unique<TFrmSynchronisationAutomatique>();
            m->OnRefus = [this](const QString &message) { m_refus << message; };
            return m;
        };
        // InitSynchro takes the recheck flag first, whereas Fenetre takes it last. All three are
        // bool, so a swapped pair would compile without a word.
        f->InitSynchro(m_main->Ecole(), recontrole, financier, absences);
        f->show();
        return f;
    }
    // Where the step of `option` opens, on a run that went through.
    int IndexDebut(const QString &option) const
    {
        // Counts only the startsynchro requests, from zero. With "startsynchro eleves", some other
        // action, then "startsynchro photos", the index of photos is 1, which is the position
        // RefuseDebut needs. An option that was never opened gives -1.
        int n = 0;
        for (const QString &a : m_plateforme->Actions())
            if (a.startsWith(QStringLiteral("startsynchro "))) {
                // The option is the second word of the action, compared whole, so a longer name
                // that merely begins the same does not match.
                if (a.section(QLatin1Char(' '), 1, 1) == option)
                    return n;
                ++n;
            }
        return -1;
    }
    void RefuseDebut(int index)
    {
        // Puts `index` accepted answers before the refused one: with 3, the first three starts
        // pass, the fourth gets status 100 and the one after passes again. The index must not be
        // negative, as the cast to size_t would turn -1 into a huge length.
        std::vector<fakeplatform::Reponse> suite(size_t(index), {200, Statut(200)});
        // The first number stays 200 and only the status in the body changes, so the refusal comes
        // from the platform's answer and not from a failed transfer.
        suite.push_back({200, Statut(100)});
        suite.push_back({200, Statut(200)});
        m_plateforme->RepondSuite(QStringLiteral("startsynchro"), suite);
    }

    static TestPki *s_pki;
    TQuioGlobalParams m_sauves;
    std::unique_ptr<TestDataModule> m_env;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
    QStringList m_refus;
};

TestPki *SynchroManuelle::s_pki = nullptr;

// The order matters as much as the wording: the lists are compared joined into one text, and the
// test of a stopping failure takes the first four entries as the steps up to the teachers.
const QStringList kEtapesSansOption = {QStringLiteral("Traitement des élèves"),
                                       QStringLiteral("Traitement des photos"),
                                       QStringLiteral("Traitement des aménagements raisonnables"),
                                       QStringLiteral("Traitement des professeurs"),
                                       QStringLiteral("Traitement des matières"),
                                       QStringLiteral("Traitement des attributions"),
                                       QStringLiteral("Traitement des modèles de bulletins"),
                                       QStringLiteral("Traitement des bulletins classes"),
                                       QStringLiteral("Traitement des points"),
                                       QStringLiteral("Traitement des absences"),
                                       QStringLiteral("Traitement des commentaires"),
                                       QStringLiteral("Traitement des paramètres"),
                                       QStringLiteral("Traitement des périodes")};

TEST_F(SynchroManuelle, FullRunWithoutOptionsReachesItsEndAt100)
{
    CompteurMessages messages;
    auto f = Fenetre();
    EXPECT_EQ(f->btnSynchro->text(), QStringLiteral("Démarrer une synchronisation manuelle"));
    EXPECT_FALSE(f->cbSynchro1Septembre->isVisible());
    f->btnSynchro->click();

    // Joined lists make a mismatch show as two readable lines, and the refusals collected from the
    // engine are printed with them.
    EXPECT_EQ(f->EtapesAffichees().join(u'|'), kEtapesSansOption.join(u'|'))
        << m_refus.join(u'\n').toStdString();
    EXPECT_TRUE(f->SynchroTerminee);
    EXPECT_EQ(f->lblOperationEnCours->text(), QStringLiteral("Opération de synchronisation terminée"));
    EXPECT_EQ(f->lblProgression->text(), QStringLiteral("100 %"));
    // One more than the 13 labels in kEtapesSansOption: the count of steps is not the count of
    // captions shown.
    EXPECT_EQ(f->Progression.NombreEtapes, 14);
    EXPECT_EQ(f->prgbarEleve->value(), f->prgbarEleve->maximum());
    EXPECT_TRUE(f->btnSynchro->isEnabled());
    EXPECT_TRUE(f->btnInfo->isEnabled());
    EXPECT_EQ(messages.n, 1);
    // The parameters step went before the periods, both after the comments.
    EXPECT_LT(IndexDebut(QStringLiteral("quio_param")), IndexDebut(QStringLiteral("periode_cours")));
}

// A first complete run shows at which start request the teachers and the photos come. Each case
// then replays the run in a new window with a refusal at that very place, so the test does not
// depend on fixed positions.
TEST_F(SynchroManuelle, AStoppingFailureEndsTheRunAndAPhotoFailureDoesNot)
{
    auto f = Fenetre();
    f->btnSynchro->click();
    ASSERT_TRUE(f->SynchroTerminee);
    const int professeurs = IndexDebut(QStringLiteral("professeurs"));
    const int photos = IndexDebut(QStringLiteral("photos"));
    // Without the teachers' start there is no place for the refusal, and -1 must not reach
    // RefuseDebut.
    ASSERT_GE(professeurs, 0);

    struct Cas
    {
        const char *cas;
        int refuse;
        QStringList vues;
        bool termine;
    };
    // mid(0, 4) keeps pupils, photos, adjustments and teachers: the failing step's own label is
    // shown before the run stops.
    std::vector<Cas> cas = {{"professeurs", professeurs, kEtapesSansOption.mid(0, 4), false}};
    // A run that opened no step for the photos leaves -1 here, and the case is then left out.
    if (photos >= 0)
        cas.push_back({"photos", photos, kEtapesSansOption, true});
    for (const Cas &c : cas) {
        CompteurMessages messages;
        RefuseDebut(c.refuse);
        // The journal must hold this run only, or the subjects' start of the earlier run would be
        // found by the check for -1 below.
        m_plateforme->EffaceJournal();
        auto g = Fenetre();
        g->btnSynchro->click();
        EXPECT_EQ(g->EtapesAffichees().join(u'|'), c.vues.join(u'|')) << c.cas;
        EXPECT_EQ(g->SynchroTerminee, c.termine) << c.cas;
        // The message goes out once whether the run was stopped or reached its end.
        EXPECT_EQ(messages.n, 1) << c.cas;
        // The controls have to come back after a failure too, otherwise the user could not start
        // again from the same window.
        EXPECT_TRUE(g->btnSynchro->isEnabled()) << c.cas;
        EXPECT_TRUE(g->cbSynchro1Septembre->isEnabled()) << c.cas;
        if (!c.termine) {
            // The label of the failed step and the progress stay where they were.
            EXPECT_EQ(g->lblOperationEnCours->text(), c.vues.last()) << c.cas;
            EXPECT_NE(g->lblProgression->text(), QStringLiteral("100 %")) << c.cas;
            EXPECT_EQ(IndexDebut(QStringLiteral("matieres")), -1) << c.cas;
        }
        // Puts the plain accepting answer back in place of the sequence, so the next case begins
        // without anything left over from this one.
        m_plateforme->Repond(QStringLiteral("startsynchro"), {200, Statut(200)});
    }
}

// Either mode cuts the run down to a single step. The caption and the steps are checked apart
// because, with both flags set, they follow different flags.
TEST_F(SynchroManuelle, FinancialAndAbsencesModes)
{
    struct Cas
    {
        const char *cas;
        bool financier, absences;
        QString bouton;
        QStringList vues;
    };
    const std::vector<Cas> cas = {
        {"financier",
         true,
         false,
         QStringLiteral("Démarrer une synchronisation financière"),
         {QStringLiteral("Traitement des paramètres")}},
        {"absences",
         false,
         true,
         QStringLiteral("Démarrer une synchronisation des absences"),
         {QStringLiteral("Traitement des absences")}},
        // Both: the absences caption, the financial run.
        {"les deux",
         true,
         true,
         QStringLiteral("Démarrer une synchronisation des absences"),
         {QStringLiteral("Traitement des paramètres")}},
    };
    for (const Cas &c : cas) {
        CompteurMessages messages;
        m_plateforme->EffaceJournal();
        auto f = Fenetre(c.financier, c.absences);
        EXPECT_EQ(f->btnSynchro->text(), c.bouton) << c.cas;
        // Neither mode offers the fold button, unlike the full run.
        EXPECT_FALSE(f->btnInfo->isVisible()) << c.cas;
        f->btnSynchro->click();
        EXPECT_EQ(f->EtapesAffichees().join(u'|'), c.vues.join(u'|'))
            << c.cas << m_refus.join(u'\n').toStdString();
        EXPECT_TRUE(f->SynchroTerminee) << c.cas;
        // The total follows the mode, 1 here against 14 for the full run, so the single step alone
        // brings the percentage to 100.
        EXPECT_EQ(f->Progression.NombreEtapes, 1) << c.cas;
        EXPECT_EQ(f->lblProgression->text(), QStringLiteral("100 %")) << c.cas;
        EXPECT_EQ(messages.n, 1) << c.cas;
    }
}

// The flag given at opening decides whether the box can be seen; when it is not allowed the box is
// also left unticked.
TEST_F(SynchroManuelle, TheRecheckBoxShowsOnlyWhenAllowed)
{
    const auto a = Fenetre(false, false, false);
    EXPECT_FALSE(a->cbSynchro1Septembre->isVisible());
    EXPECT_FALSE(a->cbSynchro1Septembre->isChecked());
    const auto b = Fenetre(false, false, true);
    EXPECT_TRUE(b->cbSynchro1Septembre->isVisible());
    EXPECT_EQ(b->cbSynchro1Septembre->text(), QStringLiteral("Recontrôle des attributions"));
    // Both windows are still alive at this point, so the current one is the last opened and not
    // just the only one.
    EXPECT_EQ(TFrmSynchronisationManuelle::Courante(), b.get());
}

// The grades' importer is replaced for the cases that give lines, which tests how the window shows
// a result without a real import. The last case has no lines and lets the engine's own importer
// meet a file that is not XML.
TEST_F(SynchroManuelle, APointsFileWithAnomaliesAndAMalformedOne)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("points.xml"));
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write("<ceci n'est pas un fichier de points");
    // Closed before the import, so that the text is on disk when the file is read.
    fichier.close();

    struct Cas
    {
        const char *cas;
        QStringList lignes; // the importer's lines; empty: the engine's own importer
        bool ok;
        QString avertissement; // empty: the panel stays hidden
        QString boite;
    };
    const std::vector<Cas> cas = {
        {"anomalies",
         {QStringLiteral("1G A|DUPONT Léa|Math|1|12|0|||3"), QStringLiteral("1G A|DUPONT Léa|Fr|1|14|0|||1"),
          QStringLiteral("1G B|MARTIN Tom|Math|1|8|0|||3"), QStringLiteral("1G B|MARTIN Tom|Fr|1|9|0|||3"),
          QStringLiteral("1G B|MARTIN Tom|Géo|1|9|0|||2")},
         true,
         QStringLiteral("3 anomalies détectées."),
         QStringLiteral("L'opération est terminée")},
        {"sans anomalie",
         {QStringLiteral("1G A|DUPONT Léa|Fr|1|14|0|||1")},
         true,
         {},
         QStringLiteral("L'opération est terminée")},
        {"mal formé", {}, false, {}, QStringLiteral("L'importation des points vers Quio a échoué.")},
    };
    for (const Cas &c : cas) {
        CompteurMessages messages;
        auto f = Fenetre();
        // An empty list means leave ImportePoints alone, so the file written above is really read.
        if (!c.lignes.isEmpty())
            f->ImportePoints = [&c](TFrmSynchronisationAutomatique &, TEcole &, const QString &,
                                    QStringList &l) {
                l = c.lignes;
                return c.ok;
            };
        QStringList boites;
        {
            ScriptedMessageResponder reponses({MessageAnswer::Ok});
            // The file dialog goes through this handler and the message boxes through the
            // responder above. Any other dialog is turned down, so an unexpected one does not hang
            // the test.
            ScopedModalHandler reponse([&](QDialog &d) {
                if (auto *choix = qobject_cast<QFileDialog *>(&d)) {
                    // The file is chosen before the dialog is accepted, since the caller reads the
                    // selection once the dialog has closed.
                    choix->selectFile(chemin);
                    d.done(QDialog::Accepted);
                    return int(QDialog::Accepted);
                }
                return int(QDialog::Rejected);
            });
            f->Intgrerunfichierdepoints1->trigger();
            // Copied out here because the responder ends with this block.
            for (const MessageRequest &m : reponses.Shown())
                boites << m.text;
        }
        EXPECT_EQ(boites.join(u'|'), c.boite) << c.cas;
        EXPECT_EQ(f->PanWarning->isVisible(), !c.avertissement.isEmpty()) << c.cas;
        if (!c.avertissement.isEmpty())
            EXPECT_EQ(f->lblWarning->text(), c.avertissement) << c.cas;
        // One row for each line of the importer, and none for the malformed file.
        EXPECT_EQ(f->ListView1->topLevelItemCount(), c.lignes.size()) << c.cas;
        // The label says the operation has ended even when the import failed; only the message box
        // tells the two apart.
        EXPECT_EQ(f->lblOperationEnCours->text(), QStringLiteral("Opération d'importation terminée"))
            << c.cas;
        // Taking in a file is not a run: no 6054 goes out, and SynchroTerminee keeps its false.
        EXPECT_EQ(messages.n, 0) << c.cas;
        EXPECT_FALSE(f->SynchroTerminee) << c.cas;
        if (c.lignes.size() == 5) {
            QList<int> etats;
            for (int i = 0; i < 5; ++i)
                etats << f->ListView1->topLevelItem(i)->data(0, Qt::UserRole).toInt();
            // The final fields 3, 1, 3, 3, 2 become the row states 1, 0, 1, 1, 2: a 3 is stored as
            // 1, a 1 as 0, and a 2 stays 2.
            EXPECT_EQ(etats, (QList<int>{1, 0, 1, 1, 2}));
            EXPECT_EQ(f->ListView1->topLevelItem(0)->text(1), QStringLiteral("DUPONT Léa"));
            // The window after the grades came back, folded open.
            f->btnInfoClick();
            QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
            EXPECT_TRUE(f->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/synchronisation-manuelle.png")));
        }
    }

    // A cancelled choice imports nothing and says nothing.
    auto f = Fenetre();
    // Stays false as long as the importer is not reached, which is how the cancelled choice is
    // checked.
    bool appele = false;
    f->ImportePoints = [&appele](TFrmSynchronisationAutomatique &, TEcole &, const QString &, QStringList &) {
        appele = true;
        return true;
    };
    ScriptedMessageResponder reponses({MessageAnswer::Ok});
    ScopedModalHandler annule([&](QDialog &) { return int(QDialog::Rejected); });
    f->Intgrerunfichierdepoints1->trigger();
    EXPECT_FALSE(appele);
    EXPECT_TRUE(reponses.Shown().isEmpty());
}

TEST_F(SynchroManuelle, FoldButtonAndTitle)
{
    QSettings().setValue(QStringLiteral("Deploiement/DomaineApiPlateforme"), QStringLiteral("127.0."));
    QSettings().setValue(QStringLiteral("Deploiement/DomainePublicPlateforme"), QStringLiteral("www."));
    auto f = Fenetre();
    EXPECT_EQ(f->windowTitle(),
              QStringLiteral("Synchronisation Quio <-> Lumeval (www.0.1:%1)").arg(m_plateforme->Port()));
    struct Cas
    {
        int hauteur;
        QString fleche;
    };
    // Three clicks on the same window: it starts folded, so the first opens it to 535, the second
    // folds it to 247 and the third opens it again. The arrow points up when open and down when
    // folded.
    for (const Cas &c : std::vector<Cas>{{535, QStringLiteral("\u25B2")},
                                         {247, QStringLiteral("\u25BC")},
                                         {535, QStringLiteral("\u25B2")}}) {
        f->btnInfo->click();
        EXPECT_EQ(f->height(), c.hauteur);
        EXPECT_EQ(f->btnInfo->text(), c.fleche);
    }
    // An empty address still closes the title with its parentheses.
    GlobalParams.WEB_URL.clear();
    // A new window is needed to see the title made from the emptied address.
    auto g = Fenetre();
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Synchronisation Quio <-> Lumeval ()"));
}

// ---- the main window

TEST_F(SynchroManuelle, TheThreeCommandsOpenTheirModeAndClearTheReminder)
{
    struct Cas
    {
        const char *commande;
        QString bouton;
    };
    const std::vector<Cas> cas = {
        {"btnSynchroManuelle", QStringLiteral("Démarrer une synchronisation manuelle")},
        {"btnSynchroFraisLMV", QStringLiteral("Démarrer une synchronisation financière")},
        {"Button2", QStringLiteral("Démarrer une synchronisation des absences")}};
    for (const Cas &c : cas) {
        // The commands are found by object name, which does not always tell the mode: Button2 is
        // the absences one.
        QAction *a = m_main->barModule->findChild<QAction *>(QString::fromLatin1(c.commande));
        ASSERT_NE(a, nullptr) << c.commande;
        // Set again for each command, so that finding it false afterwards shows that this very
        // command cleared it.
        m_main->AttributionsModifiees = true;
        QString bouton;
        bool termine = false;
        ScriptedMessageResponder aucune({MessageAnswer::Ok, MessageAnswer::Ok});
        {
            // The handler runs while the window is open: it starts the run there and copies out
            // what the checks need, so nothing touches the window after the command has returned.
            ScopedModalHandler reponse([&](QDialog &d) {
                auto *f = qobject_cast<TFrmSynchronisationManuelle *>(&d);
                if (!f)
                    return int(QDialog::Rejected);
                bouton = f->btnSynchro->text();
                // No engine factory is set in this test, so the run goes through the engine that
                // the window makes by itself.
                f->btnSynchro->click();
                termine = f->SynchroTerminee;
                return int(QDialog::Accepted);
            });
            a->trigger();
        }
        EXPECT_EQ(bouton, c.bouton) << c.commande;
        EXPECT_TRUE(termine) << c.commande;
        EXPECT_FALSE(m_main->AttributionsModifiees) << c.commande;
        EXPECT_TRUE(aucune.Shown().isEmpty()) << c.commande;
    }

    // A platform of another year: the check's message, no window.
    m_plateforme->Annee(2023);
    bool fenetre = false;
    ScriptedMessageResponder boite({MessageAnswer::Ok});
    ScopedModalHandler reponse([&](QDialog &) {
        fenetre = true;
        return int(QDialog::Rejected);
    });
    m_main->barModule->findChild<QAction *>(QStringLiteral("btnSynchroManuelle"))->trigger();
    EXPECT_FALSE(fenetre);
    // Fatal on purpose, as first() on an empty list would not be valid.
    ASSERT_EQ(boite.Shown().size(), 1);
    EXPECT_EQ(boite.Shown().first().kind, MessageKind::Error);
}

// Calls the hook directly, as the main window's close would, and reads from the platform's journal
// which steps were asked for under each version.
TEST_F(SynchroManuelle, TheCloseAfterAttributionsChangedRunsTheSequenceWithTheAutomaticEngine)
{
    Param(QStringLiteral("BUL_MODULE"), QStringLiteral("1"));
    DataModule1->LoadParameters();
    // An empty hook would throw when called, so the test ends here if none was installed.
    ASSERT_TRUE(ShellHooks().SynchroniserAttributions);
    struct Cas
    {
        int version;
        bool demande;
    };
    // Version 1 sends the school site and the attributions, one start each; version 2 sends
    // neither and stays silent as well.
    for (const Cas &c : std::vector<Cas>{{1, true}, {2, false}}) {
        // Written straight into GlobalParams, and after LoadParameters, which could otherwise
        // overwrite it.
        GlobalParams.WEB_VERS = c.version;
        // Each version is judged on its own requests only.
        m_plateforme->EffaceJournal();
        ScriptedMessageResponder reponses({MessageAnswer::Ok});
        ShellHooks().SynchroniserAttributions(*m_main);
        QStringList boites;
        for (const MessageRequest &m : reponses.Shown())
            boites << m.text;
        const QStringList actions = m_plateforme->Actions();
        EXPECT_EQ(actions.filter(QStringLiteral("startsynchro implantation")).size(), c.demande ? 1 : 0)
            << c.version << actions.join(u'\n').toStdString();
        EXPECT_EQ(actions.filter(QStringLiteral("startsynchro attributions")).size(), c.demande ? 1 : 0);
        EXPECT_TRUE(boites.isEmpty()) << boites.join(u'\n').toStdString();
    }
}

} // namespace
