// "Réservation des repas" docked from the meals tab (any day, no deadline)
// and from a teacher's tab (the next day open, his deadlines, himself alone
// in the staff list): the lists, the grid of a class, a click reserving and
// cancelling, a refusal.

#include "core/base/Messages.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_ReservationProfesseur.h"
#include "model/school/Class_Personnel.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Fixture for docking the meal reservation window on the year's database of RepasAnneeDb. It puts
// the meal settings at known values, opens the meal types to pupils and staff, installs the two
// toolbar commands and undoes this global state at the end.
class FenetreReservationRepas : public RepasAnneeDb
{
protected:
    FenetreReservationRepas()
    {
        GlobalParams.V_REPAS.clear();
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.RESCLA_SEC = false;
        GlobalParams.REP_MULRES = false;
        GlobalParams.REPA_MERCR = false;
        GlobalParams.REP_PRIMJ2 = false;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.REPA_LIMIF = -1000;
        // The update has no WHERE clause, so the flags are set on each stored meal type and
        // neither test depends on how the base fixture filled them.
        DataModule1->DBItm->Execute(QStringLiteral(
            "UPDATE REPAS_TYPE SET FLG_INTERNE = 1, FLG_EXTERNE = 1, FLG_PERSONNEL = 1, FLG_REPAS_CLASSE = 1"));
        InstallReservationProfesseurCommands();
    }
    ~FenetreReservationRepas() override
    {
        // The window goes while its commands and its user are still in place. Left to the member's
        // own destruction, it would go after this body, once both are gone.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnReservationRepasProf"));
        UnregisterModuleCommand(QStringLiteral("btnReservationRepasClasse"));
        CurrentUser = TUser();
    }

    // Triggers the module bar's action of that object name and returns the form then docked. The
    // result is null if the action is absent or another kind of form is docked, so callers assert
    // on it.
    TFrmReservationProfesseur *Ouvre(const char *commande)
    {
        QAction *a = main->barModule->findChild<QAction *>(QLatin1String(commande));
        EXPECT_NE(a, nullptr) << commande;
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmReservationProfesseur *>(main->DockedForm());
    }

    static int Index(QComboBox *c, const QString &texte)
    {
        // findText gives -1 for an absent label. Row 0 holds the prompt, so a listed class is
        // found at 1 or above.
        return c->findText(texte);
    }

    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreReservationRepas, AClassReservedFromTheMealsTab)
{
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                  QSize(1400, 900));
    QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnReservationRepasClasse"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(),
              QStringLiteral("Accès au mode de réservation des repas en classe pour les élèves du fondamental"));
    TFrmReservationProfesseur *f = Ouvre("btnReservationRepasClasse");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cmbClasse->itemText(0), QStringLiteral("Choisissez votre classe"));
    EXPECT_EQ(f->cmbPersonnel->itemText(0), QStringLiteral("Choisissez un membre du personnel"));
    EXPECT_TRUE(f->DateTimePicker1->isEnabled());
    // The nursery and primary classes only.
    TEleve *eleve = PupilOfClass(*main->Ecole(), 'P');
    ASSERT_TRUE(eleve);
    EXPECT_GE(Index(f->cmbClasse, eleve->Classe->GetLibelle()), 1);
    TEleve *secondaire = PupilOfClass(*main->Ecole(), '1');
    EXPECT_EQ(Index(f->cmbClasse, secondaire->Classe->GetLibelle()), -1);

    // The day is set before the class, so the grid checked below is that of the class on 20
    // January.
    f->DateTimePicker1->setDate(QDate(2025, 1, 20));
    f->cmbClasse->setCurrentIndex(Index(f->cmbClasse, eleve->Classe->GetLibelle()));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->Jour(), Day(2025, 1, 20));
    ASSERT_EQ(f->tlRepas->headerItem()->text(0), QStringLiteral("Nom de l'élève"));
    // Column 0 holds the name and the meal types follow it.
    ASSERT_EQ(f->tlRepas->columnCount(), f->Colonnes().size() + 1);
    QTreeWidgetItem *ligne = nullptr;
    // The row is matched on the start of its text, the pupil's name in capitals, as the cell may
    // hold more after it.
    for (int i = 0; i < f->tlRepas->topLevelItemCount(); ++i)
        if (f->tlRepas->topLevelItem(i)->text(0).startsWith(eleve->GetNomMajuscule()))
            ligne = f->tlRepas->topLevelItem(i);
    ASSERT_NE(ligne, nullptr);
    // The type at index i of Colonnes sits in column i + 1, so the first one is in column 1. A 0
    // left here means the type was not found.
    int colonne = 0;
    for (int i = 0; i < f->Colonnes().size(); ++i)
        if (f->Colonnes()[i]->Id == repas.id)
            colonne = i + 1;
    ASSERT_GT(colonne, 0);

    // A click on an empty cell reserves. The first argument of Stored is false for a pupil and
    // true for a staff member.
    f->ClicCellule(ligne, colonne);
    EXPECT_EQ(ligne->text(colonne), QStringLiteral("Repas chaud"));
    ASSERT_EQ(Stored(false, eleve->ELEVE_ID, Day(2025, 1, 20)).size(), 1);

    f->resize(1000, 600);
    // Saving a picture does not create its folder. It is taken between the two clicks, so it shows
    // the reservation.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/reservation-repas.png")));

    f->ClicCellule(ligne, colonne);
    EXPECT_TRUE(ligne->text(colonne).isEmpty());
    EXPECT_TRUE(Stored(false, eleve->ELEVE_ID, Day(2025, 1, 20)).isEmpty());
}

TEST_F(FenetreReservationRepas, ATeachersOwnDayAndDeadline)
{
    // The teacher id opens the session, while the staff id is the one listed and the one his
    // reservations are stored under.
    const int prof = school.teacherIds.first();
    const int membre = school.teacherStaffIds.first();
    GlobalParams.REPA_HEURE = TDateTime();
    main = OuvreSessionProfesseur(QStringLiteral("PROF"), prof, QStringLiteral("Prof"), QSize(1200, 800));
    TFrmReservationProfesseur *f = Ouvre("btnReservationRepasProf");
    ASSERT_NE(f, nullptr);
    // The server's day moved to the next one open (on the embedded
    // database, Wednesday 15 January at 10:00, Wednesdays closed: Thursday).
    const TDateTime serveur = main->Ecole()->GetDateServeur();
    const TDateTime jour = ProchainJourReservationRepas(*main->Ecole(), serveur, serveur);
    EXPECT_EQ(f->Jour(), jour);
    // The literal date is checked only when the server's clock reads that day. On another day the
    // comparison above stands alone.
    if (DateOnly(serveur) == Day(2025, 1, 15))
        EXPECT_EQ(jour, Day(2025, 1, 16));
    EXPECT_FALSE(f->DateTimePicker1->isEnabled());
    // Two rows: the prompt and the teacher himself.
    ASSERT_EQ(f->cmbPersonnel->count(), 2);
    EXPECT_EQ(f->cmbPersonnel->itemText(0), QStringLiteral("Choisissez votre nom"));
    EXPECT_EQ(static_cast<TPersonnel *>(f->cmbPersonnel->itemData(1).value<void *>())->Id, membre);

    f->cmbPersonnel->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(f->tlRepas->topLevelItemCount(), 1);
    EXPECT_EQ(f->tlRepas->headerItem()->text(0), QStringLiteral("Nom du membre du personnel"));
    int colonne = 0;
    for (int i = 0; i < f->Colonnes().size(); ++i)
        if (f->Colonnes()[i]->Id == repas.id)
            colonne = i + 1;
    ASSERT_GT(colonne, 0);
    // His session holds neither the meals module nor its account: his own
    // reservation goes through, and its cancelling too.
    f->ClicCellule(f->tlRepas->topLevelItem(0), colonne);
    ASSERT_EQ(Stored(true, membre, jour).size(), 1);
    f->ClicCellule(f->tlRepas->topLevelItem(0), colonne);
    EXPECT_TRUE(Stored(true, membre, jour).isEmpty());

    // A deadline of one second past midnight has passed.
    GlobalParams.REPA_HEURE = TDateTime::EncodeDateTime(1899, 12, 30, 0, 0, 1);
    // The hour set above lies on 30 December 1899, day zero of TDateTime, so it is a bare time of
    // day. The responder must exist before the click that raises the box.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->ClicCellule(f->tlRepas->topLevelItem(0), colonne);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("L'heure de réservation est dépassée."));
    // The cancelling above had emptied the day, so an empty list shows that the refused click
    // wrote nothing.
    EXPECT_TRUE(Stored(true, membre, jour).isEmpty());
}

} // namespace
