// A new user's first steps on the demo school: a pupil pre-enrolled into a
// next year that has no class yet, the controls a rule keeps read-only (and
// why), the countries of the responsables, the matricule and previous school
// of a pupil enrolled by the enrolment wizard, and the class change of a pupil
// who has a matricule.

#include "core/base/Clock.h"
#include "students/ui/Etudiant_Divers.h"
#include "students/ui/Etudiant_Etudes.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/PreInscription_Etudes.h"
#include "students/ui/PreInscription_Identite.h"
#include "students/ui/PreInscription_Pages.h"
#include "students/ui/SaisieVerrouillee.h"
#include "students/ui/tests/WizInscriptionFixture.h"

#include "platform/ui/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <functional>

namespace {

using etudianttest::EtudiantFixture;
using etudianttest::Exec;
using etudianttest::Lit;

// True only when both halves hold: the control takes no input, and its tooltip starts with the
// fixed wording. Only a line edit can count through its read-only flag; for a combo the cast gives
// null, so it has to be disabled. A control inside a disabled parent also counts, since Qt then
// reports it as disabled.
bool PpVerrouille(QWidget *w)
{
    const auto *ligne = qobject_cast<QLineEdit *>(w);
    const bool sansSaisie = !w->isEnabled() || (ligne && ligne->isReadOnly());
    return sansSaisie && w->toolTip().startsWith(QStringLiteral("Modifiable uniquement"));
}

// Shared setup for tests that change process-wide state. The constructor notes three global
// parameters, the tests and their helpers then alter them freely, and the destructor puts them
// back along with the clock and the command registration.
class PremiersPasFixture : public EtudiantFixture
{
protected:
    PremiersPasFixture()
    {
        // Read before any test body runs, so these are the values the next test must find again.
        fullInscri = GlobalParams.FULLINSCRI;
        openZone = GlobalParams.OPENZONE;
        matrModif = GlobalParams.MATR_MODIF;
        Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                            "LIBELLE VARCHAR(250), TYPE_DOC INTEGER)"));
        // Registered before the tests call MakeMain; Assistant later looks for this command among
        // the children of that window's module bar.
        RegisterPreInscriptionCommand();
    }
    // Restoring here rather than at the end of each test matters because a failed ASSERT returns
    // from the test body at once, while the destructor still runs.
    ~PremiersPasFixture() override
    {
        GlobalParams.FULLINSCRI = fullInscri;
        GlobalParams.OPENZONE = openZone;
        GlobalParams.MATR_MODIF = matrModif;
        UnregisterModuleCommand(QStringLiteral("btnPreinscriptionNew"));
        Clock::Reset();
    }

    // The wizard opened by the main window's command, driven by `conduite`.
    void Assistant(const std::function<void(TFrmAssistantPreInscription &)> &conduite)
    {
        // The handler has to exist before the command is triggered, since it is what drives the
        // dialog. It returns the dialog's own result, so `conduite` decides the outcome by the
        // button it clicks last.
        ScopedModalHandler handler([&](QDialog &d) {
            // A cast to a reference throws if another dialog opens, so `conduite` never receives
            // the wrong type.
            conduite(dynamic_cast<TFrmAssistantPreInscription &>(d));
            return d.result();
        });
        QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("btnPreinscriptionNew"));
        // A failure here leaves only this helper: the calling test goes on, with `conduite` never
        // run and its captured variables unchanged.
        ASSERT_NE(command, nullptr);
        command->trigger();
    }

    // Values found at construction, written back by the destructor.
    bool fullInscri = false;
    int openZone = 0;
    bool matrModif = false;
};

// Next year has no class yet: "Terminer" writes the pupil once, with no
// box, and the next year's tree shows him, pre-enrolled (no matricule).
// A nursery or primary class may be chosen without a grid.
TEST_F(PremiersPasFixture, APupilPreEnrolledIntoAnEmptyNextYearShowsInItsTree)
{
    // The year the main window starts in. The assertion below makes sure the following year really
    // has no studies yet, otherwise the test would not cover the empty case.
    const int annee = GlobalParams.ANNEE;
    ASSERT_EQ(
        Lit(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1").arg(annee + 1)).toInt(),
        0);
    MakeMain();
    struct Cas
    {
        const char *nom;
        const char *classe;
        // Whether a grid is picked on the studies page. P3 leaves it unset and must still be
        // accepted; 1G picks the first one offered.
        bool grille;
    };
    // Both cases run on the same database, so only the first meets a next year without pupils; the
    // second finds the pupil of the first already there.
    for (const Cas &c : {Cas{"SANSGRILLE", "P3", false}, Cas{"AVECGRILLE", "1G", true}}) {
        SCOPED_TRACE(c.nom);
        // Counted again for each case, because the previous one has added a pupil.
        const int eleves = Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
        QStringList boites;
        Assistant([&](TFrmAssistantPreInscription &w) {
            w.rbAjouterClick();
            TWizardPages *pages = w.wmWizard1;
            // An ASSERT inside this lambda returns from the lambda only. The checks after the
            // wizard still run and report what was, or was not, written.
            ASSERT_TRUE(pages->Next());
            auto *eleve =
                dynamic_cast<TPagePreInscriptionEleve *>(w.Page(QStringLiteral("wpInformationEleve")));
            ASSERT_TRUE(eleve);
            eleve->edNom->setText(QString::fromLatin1(c.nom));
            eleve->edPrenom->setText(QStringLiteral("Élise"));
            eleve->cmbSexe->setCurrentIndex(eleve->cmbSexe->findText(QStringLiteral("Fille")));
            eleve->cmbNationalite->setCurrentIndex(
                eleve->cmbNationalite->findText(QStringLiteral("BELGIQUE")));
            eleve->cmbPaysNais->setCurrentIndex(eleve->cmbPaysNais->findText(QStringLiteral("BELGIQUE")));
            // Born eight years before the current year: with ANNEE at 2024 the text is 14/03/2016.
            eleve->edDateNaissance->setText(QStringLiteral("14/03/%1").arg(annee - 8));
            eleve->edLocaliteNais->setText(QStringLiteral("Namur"));
            ASSERT_TRUE(pages->Next());
            auto *resp = dynamic_cast<TPagePreInscriptionResponsable1 *>(
                w.Page(QStringLiteral("wpInformationResponsable1")));
            ASSERT_TRUE(resp);
            resp->cmbTitre->setCurrentIndex(2);
            resp->edNom->setText(QString::fromLatin1(c.nom));
            resp->edPrenom->setText(QStringLiteral("Anne"));
            resp->cmbQualite->setCurrentIndex(resp->cmbQualite->findText(QStringLiteral("Mère")));
            resp->edRue->setText(QStringLiteral("Rue Neuve 3"));
            resp->edCP->setText(QStringLiteral("5000"));
            resp->edLocalite->setText(QStringLiteral("Namur"));
            ASSERT_TRUE(pages->Next());
            // The second Next passes the page that follows the first responsable without filling
            // anything in.
            ASSERT_TRUE(pages->Next());
            auto *etudes =
                dynamic_cast<TPagePreInscriptionEtudes *>(w.Page(QStringLiteral("wpInformationEtudes")));
            ASSERT_TRUE(etudes);
            // findText gives -1 for a class that is not offered, which leaves the combo without a
            // selection instead of choosing another class.
            etudes->cmbCodeClasse->setCurrentIndex(
                etudes->cmbCodeClasse->findText(QString::fromLatin1(c.classe)));
            if (c.grille) {
                ASSERT_GT(etudes->cmbCodeGrille->count(), 0);
                etudes->cmbCodeGrille->setCurrentIndex(0);
            }
            // The list may be empty; a choice is made only when there is one.
            if (etudes->cmbImplantation->count() > 0)
                etudes->cmbImplantation->setCurrentIndex(0);
            ASSERT_TRUE(pages->Next());
            dynamic_cast<TPagePreInscriptionSorties *>(w.Page(QStringLiteral("wmInfoSortie")))
                ->rbAutorise->click();
            // Walks the remaining pages with what they already hold. The assertion also ends the
            // loop: a page that refuses to be left would otherwise be retried forever, and its
            // name is printed.
            while (pages->CurrentName() != QStringLiteral("wmEndPage"))
                ASSERT_TRUE(pages->Next()) << pages->CurrentName().toStdString();
            // Two answers are ready although no box is expected. The texts of any boxes shown are
            // copied out of the lambda, so the check below can name them.
            ScriptedMessageResponder reponses{MessageAnswer::Ok, MessageAnswer::Ok};
            pages->btnTerminer->click();
            for (const MessageRequest &b : reponses.Shown())
                boites << b.text;
        });
        EXPECT_TRUE(boites.isEmpty()) << boites.join(QLatin1Char('|')).toStdString();
        // Exactly one more pupil: zero would mean nothing was saved, two that he was written
        // twice.
        EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), eleves + 1);
        const int id =
            Lit(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = '%1'").arg(QLatin1String(c.nom)))
                .toInt();
        ASSERT_GT(id, 0);
        // The year menu offers the next year; there the tree shows him.
        QAction *suivante = nullptr;
        // Matches on the start of the text, so an entry may carry more than the year. With ANNEE
        // at 2024 the entry sought begins with 2025.
        for (QAction *a : main->mnuAnnee->actions())
            if (a->text().startsWith(QString::number(annee + 1)))
                suivante = a;
        ASSERT_NE(suivante, nullptr);
        suivante->trigger();
        ASSERT_EQ(main->Ecole()->AnneeScolaire, annee + 1);
        EXPECT_TRUE(SelectInTree(id));
        ASSERT_NE(main->Ecole()->GetEleveById(id), nullptr);
        EXPECT_TRUE(main->Ecole()->GetEleveById(id)->IsSansMatricule());
        // Back to the starting year, so that the next case opens the wizard from the same place as
        // the first.
        main->ChangeAnnee(annee);
    }
}

// Each control a rule keeps from input says so: read-only (or disabled) with
// the reason as tooltip; opened by its rule, it takes input again.
TEST_F(PremiersPasFixture, LockedControlsAreShownReadOnlyWithTheirReason)
{
    struct Cas
    {
        const char *nom;
        std::function<void()> regle; // before the pupil is shown
        // A function rather than a pointer: the table is built before MakeMain, when the controls
        // cannot be reached yet.
        std::function<QWidget *(TFrmEtudiant &)> controle;
        bool verrouille;
    };
    const auto r1 = [](TFrmEtudiant &f) -> TPageResponsable1 & { return *f.TabAdresse; };
    // The order of the rows counts. A row with an empty rule keeps the parameters left by the rows
    // above, so "responsable's name" runs with OPENZONE at 1. Phone 3 stays locked under the same
    // value that opens phone 1.
    const Cas cas[] = {
        {"phone 1, OPENZONE 0", [] { GlobalParams.OPENZONE = 0; },
         [&](TFrmEtudiant &f) { return r1(f).edTelDomicile; }, true},
        {"phone 2, OPENZONE 0", [] { GlobalParams.OPENZONE = 0; },
         [&](TFrmEtudiant &f) { return r1(f).edTelBureau; }, true},
        {"phone 3", [] { GlobalParams.OPENZONE = 1; }, [&](TFrmEtudiant &f) { return r1(f).edTelephone3; },
         true},
        {"phone 1, OPENZONE 1", [] { GlobalParams.OPENZONE = 1; },
         [&](TFrmEtudiant &f) { return r1(f).edTelDomicile; }, false},
        {"responsable's name", [] {}, [&](TFrmEtudiant &f) { return r1(f).edNomResp; }, true},
        {"country", [] {}, [&](TFrmEtudiant &f) { return r1(f).cmbPays; }, true},
        {"e-mail before its box", [] {}, [&](TFrmEtudiant &f) { return r1(f).edMail; }, true},
        {"quality", [] {}, [&](TFrmEtudiant &f) { return r1(f).edQualiteResp; }, false},
        {"header name, current year", [] {}, [](TFrmEtudiant &f) { return f.edNom; }, true},
        {"matricule without MATR_MODIF", [] { GlobalParams.MATR_MODIF = false; },
         [](TFrmEtudiant &f) { return f.edMatricule; }, true},
        {"second responsable's phone", [] {}, [](TFrmEtudiant &f) { return f.TabResponsable2->edTel1Resp2; },
         true},
        {"class code", [] {}, [](TFrmEtudiant &f) { return f.TabEtudes->edCodeClasse; }, true},
    };
    MakeMain();
    const int id = school.studentIds.value(1);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        c.regle();
        // The rule is set first, then the form is hidden and shown again and the pupil displayed,
        // so each row is checked on a form that has gone through its display under the new
        // parameter.
        form->hide();
        form->show();
        Show(Pupil(id));
        QWidget *w = c.controle(*form);
        // Climbs from the control to the window and brings forward the tab page that holds it. A
        // control outside the tabs matches no page, and the current tab stays.
        for (QWidget *page = w->parentWidget(); page; page = page->parentWidget())
            if (form->pgControl->indexOf(page) >= 0)
                ShowPage(page);
        // Two separate views must agree: what the user sees (no input, reason in the tooltip) and
        // what the module's own EstSaisieVerrouillee answers.
        EXPECT_EQ(PpVerrouille(w), c.verrouille);
        EXPECT_EQ(EstSaisieVerrouillee(w), c.verrouille);
    }
    // Opened by OPENZONE, what is typed in a phone is kept.
    GlobalParams.OPENZONE = 1;
    form->hide();
    form->show();
    Show(Pupil(id));
    ShowPage(form->TabAdresse);
    form->TabAdresse->edTelDomicile->setText(QStringLiteral("081 22 33 44"));
    // setText does not emit editingFinished, so the signal is raised by hand to stand for the user
    // leaving the field. The value is then read from the database, not from the control.
    Q_EMIT form->TabAdresse->edTelDomicile->editingFinished();
    EXPECT_EQ(Lit(QStringLiteral("SELECT TEL_DOMICILE FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)).toString(),
              QStringLiteral("081 22 33 44"));
}

// The pre-enrolment wizard's notification fields are greyed and say why
// until their box is ticked; then they take input.
TEST_F(PremiersPasFixture, TheEnrolmentNotificationFieldsSayWhyTheyAreClosed)
{
    // Built directly, without the main window or a modal loop, which is why Initialise and
    // FormShow are called by hand.
    TFrmAssistantPreInscription w;
    w.Initialise(0, GlobalParams.ANNEE);
    w.FormShow();
    w.rbAjouterClick();
    for (const char *nom : {"wpInformationResponsable1", "wpInformationResponsable2"}) {
        SCOPED_TRACE(nom);
        // Both pages are reached through their common base class, so the same checks serve the two
        // responsables.
        auto *r = dynamic_cast<TPagePreInscriptionResponsable *>(w.Page(QString::fromLatin1(nom)));
        ASSERT_TRUE(r);
        struct Cas
        {
            QCheckBox *boite;
            QWidget *champ;
        };
        for (const Cas &c : {Cas{r->cbMail, r->edMail}, Cas{r->cbSms, r->cmbSms}}) {
            SCOPED_TRACE(c.champ->objectName().toStdString());
            EXPECT_TRUE(PpVerrouille(c.champ));
            c.boite->click();
            EXPECT_TRUE(c.champ->isEnabled());
            EXPECT_TRUE(c.champ->toolTip().isEmpty());
            // The second click unticks the box: the field must close again and get its reason
            // back, not merely start out closed.
            c.boite->click();
            EXPECT_TRUE(PpVerrouille(c.champ));
        }
    }
}

// A user without the change right finds the record's pages disabled, with
// the reason on the page and on its tab; a past year's pages likewise.
TEST_F(PremiersPasFixture, PagesClosedByRightOrYearSayWhy)
{
    // Each pass isolates one cause. With false the user lacks the right in the current year; with
    // true he has the right but the year is marked as past.
    for (bool droit : {false, true}) {
        SCOPED_TRACE(droit);
        MakeMain(droit);
        // Set before the pupil is shown, so that the display takes the past year into account.
        if (droit)
            main->Ecole()->AnneePassee = true;
        Show(Pupil(school.studentIds.value(1)));
        ShowPage(form->TabAdresse);
        // The page examined differs with the cause: the notes page for a past year, the address
        // page for the missing right.
        QWidget *page = droit ? static_cast<QWidget *>(form->TabNotes) : form->TabAdresse;
        const QString raison = droit ? RaisonAnneePassee() : RaisonSansDroitModification();
        EXPECT_FALSE(page->isEnabled());
        EXPECT_EQ(page->toolTip(), raison);
        EXPECT_EQ(form->pgControl->tabToolTip(form->pgControl->indexOf(page)), raison);
        if (droit) {
            // In a past year the header's names are opened.
            EXPECT_FALSE(form->edNom->isReadOnly());
            EXPECT_FALSE(EstSaisieVerrouillee(form->edNom));
        }
        // Cleared before the window is destroyed, so the fixture holds no pointer to the old form
        // when the next pass makes a new window.
        form = nullptr;
        main.reset();
    }
}

// The country combos show the recorded country, whatever its case; an
// unknown code shows empty and survives the second responsable's save.
TEST_F(PremiersPasFixture, TheCountryCombosShowTheRecordedCountry)
{
    const int id = school.studentIds.value(2);
    struct Cas
    {
        const char *code;
        const char *montre;
    };
    MakeMain();
    for (const Cas &c : {Cas{"BE", "BELGIQUE"}, Cas{"fr", "FRANCE"}, Cas{"ZZ", ""}}) {
        SCOPED_TRACE(c.code);
        // The same code goes to both responsables: %1 appears twice and a single arg fills both
        // places, then the second arg fills %2.
        Exec(QStringLiteral("UPDATE ADRESSE SET CODE_PAYS = '%1', RESPONSABLE2_CODE_PAYS = '%1', "
                            "RESPONSABLE2_TELEPHONE1 = '0470 11 22 33' WHERE ELEVE_ID = %2")
                 .arg(QLatin1String(c.code))
                 .arg(id));
        // The update went straight to the database, so the tree is refreshed to have the pupil
        // read again with the new code.
        main->RefreshTreeAndReselectStudent(id);
        ASSERT_TRUE(SelectInTree(id));
        ShowPage(form->TabAdresse);
        Show(Pupil(id));
        EXPECT_EQ(form->TabAdresse->cmbPays->currentText(), QString::fromUtf8(c.montre));
        ShowPage(form->TabResponsable2);
        Show(Pupil(id));
        EXPECT_EQ(form->TabResponsable2->cmbPaysResp2->currentText(), QString::fromUtf8(c.montre));
        // This click causes the save. The code must come back exactly as recorded: "fr" is not
        // turned into capitals, and "ZZ" is not blanked although its combo shows nothing.
        form->TabResponsable2->cbSms1->click();
        EXPECT_EQ(
            Lit(QStringLiteral("SELECT RESPONSABLE2_CODE_PAYS FROM ADRESSE WHERE ELEVE_ID = %1").arg(id))
                .toString(),
            QString::fromLatin1(c.code));
    }
}

// A pupil with a matricule changes class (and his enrolment data) through
// the pre-enrolment wizard when the school enrols fully (FULLINSCRI); without
// it the wizard offers neither and the record's class fields tell where it is
// made.
TEST_F(PremiersPasFixture, APupilWithAMatriculeChangesClassWhenTheSchoolEnrolsFully)
{
    const int annee = GlobalParams.ANNEE;
    // Pins today to 20 November of the school year, so the outcome does not depend on the day the
    // test is run. The fixture's destructor releases the clock.
    Clock::SetFixed(TDateTime::EncodeDate(annee, 11, 20));
    const int id = school.studentIds.value(3);
    // The refused case comes first: it cancels the wizard and leaves the pupil in his class, so
    // the second pass starts from the same record.
    for (bool complet : {false, true}) {
        SCOPED_TRACE(complet);
        GlobalParams.FULLINSCRI = complet;
        MakeMain();
        ASSERT_TRUE(SelectInTree(id));
        ASSERT_FALSE(Pupil(id)->GetMatricule().isEmpty());
        ShowPage(form->TabEtudes);
        Show(Pupil(id));
        EXPECT_EQ(form->TabEtudes->edCodeClasse->toolTip(), RaisonChangementClasse());
        // Kept as a copy, because the window reloads its year after the change and the pupil is
        // looked up afresh for the final comparison.
        const QString ancienne = Pupil(id)->GetEtude().CLASSE_CODE;
        // Picks a target that differs from the current class: a pupil in 2G goes to 3G, one in
        // another class goes to 2G. Without this the change could pass unnoticed.
        const QString nouvelle =
            ancienne == QLatin1String("2G") ? QStringLiteral("3G") : QStringLiteral("2G");
        bool offert = false;
        bool modifiable = false;
        Assistant([&](TFrmAssistantPreInscription &w) {
            // isVisibleTo asks whether the button would show if the wizard were shown, so a button
            // hidden by the wizard is told apart from one whose window is simply not on screen.
            offert = w.rbChangeClasse->isVisibleTo(&w) && w.rbChangeClasse->isEnabled();
            // The responsables' names and address go with the enrolment data.
            modifiable = w.rbModifier->isEnabled();
            if (!offert) {
                // The wizard still has to be closed when the change is not offered; cancelling
                // does so without going through the studies page.
                w.wmWizard1->btnAnnuler->click();
                return;
            }
            w.rbChangeClasseClick();
            ASSERT_TRUE(w.wmWizard1->Next());
            auto *etudes =
                dynamic_cast<TPagePreInscriptionEtudes *>(w.Page(QStringLiteral("wpInformationEtudes")));
            etudes->cmbCodeClasse->setCurrentIndex(etudes->cmbCodeClasse->findText(nouvelle));
            // Checked after the class is chosen, so the grids counted are those on offer for the
            // new class.
            ASSERT_GT(etudes->cmbCodeGrille->count(), 0);
            etudes->cmbCodeGrille->setCurrentIndex(0);
            etudes->edSousClasse->setText(QStringLiteral("A"));
            if (etudes->cmbImplantation->count() > 0)
                etudes->cmbImplantation->setCurrentIndex(0);
            ASSERT_TRUE(w.wmWizard1->Next());
            // No answer is prepared here, as finishing a class change is expected to raise no box.
            ScriptedMessageResponder aucune;
            w.wmWizard1->btnTerminer->click();
            EXPECT_TRUE(aucune.Shown().isEmpty());
        });
        EXPECT_EQ(offert, complet);
        EXPECT_EQ(modifiable, complet);
        // The main window reloaded its year: the pupil is in his new class.
        ASSERT_NE(Pupil(id), nullptr);
        EXPECT_EQ(Pupil(id)->GetEtude().CLASSE_CODE, complet ? nouvelle : ancienne);
        form = nullptr;
        main.reset();
    }
}

} // namespace

namespace wizinscriptiontest {
namespace {

// Adds nothing to the enrolment fixture; it gives these tests a suite name of their own.
class PremiersPasInscription : public WizInscriptionFixture
{
};

// The enrolment wizard's pupil, of this year or the next, shows on his
// record with the matricule the page proposed (the two digits of his year and
// a sequence) and the previous school typed.
TEST_F(PremiersPasInscription, TheRecordShowsTheMatriculeAndThePreviousSchool)
{
    // Comes before MakeMain, so that the btnInfo command used further down is there when the
    // window is built; it is unregistered at the end of the test.
    RegisterEtudiantCommand();
    MakeMain();
    struct Cas
    {
        const char *nom;
        bool prochaine;
    };
    for (const Cas &c : {Cas{"Courant", false}, Cas{"Prochain", true}}) {
        SCOPED_TRACE(c.nom);
        const int annee = school.year + (c.prochaine ? 1 : 0);
        // Opens the wizard again when it is not the docked form. After the first case the pupil's
        // record is docked and `form` is null, so the second case takes this path.
        if (main->DockedForm() != form) {
            Command()->trigger();
            form = qobject_cast<TWizInscription *>(main->DockedForm());
            ASSERT_NE(form, nullptr);
        }
        WalkToStudies(c.prochaine ? form->rbInscriptionProchaine : form->rbInscriptionCours,
                      QString::fromLatin1(c.nom), QStringLiteral("Paul"));
        // Read before finishing, to be compared later with the matricule shown on the record.
        const QString propose = form->edMatricule->text();
        // Six characters, the first two being the year padded to two digits: 2025 gives "25" and
        // 2009 gives "09", leaving four for the sequence. The year is that of the enrolment, so
        // the next-year case expects the following number.
        EXPECT_TRUE(propose.size() == 6 &&
                    propose.startsWith(QString::number(annee % 100).rightJustified(2, u'0')))
            << propose.toStdString();
        form->edEcolePrecedent->setText(QStringLiteral("Athénée de Namur"));
        {
            // The inner block limits the responder to the finishing step, where exactly one box is
            // expected.
            ScriptedMessageResponder boxes{MessageAnswer::Ok};
            form->wmWizard1->Finish();
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().first().text, QStringLiteral("L'inscription est effective."));
        }
        const int id = PupilId(QString::fromLatin1(c.nom));
        ASSERT_GT(id, 0);
        // Nothing here changes the year by hand: after finishing, the window itself must stand in
        // the year of the enrolment, one later for the second case.
        ASSERT_EQ(main->Ecole()->AnneeScolaire, annee);
        ASSERT_TRUE(SelectPupil(id));
        QAction *info = main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"));
        ASSERT_NE(info, nullptr);
        info->trigger();
        auto *fiche = qobject_cast<TFrmEtudiant *>(main->DockedForm());
        ASSERT_NE(fiche, nullptr);
        // The record was opened after the pupil had been selected, so the selection is replayed
        // for the newly docked form to display him.
        main->ReplaySelection();
        EXPECT_EQ(fiche->edMatricule->text(), propose);
        fiche->pgControl->setCurrentWidget(fiche->TabEtudes);
        EXPECT_EQ(fiche->TabEtudes->edAncienneEcole->text(), QStringLiteral("Athénée de Namur"));
        // The wizard is no longer the docked form; clearing the pointer makes the next case open a
        // new one.
        form = nullptr;
    }
    UnregisterModuleCommand(QStringLiteral("btnInfo"));
}

} // namespace
} // namespace wizinscriptiontest
