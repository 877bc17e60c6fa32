#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/tests/VerrouillageFixture.h"
#include "gradeentry/ui/Frm_BulletinVerouillage.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/school/ui/ImagesPartagees.h"
#include "platform/ui/WizardPages.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace VerrouillageFixture;

namespace {

// Counts the 6054 every window receives.
class Recepteur6054 : public QObject
{
public:
    // Runs on for the whole test and is not reset between two presses of "Terminer", so a second
    // successful save is expected to bring it from 1 to 2.
    int recus = 0;

protected:
    // Counts the event and still hands it to QObject, so the receiver observes the message without
    // swallowing it or any other event.
    bool event(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(MSG_BULLETINS_MODIFIES))
            ++recus;
        return QObject::event(e);
    }
};

// Both base classes are constructed before the constructor body, which already reads school.year.
// The window is not opened here: each test first adjusts the settings or stored flags it needs,
// then opens it.
class BulletinVerouillage : public ::testing::Test, public VerrouillageEcole
{
protected:
    BulletinVerouillage()
    {
        // The .invalid domain is reserved and never resolves, so the address only makes the
        // platform count as configured. Tests that need another configuration change these values
        // before they open the window.
        GlobalParams.WEB_URL = QStringLiteral("https://lumeval.invalid");
        GlobalParams.WEB_VERS = 1;
        GlobalParams.NOCHK_GRIL = false;
        // Every engine the factory creates works on the same plateforme member, so the scripted
        // answer and the recorded calls outlive the engine itself. The lambda captures this, which
        // is why the destructor has to replace it.
        InstallSynchronisationPlateforme(
            [this] { return std::make_unique<SynchroVerrou>(plateforme); });
        RegisterMessageReceiver(&recepteur);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~BulletinVerouillage() override
    {
        // The window received a raw pointer from ecole.get(), so it must be destroyed before the
        // school it points to.
        form.reset();
        ecole.reset();
        UnregisterMessageReceiver(&recepteur);
        // An empty function takes the place of the lambda that captured this fixture; otherwise
        // the global factory would keep a dangling pointer after the test.
        InstallSynchronisationPlateforme({});
        GlobalParams.WEB_URL.clear();
        GlobalParams.WEB_VERS = 0;
        GlobalParams.NOCHK_GRIL = false;
    }

    // Replaces any window left from an earlier step, so a test can call it again to see what a
    // fresh window reads from the database. The wait matters because the mouse clicks that follow
    // need a window that is really on screen.
    void Ouvre()
    {
        form = std::make_unique<TFrmBulletinVerouillage>();
        // The school is given before FormShow because the list of models depends on its year: the
        // two-year test gets an empty tree from a year without grids.
        form->SetEcole(ecole.get());
        form->FormShow();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Compares the whole label of the top-level items only. A label that is not found records a
    // failure and gives null, which ClicModele checks before it computes a position.
    QTreeWidgetItem *Noeud(const QString &libelle)
    {
        for (int i = 0; i < form->treeModele->topLevelItemCount(); ++i)
            if (form->treeModele->topLevelItem(i)->text(0) == libelle)
                return form->treeModele->topLevelItem(i);
        ADD_FAILURE() << libelle.toStdString();
        return nullptr;
    }

    void ClicModele(const QString &libelle)
    {
        QTreeWidgetItem *item = Noeud(libelle);
        ASSERT_NE(item, nullptr);
        const QRect r = form->treeModele->visualItemRect(item);
        // The viewport receives the mouse events of an item view, and visualItemRect is expressed
        // in its coordinates. The point lies 20 pixels right of the row's centre, so the click is
        // aimed at the row and not at its check box.
        QTest::mouseClick(form->treeModele->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    }

    // Rows and columns count from zero. For model A, rows 0 to 3 are Noël, Pâques, Juin and the
    // period without a label.
    void ClicCellule(int row, int column)
    {
        const QRect r = form->grdPeriode->visualRect(form->grdPeriode->model()->index(row, column));
        // A cell that does not exist gives an invalid rectangle; stopping here keeps the click
        // from landing on some unrelated point.
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(form->grdPeriode->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Column 1 then column 2 texts (images for the "Parent" column) of the rows.
    QString Grille()
    {
        // One word per row, joined by spaces: an open, unpublished Noël gives "Noël:Ouvert:-" and
        // a closed, published Juin gives "Juin:Fermé:P". The third field is left out when the
        // window has no "Parent" column, and the period without a label starts directly with the
        // colon, as in ":Fermé:-".
        QStringList lignes;
        for (int r = 0; r < form->grdPeriode->rowCount(); ++r) {
            QString ligne = form->grdPeriode->cellText(r, TFrmBulletinVerouillage::kColPeriodes) +
                            QLatin1Char(':') +
                            form->grdPeriode->cellText(r, TFrmBulletinVerouillage::kColProfesseur);
            if (form->ColonneParent())
                ligne += form->grdPeriode->cellImage(r, TFrmBulletinVerouillage::kColParent).isNull()
                             ? QStringLiteral(":-")
                             : QStringLiteral(":P");
            lignes << ligne;
        }
        return lignes.join(QLatin1Char(' '));
    }

    // Declared before the window so that it is destroyed after it, since the engines the window
    // may request refer to this object.
    PlateformeVerrou plateforme;
    Recepteur6054 recepteur;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmBulletinVerouillage> form;
};

// The settings decide the "Parent" column and the panel's width; the tree
// lists the models of the year's grids; a click ticks one model at a time and
// fills the grid in period order.
TEST_F(BulletinVerouillage, LayoutBySettingsAndModelChoice)
{
    // The "Parent" column needs both an address and a non-zero version: removing either one drops
    // the grid from 3 columns to 2 and the panel from 355 to 295 pixels, 60 less.
    const struct
    {
        const char *url;
        int version;
        int colonnes;
        int largeur;
    } cas[] = {
        {"https://lumeval.invalid", 1, 3, 355}, {"https://lumeval.invalid", 0, 2, 295}, {"", 1, 2, 295}};
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.url)).arg(c.version).toStdString());
        // Both settings must be in place before Ouvre, because the columns and the width are
        // checked on a window built afterwards.
        GlobalParams.WEB_URL = QString::fromLatin1(c.url);
        GlobalParams.WEB_VERS = c.version;
        Ouvre();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Vérrouillage de l'encodage des points du bulletin"));
        EXPECT_EQ(form->size(), QSize(685, 522));
        EXPECT_EQ(form->wmWizard1->lblTitre->text(), QStringLiteral("Sélection d'un modèle de bulletins"));
        EXPECT_TRUE(form->wmWizard1->btnPrecedent->isHidden());
        EXPECT_TRUE(form->wmWizard1->btnSuivant->isHidden());
        EXPECT_TRUE(form->wmWizard1->btnTerminer->isVisible());
        EXPECT_TRUE(form->panMode2Annees->isHidden());
        EXPECT_EQ(form->grdPeriode->columnCount(), c.colonnes);
        EXPECT_EQ(form->panPeriodes->width(), c.largeur);
        EXPECT_EQ(form->grdPeriode->headerText(0), QStringLiteral("Périodes"));
        EXPECT_EQ(form->grdPeriode->headerText(1), QStringLiteral("Professeur"));
        ASSERT_EQ(form->treeModele->topLevelItemCount(), 2);
        EXPECT_EQ(form->treeModele->topLevelItem(0)->text(0), QStringLiteral("Modèle A"));
        EXPECT_EQ(form->treeModele->topLevelItem(1)->text(0), QStringLiteral("Modèle B"));
        // No model is chosen on opening, so the grid stays empty until the first click in the
        // tree.
        EXPECT_EQ(form->grdPeriode->rowCount(), 0);

        ClicModele(QStringLiteral("Modèle B"));
        EXPECT_EQ(form->ModeleSelectionne()->Id, kModeleB);
        EXPECT_EQ(Noeud(QStringLiteral("Modèle B"))->checkState(0), Qt::Checked);
        // Model B is clicked first so that this click has a tick to take away: A becomes checked
        // and B must lose its mark.
        ClicModele(QStringLiteral("Modèle A"));
        EXPECT_EQ(Noeud(QStringLiteral("Modèle B"))->checkState(0), Qt::Unchecked);
        EXPECT_EQ(Noeud(QStringLiteral("Modèle A"))->checkState(0), Qt::Checked);
        // Ticking a box selects its model too.
        Noeud(QStringLiteral("Modèle B"))->setCheckState(0, Qt::Checked);
        // The box was ticked from code, without a mouse event, so the window can only have
        // followed it through the tree's change notification.
        EXPECT_EQ(form->ModeleSelectionne()->Id, kModeleB);
        EXPECT_EQ(Noeud(QStringLiteral("Modèle A"))->checkState(0), Qt::Unchecked);
        ClicModele(QStringLiteral("Modèle A"));
        // The fixture stores every period of model A as closed and unpublished. The two-column
        // form of the text has no third field because Grille leaves it out.
        const QString attendu = c.colonnes == 3
                                    ? QStringLiteral("Noël:Fermé:- Pâques:Fermé:- Juin:Fermé:- :Fermé:-")
                                    : QStringLiteral("Noël:Fermé Pâques:Fermé Juin:Fermé :Fermé");
        EXPECT_EQ(Grille(), attendu);
        form.reset();
    }
}

// Clicks in the grid: opening closes the other period and unpublishes the
// opened one; the "Parent" cell of an open period changes nothing; a period
// without a label is refused in French; the cells show the flags.
TEST_F(BulletinVerouillage, ClicksFollowTheLockRules)
{
    // Each string holds one character per period, in grid order: "1000" opens Noël alone and
    // "0010" publishes Juin alone, which is what the first comparison of the grid shows.
    RemetPeriodes(Db(), kModeleA, QStringLiteral("1000"), QStringLiteral("0010"));
    Ouvre();
    ClicModele(QStringLiteral("Modèle A"));
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Ouvert:- Pâques:Fermé:- Juin:Fermé:P :Fermé:-"));
    const TCellAttributes ouvert =
        form->grdPeriode->cellAttributes(0, TFrmBulletinVerouillage::kColProfesseur);
    const TCellAttributes ferme =
        form->grdPeriode->cellAttributes(1, TFrmBulletinVerouillage::kColProfesseur);
    EXPECT_EQ(ouvert.background, QColor(0xD7, 0xFF, 0xD7));
    EXPECT_EQ(ferme.background, QColor(0xFF, 0x66, 0x7D));
    EXPECT_TRUE(ferme.readOnly);
    // Equal cache keys mean that both images share the same data, so this proves the cell uses the
    // shared icon itself without comparing pixels.
    EXPECT_EQ(form->grdPeriode->cellImage(0, TFrmBulletinVerouillage::kColProfesseur).cacheKey(),
              img16().at(ImagesPartagees::kPeriodeOuverte).cacheKey());
    EXPECT_EQ(form->grdPeriode->cellImage(1, TFrmBulletinVerouillage::kColProfesseur).cacheKey(),
              img16().at(ImagesPartagees::kPeriodeFermee).cacheKey());

    // One click has three effects: Juin opens, Noël closes because only one period may be open,
    // and Juin loses its P because an open period is not published.
    ClicCellule(2, TFrmBulletinVerouillage::kColProfesseur);
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Fermé:- Pâques:Fermé:- Juin:Ouvert:- :Fermé:-"));
    ClicCellule(2, TFrmBulletinVerouillage::kColParent);
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Fermé:- Pâques:Fermé:- Juin:Ouvert:- :Fermé:-"));
    // The same column reacts on a closed period: Pâques goes from "-" to "P" while Juin stays
    // open.
    ClicCellule(1, TFrmBulletinVerouillage::kColParent);
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Fermé:- Pâques:Fermé:P Juin:Ouvert:- :Fermé:-"));
    {
        // The scripted Ok answers the box that the click brings up, and the block limits that
        // script to this one click.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        ClicCellule(3, TFrmBulletinVerouillage::kColProfesseur);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kMessagePeriodeSansLibelle);
    }
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Fermé:- Pâques:Fermé:P Juin:Ouvert:- :Fermé:-"));
    // Nothing is written before "Terminer".
    EXPECT_EQ(FlagsStockes(Db(), kModeleA), qMakePair(QStringLiteral("1000"), QStringLiteral("0010")));
}

// "Terminer" saves, then sends the models; 6054 goes out once the save
// succeeded whatever the platform answers; a refused synchronisation keeps
// the window open, and pressing again saves nothing new and retries.
TEST_F(BulletinVerouillage, FinishSavesSendsAndClosesOnlyWhenThePlatformTookIt)
{
    // The platform is set to refuse before the window opens, so the first "Terminer" saves
    // successfully and then fails to synchronise.
    plateforme.reponse = false;
    Ouvre();
    ClicModele(QStringLiteral("Modèle B"));
    ClicCellule(1, TFrmBulletinVerouillage::kColProfesseur);
    // Leaving model B with an unsaved change must not lose it: a single "Terminer" is later
    // expected to store "01" for B as well as "1000" for A.
    ClicModele(QStringLiteral("Modèle A"));
    ClicCellule(0, TFrmBulletinVerouillage::kColProfesseur);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kMessageModelesRefuses);
    }
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("1000"));
    EXPECT_EQ(FlagsStockes(Db(), kModeleB).first, QStringLiteral("01"));
    // InitParam has to come before the synchronisation, and one synchronisation covers both
    // changed models.
    EXPECT_EQ(plateforme.appels, (QStringList{QStringLiteral("InitParam %1 1").arg(school.year),
                                              QStringLiteral("SynchroniseModelesBulletins 1")}));
    // Two models were saved but the windows are told once, and they are told even though the
    // platform refused.
    EXPECT_EQ(recepteur.recus, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);

    // The call list is emptied so that the next size counts the second attempt alone; the message
    // counter is left running and therefore reaches 2.
    plateforme.reponse = true;
    plateforme.appels.clear();
    QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
    EXPECT_EQ(plateforme.appels.size(), 2);
    EXPECT_EQ(recepteur.recus, 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("1000"));
    EXPECT_EQ(FlagsStockes(Db(), kModeleB).first, QStringLiteral("01"));
}

// The platform configured but no engine installed: the locks and the
// publication are saved, the window says nothing was sent and closes; once an
// engine is there, "Terminer" with nothing changed sends the stored flags.
TEST_F(BulletinVerouillage, WithoutEngineSaysNothingWasSentAndSendsLater)
{
    // The two versions differ in two ways: version 0 has no "Parent" column to click, and its
    // synchronisation goes through another engine call.
    for (int version : {1, 0}) {
        SCOPED_TRACE(version);
        GlobalParams.WEB_VERS = version;
        // Restores the starting point for each round, since the previous one has saved other
        // flags. Noël starts open on purpose: opening Pâques closes it, and only then can its
        // "Parent" cell be used, giving "0100" and, for version 1, "1000".
        RemetPeriodes(Db(), kModeleA, QStringLiteral("1000"), QStringLiteral("0000"));
        // Needed in each round, because the end of the previous one has put an engine back.
        InstallSynchronisationPlateforme({});
        Ouvre();
        ClicModele(QStringLiteral("Modèle A"));
        ClicCellule(1, TFrmBulletinVerouillage::kColProfesseur);
        if (version == 1)
            ClicCellule(0, TFrmBulletinVerouillage::kColParent);
        {
            ScriptedMessageResponder boites({MessageAnswer::Ok});
            QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(
                boites.Shown().at(0).text,
                QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été "
                               "envoyé."));
            EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
        }
        EXPECT_EQ(FlagsStockes(Db(), kModeleA),
                  qMakePair(QStringLiteral("0100"),
                            version == 1 ? QStringLiteral("1000") : QStringLiteral("0000")));
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(plateforme.appels.isEmpty());

        InstallSynchronisationPlateforme([this] { return std::make_unique<SynchroVerrou>(plateforme); });
        Ouvre();
        {
            // No answer is scripted, as this "Terminer" should finish without showing a box.
            ScriptedMessageResponder boites;
            QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
        // The user changed nothing in this new window, yet the models are still sent, so an
        // earlier save without an engine can be caught up later.
        EXPECT_EQ(plateforme.appels,
                  (QStringList{QStringLiteral("InitParam %1 1").arg(school.year),
                               version == 1 ? QStringLiteral("SynchroniseModelesBulletins 1")
                                            : QStringLiteral("SyncBulletinModels")}));
        EXPECT_EQ(form->result(), QDialog::Accepted);
        // The recorded calls must be emptied before the next round, which expects to find none
        // after its first "Terminer".
        plateforme.appels.clear();
        form.reset();
    }
}

// Without the platform: saved and closed, nothing sent; "Annuler" writes
// nothing and sends nothing.
TEST_F(BulletinVerouillage, WithoutPlatformAndCancel)
{
    // The version is still 1, so the missing address alone is enough to turn the platform off.
    GlobalParams.WEB_URL.clear();
    Ouvre();
    ClicModele(QStringLiteral("Modèle A"));
    ClicCellule(1, TFrmBulletinVerouillage::kColProfesseur);
    QTest::mouseClick(form->wmWizard1->btnAnnuler, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0000"));
    EXPECT_EQ(recepteur.recus, 0);

    // This new window starts again from the stored flags, which the cancelled change left at
    // "0000".
    Ouvre();
    ClicModele(QStringLiteral("Modèle A"));
    ClicCellule(1, TFrmBulletinVerouillage::kColProfesseur);
    QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0100"));
    EXPECT_TRUE(plateforme.appels.isEmpty());
    // The message follows the save and not the synchronisation: it goes out here without any
    // platform, and the cancelled window added nothing to the count.
    EXPECT_EQ(recepteur.recus, 1);
}

// A user without the report cards' module: "Terminer" shows the refusal,
// writes nothing, tells no window and keeps the changes on screen.
TEST_F(BulletinVerouillage, FinishRefusedWithoutTheRight)
{
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    // Holds until the end of the test. The window still opens and accepts clicks without the
    // right; the refusal comes only from "Terminer".
    SessionDroits session(sansModule);
    Ouvre();
    ClicModele(QStringLiteral("Modèle A"));
    ClicCellule(1, TFrmBulletinVerouillage::kColProfesseur);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        QTest::mouseClick(form->wmWizard1->btnTerminer, Qt::LeftButton);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kRefusDroit);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0000"));
    EXPECT_EQ(recepteur.recus, 0);
    EXPECT_TRUE(plateforme.appels.isEmpty());
    EXPECT_EQ(Grille(), QStringLiteral("Noël:Fermé:- Pâques:Ouvert:- Juin:Fermé:- :Fermé:-"));
}

// Two-year mode: the banner, and the models of the previous year's grids
// (the caller's year has none).
TEST_F(BulletinVerouillage, TwoYearModeListsThePreviousYear)
{
    GlobalParams.NOCHK_GRIL = true;
    // A year after the fixture's, for which no grid exists: opened directly it lists no model,
    // while the previous-year entry point finds the two models.
    TEcole suivante(QStringLiteral("0"), school.year + 1, QString(), false, TDateTime(), std::nullopt, false);
    form = std::make_unique<TFrmBulletinVerouillage>();
    form->SetEcole(&suivante);
    form->FormShow();
    EXPECT_EQ(form->treeModele->topLevelItemCount(), 0);

    form = std::make_unique<TFrmBulletinVerouillage>();
    form->SetEcoleAnneePrecedente(&suivante);
    form->FormShow();
    form->show();
    // The window must now work on a school other than the one it was given: its year is one less
    // than that of suivante and it is marked as past.
    ASSERT_NE(form->Ecole(), nullptr);
    EXPECT_EQ(form->Ecole()->AnneeScolaire, school.year);
    EXPECT_TRUE(form->Ecole()->AnneePassee);
    EXPECT_TRUE(form->panMode2Annees->isVisible());
    EXPECT_EQ(form->panEntete->height(), 70);
    EXPECT_EQ(form->treeModele->topLevelItemCount(), 2);

    ClicModele(QStringLiteral("Modèle A"));
    ClicCellule(2, TFrmBulletinVerouillage::kColProfesseur);
    // Lets pending repaints happen before the window is captured, so the image shows the last
    // click.
    QApplication::processEvents();
    // The directory is a macro that must expand to a string literal, as QStringLiteral requires;
    // mkpath also succeeds when the directory already exists.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/verrouillage-bulletins.png");
    ASSERT_TRUE(form->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace
