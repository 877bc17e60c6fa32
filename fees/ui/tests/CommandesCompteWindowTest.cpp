// The account's operations given from the docked window of a logged-in
// user: the payment dialog's checks in order, a payment typed and shown, a
// fee deleted by refunding it, a refused command and a failed save that
// leaves the tree as it was.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/OperationsCompte.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/ui/CommandesCompte.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_SuppressionFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// The fixture, the fee and each TEcole built here share this year, so they all describe the same
// school year.
constexpr int kAnneeCc = 2024;

Currency CcEur(double e)
{
    return Currency::FromDouble(e);
}

// The refusal texts are compared whole with what Refus() returns, so a change of wording in the
// dialog has to be repeated here.
const QString kCcTropPercu =
    QStringLiteral("Veuillez indiquer un montant inférieur ou égal à la somme trop perçue.");
const QString kCcPaye =
    QStringLiteral("Veuillez indiquer un montant inférieur ou égal à la somme payée par l'élève.");
const QString kCcInvalide = QStringLiteral("Veuillez indiquer un montant valide");

// The dialog alone: its four checks in order, its key filter, its lock.
TEST(DialoguePaiement, ChecksRunInOrderAndTheLockHoldsAmountDateAndKind)
{
    // One line of the table: the text typed, the mode, the three amounts the dialog compares it
    // with, the option checked, and the refusal expected. An empty refus means the dialog must
    // accept.
    struct Cas
    {
        const char *texte;
        int mode;
        double tropPercu, paye, remboursable;
        bool tropPercuCoche;
        QString refus;
    };
    const QList<Cas> cas{
        {"", 0, 0, 0, 0, false, kCcInvalide},       {"1,2,3", 3, 0, 5, 0, true, kCcInvalide},
        {"12,50", 0, 0, 12.5, 0, false, QString()}, {"12,51", 0, 0, 12.5, 0, false, kCcPaye},
        {"-4", 0, 0, 0, 0, false, QString()},       {"3", 3, 0, 0, 0, true, kCcTropPercu},
        {"0", 3, 0, 0, 0, true, QString()},         {"8", 3, 5, 100, 0, true, kCcTropPercu},
        {"8", 3, 5, 100, 0, false, QString()},      {"30", 3, 0, 100, 20, false, kCcPaye},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.texte);
        TFrmAjoutPaiementEleve d;
        d.SetMode(k.mode);
        d.FMontantTropPercu = CcEur(k.tropPercu);
        d.SetAmounts(CcEur(k.paye));
        d.SetRefundableAmount(CcEur(k.remboursable));
        if (k.tropPercuCoche)
            d.rbTropPercu->setChecked(true);
        else
            d.rbPartiel->setChecked(true);
        // Typed after the option is chosen, because choosing an option can rewrite the field, as
        // rbComplet does further down.
        d.edMontant->setText(QString::fromUtf8(k.texte));
        EXPECT_EQ(d.Refus(), k.refus);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        d.accept();
        // A QDialog that was never closed has result 0, which is Rejected, so a refusal shows here
        // as a dialog left open, with exactly one message.
        EXPECT_EQ(d.result() == QDialog::Accepted, k.refus.isEmpty());
        EXPECT_EQ(boxes.Shown().size(), k.refus.isEmpty() ? 0 : 1);
    }

    TFrmAjoutPaiementEleve d;
    EXPECT_EQ(d.edMontant->maxLength(), 10);
    d.edMontant->setFocus();
    // The letter is dropped and the point becomes the decimal comma: "1", "a", ".", "5" leave
    // "1,5".
    for (const QString &t :
         {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("."), QStringLiteral("5")}) {
        // The key code is 0, so only the text of the event tells the filter what was typed.
        // sendEvent delivers it straight to the field, whether or not the window is active.
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, t);
        QApplication::sendEvent(d.edMontant, &ev);
    }
    EXPECT_EQ(d.edMontant->text(), QStringLiteral("1,5"));
    // Filling an empty combo selects index 0, so moving to 1 and back gives two real changes: the
    // receipt box is cleared and disabled for the transfer, then checked and enabled again for
    // cash.
    d.cmbTypePaiement->addItems({QStringLiteral("Paiement liquide"), QStringLiteral("Virement")});
    d.cmbTypePaiement->setCurrentIndex(1);
    EXPECT_FALSE(d.cbRecu->isChecked() || d.cbRecu->isEnabled());
    d.cmbTypePaiement->setCurrentIndex(0);
    EXPECT_TRUE(d.cbRecu->isChecked() && d.cbRecu->isEnabled());
    // The full refund shows the refundable total and locks amount and fee.
    d.SetMode(3);
    d.SetRefundableAmount(CcEur(42.5));
    // The fee is put on index 1 first, so that the return to the empty entry under the full refund
    // can be seen.
    d.cmbTypeFrais->addItems({QString(), QStringLiteral("Voyage")});
    d.cmbTypeFrais->setCurrentIndex(1);
    d.rbComplet->setChecked(true);
    EXPECT_EQ(d.edMontant->text(), QStringLiteral("42,5"));
    EXPECT_FALSE(d.edMontant->isEnabled() || d.cmbTypeFrais->isEnabled());
    EXPECT_EQ(d.cmbTypeFrais->currentIndex(), 0);
    // Leaving the full refund unlocks both fields but keeps the amount it had filled in.
    d.rbTropPercu->setChecked(true);
    EXPECT_TRUE(d.edMontant->isEnabled() && d.cmbTypeFrais->isEnabled());
    EXPECT_EQ(d.edMontant->text(), QStringLiteral("42,5"));
    // Locked: shown with amount, date and kind disabled, no receipt.
    d.FLectureSeule = true;
    d.show();
    EXPECT_FALSE(d.edMontant->isEnabled() || d.dtpDatePaiement->isEnabled() ||
                 d.cmbTypePaiement->isEnabled());
    EXPECT_FALSE(d.cbRecu->isChecked());
    EXPECT_TRUE(d.rbComplet->isVisible());
    d.close();
}

// Each test starts from one pupil who owes 100 for "Voyage" and has paid 60, which makes one row
// in FRAIS_PAIEMENT and a balance of -40. The rows are stored first and Ouvre() then brings up the
// window on them. The commands, GlobalParams and CurrentUser are shared by the whole process, so
// the destructor has to put them back for the next test.
class CommandesFenetre : public ::testing::Test
{
protected:
    CommandesFenetre()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeCc});
        a = school.studentIds.at(0);
        savedParams = GlobalParams;
        {
            // This TEcole ends with the block, before a window opens, so the window can only show
            // what was really saved.
            TEcole ecole(QStringLiteral("0"), kAnneeCc, QString(), false, TDateTime(), std::nullopt, false);
            auto *f = new TFrais;
            f->LIBELLE = QStringLiteral("Voyage");
            f->MONTANT = CcEur(100);
            f->ANNEE_SCOLAIRE = kAnneeCc;
            ecole.GetAllFrais()->Add(f);
            // EXPECT and not ASSERT, since gtest's fatal assertions cannot be used in a
            // constructor. A failed save is reported and the setup goes on.
            EXPECT_TRUE(ecole.GetAllFrais()->Save());
            // Read after the save, when the fee has the id that the two rows below refer to.
            voyage = f->Id;
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = a;
            r->FRAIS_ID = voyage;
            ecole.GetFraisEleves()->Add(r);
            EXPECT_TRUE(ecole.GetFraisEleves()->Save());
            auto *p = new TPaiementEleve;
            p->ELEVE_ID = a;
            p->FRAIS_ID = voyage;
            p->MONTANT = CcEur(60);
            p->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
            ecole.GetPaiementsEleves()->AddWithoutGuard(p);
            EXPECT_TRUE(ecole.GetPaiementsEleves()->Save());
        }
        // Installed before Ouvre() opens the session, which then looks for the button on the
        // module bar.
        InstallCompteIndividuelCommand();
        InstallCommandesCompte();
    }
    ~CommandesFenetre() override
    {
        // The window goes first, while the commands, the user and the database it works with are
        // still in place. Members are destroyed only after this body, env among them.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteIndividuel"));
        // The loop relies on these two being the first and last values of the enum, without gaps.
        // A command added outside them would stay installed for the following tests.
        for (int c = int(TCommandeCompte::AjouterFrais); c <= int(TCommandeCompte::SupprimerPointage); ++c)
            TFrmCompteIndividuel::SetActionCompte(TCommandeCompte(c), nullptr);
        GlobalParams = savedParams;
        CurrentUser = TUser();
    }

    // Opens the session, docks the account window through its button and selects the pupil in the
    // tree. The result is null when the button is missing or another form is docked, so callers
    // assert on it before use.
    TFrmCompteIndividuel *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1400, 900));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuel"));
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        // Given once the session is open and before the pupil is selected, so the account is
        // displayed with these rights.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        auto *f = qobject_cast<TFrmCompteIndividuel *>(main->DockedForm());
        TEleve *e = main->Ecole()->GetEleveById(a);
        // Nodes are matched by object, so the pupil must come from the window's own Ecole().
        // Without the test on e, a pupil not found would match a node for which NodeEleve gives
        // null.
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // Called directly because setCurrentItem signals nothing when the node is already
                // the current one.
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                break;
            }
        return f;
    }
    // Gives the first row whose label starts with the text, or null. The tests look the row up
    // again after a command instead of keeping the pointer, as the tree may have been refilled.
    static QTreeWidgetItem *Ligne(TFrmCompteIndividuel &f, const QString &debut)
    {
        for (QTreeWidgetItemIterator it(f.tvFrais); *it; ++it)
            if ((*it)->text(0).startsWith(debut))
                return *it;
        return nullptr;
    }
    // A picture of the account as text, to compare before and after a command: four columns of
    // each labelled row, then the three totals, which are held in the header of tvTotaux.
    static QStringList Textes(TFrmCompteIndividuel &f)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(f.tvFrais); *it; ++it)
            if (!(*it)->text(0).isEmpty())
                out << QStringList{(*it)->text(0), (*it)->text(1), (*it)->text(2), (*it)->text(3)}.join(u'|');
        for (int c = 1; c <= 3; ++c)
            out << f.tvTotaux->headerItem()->text(c);
        return out;
    }
    // Counts in the database and not in the tree, so it also sees what another workstation has
    // committed.
    int Lignes() const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE ELEVE_ID = %1").arg(a))
            .toInt();
    }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    int a = 0, voyage = 0;
};

// A payment typed on the selected fee lands in its row, the dialog prepared
// as the command asks.
TEST_F(CommandesFenetre, PaymentTypedOnTheFeeIsShownUnderIt)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->MenuItem1->isVisible());
    QTreeWidgetItem *ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    f->tvFrais->setCurrentItem(ligne);
    QString titre;
    // Installed before the click, which returns only when the modal dialog is over. Any other
    // dialog is rejected, and the checks after the click then fail.
    ScopedModalHandler modal([&](QDialog &d) {
        auto *p = qobject_cast<TFrmAjoutPaiementEleve *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        // Stays empty if no payment dialog opens, so the comparison after the click also proves
        // that one did.
        titre = p->windowTitle();
        EXPECT_EQ(p->cmbTypeFrais->currentText(), QStringLiteral("Voyage"));
        EXPECT_EQ(p->cmbTypePaiement->count(), 7);
        p->edMontant->setText(QStringLiteral("25"));
        p->cbRecu->setChecked(false);
        p->btnValider->click();
        return p->result();
    });
    ScriptedMessageResponder boxes;
    f->PopupButton975->click();
    EXPECT_EQ(titre, QStringLiteral("Ajout d'un paiement"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
    ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    // 60 already paid and 25 typed give 85 paid; 85 against the 100 due leaves -15.
    EXPECT_EQ(ligne->text(2), QStringLiteral("85"));
    EXPECT_EQ(ligne->text(3), QStringLiteral("-15"));
    EXPECT_EQ(Lignes(), 2);
    ASSERT_NE(f->DernierPaiement, nullptr);
    EXPECT_EQ(f->DernierPaiement->MONTANT, CcEur(25));
    // The new payment's row becomes the current one, and it holds the very object kept in
    // DernierPaiement.
    EXPECT_EQ(f->RowOf(f->tvFrais->currentItem())->Payment, f->DernierPaiement);
}

// "Rembourser": the fee deleted through its full refund, in two dialogs.
TEST_F(CommandesFenetre, FeeDeletedByRefundingItsPayments)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->tvFrais->setCurrentItem(Ligne(*f, QStringLiteral("Voyage")));
    // Keeps the order of the dialogs: the choice must come first, the refund second.
    QStringList vus;
    ScopedModalHandler modal([&](QDialog &d) {
        if (auto *s = qobject_cast<TFrmSuppressionFrais *>(&d)) {
            vus << QStringLiteral("choix");
            // The first click comes before the test picks an option and must be refused with one
            // message. This inner responder takes it, apart from the outer one.
            ScriptedMessageResponder refus{MessageAnswer::Ok};
            s->btnValider->click();
            EXPECT_EQ(refus.Shown().size(), 1);
            s->rbRembourser->setChecked(true);
            s->btnValider->click();
            return s->result();
        }
        auto *p = qobject_cast<TFrmAjoutPaiementEleve *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        vus << p->windowTitle();
        // The second dialog opens already set to the full refund, with the 60 paid as its amount.
        EXPECT_TRUE(p->rbComplet->isChecked());
        EXPECT_EQ(p->edMontant->text(), QStringLiteral("60"));
        p->cbRecu->setChecked(false);
        p->btnValider->click();
        return p->result();
    });
    ScriptedMessageResponder boxes;
    f->miSupprimerFraisClick();
    EXPECT_EQ(vus, (QStringList{QStringLiteral("choix"), QStringLiteral("Ajout d'un remboursement")}));
    // The pupil's fee row is still in the table, marked as refunded and not erased.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_REMBOURSER FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(a))
                  .toInt(),
              1);
    // The full refund adds two rows to the first payment: 1 + 2 = 3.
    EXPECT_EQ(Lignes(), 3);
    QTreeWidgetItem *ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(3), QStringLiteral("0"));
}

// A save that fails: the error shown, the database and the tree as before;
// a user without the finance right never sees the dialog.
TEST_F(CommandesFenetre, FailedOrRefusedPaymentLeavesTheAccountAsItWas)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->tvFrais->setCurrentItem(Ligne(*f, QStringLiteral("Voyage")));
    const QStringList avant = Textes(*f);
    // Counts payment dialogs over both halves of the test. Still 1 after the second click, it
    // shows that the right is checked before the dialog opens.
    int dialogues = 0;
    ScopedModalHandler modal([&](QDialog &d) {
        auto *p = qobject_cast<TFrmAjoutPaiementEleve *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        ++dialogues;
        p->edMontant->setText(QStringLiteral("25"));
        p->cbRecu->setChecked(false);
        p->btnValider->click();
        return p->result();
    });
    TDatabase *db = DataModule1->DBItm;
    const bool pg = db->Profile().kind == SqlDialect::Kind::PostgreSQL;
    // Returns nothing, as ASSERT_TRUE requires. A failed statement leaves this lambda only, and
    // the test itself carries on.
    auto exec = [db](const QString &sql) {
        QSqlQuery q(db->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    // The trigger makes the engine refuse each insert into FRAIS_PAIEMENT, so the failure comes
    // after the dialog has accepted the amount. PostgreSQL needs a separate function for it, while
    // the other branch raises the error in the trigger body.
    if (pg) {
        exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION cc_panne() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
            "'panne'; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER cc_panne BEFORE INSERT ON FRAIS_PAIEMENT FOR EACH ROW EXECUTE "
                            "FUNCTION cc_panne()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER cc_panne BEFORE INSERT ON FRAIS_PAIEMENT BEGIN SELECT "
                            "RAISE(ABORT, 'panne'); END"));
    }
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        f->PopupButton975->click();
        EXPECT_EQ(dialogues, 1);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    }
    // Dropped before the second half, so that the row count there depends on the refusal alone.
    // PostgreSQL wants the table named in the statement.
    exec(pg ? QStringLiteral("DROP TRIGGER cc_panne ON FRAIS_PAIEMENT")
            : QStringLiteral("DROP TRIGGER cc_panne"));
    EXPECT_EQ(Lignes(), 1);
    EXPECT_EQ(Textes(*f), avant);
    // The refused payment must not wait in the list in memory either, where a later save could
    // still write it.
    EXPECT_FALSE(main->Ecole()->GetPaiementsEleves()->IsModified());

    // Taken away with the window already open: the right is read at the click, not when the
    // account is displayed.
    CurrentUser.DroitFinance = false;
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    f->PopupButton975->click();
    EXPECT_EQ(dialogues, 1);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().text, kRefusDroit);
    EXPECT_EQ(Lignes(), 1);
}

// Two workstations refund the same fee. The window keeps its old figures until its own attempt is
// refused, and must then show what is stored.
TEST_F(CommandesFenetre,
       AFullRefundRefusedBecauseTheOtherWorkstationRefundedShowsTheAccountAgain)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    QTreeWidgetItem *ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(2), QStringLiteral("60"));
    f->tvFrais->setCurrentItem(ligne);

    // The other workstation refunds the fee in full and commits.
    TAutrePoste autre;
    autre.Execute([&] {
        // A separate TEcole, so the refund reaches the database without touching the objects the
        // open window displays.
        TEcole sienne(QStringLiteral("0"), kAnneeCc, QString(), false, TDateTime(), std::nullopt, false);
        TContextePaiement c;
        c.EleveId = a;
        c.Frais = sienne.GetAllFrais()->GetFraisById(voyage);
        TSaisiePaiement s;
        s.Montant = CcEur(60);
        s.Date = TDateTime::EncodeDate(2024, 11, 5);
        s.Option = TOptionRemboursement::Complet;
        ASSERT_NE(CreePaiementCompte(sienne, c, kModeDialogueRemboursement, s), nullptr);
    });
    // The ASSERT inside the lambda can only leave the lambda, so this check stops the test if the
    // other refund was not stored. 1 + 2 = 3 rows, as for any full refund here.
    ASSERT_EQ(Lignes(), 3);

    // This one, still showing 60 paid, refunds it in full from the dialog.
    ScopedModalHandler modal([&](QDialog &d) {
        auto *p = qobject_cast<TFrmAjoutPaiementEleve *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        EXPECT_TRUE(p->rbComplet->isChecked());
        // The dialog still offers 60 from the old figures, so the refusal can only come once it is
        // validated.
        EXPECT_EQ(p->edMontant->text(), QStringLiteral("60"));
        p->cbRecu->setChecked(false);
        p->btnValider->click();
        return p->result();
    });
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    f->PopupButton971->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, kArgentFraisDejaRembourse);
    // Still 3 rows: the second refund has added nothing.
    EXPECT_EQ(Lignes(), 3);

    // Shown again as stored: nothing due, nothing paid, the other
    // workstation's refund under the fee.
    ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    // 60 paid and 60 refunded give 0. The balance is 0 too and not -100, since a refunded fee is
    // no longer due.
    EXPECT_EQ(ligne->text(2), QStringLiteral("0"));
    EXPECT_EQ(ligne->text(3), QStringLiteral("0"));
    EXPECT_EQ(f->DernierPaiement, nullptr);
    bool remboursementVu = false;
    // The refund may be any child of the fee, so the result is gathered over all of them.
    for (int i = 0; i < ligne->childCount(); ++i)
        remboursementVu = remboursementVu || ligne->child(i)->text(2) == QStringLiteral("-60");
    EXPECT_TRUE(remboursementVu);
}

} // namespace
