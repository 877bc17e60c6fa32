// The employers window offscreen on the fixture school's year: the locked
// fields of an empty list, the new employer's node, branches and their head
// office, deletion and its guard, contacts, sectors and the Sysfal import.

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Stages.h"
#include "internships/DemoStages.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_Employeur.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <memory>

namespace {

// One year shared by the fixture, the TEcole built in Ouvre, the STAGE rows and the demo
// internships, so that what a test inserts belongs to the year the window reads.
constexpr int kFeAnnee = 2025;

// Reads the first column of the first row without testing for an empty result, so the query must
// yield a row: a COUNT(*) does, and the other callers select by an id they inserted themselves.
int CompteFe(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

QString TexteFe(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsString();
}

// The constructor prepares the database but opens no window: a test first inserts the employers it
// needs, then calls Ouvre, which reads them.
class FenetreEmployeur : public ::testing::Test
{
protected:
    FenetreEmployeur()
    {
        // The order matters: the tables of both schemas must be in place before the school's rows
        // and the inserts below are run.
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kFeAnnee});
        // The sector ids and joint committee codes are relied on further down: "302" in the import
        // file must lead to Horeca, id 2.
        ExecSql(
            QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE, COMMISSION_PARITAIRE) VALUES "
                           "(1, 'Garage', '112'), (2, 'Horeca', '302')"));
        // Moves the counters well past the ids 1 to 3 that the tests insert by hand, so that a
        // record numbered from them does not collide.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 50 WHERE TABLE_NAME IN ('EMPLOYEURS', "
                               "'RESP_EMPLOYEURS', 'SECTEUR')"));
    }

    // Opens the window on the year's employers as read now.
    void Ouvre()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kFeAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmEmployeur>();
        form->resize(900, 600);
        form->show();
        // The form receives a plain pointer to the TEcole, which the test class keeps alive.
        // Loading also selects an employer, so the fields are filled without a call to Choisit.
        form->SetEmployeurs(ecole.get(), ecole->GetEmployeurs());
    }

    // Inserts an employer without a head office (PARENT_ID 0) and with no employees. "extra" lists
    // further columns and "valeurs" their SQL literals in the same order and number, text with its
    // own quotes: "TVA" goes with "'BE9999'".
    void Employeur(int id, const QString &nom, const QString &extra = QString(),
                   const QString &valeurs = QString())
    {
        // Each arg() fills the lowest marker left, so the calls must stay in the order %1 to %4.
        // The two optional parts bring their own leading comma, and are left out entirely when
        // empty.
        ExecSql(QStringLiteral(
                    "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, NOMBRE_SALARIE, PARENT_ID, FLG_TEMPORAIRE%1) "
                    "VALUES (%2, '%3', 0, 0, 0%4)")
                    .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
                    .arg(id)
                    .arg(nom)
                    .arg(valeurs.isEmpty() ? QString() : QStringLiteral(", ") + valeurs));
    }

    // Searches below the top level too, since employers can sit under a locality node. The match
    // is on the whole text and respects case; with several hits the first is returned, with none
    // nullptr.
    QTreeWidgetItem *Noeud(const QString &texte) const
    {
        const auto trouves = form->tvEmployeurs->findItems(texte, Qt::MatchExactly | Qt::MatchRecursive);
        return trouves.isEmpty() ? nullptr : trouves.first();
    }

    // Selects as a user would, through the tree's current item, so the window may still refuse the
    // change. The ASSERT leaves only this helper: after a missing name the calling test carries
    // on.
    void Choisit(const QString &nom)
    {
        QTreeWidgetItem *n = Noeud(nom);
        ASSERT_NE(n, nullptr) << nom.toStdString();
        form->tvEmployeurs->setCurrentItem(n);
    }

    // Members are destroyed in reverse order: the form goes first, then the TEcole it points to,
    // and the data module last.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmEmployeur> form;
};

} // namespace

// Follows one employer through the window's states: nothing editable, then EnCreation after
// "Ajouter", then EnModification once the record is stored.
TEST_F(FenetreEmployeur, AnEmptyListIsReadOnlyUntilAnEmployerIsAddedAndNamed)
{
    Ouvre();
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 0);
    EXPECT_FALSE(form->EnModification());
    EXPECT_TRUE(form->edtNom->isReadOnly());
    EXPECT_TRUE(form->edtRue->isReadOnly());
    EXPECT_TRUE(form->edtTva->isReadOnly());
    // "Valider" does nothing without an employer being edited.
    form->btnValider->click();
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 0);

    form->btnAjouter->click();
    ASSERT_EQ(form->tvEmployeurs->topLevelItemCount(), 1);
    EXPECT_EQ(form->tvEmployeurs->currentItem()->text(0), QStringLiteral("< Nouvel Employeur>"));
    EXPECT_TRUE(form->EnCreation());
    EXPECT_FALSE(form->edtNom->isReadOnly());
    // A tick in the sector tree writes a link row under the employer's id at once, and an employer
    // being created has no row yet. The tree comes back after the save.
    EXPECT_TRUE(form->tvSecteurs->isHidden());

    {
        // A name made of spaces counts as no name. The responder lives only in this block, so it
        // answers this one refusal and not the valid save that follows.
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        form->edtNom->setText(QStringLiteral("   "));
        form->btnValider->click();
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("L'employeur doit obligatoirement être nommé"));
        EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 0);
    }
    form->edtNom->setText(QStringLiteral("Garage Central"));
    form->edtLocalite->setText(QStringLiteral("Namur"));
    // Row 0, column 1 of the timetable is stored as HOR_LUN_DEB; in the contacts grid column 0 is
    // NOM and column 1 FONCTION, as the queries below check.
    form->sgHoraires->item(0, 1)->setText(QStringLiteral("8h30"));
    form->sgContacts->item(0, 0)->setText(QStringLiteral("Jean Dupont"));
    form->sgContacts->item(0, 1)->setText(QStringLiteral("Gérant"));
    form->btnValider->click();
    EXPECT_FALSE(form->EnCreation());
    EXPECT_TRUE(form->EnModification());
    EXPECT_FALSE(form->tvSecteurs->isHidden());
    EXPECT_EQ(form->tvEmployeurs->currentItem()->text(0), QStringLiteral("Garage Central"));
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS WHERE NOM = 'Garage Central' AND "
                                      "LOCALITE = 'Namur' AND HOR_LUN_DEB = '8h30' AND PARENT_ID = 0")),
              1);
    // The join finds the contact through its employer, which proves that it was stored under the
    // id the new employer had just received, without the test knowing that id.
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS R JOIN EMPLOYEURS E ON "
                                      "E.EMPLOYEUR_ID = R.EMPLOYEUR_ID WHERE R.NOM = 'Jean Dupont' AND "
                                      "R.FONCTION = 'Gérant'")),
              1);
    // The new employer is offered as a head office at once.
    EXPECT_GE(form->cmbSiegeSocial->findText(QStringLiteral("Garage Central")), 1);
}

TEST_F(FenetreEmployeur, TheNewNodeKeepsTheSelectionAndEscapeRemovesIt)
{
    Employeur(1, QStringLiteral("Alpha"));
    Employeur(2, QStringLiteral("Bravo"));
    Ouvre();
    EXPECT_EQ(form->edtNom->text(), QStringLiteral("Alpha"));
    form->btnAjouter->click();
    // The pointer is kept so that the later check compares the node itself, not merely its text.
    QTreeWidgetItem *nouveau = form->tvEmployeurs->currentItem();
    ASSERT_EQ(nouveau->text(0), QStringLiteral("< Nouvel Employeur>"));
    // A second press while creating adds no second node.
    form->btnAjouter->click();
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 3);
    // While an employer is being created, the window puts the selection back on the new node, so
    // Bravo's name never stays in the field.
    Choisit(QStringLiteral("Bravo"));
    EXPECT_EQ(form->tvEmployeurs->currentItem(), nouveau);
    EXPECT_TRUE(form->edtNom->text().isEmpty());

    QTest::keyClick(form.get(), Qt::Key_Escape);
    // Lets any work posted by the key press finish before the tree is examined.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->EnCreation());
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 2);
    EXPECT_EQ(form->tvEmployeurs->findItems(QStringLiteral("< Nouvel Employeur>"), Qt::MatchExactly).size(),
              0);
    // Which employer becomes current after the cancel is left open; the fields only have to agree
    // with it.
    ASSERT_NE(form->tvEmployeurs->currentItem(), nullptr);
    EXPECT_EQ(form->edtNom->text(), form->tvEmployeurs->currentItem()->text(0));
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 2);
}

TEST_F(FenetreEmployeur, ABranchShowsItsHeadOfficeGreyedStoresItAndRienEmptiesIt)
{
    // The two offices get different TVA numbers, BE0123 and BE9999, so the checks can tell whose
    // value is shown and stored.
    Employeur(1, QStringLiteral("Siège"), QStringLiteral("TVA, RAISON_SOCIALE, NOM_ASSURANCE"),
              QStringLiteral("'BE0123', 'SA', 'Ethias'"));
    // Employee count and parent are already in the fixed column list of Employeur(), so they
    // cannot be passed as extra columns and are set afterwards.
    ExecSql(QStringLiteral("UPDATE EMPLOYEURS SET NOMBRE_SALARIE = 40 WHERE EMPLOYEUR_ID = 1"));
    Employeur(2, QStringLiteral("Succursale"), QStringLiteral("TVA"), QStringLiteral("'BE9999'"));
    ExecSql(QStringLiteral("UPDATE EMPLOYEURS SET PARENT_ID = 1 WHERE EMPLOYEUR_ID = 2"));
    Ouvre();
    // A branch is no head office.
    EXPECT_EQ(form->cmbSiegeSocial->findText(QStringLiteral("Succursale")), -1);
    Choisit(QStringLiteral("Succursale"));
    EXPECT_EQ(form->cmbSiegeSocial->currentText(), QStringLiteral("Siège"));
    EXPECT_EQ(form->edtTva->text(), QStringLiteral("BE0123"));
    EXPECT_EQ(form->edtFormeJuridique->text(), QStringLiteral("SA"));
    EXPECT_EQ(form->edtNbSalaries->text(), QStringLiteral("40"));
    // These six fields follow the head office and are locked on a branch, while the street stays
    // the branch's own. The object name tells which field failed.
    for (QLineEdit *e : {form->edtTva, form->edtFormeJuridique, form->edtAssurance, form->edtNbSalaries,
                         form->edtCommission, form->edtNbStagiaires})
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    EXPECT_TRUE(form->edtRue->isEnabled());

    // Saving copies the displayed head office values into the branch's own row: BE9999 is
    // overwritten by BE0123, and the employee count goes from 0 to 40.
    form->btnValider->click();
    EXPECT_EQ(TexteFe(QStringLiteral("SELECT TVA FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")),
              QStringLiteral("BE0123"));
    EXPECT_EQ(TexteFe(QStringLiteral("SELECT NOM_ASSURANCE FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")),
              QStringLiteral("Ethias"));
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT NOMBRE_SALARIE FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")), 40);
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT PARENT_ID FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")), 1);

    // Entry 0 is "Rien", no head office. Choosing it empties and unlocks the inherited fields; the
    // branch's former BE9999 does not return, as the save above replaced it.
    form->cmbSiegeSocial->setCurrentIndex(0);
    EXPECT_EQ(form->cmbSiegeSocial->currentText(), QStringLiteral("Rien"));
    EXPECT_TRUE(form->edtTva->text().isEmpty());
    EXPECT_TRUE(form->edtTva->isEnabled());
    EXPECT_TRUE(form->edtNbSalaries->isEnabled());
    form->btnValider->click();
    EXPECT_TRUE(TexteFe(QStringLiteral("SELECT TVA FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")).isEmpty());
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT PARENT_ID FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2")), 0);
    // The head office itself is untouched.
    EXPECT_EQ(TexteFe(QStringLiteral("SELECT TVA FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 1")),
              QStringLiteral("BE0123"));
}

TEST_F(FenetreEmployeur, AnEmployerNamedByAnInternshipIsNotDeleted)
{
    // "Cible" (2) is the internship's employer, then its place of work.
    struct Cas
    {
        const char *nom;
        // Values for EMPLOYEUR_ID and LIEU_ID. In the second case only LIEU_ID names "Cible", so a
        // guard that looked at EMPLOYEUR_ID alone would pass the first case and fail here.
        int employeur, lieu;
    };
    for (const Cas &cas : {Cas{"employeur", 2, 0}, Cas{"lieu de travail", 1, 2}}) {
        SCOPED_TRACE(cas.nom);
        // Both cases run on the same database, so the tables are emptied to let the ids 1 and 2 be
        // inserted again.
        ExecSql(QStringLiteral("DELETE FROM STAGE"));
        ExecSql(QStringLiteral("DELETE FROM EMPLOYEURS"));
        Employeur(1, QStringLiteral("Autre"));
        Employeur(2, QStringLiteral("Cible"));
        ExecSql(
            QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, LIEU_ID) "
                           "VALUES (1, %1, %2, %3, %4)")
                .arg(school.studentIds.value(0))
                .arg(kFeAnnee)
                .arg(cas.employeur)
                .arg(cas.lieu));
        Ouvre();
        Choisit(QStringLiteral("Cible"));
        // A single message is expected: the refusal comes in place of the confirmation question,
        // not after it.
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        form->btnSupprimer->click();
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text,
                  QStringLiteral("Cet employeur est lié à un ou plusieurs contrats. Il n'est "
                                 "donc pas possible de supprimer celui-ci."));
        EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 2);
        EXPECT_NE(Noeud(QStringLiteral("Cible")), nullptr);
    }
}

TEST_F(FenetreEmployeur, DeletionAskedFirstTakesTheContactsAndLinksAlong)
{
    Employeur(1, QStringLiteral("Alpha"));
    Employeur(2, QStringLiteral("Bravo"));
    // Paul belongs to Bravo and serves as the control: deleting Alpha must leave him in place.
    ExecSql(QStringLiteral(
        "INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM) VALUES (1, 1, 'Jean'), "
        "(2, 1, 'Anne'), (3, 2, 'Paul')"));
    ExecSql(QStringLiteral(
        "INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (EMPLOYEUR_ID, SECTEUR_ID) VALUES (1, 1), (2, 1)"));
    Ouvre();
    Choisit(QStringLiteral("Alpha"));
    {
        // This responder ends with the block, before the one answering Yes is created. After No,
        // nothing may have been deleted.
        ScriptedMessageResponder vues{MessageAnswer::No};
        form->btnSupprimer->click();
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Confirmez vous la suppression de cet employeur ?"));
        EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 2);
    }
    ScriptedMessageResponder vues{MessageAnswer::Yes};
    form->btnSupprimer->click();
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 1")), 0);
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 1")), 0);
    EXPECT_EQ(
        CompteFe(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1")),
        0);
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 2")), 1);
    // The tree and the head office list must drop the employer without the window being reopened.
    EXPECT_EQ(Noeud(QStringLiteral("Alpha")), nullptr);
    EXPECT_EQ(form->cmbSiegeSocial->findText(QStringLiteral("Alpha")), -1);
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 1);
}

TEST_F(FenetreEmployeur, ContactsGridAndSectorsOfAStoredEmployer)
{
    // The two spellings differ only by case, for the grouping by locality at the end of the test.
    Employeur(1, QStringLiteral("Alpha"), QStringLiteral("LOCALITE"), QStringLiteral("'namur'"));
    Employeur(2, QStringLiteral("Bravo"), QStringLiteral("LOCALITE"), QStringLiteral("'Namur'"));
    ExecSql(QStringLiteral(
        "INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM) VALUES (1, 1, 'Jean')"));
    Ouvre();
    Choisit(QStringLiteral("Alpha"));
    ASSERT_EQ(form->sgContacts->rowCount(), 2); // Jean, then the empty row
    // Row 1 is the last one, and pressing Down there appends another empty row.
    form->sgContacts->setCurrentCell(1, 0);
    QTest::keyClick(form->sgContacts, Qt::Key_Down);
    EXPECT_EQ(form->sgContacts->rowCount(), 3);
    form->sgContacts->item(1, 0)->setText(QStringLiteral("Anne"));
    form->sgContacts->item(0, 2)->setText(QStringLiteral("081/11.11.11"));
    form->btnValider->click();
    // Jean is updated under his id 1 and Anne is added, while the third row, still blank, is not
    // stored: two contacts, not three.
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 1")), 2);
    EXPECT_EQ(TexteFe(QStringLiteral("SELECT TELEPHONE FROM RESP_EMPLOYEURS WHERE RESP_EMPLOYEUR_ID = 1")),
              QStringLiteral("081/11.11.11"));

    // A ticked sector is stored at once, unticked removed.
    QTreeWidgetItem *horeca =
        form->tvSecteurs->findItems(QStringLiteral("Horeca"), Qt::MatchExactly).value(0);
    ASSERT_NE(horeca, nullptr);
    // No "Valider" follows: changing the check state is itself what writes the link.
    horeca->setCheckState(0, Qt::Checked);
    EXPECT_EQ(
        CompteFe(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 "
                                "AND SECTEUR_ID = 2")),
        1);
    Choisit(QStringLiteral("Bravo"));
    // The same item is looked at for both employers, so its tick must be reloaded at each change
    // of selection.
    EXPECT_EQ(horeca->checkState(0), Qt::Unchecked);
    Choisit(QStringLiteral("Alpha"));
    EXPECT_EQ(horeca->checkState(0), Qt::Checked);
    horeca->setCheckState(0, Qt::Unchecked);
    // Counts the whole table, so it would also reveal a link written to Bravo while the ticks were
    // being reloaded.
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR")), 0);

    // By locality, "namur" and "Namur" make one node holding both.
    form->btnTriLocalite->click();
    ASSERT_EQ(form->tvEmployeurs->topLevelItemCount(), 1);
    EXPECT_EQ(form->tvEmployeurs->topLevelItem(0)->childCount(), 2);
    EXPECT_TRUE(form->edtNom->text().isEmpty());
    form->btnTriNom->click();
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 2);
}

TEST_F(FenetreEmployeur, SysfalFileChosenImportedAndReported)
{
    // Differs from the file's "GARAGE DUPONT" only by case, so the import must recognise this
    // employer and update it instead of adding a second.
    Employeur(1, QStringLiteral("Garage Dupont"));
    Ouvre();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("EMPLOYRP.TXT"));
    {
        // A full line has 33 fields separated by "|". Index 1 carries the name, 7 the locality and
        // 15 the joint committee that selects the sector.
        QStringList bonne(33), autre(33);
        bonne[1] = QStringLiteral("GARAGE DUPONT");
        bonne[7] = QStringLiteral("Namur");
        bonne[15] = QStringLiteral("302");
        bonne[16] = QStringLiteral("3");
        autre[1] = QStringLiteral("Boulangerie Lenoir");
        autre[16] = QStringLiteral("2");
        // The file is closed when this block ends, so its content is fully written before the
        // import reads it.
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ENTETE\r\n%1\r\ncourte|ligne\r\n%2\r\n")
                    .arg(bonne.join(QLatin1Char('|')), autre.join(QLatin1Char('|')))
                    .toLatin1());
    }
    QString filtre, propose;
    // Runs when the import opens its file dialog and stands in for the user; a dialog of another
    // kind is rejected. The captured texts are checked after the click.
    ScopedModalHandler modal([&](QDialog &d) {
        auto *f = qobject_cast<QFileDialog *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        // Filter and proposed name are read first, because selectFile() replaces the proposal.
        filtre = f->nameFilters().join(QLatin1Char(';'));
        propose = f->selectedFiles().value(0);
        f->selectFile(chemin);
        return int(QDialog::Accepted);
    });
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    form->btnImporter->click();
    EXPECT_EQ(filtre, QStringLiteral("Fichier Sysfal (EMPLOYRP.TXT)"));
    EXPECT_TRUE(propose.endsWith(QStringLiteral("EMPLOYRP.TXT")));
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_TRUE(vues.Shown()[0].text.contains(QStringLiteral("Ligne 3 : ")))
        << vues.Shown()[0].text.toStdString();
    // One employer before the import plus the bakery: the garage was matched, and the short line
    // created nothing.
    EXPECT_EQ(CompteFe(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 2);
    EXPECT_EQ(form->tvEmployeurs->topLevelItemCount(), 2);
    EXPECT_NE(Noeud(QStringLiteral("Boulangerie Lenoir")), nullptr);
    // Linked after the import by its joint committee.
    EXPECT_EQ(
        CompteFe(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 AND "
                                "SECTEUR_ID = 2")),
        1);
    // The lookup respects case, so finding this node shows that the stored name took the file's
    // spelling.
    Choisit(QStringLiteral("GARAGE DUPONT"));
    EXPECT_EQ(form->edtLocalite->text(), QStringLiteral("Namur"));
}

TEST_F(FenetreEmployeur, ScreenshotOnTheDemoEmployers)
{
    // Must come before Ouvre, which reads the employers when it opens the window.
    BuildDemoStages(kFeAnnee, school.studentIds);
    Ouvre();
    ASSERT_GT(form->tvEmployeurs->topLevelItemCount(), 0);
    // Brings this tab to the front and lets the pending layout and paint events run, so that the
    // picture shows it complete.
    form->pcEmployeur->setCurrentWidget(form->tsDivers);
    QCoreApplication::processEvents();
    // save() does not create missing folders and would return false without this one.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmEmployeur.png")));
}
