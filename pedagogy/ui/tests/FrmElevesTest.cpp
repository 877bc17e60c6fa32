// The pupil's own window: his subjects and competences to work on, the
// commitments he picks or types (stored at once), the history and the
// printout, in both PIA layouts.

#include "pedagogy/tests/FixtureModeEleve.h"
#include "pedagogy/ui/Frm_Eleves.h"
#include "pedagogy/ui/ListeHtml.h"

#include "core/ConnectionSettings.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_Competences.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"
#include "shell/tests/ShellTestRows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace frmelevestest {

using namespace fixturemodeeleve;

// Adds read helpers to ModeEleveBase. Stocke asks the database and not the window, so a test can
// tell a stored commitment from one that is merely displayed; Panneau and Label find the widgets
// that the window builds for the chosen pupil.
class FenetreEleve : public ModeEleveBase
{
protected:
    // The column name is pasted into the SQL because an identifier cannot be bound as a parameter,
    // so pass literals from the tests only. An invalid or null value comes back as an empty
    // string.
    static QString Stocke(const char *colonne, int evaluationId)
    {
        return FirstValue(
                   QStringLiteral("SELECT %1 FROM ENGAGEMENTS_ELEVE WHERE EVALUATION_COMPETENCE_PIA_ID = %2")
                       .arg(QLatin1String(colonne))
                       .arg(evaluationId))
            .toString();
    }

    // Searches by subject id rather than by position, so a click does not depend on the panel
    // order. The result is nullptr when the subject has no panel, and callers use it unchecked:
    // ask only for a subject the pupil has.
    static TMyPanel *Panneau(TFrmEleves &f, int matiere)
    {
        for (TMyPanel *p : f.Panneaux())
            if (p->Matiere && p->Matiere->Id == matiere)
                return p;
        return nullptr;
    }

    // Looks under panCompetences alone and returns nullptr when no label has that name, which one
    // test uses to show that a competence is not listed.
    static QLabel *Label(TFrmEleves &f, const QString &nom)
    {
        return f.panCompetences->findChild<QLabel *>(nom);
    }
};

TEST_F(FenetreEleve, AnUnknownPupilIsRefusedAndNothingIsShown)
{
    // One answer for each expected box, in this order: the print without a pupil, the refusal by
    // SetEleve, the refusal by ExecuteModeEleve.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    {
        TFrmEleves f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Quio - Mode élève"));
        EXPECT_EQ(f.size(), QSize(1036, 722));
        // Before any pupil: nothing to print.
        f.PrintEngagement();
        EXPECT_FALSE(f.SetEleve(987654));
        // A refused pupil leaves the period at -1. A known pupil without any code gets 0 instead,
        // so the two cases stay distinct.
        EXPECT_EQ(f.Periode(), -1);
    }
    bool montre = false;
    {
        // Stands in for running a dialog and merely notes that one was run. The refusal has to
        // come before that point, so montre must stay false.
        ScopedModalHandler handler([&](QDialog &) {
            montre = true;
            return 0;
        });
        EXPECT_EQ(ExecuteModeEleve(987654), 0);
    }
    EXPECT_FALSE(montre);
    // Fatal on purpose, because the checks that follow index the list up to 2.
    ASSERT_EQ(boites.Shown().size(), 3);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Plain);
    for (int i : {1, 2}) {
        EXPECT_EQ(boites.Shown()[i].text,
                  QStringLiteral("L'élève identifié n'est pas inscrit dans l'année scolaire en cours !"));
        EXPECT_EQ(boites.Shown()[i].kind, MessageKind::Error);
    }
}

TEST_F(FenetreEleve, HomePageWordingFollowsTheLayout)
{
    // One run per layout: AN_NEWPIA is 0 in the first and kAnnee + 1 in the second. Mathématique
    // has one competence and Français two, so each run covers both the singular and the plural
    // wording.
    const struct
    {
        int anNewPia;
        const char *titre, *math, *francais;
    } cas[] = {{0, "Compétences à travailler", "Tu as 1 compétence à travailler",
                "Tu as 2 compétences à travailler"},
               {kAnnee + 1, "Compétences non maîtrisées", "Tu as 1 compétence non maîtrisée",
                "Tu as 2 compétences non maîtrisées"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.anNewPia));
        // Set before the window is built, so that its construction and SetEleve both see the
        // layout under test.
        GlobalParams.AN_NEWPIA = c.anNewPia;
        TFrmEleves f;
        ASSERT_TRUE(f.SetEleve(eleveId));
        f.show();
        EXPECT_EQ(f.lblTitreListe->text(), QString::fromUtf8(c.titre));
        EXPECT_EQ(f.lblPeriode->text(), QStringLiteral("(2e pér.)"));
        ASSERT_EQ(f.Panneaux().size(), 2);
        EXPECT_EQ(f.Panneaux()[0]->lblLibelle->text(), QStringLiteral("Français"));
        // The panels use the same short count in both layouts; the longer sentence in lblCompte is
        // what changes.
        EXPECT_EQ(f.Panneaux()[0]->lblCompte->text(), QStringLiteral("2 compétences"));
        EXPECT_EQ(f.Panneaux()[1]->lblCompte->text(), QStringLiteral("1 compétence"));
        // For a child widget isHidden() reads its own flag, so the result does not depend on
        // whether its parents are on screen.
        EXPECT_TRUE(f.panDetail->isHidden());

        QTest::mouseClick(Panneau(f, kMath), Qt::LeftButton);
        EXPECT_EQ(f.MatiereCourante()->Id, kMath);
        EXPECT_EQ(f.lblMatiere->text(), QStringLiteral("Mathématique"));
        EXPECT_EQ(f.lblCompte->text(), QString::fromUtf8(c.math));
        // The sunken frame marks the chosen subject, and the other panel has to stay raised.
        EXPECT_EQ(Panneau(f, kMath)->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(Panneau(f, kFrancais)->frameShadow(), QFrame::Raised);

        QTest::mouseClick(Panneau(f, kFrancais), Qt::LeftButton);
        EXPECT_EQ(f.lblCompte->text(), QString::fromUtf8(c.francais));
        // Mathématique was shown just before. Its label must be gone from panCompetences and not
        // merely hidden, since findChild also finds hidden widgets.
        EXPECT_EQ(Label(f, QStringLiteral("lnkCompetence%1").arg(kCompter)), nullptr);
        QLabel *ecrire = Label(f, QStringLiteral("lnkCompetence%1").arg(kEcrire));
        ASSERT_NE(ecrire, nullptr);
        EXPECT_EQ(ecrire->geometry().top(), 22);
        // The closing tag directly after the first 80 characters shows that the long label is cut
        // there, inside the link.
        EXPECT_TRUE(ecrire->text().contains(LibelleLong().left(80) + QStringLiteral("</a>")));
        // Zero has its own wording and is not shown as a number; after one choice the same label
        // reads "1 engagement" in the next test.
        EXPECT_EQ(Label(f, QStringLiteral("lblEngagements%1").arg(kLire))->text(),
                  QStringLiteral("aucun engagement"));
        EXPECT_TRUE(f.panEngagement->isHidden());
    }
}

TEST_F(FenetreEleve, APickedCommitmentIsStoredAtOnceAndTypedOnesWhenLeaving)
{
    // The window lives on the stack for the whole test. Quitting hides it without destroying it,
    // which is why competences can be opened again further down.
    TFrmEleves f;
    ASSERT_TRUE(f.SetEleve(eleveId));
    f.show();
    QTest::mouseClick(Panneau(f, kFrancais), Qt::LeftButton);
    // Opens the competence directly instead of through its link. The object is taken from the
    // window's own school.
    f.OuvreCompetence(f.Ecole()->GetCompetencesPIA()->FindById(kLire));
    EXPECT_FALSE(f.panEngagement->isHidden());
    EXPECT_EQ(f.lblCompetence->text(), QStringLiteral("Lire <vite> & bien"));
    // Three entries: a blank one at index 0, then the two proposed sentences at 1 and 2. The
    // indexes used below rely on this order.
    ASSERT_EQ(f.cmbEngagement1->count(), 3);
    EXPECT_EQ(f.cmbEngagement1->itemText(0), QString());
    EXPECT_EQ(f.cmbEngagement2->itemText(2), QStringLiteral("Je relis mes notes."));
    EXPECT_TRUE(f.imgMarque1->isHidden());

    // Picked from the list: stored at once, only the first mark.
    f.cmbEngagement1->setCurrentIndex(1);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // has to emit it by hand.
    Q_EMIT f.cmbEngagement1->activated(1);
    // 21 is the id of the evaluation row behind kLire for this pupil; the later reads in this test
    // use the same row.
    EXPECT_EQ(Stocke("ENGAGEMENT1", 21), QStringLiteral("Je lis chaque soir."));
    EXPECT_FALSE(f.imgMarque1->isHidden());
    EXPECT_TRUE(f.imgMarque2->isHidden());
    // The list beside the boxes is refreshed by the same choice, without opening the subject
    // again.
    EXPECT_EQ(Label(f, QStringLiteral("lblEngagements%1").arg(kLire))->text(),
              QStringLiteral("1 engagement"));

    // Typed: nothing stored while typing; "QUITTER" stores it and closes.
    f.cmbEngagement2->setFocus();
    // The keys go to the inner line edit of the editable box, where a real user's typing lands.
    QTest::keyClicks(f.cmbEngagement2->lineEdit(), QStringLiteral("Je fais mes devoirs"));
    // trimmed() lets a column that holds nothing but spaces count as empty.
    EXPECT_EQ(Stocke("ENGAGEMENT2", 21).trimmed(), QString());
    f.imgQuitterClick();
    EXPECT_EQ(Stocke("ENGAGEMENT2", 21), QStringLiteral("Je fais mes devoirs"));
    // Storing the second text must keep the first one, as both are columns of the same row.
    EXPECT_EQ(Stocke("ENGAGEMENT1", 21), QStringLiteral("Je lis chaque soir."));
    EXPECT_FALSE(f.imgMarque2->isHidden());
    EXPECT_FALSE(f.isVisible());

    // Another competence hides the marks; opening it again shows the texts.
    f.OuvreCompetence(f.Ecole()->GetCompetencesPIA()->FindById(kEcrire));
    EXPECT_TRUE(f.imgMarque1->isHidden() && f.imgMarque2->isHidden());
    f.OuvreCompetence(f.Ecole()->GetCompetencesPIA()->FindById(kLire));
    EXPECT_EQ(f.cmbEngagement1->currentText(), QStringLiteral("Je lis chaque soir."));
    EXPECT_EQ(f.cmbEngagement2->currentText(), QStringLiteral("Je fais mes devoirs"));
    // Changing only the second commitment shows only the second mark.
    f.cmbEngagement2->setCurrentIndex(2);
    Q_EMIT f.cmbEngagement2->activated(2);
    // Opening kLire again started with both marks hidden, so the first mark from the earlier
    // choice must not come back here.
    EXPECT_TRUE(f.imgMarque1->isHidden());
    EXPECT_FALSE(f.imgMarque2->isHidden());
    EXPECT_EQ(Stocke("ENGAGEMENT2", 21), QStringLiteral("Je relis mes notes."));
    // Evaluation 21 was written three times (picked, typed, picked again) and must not gain a row
    // each time. The count covers the whole table, not this evaluation alone.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE")).toInt(), 2);
}

TEST_F(FenetreEleve, HistoryPageAndPrinting)
{
    {
        TFrmEleves f;
        ASSERT_TRUE(f.SetEleve(eleveId));
        f.show();
        // Image5Click opens the history and Image4Click returns to the list; the test calls both
        // handlers directly.
        f.Image5Click();
        EXPECT_TRUE(f.panListe->isHidden());
        EXPECT_FALSE(f.panHistorique->isHidden());
        EXPECT_FALSE(f.barHistorique->isHidden());
        EXPECT_EQ(f.HtmLstDetail->Items(), f.ItemsHistorique());
        // A lower bound only, enough to make index 0 valid; the exact number of lines is left
        // open.
        ASSERT_GE(f.ItemsHistorique().size(), 4);
        EXPECT_EQ(f.ItemsHistorique()[0], QStringLiteral("<BR><B>Français</B><BR><IMG src=\"BlueBar\"><BR>"));
        // Outside texts reach the list as text, never as markup.
        const QString rendu = f.HtmLstDetail->toPlainText();
        // toPlainText() returns what is left after rendering. A text inserted without escaping
        // would lose its brackets here, as "<b>propre</b>" would turn into "propre".
        EXPECT_TRUE(rendu.contains(QStringLiteral("Lire <vite> & bien")));
        EXPECT_TRUE(rendu.contains(QStringLiteral("J'écris <b>propre</b>")));
        f.Image4Click();
        EXPECT_FALSE(f.panListe->isHidden());
        EXPECT_TRUE(f.panHistorique->isHidden());

        int apercus = 0;
        // Replaces the preview through a static hook. The lambda holds a reference to the local
        // counter, so the hook must be emptied again before that counter goes out of scope.
        TFrmEleves::ApercuEngagements() = [&](const ModeEleve::TImpressionEngagements &d) {
            ++apercus;
            EXPECT_EQ(d.Matieres.size(), 2);
            EXPECT_EQ(d.Periode, QStringLiteral("2e"));
        };
        f.imgPrintClick();
        TFrmEleves::ApercuEngagements() = nullptr;
        // Proves that the checks inside the hook ran, and that one click gives one preview.
        EXPECT_EQ(apercus, 1);
    }
    // A pupil without any code: period 0, no panel, the empty history and
    // nothing to print.
    for (int anNewPia : {0, kAnnee + 1}) {
        GlobalParams.AN_NEWPIA = anNewPia;
        // Made anew in each round, so the count of boxes below concerns this layout alone.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        TFrmEleves f;
        // The pupil is accepted although he has nothing to show; this is not the refusal tested
        // for an unknown id.
        ASSERT_TRUE(f.SetEleve(AutreEleve()));
        EXPECT_EQ(f.Periode(), 0);
        // Period 0 is printed as nothing, which leaves the blank before "pér.".
        EXPECT_EQ(f.lblPeriode->text(), QStringLiteral("( pér.)"));
        EXPECT_TRUE(f.Panneaux().isEmpty());
        f.Image5Click();
        // The phrase depends on the layout. It is trimmed before the search, so blanks or line
        // ends around it do not matter.
        EXPECT_TRUE(
            f.HtmLstDetail->toPlainText().contains(ModeEleve::PhraseHistoriqueVide(anNewPia != 0).trimmed()));
        f.PrintEngagement();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
    }
}

TEST_F(FenetreEleve, HomePageThroughThePupilModeEntry)
{
    bool vue = false;
    // Takes the place of the modal loop: it receives the dialog that ExecuteModeEleve built and
    // its return value serves as the dialog's result.
    ScopedModalHandler handler([&](QDialog &dialog) {
        auto *f = qobject_cast<TFrmEleves *>(&dialog);
        EXPECT_NE(f, nullptr);
        // EXPECT_NE does not stop the lambda, and ASSERT_NE cannot be used where a value is
        // returned, so the null case has to leave by hand.
        if (!f)
            return 0;
        vue = true;
        EXPECT_EQ(f->EleveId(), eleveId);
        QTest::mouseClick(Panneau(*f, kFrancais), Qt::LeftButton);
        f->OuvreCompetence(f->Ecole()->GetCompetencesPIA()->FindById(kLire));
        const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
        // save() does not create missing folders, so the path is made first.
        QDir().mkpath(dossier);
        EXPECT_TRUE(f->grab().save(dossier + QStringLiteral("/frm_eleves_accueil.png")));
        f->imgQuitterClick();
        return dialog.result();
    });
    EXPECT_EQ(ExecuteModeEleve(eleveId), 0);
    // An unknown pupil also makes ExecuteModeEleve return 0. This flag shows that the window was
    // really opened and checked.
    EXPECT_TRUE(vue);
}

TEST_F(FenetreEleve, ThePrintedListShowsSubjectsCompetencesAndCommitments)
{
    QStringList textes;
    int apercus = 0;
    // Gathers the texts of every page in place of a preview. It refers to locals of this test, so
    // it is removed right after the printing.
    SetReportPreviewHandler([&](TReportDocument &d) {
        ++apercus;
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return true;
    });
    TFrmEleves f;
    ASSERT_TRUE(f.SetEleve(eleveId));
    // Stores one commitment for period 2 without going through the boxes. The second text is
    // empty, so the printout must use the singular sentence and show one bullet.
    ModeEleve::EnregistreEngagements(f.Eleve(), 2, kFrancais, f.Ecole()->GetCompetencesPIA()->FindById(kLire),
                                     QStringLiteral("Je lis chaque soir."), QString());
    f.imgPrintClick();
    SetReportPreviewHandler(nullptr);
    EXPECT_EQ(apercus, 1);
    const QString tout = textes.join(QLatin1Char('\n'));
    // Covers both cases: Lire has a commitment and gets a sentence with its bullet, while Compter
    // has none and gets the sentence saying so.
    for (const QString &attendu : {QStringLiteral("Liste des engagements (2e pér.)"),
                                   QStringLiteral("Français"), QStringLiteral("Mathématique"),
                                   QStringLiteral("Lire <vite> & bien : tu as pris l'engagement suivant:"),
                                   QStringLiteral("• Je lis chaque soir."),
                                   QStringLiteral("Compter : aucun engagement n'a été defini.")})
        EXPECT_TRUE(tout.contains(attendu)) << attendu.toStdString() << "\n" << tout.toStdString();
}

TEST_F(FenetreEleve, QuitAndPrintTurnBoldUnderTheMouseAndEnterMovesBetweenTheBoxes)
{
    TFrmEleves f;
    ASSERT_TRUE(f.SetEleve(eleveId));
    f.show();
    for (QLabel *libelle : {f.lblQuitter, f.lblImprimer}) {
        SCOPED_TRACE(libelle->text().toStdString());
        // Label and picture work as a pair, so the picture is chosen from the label under test.
        QLabel *image = f.findChild<QLabel *>(libelle == f.lblQuitter ? QStringLiteral("img_quitter")
                                                                      : QStringLiteral("img_imprimer"));
        ASSERT_NE(image, nullptr);
        // The events are made by hand, as no real pointer moves here. sendEvent delivers them at
        // once, so the font can be checked on the next line.
        QEvent entree(QEvent::Enter);
        QApplication::sendEvent(libelle, &entree);
        EXPECT_TRUE(libelle->font().bold());
        // Leaving the label keeps it; leaving the picture ends it.
        QEvent sortie(QEvent::Leave);
        QApplication::sendEvent(libelle, &sortie);
        EXPECT_TRUE(libelle->font().bold());
        // The same Leave event can be sent again because sendEvent does not take ownership of it.
        QApplication::sendEvent(image, &sortie);
        EXPECT_FALSE(libelle->font().bold());
    }
    QTest::mouseClick(Panneau(f, kFrancais), Qt::LeftButton);
    f.OuvreCompetence(f.Ecole()->GetCompetencesPIA()->FindById(kLire));
    f.activateWindow();
    // Keyboard focus is real only in an active window. Without this wait the focus check below
    // could fail for reasons unrelated to the Enter key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.cmbEngagement1->setFocus();
    QTest::keyClicks(f.cmbEngagement1->lineEdit(), QStringLiteral("Je lis"));
    QTest::keyClick(f.cmbEngagement1->lineEdit(), Qt::Key_Return);
    // The focus may be reported on the box itself or on its inner line edit; either one counts as
    // the second box.
    EXPECT_TRUE(f.cmbEngagement2->hasFocus() || f.cmbEngagement2->isAncestorOf(QApplication::focusWidget()));
    // Leaving the first box stored it; the window is still open.
    EXPECT_EQ(Stocke("ENGAGEMENT1", 21), QStringLiteral("Je lis"));
    EXPECT_TRUE(f.isVisible());
}

// The program's start as a family runs it: alias, connection, login dialog,
// then the pupil-mode hook as the program installs it.
class ConnexionEleve : public ModeEleveBase
{
protected:
    ConnexionEleve()
    {
        // Comes before the Encrypt call below, so the password is encrypted with the key file
        // already in place.
        Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
        SetSingleInstanceFolder(dossier.path());
        // Records the exit code and does not end the test process, so a fatal error shows up as a
        // value the test can check.
        SetFatalErrorExit([this](int code) { sortieFatale = code; });
        TDatabase &db = *DataModule1->DBItm;
        // Someone holds a password: the login offers no first administrator.
        InsertUser(db, {QStringLiteral("SECR"), HashOf(QStringLiteral("Secr-Pw-1")), 2048, QStringLiteral("1")});
        const QString chiffre = Secrets::Encrypt(QStringLiteral("Eleve-Pw-7"));
        // The pupil may already have an INFO_ELEVE row. It is then updated, so he does not end up
        // with two.
        if (FirstValue(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(eleveId)).toInt() > 0)
            InsereTexte(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = :p0, MAIL_PASSWORD = :p1 WHERE ELEVE_ID = :p2"),
                        {QStringLiteral("eleve.pia"), chiffre, eleveId});
        else
            InsertFamily(db, eleveId, QStringLiteral("eleve.pia"), chiffre);
        // The profile of the test database is saved under this alias, so that the start below
        // connects to it.
        TAliasProfile profil;
        profil.profile = env->Db().Profile();
        SaveProfileForAlias(QStringLiteral("QUIO2"), profil);
        SetShowPupilMode([](const TLoginResult &login) { return ExecuteModeEleve(login.EleveId); });
        // The main window is replaced by a flag and the code 4, which differs from the 0 expected
        // by the tests.
        SetShowMainWindow([this](const TLoginResult &) {
            fenetrePrincipale = true;
            return 4;
        });
    }
    // The hooks that capture this must be cleared before the members go, or a later start would
    // call into a destroyed fixture.
    ~ConnexionEleve() override
    {
        // The program's data module is gone with its start.
        DataModule1 = &env->Module();
        SetShowPupilMode(nullptr);
        SetShowMainWindow(nullptr);
        SetFatalErrorExit(nullptr);
        SetSingleInstanceFolder(QString());
        // Drops the saved connection group, so the alias does not carry over to other tests.
        QSettings().remove(QStringLiteral("Connexions"));
        Secrets::SetSchoolKeyFile(QString());
    }

    // Runs the whole program start and returns its exit code. Standard error is captured and
    // thrown away, and DataModule1 is pointed back at the fixture's module so that database
    // helpers work again afterwards.
    int Demarre()
    {
        testing::internal::CaptureStderr();
        const int code = RunQuio(*qApp, {QStringLiteral("-DB2")});
        testing::internal::GetCapturedStderr();
        DataModule1 = &env->Module();
        return code;
    }

    GlobalsSnapshot globales;
    // Both temporary folders are deleted with the members, after the destructor body has already
    // reset the paths that point into them.
    QTemporaryDir cles;
    QTemporaryDir dossier;
    // Empty means that the fatal exit was not called, which a plain number could not tell from an
    // exit with code 0.
    std::optional<int> sortieFatale;
    bool fenetrePrincipale = false;
};

TEST_F(ConnexionEleve, APupilsLoginOpensOnlyHisOwnWindowAndQuittingEndsTheProgram)
{
    ScriptedMessageResponder aucuneBoite;
    int connexions = 0, fenetres = 0;
    // Called once per dialog, first for the login and then for the pupil's window. The object name
    // decides which part runs.
    ScopedModalHandler handler([&](QDialog &d) {
        if (d.objectName() == QLatin1String("FrmLogin")) {
            ++connexions;
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")), QStringLiteral("eleve.pia"));
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), QStringLiteral("Eleve-Pw-7"));
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d.result();
        }
        auto *f = qobject_cast<TFrmEleves *>(&d);
        EXPECT_NE(f, nullptr) << d.objectName().toStdString();
        if (!f)
            return int(QDialog::Rejected);
        ++fenetres;
        // His own window, on his year, and a family changes nothing else.
        EXPECT_EQ(f->EleveId(), eleveId);
        EXPECT_EQ(f->Ecole()->AnneeScolaire, kAnnee);
        EXPECT_FALSE(CurrentUser.DroitModification);
        EXPECT_FALSE(CurrentUser.DroitFinance);
        EXPECT_EQ(CurrentUser.Autorisation, 0);
        // Nothing but this window is open: no main window, the login gone.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != f && w->isVisible())
                ADD_FAILURE() << "also open: " << w->objectName().toStdString() << " "
                              << w->metaObject()->className();
        // No caption button; "MES TRAVAUX" and "MESSAGERIE" lead nowhere.
        EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(f->windowFlags() & Qt::WindowMinMaxButtonsHint);
        for (const char *nom : {"lbl_travaux", "img_travaux", "lbl_messagerie", "img_messagerie"}) {
            auto *l = f->findChild<QLabel *>(QString::fromLatin1(nom));
            EXPECT_TRUE(l && !l->isEnabled()) << nom;
        }
        // Only his subjects with something to work on in his latest period.
        EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("(2e pér.)"));
        QStringList matieres;
        for (TMyPanel *p : f->Panneaux())
            matieres << p->lblLibelle->text();
        // The extra parentheses keep the macro from splitting the list at its comma.
        EXPECT_EQ(matieres, (QStringList{QStringLiteral("Français"), QStringLiteral("Mathématique")}));
        // Escape does not end the program; "QUITTER" does.
        QTest::keyClick(f, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        // Clicks the real label rather than calling the handler, so the wiring of "QUITTER" is
        // tested as well.
        QTest::mouseClick(f->findChild<QLabel *>(QStringLiteral("lbl_quitter")), Qt::LeftButton);
        EXPECT_FALSE(f->isVisible());
        return f->result();
    });
    EXPECT_EQ(Demarre(), 0);
    // The counters show that the handler saw both dialogs once. A start that opened neither could
    // otherwise return 0 as well.
    EXPECT_EQ(connexions, 1);
    EXPECT_EQ(fenetres, 1);
    EXPECT_FALSE(fenetrePrincipale);
    EXPECT_FALSE(sortieFatale.has_value());
    EXPECT_TRUE(aucuneBoite.Shown().isEmpty());
}

TEST_F(ConnexionEleve, APupilWithoutARecordThisYearIsToldSoAndGetsNoWindow)
{
    // A family login whose pupil the year does not hold.
    InsertFamily(*DataModule1->DBItm, 987654, QStringLiteral("eleve.parti"),
                 Secrets::Encrypt(QStringLiteral("Eleve-Pw-8")));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    int fenetres = 0;
    // Any dialog after the login is counted as a window and turned away; fenetres must stay at 0.
    ScopedModalHandler handler([&](QDialog &d) {
        if (d.objectName() == QLatin1String("FrmLogin")) {
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")), QStringLiteral("eleve.parti"));
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), QStringLiteral("Eleve-Pw-8"));
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d.result();
        }
        ++fenetres;
        return int(QDialog::Rejected);
    });
    // The refusal still ends the program with 0, the same code as a normal exit.
    EXPECT_EQ(Demarre(), 0);
    EXPECT_EQ(fenetres, 0);
    EXPECT_FALSE(fenetrePrincipale);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("L'élève identifié n'est pas inscrit dans l'année scolaire en cours !"));
}

} // namespace frmelevestest
