// The newer grid's justification dialog answered by "Valider": what it says
// is stored in the pupil's register, or the user is told why not.
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_Absence2.h"
#include "absences/ui/Frm_InfoAbsence2.h"
#include "absences/ui/PageJustificatifs.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/PagesParam.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

namespace {

using M = MessageAnswer;

// Drives the newer week grid as a user would: the main window is opened, a primary pupil chosen in
// the tree, a cell of that pupil clicked, the dialog answered from a modal handler, and the
// outcome read back with SQL. The constructor leaves `main`, `eleve` and `grille` ready;
// ClicSemaine carries the click and the dialog, Justifies reads one day of the pupil. The tests
// set the displayed date before clicking, because a column only names a half-day of the week
// shown. `eleve` and `grille` are borrowed through `main` and must not be used once it is reset.
class JustificatifValider : public AbsencesMoisDb
{
protected:
    JustificatifValider()
    {
        InstallGrillesAbsences();
        GlobalParams.PRJ_ABS_FO = true;
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 800));
        // The newer grid offers the nursery and primary models only.
        main->Ecole()->GetModeleJustificatifs()->FindById(medical)->Fondamental = true;
        eleve = Primaire();
        // Selecting the node is followed by a direct call of the change handler, so the pupil is
        // current before the grid's action is triggered below.
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == eleve) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
            }
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnGrilleAbsences"));
        // A missing action is tolerated here because gtest's ASSERT macros cannot be used in a
        // constructor; `grille` then has to be checked by the tests.
        if (a)
            a->trigger();
        QCoreApplication::processEvents();
        grille = qobject_cast<TFrmAbsence2 *>(main->DockedForm());
    }
    // The window goes first, while the commands and the docking handler it may still call are
    // registered; the two commands and the handler are removed only after that.
    ~JustificatifValider() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGrilleAbsences"));
        UnregisterModuleCommand(QStringLiteral("btnDetailAbsences"));
        RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES, nullptr);
    }

    // Takes the first pupil of a nursery or primary class who is not in `mois.marquesIds`, so that
    // marks already in the month do not disturb the counts. Returns null when there is none.
    TEleve *Primaire()
    {
        for (int id : school.studentIds) {
            TEleve *e = main->Ecole()->GetEleveById(id);
            if (e && e->Classe->IsFondamental() && !mois.marquesIds.contains(id))
                return e;
        }
        return nullptr;
    }

    // The pupil's periods of the day justified by a model, and their remark.
    struct Lu
    {
        int periodes = 0;
        QString remarques;
        int numero = 0;
    };
    // Counts absence periods, not justifications: one justification covering eight periods gives
    // 8. The bounds are half-open, from `d` up to but excluding `d + 1`, so any time of that day
    // matches and midnight of the next does not. An aggregate without GROUP BY returns one row
    // even when nothing matches, hence no Eof test before reading the fields.
    Lu Justifies(TDateTime d, int modele)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT COUNT(*), MAX(J.REMARQUES), MAX(J.JUSTIF_NUM) FROM ABSENCES A "
                                   "JOIN JUSTIFICATIFS J "
                                   "ON J.JUSTIF_ID = A.JUSTIF_ID WHERE A.ELEVE_ID = :iEleve AND "
                                   "J.TYPE_JUSTIF_ID = :iModele AND A.DATE_ABS >= :dDu AND A.DATE_ABS < :dAu"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele);
        q.ParamByName(QStringLiteral("dDu")).SetAsDateTime(d);
        q.ParamByName(QStringLiteral("dAu")).SetAsDateTime(d + 1);
        q.Open();
        return {q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsInteger()};
    }

    // A click on the pupil's week cell (1 Monday morning ... 10 Friday
    // afternoon) with the model tool, the dialog answered by `repond`.
    QString ClicSemaine(int colonne, const std::function<void(TFrmInfoAbsence2 &)> &repond,
                        const QString &outil = QStringLiteral("M"))
    {
        grille->BoutonOutil(outil)->click();
        TStringGrid *g = grille->grdSemaine;
        // The current cell is set first because the click position below is computed from
        // currentRow().
        g->setCurrentCell(grille->LigneEleve(g, eleve), colonne);
        // Stays as the returned value when the click opens no dialog, which lets a test tell a
        // refusal made beforehand from one made inside the dialog.
        QString titre = QStringLiteral("(aucun dialogue)");
        // The handler must exist before the click and outlive it, since the dialog is answered
        // while mouseClick is still running. It returns the result that `repond` left on the
        // dialog, so the button clicked there decides the outcome. A dialog of another type is
        // left unanswered, but its title is still reported.
        ScopedModalHandler h([&](QDialog &d) {
            titre = d.windowTitle();
            auto *dlg = qobject_cast<TFrmInfoAbsence2 *>(&d);
            if (dlg)
                repond(*dlg);
            return d.result();
        });
        // visualRect() is in viewport coordinates, so the click is sent to the viewport and not to
        // the grid itself.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(g->currentRow(), colonne)).center());
        return titre;
    }

    // Closes the docked grid and opens it again through the same action. `grille` is read afresh
    // from DockedForm(), as the earlier pointer belongs to the form that was undocked.
    void RouvreGrille()
    {
        main->UndockModuleForm();
        main->barModule->findChild<QAction *>(QStringLiteral("btnGrilleAbsences"))->trigger();
        QCoreApplication::processEvents();
        grille = qobject_cast<TFrmAbsence2 *>(main->DockedForm());
    }

    std::unique_ptr<TFrmMain> main;
    TEleve *eleve = nullptr;
    TFrmAbsence2 *grille = nullptr;
    // 19 November 2024 is a Tuesday, so its morning is column 3 of the week cells; the tests click
    // that column and query this date, and the two must change together.
    const TDateTime mardi = TDateTime::EncodeDate(2024, 11, 19);
};

// Counts the whole table, whoever the pupil is. It also sees a justification stored without any
// absence attached, which the join in Justifies would miss.
int JustificatifsStockes()
{
    return FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt();
}

TEST_F(JustificatifValider, ValiderStoresTheJustificationOfTheClickedDay)
{
    ASSERT_NE(grille, nullptr);
    ASSERT_NE(eleve, nullptr);
    grille->SetDateAffichee(mardi);
    QCoreApplication::processEvents();
    const QString titre = ClicSemaine(3, [](TFrmInfoAbsence2 &d) {
        d.memRemarques2->setPlainText(QStringLiteral("Otite"));
        d.bntValider->click();
    });
    EXPECT_EQ(titre, QStringLiteral("Saisie des Justificatifs"));
    const Lu lu = Justifies(mardi, medical);
    // Column 3 is only the morning, but the count covers the whole day: the dialog's untouched
    // dates give the 8 periods that the Tuesday to Thursday case below also expects for that day.
    EXPECT_EQ(lu.periodes, 8);
    EXPECT_EQ(lu.remarques, QStringLiteral("Otite"));
    // Read from the grid already open, so the cell must have been redrawn after the dialog without
    // reopening anything.
    EXPECT_EQ(grille->grdSemaine->cellText(grille->LigneEleve(grille->grdSemaine, eleve), 3), QStringLiteral("M"));
}

// A numbered model draws its number from the school's counter: without one
// chosen, the refusal says where it is chosen, before anything is typed.
TEST_F(JustificatifValider, ANumberedModelNeedsTheSchoolsCounter)
{
    ASSERT_NE(grille, nullptr);
    // Changed on the model in memory only, in the collection of the school that the open window
    // uses.
    main->Ecole()->GetModeleJustificatifs()->FindById(medical)->Numerote = true;
    grille->SetDateAffichee(mardi);
    QCoreApplication::processEvents();
    const int avant = JustificatifsStockes();
    {
        // The block ends the scripted answers before the second click, which is expected to go
        // through to the dialog.
        ScriptedMessageResponder refus{M::Ok};
        const QString titre = ClicSemaine(3, [](TFrmInfoAbsence2 &d) { d.bntValider->click(); });
        // No dialog title means the lambda never ran: the refusal came before the dialog, not from
        // its Valider button.
        EXPECT_EQ(titre, QStringLiteral("(aucun dialogue)"));
        ASSERT_EQ(refus.Shown().size(), 1);
        EXPECT_TRUE(refus.Shown()[0].text.startsWith(QStringLiteral("Le justificatif « Certificat médical » est "
                                                                     "numéroté, mais l'école n'a pas choisi")));
        EXPECT_TRUE(refus.Shown()[0].text.contains(QStringLiteral("« Compteur des absences »")));
    }
    EXPECT_EQ(Justifies(mardi, medical).periodes, 0);
    EXPECT_EQ(JustificatifsStockes(), avant);

    // The school-wide counter chosen: the same click is numbered and stored.
    SetParam("CPT_ABSENC", QStringLiteral("2"));
    ClicSemaine(3, [](TFrmInfoAbsence2 &d) { d.bntValider->click(); });
    const Lu lu = Justifies(mardi, medical);
    EXPECT_EQ(lu.periodes, 8);
    // Only a positive number is required, so the test does not depend on where the counter starts.
    EXPECT_GT(lu.numero, 0);
}

// The period chosen in the dialog: an end before the start keeps the dialog
// open to correct it; a period without any lesson is refused with its reason.
TEST_F(JustificatifValider, ThePeriodChosenIsCheckedBeforeAnythingIsStored)
{
    ASSERT_NE(grille, nullptr);
    grille->SetDateAffichee(mardi);
    QCoreApplication::processEvents();
    const TDateTime samedi = TDateTime::EncodeDate(2024, 11, 23), dimanche = samedi + 1;
    struct Cas
    {
        const char *nom;
        TDateTime du, au;
        QStringList messages;
        int periodesMardi, periodesJeudi;
    } cas[] = {
        {"fin avant le début", mardi + 2, mardi,
         {QStringLiteral("La fin de la période précède son début : veuillez corriger les dates.")}, 0, 0},
        {"un week-end", samedi, dimanche,
         {QStringLiteral("La période choisie ne compte aucun cours (week-end, congé ou mercredi après-midi) : "
                         "rien n'a été enregistré.")},
         0, 0},
        {"du mardi au jeudi", mardi, mardi + 2, {}, 8, 8},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ScriptedMessageResponder reponses{M::Ok};
        bool resteOuvert = false;
        ClicSemaine(3, [&](TFrmInfoAbsence2 &d) {
            d.dtpDate1B->setDate(c.du.ToDate());
            d.dtpDate2B->setDate(c.au.ToDate());
            EXPECT_TRUE(d.rbPeriode->isChecked());
            d.bntValider->click();
            // Must be read inside the handler, while the dialog still exists. A dialog left open
            // is then cancelled, so that it ends without storing anything.
            resteOuvert = d.isVisible() && d.result() != QDialog::Accepted;
            if (resteOuvert)
                d.btnAnnuler->click();
        });
        QStringList vus;
        for (const auto &b : reponses.Shown())
            vus << b.text;
        EXPECT_EQ(vus, c.messages);
        // Only the first case has its start after its end, the 21st against the 19th. The weekend,
        // 23rd to 24th, is in order: it is refused with a message, but the dialog does not stay
        // open.
        EXPECT_EQ(resteOuvert, c.du > c.au);
        EXPECT_EQ(Justifies(mardi, medical).periodes, c.periodesMardi);
        EXPECT_EQ(Justifies(mardi + 2, medical).periodes, c.periodesJeudi);
    }
}

// A school without models creates one in its parameters; the primary grid
// opened again offers it and its dialog stores justifications with it.
TEST_F(JustificatifValider, AModelCreatedInTheParametersJustifiesInTheGrid)
{
    ASSERT_NE(eleve, nullptr);
    // Has to be in place before TFrmParam is built, since the page is looked up in that form.
    PagesParamInstallees pages{&InstallParamJustificatifs};
    {
        TFrmParam frm;
        auto *page = dynamic_cast<TPageJustificatifs *>(PageParam(frm, kTitrePageJustificatifs));
        ASSERT_NE(page, nullptr);
        page->edLibelleJustificatif->setText(QStringLiteral("Rendez-vous chez le dentiste"));
        page->edCodeJustificatif->setText(QStringLiteral("k"));
        page->cmbTypeJustificatif->setCurrentIndex(0);
        page->chkFondamentalJustificatif->setChecked(true);
        // An empty list of answers and an empty list of texts: the button must add the model
        // without showing a message.
        ASSERT_EQ(CliqueRepondant(page->btnAjouterJustificatif, {}), QStringList());
    }
    // The code was typed as "k" and is looked up as "K", so this also checks that it is stored in
    // upper case. With no such row toInt() gives 0, which the next assertion catches.
    const int modele =
        FirstValue(QStringLiteral("SELECT TYPE_JUSTIF_ID FROM TYPE_JUSTIF WHERE CODE_JUSTIF = 'K'")).toInt();
    ASSERT_GT(modele, 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_FONDAMENTAL FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1")
                             .arg(modele))
                  .toInt(),
              1);

    // The grid docked by the constructor was built before this model existed; reopening it is what
    // brings the "K" tool.
    RouvreGrille();
    ASSERT_NE(grille, nullptr);
    ASSERT_NE(grille->BoutonOutil(QStringLiteral("K")), nullptr);
    grille->SetDateAffichee(mardi);
    QCoreApplication::processEvents();
    const QString titre = ClicSemaine(
        3,
        [](TFrmInfoAbsence2 &d) {
            d.memRemarques2->setPlainText(QStringLiteral("Contrôle annuel"));
            d.bntValider->click();
        },
        QStringLiteral("K"));
    EXPECT_EQ(titre, QStringLiteral("Saisie des Justificatifs"));
    const Lu lu = Justifies(mardi, modele);
    EXPECT_EQ(lu.periodes, 8);
    EXPECT_EQ(lu.remarques, QStringLiteral("Contrôle annuel"));
}

} // namespace
