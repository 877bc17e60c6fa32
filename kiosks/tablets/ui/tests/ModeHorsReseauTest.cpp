// The main window's offline tablet mode on the demo school: going offline
// from the Absences tab, presences taken, the way back into the registers;
// a program started offline; the teachers' presences download on a fake of
// the platform.

#include "absences/Class_Absences.h"
#include "core/WorkstationSettings.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "kiosks/tablets/PresencesProf.h"
#include "kiosks/tablets/ui/Frm_DownloadPresenceProf.h"
#include "kiosks/tablets/ui/Frm_PresenceTab.h"
#include "kiosks/tablets/ui/ModeHorsReseau.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"
#include "shell/QuioStartup.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Registers the extra schemas from a constructor. As the first base of the fixture it runs before
// any part of RepasAnneeDb is built; swapping the two bases would lose that order.
struct HorsReseauSchemas
{
    HorsReseauSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
        RegisterDocumentsSchema();
    }
};

class HorsReseau : private HorsReseauSchemas, public RepasAnneeDb
{
protected:
    void SetUp() override
    {
        // The tablets folder lies under APPDATA, so pointing it at the temporary directory keeps
        // the test's files away from the real ones. It must happen before anything asks for that
        // folder.
        ancienAppData = qgetenv("APPDATA");
        qputenv("APPDATA", dossier.path().toUtf8());
        // A mode or user code left by an earlier run would otherwise change what the tests read.
        ViderReglages();
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        // The parameter is set in the database and in memory, because going offline reads the
        // number of periods from GlobalParams.
        GlobalParams.TOTPERIODE = 8;
        // Registered before the main window is opened, since the tests look for the buttons on
        // that window.
        InstallPresenceTabletCommands();
        // (1 << 15) - 1 is 32767, the fifteen low bits set: a user with all of those rights.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Absences")),
                                      QSize(1400, 900));
        // Only the ids are kept, so they remain usable in the tests that destroy the main window.
        a = PupilOfClass(*main->Ecole(), '1')->ELEVE_ID;
        b = PupilOfClass(*main->Ecole(), 'P')->ELEVE_ID;
    }
    void TearDown() override
    {
        // The window goes before the hook, so a docked form does not outlive the hook it may call.
        // The hook must go too: its lambdas refer to locals of a test that has ended.
        main.reset();
        SetPresencesProfHook({});
        // A test may end while offline; the database is opened again so that what follows finds it
        // as SetUp did.
        if (!DataModule1->DBItm->Connected())
            DataModule1->Connect();
        OfflineMode = false;
        ViderReglages();
        qputenv("APPDATA", ancienAppData);
    }
    static void ViderReglages()
    {
        auto cle = UserRegistryKey();
        cle->clear();
        // Writes the clearing out at once, so that another settings object reads the emptied
        // values.
        cle->sync();
    }

    QAction *Commande(const QString &nom)
    {
        // A missing command fails the test but still returns null, so a caller that goes on to use
        // it should assert first.
        auto *c = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(c, nullptr) << nom.toStdString();
        return c;
    }

    // Presses on the pupil's frame in the tablet, after opening its class.
    static void Presse(TFrmPresenceTab &t, int eleveId, int fois)
    {
        // Finds the pupil's class in the tablet's own school, opens its year and then the class,
        // and presses the frame. ASSERT can be used here because the function returns nothing.
        TOffLineEcole *modele = t.Ecole();
        ASSERT_NE(modele, nullptr);
        for (int c = 0; c < modele->NbClasses(); ++c) {
            TOffLineClasse *classe = modele->GetClasse(c);
            if (!classe->FindEleve(eleveId))
                continue;
            // The year comes first, then the class: the frames searched below are those of the
            // class on display.
            t.OpenClassesByAnnee(classe->Annee);
            t.DisplayElevesByClasse(classe->CLASSELIB);
            for (TCadrePhoto *cadre : t.Cadres())
                if (static_cast<TOffLineEleve *>(cadre->Data)->ID == eleveId) {
                    // Each press moves the mark one step. From an unmarked pupil, one press gives
                    // present, two absent and three late.
                    for (int i = 0; i < fois; ++i)
                        t.SetAbsenceOffLine(cadre);
                    return;
                }
        }
        // Reached when no class holds the pupil, or when the class opened but showed no frame for
        // it.
        ADD_FAILURE() << "pupil " << eleveId << " not on the tablet";
    }

    // One register row, reduced to what the tests compare. The defaulted equality lets whole
    // vectors be compared, so a missing or extra row fails as well.
    struct Marque
    {
        int periode, type, justif;
        bool operator==(const Marque &) const = default;
    };
    static std::vector<Marque> Marques(int eleveId, TDateTime jour)
    {
        // Reads the table directly, not through the absence classes. The rows come in period
        // order, whatever the order of the presses, and a mark without a justification gives 0 as
        // its third value.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT A.HEURE, A.TYPE_ABSENCE, J.TYPE_JUSTIF_ID FROM ABSENCES A LEFT JOIN "
                                   "JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID WHERE A.ELEVE_ID = :i AND "
                                   "A.DATE_ABS = :d ORDER BY A.HEURE"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.Open();
        std::vector<Marque> m;
        for (; !q.Eof(); q.Next())
            m.push_back({q.FieldByName(QStringLiteral("HEURE")).AsInteger(),
                         q.FieldByName(QStringLiteral("TYPE_ABSENCE")).AsInteger(),
                         q.FieldByName(QStringLiteral("TYPE_JUSTIF_ID")).AsInteger()});
        return m;
    }

    QTemporaryDir dossier;
    QByteArray ancienAppData;
    std::unique_ptr<TFrmMain> main;
    int a = 0, b = 0;
    const TDateTime mercredi = Day(2025, 1, 15); // the fixture's clock, 10:00: second period
};

// The full round trip through the real buttons: files, workstation values, connection and lock are
// checked while offline, then their return and the imported rows.
TEST_F(HorsReseau, OfflineFromTheAbsencesTabAndBackIntoTheRegisters)
{
    QAction *commande = Commande(QStringLiteral("btnModeHorsReseau"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Mode tablette hors réseau"));
    {
        // No answer is scripted, as going offline is expected to show no box.
        ScriptedMessageResponder aucune;
        commande->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    auto *tablette = qobject_cast<TFrmPresenceTab *>(main->DockedForm());
    ASSERT_NE(tablette, nullptr);
    // The files in the tablets' folder, the workstation values, the database closed.
    EXPECT_TRUE(QFile::exists(QDir(GetTabletsFolder()).filePath(QStringLiteral("horsligne.qio"))));
    EXPECT_TRUE(GetTabletsFolder().startsWith(dossier.path()));
    // Eight periods come from SetUp; the hours at both ends of the list show that all of it was
    // written, not just the count.
    EXPECT_EQ(ReadRegistryInteger(kReglageNbPeriodes), 8);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("QUIO_PERIODE_1")), QStringLiteral("08:25"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("QUIO_PERIODE_8")), QStringLiteral("14:30"));
    EXPECT_EQ(ReadRegistryInteger(kHorsLigneAnnee), kYear);
    EXPECT_TRUE(IsOfflineMode());
    EXPECT_EQ(ReadRegistryString(kReglageCodeUser), QStringLiteral("SECR"));
    EXPECT_FALSE(DataModule1->DBItm->Connected());
    EXPECT_TRUE(OfflineMode);
    EXPECT_TRUE(EstHorsReseau(*main));
    EXPECT_FALSE(main->tabModules->isEnabled());
    EXPECT_FALSE(main->barModule->isEnabled());
    EXPECT_TRUE(tablette->btnRetourReseau->isVisible());
    // At 10:00 the tablet selects the second period, which the presses below rely on.
    EXPECT_EQ(tablette->PeriodeSelectionnee(), 2);
    EXPECT_GT(tablette->Ecole()->NbEleves(), 0);

    Presse(*tablette, a, 2); // absent
    Presse(*tablette, b, 1); // present
    // Goes back from period 2 to period 1, so pupil b gets a second mark on the same day.
    tablette->btnMoins->click();
    Presse(*tablette, b, 3); // late in the first period
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmPresenceTab.png")));

    ScriptedMessageResponder bilan{MessageAnswer::Ok};
    // The click sends RetourReseauDemande, which runs the whole way back; its only box is the
    // summary.
    tablette->btnRetourReseau->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(bilan.Shown().size(), 1);
    // Three marks: pupil a in period 2, and pupil b in periods 2 and 1. The number of presses,
    // six, does not matter.
    EXPECT_EQ(bilan.Shown().at(0).text, QStringLiteral("3 présence(s) importée(s) dans les absences."));
    EXPECT_TRUE(DataModule1->DBItm->Connected());
    EXPECT_FALSE(OfflineMode);
    EXPECT_FALSE(IsOfflineMode());
    EXPECT_FALSE(EstHorsReseau(*main));
    EXPECT_TRUE(main->tabModules->isEnabled());
    EXPECT_EQ(main->DockedForm(), nullptr);
    EXPECT_FALSE(QFile::exists(FichierPresencesTablette()));
    EXPECT_EQ(Marques(a, mercredi), (std::vector<Marque>{{2, kAbsent, 0}}));
    // Period 1 comes first although it was pressed last. Only the present mark carries a
    // justification type; late and absent have 0.
    EXPECT_EQ(Marques(b, mercredi), (std::vector<Marque>{{1, kRetard, 0}, {2, kPresent, kModelePresent}}));
}

TEST_F(HorsReseau, NoCoursePeriodsRefusesTheModeAndChangesNothing)
{
    // Changed in memory only, which is where the check reads it. Zero falls below the lower limit
    // of 1.
    GlobalParams.TOTPERIODE = 0;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    Commande(QStringLiteral("btnModeHorsReseau"))->trigger();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown().at(0).text.startsWith(
        QStringLiteral("Le nombre de périodes de cours des paramètres de l'école (0)")));
    EXPECT_EQ(main->DockedForm(), nullptr);
    EXPECT_TRUE(DataModule1->DBItm->Connected());
    EXPECT_FALSE(IsOfflineMode());
    // The periods are checked before the school file is written, so a refusal leaves no file
    // behind.
    EXPECT_FALSE(QFile::exists(FichierEcolePresenceTablette()));
}

TEST_F(HorsReseau, AProgramStartedOfflineOpensTheTabletAndImportsOnItsWayBack)
{
    {
        ScriptedMessageResponder aucune;
        ASSERT_TRUE(PasseHorsReseau(*main));
    }
    // The mode is recorded by now, so destroying the window leaves what a program ended offline
    // would leave.
    main.reset(); // the program ended while offline
    // Emptied so that the open session seen further down can only come from RetourReseau.
    CurrentUser = TUser{};
    ASSERT_TRUE(IsOfflineMode());

    TFrmTabletteHorsLigne hote(DataModule1);
    hote.resize(1200, 800);
    hote.show();
    ASSERT_TRUE(hote.Demarre());
    EXPECT_TRUE(hote.Tablette->btnRetourReseau->isVisible());
    Presse(*hote.Tablette, a, 2);
    // The file exists right after the press: marks are stored as they are made, not when the
    // tablet closes.
    ASSERT_TRUE(QFile::exists(FichierPresencesTablette()));

    // Called directly and not through the button, which would also close the window. It connects
    // and opens the session, but the import waits for the main window below.
    ASSERT_TRUE(hote.RetourReseau());
    EXPECT_TRUE(DataModule1->DBItm->Connected());
    EXPECT_EQ(hote.Login().Code, QStringLiteral("SECR"));
    EXPECT_TRUE(CurrentUser.SessionOuverte);
    // Built from the login of the way back, as the start routine does.
    TFrmMain fenetre(hote.Login());
    ScriptedMessageResponder bilan{MessageAnswer::Ok};
    ASSERT_TRUE(ImporteRetourReseau(fenetre));
    EXPECT_FALSE(IsOfflineMode());
    EXPECT_EQ(Marques(a, mercredi), (std::vector<Marque>{{2, kAbsent, 0}}));
    EXPECT_FALSE(QFile::exists(FichierPresencesTablette()));
}

// Runs the routine as a whole. It blocks in its own event loops, so a timer plays the user: step 0
// marks a pupil and goes back, step 1 waits for the main window and quits.
TEST_F(HorsReseau, TheOfflineStartRoutineRunsTheTabletThenTheMainWindow)
{
    {
        ScriptedMessageResponder aucune;
        ASSERT_TRUE(PasseHorsReseau(*main));
    }
    main.reset();
    CurrentUser = TUser{};
    DataModule1->Disconnect();

    TStartupContext contexte;
    contexte.Mode = TModeDemarrage::TabletteHorsLigne;
    contexte.Module = DataModule1;
    ScriptedMessageResponder bilan{MessageAnswer::Ok};
    int etape = 0;
    // Starts as true so that the check fails if the tablet step did not run.
    bool connecteeAvantRetour = true;
    QTimer pas;
    // The timer belongs to the test and keeps firing in both loops, first the tablet's and then
    // the application's.
    pas.setInterval(20);
    QObject::connect(&pas, &QTimer::timeout, [&] {
        if (etape == 0) {
            // The tablet shows before its school is read (it lets the screen
            // paint first): a press waits for the school.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *hote = qobject_cast<TFrmTabletteHorsLigne *>(w);
                    hote && hote->isVisible() && hote->Tablette->Ecole()) {
                    connecteeAvantRetour = DataModule1->DBItm->Connected();
                    Presse(*hote->Tablette, a, 2);
                    // Moved on before the click: the click runs the way back at once, and a tick
                    // arriving meanwhile must not press a second time.
                    etape = 1;
                    hote->Tablette->btnRetourReseau->click();
                    // The click has closed the tablet's window, so the search through the windows
                    // stops here.
                    return;
                }
        } else if (etape == 1 && TFrmMain::Instance() && TFrmMain::Instance()->isVisible()) {
            etape = 2;
            QCoreApplication::quit();
        }
    });
    pas.start();
    // Closing the tablet without going back would return 0 too; the step reached, 2, is what
    // proves that the main window opened.
    EXPECT_EQ(RoutineTabletteHorsLigne(contexte), 0);
    pas.stop();
    EXPECT_EQ(etape, 2);
    // Read just before the way back: the tablet had run up to then without the database.
    EXPECT_FALSE(connecteeAvantRetour);
    EXPECT_TRUE(DataModule1->DBItm->Connected());
    EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("SECR"));
    ASSERT_EQ(bilan.Shown().size(), 1);
    EXPECT_EQ(bilan.Shown().at(0).text, QStringLiteral("1 présence(s) importée(s) dans les absences."));
    EXPECT_FALSE(IsOfflineMode());
    EXPECT_EQ(Marques(a, mercredi), (std::vector<Marque>{{2, kAbsent, 0}}));
}

// The import is made to fail by taking the user's rights away. The file, the mode and the docked
// tablet must all survive, and a second try must succeed.
TEST_F(HorsReseau, AFailedImportKeepsTheFileAndTheModeForTheNextWayBack)
{
    {
        ScriptedMessageResponder aucune;
        ASSERT_TRUE(PasseHorsReseau(*main));
    }
    auto *tablette = qobject_cast<TFrmPresenceTab *>(main->DockedForm());
    ASSERT_NE(tablette, nullptr);
    Presse(*tablette, a, 1);
    // Loaded before the failed import, to compare the number of presences afterwards.
    const TOffLineAllPresences avant(FichierPresencesTablette());
    // The user lost the Absences right meanwhile.
    CurrentUser.Autorisation = 0;
    {
        ScriptedMessageResponder erreur{MessageAnswer::Ok};
        EXPECT_FALSE(RetourEnReseau(*main));
        ASSERT_EQ(erreur.Shown().size(), 1);
        // The text comes from the exception of the import, which ImporteRetourReseau shows with
        // its own sentence added.
        EXPECT_TRUE(erreur.Shown().at(0).text.contains(QStringLiteral("Vous n'êtes pas autorisé")));
    }
    EXPECT_TRUE(IsOfflineMode());
    EXPECT_TRUE(EstHorsReseau(*main));
    // The same form as before, not a new one: the failure left it docked.
    EXPECT_EQ(main->DockedForm(), tablette);
    EXPECT_EQ(TOffLineAllPresences(FichierPresencesTablette()).Count(), avant.Count());
    // Nothing was written to the registers for this pupil, so the retry cannot meet a row from the
    // failed import.
    EXPECT_TRUE(Marques(a, mercredi).empty());
    // Given back, the next way back imports.
    RefreshSessionRights();
    CurrentUser.Autorisation = (1 << 15) - 1;
    ScriptedMessageResponder bilan{MessageAnswer::Ok};
    // The first try left the database connected, so this one goes directly to the import. One
    // press was made, hence a single present mark.
    EXPECT_TRUE(RetourEnReseau(*main));
    EXPECT_EQ(Marques(a, mercredi), (std::vector<Marque>{{2, kPresent, kModelePresent}}));
}

// ---- teachers' presences

TEST_F(HorsReseau, DownloadWithoutThePlatformSaysItIsNotAvailable)
{
    // No hook is installed here. The box comes from the download that starts by itself, after the
    // form has appeared.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    Commande(QStringLiteral("btnDownloadPresenceProf"))->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmDownloadPresenceProf *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, kMessagePresencesProfIndisponible);
    EXPECT_EQ(f->lvPresences->topLevelItemCount(), 0);
}

// Covers the automatic mode on a fake download: its timing, the columns and icons of the list,
// then an empty result and a failure.
TEST_F(HorsReseau, AutomaticDownloadRunsOnceAfterShowingAndListsTheLines)
{
    // The fake captures these variables by reference, so changing them later changes what the next
    // download returns.
    int appels = 0;
    TEcole *recue = nullptr;
    // Seven fields separated by "|", one for each column. The last ones, 1 and 3, are hidden in
    // column 6, and the two lines get different icons.
    QStringList aRendre{QStringLiteral("07/10/2024|2|MARTIN Paul|1A|ZOLA Émile|Présent|1"),
                        QStringLiteral("07/10/2024|3|MARTIN Paul|1A|INCONNU X|Eleve Inconnu|3")};
    bool reussit = true;
    TPresencesProfHook hook;
    hook.Telecharge = [&](TEcole *ecole, const TProgressionPresencesProf &progres, QStringList &lignes) {
        ++appels;
        recue = ecole;
        progres(1, 2, QStringLiteral("Téléchargement"), QStringLiteral("presences.xml"));
        progres(2, 2, QStringLiteral("Intégration"), QString());
        lignes = aRendre;
        return reussit;
    };
    SetPresencesProfHook(hook);
    Commande(QStringLiteral("btnDownloadPresenceProf"))->trigger();
    auto *f = qobject_cast<TFrmDownloadPresenceProf *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnOpenXML->isVisible());
    EXPECT_EQ(appels, 0); // after the window has appeared
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(recue, main->Ecole());
    ASSERT_EQ(f->lvPresences->topLevelItemCount(), 2);
    const QTreeWidgetItem *premier = f->lvPresences->topLevelItem(0);
    EXPECT_EQ(premier->text(0), QStringLiteral("07/10/2024"));
    EXPECT_EQ(premier->text(4), QStringLiteral("ZOLA Émile"));
    EXPECT_EQ(premier->text(5), QStringLiteral("Présent"));
    EXPECT_TRUE(f->lvPresences->isColumnHidden(6));
    EXPECT_FALSE(premier->icon(0).isNull());
    EXPECT_FALSE(f->lvPresences->topLevelItem(1)->icon(0).isNull());
    // Different cache keys show that the two lines do not share one icon.
    EXPECT_NE(premier->icon(0).cacheKey(), f->lvPresences->topLevelItem(1)->icon(0).cacheKey());
    // Shown again: no second download.
    f->hide();
    f->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);

    // Nothing to integrate; then a failure keeps the list as it was.
    aRendre.clear();
    // A successful download without lines shows one row saying so, instead of an empty list.
    EXPECT_TRUE(f->Button1Click());
    ASSERT_EQ(f->lvPresences->topLevelItemCount(), 1);
    EXPECT_EQ(f->lvPresences->topLevelItem(0)->text(0), QStringLiteral("Aucune présence encodée"));
    reussit = false;
    aRendre = QStringList{QStringLiteral("x|y")};
    ScriptedMessageResponder erreur{MessageAnswer::Ok};
    // The fake returns a line together with its failure; had the list been refilled, "x|y" would
    // have replaced the row checked below.
    EXPECT_FALSE(f->Button1Click());
    ASSERT_EQ(erreur.Shown().size(), 1);
    EXPECT_EQ(erreur.Shown().at(0).text, QStringLiteral("Une erreur s'est produite pendant le traitement des présences"));
    ASSERT_EQ(f->lvPresences->topLevelItemCount(), 1);
    EXPECT_EQ(f->lvPresences->topLevelItem(0)->text(0), QStringLiteral("Aucune présence encodée"));
}

// In manual mode nothing is downloaded: the form waits for a file and passes its path to the hook.
TEST_F(HorsReseau, ManualModeIntegratesTheChosenFile)
{
    QString fichierRecu;
    bool telecharge = false;
    TPresencesProfHook hook;
    // The assignment is also the returned value, so a download that ran by mistake would succeed
    // and leave its trace in the flag.
    hook.Telecharge = [&](TEcole *, const TProgressionPresencesProf &, QStringList &) { return telecharge = true; };
    hook.IntegreFichier = [&](TEcole *, const QString &fichier, const TProgressionPresencesProf &, QStringList &l) {
        fichierRecu = fichier;
        // Eight fields where the list uses seven: the extra one must not displace the others, and
        // column 6 still reads "1".
        l << QStringLiteral("08/10/2024|1|DUBOIS Anne|2B|ALBERT Anne|Absent|1|extra");
        return true;
    };
    SetPresencesProfHook(hook);
    QAction *menu = nullptr;
    for (QAction *act : main->mnuEleves->actions())
        if (act->objectName() == QLatin1String("mnuInjectionPresencesLmv"))
            menu = act;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("Injection manuelle des présences LMV"));
    menu->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmDownloadPresenceProf *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Manuel());
    EXPECT_TRUE(f->btnOpenXML->isVisible());
    EXPECT_EQ(f->btnOpenXML->text(), QStringLiteral("Ouvrir le fichier XML"));
    // Checked after the events have run, when an automatic form would already have started its
    // download.
    EXPECT_FALSE(telecharge);
    const QString xml = dossier.filePath(QStringLiteral("presences.xml"));
    // The path is given directly. No such file was created: the fake only notes its name.
    EXPECT_TRUE(f->btnOpenXMLClick(xml));
    EXPECT_EQ(fichierRecu, xml);
    ASSERT_EQ(f->lvPresences->topLevelItemCount(), 1);
    EXPECT_EQ(f->lvPresences->topLevelItem(0)->text(6), QStringLiteral("1"));
    EXPECT_EQ(f->lvPresences->topLevelItem(0)->text(5), QStringLiteral("Absent"));
}

} // namespace
