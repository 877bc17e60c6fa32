// The teachers' test evaluation window over a class group: the tests of
// the subject, the competence change of the group with its question, level
// clicks, Delete, the overall level, the comment and the lock rules.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Class_GroupeClasse.h"
#include "pedagogy/tests/FixtureEpreuves.h"
#include "pedagogy/ui/Frm_EpreuveProfesseur.h"
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace FixtureEpreuves;

namespace {

// Runs the teacher's window on two pupils of a class, a third one staying outside the group as a
// witness. The group, its pupils and the subject reach the window through GlobalVar, which the
// constructor fills before Ouvre creates the window and announces the group. The order then
// matters: ChoisitEpreuve picks a test, GereCompetences assigns competences to it, and only then
// do the pupils' tree rows have children whose levels can be clicked. Competences and Matiere2
// read the results back from the database, for test 2 alone.
class FenetreEpreuveProfesseur : public EpreuvesFixture
{
protected:
    FenetreEpreuveProfesseur()
    {
        groupe = std::make_unique<TGroupeClasseProf>(eleves[0]->Classe);
        liste.Lignes = {{eleves[0]->GetNomPrenom(), eleves[0]}, {eleves[1]->GetNomPrenom(), eleves[1]}};
        GlobalVar.GroupeSelectionne = groupe.get();
        // GlobalVar receives plain pointers to members of this fixture, so the destructor has to
        // clear them.
        GlobalVar.ElevesGroupe = &liste;
        GlobalVar.MatiereSelectionnee = Matiere(matiereA);
        GlobalVar.SousMatiereSelectionnee = nullptr;
    }
    ~FenetreEpreuveProfesseur() override
    {
        // The window goes first, while the group and the list it was given still exist; the global
        // pointers are cleared after it.
        fenetre.reset();
        GlobalVar.GroupeSelectionne = nullptr;
        GlobalVar.ElevesGroupe = nullptr;
        GlobalVar.MatiereSelectionnee = nullptr;
    }

    // Can be called again within a test to replace the window by one for another teacher. The
    // message carries no data; the group is already in GlobalVar. The lock test shows that 0
    // stands for a window with every right, and 7 for an ordinary teacher.
    void Ouvre(int professeurId)
    {
        fenetre = std::make_unique<TFrmEpreuveProfesseur>();
        fenetre->resize(1000, 600);
        fenetre->Initialise(ecole.get(), professeurId);
        TWindowMessage m(MSG_GROUPE_SELECTIONNE);
        QCoreApplication::sendEvent(fenetre.get(), &m);
    }

    void ChoisitEpreuve(int index)
    {
        // The index is the position in the list, so 1 is test 2. The handler is called by hand
        // after the index is set.
        fenetre->cmbPeriode->setCurrentIndex(index);
        fenetre->cmbPeriodeChange();
    }

    // The dialog answered: the entries of `cocher` (competence numbers) ticked
    // in the list named, then Valider.
    int GereCompetences(const char *liste, const QStringList &cocher)
    {
        // Counts the competence dialogs that opened, so that a caller can tell a dialog answered
        // from one that never came.
        int vu = 0;
        // Installed before the click because the dialog is modal: the click returns only once it
        // has been answered. A dialog of another type is rejected and not counted.
        ScopedModalHandler reponse([&](QDialog &d) {
            auto *dialogue = dynamic_cast<TFrmAjoutCompetenceMatiereEpreuve *>(&d);
            if (!dialogue)
                return int(QDialog::Rejected);
            ++vu;
            QListWidget *l = dialogue->findChild<QListWidget *>(QLatin1String(liste));
            // The space after the number keeps "C1" from also ticking an entry that begins with
            // "C10".
            for (const QString &numero : cocher)
                for (int i = 0; i < l->count(); ++i)
                    if (l->item(i)->text().startsWith(numero + QLatin1Char(' ')))
                        l->item(i)->setCheckState(Qt::Checked);
            return int(QDialog::Accepted);
        });
        fenetre->btnGererCompetenceClick();
        return vu;
    }

    // Counts the rows by default, or reads the column named in quoi. Both are needed after a
    // deletion: a count of 1 with a level of 0 means that the row was kept and only its level
    // cleared.
    int Competences(int eleveId, int competenceId, const char *quoi = "COUNT(*)") const
    {
        return Nombre(
            QStringLiteral("SELECT %1 FROM EPREUVE_ELEVE_MATIERE_COMP c JOIN EPREUVE_ELEVE_MATIERE m ON "
                           "m.EPREUVE_ELEVE_MATIERE_ID = c.EPREUVE_ELEVE_MATIERE_ID JOIN EPREUVE_ELEVE e ON "
                           "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.ELEVE_ID = %2 AND "
                           "c.COMPETENCE_MATIERE_ID = %3 AND e.EPREUVE_NUM = '2'")
                .arg(QLatin1String(quoi))
                .arg(eleveId)
                .arg(competenceId));
    }

    // Reads one column of the first pupil's result for subject A, as text.
    QString Matiere2(const char *colonne) const
    {
        return FirstValue(QStringLiteral("SELECT m.%1 FROM EPREUVE_ELEVE_MATIERE m JOIN EPREUVE_ELEVE e ON "
                                         "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.ELEVE_ID = %2 AND "
                                         "e.EPREUVE_NUM = '2' AND m.MATIERE_ID = %3")
                              .arg(QLatin1String(colonne))
                              .arg(eleves[0]->ELEVE_ID)
                              .arg(matiereA))
            .toString();
    }

    // GlobalVar points at the group and the list, so they must outlive the window. Members are
    // destroyed in reverse order, which makes the window the first to go here too.
    std::unique_ptr<TGroupeClasseProf> groupe;
    TListeEleves liste;
    std::unique_ptr<TFrmEpreuveProfesseur> fenetre;
};

} // namespace

// The group's pupils and the tests of the subject; the competence change
// reaches the group's pupils only; levels clicked clear the other three;
// Delete keeps the row at 0; the overall level and the comment are stored.
TEST_F(FenetreEpreuveProfesseur, EvaluatingAGroup)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    Ouvre(7);
    EXPECT_FALSE(fenetre->TousDroits());
    ASSERT_EQ(fenetre->TreePIA->topLevelItemCount(), 2);
    ASSERT_EQ(fenetre->cmbPeriode->count(), 2); // test 3 does not cover subject A
    EXPECT_EQ(fenetre->cmbPeriode->itemText(1), QStringLiteral("Epreuve n°2"));
    // No test is chosen yet: the button must answer with a message and not open the dialog.
    fenetre->btnGererCompetenceClick();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("Veuillez sélectionner une épreuve dans la liste déroulante."));

    ChoisitEpreuve(1);
    EXPECT_EQ(fenetre->lblTitreEpreuve->text(), QStringLiteral("Epreuve n°2"));
    EXPECT_TRUE(fenetre->Editable());
    EXPECT_EQ(GereCompetences("lstCompetenceDisponible", {QStringLiteral("C1"), QStringLiteral("C2")}), 1);
    for (TEleve *e : {eleves[0], eleves[1]}) {
        EXPECT_EQ(Competences(e->ELEVE_ID, competenceIds[0]), 1);
        EXPECT_EQ(Competences(e->ELEVE_ID, competenceIds[1]), 1);
    }
    EXPECT_EQ(Competences(eleves[2]->ELEVE_ID, competenceIds[0]), 0); // not of the group

    // Each pupil is a top-level row and the competences are its children, in the order C1, C2.
    QTreeWidgetItem *ligne = fenetre->TreePIA->topLevelItem(0);
    ASSERT_EQ(ligne->childCount(), 2);
    QTreeWidgetItem *c1 = ligne->child(0);
    EXPECT_EQ(c1->text(0), QStringLiteral("C1 Compétence 1"));
    // The column clicked is the level given: column 1 gives level 1, column 3 gives level 3. Since
    // a competence has one level, the second click must also remove the icon of the first.
    fenetre->TreePIAClick(c1, 1);
    EXPECT_EQ(TFrmEpreuveProfesseur::NiveauCellule(c1), 1);
    fenetre->TreePIAClick(c1, 3); // "PA" over "AA"
    EXPECT_EQ(TFrmEpreuveProfesseur::NiveauCellule(c1), 3);
    EXPECT_TRUE(c1->icon(1).isNull());
    EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0], "c.RESULTAT"), 3);
    fenetre->TreePIAClick(c1, 0); // the label leaves the level alone
    EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0], "c.RESULTAT"), 3);

    // Deleting asks for confirmation, so the answer is queued before the key is sent.
    boites.Script(MessageAnswer::Yes);
    fenetre->TreePIA->setCurrentItem(c1);
    fenetre->TreePIAKeyDown(Qt::Key_Delete);
    EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0]), 1);
    EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0], "c.RESULTAT"), 0);
    EXPECT_EQ(TFrmEpreuveProfesseur::NiveauCellule(c1), 0);
    EXPECT_EQ(boites.Shown().last().text, QStringLiteral("Confirmez-vous la suppression de ce résultat ?"));

    // The overall level: one box at a time, cleared to "0".
    fenetre->TreePIA->setCurrentItem(ligne);
    // The overall level belongs to the pupil, so the pupil's row is made current again in place of
    // the competence.
    fenetre->TreePIAClick(ligne, 0);
    fenetre->chkAcquis->click();
    EXPECT_EQ(Matiere2("RESULTAT"), QStringLiteral("2"));
    // The boxes store 1 for chkMaitrise and 2 for chkAcquis. Ticking one unticks the other, and
    // clicking a ticked box clears the level, stored as 0.
    fenetre->chkMaitrise->click();
    EXPECT_EQ(Matiere2("RESULTAT"), QStringLiteral("1"));
    EXPECT_FALSE(fenetre->chkAcquis->isChecked());
    fenetre->chkMaitrise->click();
    EXPECT_EQ(Matiere2("RESULTAT"), QStringLiteral("0"));
    fenetre->memCommentaire->setPlainText(QStringLiteral("Progresse bien"));
    // The exit handler is called by hand, as the test does not move the focus.
    fenetre->memCommentaireExit();
    EXPECT_EQ(Matiere2("REMARQUES"), QStringLiteral("Progresse bien"));
    fenetre->chkNonAcquis->click();
    // Fills the detail again for the same pupil: the box and the comment must come back as they
    // were left.
    fenetre->ShowDetail(eleves[0]);
    EXPECT_TRUE(fenetre->chkNonAcquis->isChecked());
    EXPECT_EQ(fenetre->memCommentaire->toPlainText(), QStringLiteral("Progresse bien"));

    // The same group again leaves the tree as it is.
    QTreeWidgetItem *avant = fenetre->TreePIA->topLevelItem(0);
    TWindowMessage m(MSG_GROUPE_SELECTIONNE);
    QCoreApplication::sendEvent(fenetre.get(), &m);
    EXPECT_EQ(fenetre->TreePIA->topLevelItem(0), avant);
    // Two boxes in the whole test, the missing choice and the confirmation: clicks on levels,
    // boxes and the comment ask nothing.
    EXPECT_EQ(boites.Shown().size(), 2);
}

// Removing a competence that holds a level asks with the number of rows;
// No keeps everything, Yes removes it from the group's pupils.
TEST_F(FenetreEpreuveProfesseur, CompetenceRemovalAsksFirst)
{
    ScriptedMessageResponder boites;
    Ouvre(7);
    ChoisitEpreuve(1);
    GereCompetences("lstCompetenceDisponible", {QStringLiteral("C1"), QStringLiteral("C2")});
    // Second pupil, second competence. Only this row gets a level; the first pupil's row for C2
    // stays without one.
    QTreeWidgetItem *c2 = fenetre->TreePIA->topLevelItem(1)->child(1);
    ASSERT_NE(c2, nullptr);
    fenetre->TreePIAClick(c2, 2);
    EXPECT_EQ(Competences(eleves[1]->ELEVE_ID, competenceIds[1], "c.RESULTAT"), 2);

    boites.Script(MessageAnswer::No);
    // Ticking in the list of assigned competences asks for their removal. Two rows would go, but
    // the question says 1 because it counts those that hold a level.
    GereCompetences("lstCompetenceAttribuee", {QStringLiteral("C2")});
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("1 résultat de compétence déjà encodé sera supprimé. Voulez-vous continuer ?"));
    // After No, both rows remain, including the one that holds no level.
    EXPECT_EQ(Competences(eleves[1]->ELEVE_ID, competenceIds[1]), 1);
    EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[1]), 1);

    boites.Script(MessageAnswer::Yes);
    GereCompetences("lstCompetenceAttribuee", {QStringLiteral("C2")});
    for (TEleve *e : {eleves[0], eleves[1]}) {
        EXPECT_EQ(Competences(e->ELEVE_ID, competenceIds[1]), 0);
        EXPECT_EQ(Competences(e->ELEVE_ID, competenceIds[0]), 1);
    }
    // The tree follows the database: C1 is the one child left under the pupil.
    EXPECT_EQ(fenetre->TreePIA->topLevelItem(0)->childCount(), 1);
}

// A locked test: levels, Delete and the overall level are refused unless
// the window has every right; competence management is refused even then.
TEST_F(FenetreEpreuveProfesseur, LockRules)
{
    {
        // The competence is assigned while the test is still unlocked, because management is
        // refused once it is locked.
        ScriptedMessageResponder boites;
        Ouvre(7);
        ChoisitEpreuve(1);
        GereCompetences("lstCompetenceDisponible", {QStringLiteral("C1")});
    }
    // Setting Ouvert to true is what locks the test, as the padlock and the refusals below show.
    grille->GetEpreuvesIntegreesClasse()->FindByNum(2)->Ouvert = true;
    // The ordinary teacher comes first: his refused click must leave the level at 0, before the
    // window with every right stores 2 in the same row.
    for (int proprietaire : {7, 0}) {
        SCOPED_TRACE(proprietaire);
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                        MessageAnswer::Ok};
        Ouvre(proprietaire);
        // The padlock marks the locked test.
        EXPECT_FALSE(fenetre->cmbPeriode->itemIcon(1).isNull());
        EXPECT_TRUE(fenetre->cmbPeriode->itemIcon(0).isNull());
        ChoisitEpreuve(1);
        // False for both windows: having every right does not make the locked test editable, it
        // only lets single entries through.
        EXPECT_FALSE(fenetre->Editable());
        QTreeWidgetItem *c1 = fenetre->TreePIA->topLevelItem(0)->child(0);
        ASSERT_NE(c1, nullptr);
        fenetre->TreePIAClick(c1, 2);
        fenetre->TreePIA->setCurrentItem(c1);
        // setChecked does not emit clicked, so the handler is called once by hand, after the state
        // has changed as a real click would leave it.
        fenetre->chkEnVoie->setChecked(true);
        fenetre->chkEnVoieClick();
        fenetre->btnGererCompetenceClick();
        const QString verrou = QStringLiteral("Cette évaluation est verrouillée.");
        if (proprietaire == 7) {
            // In order: the level, the overall level and the competence management. The Delete
            // further down uses the fourth answer.
            ASSERT_EQ(boites.Shown().size(), 3);
            EXPECT_EQ(boites.Shown()[0].text, verrou);
            EXPECT_EQ(boites.Shown()[1].text, verrou);
            EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0], "c.RESULTAT"), 0);
            // The refused box is put back to what is stored.
            EXPECT_FALSE(fenetre->chkEnVoie->isChecked());
            EXPECT_TRUE(fenetre->memCommentaire->isReadOnly());
            // The refusal comes in place of the confirmation question, so nothing can be deleted
            // by answering it.
            fenetre->TreePIAKeyDown(Qt::Key_Delete);
            EXPECT_EQ(boites.Shown().last().text, verrou);
        } else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(Competences(eleves[0]->ELEVE_ID, competenceIds[0], "c.RESULTAT"), 2);
            // chkEnVoie stores 3, the next value after those of chkMaitrise and chkAcquis.
            EXPECT_EQ(Matiere2("RESULTAT"), QStringLiteral("3"));
            EXPECT_FALSE(fenetre->memCommentaire->isReadOnly());
        }
        // The management refusal is third for the ordinary teacher and the sole box for the other
        // window, hence the two positions.
        EXPECT_EQ(boites.Shown().at(proprietaire == 7 ? 2 : 0).kind, MessageKind::Warning);
        EXPECT_EQ(boites.Shown().at(proprietaire == 7 ? 2 : 0).text, verrou);
    }
}
