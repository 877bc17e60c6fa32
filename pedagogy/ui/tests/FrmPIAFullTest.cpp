// The period panels (placing, grouped lists, wheel over the content and
// over a memo, plain text) and the full PIA view: section order and toggles,
// lazily read periods, competences by subject, memos writing the yearly
// record, the printout and the docking through a real session.

#include "pedagogy/ui/Frm_PIAFull.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "internships/InternshipsSchema.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "pedagogy/tests/FixtureSuiviPeriode.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace FixtureSuiviPer;

namespace {

// Flattens a panel into strings, from top to bottom: a label gives its text, a memo gives "memo",
// its tag, a colon and its text, and a section gives "## " and its title. A widget of another kind
// is left out without notice.
QStringList TextesContenu(const TPanneauPeriode &p)
{
    // Direct children only; otherwise the labels inside a section would be listed a second time on
    // their own.
    QList<QWidget *> enfants = p.Content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // findChildren does not sort by position. The stable sort on y gives the reading order and
    // keeps widgets at the same height, such as the two labels of a bullet line, in the order they
    // were found.
    std::stable_sort(enfants.begin(), enfants.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList textes;
    for (QWidget *w : enfants) {
        // Plain labels and memos are tried first. What remains counts as a section if it holds
        // exactly two labels, and the second of these is the title.
        if (auto *l = qobject_cast<QLabel *>(w))
            textes << l->text();
        else if (auto *m = dynamic_cast<TMemoNotSroll *>(w))
            textes << QStringLiteral("memo%1:").arg(m->Tag) + m->toPlainText();
        else if (const QList<QLabel *> section = w->findChildren<QLabel *>(); section.size() == 2)
            textes << QStringLiteral("## ") + section[1]->text();
    }
    return textes;
}

// Sends one wheel event. Qt counts 120 per notch; a negative delta scrolls down and a positive one
// up.
void Molette(QWidget *cible, int delta)
{
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Delivery is immediate, so the scroll bar can be read on the line after the call.
    QCoreApplication::sendEvent(cible, &e);
}

TEST(PanneauPeriode, ElementsStackUnderTheLowestAndTextsStayPlain)
{
    QWidget hote;
    hote.resize(400, 500);
    const TCouleursPeriode c = CouleursPeriode(2);
    EXPECT_EQ(c.Titre, QColor(102, 135, 189));
    EXPECT_EQ(c.Bande, QColor(217, 237, 247));
    TPanneauPeriode p(&hote, c.Titre, c.Bordure, c.Bande);
    p.setGeometry(0, 0, 300, 400);
    p.SetTitle(QStringLiteral("Période 2"));
    EXPECT_EQ(p.ContentBottom(), 0);
    p.AddSection(QPixmap(32, 32), QStringLiteral("Section"));
    // The section starts 10 below the top and is 40 high, which puts the bottom at 50.
    EXPECT_EQ(p.ContentBottom(), 10 + 40);
    // A panel 300 wide leaves 280 for the section.
    EXPECT_EQ(p.Content()->findChildren<QFrame *>().value(0)->width(), 300 - 2 - 18);
    p.AddTitledText(QStringLiteral("Français:"), QStringLiteral("<b>gras</b> & texte"));
    const int apresTexte = p.ContentBottom();
    // Just a lower bound, 50 + 10 = 60, because the height of the text depends on the font.
    EXPECT_GT(apresTexte, 50 + 10);
    p.AddBullet(QStringLiteral("Une action"));
    EXPECT_GT(p.ContentBottom(), apresTexte);
    TMemoNotSroll *memo = p.AddMemo(QStringLiteral("note"), 12);
    EXPECT_EQ(memo->Tag, 12);
    EXPECT_EQ(memo->height(), 60);
    // The bottom follows the element added last: the top of the memo plus its fixed height of 60.
    EXPECT_EQ(p.ContentBottom(), memo->y() + 60);
    // No label interprets a stored text as markup.
    for (QLabel *l : p.Content()->findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    EXPECT_TRUE(TextesContenu(p).contains(QStringLiteral("<b>gras</b> & texte")));
    p.Clear();
    EXPECT_EQ(p.ContentBottom(), 0);
    // Clear has to take the widgets away at once. Children merely marked with deleteLater would
    // still be found here.
    EXPECT_TRUE(p.Content()->findChildren<QWidget *>().isEmpty());
}

TEST(PanneauPeriode, GroupedListShowsEachGroupOnce)
{
    QWidget hote;
    TPanneauPeriode p(&hote, Qt::black, Qt::gray, Qt::white);
    p.setGeometry(0, 0, 300, 400);
    // An entry reads "group;text;text;". The two Lire entries share one heading and give three
    // bullets (Je lis, Je relis, J'écoute). The blank texts of Écrire give none, so the list has 1
    // title, 2 groups and 3 bullet lines, which makes 9 labels.
    p.AddGroupedList(QStringLiteral("Français (3)"),
                     {QStringLiteral("Lire;Je lis;Je relis;"), QStringLiteral("Lire;J'écoute;;"),
                      QStringLiteral("Écrire; ; ;")});
    const QStringList textes = TextesContenu(p);
    EXPECT_EQ(textes.count(QStringLiteral("Lire")), 1);
    // A group without a single text still gets its heading.
    EXPECT_EQ(textes.count(QStringLiteral("Écrire")), 1);
    EXPECT_TRUE(textes.contains(QStringLiteral("J'écoute")));
    // Title, two groups and three bullet lines of two labels each.
    EXPECT_EQ(textes.size(), 1 + 2 + 3 * 2);
}

TEST(PanneauPeriode, WheelScrollsNinetyPixelsAlsoOverAMemo)
{
    QWidget hote;
    hote.resize(320, 300);
    TPanneauPeriode p(&hote, Qt::black, Qt::gray, Qt::white);
    p.setGeometry(0, 0, 300, 300);
    hote.show();
    TMemoNotSroll *memo = nullptr;
    // Twelve sections of 40 and memos of 60 make at least 1200 pixels in a panel 300 high, so
    // there is plenty to scroll. Ten lines per memo also overflow its 60 pixels, which gives the
    // memo something of its own to scroll. The last memo is kept for the test.
    for (int i = 0; i < 12; ++i) {
        p.AddSection(QPixmap(32, 32), QStringLiteral("S%1").arg(i));
        memo = p.AddMemo(QStringLiteral("ligne\n").repeated(10), i);
    }
    // Lets the pending layout work finish, so that the scroll bar has its real range.
    QCoreApplication::processEvents();
    QScrollBar *barre = p.ScrollBox()->verticalScrollBar();
    // A short range would cap the value and make the 90 and 180 below fail for the wrong reason.
    ASSERT_GT(barre->maximum(), 400);
    Molette(p.ScrollBox()->viewport(), -120);
    EXPECT_EQ(barre->value(), 90);
    Molette(p.ScrollBox()->viewport(), -120);
    EXPECT_EQ(barre->value(), 180);
    Molette(p.ScrollBox()->viewport(), 120);
    EXPECT_EQ(barre->value(), 90);
    // Over a memo: the column scrolls, the memo's own text does not.
    Molette(memo->viewport(), -120);
    EXPECT_EQ(barre->value(), 180);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    // Two notches in one event still move a single step: 180 - 90 = 90. Scaling with the delta
    // would have ended at 0.
    Molette(memo->viewport(), 240);
    EXPECT_EQ(barre->value(), 90);
}

// Builds a school of twelve pupils with PIA data for the first one, and opens the view on it
// without the main window. The pupil is chosen by sending the selection message straight to the
// view.
class FrmPIAFull : public ::testing::Test
{
protected:
    FrmPIAFull()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 12, .year = kAnneeFenPIA});
        premier = BulletinsBuilder::PremierEleveGeneral(kAnneeFenPIA);
        InserePIA(premier);
        // This first school object is needed to write the evaluations and to supply a teacher's id
        // for the council rows.
        ecole = OuvreEcolePIA();
        EvaluePIA(*ecole, premier);
        CompleteEvaluations(*ecole, premier.eleveId);
        InsereConseils(premier.eleveId, ecole->GetProfesseurs()->GetItem(0)->Id);
        // Opened again so that the tests work on an object created after the last rows were
        // inserted.
        ecole = OuvreEcolePIA();
    }

    // Returns a shown view that has a school but no pupil yet. The view gets a plain pointer to
    // the school, so it must be destroyed before the fixture. The fixed size serves the width
    // checks.
    std::unique_ptr<TFrmPIAFull> Ouvre()
    {
        auto f = std::make_unique<TFrmPIAFull>();
        f->SetEcole(ecole.get());
        f->resize(1000, 640);
        f->show();
        QCoreApplication::processEvents();
        return f;
    }

    // Sends the pupil as a pointer inside the message; nullptr stands for no pupil. The view has
    // finished reacting when this returns.
    void Selectionne(TFrmPIAFull &f, TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve));
        QCoreApplication::sendEvent(&f, &m);
    }

    // Reads a column of the pupil's yearly record from the database, not from the view. The column
    // name becomes part of the SQL, so pass known names only.
    QString Stocke(const QString &colonne)
    {
        return FirstValue(QStringLiteral(
                              "SELECT %1 FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                              .arg(colonne)
                              .arg(premier.eleveId)
                              .arg(kAnneeFenPIA))
            .toString();
    }

    // Keeps the section headings alone and drops their "## " mark, which is three characters long.
    static QStringList Sections(const TPanneauPeriode &p)
    {
        QStringList s;
        for (const QString &t : TextesContenu(p))
            if (t.startsWith(QStringLiteral("## ")))
                s << t.mid(3);
        return s;
    }

    // Members are destroyed in reverse order, so the school goes before the database module it was
    // read from.
    std::unique_ptr<TestDataModule> env;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(FrmPIAFull, SectionsInOrderTogglesAndLazyPeriods)
{
    // No answer is scripted because no box is expected; the last line of the test checks that.
    ScriptedMessageResponder boites;
    auto f = Ouvre();
    TPanneauPeriode *p1 = f->Panneau(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_TRUE(Sections(*p1).isEmpty()) << "no pupil yet";
    Selectionne(*f, ecole->GetEleveById(premier.eleveId));
    // The order matters, and so do the characters: the sixth title has the typographic apostrophe
    // in "l’élève" while the others have the straight one.
    const QStringList ordre{QStringLiteral("Observations de l'équipe pédagogique"),
                            QStringLiteral("Actions à entreprendre suite au CDC"),
                            QStringLiteral("Difficultés de l'élève (Compétences à travailler)"),
                            QStringLiteral("Indicateurs de réussite"),
                            QStringLiteral("Projets et attentes de l'élève et des parents"),
                            QStringLiteral("Difficultés décrites par l’élève et les parents"),
                            QStringLiteral("Engagements de l'élève")};
    EXPECT_EQ(Sections(*p1), ordre);
    EXPECT_TRUE(p1->isVisible());
    EXPECT_FALSE(f->Panneau(2)->isVisible());
    // Four lists are read for a period with every section shown. The counter is how the test sees
    // reading that leaves no trace on screen.
    EXPECT_EQ(f->Lectures(1), 4);
    EXPECT_EQ(f->Lectures(2), 0) << "a hidden period is not read";
    EXPECT_EQ(f->Lectures(3), 0);

    const QStringList textes = TextesContenu(*p1);
    EXPECT_TRUE(textes.contains(QStringLiteral("Français:")));
    // Stored text with tags must come out exactly as typed.
    EXPECT_TRUE(textes.contains(QStringLiteral("Lit <i>trop</i> vite")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Rendez-vous avec le CPMS")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Français (3)")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Mathématique (1)")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Je pose des questions")));
    // A memo's tag is its kind in tens plus the period: 0 for the indicators, 10 for the projects
    // and 20 for the difficulties. Period 1 therefore has 1, 11 and 21.
    EXPECT_TRUE(textes.contains(QStringLiteral("memo1:")));
    EXPECT_TRUE(textes.contains(QStringLiteral("memo11:")));
    EXPECT_TRUE(textes.contains(QStringLiteral("memo21:")));

    // Raising a section removes it without reading anything again.
    f->BoutonsSections[PIAFull::Actions]->setChecked(false);
    QStringList sansActions = ordre;
    // Index 1 is the place of the actions in the expected order above.
    sansActions.removeAt(1);
    EXPECT_EQ(Sections(*p1), sansActions);
    EXPECT_EQ(f->Lectures(1), 4);

    // Periods 1 and 3 raised, 2 down: one column over the whole width.
    f->BoutonsPeriodes[1]->setChecked(true);
    // Period 2 goes down before period 1 is raised, so at least one column is shown at each step.
    f->BoutonsPeriodes[0]->setChecked(false);
    EXPECT_FALSE(p1->isVisible());
    TPanneauPeriode *p2 = f->Panneau(2);
    EXPECT_TRUE(p2->isVisible());
    EXPECT_EQ(p2->x(), 9);
    // With a window 1000 wide, the single column gets 1000 - 38 = 962.
    EXPECT_EQ(p2->width(), f->width() - 9 - 9 - 20);
    // The choice of sections holds for every period. With the actions raised, period 2 needs three
    // lists and not four.
    EXPECT_EQ(f->Lectures(2), 3) << "actions raised: not read";
    EXPECT_EQ(f->Lectures(3), 0);
    EXPECT_TRUE(TextesContenu(*p2).contains(QStringLiteral("Période deux")));

    // Everything raised: the widths stay.
    f->BoutonsPeriodes[1]->setChecked(false);
    EXPECT_FALSE(p2->isVisible());
    EXPECT_EQ(p2->width(), f->width() - 9 - 9 - 20);

    // Another pupil drops the lists.
    f->BoutonsPeriodes[0]->setChecked(true);
    Selectionne(*f, nullptr);
    // The counter starts again at 0 with the lists, so it tells how often the current pupil was
    // read.
    EXPECT_EQ(f->Lectures(1), 0);
    EXPECT_TRUE(Sections(*p1).isEmpty());
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(FrmPIAFull, MemosCreateTheRecordAndWriteTheColumnOfTheirTag)
{
    // The one answer is meant for the failed write at the end; the list is checked to be still
    // empty just before that.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    auto f = Ouvre();
    // All three periods are put down, so that the memos of the second and third panels exist and
    // can be found.
    for (QToolButton *b : f->BoutonsPeriodes)
        b->setChecked(true);
    Selectionne(*f, ecole->GetEleveById(premier.eleveId));
    // Starting point of the test: no yearly record exists, so the first write has to create one.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %1").arg(premier.eleveId))
            .toInt(),
        0);
    // Each row takes another period and another kind of memo. Tag 12 is kind 10 in period 2 and
    // must land in PROJET_ATTENTE_P2.
    const struct
    {
        int periode, tag;
        const char *colonne;
    } cas[] = {{1, 1, "INDICATEUR_P1"}, {2, 12, "PROJET_ATTENTE_P2"}, {3, 23, "DIFFICULTES_P3"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.colonne));
        TMemoNotSroll *memo = nullptr;
        // The memo is searched by tag within the panel of its period, so a tag placed in the wrong
        // panel is caught as well.
        for (TMemoNotSroll *m : f->Panneau(c.periode)->Content()->findChildren<TMemoNotSroll *>())
            if (m->Tag == c.tag)
                memo = m;
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), QString()) << "no record: empty";
        memo->setPlainText(QStringLiteral("Texte <%1> & co").arg(c.tag));
        // Leaving the memo is what saves it. The event is sent by hand, so the test does not
        // depend on the window having real focus.
        QFocusEvent sortie(QEvent::FocusOut);
        QCoreApplication::sendEvent(memo, &sortie);
        // The text is stored as typed, with its brackets and ampersand unescaped.
        EXPECT_EQ(Stocke(QString::fromLatin1(c.colonne)), QStringLiteral("Texte <%1> & co").arg(c.tag));
    }
    // Three memos were saved but there is one record: the first write creates it and the other two
    // fill in further columns.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %1").arg(premier.eleveId))
            .toInt(),
        1);
    // A column whose memo was not touched stays empty.
    EXPECT_EQ(Stocke(QStringLiteral("INDICATEUR_P2")), QString());
    // Typed and not left: saved when the pupil changes.
    TMemoNotSroll *memo = nullptr;
    for (TMemoNotSroll *m : f->Panneau(2)->Content()->findChildren<TMemoNotSroll *>())
        if (m->Tag == 2)
            memo = m;
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    memo->insertPlainText(QStringLiteral("Saisi"));
    // No focus event is sent this time. The view itself has to save the open memo before it drops
    // the panel's widgets.
    Selectionne(*f, nullptr);
    EXPECT_EQ(Stocke(QStringLiteral("INDICATEUR_P2")), QStringLiteral("Saisi"));
    // Shown again from the year's record.
    Selectionne(*f, ecole->GetEleveById(premier.eleveId));
    EXPECT_TRUE(TextesContenu(*f->Panneau(2)).contains(QStringLiteral("memo2:Saisi")));
    EXPECT_TRUE(boites.Shown().isEmpty());

    // A refused write is told in French and the view goes on.
    ExecSql(QStringLiteral("DROP TABLE INFO_ELEVE_ANNEE"));
    for (TMemoNotSroll *m : f->Panneau(1)->Content()->findChildren<TMemoNotSroll *>())
        if (m->Tag == 11) {
            // Its table is gone now, so this write must fail and bring up the single expected box.
            m->setPlainText(QStringLiteral("Perdu ?"));
            QFocusEvent sortie(QEvent::FocusOut);
            QCoreApplication::sendEvent(m, &sortie);
        }
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(
        QStringLiteral("L'enregistrement dans la base de données a échoué")))
        << boites.Shown()[0].text.toStdString();
    // The three memos are still there: a failed write must not take the panel apart.
    EXPECT_EQ(f->Panneau(1)->Content()->findChildren<TMemoNotSroll *>().size(), 3);
}

// Collects printed documents while it lives, as one string per document with the texts joined by
// "|". The handler keeps a pointer to this object, and the destructor removes it.
struct ApercusPIAFull
{
    ApercusPIAFull()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            QStringList textes;
            for (const TReportPage &p : d.Pages())
                for (const TPageItem &i : p.items)
                    textes << i.text;
            Apercus << textes.join(QLatin1Char('|'));
            return true;
        });
    }
    ~ApercusPIAFull() { SetReportPreviewHandler({}); }
    QStringList Apercus;
};

TEST_F(FrmPIAFull, PrintsAPeriodOnlyWithACurrentPupil)
{
    ScriptedMessageResponder boites;
    auto f = Ouvre();
    TEleve *eleve = ecole->GetEleveById(premier.eleveId);
    {
        // The inner block ends this collector before the next one is made. In the other order, its
        // destructor would remove the handler of its successor.
        ApercusPIAFull apercus;
        // The pupil is in the list, yet nothing is printed because the view has no current pupil.
        // The return value is the number of printouts.
        EXPECT_EQ(f->PrintPeriode(1, {eleve}), 0);
        EXPECT_TRUE(f->DonneesImpression(1, {eleve}).isEmpty());
        EXPECT_TRUE(apercus.Apercus.isEmpty());
    }
    Selectionne(*f, eleve);
    ApercusPIAFull apercus;
    EXPECT_EQ(f->PrintPeriode(1, {eleve}), 1);
    ASSERT_EQ(apercus.Apercus.size(), 1);
    const QString page = apercus.Apercus[0];
    // The second entry is wrapped in QString because every element of this list must have the same
    // type, while a concatenation may yield a helper type.
    for (const QString &attendu : {QStringLiteral("Plan individualisé d'apprentissage"),
                                   QString(QStringLiteral("Nom de l'élève : ") + eleve->GetNomPrenom()),
                                   QStringLiteral("Observations de l'équipe pédagogique"),
                                   QStringLiteral("Français : Lit <i>trop</i> vite"),
                                   QStringLiteral("- Je pose des questions"), QStringLiteral("Période 1")})
        EXPECT_TRUE(page.contains(attendu)) << attendu.toStdString() << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Indicateurs de réussite"))) << "no text: no section";

    // The wizard's choice: report 1 is period 2, for the chosen pupil.
    TPrintChoiceMessage choix;
    choix.ReportIndex = 1;
    // The message carries the pupils' ids as strings, not as numbers.
    choix.Students = QStringList{QString::number(premier.eleveId)};
    QCoreApplication::sendEvent(f.get(), &choix);
    // The same collector is still in place, so the second document is added at index 1.
    ASSERT_EQ(apercus.Apercus.size(), 2);
    EXPECT_TRUE(apercus.Apercus[1].contains(QStringLiteral("Période 2")));
    EXPECT_TRUE(apercus.Apercus[1].contains(QStringLiteral("Mathématique : Période deux")));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(FrmPIAFull, APupilWithoutReportCardModelIsToldAndTheViewGoesOn)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    auto f = Ouvre();
    // Takes the lowest id among the pupils still enrolled in another class than the first pupil's,
    // whose class has the report card model.
    const int autre =
        FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                  "CLASSE_CODE <> (SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %2 "
                                  "AND ANNEE_SCOLAIRE = %1) AND DATE_SORTIE IS NULL")
                       .arg(kAnneeFenPIA)
                       .arg(premier.eleveId))
            .toInt();
    // A null minimum would turn into 0, so this stops the test when no such pupil exists.
    ASSERT_GT(autre, 0);
    Selectionne(*f, ecole->GetEleveById(autre));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(QStringLiteral("Aucun modèle de bulletin")))
        << boites.Shown()[0].text.toStdString();
    // The refusal comes with the first list, before its header; the pupil of
    // the card reads fine after.
    EXPECT_TRUE(Sections(*f->Panneau(1)).isEmpty());
    EXPECT_TRUE(f->Panneau(1)->ScrollBox()->isVisible());
    Selectionne(*f, ecole->GetEleveById(premier.eleveId));
    // The same view, after its refusal, shows all seven sections for a pupil with a model.
    EXPECT_EQ(Sections(*f->Panneau(1)).size(), 7);
    // Still the one box from before; the second pupil must not bring up another.
    EXPECT_EQ(boites.Shown().size(), 1);
}

// Selects a pupil in the main window's tree and lets the window react. Returns false when no node
// is found for him.
bool ChoisitElevePIAFull(TFrmMain &main, int eleveId)
{
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main.tvArbreItm, eleveId, true);
    if (!noeud)
        return false;
    // Setting the current item again would emit no change, so this is done only if the node is not
    // current yet.
    if (main.tvArbreItm->currentItem() != noeud)
        main.tvArbreItm->setCurrentItem(noeud);
    QCoreApplication::processEvents();
    return true;
}

TEST_F(FrmPIAFull, DockedFromTheMainWindowWithThreePeriods)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // A dialog here would mean an unplanned question. It is reported as a failure and rejected, so
    // the test does not hang.
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    GlobalsSnapshot globales;
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    RegisterPIAFullCommand();
    // The shift sets the single bit that belongs to this module.
    auto main = OuvreSessionPrincipale(QStringLiteral("PIAFULL"), 1 << module, module, QSize(1400, 820));
    // The pupil is chosen before the view exists. The view can therefore know him only if the
    // selection is sent again when it is docked.
    ASSERT_TRUE(ChoisitElevePIAFull(*main, premier.eleveId));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnPIAFull"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Afficher le PIA"));
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmPIAFull *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->Eleve(), nullptr) << "the tree's selection replayed";
    EXPECT_EQ(f->Eleve()->ELEVE_ID, premier.eleveId);
    f->BoutonsPeriodes[1]->setChecked(true);
    f->BoutonsPeriodes[2]->setChecked(true);
    QCoreApplication::processEvents();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(f->Panneau(n)->isVisible()) << n;
        // All sections are shown here, so every period reads its full four lists.
        EXPECT_EQ(f->Lectures(n), 4) << n;
    }
    EXPECT_FALSE(f->isWindow()) << "inside the main window";
    EXPECT_LT(f->Panneau(1)->x(), f->Panneau(2)->x());
    EXPECT_LT(f->Panneau(2)->x(), f->Panneau(3)->x());
    if (const char *dossier = QUIO_SCREENSHOT_DIR) {
        QDir().mkpath(QString::fromUtf8(dossier));
        EXPECT_TRUE(main->grab().save(QString::fromUtf8(dossier) + QStringLiteral("/frm_pia_full.png")));
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
    // The main window is destroyed before its commands are unregistered, as in the destructor of
    // EspacePIAFull.
    main.reset();
    // RegisterPIAFullCommand is undone under two names, one for the main window's bar and one for
    // the teacher's.
    UnregisterModuleCommand(QStringLiteral("btnPIAFull"));
    UnregisterModuleCommand(QStringLiteral("btnPIAFullProf"));
}

// The teacher's workspace of generation 1 with one "NA" competence for the
// first pupil of his class.
class EspacePIAFull : public ::testing::Test
{
protected:
    EspacePIAFull()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // Fixes today at 10 February of the school year's second calendar year, before any data is
        // built, so the result does not depend on the day of the run.
        Clock::SetFixed(TDateTime::FromDate(QDate(espacefixture::kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = espacefixture::ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        RegisterPIAFullCommand();
    }
    // Takes down in reverse: the window first, then the commands, and the real clock last.
    ~EspacePIAFull() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnPIAFull"));
        UnregisterModuleCommand(QStringLiteral("btnPIAFullProf"));
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // Walks the whole tree at every depth. Nodes without a pupil are skipped, and nullptr means
    // that the pupil is not in this tree.
    static QTreeWidgetItem *NoeudEleveFull(QTreeWidget *arbre, int eleveId)
    {
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
                return *it;
        return nullptr;
    }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    espacefixture::TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(EspacePIAFull, DockedInTheTeacherWorkspaceItFollowsItsPupils)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    const int matiere = fixture.school.subjectIds.at(0);
    espacefixture::ExecEspace(
        QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, "
                       "LIBELLE) VALUES (8751, 'F', '1', 'Argumenter')"),
        {});
    // Evaluated "NA" in period 1 for the first pupil, which is why the competence must later
    // appear in the first panel. The row is in place before the session opens.
    espacefixture::ExecEspace(
        QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, ELEVE_ID, "
                       "ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES "
                       "(8751, ?, ?, 1, ?, 8751, 'NA')"),
        {fixture.elevesA.at(0), espacefixture::kAnneeEspace, matiere});
    GlobalParams.OLDBULPROF = 1;
    main = OuvreSessionProfesseur(QStringLiteral("PIAFPROF"), fixture.profA, QStringLiteral("Prof"),
                                  QSize(1600, 900));
    // These values are set after the session has been opened, OLDBULPROF for the second time, so
    // they hold whatever the opening did to them.
    GlobalParams.ANNEE = espacefixture::kAnneeEspace;
    GlobalParams.OLDBULPROF = 1;
    GlobalParams.BUL_GROUPE = false;
    GlobalParams.ALLELV_PRF = false;
    AfficheOngletModule(*main, kModuleProfesseur);
    QAction *bulletins =
        main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinScolaireProfesseur"));
    ASSERT_NE(bulletins, nullptr);
    bulletins->trigger();
    // The workspace is docked in the main window, and the PIA view is in turn docked in the
    // workspace. The view is therefore looked up through espace below.
    auto *espace = qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    ASSERT_NE(espace, nullptr);
    QAction *pia = main->barModule->findChild<QAction *>(QStringLiteral("btnPIAFullProf"));
    ASSERT_NE(pia, nullptr);
    EXPECT_EQ(pia->text(), QStringLiteral("Afficher le PIA"));
    pia->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmPIAFull *>(espace->DockedWindow());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parentWidget(), espace->PanRight);
    EXPECT_FALSE(f->isWindow());
    // The view must use the main window's school object, since the selection hands it pupils as
    // pointers.
    EXPECT_EQ(f->Ecole(), main->Ecole());

    QTreeWidgetItem *noeud = NoeudEleveFull(espace->TreeNT1, fixture.elevesA.at(0));
    ASSERT_NE(noeud, nullptr);
    espace->TreeNT1->setCurrentItem(noeud);
    // Changing the current item in code is not a click, so the click handler is called by hand.
    espace->TreeNT1Click();
    QCoreApplication::processEvents();
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, fixture.elevesA.at(0));
    EXPECT_TRUE(TextesContenu(*f->Panneau(1)).contains(QStringLiteral("Argumenter")));
    // Lists the text of each unexpected box, which says more on failure than a bare count.
    for (const auto &b : boites.Shown())
        ADD_FAILURE() << b.text.toStdString();
}

} // namespace
