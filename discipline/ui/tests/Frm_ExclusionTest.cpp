// The definitive-exclusion files and their checklist, and the harassment
// manager, docked in the main window of a logged-in secretary.
#include "discipline/ui/Frm_Exclusion.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/ui/Frm_AssistantHarcelement.h"
#include "discipline/ui/Frm_GestionnaireHarcelement.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace {

// Checks the window for definitive exclusions and the harassment manager through the controls a
// secretary would use. Facts and exclusion rows are inserted first, the window is then opened in
// the main window, and a file is selected by the pupil's name. Selecting an open file builds a
// checklist in code, and its controls are found again by object name in the list the window
// returns. Ticking a box adds the next step, so the tests must tick in order: a later control does
// not exist before its step has been added. The fixture also saves, clears and restores one
// persistent setting, the page of the decree.
struct SchemaExclusion
{
    SchemaExclusion()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// The schema base is constructed before the members, so the tables are registered when env and
// school are built. main is declared last and stays empty until a test opens a window.
class FenetreExclusion : private SchemaExclusion, public ::testing::Test
{
protected:
    FenetreExclusion()
    {
        // This day reappears as the default start of the removal period, which
        // RemovalAnswerBranches expects to be 15 January 2025.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        InstallExclusionCommand();
        InstallGestionnaireHarcelementCommand();
        // QSettings outlives the test process, so a value may already be stored under the key. It
        // is kept aside and removed, and each test then starts with no page configured.
        QSettings s;
        decretAvant = s.value(kCleDecret);
        s.remove(kCleDecret);
    }
    ~FenetreExclusion() override
    {
        // The windows are destroyed first, while their commands, the link opener and the fixed
        // clock are still in place.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnExclusion"));
        UnregisterModuleCommand(QStringLiteral("btnGestionHarcelement"));
        // A test may have installed an opener that holds a reference to one of its local
        // variables. That variable is gone by now, so the opener must not stay installed.
        SetOuvreurDecret({});
        QSettings s;
        // An invalid variant means the key did not exist before the test. It is then removed again
        // rather than stored with an empty value.
        if (decretAvant.isValid())
            s.setValue(kCleDecret, decretAvant);
        else
            s.remove(kCleDecret);
        Clock::Reset();
    }
    // Returns the new fact's id, to be passed to Exclusion. The fact is dated 5 November 2024,
    // which the list shows as 05/11/2024, and detail is the text that later appears in
    // memoDescription.
    int Fait(int eleve, const QString &resume, const QString &detail = {})
    {
        return AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 11, 5), TDateTime(), resume, detail,
                                  QString(), QString(), QString(), QString(), QString()});
    }
    static void Exclusion(int eleve, int fait, int annee, int termine)
    {
        // The row is written directly, with no check that the pupil or the fact exists, and tests
        // use this to create files with a missing pupil or fact. A termine of 0 puts the file on
        // the first tab, 1 on the second.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO EXCLUSION_DEFINITIVE (EXCLUSION_DEFINITIVE_ID, ELEVE_ID, FAIT_ID, "
                           "ANNEE_SCOLAIRE, FLG_TERMINER) VALUES (:iId, :iEleve, :iFait, :iAnnee, :iFin)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("EXCLUSIONS")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("iFait")).SetAsInteger(fait);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iFin")).SetAsInteger(termine);
        q.ExecSQL();
    }
    // The lists are filled on opening, so insert the rows first. A row added later shows up after
    // ChangeAnnee, even when it is given the year already in use.
    TFrmExclusion *Ouvre()
    {
        return OuvreFenetreDiscipline<TFrmExclusion>(main, QStringLiteral("SECR"), "btnExclusion",
                                                     QSize(1300, 800));
    }
    // The open file of that pupil selected.
    static bool Selectionne(TFrmExclusion *w, const QString &nom)
    {
        // Asks for exactly one match in the name column: a missing pupil and two files with the
        // same name both give false. Making the row current is what starts the building of the
        // checklist.
        const QList<QTreeWidgetItem *> l = w->tvEnCours->findItems(nom, Qt::MatchExactly, 0);
        if (l.size() != 1)
            return false;
        w->tvEnCours->setCurrentItem(l.first());
        return true;
    }
    template <class T> static T *Controle(TFrmExclusion *w, const QString &nom)
    {
        // Follows the window's own list of checklist controls. The result is null when the step
        // has not been added yet, and also when the control has that name but another type, so a
        // null can mean either.
        for (QWidget *c : w->ControlesProcedure())
            if (c->objectName() == nom)
                return qobject_cast<T *>(c);
        return nullptr;
    }
    static QStringList Titres(TFrmExclusion *w)
    {
        // Gives the step titles in the order the steps were added. The cast has no runtime check
        // and relies on the lblEtape prefix being used for labels alone.
        QStringList r;
        for (QWidget *c : w->ControlesProcedure())
            if (c->objectName().startsWith(QStringLiteral("lblEtape")))
                r << static_cast<QLabel *>(c)->text();
        return r;
    }
    QString Nom(int eleve) const { return main->Ecole()->GetEleveById(eleve)->GetNomPrenom(); }
    // A file ready for the checklist: the pupil's fact and its open exclusion.
    TFrmExclusion *OuvreDossier(const QString &detail = QStringLiteral("Coups portés"))
    {
        // The expectation below does not stop the test, because the fatal gtest checks cannot be
        // used in a function that returns a value. Callers therefore test the returned pointer
        // themselves.
        const int eleve = school.studentIds.at(0);
        Exclusion(eleve, Fait(eleve, QStringLiteral("Violence"), detail), 2024, 0);
        TFrmExclusion *w = Ouvre();
        EXPECT_TRUE(w && Selectionne(w, Nom(eleve)));
        return w;
    }

    const QString kCleDecret = QStringLiteral("Deploiement/PageDecretMissions");
    // Holds the stored setting during the test; it stays invalid if there was none.
    QVariant decretAvant;
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
};

// Open files with their fact's date, closed files without date; files of
// another year, of a pupil the year lacks, are not listed.
TEST_F(FenetreExclusion, ListsTheYearsOpenAndClosedFiles)
{
    // One pupil for each outcome: an open file, a closed one, and one whose file belongs to 2023.
    // The fourth file names pupil 987654, whom the year does not have. Of the four rows, one must
    // appear on each tab.
    const int ouvert = school.studentIds.at(0), clos = school.studentIds.at(1),
              autre = school.studentIds.at(2);
    Exclusion(ouvert, Fait(ouvert, QStringLiteral("Violence")), 2024, 0);
    Exclusion(clos, Fait(clos, QStringLiteral("Racket")), 2024, 1);
    Exclusion(autre, Fait(autre, QStringLiteral("Vol")), 2023, 0);
    Exclusion(987654, 0, 2024, 0);

    TFrmExclusion *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gestion des exclusions définitives"));
    EXPECT_EQ(w->pageExclusion->currentIndex(), 0);
    EXPECT_EQ(w->tvEnCours->columnCount(), 3);
    ASSERT_EQ(w->tvEnCours->topLevelItemCount(), 1);
    const QTreeWidgetItem *n = w->tvEnCours->topLevelItem(0);
    EXPECT_EQ(n->text(0), Nom(ouvert));
    EXPECT_EQ(n->text(1), main->Ecole()->GetEleveById(ouvert)->Classe->GetLibelle());
    EXPECT_EQ(n->text(2), QStringLiteral("05/11/2024"));
    // Nothing has been selected yet, so no checklist exists and the three buttons are hidden.
    EXPECT_TRUE(w->ControlesProcedure().isEmpty());
    for (QToolButton *b : {w->btnRetour, w->btnModifier, w->btnSupprimer})
        EXPECT_TRUE(b->isHidden());

    w->pageExclusion->setCurrentIndex(1);
    EXPECT_EQ(w->tvTerminer->columnCount(), 2);
    ASSERT_EQ(w->tvTerminer->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvTerminer->topLevelItem(0)->text(0), Nom(clos));
    // Selecting a closed file builds no checklist, unlike an open one.
    w->tvTerminer->setCurrentItem(w->tvTerminer->topLevelItem(0));
    EXPECT_TRUE(w->ControlesProcedure().isEmpty());

    // 6039: the main window's new year is listed again, a file added meanwhile with it.
    Exclusion(autre, Fait(autre, QStringLiteral("Insulte")), 2024, 1);
    // The year passed is the current one; the call is made for the reload it causes. The second
    // tab then holds the closed file from before and the one just added.
    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    EXPECT_EQ(w->tvTerminer->topLevelItemCount(), 2);
}

// Selecting a file shows steps 1 and 2; the gravity box adds step 3, whose
// box adds step 4. Each control sits 5 below the last, the first at 2.
TEST_F(FenetreExclusion, StepsUnfoldAsBoxesAreTicked)
{
    TFrmExclusion *w = OuvreDossier();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Titres(w), (QStringList{QStringLiteral("Fait n'ayant pas fait l'objet d'une sanction"),
                                      QStringLiteral("Gravité du fait")}));
    // The list holds all the controls in the order they were added, including the spacers and
    // lines that have no part in the user's answers. The checks below rely on these positions: 0
    // is the first spacer, 1 a title, 2 the line under it.
    const QList<QWidget *> c = w->ControlesProcedure();
    ASSERT_GE(c.size(), 4);
    EXPECT_EQ(c.at(0)->y(), 2);
    // The spacer is hidden, as checked further down, yet its height still counts in the placing of
    // the title.
    EXPECT_EQ(c.at(1)->y(), c.at(0)->y() + c.at(0)->height() + 5);
    EXPECT_EQ(c.at(2)->height(), 1);
    EXPECT_EQ(c.at(2)->width(), 570);
    // Title and line in $B35900 as the original reads it: red 0, green 89, blue 179.
    EXPECT_EQ(c.at(1)->palette().color(QPalette::WindowText), QColor(0, 89, 179));
    EXPECT_EQ(c.at(2)->palette().color(QPalette::Window), QColor(0, 89, 179));
    EXPECT_TRUE(c.at(1)->font().bold());
    EXPECT_TRUE(c.at(0)->isHidden());
    auto *description = Controle<QPlainTextEdit>(w, QStringLiteral("memoDescription"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Coups portés"));
    EXPECT_TRUE(description->isReadOnly());
    EXPECT_EQ(description->geometry(), QRect(25, description->y(), 550, 40));
    EXPECT_NE(Controle<QLabel>(w, QStringLiteral("lblConsulterDecret")), nullptr);

    auto *grave = Controle<QCheckBox>(w, QStringLiteral("cbFaitGrave"));
    ASSERT_NE(grave, nullptr);
    // DernierControle gives the gravity box, the last control the user can act on and the one that
    // opens step 3.
    EXPECT_EQ(w->DernierControle(), grave);
    grave->setChecked(true);
    EXPECT_EQ(Titres(w).size(), 3);
    EXPECT_EQ(Titres(w).last(), QStringLiteral("Témoignages"));
    auto *temoignages = Controle<QPlainTextEdit>(w, QStringLiteral("memoTemoignages"));
    ASSERT_NE(temoignages, nullptr);
    EXPECT_FALSE(temoignages->isReadOnly());

    // Unticking hides nothing; ticking again adds nothing more.
    const int avant = int(w->ControlesProcedure().size());
    grave->setChecked(false);
    grave->setChecked(true);
    EXPECT_EQ(w->ControlesProcedure().size(), avant);

    // This box exists only since the gravity box was ticked, as Controle would have returned null
    // before.
    Controle<QCheckBox>(w, QStringLiteral("cbTemoignages"))->setChecked(true);
    EXPECT_EQ(Titres(w).last(), QStringLiteral("Ecartement de l'élève"));
    auto *oui = Controle<QRadioButton>(w, QStringLiteral("rbEcartementOui"));
    auto *non = Controle<QRadioButton>(w, QStringLiteral("rbEcartementNon"));
    ASSERT_TRUE(oui && non);
    EXPECT_EQ(oui->x(), 25);
    EXPECT_EQ(non->x(), oui->x() + oui->width() + 45);
    EXPECT_EQ(non->y(), oui->y());

    // Another file rebuilds the checklist from step 1.
    const int eleve = school.studentIds.at(3);
    // The new file is inserted while the window is open, hence the reload before it can be
    // selected. Two titles, where the previous file had reached four, show that nothing of the old
    // checklist is left.
    Exclusion(eleve, Fait(eleve, QStringLiteral("Menaces")), 2024, 0);
    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    ASSERT_TRUE(Selectionne(w, Nom(eleve)));
    EXPECT_EQ(Titres(w).size(), 2);
    EXPECT_EQ(Controle<QPlainTextEdit>(w, QStringLiteral("memoDescription"))->toPlainText(),
              QStringLiteral("Menaces"));
}

// "Non" goes straight to the convocation; "Oui" asks for the period first,
// then the printed document; a changed answer replaces the other branch.
TEST_F(FenetreExclusion, RemovalAnswerBranches)
{
    // One answer to the removal question: the button to tick, the step titles expected from the
    // fourth on, and whether the period's date fields must appear.
    struct Cas
    {
        bool oui;
        QStringList titres;
        bool periode;
    };
    const QList<Cas> cas = {
        {false,
         {QStringLiteral("Ecartement de l'élève"), QStringLiteral("Convocation à une audition")},
         false},
        {true, {QStringLiteral("Ecartement de l'élève")}, true},
    };
    for (int i = 0; i < cas.size(); ++i) {
        // Each case has its own pupil and file, so it starts from a fresh checklist instead of the
        // one the previous case unfolded.
        const int eleve = school.studentIds.at(i);
        Exclusion(eleve, Fait(eleve, QStringLiteral("Violence")), 2024, 0);
    }
    TFrmExclusion *w = Ouvre();
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < cas.size(); ++i) {
        const Cas &c = cas.at(i);
        SCOPED_TRACE(c.oui ? "Oui" : "Non");
        ASSERT_TRUE(Selectionne(w, Nom(school.studentIds.at(i))));
        Controle<QCheckBox>(w, QStringLiteral("cbFaitGrave"))->setChecked(true);
        Controle<QCheckBox>(w, QStringLiteral("cbTemoignages"))->setChecked(true);
        Controle<QRadioButton>(w,
                               c.oui ? QStringLiteral("rbEcartementOui") : QStringLiteral("rbEcartementNon"))
            ->setChecked(true);
        // The first three titles, from the fact to the testimonies, are the same in both cases and
        // are skipped. What remains is the removal step, followed by the convocation for "Non" and
        // by nothing yet for "Oui".
        EXPECT_EQ(Titres(w).mid(3), c.titres);
        auto *debut = Controle<QDateEdit>(w, QStringLiteral("dtEcartementDebut"));
        EXPECT_EQ(debut != nullptr, c.periode);
        if (!c.periode)
            continue;
        EXPECT_EQ(debut->date(), QDate(2025, 1, 15));
        EXPECT_EQ(debut->width(), 97);
        auto *fin = Controle<QDateEdit>(w, QStringLiteral("dtEcartementFin"));
        ASSERT_NE(fin, nullptr);
        EXPECT_EQ(fin->y(), debut->y());
        EXPECT_GT(fin->x(), debut->x() + debut->width());
        Controle<QCheckBox>(w, QStringLiteral("cbDatesEcartement"))->setChecked(true);
        // Confirming the dates adds the document's box but no title, so the count stays at four.
        // Ticking that box then brings the convocation.
        EXPECT_EQ(Titres(w).size(), 4);
        Controle<QCheckBox>(w, QStringLiteral("cbDocumentEcartement"))->setChecked(true);
        EXPECT_EQ(Titres(w).last(), QStringLiteral("Convocation à une audition"));

        // "Non" now: the period goes, one convocation stays.
        Controle<QRadioButton>(w, QStringLiteral("rbEcartementNon"))->setChecked(true);
        EXPECT_EQ(Controle<QDateEdit>(w, QStringLiteral("dtEcartementDebut")), nullptr);
        EXPECT_EQ(Titres(w).count(QStringLiteral("Convocation à une audition")), 1);
    }
}

// The convocation's boxes add, one after the other, the letter's date, the
// dispatch slip and the reception slip.
TEST_F(FenetreExclusion, ConvocationUnfoldsToTheLastBox)
{
    TFrmExclusion *w = OuvreDossier();
    ASSERT_NE(w, nullptr);
    // The order matters: cbTemoignages is created by ticking cbFaitGrave, and the "Non" button by
    // ticking cbTemoignages.
    for (const char *nom : {"cbFaitGrave", "cbTemoignages"})
        Controle<QCheckBox>(w, QLatin1String(nom))->setChecked(true);
    Controle<QRadioButton>(w, QStringLiteral("rbEcartementNon"))->setChecked(true);
    const QStringList suite = {QStringLiteral("cbDateConvocation"), QStringLiteral("cbDateCourrier"),
                               QStringLiteral("cbBordereauEnvoi"), QStringLiteral("cbBordereauReception")};
    for (int i = 0; i < suite.size(); ++i) {
        SCOPED_TRACE(suite.at(i).toStdString());
        auto *c = Controle<QCheckBox>(w, suite.at(i));
        ASSERT_NE(c, nullptr);
        // Before a box is ticked the next one must not exist. This proves that the steps come one
        // at a time and not all together with the convocation.
        if (i + 1 < suite.size())
            EXPECT_EQ(Controle<QCheckBox>(w, suite.at(i + 1)), nullptr);
        c->setChecked(true);
    }
    EXPECT_NE(Controle<QDateEdit>(w, QStringLiteral("dtConvocation")), nullptr);
    EXPECT_NE(Controle<QDateEdit>(w, QStringLiteral("dtCourrier")), nullptr);
    // The gap after a box sits 10 below it; the next control 5 below the box.
    const QList<QWidget *> c = w->ControlesProcedure();
    // The last control of the list is a spacer, whereas DernierControle is the last box. The two
    // therefore differ here, and the distance of 10 is measured between them.
    QWidget *dernier = w->DernierControle();
    EXPECT_EQ(dernier->objectName(), QStringLiteral("cbBordereauReception"));
    EXPECT_EQ(c.last()->y(), dernier->y() + dernier->height() + 10);
    EXPECT_TRUE(c.last()->isVisibleTo(w->ScrollBox1));
    // The newly added controls must not have pushed the area sideways.
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBar()->value(), 0);
    CaptureFenetre(main.get(), QStringLiteral("exclusion-procedure.png"));
}

// Memo heights: 40 below two lines, 13 a line plus 19 from two on; the
// controls below move with the memo, typed or shown.
TEST_F(FenetreExclusion, MemoHeightsMoveTheControlsBelow)
{
    TFrmExclusion *w = OuvreDossier(QStringLiteral("un\ndeux\ntrois\nquatre\ncinq"));
    ASSERT_NE(w, nullptr);
    auto *description = Controle<QPlainTextEdit>(w, QStringLiteral("memoDescription"));
    ASSERT_NE(description, nullptr);
    // Five lines give 13 * 5 + 19 = 84.
    EXPECT_EQ(description->height(), 84);
    const QList<QWidget *> c = w->ControlesProcedure();
    // The control that follows the memo in the list. Its position must use the real height of 84,
    // not the 40 of a short text.
    const QWidget *espace = c.at(c.indexOf(description) + 1);
    EXPECT_EQ(espace->y(), description->y() + 84 + 5);

    Controle<QCheckBox>(w, QStringLiteral("cbFaitGrave"))->setChecked(true);
    auto *memo = Controle<QPlainTextEdit>(w, QStringLiteral("memoTemoignages"));
    auto *box = Controle<QCheckBox>(w, QStringLiteral("cbTemoignages"));
    ASSERT_TRUE(memo && box);
    EXPECT_EQ(memo->height(), 40);
    // An empty memo is 40 high and the gap is 5, hence 45.
    EXPECT_EQ(box->y(), memo->y() + 45);
    struct Cas
    {
        QString texte;
        int hauteur;
    };
    // The texts go from long to short, so the memo has to shrink as well as grow. Two lines give
    // 13 * 2 + 19 = 45, and a single line falls back to 40. The box must follow each time, without
    // a new selection.
    for (const Cas &cas : {Cas{QStringLiteral("a\nb\nc\nd\ne"), 84}, Cas{QStringLiteral("a\nb"), 45},
                           Cas{QStringLiteral("a"), 40}}) {
        SCOPED_TRACE(cas.texte.toStdString());
        memo->setPlainText(cas.texte);
        EXPECT_EQ(memo->height(), cas.hauteur);
        EXPECT_EQ(box->y(), memo->y() + cas.hauteur + 5);
    }
    // Added after a grown memo, the next step goes below the box where it now is.
    memo->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
    box->setChecked(true);
    EXPECT_GT(Controle<QRadioButton>(w, QStringLiteral("rbEcartementOui"))->y(), box->y());
}

// A file may outlive its fact, here id 424242, which no row has. The file is still listed, with an
// empty date, and selecting it makes it the current exclusion, but no checklist is built because
// there is no fact to describe.
TEST_F(FenetreExclusion, FileWhoseFactIsGoneShowsAnEmptyChecklist)
{
    const int eleve = school.studentIds.at(0);
    Exclusion(eleve, 424242, 2024, 0);
    TFrmExclusion *w = Ouvre();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->tvEnCours->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvEnCours->topLevelItem(0)->text(2), QString());
    ASSERT_TRUE(Selectionne(w, Nom(eleve)));
    EXPECT_TRUE(w->ControlesProcedure().isEmpty());
    EXPECT_EQ(w->ExclusionCourante()->FaitId, 424242);
}

// The link opens the deployment's page; without one the user is told and
// nothing is opened.
TEST_F(FenetreExclusion, DecreeLinkOpensTheConfiguredPage)
{
    QList<QUrl> ouvertes;
    // Replaces the opening of a browser by a list of the requested addresses. The lambda refers to
    // a local variable, and the fixture's destructor removes it.
    SetOuvreurDecret([&](const QUrl &u) {
        ouvertes << u;
        return true;
    });
    TFrmExclusion *w = OuvreDossier();
    ASSERT_NE(w, nullptr);
    auto *lien = Controle<QLabel>(w, QStringLiteral("lblConsulterDecret"));
    ASSERT_NE(lien, nullptr);
    auto *grave = Controle<QCheckBox>(w, QStringLiteral("cbFaitGrave"));
    EXPECT_EQ(lien->x(), grave->x() + grave->width() + 5);

    // The fixture has removed the setting, so this first click finds no page. The answer to the
    // warning must be ready beforehand, since the box is handled within the emit.
    boxes.Script(MessageAnswer::Ok);
    Q_EMIT lien->linkActivated(QStringLiteral("decret"));
    EXPECT_TRUE(ouvertes.isEmpty());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(boxes.Shown().at(0).text.contains(QStringLiteral("décret")));

    // The setting is written while the checklist is already on screen. The second click must
    // therefore read it at that moment and not reuse what was found earlier.
    QSettings().setValue(kCleDecret, QStringLiteral("https://decret.example/mission#art81"));
    Q_EMIT lien->linkActivated(QStringLiteral("decret"));
    EXPECT_EQ(ouvertes, (QList<QUrl>{QUrl(QStringLiteral("https://decret.example/mission#art81"))}));
    // Still the single box of the first click: opening the page shows no message.
    EXPECT_EQ(boxes.Shown().size(), 1);
}

// The harassment manager: the example rows in the grid, its fictitious mark,
// and the empty report form opened modally.
TEST_F(FenetreExclusion, HarassmentManagerShowsItsExample)
{
    auto *w = OuvreFenetreDiscipline<TFrmGestionnaireHarcelement>(main, QStringLiteral("SECR"),
                                                                  "btnGestionHarcelement", QSize(1300, 800));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gestion du Harcèlement"));
    EXPECT_TRUE(w->lblExempleFictif->text().contains(QStringLiteral("fictif")));
    EXPECT_EQ(w->lblSignalementsEnCours->text(), QStringLiteral("Signalement en cours (3)"));
    const QList<QStringList> lignes = SignalementsExemple();
    // The sizes are checked first, because the loops below index both the grid and the example
    // rows with 3 and 8.
    ASSERT_EQ(w->grdEvaluation->rowCount(), 3);
    ASSERT_EQ(w->grdEvaluation->columnCount(), 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(w->grdEvaluation->headerText(c), ColonnesHarcelement().at(c));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(w->grdEvaluation->cellText(r, c), lignes.at(r).at(c)) << r << "," << c;
    // In the first row the first cell is bold and its neighbour is not.
    EXPECT_TRUE(w->grdEvaluation->cellAttributes(0, 0).font.bold());
    EXPECT_FALSE(w->grdEvaluation->cellAttributes(0, 1).font.bold());

    QStringList vus;
    {
        // The handler receives the dialog in place of a user and returns its result, so the click
        // below does not wait. It gathers what it sees in vus, to be compared once the dialog has
        // closed.
        ScopedModalHandler h([&](QDialog &d) {
            auto *a = qobject_cast<TFrmAssistantHarcelement *>(&d);
            if (!a)
                return int(QDialog::Rejected);
            vus << a->windowTitle();
            for (int i = 0; i < a->cmbStatutDeclarant->count(); ++i)
                vus << a->cmbStatutDeclarant->itemText(i);
            // Gives "0" while the validate button is disabled, the state expected of an empty
            // form.
            vus << QString::number(a->btnValider->isEnabled());
            a->btnAnnuler->click();
            return d.result();
        });
        EXPECT_EQ(w->BtnValiderActivite->toolTip(), QStringLiteral("Ajouter un compte rendu"));
        w->BtnValiderActivite->click();
    }
    EXPECT_EQ(vus, (QStringList{QStringLiteral("Rédaction d'un signalement"), QStringLiteral("Témoin"),
                                QStringLiteral("Victime"), QStringLiteral("Intervenant institutionel"),
                                QStringLiteral("0")}));
    // The dialog must not remain as a child of the window after it has closed.
    EXPECT_TRUE(w->findChildren<TFrmAssistantHarcelement *>().isEmpty());
    CaptureFenetre(main.get(), QStringLiteral("harcelement.png"));
}

} // namespace
