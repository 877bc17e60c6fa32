// The meal balances window docked from the meals tab of a logged-in user:
// its five pages and their grids, the threshold, the filter and selection
// buttons, the totals, the sort on amounts; and last year's balances carried
// from the window.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/MealsSchema.h"
#include "meals/ui/Frm_StatistiqueRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Passed by address to the YearDb constructor, so the test database knows these modules' tables
// before the fixture body writes meals and payments into it.
void SchemaFenetreStatistiqueRepas()
{
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterChildcareSchema();
    RegisterFeesSchema();
    RegisterMealsSchema();
    RegisterKiosksSchema();
}

// Takes the offers as the print wizard would.
class FsrtOffres : public QObject
{
public:
    // One entry per offer received, so the size of the list also counts the offers.
    QList<QStringList> Rapports;
    // Sender of the latest offer; a new one overwrites it.
    QObject *Emetteur = nullptr;

protected:
    // Other custom events give a null pointer from FromEvent and are dropped here.
    void customEvent(QEvent *event) override
    {
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Rapports << o->Reports;
            Emetteur = o->Sender;
        }
    }
};

// A primary pupil owing 5 € who ate yesterday, a secondary pupil owing
// 12.50 € and one owing 3 €, one with 20 € left, a staff member owing 2.50 €
// who ate yesterday; nobody reminded by SMS.
class FenetreStatistiqueRepas : public YearDb
{
protected:
    FenetreStatistiqueRepas() : YearDb({60, 0, kYear}, &SchemaFenetreStatistiqueRepas)
    {
        // These settings are shared by the whole process, and a test may change them (the
        // carry-over test moves ANNEE on by a year), so they are set again before anything is
        // loaded.
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_ALERT = 0;
        GlobalParams.V_REPAS.clear();
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET REPAS_SMS = NULL, ORGANISME_ID = NULL"));
        Exec(QStringLiteral("UPDATE PERSONNEL SET REPAS_SMS = NULL"));
        // Needed just to choose the persons: their ids are kept and the year object is dropped at
        // the end of the constructor. The windows under test work on a year object loaded later,
        // once the meals exist.
        const auto ecole = Load();
        // The first match fills each role, and the else-if chain keeps one pupil from taking two.
        // With ids in the order fundamental, fundamental, secondary, secondary, the roles go a, d,
        // b, c. A role without a candidate stays 0.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // The boarder is left out because the filter test gives him a meal of his own later
            // and expects exactly one more row from it.
            if (!e || e->FlgSortie || id == school.boarderId || id == school.classChangerId)
                continue;
            if (e->IsFondamental() && !a)
                a = id;
            else if (!e->IsFondamental() && !b)
                b = id;
            else if (!e->IsFondamental() && !c)
                c = id;
            else if (e->IsFondamental() && !d)
                d = id;
        }
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId && !s)
                s = id;
        // Yesterday by the database clock, so these meals land on the seven-day page whatever day
        // the tests run. They still count in the balances of kYear, because Mange writes the
        // school year separately from the date.
        const TDateTime hier = DataModule1->GetServerDateTime() - 1;
        Mange(a, 0, "5.00", hier);
        Mange(b, 0, "12.50", Day(kYear, 10, 3));
        Mange(c, 0, "3.00", Day(kYear, 10, 3));
        Paie(d, "20.00");
        Mange(0, s, "2.50", hier);
        // The command has to be registered before Ouvre builds the main window and looks for its
        // action in the module bar.
        InstallStatistiqueRepasCommand();
    }
    ~FenetreStatistiqueRepas() override
    {
        // The window goes first, so the command is not unregistered under a live tool bar. Left to
        // the member's own destruction, it would outlive the command.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnStatistiqueRepas"));
    }

    // Records one meal for a pupil or a staff member; the id of the other kind is passed as 0. The
    // cost is text with a decimal point, turned into Currency without passing through a
    // floating-point value.
    void Mange(int eleveId, int personnelId, const char *cout, TDateTime jour)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                                   "PERSONNEL_ID, COUT, ANNEE_SCOLAIRE) VALUES (:i, :d, 1, :e, :p, :c, :a)"));
        // The counter starts at 0 in each fixture, so the meals of a test get the ids 1, 2, 3 and
        // so on.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++repasId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(DateOnly(jour));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(personnelId);
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(Currency::FromString(QLatin1String(cout)));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }
    // Records a payment of type 0. The row id 900001 is fixed in the statement, so a second call
    // in the same test would insert the same id again; another payment needs an id of its own.
    static void Paie(int eleveId, const char *montant)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                                   "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (900001, :e, 0, :m, 0, :d, "
                                   ":a)"));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Currency::FromString(QLatin1String(montant)));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 1));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    // Opens the main window on the meals module, triggers the command as a click would, and
    // returns the form docked there. The result is null if the action is missing or another kind
    // of form is docked, so callers assert on it before use. The caller does not own the form.
    TFrmStatistiqueRepas *Ouvre()
    {
        // (1 << 15) - 1 is 32767, a mask with the fifteen lowest bits set.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                      QSize(1300, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiqueRepas"));
        // EXPECT with an explicit return, because the ASSERT macros return without a value and do
        // not compile in a function that returns a pointer.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Statistique des paiements"));
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmStatistiqueRepas *>(main->DockedForm());
    }

    // The first column of the grid's rows (pupils and staff, not the groups).
    static QStringList Noms(const QTreeWidget *g)
    {
        QStringList noms;
        // In tvPositif the persons are children of group rows; in the other grids they are
        // top-level rows. Comparing "has a parent" with this flag picks the person rows in both
        // layouts.
        const bool groupes = g->objectName() == QLatin1String("tvPositif");
        // The iterator takes a non-const tree; the rows are just read.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(g)); *it; ++it)
            if (((*it)->parent() != nullptr) == groupes)
                noms << (*it)->text(0);
        return noms;
    }
    // Rebuilds the text a grid shows for a pupil: name in capitals, a space, the first name. An
    // unknown id gives an empty string, which matches no real row.
    QString NomEleve(TEcole &ecole, int id) const
    {
        const TEleve *e = ecole.GetEleveById(id);
        return e ? e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM : QString();
    }
    // With ensemble the name and first name share one text, as on the seven-day page; without it
    // the text is the name alone, as in the first column of the staff grid.
    QString NomPersonnel(TEcole &ecole, int id, bool ensemble) const
    {
        const TPersonnel *p = ecole.GetPersonnels()->GetById(id);
        return p ? (ensemble ? p->Nom + QLatin1Char(' ') + p->Prenom : p->Nom) : QString();
    }
    static int Coches(const QTreeWidget *g)
    {
        // Group rows count too, so a ticked group with two ticked members gives 3. A partly ticked
        // row does not count.
        int n = 0;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(g)); *it; ++it)
            n += (*it)->checkState(0) == Qt::Checked;
        return n;
    }

    // 0 means that no person was found for the role. It is also what the meal rows hold for "no
    // pupil" or "no staff member", so a role must be checked before it is used.
    int a = 0, b = 0, c = 0, d = 0, s = 0, repasId = 0;
    // Empty until Ouvre is called; the carry-over test shows the form alone and leaves it so.
    std::unique_ptr<TFrmMain> main;
};

} // namespace

// The steps build on each other: the threshold, the ticks and the toggles left by one page are the
// starting point of the next, so moving a step changes the counts expected after it.
TEST_F(FenetreStatistiqueRepas, PagesGridsAndSelections)
{
    // Without all five persons the names and totals below would fail for reasons hard to trace
    // back to the fixture.
    ASSERT_TRUE(a && b && c && d && s);
    TFrmStatistiqueRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(GlobalParams.ANNEE, kYear);
    TEcole &ecole = *f->Ecole();
    // The docked form works on the main window's own year object, not on a copy.
    EXPECT_EQ(&ecole, main->Ecole());

    // The first page: the threshold of the settings, the week's eaters.
    EXPECT_EQ(f->pageStatistique->currentWidget(), f->tabSeptJours);
    // This is the REPA_ALERT of 0 set by the fixture.
    EXPECT_EQ(f->edMontant->text(), QStringLiteral("0"));
    EXPECT_EQ(f->ListMode(), 0);
    EXPECT_TRUE(f->panTransfert->isHidden());
    EXPECT_EQ(Noms(f->tvStatistique), (QStringList{NomEleve(ecole, a), NomPersonnel(ecole, s, true)}));
    // Grid amounts drop trailing zeros, while the totals below keep two decimals and put two
    // spaces before the sign.
    EXPECT_EQ(f->tvStatistique->topLevelItem(0)->text(2), QStringLiteral("-5 €"));
    // The four debts: 5 + 12.50 + 3 + 2.50 = 23. The total covers everybody, not just the two
    // persons listed on this page.
    EXPECT_EQ(f->lblTotalCoutRepasData->text(), QStringLiteral("-23,00  €"));
    EXPECT_EQ(f->lblTotalPaiementRepasData->text(), QStringLiteral("20,00  €"));
    f->btnSelectAll->click();
    EXPECT_EQ(Coches(f->tvStatistique), 2);
    f->btnSelectNone->click();
    EXPECT_EQ(Coches(f->tvStatistique), 0);

    // "Tous les élèves": the three pupils in debt; sorted by amount as numbers.
    f->pageStatistique->setCurrentWidget(f->tabComplet);
    EXPECT_EQ(f->ListMode(), 1);
    EXPECT_TRUE(f->btnSMS->isEnabled());
    // a, b and c at -5, -12.50 and -3; d, with 20 € left, is not listed.
    EXPECT_EQ(Noms(f->tvComplet).size(), 3);
    // These amounts tell the two sorts apart: as text, "-3 €" would come before "-5 €", giving
    // -12,5, -3, -5.
    f->tvComplet->sortItems(2, Qt::AscendingOrder);
    QStringList montants;
    for (int i = 0; i < f->tvComplet->topLevelItemCount(); ++i)
        montants << f->tvComplet->topLevelItem(i)->text(2);
    EXPECT_EQ(montants, (QStringList{QStringLiteral("-12,5 €"), QStringLiteral("-5 €"), QStringLiteral("-3 €")}));
    f->btnAllCheck->click();
    EXPECT_EQ(Coches(f->tvComplet), 3);

    // A threshold that is no number: kept while typing, told on a page change.
    f->edMontant->setText(QStringLiteral("-4,"));
    // "-4," cannot be read as a number, so the rows of the last valid threshold, 0, remain.
    EXPECT_EQ(Noms(f->tvComplet).size(), 3);
    f->edMontant->setText(QStringLiteral("-4"));
    // -12.50 and -5 are below -4 and stay; -3 is above it and goes.
    EXPECT_EQ(Noms(f->tvComplet).size(), 2);
    f->edMontant->setText(QStringLiteral("abc"));
    {
        // The responder answers message boxes from its list and records their texts. Its scope
        // ends with the block, so the one box counted belongs to this page change.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f->pageStatistique->setCurrentWidget(f->tabPersonnel);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Le montant « abc » n'est pas un nombre valide."));
    }
    // Back to 0 before the staff page is read: the debt of 2.50 € would not pass a threshold of
    // -4.
    f->edMontant->setText(QStringLiteral("0"));
    EXPECT_EQ(Noms(f->tvPersonnel), QStringList{NomPersonnel(ecole, s, false)});
    // The balance is in column 3 here, against column 2 in the pupils' grid.
    EXPECT_EQ(f->tvPersonnel->topLevelItem(0)->text(3), QStringLiteral("-2,5 €"));

    // "Solde globaux": groups, the toggles, the group's tick for its members.
    f->pageStatistique->setCurrentWidget(f->tabPositif);
    EXPECT_EQ(f->ListMode(), 2);
    EXPECT_FALSE(f->btnSMS->isEnabled());
    EXPECT_TRUE(f->panTop->isHidden());
    EXPECT_FALSE(f->panTransfert->isHidden());
    EXPECT_FALSE(f->btnTransfert->isEnabled()); // the current year
    QStringList groupes;
    for (int i = 0; i < f->tvPositif->topLevelItemCount(); ++i)
        groupes << f->tvPositif->topLevelItem(i)->text(0);
    EXPECT_EQ(groupes, (QStringList{kSoldesRepasGroupeFondamental, kSoldesRepasGroupeSecondaire,
                                    kSoldesRepasGroupePersonnel}));
    QTreeWidgetItem *secondaire = f->tvPositif->topLevelItem(1);
    EXPECT_EQ(secondaire->childCount(), 2);
    secondaire->setCheckState(0, Qt::Checked);
    // The group row and its two members, b and c.
    EXPECT_EQ(Coches(f->tvPositif), 3);
    f->SpeedButton4->click();
    EXPECT_EQ(Coches(f->tvPositif), 0);
    // Hides the balances below zero. d keeps the fundamental group alive and the secondary group,
    // with b and c both in debt, disappears; the staff group is still there although it has no
    // member left to show.
    f->btnNegatif->click();
    groupes.clear();
    for (int i = 0; i < f->tvPositif->topLevelItemCount(); ++i)
        groupes << f->tvPositif->topLevelItem(i)->text(0);
    EXPECT_EQ(groupes, (QStringList{kSoldesRepasGroupeFondamental, kSoldesRepasGroupePersonnel}));
    EXPECT_EQ(Noms(f->tvPositif), QStringList{NomEleve(ecole, d)});
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f->btnExcel->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kSoldesRepasExportAucun);
    }
    // A second click brings the debts back, which puts the secondary group at index 1 again for
    // the recap below.
    f->btnNegatif->click();

    // The print button on this page previews the recap of the ticked rows.
    QStringList titres, textes;
    // The handler holds references to the two local lists, so it has to be removed before they go
    // out of scope.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.JobTitle();
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    TWindowMessage imprimer(MSG_IMPRESSION);
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // sendEvent delivers at once and does not take the event over, so one message on the stack
        // can be sent several times.
        QCoreApplication::sendEvent(f, &imprimer);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kSoldesRepasRecapAucun);
    }
    // Fetched again instead of reusing secondaire, because the toggles have changed the groups
    // since that pointer was taken.
    f->tvPositif->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QCoreApplication::sendEvent(f, &imprimer);
    SetReportPreviewHandler(nullptr);
    // Two messages were sent but one preview came: the first, with nothing ticked, stopped at the
    // warning.
    ASSERT_EQ(titres.size(), 1);
    EXPECT_TRUE(titres[0].startsWith(QStringLiteral("Récapitulatif solde repas du ")));
    const QString tout = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(NomEleve(ecole, b)));
    EXPECT_TRUE(tout.contains(QStringLiteral("-12,5 €")));
    // a belongs to the fundamental group, which was not ticked, so finding the name would mean the
    // recap ignores the ticks.
    EXPECT_FALSE(tout.contains(NomEleve(ecole, a)));

    // The boarders' filter.
    f->pageStatistique->setCurrentWidget(f->tabComplet);
    const int sansInternes = f->tvComplet->topLevelItemCount();
    Mange(school.boarderId, 0, "1.00", Day(kYear, 10, 3));
    // The meal was written straight to the database; the year object has to read the balances
    // again before the filter can show the boarder's debt of 1 €.
    ecole.ChargeSoldesRepas();
    f->menuAfficherInterne->trigger();
    EXPECT_EQ(f->tvComplet->topLevelItemCount(), sansInternes + 1);

    // Saving the picture does not create folders, so the folder must exist first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    f->pageStatistique->setCurrentWidget(f->tabSeptJours);
    // Lets the page change be laid out and painted before the window is captured.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statistique-repas.png")));

    // Another year object: every row is one of its persons.
    {
        const auto autre = Load();
        // The form now points into autre, which dies at the end of this block.
        f->Initialise(autre.get());
        int lignes = 0;
        for (QTreeWidget *g : {f->tvStatistique, f->tvComplet, f->tvPersonnel, f->tvPositif, f->tvFacturer})
            for (const TLigneSoldeRepas &l : f->Lignes(g, false)) {
                ++lignes;
                if (l.Eleve)
                    EXPECT_EQ(l.Eleve, autre->GetEleveById(l.Eleve->ELEVE_ID));
                else
                    EXPECT_EQ(l.Personnel, autre->GetPersonnels()->GetById(l.Personnel->Id));
            }
        // Keeps the loop from passing on empty grids, where nothing would be compared.
        EXPECT_GT(lignes, 5);
        // The main window's year comes back with the year-change message.
        TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
        // Sent while autre still exists, so the form lets go of it before it is destroyed.
        QCoreApplication::sendEvent(f, &annee);
    }
    EXPECT_EQ(f->Ecole(), main->Ecole());
    EXPECT_EQ(Noms(f->tvStatistique).size(), 2);
}

// The form is used alone here, without a main window, on a year object loaded by the test.
TEST_F(FenetreStatistiqueRepas, LastYearsBalancesCarriedFromTheWindow)
{
    // The year shown is last year; B is enrolled this year, C is not.
    GlobalParams.ANNEE = kYear + 1;
    {
        // A separate year object, used to write b's enrolment and then dropped; passee is loaded
        // afterwards and so reads the data with the enrolment in place.
        const auto avant = Load(kYear, true);
        AddStudySameClass(*avant, b, kYear + 1);
    }
    // Declared before the form, so it is destroyed after it and the form's pointers stay valid to
    // the end.
    const auto passee = Load(kYear, true);
    // Set by hand, since no session is opened in this test.
    passee->CodeUtilisateur = QStringLiteral("SECR");
    TFrmStatistiqueRepas f;
    f.Initialise(passee.get());
    f.resize(900, 600);
    f.show();
    QCoreApplication::processEvents();
    f.pageStatistique->setCurrentWidget(f.tabPersonnel);
    // A past year is not enough: the carry button also needs the "Solde globaux" page. The first
    // test shows the reverse case, the right page but the current year.
    EXPECT_FALSE(f.btnTransfert->isEnabled());
    f.pageStatistique->setCurrentWidget(f.tabPositif);
    EXPECT_TRUE(f.btnTransfert->isEnabled());
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kSoldesRepasTransfertAucun);
    }
    QTreeWidgetItem *secondaire = f.tvPositif->topLevelItem(1);
    // Guards the index: ticking another group would carry other persons.
    ASSERT_EQ(secondaire->text(0), kSoldesRepasGroupeSecondaire);
    secondaire->setCheckState(0, Qt::Checked);
    // The fixture's own payment for d is already in the table, so the checks below compare against
    // this count and not against zero.
    const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt();
    {
        // Declined: nothing written.
        ScriptedMessageResponder boxes({MessageAnswer::No});
        f.btnTransfert->click();
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt(), avant);
    }
    {
        // The answers are used in order: Yes to the question, Ok to the notice about pupils not
        // enrolled, which c causes, and Ok to the closing message.
        ScriptedMessageResponder boxes({MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 3);
        EXPECT_EQ(boxes.Shown().at(1).text, MessageSoldesRepasNonInscrits());
        EXPECT_EQ(boxes.Shown().at(2).text, kSoldesRepasTransfertTermine);
    }
    // Two rows for b alone; c, not enrolled in the new year, adds none.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt(), avant + 2);
    // The debt arrives in the new year as a negative payment of type 6, a type that leaves out the
    // fixture's payment of type 0. -12.5 is exact in binary, so comparing doubles for equality
    // works here.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT SUM(MONTANT) FROM REPAS_PAIEMENT WHERE TYPE_PAIEMENT = 6 AND "
                                        "ANNEE_SCOLAIRE = %1 AND ELEVE_ID = %2")
                             .arg(kYear + 1)
                             .arg(b))
                  .toDouble(),
              -12.5);
    // B left the grid; C, not enrolled, stays ticked.
    EXPECT_EQ(Noms(f.tvPositif).contains(NomEleve(*passee, b)), false);
    EXPECT_EQ(Noms(f.tvPositif).contains(NomEleve(*passee, c)), true);
    // The balance held in the loaded year object is brought to zero as well, without the test
    // reloading it.
    EXPECT_EQ(passee->GetEleveById(b)->SoldeRepasCache, Currency());
    // 23 less the 12.50 carried for b leaves 10.50: a's 5, c's 3 and the staff member's 2.50.
    EXPECT_EQ(f.lblTotalCoutRepasData->text(), QStringLiteral("-10,50  €"));
}

TEST_F(FenetreStatistiqueRepas, PrintOffersAndSmsChecksByPage)
{
    TFrmStatistiqueRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    FsrtOffres offres;
    // offres is a local object, so it has to be unregistered before the test ends.
    RegisterMessageReceiver(&offres);
    TWindowMessage imprimer(MSG_IMPRESSION);
    const struct
    {
        // Used just to name the page in a failure message.
        const char *nom;
        QWidget *page;
        const char *message; // the warning with nothing ticked, or none
    } pages[] = {
        {"7 derniers jours", f->tabSeptJours, "Aucun élèves n'est sélectionné."},
        {"Tous les élèves", f->tabComplet, "Aucun élèves n'est sélectionné."},
        {"Tout le personnel", f->tabPersonnel, "Aucun membre du personnel n'est sélectionné."},
        {"Solde des élèves facturés", f->tabFacturer, nullptr},
    };
    // tabPositif is not in the table because printing there previews a recap instead of offering
    // letters; the first test covers it.
    for (const auto &p : pages) {
        SCOPED_TRACE(p.nom);
        f->pageStatistique->setCurrentWidget(p.page);
        // An empty list stands for "no box expected". The type is spelled out because a bare
        // braced list cannot be an operand of the conditional operator.
        ScriptedMessageResponder boxes(p.message ? std::initializer_list<MessageAnswer>{MessageAnswer::Ok}
                                                 : std::initializer_list<MessageAnswer>{});
        QCoreApplication::sendEvent(f, &imprimer);
        ASSERT_EQ(boxes.Shown().size(), p.message ? 1 : 0);
        if (p.message)
            EXPECT_EQ(boxes.Shown().at(0).text, QString::fromUtf8(p.message));
    }
    // Neither the three warnings nor the silent fourth page led to an offer.
    EXPECT_TRUE(offres.Rapports.isEmpty());

    // Ticked pupils: the two letters, the third with the fundamental one.
    f->pageStatistique->setCurrentWidget(f->tabComplet);
    f->btnAllCheck->click();
    QCoreApplication::sendEvent(f, &imprimer);
    // The same ticks are sent twice with just this setting changed in between, so the extra report
    // in the second offer comes from it.
    GlobalParams.PRJ_FONDAM = true;
    QCoreApplication::sendEvent(f, &imprimer);
    ASSERT_EQ(offres.Rapports.size(), 2);
    const QStringList deux{QStringLiteral("Document d'approvisionnement du compte"),
                           QStringLiteral("Document de rappel")};
    EXPECT_EQ(offres.Rapports[0], deux);
    EXPECT_EQ(offres.Rapports[1],
              deux + QStringList{QStringLiteral("Document d'approvisionnement du compte au fondamental")});
    EXPECT_EQ(offres.Emetteur, f);
    UnregisterMessageReceiver(&offres);

    // SMS with nothing ticked: each page's message, the button enabled.
    const struct
    {
        QWidget *page;
        QString message;
    } sms[] = {
        {f->tabSeptJours, QStringLiteral("Aucune personne n'est sélectionnée.")},
        {f->tabPersonnel, QStringLiteral("Veuillez cocher un ou plusieurs membre du personnel dans la liste.")},
    };
    // Here c is the table entry and hides the fixture's pupil of the same name.
    for (const auto &c : sms) {
        SCOPED_TRACE(c.message.toStdString());
        f->pageStatistique->setCurrentWidget(c.page);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f->btnSMS->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, c.message);
        EXPECT_TRUE(f->btnSMS->isEnabled());
    }
    f->pageStatistique->setCurrentWidget(f->tabComplet);
    // The ticks set for the print offers are still there; without clearing them the warning would
    // not be reached. That is why this page is handled outside the table.
    f->btnAllUnchecked->click();
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->btnSMS->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
}
