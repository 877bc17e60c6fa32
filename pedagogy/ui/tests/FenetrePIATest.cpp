// The PIA window over both layouts and period counts: columns, codes set by
// click, Space and Delete under the lock, commitments kept on focus loss and
// on tab change, the teacher's subjects, and the rebuild after a year change.

#include "pedagogy/ui/Frm_PIA.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "internships/InternshipsSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "pedagogy/tests/FixtureFenetrePIA.h"
#include "pedagogy/ui/ListeHtml.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace FixtureFenPIA;

namespace {

// One layout and period count to run a window test with; Ouvre turns it into the two global
// settings.
struct CasMiseEnPageFen
{
    bool nouvelle;
    int periodes; // 0: the row missing
};

// Both layouts, each with the period setting missing and with four periods. The missing setting
// must behave as three periods, which is why the tests compute n as 3 when periodes is 0.
const CasMiseEnPageFen kCasFenPIA[] = {{true, 0}, {true, 4}, {false, 0}, {false, 4}};

// Holds a demo school with one pupil who has a PIA. Tests open a window with Ouvre, act through
// Ligne and Clique, and read the result back with Stocke, so that a code is checked in the
// database and not only in the tree.
class FenetrePIA : public ::testing::Test
{
protected:
    FenetrePIA()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The order matters from here on: the school is built, its pupil picked, his PIA rows
        // inserted, and only then is the school opened and his evaluations added through it.
        BuildSchoolFixture({.students = 12, .year = kAnneeFenPIA});
        premier = BulletinsBuilder::PremierEleveGeneral(kAnneeFenPIA);
        InserePIA(premier);
        ecole = OuvreEcolePIA();
        EvaluePIA(*ecole, premier);
        // Ouvre overwrites both settings, which are global to the test program; the destructor
        // puts these values back for the tests that follow.
        an = GlobalParams.AN_NEWPIA;
        per = GlobalParams.PERIOD_PIA;
    }
    ~FenetrePIA() override
    {
        GlobalParams.AN_NEWPIA = an;
        GlobalParams.PERIOD_PIA = per;
    }

    // The settings of a case; a fresh school so that nothing cached leaks.
    std::unique_ptr<TFrmPIA> Ouvre(const CasMiseEnPageFen &c, bool professeur = false, TMatiere *matiere = nullptr)
    {
        // AN_NEWPIA decides the layout by comparison with the school year: 0 gives the new layout,
        // the year after the school's gives the old one. With a school year of 2023, the old
        // layout is obtained with 2024.
        GlobalParams.AN_NEWPIA = c.nouvelle ? 0 : kAnneeFenPIA + 1;
        GlobalParams.PERIOD_PIA = c.periodes;
        // This destroys the school of the previous call, so a window from an earlier Ouvre must be
        // gone by then. The loops ensure it by keeping the window local to each pass.
        ecole = OuvreEcolePIA();
        auto f = std::make_unique<TFrmPIA>();
        // In teacher mode the subject is fixed to mathematics and the matiere argument is ignored.
        f->Initialise(ecole.get(), professeur, professeur ? ecole->GetMatieres()->FindById(kMathFenPIA) : matiere);
        f->resize(900, 600);
        f->show();
        Selectionne(*f);
        return f;
    }

    // The pupil is looked up in the current school at each call, since Ouvre replaces the school
    // and a pupil pointer kept from before would dangle.
    void Selectionne(TFrmPIA &f)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(ecole->GetEleveById(premier.eleveId)));
        QCoreApplication::sendEvent(&f, &m);
    }

    // Searches only the rows directly under the subjects and returns the first whose label starts
    // with the text. Numbers repeat between subjects, as in "1 Calculer" and "1 Lire", so the
    // prefix must be long enough to pick one.
    static QTreeWidgetItem *Ligne(TFrmPIA &f, const QString &debut)
    {
        for (int i = 0; i < f.TreePIA->topLevelItemCount(); ++i) {
            QTreeWidgetItem *m = f.TreePIA->topLevelItem(i);
            for (int j = 0; j < m->childCount(); ++j)
                if (m->child(j)->text(0).startsWith(debut))
                    return m->child(j);
        }
        return nullptr;
    }

    // Makes the cell current before calling the mouse handler, as a real click would; the key
    // tests rely on that current cell afterwards.
    static void Clique(TFrmPIA &f, QTreeWidgetItem *item, int colonne)
    {
        f.TreePIA->setCurrentItem(item, colonne);
        f.TreePIAMouseUp(item, colonne);
    }

    // Gives an empty string for a missing row as well as for an emptied code, so a test that cares
    // about the difference must count the rows too. The subject defaults to French; tests on
    // mathematics have to pass theirs.
    QString Stocke(int competence, int periode, int matiere = kFrancaisFenPIA)
    {
        return FirstValue(QStringLiteral("SELECT EVALUATION FROM EVALUATION_COMPETENCE_PIA WHERE ELEVE_ID = %1 AND "
                                         "PERIODE_NUM = %2 AND MATIERE_ID = %3 AND COMPETENCE_ID = %4")
                              .arg(premier.eleveId)
                              .arg(periode)
                              .arg(matiere)
                              .arg(competence))
            .toString();
    }

    // Members are destroyed in reverse order, so the school goes before the data module it was
    // read from.
    std::unique_ptr<TestDataModule> env;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    int an = 0, per = 0;
};

} // namespace

TEST_F(FenetrePIA, ColumnsHeaderAndPeriodsOfEachLayout)
{
    for (const CasMiseEnPageFen &c : kCasFenPIA) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.nouvelle).arg(c.periodes).toStdString());
        auto f = Ouvre(c);
        const int n = c.periodes ? c.periodes : 3;
        // Column 0 is the label. The new layout has one column per period, the old one three,
        // which gives 4 or 5 columns against 10 or 13 for three or four periods.
        EXPECT_EQ(f->TreePIA->columnCount(), 1 + (c.nouvelle ? n : 3 * n));
        EXPECT_EQ(f->TreePIA->headerItem()->text(1), c.nouvelle ? QStringLiteral("Á travailler") : QStringLiteral("A"));
        // The upper header has one section for the label and one per period in both layouts, so in
        // the old layout each section stands above three tree columns.
        ASSERT_EQ(f->headPIA->count(), n + 1);
        EXPECT_EQ(f->headPIA->model()->headerData(n, Qt::Horizontal).toString(),
                  QStringLiteral("Période ") + QString::number(n));
        EXPECT_EQ(f->headPIA->sectionSize(1), c.nouvelle ? 70 : 78);
        ASSERT_EQ(f->cmbPeriode->count(), n);
        EXPECT_EQ(f->cmbPeriode->itemText(n - 1), QStringLiteral("Période ") + QString::number(n));
        EXPECT_EQ(f->btnAcquis->isVisibleTo(f.get()), !c.nouvelle);
        // Two subjects; the competence the catalogue lost has no row.
        ASSERT_EQ(f->TreePIA->topLevelItemCount(), 2);
        EXPECT_EQ(f->TreePIA->topLevelItem(0)->childCount(), 5);
        // Calculer "NA" in period 1.
        QTreeWidgetItem *calculer = Ligne(*f, QStringLiteral("1 Calculer"));
        ASSERT_NE(calculer, nullptr);
        // A "3" is the picture of "NA" and a "0" an empty cell. In the old layout period 1 takes
        // columns 1 to 3, "A" first and "NA" last, so the same code is found in column 3 there and
        // in column 1 in the new layout.
        EXPECT_EQ(TFrmPIA::Cellule(calculer, c.nouvelle ? 1 : 3), QStringLiteral("3"));
        EXPECT_EQ(TFrmPIA::Cellule(calculer, c.nouvelle ? 2 : 1), QStringLiteral("0"));
    }
}

TEST_F(FenetrePIA, ClickSpaceAndDeleteOnlyWhenUnlocked)
{
    for (const CasMiseEnPageFen &c : kCasFenPIA) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.nouvelle).arg(c.periodes).toStdString());
        // The four cases share one database, so the codes of the previous pass are removed first.
        // This comes before Ouvre, which opens a school that has not yet read them.
        ExecSql(QStringLiteral("DELETE FROM EVALUATION_COMPETENCE_PIA WHERE COMPETENCE_ID = %1").arg(kFenRediger));
        auto f = Ouvre(c);
        const int n = c.periodes ? c.periodes : 3;
        // The last period's "NA" column.
        const int colonne = c.nouvelle ? n : 3 * n;
        QTreeWidgetItem *rediger = Ligne(*f, QStringLiteral("2.1"));
        ASSERT_NE(rediger, nullptr);
        // The column is n in the new layout and 3 * n in the old: 3 and 9 for three periods, 4 and
        // 12 for four. While the lock is closed the click must leave no code.
        Clique(*f, rediger, colonne);
        EXPECT_EQ(Stocke(kFenRediger, n), QString()) << "locked";
        f->btnVerouillage->click();
        ASSERT_TRUE(f->btnVerouillage->isChecked());
        f->btnVerouillage->click();
        EXPECT_TRUE(f->btnVerouillage->isChecked()) << "the lock stays open";
        Clique(*f, rediger, colonne);
        EXPECT_EQ(Stocke(kFenRediger, n), QStringLiteral("NA"));
        EXPECT_EQ(TFrmPIA::Cellule(rediger, colonne), QStringLiteral("3"));
        // Delete empties the code, the row stays.
        f->TreePIAKeyDown(Qt::Key_Delete);
        EXPECT_EQ(Stocke(kFenRediger, n), QString());
        // Stocke alone cannot show this, as it returns an empty string for a deleted row too.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA WHERE COMPETENCE_ID = %1 "
                                            "AND PERIODE_NUM = %2")
                                 .arg(kFenRediger)
                                 .arg(n))
                      .toInt(),
                  1);
        EXPECT_EQ(TFrmPIA::Cellule(rediger, colonne), QStringLiteral("0"));
        // Space sets "NA" on the first period.
        f->TreePIA->setCurrentItem(rediger, 1);
        // In the old layout column 1 is the "A" column of period 1, yet Space still stores "NA":
        // the key acts on the period and not on the column's own code.
        f->TreePIAKeyDown(Qt::Key_Space);
        EXPECT_EQ(Stocke(kFenRediger, 1), QStringLiteral("NA"));
        // Old layout: "A" column of period 2 by click.
        if (!c.nouvelle) {
            // Column 4 is the first of the second group of three: 3 * (2 - 1) + 1.
            Clique(*f, rediger, 4);
            EXPECT_EQ(Stocke(kFenRediger, 2), QStringLiteral("A"));
            EXPECT_EQ(TFrmPIA::Cellule(rediger, 4), QStringLiteral("1"));
        }
        // Column 0 and title rows change nothing.
        const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA")).toInt();
        // Column 0 belongs to no period, so Delete has nothing to empty; the "NA" set above in
        // period 1 shows whether it did.
        f->TreePIA->setCurrentItem(rediger, 0);
        f->TreePIAKeyDown(Qt::Key_Delete);
        EXPECT_EQ(Stocke(kFenRediger, 1), QStringLiteral("NA"));
        QTreeWidgetItem *titre = Ligne(*f, QStringLiteral("2 Ecrire"));
        f->TreePIA->setCurrentItem(titre, 1);
        f->TreePIAKeyDown(Qt::Key_Space);
        Clique(*f, titre, 1);
        // The count reveals a row inserted for a title, which is what Space or a click would have
        // done on an ordinary competence.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA")).toInt(), avant);
    }
}

TEST_F(FenetrePIA, CommitmentsOfTheLatestRowSavedOnFocusLossAndTabChange)
{
    // Inserted before the window is opened, so that the catalogue's sentence is there when the
    // lists of commitments are filled.
    ExecSql(QStringLiteral("INSERT INTO COMPETENCES_ENGAGEMENTS (COMPETENCE_ENGAGEMENT_ID, COMPETENCE_ID, LIBELLE) "
                           "VALUES (5001, %1, 'Je lis chaque soir')")
                .arg(kFenResumer));
    auto f = Ouvre({true, 0});
    f->btnVerouillage->click();
    QTreeWidgetItem *resumer = Ligne(*f, QStringLiteral("1.2"));
    ASSERT_NE(resumer, nullptr);
    // "NA" in periods 1 and 2: the period-1 cell edits the period-2 row.
    f->TreePIA->setCurrentItem(resumer, 1);
    // Writes the period 1 code. The fixture already gave period 2 its "NA", so from now on two
    // rows compete for the commitments.
    f->TreePIAKeyDown(Qt::Key_Space);
    // On the label column there is no evaluation, so the panel must hide. Without this check the
    // panel could go on editing the row of the last cell visited.
    f->TreePIA->setCurrentItem(resumer, 0);
    EXPECT_EQ(f->lblStatutCompetence->text(), QString());
    EXPECT_EQ(f->EvaluationCourante(), nullptr);
    EXPECT_FALSE(f->PanEngagement->isVisibleTo(f.get()));
    f->TreePIA->setCurrentItem(resumer, 3); // period 3: nothing to work on
    EXPECT_EQ(f->EvaluationCourante(), nullptr);
    f->TreePIA->setCurrentItem(resumer, 1);
    EXPECT_EQ(f->lblStatutCompetence->text(), QStringLiteral(" Á Travailler"));
    ASSERT_NE(f->EvaluationCourante(), nullptr);
    // The cell is in period 1 but the row edited is that of period 2, the latest one to work on.
    // Commitments are thus kept in one place, whichever of the two cells is selected.
    EXPECT_EQ(f->EvaluationCourante()->PERIODE_NUM, 2);
    EXPECT_TRUE(f->PanEngagement->isEnabled());
    // The stored text holds markup characters and must appear as typed, neither rendered nor
    // escaped.
    EXPECT_EQ(f->cmbEngagement1->currentText(), QStringLiteral("Je relis <b>deux</b> fois & je corrige"));
    EXPECT_EQ(f->cmbEngagement1->itemText(1), QStringLiteral("Je lis chaque soir"));
    // The empty first entry lets the user withdraw a commitment; the catalogue's sentences follow
    // it.
    EXPECT_EQ(f->cmbEngagement1->itemText(0), QString());
    // ENGAGEMENTS_ELEVE is keyed by the evaluation, so the id is noted here for the queries below.
    const int evaluationId = f->EvaluationCourante()->Id;
    auto stocke = [&](const char *champ) -> QString {
        return FirstValue(QStringLiteral("SELECT %1 FROM ENGAGEMENTS_ELEVE WHERE EVALUATION_COMPETENCE_PIA_ID = %2")
                              .arg(QString::fromLatin1(champ))
                              .arg(evaluationId))
            .toString();
    };
    f->cmbEngagement1->setCurrentIndex(1);
    // The event is sent by hand, so the test does not depend on the desktop really moving the
    // focus, which is unreliable when tests run without an active window.
    QFocusEvent sortie(QEvent::FocusOut);
    QCoreApplication::sendEvent(f->cmbEngagement1, &sortie);
    EXPECT_EQ(stocke("ENGAGEMENT1"), QStringLiteral("Je lis chaque soir"));
    EXPECT_EQ(f->edEngagement1->text(), QStringLiteral("Je lis chaque soir"));
    // Typed, then the history tab: kept, and the history shows it escaped.
    f->cmbEngagement2->setEditText(QStringLiteral("Je demande <aide>"));
    // No focus event is sent this time: the tab change alone must save the typed text before the
    // history is built, or the history would lack it.
    f->TabVue->setCurrentIndex(1);
    EXPECT_EQ(stocke("ENGAGEMENT2"), QStringLiteral("Je demande <aide>"));
    // Both commitments share one row: the second save updated what the first had inserted.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE")).toInt(), 1);
    EXPECT_TRUE(f->PanHistorique->isVisibleTo(f.get()));
    // The same text that is shown raw in the combo box must be escaped here, because the list
    // reads its items as markup and "<aide>" would vanish as an unknown tag.
    EXPECT_TRUE(f->HtmLstDetail->Items().contains(QStringLiteral("<IND x=\"100\"><IMG src=\"Note\">Je demande &lt;aide&gt;")));
    EXPECT_TRUE(f->HtmLstDetail->toHtml().contains(QStringLiteral(":/pedagogy/images/Note.png")));

    if (const char *dossier = QUIO_SCREENSHOT_DIR) {
        // Back to the first tab for the first picture, with a subject opened and a period cell
        // selected so that the commitments panel is visible too.
        f->TabVue->setCurrentIndex(0);
        f->TreePIA->topLevelItem(0)->setExpanded(true);
        f->TreePIA->setCurrentItem(resumer, 2);
        QDir().mkpath(QString::fromUtf8(dossier));
        EXPECT_TRUE(f->grab().save(QString::fromUtf8(dossier) + QStringLiteral("/frm_pia.png")));
        f->TabVue->setCurrentIndex(1);
        EXPECT_TRUE(f->grab().save(QString::fromUtf8(dossier) + QStringLiteral("/frm_pia_historique.png")));
    }
}

TEST_F(FenetrePIA, TeacherModeOpensUnlockedOnTheTeachersSubject)
{
    auto f = Ouvre({true, 0}, true);
    // Unlike the staff mode, nothing has to be clicked before codes can be entered. The school has
    // two subjects, so a single expanded row proves the filter.
    EXPECT_TRUE(f->btnVerouillage->isChecked());
    ASSERT_EQ(f->TreePIA->topLevelItemCount(), 1);
    EXPECT_EQ(f->TreePIA->topLevelItem(0)->text(0), QStringLiteral("Mathématique"));
    EXPECT_TRUE(f->TreePIA->topLevelItem(0)->isExpanded());
}

TEST_F(FenetrePIA, FiltersOfTheOldLayoutRebuildAndKeepOpenedSubjects)
{
    auto f = Ouvre({false, 0});
    // Only the second subject is opened, so that the test can tell a restored state from a tree
    // that is wholly opened or wholly closed after the rebuild.
    f->TreePIA->topLevelItem(1)->setExpanded(true);
    f->btnEnCours->click(); // Rédiger "CA" and its heading go
    // Rows are looked up again by their text after the click, so no item pointer has to survive
    // it. The heading "2 Ecrire" must go with its last visible competence, while "1 Lire" keeps
    // some and stays.
    EXPECT_EQ(Ligne(*f, QStringLiteral("2.1")), nullptr);
    EXPECT_EQ(Ligne(*f, QStringLiteral("2 Ecrire")), nullptr);
    EXPECT_NE(Ligne(*f, QStringLiteral("1 Lire")), nullptr);
    EXPECT_FALSE(f->TreePIA->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(f->TreePIA->topLevelItem(1)->isExpanded());
}

TEST_F(FenetrePIA, AYearChangeEmptiesTheTreeAndTheNextPupilRebuildsIt)
{
    for (const CasMiseEnPageFen &c : kCasFenPIA) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.nouvelle).arg(c.periodes).toStdString());
        auto f = Ouvre(c);
        const int n = c.periodes ? c.periodes : 3;
        // The year sent is the one already open: the message alone must reset the window, without
        // comparing years. It carries a plain number where the selection message carries a
        // pointer.
        TWindowMessage annee(MSG_ANNEE_CHANGEE, kAnneeFenPIA);
        QCoreApplication::sendEvent(f.get(), &annee);
        EXPECT_EQ(f->TreePIA->columnCount(), 0);
        EXPECT_EQ(f->TreePIA->topLevelItemCount(), 0);
        // The window must forget the pupil, because his object belongs to the year being left.
        EXPECT_EQ(f->Eleve(), nullptr);
        // The period list is filled apart from the tree and has to keep its n entries while the
        // tree has no column at all.
        ASSERT_EQ(f->cmbPeriode->count(), n);
        EXPECT_EQ(f->cmbPeriode->itemText(0), QStringLiteral("Période 1"));
        // The next selection must rebuild columns as well as rows, since both were removed.
        Selectionne(*f);
        EXPECT_EQ(f->TreePIA->columnCount(), 1 + (c.nouvelle ? n : 3 * n));
        EXPECT_EQ(f->TreePIA->topLevelItemCount(), 2);
    }
}

TEST(ListeHtmlPIA, IndentsPicturesAndMarkupBecomeRichText)
{
    // The cases fix the conversion rules. IND becomes the left margin, 65 giving 65px, and a line
    // without it gets 0px. A bare picture name becomes a resource path, with a space put between
    // the picture and what follows. Other tags pass through unchanged, upper case included.
    const struct
    {
        const char *item;
        const char *attendu;
    } cas[] = {
        {"<IND x=\"65\"><IMG src=\"go\">Lire",
         "<p style=\"margin:0; margin-left:65px\"><img src=\":/pedagogy/images/go.png\"> Lire</p>"},
        {"<BR><B>Français</B><BR><IMG src=\"BlueBar\"><BR>",
         "<p style=\"margin:0; margin-left:0px\"><BR><B>Français</B><BR><img "
         "src=\":/pedagogy/images/BlueBar.png\"> <BR></p>"},
        {"<FONT color=\"#0000C6\">Période 1</FONT>",
         "<p style=\"margin:0; margin-left:0px\"><FONT color=\"#0000C6\">Période 1</FONT></p>"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TListeHtml::EnHtml(QString::fromUtf8(c.item)), QString::fromUtf8(c.attendu));
    // A QImage is null when its resource cannot be read, so this catches a picture left out of the
    // resource file, which the text comparison above would not notice.
    for (const char *nom : {"BlueBar", "go", "Note", "User", "blue", "edit"})
        EXPECT_FALSE(QImage(QStringLiteral(":/pedagogy/images/%1.png").arg(QString::fromLatin1(nom))).isNull()) << nom;
    TListeHtml liste;
    liste.SetItems({QStringLiteral("<B>Un</B>"), QStringLiteral("Deux")});
    // Each item must make exactly one text block; stray blocks would show up as empty lines
    // between the entries.
    EXPECT_EQ(liste.document()->blockCount(), 2);
    EXPECT_EQ(liste.toPlainText(), QStringLiteral("Un\nDeux"));
}

namespace {

// Stands in for the receiver of print offers. The two lists grow together, so the same index gives
// the reports of an offer and the pupil it was made for.
class CapteurOffresPIA : public QObject
{
public:
    CapteurOffresPIA() { RegisterMessageReceiver(this); }
    QList<QStringList> Offres;
    QList<int> Eleves;

protected:
    void customEvent(QEvent *event) override
    {
        // The receiver may be sent other messages as well; FromEvent returns null for those and
        // they are ignored.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Offres << o->Reports;
            Eleves << o->SelectedId;
        }
    }
};

} // namespace

TEST_F(FenetrePIA, PrintOfferListsTheFiveReportsForThePupilShown)
{
    auto f = Ouvre({true, 0});
    // Created after the window has been opened, so that only the offer asked for below is counted.
    CapteurOffresPIA capteur;
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f.get(), &impression);
    ASSERT_EQ(capteur.Offres.size(), 1);
    // The comparison covers the order as well as the titles, so moving a report in the list breaks
    // the test.
    EXPECT_EQ(capteur.Offres[0],
              (QStringList{QStringLiteral("Récapitulatif annuel des engagements de l'élève"),
                           QStringLiteral("Récapitulatif annuel complet des compétences"),
                           QStringLiteral("Récapitulatif annuel des compétences acquises et non acquises"),
                           QStringLiteral("Récapitulatif périodique des compétences non acquises"),
                           QStringLiteral("Récapitulatif périodique des compétences à travailler")}));
    EXPECT_EQ(capteur.Eleves[0], premier.eleveId);
}

TEST_F(FenetrePIA, ADatabaseFailureIsToldInFrenchAndTheWindowGoesOn)
{
    auto f = Ouvre({true, 0});
    f->btnVerouillage->click();
    QTreeWidgetItem *calculer = Ligne(*f, QStringLiteral("1 Calculer"));
    ASSERT_NE(calculer, nullptr);
    f->TreePIA->setCurrentItem(calculer, 1);
    // Without a current evaluation there would be nothing to save the commitment to, and the
    // failure below would not be provoked.
    ASSERT_NE(f->EvaluationCourante(), nullptr);
    // Dropping the table after the window has loaded makes the next save fail in the database
    // itself, with no stub needed.
    ExecSql(QStringLiteral("DROP TABLE ENGAGEMENTS_ELEVE"));
    f->cmbEngagement1->setEditText(QStringLiteral("Je refais les exercices"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QFocusEvent sortie(QEvent::FocusOut);
        QCoreApplication::sendEvent(f->cmbEngagement1, &sortie);
        ASSERT_EQ(boites.Shown().size(), 1);
        // Only the fixed beginning is compared, so the test does not depend on the wording that
        // follows it.
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(
            QStringLiteral("L'enregistrement dans la base de données a échoué : ")))
            << boites.Shown()[0].text.toStdString();
    }
    // Codes are still written.
    f->TreePIA->setCurrentItem(calculer, 2);
    // Codes live in another table, which still exists: a failed commitment must not keep the
    // window from storing them. The subject is passed because Stocke would otherwise look under
    // French.
    f->TreePIAKeyDown(Qt::Key_Space);
    EXPECT_EQ(Stocke(kFenCalculer, 2, kMathFenPIA), QStringLiteral("NA"));
}

namespace {

// Selects a pupil in the main window's tree as a click does.
bool ChoisitElevePrincipalPIA(TFrmMain &main, int eleveId)
{
    // The tree's current-item signal tells the windows, once.
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main.tvArbreItm, eleveId, true);
    // A pupil who is not in the tree is reported to the caller, which stops the test there instead
    // of carrying on with the previous pupil.
    if (!noeud)
        return false;
    // Qt signals a current item only when it changes, so the call is skipped when the helper has
    // already made the node current; the windows are then told once.
    if (main.tvArbreItm->currentItem() != noeud)
        main.tvArbreItm->setCurrentItem(noeud);
    QCoreApplication::processEvents();
    return true;
}

} // namespace

TEST_F(FenetrePIA, DockedFromTheMainWindowItShowsTheSelectedPupilAndSavesACode)
{
    // The single answer is meant for the refusal provoked near the end. The checks on Shown before
    // and after it make sure that nothing else uses it up.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // An unexpected dialog would wait for a user and hang the test; this handler records a failure
    // and closes it as rejected.
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    GlobalsSnapshot globales;
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    // Registered before the session is opened, as the button is then looked up in the main
    // window's toolbar.
    RegisterPIACommand();
    auto main = OuvreSessionPrincipale(QStringLiteral("PIAMAIN"), 1 << module, module, QSize(1300, 800));
    // Set once the session is open and before the PIA window is created, so the window gets the
    // new layout with three periods whatever the opening left in them.
    GlobalParams.AN_NEWPIA = 0;
    GlobalParams.PERIOD_PIA = 0;
    ASSERT_EQ(main->Ecole()->AnneeScolaire, kAnneeFenPIA);
    // The pupil is chosen before the window exists, so it can only show him if docking passes on
    // the current selection.
    ASSERT_TRUE(ChoisitElevePrincipalPIA(*main, premier.eleveId));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnPIA"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("PIA"));
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmPIA *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    // The tree's selection was replayed: the pupil is there without a click.
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, premier.eleveId);
    // Compares the pointers, not the ids: the docked window must share the main window's school
    // and not load one of its own.
    EXPECT_EQ(f->Eleve(), main->Ecole()->GetEleveById(premier.eleveId)) << "the main window's year";
    ASSERT_EQ(f->TreePIA->topLevelItemCount(), 2);
    EXPECT_EQ(f->TreePIA->columnCount(), 1 + 3);
    // Staff mode: locked until the button is pressed.
    QTreeWidgetItem *rediger = Ligne(*f, QStringLiteral("2.1"));
    ASSERT_NE(rediger, nullptr);
    // In the new layout with three periods, column 3 is the "NA" cell of period 3. The same click
    // is made before and after unlocking, so only the lock can explain the difference.
    Clique(*f, rediger, 3);
    EXPECT_EQ(Stocke(kFenRediger, 3), QString());
    f->btnVerouillage->click();
    Clique(*f, rediger, 3);
    EXPECT_EQ(Stocke(kFenRediger, 3), QStringLiteral("NA"));
    EXPECT_EQ(TFrmPIA::Cellule(rediger, 3), QStringLiteral("3"));

    // Another pupil chosen in the main tree: the docked window follows. He
    // has no report card: the card's refusal is told, the tree stays empty.
    EXPECT_TRUE(boites.Shown().isEmpty());
    // Takes a pupil enrolled that year who has not left, and therefore present in the tree. MIN
    // makes the choice the same on each run.
    const int autre = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                               "ELEVE_ID <> %2 AND DATE_SORTIE IS NULL")
                                     .arg(kAnneeFenPIA)
                                     .arg(premier.eleveId))
                          .toInt();
    ASSERT_TRUE(ChoisitElevePrincipalPIA(*main, autre));
    // The window must move on to the new pupil even though his card is refused; otherwise a later
    // entry would go to the previous one.
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, autre);
    EXPECT_EQ(f->TreePIA->topLevelItemCount(), 0);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(QStringLiteral("Aucun"))) << boites.Shown()[0].text.toStdString();
    ASSERT_TRUE(ChoisitElevePrincipalPIA(*main, premier.eleveId));
    // The tree was emptied in between, so the earlier row pointer is no longer valid and the row
    // has to be found again.
    rediger = Ligne(*f, QStringLiteral("2.1"));
    ASSERT_NE(rediger, nullptr);
    EXPECT_EQ(TFrmPIA::Cellule(rediger, 3), QStringLiteral("3")) << "read back from the database";

    // The window goes first, while its commands are still registered, and takes the docked form
    // with it: f must not be used after this line.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("btnPIA"));
    UnregisterModuleCommand(QStringLiteral("btnPiaProf"));
    EXPECT_EQ(boites.Shown().size(), 1);
}

namespace {

// The teacher workspace's school: teacher A's subject and another subject of
// his class each carry a PIA competence, "NA" in period 1 for his first pupil.
class EspacePIA : public ::testing::Test
{
protected:
    // Both sets of commands are registered here, before any test opens the main window, because
    // the tests use a button from each. The clock is fixed before the school is built, at 10
    // February of the school year's second calendar year, so the outcome does not depend on the
    // day of the run.
    EspacePIA()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(espacefixture::kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = espacefixture::ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        RegisterPIACommand();
    }
    ~EspacePIA() override
    {
        // The window is closed before its commands are unregistered and while the data module is
        // still alive; left to the member destructors, it would outlive the commands.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnPIA"));
        UnregisterModuleCommand(QStringLiteral("btnPiaProf"));
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // The rows are added here and not in the constructor because the ASSERT macros return from the
    // function, which a constructor does not allow.
    void SetUp() override
    {
        ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes";
        matiereProf = fixture.school.subjectIds.at(0);
        matiereAutre = fixture.school.subjectIds.at(1);
        // Two competences that differ in their subject: the second is there only to be left out
        // when the window is limited to the teacher's subject.
        const struct
        {
            int id;
            const char *libelle;
            int matiere;
        } competences[] = {{kCompProf, "Argumenter", matiereProf}, {kCompAutre, "Mesurer", matiereAutre}};
        // Counts up through both passes of the loop, so that each link between a course and a
        // competence gets its own id, starting at 8801.
        int attribution = 8800;
        for (const auto &c : competences) {
            espacefixture::ExecEspace(
                QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (?, 'F', '1', ?, 0, 0)"),
                {c.id, QString::fromLatin1(c.libelle)});
            const QList<int> cours = espacefixture::IdsEspace(
                QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? AND "
                               "CODEETUDE = ? AND MATIEREID = ?"),
                {espacefixture::kAnneeEspace, fixture.classeA, c.matiere});
            // A subject without a course in class A would leave the competence unlinked and, since
            // the counter would not move, give two evaluations the same id.
            ASSERT_FALSE(cours.isEmpty());
            for (int mc : cours)
                espacefixture::ExecEspace(
                    QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                                   "MATIERESCLASSE_ID, COMPETENCE_ID, POS) VALUES (?, ?, ?, 1)"),
                    {++attribution, mc, c.id});
            // The evaluation reuses the last link id as its own. It is unique because each pass
            // adds at least one link: with one course per subject the evaluations get 8801 and
            // 8802.
            espacefixture::ExecEspace(
                QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, ELEVE_ID, "
                               "ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES "
                               "(?, ?, ?, 1, ?, ?, 'NA')"),
                {attribution, fixture.elevesA.at(0), espacefixture::kAnneeEspace, c.matiere, c.id});
        }
    }

    // The teacher's session on his own tab, the workspace of generation 1.
    TEspaceProfesseur *OuvreEspace()
    {
        main = OuvreSessionProfesseur(QStringLiteral("PIAPROF"), fixture.profA, QStringLiteral("Prof"),
                                      QSize(1600, 900));
        // The settings are written after the session is opened and before the module's tab is
        // shown, so the workspace button acts on these values and not on those the opening left.
        GlobalParams.ANNEE = espacefixture::kAnneeEspace;
        GlobalParams.OLDBULPROF = 1;
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        GlobalParams.AN_NEWPIA = 0;
        GlobalParams.PERIOD_PIA = 0;
        AfficheOngletModule(*main, kModuleProfesseur);
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinScolaireProfesseur"));
        // Null stands for a missing button as well as for a docked form of another type; the test
        // checks it before going on.
        if (!a)
            return nullptr;
        a->trigger();
        return qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    }

    // Walks the tree at all depths and passes over the nodes that carry no pupil. The first node
    // of the pupil is returned, or null if he has none.
    static QTreeWidgetItem *NoeudElevePIA(QTreeWidget *arbre, int eleveId)
    {
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
                return *it;
        return nullptr;
    }

    // TreeNT1Click takes no node, so the node must be made current first. The events are then
    // processed to let the docked window receive the choice before anything is checked.
    static void CliqueEspacePIA(TEspaceProfesseur &f, QTreeWidgetItem *noeud)
    {
        f.TreeNT1->setCurrentItem(noeud);
        f.TreeNT1Click();
        QCoreApplication::processEvents();
    }

    // Filters on the school year too, which the Stocke of the other fixture does not. An empty
    // answer means a missing row or an empty code.
    QString StockeEspace(int eleve, int periode, int matiere, int competence) const
    {
        return FirstValue(QStringLiteral("SELECT EVALUATION FROM EVALUATION_COMPETENCE_PIA WHERE ELEVE_ID = %1 AND "
                                         "ANNEE_SCOLAIRE = %2 AND PERIODE_NUM = %3 AND MATIERE_ID = %4 AND "
                                         "COMPETENCE_ID = %5")
                              .arg(eleve)
                              .arg(espacefixture::kAnneeEspace)
                              .arg(periode)
                              .arg(matiere)
                              .arg(competence))
            .toString();
    }

    static constexpr int kCompProf = 8701;
    static constexpr int kCompAutre = 8702;
    // Declared first and so destroyed last, after the window and the data module.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    espacefixture::TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
    int matiereProf = 0;
    int matiereAutre = 0;
};

} // namespace

TEST_F(EspacePIA, DockedInTheTeacherWorkspaceItFollowsItsPupilsOnTheTeachersSubject)
{
    ScriptedMessageResponder aucuneBoite;
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    TEspaceProfesseur *espace = OuvreEspace();
    ASSERT_NE(espace, nullptr);
    QTreeWidgetItem *premierNoeud = NoeudElevePIA(espace->TreeNT1, fixture.elevesA.at(0));
    ASSERT_NE(premierNoeud, nullptr);
    // The node above the pupil is clicked first, since the test needs a current subject in the
    // workspace before it docks the PIA window for that subject.
    CliqueEspacePIA(*espace, premierNoeud->parent());
    ASSERT_NE(espace->CurrentSubject(), nullptr);
    EXPECT_EQ(espace->CurrentSubject()->Id, matiereProf);

    QAction *pia = main->barModule->findChild<QAction *>(QStringLiteral("btnPiaProf"));
    ASSERT_NE(pia, nullptr);
    EXPECT_TRUE(pia->isVisible());
    pia->trigger();
    QCoreApplication::processEvents();
    // The window is docked inside the workspace, so it is asked for there; the main window must go
    // on reporting the workspace as its own docked form.
    auto *f = dynamic_cast<TFrmPIA *>(espace->DockedWindow());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->objectName(), QStringLiteral("FrmPIA"));
    EXPECT_EQ(f->parentWidget(), espace->PanRight);
    EXPECT_EQ(main->DockedForm(), espace) << "the workspace stays the main window's docked form";
    EXPECT_TRUE(f->btnVerouillage->isChecked()) << "teacher mode opens unlocked";

    // The workspace's pupil choice reaches the docked window.
    CliqueEspacePIA(*espace, NoeudElevePIA(espace->TreeNT1, fixture.elevesA.at(0)));
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, fixture.elevesA.at(0));
    // Only the teacher's subject: the other subject's competence is not listed.
    ASSERT_EQ(f->TreePIA->topLevelItemCount(), 1);
    QTreeWidgetItem *matiere = f->TreePIA->topLevelItem(0);
    // The other competence was linked to the same class and evaluated for the same pupil, so a
    // missing filter would show up here as a second subject.
    ASSERT_EQ(matiere->childCount(), 1);
    QTreeWidgetItem *argumenter = matiere->child(0);
    EXPECT_TRUE(argumenter->text(0).contains(QStringLiteral("Argumenter")));
    EXPECT_EQ(TFrmPIA::Cellule(argumenter, 1), QStringLiteral("3"));

    // A code set there is stored under the subject.
    f->TreePIA->setCurrentItem(argumenter, 2);
    // The handler is called without touching the lock, which confirms that teacher mode really
    // accepts entries and does not merely show the button as pressed.
    f->TreePIAMouseUp(argumenter, 2);
    EXPECT_EQ(StockeEspace(fixture.elevesA.at(0), 2, matiereProf, kCompProf), QStringLiteral("NA"));
    // Period 2 is queried because period 1 already holds the "NA" inserted by SetUp; an empty
    // answer shows that the entry did not spill over to the other subject.
    EXPECT_EQ(StockeEspace(fixture.elevesA.at(0), 2, matiereAutre, kCompAutre), QString());

    // The next pupil of the class: his own (empty) plan.
    CliqueEspacePIA(*espace, NoeudElevePIA(espace->TreeNT1, fixture.elevesA.at(1)));
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, fixture.elevesA.at(1));
    // The same window must have followed the choice: a new one docked in its place would fail this
    // comparison.
    EXPECT_EQ(espace->DockedWindow(), f) << "the PIA window stays docked";
    // Prints the text of each unexpected box, which says more about the cause than a failed count
    // would.
    for (const auto &b : aucuneBoite.Shown())
        ADD_FAILURE() << b.text.toStdString();
}
