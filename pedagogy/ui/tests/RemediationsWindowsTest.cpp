// The remediation types window driven by the administration toolbar, the
// remediation summary window and the council printouts' reports, offscreen.

#include "pedagogy/ui/Frm_ListeRemediations.h"
#include "pedagogy/ui/Frm_Recapitulatif_Remediation.h"
#include "pedagogy/ui/ImpressionConseilUi.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureCarteConseil.h"
#include "pedagogy/tests/FixtureRemediations.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_State.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace FixtureRemediations;

namespace {

// Drives the remediation windows and council printouts end to end, without a person at the screen.
// Window messages or toolbar actions go in, and the tests then read the widgets, the database rows
// and the report handed to the preview. The fixture supplies a test database, an opened school and
// a few pupils. Dialogs are answered by a scripted responder and previews are captured by a
// handler object, so both must exist before the call that triggers them. The clock, the preview
// handler and the module commands are shared beyond one test, which is why they are put back
// afterwards.
constexpr int kAnneeFen = 2024;

// The council day is 10 February of the calendar year after kAnneeFen, because school year 2024
// runs into 2025. Tests vary just the hour, so JourFen(8) and JourFen(17) are two councils on the
// same day.
TDateTime JourFen(int hour = 16)
{
    return TDateTime::EncodeDateTime(kAnneeFen + 1, 2, 10, hour, 0, 0, 0);
}

void EnvoieRemed(QWidget &w, TMessageFenetre message)
{
    TWindowMessage m(message);
    // sendEvent delivers at once and returns after the window has handled the message, so the
    // event can live on the stack and the caller can check results on its next line.
    QCoreApplication::sendEvent(&w, &m);
}

QStringList TextesBoitesRemed(const ScriptedMessageResponder &boites)
{
    // Keeps the order in which the boxes appeared, so comparing with a one-element list checks
    // both the wording and that no second box followed.
    QStringList t;
    for (const MessageRequest &b : boites.Shown())
        t << b.text;
    return t;
}

// A cell without an item gives an empty string instead of being skipped, so position i in the list
// is always grid row i. Callers rely on this when they turn indexOf into a row to select.
QStringList ColonneGrilleRemed(const QTableWidget *g, int colonne)
{
    QStringList l;
    for (int i = 0; i < g->rowCount(); ++i)
        l << (g->item(i, colonne) ? g->item(i, colonne)->text() : QString());
    return l;
}

QStringList TextesPagesRemed(const TReportDocument &d)
{
    // Flattens the pages in order into one list. Callers look for whole entries with contains, or
    // join the list first when they want to find part of a text.
    QStringList t;
    for (const TReportPage &p : d.Pages())
        t << p.Texts();
    return t;
}

// The preview handler for the time of a test: keeps what was shown.
struct ApercuRemed
{
    // The handler captures this, so the object must stay where it was built until its destructor
    // removes the handler. The destructor clears the handler and does not restore an earlier one,
    // so two of these should not overlap.
    ApercuRemed()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            // The call count, titles, dataset names and page counts accumulate over previews,
            // while textes and pages hold just the last preview.
            ++appels;
            titres << d.Title();
            textes = TextesPagesRemed(d);
            pages = int(d.Pages().size());
            // A report that is not composite leaves jeux and pagesParRapport empty. For a
            // composite, both lists gain one entry per sub-report, at the same index.
            if (auto *c = dynamic_cast<TCompositeReport *>(&d))
                for (TReport *r : c->Reports()) {
                    QStringList noms;
                    // Datasets are found by trying names, three prefixes with the suffixes 1 to 9.
                    // A sub-report holding MasterDataSet2 and DetailDataSet2 would give those two
                    // names, and a dataset numbered 10 or more would not be noticed.
                    for (const char *n : {"MasterDataSet", "DetailDataSet", "SubDetailDataSet"})
                        for (int k = 1; k <= 9; ++k)
                            if (r->FindDataset(QString::fromLatin1(n) + QString::number(k)))
                                noms << QString::fromLatin1(n) + QString::number(k);
                    jeux << noms;
                    pagesParRapport << int(r->Pages().size());
                }
            return true;
        });
    }
    ~ApercuRemed() { SetReportPreviewHandler(nullptr); }
    int appels = 0;
    int pages = 0;
    QStringList titres;
    // Texts of the last preview, in page order.
    QStringList textes;
    // One list of dataset names per sub-report, in the composite's order.
    QList<QStringList> jeux;
    QList<int> pagesParRapport;
};

class FenetresRemediations : public ::testing::Test
{
protected:
    // Both schemas are registered before the data module is created, and the types are inserted
    // before the school is opened. Keep this order when adding set-up steps.
    FenetresRemediations()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 12, .year = kAnneeFen});
        InsereTypesRemediation();
        ecole = OuvreEcole(kAnneeFen);
        // Takes at most three pupils, passing over those who have left and those the opened school
        // does not return. Tests use eleves.at(0) and at(1), so the fixture must yield at least
        // two.
        for (int id : std::as_const(school.studentIds))
            if (!school.leftIds.contains(id) && ecole->GetEleveById(id) && eleves.size() < 3)
                eleves << ecole->GetEleveById(id);
    }
    // Undoes Clock::SetFixed for the tests that use it. Being in the destructor, it also runs when
    // an ASSERT leaves the test early, so a fixed time cannot leak into the next test.
    ~FenetresRemediations() override { Clock::Reset(); }

    // Members are destroyed in reverse order, so the pupil pointers and the school go before the
    // data module. Moving env below ecole would reverse that.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
};

} // namespace

// The blocks run in sequence on one window and build on each other. The grid goes from 5 rows to 6
// with the new type, stays at 6 through a refused edit and a declined deletion, and ends at 4
// after two removals.
TEST_F(FenetresRemediations, TypesFollowTheToolbar)
{
    // Tutorat is used by a council.
    const int conseil = SauveConseil(eleves.at(0)->ELEVE_ID, kAnneeFen, JourFen());
    // This single use of Tutorat is what later makes its removal a withdrawal, whereas Contrat,
    // used by no council here, is really deleted.
    AjouteRemediation(conseil, eleves.at(0)->ELEVE_ID, kTutorat, school.teacherIds.at(0));

    TFrmListeRemediations f;
    f.FormShow();
    ASSERT_EQ(f.grdRemediationsTypes->rowCount(), 5);
    EXPECT_EQ(f.cmbTypeRemediation->count(), 4);
    EXPECT_EQ(f.cmbFiltreDegre->count(), 7);
    EXPECT_FALSE(f.edLibelleRemediation->isEnabled());
    EXPECT_TRUE(ColonneGrilleRemed(f.grdRemediationsTypes, 1).contains(QStringLiteral("Alternance")));

    {
        SCOPED_TRACE("6029 then 6032: a new type on one line, selected");
        EnvoieRemed(f, MSG_NOUVEAU);
        EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Nouveau);
        EXPECT_TRUE(f.edLibelleRemediation->isEnabled());
        EXPECT_TRUE(f.edLibelleRemediation->text().isEmpty());
        // The line break is deliberate: saving must turn it into a space, and the checks below
        // look for the one-line label in the object, the grid and the table.
        f.edLibelleRemediation->setText(QStringLiteral("Atelier\nde lecture"));
        // The positions chosen in the two combos are the values stored: index 1 here is checked as
        // TYPE_CHAMPS = 1, and index 3 of the next combo as DEGRE = 3.
        f.cmbTypeRemediation->setCurrentIndex(1);
        f.cmbFiltreDegre->setCurrentIndex(3);
        EnvoieRemed(f, MSG_ENREGISTRER);
        EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Consultation);
        EXPECT_FALSE(f.edLibelleRemediation->isEnabled());
        ASSERT_TRUE(f.TypeCourant());
        EXPECT_EQ(f.TypeCourant()->LIBELLE, QStringLiteral("Atelier de lecture"));
        EXPECT_EQ(f.grdRemediationsTypes->rowCount(), 6);
        EXPECT_EQ(f.grdRemediationsTypes->item(f.grdRemediationsTypes->currentRow(), 0)->text(),
                  QStringLiteral("Atelier de lecture"));
        // A second list, separate from the window's own, shows that the type can be found again
        // without relying on what the window holds in memory.
        TRemediationsTypes relu;
        const TRemediationType *t = relu.FindByLibelle(QStringLiteral("Atelier de lecture"));
        EXPECT_TRUE(t) << "the new type is offered at the next reading";
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE LIBELLE = "
                                            "'Atelier de lecture' AND TYPE_CHAMPS = 1 AND DEGRE = 3"))
                      .toInt(),
                  1);
    }
    {
        SCOPED_TRACE("6030 then 6032 with another type's label: refused, nothing changed");
        TRemediationType *courant = f.TypeCourant();
        EnvoieRemed(f, MSG_MODIFIER);
        EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Modification);
        // Surrounding spaces and capitals must not get past the duplicate check: this label has to
        // collide with the existing Contrat.
        f.edLibelleRemediation->setText(QStringLiteral("  CONTRAT "));
        // Changes a second field as well, so the test can tell a full refusal from a partial save.
        // TYPE_CHAMPS must still be 1, not 3, in the object and in the table.
        f.cmbTypeRemediation->setCurrentIndex(3);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EnvoieRemed(f, MSG_ENREGISTRER);
        EXPECT_EQ(
            TextesBoitesRemed(boites),
            QStringList{QStringLiteral("Une remédiation avec un nom identique existe déjà dans le système")});
        // A refused save leaves the window in edit with its fields open, so the user can correct
        // the label. It takes the cancel message below to return to consultation.
        EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Modification);
        EXPECT_TRUE(f.edLibelleRemediation->isEnabled());
        EXPECT_EQ(f.TypeCourant(), courant);
        EXPECT_EQ(courant->LIBELLE, QStringLiteral("Atelier de lecture"));
        EXPECT_EQ(courant->TYPE_CHAMPS, 1);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE LIBELLE = "
                                            "'Atelier de lecture' AND TYPE_CHAMPS = 1"))
                      .toInt(),
                  1);
        EnvoieRemed(f, MSG_ANNULER);
        EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Consultation);
        EXPECT_FALSE(f.edLibelleRemediation->isEnabled());
    }
    // Looks the row up afresh on each call, because rows move when types are added or removed. An
    // ASSERT inside a lambda returns from the lambda alone, so after a failed selection the
    // calling block still goes on.
    auto selectionne = [&f](const QString &libelle) {
        const int ligne = int(ColonneGrilleRemed(f.grdRemediationsTypes, 0).indexOf(libelle));
        ASSERT_GE(ligne, 0) << libelle.toStdString();
        f.grdRemediationsTypes->setCurrentCell(ligne, 0);
        ASSERT_EQ(f.TypeCourant()->LIBELLE, libelle);
    };
    {
        SCOPED_TRACE("6031 answered No keeps the type");
        selectionne(QStringLiteral("Contrat"));
        ScriptedMessageResponder boites{MessageAnswer::No};
        EnvoieRemed(f, MSG_SUPPRIMER);
        EXPECT_EQ(TextesBoitesRemed(boites),
                  QStringList{QStringLiteral("Confirmez-vous l'effacement de ce type de remédiation ?")});
        EXPECT_EQ(f.grdRemediationsTypes->rowCount(), 6);
    }
    {
        SCOPED_TRACE("6031 on a used type withdraws it; on an unused one deletes it");
        selectionne(QStringLiteral("Tutorat"));
        {
            // The inner scope ends this responder before the next type is selected, so each
            // deletion has its own single Yes.
            ScriptedMessageResponder boites{MessageAnswer::Yes};
            EnvoieRemed(f, MSG_SUPPRIMER);
        }
        selectionne(QStringLiteral("Contrat"));
        {
            ScriptedMessageResponder boites{MessageAnswer::Yes};
            EnvoieRemed(f, MSG_SUPPRIMER);
        }
        // Both types leave the grid, 6 - 2 = 4, but the table tells them apart. Tutorat (9104)
        // keeps its row with OBSOLETE set to 1, since a council refers to it, while the row of
        // Contrat (9102) is gone.
        EXPECT_EQ(f.grdRemediationsTypes->rowCount(), 4);
        EXPECT_FALSE(ColonneGrilleRemed(f.grdRemediationsTypes, 0).contains(QStringLiteral("Tutorat")));
        EXPECT_EQ(FirstValue(QStringLiteral(
                                 "SELECT OBSOLETE FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID = 9104"))
                      .toString(),
                  QStringLiteral("1"));
        EXPECT_EQ(FirstValue(QStringLiteral(
                                 "SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID = 9102"))
                      .toInt(),
                  0);
        // The council's remediation still names its type.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE TYPE_REMEDIATION_ID = 9104"))
                .toInt(),
            1);
    }
}

// An empty list still shows one blank grid row, so the row count cannot tell whether there is a
// type. TypeCourant returning null is the sign that there is nothing to edit or delete.
TEST_F(FenetresRemediations, EditAndDeleteDoNothingOnAnEmptyList)
{
    ExecRemed(QStringLiteral("DELETE FROM TYPE_REMEDIATION"));
    TFrmListeRemediations f;
    f.FormShow();
    EXPECT_EQ(f.grdRemediationsTypes->rowCount(), 1) << "row 1 left empty";
    EXPECT_FALSE(f.TypeCourant());
    // No answer is scripted because no box is expected. Deletion must stop before its confirmation
    // question when no type is selected.
    ScriptedMessageResponder boites;
    EnvoieRemed(f, MSG_MODIFIER);
    EnvoieRemed(f, MSG_SUPPRIMER);
    EXPECT_EQ(f.EtatCourant(), TFrmListeRemediations::Etat::Consultation);
    EXPECT_TRUE(boites.Shown().isEmpty());
    // 6032 outside new and edit stores nothing.
    EnvoieRemed(f, MSG_ENREGISTRER);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION")).toInt(), 0);
}

TEST_F(FenetresRemediations, TheSummaryListsTicksAndPrints)
{
    // The window takes its default dates from the clock, so it is fixed before the form is shown.
    // The councils at 8:00 and 17:00 must both be listed, which shows that the period covers the
    // day and not a single moment.
    Clock::SetFixed(JourFen(18));
    const int c0 = SauveConseil(eleves.at(0)->ELEVE_ID, kAnneeFen, JourFen(8));
    const int c1 = SauveConseil(eleves.at(1)->ELEVE_ID, kAnneeFen, JourFen(17));
    // The text carries a line break so that the tree on screen and the tree used for printing can
    // be compared further down.
    AjouteRemediation(c0, eleves.at(0)->ELEVE_ID, kContrat, 0, 0, QStringLiteral("Revoir\nles bases"));
    AjouteRemediation(c0, eleves.at(0)->ELEVE_ID, kTutorat, school.teacherIds.at(0));
    // A second teacher for Tutorat gives that type two child nodes. The four remediations
    // therefore make three top-level nodes, in the order Contrat, Rattrapage, Tutorat.
    AjouteRemediation(c1, eleves.at(1)->ELEVE_ID, kTutorat, school.teacherIds.at(1));
    AjouteRemediation(c1, eleves.at(1)->ELEVE_ID, kRattrapage, 0, school.subjectIds.at(0));

    TFrmRecapitulatifRemediation f;
    f.SetEcole(ecole.get());
    f.resize(900, 500);
    f.FormShow();
    f.show();
    EXPECT_EQ(f.dtpDateDebut->date(), JourFen().ToDate());
    EXPECT_EQ(f.dtpDateFin->date(), JourFen().ToDate());
    QTreeWidget *tv = f.tvRemediation;
    ASSERT_EQ(tv->topLevelItemCount(), 3);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), QStringLiteral("Contrat"));
    EXPECT_EQ(tv->topLevelItem(0)->child(0)->text(2), QStringLiteral("Revoir les bases"));
    // The print tree keeps the line break that the visible tree replaces with a space, so the two
    // trees match by position but not always by text.
    EXPECT_EQ(f.tvPrint->topLevelItem(0)->child(0)->text(2), QStringLiteral("Revoir\nles bases"));
    EXPECT_EQ(tv->headerItem()->text(0), QStringLiteral("Remédiations + Nom élève"));

    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // save does not create missing folders, so the path is made first.
    QDir().mkpath(dossier);
    EXPECT_TRUE(f.grab().save(dossier + QStringLiteral("/recapitulatif_remediations.png")));

    {
        SCOPED_TRACE("nothing ticked: the warning and no report");
        // The capture is installed even though no preview is expected; its count of 0 is the proof
        // that printing stopped at the warning.
        ApercuRemed apercu;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EnvoieRemed(f, MSG_IMPRESSION);
        EXPECT_EQ(TextesBoitesRemed(boites),
                  QStringList{QStringLiteral(
                      "Veuillez cocher une ou plusieurs cases dans la liste des remédiations.")});
        EXPECT_EQ(apercu.appels, 0);
    }
    QTreeWidgetItem *tutorat = tv->topLevelItem(2);
    ASSERT_EQ(tutorat->text(0), QStringLiteral("Tutorat"));
    ASSERT_EQ(tutorat->childCount(), 2);
    {
        SCOPED_TRACE("a type's box ticks its teachers; a teacher's box changes alone");
        // Ticking goes downwards and not upwards. After the second teacher is unticked the type
        // stays ticked, so a type's box does not tell whether all its teachers are selected.
        // Unticking the type then clears the teacher still ticked.
        tutorat->setCheckState(0, Qt::Checked);
        EXPECT_EQ(tutorat->child(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(tutorat->child(1)->checkState(0), Qt::Checked);
        tutorat->child(1)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(tutorat->checkState(0), Qt::Checked);
        tutorat->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(tutorat->child(0)->checkState(0), Qt::Unchecked);
    }
    {
        SCOPED_TRACE("a teacher ticked alone is printed with his pupils");
        // The type's own box is unticked at this point. Its heading must still be printed, because
        // one of its teachers is selected.
        tutorat->child(0)->setCheckState(0, Qt::Checked);
        const QString prof = tutorat->child(0)->text(0);
        const QString eleve = tutorat->child(0)->child(0)->text(0);
        const QString autreProf = tutorat->child(1)->text(0);
        ApercuRemed apercu;
        ScriptedMessageResponder boites;
        EnvoieRemed(f, MSG_IMPRESSION);
        EXPECT_TRUE(boites.Shown().isEmpty())
            << TextesBoitesRemed(boites).join(QLatin1Char('|')).toStdString();
        // ASSERT rather than EXPECT, since the checks that follow mean nothing without exactly one
        // preview.
        ASSERT_EQ(apercu.appels, 1);
        EXPECT_EQ(apercu.titres, QStringList{QStringLiteral("Récapitulatif des remédiations")});
        EXPECT_TRUE(apercu.textes.contains(QStringLiteral("Tutorat")));
        EXPECT_TRUE(apercu.textes.contains(prof));
        EXPECT_TRUE(apercu.textes.contains(eleve));
        EXPECT_FALSE(apercu.textes.contains(autreProf));
        EXPECT_FALSE(apercu.textes.contains(QStringLiteral("Contrat")));
    }
    {
        SCOPED_TRACE("select all, then none");
        f.sbtnSelectAll->click();
        EXPECT_EQ(tv->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(tv->topLevelItem(1)->child(0)->checkState(0), Qt::Checked);
        f.sbtnSelectNone->click();
        // Asks the tree returned by ArbreCoche whether a tick remains, so the check does not stop
        // at the few nodes read above.
        EXPECT_FALSE(AuMoinsUnCoche(f.ArbreCoche()));
    }
    {
        SCOPED_TRACE("another day lists nothing");
        f.dtpDateDebut->setDate(JourFen().ToDate().addDays(1));
        f.dtpDateFin->setDate(JourFen().ToDate().addDays(1));
        // Called directly in place of a user closing the calendar. Both dates are set first, so
        // the period is 11 February to 11 February when the list is checked, and the councils of
        // the 10th fall outside it.
        f.dtpDateFinCloseUp();
        EXPECT_EQ(tv->topLevelItemCount(), 0);
    }
}

// The first pupil has a synthesis and a remediation, the second a council with neither. That
// difference decides who appears in the record.
TEST_F(FenetresRemediations, TheRecordAndTheEmptyCompetencePrintout)
{
    TEleve *a = eleves.at(0);
    TEleve *b = eleves.at(1);
    const int ca = SauveConseil(a->ELEVE_ID, kAnneeFen, JourFen(), QStringLiteral("Travail sérieux"));
    AjouteRemediation(ca, a->ELEVE_ID, kEtude);
    SauveConseil(b->ELEVE_ID, kAnneeFen, JourFen());
    {
        SCOPED_TRACE("nobody with a card: the message, no preview");
        ApercuRemed apercu;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Neither pupil has a competence card, so the result is 0 with one message. The
        // remediation given to the first pupil is not enough to produce this printout.
        EXPECT_EQ(
            PrintCompetencesNonAcquises(*ecole, JourFen(), {a->ELEVE_ID, b->ELEVE_ID}, nullptr, a->ELEVE_ID),
            0);
        EXPECT_EQ(
            TextesBoitesRemed(boites),
            QStringList{QStringLiteral("Aucun élève sélectionné ne possède de compétences non acquises")});
        EXPECT_EQ(apercu.appels, 0);
    }
    {
        SCOPED_TRACE("the record: the pupil with a synthesis and a conclusion only");
        ApercuRemed apercu;
        EXPECT_TRUE(PrintProcesVerbal(*ecole, JourFen(), {a->ELEVE_ID, b->ELEVE_ID}, a->ELEVE_ID, nullptr));
        ASSERT_EQ(apercu.appels, 1);
        // Compares just the start of the title, which may go on after the date. The weekday and
        // date come from JourFen: 10 February 2025 is a Monday.
        EXPECT_TRUE(
            apercu.titres.at(0).startsWith(QStringLiteral("Procès verbal du conseil de classe du lundi 10 "
                                                          "février 2025")));
        const QString tout = apercu.textes.join(QLatin1Char('\n'));
        EXPECT_TRUE(tout.contains(a->GetNomMajuscule())) << tout.toStdString();
        // The second pupil was passed in the list and has a council that day, yet must be left out
        // because there is nothing to report about him.
        EXPECT_FALSE(tout.contains(b->GetNomMajuscule()));
        EXPECT_TRUE(tout.contains(QStringLiteral("Travail sérieux")));
        EXPECT_TRUE(tout.contains(QStringLiteral("Etude dirigée")));
        EXPECT_TRUE(tout.contains(QStringLiteral("2024-2025")));
    }
    {
        SCOPED_TRACE("no pupil: nothing printed");
        ApercuRemed apercu;
        // An empty list gives false and no preview.
        EXPECT_FALSE(PrintProcesVerbal(*ecole, JourFen(), {}, 0, nullptr));
        EXPECT_EQ(apercu.appels, 0);
    }
}

TEST(ModelesPedagogie, EveryTemplateLoads)
{
    for (const char *nom :
         {"RecapitulatifCompetence", "Remediation", "PVConseilDeClasse", "RepRecapRemediation"}) {
        SCOPED_TRACE(nom);
        const QByteArray modele = ModelePedagogie(QString::fromLatin1(nom));
        // The ASSERT ends the whole test at the first template without bytes, since there would be
        // nothing to load. A template that fails to load is reported with its error text and the
        // loop goes on to the next.
        ASSERT_FALSE(modele.isEmpty());
        TReport r;
        EXPECT_TRUE(r.LoadFromBytes(modele, QString::fromLatin1(nom))) << r.ErrorText().toStdString();
    }
}

// Builds its own data instead of using the fixture because it needs a pupil with an evaluated
// card. The card's competences are inserted before the school is opened, and the evaluation comes
// after, as it works on the opened school.
TEST(CompositeConseil, OnePupilsTwoPagesWithNumberedDatasets)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({.students = 24, .year = kAnneeFen});
    InsereTypesRemediation();
    const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kAnneeFen);
    InsereCompetencesCarte(premier, kAnneeFen);
    std::unique_ptr<TEcole> ecole = OuvreEcole(kAnneeFen);
    EvalueCarte(*ecole, premier, kAnneeFen);
    const int c = SauveConseil(premier.eleveId, kAnneeFen, JourFen(), QString(), QStringLiteral("Courage"));
    AjouteRemediation(c, premier.eleveId, kEtude);
    TEleve *eleve = ecole->GetEleveById(premier.eleveId);

    ApercuRemed apercu;
    ScriptedMessageResponder boites;
    // One pupil gives 2: a competence report and a remediation report. The result is therefore not
    // the number of pupils.
    EXPECT_EQ(PrintCompetencesNonAcquises(*ecole, JourFen(), {premier.eleveId}, nullptr, premier.eleveId), 2);
    EXPECT_TRUE(boites.Shown().isEmpty());
    ASSERT_EQ(apercu.appels, 1);
    EXPECT_EQ(apercu.titres, QStringList{QStringLiteral("Récapitulatif des compétences non acquises")});
    // The competence page first, the remediation page after it, each with
    // datasets of its own number.
    ASSERT_EQ(apercu.jeux.size(), 2);
    EXPECT_TRUE(apercu.jeux.at(0).contains(QStringLiteral("MasterDataSet1")));
    EXPECT_TRUE(apercu.jeux.at(0).contains(QStringLiteral("SubDetailDataSet1")));
    EXPECT_TRUE(apercu.jeux.at(1).contains(QStringLiteral("MasterDataSet2")));
    // The number in a dataset's name follows the report's place in the composite. If the second
    // report also had MasterDataSet1, the two could not be told apart by name.
    EXPECT_FALSE(apercu.jeux.at(1).contains(QStringLiteral("MasterDataSet1")));
    // One page in each sub-report adds up to the total of 2 checked next, so the composite adds no
    // page of its own.
    EXPECT_EQ(apercu.pagesParRapport, (QList<int>{1, 1}));
    EXPECT_EQ(apercu.pages, 2);
    const QString tout = apercu.textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(QStringLiteral("Comprendre"))) << tout.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("Calculer")));
    EXPECT_FALSE(tout.contains(QStringLiteral("Résumer")));
    EXPECT_FALSE(tout.contains(QStringLiteral("Ecouter")));
    EXPECT_TRUE(tout.contains(QStringLiteral("Etude dirigée")));
    EXPECT_TRUE(tout.contains(QStringLiteral("Courage")));
    EXPECT_TRUE(tout.contains(eleve->GetNomMajuscule()));
}

// Goes through the main window's toolbars rather than sending messages to a lone form, so it also
// covers the link from a button to the docked window.
TEST_F(FenetresRemediations, TheCouncilTabDocksBothWindows)
{
    Clock::SetFixed(JourFen(18));
    const int c0 = SauveConseil(eleves.at(0)->ELEVE_ID, kAnneeFen, JourFen(9));
    AjouteRemediation(c0, eleves.at(0)->ELEVE_ID, kTutorat, school.teacherIds.at(0));
    AjouteRemediation(c0, eleves.at(0)->ELEVE_ID, kContrat, 0, 0, QStringLiteral("Lire chaque jour"));
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    // The commands are registered before the session opens, and the buttons are then looked up by
    // object name in its module toolbar.
    RegisterRemediationCommands(module);
    // The shift gives a mask with just this module's bit set: for module index 3 it would be 8.
    auto main = OuvreSessionPrincipale(QStringLiteral("REMED"), 1 << module, module, QSize(1200, 700));
    QAction *recap = main->barModule->findChild<QAction *>(QStringLiteral("btnRecapitulatifRemediation"));
    QAction *types = main->barModule->findChild<QAction *>(QStringLiteral("btnListeRemediations"));
    ASSERT_NE(recap, nullptr);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(recap->text(), QStringLiteral("Récapitulatif des remédiations"));

    recap->trigger();
    // qobject_cast gives null for a docked window of another class, so the ASSERT below checks
    // both that something is docked and that it is the right window.
    auto *f = qobject_cast<TFrmRecapitulatifRemediation *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tvRemediation->topLevelItemCount(), 2);
    // Item 1 is Tutorat, as Contrat comes first. It is ticked before the grab so that the saved
    // image shows a ticked node.
    f->tvRemediation->topLevelItem(1)->setCheckState(0, Qt::Checked);
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(main->grab().save(dossier + QStringLiteral("/recapitulatif_remediations_session.png")));

    // DockedForm must now return the types window. The pointer to the summary is not used after
    // this step.
    types->trigger();
    auto *liste = qobject_cast<TFrmListeRemediations *>(main->DockedForm());
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->grdRemediationsTypes->rowCount(), 5);
    // The button belongs to the main window's administration toolbar, yet the state that changes
    // is the docked form's, so the action must have been passed on to it.
    main->barAdmin->findChild<QAction *>(QStringLiteral("btnNouveau"))->trigger();
    EXPECT_EQ(liste->EtatCourant(), TFrmListeRemediations::Etat::Nouveau);
    main->barAdmin->findChild<QAction *>(QStringLiteral("btnAnnuler"))->trigger();
    EXPECT_EQ(liste->EtatCourant(), TFrmListeRemediations::Etat::Consultation);

    // The session is closed while its commands are still registered, and they are removed
    // afterwards so that later tests do not find them.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("btnRecapitulatifRemediation"));
    UnregisterModuleCommand(QStringLiteral("btnListeRemediations"));
}

// One callable object takes position, total and name, and manages the progress window from these
// alone. Fenetre must be asked for again after each call, since a call can create or free the
// window.
TEST(ProgressionConseil, TheStateWindowLivesFromTheFirstCallToTheLast)
{
    QWidget parent;
    TProgressionFenetre p(QStringLiteral("Recherche des élèves concernés"),
                          QStringLiteral("Recherche des élèves en cours ..."), &parent);
    // With 0 of 0 there is no work and no last call to close a window, so none may be created.
    p(0, 0, QString());
    EXPECT_EQ(p.Fenetre(), nullptr) << "nothing for 0 of 0";
    // The first call with a real total creates the window, with 3 as the bar's maximum. The
    // pupil's name becomes the bar's format text, so it is shown in place of a percentage.
    p(1, 3, QStringLiteral("DUPONT Jean"));
    ASSERT_NE(p.Fenetre(), nullptr);
    EXPECT_EQ(p.Fenetre()->lblCaption->text(), QStringLiteral("Recherche des élèves concernés"));
    EXPECT_EQ(p.Fenetre()->lblExplication->text(), QStringLiteral("Recherche des élèves en cours ..."));
    EXPECT_EQ(p.Fenetre()->pbProgress->maximum(), 3);
    EXPECT_EQ(p.Fenetre()->pbProgress->format(), QStringLiteral("DUPONT Jean"));
    p(2, 3, QStringLiteral("MARTIN Léa"));
    EXPECT_EQ(p.Fenetre()->pbProgress->value(), 2);
    // Position equal to total marks the end: 3 of 3 frees the window, whereas 2 of 3 just moved
    // the bar. No separate closing call is needed.
    p(3, 3, QStringLiteral("PETIT Luc"));
    EXPECT_EQ(p.Fenetre(), nullptr) << "freed at the last";
}
