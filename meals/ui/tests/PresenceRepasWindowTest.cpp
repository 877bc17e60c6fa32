// The meal photo wall and the deleted-meals log, docked from a logged-in
// user's main window: the wall follows the class chosen, rebuilds only when
// it changes, records a click at once and gives way to the device exchanges;
// the log lists the year's deletions from mid-August, newest first.

#include "core/base/Messages.h"
#include "meals/Class_RepasServices.h"
#include "meals/PresenceRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_PresenceRepas.h"
#include "meals/ui/Frm_RepasSupprimer.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class FenetresPresenceRepas : public RepasAnneeDb
{
protected:
    // The three settings are given the values under which the wall itself opens; the device test
    // changes two of them. Both commands are installed before the main window is built, so that it
    // can show them.
    FenetresPresenceRepas()
    {
        GlobalParams.V_REPAS.clear();
        GlobalParams.NEW_SCAN = false;
        GlobalParams.TABL_REPAS = 0;
        InstallPresenceRepasCommand();
        InstallRepasSupprimerCommand();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                      QSize(1400, 900));
    }
    // The window goes before the commands it uses. Clearing the device handler matters too: the
    // one set by a test captures a local variable by reference and must not be called after that
    // test ends.
    ~FenetresPresenceRepas() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnPresencesRepas2"));
        UnregisterMenuCommand(QStringLiteral("Logdessuppressionsrepas1"));
        SetPresenceRepasAppareils(nullptr);
        CurrentUser = TUser();
    }

    // Null means that no photo wall is docked, whether the button is missing or the command did
    // something else. The device test counts on the second case.
    TFrmPresenceRepas *OuvreMur()
    {
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnPresencesRepas2"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmPresenceRepas *>(main->DockedForm());
    }

    // setCurrentItem signals nothing when the item is already current, so the change handler is
    // also called directly. A pupil who isn't in the tree fails the test instead of leaving the
    // former selection unnoticed.
    void Selectionne(TEleve *e)
    {
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "pupil not in the tree";
    }

    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetresPresenceRepas, TheWallFollowsTheClassAndRecordsAClick)
{
    TFrmPresenceRepas *f = OuvreMur();
    ASSERT_NE(f, nullptr);
    TEleve *eleve = PupilOfClass(*main->Ecole(), 'P');
    ASSERT_TRUE(eleve);
    Selectionne(eleve);
    // Builds the expected wall by hand: the pupils in class order, skipping empty places and those
    // who have left. The frames must match it in number and order.
    QList<TEleve *> attendus;
    for (int i = 0; i < eleve->Classe->NbEleves(); ++i)
        if (TEleve *e = eleve->Classe->GetEleve(i); e && !e->FlgSortie)
            attendus << e;
    ASSERT_EQ(f->Cadres().size(), attendus.size());
    for (qsizetype i = 0; i < attendus.size(); ++i)
        EXPECT_EQ(f->Cadres()[i]->Data, attendus[i]);
    EXPECT_TRUE(f->ScrollBox1->isVisible());
    EXPECT_EQ(f->TypesRepas().size(), main->Ecole()->GetTypesRepas()->Count());
    EXPECT_FALSE(f->lblJourSem->text().isEmpty());
    EXPECT_EQ(f->lblMois->text(), QStringLiteral("Janvier"));

    // Another pupil of the same class: the same frames.
    const QList<TCadrePhoto *> avant = f->Cadres();
    // If the class has no other pupil to show, nothing is selected here and the comparison below
    // holds trivially.
    for (TEleve *e : attendus)
        if (e != eleve) {
            Selectionne(e);
            break;
        }
    // The lists hold pointers, so equality means the very same frame objects were kept, not just
    // frames for the same pupils.
    EXPECT_EQ(f->Cadres(), avant);
    // Showing the pupils who left rebuilds them.
    GlobalVar.AfficherSortis = true;
    Selectionne(eleve);
    EXPECT_NE(f->Cadres(), avant);
    // A global setting, put back for the tests that follow. The wall isn't told, so it keeps the
    // frames just built.
    GlobalVar.AfficherSortis = false;

    // Looked up again after the rebuild, since the frames listed in avant may no longer exist.
    TCadrePhoto *cadre = f->CadreEleve(eleve->ELEVE_ID);
    ASSERT_NE(cadre, nullptr);
    EXPECT_FALSE(cadre->StatusVisible());
    // One left click on a frame without a meal gives it the first meal type. The row is read
    // straight afterwards, with no save in between, so the click itself must have written it.
    f->ClicCadre(cadre, Qt::LeftButton);
    EXPECT_TRUE(cadre->StatusVisible());
    EXPECT_EQ(cadre->Status(), f->TypesRepas().first()->LIBELLE);
    const QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, f->TypesRepas().first()->Id);

    f->resize(900, 700);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/presence-repas.png")));
}

TEST_F(FenetresPresenceRepas, TheDeviceExchangesAnswerWhenSetUp)
{
    // With this setting and no device handler, the button must show the message and dock nothing.
    GlobalParams.TABL_REPAS = 3;
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_EQ(OuvreMur(), nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text,
                  QStringLiteral("Ce module sera disponible avec le module des bornes de repas."));
    }
    int appels = 0;
    // The handler counts its calls and returns true, as the counter is at least 1 after the
    // increment. The button must then leave the wall closed.
    SetPresenceRepasAppareils([&](TFrmMain &) { return ++appels > 0; });
    // Back to 0, so that NEW_SCAN alone has to lead to the handler.
    GlobalParams.TABL_REPAS = 0;
    GlobalParams.NEW_SCAN = true;
    EXPECT_EQ(OuvreMur(), nullptr);
    EXPECT_EQ(appels, 1);
}

TEST_F(FenetresPresenceRepas, TheLogListsTheYearsDeletionsNewestFirst)
{
    // The pupil belongs to this separately loaded school, which must stay alive as long as logue
    // uses it.
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, 'P');
    TRepasSupprimer log(TDateTime::EncodeDate(2020, 1, 1));
    // A personnel number other than 0 makes it a staff meal, with the pupil set to 0. The meal
    // date is the same for every entry, so the order in the list can only come from the time of
    // deletion.
    auto logue = [&](int id, TDateTime quand, int personnel) {
        TRepasEleve r;
        r.Id = id;
        r.DATE_REPAS = Day(2024, 9, 2);
        r.REPAS_TYPE_ID = repas.id;
        r.ELEVE_ID = personnel ? 0 : eleve->ELEVE_ID;
        r.PERSONNEL_ID = personnel;
        r.COUT = Cents(350);
        r.ANNEE_SCOLAIRE = kYear;
        log.LogDeletion(r, QStringLiteral("SECR"), quand, QStringLiteral("PC-SECR"), 0);
    };
    // One minute before 15 August, so entry 901 must be left out. Entries 902 and 903 fall after
    // it, which gives the two rows expected, with October above August.
    logue(901, TDateTime::EncodeDateTime(2024, 8, 14, 23, 59, 0), 0);
    logue(902, TDateTime::EncodeDateTime(2024, 8, 20, 9, 0, 0), 0);
    logue(903, TDateTime::EncodeDateTime(2024, 10, 1, 9, 0, 0), 77);

    QAction *commande = main->findChild<QAction *>(QStringLiteral("Logdessuppressionsrepas1"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Log des suppressions repas"));
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmRepasSupprimer *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    QTreeWidget *l = f->lstLog;
    ASSERT_EQ(l->columnCount(), 12);
    EXPECT_EQ(l->headerItem()->text(7), QStringLiteral("Date suppression"));
    EXPECT_TRUE(l->isColumnHidden(11));
    EXPECT_EQ(l->columnWidth(0), 80);
    ASSERT_EQ(l->topLevelItemCount(), 2);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("903"));
    EXPECT_EQ(l->topLevelItem(0)->text(4), QStringLiteral("0"));
    EXPECT_EQ(l->topLevelItem(0)->text(5), QStringLiteral("77"));
    EXPECT_EQ(l->topLevelItem(0)->text(9), QStringLiteral("0"));
    EXPECT_EQ(l->topLevelItem(1)->text(0), QStringLiteral("902"));
    // Column 1 is the day of the meal and column 7 the moment it was deleted; the differing dates
    // would reveal a mix-up.
    EXPECT_EQ(l->topLevelItem(1)->text(1), QStringLiteral("02/09/2024"));
    EXPECT_EQ(l->topLevelItem(1)->text(7), QStringLiteral("20/08/2024 09:00:00"));

    // Logged while it is open: listed once opened again.
    logue(904, TDateTime::EncodeDateTime(2024, 11, 5, 9, 0, 0), 0);
    // Showing the log again doesn't read the new entry; only the menu command does, which brings
    // the count to 3.
    f->AfficheLog();
    EXPECT_EQ(l->topLevelItemCount(), 2);
    commande->trigger();
    QCoreApplication::processEvents();
    // l still points into the form opened first, so this relies on the command refreshing that
    // form rather than replacing it.
    EXPECT_EQ(l->topLevelItemCount(), 3);
}

} // namespace
