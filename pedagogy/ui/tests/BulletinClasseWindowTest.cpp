// "Bulletin Classe" docked in a session's main window: the class of the
// tree's selection, another pupil of the same class not rebuilding, the
// period and annual views, failed marks, the pupils who left with the menu
// option, the year change, and the print with its two reports.

#include "pedagogy/ui/Frm_BulletinClasse.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "pedagogy/tests/FixtureBulletinClasse.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

using namespace FixtureBc;

namespace {

// The folder is created first because saving a pixmap does not create missing directories. Neither
// result is checked, so a capture that cannot be written leaves the test's outcome alone.
void CaptureFenetreBc(QWidget *w)
{
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QStringLiteral("/BulletinClasse.png"));
}

// The class of a pupil who left, its present pupils graded as the logic's
// tests grade them: 10,4 everywhere in the first subject, 8 for the first
// and 15 for the others in the third, 12 in the other two.
class FenetreBulletinClasse : public ::testing::Test
{
protected:
    FenetreBulletinClasse()
    {
        PrepareEcoleBc(env, school);
        // The copy is taken after the school is prepared, so the destructor goes back to these
        // values and not to the ones before the preparation.
        params = GlobalParams;
        // The period shown at opening depends on the day: with 15 October 2024 the first test
        // expects "Noël" without choosing it.
        Clock::SetFixed(JourBc(2024, 10, 15));
        RegisterBulletinClasseCommand();
        // This school lives only until the constructor returns. Only ids and the class key are
        // kept from it, since its pupil and class pointers would dangle; the tests look the
        // objects up again in main->Ecole().
        TEcole e(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(), std::nullopt, false);
        // The first pupil who left and still has a class outside the "fondamental" fixes the
        // class; once sortiId is set, the later ones are passed over.
        for (int id : school.leftIds)
            if (TEleve *s = e.GetEleveById(id); s && s->Classe && !s->Classe->IsFondamental() && !sortiId) {
                sortiId = id;
                cle = s->Classe->CleClasse;
                for (TEleve *p : PresentsBc(s->Classe))
                    ids << p->ELEVE_ID;
            }
        // Periods 1 and 2 get the same marks, which gives round annual figures: 10,4 out of 20
        // becomes 52 out of 100, and 8 becomes 40.
        for (int i = 0; i < ids.size(); ++i)
            for (int p = 1; p <= 2; ++p) {
                CoteBc(ids[i], p, 0, QStringLiteral("10,4"));
                CoteBc(ids[i], p, 2, i == 0 ? QStringLiteral("8") : QStringLiteral("15"));
                CoteBc(ids[i], p, 1, QStringLiteral("12"));
                CoteBc(ids[i], p, 3, QStringLiteral("12"));
            }
        if (!ids.isEmpty())
            RemarqueBc(ids.at(0), 1, 0, QStringLiteral("Participe activement"));
    }
    ~FenetreBulletinClasse() override
    {
        // The print test's handler captures its local variables by reference, so it must not stay
        // installed once that test has returned.
        SetReportPreviewHandler({});
        // The window goes before the global parameters are restored and, as the members are
        // destroyed afterwards, before the data module.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("SpeedButton29"));
        GlobalParams = params;
        Clock::Reset();
    }

    // Nodes are matched by pointer, so the pupil has to come from the session's own school. False
    // means that the tree holds no node for him.
    bool Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The handler is called explicitly because Qt emits no change signal when the item
                // is already the current one.
                main->tvArbreItmChange(*it);
                return true;
            }
        return false;
    }

    // A pupil is selected before the command is triggered, since the window opens on the class of
    // the selection. Callers check first that ids holds two pupils: with fewer, ids.value(1) gives
    // 0. The result is null when the command is missing or another form is docked.
    TFrmBulletinClasse *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Bulletins")), QSize(1300, 800));
        EXPECT_TRUE(Selectionne(ids.value(1)));
        auto *a = main->barModule->findChild<QAction *>(QStringLiteral("SpeedButton29"));
        EXPECT_NE(a, nullptr);
        // An ASSERT cannot be used in a function that returns a value, hence the explicit way out
        // with null.
        if (!a)
            return nullptr;
        EXPECT_EQ(a->text(), QStringLiteral("Bulletin Classe"));
        a->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmBulletinClasse *>(main->DockedForm());
    }

    // Searches the window's computed rows, not the table's texts, and converts to a table row: the
    // pupil at index 0 is on row 1. It gives -1 for a pupil who is not listed, which the tests use
    // to check an absence.
    static int Rangee(const TFrmBulletinClasse &f, int eleveId)
    {
        for (int r = 0; r < f.Grille().NbEleves; ++r)
            if (f.Grille().Rangees[r].Eleve && f.Grille().Rangees[r].Eleve->ELEVE_ID == eleveId)
                return r + 1; // row 0 holds the titles
        return -1;
    }

    TQuioGlobalParams params;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    QString cle;
    QList<int> ids;
    int sortiId = 0;
};

TEST_F(FenetreBulletinClasse, DockedForTheSelectedClassAndKeptForItsOtherPupils)
{
    ASSERT_GE(ids.size(), 2);
    TFrmBulletinClasse *f = Ouvre();
    ASSERT_NE(f, nullptr);
    TClasse *classe = main->Ecole()->GetClasseByKey(cle);
    EXPECT_EQ(f->Classe(), classe);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Bulletin Classe"));
    EXPECT_EQ(f->lblClasse->text(), classe->GetLibelle());
    EXPECT_EQ(f->cmbPeriode->count(), 3);
    EXPECT_EQ(f->cmbPeriode->currentText(), QStringLiteral("Noël"));
    EXPECT_TRUE(f->cmbPeriode->isVisible());

    QTableWidget *g = f->grdBullClasse;
    EXPECT_EQ(g->rowHeight(0), 80);
    EXPECT_EQ(g->columnWidth(0), 150);
    // The name, the four graded subjects, "Echecs" and "% Total" make the seven columns.
    EXPECT_EQ(g->columnCount(), 7);
    // One row of titles, one for each present pupil and three summary rows below them.
    EXPECT_EQ(g->rowCount(), 1 + int(ids.size()) + 3);
    const QString francais =
        main->Ecole()->GetMatieres()->FindById(school.subjectIds.at(0))->LIBELLE_OFFICIEL;
    EXPECT_EQ(g->item(0, 1)->text(), francais);
    EXPECT_EQ(g->item(0, 5)->text(), QStringLiteral("Echecs"));
    EXPECT_EQ(g->item(0, 6)->text(), QStringLiteral("% Total"));
    const int r0 = Rangee(*f, ids.at(0));
    ASSERT_GT(r0, 0);
    EXPECT_EQ(g->item(r0, 0)->text(), main->Ecole()->GetEleveById(ids.at(0))->GetNomPrenom());
    EXPECT_EQ(g->item(r0, 3)->text(), QStringLiteral("8"));
    EXPECT_TRUE(g->item(r0, 3)->data(Qt::UserRole + 1).toBool()); // drawn bold red
    // Only the 8 is under the pass mark of 10; his 10,4 and his two 12 are not counted.
    EXPECT_EQ(g->item(r0, 5)->text(), QStringLiteral("1"));
    const int n = int(ids.size());
    EXPECT_EQ(g->item(n + 1, 0)->text(), QStringLiteral("Moyenne / 20"));
    // The average of marks that are all 10,4 is shown as 10, while the row below keeps the
    // decimal.
    EXPECT_EQ(g->item(n + 1, 1)->text(), QStringLiteral("10"));
    EXPECT_EQ(g->item(n + 2, 1)->text(), QStringLiteral("10,4"));
    EXPECT_EQ(g->item(n + 3, 3)->text(), QStringLiteral("15"));
    CaptureFenetreBc(main.get());

    // Another pupil of the class: nothing is rebuilt.
    const int affichages = f->NbAffichages();
    // The display counter is read before the selection, so that even a rebuild giving identical
    // cells would be noticed.
    ASSERT_TRUE(Selectionne(ids.at(0)));
    EXPECT_EQ(f->NbAffichages(), affichages);
    EXPECT_EQ(f->Classe(), classe);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreBulletinClasse, AnnualViewPeriodChoiceAndThePupilsWhoLeft)
{
    ASSERT_GE(ids.size(), 2);
    TFrmBulletinClasse *f = Ouvre();
    ASSERT_NE(f, nullptr);
    const int n = int(ids.size());
    f->rbTotAn->click();
    EXPECT_FALSE(f->cmbPeriode->isVisible());
    EXPECT_EQ(f->grdBullClasse->item(n + 1, 0)->text(), QStringLiteral("Moyenne / 100"));
    const int r0 = Rangee(*f, ids.at(0));
    EXPECT_EQ(f->grdBullClasse->item(r0, 1)->text(), QStringLiteral("52"));
    EXPECT_EQ(f->grdBullClasse->item(r0, 3)->text(), QStringLiteral("40"));
    f->rbTotPeriode->click();
    EXPECT_TRUE(f->cmbPeriode->isVisible());
    f->cmbPeriode->setCurrentIndex(1);
    EXPECT_EQ(f->LibellePeriode(), QStringLiteral("Pâques"));
    EXPECT_EQ(f->Grille().Maximum, QStringLiteral("20"));

    // The menu option lists the pupil who left at the next showing.
    EXPECT_EQ(Rangee(*f, sortiId), -1);
    main->mnuEleveSortis->setChecked(true);
    f->cmbPeriode->setCurrentIndex(0);
    EXPECT_GT(Rangee(*f, sortiId), 0);
    // Titles, the present pupils, the one who left and the three summary rows; the columns do not
    // depend on the option.
    EXPECT_EQ(f->grdBullClasse->rowCount(), 1 + n + 1 + 3);
    EXPECT_EQ(f->grdBullClasse->columnCount(), 7);
    main->mnuEleveSortis->setChecked(false);

    // A year change leaves no class; the next selection shows it again,
    // with the remembered period.
    f->cmbPeriode->setCurrentIndex(1);
    // Only the form receives this message. The session's school is not reloaded, so the class can
    // still be found by its key for the next message.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kAnneeBc);
    QCoreApplication::sendEvent(f, &annee);
    EXPECT_EQ(f->Classe(), nullptr);
    EXPECT_TRUE(f->grdBullClasse->isHidden());
    TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0,
                          TWindowMessage::FromPointer(main->Ecole()->GetClasseByKey(cle)));
    QCoreApplication::sendEvent(f, &classe);
    EXPECT_FALSE(f->grdBullClasse->isHidden());
    EXPECT_EQ(f->cmbPeriode->currentText(), QStringLiteral("Pâques"));
    // A class message without class changes nothing.
    TWindowMessage vide(MSG_CLASSE_SELECTIONNEE, 0, 0);
    QCoreApplication::sendEvent(f, &vide);
    EXPECT_NE(f->Classe(), nullptr);
}

TEST_F(FenetreBulletinClasse, PrintsTheGridAndTheRemarksTogether)
{
    ASSERT_GE(ids.size(), 2);
    // The two names differ so that the test can tell them apart: the grid's report must carry
    // NOM_ECOLE, and NOM_OFFIC must appear in the printed texts.
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée Royal de Valdurix");
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée Royal de la Communauté");
    TFrmBulletinClasse *f = Ouvre();
    ASSERT_NE(f, nullptr);

    std::unique_ptr<TRapportListe> grille = f->PrepareRapportGrille();
    const QStringList v = grille->Variables();
    for (const QString &attendu :
         QStringList{QStringLiteral("LIBELLEPERIODE=Noël"), QStringLiteral("TOTCOTE=20"),
                     QStringLiteral("SEUILECHEC=10"), QStringLiteral("NomEcole=Athénée Royal de Valdurix"),
                     QStringLiteral("Classe=") + f->lblClasse->text()})
        EXPECT_TRUE(v.contains(attendu)) << attendu.toStdString() << " in " << v.join('|').toStdString();
    // The hidden list: the grid's columns and rows, blanks for empty cells.
    QTreeWidget *l = f->ListViewImpression;
    EXPECT_EQ(l->columnCount(), 7);
    EXPECT_EQ(l->columnWidth(0), 135);
    EXPECT_EQ(l->columnWidth(1), 30);
    EXPECT_EQ(l->columnWidth(6), 40);
    EXPECT_EQ(l->headerItem()->text(5), QStringLiteral("Echecs"));
    EXPECT_EQ(l->topLevelItemCount(), int(ids.size()) + 3);
    EXPECT_EQ(l->topLevelItem(int(ids.size()))->text(0), QStringLiteral("Moyenne / 20"));
    // The list has its titles in the header, so a pupil's item is one less than his table row.
    // This pupil has no mark under 10, and his empty count becomes a blank.
    EXPECT_EQ(l->topLevelItem(Rangee(*f, ids.at(1)) - 1)->text(5), QStringLiteral(" "));

    f->rbTotAn->click();
    const QStringList annuel = f->PrepareRapportGrille()->Variables();
    // The pass mark follows the maximum at one half: 10 out of 20 for a period, 50 out of 100 for
    // the year.
    for (const char *attendu : {"LIBELLEPERIODE=Total Annuel", "TOTCOTE=100", "SEUILECHEC=50"})
        EXPECT_TRUE(annuel.contains(QString::fromUtf8(attendu))) << attendu;
    f->rbTotPeriode->click();

    int rapports = 0;
    QStringList textes;
    SetReportPreviewHandler([&](TReportDocument &d) {
        auto *composite = dynamic_cast<TCompositeReport *>(&d);
        // A value of -1 tells a single report from a composite one, and 0 means that no preview
        // was asked for.
        rapports = composite ? int(composite->Reports().size()) : -1;
        EXPECT_TRUE(d.Prepare()) << d.ErrorText().toStdString();
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return true;
    });
    TWindowMessage imprime(MSG_IMPRESSION);
    // sendEvent delivers the message before it returns, so the handler has already filled rapports
    // and textes for the checks below.
    QCoreApplication::sendEvent(f, &imprime);
    EXPECT_EQ(rapports, 2);
    const QString nom = main->Ecole()->GetEleveById(ids.at(0))->GetNomPrenom();
    const QString francais =
        main->Ecole()->GetMatieres()->FindById(school.subjectIds.at(0))->LIBELLE_OFFICIEL;
    const QString tout = textes.join(QLatin1Char('|'));
    for (const QString &attendu : QStringList{
             QStringLiteral("Commentaires - Noël"), QStringLiteral("Athénée Royal de la Communauté"), nom,
             QStringLiteral("Moyenne / 20"), francais + QStringLiteral(" : Participe activement")})
        EXPECT_TRUE(tout.contains(attendu)) << attendu.toStdString() << " in " << tout.toStdString();
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

} // namespace
