// The small payment dialogs and the deposit window in a real session: the
// SMS text's counter, validation and mode 1, the meal refund's amount, the
// grouped refund's retention, the transfer dialog opened on a payment, and
// the deposit window docked from the fee tab with its tick rule and refund.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_Remboursement_Caution.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "fees/ui/Frm_RembourserGrouper.h"
#include "fees/ui/Frm_TexteSMS.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int kAnneeRd = 2024;

// Saves a picture of the widget under the screenshot folder. The layout is activated and the
// pending events are run first, so that the grab shows settled positions.
void RdCapture(QWidget *w, const char *nom)
{
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    if (w->layout())
        w->layout()->activate();
    QCoreApplication::processEvents();
    // The folder macro is joined to "/" as adjacent literals, so it has to be defined as a string
    // literal.
    w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/") + QLatin1String(nom));
}

// The previews asked while it lives: each one's title and page texts.
struct ApercusEnregistres
{
    // The texts of all pages are put end to end, so the counts made on them are for the whole
    // document and not for one page.
    struct Apercu
    {
        QString titre;
        QStringList textes;
    };
    QList<Apercu> apercus;
    ApercusEnregistres()
    {
        // The handler holds this object's address, so the recorder must stay where it was built
        // until its destructor removes the handler. Titles and texts are copied out, as the
        // document is only lent for the call.
        SetReportPreviewHandler([this](TReportDocument &document) {
            Apercu a{document.JobTitle(), {}};
            for (const TReportPage &page : document.Pages())
                a.textes << page.Texts();
            apercus << a;
            return true;
        });
    }
    // Clears the handler instead of restoring an earlier one, so two recorders can't be nested.
    ~ApercusEnregistres() { SetReportPreviewHandler(nullptr); }
};

// Four pupils, each with a deposit of 20 and a trip of 100 on their account. Three have paid the
// deposit in full, the fourth has paid 10, and the first has also paid the trip. The transfer test
// uses that trip payment, the deposit test the four others.
class DialoguesRemboursement : public ::testing::Test
{
protected:
    DialoguesRemboursement()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeRd});
        // Pupils who have left are skipped. Four must remain, as the loop below reads P[0] to P[3]
        // without a check.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && P.size() < 4)
                P << id;
        TEcole e(QStringLiteral("0"), kAnneeRd, QString(), false, TDateTime(), std::nullopt, false);
        // Rights lent for the writing of the rows below; CurrentUser is emptied again before any
        // session opens.
        CurrentUser.SessionOuverte = CurrentUser.DroitModification = CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        CurrentUser.Autorisation = ~qint64(0);
        auto *casier = new TFrais;
        casier->LIBELLE = QStringLiteral("Caution casier");
        casier->MONTANT = Currency::FromInt(20);
        casier->ANNEE_SCOLAIRE = kAnneeRd;
        // This type is what makes the fee a deposit. The trip doesn't get it and so stays out of
        // the deposit window, which shows a single root.
        casier->TYPE_COMPTABILISATION = kComptabilisationCaution;
        e.GetAllFrais()->Add(casier);
        auto *voyage = new TFrais;
        voyage->LIBELLE = QStringLiteral("Voyage");
        voyage->MONTANT = Currency::FromInt(100);
        voyage->ANNEE_SCOLAIRE = kAnneeRd;
        e.GetAllFrais()->Add(voyage);
        EXPECT_TRUE(e.GetAllFrais()->Save());
        // Read after Save; the refund test finds the deposit's refunds by this id.
        casierId = casier->Id;
        for (int i = 0; i < 4; ++i) {
            for (int f : {casier->Id, voyage->Id}) {
                auto *r = new TFraisEleve2;
                r->ELEVE_ID = P[i];
                r->FRAIS_ID = f;
                e.GetFraisEleves()->Add(r);
            }
            auto *p = new TPaiementEleve;
            p->ELEVE_ID = P[i];
            p->FRAIS_ID = casier->Id;
            // The fourth pupil differs on purpose: ticking all four gives 20, 20, 20 and 10, which
            // the window must refuse.
            p->MONTANT = Currency::FromInt(i == 3 ? 10 : 20);
            p->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 9, 20);
            e.GetPaiementsEleves()->AddWithoutGuard(p);
        }
        // The first pupil's trip payment, whose id is kept once saved for the transfer dialog.
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = P[0];
        p->FRAIS_ID = voyage->Id;
        p->MONTANT = Currency::FromInt(100);
        p->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
        e.GetPaiementsEleves()->AddWithoutGuard(p);
        EXPECT_TRUE(e.GetFraisEleves()->Save());
        EXPECT_TRUE(e.GetPaiementsEleves()->Save());
        paiementId = p->Id;
        CurrentUser = TUser();
        // Installed before Session, since the test looks for the command in the main window's bar.
        InstallRemboursementCautionCommand();
    }
    ~DialoguesRemboursement() override
    {
        // The main window is destroyed here, before its command is unregistered and the user
        // emptied, and not after this body with the other members.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnRemboursementCaution"));
        CurrentUser = TUser();
    }

    // Opens the main window on the fee module. The two fee rights are given after the login, as
    // the constructor left an empty user. Tests call it first: the dialogs take main as parent.
    void Session()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1200, 800));
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    QList<int> P;
    int casierId = 0, paiementId = 0;
};

TEST_F(DialoguesRemboursement, SmsTextCounterValidationAndMode)
{
    Session();
    TFrmTexteSMS d(main.get());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Préparation pour l'envoi de SMS"));
    // Blank text can't be validated, yet its characters count: 150 - 3 leaves 147.
    d.SetTexte(QStringLiteral("   "), 1);
    EXPECT_FALSE(d.btnValider->isEnabled());
    EXPECT_EQ(d.lblNombreCaractere->text(), QStringLiteral("147"));
    d.Memo1->setFocus();
    d.show();
    // Mode 1 hides miSeuil but keeps miSolde; the second dialog, opened in mode 0, shows miSeuil.
    EXPECT_FALSE(d.miSeuil->isVisible());
    EXPECT_TRUE(d.miSolde->isVisible());
    QTest::keyClicks(d.Memo1, QStringLiteral("Bonjour"));
    EXPECT_TRUE(d.btnValider->isEnabled());
    // The field goes in at the cursor, right behind the typed word. The check is for a part of the
    // text because the three blanks are still there.
    d.miPrenom->trigger();
    EXPECT_TRUE(d.Memo1->toPlainText().contains(QStringLiteral("Bonjour[PrenomEleve]")));
    // 160 characters are cut to the limit of 150, which brings the counter to 0.
    d.Memo1->setPlainText(QString(160, QLatin1Char('x')));
    EXPECT_EQ(d.Memo1->toPlainText().size(), 150);
    EXPECT_EQ(d.lblNombreCaractere->text(), QStringLiteral("0"));
    const QRect r = d.btnInserer->geometry();
    // The menu opens 10 pixels right of the button's left edge and 10 below its bottom, in screen
    // coordinates. A button with left 20 and bottom 40 gives (30, 50) in the dialog, then mapped
    // to the screen.
    EXPECT_EQ(d.PositionMenu(), d.mapToGlobal(QPoint(r.left() + 10, r.bottom() + 10)));
    d.hide();

    TFrmTexteSMS repas(main.get());
    repas.SetTexte(QStringLiteral("Solde [Solde]"), 0);
    repas.show();
    EXPECT_TRUE(repas.miSeuil->isVisible());
}

TEST_F(DialoguesRemboursement, MealRefundAmountAndGroupedRetention)
{
    Session();
    // One typed amount and whether the dialog must take it.
    struct Cas
    {
        const char *montant;
        bool accepte;
    };
    for (const Cas &c : {Cas{"12,50", true}, {",", false}, {"", false}, {"3", true}}) {
        // A new responder for each amount, so that the number of boxes shown belongs to that case
        // alone.
        ScriptedMessageResponder boxes;
        // An answer is prepared only where a refusal is expected; an accepted amount must show no
        // box.
        if (!c.accepte)
            boxes.Script(MessageAnswer::Ok);
        TFrmRemboursementRepas d(main.get());
        EXPECT_TRUE(d.rbLiquide->isChecked());
        d.show();
        // A letter and a point are typed after each amount and must both be dropped: "12,50a."
        // leaves "12,50".
        QTest::keyClicks(d.edMontant, QString::fromUtf8(c.montant) + QStringLiteral("a."));
        EXPECT_EQ(d.edMontant->text(), QString::fromUtf8(c.montant)) << "only digits and the comma";
        d.btnValider->click();
        // A refused click leaves the dialog open, and its result is then still the initial one,
        // which is not Accepted.
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepte) << c.montant;
        EXPECT_EQ(boxes.Shown().size(), c.accepte ? 0 : 1) << c.montant;
        if (c.accepte)
            EXPECT_EQ(d.Montant(), Currency::FromString(QString::fromUtf8(c.montant)));
        else
            EXPECT_EQ(boxes.Shown().value(0).text, QStringLiteral("Veuillez indiquer un montant valide"));
    }
    {
        // Cancelling with an empty amount skips the validation: no message, although the same
        // empty field is refused by the other button.
        ScriptedMessageResponder boxes;
        TFrmRemboursementRepas d(main.get());
        d.show();
        d.btnAnnuler->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }

    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmRemboursementGrouper g(main.get());
    g.show();
    // The whole amount is the default, so the retention field stays closed until its own button is
    // chosen.
    EXPECT_TRUE(g.rbTotalite->isChecked());
    EXPECT_FALSE(g.edRetenue->isEnabled());
    EXPECT_FALSE(g.rbPartiel->isVisible());
    g.rbRetenue->setChecked(true);
    EXPECT_TRUE(g.edRetenue->isEnabled());
    // Validated from the keyboard with the retention still empty: one message, and the dialog
    // stays open for the correction.
    QTest::keyClick(g.btnValider, Qt::Key_Enter);
    EXPECT_TRUE(g.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1);
    QTest::keyClicks(g.edRetenue, QStringLiteral("5,5"));
    g.btnValider->click();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    // Going back to the whole amount empties the field, so that the 5,5 typed before can't linger
    // as a retention.
    g.rbTotalite->setChecked(true);
    EXPECT_TRUE(g.edRetenue->text().isEmpty());
}

// The transfer dialog on a fee payment: the maximum, the other pupils, the
// remark proposed on choosing one, a refusal above the maximum.
TEST_F(DialoguesRemboursement, TransferDialogOnAFeePayment)
{
    Session();
    TEcole &ecole = *main->Ecole();
    // Taken from the main window's own school, as the objects built by the constructor went with
    // its local TEcole.
    TPaiementEleve *source = ecole.GetPaiementsEleves()->FindById(paiementId);
    ASSERT_NE(source, nullptr);
    TEleve *a = ecole.GetEleveById(P[0]);
    ASSERT_NE(a, nullptr);
    TFrmTransfertPaiement d(main.get());
    // With false the payment goes to another pupil; the second dialog below passes true and keeps
    // the pupil while changing module.
    d.InitFromFrais(&ecole, source, false, a);
    d.show();
    EXPECT_EQ(d.lblMaxMontant->text(), QStringLiteral("(Max: 100€)"));
    EXPECT_EQ(d.cmbModule->itemText(0), QStringLiteral("Frais scolaire"));
    // The paying pupil isn't offered as a destination; findText gives -1 when the name is absent.
    EXPECT_EQ(d.cmbEleve->findText(NomAfficheTransfert(*a)), -1);
    TEleve *b = ecole.GetEleveById(P[1]);
    const int ib = d.cmbEleve->findText(NomAfficheTransfert(*b));
    ASSERT_GE(ib, 0);
    d.cmbEleve->setCurrentIndex(ib);
    EXPECT_EQ(d.EleveChoisi(), b);
    // Both names are built by the function that also matches the list's entries, so the test
    // doesn't depend on how a name is written.
    EXPECT_EQ(d.memoRemarque->toPlainText(), QStringLiteral("Transfert de l'élève ") + NomAfficheTransfert(*a) +
                                                 QStringLiteral(" vers l'élève ") + NomAfficheTransfert(*b));
    EXPECT_EQ(d.cmbTypeFrais->currentText(), QStringLiteral("Voyage"));
    // 120 is above the 100 of the payment and is refused; 30, put in the same dialog afterwards,
    // is accepted.
    QTest::keyClicks(d.edMontant, QStringLiteral("120"));
    RdCapture(&d, "transfert.png");
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    d.btnValider->click();
    // The refusal must not close the dialog, since the amount is corrected in it below.
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le montant du transfert est supérieur à la limite autorisée"));
    d.edMontant->setText(QStringLiteral("30"));
    d.btnValider->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Montant(), Currency::FromInt(30));

    TFrmTransfertPaiement m(main.get());
    m.InitFromFrais(&ecole, source, true, a);
    m.show();
    // Between modules the pupil is fixed: a single entry, locked. The fee list is hidden and the
    // first module offered is the meals one.
    EXPECT_EQ(m.cmbEleve->count(), 1);
    EXPECT_FALSE(m.cmbEleve->isEnabled());
    EXPECT_FALSE(m.cmbTypeFrais->isVisible());
    EXPECT_EQ(m.cmbModule->itemText(0), QStringLiteral("Repas"));
    EXPECT_EQ(m.memoRemarque->toPlainText(), QStringLiteral("Transfert du module frais scolaire"));
}

// Docked from the fee tab: ticking follows the rule, two different amounts
// are refused, the dialog's refund writes the rows and the refunded tab
// shows them.
TEST_F(DialoguesRemboursement, DepositWindowDockedTicksAndRefunds)
{
    Session();
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnRemboursementCaution"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmRemboursementCaution *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestion des remboursements de cautions"));
    ASSERT_EQ(f->tvCaution->topLevelItemCount(), 1);
    QTreeWidgetItem *caution = f->tvCaution->topLevelItem(0);
    EXPECT_EQ(caution->text(0), QStringLiteral("Caution casier"));
    // One row per pupil who paid the deposit, the partial payment included.
    ASSERT_EQ(caution->childCount(), 4);
    EXPECT_EQ(caution->child(0)->text(2), QStringLiteral("20 €"));

    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // Ticking the deposit ticks its pupils, which brings the four unequal amounts into the
    // selection.
    caution->setCheckState(0, Qt::Checked);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(caution->child(i)->checkState(0), Qt::Checked);
    // Refused before any dialog opens: the handler that would answer the dialog is set only
    // further down.
    f->PopupButton971->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner des élèves avec le même montant payé"));
    // Two pupils at 20 stay ticked. The two left out, one at 20 and one at 10, are the ones the
    // last list must show.
    caution->child(3)->setCheckState(0, Qt::Unchecked);
    caution->child(2)->setCheckState(0, Qt::Unchecked);
    RdCapture(main.get(), "cautions.png");

    ScopedModalHandler handler([](QDialog &dlg) {
        auto *d = qobject_cast<TFrmAjoutPaiementEleve *>(&dlg);
        EXPECT_NE(d, nullptr);
        if (!d)
            return int(QDialog::Rejected);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ajout d'un remboursement"));
        EXPECT_TRUE(d->rbCaution->isChecked());
        // In this window the refund is of the deposit kind, and the full refund can't be chosen.
        EXPECT_FALSE(d->rbComplet->isEnabled());
        EXPECT_EQ(d->cmbTypePaiement->count(), 3);
        // The index has to leave 0 and come back, as choosing the current entry again would signal
        // no change.
        d->cmbTypePaiement->setCurrentIndex(1);
        d->cmbTypePaiement->setCurrentIndex(0); // cash: the receipt is offered again
        EXPECT_TRUE(d->cbRecu->isChecked());
        d->btnValider->click();
        return d->result();
    });
    // In place before the click, because the receipt is previewed while the click is being
    // handled.
    ApercusEnregistres apercus;
    f->PopupButton971->click();
    // "Imprimer un reçu" ticked: one receipt, a page part per pupil.
    ASSERT_EQ(apercus.apercus.size(), 1);
    EXPECT_TRUE(apercus.apercus[0].titre.contains(QStringLiteral("Document de reçu")));
    EXPECT_EQ(apercus.apercus[0].textes.filter(QStringLiteral("Relatif à l'élève")).size(), 2);
    EXPECT_TRUE(apercus.apercus[0].textes.contains(QStringLiteral("Motif du paiement : Caution casier")));
    // A refund is booked on a separate fee whose CAUTION_ID points to the deposit, hence the join.
    // Its amount is negative, and payment type 0 is the cash chosen in the dialog: two pupils, two
    // rows at -20.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT p JOIN FRAIS f ON f.FRAIS_ID = p.FRAIS_ID "
                                        "WHERE f.CAUTION_ID = %1 AND p.MONTANT = -20 AND p.TYPE_PAIEMENT = 0")
                             .arg(casierId))
                  .toInt(),
              2);
    // The refund clears the ticks, so the next one starts from an empty selection.
    EXPECT_EQ(caution->checkState(0), Qt::Unchecked);
    f->PageCaution->setCurrentIndex(1);
    ASSERT_EQ(f->tvCautionRembourser->topLevelItemCount(), 1);
    EXPECT_EQ(f->tvCautionRembourser->topLevelItem(0)->childCount(), 2);
    // Balance of a refunded pupil: 20 paid less 20 refunded.
    EXPECT_EQ(f->tvCautionRembourser->topLevelItem(0)->child(0)->text(4), QStringLiteral("0 €"));

    // Message 6026: the active tab's list of the ticked pupils, refused
    // without a ticked deposit.
    ScriptedMessageResponder avertissements({MessageAnswer::Ok});
    // Lives on the stack and is sent several times: sendEvent delivers at once and doesn't take
    // the event over.
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &impression);
    ASSERT_EQ(avertissements.Shown().size(), 1);
    EXPECT_EQ(avertissements.Shown()[0].text, QStringLiteral("Veuillez séctionner des élèves"));
    // Still only the receipt: the refusal came before any preview.
    EXPECT_EQ(apercus.apercus.size(), 1);

    f->tvCautionRembourser->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
    QCoreApplication::sendEvent(f, &impression);
    ASSERT_EQ(apercus.apercus.size(), 2);
    // A reference into the list of previews, good only until the next preview is appended; it
    // isn't used after that.
    const ApercusEnregistres::Apercu &remboursees = apercus.apercus[1];
    EXPECT_TRUE(remboursees.titre.contains(QStringLiteral("Liste des élèves remboursés")));
    EXPECT_TRUE(remboursees.textes.contains(QStringLiteral("Caution casier")));
    // filter looks for a part of each text, whereas contains on the list wants the whole text,
    // leading space included.
    EXPECT_EQ(remboursees.textes.filter(QStringLiteral(" 20 €")).size(), 2); // paid, refunded
    EXPECT_TRUE(remboursees.textes.contains(QStringLiteral(" 0 €")));         // balance

    // The same message prints the list of whichever tab is active, so the tab is changed before it
    // is sent again.
    f->PageCaution->setCurrentIndex(0);
    QTreeWidgetItem *restants = f->tvCaution->topLevelItem(0);
    // Four pupils less the two refunded.
    ASSERT_EQ(restants->childCount(), 2);
    restants->setCheckState(0, Qt::Checked);
    QCoreApplication::sendEvent(f, &impression);
    ASSERT_EQ(apercus.apercus.size(), 3);
    const ApercusEnregistres::Apercu &aRembourser = apercus.apercus[2];
    EXPECT_TRUE(aRembourser.titre.contains(QStringLiteral("Liste des élèves à rembourser")));
    // One amount for each of the two pupils left, 20 and 10, and no other text carrying the
    // currency.
    EXPECT_EQ(aRembourser.textes.filter(QStringLiteral(" €")).size(), 2);
    EXPECT_TRUE(aRembourser.textes.contains(QStringLiteral(" 10 €")));
}

} // namespace
