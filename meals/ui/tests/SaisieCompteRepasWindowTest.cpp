// Meal entry and money on the pupil meal account, docked from the meals tab
// of a logged-in user: the entry panel adds, modifies, refuses and deletes
// meals and reservations; the payment, refund and transfer dialogs write
// through the account; a reservation saved here reaches the platform.

#include "core/Droits.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/Frm_ConfirmationCheck.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/comm/FakeComm.h"
#include "core/ui/QuioCombos.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/TransfertsPaiement.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/ArgentRepas.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/PaiementsRepasExtraits.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/SaisieCompteRepas.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Registers the two extra schemas from a base class. Bases are built in the order they are listed,
// so this runs before the constructor of RepasAnneeDb, which a call in the fixture's own
// constructor could not do.
struct SaisieCptRepasSchemas
{
    SaisieCptRepasSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

// Pupil a (primary) with a meal of October and a 20,00 cash payment, pupil b
// (secondary) with nothing; one restaurant; "Réservation" shown.
class SaisieCptRepasFenetre : private SaisieCptRepasSchemas, public RepasAnneeDb
{
protected:
    // Writes the rows straight through the model lists, before a window exists, so the account
    // opened by Ouvre reads them from the database. Pupil a starts at 2000 - 350 = 1650 cents, the
    // balance from which most expected amounts below are worked out.
    SaisieCptRepasFenetre()
    {
        GlobalParams.V_REPAS.clear();
        GlobalParams.FLG_RESERV = true;
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.NBR_RESERV = 0;
        {
            // Ids and a name are kept, not pupil pointers: the tests find the pupils again in the
            // school that the main window loads for itself.
            auto ecole = LoadYear();
            a = PupilOfClass(*ecole, 'P')->ELEVE_ID;
            b = PupilOfClass(*ecole, '1')->ELEVE_ID;
            // The name comes from the transfer module's own formatter, so the remark expected on a
            // transfer can be built from it word for word.
            nomB = NomAfficheTransfert(*PupilOfClass(*ecole, '1'));
        }
        TAllRestaurant restos;
        auto *resto = new TRestaurant;
        resto->LIBELLE = QStringLiteral("Réfectoire");
        restos.AddRestaurant(resto);
        EXPECT_TRUE(restos.Save());
        // The id is read after Save, while the list still holds the restaurant.
        restoId = resto->Id;

        TRepasEleves repasAnnee(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = a;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = Day(2024, 10, 3);
        r->COUT = Cents(350);
        r->FLG_REPAS_PRIS = true;
        repasAnnee.Add(r);
        EXPECT_TRUE(repasAnnee.Save());
        // Kept so that a later test can tell a meal modified in place from one deleted and written
        // again.
        repasOctobre = r->Id;

        TRepasPaiements paiements(kYear);
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = a;
        p->TYPE_PAIEMENT = kPaiementRepasLiquide;
        p->MONTANT = Cents(2000);
        p->DATE_PAIEMENT = Day(2024, 10, 1);
        p->ANNEE_SCOLAIRE = kYear;
        paiements.AddSansControle(p);
        EXPECT_TRUE(paiements.Save());
        paiementA = p->Id;
        // The command must be registered before Ouvre looks for its button in the module bar.
        InstallCompteRepasCommand();
        // The transfer dialog reads what is left of a meal payment through it.
        InstallePaiementsRepasExtraits();
    }
    ~SaisieCptRepasFenetre() override
    {
        // The window is closed first, while its command, the payments module and the user are
        // still there. The other lines take back process-wide registrations that the next test
        // would otherwise inherit.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteIndividuelRepas"));
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        CurrentUser = TUser();
    }

    // Opens the main window on the meals tab, triggers the account's command and returns the
    // docked form, or null if the button is absent or another form is docked.
    TFrmCompteRepas *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        auto *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuelRepas"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        // The two rights are given last, so that whatever the session's opening puts in
        // CurrentUser cannot replace them.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteRepasUtilisateur = true;
        return qobject_cast<TFrmCompteRepas *>(main->DockedForm());
    }

    // Selects a pupil as a click in the tree would. The id is looked up in the window's own school
    // and the nodes are compared by pointer, so a pupil from another loaded school would not
    // match. An unknown id ends in the failure below.
    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The handler is called directly because Qt signals no change when the item is
                // already the current one. Events are then processed so that queued work is done
                // before the test reads the form.
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "pupil not in the tree";
    }

    // Finds the first row, in tree order, whose first column is exactly this label, whether it is
    // a section, a month, a meal or a payment. With two meals of the same type the earlier row
    // wins. Null means no such row, which several tests expect. The row is looked up again after a
    // change, as the tree may have been refilled.
    static QTreeWidgetItem *Ligne(TFrmCompteRepas &f, const QString &libelle)
    {
        for (QTreeWidgetItemIterator it(f.tvRepas); *it; ++it)
            if ((*it)->text(0) == libelle)
                return *it;
        return nullptr;
    }

    // Gives -1 for an unknown label, and passing that to setCurrentIndex would leave no type
    // chosen.
    static int TypeIndex(TSaisieCompteRepas &s, const QString &libelle)
    {
        return s.cmbTypeRepas->findText(libelle);
    }

    // Reads the first field of the first row straight from the database, so the checks do not rest
    // on the objects the window holds in memory.
    static int Scalaire(const QString &sql, int id = 0)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        // The id is bound only when the statement names it: the plain count of Paiements has no
        // parameter to bind.
        if (sql.contains(QLatin1String(":iId")))
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Same reading for an amount. The id is bound without a test here, so the statement has to
    // contain :iId.
    static Currency Montant(const QString &sql, int id)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        return q.Fields(0).AsCurrency();
    }
    // Counts the payments of both pupils together, refunds and transfers included, since they
    // share the table. The fixture starts at 1.
    static int Paiements() { return Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")); }

    // The balance is read as shown, from the third column of the totals' header, so it is compared
    // with text made by FormatAmount.
    QString Balance(TFrmCompteRepas &f) const { return f.tvTotaux->headerItem()->text(2); }

    // Ids filled by the constructor: the two pupils, the restaurant, the October meal and the cash
    // payment of pupil a.
    int a = 0, b = 0, restoId = 0, repasOctobre = 0, paiementA = 0;
    QString nomB;
    // Null until Ouvre. It owns the docked form, so a pointer to that form is good only while this
    // window lives.
    std::unique_ptr<TFrmMain> main;
};

// Two entries are saved from one open panel, a meal in the past and a reservation ahead. After
// each one the stored row, the place in the tree and the balance are checked.
TEST_F(SaisieCptRepasFenetre, AddsAMealAndAReservationUnderTheirMonths)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    // Checks the starting point, 16,50, before anything is typed.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 350)));

    f->PopupButton972Click();
    ASSERT_FALSE(f->panModeAjout->isHidden());
    EXPECT_EQ(s.lblTitreModeAjout->text(), QStringLiteral("Ajout d'un repas"));
    // The calendar opens on 15 January 2025, the current day for these tests: a reservation for
    // the 14th is refused elsewhere as past.
    EXPECT_EQ(s.mcalenderAjoutRepas->selectedDate(), QDate(2025, 1, 15));
    // Crudités and sauces go only with a sandwich: they are its supplements.
    QStringList types;
    for (int i = 0; i < s.cmbTypeRepas->count(); ++i)
        types << s.cmbTypeRepas->itemText(i);
    EXPECT_EQ(types, (QStringList{QStringLiteral("Repas chaud"), QStringLiteral("Sandwich")}));
    // The two supplements are listed from the start but cannot be chosen until the type is a
    // sandwich.
    ASSERT_EQ(s.cmbSupplement->count(), 2);
    EXPECT_FALSE(s.cmbSupplement->isEnabled());
    EXPECT_FALSE(s.cbReservation->isHidden());
    EXPECT_FALSE(s.cmbRestaurant->isHidden());
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    EXPECT_TRUE(main->grab().save(QStringLiteral("/tmp/shots/compte-repas-saisie.png")));

    // A meal served in January.
    s.cmbTypeRepas->setCurrentIndex(TypeIndex(s, QStringLiteral("Repas chaud")));
    // The 10th is before the current day and the reservation box is not ticked, so the meal is
    // stored as taken.
    s.mcalenderAjoutRepas->setSelectedDate(QDate(2025, 1, 10));
    s.btnSauvegarder->click();
    const QList<StoredMeal> janvier = Stored(false, a, Day(2025, 1, 10));
    ASSERT_EQ(janvier.size(), 1);
    EXPECT_EQ(janvier[0].cout, Cents(350));
    EXPECT_TRUE(janvier[0].pris);
    EXPECT_FALSE(janvier[0].reservation);
    // No restaurant was picked by hand: the one of the fixture is already proposed and goes with
    // the meal.
    EXPECT_EQ(janvier[0].borneId, restoId);
    EXPECT_EQ(janvier[0].codeUser, QStringLiteral("SECR"));
    // Saving leaves the new meal selected, and its parent row is the month it was filed under.
    QTreeWidgetItem *courant = f->tvRepas->currentItem();
    ASSERT_NE(courant, nullptr);
    ASSERT_NE(courant->parent(), nullptr);
    EXPECT_EQ(courant->parent()->text(0), QStringLiteral("Janvier"));
    EXPECT_EQ(f->RepasSelectionne()->Id, janvier[0].id);
    // Two hot meals at 350 are now charged: 2000 - 700 = 1300.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 700)));
    EXPECT_FALSE(f->panModeAjout->isHidden()); // open for the next one
    Selectionne(b);
    EXPECT_FALSE(f->panModeAjout->isHidden()); // adding goes on for the next pupil
    // Back to pupil a, or the sandwich below would be stored for pupil b.
    Selectionne(a);

    // A sandwich with crudités reserved for August of the next calendar year.
    s.cmbTypeRepas->setCurrentIndex(TypeIndex(s, QStringLiteral("Sandwich")));
    // The type has to be chosen before the supplement, as it is what enables the list.
    EXPECT_TRUE(s.cmbSupplement->isEnabled());
    s.cmbSupplement->SetChecked(s.cmbSupplement->findText(QStringLiteral("Crudités")), true);
    s.cbReservation->setChecked(true);
    s.mcalenderAjoutRepas->setSelectedDate(QDate(2025, 8, 20));
    s.btnSauvegarder->click();
    const QList<StoredMeal> aout = Stored(false, a, Day(2025, 8, 20));
    ASSERT_EQ(aout.size(), 1);
    EXPECT_TRUE(aout[0].reservation);
    EXPECT_FALSE(aout[0].pris);
    // The supplement is added to the price of the sandwich: 280 + 40 = 320 cents.
    EXPECT_EQ(aout[0].cout, Cents(280 + 40));
    EXPECT_EQ(aout[0].supplements[0], crudites.id);
    EXPECT_EQ(aout[0].borneId, 0); // a reservation names its restaurant apart
    ASSERT_NE(f->tvRepas->currentItem(), nullptr);
    // The label is asked for with 13 and not 8 although the meal is on 20 August: the account's
    // month numbers are not plain calendar ones.
    EXPECT_EQ(f->tvRepas->currentItem()->parent()->text(0), LibelleMoisCompteRepas(13));
    EXPECT_FALSE(f->tvRepas->currentItem()->icon(0).isNull());
    // The box unticks itself after a save while the panel stays open, so the next entry is a plain
    // meal unless it is ticked again.
    EXPECT_FALSE(s.cbReservation->isChecked());
    // A reservation counts in the balance before the meal is taken: 2000 - 700 - 320 = 980.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 700 - 320)));
}

// Follows one meal from October to November and then to its deletion, checking that the tree drops
// the headings left empty and that the balance keeps up.
TEST_F(SaisieCptRepasFenetre, ModifiesAndDeletesAMealWithItsLog)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // A section heading is selected, not a meal, so the command has nothing to modify: it says
        // so and leaves the panel closed.
        f->tvRepas->setCurrentItem(Ligne(*f, kSectionPaiementsRepas));
        f->miModifierRepas->trigger();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un repas."));
        EXPECT_TRUE(f->panModeAjout->isHidden());
    }

    // The label is enough to find the October meal, the one hot meal of the fixture.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Repas chaud")));
    f->miModifierRepas->trigger();
    ASSERT_FALSE(f->panModeAjout->isHidden());
    EXPECT_EQ(s.lblTitreModeAjout->text(), QStringLiteral("Modification d'un repas"));
    EXPECT_EQ(s.cmbTypeRepas->currentText(), QStringLiteral("Repas chaud"));
    EXPECT_EQ(s.mcalenderAjoutRepas->selectedDate(), QDate(2024, 10, 3));
    Selectionne(b); // a modification does not follow another pupil
    EXPECT_TRUE(f->panModeAjout->isHidden());
    Selectionne(a);
    // Coming back to the pupil does not resume the change, so the row is looked up again and the
    // command triggered anew.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Repas chaud")));
    f->miModifierRepas->trigger();
    ASSERT_FALSE(f->panModeAjout->isHidden());
    s.cmbTypeRepas->setCurrentIndex(TypeIndex(s, QStringLiteral("Sandwich")));
    s.mcalenderAjoutRepas->setSelectedDate(QDate(2024, 11, 5));
    s.btnSauvegarder->click();
    // Unlike an addition, a modification closes the panel once saved.
    EXPECT_TRUE(f->panModeAjout->isHidden());
    EXPECT_TRUE(Stored(false, a, Day(2024, 10, 3)).isEmpty());
    const QList<StoredMeal> novembre = Stored(false, a, Day(2024, 11, 5));
    ASSERT_EQ(novembre.size(), 1);
    // The same id on the new day shows that the row was updated in place, not deleted and inserted
    // again.
    EXPECT_EQ(novembre[0].id, repasOctobre);
    EXPECT_EQ(novembre[0].typeId, sandwich.id);
    // The price follows the new type, from 350 down to 280, and the balance goes to 2000 - 280 =
    // 1720.
    EXPECT_EQ(novembre[0].cout, Cents(280));
    // October held this one meal, so its heading goes with it.
    EXPECT_EQ(Ligne(*f, QStringLiteral("Octobre")), nullptr);
    ASSERT_NE(f->tvRepas->currentItem(), nullptr);
    EXPECT_EQ(f->tvRepas->currentItem()->parent()->text(0), QStringLiteral("Novembre"));
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 280)));

    {
        ScriptedMessageResponder boxes({MessageAnswer::No});
        // The moved meal is still the current row, so the command applies to it without a new
        // selection. Answering No keeps it stored.
        f->miSupprimerRepas->trigger();
        EXPECT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(Stored(false, a, Day(2024, 11, 5)).size(), 1);
    }
    ScriptedMessageResponder boxes({MessageAnswer::Yes});
    f->miSupprimerRepas->trigger();
    EXPECT_TRUE(Stored(false, a, Day(2024, 11, 5)).isEmpty());
    // The deletion leaves a trace of its own: one row for this pupil in the table of deleted
    // meals.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER WHERE ELEVE_ID = :iId"), a),
              1);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Novembre")), nullptr);
    // With no meal left, the whole section disappears and not just its month.
    EXPECT_EQ(Ligne(*f, kSectionCommandesRepas), nullptr);
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000)));
}

// Runs three bad entries through the same open panel. Each must give its own message or question
// and leave the number of stored meals unchanged.
TEST_F(SaisieCptRepasFenetre, RefusedEntriesWriteNothing)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    f->PopupButton972Click();
    // One bad entry: what is put in the panel, and the message it must bring.
    struct Cas
    {
        const char *nom;
        // Row of the type list, where 0 is the hot meal and -1 leaves nothing chosen.
        int typeIndex;
        QDate jour;
        bool reservation;
        QString message; // empty: the duplicate's confirmation, refused
    };
    // The days carry the cases: the 14th is the day before the current one, and 3 October already
    // holds the fixture's hot meal.
    const Cas cas[] = {
        {"no type", -1, QDate(2025, 1, 20), false, QStringLiteral("Aucun type de repas n'existe")},
        {"reservation yesterday", 0, QDate(2025, 1, 14), true,
         QStringLiteral("Vous ne pouvez pas réserver pour une date antérieur")},
        {"same meal the same day", 0, QDate(2024, 10, 3), false, QString()},
    };
    // Taken once before the loop, so a row written by one case would also show in the cases after
    // it.
    const int avant = CountRows();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The panel stays open between cases and keeps its values, so type, day and reservation
        // are all set again each time.
        s.cmbTypeRepas->setCurrentIndex(c.typeIndex);
        s.mcalenderAjoutRepas->setSelectedDate(c.jour);
        s.cbReservation->setChecked(c.reservation);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        int confirmations = 0;
        // The duplicate question is a dialog, not a message box, so it reaches this handler and
        // not the responder. Any dialog is rejected, but only the expected one is counted.
        ScopedModalHandler refuse([&](QDialog &d) {
            if (auto *confirmation = qobject_cast<TFrmConfirmationCheck *>(&d)) {
                ++confirmations;
                EXPECT_EQ(confirmation->lblInfo->text(),
                          QStringLiteral("Ce repas existe déjà pour cette date voulez-vous l'ajouter ?"));
            }
            return int(QDialog::Rejected);
        });
        s.btnSauvegarder->click();
        // Exactly one of the two channels may speak: the dialog for the duplicate, a message box
        // for the others.
        if (c.message.isEmpty()) {
            EXPECT_EQ(confirmations, 1);
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().at(0).text, c.message);
        }
        EXPECT_EQ(CountRows(), avant);
    }
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 350)));
}

// Adds a refused, a card and a cash payment through the same dialog handler, then deletes the card
// one. The count of receipts shows which type prints.
TEST_F(SaisieCptRepasFenetre, PaymentAddedWithItsReceiptAndDeleted)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    int recus = 0;
    // Takes the place of the preview window and counts the receipts. It refers to a local counter,
    // so it must be removed before the test returns.
    SetReportPreviewHandler([&](TReportDocument &) {
        ++recus;
        return true;
    });
    // Removes the handler when the test is left, even by a failed ASSERT. It is declared after the
    // counter, so it is destroyed before it.
    struct RemiseApercu
    {
        ~RemiseApercu() { SetReportPreviewHandler(nullptr); }
    } remise;
    const int avant = Paiements();
    // Builds the handler that fills and validates the payment dialog. The inner lambda copies the
    // amount and the type, since the parameters are gone by the time the dialog opens. The cast is
    // to a reference, so another kind of dialog throws instead of being filled in wrongly.
    auto saisit = [](const QString &montant, int type) {
        return [montant, type](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            EXPECT_EQ(p.Mode(), 1);
            EXPECT_EQ(p.cmbTypePaiement->count(), kTypesPaiementRepas);
            p.edMontant->setText(montant);
            p.cmbTypePaiement->setCurrentIndex(type);
            p.memoRemarque->setPlainText(QStringLiteral("Guichet"));
            p.btnValider->click();
            // The dialog's own result is handed back, so a refused validation is not reported as
            // accepted.
            return p.result();
        };
    };
    {
        // An amount of no cents is refused by the account, nothing written.
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        ScopedModalHandler dialogue(saisit(QStringLiteral("0"), kPaiementRepasBancontact));
        f->PopupButton975Click();
        // The number of boxes is left open: what counts is that a reason is shown and that the
        // payments did not grow.
        EXPECT_FALSE(boxes.Shown().isEmpty());
        EXPECT_EQ(Paiements(), avant);
    }
    {
        // The comma is the decimal separator, so 12,5 is stored as 1250 cents.
        ScopedModalHandler dialogue(saisit(QStringLiteral("12,5"), kPaiementRepasBancontact));
        f->PopupButton975Click();
    }
    ASSERT_EQ(Paiements(), avant + 1);
    // The payment just added is the selected one, which is how the test gets hold of it.
    TRepasPaiement *bancontact = f->PaiementSelectionne();
    ASSERT_NE(bancontact, nullptr);
    EXPECT_EQ(bancontact->TYPE_PAIEMENT, kPaiementRepasBancontact);
    EXPECT_EQ(Montant(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                      bancontact->Id),
              Cents(1250));
    EXPECT_EQ(f->tvRepas->currentItem()->parent()->text(0), kSectionPaiementsRepas);
    // 2000 + 1250 - 350 = 2900 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 + 1250 - 350)));
    EXPECT_EQ(recus, 0); // the dialog ticks the receipt for cash only
    {
        ScopedModalHandler dialogue(saisit(QStringLiteral("5"), kPaiementRepasLiquide));
        f->PopupButton975Click();
    }
    EXPECT_EQ(Paiements(), avant + 2);
    EXPECT_EQ(recus, 1);

    // The cash payment has become the current row, so the card payment is selected again before
    // the deletion.
    f->SelectionneObjet(bancontact);
    // The id is copied first because the object may not outlive its deletion.
    const int id = bancontact->Id;
    ScriptedMessageResponder boxes({MessageAnswer::Yes});
    f->miSupprimerPaiement->trigger();
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), id),
        0);
    EXPECT_EQ(Paiements(), avant + 1);
    // The cash payment of 5,00 stays: 2000 + 500 - 350 = 2150 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 + 500 - 350)));
    // The selection moves on to a remaining payment instead of being left empty.
    ASSERT_NE(f->PaiementSelectionne(), nullptr);
}

// A payment booked from a bank line keeps its amount, date and type: only
// its remark changes; a payment typed by hand changes whole.
TEST_F(SaisieCptRepasFenetre, BankPaymentOpensLockedForModification)
{
    {
        // Written before Ouvre, so the account reads this payment along with the fixture's cash
        // one.
        TRepasPaiements paiements(kYear);
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = a;
        p->TYPE_PAIEMENT = kPaiementRepasVirement;
        p->MONTANT = Cents(3000);
        p->DATE_PAIEMENT = Day(2024, 9, 30);
        p->ANNEE_SCOLAIRE = kYear;
        // This link to a bank line is what sets the payment apart from one typed by hand. No such
        // line is created here.
        p->EXTRAIT_ID = 77;
        paiements.AddSansControle(p);
        ASSERT_TRUE(paiements.Save());
    }
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    // One payment to modify: the label of its row, whether its fields are locked, and the amount
    // expected afterwards.
    struct Cas
    {
        const char *libelle;
        bool verrou;
        int attendu; // cents stored after 45 was typed
    };
    // Both cases type 45,00. The bank transfer must stay at 3000 cents, while the cash payment
    // goes from 2000 to 4500.
    for (const Cas &c : {Cas{"Virement", true, 3000}, Cas{"Paiement liquide", false, 4500}}) {
        SCOPED_TRACE(c.libelle);
        f->tvRepas->setCurrentItem(Ligne(*f, QString::fromUtf8(c.libelle)));
        TRepasPaiement *p = f->PaiementSelectionne();
        ASSERT_NE(p, nullptr);
        const int id = p->Id;
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto &m = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            EXPECT_EQ(m.edMontant->isEnabled(), !c.verrou);
            EXPECT_EQ(m.cmbTypePaiement->isEnabled(), !c.verrou);
            // setText also works on a disabled field, so 45 is put in the locked one too. The
            // stored amount then shows that saving keeps the old value and does not merely rely on
            // the field being greyed.
            m.edMontant->setText(QStringLiteral("45"));
            m.memoRemarque->setPlainText(QStringLiteral("Vu"));
            m.btnValider->click();
            return m.result();
        });
        f->miModifierPaiement->trigger();
        EXPECT_EQ(
            Montant(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), id),
            Cents(c.attendu));
        // The object is changed in place and stays selected, so the pointer taken before the
        // dialog still serves to read the remark.
        EXPECT_EQ(f->PaiementSelectionne(), p);
        EXPECT_EQ(p->REMARQUE, QStringLiteral("Vu"));
    }
    // Both payments count in full: 3000 + 4500 - 350 = 7150 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(3000 + 4500 - 350)));
}

// Another workstation deleted the payment meanwhile: the change is refused
// with the reason, the account is read again (the payment no longer shown)
// and goes on.
TEST_F(SaisieCptRepasFenetre, AFailedWriteIsShownAndLosesNothing)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    // The payment is selected while its row still exists. The deletion that follows goes straight
    // to the database, so the window goes on showing it.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Paiement liquide")));
    TRepasPaiement *p = f->PaiementSelectionne();
    ASSERT_NE(p, nullptr);
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("DELETE FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementA);
        q.ExecSQL();
    }
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    ScopedModalHandler dialogue([](QDialog &d) {
        auto &m = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
        m.edMontant->setText(QStringLiteral("45"));
        m.btnValider->click();
        return m.result();
    });
    f->miModifierPaiement->trigger();
    // One box and no more: the failure is told as a warning, with the text kept for a deleted row.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown().at(0).text, kArgentRepasLigneSupprimee);
    // This was the pupil's one payment, so after the new reading neither its row nor a selected
    // payment is left.
    EXPECT_EQ(Ligne(*f, QStringLiteral("Paiement liquide")), nullptr);
    EXPECT_EQ(f->PaiementSelectionne(), nullptr);
    // The refused change must not have written the payment back.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                       paiementA),
              0);

    // The account goes on: a refund is still written.
    ScopedModalHandler remboursement([](QDialog &d) {
        // The earlier handler is still in scope and expects the payment dialog, so this later one
        // has to be the one that answers for the refund.
        auto &r = dynamic_cast<TFrmRemboursementRepas &>(d);
        r.edMontant->setText(QStringLiteral("2"));
        r.btnValider->click();
        return r.result();
    });
    f->PopupButton971Click();
    ASSERT_NE(f->RemboursementSelectionne(), nullptr);
    // An id above zero shows that the refund was written and not just added to the list.
    EXPECT_GT(f->RemboursementSelectionne()->Id, 0);
}

// A transfer is two rows tied together, a debit on the pupil who gives and a credit on the one who
// receives. The test checks both sides, then that deleting the source payment removes the pair.
TEST_F(SaisieCptRepasFenetre, TransferToAnotherPupilsMealAccount)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    // Taken from the window's own school, because the dialog's list is searched for this very
    // pointer.
    TEleve *cible = main->Ecole()->GetEleveById(b);
    ASSERT_NE(cible, nullptr);
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Paiement liquide")));
    ASSERT_NE(f->PaiementSelectionne(), nullptr);
    {
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto &t = dynamic_cast<TFrmTransfertPaiement &>(d);
            t.cmbModule->setCurrentIndex(t.cmbModule->findText(kModuleTransfertRepas));
            // Searches from the last row down. If the pupil is not listed, i ends at -1 and the
            // check below fails.
            int i = t.cmbEleve->count() - 1;
            while (i >= 0 && t.cmbEleve->itemData(i).value<void *>() != cible)
                --i;
            EXPECT_GE(i, 0);
            t.cmbEleve->setCurrentIndex(i);
            t.edMontant->setText(QStringLiteral("10"));
            t.btnValider->click();
            return t.result();
        });
        f->miTransfererPaiement->trigger();
    }
    // After the transfer the debit is the selected row.
    TRepasPaiement *debit = f->PaiementSelectionne();
    ASSERT_NE(debit, nullptr);
    EXPECT_EQ(debit->ELEVE_ID, a);
    EXPECT_EQ(debit->MONTANT, -Cents(1000));
    EXPECT_EQ(debit->TYPE_PAIEMENT, kPaiementRepasTransfert);
    // The debit names the payment it was taken from, apart from the link to its counterpart on the
    // other account.
    EXPECT_EQ(debit->PARENT_PAIEMENT_ID, paiementA);
    EXPECT_EQ(debit->REMARQUE,
              QStringLiteral("Transfert vers l'élève ") + nomB + QStringLiteral(" dans le module repas"));
    const int credit = debit->TRANSFERT_LIER_ID;
    ASSERT_NE(credit, 0);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT ELEVE_ID FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                       credit),
              b);
    EXPECT_EQ(
        Montant(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), credit),
        Cents(1000));
    // The two rows point at each other, so either one leads to the other.
    EXPECT_EQ(Scalaire(QStringLiteral(
                           "SELECT TRANSFERT_LIER_ID FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                       credit),
              debit->Id);
    // 2000 - 1000 - 350 = 650 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 1000 - 350)));

    // A transfer row is not modified by hand.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // The debit is still the current row, so the command meets a transfer and refuses before a
    // dialog opens.
    f->miModifierPaiement->trigger();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Impossible de modifier un paiement de type \"Transfert\""));

    Selectionne(b);
    // Pupil b has no meal, so the balance is the credit alone.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(1000)));

    // Deleting the source payment takes the transfer with it, on both pupils.
    Selectionne(a);
    // This label belongs to the source payment: the debit is of another type and has another
    // label.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Paiement liquide")));
    ScriptedMessageResponder oui({MessageAnswer::Yes});
    f->miSupprimerPaiement->trigger();
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = :iId"), a), 0);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = :iId"), b), 0);
    // The payments section stays in place with nothing under it, unlike the refunds section, which
    // goes when emptied.
    EXPECT_EQ(Ligne(*f, kSectionPaiementsRepas)->childCount(), 0);
    // Only the October meal is left, so the account is in debt by 350 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(-Cents(350)));
}

// A refund lives in the payments table as a negative amount, though the dialog shows and takes it
// as a positive one. The test follows one row through its three changes.
TEST_F(SaisieCptRepasFenetre, RefundAddedModifiedAndDeleted)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    // Builds the handler for the refund dialog, with the amount and the way of paying back copied
    // into it.
    auto rembourse = [](const QString &montant, bool virement) {
        return [montant, virement](QDialog &d) {
            auto &r = dynamic_cast<TFrmRemboursementRepas &>(d);
            r.edMontant->setText(montant);
            (virement ? r.rbVirement : r.rbLiquide)->setChecked(true);
            r.btnValider->click();
            return r.result();
        };
    };
    {
        ScopedModalHandler dialogue(rembourse(QStringLiteral("12,50"), false));
        f->PopupButton971Click();
    }
    TRepasPaiement *r = f->RemboursementSelectionne();
    ASSERT_NE(r, nullptr);
    const int id = r->Id;
    // 12,50 typed is stored as -1250, so the balance falls to 2000 - 1250 - 350 = 400.
    EXPECT_EQ(
        Montant(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), id),
        -Cents(1250));
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT TYPE_PAIEMENT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                 id),
        kPaiementRepasLiquide);
    // The section heading carries the total of the refunds in its third column.
    EXPECT_EQ(Ligne(*f, kSectionRemboursementsRepas)->text(2), FormatAmount(-Cents(1250)));
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 1250 - 350)));

    {
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto &m = dynamic_cast<TFrmRemboursementRepas &>(d);
            // The stored -1250 comes back without its sign and without a trailing zero.
            EXPECT_EQ(m.edMontant->text(), QStringLiteral("12,5"));
            m.edMontant->setText(QStringLiteral("5"));
            m.rbVirement->setChecked(true);
            m.btnValider->click();
            return m.result();
        });
        f->miModifierRemboursement->trigger();
    }
    // The same id now holds -500 and the other type, so the refund was changed in place.
    EXPECT_EQ(
        Montant(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), id),
        -Cents(500));
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT TYPE_PAIEMENT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"),
                 id),
        kPaiementRepasVirement);

    ScriptedMessageResponder boxes({MessageAnswer::Yes});
    f->miSupprimerRemboursement->trigger();
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"), id),
        0);
    QTreeWidgetItem *entete = Ligne(*f, kSectionRemboursementsRepas);
    EXPECT_EQ(entete, nullptr); // back to a blank pool row
    // With the refund gone the account is back at 1650 cents.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(2000 - 350)));
}

// A reservation saved here goes to the platform, or waits flagged when the
// platform is offline; the pupil's selection imports his reservations.
TEST_F(SaisieCptRepasFenetre, ReservationReachesThePlatform)
{
    FakeCommFolder fake;
    // The fake library and the settings below must be in place before Ouvre, since the window
    // loads its exchange from them.
    fake.Use();
    GlobalParams.REPAS_LMV = 3;
    GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
    GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
    fake.Script("LMVCheckInternetTCP", 1);
    // The family reserved a meal for the 27th on the platform.
    fake.Script("LMVGetReservationEleveFromDateWithID", 0,
                QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id\r\n"
                               "%1;2025-01-27;%2;2025-01-10 18:45:12;1;8100")
                    .arg(a)
                    .arg(repas.id));
    // Both calls are scripted to succeed, so in the loop below the internet check alone decides
    // whether a reservation is sent.
    fake.Script("LMVSetReservationEleve", 1);
    fake.Script("LMVPutSoldeRepas", 1);
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Selecting the pupil is what fetches the family's reservations: no other step stands between
    // this and the checks on the import.
    Selectionne(a);
    ASSERT_NE(TSaisieCompteRepas::De(*f).Echange(), nullptr);
    EXPECT_TRUE(TSaisieCompteRepas::De(*f).Echange()->BibliothequeChargee());
    QStringList importes;
    for (const FakeCall &c : fake.TakeCalls())
        importes << c.call;
    EXPECT_TRUE(importes.contains(QStringLiteral("LMVGetReservationEleveFromDateWithID")))
        << importes.join(' ').toStdString();
    const QList<StoredMeal> importe = Stored(false, a, Day(2025, 1, 27));
    ASSERT_EQ(importe.size(), 1);
    // The last field of the scripted line, 8100, is kept as the platform's own id for the meal.
    EXPECT_EQ(importe[0].idLmv, 8100);
    ASSERT_TRUE(f->SelectionneObjet(f->RepasEleve()->FindById(importe[0].id)));
    EXPECT_EQ(f->tvRepas->currentItem()->parent()->text(0), QStringLiteral("Janvier"));
    // An imported reservation shows the platform as its author, not the user who is logged in.
    EXPECT_EQ(f->lblAjoutePar->text(), QStringLiteral("Lumeval"));
    // From here on the platform answers with the heading line alone, so a later fetch brings in no
    // further meal.
    fake.Script("LMVGetReservationEleveFromDateWithID", 0,
                QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id"));

    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    // One state of the network, the day reserved under it, and whether the reservation must have
    // been sent.
    struct Cas
    {
        const char *nom;
        int internet;
        QDate jour;
        bool envoye;
    };
    // The two cases use different days, so the second is not taken for a duplicate and a search by
    // day finds exactly one row.
    for (const Cas &c :
         {Cas{"online", 1, QDate(2025, 1, 20), true}, Cas{"offline", 0, QDate(2025, 1, 21), false}}) {
        SCOPED_TRACE(c.nom);
        fake.Script("LMVCheckInternetTCP", c.internet);
        // Empties the record of calls, so that what is read after the save belongs to this case.
        fake.TakeCalls();
        f->PopupButton972Click();
        s.cmbTypeRepas->setCurrentIndex(TypeIndex(s, QStringLiteral("Repas chaud")));
        // Ticked in each round, because a save unticks it.
        s.cbReservation->setChecked(true);
        s.mcalenderAjoutRepas->setSelectedDate(c.jour);
        s.btnSauvegarder->click();
        const QList<StoredMeal> lignes = Stored(false, a, TDateTime::FromDate(c.jour));
        // The meal is stored here in both cases: being offline delays the sending, not the saving.
        ASSERT_EQ(lignes.size(), 1);
        QList<FakeCall> envois;
        // The exchange makes other calls too, such as the internet check, so only the sending is
        // kept.
        for (const FakeCall &call : fake.TakeCalls())
            if (call.call == QLatin1String("LMVSetReservationEleve"))
                envois << call;
        if (c.envoye) {
            ASSERT_EQ(envois.size(), 1);
            EXPECT_EQ(envois[0].args.value(0), QString::number(a));
            EXPECT_EQ(envois[0].args.value(1), QString::number(repas.id));
        } else {
            EXPECT_TRUE(envois.isEmpty());
        }
        // The flag is 0 for a reservation that was sent and 1 for one that still waits.
        EXPECT_EQ(Scalaire(QStringLiteral("SELECT FLG_FAIL_LMV FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iId"),
                           lignes[0].id),
                  c.envoye ? 0 : 1);
    }
    // The pupil with a waiting reservation is also noted in the school's list, by id as text. The
    // list may not exist, so it is tested first.
    EXPECT_TRUE(main->Ecole()->ElevesEchecRepasLmv &&
                main->Ecole()->ElevesEchecRepasLmv->contains(QString::number(a)));

    // Deleted while the platform is offline: the deletion waits to be sent.
    const QList<StoredMeal> envoyee = Stored(false, a, Day(2025, 1, 20));
    ASSERT_EQ(envoyee.size(), 1);
    // The reservation of the 20th is the one that was sent, so the platform has to hear of its
    // deletion. The internet check still answers 0 from the offline case.
    ASSERT_TRUE(f->SelectionneObjet(f->RepasEleve()->FindById(envoyee[0].id)));
    fake.TakeCalls();
    {
        ScriptedMessageResponder oui({MessageAnswer::Yes});
        f->miSupprimerRepas->trigger();
    }
    EXPECT_TRUE(Stored(false, a, Day(2025, 1, 20)).isEmpty());
    // The meal itself is gone, so the deletion to be sent is remembered in a table of its own.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_LMV_SUPPRESSION WHERE ELEVE_ID = :iId"), a),
              1);
    // No deletion is even tried while offline.
    for (const FakeCall &call : fake.TakeCalls())
        EXPECT_NE(call.call, QStringLiteral("LMVDeleteReservationEleve"));
    main.reset(); // the window's exchange frees the stand-in before its folder goes
}

// Without the communication library the window still saves: the status bar
// says why nothing reached the platform, the reservation waits flagged and
// the status goes when the window closes.
TEST_F(SaisieCptRepasFenetre, AMissingLibraryIsToldAndTheReservationWaits)
{
    QTemporaryDir vide;
    // An empty folder makes the library impossible to find. It must be set before Ouvre, which is
    // when the library is looked for.
    SetCommLibraryFolderForTests(vide.path());
    // Puts the default folder back even when an ASSERT leaves the test early, so later tests find
    // their library again.
    struct RemiseDossier
    {
        ~RemiseDossier() { SetCommLibraryFolderForTests(QString()); }
    } remise;
    GlobalParams.REPAS_LMV = 3;
    // The box comes up during Ouvre, so its answer is scripted beforehand.
    ScriptedMessageResponder chargement({MessageAnswer::Ok});
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(chargement.Shown().size(), 1);
    EXPECT_EQ(chargement.Shown().at(0).text,
              QStringLiteral("Le fichier ") + CommLibraryFileName() + QStringLiteral(" est manquant."));
    Selectionne(a);
    const QString manquant = QStringLiteral("Échange avec Lumeval impossible : le fichier %1 est manquant.")
                                 .arg(CommLibraryFileName());
    // The label may hold other text as well, so the message is searched for within it.
    EXPECT_TRUE(main->lblStatut->text().contains(manquant)) << main->lblStatut->text().toStdString();

    TSaisieCompteRepas &s = TSaisieCompteRepas::De(*f);
    f->PopupButton972Click();
    // No type is picked: the panel opens with one already chosen, otherwise the save would be
    // refused for want of a type.
    s.cbReservation->setChecked(true);
    s.mcalenderAjoutRepas->setSelectedDate(QDate(2025, 1, 22));
    s.btnSauvegarder->click();
    const QList<StoredMeal> lignes = Stored(false, a, Day(2025, 1, 22));
    ASSERT_EQ(lignes.size(), 1);
    // A library that cannot be loaded is handled like being offline: the row is saved with its
    // flag at 1 and the pupil joins the school's list.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT FLG_FAIL_LMV FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iId"),
                       lignes[0].id),
              1);
    EXPECT_TRUE(main->Ecole()->ElevesEchecRepasLmv &&
                main->Ecole()->ElevesEchecRepasLmv->contains(QString::number(a)));

    // The form is not used after this, as closing may free it. The status label belongs to the
    // main window and can still be read.
    f->close();
    EXPECT_TRUE(main->lblStatut->text().trimmed().isEmpty());
}

} // namespace
