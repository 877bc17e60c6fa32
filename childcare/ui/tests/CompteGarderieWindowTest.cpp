// The childcare account docked from the "Garderie" tab of a logged-in user:
// the tree and balance of the pupil it follows, the presence panel with its
// refusals, a bank line's payment locked, transfers through the transfer
// dialog linked both ways, a refund, and who may give which command.

#include "childcare/tests/CompteGarderieFixture.h"

#include "childcare/CompteGarderie.h"
#include "childcare/ui/Frm_CompteGarderie.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/Class_Extraits.h"
#include "fees/TransfertsPaiement.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Takes the print offers sent to every window.
class OffresRecues : public QObject
{
public:
    // Registration lasts as long as the object, so a test opens a block around it and sends its
    // message inside; once the block ends, the destructor takes the receiver out and no event can
    // reach a dead object.
    OffresRecues() { RegisterMessageReceiver(this); }
    ~OffresRecues() override { UnregisterMessageReceiver(this); }
    QStringList Rapports;
    QObject *Fenetre = nullptr;
    int EleveId = -1;
    bool Periode = false, Classes = false;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for events of another kind, which are dropped here. A later offer
        // overwrites the former one, so the fields hold the last offer received.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Rapports = o->Reports;
            Fenetre = o->Sender;
            EleveId = o->SelectedId;
            Periode = o->ChoosePeriod;
            // Two flags of the offer are folded into one: Classes is true only when both the
            // classes and the pupils may be chosen.
            Classes = o->ChooseClasses && o->ChooseStudents;
        }
    }
};

// Fixture of the account window. It writes a 30 € bank line, a 20 € cash payment, a 30 € payment
// tied to that line and one evening presence through the model classes. Ouvre then has the main
// window load them, and the tests drive the docked form. The starting balance is 50 € paid less 4
// € for the presence, 46 €, and later totals are built on it.
class FenetreCompteGarderie : public CompteGarderieDb
{
protected:
    FenetreCompteGarderie()
    {
        TExtraits extraits(kYear);
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QStringLiteral("Dupont Marc");
        e->NUM_CPT_DONNEUR = QStringLiteral("BE68539007547034");
        e->DATE_VIREMENT = Jour(2024, 9, 30);
        e->MONTANT = Cents(3000);
        extraits.Add(e);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and
        // googletest does not allow that in a constructor.
        EXPECT_TRUE(extraits.Save());
        TGarderiesPaiements paiements(kYear);
        // Only queues the row: the pointer is handed back so that the id can be read after the
        // common Save below. An extrait of 0 means the payment comes from no bank line.
        auto paie = [&](TEleve *eleve, int type, int centimes, int extrait) {
            auto *p = new TGarderiesPaiement;
            p->ELEVE_ID = eleve->ELEVE_ID;
            p->TYPE_PAIEMENT = type;
            p->MONTANT = Cents(centimes);
            p->DATE_PAIEMENT = Jour(2024, 10, 1);
            p->EXTRAIT_ID = extrait;
            paiements.Add(p);
            return p;
        };
        const TGarderiesPaiement *liquide = paie(a, kPaiementGarderieLiquide, 2000, 0);
        // Uses the line's id, so the bank lines have to be saved before this payment is built.
        const TGarderiesPaiement *banque = paie(a, kPaiementGarderieVirement, 3000, e->Id);
        EXPECT_TRUE(paiements.Save());
        liquideId = liquide->Id;
        banqueId = banque->Id;
        // An empty Refus means the presence was accepted. Leaving at 17:10 is what puts the 4 €
        // (400 cents) into the balances expected below.
        EXPECT_TRUE(EnregistreGarderie(*y, *a, {Jour(2024, 9, 10), QStringLiteral("17:10")}).Refus.isEmpty());
        // Ids and the displayed name are kept instead of pointers, because the window works on the
        // school the main window loads for itself. Tests look the pupils up again there by id.
        aId = a->ELEVE_ID;
        bId = b->ELEVE_ID;
        nomB = NomAfficheTransfert(*b);
        y.reset();
        // Has to come before Ouvre, which looks for the command's button in the module bar of the
        // new main window.
        InstallCompteGarderieCommand();
    }
    ~FenetreCompteGarderie() override
    {
        // The window goes first, while the command it was built with is still registered. Leaving
        // it to the member's own destruction would reverse the two, since members are destroyed
        // after this body.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteGarderie"));
    }

    // As the main window opens it: its command on the tab, or docked by hand
    // while the tab has none.
    TFrmCompteGarderie *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Garderie")), QSize(1400, 900));
        // Rights are set once the session is open and before the command runs. Tests that check a
        // refusal switch one of them off afterwards.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteGarderieUtilisateur = true;
        CurrentUser.CompteFraisUtilisateur = true;
        if (QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteGarderie"))) {
            EXPECT_EQ(commande->text(), QStringLiteral("Compte des garderies"));
            commande->trigger();
        } else {
            DockeCompteGarderie(*main);
        }
        // Lets events still queued by the docking run before the form is read.
        QCoreApplication::processEvents();
        // Null when nothing is docked or when the docked form is of another type, hence the
        // ASSERT_NE that follows each call.
        return qobject_cast<TFrmCompteGarderie *>(main->DockedForm());
    }

    // Selects a pupil as a click in the main tree would. Nodes are compared with the pupil object
    // of the main window's own school, so a pointer from another load would never match. An
    // unknown id or a pupil without a node ends in the failure at the bottom.
    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The handler is called directly after the current item is set, so the selection
                // is handled even if setting it triggers nothing.
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "pupil not in the tree";
    }

    // Finds the row with this label, at any depth and in display order. The counter drops only on
    // a label match, because && skips the right side otherwise: with occurrence 1 the first match
    // tests 1 and leaves 0, the second tests 0 and is returned. Null when there are too few
    // matches.
    static QTreeWidgetItem *Ligne(TFrmCompteGarderie &f, const QString &libelle, int occurrence = 0)
    {
        for (QTreeWidgetItemIterator it(f.tvRepas); *it; ++it)
            if ((*it)->text(0) == libelle && occurrence-- == 0)
                return *it;
        return nullptr;
    }
    static QStringList Groupes(TFrmCompteGarderie &f)
    {
        // Top-level rows without a label are left out, so the result holds the real groups only,
        // while topLevelItemCount also counts the blank rows.
        QStringList g;
        for (int i = 0; i < f.tvRepas->topLevelItemCount(); ++i)
            if (!f.tvRepas->topLevelItem(i)->text(0).isEmpty())
                g << f.tvRepas->topLevelItem(i)->text(0);
        return g;
    }
    // The total is shown in the header of the lower tree and not in a row, so it is read from the
    // header item.
    static QString Balance(TFrmCompteGarderie &f) { return f.tvTotaux->headerItem()->text(4); }
    // Goes through the main window's current school, so it may be called only after Ouvre, and it
    // shows what the window itself works on.
    TGarderiesPaiements &Paiements() { return *main->Ecole()->GetGarderies()->GetPaiements(); }

    int liquideId = 0, banqueId = 0, aId = 0, bId = 0;
    QString nomB;
    ScriptedMessageResponder imprevues; // a box no test expects fails the test
    // Declared after the responder, so even without the explicit reset the window would be
    // destroyed while the responder still exists.
    std::unique_ptr<TFrmMain> main;
};

// The pupil's groups and balance, the bank line's detail, the picture, and
// an empty account after a change of year until the next selection.
TEST_F(FenetreCompteGarderie, TreeBalanceAndDetailFollowThePupil)
{
    TFrmCompteGarderie *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tvRepas->headerItem()->text(3), QStringLiteral("Sortie"));
    EXPECT_TRUE(f->tvRepas->isColumnHidden(5));
    Selectionne(aId);
    // Compares addresses: the form must follow the very object of the main window's school, not a
    // copy with the same id.
    ASSERT_EQ(f->Eleve(), main->Ecole()->GetEleveById(aId));
    EXPECT_EQ(Groupes(*f), (QStringList{kSectionPaiementsGarderie, QStringLiteral("septembre")}));
    // Two groups carry a label, yet the tree has the full reserve of top-level rows: the others
    // are blank, which is why Groupes filters them.
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), kLignesReserveCompteGarderie);
    // 20 € cash and 30 € by bank make the 50 € of the group.
    EXPECT_EQ(Ligne(*f, kSectionPaiementsGarderie)->text(4), FormatAmount(Cents(5000)));
    QTreeWidgetItem *soir = Ligne(*f, QStringLiteral("garderie du soir"));
    ASSERT_NE(soir, nullptr);
    EXPECT_EQ(soir->text(1), QStringLiteral("mardi 10 septembre"));
    // The seed gave only the leaving time. The start of 15:30 is worked out by the childcare code.
    EXPECT_EQ(soir->text(2), QStringLiteral("15:30"));
    EXPECT_EQ(soir->text(3), QStringLiteral("17:10"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(0), QStringLiteral("Balance annuelle"));
    // 50 € paid less the 4 € presence leaves 46 €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(5000 - 400)));

    f->SelectionnePaiement(banqueId);
    // isHidden tells whether the panel itself was hidden, whatever the state of its parents, so
    // the check does not depend on the main window being on screen.
    EXPECT_FALSE(f->panDetail->isHidden());
    EXPECT_EQ(f->lblDonneurOrdre->text(), QStringLiteral("Dupont Marc"));
    EXPECT_EQ(f->lblCompteDonneur->text(), QStringLiteral("BE68539007547034"));
    EXPECT_EQ(f->lblDateVirement->text(), QStringLiteral("30/09/2024"));
    EXPECT_EQ(f->lblMontant->text(), QStringLiteral("30 €"));
    // The cash payment has no bank line. The labels must be emptied as well as hidden, or the
    // former payer's name would stay in them.
    f->SelectionnePaiement(liquideId);
    EXPECT_TRUE(f->panDetail->isHidden());
    EXPECT_TRUE(f->lblDonneurOrdre->text().isEmpty());

    // 6026: the four documents offered for the pupil shown.
    {
        OffresRecues offres;
        TWindowMessage impression(MSG_IMPRESSION);
        // The offer is checked right after this call, without running the event loop, so the form
        // has to answer while the message is being sent.
        SendToAllWindows(impression);
        EXPECT_EQ(offres.Rapports,
                  (QStringList{QStringLiteral("Document d'approvisionnement du compte garderie"),
                               QStringLiteral("Relevé des garderies"),
                               QStringLiteral("Facture des garderies"), QStringLiteral("Document ONE")}));
        EXPECT_EQ(offres.Fenetre, f);
        EXPECT_EQ(offres.EleveId, aId);
        EXPECT_TRUE(offres.Periode);
        EXPECT_TRUE(offres.Classes);
    }

    // Saving a pixmap does not create missing directories, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    // Selected again because the cash payment hid the detail panel, which the picture is meant to
    // show.
    f->SelectionnePaiement(banqueId);
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmCompteGarderie.png")));

    Selectionne(bId);
    // A pupil with no payment and no presence still gets the payments group, at 0 €, but no month.
    EXPECT_EQ(Groupes(*f), QStringList{kSectionPaiementsGarderie});
    EXPECT_EQ(Ligne(*f, kSectionPaiementsGarderie)->text(4), QStringLiteral("0 €"));

    // The same year is sent on purpose: the message alone must make the form drop its pupil and
    // empty the tree, blank rows included.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
    SendToAllWindows(annee);
    EXPECT_EQ(f->Eleve(), nullptr);
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 0);
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->btnGarderieClick();
    // The count is asserted first because the next line reads the first box and would run past an
    // empty list.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, kGarderieChoisirEleve);
}

// The panel adds and stays open, refuses a twin and a time without tariff,
// modifies and closes, and a deletion asks first and logs the row.
TEST_F(FenetreCompteGarderie, PresencePanelAddsModifiesAndDeletes)
{
    TFrmCompteGarderie *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(aId);
    EXPECT_TRUE(f->panSaisie->isHidden());
    f->btnGarderieClick();
    EXPECT_FALSE(f->panSaisie->isHidden());
    EXPECT_EQ(f->lblTitreSaisie->text(), QStringLiteral("Ajout d'une garderie"));
    EXPECT_EQ(f->calGarderie->selectedDate(), QDate(2025, 1, 15));
    EXPECT_EQ(f->edHeure->text(), QStringLiteral("16:00"));

    // Filling the fields saves nothing. The signal of the Enter key is emitted by hand, and that
    // is what records the presence.
    f->calGarderie->setSelectedDate(QDate(2025, 1, 14));
    f->edHeure->setText(QStringLiteral("17:10"));
    Q_EMIT f->edHeure->returnPressed();
    // The form selects the row it has just added, which gives the test its id. The same id is
    // expected again after the change.
    const int soir = f->PresenceSelectionnee();
    ASSERT_GT(soir, 0);
    EXPECT_FALSE(f->panSaisie->isHidden());
    // A month shows its cost with a minus sign, while a presence row shows a plain amount, as the
    // 3 € row further down does.
    EXPECT_EQ(Ligne(*f, QStringLiteral("janvier"))->text(4), QStringLiteral("-") + FormatAmount(Cents(400)));
    // Two presences of 4 € each: 50 less 8 leaves 42 €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(5000 - 800)));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        // The panel is still open on 14 January. Another time on the same day is refused too, so a
        // twin is judged by the day and kind of care and not by the exact time. Then 10:00 fails
        // for want of a tariff.
        f->edHeure->setText(QStringLiteral("16:45"));
        f->btnSauvegarderClick();
        f->edHeure->setText(QStringLiteral("10:00"));
        f->btnSauvegarderClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
        EXPECT_EQ(boxes.Shown().at(0).text, kGarderieDejaEncodee);
        EXPECT_EQ(boxes.Shown().at(1).text,
                  RefusSansTarifGarderie(TDateTime::FromDate(QDate(2025, 1, 14)), QStringLiteral("10:00")));
    }
    // The presence of the fixture and the one just added; neither refused entry left a row.
    EXPECT_EQ(Lignes(QStringLiteral("PRESENCES")), 2);

    // Modify: the presence's day in the calendar, the time edit kept.
    f->SelectionnePresence(soir);
    f->miModifierGarderieClick();
    EXPECT_EQ(f->lblTitreSaisie->text(), QStringLiteral("Modification d'une garderie"));
    EXPECT_EQ(f->calGarderie->selectedDate(), QDate(2025, 1, 14));
    // This time was refused as a twin when added. As a change it passes, since the only presence
    // it could collide with is the one being modified.
    f->edHeure->setText(QStringLiteral("16:45"));
    f->btnSauvegarderClick();
    EXPECT_TRUE(f->panSaisie->isHidden());
    EXPECT_EQ(f->PresenceSelectionnee(), soir);
    // The earlier leaving time costs 3 € instead of 4, so the amount was worked out again and not
    // kept.
    EXPECT_EQ(f->tvRepas->currentItem()->text(4), FormatAmount(Cents(300)));
    // No presence selected: told, the panel hidden.
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // Selecting a payment leaves no presence selected, which is the case wanted here.
        f->SelectionnePaiement(liquideId);
        f->miModifierGarderieClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kGarderieChoisirPresence);
        EXPECT_TRUE(f->panSaisie->isHidden());
    }

    // Deleted after the question: the month goes with its last row.
    f->SelectionnePresence(soir);
    {
        ScriptedMessageResponder non({MessageAnswer::No});
        // The row is still selected after a No, so the second call below works on the same
        // presence without selecting it again.
        f->miSupprimerGarderieClick();
    }
    EXPECT_NE(Ligne(*f, QStringLiteral("janvier")), nullptr);
    {
        ScriptedMessageResponder oui({MessageAnswer::Yes});
        f->miSupprimerGarderieClick();
    }
    EXPECT_EQ(Ligne(*f, QStringLiteral("janvier")), nullptr);
    // The deleted presence's id is kept in a table of its own.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT PRESENCE_ID FROM PRESENCES_SUPPRIMER")), soir);
    // Back to the single presence of the fixture: 50 less 4 is 46 €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(5000 - 400)));

    // Without the change right the panel is refused.
    CurrentUser.DroitModification = false;
    // A single box is scripted and expected: the refusal comes at once.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->btnGarderieClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
}

// A bank line's payment opens locked and only its remark changes; a
// transfer row is not modified; a payment needs the money rights.
TEST_F(FenetreCompteGarderie, BankLinePaymentIsLocked)
{
    TFrmCompteGarderie *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(aId);
    f->SelectionnePaiement(banqueId);
    {
        // The handler stands in for the user while the form runs its modal dialog, so it has to be
        // in place before the click below. Casting to a reference throws if another dialog opens,
        // and the returned value is what the form receives as the dialog's result.
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            EXPECT_EQ(p.Mode(), 5);
            EXPECT_EQ(p.cmbTypePaiement->count(), 6);
            EXPECT_EQ(p.cmbTypePaiement->itemText(5), QStringLiteral("Transfert"));
            // Amount, date and type come from the bank line, so the user cannot edit them.
            EXPECT_FALSE(p.edMontant->isEnabled());
            EXPECT_FALSE(p.dtpDatePaiement->isEnabled());
            EXPECT_FALSE(p.cmbTypePaiement->isEnabled());
            EXPECT_EQ(p.edMontant->text(), QStringLiteral("30"));
            // setText works on a disabled field too. The 99 put here must not reach the database,
            // which shows that saving ignores the amount and does not merely rely on the greyed
            // field.
            p.edMontant->setText(QStringLiteral("99"));
            p.memoRemarque->setPlainText(QStringLiteral("versement du parrain"));
            p.btnValider->click();
            return p.result();
        });
        f->miModifierPaiementClick();
    }
    // Both values are read back with SQL, so the check is on what was stored and not on the
    // objects in memory: the new remark, and the amount still at 30.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT REMARQUE FROM GARDERIE_PAIEMENT WHERE GARDERIE_PAIEMENT_ID = %1")
                       .arg(banqueId))
            .toString(),
        QStringLiteral("versement du parrain"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT MONTANT FROM GARDERIE_PAIEMENT WHERE GARDERIE_PAIEMENT_ID = %1")
                       .arg(banqueId))
            .toDouble(),
        30.0);
    EXPECT_EQ(f->PaiementSelectionne(), banqueId);

    // No payment row selected: the plain message.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    // The fixture's only presence is selected, so the form has a current row but no payment.
    f->SelectionnePresence(Nombre(QStringLiteral("SELECT MIN(PRESENCE_ID) FROM PRESENCES")));
    f->miModifierPaiementClick();
    // Without the childcare role: no new payment.
    CurrentUser.CompteGarderieUtilisateur = false;
    f->btnPaiementClick();
    // Given back at once, so that the next refusal can come only from the past year.
    CurrentUser.CompteGarderieUtilisateur = true;
    // In a past year a payment is not deleted.
    main->Ecole()->AnneePassee = true;
    f->SelectionnePaiement(liquideId);
    // Only an OK box is expected: the year is checked before any question about deleting is asked.
    f->miSupprimerPaiementClick();
    main->Ecole()->AnneePassee = false;
    ASSERT_EQ(boxes.Shown().size(), 3);
    EXPECT_EQ(boxes.Shown().at(0).text, kGarderieChoisirPaiementModif);
    // Choosing the wrong row is no fault of rights or data, so this box is not a warning.
    EXPECT_NE(boxes.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown().at(1).text, kRefusDroit);
    EXPECT_EQ(boxes.Shown().at(2).text, kGarderieAnneeAnterieureRefus);
    // Still the two payments of the fixture: nothing was added without the role and nothing
    // deleted in the past year.
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), 2);
}

// A payment typed in the payment dialog, moved with the transfer dialog to
// a fee account and to another pupil's childcare account, both ends linked;
// the transfer row refused for a change; a refund; the payment deleted with
// everything taken from it.
TEST_F(FenetreCompteGarderie, TransfersThroughTheDialogsLinkedBothWays)
{
    TFrmCompteGarderie *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(aId);
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &p = dynamic_cast<TFrmAjoutPaiementEleve &>(d);
            p.edMontant->setText(QStringLiteral("50"));
            p.memoRemarque->setPlainText(QStringLiteral("au guichet"));
            p.cbRecu->setChecked(false);
            p.btnValider->click();
            return p.result();
        });
        f->btnPaiementClick();
    }
    // The form selects the payment it has just saved, so its id can be taken from the selection.
    // Every transfer below is drawn from this one.
    const int source = f->PaiementSelectionne();
    ASSERT_GT(source, 0);
    EXPECT_EQ(Paiements().FindById(source)->MONTANT, Cents(5000));
    // 50 € of the fixture and the 50 typed here make 100, less the 4 € presence: 96 €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(10000 - 400)));

    TEleve *cible = main->Ecole()->GetEleveById(bId);
    // Runs one whole transfer and returns the row written on the giving side. It selects the
    // source each time because the form moves the selection to the new transfer row, and a
    // transfer row cannot be transferred again.
    auto transfere = [&](const QString &module, const char *montant) {
        f->SelectionnePaiement(source);
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto &t = dynamic_cast<TFrmTransfertPaiement &>(d);
            EXPECT_TRUE(t.lblMaxMontant->text().startsWith(QStringLiteral("(Max: ")));
            t.cmbModule->setCurrentIndex(t.cmbModule->findText(module));
            // The pupil is found by the address stored in the combo's data, not by the displayed
            // name. The search runs backwards and ends at -1 when he is missing, which the check
            // after the loop reports.
            int i = t.cmbEleve->count() - 1;
            while (i >= 0 && t.cmbEleve->itemData(i).value<void *>() != cible)
                --i;
            EXPECT_GE(i, 0);
            t.cmbEleve->setCurrentIndex(i);
            t.edMontant->setText(QString::fromLatin1(montant));
            t.btnValider->click();
            return t.result();
        });
        f->miTransfererPaiementClick();
        // Read after the click handler returns, when the selection is on the new row.
        return Paiements().FindById(f->PaiementSelectionne());
    };
    const TGarderiesPaiement *versFrais = transfere(kModuleTransfertFrais, "10");
    ASSERT_NE(versFrais, nullptr);
    // The giving side is a negative payment of 10 € that names the source as its parent. The later
    // deletion relies on that tie.
    EXPECT_EQ(versFrais->MONTANT, -Cents(1000));
    EXPECT_EQ(versFrais->PARENT_PAIEMENT_ID, source);
    EXPECT_EQ(versFrais->REMARQUE, QStringLiteral("Transfert vers l'élève ") + nomB +
                                       QStringLiteral(" dans le module frais scolaire"));
    // Copied now, since the id is needed again after the source and its transfers are deleted.
    const int frais = versFrais->TRANSFERT_LIER_ID;
    // The link must hold from the fee side too: the row found there points back to the childcare
    // row.
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT TRANSFERT_LIER_ID FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1")
                   .arg(frais)),
        versFrais->Id);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT ELEVE_ID FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(frais)),
        bId);
    const TGarderiesPaiement *versGarderie = transfere(kModuleTransfertGarderie, "5");
    ASSERT_NE(versGarderie, nullptr);
    // Both ends lie in the same table this time: minus 5 € for the giver and plus 5 € for the
    // receiver, each holding the other's id.
    const TGarderiesPaiement *recu = Paiements().FindById(versGarderie->TRANSFERT_LIER_ID);
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->ELEVE_ID, bId);
    EXPECT_EQ(recu->TRANSFERT_LIER_ID, versGarderie->Id);
    EXPECT_EQ(recu->MONTANT, Cents(500));
    // 100 less 4 for the presence, 10 to the fees and 5 to the other pupil: 81 €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(10000 - 400 - 1500)));

    // Above what is left: the dialog says so and nothing is written.
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // Counted before the attempt, so the check after it shows that no row was written.
        const int avant = Lignes(QStringLiteral("GARDERIE_PAIEMENT"));
        f->SelectionnePaiement(source);
        ScopedModalHandler dialogue([&](QDialog &d) {
            auto &t = dynamic_cast<TFrmTransfertPaiement &>(d);
            // 50 less the 10 and 5 already moved leaves 35, so 36 is the smallest whole amount
            // that has to be refused.
            EXPECT_EQ(t.lblMaxMontant->text(), QStringLiteral("(Max: 35€)"));
            t.cmbModule->setCurrentIndex(t.cmbModule->findText(kModuleTransfertGarderie));
            t.cmbEleve->setCurrentIndex(0);
            t.edMontant->setText(QStringLiteral("36"));
            t.btnValider->click();
            // The refused click does not accept the dialog, so the handler closes it as a cancel
            // would.
            return QDialog::Rejected;
        });
        f->miTransfererPaiementClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kTransfertMontantTropGrand);
        EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), avant);
    }

    // A transfer row is neither changed nor transferred again.
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        f->SelectionnePaiement(versGarderie->Id);
        // Two different answers for the same row: changing it has its own refusal, while
        // transferring it is treated as if no payment had been chosen.
        f->miModifierPaiementClick();
        f->miTransfererPaiementClick();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).text, kGarderieModifTransfertRefus);
        EXPECT_EQ(boxes.Shown().at(1).text, kGarderieChoisirPaiement);
    }

    // A refund of 12,50 shows as -12,5.
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            auto &r = dynamic_cast<TFrmRemboursementRepas &>(d);
            // Cash is the choice already made when the refund dialog opens.
            EXPECT_TRUE(r.rbLiquide->isChecked());
            // Typed with a decimal comma. The tree later drops the final zero and shows -12,5.
            r.edMontant->setText(QStringLiteral("12,50"));
            r.memoRemarque->setPlainText(QStringLiteral("fin d'année"));
            r.btnValider->click();
            return r.result();
        });
        f->btnRemboursementClick();
    }
    // The refund just saved is the current row, placed under the refunds group and not under the
    // payments.
    QTreeWidgetItem *remb = f->tvRepas->currentItem();
    ASSERT_NE(remb, nullptr);
    EXPECT_EQ(remb->parent()->text(0), kSectionRemboursementsGarderie);
    EXPECT_EQ(remb->text(4), QStringLiteral("-12,5"));
    // On a refund row the column headed "Sortie" carries the remark.
    EXPECT_EQ(remb->text(3), QStringLiteral("fin d'année"));

    // The source goes with both transfers and their other ends.
    f->SelectionnePaiement(source);
    {
        // One Yes covers the source and all that hangs on it; a second question would find no
        // scripted answer.
        ScriptedMessageResponder oui({MessageAnswer::Yes});
        f->miSupprimerPaiementClick();
    }
    // The receiver had no childcare payment of his own, so none may be left once the other end of
    // the transfer is gone.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT WHERE ELEVE_ID = %1").arg(bId)),
              0);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(frais)),
        0);
    EXPECT_EQ(Paiements().FindById(source), nullptr);
    // Only the two payments of the fixture remain in the group.
    EXPECT_EQ(Ligne(*f, kSectionPaiementsGarderie)->childCount(), 2);
    // The refund was not drawn from the source and therefore stays: 50 less 4 less 12,50 is 33,50
    // €.
    EXPECT_EQ(Balance(*f), FormatAmount(Cents(5000 - 400 - 1250)));
}

} // namespace
