// The meal kiosk's screen as a finger meets it, on the small demo school:
// every button of the home page is the one touched at its own centre, for the
// settings that show the most buttons and after the screen changes size; on
// "Multi Réception" the ticket's cancel panel takes back one product at a time.
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/ButtonEx.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Being an empty base listed first, it is constructed before RepasAnneeDb, so the kiosk tables are
// registered by the time that base's constructor runs. Moving it after RepasAnneeDb, or making it
// a member, would register them too late.
struct BecKiosquesDabord
{
    BecKiosquesDabord() { RegisterKiosksSchema(); }
};

// A touch at the button's centre reaches the button, or a part of it.
bool BecAtteint(QWidget *fenetre, TButtonEx *bouton)
{
    // The centre is converted to window coordinates because childAt() below searches from the
    // window, as a real touch does.
    const QPoint centre = bouton->mapTo(fenetre, bouton->rect().center());
    // childAt() gives the deepest visible child, which may be a label or picture inside the
    // button, so the parents are climbed until the button itself turns up.
    for (QWidget *w = fenetre->childAt(centre); w; w = w->parentWidget())
        if (w == bouton)
            return true;
    // Reached when another widget covers the centre or when nothing lies under it.
    return false;
}

class BorneRepasEcran : private BecKiosquesDabord, public RepasAnneeDb
{
protected:
    // The kiosk folder, a third product and the pupil who scans.
    QTemporaryDir dir;
    // A member initializer runs after the bases and before the constructor's body, so this product
    // is already in the table when the UPDATE there sets the flags.
    TypeFixture potage = AddType("Potage", kTypeRepasSandwich, 0, 120);
    int eleveId = 0;
    QString matricule;

    BorneRepasEcran()
    {
        // The balance alone decides, so that several products go on one ticket.
        GlobalParams.BORNE_EXTE = GlobalParams.BORNE_INTE = GlobalParams.BORNE_FACT = GlobalParams.BORNE_PERS = 2;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.REPA_FTP = false;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        auto ecole = LoadYear();
        const TEleve *e = PupilOfClass(*ecole, '1');
        // ASSERT_* cannot be used in a constructor, so the check is an EXPECT and the test goes
        // on; the guard below avoids a null pupil and leaves eleveId at 0.
        EXPECT_TRUE(e && !e->GetMatricule().isEmpty());
        if (e) {
            eleveId = e->ELEVE_ID;
            matricule = e->GetMatricule();
        }
    }

    // Writes the settings file, replacing the one of an earlier case, then opens the window on
    // that folder and starts it online. The order matters: the settings must be on disk before the
    // kiosk starts.
    std::unique_ptr<TFrmBorneRepas> Ouvre(const char *reglages)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reglages);
        // Closing flushes the text; the window opened next would otherwise risk finding an empty
        // file.
        f.close();
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(false)) << w->StartMessage().toStdString();
        // One minute between ticks, so that nothing the timer clears disappears while a test is
        // still looking at it.
        w->TimerDonnee->setInterval(60000);
        return w;
    }

    // Stores today's reservation of the hot meal and returns its row id, by which the test later
    // tells this row from the products added at the kiosk.
    int ReserveRepasChaud() const
    {
        TRepasElevesReduit reservations(kYear, eleveId, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = repas.id;
        r->ANNEE_SCOLAIRE = kYear;
        r->DATE_REPAS = Clock::Today();
        r->FLG_RESERVATION = true;
        reservations.Add(r);
        reservations.Save();
        // The id is read after Save() and while the list holding the row is still in scope.
        return r->Id;
    }

    // mouseClick() delivers the event straight to the widget it is given, even a covered one,
    // hence the check of what lies at the centre first. A failed ASSERT leaves this helper only;
    // the calling test carries on.
    static void Touche(TFrmBorneRepas &w, TButtonEx *b)
    {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        ASSERT_TRUE(BecAtteint(&w, b)) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

// Four settings times four sizes. In each combination the visible buttons must be exactly the
// expected ones, lie inside the page, be reached at their centre and not overlap.
TEST_F(BorneRepasEcran, EveryHomeButtonIsTheOneTouchedAtItsCentre)
{
    const struct
    {
        const char *reglages;
        bool ftp;
        // The first case thus expects 5 + 3 = 8 buttons; the second, with FTP on, loses
        // btnEnvoiPhoto and expects 7.
        QStringList enPlus; // shown besides "Paramètres", "Rechercher" and "Annuler commande"
    } cas[] = {
        {"Mode=2\r\nScanAndroid=1\r\nAchatDirectPersonneExterne=1\r\n", false,
         {"btnCommandeDuJour", "btnEnvoyerScan", "btnRecevoirScan", "btnEnvoiPhoto", "btnAchatDirect"}},
        {"Mode=2\r\nScanAndroid=1\r\nAchatDirectPersonneExterne=1\r\n", true,
         {"btnCommandeDuJour", "btnEnvoyerScan", "btnRecevoirScan", "btnAchatDirect"}},
        {"Mode=1\r\nScanAndroid=1\r\n", false, {"btnEnvoyerScan", "btnRecevoirScan", "btnEnvoiPhoto"}},
        {"Mode=1\r\nAchatDirectPersonneExterne=1\r\n", false, {"btnAchatDirect"}},
    };
    // Started at the first size, then turned to the others.
    const QSize tailles[] = {{1280, 800}, {1024, 768}, {1920, 1080}, {1366, 768}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.reglages) + (c.ftp ? " FTP" : ""));
        GlobalParams.REPA_FTP = c.ftp;
        auto w = Ouvre(c.reglages);
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
        QStringList attendus = c.enPlus + QStringList{"btnParametre", "btnRecherche", "btnAnnulerCommande"};
        // Both name lists are sorted, since findChildren() returns the buttons in the order of the
        // widget tree and not by name.
        attendus.sort();
        for (const QSize &taille : tailles) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(taille.width()).arg(taille.height()).toStdString());
            w->resize(taille);
            // The pages may be laid out only once events are processed; button positions read
            // before that would belong to the previous size.
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->Notebook->size() == taille; }));
            QWidget *page = w->Notebook->currentWidget();
            QList<TButtonEx *> boutons;
            QStringList visibles;
            for (TButtonEx *b : page->findChildren<TButtonEx *>())
                if (b->isVisible()) {
                    boutons << b;
                    visibles << b->objectName();
                }
            visibles.sort();
            EXPECT_EQ(visibles, attendus);
            for (TButtonEx *b : boutons) {
                const std::string nom = b->objectName().toStdString();
                // geometry() is relative to the button's parent, so this test and the overlap test
                // below hold for buttons placed directly on the page.
                EXPECT_TRUE(page->rect().contains(b->geometry())) << nom;
                EXPECT_TRUE(BecAtteint(w.get(), b)) << nom;
                for (TButtonEx *autre : boutons)
                    EXPECT_TRUE(autre == b || !autre->geometry().intersects(b->geometry()))
                        << nom << " / " << autre->objectName().toStdString();
            }
        }
    }
}

// Each case starts from one reserved meal and two products touched, opens the cancel panel and
// presses one of its buttons, then checks the ticket, the page and the stored rows.
TEST_F(BorneRepasEcran, MultiReceptionCancelsTheLastProductOrTheWholeReception)
{
    const struct
    {
        const char *choix;
        // A pointer to member lets the table name the button before any window exists; it is
        // applied to the case's own window further down.
        TButtonEx *TFrmBorneRepas::*bouton;
        bool servi;        // still on "Multi Réception", then validated
        QString commande;  // the home page's order line after "valider"
        QList<int> ajouts; // products recorded, beside the reserved meal
    } cas[] = {
        {"Le dernier produit pointé", &TFrmBorneRepas::ButtonEx2, true, "Repas chaud + Potage", {potage.id}},
        {"Oups .. Trompé de bouton !", &TFrmBorneRepas::ButtonEx5, true, "Repas chaud + Potage + Sandwich",
         {potage.id, sandwich.id}},
        {"Toute la commande", &TFrmBorneRepas::ButtonEx1, false, "", {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.choix);
        // Rows validated by the previous case would otherwise be counted with this one's.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        const int reserve = ReserveRepasChaud();
        auto w = Ouvre("Mode=2\r\nBorneID=8\r\nMultiReceptionReservation=1\r\nMultipleRepas=1\r\n"
                       "PushButtonMultiRepas=1\r\n");
        QTest::keyClicks(w.get(), matricule);
        QTest::keyClick(w.get(), Qt::Key_Return);
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Multi Réception"));
        ASSERT_EQ(w->ReservationButtons().size(), 1);
        // The reserved meal comes already selected.
        EXPECT_TRUE(w->ReservationButtons()[0]->Down());
        // The soup is touched first and the sandwich second, which makes the sandwich the last
        // product pointed.
        for (int type : {potage.id, sandwich.id})
            Touche(*w, w->findChild<TButtonEx *>(QStringLiteral("btnProduitReception%1").arg(type)));
        // Only the two added products count as ticket items; the reservation has its own button.
        ASSERT_EQ(w->Controleur().TicketItems().size(), 2);

        Touche(*w, w->btnAnnulerReception);
        EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Multi Réception"));
        ASSERT_TRUE(w->panAnnulationTicket->isVisible());
        EXPECT_EQ(w->ButtonEx2->Caption(), QStringLiteral("Le dernier produit pointé"));
        // From two items, ButtonEx2 leaves the soup alone, ButtonEx5 leaves both and ButtonEx1
        // leaves none and returns to the home page.
        Touche(*w, (*w).*c.bouton);
        EXPECT_FALSE(w->panAnnulationTicket->isVisible());
        if (!c.servi) {
            EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
            EXPECT_TRUE(w->Controleur().ReservationButtons().isEmpty());
            EXPECT_TRUE(w->Controleur().TicketItems().isEmpty());
            // Cancelling everything does not delete the reservation: its row is still there, not
            // marked as taken.
            const QList<StoredMeal> rows = Stored(false, eleveId, Clock::Today());
            ASSERT_EQ(rows.size(), 1);
            EXPECT_FALSE(rows[0].pris);
            continue;
        }
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Multi Réception"));
        EXPECT_EQ(w->Controleur().TicketItems().size(), c.ajouts.size());
        // The sandwich must be on the printed ticket exactly when both products were kept.
        EXPECT_EQ(w->memoTicketReception->toPlainText().contains(QStringLiteral("Sandwich")), c.ajouts.size() == 2)
            << w->memoTicketReception->toPlainText().toStdString();
        EXPECT_TRUE(w->ReservationButtons()[0]->Down());

        Touche(*w, w->btnValiderReception);
        EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
        EXPECT_EQ(w->lblCommande->text(), c.commande);
        QList<int> ajouts;
        // Validation marks the reserved row as taken too; it is then left out by its id so that
        // only the added products are compared, in the order they are read back.
        for (const StoredMeal &m : Stored(false, eleveId, Clock::Today())) {
            EXPECT_TRUE(m.pris) << m.typeId;
            if (m.id != reserve)
                ajouts << m.typeId;
        }
        EXPECT_EQ(ajouts, c.ajouts);
    }
}

} // namespace
