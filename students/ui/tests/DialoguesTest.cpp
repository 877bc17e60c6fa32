/*
 * Runs the pupil exit, entry and class integration dialogs as modal windows and checks whether
 * they close, which messages they show and which values they keep. Each test walks a table of
 * cases and builds a fresh dialog for every case from the school of the main window. The first
 * three tests pass it to a shared helper that sets the date, makes one gesture and reports the
 * outcome; the last one drives the dialog itself, because it leaves the date alone. The fixture
 * must have opened the main window first, since the school and its year limits are read through
 * it.
 */
#include "students/ui/tests/EtudesFixture.h"

#include "core/ui/InputControls.h"
#include "model/school/Classe_Implantation.h"
#include "students/ui/FrmEntree.h"
#include "students/ui/FrmSortie.h"
#include "students/ui/Frm_IntegrationClasse.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace etudianttest {

namespace {

const QString kHorsAnnee =
    QStringLiteral("La date de sortie est en dehors des limites de l'année scolaire en cours");
const QString kQuestionSortie =
    QStringLiteral("Confirmez-vous la sortie définitive de\r\nl'élève du sein de l'établissement ?");

// Echap calls reject() directly instead of pressing a button, so a dialog that refuses to close on
// escape shows up as still open.
enum class Geste { Valider, Annuler, Echap };

struct Issue
{
    // True means that the dialog refused the gesture and is waiting for another one.
    bool ouvert = false;
    int resultat = -1;
    QStringList textes;
};

// Shows the dialog, sets the date, makes the gesture; what stays of it.
template <class Dialogue>
Issue Joue(Dialogue &d, QDateEdit *Dialogue::*picker, QDate date, Geste geste,
           const QList<MessageAnswer> &reponses, const std::function<void()> &avant = {})
{
    // The responder has to exist before the modal run, because Valider may open a box that takes
    // its answer from this script. It stays in scope until the texts shown have been copied.
    ScriptedMessageResponder boxes;
    for (MessageAnswer r : reponses)
        boxes.Script(r);
    Issue issue;
    // The optional step runs before the date is set, so nothing it changes in the dialog can
    // replace the date under test. The pointer to member lets one helper serve dialogs whose date
    // field has a different name.
    ScopedModalHandler user([&](QDialog &) {
        if (avant)
            avant();
        (d.*picker)->setDate(date);
        // Annuler finds its button by object name, so it may only be used on a dialog that has a
        // child called btnAnnuler.
        if (geste == Geste::Valider)
            d.btnValider->click();
        else if (geste == Geste::Annuler)
            d.template findChild<QPushButton *>(QStringLiteral("btnAnnuler"))->click();
        else
            d.reject();
        // Read before the handler returns, so that it records the effect of the gesture and not
        // that of the end of the modal run.
        issue.ouvert = d.isVisible();
        return d.result();
    });
    issue.resultat = ShowModal(d);
    for (const MessageRequest &m : boxes.Shown())
        issue.textes << m.text;
    return issue;
}

} // namespace

class Dialogues : public EtudesFixture
{
protected:
    void SetUp() override
    {
        MakeMain();
        debut = main->Ecole()->GetDateDebutAnnee().ToDate();
        fin = main->Ecole()->GetDateFinAnnee().ToDate();
    }
    // Limits of the school year. The exit test accepts fin itself and refuses fin plus one day, so
    // the upper limit is inclusive.
    QDate debut, fin;
};

// The date is checked before the question is asked: one day after the year with confirmation on
// gives the date message alone. Without confirmation a valid date closes the dialog at once, and
// escape leaves it open.
TEST_F(Dialogues, TheExitDialogWantsADateOfTheYearAndAYes)
{
    const QDate dans(school.year, 12, 4);
    struct Cas
    {
        const char *name;
        bool confirmer;
        QDate date;
        Geste geste;
        QList<MessageAnswer> reponses;
        bool ouvert;
        QStringList textes;
    } const cases[] = {
        {"after the year", true, fin.addDays(1), Geste::Valider, {MessageAnswer::Ok}, true, {kHorsAnnee}},
        {"before the year",
         false,
         debut.addDays(-1),
         Geste::Valider,
         {MessageAnswer::Ok},
         true,
         {kHorsAnnee}},
        {"answered no", true, dans, Geste::Valider, {MessageAnswer::No}, true, {kQuestionSortie}},
        {"answered yes", true, dans, Geste::Valider, {MessageAnswer::Yes}, false, {kQuestionSortie}},
        {"no question asked", false, fin, Geste::Valider, {}, false, {}},
        {"cancelled", true, fin.addDays(1), Geste::Annuler, {}, false, {}},
        {"escape with confirmation", true, dans, Geste::Echap, {}, false, {}},
        {"escape without Annuler", false, dans, Geste::Echap, {}, true, {}},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmSortieEleve d;
        d.Initialise(main->Ecole(), c.confirmer, QStringLiteral("3G A"), QStringLiteral("Léa"),
                     QStringLiteral("DUPONT"));
        // isVisibleTo is used because the dialog has not been shown yet, and isVisible would be
        // false for each of its children.
        EXPECT_EQ(d.btnAnnuler->isVisibleTo(&d), c.confirmer);
        EXPECT_EQ(d.lblNom->text(), QStringLiteral("DUPONT Léa"));
        const Issue issue = Joue(d, &TFrmSortieEleve::dtpDateSortie, c.date, c.geste, c.reponses);
        EXPECT_EQ(issue.ouvert, c.ouvert);
        EXPECT_EQ(issue.textes, c.textes);
        // The result is compared only for a closed dialog, since one that is still open has not
        // given its outcome.
        if (!c.ouvert)
            EXPECT_EQ(issue.resultat,
                      c.geste == Geste::Valider ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

// The new date must be strictly later than the previous entry: with 1 October as that entry, 30
// September and 1 October are refused and 2 October is accepted. Escape skips the check, even with
// a date outside the year.
TEST_F(Dialogues, TheEntryDialogWantsADateOfTheYearAfterThePreviousEntry)
{
    const QDate avant(school.year, 10, 1);
    const QString posterieure =
        QStringLiteral("L'élève était inscrit dans la classe précédente à la date du 01/10/%1.\r\n"
                       "La date d'entrée dans la nouvelle classe doit être postérieure à cette date.")
            .arg(school.year);
    struct Cas
    {
        const char *name;
        QDate date;
        Geste geste;
        bool ouvert;
        QStringList textes;
    } const cases[] = {
        {"after the year", fin.addDays(1), Geste::Valider, true, {kHorsAnnee}},
        {"the previous entry date", avant, Geste::Valider, true, {posterieure}},
        {"before it", avant.addDays(-1), Geste::Valider, true, {posterieure}},
        {"the day after", avant.addDays(1), Geste::Valider, false, {}},
        {"cancelled", fin.addDays(1), Geste::Echap, false, {}},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmEntreeEleve d;
        d.Initialise(main->Ecole(), 2, TDateTime::FromDate(avant), QStringLiteral("Général"),
                     QStringLiteral("3G"), QStringLiteral("3G"), QStringLiteral("Léa"),
                     QStringLiteral("DUPONT"));
        EXPECT_EQ(d.lblMotif->text(),
                  QStringLiteral("Veuillez indiquer la date du changement de sous classe:"));
        const Issue issue = Joue(d, &TFrmEntreeEleve::dtpDateEntree, c.date, c.geste, {MessageAnswer::Ok});
        EXPECT_EQ(issue.ouvert, c.ouvert);
        EXPECT_EQ(issue.textes, c.textes);
    }
}

TEST_F(Dialogues, TheIntegrationDialogChecksItsDateButAlwaysCancels)
{
    const QString horsAnnee = QStringLiteral("La date d'intégration se situe en dehors de l'année scolaire");
    TEleve *eleve = Pupil(PupilIn(QStringLiteral("1G")));
    struct Cas
    {
        const char *name;
        QDate date;
        Geste geste;
        bool ouvert;
        QStringList textes;
    } const cases[] = {
        {"after the school year", QDate(school.year + 1, 8, 1), Geste::Valider, true, {horsAnnee}},
        {"cancelled outside the year", QDate(school.year + 1, 8, 1), Geste::Annuler, false, {}},
        {"within", QDate(school.year, 12, 4), Geste::Valider, false, {}},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmIntegrationClasse d;
        d.InitIntegration(eleve, main->Ecole());
        const Issue issue =
            Joue(d, &TFrmIntegrationClasse::dtpDateIntegration, c.date, c.geste, {MessageAnswer::Ok}, [&d] {
                // The class is chosen before the grid, because index 0 of the grid list is
                // expected to be 5G LM for class 5G.
                d.cmbImplantation->setCurrentIndex(0);
                d.cmbCodeClasse->setCurrentIndex(d.cmbCodeClasse->findText(QStringLiteral("5G")));
                d.cmbCodeGrille->setCurrentIndex(0);
                EXPECT_EQ(d.cmbCodeGrille->currentText(), QStringLiteral("5G LM"));
            });
        EXPECT_EQ(issue.ouvert, c.ouvert);
        EXPECT_EQ(issue.textes, c.textes);
        // Only a validated dialog that closed hands over its choice. After a refusal or a cancel
        // both fields must still hold their empty defaults.
        const bool retenu = !c.ouvert && c.geste == Geste::Valider;
        EXPECT_EQ(d.CodeClasse, retenu ? QStringLiteral("5G") : QString());
        EXPECT_EQ(d.DateIntegration, retenu ? TDateTime::FromDate(c.date) : TDateTime());
    }
}

// Without a chosen site the first classes stand for it, "A" meaning none; a
// chosen site is kept whatever its code.
TEST_F(Dialogues, TheIntegrationSiteRuleAppliesOnlyWithoutAChosenSite)
{
    TEcole &ecole = *main->Ecole();
    // Each case overwrites the site codes of classes 0, 1 and 2, so fewer than three classes would
    // make the loop below run past the end.
    ASSERT_GE(ecole.NbClasses(), 3);
    TEleve *eleve = Pupil(PupilIn(QStringLiteral("1G")));
    struct Cas
    {
        const char *name;
        bool siteChoisi;
        QStringList sitesClasses; // of the first three classes
        QString attendu;
    } const cases[] = {
        {"first class's site", false, {"B", "C", "D"}, "B"},
        {"A skipped", false, {"A", "A", "D"}, "D"},
        {"chosen site A kept", true, {"B", "C", "D"}, "A"},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i)
            ecole.GetClasse(i)->CodeImplantation = c.sitesClasses[i];
        // Sites: one coded "A", offered; none at all when none is chosen.
        for (int i = 0; i < ecole.Implantations->Count(); ++i) {
            TImplantation *site = ecole.Implantations->GetItem(i);
            // An obsolete site is not offered, so marking them all leaves the list empty. Flags
            // and codes are rewritten in each case, which keeps the cases independent although
            // they share one school.
            site->OBSOLETE = !c.siteChoisi;
            if (i == 0)
                site->CODE_IMPLANTATION = QStringLiteral("A");
        }
        TFrmIntegrationClasse d;
        d.InitIntegration(eleve, &ecole);
        ScopedModalHandler choix([&](QDialog &) {
            EXPECT_EQ(d.cmbImplantation->count() > 0, c.siteChoisi);
            if (c.siteChoisi) {
                // Checked before a site is picked, while the list still carries the colour of a
                // required field.
                EXPECT_EQ(ControlColour(d.cmbImplantation).rgb(), RequiredColour().rgb());
                d.cmbImplantation->setCurrentIndex(0);
            }
            d.cmbCodeClasse->setCurrentIndex(d.cmbCodeClasse->findText(QStringLiteral("3G")));
            d.btnValider->click();
            return d.result();
        });
        EXPECT_EQ(ShowModal(d), int(QDialog::Accepted));
        // With class sites A, A, D and no chosen site, both A are skipped and D is kept. With A
        // chosen, A is kept although the first class says B.
        EXPECT_EQ(d.CodeImplantation, c.attendu);
    }
}

} // namespace etudianttest
