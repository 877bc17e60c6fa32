// The modules window, offscreen: the tree of class subjects with modules, the
// module rows made on selection, a block pasted from a spreadsheet, last
// year's copy with its anomaly lines, and the question at closing.

#include "pedagogy/ui/Frm_GestionModule.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Drives the modules window through its widgets and the shell's messages, on a demo database made
// anew for each test. The fixture seeds one class with two subjects this year and one last year,
// then shows the window. The tests save, copy or close from there, most after selecting the
// subject and sending MSG_MODIFIER. Results are read from the grid and straight from
// MATIERES_CLASSES_MODULES. A ScriptedMessageResponder has to be in place before the action that
// asks a question.
constexpr int kGmAnnee = 2025;

// sendEvent runs the handler before it returns and leaves the event to the caller, so the message
// can live on the stack and tests can check its effect on the next line.
void EnvoieGm(QWidget &w, TMessageFenetre message)
{
    TWindowMessage m(message);
    QCoreApplication::sendEvent(&w, &m);
}

// The condition goes into the SQL as it stands, so callers must quote their own text values.
int CompteGm(const QString &condition)
{
    return FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_MODULES WHERE ") + condition)
        .toInt();
}

class FenetreModules : public ::testing::Test
{
protected:
    FenetreModules()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 20, .year = kGmAnnee});
        // GlobalParams outlives the fixture: the year is kept here and put back by the destructor,
        // or later tests would run in 2025.
        ancienneAnnee = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kGmAnnee;
        // MIN picks the same class on each run among the studies still open.
        classe =
            FirstValue(QStringLiteral("SELECT MIN(CLASSE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "DATE_SORTIE IS NULL")
                           .arg(kGmAnnee))
                .toString();
        // The grid is looked for within that class, so that the pair used by InsereGm exists
        // together in ETUDES.
        grille =
            FirstValue(QStringLiteral("SELECT MIN(GRILLE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "CLASSE_CODE = '%2' AND DATE_SORTIE IS NULL")
                           .arg(kGmAnnee)
                           .arg(classe))
                .toString();
        // Three modules this year; last year two with titles, the third missing.
        InsereGm(97001, kGmAnnee, school.subjectIds.at(0), 3);
        // With a SEUIL of 0 this subject has no modules and must stay out of the tree.
        InsereGm(97002, kGmAnnee, school.subjectIds.at(1), 0);
        // Same class, grid and subject as 97001, one year earlier: the match that the copy needs.
        InsereGm(87001, kGmAnnee - 1, school.subjectIds.at(0), 3);
        // This year gets no module rows, so counts for it start at 0. The weights 5 and 7 differ
        // so that a copied value tells which row it came from.
        ExecSql(QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES_MODULES (MATIERES_CLASSES_MODULES_ID, ANNEESCOLAIRE, "
                    "MATIERESCLASSEID, NUM_MODULE, LIBELLE, PONDERATION) VALUES (88001, %1, 87001, 1, "
                    "'Ancien un', 5), (88002, %1, 87001, 2, 'Ancien deux', 7)")
                    .arg(kGmAnnee - 1));
        // The year and the rows are in place before the window exists, so whatever it reads on
        // being made or shown is this data.
        w = std::make_unique<TFrmGestionModule>();
        w->resize(900, 500);
        w->FormShow();
        w->show();
    }

    ~FenetreModules() override
    {
        // The window goes while the database and the test year are still there.
        w.reset();
        GlobalParams.ANNEE = ancienneAnnee;
    }

    // SEUIL decides how many module rows the window makes: 3 gives three. QString::arg fills the
    // lowest places left, so the calls must follow the order of %1 to %6; the two-string call
    // fills %2 and %3.
    void InsereGm(int id, int annee, int matiereId, int seuil)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                    "MATIEREID, POS, TYPE_MATIERE, SEUIL) VALUES (%1, '%2', '%3', %4, %5, 1, '0', %6)")
                    .arg(id)
                    .arg(classe, grille)
                    .arg(annee)
                    .arg(matiereId)
                    .arg(seuil));
    }

    // Walks the whole tree and returns the first node that carries a class subject, passing over
    // class nodes; null when there is none. The tree keeps ownership.
    QTreeWidgetItem *NoeudMatiere() const
    {
        for (QTreeWidgetItemIterator it(w->treeGrilleQualifiante); *it; ++it)
            if (TFrmGestionModule::NodeMatiereClasse(*it))
                return *it;
        return nullptr;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QString classe, grille;
    int ancienneAnnee = 0;
    std::unique_ptr<TFrmGestionModule> w;
};

} // namespace

// Only the class with a subject divided into modules is listed; selecting
// the subject makes its three rows; a pasted block fills titles and weights;
// the save stores them.
TEST_F(FenetreModules, TreeSelectionPasteAndSave)
{
    ScriptedMessageResponder boites;
    ASSERT_EQ(w->treeGrilleQualifiante->topLevelItemCount(), 1);
    QTreeWidgetItem *noeud = NoeudMatiere();
    ASSERT_TRUE(noeud);
    EXPECT_EQ(w->treeGrilleQualifiante->topLevelItem(0)->childCount(), 1);
    // Pasting waits for edit mode, while last year's copy is offered at once.
    EXPECT_FALSE(w->btnColler->isEnabled());
    EXPECT_TRUE(w->PNGButton1->isEnabled());

    w->treeGrilleQualifiante->setCurrentItem(noeud);
    TStringGrid *g = w->grdEpreuve;
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->cellText(2, TFrmGestionModule::kColNumero), QStringLiteral("3"));
    EXPECT_EQ(g->headerText(TFrmGestionModule::kColIntitule), QStringLiteral("Intitulé de l'unité"));
    EXPECT_FALSE(g->isEnabled());

    EnvoieGm(*w, MSG_MODIFIER);
    EXPECT_TRUE(w->btnColler->isEnabled());
    g->setCurrentCell(0, TFrmGestionModule::kColIntitule);
    // One block, three cases: quotes around a cell are dropped, lines end in CRLF, and "dix" is
    // not a number, so module 2 is saved with weight 0.
    w->ColleTexte(QStringLiteral("\"Soudure\"\t4\r\nTôlerie\tdix\r\nPeinture\t6\r\n"));
    EXPECT_EQ(g->cellText(1, TFrmGestionModule::kColIntitule), QStringLiteral("Tôlerie"));
    // Typed over the pasted 6, so the 8 found after saving shows that the later entry wins.
    EXPECT_TRUE(g->commitCellText(2, TFrmGestionModule::kColPonderation, QStringLiteral("8")));
    EnvoieGm(*w, MSG_ENREGISTRER);
    EXPECT_TRUE(w->LectureSeule());
    EXPECT_EQ(
        CompteGm(QStringLiteral("MATIERESCLASSEID = 97001 AND NUM_MODULE = 1 AND LIBELLE = 'Soudure' AND "
                                "PONDERATION = 4")),
        1);
    EXPECT_EQ(CompteGm(QStringLiteral("MATIERESCLASSEID = 97001 AND NUM_MODULE = 2 AND PONDERATION = 0")), 1);
    EXPECT_EQ(
        CompteGm(QStringLiteral("MATIERESCLASSEID = 97001 AND NUM_MODULE = 3 AND LIBELLE = 'Peinture' AND "
                                "PONDERATION = 8")),
        1);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// The copy fills the empty modules, keeps the typed one, lists the module
// missing last year, and a second run adds its lines to the first's.
TEST_F(FenetreModules, PreviousYearCopyAndAnomalies)
{
    ScriptedMessageResponder boites;
    w->treeGrilleQualifiante->setCurrentItem(NoeudMatiere());
    EnvoieGm(*w, MSG_MODIFIER);
    EXPECT_TRUE(w->grdEpreuve->commitCellText(0, TFrmGestionModule::kColIntitule, QStringLiteral("Typé")));
    // The answer is queued before the click because the question comes up inside it.
    boites.Script(MessageAnswer::No);
    w->PNGButton1->click();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Des erreurs ont été rencontrées. Voulez-vous imprimer le "
                             "rapport ?"));
    ASSERT_EQ(w->ListViewErreur->topLevelItemCount(), 1);
    EXPECT_TRUE(w->ListViewErreur->topLevelItem(0)->text(0).endsWith(
        QStringLiteral(" - Module 3 : Module non présent l'année dernière")));
    EXPECT_EQ(w->grdEpreuve->cellText(0, TFrmGestionModule::kColIntitule), QStringLiteral("Typé"));
    EXPECT_EQ(w->grdEpreuve->cellText(1, TFrmGestionModule::kColIntitule), QStringLiteral("Ancien deux"));
    EXPECT_EQ(w->grdEpreuve->cellText(1, TFrmGestionModule::kColPonderation), QStringLiteral("7"));

    // Modules 1 and 2 are filled by now but 3 is still empty, so the same line is added again: 1 +
    // 1 = 2.
    boites.Script(MessageAnswer::No);
    w->PNGButton1->click();
    EXPECT_EQ(w->ListViewErreur->topLevelItemCount(), 2);
}

// Closing with unsaved modules asks; No leaves the database as it was, Yes
// saves.
TEST_F(FenetreModules, CloseQuestion)
{
    ScriptedMessageResponder boites;
    w->treeGrilleQualifiante->setCurrentItem(NoeudMatiere());
    EnvoieGm(*w, MSG_MODIFIER);
    EXPECT_TRUE(
        w->grdEpreuve->commitCellText(0, TFrmGestionModule::kColIntitule, QStringLiteral("Brouillon")));
    boites.Script(MessageAnswer::No);
    // FormClose returns true after No as well: the window may close, and nothing is written.
    EXPECT_TRUE(w->FormClose());
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Voulez-vous sauvegarder vos modifications ?"));
    EXPECT_EQ(CompteGm(QStringLiteral("ANNEESCOLAIRE = %1").arg(kGmAnnee)), 0);
    // The window object is still alive and its edits are still pending after No, so a second close
    // asks again.
    boites.Script(MessageAnswer::Yes);
    EXPECT_TRUE(w->FormClose());
    EXPECT_EQ(CompteGm(QStringLiteral("ANNEESCOLAIRE = %1 AND LIBELLE = 'Brouillon'").arg(kGmAnnee)), 1);
    // Saving writes a row for each of the three modules, though only one title was typed.
    EXPECT_EQ(CompteGm(QStringLiteral("ANNEESCOLAIRE = %1").arg(kGmAnnee)), 3);
}

// Answering Yes prints the anomaly lines under the report's name.
TEST_F(FenetreModules, AnomalyReportPrinted)
{
    ScriptedMessageResponder boites{MessageAnswer::Yes};
    QStringList textes;
    QString titre;
    // The handler receives the report in place of the preview. It holds references to local
    // variables, so it must be removed before the test ends.
    SetReportPreviewHandler([&](TReportDocument &d) {
        titre = d.Title();
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return true;
    });
    // No subject is selected and edit mode is off: the copy still finds the missing module.
    w->PNGButton1->click();
    SetReportPreviewHandler(nullptr);
    EXPECT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(textes.contains(QStringLiteral("Rapport des anomalies détectées")))
        << textes.join(u'|').toStdString();
    EXPECT_TRUE(textes.contains(w->ListViewErreur->topLevelItem(0)->text(0)))
        << textes.join(u'|').toStdString();
}
