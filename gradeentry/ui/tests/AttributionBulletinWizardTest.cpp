/*
 * Walks the attribution wizard through its pages with simulated clicks and keys, then compares the
 * form's pending state and the database tables with the expected outcome. Each test inserts its
 * rows first, opens a form with Ouvre, and finds rows by label so that list order does not matter.
 * Ticks only fill the pending collections read through Etat(); the card tables are checked after
 * Terminer or Annuler is clicked. A ScriptedMessageResponder has to exist before the action that
 * raises a box. The platform factory and GlobalParams outlive a test, so the fixture resets them.
 */
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/AttributionBulletins.h"
#include "gradeentry/tests/AttributionFixture.h"
#include "gradeentry/ui/Frm_AttributionBulletin.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/ui/WizardPages.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace AttributionFixture;

namespace {

// Stands in for the school platform and logs, in call order, the check and the retrieval of marks,
// so that the removal test can prove that the first ran and the second did not.
class SynchroAssistant : public TSynchronisationPlateforme
{
public:
    // Only a reference is kept: the log stays readable after the instance is gone, but the list
    // must outlive every instance the factory makes.
    explicit SynchroAssistant(QStringList &appels) : m_appels(appels) {}
    void InitParam(TEcole *, int) override {}
    int VerifiePlateforme(QString &) override
    {
        m_appels << QStringLiteral("VerifiePlateforme");
        return 1;
    }
    bool RecupereNouvellesCotes() override
    {
        m_appels << QStringLiteral("RecupereNouvellesCotes");
        return true;
    }
    // Year 0 matches no real school year. The removal test relies on this mismatch to get the
    // platform panel shown and the exchange of marks skipped.
    int GetAnneeScolairePlateforme() override { return 0; }
    bool EnvoieParents(const TParent *, bool) override { return false; }
    bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return false; }
    bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
    {
        return false;
    }

private:
    QStringList &m_appels;
};

// A landscape layout with a value of each kind and a check box.
QByteArray LayoutApercu()
{
    // Builds the template in memory and returns it serialised, in the form the LAYOUT column
    // takes.
    TReportTemplate t;
    t.name = QStringLiteral("apercu");
    TReportPageTemplate page;
    // Landscape decides which preview pane is filled: the preview test expects a page in
    // frPreviewPaysage and none in frPreviewPortrait.
    page.orientation = QPageLayout::Landscape;
    TReportBand bande;
    bande.kind = TBandKind::MasterData;
    bande.name = QStringLiteral("Donnees");
    bande.dataset = QStringLiteral("frUserDataset1");
    bande.height = 40;
    TReportView memo;
    memo.name = QStringLiteral("Memo1");
    // The bars keep an empty value visible. With the preview values this prints "0|14282722||0":
    // EvalMaths 0, COLBCK2 14282722, an empty NOM_ELEVE and CPU1 0.
    memo.text = QStringLiteral("[EvalMaths]|[COLBCK2]|[NOM_ELEVE]|[CPU1]");
    memo.rect = QRectF(0, 0, 400, 20);
    TReportView coche;
    coche.name = QStringLiteral("CheckBox1");
    // This text must not reach the page as text; the preview test checks that "coché" is missing
    // from the printed strings.
    coche.text = QStringLiteral("coché");
    coche.rect = QRectF(0, 20, 100, 20);
    // The two views stack exactly in the band: the memo takes heights 0 to 20 and the check box 20
    // to 40, the band's full height.
    bande.views = {memo, coche};
    page.bands = {bande};
    t.pages = {page};
    return WriteReportTemplate(t);
}

class AttributionBulletinWizard : public ::testing::Test, public AttributionEcole
{
protected:
    // An empty factory means no platform, so a test starts without one unless it installs its own
    // before Ouvre.
    AttributionBulletinWizard() { InstallSynchronisationPlateforme({}); }
    ~AttributionBulletinWizard() override
    {
        // The form goes first, while the factory and the settings it was opened with are still in
        // place. Left to the member's own destructor, it would go after the resets below.
        form.reset();
        InstallSynchronisationPlateforme({});
        GlobalParams.WEB_URL.clear();
        GlobalParams.WEB_VERS = 0;
        GlobalParams.SRCINFELEV.clear();
    }

    // Opens a fresh form in the order the tests depend on: school mode, year, FormShow, then the
    // real show. A second call replaces the earlier form, so pointers to its rows become invalid.
    void Ouvre(bool fondamental = false)
    {
        form = std::make_unique<TFrmAttributionBulletin>();
        form->InitForSchool(nullptr, fondamental);
        form->AnneeScolaire = school.year;
        form->FormShow();
        form->show();
        // The clicks are aimed with visualItemRect, so the window has to be on screen first. A
        // failed assertion here leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Returns the first top-level row whose first column starts with the given text. Labels must
    // be long enough to be unique: "Trois" alone would match both "Trois périodes" and "Trois
    // autres". A missing row records a failure and gives null.
    QTreeWidgetItem *Ligne(QTreeWidget *liste, const QString &debut)
    {
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            if (liste->topLevelItem(i)->text(0).startsWith(debut))
                return liste->topLevelItem(i);
        ADD_FAILURE() << debut.toStdString();
        return nullptr;
    }

    void CocheModele(const QString &libelle)
    {
        QTreeWidgetItem *item = Ligne(form->tvModeleBulletin, libelle);
        ASSERT_TRUE(item);
        // The click lands in the middle of the row, on the label, and still ticks the model. The
        // grid lists behave differently and need ClicCoche.
        const QRect r = form->tvModeleBulletin->visualItemRect(item);
        QTest::mouseClick(form->tvModeleBulletin->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(item->checkState(0), Qt::Checked);
    }

    // A click in the row's box area.
    void ClicCoche(QTreeWidget *liste, QTreeWidgetItem *item)
    {
        // Eight pixels from the row's left edge falls on the check box. A click 60 pixels in lands
        // on the label and ticks nothing, as the Terminer test shows.
        const QRect r = liste->visualItemRect(item);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    }

    // Joins the two codes of a grid with a space, the label its row carries in both grid lists.
    static QString Texte(const QPair<QString, QString> &g) { return g.first + QLatin1Char(' ') + g.second; }

    std::unique_ptr<TFrmAttributionBulletin> form;
};

} // namespace

TEST_F(AttributionBulletinWizard, ListsInNormalAndPrimarySchoolMode)
{
    const auto secondaire = Grille(QStringLiteral("1G"));
    const auto primaire = Grille(QStringLiteral("P1"));
    for (const bool fondamental : {false, true}) {
        SCOPED_TRACE(fondamental ? std::string("primaire") : std::string("normal"));
        Ouvre(fondamental);
        // Unlike Ligne, this compares the whole label and reports no failure, so it can also be
        // used to assert that a row is absent.
        const auto contient = [](QTreeWidget *liste, const QString &texte) {
            for (int i = 0; i < liste->topLevelItemCount(); ++i)
                if (liste->topLevelItem(i)->text(0) == texte)
                    return true;
            return false;
        };
        // Primary mode removes the secondary grid from the attribution list, while the replacement
        // list below keeps it in both modes.
        EXPECT_EQ(contient(form->lstBulletinClasse, Texte(secondaire)), !fondamental);
        EXPECT_TRUE(contient(form->lstBulletinClasse, Texte(primaire)));
        EXPECT_TRUE(contient(form->lvChangementBulletinClasse, Texte(secondaire))) << "toutes les classes";
        EXPECT_EQ(contient(form->tvModeleBulletin, QStringLiteral("Trois périodes")), !fondamental);
        EXPECT_TRUE(contient(form->tvModeleBulletin, QStringLiteral("Primaire")));
        // The old model is left out in both modes, whereas "Primaire" is offered in both.
        EXPECT_FALSE(contient(form->tvModeleBulletin, QStringLiteral("Ancien modèle")));
        // isVisibleTo asks whether the widget would show if the form did, so the answer does not
        // depend on the form being exposed.
        EXPECT_FALSE(form->rbResynchForm3->isVisibleTo(form.get()));
        EXPECT_FALSE(form->btnReferentielWBE->isVisibleTo(form.get())) << "aucun référentiel installé";
    }
    // The form is opened again after the setting changes, and only then is the third
    // resynchronisation choice expected.
    GlobalParams.SRCINFELEV = QStringLiteral("Siel (spécialisé)");
    Ouvre();
    EXPECT_TRUE(form->rbResynchForm3->isVisibleTo(form.get()));
}

TEST_F(AttributionBulletinWizard, TickingAnotherModelResetsTheReplacementChoices)
{
    const auto g = Grille(QStringLiteral("1G"));
    // The definition is inserted before Ouvre so that the grid's row already names its current
    // model in column 1.
    InsereDefinitionAttrib(810001, g.first, g.second, kModeleTrois, school.year);
    Ouvre();
    EXPECT_EQ(Ligne(form->lstBulletinClasse, Texte(g))->text(1), QStringLiteral("Trois périodes"));
    // This choice leads to the replacement page after the model page; the default choice leads to
    // the period page instead.
    form->RadioButton1->click();
    ASSERT_TRUE(form->wmWizard1->Next());
    EXPECT_FALSE(form->wmWizard1->btnSuivant->isEnabled()) << "aucun modèle coché";
    CocheModele(QStringLiteral("Trois autres"));
    EXPECT_TRUE(form->wmWizard1->btnSuivant->isEnabled());
    QTreeWidgetItem *choisi = Ligne(form->tvModeleBulletin, QStringLiteral("Trois autres"));
    // Clearing the box from code must be undone by the form, so that once a model is chosen there
    // is always one ticked.
    choisi->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(choisi->checkState(0), Qt::Checked) << "un modèle reste coché";
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentName(), form->wpRemplacement->Name);
    // The same row pointer is used after going back and forth, so the test also relies on the
    // replacement list not being rebuilt in between.
    QTreeWidgetItem *ligne = Ligne(form->lvChangementBulletinClasse, Texte(g));
    ClicCoche(form->lvChangementBulletinClasse, ligne);
    EXPECT_EQ(ligne->checkState(0), Qt::Checked);
    // Column 2 holds the replacement model, and the pending collection must gain one entry at the
    // same time.
    EXPECT_EQ(ligne->text(2), QStringLiteral("Trois autres"));
    EXPECT_EQ(form->Etat().DefinitionsARemplacer.size(), 1);

    ASSERT_TRUE(form->wmWizard1->Back());
    CocheModele(QStringLiteral("Quatre périodes"));
    // Changing the model drops the tick, the column text and the pending entry together. An entry
    // left behind would still point at the model chosen before.
    EXPECT_EQ(ligne->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(ligne->text(2).isEmpty());
    EXPECT_TRUE(form->Etat().DefinitionsARemplacer.isEmpty());
    EXPECT_EQ(Ligne(form->tvModeleBulletin, QStringLiteral("Trois autres"))->checkState(0), Qt::Unchecked);

    // Another number of periods: the warning, and the row unticked.
    ASSERT_TRUE(form->wmWizard1->Next());
    // The responder has to exist before the key press, since the box is raised and answered while
    // the key is being handled.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // Space acts on the current row, so the row is made current first. This reaches the tick by
    // keyboard rather than through ClicCoche.
    form->lvChangementBulletinClasse->setCurrentItem(ligne);
    QTest::keyClick(form->lvChangementBulletinClasse, Qt::Key_Space);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text,
              QStringLiteral(
                  "Le nombre de période de l'ancien modèle de bulletin est différent de celui du nouveau "
                  "modèle.\r\nCe cas particulier doit être géré par le support technique d'Quio."));
    EXPECT_EQ(ligne->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(form->Etat().DefinitionsARemplacer.isEmpty());
}

TEST_F(AttributionBulletinWizard, PreviewPreparedWithThePreviewValues)
{
    // The layout is stored before the form opens, and only for one model, so that the same form
    // can show both the empty and the filled preview.
    ExecAttrib(QStringLiteral("UPDATE BULLETIN_MODELE SET LAYOUT = :bLayout WHERE MODELEID = :iId"),
               {{"bLayout", LayoutApercu()}, {"iId", kModeleTrois}});
    Ouvre();
    ASSERT_TRUE(form->wmWizard1->Next());
    CocheModele(QStringLiteral("Quatre périodes"));
    // A model without a layout leaves no report at all, not an empty one, and the next model must
    // then build its own.
    EXPECT_EQ(form->Apercu(), nullptr) << "sans mise en page, pas d'aperçu";
    EXPECT_EQ(form->frPreviewPortrait->Page(), nullptr);

    CocheModele(QStringLiteral("Trois périodes"));
    ASSERT_TRUE(form->Apercu());
    ASSERT_FALSE(form->Apercu()->Pages().empty());
    const QStringList textes = form->Apercu()->Pages().front().Texts();
    // These are the fixed preview values described in LayoutApercu, not data from a pupil: the
    // name field stays empty.
    EXPECT_TRUE(textes.contains(QStringLiteral("0|14282722||0")))
        << textes.join(QLatin1Char('/')).toStdString();
    EXPECT_FALSE(textes.contains(QStringLiteral("coché")));
    EXPECT_TRUE(form->frPreviewPaysage->Page());
    EXPECT_EQ(form->frPreviewPortrait->Page(), nullptr);

    // "&Mettre à jour le modèle": an unreadable file is refused and the
    // layout stays.
    QTemporaryDir dossier;
    const QString mauvais = dossier.filePath(QStringLiteral("mauvais.json"));
    {
        // The inner block closes the file, which flushes it to disk before the wizard tries to
        // read it.
        QFile f(mauvais);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pas un modèle");
    }
    // Copied before the attempt, so that the comparison after the refusal is with the old bytes.
    const QByteArray avant = form->Etat().ModeleChoisi->GetLayout();
    // Takes the place of the file dialog, which would otherwise block the test. It captures the
    // path by reference, which holds because the action is triggered within this test.
    form->ChoisitFichierModele = [&] { return mauvais; };
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        form->Changerdemodle1->trigger();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().first().text.contains(QStringLiteral("mauvais.json")));
    }
    EXPECT_EQ(form->Etat().ModeleChoisi->GetLayout(), avant);
    // The unchanged layout is not enough: a refused file must not mark the models as modified
    // either.
    EXPECT_FALSE(form->Etat().Modeles->IsModified());
}

TEST_F(AttributionBulletinWizard, PeriodPageShowsTBAndRefusesABadCellNamingItsPeriod)
{
    Ouvre();
    ASSERT_TRUE(form->wmWizard1->Next());
    CocheModele(QStringLiteral("Trois périodes"));
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentName(), form->wpPeriode->Name);
    TStringGrid *g = form->grdPeriode;
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->cellText(0, 0), QStringLiteral("Noël"));
    EXPECT_EQ(g->cellText(0, 4), QStringLiteral("10"));
    // Cells are addressed by row, then column. Some mark cells show "TB" instead of a number, and
    // the one tested below cannot be edited.
    EXPECT_EQ(g->cellText(1, 4), QStringLiteral("TB"));
    EXPECT_EQ(g->cellText(2, 3), QStringLiteral("TB"));
    EXPECT_FALSE(g->cellFlags(2, 3) & Qt::ItemIsEditable);
    // The period's name can't even be selected, while the mark in column 3 of the same row is
    // editable.
    EXPECT_FALSE(g->cellFlags(0, 0) & Qt::ItemIsSelectable);
    EXPECT_TRUE(g->cellFlags(0, 3) & Qt::ItemIsEditable);

    // Row 0 gets a valid mark and row 1 an impossible date. Next must refuse the page as a whole,
    // so the valid 25 must not reach the model, which still holds 20.
    g->setCellText(0, 3, QStringLiteral("25"));
    g->setCellText(1, 1, QStringLiteral("32/13/2024"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(form->wmWizard1->Next());
        ASSERT_EQ(boites.Shown().size(), 1);
        // The message names the period of the faulty row, "Pâques" for row 1, and not the first
        // row edited.
        EXPECT_TRUE(boites.Shown().first().text.startsWith(QStringLiteral("Période « Pâques » :")));
    }
    EXPECT_EQ(form->wmWizard1->CurrentName(), form->wpPeriode->Name);
    EXPECT_EQ(LignesPeriodesModele(form->Etat().ModeleChoisi)[0].CoteMatiere, QStringLiteral("20"))
        << "rien n'est recopié";
    // Once the date is valid, the 25 still waiting in the grid is copied by the same Next that
    // leaves the page.
    g->setCellText(1, 1, QStringLiteral("1/12/%1").arg(school.year));
    ASSERT_TRUE(form->wmWizard1->Next());
    EXPECT_EQ(LignesPeriodesModele(form->Etat().ModeleChoisi)[0].CoteMatiere, QStringLiteral("25"));
    EXPECT_EQ(form->wmWizard1->CurrentName(), form->wpBulletinClasse->Name);
}

TEST_F(AttributionBulletinWizard, AGridTickedTwiceMakesOneDefinitionAndTerminerWritesTheCards)
{
    const auto g = Grille(QStringLiteral("1G"));
    Ouvre();
    ASSERT_TRUE(form->wmWizard1->Next());
    CocheModele(QStringLiteral("Trois périodes"));
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentName(), form->wpBulletinClasse->Name);
    EXPECT_FALSE(form->wmWizard1->btnTerminer->isEnabled() && form->wmWizard1->btnTerminer->isVisible());
    QTreeWidgetItem *ligne = Ligne(form->lstBulletinClasse, Texte(g));
    // The second click must not untick the row or add a second definition: one entry stays pending
    // after both.
    ClicCoche(form->lstBulletinClasse, ligne);
    ClicCoche(form->lstBulletinClasse, ligne);
    EXPECT_EQ(ligne->checkState(0), Qt::Checked);
    EXPECT_EQ(ligne->text(1), QStringLiteral("Trois périodes"));
    EXPECT_EQ(form->Etat().DefinitionsARemplir.size(), 1);
    // A click on the label is no tick.
    QTreeWidgetItem *autre = form->lstBulletinClasse->topLevelItem(0) == ligne
                                 ? form->lstBulletinClasse->topLevelItem(1)
                                 : form->lstBulletinClasse->topLevelItem(0);
    // Any other row will do, so the list needs at least two. The click 60 pixels in falls on the
    // label, past the box.
    const QRect r = form->lstBulletinClasse->visualItemRect(autre);
    QTest::mouseClick(form->lstBulletinClasse->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + 60, r.center().y()));
    EXPECT_EQ(autre->checkState(0), Qt::Unchecked);

    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/attribution-bulletins-grilles.png");
    ASSERT_TRUE(form->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);

    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentName(), form->wpCreation->Name);
    // The click saves before it returns, so the tables can be read at once: one definition for the
    // grid and one card for each of its pupils.
    form->wmWizard1->btnTerminer->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 1);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")),
              int(ElevesGrille(g).size()));
}

TEST_F(AttributionBulletinWizard, AnnulerWritesNothing)
{
    const auto g = Grille(QStringLiteral("1G"));
    Ouvre();
    ASSERT_TRUE(form->wmWizard1->Next());
    CocheModele(QStringLiteral("Trois périodes"));
    ASSERT_TRUE(form->wmWizard1->Next());
    // Edits the first period's mark, so the model held in memory differs from the table when the
    // wizard is cancelled.
    form->grdPeriode->setCellText(0, 3, QStringLiteral("33"));
    ASSERT_TRUE(form->wmWizard1->Next());
    QTreeWidgetItem *ligne = Ligne(form->lstBulletinClasse, Texte(g));
    ClicCoche(form->lstBulletinClasse, ligne);
    EXPECT_EQ(ligne->text(1), QStringLiteral("Trois périodes"));
    // Back to the start page: the grid's new definition is withdrawn.
    while (form->wmWizard1->CurrentName() != form->wpStart->Name)
        ASSERT_TRUE(form->wmWizard1->Back());
    // Going back to the start page must clear the row and the pending list together, even before
    // Annuler is clicked.
    EXPECT_EQ(ligne->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(ligne->text(1).isEmpty());
    EXPECT_TRUE(form->Etat().DefinitionsARemplir.isEmpty());
    form->wmWizard1->btnAnnuler->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 0);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")), 0);
    // The table must still hold 20, not the 33 accepted on the period page. Reading it as a number
    // ignores how the database formats decimals.
    EXPECT_EQ(
        TexteAttrib(QStringLiteral("SELECT COTE_TOTAL FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iId AND "
                                   "PERIODENUM = 1"),
                    {{"iId", kModeleTrois}})
            .toDouble(),
        20.0);
}

TEST_F(AttributionBulletinWizard, RemovalAsksTwiceWordedAndNoWritesNothing)
{
    const auto g = Grille(QStringLiteral("1G"));
    InsereDefinitionAttrib(810001, g.first, g.second, kModeleTrois, school.year);
    // Incremented before use, so the first card is 840001, and each pupil of the grid gets one.
    int carte = 840000;
    for (int eleve : ElevesGrille(g))
        InsereCarteAttrib(++carte, eleve, 810001, school.year, g.first, g.second, 3, QStringLiteral("11"));
    // The .invalid domain is reserved and never resolves, so no real server can be reached.
    GlobalParams.WEB_URL = QStringLiteral("https://lumeval.invalid");
    GlobalParams.WEB_VERS = 1;
    QStringList appels;
    // The factory and the settings are in place before Ouvre, because the platform panel is
    // checked as soon as the form is open.
    InstallSynchronisationPlateforme([&] { return std::make_unique<SynchroAssistant>(appels); });
    Ouvre();
    EXPECT_FALSE(form->pnlPlateforme->isHidden()) << "plateforme dans une autre année";
    form->rbSupprime->click();
    ASSERT_TRUE(form->wmWizard1->Next());
    // Removal needs no model, so the first Next goes straight to the grid list, and Terminer is
    // already enabled there.
    ASSERT_EQ(form->wmWizard1->CurrentName(), form->wpBulletinClasse->Name);
    EXPECT_TRUE(form->wmWizard1->btnTerminer->isEnabled());
    ClicCoche(form->lstBulletinClasse, Ligne(form->lstBulletinClasse, Texte(g)));
    EXPECT_TRUE(form->Etat().DefinitionsARemplir.isEmpty()) << "la suppression ne crée rien";
    const QString question =
        QStringLiteral("Confirmez vous la suppression de l'attribution de ce modèle aux grilles "
                       "selectionnées ?\r\n\r\nATTENTION : TOUTES LES COTES attribuées aux élèves "
                       "seront DÉFINITIVEMENT SUPPRIMÉES");
    {
        // No leaves the form open and the rows in place, so the same button can be clicked again
        // below.
        ScriptedMessageResponder boites{MessageAnswer::No};
        form->wmWizard1->btnTerminer->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, question);
    }
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 1);
    EXPECT_FALSE(appels.contains(QStringLiteral("RecupereNouvellesCotes")));
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        form->wmWizard1->btnTerminer->click();
        // The question is asked again on the second attempt; the earlier answer is not remembered.
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 0);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")), 0);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE")), 0);
    // Covers both attempts: the platform was checked once in total, and its marks were never
    // retrieved.
    EXPECT_EQ(appels, QStringList{QStringLiteral("VerifiePlateforme")}) << "rien n'est échangé";
}
