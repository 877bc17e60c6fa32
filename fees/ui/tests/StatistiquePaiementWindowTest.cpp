// "Statistique des paiements" docked from the fee tab of a logged-in user:
// the per-fee view and its totals, the print exchange (nothing ticked, the
// letters with and without recording them, the list by class) and the
// reminder menu across the tabs.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "fees/RappelsStatistique.h"
#include "fees/tests/StatistiqueFixture.h"
#include "fees/ui/Frm_Statistique_Paiement.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// One year for the school fixture and for the fee rows written on top of it.
constexpr int kAnneeSp = 2024;

// Keeps the database, the main window and the text of each preview for one test. The previews are
// collected in apercus, so a test can tell how many documents were shown and what they said.
class FenetreStatistique : public ::testing::Test
{
protected:
    FenetreStatistique()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        const SchoolFixtureResult school = BuildSchoolFixture({60, 0, kAnneeSp});
        // Copied before FLG_PROVIS is changed below, so that the destructor gives back the earlier
        // value.
        saved = GlobalParams;
        QList<int> ids;
        // Takes the first five pupils who haven't left; all five are needed, as ids[0] to ids[4]
        // are read without a check.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && ids.size() < 5)
                ids << id;
        fx.Ecrit(kAnneeSp, ids[0], ids[1], ids[2], ids[3], ids[4]);
        CurrentUser = TUser();
        GlobalParams.FLG_PROVIS = false;
        InstallStatistiquePaiementCommand();
        // One entry per document, its pages' texts joined by line breaks, so a word can be looked
        // for without knowing its page. The handler writes to this fixture and is removed in the
        // destructor, while apercus still exists.
        SetReportPreviewHandler([this](TReportDocument &document) {
            QStringList textes;
            for (const TReportPage &page : document.Pages())
                textes << page.Texts();
            apercus << textes.join(QLatin1Char('\n'));
            return true;
        });
    }
    ~FenetreStatistique() override
    {
        // The window is closed before the handler, the command and the globals it works with are
        // taken away.
        main.reset();
        SetReportPreviewHandler(nullptr);
        UnregisterModuleCommand(QStringLiteral("btnStatistiquePaiement"));
        GlobalParams = saved;
        CurrentUser = TUser();
    }

    TFrmStatistiquePaiement *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1400, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquePaiement"));
        // EXPECT followed by a plain return: an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Statistique des paiements"));
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmStatistiquePaiement *>(main->DockedForm());
    }

    // Delivers the event at once, so its effects can be checked on the next line. The event stays
    // the caller's and can be sent again.
    static void Envoie(QWidget *w, QEvent &e) { QCoreApplication::sendEvent(w, &e); }

    // Looks at the top level only and wants the exact text; null if no fee has that name.
    static QTreeWidgetItem *Racine(QTreeWidget *t, const QString &texte)
    {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0) == texte)
                return t->topLevelItem(i);
        return nullptr;
    }

    // Counts all reminder rows, those marked obsolete included.
    static int Rappels() { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL")).toInt(); }

    TQuioGlobalParams saved;
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TFrmMain> main;
    StatistiqueFixture fx;
    QStringList apercus;
};

} // namespace

// One long scenario: ticks, recorded reminders and the chosen view carry over from one step to the
// next, so the order of the steps matters.
TEST_F(FenetreStatistique, PerFeeViewLettersAndLists)
{
    TFrmStatistiquePaiement *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblTitre->text(), QStringLiteral("Statistique de l'école"));
    EXPECT_TRUE(w->sbtnFrais->isChecked());
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("Liste des impayés par frais"));
    EXPECT_EQ(w->PageControl1->tabText(1), QStringLiteral("Solde globaux"));
    QStringList racines;
    for (int i = 0; i < w->tvStatistique->topLevelItemCount(); ++i)
        racines << w->tvStatistique->topLevelItem(i)->text(0);
    // Comparing the lists checks the order of the fees as well as their names.
    EXPECT_EQ(racines,
              (QStringList{QStringLiteral("Cotisation"), QStringLiteral("Ordinateur"),
                           QStringLiteral("Photos"), QStringLiteral("Séjour"), QStringLiteral("Voyage")}));
    // The thousands are set apart by a no-break space, and two ordinary spaces stand before the
    // currency sign.
    EXPECT_EQ(w->lblTotaux[0]->text(), QStringLiteral("1\u00A0973,45  €"));
    EXPECT_EQ(w->lblTotaux[8]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(w->MenuRappelAttache());
    // No amount is cut: "123,45 €" is wider than the column's set width.
    for (QTreeWidgetItemIterator it(w->tvStatistique); *it; ++it)
        EXPECT_GT(w->tvStatistique->columnWidth(ColStatMontant),
                  w->tvStatistique->fontMetrics().horizontalAdvance((*it)->text(ColStatMontant)));
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statistique.png"));

    // A single responder serves the whole test and its list of boxes keeps growing, which is why
    // the later checks look at the last one.
    ScriptedMessageResponder boxes;
    // Nothing ticked: no offer.
    TWindowMessage impression(MSG_IMPRESSION);
    boxes.Script(MessageAnswer::Ok);
    Envoie(w, impression);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().last().text, kStatAucunElevePourImpression);

    // The fee node ticks its two rows; the letters are shown, then recorded
    // only once confirmed.
    QTreeWidgetItem *sejour = Racine(w->tvStatistique, QStringLiteral("Séjour"));
    ASSERT_NE(sejour, nullptr);
    sejour->setCheckState(0, Qt::Checked);
    ASSERT_EQ(sejour->childCount(), 2);
    EXPECT_EQ(sejour->child(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(sejour->child(1)->checkState(0), Qt::Checked);
    TPrintChoiceMessage lettres;
    // Index 0 asks for the letters; index 1, further down, for the list by class.
    lettres.ReportIndex = 0;
    // Refusing the confirmation comes after the preview: the letters have been shown once, but no
    // reminder is written.
    boxes.Script(MessageAnswer::No);
    Envoie(w, lettres);
    ASSERT_EQ(apercus.size(), 1);
    EXPECT_TRUE(apercus.last().contains(QStringLiteral("Virement")));
    EXPECT_EQ(boxes.Shown().last().text, kStatConfirmerRappels);
    EXPECT_EQ(Rappels(), 0);
    // The same request again, now confirmed: a second preview, one reminder for each of the two
    // ticked pupils, and their counts go from 0 to 1.
    boxes.Script(MessageAnswer::Yes);
    Envoie(w, lettres);
    EXPECT_EQ(apercus.size(), 2);
    EXPECT_EQ(Rappels(), 2);
    EXPECT_EQ(sejour->child(0)->text(ColStatNbRappels), QStringLiteral("1"));
    EXPECT_EQ(sejour->child(1)->text(ColStatNbRappels), QStringLiteral("1"));

    // The list by class names both pupils under the fee.
    TPrintChoiceMessage liste;
    liste.ReportIndex = 1;
    // No answer is scripted for this one, as the list is shown without a question.
    Envoie(w, liste);
    ASSERT_EQ(apercus.size(), 3);
    EXPECT_TRUE(apercus.last().contains(QStringLiteral("Séjour")));
    EXPECT_TRUE(apercus.last().contains(sejour->child(0)->text(0)));
    EXPECT_TRUE(apercus.last().contains(sejour->child(1)->text(0)));

    // The reminder menu follows the per-fee view across the tabs.
    w->PageControl1->setCurrentWidget(w->tabSolde);
    // The menu needs both the first tab and the per-fee view. The balance tab detaches it, coming
    // back attaches it again, and the pupil view detaches it without a change of tab.
    EXPECT_FALSE(w->panTop->isVisible());
    EXPECT_FALSE(w->MenuRappelAttache());
    w->PageControl1->setCurrentWidget(w->tabRappel);
    EXPECT_TRUE(w->panTop->isVisible());
    EXPECT_TRUE(w->MenuRappelAttache());
    w->sbtnEleve->click();
    EXPECT_FALSE(w->MenuRappelAttache());
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("Liste des impayés par élève"));
    EXPECT_TRUE(w->tvStatistique->isColumnHidden(ColStatRappel1));
    w->sbtnFrais->click();
    EXPECT_TRUE(w->MenuRappelAttache());
    // The per-fee view shows the counts again after the pupil view.
    sejour = Racine(w->tvStatistique, QStringLiteral("Séjour"));
    // The fee is looked up again, since changing view may have rebuilt the tree and its items.
    ASSERT_NE(sejour, nullptr);
    EXPECT_EQ(sejour->child(0)->text(ColStatNbRappels), QStringLiteral("1"));

    // The reminder menu removes the latest reminder of the ticked rows, once
    // the deletion is confirmed; with nothing ticked it warns.
    QAction *supprimer =
        w->popMenuRappel->findChild<QAction *>(QStringLiteral("Supprimerladatederappel1slectionn1"));
    // The action is found by its object name, so renaming it would stop the test here.
    ASSERT_NE(supprimer, nullptr);
    w->btnSelectNoneClick();
    // Two answers in the order the boxes come: Yes to the deletion, then Ok to the warning. The
    // question is asked before the ticks are looked at.
    boxes.Script(MessageAnswer::Yes);
    boxes.Script(MessageAnswer::Ok);
    supprimer->trigger();
    EXPECT_EQ(boxes.Shown().last().text, kStatAucunEleveSelectionne);
    EXPECT_EQ(Rappels(), 2);
    sejour->setCheckState(0, Qt::Checked);
    boxes.Script(MessageAnswer::Yes);
    supprimer->trigger();
    // Deleting marks the two reminders obsolete and keeps their rows, so Rappels() would not show
    // the change; the count in the tree goes back to 0.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE FLG_OBSOLETE = 1")).toInt(),
              2);
    EXPECT_EQ(sejour->child(0)->text(ColStatNbRappels), QStringLiteral("0"));

    // The positive view answers no print request.
    w->btnTropPercu->click();
    // Taken after the view has changed, so that only a box opened by the print request could make
    // a difference.
    const qsizetype avant = boxes.Shown().size();
    Envoie(w, impression);
    EXPECT_EQ(boxes.Shown().size(), avant);
}
