// The "Evaluations" tab of a first-degree pupil: the competence tree with a
// block of marks per period of the card, the totals, the filters, the detail
// of a competence, and the marks set by mouse and keyboard, each stored at
// once after the rights check.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/TreeGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>

namespace piawindowtest {

using namespace ouverturebulletin;

// Competences of the first class subject of the pupil's grid: a heading,
// three competences under it, one more without heading.
constexpr int kTitre = 7100;
// The three competences under the heading each receive one mark in Ouvre, in three different
// periods and with three different values.
constexpr int kLire = 7101;
constexpr int kEcrire = 7102;
constexpr int kParler = 7103;
// Left without a mark by Ouvre, so the tests use it as the blank competence: it counts in no total
// and no filter hides it.
constexpr int kCompter = 7104;

// A test calls Ouvre first, which opens the session and writes the competences, then
// Evaluations(), which docks the window and shows its tab. The helpers then read the marks twice,
// in the tree and in the database, to show that both agree.
class PanneauPIAWindow : public FenetreBulletinBase
{
protected:
    // Each later step relies on the ids found by the earlier ones, hence the ASSERTs. A failed
    // ASSERT leaves this method but not the test.
    void Ouvre()
    {
        // The session comes first, since the search for a pupil goes through the main window's
        // school.
        OuvreSession();
        // A first year of the secondary (nursery and primary have level 1 too).
        eleveId = PremierEleve(QStringLiteral("1G"));
        ASSERT_GT(eleveId, 0);
        TEleve *eleve = main->Ecole()->GetEleveById(eleveId);
        // The lowest class subject id of the pupil's grid is taken as the first subject; the tree
        // helpers rely on it being the first top-level node.
        matiereClasse =
            FirstValue(QStringLiteral("SELECT MIN(MATIERESCLASSEID) FROM MATIERES_CLASSES WHERE "
                                      "CODEETUDE = '%1' AND CODEGRILLE = '%2' AND ANNEESCOLAIRE = %3")
                           .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE)
                           .arg(school.year))
                .toInt();
        ASSERT_GT(matiereClasse, 0);
        bulletinId = FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND "
                                               "ANNEESCOLAIRE = %2")
                                    .arg(eleveId)
                                    .arg(school.year))
                         .toInt();
        ASSERT_GT(bulletinId, 0);
        // Number and label together make the text of the node: "1.1" and "Lire" give "1.1 Lire". A
        // parent of 0 stands for no parent.
        const struct
        {
            int id;
            const char *numero;
            const char *libelle;
            int parent;
            bool titre;
        } competences[] = {{kTitre, "1", "Communiquer", 0, true},
                           {kLire, "1.1", "Lire", kTitre, false},
                           {kEcrire, "1.2", "Ecrire", kTitre, false},
                           {kParler, "1.3", "Parler", kTitre, false},
                           {kCompter, "2", "Compter", 0, false}};
        int pos = 0;
        // The heading is first in the table, so it exists before the competences that name it as
        // parent.
        for (const auto &c : competences) {
            // The label goes into LIBELLE2 while LIBELLE receives a dot; the node texts expected
            // by the tests come from the former. No parent and no heading flag are both written as
            // NULL, not 0.
            ExecSql(
                QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (%1, 'F', '%2', '%3', '.', %4, %5)")
                    .arg(c.id)
                    .arg(QString::fromLatin1(c.numero), QString::fromLatin1(c.libelle))
                    .arg(c.parent ? QString::number(c.parent) : QStringLiteral("NULL"))
                    .arg(c.titre ? QStringLiteral("1") : QStringLiteral("NULL")));
            // The link to the subject reuses the competence's id as its own key, 7100 to 7104. POS
            // runs from 1 to 5 and keeps the order of the table.
            ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                                   "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                        .arg(c.id)
                        .arg(c.id)
                        .arg(matiereClasse)
                        .arg(++pos));
        }
        // Lire acquired in period 1, Ecrire not acquired in period 2,
        // Parler being acquired in period 3.
        const struct
        {
            int periode;
            int competence;
            const char *evaluation;
        } evaluations[] = {{1, kLire, "A"}, {2, kEcrire, "NA"}, {3, kParler, "CA"}};
        // "A" is acquired, "CA" being acquired and "NA" not acquired. There is one row per marked
        // competence and period; Compter has none.
        for (const auto &e : evaluations)
            ExecSql(QStringLiteral(
                        "INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                        "COMPETENCE_ID, EVALUATION) VALUES (%1, %2, %3, %4, '%5')")
                        .arg(bulletinId)
                        .arg(e.periode)
                        .arg(matiereClasse)
                        .arg(e.competence)
                        .arg(QLatin1String(e.evaluation)));
        // The session was opened before these rows were written, so competences the school may
        // already hold are dropped and read again.
        main->Ecole()->ReleaseCompetences();
    }

    // The competence node of that label under the first subject; null when
    // the tree does not show it.
    static QTreeWidgetItem *Noeud(TFrmBulletinEleve *f, const QString &texte)
    {
        // An empty tree gives a null subject, which the loop condition catches: the result is then
        // null and not a crash.
        QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
        for (int i = 0; matiere && i < matiere->childCount(); ++i)
            if (matiere->child(i)->text(0) == texte)
                return matiere->child(i);
        return nullptr;
    }

    // The heading and its competences are siblings directly under the subject, so one level of
    // children gives the whole displayed list in order.
    static QStringList Enfants(TFrmBulletinEleve *f)
    {
        QStringList l;
        QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
        for (int i = 0; matiere && i < matiere->childCount(); ++i)
            l << matiere->child(i)->text(0);
        return l;
    }

    // The three cells of a period block.
    static QString Marques(QTreeWidgetItem *noeud, int periode)
    {
        // Column 0 holds the label and each period takes three columns: period 1 has 1 to 3,
        // period 2 has 4 to 6. Within a block the cells are acquired "1", being acquired "2" and
        // not acquired "3", with "0" where the mark is not set, so "020" means "CA".
        const int premiere = 1 + 3 * (periode - 1);
        return noeud->text(premiere) + noeud->text(premiere + 1) + noeud->text(premiere + 2);
    }

    static QStringList Totaux(TFrmBulletinEleve *f)
    {
        QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
        // The totals are the last three columns, counted from the end so that this holds for any
        // number of periods: 10 to 12 with three periods, 13 to 15 with four. Their order is
        // acquired, being acquired, not acquired.
        const int c = f->TreePIA->columnCount() - 3;
        return {matiere->text(c), matiere->text(c + 1), matiere->text(c + 2)};
    }

    // Tells three states apart: no row, a row whose mark is null, and a stored mark. The rows are
    // counted first, because a missing row and a null mark must not be confused: deleting a mark
    // keeps its row.
    QString Stockee(int periode, int competence) const
    {
        const QString where = QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 AND "
                                             "PERIODE_NUM = %2 AND MATIERE_ID = %3 AND COMPETENCE_ID = %4")
                                  .arg(bulletinId)
                                  .arg(periode)
                                  .arg(matiereClasse)
                                  .arg(competence);
        if (FirstValue(QStringLiteral("SELECT COUNT(*)") + where).toInt() == 0)
            return QStringLiteral("<none>");
        const QVariant v = FirstValue(QStringLiteral("SELECT EVALUATION") + where);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    static void Clique(TFrmBulletinEleve *f, QTreeWidgetItem *noeud, int colonne)
    {
        // The height comes from the item and the horizontal position from the header section, both
        // in viewport coordinates. The click lands in the middle of the cell, so the node has to
        // be displayed and not null.
        QRect r = f->TreePIA->visualItemRect(noeud);
        const int x =
            f->TreePIA->header()->sectionViewportPosition(colonne) + f->TreePIA->columnWidth(colonne) / 2;
        QTest::mouseClick(f->TreePIA->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }

    // Both ids are 0 until Ouvre has found them, and Stockee builds its queries from them.
    int matiereClasse = 0;
    int bulletinId = 0;
};

} // namespace piawindowtest

using namespace piawindowtest;

TEST_F(PanneauPIAWindow, TheTreeShowsABlockPerPeriodTheTotalsAndTheDetail)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // For this pupil the competence panels take the place of the evaluation grid.
    EXPECT_TRUE(f->PanPIA->isVisible());
    EXPECT_TRUE(f->PanDetailPIA->isVisible());
    EXPECT_FALSE(f->grdEvaluation->isVisible());
    EXPECT_EQ(f->PanSupplement->height(), 111);

    // Three periods on the card: three blocks and the totals.
    TGroupedHeader *h = f->headPIA;
    ASSERT_EQ(h->blockCount(), 4);
    QStringList attendus;
    // The captions expected are read from the periods of the pupil's own class definition, so the
    // test does not depend on the demo data's labels.
    for (int p = 1; p <= 3; ++p)
        attendus << FirstValue(QStringLiteral(
                                   "SELECT p.LIBELLE FROM BULLETIN_CLASSE_PERIODE p JOIN BULLETIN_ELEVE b "
                                   "ON b.BULLETINCLASSEID = p.BULLETINCLASSEID WHERE b.BULLETINID = %1 AND "
                                   "p.PERIODENUM = %2")
                                   .arg(bulletinId)
                                   .arg(p))
                        .toString();
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(h->blockCaption(b), attendus.at(b));
        // Three columns of 26 make a block 78 wide. The blocks start at columns 1, 4 and 7, just
        // after the label column.
        EXPECT_EQ(h->blockWidth(b), 3 * 26);
        EXPECT_EQ(h->blockFirstColumn(b), 1 + 3 * b);
    }
    EXPECT_EQ(h->blockCaption(3), QStringLiteral("Totaux"));
    // One label column, three periods of three columns and three totals: 1 + 9 + 3 = 13.
    EXPECT_EQ(f->TreePIA->columnCount(), 13);
    EXPECT_EQ(f->TreePIA->columnWidth(0), 450);

    ASSERT_GE(f->TreePIA->topLevelItemCount(), 1);
    QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
    EXPECT_TRUE(matiere->isExpanded());
    EXPECT_EQ(matiere->background(0).color(), QColor(0x99, 0x99, 0xFF));
    EXPECT_EQ(Enfants(f), (QStringList{QStringLiteral("1 Communiquer"), QStringLiteral("1.1 Lire"),
                                       QStringLiteral("1.2 Ecrire"), QStringLiteral("1.3 Parler"),
                                       QStringLiteral("2 Compter")}));
    // Lire counts as acquired, Parler as being acquired and Ecrire as not acquired, one each.
    // Compter has no mark and is not counted.
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  1"), QStringLiteral("  1")}));
    const QColor couleurs[] = {QColor(0x0B, 0x6A, 0x00), QColor(0xD5, 0x45, 0x00), QColor(0xD5, 0x00, 0x00)};
    // Columns 10 to 12 are the totals of the subject's row, in the same order as the three
    // colours.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(matiere->foreground(10 + i).color(), couleurs[i]);
        EXPECT_TRUE(matiere->font(10 + i).bold());
    }

    // Each competence is marked in one period at most, so the other blocks must stay at "000". A
    // mark shown in the wrong period or cell would change one of these strings.
    const struct
    {
        const char *noeud;
        const char *p1, *p2, *p3;
    } marques[] = {{"1.1 Lire", "100", "000", "000"},
                   {"1.2 Ecrire", "000", "003", "000"},
                   {"1.3 Parler", "000", "000", "020"},
                   {"2 Compter", "000", "000", "000"}};
    for (const auto &m : marques) {
        SCOPED_TRACE(std::string(m.noeud));
        QTreeWidgetItem *n = Noeud(f, QString::fromLatin1(m.noeud));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Marques(n, 1), QString::fromLatin1(m.p1));
        EXPECT_EQ(Marques(n, 2), QString::fromLatin1(m.p2));
        EXPECT_EQ(Marques(n, 3), QString::fromLatin1(m.p3));
    }
    EXPECT_EQ(Noeud(f, QStringLiteral("1 Communiquer"))->background(0).color(), QColor(0xA6, 0xA6, 0xA6));

    // The detail follows the node.
    EXPECT_EQ(f->lblTitreMatiere->text(), QStringLiteral("Détail des compétences"));
    f->TreePIA->setCurrentItem(Noeud(f, QStringLiteral("1.2 Ecrire")));
    EXPECT_EQ(f->lblTitreMatiere->text(), matiere->text(0) + QStringLiteral(" (détail des compétences)"));
    EXPECT_EQ(f->memCompetence->toPlainText(), QStringLiteral("1.2 Ecrire"));
    EXPECT_TRUE(f->lblStatutCompetence->isVisible());
    EXPECT_EQ(f->lblStatutCompetence->text(), QStringLiteral(" Non acquis"));
    // A heading has no status of its own, so the label is hidden and not merely emptied.
    f->TreePIA->setCurrentItem(Noeud(f, QStringLiteral("1 Communiquer")));
    EXPECT_FALSE(f->lblStatutCompetence->isVisible());
    f->TreePIA->setCurrentItem(matiere);
    EXPECT_EQ(f->memCompetence->toPlainText(), QString());
    Capture(*main, QStringLiteral("pia"));

    // The filters: acquired hidden, then acquired and being acquired.
    f->btnAcquis->click();
    // Lire is gone, but the heading stays because Ecrire and Parler are still shown under it.
    EXPECT_EQ(Enfants(f), (QStringList{QStringLiteral("1 Communiquer"), QStringLiteral("1.2 Ecrire"),
                                       QStringLiteral("1.3 Parler"), QStringLiteral("2 Compter")}));
    f->btnEnCours->click();
    f->btnNonAcquis->click();
    // Nothing of the heading left: it goes; the totals stay.
    EXPECT_EQ(Enfants(f), (QStringList{QStringLiteral("2 Compter")}));
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  1"), QStringLiteral("  1")}));
    // The buttons toggle: a second click on each brings its competences back, and the heading with
    // them, which makes five nodes again.
    for (QToolButton *b : {f->btnAcquis, f->btnEnCours, f->btnNonAcquis})
        b->click();
    EXPECT_EQ(Enfants(f).size(), 5);
}

TEST_F(PanneauPIAWindow, MarksByMouseAndKeyboardAreStoredAfterTheRightsCheck)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // Declared without answers, so a box that appears before the first Script call is not
    // expected. Shown() keeps growing through the test.
    ScriptedMessageResponder boites;

    // Locked: a click sets nothing.
    f->btnVerouillage->setChecked(false);
    // Column 5 is the second cell of period 2, whose block covers columns 4 to 6: the click aims
    // at "CA" and leaves "NA" in place while the padlock is up.
    Clique(f, Noeud(f, QStringLiteral("1.2 Ecrire")), 5);
    EXPECT_EQ(Stockee(2, kEcrire), QStringLiteral("NA"));

    f->btnVerouillage->setChecked(true);
    // "CA" of period 2 on a competence not acquired.
    Clique(f, Noeud(f, QStringLiteral("1.2 Ecrire")), 5);
    // The new mark replaces the former one of the same period: "NA" disappears and the totals move
    // from 1, 1, 1 to 1, 2, 0.
    EXPECT_EQ(Stockee(2, kEcrire), QStringLiteral("CA"));
    EXPECT_EQ(Marques(Noeud(f, QStringLiteral("1.2 Ecrire")), 2), QStringLiteral("020"));
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  2"), QStringLiteral("  0")}));
    // The click also made Ecrire the current node, and the detail shows the new status without
    // another selection.
    EXPECT_EQ(f->lblStatutCompetence->text(), QStringLiteral(" En cours d'acquisition"));

    // Space on the focused cell, then on an acquired competence.
    QTreeWidgetItem *compter = Noeud(f, QStringLiteral("2 Compter"));
    // Column 7 is the first cell of period 3, so Space sets "A" there. The competence had no row
    // for this period before.
    f->TreePIA->setCurrentItem(compter, 7);
    QTest::keyClick(f->TreePIA, Qt::Key_Space);
    EXPECT_EQ(Stockee(3, kCompter), QStringLiteral("A"));
    EXPECT_EQ(Marques(compter, 3), QStringLiteral("100"));
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  2"), QStringLiteral("  2"), QStringLiteral("  0")}));

    // The answer must be ready before the key is pressed, because the box opens during the key's
    // handling.
    boites.Script(MessageAnswer::Ok);
    // Column 6 would be "NA" in period 2, but Lire was acquired in period 1. The mark is refused,
    // and no row is created for period 2.
    f->TreePIA->setCurrentItem(Noeud(f, QStringLiteral("1.1 Lire")), 6);
    QTest::keyClick(f->TreePIA, Qt::Key_Space);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà acquise !"));
    EXPECT_EQ(Stockee(2, kLire), QStringLiteral("<none>"));

    // Delete takes an "A" away.
    f->TreePIA->setCurrentItem(Noeud(f, QStringLiteral("1.1 Lire")), 1);
    QTest::keyClick(f->TreePIA, Qt::Key_Delete);
    // The row is kept with a null mark. The acquired total falls back from 2 to 1, leaving the "A"
    // of Compter.
    EXPECT_EQ(Stockee(1, kLire), QStringLiteral("<null>"));
    EXPECT_EQ(Marques(Noeud(f, QStringLiteral("1.1 Lire")), 1), QStringLiteral("000"));
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  2"), QStringLiteral("  0")}));

    // A read-only year: every mark refused with the rights message.
    main->Ecole()->LectureSeule = true;
    // Three ways of changing a mark on Parler, which has "CA" in period 3: a click on "NA" in
    // column 9, then Space and Delete on the existing mark in column 8. A key of 0 selects the
    // click.
    const struct
    {
        const char *quoi;
        int colonne;
        int touche; // 0: a click
    } refus[] = {{"clic", 9, 0}, {"espace", 8, Qt::Key_Space}, {"suppr", 8, Qt::Key_Delete}};
    for (const auto &r : refus) {
        SCOPED_TRACE(std::string(r.quoi));
        boites.Script(MessageAnswer::Ok);
        // The boxes of earlier steps are still in the list, so each refusal is measured as exactly
        // one more than before.
        const qsizetype avant = boites.Shown().size();
        QTreeWidgetItem *parler = Noeud(f, QStringLiteral("1.3 Parler"));
        if (r.touche) {
            f->TreePIA->setCurrentItem(parler, r.colonne);
            QTest::keyClick(f->TreePIA, Qt::Key(r.touche));
        } else {
            Clique(f, parler, r.colonne);
        }
        ASSERT_EQ(boites.Shown().size(), avant + 1);
        EXPECT_TRUE(
            boites.Shown().last().text.startsWith(QStringLiteral("Vous n'avez pas le droit de modifier")));
        // A refusal leaves both the stored mark and the displayed one as they were, so the tree
        // does not run ahead of the database.
        EXPECT_EQ(Stockee(3, kParler), QStringLiteral("CA"));
        EXPECT_EQ(Marques(parler, 3), QStringLiteral("020"));
    }
}

// Two clicks on the image go through a full cycle: the first hides the date picker, the second
// shows it again.
TEST_F(PanneauPIAWindow, TheCalendarImageMovesAndHidesThePicker)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // The pupil panel of the deliberations.
    f->PanInfoEleve->show();
    f->Panel3->show();
    f->DateTimePicker1->show();
    // Lets the show and layout events run, so that the image has its final place before the first
    // click.
    QApplication::processEvents();
    // The tooltip names what the next click will do, so it offers to show the calendar exactly
    // when the picker is hidden. The image sits at the right edge only in that state.
    const struct
    {
        const char *aide;
        bool picker;
        bool aDroite;
    } etapes[] = {{"Afficher le calendrier", false, true}, {"Masquer le calendrier", true, false}};
    for (const auto &e : etapes) {
        SCOPED_TRACE(std::string(e.aide));
        QTest::mouseClick(f->imgCalendrier, Qt::LeftButton);
        QApplication::processEvents();
        // Forces the layout to be applied now; otherwise the geometry read below could still be
        // that of the former state.
        f->Panel3->layout()->activate();
        EXPECT_EQ(f->imgCalendrier->toolTip(), QString::fromLatin1(e.aide));
        // isHidden looks at the widget's own flag, so the result does not depend on whether its
        // parents are on screen.
        EXPECT_EQ(!f->DateTimePicker1->isHidden(), e.picker);
        const QRect r = f->imgCalendrier->geometry();
        const int marge = f->Panel3->layout()->contentsMargins().right();
        // QRect::right() is the last pixel inside the rectangle, hence the -1: in a panel 200 wide
        // with a margin of 5, an image flush right ends at 194.
        EXPECT_EQ(r.right() == f->Panel3->width() - 1 - marge, e.aDroite);
    }
}

// A card of four periods gets four blocks; the fourth period's marks count in
// the year results and their totals.
TEST_F(PanneauPIAWindow, ACardOfFourPeriodsGetsFourBlocks)
{
    Ouvre();
    // The card leads to its class definition and the definition to its model. The fourth period
    // has to be added at all of these levels.
    const int definition =
        FirstValue(QStringLiteral("SELECT BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE BULLETINID = %1")
                       .arg(bulletinId))
            .toInt();
    const int modele =
        FirstValue(QStringLiteral("SELECT MODELEID FROM BULLETIN_CLASSE WHERE BULLETINCLASSEID = %1")
                       .arg(definition))
            .toInt();
    ExecSql(QStringLiteral(
                "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, OUVERT, "
                "TYPE_PERIODE) VALUES (%1, 4, 'Examens', 20, '0', 1)")
                .arg(modele));
    ExecSql(QStringLiteral(
                "INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, COTE_TOTAL) "
                "VALUES (%1, 4, 'Examens', 20)")
                .arg(definition));
    // The pupil's own rows follow the definitions: the period on the card, the subject in that
    // period, and then a mark for Compter.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (%1, 4)")
                .arg(bulletinId));
    ExecSql(QStringLiteral(
                "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES (%1, 4, %2)")
                .arg(bulletinId)
                .arg(matiereClasse));
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                           "COMPETENCE_ID, EVALUATION) VALUES (%1, 4, %2, %3, 'NA')")
                .arg(bulletinId)
                .arg(matiereClasse)
                .arg(kCompter));
    // The definitions and models are read again with their fourth period.
    main->Ecole()->Cache(TCacheEcole::ClassesBulletins).Release();
    main->Ecole()->Cache(TCacheEcole::ModelesBulletins).Release();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // Four periods and the totals make five blocks, and 1 + 5 × 3 = 16 columns.
    ASSERT_EQ(f->headPIA->blockCount(), 5);
    EXPECT_EQ(f->headPIA->blockCaption(3), QStringLiteral("Examens"));
    EXPECT_EQ(f->headPIA->blockCaption(4), QStringLiteral("Totaux"));
    EXPECT_EQ(f->TreePIA->columnCount(), 16);
    EXPECT_EQ(Marques(Noeud(f, QStringLiteral("2 Compter")), 4), QStringLiteral("003"));
    // Ecrire from period 2 and Compter from period 4 are both not acquired, so the last total is
    // 2.
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  1"), QStringLiteral("  2")}));

    // A mark of the fourth block is stored in the fourth period.
    f->btnVerouillage->setChecked(true);
    // Column 11 is "CA" in the fourth block, which covers 10 to 12. With three periods the same
    // column would belong to the totals, so this shows that the columns follow the card.
    f->TreePIA->setCurrentItem(Noeud(f, QStringLiteral("2 Compter")), 11);
    QTest::keyClick(f->TreePIA, Qt::Key_Space);
    EXPECT_EQ(Stockee(4, kCompter), QStringLiteral("CA"));
    // Compter goes from not acquired to being acquired: the third total falls from 2 to 1 and the
    // second rises from 1 to 2.
    EXPECT_EQ(Totaux(f), (QStringList{QStringLiteral("  1"), QStringLiteral("  2"), QStringLiteral("  1")}));
}

// The teacher's view: his subject only, its node open, and the marks allowed
// at once (the padlock is down).
TEST_F(PanneauPIAWindow, TheTeacherSeesHisSubjectAndSetsMarks)
{
    Ouvre();
    // Takes the next class subject of the same grid and year, after the one filled by Ouvre. It
    // needs competences of its own, or the tree would have a single subject in both views.
    const int autre =
        FirstValue(QStringLiteral("SELECT MIN(MATIERESCLASSEID) FROM MATIERES_CLASSES WHERE "
                                  "CODEETUDE = '1G' AND ANNEESCOLAIRE = %1 AND MATIERESCLASSEID > %2 "
                                  "AND CODEGRILLE = (SELECT CODEGRILLE FROM MATIERES_CLASSES WHERE "
                                  "MATIERESCLASSEID = %2)")
                       .arg(school.year)
                       .arg(matiereClasse))
            .toInt();
    ASSERT_GT(autre, 0);
    // Compter is linked to this subject as well. The key 7200 stays clear of the links 7100 to
    // 7104 that Ouvre made.
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, COMPETENCE_ID, "
                "MATIERESCLASSE_ID, POS) VALUES (7200, %1, %2, 1)")
                .arg(kCompter)
                .arg(autre));
    // The window takes a subject, not a class subject, so the id is translated before the lookup
    // in the school.
    const int matiereAutre =
        FirstValue(
            QStringLiteral("SELECT MATIEREID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1").arg(autre))
            .toInt();
    TMatiere *matiere = main->Ecole()->GetMatieres()->FindById(matiereAutre);
    ASSERT_NE(matiere, nullptr);
    // The link was added after Ouvre had released the competences, so they are released again
    // before a window reads them.
    main->Ecole()->ReleaseCompetences();

    // The same pupil is opened twice: without a teacher both subjects with competences appear,
    // with one the list is limited to the subject passed in.
    const struct
    {
        const char *vue;
        bool professeur;
        int sujets;
    } vues[] = {{"secrétariat", false, 2}, {"professeur", true, 1}};
    for (const auto &v : vues) {
        SCOPED_TRACE(std::string(v.vue));
        // A new window of its own for each view, not docked in the main one, so that no state of
        // the first view reaches the second.
        TFrmBulletinEleve f;
        f.resize(1200, 800);
        f.show();
        f.InitBulletin(main->Ecole(), false, 0, v.professeur ? matiere : nullptr,
                       TFrmBulletinEleve::OngletEvaluations, main->Ecole()->GetEleveById(eleveId),
                       v.professeur);
        // Only the teacher's view opens on the tab it is given.
        if (!v.professeur)
            f.TabVue->setCurrentIndex(TFrmBulletinEleve::OngletEvaluations);
        ASSERT_EQ(f.TreePIA->topLevelItemCount(), v.sujets);
        // The padlock button is checked from the start for the teacher, where the earlier tests
        // had to check it themselves before setting a mark.
        EXPECT_EQ(f.btnVerouillage->isChecked(), v.professeur);
        if (!v.professeur)
            continue;
        QTreeWidgetItem *sujet = f.TreePIA->topLevelItem(0);
        EXPECT_TRUE(sujet->isExpanded());
        ASSERT_EQ(sujet->childCount(), 1);
        EXPECT_EQ(sujet->child(0)->text(0), QStringLiteral("2 Compter"));
        // Column 3 is the last cell of period 1, so Space sets "NA" there.
        f.TreePIA->setCurrentItem(sujet->child(0), 3);
        QTest::keyClick(f.TreePIA, Qt::Key_Space);
        // Queried directly because Stockee looks under the first subject, while this mark belongs
        // to the other one.
        EXPECT_EQ(FirstValue(QStringLiteral(
                                 "SELECT EVALUATION FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = "
                                 "%1 AND PERIODE_NUM = 1 AND MATIERE_ID = %2 AND COMPETENCE_ID = %3")
                                 .arg(bulletinId)
                                 .arg(autre)
                                 .arg(kCompter))
                      .toString(),
                  QStringLiteral("NA"));
        // Column 12 is the "not acquired" total on a card of three periods.
        EXPECT_EQ(sujet->text(12), QStringLiteral("  1"));
    }
}
