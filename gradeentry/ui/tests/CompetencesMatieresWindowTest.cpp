// "Attribution des compétences aux matières" as the secretariat uses it:
// offered only when teachers grade by competences, a competence added,
// refused twice, shown for its class code only, imported from a file and
// removed.

#include "gradeentry/ui/Frm_CompetencesMatieres.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/CompetencesMatieres.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace competencesmatierestest {

// Used as a base class so that the three schemas are registered before the fixture's members,
// among them the data module and the school, are built.
struct SchemasCompetencesMatieres
{
    SchemasCompetencesMatieres()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
    }
};

// Opens the main window in its constructor, so each test starts from a running session in which
// the menu command already exists.
class FenetreCompetencesMatieres : private SchemasCompetencesMatieres, public ::testing::Test
{
protected:
    FenetreCompetencesMatieres() : school(BuildSchoolFixture({24, 0, 2024}))
    {
        // The report cards bring the grids' class subjects.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        // The old value is kept for the destructor. The setting has to be 4 before the main window
        // opens, because the visibility of the menu entry depends on it: the last test sets 1 and
        // finds the entry hidden.
        m_oldbulprof = GlobalParams.OLDBULPROF;
        GlobalParams.OLDBULPROF = 4;
        InstallCompetencesMatieresCommand();
        const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
        main = OuvreSessionPrincipale(QStringLiteral("SECRET"), 1 << bulletins, 0, QSize(1200, 800));
    }
    ~FenetreCompetencesMatieres() override
    {
        // The main window holds the menu entry and the docked form, so it goes before the command
        // is unregistered and the setting restored.
        main.reset();
        UnregisterMenuCommand(QStringLiteral("mnuCompetencesMatieres"));
        GlobalParams.OLDBULPROF = m_oldbulprof;
    }

    // Opens the window the way a user does, through the menu. The form is docked in the main
    // window, so the caller must not delete it. The result is null when the entry is missing or
    // when the docked form is of another type.
    TFrmCompetencesMatieres *Ouvre()
    {
        QAction *a = main->mnuEleves->findChild<QAction *>(QStringLiteral("mnuCompetencesMatieres"));
        if (!a)
            return nullptr;
        a->trigger();
        return qobject_cast<TFrmCompetencesMatieres *>(main->DockedForm());
    }
    // Takes the condition as raw SQL; "1 = 1" counts the whole table.
    static int Stockees(const QString &where)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_MATIERE WHERE ") + where).toInt();
    }
    static QStringList Rangees(const TFrmCompetencesMatieres &f)
    {
        // Rows without a label are skipped, so a grid that shows only an empty row gives an empty
        // list. A row with "1" and "Parler" becomes "1 Parler".
        QStringList l;
        for (int r = 0; r < f.grdCompetences->rowCount(); ++r)
            if (!f.grdCompetences->cellText(r, 1).isEmpty())
                l << f.grdCompetences->cellText(r, 0) + QLatin1Char(' ') + f.grdCompetences->cellText(r, 1);
        return l;
    }
    // The class codes whose grids hold subjects (the nursery's hold none).
    static QList<int> CodesAvecMatieres(TFrmCompetencesMatieres &f)
    {
        // Returns positions in the combo box and not the codes themselves. Choosing each entry
        // refills the subject tree, and the box is left on its last entry, so callers must select
        // a position again afterwards.
        QList<int> codes;
        for (int i = 0; i < f.cmbAnneeEtude->count(); ++i) {
            f.cmbAnneeEtude->setCurrentIndex(i);
            if (f.treeCours->topLevelItemCount() > 0)
                codes << i;
        }
        return codes;
    }
    // The button must come first: it starts the entry, and the number field is read-only until
    // then. Nothing is validated here, so the caller decides between confirming and cancelling.
    static void Tape(TFrmCompetencesMatieres &f, const QString &numero, const QString &libelle)
    {
        f.SpeedButton1->click();
        f.edNumero->setText(numero);
        f.memLibelle->setPlainText(libelle);
    }

    // Declared first among the members so that the data module exists before the school is built
    // and is destroyed after the main window.
    TestDataModule env;
    ScriptedMessageResponder inattendues; // a box no step expects fails the test
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    int m_oldbulprof = 0;
};

} // namespace competencesmatierestest

using namespace competencesmatierestest;

TEST_F(FenetreCompetencesMatieres, ACompetenceIsAddedOnceForItsSubjectAndClassCodeAndRemoved)
{
    QAction *menu = main->mnuEleves->findChild<QAction *>(QStringLiteral("mnuCompetencesMatieres"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("Attribution des compétences (Bulletin par compétences)"));
    EXPECT_TRUE(menu->isVisible());
    TFrmCompetencesMatieres *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_GE(f->cmbAnneeEtude->count(), 2);

    // Nothing chosen yet: adding asks for a subject first.
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f->SpeedButton1->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kChoisirMatiereCompetences);
    }
    const QList<int> codes = CodesAvecMatieres(*f);
    // Two class codes with subjects are needed, the second one serving to show that competences
    // are kept apart by code.
    ASSERT_GE(codes.size(), 2);
    const QString code = f->cmbAnneeEtude->itemText(codes.at(0));
    f->cmbAnneeEtude->setCurrentIndex(codes.at(0));
    ASSERT_GT(f->treeCours->topLevelItemCount(), 0);
    // Choosing a class code selects its first subject by itself, without a click in the tree.
    EXPECT_EQ(f->lblMatiere->text(), f->treeCours->topLevelItem(0)->text(0));
    EXPECT_TRUE(f->grdCompetences->isVisibleTo(f));
    EXPECT_FALSE(f->btnValider->isVisibleTo(f));
    EXPECT_TRUE(f->edNumero->isReadOnly());

    // The label contains a line break, which the grid is expected to show as a single space.
    Tape(*f, QStringLiteral("01"), QStringLiteral("Lire un texte\r\net le résumer"));
    EXPECT_TRUE(f->btnValider->isVisibleTo(f));
    EXPECT_FALSE(f->edNumero->isReadOnly());
    f->btnValider->click();
    EXPECT_FALSE(f->EnEdition());
    EXPECT_EQ(Rangees(*f), QStringList{QStringLiteral("01 Lire un texte et le résumer")});
    // The number is compared as text, so the leading zero of "01" has to survive the save.
    EXPECT_EQ(Stockees(QStringLiteral("CODE_ETUDE = '%1' AND NUMERO = '01' AND DATE_MODIF IS NOT NULL")
                           .arg(code)),
              1);

    // The same label again, whatever its case: refused, the typed text kept.
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // The number is new, but the label differs from the stored one only by its case and the
        // spaces around it, so the refusal rests on the label alone.
        Tape(*f, QStringLiteral("02"), QStringLiteral(" LIRE un texte\r\nET LE RÉSUMER "));
        f->btnValider->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà attribuée à cette matière."));
    }
    // A refused entry stays open with its text so that the user can correct it, and the table
    // still holds one row.
    EXPECT_TRUE(f->EnEdition());
    EXPECT_EQ(f->edNumero->text(), QStringLiteral("02"));
    EXPECT_EQ(Stockees(QStringLiteral("1 = 1")), 1);
    f->btnAnnulerClick();
    EXPECT_EQ(Rangees(*f), QStringList{QStringLiteral("01 Lire un texte et le résumer")});

    // Another class code shows its own competences of the same subject.
    const QString matiere = f->lblMatiere->text();
    // Changing the code rebuilds the tree, so the same subject has to be found again by its name.
    // If it were absent, the check on lblMatiere would fail.
    f->cmbAnneeEtude->setCurrentIndex(codes.at(1));
    for (int i = 0; i < f->treeCours->topLevelItemCount(); ++i)
        if (f->treeCours->topLevelItem(i)->text(0) == matiere)
            f->treeCours->setCurrentItem(f->treeCours->topLevelItem(i));
    EXPECT_EQ(f->lblMatiere->text(), matiere);
    EXPECT_TRUE(Rangees(*f).isEmpty());
    f->cmbAnneeEtude->setCurrentIndex(codes.at(0));
    // Back on the first code, its first subject is selected again and its competence reappears, so
    // visiting the other code changed nothing.
    EXPECT_EQ(Rangees(*f).size(), 1);

    // Removed after the question: deleted, nothing referring to it.
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f->Supprimerlacomptenceslectionne1Click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, kQuestionEffacerCompetence);
    }
    EXPECT_TRUE(Rangees(*f).isEmpty());
    EXPECT_EQ(Stockees(QStringLiteral("1 = 1")), 0);
}

TEST_F(FenetreCompetencesMatieres, TheImportAddsTheFileOrNothing)
{
    TFrmCompetencesMatieres *f = Ouvre();
    ASSERT_NE(f, nullptr);
    const QList<int> codes = CodesAvecMatieres(*f);
    ASSERT_FALSE(codes.isEmpty());
    f->cmbAnneeEtude->setCurrentIndex(codes.at(0));
    ASSERT_NE(f->treeCours->currentItem(), nullptr);
    QTemporaryDir dossier;
    // Writes the content to a file, then presses the import button and answers the file dialog
    // with that path. The same file is truncated and reused at each call, and it is closed before
    // the import so that its content is on disk.
    const auto importe = [&](const QByteArray &contenu) {
        const QString chemin = dossier.filePath(QStringLiteral("competences.csv"));
        QFile fichier(chemin);
        EXPECT_TRUE(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fichier.write(contenu);
        fichier.close();
        // Must stay alive while the button is clicked, since the dialog opens during that call. A
        // dialog other than the file chooser is rejected.
        ScopedModalHandler choix([chemin](QDialog &dialog) {
            auto *fichiers = qobject_cast<QFileDialog *>(&dialog);
            if (!fichiers)
                return int(QDialog::Rejected);
            fichiers->selectFile(chemin);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
            // virtual, it still runs the file dialog's own version.
            static_cast<QDialog *>(fichiers)->accept();
            return fichiers->result();
        });
        f->SpeedButton4->click();
    };
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        importe("Numero;Libelle\r\n1;Parler\r\n2;Ecouter\r\n3;parler\r\n");
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.contains(QStringLiteral("Ligne 4 du fichier")));
    }
    EXPECT_EQ(Stockees(QStringLiteral("1 = 1")), 0);
    EXPECT_TRUE(Rangees(*f).isEmpty());

    // The "|#" inside the label comes out as a space in the grid, just as the line break did in a
    // typed label.
    importe("Numero;Libelle\r\n1;Parler|#devant la classe\r\n2;Ecouter\r\n");
    EXPECT_EQ(Rangees(*f),
              (QStringList{QStringLiteral("1 Parler devant la classe"), QStringLiteral("2 Ecouter")}));
    EXPECT_EQ(Stockees(QStringLiteral("1 = 1")), 2);
    {
        const QString dossierImages = QStringLiteral(QUIO_SCREENSHOT_DIR);
        QDir().mkpath(dossierImages);
        // The competence window is docked, so the picture is taken of the whole main window.
        EXPECT_TRUE(main->grab().save(dossierImages + QStringLiteral("/competences_matieres.png")));
    }

    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f->Enlevertouteslescomptences1Click();
        // One question covers the removal of both competences, rather than one for each.
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    EXPECT_EQ(Stockees(QStringLiteral("1 = 1")), 0);
    EXPECT_TRUE(Rangees(*f).isEmpty());
}

TEST_F(FenetreCompetencesMatieres, TheMenuItemIsOnlyForCompetenceGrading)
{
    // The fixture's window was created with the setting at 4, so it is closed and a new one opened
    // after the change.
    main.reset();
    GlobalParams.OLDBULPROF = 1;
    main = OuvreSessionPrincipale(QStringLiteral("SECRET2"), 0, 0);
    QAction *menu = main->mnuEleves->findChild<QAction *>(QStringLiteral("mnuCompetencesMatieres"));
    // The entry must exist and be hidden: the command is still registered and only its visibility
    // changes.
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
}
