// The payment dialog shared by the fee, meal and childcare accounts, shown
// in a logged-in session: the layout of each kind, the key filter with
// Enter, the receipt box following the payment type, the childcare
// transfer remark and the refund choices.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "fees/SaisiePaiement.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

const QStringList kTypesFrais{"Paiement liquide",   "Virement",  "Paiement en ligne",
                              "Réduction",          "Transfert", "Transfert d’année scolaire",
                              "Annulation du frais"};
const QStringList kTypesRepas{
    "Paiement liquide",          "Virement", "Paiement en ligne", "Bancontact", "Borne", "Transfert",
    "Transfert d’année scolaire"};
const QStringList kTypesGarderie{"Paiement liquide", "Virement", "Paiement en ligne",
                                 "Bancontact",       "Borne",    "Transfert"};

class DialogueAjoutPaiement : public ::testing::Test
{
protected:
    DialogueAjoutPaiement()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, 2024});
        saved = GlobalParams;
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1200, 800));
    }
    ~DialogueAjoutPaiement() override
    {
        main.reset();
        GlobalParams = saved;
    }

    // A dialog as its caller prepares it: the kind, the account's list.
    std::unique_ptr<TFrmAjoutPaiementEleve> Dialogue(int mode, const QStringList &types)
    {
        auto d = std::make_unique<TFrmAjoutPaiementEleve>(main.get());
        d->SetMode(mode);
        d->cmbTypePaiement->addItems(types);
        d->cmbTypeFrais->addItems({QString(), QStringLiteral("Voyage"), QStringLiteral("Photos")});
        d->cmbTypeFrais->setCurrentIndex(1);
        return d;
    }
    static void Affiche(TFrmAjoutPaiementEleve &d)
    {
        d.show();
        QApplication::processEvents();
    }

    TQuioGlobalParams saved;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

// Fee kinds show the fee type and the receipt, the refund its four choices;
// meal and childcare hide the fee type and receipt, the remark moving up
// and growing; a refund's payment keeps its remark short.
TEST_F(DialogueAjoutPaiement, LayoutOfEachKind)
{
    struct Cas
    {
        int mode;
        const QStringList &types;
        bool frais;
        bool remboursement;
        const char *titre;
    };
    const Cas cas[] = {
        {0, kTypesFrais, true, false, "Ajout d'un nouveau paiement"},
        {1, kTypesRepas, false, false, "Ajout d'un nouveau paiement"},
        {2, kTypesFrais, true, false, "Ajout d'un nouveau paiement de remboursement"},
        {3, kTypesFrais, true, true, "Ajout d'un nouveau paiement"},
        {5, kTypesGarderie, false, false, "Ajout d'un nouveau paiement"},
    };
    QMap<int, QRect> remarque;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.mode);
        auto d = Dialogue(c.mode, c.types);
        Affiche(*d);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.titre));
        EXPECT_EQ(d->cmbTypeFrais->isVisible(), c.frais);
        EXPECT_EQ(d->lblTypeFrais->isVisible(), c.frais);
        EXPECT_EQ(d->cbRecu->isVisible(), c.frais);
        EXPECT_EQ(d->panRemboursement->isVisible(), c.remboursement);
        for (QRadioButton *rb : {d->rbTropPercu, d->rbComplet, d->rbCaution, d->rbPartiel})
            EXPECT_EQ(rb->isVisible(), c.remboursement);
        EXPECT_TRUE(d->edMontant->isVisible() && d->dtpDatePaiement->isVisible() &&
                    d->cmbTypePaiement->isVisible());
        EXPECT_EQ(d->edMontant->maxLength(), 10);
        remarque[c.mode] = d->memoRemarque->geometry();
        // The rows keep their order: the remark under the payment type.
        EXPECT_GT(remarque[c.mode].top(), d->cmbTypePaiement->geometry().bottom());
        d->close();
    }
    // Without the fee type row the remark moves up, and takes the room.
    EXPECT_LT(remarque[1].top(), remarque[0].top());
    EXPECT_EQ(remarque[1].top(), remarque[5].top());
    EXPECT_GT(remarque[1].height(), remarque[0].height());
    EXPECT_GT(remarque[0].height(), remarque[2].height());
    EXPECT_EQ(remarque[0].height(), remarque[3].height());
}

// Every list: only the first entry (cash) ticks and enables the receipt.
// Childcare: "Transfert" proposes its remark, which goes when it is left
// unchanged and stays once the user changed it.
TEST_F(DialogueAjoutPaiement, ReceiptFollowsTheTypeAndChildcareTransferRemark)
{
    for (const auto &[mode, types] : {std::pair{0, kTypesFrais}, {1, kTypesRepas}, {5, kTypesGarderie}}) {
        SCOPED_TRACE(mode);
        auto d = Dialogue(mode, types);
        Affiche(*d);
        for (int i : {1, 0, int(types.size()) - 1, 0}) {
            d->cmbTypePaiement->setCurrentIndex(i);
            EXPECT_EQ(d->cbRecu->isChecked(), i == 0) << i;
            EXPECT_EQ(d->cbRecu->isEnabled(), i == 0) << i;
        }
    }
    auto d = Dialogue(5, kTypesGarderie);
    d->FRemarqueTransfert = QStringLiteral("Transfert vers le compte repas");
    Affiche(*d);
    d->cmbTypePaiement->setCurrentIndex(5);
    EXPECT_EQ(d->memoRemarque->toPlainText(), d->FRemarqueTransfert);
    d->cmbTypePaiement->setCurrentIndex(1);
    EXPECT_TRUE(d->memoRemarque->toPlainText().isEmpty());
    d->cmbTypePaiement->setCurrentIndex(5);
    d->memoRemarque->setPlainText(QStringLiteral("Transfert demandé par la maman"));
    d->cmbTypePaiement->setCurrentIndex(0);
    EXPECT_EQ(d->memoRemarque->toPlainText(), QStringLiteral("Transfert demandé par la maman"));
    // A fee account never proposes the childcare remark.
    auto f = Dialogue(0, kTypesFrais);
    f->FRemarqueTransfert = QStringLiteral("x");
    Affiche(*f);
    f->cmbTypePaiement->setCurrentIndex(4);
    EXPECT_TRUE(f->memoRemarque->toPlainText().isEmpty());
}

// Keys typed then Enter: a point becomes a comma, letters are dropped, ten
// characters at most; the checks refuse in order with the focus back on
// the amount, and the dialog closes only once all pass.
TEST_F(DialogueAjoutPaiement, TypedKeysAndEnterRunTheChecks)
{
    struct Cas
    {
        const char *touches;
        const char *texte;
        int mode;
        double tropPercu, paye;
        bool tropPercuCoche;
        const QString &refus;
    };
    const QString ok;
    const Cas cas[] = {
        {"12.5a", "12,5", 0, 0, 12.5, false, ok},
        {"12.51", "12,51", 0, 0, 12.5, false, kMontantSuperieurPaye},
        {"1,2.3", "1,2,3", 3, 0, 5, true, kMontantInvalide},
        {"12.505", "12,505", 0, 0, 0, false, kMontantInvalide},
        {"-4x", "-4", 0, 0, 0, false, ok},
        {"12345678901", "1234567890", 0, 0, 0, false, ok},
        {"8", "8", 3, 5, 100, true, kMontantSuperieurTropPercu},
        // The excess limit holds only where its choice is shown.
        {"8", "8", 0, 5, 100, true, ok},
        {"abc", "", 1, 0, 0, false, kMontantInvalide},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.touches);
        auto d = Dialogue(c.mode, c.mode == 1 ? kTypesRepas : kTypesFrais);
        d->FMontantTropPercu = Currency::FromDouble(c.tropPercu);
        d->SetAmounts(Currency::FromDouble(c.paye));
        d->rbTropPercu->setChecked(c.tropPercuCoche);
        if (!c.tropPercuCoche)
            d->rbPartiel->setChecked(true);
        Affiche(*d);
        d->activateWindow();
        d->edMontant->setFocus();
        QTest::keyClicks(d->edMontant, QString::fromUtf8(c.touches));
        EXPECT_EQ(d->edMontant->text(), QString::fromUtf8(c.texte));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QTest::keyClick(d->edMontant, Qt::Key_Return);
        if (c.refus.isEmpty()) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            EXPECT_EQ(d->result(), int(QDialog::Accepted));
            EXPECT_EQ(d->Montant(), Currency::FromString(QString::fromUtf8(c.texte)));
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(boxes.Shown()[0].text, c.refus);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), d->edMontant);
        }
        d->close();
    }
}

// The refund choices: the complete refund shows the refundable total and
// locks amount and fee type; the over-payment and deposit refunds free
// both, the withheld refund the amount only; the amount shown is kept.
TEST_F(DialogueAjoutPaiement, RefundChoices)
{
    auto d = Dialogue(3, kTypesFrais);
    d->SetRefundableAmount(Currency::FromDouble(42.5));
    Affiche(*d);
    EXPECT_TRUE(d->rbTropPercu->isChecked());
    struct Pas
    {
        QRadioButton *choix;
        bool montantActif, fraisActif;
    };
    const Pas pas[] = {
        {d->rbComplet, false, false}, {d->rbPartiel, true, false},  {d->rbComplet, false, false},
        {d->rbTropPercu, true, true}, {d->rbComplet, false, false}, {d->rbCaution, true, true},
    };
    for (const Pas &p : pas) {
        SCOPED_TRACE(p.choix->objectName().toStdString());
        p.choix->click();
        EXPECT_TRUE(p.choix->isChecked());
        EXPECT_EQ(d->edMontant->text(), QStringLiteral("42,5"));
        EXPECT_EQ(d->edMontant->isEnabled(), p.montantActif);
        EXPECT_EQ(d->cmbTypeFrais->isEnabled(), p.fraisActif);
        if (p.choix == d->rbComplet)
            EXPECT_EQ(d->cmbTypeFrais->currentIndex(), 0);
    }
    // Over the refundable total: refused with the paid amount's message.
    d->edMontant->setText(QStringLiteral("42,51"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    d->btnValider->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, kMontantSuperieurPaye);
    d->close();
}

} // namespace
