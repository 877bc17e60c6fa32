// The fee account window of a workstation a step behind another one: its
// full refund, given from the dialog after the other workstation refunded
// the same fee, is refused in French and the account is shown again as it
// is stored, with the other workstation's refund.

#include "core/Database.h"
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
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// The same year goes to the school fixture, to the fee and to both TEcole objects built here, so
// that the two workstations work on one and the same account.
constexpr int kAnneeRcf = 2024;

// Gives one pupil a fee of 70 and a single payment of 70, so that nothing is due and the whole
// amount can be refunded. Each test starts from that account and adds the conflict itself.
class RemboursementFenetreConcurrence : public ::testing::Test
{
protected:
    RemboursementFenetreConcurrence()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeRcf});
        a = school.studentIds.at(0);
        // GlobalParams is shared by the whole process; the copy lets the destructor put it back
        // for the tests that follow.
        savedParams = GlobalParams;
        TEcole ecole(QStringLiteral("0"), kAnneeRcf, QString(), false, TDateTime(), std::nullopt, false);
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Voyage");
        f->MONTANT = Currency::FromDouble(70);
        f->ANNEE_SCOLAIRE = kAnneeRcf;
        ecole.GetAllFrais()->Add(f);
        EXPECT_TRUE(ecole.GetAllFrais()->Save());
        // The id is read after Save because the pupil's fee row and the payment below refer to the
        // fee by it.
        voyage = f->Id;
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = a;
        r->FRAIS_ID = voyage;
        ecole.GetFraisEleves()->Add(r);
        EXPECT_TRUE(ecole.GetFraisEleves()->Save());
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = a;
        p->FRAIS_ID = voyage;
        // As much as the fee itself: 70 - 70 leaves 0 due and 70 to refund.
        p->MONTANT = Currency::FromDouble(70);
        p->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
        ecole.GetPaiementsEleves()->AddWithoutGuard(p);
        EXPECT_TRUE(ecole.GetPaiementsEleves()->Save());
        // Both installs come before Ouvre, which looks for the command's action in the main
        // window's module bar.
        InstallCompteIndividuelCommand();
        InstallCommandesCompte();
    }
    ~RemboursementFenetreConcurrence() override
    {
        // The window goes first, while its commands and the globals are still in place. Left to
        // the member's own destruction, it would close after this body had already removed them.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteIndividuel"));
        // The actions are static to the form's class and would outlive the test. The loop counts
        // through the enumerators, so a command added outside these two bounds would keep its
        // action.
        for (int c = int(TCommandeCompte::AjouterFrais); c <= int(TCommandeCompte::SupprimerPointage); ++c)
            TFrmCompteIndividuel::SetActionCompte(TCommandeCompte(c), nullptr);
        GlobalParams = savedParams;
        CurrentUser = TUser();
    }

    // Opens a session on the fee module, docks the account window by its command and selects the
    // pupil in the main tree. Returns null when the command is absent or another form is docked.
    TFrmCompteIndividuel *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1400, 900));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuel"));
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        // Set once the session is open and before the pupil is selected, so that the rights are in
        // force when the tree's change handler runs.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        auto *f = qobject_cast<TFrmCompteIndividuel *>(main->DockedForm());
        TEleve *e = main->Ecole()->GetEleveById(a);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The handler is also called directly, since setCurrentItem emits no signal when
                // the item is already the current one.
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                break;
            }
        return f;
    }
    // First row, at any depth, whose text begins with the given label; null if there is none. Text
    // following the label doesn't matter.
    static QTreeWidgetItem *Ligne(TFrmCompteIndividuel &f, const QString &debut)
    {
        for (QTreeWidgetItemIterator it(f.tvFrais); *it; ++it)
            if ((*it)->text(0).startsWith(debut))
                return *it;
        return nullptr;
    }
    // Counts in the database rather than in the window, so rows written by either workstation are
    // seen.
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

} // namespace

TEST_F(RemboursementFenetreConcurrence,
       AFullRefundRefusedBecauseTheOtherWorkstationRefundedShowsTheAccountAgain)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    QTreeWidgetItem *ligne = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(2), QStringLiteral("70"));
    f->tvFrais->setCurrentItem(ligne);

    // The other workstation refunds the fee in full and commits.
    TAutrePoste autre;
    // A failed ASSERT inside the lambda leaves only the lambda; the row count checked after it is
    // what stops the test.
    autre.Execute([&] {
        // A TEcole of its own, so that the objects behind the open window keep their old figures.
        TEcole sienne(QStringLiteral("0"), kAnneeRcf, QString(), false, TDateTime(), std::nullopt, false);
        TContextePaiement c;
        c.EleveId = a;
        c.Frais = sienne.GetAllFrais()->GetFraisById(voyage);
        TSaisiePaiement s;
        s.Montant = Currency::FromDouble(70);
        s.Date = TDateTime::EncodeDate(2024, 11, 5);
        s.Option = TOptionRemboursement::Complet;
        ASSERT_NE(CreePaiementCompte(sienne, c, kModeDialogueRemboursement, s), nullptr);
    });
    // The first payment plus the two rows a full refund writes.
    ASSERT_EQ(Lignes(), 3);

    // This one, still showing 70 paid, refunds it in full from the dialog.
    ScopedModalHandler modal([&](QDialog &d) {
        // Runs in place of the user when the dialog opens. Another kind of dialog is rejected, so
        // that the test doesn't wait on it.
        auto *p = qobject_cast<TFrmAjoutPaiementEleve *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        EXPECT_TRUE(p->rbComplet->isChecked());
        EXPECT_EQ(p->edMontant->text(), QStringLiteral("70"));
        // No receipt is wanted: this test installs no preview handler.
        p->cbRecu->setChecked(false);
        p->btnValider->click();
        return p->result();
    });
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // The dialog and the refusal both run inside this click, so the handler and the scripted
    // answer must be ready before it.
    f->PopupButton971->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, kArgentFraisDejaRembourse);
    // Still three: the refused refund left no row behind.
    EXPECT_EQ(Lignes(), 3);

    // Shown again as stored: nothing due, nothing paid, the other
    // workstation's refund under the fee.
    ligne = Ligne(*f, QStringLiteral("Voyage"));
    // The row is looked up again, as showing the account anew may replace the tree's items.
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(2), QStringLiteral("0"));
    EXPECT_EQ(ligne->text(3), QStringLiteral("0"));
    EXPECT_EQ(f->DernierPaiement, nullptr);
    bool remboursementVu = false;
    // The order of the payments under the fee isn't relied on; one child at -70 is enough, and a
    // fee without children fails.
    for (int i = 0; i < ligne->childCount(); ++i)
        remboursementVu = remboursementVu || ligne->child(i)->text(2) == QStringLiteral("-70");
    EXPECT_TRUE(remboursementVu);
}
