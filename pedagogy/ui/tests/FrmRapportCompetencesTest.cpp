// The competence report docked in the main window: the selected pupil's
// subjects and competences, the filters, the edits of the unlocked window,
// and a screenshot.

#include "pedagogy/ui/Frm_RapportCompetences.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/TreeGrid.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace espacefixture;

namespace {

// Returns false when the tree has no node for the pupil, so callers can stop with an ASSERT.
// Otherwise the pupil's node is current on return and the events posted by the selection have been
// handled.
bool ChoisitEleveRapport(TFrmMain &main, int eleveId)
{
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main.tvArbreItm, eleveId, true);
    if (!noeud)
        return false;
    // Covers the case where the helper returns the node without making it the current one, as the
    // report follows the tree's current item.
    if (main.tvArbreItm->currentItem() != noeud)
        main.tvArbreItm->setCurrentItem(noeud);
    QCoreApplication::processEvents();
    return true;
}

// Looks only at the children of the subject nodes, the level on which titles and competences both
// sit, and returns the first match or nullptr. Callers end the prefix with a space, so "1.1 "
// cannot match a number such as "1.10".
QTreeWidgetItem *NoeudRapport(const TFrmRapportCompetences &f, const QString &debut)
{
    for (int i = 0; i < f.TreePIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *m = f.TreePIA->topLevelItem(i);
        for (int j = 0; j < m->childCount(); ++j)
            if (m->child(j)->text(0).startsWith(debut))
                return m->child(j);
    }
    return nullptr;
}

// Joins the nine mark cells, columns 1 to 9, three for each period. Each cell is expected to hold
// one digit, so a position in the string is a column: in "020003000" the 2 is in column 2 (period
// 1) and the 3 in column 6 (period 2).
QString MarquesRapport(const QTreeWidgetItem *n)
{
    QString s;
    for (int c = 1; c <= 9; ++c)
        s += n->text(c);
    return s;
}

class FrmRapportCompetences : public ::testing::Test
{
protected:
    // The order matters: the schemas are registered before the data module is created, the school
    // is built in it, and the competences come last because they hang on a class subject of that
    // school.
    FrmRapportCompetences()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // Needs at least one pupil in elevesA.
        eleveId = fixture.elevesA.first();
        // The competences of the pupil's first subject, as the card's lines
        // name its class subject.
        {
            // This school is only read to find an id and is gone before the rows below are
            // inserted, so the main window later loads its own with the competences in place.
            TEcole ecole(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(), std::nullopt,
                         false);
            TBulletinEleve *b = ecole.GetEleveById(eleveId)->GetBulletin();
            matiereClasse = b->GetPeriodes()->GetItem(0)->GetMatieres()->GetItem(0)->Id;
        }
        // Parents stand before their children. A parent of 0 marks a root and is stored as NULL
        // below.
        const struct
        {
            int id;
            const char *numero;
            const char *libelle;
            int parent;
            bool titre;
        } competences[] = {
            {1, "1", "Lire", 0, true},           {2, "1.1", "Comprendre un texte", 1, false},
            {3, "1.2", "Résumer", 1, false},     {4, "2", "Ecrire", 0, true},
            {5, "2.1", "Orthographe", 4, false},
        };
        int pos = 0;
        for (const auto &c : competences) {
            // A QVariant built from the int type alone is a null value and binds as NULL, for
            // roots and for rows that are not titles. The label goes into LIBELLE2, and it is this
            // text, after the number, that the report is expected to show.
            ExecEspace(
                QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (?, 'Français', ?, ?, '.', ?, ?)"),
                {c.id, QString::fromLatin1(c.numero), QString::fromUtf8(c.libelle),
                 c.parent > 0 ? QVariant(c.parent) : QVariant(QMetaType::fromType<int>()),
                 c.titre ? QVariant(1) : QVariant(QMetaType::fromType<int>())});
            // All five competences are linked to the one subject, under keys 8001 to 8005 and
            // positions 1 to 5 in table order.
            ExecEspace(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                               "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (?, ?, ?, ?)"),
                {8000 + c.id, c.id, matiereClasse, ++pos});
        }
        // The pupil's report for this year is the key of the evaluations inserted next. Only
        // period 1 receives any, which leaves period 2 free for the edits of the test.
        bulletinId = IdsEspace(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND "
                                              "ANNEESCOLAIRE = ?"),
                               {eleveId, kAnneeEspace})
                         .value(0);
        // "Comprendre" acquired in period 1; "Résumer" being acquired.
        for (const auto &e : {std::tuple{2, 1, "A"}, std::tuple{3, 1, "CA"}})
            ExecEspace(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, "
                                      "MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES (?, ?, ?, ?, ?)"),
                       {bulletinId, std::get<1>(e), matiereClasse, std::get<0>(e),
                        QString::fromLatin1(std::get<2>(e))});
        // Must come before the main window is opened, since the test looks for the button in its
        // module bar.
        RegisterRapportCompetencesCommand();
    }
    // The command and the fixed clock outlive a test, so both are undone here. The data module
    // goes afterwards, with the members.
    ~FrmRapportCompetences() override
    {
        UnregisterModuleCommand(QStringLiteral("btnRapportCompetence"));
        Clock::Reset();
    }

    // Reads the database, not the window, to tell what an edit stored. Only "NA" and "CA" are
    // recognised: no row gives an empty string, and so would a stored "A".
    QString Stockee(int periode, int competence) const
    {
        const QList<int> n =
            IdsEspace(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE "
                                     "BULLETIN_ID = ? AND PERIODE_NUM = ? AND MATIERE_ID = ? AND "
                                     "COMPETENCE_ID = ? AND EVALUATION = 'NA'"),
                      {bulletinId, periode, matiereClasse, competence});
        const QList<int> ca =
            IdsEspace(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE "
                                     "BULLETIN_ID = ? AND PERIODE_NUM = ? AND MATIERE_ID = ? AND "
                                     "COMPETENCE_ID = ? AND EVALUATION = 'CA'"),
                      {bulletinId, periode, matiereClasse, competence});
        return n.value(0) ? QStringLiteral("NA") : ca.value(0) ? QStringLiteral("CA") : QString();
    }

    // Declared first, so it is destroyed last, after the fixture data.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    int eleveId = 0;
    int matiereClasse = 0;
    int bulletinId = 0;
};

TEST_F(FrmRapportCompetences, DockedItShowsThePupilsCompetencesAndSetsThemWhileUnlocked)
{
    // One answer is ready for the "already acquired" message. Shown() accumulates over the test,
    // so later checks count on from there.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    // A dialog run modally fails the test and is closed as rejected, so the run does not block on
    // it.
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    GlobalsSnapshot globales;
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    // The mask has the bit of the "Bulletins" module alone; an index of 3 would give 8.
    auto main = OuvreSessionPrincipale(QStringLiteral("RAPCOMP"), 1 << module, module, QSize(1300, 800));
    ASSERT_EQ(main->Ecole()->AnneeScolaire, kAnneeEspace);
    // The pupil is selected before the report exists, so the report can only know him if the
    // selection is passed on when it docks.
    ASSERT_TRUE(ChoisitEleveRapport(*main, eleveId));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnRapportCompetence"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Rapport de compétences"));
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmRapportCompetences *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->Eleve(), nullptr) << "the tree's selection was replayed";
    EXPECT_EQ(f->Eleve()->ELEVE_ID, eleveId);

    // One subject, its competences; three period blocks and the totals.
    ASSERT_EQ(f->TreePIA->topLevelItemCount(), 1);
    QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
    // Two titles and three competences, all directly under the subject: a title does not nest its
    // competences.
    EXPECT_EQ(matiere->childCount(), 5);
    // The label, three marks for each of three periods, then the totals in columns 10 to 12.
    EXPECT_EQ(f->TreePIA->columnCount(), 1 + 9 + 3);
    ASSERT_EQ(f->headPIA->blockCount(), 4);
    TBulletinEleve *b = f->Eleve()->GetBulletin();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(f->headPIA->blockCaption(p), b->GetPeriodes()->GetItem(p)->GetLibelle());
    EXPECT_EQ(f->headPIA->blockCaption(3), QStringLiteral("Totaux"));
    // Totals are padded to three characters. One competence is acquired, one in progress and none
    // failed; the two titles and the unevaluated "Orthographe" count nowhere.
    EXPECT_EQ(matiere->text(10), QStringLiteral("  1"));
    EXPECT_EQ(matiere->text(11), QStringLiteral("  1"));
    EXPECT_EQ(matiere->text(12), QStringLiteral("  0"));
    QTreeWidgetItem *comprendre = NoeudRapport(*f, QStringLiteral("1.1 "));
    QTreeWidgetItem *resumer = NoeudRapport(*f, QStringLiteral("1.2 "));
    ASSERT_NE(comprendre, nullptr);
    ASSERT_NE(resumer, nullptr);
    // Within a period the first column shows 1 for "A", the second 2 for "CA" and the third 3 for
    // "NA"; a cell without a mark shows 0.
    EXPECT_EQ(MarquesRapport(comprendre), QStringLiteral("100000000"));
    EXPECT_EQ(MarquesRapport(resumer), QStringLiteral("020000000"));

    // The detail of the focused node.
    f->TreePIA->setCurrentItem(resumer, 5);
    EXPECT_EQ(f->memCompetence->toPlainText(), QStringLiteral("1.2 Résumer"));
    EXPECT_TRUE(f->lblStatutCompetence->isVisible());
    EXPECT_EQ(f->lblStatutCompetence->text(), QStringLiteral(" En cours d'acquisition"));
    EXPECT_TRUE(f->lblTitreMatiere->text().endsWith(QStringLiteral(" (détail des compétences)")));

    if (const char *dossier = QUIO_SCREENSHOT_DIR) {
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(QString::fromUtf8(dossier));
        EXPECT_TRUE(
            main->grab().save(QString::fromUtf8(dossier) + QStringLiteral("/frm_rapport_competences.png")));
    }

    // Locked: a click changes nothing.
    f->TreePIAMouseUp(5);
    EXPECT_EQ(Stockee(2, 3), QString());
    // One click unlocks the window, and it stays unlocked for the rest of the test.
    f->btnVerouillage->click();
    // Period 2's "CA" on an acquired competence: refused; on "Résumer": stored.
    f->TreePIA->setCurrentItem(comprendre, 5);
    f->TreePIAMouseUp(5);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà acquise !"));
    // Column 6 is the third mark of period 2, 3 × (2 - 1) + 3, hence "NA".
    f->TreePIA->setCurrentItem(resumer, 6);
    f->TreePIAKeyDown(Qt::Key_Space);
    EXPECT_EQ(Stockee(2, 3), QStringLiteral("NA"));
    EXPECT_EQ(MarquesRapport(resumer), QStringLiteral("020003000"));
    // A competence counts once, by its latest evaluation: "Résumer" moves from in progress to not
    // acquired although period 1 keeps its "CA".
    EXPECT_EQ(matiere->text(11), QStringLiteral("  0"));
    EXPECT_EQ(matiere->text(12), QStringLiteral("  1"));
    EXPECT_EQ(f->lblStatutCompetence->text(), QStringLiteral(" Non acquis"));
    // Deletes the evaluation of the focused period only, so the mark of period 1 stays and is all
    // that is left.
    f->TreePIAKeyDown(Qt::Key_Delete);
    EXPECT_EQ(Stockee(2, 3), QString());
    EXPECT_EQ(MarquesRapport(resumer), QStringLiteral("020000000"));

    // A year the user may only read: refused, nothing stored or shown.
    main->Ecole()->LectureSeule = true;
    boites.Script(MessageAnswer::Ok);
    f->TreePIAKeyDown(Qt::Key_Space);
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_TRUE(boites.Shown().at(1).text.startsWith(QStringLiteral("Vous n'avez pas le droit de modifier")));
    EXPECT_EQ(Stockee(2, 3), QString());
    EXPECT_EQ(MarquesRapport(resumer), QStringLiteral("020000000"));
    main->Ecole()->LectureSeule = false;

    // Only the acquired ones: "Ecrire" has nothing left under it and goes.
    for (QToolButton *bouton : {f->btnEnCours, f->btnNonAcquis, f->btnNonEvalue})
        bouton->click();
    ASSERT_EQ(f->TreePIA->topLevelItemCount(), 1);
    // The subject node is fetched again after filtering, and the competence nodes found earlier
    // are no longer used, since the filters may have rebuilt the tree.
    matiere = f->TreePIA->topLevelItem(0);
    QStringList restants;
    for (int j = 0; j < matiere->childCount(); ++j)
        restants << matiere->child(j)->text(0);
    // "1 Lire" is not acquired itself but stays as the title of 1.1. "2 Ecrire" has only the
    // unevaluated 2.1 under it.
    EXPECT_EQ(restants, (QStringList{QStringLiteral("1 Lire"), QStringLiteral("1.1 Comprendre un texte")}));
    EXPECT_EQ(boites.Shown().size(), 2);
    // Closes the main window while the message responder, the modal handler and the globals'
    // snapshot are still in place.
    main.reset();
}

} // namespace
