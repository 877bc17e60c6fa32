// The pre-enrolment wizard's frame: which operations the welcome page offers,
// the routes, the year closing's guard, and the operations' ends.

#include "core/base/Clock.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/PreInscription_Etudes.h"
#include "students/ui/PreInscription_Identite.h"
#include "students/ui/PreInscription_Pages.h"
#include "students/ui/Wiz_InscriptionPassage.h"
#include "students/ui/tests/EtudiantFixture.h"

#include "platform/ui/WizardPages.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QLineEdit>
#include <QDateEdit>
#include <QRadioButton>

namespace {

using etudianttest::EtudiantFixture;
using etudianttest::Exec;
using etudianttest::Lit;

// Sets up two pupils for the wizard tests: the first of the school stays an ordinary enrolled
// pupil, the last is turned into one enrolled for next year. The tests open the wizard through
// Ouvre, press its handlers, then read either the widgets or the database. The full enrolment
// setting and the clock are global, so whatever a test does to them is undone in the destructor.
class PreInscriptionFixture : public EtudiantFixture
{
protected:
    PreInscriptionFixture()
    {
        // Kept because the tests overwrite this global; the destructor puts it back.
        fullInscri = GlobalParams.FULLINSCRI;
        // A pupil pre-enrolled for next year: no matricule, one study row of
        // the year after.
        preInscrit = school.studentIds.last();
        Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, CTI_ID = NULL WHERE ELEVE_ID = %1").arg(preInscrit));
        // No year in the WHERE: every study row of the pupil moves. With school.year at 2023 he
        // has rows in 2024 alone, which is why the tests open him on ANNEE + 1.
        Exec(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2")
                 .arg(school.year + 1)
                 .arg(preInscrit));
        present = school.studentIds.first();
        // The school's own documents come with the documents' tables, which
        // this layer's tests do not register.
        Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                            "LIBELLE VARCHAR(250), TYPE_DOC INTEGER)"));
    }
    ~PreInscriptionFixture() override
    {
        // The wizard goes first, before the globals are put back and before the base fixture's own
        // destructor runs.
        wizard.reset();
        GlobalParams.FULLINSCRI = fullInscri;
        // Ends any date fixed by a test, so that the next one does not start on it.
        Clock::Reset();
    }

    // Opens a fresh wizard in place of the previous one, so page and widget pointers taken earlier
    // are dead after this call. An eleveId of 0 stands for no selected pupil. FormShow is called
    // by hand, after Initialise has received the pupil and the year, because the dialog is not run
    // here.
    void Ouvre(int eleveId, int anneeAffichee)
    {
        wizard = std::make_unique<TFrmAssistantPreInscription>();
        wizard->Initialise(eleveId, anneeAffichee);
        wizard->FormShow();
    }

    // The operations offered, as "name" for an enabled visible button.
    QStringList Offertes() const
    {
        QStringList noms;
        // The order of this list is the order of the result. The expected lists are compared
        // element by element and must follow it.
        for (QRadioButton *b : {wizard->rbAjouter, wizard->rbAjoutEncours, wizard->rbModifier, wizard->rbSupprimer,
                                wizard->rbChangeClasse, wizard->rbClotureAnnee, wizard->rbPassageDeClasse,
                                wizard->rbImprimer})
            if (b->isEnabled() && !b->isHidden())
                noms << b->objectName();
        return noms;
    }

    // Null until the first Ouvre; Offertes needs it filled.
    std::unique_ptr<TFrmAssistantPreInscription> wizard;
    bool fullInscri = false;
    int preInscrit = 0;
    int present = 0;
};

// What each kind of selected pupil lets the office do, with and without the
// full enrolment; the closing is offered from mid-July of the year's end.
TEST_F(PreInscriptionFixture, OperationsFollowThePupilAndTheSetting)
{
    // With a school year of 2023 this is 1 August 2024, past the 16 July 2024 from which the
    // closing is offered.
    Clock::SetFixed(TDateTime::EncodeDate(school.year + 1, 8, 1));
    const int annee = GlobalParams.ANNEE;
    // The server's own clock cannot be set: there the closing follows it.
    const bool clotureOuverte = DataModule1->GetServerDate() >= TDateTime::EncodeDate(annee + 1, 7, 16);
    const struct
    {
        const char *nom;
        // A selector, not an id: 1 picks the present pupil, 2 the pre-enrolled one, 0 none.
        int eleve;
        int decalage; // the displayed year: ANNEE + this
        bool full;
        // Names in the order Offertes collects them, written as if the closing were already open.
        QStringList offertes;
    } cas[] = {
        {"no pupil", 0, 0, false, {"rbAjouter", "rbAjoutEncours"}},
        {"no pupil, full enrolment",
         0,
         0,
         true,
         {"rbAjouter", "rbAjoutEncours", "rbClotureAnnee", "rbPassageDeClasse"}},
        {"pupil with a matricule", 1, 0, false, {"rbAjouter", "rbAjoutEncours", "rbImprimer"}},
        {"pupil with a matricule, full enrolment",
         1,
         0,
         true,
         {"rbAjouter", "rbAjoutEncours", "rbModifier", "rbSupprimer", "rbChangeClasse", "rbClotureAnnee",
          "rbPassageDeClasse", "rbImprimer"}},
        {"pre-enrolled pupil", 2, 1, false, {"rbAjouter", "rbAjoutEncours", "rbModifier", "rbSupprimer", "rbImprimer"}},
        {"pupil of another year", 1, -3, true, {"rbAjouter", "rbAjoutEncours", "rbClotureAnnee", "rbPassageDeClasse"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Set before the wizard is opened, so that the welcome page is built under the case's
        // setting.
        GlobalParams.FULLINSCRI = c.full;
        const int id = c.eleve == 1 ? present : c.eleve == 2 ? preInscrit : 0;
        // With ANNEE at 2023, the shift of -3 opens the enrolled pupil on 2020. He then counts as
        // no pupil at all: modifying, deleting, changing class and printing are not offered.
        Ouvre(id, annee + c.decalage);
        QStringList attendues;
        // Drops the closing from the expectation when the server's date is still before 16 July;
        // the other names pass unchanged.
        for (const QString &n : c.offertes)
            if (clotureOuverte || n != QLatin1String("rbClotureAnnee"))
                attendues << n;
        EXPECT_EQ(Offertes(), attendues);
        if (c.eleve == 2)
            EXPECT_TRUE(wizard->rbModifier->text().endsWith(wizard->Etat().Eleve->GetNomPrenom()));
        // No operation is chosen yet, so going on must be barred in every case.
        EXPECT_FALSE(wizard->wmWizard1->btnSuivant->isEnabled());
    }
}

// The closing waits for 16 July of the year's end.
TEST_F(PreInscriptionFixture, ClosingIsOfferedFromSixteenthJuly)
{
    // Without the full enrolment the closing is not offered on any date, and the dates below would
    // prove nothing.
    GlobalParams.FULLINSCRI = true;
    if (TestDatabase::UsesPostgres()) {
        // The server's date cannot be moved, so the school year moves around it. If the server is
        // in 2024, year 2022 closed in July 2023 and is open whatever the day, while year 2025
        // closes in July 2026 and is not. The year an - 1 is left out, as its answer would depend
        // on the day the test runs.
        const int an = DataModule1->GetServerDate().Year();
        for (const auto &[annee, offerte] : {std::pair{an - 2, true}, std::pair{an + 1, false}}) {
            GlobalParams.ANNEE = annee;
            Ouvre(0, annee);
            EXPECT_EQ(wizard->rbClotureAnnee->isEnabled(), offerte) << annee;
        }
        return;
    }
    const int annee = GlobalParams.ANNEE;
    // The two days on either side of the limit: the 16th itself already counts.
    for (const auto &[jour, offerte] : {std::pair{15, false}, std::pair{16, true}}) {
        Clock::SetFixed(TDateTime::EncodeDate(annee + 1, 7, jour));
        Ouvre(0, annee);
        EXPECT_EQ(wizard->rbClotureAnnee->isEnabled(), offerte) << jour;
    }
}

// Each operation takes its route; deleting ends on the welcome page.
TEST_F(PreInscriptionFixture, OperationsTakeTheirRoutes)
{
    GlobalParams.FULLINSCRI = true;
    // An enrolled pupil in the current year with the full enrolment: the case where all the
    // operations are offered.
    Ouvre(present, GlobalParams.ANNEE);
    TWizardPages *pages = wizard->wmWizard1;
    EXPECT_EQ(pages->CurrentName(), QStringLiteral("wpAccueil"));
    // Next must refuse as long as no operation is chosen.
    EXPECT_FALSE(pages->Next());
    using Choix = void (TFrmAssistantPreInscription::*)();
    const struct
    {
        // The click handler itself, called on the wizard directly; the radio button is not
        // pressed.
        Choix choix;
        const char *route;
        // Expected state of the two buttons right after the choice. Deleting shares Route1 with
        // adding but has no page to fill, so it alone enables btnTerminer at once.
        bool suivant;
        bool terminer;
    } cas[] = {
        {&TFrmAssistantPreInscription::rbAjouterClick, "Route1", true, false},
        {&TFrmAssistantPreInscription::rbSupprimerClick, "Route1", false, true},
        {&TFrmAssistantPreInscription::rbChangeClasseClick, "Route2", true, false},
        {&TFrmAssistantPreInscription::rbClotureAnneeClick, "Route3", true, false},
        {&TFrmAssistantPreInscription::rbPassageDeClasseClick, "Route4", true, false},
        {&TFrmAssistantPreInscription::rbImprimerClick, "Route5", true, false},
    };
    // One wizard serves all the rows, so each choice must also undo the one before. After adding,
    // deleting has to turn btnSuivant off and btnTerminer on, and the class change has to reverse
    // both.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.route);
        (wizard.get()->*c.choix)();
        EXPECT_EQ(pages->Route(), QString::fromLatin1(c.route));
        EXPECT_EQ(pages->btnSuivant->isEnabled(), c.suivant);
        EXPECT_EQ(pages->btnTerminer->isEnabled(), c.terminer);
    }
    // The loop ended on the printing route, so the closing is chosen again before moving on. Its
    // first page can already be finished.
    wizard->rbClotureAnneeClick();
    ASSERT_TRUE(pages->Next());
    EXPECT_EQ(pages->CurrentName(), QStringLiteral("wmClotureAnnee"));
    EXPECT_TRUE(pages->btnTerminer->isEnabled());
}

// Deleting asks first; Yes removes the pupil's only enrolment with his file,
// No writes nothing.
TEST_F(PreInscriptionFixture, DeletingAnEnrolmentAsksFirst)
{
    // No comes first: the pupil must still be there for the Yes pass.
    for (bool oui : {false, true}) {
        SCOPED_TRACE(oui);
        Ouvre(preInscrit, GlobalParams.ANNEE + 1);
        // Read before the click, while the pupil still exists, for the message expected below.
        const QString nom = wizard->Etat().Eleve->GetNomPrenom();
        wizard->rbSupprimerClick();
        // In place before the click, because the question is asked, and must be answered, inside
        // it.
        ScriptedMessageResponder boites{oui ? MessageAnswer::Yes : MessageAnswer::No};
        wizard->wmWizard1->btnTerminer->click();
        // An assertion that stops the test, since first() below needs a non-empty list.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text,
                  QStringLiteral("Êtes vous sur de vouloir supprimer toutes les données concernant ") + nom +
                      QStringLiteral(" ?"));
        // Both answers close the dialog as accepted. Only Resultat tells a deletion from a
        // refusal, so a caller cannot rely on the dialog code alone.
        EXPECT_EQ(wizard->result(), QDialog::Accepted);
        EXPECT_EQ(wizard->Resultat(), oui);
        EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(preInscrit)).toInt(),
                  oui ? 0 : 1);
        EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(preInscrit)).toInt(),
                  oui ? 0 : 1);
    }
}

// A class change keeps the old class in the history: the old row closes the
// day before the change, the new one opens on it.
TEST_F(PreInscriptionFixture, ClassChangeKeepsTheHistory)
{
    GlobalParams.FULLINSCRI = true;
    const int annee = GlobalParams.ANNEE;
    // Today is 20 November, while the change is dated 1 December further down: the closing date of
    // the old row must follow the date typed, not the clock.
    Clock::SetFixed(TDateTime::EncodeDate(annee, 11, 20));
    Ouvre(present, annee);
    // Read before the change, to choose a different class and to find the closed row afterwards.
    const QString ancienne =
        Lit(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                .arg(present)
                .arg(annee))
            .toString();
    wizard->rbChangeClasseClick();
    ASSERT_TRUE(wizard->wmWizard1->Next());
    auto *etudes = dynamic_cast<TPagePreInscriptionEtudes *>(wizard->Page(QStringLiteral("wpInformationEtudes")));
    ASSERT_TRUE(etudes);
    EXPECT_EQ(wizard->wmWizard1->lblTitre->text(), QStringLiteral("Cet écran vous permet de changer un élève de classe"));
    // Makes sure the class really changes: a pupil in 2G goes to 3G, any other goes to 2G.
    const QString nouvelle = ancienne == QLatin1String("2G") ? QStringLiteral("3G") : QStringLiteral("2G");
    etudes->cmbCodeClasse->setCurrentIndex(etudes->cmbCodeClasse->findText(nouvelle));
    // The change handler is called explicitly after the index is set; the next steps count on
    // cmbCodeGrille having entries for the new class.
    etudes->cmbCodeClasseChange();
    ASSERT_GT(etudes->cmbCodeGrille->count(), 0);
    etudes->cmbCodeGrille->setCurrentIndex(etudes->cmbCodeGrille->count() - 1);
    ASSERT_FALSE(etudes->cmbCodeGrille->currentText().trimmed().isEmpty());
    etudes->edSousClasse->setText(QStringLiteral("B"));
    // Takes the second entry when there is one; a single entry is left as it stands.
    if (etudes->cmbImplantation->count() > 1)
        etudes->cmbImplantation->setCurrentIndex(1);
    etudes->dtInscription->setDate(QDate(annee, 12, 1));
    // On this route the studies page leads straight to the end page.
    ASSERT_TRUE(wizard->wmWizard1->Next());
    EXPECT_EQ(wizard->wmWizard1->CurrentName(), QStringLiteral("wmEndPage"));
    // Given no answers: finishing a class change must not show any message.
    ScriptedMessageResponder boites;
    wizard->wmWizard1->btnTerminer->click();
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_TRUE(wizard->Resultat());
    // The two arg calls fill %1 and %2 and leave %3 open for the condition added below. The query
    // joins class and sub-class, giving for example 3G/B.
    const QString lignes = QStringLiteral("SELECT CLASSE_CODE || '/' || SOUS_CLASSE FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                          "ANNEE_SCOLAIRE = %2 AND %3")
                               .arg(present)
                               .arg(annee);
    EXPECT_EQ(Lit(lignes.arg(QStringLiteral("DATE_SORTIE IS NULL"))).toString(), nouvelle + QStringLiteral("/B"));
    const QVariant fermee = Lit(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = "
                                               "%2 AND CLASSE_CODE = '%3' AND DATE_SORTIE IS NOT NULL")
                                    .arg(present)
                                    .arg(annee)
                                    .arg(ancienne));
    // The change is dated 1 December, so the old row ends on 30 November.
    EXPECT_EQ(fermee.toDateTime().date(), QDate(annee, 11, 30));
}

// Cancelling after pages were filled writes nothing and asks the main
// window for nothing.
TEST_F(PreInscriptionFixture, CancelWritesNothing)
{
    Ouvre(0, GlobalParams.ANNEE);
    wizard->rbAjouterClick();
    // Counted rather than written as a number, so the test holds however many pupils the fixture
    // creates.
    const int eleves = Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
    ASSERT_TRUE(wizard->wmWizard1->Next());
    wizard->wmWizard1->btnAnnuler->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(wizard->Resultat());
    EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), eleves);
}

// A new pupil typed page by page for next year: "Terminer" writes him, his
// responsable and his study row; a national number another pupil carries
// keeps the wizard open with what was typed, nothing written.
TEST_F(PreInscriptionFixture, NewEnrolmentThroughThePages)
{
    const int annee = GlobalParams.ANNEE;
    Clock::SetFixed(TDateTime::EncodeDate(annee, 11, 20));
    const QString nissPris =
        Lit(QStringLiteral("SELECT NISS FROM ELEVES WHERE ELEVE_ID = %1").arg(present)).toString().trimmed();
    // The eleventh character is read and altered below, so a shorter number would break the test.
    ASSERT_EQ(nissPris.size(), 11);
    // The refused pass comes first and must leave no row behind, since the second pass finds its
    // pupil by the name NOUVEL.
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        Ouvre(0, annee);
        wizard->rbAjouterClick();
        TWizardPages *pages = wizard->wmWizard1;
        ASSERT_TRUE(pages->Next());
        auto *eleve = dynamic_cast<TPagePreInscriptionEleve *>(wizard->Page(QStringLiteral("wpInformationEleve")));
        ASSERT_TRUE(eleve);
        {
            // The search offers the pupil carrying that number: refused.
            ScopedModalHandler non([](QDialog &d) {
                d.done(2);
                return 2;
            });
            ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
            // The search is started by the text change, so the modal handler and the responder
            // live just for this block. The accepted pass leaves the number empty.
            eleve->edNumNational->setText(refuse ? nissPris : QString());
        }
        eleve->edNom->setText(QStringLiteral("NOUVEL"));
        eleve->edPrenom->setText(QStringLiteral("Élise"));
        eleve->cmbSexe->setCurrentIndex(eleve->cmbSexe->findText(QStringLiteral("Fille")));
        eleve->cmbNationalite->setCurrentIndex(eleve->cmbNationalite->findText(QStringLiteral("BELGIQUE")));
        eleve->cmbPaysNais->setCurrentIndex(eleve->cmbPaysNais->findText(QStringLiteral("BELGIQUE")));
        eleve->edDateNaissance->setText(QStringLiteral("14/03/%1").arg(annee - 10));
        eleve->edLocaliteNais->setText(QStringLiteral("Namur"));
        if (refuse) {
            // Refused, the number blocks the page until it changes.
            EXPECT_FALSE(pages->btnSuivant->isEnabled());
            ScopedModalHandler non([](QDialog &d) {
                d.done(2);
                return 2;
            });
            // Changes only the last digit: a number ending in 7 ends in 0, one ending in 0 ends in
            // 1. It keeps its eleven characters but is no longer the other pupil's, which lets the
            // page go on.
            eleve->edNumNational->setText(nissPris.left(10) + QLatin1Char(nissPris.at(10) == u'0' ? '1' : '0'));
        }
        ASSERT_TRUE(pages->Next());
        auto *resp = dynamic_cast<TPagePreInscriptionResponsable1 *>(
            wizard->Page(QStringLiteral("wpInformationResponsable1")));
        ASSERT_TRUE(resp);
        resp->cmbTitre->setCurrentIndex(2);
        resp->edNom->setText(QStringLiteral("NOUVEL"));
        resp->edPrenom->setText(QStringLiteral("Anne"));
        resp->cmbQualite->setCurrentIndex(resp->cmbQualite->findText(QStringLiteral("Mère")));
        resp->edRue->setText(QStringLiteral("Rue Neuve 3"));
        resp->edCP->setText(QStringLiteral("5000"));
        resp->edLocalite->setText(QStringLiteral("Namur"));
        ASSERT_TRUE(pages->Next());
        // The page after the first responsable is passed with nothing typed.
        ASSERT_TRUE(pages->Next());
        auto *etudes = dynamic_cast<TPagePreInscriptionEtudes *>(wizard->Page(QStringLiteral("wpInformationEtudes")));
        etudes->cmbCodeClasse->setCurrentIndex(etudes->cmbCodeClasse->findText(QStringLiteral("P3")));
        etudes->cmbCodeClasseChange();
        if (etudes->cmbImplantation->count() > 1)
            etudes->cmbImplantation->setCurrentIndex(1);
        ASSERT_TRUE(pages->Next());
        auto *sorties = dynamic_cast<TPagePreInscriptionSorties *>(wizard->Page(QStringLiteral("wmInfoSortie")));
        sorties->rbAutorise->click();
        // Passes the remaining pages as they are. The assertion inside leaves the test at the
        // first page that refuses, so the loop cannot turn forever.
        while (pages->CurrentName() != QStringLiteral("wmEndPage"))
            ASSERT_TRUE(pages->Next()) << pages->CurrentName().toStdString();
        const int eleves = Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
        if (refuse) {
            // The other pupil's number typed again at the end: refused.
            eleve->edNumNational->blockSignals(true);
            // With signals blocked, setText does not announce the change and the page cannot react
            // to it. The duplicate therefore gets as far as btnTerminer, whose own check is the
            // one tested here.
            eleve->edNumNational->setText(nissPris);
            eleve->edNumNational->blockSignals(false);
        }
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        pages->btnTerminer->click();
        if (refuse) {
            // One message naming the number, the wizard still on its end page, the typed name kept
            // and the pupil count unchanged.
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_TRUE(boites.Shown().first().text.contains(nissPris));
            EXPECT_FALSE(wizard->Resultat());
            EXPECT_EQ(pages->CurrentName(), QStringLiteral("wmEndPage"));
            EXPECT_EQ(eleve->edNom->text(), QStringLiteral("NOUVEL"));
            EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), eleves);
            continue;
        }
        EXPECT_TRUE(wizard->Resultat());
        EXPECT_EQ(wizard->result(), QDialog::Accepted);
        const int id = Lit(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = 'NOUVEL'")).toInt();
        // toInt gives 0 when no row was found, so a positive id proves the pupil was written.
        ASSERT_GT(id, 0);
        // The wizard was opened on annee, yet rbAjouter enrols for the year after: opened on 2023,
        // the row is in 2024.
        EXPECT_EQ(Lit(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                          .arg(id)
                          .arg(annee + 1))
                      .toString(),
                  QStringLiteral("P3"));
        EXPECT_EQ(Lit(QStringLiteral("SELECT NOM_RESP FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)).toString().trimmed(),
                  QStringLiteral("NOUVEL"));
        // The trimmed FASE followed by the new id: a FASE of 123 and an id of 45 give 12345. The
        // value can only be known once the id is.
        EXPECT_EQ(Lit(QStringLiteral("SELECT MATRICULE_QUIO FROM ELEVES WHERE ELEVE_ID = %1").arg(id))
                      .toString()
                      .trimmed(),
                  GlobalParams.FASE.trimmed() + QString::number(id));
    }
}

// "Module de préinscription" opens the wizard on the pupil selected in the
// main window; when the wizard changed the pupils, the window reloads its year.
TEST_F(PreInscriptionFixture, TheMainWindowReloadsAfterAChange)
{
    constexpr int kSeul = 990001;
    Exec(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (%1, 'AAASEUL', 'Paul')").arg(kSeul));
    // Copies the enrolled pupil's row for the current year, so the new pupil has an existing
    // class, grid and site and can be found in the tree of the displayed year.
    Exec(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                        "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT 990001, %1, ANNEE_SCOLAIRE, "
                        "CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE FROM ETUDES "
                        "WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
             .arg(kSeul)
             .arg(present)
             .arg(GlobalParams.ANNEE));
    // Registered before the main window is made, so that its module bar holds the command looked
    // up below.
    RegisterPreInscriptionCommand();
    MakeMain();
    ASSERT_TRUE(SelectInTree(kSeul));
    // Kept only to compare addresses: after the reload the object may be gone, so it must not be
    // followed.
    const TEcole *avant = main->Ecole();
    // Stays 0 if the dialog never opens and becomes -1 if the wizard opens without a pupil, so
    // both failures differ from a wrong id.
    int vu = 0;
    // Plays the user while the command runs the wizard: notes the pupil received, deletes him with
    // a Yes, then hands back the result the dialog ended with.
    ScopedModalHandler handler([&](QDialog &d) {
        // A cast to a reference throws if the command opens any other dialog.
        auto &wizard = dynamic_cast<TFrmAssistantPreInscription &>(d);
        vu = wizard.Etat().Eleve ? wizard.Etat().Eleve->ELEVE_ID : -1;
        wizard.rbSupprimerClick();
        ScriptedMessageResponder oui{MessageAnswer::Yes};
        wizard.wmWizard1->btnTerminer->click();
        return d.result();
    });
    QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("btnPreinscriptionNew"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Module de préinscription"));
    command->trigger();
    // Taken out again before the checks, so the registration does not carry over to other tests.
    UnregisterModuleCommand(QStringLiteral("btnPreinscriptionNew"));
    EXPECT_EQ(vu, kSeul);
    // A different object shows that the year was loaded again, and the deleted pupil must be
    // missing from it.
    EXPECT_NE(main->Ecole(), avant);
    EXPECT_EQ(main->Ecole()->GetEleveById(kSeul), nullptr);
    EXPECT_EQ(main->DockedForm(), nullptr);
}

} // namespace
