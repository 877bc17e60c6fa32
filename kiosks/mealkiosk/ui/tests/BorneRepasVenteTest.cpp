// The meal kiosk's counter sale on its touch screen, on the small demo
// school: "Vente comptoir", the cashier's badge read as keys typed into the
// window, the products pressed, the visitor shown after the sale and the
// sale cancelled; offline the button says why nothing happens.
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/ButtonEx.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Bases are constructed in the order they are listed, so naming this one ahead of RepasAnneeDb
// registers the kiosk tables before the fixture's own constructor runs.
struct BrvKiosquesDabord
{
    BrvKiosquesDabord() { RegisterKiosksSchema(); }
};

} // namespace

class BorneRepasVente : private BrvKiosquesDabord, public RepasAnneeDb
{
protected:
    // Prepares database and settings file before a test opens a window. The file object closes at
    // the end of the constructor, so its lines are on disk by the time Ouvre passes the same
    // directory to the window.
    BorneRepasVente()
    {
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        // There is no WHERE clause: all the meal types of the fixture get these flags.
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_FACTURER = 1, FLG_PERSONNEL = 1, FLG_VISITEUR = 1"));
        // The cashier must not be the direct purchase member, because Ventes and Paiements count
        // that member's rows as the visitor's. The first other staff member who is not archived is
        // taken.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId) {
                caissier = id;
                break;
            }
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'BADGE77' WHERE PERSONNEL_ID = %1")
                    .arg(caissier));
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mode=1\r\nMultipleRepas=1\r\nPushButtonMultiRepas=1\r\nAchatDirectPersonneExterne=1\r\n");
    }

    // The window is shown before it starts, since isVisible is false for children of a hidden
    // window and the tests rely on it. A refused start is reported with its message, but the
    // window is still returned.
    std::unique_ptr<TFrmBorneRepas> Ouvre(bool offline = false)
    {
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(offline)) << w->StartMessage().toStdString();
        return w;
    }

    // Imitates a badge reader: the characters, then Return to end the code. The tests pass the
    // window itself as target, so the scan does not depend on a click in the field.
    static void Scan(QWidget *target, const QString &code)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Looks only at the current page and skips hidden buttons, so a caption such as "valider" that
    // serves on several pages reaches the right one. It stops at the first match; without one it
    // records a failure and the test goes on.
    static void Touche(TFrmBorneRepas &w, const QString &caption)
    {
        for (TButtonEx *b : w.Notebook->currentWidget()->findChildren<TButtonEx *>())
            if (b->Caption() == caption && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString() << " on "
                      << w.CurrentPageCaption().toStdString();
    }

    // One row is stored for each product pressed, whatever the day: a hot meal and two sandwiches
    // count as 3.
    int Ventes() const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE PERSONNEL_ID = %1")
                              .arg(school.directPurchaseStaffId))
            .toInt();
    }
    // A whole sale makes one payment row, however many products it holds.
    int Paiements() const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE PERSONNEL_ID = %1")
                              .arg(school.directPurchaseStaffId))
            .toInt();
    }

    QTemporaryDir dir;
    int caissier = 0;
};

TEST_F(BorneRepasVente, TheCashierBadgesSellsAndCancels)
{
    auto w = Ouvre();
    ASSERT_TRUE(w->btnAchatDirect->isVisible());
    EXPECT_EQ(w->btnAchatDirect->Caption(), QStringLiteral("Vente comptoir"));
    QTest::mouseClick(w->btnAchatDirect, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Scan Identifiant"));
    EXPECT_EQ(w->lblTitreIdentifiant->text(), QStringLiteral("Vente Comptoir"));
    EXPECT_EQ(w->lblConsigneIdentifiant->text(), QStringLiteral("Veuillez scanner votre badge"));
    // This asks for the window's own focus child, which holds even when the window is not the
    // active one on the desktop.
    EXPECT_EQ(w->focusWidget(), w->edIdentifiant);

    // An unknown badge: said, the page waits.
    Scan(w.get(), QStringLiteral("BADGE00"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Scan Identifiant"));
    EXPECT_TRUE(w->lblMessage->isVisible());
    EXPECT_EQ(w->lblMessage->text(),
              QStringLiteral("Badge inconnu : aucun membre du personnel ne porte ce code."));
    // The field has to be emptied after a refusal, or the next badge would be added to the end of
    // this one.
    EXPECT_TRUE(w->edIdentifiant->text().isEmpty());

    Scan(w.get(), QStringLiteral("BADGE77"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sélection repas"));
    EXPECT_TRUE(w->lblNomRepas->text().isEmpty()); // no person on the ticket's side
    EXPECT_TRUE(w->lblSoldeRepas->text().isEmpty());
    Touche(*w, QStringLiteral("Repas chaud"));
    Touche(*w, QStringLiteral("Sandwich"));
    Touche(*w, QStringLiteral("Sandwich"));
    // The total covers all three presses, the second sandwich included: one hot meal plus two
    // sandwiches.
    EXPECT_TRUE(w->memoTicket->toPlainText().contains(QStringLiteral("9,10 €")))
        << w->memoTicket->toPlainText().toStdString();
    Touche(*w, QStringLiteral("valider"));
    EXPECT_EQ(Ventes(), 3);
    EXPECT_EQ(Paiements(), 1);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(w->imgVisiteur->isVisible());
    EXPECT_TRUE(w->imgValidation->isVisible());
    EXPECT_EQ(w->lblCommande->text(), QStringLiteral("Commande confirmé !"));
    EXPECT_FALSE(w->lblBalance->isVisible());
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_VenteComptoir.png")));
#endif

    // A click on a disabled button does nothing, so this is settled first. Cancelling removes the
    // three meal rows and the payment row, then disables the button so that the same sale can't be
    // cancelled twice.
    ASSERT_TRUE(w->btnAnnulerCommande->isEnabled());
    QTest::mouseClick(w->btnAnnulerCommande, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Annulation commande"));
    Touche(*w, QStringLiteral("valider"));
    EXPECT_EQ(Ventes(), 0);
    EXPECT_EQ(Paiements(), 0);
    EXPECT_TRUE(w->lblAnnuleCommande->isVisible());
    EXPECT_FALSE(w->imgVisiteur->isVisible());
    EXPECT_FALSE(w->btnAnnulerCommande->isEnabled());
}

TEST_F(BorneRepasVente, OfflineTheButtonSaysTheSaleNeedsTheDatabase)
{
    // The returned window is a temporary, destroyed at the end of this statement. Its files stay
    // in the fixture's directory, where the offline window then finds them.
    Ouvre(); // builds the cache files
    auto w = Ouvre(true);
    QTest::mouseClick(w->btnAchatDirect, Qt::LeftButton);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_EQ(w->lblMessage->text(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    EXPECT_EQ(Ventes(), 0);
}
