// The teachers' competences wizard: its list of competences and the gift of
// the checked ones to the current pupil.

#include "pedagogy/ui/Frm_CompetencesProfesseurs.h"

#include "core/base/Messages.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureDaspa.h"
#include "platform/ui/WizardPages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

namespace fdw = FixtureDaspa;

// Shown() keeps the boxes already answered, so the result grows through a test. Callers skip the
// earlier texts with mid() or take the newest with last().
QStringList TextesBoitesCompProf(const ScriptedMessageResponder &boites)
{
    QStringList t;
    for (const MessageRequest &b : boites.Shown())
        t << b.text;
    return t;
}

// Reads column 0 of the top-level rows from top to bottom, so a comparison with an expected list
// checks the order shown as well as the content.
QStringList ItemsCompProf(const QTreeWidget *liste)
{
    QStringList t;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        t << liste->topLevelItem(i)->text(0);
    return t;
}

// The match is exact, including case and accents. It returns nullptr when no row has the text, so
// a caller that checks the item at once needs the row to be there.
QTreeWidgetItem *ItemCompProf(QTreeWidget *liste, const QString &texte)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->text(0) == texte)
            return liste->topLevelItem(i);
    return nullptr;
}

class CompetencesProfesseursWindow : public fdw::DaspaFixture
{
protected:
    CompetencesProfesseursWindow()
    {
        // Nothing but the Id is set here; the tests pass the address of this member to Init, and
        // as part of the fixture it outlives the window declared in the test body.
        professeur.Id = fdw::kProfDaspa;
        matiere = ecole->GetMatieres()->FindById(fdw::kFrancaisRap);
    }

    // Goes through the memo and the button as a user would. The same button adds or modifies, so
    // after a click on a row this helper changes that row instead of adding one.
    void Ajoute(TFrmCompetencesProfesseurs &f, const QString &texte)
    {
        f.memCompetence->setPlainText(texte);
        f.btnAjoutModifie->click();
    }

    TProfesseur professeur;
    TMatiere *matiere = nullptr;
};

} // namespace

TEST_F(CompetencesProfesseursWindow, TheTeacherKeepsHisCompetencesAndGivesTheCheckedOnes)
{
    // FindById in the constructor may have found nothing; stopping here keeps a null subject from
    // reaching Init.
    ASSERT_NE(matiere, nullptr);
    ScriptedMessageResponder boites;
    TFrmCompetencesProfesseurs f;
    f.Init(matiere, nullptr, eleve, 2, fdw::kAnneeRap, &professeur);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestionnaire de compétences"));
    EXPECT_EQ(f.lblNomMatiere->text(), QStringLiteral("Français :"));
    EXPECT_EQ(f.lblNomPeriode->text(), QStringLiteral("Période n°2"));
    EXPECT_EQ(f.lblNomEleve->text(), eleve->GetNomPrenom());
    // isHidden() looks at the panel's own hidden state, whatever its parents show. Period 2 leaves
    // the warning hidden, while period 0 brings it up in the next test.
    EXPECT_TRUE(f.PanWarning->isHidden());

    Ajoute(f, QStringLiteral("Lire"));
    Ajoute(f, QStringLiteral("Ecrire"));
    // "Lire" was added first but "Ecrire" is expected on top, so the list is not in order of
    // entry.
    EXPECT_EQ(ItemsCompProf(f.lstCompetenceMatiere),
              (QStringList{QStringLiteral("Ecrire"), QStringLiteral("Lire")}));
    // The list to manage and the list to choose from must stay in step after an addition.
    EXPECT_EQ(ItemsCompProf(f.lstChoixCompetence), ItemsCompProf(f.lstCompetenceMatiere));
    EXPECT_TRUE(f.memCompetence->toPlainText().isEmpty());

    // A blank label and a duplicate are refused; the memo keeps the text.
    boites.Script(MessageAnswer::Ok);
    // The answer is queued before the click because the box opens and is answered inside it.
    Ajoute(f, QStringLiteral("  "));
    boites.Script(MessageAnswer::Ok);
    // "LIRE " counts as a duplicate of "Lire", so the comparison must ignore both case and
    // surrounding blanks.
    Ajoute(f, QStringLiteral("LIRE "));
    EXPECT_EQ(
        TextesBoitesCompProf(boites),
        (QStringList{QStringLiteral("Veuillez introduire un libellé de compétence dans la zone \"détail de "
                                    "la compétence\"."),
                     QStringLiteral("Une compétence avec un libellé identique existe déjà.")}));
    EXPECT_EQ(f.memCompetence->toPlainText(), QStringLiteral("LIRE "));
    EXPECT_EQ(f.lstCompetenceMatiere->topLevelItemCount(), 2);

    // A click edits: the button reads "Modifier" and the change keeps the row.
    f.lstCompetenceMatiereClick(ItemCompProf(f.lstCompetenceMatiere, QStringLiteral("Ecrire")));
    // The captions end with blanks, two here and three after "Ajouter", and the comparison
    // includes them.
    EXPECT_EQ(f.btnAjoutModifie->text(), QStringLiteral("Modifier  "));
    EXPECT_EQ(f.memCompetence->toPlainText(), QStringLiteral("Ecrire"));
    Ajoute(f, QStringLiteral("Écrire une phrase"));
    EXPECT_EQ(f.btnAjoutModifie->text(), QStringLiteral("Ajouter   "));
    // Still two rows, with the changed one on top. By plain character code "É" would come after
    // "L", so the expected order is not a code-point sort.
    EXPECT_EQ(ItemsCompProf(f.lstCompetenceMatiere),
              (QStringList{QStringLiteral("Écrire une phrase"), QStringLiteral("Lire")}));

    // "Lire" checked and given to the current pupil, for DASPA period 2.
    ItemCompProf(f.lstChoixCompetence, QStringLiteral("Lire"))->setCheckState(0, Qt::Checked);
    // The current pupil is the target by default, so the wizard can be finished without touching
    // the radio buttons.
    EXPECT_TRUE(f.rbEleve->isChecked());
    f.wmWizard1->ShowPage(f.wpAttribution->Name, true);
    f.wmWizard1->btnTerminer->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Released first so that the next call fetches the results again rather than reusing a list
    // the pupil held before the wizard wrote to it.
    eleve->ReleaseCompetencesEleve();
    TCompetencesEleve *resultats = eleve->GetCompetencesEleve();
    ASSERT_EQ(resultats->Count(), 1);
    EXPECT_EQ(resultats->GetItem(0)->PERIODE_NUM, 2);
    EXPECT_EQ(resultats->GetItem(0)->MATIERE_ID, fdw::kFrancaisRap);

    // Given, "Lire" cannot be deleted; the other one can.
    f.lstCompetenceMatiereClick(ItemCompProf(f.lstCompetenceMatiere, QStringLiteral("Lire")));
    // Two answers for one click: Yes to the confirmation, then Ok to the refusal. The use of the
    // competence is thus checked after the user has confirmed.
    boites.Script(MessageAnswer::Yes);
    boites.Script(MessageAnswer::Ok);
    f.btnSupprime->click();
    // mid(2) skips the two boxes of the blank and duplicate labels, which the responder still
    // holds.
    EXPECT_EQ(
        TextesBoitesCompProf(boites).mid(2),
        (QStringList{QStringLiteral("Souhaitez-vous supprimer cette compétence définitivement ?"),
                     QStringLiteral("Cette compétence est déjà attribuée à 1 élève : elle ne peut pas être "
                                    "supprimée.")}));
    f.lstCompetenceMatiereClick(ItemCompProf(f.lstCompetenceMatiere, QStringLiteral("Écrire une phrase")));
    // One answer is enough, since an unused competence is deleted without a second box.
    boites.Script(MessageAnswer::Yes);
    f.btnSupprime->click();
    EXPECT_EQ(ItemsCompProf(f.lstCompetenceMatiere), QStringList{QStringLiteral("Lire")});
    // Nothing chosen: asked to choose.
    boites.Script(MessageAnswer::Ok);
    // The deletion also cleared the selection, so a second click on the button finds no current
    // competence.
    f.btnSupprime->click();
    EXPECT_EQ(TextesBoitesCompProf(boites).last(),
              QStringLiteral("Veuillez sélectionner une compétence dans la liste."));
}

TEST_F(CompetencesProfesseursWindow, PeriodZeroShowsTheWarningAndGivesNothing)
{
    // Inserted before Init so that the window finds it when it fills its lists.
    fdw::InsereCompetenceDaspa(801, fdw::kFrancaisRap, QStringLiteral("Lire"));
    ScriptedMessageResponder boites;
    TFrmCompetencesProfesseurs f;
    f.Init(matiere, nullptr, eleve, 0, fdw::kAnneeRap, &professeur);
    f.show();
    EXPECT_FALSE(f.PanWarning->isHidden());
    EXPECT_FALSE(f.lstChoixCompetence->isEnabled());
    EXPECT_FALSE(f.rbEleve->isEnabled());
    // The list still takes a new competence.
    f.memCompetence->setPlainText(QStringLiteral("Compter"));
    f.btnAjoutModifie->click();
    EXPECT_EQ(ItemsCompProf(f.lstCompetenceMatiere),
              (QStringList{QStringLiteral("Compter"), QStringLiteral("Lire")}));
    // Disabling a list stops the user, not code: this check mark goes through and leaves a chosen
    // competence for the finish step.
    ItemCompProf(f.lstChoixCompetence, QStringLiteral("Lire"))->setCheckState(0, Qt::Checked);
    // Called directly, without the button, so that the handler itself has to give nothing for
    // period 0.
    f.wmWizard1Finish();
    EXPECT_EQ(fdw::CompteResultatsDaspa(premier.eleveId), 0);
}

TEST_F(CompetencesProfesseursWindow, RadioButtonsSwapTheListsAndTheSelectionButtons)
{
    ScriptedMessageResponder boites;
    TFrmCompetencesProfesseurs f;
    f.Init(matiere, nullptr, eleve, 1, fdw::kAnneeRap, &professeur);
    f.show();
    // isVisible() is true just when all parents are shown too, so the page must be the current one
    // before the lists and buttons are tested.
    f.wmWizard1->ShowPage(f.wpAttribution->Name, true);
    // The flags are the expected visibility of the pupil list, the class list and the two
    // selection buttons. rbEleve comes last so that its click really changes the choice instead of
    // repeating the default.
    const struct
    {
        QRadioButton *bouton;
        bool eleves, classes, selection;
    } cases[] = {{f.rbListeEleve, true, false, true},
                 {f.rbListeClasse, false, true, true},
                 {f.rbEleve, false, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bouton->objectName().toStdString());
        c.bouton->click();
        EXPECT_EQ(f.LstEleve->isVisible(), c.eleves);
        EXPECT_EQ(f.lstClasse->isVisible(), c.classes);
        EXPECT_EQ(f.btnSelectAll->isVisible(), c.selection);
        EXPECT_EQ(f.btnSelectNone->isVisible(), c.selection);
        EXPECT_TRUE(f.rbListeEleve->isVisible());
        EXPECT_TRUE(f.rbListeClasse->isVisible());
    }
}

TEST_F(CompetencesProfesseursWindow, ChosenPupilsListOnlyDaspaOrIntegratedPupilsTheTeacherTeaches)
{
    // The teacher gives French to the pupil's class; only the pupil, marked
    // integrated, is a DASPA pupil there.
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = %1 WHERE MATIERESCLASSEID = %2")
                .arg(fdw::kProfDaspa)
                .arg(fdw::kFrancaisRap));
    // Set before Init because the pupil list is already expected to be filled once the window is
    // shown.
    eleve->DATE_INTEGRATION = TDateTime::FromDate(QDate(fdw::kAnneeRap, 10, 1));
    const int lire = fdw::InsereCompetenceDaspa(811, fdw::kFrancaisRap, QStringLiteral("Lire"));
    ScriptedMessageResponder boites;
    TFrmCompetencesProfesseurs f;
    f.Init(matiere, nullptr, eleve, 1, fdw::kAnneeRap, &professeur);
    f.show();
    ASSERT_EQ(f.LstEleve->topLevelItemCount(), 1);
    EXPECT_EQ(f.LstEleve->topLevelItem(0)->text(0), eleve->GetNomPrenom());
    // Column 2 carries the pupil's id as text, next to the name in column 0.
    EXPECT_EQ(f.LstEleve->topLevelItem(0)->text(2), QString::number(premier.eleveId));
    ItemCompProf(f.lstChoixCompetence, QStringLiteral("Lire"))->setCheckState(0, Qt::Checked);
    f.wmWizard1->ShowPage(f.wpAttribution->Name, true);
    f.rbListeEleve->click();
    // Nothing checked: nobody gets anything.
    f.btnSelectNone->click();
    f.wmWizard1Finish();
    EXPECT_EQ(fdw::CompteResultatsDaspa(premier.eleveId), 0);
    // The same window is finished a second time; the first pass wrote nothing, so the single
    // result found below comes from this one.
    f.btnSelectAll->click();
    EXPECT_EQ(f.LstEleve->topLevelItem(0)->checkState(0), Qt::Checked);
    f.wmWizard1Finish();
    eleve->ReleaseCompetencesEleve();
    ASSERT_EQ(eleve->GetCompetencesEleve()->Count(), 1);
    EXPECT_EQ(eleve->GetCompetencesEleve()->GetItem(0)->COMPETENCE_GENERALE_ID, lire);
    EXPECT_TRUE(boites.Shown().isEmpty());
}
