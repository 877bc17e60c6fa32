// The UAA/EAC grid window offscreen: headings and panels by model, both entry
// modes with their refusals, the date rules, last year's units of model 339,
// the company evaluation and the EAC button's choice of window.

#include "pedagogy/ui/Frm_EACDovuz.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "pedagogy/GrilleUAA.h"
#include "pedagogy/tests/FixtureGrilleUAA.h"
#include "pedagogy/ui/Frm_Epreuve.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace FixtureGrilleUAA;

namespace {

// Drives the window as the application does, by sending it a selection message and committing text
// into grid cells, then compares three things: what the cells show, which message boxes were asked
// for, and which rows the database holds. A test normally begins with Selectionne, since the grids
// take entries for the pupil it sends. Tape and TapeEntreprise then type into one of the two grids
// and hand back the text that remains. Boxes are caught by a ScriptedMessageResponder, whose
// answers are queued before the entry that opens the box. Stored values are read through helpers
// of the base fixture.
class FenetreEACDovuz : public GrilleUAAFixture
{
protected:
    FenetreEACDovuz()
    {
        fenetre = std::make_unique<TFrmEACDovuz>();
        fenetre->resize(1300, 700);
        fenetre->show();
    }
    // The window holds a pointer to the selected pupil, so it goes before the base fixture does:
    // this body runs ahead of the base destructor.
    ~FenetreEACDovuz() override { fenetre.reset(); }

    // Deselects first, so that choosing the same model twice still starts from no pupil and not
    // from the one on screen. A failed ASSERT_NE leaves only this helper, and the calling test
    // goes on.
    void Selectionne(int modele)
    {
        fenetre->SelectionneEleve(nullptr);
        TEleve *e = EleveAvecModele(modele);
        ASSERT_NE(e, nullptr);
        // sendEvent delivers at once, so the message can live on the stack and the window has
        // handled it when the helper returns.
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e));
        QApplication::sendEvent(fenetre.get(), &m);
    }
    // What the cell keeps once typed into.
    QString Tape(int row, int col, const QString &texte)
    {
        // The commit runs the window's checks and its save, so the text read back may differ from
        // the text given: "o" comes back as "O", and a refused "A" typed over "O" comes back as
        // "O".
        fenetre->grdEvaluationQualification->commitCellText(row, col, texte);
        return fenetre->grdEvaluationQualification->cellText(row, col);
    }
    // The same round trip as Tape, on the company grid.
    QString TapeEntreprise(int row, int col, const QString &texte)
    {
        fenetre->grdEvaluation->commitCellText(row, col, texte);
        return fenetre->grdEvaluation->cellText(row, col);
    }
    QString Cellule(int row, int col) const
    {
        return fenetre->grdEvaluationQualification->cellText(row, col);
    }
    // Writes a picture for people to look at; no expectation depends on it. mkpath also succeeds
    // when the folder is already there.
    void Capture(const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        fenetre->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }
    // Builds the whole expected request, so that one comparison covers the kind, the title, the
    // text and the buttons.
    static MessageRequest Info(const QString &texte)
    {
        return {MessageKind::Information, QStringLiteral("Information"), texte, MessageButtons::Ok};
    }

    std::unique_ptr<TFrmEACDovuz> fenetre;
};

} // namespace

TEST_F(FenetreEACDovuz, EntetesEtPanneauxSelonLeModele)
{
    // No answer is queued: showing a pupil of these models must not open a box, which the last
    // line of the test checks.
    ScriptedMessageResponder boites;
    EXPECT_EQ(fenetre->lblTitre->text(), QStringLiteral("Evaluations qualifiantes"));
    EXPECT_TRUE(fenetre->panQualification->isHidden());
    EXPECT_TRUE(fenetre->panEntreprise->isHidden());
    EXPECT_FALSE(fenetre->lblSelection->isHidden());
    EXPECT_EQ(fenetre->lblSelection->text(),
              QStringLiteral("Veuillez sélectionner un élève concerné dans l'arborescence"));
    EXPECT_EQ(
        fenetre->grdEvaluation->cellText(0, 0),
        QStringLiteral("Qualité des contacts avec les collègues de travail et sens de la collaboration"));
    EXPECT_EQ(fenetre->grdEvaluation->cellText(7, 0), QStringLiteral("Évolution des apprentissages"));
    // One row per model: the heading put before the unit number, the legend of row 0, then whether
    // the qualification and company panels show. 513 shows both panels, 526 the company one alone,
    // 320 neither.
    const struct
    {
        int modele;
        const char16_t *entete;
        const char16_t *ligne;
        bool qualification;
        bool entreprise;
    } cas[] = {
        {527, u"UQ N°", u"O - N", true, false}, {1004, u"UAA N°", u"A / NA", true, false},
        {513, u"EAC N°", u"A/NA", true, true},  {526, u"", u"", false, true},
        {320, u"", u"", false, false},          {339, u"UAA N°", u"O - N", true, false},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(std::to_string(k.modele));
        Selectionne(k.modele);
        TStringGrid *g = fenetre->grdEvaluationQualification;
        ASSERT_EQ(g->columnCount(), 14);
        ASSERT_EQ(g->headingCount(), 7);
        const QString entete = QString::fromUtf16(k.entete);
        // Seven units share fourteen columns, two each. With u = 2 the caption ends in 3 and spans
        // columns 4 and 5, and column 5, the second of the pair, is headed "R". A model without
        // heading has empty captions, without even a number.
        for (int u = 0; u < 7; ++u) {
            EXPECT_EQ(g->headingCaption(u), entete.isEmpty() ? QString() : entete + QString::number(u + 1));
            EXPECT_EQ(g->headingColumns(u), (QList<int>{2 * u, 2 * u + 1}));
            EXPECT_EQ(g->headerText(2 * u + 1), QStringLiteral("R"));
        }
        // Row 0 repeats the legend of the allowed answers and cannot be selected. Answers are
        // therefore typed in row 1 and dates in row 2.
        for (int c = 0; c < 14; ++c) {
            EXPECT_EQ(g->cellText(0, c), QString::fromUtf16(k.ligne));
            EXPECT_FALSE(g->cellFlags(0, c) & Qt::ItemIsSelectable);
        }
        EXPECT_EQ(fenetre->panQualification->isHidden(), !k.qualification);
        EXPECT_EQ(fenetre->panEntreprise->isHidden(), !k.entreprise);
        // The hint to choose a pupil stays as long as neither panel shows, so it also appears for
        // a pupil whose model has no grid, such as 320.
        EXPECT_EQ(fenetre->lblSelection->isHidden(), k.qualification || k.entreprise);
        EXPECT_EQ(fenetre->Mode(), GrilleUAA::ModeleGrille(k.modele).Mode);
        if (k.modele == 513)
            Capture(QStringLiteral("EACDovuz.png"));
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(FenetreEACDovuz, SaisieOuiNonEtDates)
{
    Selectionne(527);
    // The limit is computed from the pupil's own year, and the day after it is the first date to
    // be refused. Testing both pins the boundary exactly.
    const QString fin = FormatDateShort(GrilleUAA::FinAnneeEleve(*eleve));
    const QString apres = FormatDateShort(GrilleUAA::FinAnneeEleve(*eleve) + 1);
    ScriptedMessageResponder boites;
    // "o" under unit 2's remediation.
    EXPECT_EQ(Tape(1, 3, QStringLiteral("o")), QStringLiteral("O"));
    // Unite gives the first answer, the remediation answer and the date. Column 3 is 2 * 1 + 1,
    // the second column of unit 2, so the "O" lands in the middle.
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"", "O", ""}));
    // Refused answers keep what is stored and store nothing.
    for (const char *refus : {"A", "oui", "NA"}) {
        SCOPED_TRACE(refus);
        // One answer is queued per refusal, because each refused text opens its own box.
        boites.Script(MessageAnswer::Ok);
        EXPECT_EQ(Tape(1, 3, QString::fromLatin1(refus)), QStringLiteral("O"));
        EXPECT_EQ(boites.Shown().last(), Info(QStringLiteral("Les valeurs autorisées sont : O(ui) - N(on)")));
    }
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"", "O", ""}));
    // Spaces around the answer are dropped and its case is raised before it is checked.
    EXPECT_EQ(Tape(1, 2, QStringLiteral(" n ")), QStringLiteral("N"));

    // A date under "N" (and under no answer at all) is refused.
    const int avant = static_cast<int>(boites.Shown().size());
    boites.Script(MessageAnswer::Ok);
    boites.Script(MessageAnswer::Ok);
    // Column 2 is unit 2, answered "N"; column 4 is unit 3, not answered. The refused date must
    // not create a row for unit 3, whose stored list stays empty.
    EXPECT_EQ(Tape(2, 2, QStringLiteral("01/03/2025")), QString());
    EXPECT_EQ(Tape(2, 4, QStringLiteral("01/03/2025")), QString());
    ASSERT_EQ(boites.Shown().size(), avant + 2);
    // The argument is 1 for this O/N grid and 2 for the A/NA grid of the next test, and the
    // wording changes with it: this text holds "UUA", the other "EAC".
    EXPECT_EQ(boites.Shown().at(avant), Info(GrilleUAA::MessageDateSansReponse(1)));
    EXPECT_TRUE(boites.Shown().at(avant).text.contains(QStringLiteral("UUA")));
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", ""}));
    EXPECT_EQ(Unite(kAnneeUAA, 3), QStringList());
    // After the last day of the year, or no date at all.
    for (const QString &faux : {apres, QStringLiteral("31/02/2025"), QStringLiteral("bientôt")}) {
        SCOPED_TRACE(faux.toStdString());
        boites.Script(MessageAnswer::Ok);
        EXPECT_EQ(Tape(2, 3, faux), QString());
        EXPECT_EQ(boites.Shown().last(), Info(GrilleUAA::MessageDateIncorrecte()));
    }
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", ""}));
    // The last day itself is taken, shown in the short format.
    EXPECT_EQ(Tape(2, 3, fin), fin);
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", fin}));
    // A date typed without leading zeros is accepted, replaces the former one, and is both shown
    // and stored as 01/03/2025.
    EXPECT_EQ(Tape(2, 3, QStringLiteral("1/3/2025")), QStringLiteral("01/03/2025"));
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", "01/03/2025"}));
    // The unit's first column, answered "N", shows no date.
    EXPECT_EQ(Cellule(2, 2), QString());
    // Emptied, the date is cleared.
    EXPECT_EQ(Tape(2, 3, QStringLiteral("  ")), QString());
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", ""}));
    // Everything went into the single row of unit 2; none of the refused entries left another.
    EXPECT_EQ(CompteUnites(), 1);

    // Shown again from the database.
    Selectionne(527);
    EXPECT_EQ(Cellule(1, 2), QStringLiteral("N"));
    EXPECT_EQ(Cellule(1, 3), QStringLiteral("O"));
    // An object is attached to the cells of a stored unit. Column 3 belongs to unit 2, which has a
    // row, and column 0 to unit 1, which has none.
    EXPECT_NE(CellObject(fenetre->grdEvaluationQualification, 1, 3), nullptr);
    EXPECT_EQ(CellObject(fenetre->grdEvaluationQualification, 1, 0), nullptr);
}

TEST_F(FenetreEACDovuz, SaisieAcquisNonAcquis)
{
    Selectionne(1004);
    ScriptedMessageResponder boites;
    EXPECT_EQ(Tape(1, 0, QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(Tape(1, 1, QStringLiteral("na")), QStringLiteral("NA"));
    // "O" is valid in the O/N grid but not here: the allowed answers follow the model of the
    // pupil.
    boites.Script(MessageAnswer::Ok);
    EXPECT_EQ(Tape(1, 1, QStringLiteral("O")), QStringLiteral("NA"));
    EXPECT_EQ(boites.Shown().last(),
              Info(QStringLiteral("Les valeurs autorisées sont : A (Acquis) - NA (Non Acquis)")));
    boites.Script(MessageAnswer::Ok);
    // Column 1 holds "NA", so it cannot take a date, whereas column 0 of the same unit holds "A"
    // and takes it on the next attempt. The date belongs to the unit, not to the column.
    EXPECT_EQ(Tape(2, 1, QStringLiteral("02/02/2025")), QString());
    EXPECT_EQ(boites.Shown().last(), Info(GrilleUAA::MessageDateSansReponse(2)));
    EXPECT_TRUE(boites.Shown().last().text.contains(QStringLiteral("EAC")));
    EXPECT_EQ(Tape(2, 0, QStringLiteral("02/02/2025")), QStringLiteral("02/02/2025"));
    EXPECT_EQ(Unite(kAnneeUAA, 1), (QStringList{"A", "NA", "02/02/2025"}));
    EXPECT_EQ(boites.Shown().size(), 2);
    // Turned to "NA", the first column no longer shows the date, which stays.
    EXPECT_EQ(Tape(1, 0, QStringLiteral("NA")), QStringLiteral("NA"));
    EXPECT_EQ(Cellule(2, 0), QString());
    EXPECT_EQ(Unite(kAnneeUAA, 1), (QStringList{"NA", "NA", "02/02/2025"}));
}

// Last year's units show until the unit has a row this year.
TEST_F(FenetreEACDovuz, Modele339MontreLanneePrecedente)
{
    // Unit 1 succeeded at the first answer, while unit 4 was "N" and then "O" at remediation. The
    // two cases show under which column the date of a past year appears.
    InsereUnitePrecedente(900001, 1, QStringLiteral("O"), QString(), QDate(2024, 5, 20));
    InsereUnitePrecedente(900002, 4, QStringLiteral("N"), QStringLiteral("O"), QDate(2024, 6, 3));
    ScriptedMessageResponder boites;
    // 527 comes first as a control: the same rows exist but must not show. 339 comes last because
    // the entries after the loop are typed into its grid.
    for (int modele : {527, 339}) {
        SCOPED_TRACE(modele);
        Selectionne(modele);
        const bool montre = modele == 339;
        EXPECT_EQ(Cellule(1, 0), montre ? QStringLiteral("O") : QString());
        EXPECT_EQ(Cellule(2, 0), montre ? QStringLiteral("20/05/2024") : QString());
        // Unit 4 starts at column 2 * (4 - 1) = 6. Its date shows in column 7, under the "O", and
        // not under the "N" of column 6.
        EXPECT_EQ(Cellule(1, 6), montre ? QStringLiteral("N") : QString());
        EXPECT_EQ(Cellule(2, 6), QString());
        EXPECT_EQ(Cellule(1, 7), montre ? QStringLiteral("O") : QString());
        EXPECT_EQ(Cellule(2, 7), montre ? QStringLiteral("03/06/2024") : QString());
    }
    // This year's unit 4 takes the place of last year's, both columns.
    EXPECT_EQ(Tape(1, 6, QStringLiteral("o")), QStringLiteral("O"));
    EXPECT_EQ(Cellule(1, 7), QString());
    EXPECT_EQ(Cellule(2, 7), QString());
    EXPECT_EQ(Unite(kAnneeUAA, 4), (QStringList{"O", "", ""}));
    // Last year's row is only displayed, never overwritten by an entry of this year.
    EXPECT_EQ(Unite(kAnneeUAA - 1, 4), (QStringList{"N", "O", "03/06/2024"}));
    Selectionne(339);
    EXPECT_EQ(Cellule(1, 6), QStringLiteral("O"));
    EXPECT_EQ(Cellule(1, 7), QString());
    // Unit 1 still has no row this year, so it goes on showing last year's answer.
    EXPECT_EQ(Cellule(1, 0), QStringLiteral("O"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(FenetreEACDovuz, EvaluationEnEntreprise)
{
    Selectionne(513);
    // Two answers for the two refused grades of the table, "A" and "x". Typing in the heading row
    // or in the criteria column is ignored without a box, or the count after the loop would be
    // higher.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_FALSE(fenetre->panEntreprise->isHidden());
    // Row 2 is a heading and shifts the numbering: rows 0 and 1 are criteria 1 and 2, and from row
    // 3 on the row number is the criterion number. The grid column goes into CoteEntreprise
    // unchanged. A null garde means that the cell must keep the text it had.
    const struct
    {
        int row, col;
        const char *texte;
        const char *garde; // the cell's text after
        int critere;       // 0: nothing stored
        const char *stocke;
    } cas[] = {
        {0, 1, "tb", "TB", 1, "TB"},
        {1, 4, " i", "I", 2, "I"},
        {3, 2, "s", "S", 3, "S"},
        {7, 3, "f", "F", 7, "F"},
        {3, 2, "A", "S", 3, "S"},
        {4, 1, "x", "", 0, nullptr},
        // The heading row and the criteria column take nothing.
        {2, 1, "B", "", 0, nullptr},
        {0, 0, "B", nullptr, 0, nullptr},
        // Emptied: the row stays, its grade empty.
        {0, 1, "", "", 1, ""},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(std::to_string(k.row) + "," + std::to_string(k.col) + " " + k.texte);
        // Read before typing, for the criteria column, whose text is compared with itself.
        const QString avant = fenetre->grdEvaluation->cellText(k.row, k.col);
        const QString apres = TapeEntreprise(k.row, k.col, QString::fromLatin1(k.texte));
        EXPECT_EQ(apres, k.garde ? QString::fromLatin1(k.garde) : avant);
        if (k.critere)
            EXPECT_EQ(CoteEntreprise(k.col, k.critere).toString(), QString::fromLatin1(k.stocke));
    }
    EXPECT_EQ(boites.Shown().size(), 2);
    EXPECT_EQ(boites.Shown().first(),
              Info(QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I")));
    // Four rows: criteria 1, 2, 3 and 7, each in a different column. The refused entries added
    // none, and the emptied grade still counts.
    EXPECT_EQ(
        Ligne(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_STAGE WHERE ELEVE_ID = ?"), {premier.eleveId})
            .value(0)
            .toInt(),
        4);
    // Read again: the grades in their cells, the heading row empty.
    Selectionne(513);
    EXPECT_EQ(fenetre->grdEvaluation->cellText(1, 4), QStringLiteral("I"));
    EXPECT_EQ(fenetre->grdEvaluation->cellText(3, 2), QStringLiteral("S"));
    EXPECT_EQ(fenetre->grdEvaluation->cellText(7, 3), QStringLiteral("F"));
    EXPECT_NE(CellObject(fenetre->grdEvaluation, 7, 3), nullptr);
    EXPECT_EQ(fenetre->grdEvaluation->cellText(2, 1), QString());
    EXPECT_TRUE(fenetre->grdEvaluation->cellAttributes(2, 1).readOnly);
    // Model 526: the company evaluation alone.
    Selectionne(526);
    EXPECT_FALSE(fenetre->panEntreprise->isHidden());
    EXPECT_TRUE(fenetre->panQualification->isHidden());
    // The grade entered under model 513 shows under 526 as well.
    EXPECT_EQ(fenetre->grdEvaluation->cellText(7, 3), QStringLiteral("F"));
    // Another year displayed: no pupil, no panel.
    TWindowMessage annee(MSG_ANNEE_CHANGEE);
    // This message carries no pupil: the change of year alone makes the window drop the one it
    // had.
    QApplication::sendEvent(fenetre.get(), &annee);
    EXPECT_EQ(fenetre->Eleve(), nullptr);
    EXPECT_TRUE(fenetre->panEntreprise->isHidden());
    EXPECT_FALSE(fenetre->lblSelection->isHidden());
}

// The EAC button docks this window when the pupil-record source asks for it,
// the integrated tests otherwise, and the pupil selected reaches it.
TEST_F(FenetreEACDovuz, LeBoutonEACChoisitLaFenetre)
{
    // Copied before the first change, since both loops below overwrite the source setting.
    const TQuioGlobalParams params = GlobalParams;
    // The third value is accepted in two spellings that differ only in case. An empty source
    // counts as not asking for the grid.
    const struct
    {
        const char *source;
        bool grille;
    } sources[] = {{"Siel (spécialisé)", true}, {"QUIO", true},    {"Quio", true},
                   {"Siel (ordinaire)", false}, {"ProEco", false}, {"", false}};
    for (const auto &s : sources) {
        GlobalParams.SRCINFELEV = QString::fromUtf8(s.source);
        EXPECT_EQ(GrilleQualificationActive(), s.grille) << s.source;
    }
    // Gives the pupil a model of the O/N kind, which is why the docked window is later expected to
    // show "UQ N°1".
    EleveAvecModele(527);
    // The fixture's own window is closed, as this test looks at the one docked by the main window.
    fenetre.reset();
    RegisterEpreuveCommands();
    RegisterEACDovuzCommand();
    // Undone even when an assertion stops the test.
    struct TRemiseEAC
    {
        TQuioGlobalParams params;
        // Commands, hooks and settings are global and would reach the tests that follow. Being
        // declared outside the loop, this object is destroyed after the main windows opened inside
        // it.
        ~TRemiseEAC()
        {
            UnregisterModuleCommand(QStringLiteral("btnEAC"));
            UnregisterModuleCommand(QStringLiteral("btnEACProf"));
            EpreuveHooks() = {};
            GlobalParams = params;
        }
    } remise{params};
    ScriptedMessageResponder boites;
    for (const bool grille : {true, false}) {
        SCOPED_TRACE(grille);
        auto main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                           ModuleIndex(QStringLiteral("Bulletins")), QSize(1300, 800));
        // The session reads the settings: the source is set after it.
        GlobalParams.SRCINFELEV =
            grille ? QStringLiteral("Siel (spécialisé)") : QStringLiteral("Siel (ordinaire)");
        // The pupil is looked up in the main window's own school because the tree nodes are
        // compared with it by pointer.
        TEleve *e = main->Ecole()->GetEleveById(premier.eleveId);
        bool trouve = false;
        // Stops at the first node of the pupil. The change handler is called directly after the
        // item is made current, so the selection is handled before the button is triggered.
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it && !trouve; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
                trouve = true;
            }
        ASSERT_TRUE(trouve);
        auto *a = main->barModule->findChild<QAction *>(QStringLiteral("btnEAC"));
        ASSERT_NE(a, nullptr);
        a->trigger();
        // Lets pending events run before the docked form is examined.
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmEACDovuz *>(main->DockedForm());
        // The cast gives null for any other kind of form, so one expectation covers both
        // directions of the choice.
        EXPECT_EQ(f != nullptr, grille);
        if (f) {
            EXPECT_EQ(f->Eleve(), e);
            EXPECT_FALSE(f->panQualification->isHidden());
            EXPECT_EQ(f->grdEvaluationQualification->headingCaption(0), QStringLiteral("UQ N°1"));
        } else {
            EXPECT_NE(qobject_cast<TFrmEpreuve *>(main->DockedForm()), nullptr);
        }
    }
}

// A refused save and a grid without report-card model: an error box, nothing
// stored, the grid showing what is stored.
TEST_F(FenetreEACDovuz, EnregistrementRefuseEtGrilleSansModele)
{
    // The pupil is selected with full rights; only the right to modify is withdrawn afterwards, so
    // the refusal comes from the save and not from the display.
    Selectionne(513);
    const TUser avant = CurrentUser;
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    CurrentUser = lecture;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        // Both texts are valid grades, so the checks on the text let them through. The save then
        // fails with a box of kind Error, not Information, and the cell returns to its stored,
        // empty state.
        EXPECT_EQ(Tape(1, 0, QStringLiteral("a")), QString());
        EXPECT_EQ(TapeEntreprise(0, 1, QStringLiteral("tb")), QString());
        ASSERT_EQ(boites.Shown().size(), 2);
        for (const MessageRequest &b : boites.Shown())
            EXPECT_EQ(b.kind, MessageKind::Error);
    }
    CurrentUser = avant;
    EXPECT_EQ(CompteUnites(), 0);
    // isValid tells a missing grade from an empty one, which toString would render alike.
    EXPECT_FALSE(CoteEntreprise(1, 1).isValid());

    // The grid loses its definition: the message, and the panels as they were.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // With the rights restored, this entry creates the one row that the end of the test counts,
    // and the "A" that must remain on screen.
    EXPECT_EQ(Tape(1, 0, QStringLiteral("a")), QStringLiteral("A"));
    fenetre->SelectionneEleve(nullptr);
    Selectionne(513);
    Execute(QStringLiteral("DELETE FROM BULLETIN_CLASSE"), {});
    // The school is built anew after the deletion so that it is read without a report-card model.
    // The former one is released first, so the two never exist together.
    ecole.reset();
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeUAA, QString(), false, TDateTime(),
                                     std::nullopt, false);
    TEleve *sansModele = ecole->GetEleveById(premier.eleveId);
    // Sent directly, not through Selectionne, whose first step deselects the pupil and would alter
    // the panels expected to stay as they were.
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(sansModele));
    QApplication::sendEvent(fenetre.get(), &m);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().kind, MessageKind::Error);
    EXPECT_TRUE(boites.Shown().first().text.startsWith(
        QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille")));
    EXPECT_FALSE(fenetre->panQualification->isHidden());
    EXPECT_FALSE(fenetre->panEntreprise->isHidden());
    EXPECT_EQ(Cellule(1, 0), QStringLiteral("A"));
    // They show the former pupil's results: they take nothing more.
    EXPECT_FALSE(fenetre->panQualification->isEnabled());
    EXPECT_EQ(fenetre->Eleve(), nullptr);
    // Without a pupil the commit stores nothing and the cell comes back empty; the row counted
    // next is the "A" entered earlier.
    EXPECT_EQ(Tape(1, 1, QStringLiteral("N")), QString());
    EXPECT_EQ(CompteUnites(), 1);
}
