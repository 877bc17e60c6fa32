// The common-core dashboard docked from the "Bulletins" tab ("Tableau de
// bord") on the S1 fixture, the clock in the second period.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/MatriceFastRepport.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/BulletinTroncCommun.h"
#include "reportcard/tests/TroncCommunFixture.h"
#include "reportcard/ui/Frm_BulletinTroncCommun.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/BulletinEvaluation.h"
#include "shell/EvaluationButton.h"
#include "shell/Frm_Main.h"
#include "shell/OutlookTabs.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace tableaudebordtest {

// Drives the docked dashboard form inside a real main window and checks what its widgets show,
// store and print. Ouvre() opens a session, applies the two display settings held by the test
// object and triggers the toolbar command; Selectionne() then picks a pupil in the tree, and the
// small helpers click, type or read cells back. The settings must therefore be set before Ouvre(),
// and an open window is destroyed before the next one is created. Stored results are checked in
// the database or in a school read afresh, and printing goes to a substitute library function that
// keeps the data file's content.
class TableauDeBord : public ::testing::Test
{
protected:
    TableauDeBord() { RegisterBulletinTroncCommunCommand(); }
    // The window goes first, while the command is still registered. Left to the member's own
    // destruction, it would outlive the unregistration, because members are destroyed after this
    // body has run.
    ~TableauDeBord() override
    {
        main.reset();
        UnregisterBulletinTroncCommunCommand();
    }

    // The returned form is the one docked in main, so the pointer is dead once main is reset. It
    // is null when the button is missing or when the docked form is of another type, which is why
    // callers assert on it.
    TFrmBulletinTroncCommun *Ouvre()
    {
        // The index serves twice: as the module to open and as a bit position in the rights mask,
        // where it is joined with the bit for the school module.
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        // One user a session: each login writes its user row.
        main = OuvreSessionPrincipale(QStringLiteral("TABLEAU%1").arg(++sessions),
                                      (1 << module) | (1 << ModuleDroit::Etablissement), module,
                                      QSize(1400, 900));
        // The session reads the school's settings again: the test's own come
        // back after it.
        GlobalParams.TRONC_ABCD = abcd;
        GlobalParams.TC_NO_NOTE = sansNote;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnTableauDeBord"));
        // EXPECT instead of ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns a pointer. The explicit return below does that work.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Tableau de bord"));
        commande->trigger();
        return qobject_cast<TFrmBulletinTroncCommun *>(main->DockedForm());
    }

    // A failed ASSERT leaves only this helper, not the calling test, so the test goes on with
    // whatever pupil was displayed before.
    void Selectionne(int id)
    {
        QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, id, true);
        ASSERT_NE(noeud, nullptr) << id;
        main->tvArbreItm->setCurrentItem(noeud);
    }

    // What typing does: the text replaced by an edit of the user's.
    static void Tape(QPlainTextEdit *memo, const QString &texte)
    {
        // Inserting over the selection is an edit of the existing document. setPlainText would
        // reset the document with its undo history, as a load does, and so would not stand for
        // typing.
        memo->selectAll();
        memo->insertPlainText(texte);
    }

    static void Quitte(QWidget *w)
    {
        // The event is sent straight to the widget, so the result does not depend on which window
        // the desktop has made active. sendEvent is synchronous: whatever the form stores on
        // leaving is stored when this returns, and the event may live on the stack.
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &sortie);
    }

    // The levels of the rows' cells, and their captions.
    static QList<QList<int>> Etats(const TBulletinEvaluation &g)
    {
        // One inner list per subject, of differing lengths: {{4, 2, 0}, {3, 0}, {0}} is a subject
        // of three units, one of two and one with a single cell.
        QList<QList<int>> etats;
        for (int l = 0; l < g.RowCount(); ++l) {
            QList<int> ligne;
            for (int u = 0; u < g.Ligne(l)->Count(); ++u)
                ligne << g.Unite(l, u)->Etat();
            etats << ligne;
        }
        return etats;
    }

    // The pressed result button ("" for none).
    static QString Enfonce(const TFrmBulletinTroncCommun &f)
    {
        // The captions are joined instead of stopping at the first pressed button. Two buttons
        // down would give a text such as "DépasséAcquis", which matches no expected caption, so
        // the comparison also proves that one button at most is pressed.
        QString nom;
        for (const TEvaluationButton *b : f.btnResultat)
            if (b->Down())
                nom += b->text();
        return nom;
    }

    static void Clique(TFrmBulletinTroncCommun &f, int ligne, int unite)
    {
        // The rectangle is asked for at each click, so the point stays inside the cell whatever
        // the current row height.
        QTest::mouseClick(f.Evaluation, Qt::LeftButton, {}, f.Evaluation->RectUnite(ligne, unite).center());
    }

    // Read by Ouvre() only: a change made while a window is open has no effect before the next
    // opening.
    bool abcd = false;
    bool sansNote = false;
    int sessions = 0;
    // The order of these last three members matters. They are destroyed in reverse, so the window
    // goes before the fixture whose rows it displays, and the globals' snapshot goes last.
    GlobalsSnapshot globals;
    TroncCommunFixture f;
    std::unique_ptr<TFrmMain> main;
};

// The units of each subject with the pupil's letters on both scales; the
// selected unit's outcome, comment, mark and pressed button.
TEST_F(TableauDeBord, UnitsAndLettersOnBothScales)
{
    // The same stored rows are read under both settings. The first unit is level 4 ("Dépassé") on
    // one scale and level 1 ("Acquis") on the other, while the second falls from 2 to 0. Level 0
    // presses no button, hence the empty captions.
    const struct
    {
        bool abcd;
        QList<QList<int>> etats;
        // Français 1, 2, 3, Mathématiques 1, 2.
        QStringList boutons;
    } cas[] = {
        {false, {{4, 2, 0}, {3, 0}, {0}}, {"Dépassé", "En cours", "", "Non acquis", ""}},
        {true, {{1, 0, 0}, {0, 0}, {0}}, {"Acquis", "", "", "", ""}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.abcd ? "A to D" : "B V J O");
        abcd = c.abcd;
        TFrmBulletinTroncCommun *form = Ouvre();
        ASSERT_NE(form, nullptr);
        Selectionne(f.eleveS1);
        // Pointers are compared, so the form has to show the main window's own pupil object, not a
        // copy loaded separately.
        ASSERT_EQ(form->EleveAffiche(), main->Ecole()->GetEleveById(f.eleveS1));
        EXPECT_EQ(form->NotebookPrincipal->currentWidget()->objectName(), QStringLiteral("Bulletin"));
        const TBulletinEvaluation &g = *form->Evaluation;
        ASSERT_EQ(g.RowCount(), 3);
        EXPECT_EQ(g.Ligne(0)->Caption(), QStringLiteral("Français"));
        EXPECT_EQ(g.Ligne(1)->Caption(), QStringLiteral("Mathématiques"));
        EXPECT_EQ(g.Ligne(2)->Caption(), QStringLiteral("Éveil"));
        EXPECT_EQ(g.Unite(0, 2)->Code(), QStringLiteral("FR-U3"));
        // A subject without units still gets one cell, with this text and a null Unite. Code that
        // walks the cells must expect that null.
        EXPECT_EQ(g.Unite(2, 0)->Libelle(), QStringLiteral("Aucune unité définie"));
        EXPECT_EQ(g.Unite(2, 0)->Unite, nullptr);
        EXPECT_EQ(Etats(g), c.etats);

        const struct
        {
            int ligne, unite;
            const char *remarques, *note, *attendu;
        } cellules[] = {
            {0, 0, "Très bien & précis", "17 / 20", "Dégager l'idée <principale> d'un \"texte\""},
            {0, 1, "À revoir", "11 / 20", "S'exprimer"},
            {0, 2, "Non évalué", "", "Rédiger un texte"},
            {1, 0, "Œuvre inachevée", "", "Calculer"},
            {1, 1, "", "", "Construire"},
        };
        // The five cells stand in the same order as c.boutons, since one index serves both lists.
        // The placeholder cell of the third subject is left out.
        for (int i = 0; i < 5; ++i) {
            const auto &cel = cellules[i];
            SCOPED_TRACE(i);
            Clique(*form, cel.ligne, cel.unite);
            EXPECT_EQ(form->memRemarques->toPlainText(), QString::fromUtf8(cel.remarques));
            EXPECT_EQ(form->btnNote->text(), QString::fromUtf8(cel.note));
            EXPECT_EQ(form->memAttenduGenerique->toPlainText(), QString::fromUtf8(cel.attendu));
            EXPECT_EQ(Enfonce(*form), c.boutons[i]);
        }
        Clique(*form, 0, 0);
        EXPECT_EQ(form->RichEdit1->toPlainText(),
                  QStringLiteral("Unité sélectionnée :  Français > FR-U1 : Lire & comprendre"));
        if (!c.abcd) {
            ouverturebulletin::CaptureEcran(*main, QStringLiteral("tableau_de_bord_s1"));
            ouverturebulletin::CaptureEcran(*form, QStringLiteral("tableau_de_bord_s1_fenetre"));
        }
        // Ends this session before the loop opens the next. Otherwise Ouvre() would build the
        // second window while the first was still alive, as assigning to main deletes the old one
        // only afterwards.
        main.reset();
    }
}

// Pupils that cannot be shown: none, outside the common core, without card;
// the displayed pupil's results follow 6054.
TEST_F(TableauDeBord, RefusalsAndReload)
{
    TFrmBulletinTroncCommun *form = Ouvre();
    ASSERT_NE(form, nullptr);
    const struct
    {
        int id;
        const char *message;
    } cas[] = {
        {f.eleveAutre, "Veuillez sélectionner un élève de 1re année secondaire du tronc commun"},
        {0, "Veuillez sélectionner un élève dans l'arborescence"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.message);
        // The selection is broadcast directly, without the tree, so the form must react to the
        // message alone. Identifier 0 is the case without a pupil.
        TWindowMessage m(MSG_ELEVE_SELECTIONNE,
                         TWindowMessage::FromPointer(main->Ecole()->GetEleveById(c.id)));
        SendToAllWindows(m);
        EXPECT_EQ(form->NotebookPrincipal->currentWidget()->objectName(), QStringLiteral("NonDisponible"));
        EXPECT_EQ(form->lblInfoComplement->text(), QString::fromUtf8(c.message));
        // A refusal folds the detail panel and empties the rows, so nothing of an earlier pupil
        // can remain visible. The panel is back at 210 once a valid pupil is selected below.
        EXPECT_EQ(form->PanDetail->width(), 0);
        EXPECT_EQ(form->Evaluation->RowCount(), 0);
    }

    Selectionne(f.eleveS1);
    EXPECT_EQ(form->NotebookPrincipal->currentWidget()->objectName(), QStringLiteral("Bulletin"));
    EXPECT_EQ(form->PanDetail->width(), 210);
    EXPECT_EQ(form->lblNomEleve->text(), main->Ecole()->GetEleveById(f.eleveS1)->NOM.toUpper());
    ASSERT_NE(form->ImagePhoto->pixmap().toImage().size(), QSize(0, 0));
    // The stored letter ' j ', in lower case with blanks around it, was read as level 2. Replaced
    // by 'V' it must give 1, so only the second cell of the first row changes: {4, 2, 0} becomes
    // {4, 1, 0}.
    ExecSql(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE_MODUL SET POURCENTAGE = 'V' WHERE MODULE_NUM = 2 AND "
                       "POURCENTAGE = ' j '"));
    // No pupil is selected again here: the message by itself must make the form read the displayed
    // pupil's results anew.
    TWindowMessage recharge(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(recharge);
    EXPECT_EQ(Etats(*form->Evaluation), (QList<QList<int>>{{4, 1, 0}, {3, 0}, {0}}));

    // A pupil of S1 without card.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(f.eleveS1Bis));
    // The pupil object may hold cards already loaded. They are released so that the selection
    // meets the deleted row instead of a copy in memory.
    main->Ecole()->GetEleveById(f.eleveS1Bis)->ReleaseBulletins();
    Selectionne(f.eleveS1Bis);
    EXPECT_EQ(form->lblInfoComplement->text(), QStringLiteral("Aucun bulletin n'est attribué à cet élève"));
}

// A result button only says where results are typed; nothing changes and
// the stored result is pressed again. Without marks there is no mark button.
TEST_F(TableauDeBord, ResultButtonsOnlyInform)
{
    TFrmBulletinTroncCommun *form = Ouvre();
    ASSERT_NE(form, nullptr);
    Selectionne(f.eleveS1);
    Clique(*form, 0, 0);
    ASSERT_EQ(Enfonce(*form), QStringLiteral("Dépassé"));
    for (TEvaluationButton *b :
         {form->btnResultat[0], form->btnResultat[2], form->btnResultat[3], form->btnNote}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // A new responder for each button, so that the count of one box below concerns this click
        // alone.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Les résultats sont à encoder sur Lumeval."));
        EXPECT_EQ(Enfonce(*form), QStringLiteral("Dépassé"));
    }
    // Looks at the table itself: the row with letter B and mark 17 must still be there after the
    // four clicks, not merely be displayed as before.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE POURCENTAGE = "
                                  "'B' AND COTE_CHIFFRE = '17'"))
            .toInt(),
        1);
    main.reset();

    // Set before Ouvre(), which copies it over the settings the new session has read. The global
    // is also set at once, so the value already holds while the session opens.
    sansNote = true;
    GlobalParams.TC_NO_NOTE = true;
    form = Ouvre();
    ASSERT_NE(form, nullptr);
    // The button must not exist at all. A hidden one would still be found among the form's
    // children.
    EXPECT_EQ(form->btnNote, nullptr);
    EXPECT_EQ(form->findChild<TEvaluationButton *>(QStringLiteral("btnNote")), nullptr);
}

// The two period memos show the chosen period (the current one first) and
// are stored when left; the two period bars stay together; the
// communication is the school's; the period stays from one pupil to the
// next.
TEST_F(TableauDeBord, MemosAreStoredOnLeaving)
{
    TFrmBulletinTroncCommun *form = Ouvre();
    ASSERT_NE(form, nullptr);
    Selectionne(f.eleveS1);
    // Periods count from 1 and tabs from 0, so period 2 goes with tab index 1, and tab 0 with
    // period 1 further down.
    EXPECT_EQ(form->PeriodeAffichee, 2);
    EXPECT_EQ(form->tabPeriodeSynthese->ActiveIndex(), 1);
    EXPECT_EQ(form->memSyntheseClasse->toPlainText(), QStringLiteral("Deuxième période : en progrès"));
    EXPECT_EQ(form->memVieScolaire->toPlainText(), QStringLiteral("Calme en classe"));
    EXPECT_EQ(form->memCommunication->toPlainText(),
              QStringLiteral("Réunion des parents le 3 mars & le 4 (salle « A »)."));

    // Shown, not typed: leaving stores nothing.
    Quitte(form->memCommunication);
    EXPECT_EQ(DataModule1->GetSchoolParameter(4), form->memCommunication->toPlainText());
    Tape(form->memSyntheseClasse, QStringLiteral("Synthèse du conseil « février »"));
    Quitte(form->memSyntheseClasse);
    // The limit applies to the memo itself: of 300 characters typed, 255 remain on screen, and the
    // same 255 are found in the stored period at the end.
    Tape(form->memVieScolaire, QString(300, QLatin1Char('v')));
    EXPECT_EQ(form->memVieScolaire->toPlainText().size(), 255);
    Quitte(form->memVieScolaire);
    Tape(form->memCommunication, QStringLiteral("Congé le 1er mai"));
    Quitte(form->memCommunication);
    EXPECT_EQ(DataModule1->GetSchoolParameter(4), QStringLiteral("Congé le 1er mai"));

    // The click is made on one bar and the index read on the other, which shows that both follow
    // PeriodeAffichee.
    QTest::mouseClick(form->tabPeriodeVieScolaire, Qt::LeftButton, {},
                      form->tabPeriodeVieScolaire->TabRect(0).center());
    EXPECT_EQ(form->PeriodeAffichee, 1);
    EXPECT_EQ(form->tabPeriodeSynthese->ActiveIndex(), 0);
    EXPECT_EQ(form->memSyntheseClasse->toPlainText(), QStringLiteral("Synthèse <\"bonne\"> & 'sérieuse'"));
    EXPECT_EQ(form->memVieScolaire->toPlainText(), QStringLiteral("Vie scolaire : Œuvre commune ≥ 2"));

    // Another pupil, the period kept.
    Selectionne(f.eleveS1Bis);
    EXPECT_EQ(form->PeriodeAffichee, 1);
    EXPECT_EQ(form->tabPeriodeVieScolaire->ActiveIndex(), 0);
    EXPECT_TRUE(form->memSyntheseClasse->toPlainText().isEmpty());

    // A second school object reads everything from the database again. Checking the window's own
    // pupil would pass even if the texts had been changed in memory only.
    TEcole relue(QStringLiteral("0"), TroncCommunFixture::kAnnee, QString(), false, TDateTime(), std::nullopt,
                 false);
    TBulletinElevePeriodes *periodes = relue.GetEleveById(f.eleveS1)->GetBulletin()->GetPeriodes();
    EXPECT_EQ(periodes->FindPeriode(2)->GetCommentaireTitulaire(),
              QStringLiteral("Synthèse du conseil « février »"));
    EXPECT_EQ(periodes->FindPeriode(2)->REMARQUES_EDUCATEUR, QString(255, QLatin1Char('v')));
    // Period 1 was displayed after the typing in period 2. Its unchanged remark shows that the
    // typed text went to the period displayed at that time.
    EXPECT_EQ(periodes->FindPeriode(1)->REMARQUES_EDUCATEUR,
              QStringLiteral("Vie scolaire : Œuvre commune ≥ 2"));
}

// The layout buttons: the rows fitted to the scroll box (remembered by the
// next window), the tab panel folded and unfolded, the detail panel narrowed.
TEST_F(TableauDeBord, LayoutButtons)
{
    TFrmBulletinTroncCommun *form = Ouvre();
    ASSERT_NE(form, nullptr);
    Selectionne(f.eleveS1);
    ASSERT_EQ(form->Evaluation->HauteurLigne(), 44);
    form->btnAdapterVue->click();
    // Whole division of the visible height by the three subjects: a viewport of 400 would give
    // rows of 133.
    const int ajustee = form->ScrollBox1->viewport()->height() / 3;
    EXPECT_GT(ajustee, 44);
    EXPECT_EQ(form->Evaluation->HauteurLigne(), ajustee);
    EXPECT_EQ(form->Evaluation->RowCount(), 3);
    main.reset();

    form = Ouvre();
    ASSERT_NE(form, nullptr);
    Selectionne(f.eleveS1);
    // The new window starts with the button already checked and the rows already fitted, without a
    // click. The next click must bring back the default height of 44.
    EXPECT_TRUE(form->btnAdapterVue->isChecked());
    EXPECT_EQ(form->Evaluation->HauteurLigne(), form->ScrollBox1->viewport()->height() / 3);
    form->btnAdapterVue->click();
    EXPECT_FALSE(form->btnAdapterVue->isChecked());
    EXPECT_EQ(form->Evaluation->HauteurLigne(), 44);

    // Each step is one click followed by the expected size and caption, so the steps depend on
    // their order. The detail panel goes from 210 to 30, then opens to 182 and not to its first
    // width, then folds to 30 again.
    const struct
    {
        QToolButton *bouton;
        QWidget *panneau;
        bool hauteur;
        QList<QPair<int, QString>> etapes;
    } cas[] = {
        {form->btnStretchPanel, form->PanOnglet, true, {{74, "t"}, {206, "u"}}},
        {form->btnSizePanel, form->PanDetail, false, {{30, "<<"}, {182, ">>"}, {30, "<<"}}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.bouton->objectName().toStdString());
        for (const auto &[taille, texte] : c.etapes) {
            c.bouton->click();
            // Lets pending layout events run, as the sizes read next may otherwise be those from
            // before the click.
            QApplication::processEvents();
            EXPECT_EQ(c.hauteur ? c.panneau->height() : c.panneau->width(), taille);
            EXPECT_EQ(c.bouton->text(), texte);
        }
    }
}

// A print receiver as the wizard: the offer, then the choice printed through
// the bridge's seam (the pupil outside the common core left out).
class RecepteurOffreTC : public QObject
{
public:
    RecepteurOffreTC() { RegisterMessageReceiver(this); }
    ~RecepteurOffreTC() override { UnregisterMessageReceiver(this); }
    bool recu = false;
    TPrintOfferMessage copie;

protected:
    // The offer belongs to the sender and may be gone once it is delivered, so its fields are
    // copied one by one for the checks that follow.
    void customEvent(QEvent *event) override
    {
        if (const TPrintOfferMessage *offre = TPrintOfferMessage::FromEvent(event)) {
            recu = true;
            copie.ChooseClasses = offre->ChooseClasses;
            copie.ChoosePeriod = offre->ChoosePeriod;
            copie.ChooseTeachers = offre->ChooseTeachers;
            copie.ChooseStaff = offre->ChooseStaff;
            copie.SelectedId = offre->SelectedId;
            copie.Reports = offre->Reports;
            copie.Sender = offre->Sender;
        }
    }
};

// The print function is a plain C function without a context argument, so the data it receives has
// to go through static storage. That list lasts beyond one test and must be cleared before use.
QList<QByteArray> &DonneesImprimeesTC()
{
    static QList<QByteArray> donnees;
    return donnees;
}

extern "C" void ShowRepportTableauDeBord(const char16_t *, const char16_t *, const char16_t *dataPath,
                                         int32_t, int32_t)
{
    QFile fichier(QString::fromUtf16(dataPath));
    // The content is read during the call, since only a path is received. A file that cannot be
    // opened still adds an empty entry: the number of calls stays right and the content checks
    // fail.
    DonneesImprimeesTC() << (fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray());
}

TEST_F(TableauDeBord, PrintOfferAndChoice)
{
    TFrmBulletinTroncCommun *form = Ouvre();
    ASSERT_NE(form, nullptr);
    Selectionne(f.eleveS1);
    RecepteurOffreTC wizard;
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(form, &demande);
    ASSERT_TRUE(wizard.recu);
    EXPECT_TRUE(wizard.copie.ChooseClasses);
    EXPECT_TRUE(wizard.copie.ChoosePeriod);
    EXPECT_FALSE(wizard.copie.ChooseTeachers);
    EXPECT_FALSE(wizard.copie.ChooseStaff);
    EXPECT_TRUE(wizard.copie.Reports.isEmpty());
    EXPECT_EQ(wizard.copie.SelectedId, f.eleveS1);
    EXPECT_EQ(wizard.copie.Sender, form);

    DonneesImprimeesTC().clear();
    SetPrintingLibraryLoaderForTests([] {
        return std::optional<TPrintingLibraryEntries>({&ShowRepportTableauDeBord, nullptr});
    });
    TPrintChoiceMessage choix;
    choix.Students = {QString::number(f.eleveAutre), QString::number(f.eleveS1)};
    QCoreApplication::sendEvent(form, &choix);
    // The substitute is removed before the assertions. A failing ASSERT would leave the test at
    // once, and the substitute would stay in place for later tests.
    SetPrintingLibraryLoaderForTests({});
    ASSERT_EQ(DonneesImprimeesTC().size(), 1);
    // Two pupils were asked for, the one outside the common core first. A single element with the
    // other pupil's identifier proves that the first was skipped without stopping the print.
    EXPECT_EQ(DonneesImprimeesTC()[0].count("<Eleve"), 1);
    const QByteArray attendu = QByteArrayLiteral("EleveID=\"") + QByteArray::number(f.eleveS1) + '"';
    EXPECT_TRUE(DonneesImprimeesTC()[0].contains(attendu));
    // The displayed pupil keeps his card.
    EXPECT_EQ(form->Evaluation->RowCount(), 3);
}

} // namespace tableaudebordtest
