// The orientation attestation printed from the student record window's
// history page, through the hook the program fills: a hidden report-card
// window prints it and only the preview shows.

#include "app/AttestationOrientation.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/ReportFields.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/tests/DeliberationFixture.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/Etudiant_Historique.h"
#include "students/ui/Frm_Etudiant.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace attestationtest {

// Drives the real main window until an orientation attestation is printed, and watches the result
// through a display hook instead of looking at the screen. Ouvre logs in, selects one fixture
// pupil and brings up the history page of the record window; Imprime then sends that window the
// wizard's choice. Each test sets its own lambda in TForm2::CrochetAffichage before printing and
// afterwards reads what the lambda noted. The hook, the clock, GlobalParams and the btnInfo
// command are shared by the whole process, so what a test sets must be undone before the next one.
struct SchemasAttestation
{
    SchemasAttestation()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // The school year named 2024 starts in September 2024, so this date falls near its end.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 6, 25, 10, 0, 0));
    }
    ~SchemasAttestation() { Clock::Reset(); }
};

// SchemasAttestation is listed first so that its constructor runs before the members, and the
// schemas are registered before env is built. It is also destroyed last, so the clock stays fixed
// until the window and the data module are gone.
class AttestationOrientation : private SchemasAttestation, public ::testing::Test
{
protected:
    AttestationOrientation() : fixture(BuildDeliberationFixture(2024))
    {
        GlobalParams.ANNEE = fixture.year;
        RegisterEtudiantCommand();
        InstallAttestationOrientation();
    }
    ~AttestationOrientation() override
    {
        RetireAttestationOrientation();
        // The lambda left here captured locals of the test body by reference, and those no longer
        // exist at this point.
        TForm2::CrochetAffichage() = nullptr;
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnInfo"));
    }

    // Returns void because the ASSERT macros return from the function they stand in. On success
    // form is docked, shows the very TEleve object the school holds for this role, and has its
    // history page in front.
    void Ouvre(const char *role)
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECRETAIRE"), 1, kModuleSignaletique, QSize(1200, 800));
        QTreeWidgetItem *noeud =
            SelectionneEleveArbre(main->tvArbreItm, fixture.Id(QString::fromLatin1(role)), true);
        ASSERT_NE(noeud, nullptr);
        main->tvArbreItm->setCurrentItem(noeud);
        main->ReplaySelection();
        // The tab is found by the module number in its data, so its position in the bar does not
        // matter.
        for (int i = 0; i < main->tabModules->count(); ++i)
            if (main->tabModules->tabData(i).toInt() == kModuleSignaletique)
                main->tabModules->setCurrentIndex(i);
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"));
        ASSERT_NE(commande, nullptr);
        commande->trigger();
        form = qobject_cast<TFrmEtudiant *>(main->DockedForm());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->Eleve(), main->Ecole()->GetEleveById(fixture.Id(QString::fromLatin1(role))));
        form->pgControl->setCurrentWidget(form->TabHistorique);
    }

    // The history page's only document, chosen in the print wizard.
    void Imprime()
    {
        // sendEvent delivers before it returns and does not take ownership, so the message can
        // live on the stack; a posted event would have to be on the heap.
        TPrintChoiceMessage choix;
        choix.ReportIndex = 0;
        QApplication::sendEvent(form, &choix);
    }

    // Declaration order is construction order: the fixture rows need the data module, so env must
    // stay above fixture.
    GlobalsSnapshot globals;
    TestDataModule env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TFrmMain> main;
    TFrmEtudiant *form = nullptr;
};

TEST_F(AttestationOrientation, PrintedFromTheRecordWindowThroughAHiddenReportCard)
{
    Ouvre("3G.aob");
    QStringList noms;
    QStringList prenoms;
    int pages = 0;
    bool bulletinVisible = false;
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        // -1 means the hook ran without a report, while 0 is left when it never ran; both fail the
        // check for one page.
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        // Looked at inside the hook because the report-card window is expected to exist only while
        // the print is under way.
        for (QWidget *w : QApplication::topLevelWidgets())
            bulletinVisible |= qobject_cast<TFrmBulletinEleve *>(w) && w->isVisible();
        return 0;
    };
    // Every box would show here: none is expected.
    ScriptedMessageResponder boites;
    const int fenetresAvant = int(QApplication::topLevelWidgets().size());
    Imprime();
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(bulletinVisible);
    // The hidden window is gone with the print.
    int bulletins = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        bulletins += qobject_cast<TFrmBulletinEleve *>(w) != nullptr;
    EXPECT_EQ(bulletins, 0);
    // At most, not equal: another top-level widget may close meanwhile, but none may be left over.
    EXPECT_LE(int(QApplication::topLevelWidgets().size()), fenetresAvant);
}

TEST_F(AttestationOrientation, APupilWithoutAnnexGetsAnEmptyPreview)
{
    // Decision 3 (postponed) has no annex and the pupil no attestation.
    Ouvre("3G.ajourne");
    int montre = 0;
    // Starts at -1 so that the expected 0 can only come from the hook, which also counts a missing
    // report as 0 pages.
    int pages = -1;
    QString vide;
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : 0;
        // The label's text is taken only when the label is the page in front; otherwise the string
        // stays empty and the comparison fails.
        vide = apercu.frPreview1->currentWidget() == apercu.lblVide ? apercu.lblVide->text() : QString();
        return 0;
    };
    ScriptedMessageResponder boites;
    Imprime();
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(montre, 1);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(vide, QStringLiteral("Il n'y a aucune information à imprimer"));
}

TEST_F(AttestationOrientation, ALineOfAYearWithoutThePupilPrintsNothing)
{
    // A year followed elsewhere, before the fixture's year: that year's object
    // does not hold the pupil.
    const int id = fixture.Id(QStringLiteral("3G.admis"));
    {
        // The row is written before Ouvre opens the session. With a fixture year of 2024 it is a
        // 2023 line dated 1 September 2023.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                                   "INSCRIPTION_DATE, FLG_HISTORIQUE) VALUES (:iId, :iEleve, :iAnnee, '2G', '2G', "
                                   ":dIns, 1)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ETUDES")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(fixture.year - 1);
        q.ParamByName(QStringLiteral("dIns")).SetAsDateTime(TDateTime::EncodeDate(fixture.year - 1, 9, 1));
        q.ExecSQL();
    }
    Ouvre("3G.admis");
    form->TabHistorique->Historique(form->Eleve());
    QTreeWidgetItem *passee = nullptr;
    QTreeWidgetItem *courante = nullptr;
    for (QTreeWidgetItemIterator it(form->TabHistorique->DCTreeGrid1); *it; ++it)
        if (const tEtudeEleve *e = form->TabHistorique->EtudeDeLigne(*it)) {
            // Rows for which EtudeDeLigne gives no study are skipped, and the two wanted lines are
            // told apart by year alone.
            if (e->ANNEE_SCOLAIRE == fixture.year - 1)
                passee = *it;
            else if (e->ANNEE_SCOLAIRE == fixture.year)
                courante = *it;
        }
    ASSERT_NE(passee, nullptr);
    ASSERT_NE(courante, nullptr);
    int montre = 0;
    TForm2::CrochetAffichage() = [&](TForm2 &) {
        ++montre;
        return 0;
    };
    ScriptedMessageResponder boites;
    form->TabHistorique->DCTreeGrid1->setCurrentItem(passee);
    Imprime();
    EXPECT_EQ(montre, 0);
    EXPECT_TRUE(boites.Shown().isEmpty());

    // The line of the year prints the attestation; the pupil keeps his own row.
    const QString classe = form->Eleve()->CLASSE_CODE;
    // The same counter goes on from 0, so the 1 expected below comes from this second print alone.
    form->TabHistorique->DCTreeGrid1->setCurrentItem(courante);
    Imprime();
    EXPECT_EQ(montre, 1);
    EXPECT_EQ(form->Eleve()->CLASSE_CODE, classe);
    EXPECT_EQ(form->Eleve()->GetEtude().TYPE_RESULTAT, 1);
}

} // namespace attestationtest
