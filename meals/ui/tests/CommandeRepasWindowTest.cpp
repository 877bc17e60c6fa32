// The orders overview docked from the meals tab: its deferred first refresh
// and a close before it, the groups and the reservation list of the day,
// validation and deletion through the buttons, and its documents.

#include "core/Droits.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/FeesSchema.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/CommandeRepas.h"
#include "meals/DemoRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_CommandeRepas.h"
#include "meals/ui/Frm_NumService.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Listed before RepasAnneeDb among the fixture's bases, so C++ runs this constructor first. The
// fees and kiosks schemas are therefore registered before the constructor of the database fixture
// starts.
struct FenetreCommandeRepasSchemas
{
    FenetreCommandeRepasSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

class FenetreCommandeRepas : private FenetreCommandeRepasSchemas, public RepasAnneeDb
{
protected:
    FenetreCommandeRepas()
    {
        // The absences inserted below cover periods 1 to 4, up to ABS_AM_FIN, and the test expects
        // them to read "Matin".
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 4;
        GlobalParams.ABS_PM_DEB = 5;
        {
            // The loaded school lives only for this block. Ids and names are copied out because
            // the pupil pointers must not be used once it is gone.
            auto ecole = LoadYear();
            primaire = PupilOfClass(*ecole, 'P')->ELEVE_ID;
            secondaire = PupilOfClass(*ecole, '1')->ELEVE_ID;
            nomPrimaire = ecole->GetEleveById(primaire)->GetNomPrenom();
            nomSecondaire = ecole->GetEleveById(secondaire)->GetNomPrenom();
        }
        TAllRestaurant restos;
        auto *resto = new TRestaurant;
        resto->LIBELLE = QStringLiteral("Réfectoire du haut");
        restos.AddRestaurant(resto);
        // Saved before any meal is built, because each meal copies resto->Id into its BORNE_ID.
        EXPECT_TRUE(restos.Save());
        TRepasEleves l(kYear, false);
        // A meal belongs to a pupil or to a staff member, and the other id is passed as 0. The
        // cost is in cents. Nothing is written until l.Save() below.
        auto meal = [&](int eleve, int personnel, int type, int cents, bool reservation, bool pris) {
            auto *r = new TRepasEleve;
            r->ELEVE_ID = eleve;
            r->PERSONNEL_ID = personnel;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = aujourdhui;
            r->COUT = Cents(cents);
            r->FLG_RESERVATION = reservation;
            r->FLG_REPAS_PRIS = pris;
            r->BORNE_ID = resto->Id;
            l.Add(r);
        };
        // The pupils' meals cost 350 + 280 + 350 = 980 cents, the total checked later as "9,8 €".
        // The first two are reserved and not yet taken. The last two are already taken, which is
        // the starting count of 2 for FLG_REPAS_PRIS.
        meal(primaire, 0, repas.id, 350, true, false);
        meal(secondaire, 0, sandwich.id, 280, true, false);
        meal(secondaire, 0, repas.id, 350, false, true);
        meal(0, school.staffIds.first(), repas.id, 0, false, true);
        EXPECT_TRUE(l.Save());
        // The primary pupil is away this morning.
        for (int p = 1; p <= 4; ++p) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                                       "VALUES (:iEleve, :dJour, :iHeure, 1)"));
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(primaire);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(aujourdhui);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
            q.ExecSQL();
        }
        // Registered under the name "btnCommandeRepas", which Docke() looks up on the module bar
        // and the destructor removes again.
        InstallCommandeRepasCommand();
    }
    // The window goes first, while the command and the database still exist. The preview handler
    // may hold references to locals of a finished test, and CurrentUser is global, so both are
    // reset before the next test starts.
    ~FenetreCommandeRepas() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCommandeRepas"));
        SetReportPreviewHandler({});
        CurrentUser = TUser();
    }

    // Docks the window; the first refresh has not run yet.
    TFrmCommandeRepas *Docke()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                      QSize(1400, 900));
        // These rights are set on the global user once the session is open and before the window
        // is docked.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteRepasUtilisateur = true;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCommandeRepas"));
        EXPECT_NE(commande, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so failure is reported by
        // EXPECT and a null result, which each caller asserts on.
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Statistique des repas"));
        DockeCommandeRepas(*main);
        // The cast gives null when the docked form is of another type, so the callers' null check
        // covers that case too.
        return qobject_cast<TFrmCommandeRepas *>(main->DockedForm());
    }

    // Walks the tree depth first and gives one string per node. A node with a parent gets two
    // leading spaces whatever its depth, so a group and its entries can be compared as one flat
    // list, such as "Sandwich" under its group becoming "  Sandwich".
    static QStringList Textes(QTreeWidget *arbre, int colonne = 0)
    {
        QStringList l;
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            l << QString((*it)->parent() ? 2 : 0, QLatin1Char(' ')) + (*it)->text(colonne);
        return l;
    }

    // For statements without parameters that return one row. It reads the table itself, so a check
    // does not depend on what the window displays.
    static int Count(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    int primaire = 0, secondaire = 0;
    QString nomPrimaire, nomSecondaire;
    // Initialised before the constructor body runs, so the meals and the absences can use the same
    // day.
    const TDateTime aujourdhui = Day(2025, 1, 15);
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreCommandeRepas, DeferredRefreshThenReservationsValidatedAndDeleted)
{
    TFrmCommandeRepas *f = Docke();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Statistique des repas"));
    // Shown, the first refresh still queued.
    EXPECT_FALSE(f->Charge());
    // The placeholder row is the tree's whole content until the queued refresh has run.
    EXPECT_EQ(Textes(f->tvRepas), QStringList({"Chargement des repas ... (calcul en cours)"}));
    // Gives the event loop one turn, which runs the queued refresh and makes Charge() true.
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Charge());

    // Groups without meals still appear: boarders, billed meals and free pupil meals have no child
    // here. The two hot meals of the pupils share one child row, while the free staff meal is
    // listed apart.
    EXPECT_EQ(Textes(f->tvRepas), QStringList({"Repas comptabilisés", "  Repas chaud", "  Sandwich",
                                               "Repas des élèves internes", "Repas facturés à un organisme",
                                               "Repas gratuits des élèves", "Repas gratuits du personnel",
                                               "  Repas chaud"}));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(3), QStringLiteral("9,8 €"));
    EXPECT_TRUE(f->lblTime->text().startsWith(QStringLiteral("Dernière actualisation des données : ")));
    EXPECT_FALSE(f->cmbBorne->isHidden());
    EXPECT_EQ(f->cmbBorne->itemText(0), QStringLiteral("Tous les restaurants"));
    // The entry for all restaurants plus the one saved by the fixture.
    EXPECT_EQ(f->cmbBorne->count(), 2);
    // Deletion and "select all" act on reservations, so they are unavailable on the first tab. The
    // same two buttons are checked again after the change of tab.
    EXPECT_TRUE(f->btnSuppression->isHidden());
    EXPECT_FALSE(f->sbtnAll->isEnabled());
    EXPECT_FALSE(f->cmbTypeRepas->isVisible());

    // Unticking the meals leaves the sandwich.
    f->miFamilles[0]->setChecked(false);
    // 9,80 less the two hot meals at 3,50 leaves 2,80.
    EXPECT_EQ(f->tvTotaux->headerItem()->text(3), QStringLiteral("2,8 €"));
    // The text lists the families still ticked. Once all are ticked again it shrinks to a single
    // phrase.
    EXPECT_EQ(f->cmbFamille->text(), QStringLiteral("Sandwich, Autre, Boisson, Confiserie, Patisserie, Fruit, Produit laitier"));
    f->miFamilles[0]->setChecked(true);
    EXPECT_EQ(f->cmbFamille->text(), QStringLiteral("Tous les repas"));

    f->PageStatistique->setCurrentWidget(f->tabRepas);
    f->PageStatistique->setCurrentWidget(f->tabReservation);
    // Each change of tab builds the list again: its entries are read after.
    EXPECT_TRUE(f->sbtnAll->isEnabled());
    EXPECT_FALSE(f->btnSuppression->isHidden());
    // Only the two meals reserved and not yet taken are listed. The secondary pupil's meal already
    // taken and the staff meal are left out.
    ASSERT_EQ(f->tvReservation->topLevelItemCount(), 2);
    QTreeWidgetItem *absent = nullptr;
    // The row is found by name, so the test does not depend on the sort order. The pointer is used
    // only until the validation below removes that row.
    for (int i = 0; i < 2; ++i)
        if (f->tvReservation->topLevelItem(i)->text(0) == nomPrimaire)
            absent = f->tvReservation->topLevelItem(i);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->text(4), QStringLiteral("Matin"));
    EXPECT_FALSE(absent->icon(0).isNull());


    // Nothing ticked, then a refusal of the confirmation: nothing written.
    {
        // One answer for each box in order: Ok to the notice that nothing is selected, then No to
        // the confirmation.
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::No});
        f->btnValidationClick();
        absent->setCheckState(0, Qt::Checked);
        f->btnValidationClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Aucune information sélectionnée"));
        EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Confirmez-vous ces repas comme ayant été consommé ?"));
        // Still the two meals the fixture saved as taken.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE FLG_REPAS_PRIS = 1")), 2);
    }
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        // The tick set before the refusal is still there, so this click acts on the same row and
        // the count goes from 2 to 3.
        f->btnValidationClick();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE FLG_REPAS_PRIS = 1")), 3);
        // Served, it leaves the list.
        EXPECT_EQ(Textes(f->tvReservation), QStringList({nomSecondaire}));
    }
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        // Only the secondary pupil's reservation is left, so selecting all ticks a single row.
        f->btnSelectAllClick();
        f->btnSuppressionClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
        EXPECT_EQ(f->tvReservation->topLevelItemCount(), 0);
        // Four meals less the deleted one leaves three, and the deleted one is recorded in
        // REPAS_ELEVE_SUPPRIMER.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), 3);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 1);
    }
    // Without the right to change.
    {
        // The list is empty by now, yet the box shown is the refusal of rights and not the notice
        // about an empty selection: the right is checked first.
        CurrentUser.DroitModification = false;
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f->btnSuppressionClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
    }
}

TEST_F(FenetreCommandeRepas, ClosedBeforeTheDeferredRefresh)
{
    TFrmCommandeRepas *f = Docke();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Charge());
    // A QPointer turns null when its object is destroyed, so the window can be examined after
    // undocking without touching freed memory.
    QPointer<TFrmCommandeRepas> garde(f);
    ASSERT_TRUE(main->UndockModuleForm());
    QCoreApplication::processEvents();
    // processEvents() does not carry out pending deleteLater() calls, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome is accepted: the window is gone, or it is still there but never ran its
    // refresh.
    EXPECT_TRUE(garde.isNull() || !garde->Charge());

    // A window closed while it lives: the queued refresh finds it stopped.
    auto ecole = LoadYear();
    // Declared after ecole and so destroyed before it, which keeps the school alive for the
    // window's whole life.
    TFrmCommandeRepas seule;
    seule.Init(ecole.get());
    seule.show();
    seule.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(seule.Charge());
    // The placeholder is still there, so the queued refresh did not touch the tree of the closed
    // window.
    EXPECT_EQ(Textes(seule.tvRepas), QStringList({"Chargement des repas ... (calcul en cours)"}));
}

// The print exchange's offer, the previews of the documents drawn by the
// report engine, and the kitchen documents' message without the kiosks.
TEST_F(FenetreCommandeRepas, DocumentsOfThePrintExchange)
{
    TFrmCommandeRepas *f = Docke();
    ASSERT_NE(f, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Charge());

    QStringList titres;
    QStringList textes;
    // Receives each document in place of a preview on screen and keeps its title and the text of
    // its pages. It holds references to this test's locals.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.Title();
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    // Four calls must give exactly four titles, in the order of the calls.
    f->Imprime(0);
    f->Imprime(1);
    f->Imprime(7);
    f->Imprime(8);
    EXPECT_EQ(titres, QStringList({"Liste des repas", "Présence aux repas du mercredi 15 janvier 2025",
                                   "Liste des repas réservés au 15 janvier 2025", "Récapitulatif repas"}));
    // The texts are searched together, so these checks do not tell which document carried the
    // words.
    const QString tout = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(QStringLiteral("Repas comptabilisés"))) << tout.toStdString();
    EXPECT_TRUE(tout.contains(nomPrimaire)) << tout.toStdString();

    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->Imprime(2);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, kDocumentBornesIndisponible);

    // The service dialog gives the number chosen, after none and the two staff services.
    TFrmNumService dialogue;
    dialogue.SetServices({"1", "10", "2"});
    // Three entries come before the given services, which keep their order: index 3 is "1", index
    // 4 is "10" and index 5 is "2". Choosing index 4 must therefore give the number 10, not the
    // position.
    ASSERT_EQ(dialogue.cmbService->count(), 6);
    dialogue.cmbService->setCurrentIndex(4);
    dialogue.btnValider->click();
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    EXPECT_EQ(dialogue.NumeroService(), 10);
}

// The demo school's month of meals and week of reservations, seen on the
// first day of that week; the pictures of both tabs.
class FenetreCommandeRepasDemo : private FenetreCommandeRepasSchemas, public RepasAnneeDb
{
protected:
    FenetreCommandeRepasDemo() : RepasAnneeDb(false)
    {
        QList<int> staff;
        // The archived member and the direct purchase member get neither demo meals nor
        // reservations.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId)
                staff << id;
        BuildDemoMeals(kYear, school.studentIds, staff, school.boarderId);
        // The demo reloads the settings: the register's periods are set after.
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 4;
        GlobalParams.ABS_PM_DEB = 5;
        // Returns the number of reservations created for the week, from which the test works out
        // how many rows one day should show.
        semaine = BuildDemoReservationsSemaine(kYear, school.studentIds, staff);
        InstallCommandeRepasCommand();
    }
    ~FenetreCommandeRepasDemo() override
    {
        // The window is destroyed before its command is unregistered, and the global user is reset
        // for the next test.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCommandeRepas"));
        CurrentUser = TUser();
    }

    int semaine = 0;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreCommandeRepasDemo, OverviewOfTheDemoSchool)
{
    // Without reservations the row count below would compare zero with zero and prove nothing.
    ASSERT_GT(semaine, 0);
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                  QSize(1500, 900));
    DockeCommandeRepas(*main);
    auto *f = qobject_cast<TFrmCommandeRepas *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Charge());
    // Today's reservations are priced: the counted meals hold them.
    ASSERT_GE(f->tvRepas->topLevelItemCount(), 1);
    EXPECT_EQ(f->tvRepas->topLevelItem(0)->text(0), QStringLiteral("Repas comptabilisés"));
    EXPECT_GT(f->tvRepas->topLevelItem(0)->childCount(), 0);
    // QPixmap::save() does not create directories, so the folder must exist before the first
    // picture.
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/shots/commande-repas.png")));
    f->PageStatistique->setCurrentWidget(f->tabReservation);
    // Lets the pending layout and paint events run before the rows are counted and the tab is
    // grabbed.
    QCoreApplication::processEvents();
    int lignes = 0, absents = 0;
    for (QTreeWidgetItemIterator it(f->tvReservation); *it; ++it) {
        ++lignes;
        if ((*it)->text(4) == QStringLiteral("Matin"))
            ++absents;
    }
    // Each reserving person has one reservation a day of the five.
    EXPECT_EQ(lignes, semaine / 5);
    EXPECT_EQ(absents, 2);
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/shots/commande-repas-reservations.png")));
}

} // namespace
