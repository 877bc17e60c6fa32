// The decision's companions in the deliberation view of the fixture school:
// motivation, internships, the specialised decision, certificate results
// and the certificate panel, the supplement's docking in the modules view,
// and the attestations printed from the window.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Diplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/CertificatsDeliberation.h"
#include "reportcard/tests/DeliberationFixture.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_ChoixCertificat.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_State.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace supplementtest {

// The tests drive a real bulletin window docked in the main form, over a database filled by the
// deliberation fixture, and compare what the widgets show with what the rows hold. A test prepares
// rows or settings first, opens a pupil, clicks buttons or sends synthetic events, then reads back
// through SQL or through newly built TDecisionsEleve and TDiplomes objects rather than trusting
// the window's own state. This base registers the schemas and freezes the clock, and both fixture
// classes inherit it so that this happens before their database members exist. The first fixture
// works in school year 2024, the second in 2025, where a qualification result opens a dialog.
struct SchemasSupplement
{
    SchemasSupplement()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // The frozen moment lies in June of the calendar year after the fixture's year number, so
        // year 2024 is judged in June 2025.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 6, 25, 10, 0, 0));
    }
    // A base is destroyed after the members of the derived class, so the clock stays frozen while
    // the window and the database are being taken down.
    ~SchemasSupplement() { Clock::Reset(); }
};

// SchemasSupplement stands first in the base list because bases are built in that order, and all
// of them before the members. Moving the registrations into this constructor's body would run them
// after env and fixture are already built.
class SupplementWindow : private SchemasSupplement, public ::testing::Test
{
protected:
    SupplementWindow() : fixture(BuildDeliberationFixture(2024))
    {
        // The year is set after the globals member has been constructed, and before any window
        // exists, since main is still null here.
        GlobalParams.ANNEE = fixture.year;
        RegisterBulletinEleveCommands();
    }
    ~SupplementWindow() override
    {
        // The hook is static and may still hold a lambda that captured locals of the finished test
        // by reference. It is emptied first so that nothing done while the window closes can call
        // it.
        TForm2::CrochetAffichage() = nullptr;
        // The window is destroyed by hand, ahead of the commands it was opened with. Left to the
        // member destructors, it would outlive UnregisterBulletinEleveCommands.
        main.reset();
        UnregisterBulletinEleveCommands();
    }

    // Opens the deliberation view on the pupil that the fixture files under the role, such as
    // "3G.admis". It can be called repeatedly to move between pupils. The checks inside do not
    // stop the test, so a null result reaches the caller, which has to assert on it, and the
    // returned pointer replaces the one from an earlier call.
    TFrmBulletinEleve *Deliberation(const char *role)
    {
        // The session is built on the first call only and shared by later ones. This leaves a test
        // free to change rows or GlobalParams before anything is loaded.
        if (!main)
            main = ouverturebulletin::SessionBulletins();
        auto *f = ouverturebulletin::DockeBulletin(*main, fixture.Id(QString::fromLatin1(role)),
                                                   QStringLiteral("btnDeliberation"));
        EXPECT_NE(f, nullptr);
        if (f)
            EXPECT_EQ(f->EleveCourant, main->Ecole()->GetEleveById(fixture.Id(QString::fromLatin1(role))));
        return f;
    }

    // One column of the pupil's study row of the year, as stored.
    QVariant Etude(const char *role, const QString &colonne) const
    {
        TQuery q(DataModule1->DBItm);
        // A column name cannot be bound as a parameter, so it is joined into the text. The alias V
        // gives the result one fixed name whatever column was asked for.
        q.SQL().Add(QStringLiteral("SELECT ") + colonne +
                    QStringLiteral(" AS V FROM ETUDES WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee AND "
                                   "DATE_SORTIE IS NULL"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(fixture.Id(QString::fromLatin1(role)));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(fixture.year);
        q.Open();
        // A missing open row and a NULL column both give an invalid QVariant, which is what the
        // tests check for "nothing stored". Other values come back as strings, so a stored 2 is
        // read as "2" and callers convert with toInt.
        return q.Eof() || q.FieldByName(QStringLiteral("V")).IsNull() ? QVariant()
                                                                       : QVariant(q.FieldByName(QStringLiteral("V")).AsString());
    }

    // Takes a raw SET fragment such as "PHASE_SP = '2'", quotes included. Unlike Etude it does not
    // filter on DATE_SORTIE, so it changes each study row the pupil has in the year. The tests
    // call it before the first Deliberation, so the window loads the changed values.
    void EcritEtude(const char *role, const QString &affectation)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET ") + affectation +
                    QStringLiteral(" WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(fixture.Id(QString::fromLatin1(role)));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(fixture.year);
        q.ExecSQL();
    }

    // Imitates leaving a field without moving the real focus, so it does not depend on the test
    // window being active. sendEvent delivers synchronously: whatever the control stores on exit
    // is in the database when this returns.
    static void Quitte(QWidget *controle)
    {
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(controle, &sortie);
    }

    // Sends the press alone, with no release. Return carries "\r" as its text, as a real keyboard
    // event would; other keys carry an empty text. The result tells whether the control accepted
    // the event.
    static bool Touche(QWidget *controle, int touche)
    {
        QKeyEvent e(QEvent::KeyPress, touche, Qt::NoModifier, touche == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QCoreApplication::sendEvent(controle, &e);
        return e.isAccepted();
    }

    // Members are built from top to bottom and destroyed in reverse. The fixture fills the
    // database, so it has to follow env, and main comes last so that a window never outlives the
    // data it reads.
    GlobalsSnapshot globals;
    TestDataModule env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(SupplementWindow, MotivationHoldsFourLinesAndIsStoredOnEnterAndExit)
{
    TFrmBulletinEleve *f = Deliberation("3G.admis");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnMotivation->isHidden());
    f->btnMotivation->click();
    EXPECT_TRUE(f->PanMotivation->isVisible());
    EXPECT_EQ(f->PanSupplement->height(), 111);
    EXPECT_NE(f->PanMotivation->findChild<QLabel *>()->text().indexOf(QStringLiteral("4 lignes maximum")), -1);

    // Two line breaks make three blocks, one short of the limit, so the next Return still has
    // room.
    f->memMotivation->setPlainText(QStringLiteral("un\ndeux\ntrois"));
    f->memMotivation->moveCursor(QTextCursor::End);
    // The order inside the key handling shows in the result: the stored text ends at "trois" with
    // no trailing break, although the document then has a fourth, empty block. The text was
    // therefore written before the key added its line.
    Touche(f->memMotivation, Qt::Key_Return);
    // Enter stored the three lines and was let through.
    EXPECT_EQ(Etude("3G.admis", QStringLiteral("MOTIVATION")).toString(), QStringLiteral("un\ndeux\ntrois"));
    EXPECT_EQ(f->memMotivation->document()->blockCount(), 4);
    // This fills the empty fourth block without adding another, so the document is exactly at the
    // limit when Return comes again. That Return is refused as a line break but still stores the
    // text.
    f->memMotivation->insertPlainText(QStringLiteral("quatre"));
    Touche(f->memMotivation, Qt::Key_Return);
    // A fifth line is refused.
    EXPECT_EQ(f->memMotivation->document()->blockCount(), 4);
    EXPECT_EQ(Etude("3G.admis", QStringLiteral("MOTIVATION")).toString(), QStringLiteral("un\ndeux\ntrois\nquatre"));

    // A motivation made of blanks counts as none: leaving the field puts NULL in the column, not
    // three spaces.
    f->memMotivation->setPlainText(QStringLiteral("   "));
    Quitte(f->memMotivation);
    EXPECT_FALSE(Etude("3G.admis", QStringLiteral("MOTIVATION")).isValid());
}

TEST_F(SupplementWindow, InternshipsFollowThePhaseAndCycleOnNo)
{
    // Two pupils of the same class get different phases: in phase 2 the internship panel is shown,
    // in phase 1 it stays hidden.
    EcritEtude("3G.admis", QStringLiteral("PHASE_SP = '2'"));
    EcritEtude("3G.aob", QStringLiteral("PHASE_SP = '1'"));
    TFrmBulletinEleve *f = Deliberation("3G.aob");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->PanStage->isVisible());
    f = Deliberation("3G.admis");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->PanStage->isVisible());
    EXPECT_FALSE(f->rbOui->isChecked());
    EXPECT_FALSE(f->rbNOn->isChecked());

    // The column holds 1 for yes, 2 for no and NULL for no answer. A second click on a checked No
    // goes back to NULL, which an ordinary radio button would not allow, and Delete on the checked
    // Yes does the same.
    f->rbNOn->click();
    EXPECT_EQ(Etude("3G.admis", QStringLiteral("STAGE_EFFECTUE")).toInt(), 2);
    EXPECT_TRUE(f->rbNOn->isChecked());
    f->rbNOn->click();
    EXPECT_FALSE(Etude("3G.admis", QStringLiteral("STAGE_EFFECTUE")).isValid());
    EXPECT_FALSE(f->rbNOn->isChecked());
    f->rbOui->click();
    EXPECT_EQ(Etude("3G.admis", QStringLiteral("STAGE_EFFECTUE")).toInt(), 1);
    Touche(f->rbOui, Qt::Key_Delete);
    EXPECT_FALSE(Etude("3G.admis", QStringLiteral("STAGE_EFFECTUE")).isValid());
    EXPECT_FALSE(f->rbOui->isChecked());
    EXPECT_FALSE(f->rbNOn->isChecked());

    // Shown again from the stored value, storing nothing.
    f->rbNOn->click();
    // Going to another pupil and back forces the buttons to be set again from the row. Since a
    // click on a checked No erases the answer, showing it must not act like a click; the value 2
    // has to survive.
    Deliberation("3G.aob");
    f = Deliberation("3G.admis");
    EXPECT_TRUE(f->rbNOn->isChecked());
    EXPECT_FALSE(f->rbOui->isChecked());
    EXPECT_EQ(Etude("3G.admis", QStringLiteral("STAGE_EFFECTUE")).toInt(), 2);
}

TEST_F(SupplementWindow, SpecialisedDecisionStoredOnlyWithAMoment)
{
    TFrmBulletinEleve *f = Deliberation("3G.admis");
    ASSERT_NE(f, nullptr);
    const int id = fixture.Id(QStringLiteral("3G.admis"));
    // The tag property of the memo carries the moment of the decision. With 0 there is none, so
    // leaving the memo must create no row, even with text in it.
    f->memDecisionSpecialise->setProperty("tag", 0);
    f->memDecisionSpecialise->setPlainText(QStringLiteral("Sans moment"));
    Quitte(f->memDecisionSpecialise);
    EXPECT_EQ(TDecisionsEleve(id, fixture.year).Count(), 0);

    f->memDecisionSpecialise->setProperty("tag", 4);
    f->memDecisionSpecialise->setPlainText(QStringLiteral("Orienté vers la phase suivante"));
    f->memJuryQualificationSpecial->setPlainText(QStringLiteral("Qualifié"));
    // No focus event is sent to either memo here. Once this click returns, both texts and the
    // choice must be in the row for moment 4.
    f->RbProlongPhaseOui->click();
    {
        TDecisionsEleve relues(id, fixture.year);
        ASSERT_EQ(relues.Count(), 1);
        const TDecisionEleve *d = relues.FindByMoment(4);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->COMMENTAIRE, QStringLiteral("Orienté vers la phase suivante"));
        EXPECT_EQ(d->DECISION_QUALIFICATION, QStringLiteral("Qualifié"));
        EXPECT_EQ(d->TYPE_PROLONGATION, 1);
    }
    f->RbProlongPhaseNon->click();
    f->memDecisionSpecialise->setPlainText(QStringLiteral("Texte revu"));
    // The text was changed in one memo and the exit is sent to the other, so leaving either of
    // them has to save the whole decision. The count of 1 shows that the existing row was updated,
    // not joined by a second.
    Quitte(f->memJuryQualificationSpecial);
    TDecisionsEleve relues(id, fixture.year);
    ASSERT_EQ(relues.Count(), 1);
    EXPECT_EQ(relues.FindByMoment(4)->TYPE_PROLONGATION, 2);
    EXPECT_EQ(relues.FindByMoment(4)->COMMENTAIRE, QStringLiteral("Texte revu"));

    // The memos show the stored decision of the moment.
    f->AfficheDecisionSpecialise(4);
    EXPECT_EQ(f->memDecisionSpecialise->toPlainText(), QStringLiteral("Texte revu"));
    EXPECT_TRUE(f->RbProlongPhaseNon->isChecked());
}

TEST_F(SupplementWindow, CertificatePanelStoresAndShowsResults)
{
    // 6G: general level 6, the settings offer the management certificate (5);
    // the fixture's certificate of type 5 is the first pupil's.
    TFrmBulletinEleve *f = Deliberation("6G.DFPC");
    ASSERT_NE(f, nullptr);
    f->btnCertificat->click();
    EXPECT_TRUE(f->PanCertificat->isVisible());
    EXPECT_EQ(f->PanSupplement->height(), 111);
    QWidget *contenu = f->sbCertificat->widget();
    // The search is limited to direct children, so labels nested deeper inside a result line would
    // not be counted as titles.
    QList<QLabel *> libelles = contenu->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(libelles.size(), 1);
    EXPECT_EQ(libelles[0]->text(), QStringLiteral("certificat de gestion"));
    EXPECT_EQ(libelles[0]->geometry().topLeft(), QPoint(5, 5));
    // Lines and buttons are found by object name: PanCertificat followed by the certificate type,
    // and rbCertificat followed by type and result code. Thus rbCertificat5_1 is Obtenu and
    // rbCertificat5_4 is Pas obtenu for type 5.
    QWidget *ligne = contenu->findChild<QWidget *>(QStringLiteral("PanCertificat5"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->geometry().topLeft(), QPoint(145, 3));
    QStringList legendes;
    for (QRadioButton *b : ligne->findChildren<QRadioButton *>())
        legendes << b->text();
    EXPECT_EQ(legendes, (QStringList{"Obtenu", "Ajourné", "Pas obtenu"}));
    auto *obtenu = ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat5_1"));
    ASSERT_NE(obtenu, nullptr);
    EXPECT_EQ(obtenu->x(), 1);
    EXPECT_EQ(ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat5_4"))->x(), 175);
    EXPECT_EQ(obtenu->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_FALSE(obtenu->isChecked());
    ouverturebulletin::CaptureEcran(*f, QStringLiteral("bulletin_certificats"));

    obtenu->click();
    const int id = fixture.Id(QStringLiteral("6G.DFPC"));
    TEleve *e = f->EleveCourant;
    {
        // A new TDiplomes is built for the pupil, so the check does not rest on the list held by
        // the window's own TEleve.
        TDiplomes relus(id);
        const TDiplome *d = relus.Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), 5);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->TYPE_RESULTAT, 1);
        EXPECT_EQ(d->TYPE_SESSION, 1);
    }
    // Another result replaces it on the same row.
    ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat5_4"))->click();
    TDiplomes relus(id);
    int lignes = 0;
    // Find returns a single diploma and would hide a duplicate, so the rows of this type and year
    // are counted one by one; each comparison adds 0 or 1.
    for (int i = 0; i < relus.Count(); ++i)
        lignes += relus.GetItem(i)->TYPE_CERTIFICAT == 5 && relus.GetItem(i)->ANNEE_SCOLAIRE == fixture.year;
    EXPECT_EQ(lignes, 1);
    EXPECT_EQ(relus.Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), 5)->TYPE_RESULTAT, 4);

    // Shown again: the stored result is checked; in session 2 after a June
    // decision other than Ajourné, only that result is offered.
    f->AfficheCertificats(e);
    // The line is looked up by name after each AfficheCertificats, because a pointer kept from
    // before the call need not be the line now displayed.
    ligne = contenu->findChild<QWidget *>(QStringLiteral("PanCertificat5"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_TRUE(ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat5_4"))->isChecked());
    f->SessionCourante = 2;
    f->AfficheCertificats(e);
    ligne = contenu->findChild<QWidget *>(QStringLiteral("PanCertificat5"));
    QStringList visibles;
    // findChildren also returns hidden buttons. isHidden looks at the button's own flag, so the
    // outcome does not depend on whether a parent is on screen.
    for (QRadioButton *b : ligne->findChildren<QRadioButton *>())
        if (!b->isHidden())
            visibles << b->text();
    EXPECT_EQ(visibles, QStringList{"Pas obtenu"});
}

TEST_F(SupplementWindow, QualificationResultsWithoutDialogBefore2025AndProfilesLostWhenNotObtained)
{
    TFrmBulletinEleve *f = Deliberation("6G.reinsertionOrdinaire");
    ASSERT_NE(f, nullptr);
    TEleve *e = f->EleveCourant;
    TDiplome *d = e->FindDiplome(CertificatQualification);
    ASSERT_NE(d, nullptr) << "the fixture's qualification certificate";
    // Two profile names are saved beforehand so that the test can tell a result that keeps them
    // from one that empties them.
    d->SetNomsCQ({QStringLiteral("Aide-soignant"), QStringLiteral("Auxiliaire")});
    e->GetDiplomes()->Add(d);
    e->GetDiplomes()->Save();

    int dialogues = 0;
    // The handler counts a dialog and returns its result at once, so an unexpected one fails the
    // check below instead of waiting for a user.
    ScopedModalHandler reponse([&](QDialog &dialog) {
        ++dialogues;
        return dialog.result();
    });
    EXPECT_TRUE(f->SetCertificatResultat(e, CertificatQualification, nullptr, 1, ResultatObtenu));
    EXPECT_EQ(dialogues, 0);
    {
        TDiplomes relus(e->ELEVE_ID);
        const TDiplome *r = relus.Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), CertificatQualification);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->TYPE_RESULTAT, ResultatObtenu);
        EXPECT_EQ(r->GetNomsCQ(), (QStringList{"Aide-soignant", "Auxiliaire"}));
    }
    // The fourth argument ends up in TYPE_SESSION: the diploma found under the same key now says
    // session 2, and the refusal has removed both profile names that the obtained result had left
    // alone.
    EXPECT_TRUE(f->SetCertificatResultat(e, CertificatQualification, nullptr, 2, ResultatPasObtenu));
    TDiplomes relus(e->ELEVE_ID);
    const TDiplome *r = relus.Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), CertificatQualification);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->TYPE_RESULTAT, ResultatPasObtenu);
    EXPECT_EQ(r->TYPE_SESSION, 2);
    EXPECT_TRUE(r->GetNomsCQ().isEmpty());
}

TEST_F(SupplementWindow, SupplementDocksInTheModulesViewOnly)
{
    // The setting is made before the window is opened; the test then requires a modules tab, that
    // is an index of at least 0.
    GlobalParams.BUL_MODULE = true;
    TFrmBulletinEleve *f = Deliberation("3G.admis");
    ASSERT_NE(f, nullptr);
    ASSERT_GE(f->OngletModules, 0);
    // The original parents are remembered so that the return to the annual tab can be checked
    // against them, not merely against "no longer docked".
    QWidget *parentSupplement = f->PanSupplement->parentWidget();
    QWidget *parentInfo = f->PanInfoEleve->parentWidget();
    ASSERT_GT(f->TabVue->count(), f->OngletModules);
    // Changing the tab emits its signal synchronously, so both panels have been moved by the time
    // the next line looks at them.
    f->TabVue->setCurrentIndex(f->OngletModules);
    EXPECT_EQ(f->PanSupplement->parentWidget(), f->PanDetailModuleMain);
    EXPECT_EQ(f->PanInfoEleve->parentWidget(), f->PanTopModule);
    EXPECT_EQ(f->PanTopModule->height(), 71);
    EXPECT_TRUE(f->PanDetailModuleTitre->isHidden());
    EXPECT_TRUE(f->PanSupplement->isVisible());

    f->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletAnnuel);
    EXPECT_EQ(f->PanSupplement->parentWidget(), parentSupplement);
    EXPECT_EQ(f->PanInfoEleve->parentWidget(), parentInfo);
    EXPECT_FALSE(f->PanDetailModuleTitre->isHidden());
    EXPECT_TRUE(f->PanInfoEleve->isVisible());

    // Outside the deliberation nothing moves.
    f->ModeDeliberation = false;
    f->DockSupplement();
    EXPECT_EQ(f->PanSupplement->parentWidget(), parentSupplement);
}

TEST_F(SupplementWindow, AttestationsPrintedFromTheWindowInOnePreview)
{
    TFrmBulletinEleve *f = Deliberation("3G.admis");
    ASSERT_NE(f, nullptr);
    int montre = 0;
    int pages = 0;
    // The hook takes the place of showing the preview and returns 0. It captures local variables
    // by reference, which is why the fixture's destructor clears it.
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        // The value -1 keeps a preview without a report apart from a report with zero pages.
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        return 0;
    };
    QList<TEleve *> eleves;
    for (const char *r : {"3G.admis", "3G.aob", "3G.ajourne"})
        eleves << main->Ecole()->GetEleveById(fixture.Id(QString::fromLatin1(r)));
    // Three pupils go in, and one preview with two pages comes out: the attestations are gathered
    // in one report, not shown pupil by pupil.
    f->PrintCertificats(eleves, QString(), 0, false);
    EXPECT_EQ(montre, 1);
    EXPECT_EQ(pages, 2);
    // The progress window went with the last pupil.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TFrmState *>(w) && w->isVisible());

    // No decision of the window's session: the information box, no preview.
    f->SessionCourante = 2;
    // The counter starts again so that it covers only the second print; otherwise the preview
    // shown above would still be counted.
    montre = 0;
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    f->PrintDecisionsFinAnnee(eleves, QString(), false);
    EXPECT_EQ(montre, 0);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, kAucuneDecisionSession);
}

// From 2025 a qualification certificate obtained asks which of the offered
// profiles were obtained, when more than one is offered.
class SupplementWindow2025 : private SchemasSupplement, public ::testing::Test
{
protected:
    SupplementWindow2025() : fixture(BuildDeliberationFixture(2025))
    {
        // The base has already frozen the clock in June 2025, and the member initialisers, the
        // fixture included, ran under that date. From here on the tests see June 2026, the end of
        // year 2025.
        Clock::SetFixed(TDateTime::EncodeDateTime(2026, 6, 25, 10, 0, 0));
        GlobalParams.ANNEE = fixture.year;
        RegisterBulletinEleveCommands();
        // The sixth year becomes professional: the settings offer the qualification certificate.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 2 WHERE CLASSE_CODE = '6G'"));
        // The class is changed while no window exists, so the pupil opened by the test is loaded
        // with the new type; the test asserts it on the pupil's study before going on.
        q.ExecSQL();
    }
    ~SupplementWindow2025() override
    {
        // As in the other fixture, the window goes before its commands are unregistered.
        main.reset();
        UnregisterBulletinEleveCommands();
    }

    GlobalsSnapshot globals;
    TestDataModule env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(SupplementWindow2025, QualificationProfilesChosenInTheDialogOrNothingStored)
{
    main = ouverturebulletin::SessionBulletins();
    const int id = fixture.Id(QStringLiteral("6G.DFPC"));
    auto *f = ouverturebulletin::DockeBulletin(*main, id, QStringLiteral("btnDeliberation"));
    ASSERT_NE(f, nullptr);
    TEleve *e = f->EleveCourant;
    ASSERT_EQ(e->ELEVE_ID, id);
    ASSERT_EQ(e->GetEtude().TYPE_ENSEIGNEMENT, 2);
    // Two profiles of the pupil's option, held by the year's units.
    TListeUAA *uaa = main->Ecole()->GetListeUAA();
    ASSERT_NE(uaa, nullptr);
    // The names are added against alphabetical order on purpose for the check further down: the
    // dialog has to offer "Aide-soignant" first, so insertion order does not pass through.
    for (const char *cq : {"Auxiliaire", "Aide-soignant"}) {
        auto *u = new TDetailUAA;
        u->TYPE_ETUDE = QStringLiteral("P");
        // The unit is given the pupil's own option group, which ties the profile to this pupil.
        u->NUM_OPTION = e->GetCodeOptionGroupe();
        u->NOM_CQ = QString::fromUtf8(cq);
        uaa->Add(u);
    }
    // The panel is built when its button shows it.
    EXPECT_EQ(f->sbCertificat->widget()->findChild<QWidget *>(QStringLiteral("PanCertificat4")), nullptr);
    f->btnCertificat->click();
    QWidget *ligne = f->sbCertificat->widget()->findChild<QWidget *>(QStringLiteral("PanCertificat4"));
    ASSERT_NE(ligne, nullptr);
    auto *obtenu = ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat4_1"));
    ASSERT_NE(obtenu, nullptr);

    // Not obtained first: no dialog for that result.
    ScriptedMessageResponder aucuneBoite;
    auto *pasObtenu = ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat4_4"));
    ASSERT_NE(pasObtenu, nullptr);
    // This stores result 4 first, so that cancelling the dialog later has an earlier result to
    // fall back on.
    pasObtenu->click();
    ASSERT_NE(TDiplomes(id).Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), 4), nullptr);

    QStringList offerts;
    {
        // The handler lives in its own block so that it is gone before the second one is
        // installed. It reads the captions first, then presses Cancel, and returns the result
        // which that click gave the dialog.
        ScopedModalHandler annule([&](QDialog &dialogue) {
            auto *choix = qobject_cast<TFrmChoixCertificat *>(&dialogue);
            EXPECT_NE(choix, nullptr);
            if (choix) {
                for (QCheckBox *c : choix->Cases)
                    offerts << c->text();
                choix->btnAnnuler->click();
            }
            return dialogue.result();
        });
        obtenu->click();
    }
    EXPECT_EQ(offerts, (QStringList{"Aide-soignant", "Auxiliaire"}));
    // Cancelled: the stored result stays, on screen and in the row.
    EXPECT_FALSE(obtenu->isChecked());
    EXPECT_TRUE(pasObtenu->isChecked());
    EXPECT_EQ(TDiplomes(id).Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), 4)->TYPE_RESULTAT, 4);

    {
        ScopedModalHandler valide([&](QDialog &dialogue) {
            auto *choix = qobject_cast<TFrmChoixCertificat *>(&dialogue);
            if (choix) {
                // Index 1 is "Auxiliaire" in the order checked above. Only that box is ticked, so
                // only that name may be stored with the result.
                choix->Cases.at(1)->setChecked(true);
                choix->btnValider->click();
            }
            return dialogue.result();
        });
        obtenu->click();
    }
    TDiplomes relus(id);
    const TDiplome *d = relus.Find(fixture.year, e->CLASSE_CODE, e->GRILLE_CODE.trimmed(), 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->TYPE_RESULTAT, 1);
    EXPECT_EQ(d->GetNomsCQ(), QStringList{"Auxiliaire"});
    EXPECT_TRUE(aucuneBoite.Shown().isEmpty());
    // Ajourné is not offered for the qualification certificate of level 6 from 2025.
    EXPECT_FALSE(ligne->findChild<QRadioButton *>(QStringLiteral("rbCertificat4_3"))->isEnabled());
}

TEST_F(SupplementWindow, CertificatePanelLinesInACefaClassByArticle45)
{
    // The sixth year as alternating training (level 6, type 5: the settings
    // allow types 2, 3, 4, 5, 7 and 10), one pupil under article 45.
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 5 WHERE CLASSE_CODE = '6G'"));
        q.ExecSQL();
    }
    EcritEtude("6G.epreuve", QStringLiteral("FLG_ARTICLE45 = 1"));
    // Both pupils sit in the same class, so the different lines come from the article 45 flag. Of
    // the allowed types, the ordinary pupil is shown only qualification and management.
    const struct
    {
        const char *role;
        QStringList lignes;
    } cas[] = {
        {"6G.DFPC", {"certificat de qualification", "certificat de gestion"}},
        {"6G.epreuve", {"C.E.B.", "certif. qualification spécifique"}},
    };
    for (const auto &c : cas) {
        // Adds the role to failure messages, since both cases run through the same lines.
        SCOPED_TRACE(std::string(c.role));
        TFrmBulletinEleve *f = Deliberation(c.role);
        ASSERT_NE(f, nullptr);
        // The button is a toggle and the window is kept from one pupil to the next. A second click
        // without this test would close the panel opened for the first pupil.
        if (!f->btnCertificat->isChecked())
            f->btnCertificat->click();
        QStringList lignes;
        for (QLabel *l : f->sbCertificat->widget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            lignes << l->text();
        EXPECT_EQ(lignes, c.lignes);
    }
}

} // namespace supplementtest
