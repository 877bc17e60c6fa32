// "Vérification du paramètrage des bulletins" docked from the "Bulletins"
// tab: the checks run on the first tick, each panel tells its result and
// folds its list behind its details link, the refresh button runs again.

#include "core/base/Messages.h"
#include "gradeentry/tests/VerificationFixture.h"
#include "gradeentry/ui/Frm_VerificationBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// Docks the checking window in a real main window and reads the result of its four checks in four
// panels, each with a sentence, a list and a link that unfolds it. The first run comes from a
// timer, so Ouvre waits for it; later runs come from the refresh button and are finished when the
// click returns. The tests damage the school's data before Ouvre to affect the first run, or after
// it to affect a refresh.
class FenetreVerificationBulletin : public VerificationDb
{
protected:
    FenetreVerificationBulletin() { RegisterVerificationBulletinCommand(); }
    ~FenetreVerificationBulletin() override
    {
        // The window goes before its command is unregistered.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnVerificationBulletin"));
    }

    // Opens the session on the "Bulletins" tab and docks the window; its
    // first tick has run when this returns.
    TFrmVerificationBulletin *Ouvre(bool troncCommun)
    {
        // Set before the window is created, as it decides whether the common core panel is shown.
        GlobalParams.PRJ_TRONC = troncCommun;
        const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
        // The shift gives a mask with only this module's bit set: index 3 would give 8.
        main = OuvreSessionPrincipale(QStringLiteral("SECRET"), 1 << bulletins, bulletins, QSize(1280, 860));
        auto *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnVerificationBulletin"));
        // A function that returns a value cannot use a fatal assertion, so null is handed back and
        // the test stops on it.
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Vérification du paramètrage des bulletins"));
        commande->trigger();
        auto *f = qobject_cast<TFrmVerificationBulletin *>(main->DockedForm());
        if (!f)
            return nullptr;
        // Painted first: the checks wait for the timer.
        EXPECT_TRUE(f->Timer1->isActive());
        EXPECT_EQ(f->Timer1->interval(), 500);
        EXPECT_EQ(f->PanMatProf->lblResultat->text(),
                  QStringLiteral("Vérification de l'attributions des matières aux professeurs ..."));
        // Runs the event loop until the timer has stopped, for at most 3 seconds against an
        // interval of half a second.
        EXPECT_TRUE(QTest::qWaitFor([f] { return !f->Timer1->isActive(); }, 3000));
        return f;
    }

    // Turns each line of the list into one string with its cells separated by bars, such as
    // S1|S1A|Cours 1010, so that a whole list is compared at once.
    static QStringList Rangees(const TPanneauVerification *p)
    {
        QStringList l;
        for (int i = 0; i < p->lvListe->topLevelItemCount(); ++i) {
            QStringList cellules;
            for (int c = 0; c < p->lvListe->columnCount(); ++c)
                cellules << p->lvListe->topLevelItem(i)->text(c);
            l << cellules.join(QLatin1Char('|'));
        }
        return l;
    }

    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreVerificationBulletin, AReadyYearShowsFourSuccessesWithoutLinks)
{
    TFrmVerificationBulletin *f = Ouvre(true);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->PanTroncCommun->isVisible());
    const QStringList attendus = {
        QStringLiteral("Tronc commun : Toutes les matières ont un code cours officiel."),
        QStringLiteral("Toutes les matières ont un professeur attribué."),
        QStringLiteral("Tous les élèves ont un professeur attribué."),
        QStringLiteral("Toutes les grilles ont un modèle de bulletin attribué.")};
    // In the same order as the expected sentences, since the loop pairs them by index.
    const QList<TPanneauVerification *> panneaux = {f->PanTroncCommun, f->PanMatProf, f->PanEleveProf,
                                                    f->PanBulletin};
    for (int i = 0; i < panneaux.size(); ++i) {
        SCOPED_TRACE(panneaux[i]->objectName().toStdString());
        EXPECT_EQ(panneaux[i]->lblResultat->text(), attendus[i]);
        // A success has nothing to detail: no link, nothing unfolded, an empty list.
        EXPECT_FALSE(panneaux[i]->lblDetails->isVisible());
        EXPECT_FALSE(panneaux[i]->Deplie());
        EXPECT_EQ(panneaux[i]->lvListe->topLevelItemCount(), 0);
    }
}

TEST_F(FenetreVerificationBulletin, WithoutTheCommonCoreProjectItsPanelNeverShowsButTheOthersReport)
{
    // Done before the window opens, so the first run already sees the missing subject.
    DeleteClassSubject(sujets.at(0));
    TFrmVerificationBulletin *f = Ouvre(false);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->PanTroncCommun->isVisible());
    // Hidden and also reduced to no height.
    EXPECT_EQ(f->PanTroncCommun->maximumHeight(), 0);
    // It ran all the same.
    EXPECT_EQ(Rangees(f->PanTroncCommun), QStringList{QStringLiteral("1 DI S1|S1A|1022")});
    // The deleted subject is gone altogether, so it does not count as one without a teacher.
    EXPECT_EQ(f->PanMatProf->lblResultat->text(),
              QStringLiteral("Toutes les matières ont un professeur attribué."));

    // Broken meanwhile: the refresh button tells it, singular first.
    RemoveTeacher(sujets.at(1));
    // The refresh does not go through the timer, so the results are read straight after the click.
    f->SpeedButton1->click();
    EXPECT_FALSE(f->PanTroncCommun->isVisible());
    EXPECT_EQ(f->PanMatProf->lblResultat->text(), QStringLiteral("Il reste 1 matière sans professeur."));
    // The same missing teacher shows up in two panels, once as a subject and once as a pupil.
    EXPECT_EQ(f->PanEleveProf->lblResultat->text(), QStringLiteral("Il reste 1 élève sans professeur."));
    EXPECT_EQ(Rangees(f->PanMatProf), QStringList{QStringLiteral("S1|S1A|Cours 1010")});
}

TEST_F(FenetreVerificationBulletin, ADatabaseErrorStopsTheChecksAndGivesTheCursorBack)
{
    TFrmVerificationBulletin *f = Ouvre(false);
    ASSERT_NE(f, nullptr);
    // The teachers' groups are read by the second and third checks only.
    Exec(QStringLiteral("DROP TABLE MATIERES_CLASSES_PROFS"));
    // A marker that the last check would overwrite. Finding it unchanged at the end shows that the
    // checks stopped before that one.
    f->PanBulletin->lblResultat->setText(QStringLiteral("avant"));
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    f->SpeedButton1->click();
    // One message for the whole run: the second check fails and the third, which reads the same
    // table, is not tried.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(kVerificationEchouee));
    // Qt returns null when no override cursor is left, so the waiting cursor was given back
    // despite the error.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The first check does not need the dropped table and still gives its result.
    EXPECT_EQ(f->PanTroncCommun->lblResultat->text(),
              QStringLiteral("Tronc commun : Toutes les matières ont un code cours officiel."));
    EXPECT_EQ(f->PanBulletin->lblResultat->text(), QStringLiteral("avant"));
}

TEST_F(FenetreVerificationBulletin, DetailLinksUnfoldAndFoldTheirPanel)
{
    // Each change feeds a panel: the deleted subjects and the new class S1B the common core, the
    // removed teacher the next two, and S1B, which has no model, the last. The second pupil in S1A
    // brings out the plural.
    DeleteClassSubject(sujets.at(0));
    DeleteClassSubject(sujets.at(2));
    RemoveTeacher(sujets.at(1));
    AddPupilIn(QStringLiteral("Second"), QStringLiteral("S1B"));
    AddPupilIn(QStringLiteral("Autre"), QStringLiteral("S1A"));
    TFrmVerificationBulletin *f = Ouvre(true);
    ASSERT_NE(f, nullptr);
    // Exactly 18 characters, the last being the space after the number, so 15 matches and 150
    // would not.
    EXPECT_EQ(f->PanTroncCommun->lblResultat->text().left(18), QStringLiteral("Tronc commun : 15 "));
    // Two pupils of the grid: individual attributions.
    EXPECT_EQ(f->PanEleveProf->lblResultat->text(),
              QStringLiteral("Il reste 2 attributions individuelles sans professeur."));
    EXPECT_EQ(f->PanEleveProf->lvListe->topLevelItemCount(), 2);
    EXPECT_EQ(f->PanEleveProf->lvListe->columnCount(), 4);
    EXPECT_TRUE(f->PanTroncCommun->lblResultat->text().contains(QStringLiteral("matières sont incomplètes")));
    EXPECT_EQ(f->PanBulletin->lblResultat->text(),
              QStringLiteral("Il reste 1 grille sans modèle de bulletin attribué."));
    EXPECT_EQ(Rangees(f->PanBulletin), QStringList{QStringLiteral("S1|S1B")});

    // Read once before the loop: a folded panel must return to this colour, while an unfolded one
    // is white.
    const QColor faceBouton = QApplication::palette().color(QPalette::Button);
    for (TPanneauVerification *p : {f->PanTroncCommun, f->PanMatProf, f->PanEleveProf, f->PanBulletin}) {
        SCOPED_TRACE(p->objectName().toStdString());
        ASSERT_TRUE(p->lblDetails->isVisible());
        EXPECT_TRUE(p->lblDetails->text().contains(QStringLiteral("Afficher les détails ...")));
        EXPECT_FALSE(p->Deplie());
        // Emitted by hand, which saves finding the link's position inside the label. The same
        // signal folds the panel again further down.
        Q_EMIT p->lblDetails->linkActivated(QStringLiteral("#"));
        EXPECT_TRUE(p->Deplie());
        EXPECT_TRUE(p->lblDetails->text().contains(QStringLiteral("Masquer les détails ...")));
        EXPECT_EQ(p->palette().color(QPalette::Window), QColor(Qt::white));
        Q_EMIT p->lblDetails->linkActivated(QStringLiteral("#"));
        EXPECT_FALSE(p->Deplie());
        EXPECT_TRUE(p->lblDetails->text().contains(QStringLiteral("Afficher les détails ...")));
        EXPECT_EQ(p->palette().color(QPalette::Window), faceBouton);
    }

    // Shown after its run, two lists unfolded.
    Q_EMIT f->PanTroncCommun->lblDetails->linkActivated(QStringLiteral("#"));
    Q_EMIT f->PanEleveProf->lblDetails->linkActivated(QStringLiteral("#"));
    // Lets the pending layout and paint events run, so that the picture shows the unfolded lists.
    QApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // Creates the missing parent folders too, and also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(dossier));
    EXPECT_TRUE(main->grab().save(dossier + QStringLiteral("/verification_bulletins.png")));
}

} // namespace
