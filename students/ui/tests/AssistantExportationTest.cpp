// The CPMS export wizard opened by its command of the main window, walked
// page by page offscreen, its file saved through the save-dialog hook.

#include "students/ui/Frm_AssistantExportation.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "students/ExportCPMS.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Being the first base, this is built before the fixture's members, so the demo schema is
// registered before env, the data module, is constructed. A call in the fixture's constructor body
// would come too late, since the members already exist by then.
struct ExportationSchema
{
    ExportationSchema() { RegisterDemoSchema(); }
};

// Gives the expected bytes by running the export's own writer into memory. The tests that compare
// with it therefore check which pupils are chosen, their order and the saving, not the layout of
// the file.
QByteArray ExportationOctets(const QList<TEleve *> &eleves)
{
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    EcritFichierCpms(eleves, flux);
    return flux.data();
}

// The small demo school, a secretary's main window and the command.
class AssistantExportation : private ExportationSchema, public ::testing::Test
{
protected:
    AssistantExportation() : school(BuildSchoolFixture())
    {
        // Set before the window opens. The number 4321 is looked for again in the address on the
        // last page and in the proposed file name.
        GlobalParams.ANNEE = school.year;
        GlobalParams.FASE = QStringLiteral("4321");
        // Registered before the main window opens, because Lance looks the command up among the
        // actions of that window's barModule.
        RegisterExportationCpmsCommand();
        main = OuvreSessionPrincipale(QStringLiteral("SECRETAIRE"), 1, kModuleSignaletique, QSize(1200, 800));
    }
    ~AssistantExportation() override
    {
        // The hook set by a test captures that test's locals by reference, so it must not outlive
        // the test. The window then goes while its command is still registered and the data module
        // still exists.
        SetDemandeFichierCpms(nullptr);
        main.reset();
        UnregisterModuleCommand(QStringLiteral("ExportCPMS1"));
    }

    // Runs the command; `pilote` acts on the wizard shown modally.
    void Lance(const std::function<void(TFrmAssistantExportation &)> &pilote)
    {
        // A failed ASSERT here only leaves Lance, and the calling test carries on without its
        // wizard having run.
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("ExportCPMS1"));
        ASSERT_NE(commande, nullptr);
        EXPECT_EQ(commande->text(), QStringLiteral("Exportation CPMS"));
        // Set only when a dialog of the right type appears. Without this check, a command that
        // opened nothing would pass, as the expectations inside pilote would never run.
        bool vu = false;
        ScopedModalHandler utilisateur([&](QDialog &d) {
            auto *assistant = dynamic_cast<TFrmAssistantExportation *>(&d);
            if (assistant) {
                vu = true;
                pilote(*assistant);
            }
            // Hands back the result left by the buttons that pilote clicked, so the modal run ends
            // as it would for a user.
            return d.result();
        });
        commande->trigger();
        EXPECT_TRUE(vu);
    }

    // Reads one column of the top-level rows in displayed order. In LstEleve, column 2 holds the
    // pupil's id, which the tests use to tell pupils apart.
    static QStringList Textes(const QTreeWidget *liste, int colonne)
    {
        QStringList textes;
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            textes << liste->topLevelItem(i)->text(colonne);
        return textes;
    }

    // Members are destroyed in reverse order, so the snapshot outlives the window, the school and
    // the data module. Keep it first.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

// The three pages, their titles, the lists each radio button shows, and
// the lists' contents.
TEST_F(AssistantExportation, WalksThePagesAndShowsOneListAtATime)
{
    // The year's first class is listed last once the list is sorted.
    main->Ecole()->SetLibelleSousClasse(main->Ecole()->GetClasse(0), QStringLiteral("ZZ Atelier"));
    Lance([&](TFrmAssistantExportation &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Exportation des données vers le centre PMS"));
        EXPECT_EQ(w.wmWizard1->CurrentName(), QStringLiteral("wpBienvenue"));
        EXPECT_EQ(w.wmWizard1->lblTitre->text(),
                  QStringLiteral("Exportations des données élèves ") + main->Ecole()->GetLibelleAnneeScolaire());
        EXPECT_TRUE(w.wmWizard1->Next());
        EXPECT_EQ(w.wmWizard1->lblTitre->text(), QStringLiteral("Choix des élèves concernés"));
        EXPECT_TRUE(w.rbToutEcole->isChecked());
        EXPECT_FALSE(w.lstClasse->isVisible());
        EXPECT_FALSE(w.LstEleve->isVisible());

        struct Cas
        {
            QRadioButton *bouton;
            bool classes, eleves;
        };
        // Each click starts from the state the previous one left, so the cases also check hiding:
        // the pupil list must replace the class list, and the whole-school button must then hide
        // the pupil list.
        for (const Cas &c : {Cas{w.rbListeClasse, true, false}, Cas{w.rbListeEleve, false, true},
                             Cas{w.rbToutEcole, false, false}}) {
            c.bouton->click();
            EXPECT_EQ(w.lstClasse->isVisible(), c.classes) << c.bouton->text().toStdString();
            EXPECT_EQ(w.LstEleve->isVisible(), c.eleves) << c.bouton->text().toStdString();
        }
        // Both lists occupy the same place on the page, which is why showing one has to hide the
        // other.
        EXPECT_EQ(w.lstClasse->pos(), QPoint(131, 206));
        EXPECT_EQ(w.LstEleve->pos(), QPoint(131, 206));

        // Classes sorted by label, every one unchecked; pupils who have not
        // left, class by class.
        const QStringList classes = Textes(w.lstClasse, 0);
        // QString's own comparison goes by character code and not by locale, so an accented
        // capital such as É is expected after Z.
        QStringList tries = classes;
        std::sort(tries.begin(), tries.end());
        EXPECT_EQ(classes, tries);
        EXPECT_EQ(classes.value(classes.size() - 1), QStringLiteral("ZZ Atelier"));
        EXPECT_EQ(w.lstClasse->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(classes.size(), main->Ecole()->NbClasses());
        QStringList presents;
        for (TEleve *e : ElevesCpmsEcole(*main->Ecole()))
            presents << QString::number(e->ELEVE_ID);
        EXPECT_EQ(Textes(w.LstEleve, 2), presents);
        // The ids come from the fixture and not from ElevesCpmsEcole, so a departed pupil let
        // through by that function would still be caught, even though the comparison above would
        // agree.
        for (const int parti : school.leftIds)
            EXPECT_FALSE(Textes(w.LstEleve, 2).contains(QString::number(parti))) << parti;
        EXPECT_EQ(w.LstEleve->topLevelItem(0)->checkState(0), Qt::Unchecked);

        EXPECT_TRUE(w.wmWizard1->Next());
        EXPECT_EQ(w.wmWizard1->lblTitre->text(), QStringLiteral("Fin de l'assistant d'exportation"));
        EXPECT_TRUE(w.wmWizard1->btnTerminer->isVisible());
        EXPECT_TRUE(w.lblAdresseAdministrative->text().contains(QStringLiteral("4321")));
        // This test sets no save hook, so it leaves by Cancel; btnTerminer would ask for a file.
        w.wmWizard1->btnAnnuler->click();
    });
}

// Each way of choosing pupils gives its pupils to the file, in the list's
// order, saved at the path the save dialog answers under the default name.
TEST_F(AssistantExportation, FinishSavesTheChosenPupilsAtTheChosenPath)
{
    // The first id is read just below, and the cases need a departed pupil to show that he is left
    // out.
    ASSERT_FALSE(school.leftIds.isEmpty());
    TEcole &ecole = *main->Ecole();
    TEleve *parti = nullptr;
    for (int i = 0; i < ecole.NbClasses() && !parti; ++i)
        parti = ecole.GetClasse(i)->GetEleveById(school.leftIds[0]);
    ASSERT_NE(parti, nullptr);
    const QString classeParti = parti->Classe->GetLibelle();

    // One way of choosing pupils. choix acts on the selection page, and attendus runs after it on
    // the same wizard, so it can read the boxes that were just checked.
    struct Cas
    {
        const char *nom;
        std::function<void(TFrmAssistantExportation &)> choix;
        std::function<QList<TEleve *>(TFrmAssistantExportation &)> attendus;
    };
    const Cas cas[] = {
        {"whole school", [](TFrmAssistantExportation &) {},
         [&](TFrmAssistantExportation &) { return ElevesCpmsEcole(ecole); }},
        {"no class checked", [](TFrmAssistantExportation &w) { w.rbListeClasse->click(); },
         [](TFrmAssistantExportation &) { return QList<TEleve *>(); }},
        {"the left pupil's class and the last class in the list",
         [&](TFrmAssistantExportation &w) {
             w.rbListeClasse->click();
             const int dernier = w.lstClasse->topLevelItemCount() - 1;
             for (int i = 0; i <= dernier; ++i)
                 if (i == dernier || w.lstClasse->topLevelItem(i)->text(0) == classeParti)
                     w.lstClasse->topLevelItem(i)->setCheckState(0, Qt::Checked);
         },
         [&](TFrmAssistantExportation &w) {
             // Walks the list and not the school, so the expected pupils follow the order of the
             // class labels on screen. Departed pupils are skipped even though their class is
             // checked.
             QList<TEleve *> eleves;
             for (int i = 0; i < w.lstClasse->topLevelItemCount(); ++i) {
                 const QTreeWidgetItem *item = w.lstClasse->topLevelItem(i);
                 if (item->checkState(0) != Qt::Checked)
                     continue;
                 for (int c = 0; c < ecole.NbClasses(); ++c)
                     if (ecole.GetClasse(c)->GetLibelle() == item->text(0))
                         for (int s = 0; s < ecole.GetClasse(c)->NbEleves(); ++s)
                             if (!school.leftIds.contains(ecole.GetClasse(c)->GetEleve(s)->ELEVE_ID))
                                 eleves << ecole.GetClasse(c)->GetEleve(s);
             }
             return eleves;
         }},
        {"two pupils",
         [](TFrmAssistantExportation &w) {
             w.rbListeEleve->click();
             // Row 4 is checked before row 1, yet row 1 is expected first: the file follows the
             // list and not the order of the clicks.
             w.LstEleve->topLevelItem(4)->setCheckState(0, Qt::Checked);
             w.LstEleve->topLevelItem(1)->setCheckState(0, Qt::Checked);
         },
         [&](TFrmAssistantExportation &w) {
             return QList<TEleve *>{ecole.GetEleveById(w.LstEleve->topLevelItem(1)->text(2).toInt()),
                                    ecole.GetEleveById(w.LstEleve->topLevelItem(4)->text(2).toInt())};
         }},
    };
    const QDate jour = Clock::Today().ToDate();
    // Day and month are not padded with zeros: 5 March 2026 gives "5-3-2026".
    const QString nomPropose = QStringLiteral("Ecole 4321 - Exportation CPMS du %1-%2-%3.csv")
                                   .arg(jour.day())
                                   .arg(jour.month())
                                   .arg(jour.year());
    for (const Cas &c : cas) {
        // A new folder for each case, so a file left by an earlier case cannot be read by mistake.
        QTemporaryDir dossier;
        // The answered path has no extension, while the file is read back below with ".csv" added:
        // the wizard has to append it.
        const QString chemin = dossier.filePath(QStringLiteral("export"));
        QString propose;
        SetDemandeFichierCpms([&](QWidget *, const QString &nom) {
            propose = nom;
            return chemin;
        });
        QByteArray attendu;
        Lance([&](TFrmAssistantExportation &w) {
            w.wmWizard1->Next();
            c.choix(w);
            // Computed while the wizard is still open, after the choice and before the last page,
            // because attendus reads the wizard's lists. The bytes are kept outside the lambda for
            // the comparison after the run.
            attendu = ExportationOctets(c.attendus(w));
            w.wmWizard1->Next();
            w.wmWizard1->btnTerminer->click();
            EXPECT_EQ(w.result(), QDialog::Accepted) << c.nom;
        });
        EXPECT_EQ(propose, nomPropose) << c.nom;
        QFile fichier(chemin + QStringLiteral(".csv"));
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly)) << c.nom;
        const QByteArray ecrit = fichier.readAll();
        EXPECT_EQ(ecrit, attendu) << c.nom;
        // Looks in the file itself for the departed pupil's name and first name, so a mistake
        // shared by the expected and the written bytes would still show.
        EXPECT_FALSE(ecrit.contains(QByteArray(parti->NOM.toLatin1() + ';' + parti->PRENOM.toLatin1() + ';'))) << c.nom;
    }
}

// Giving up in the save dialog ends the wizard without a file or a box.
TEST_F(AssistantExportation, CancelledSaveDialogWritesNothing)
{
    QTemporaryDir dossier;
    // An empty path is how the hook says that the user gave up.
    SetDemandeFichierCpms([](QWidget *, const QString &) { return QString(); });
    ScriptedMessageResponder boites;
    Lance([&](TFrmAssistantExportation &w) {
        w.wmWizard1->Next();
        w.wmWizard1->Next();
        w.wmWizard1->btnTerminer->click();
        // The wizard still closes as accepted, so this result alone does not tell a caller that a
        // file was saved.
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_TRUE(QDir(dossier.path()).isEmpty());
}

} // namespace
