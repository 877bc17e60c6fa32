// The meal kiosk's window at the collection counter on the small demo school:
// a reservation handed over from "Info commande", meals chosen and a product
// added on "Multi Réception", and the network watch's page and band with a
// probe the test answers and the fixture's fixed clock.
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "core/base/ComputerFacts.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/ui/LecteurCarte.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/ButtonEx.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Listed first among the fixture's bases, so its constructor runs before that of RepasAnneeDb and
// the kiosk schema is already registered when the database base is built. Registering from the
// fixture's own constructor body would come after that base. C++ builds bases in the order they
// are listed, so swapping the two would undo this.
struct RecFenKiosquesDabord
{
    RecFenKiosquesDabord() { RegisterKiosksSchema(); }
};

// A probe that stores the question instead of answering it, so the test decides when the server
// replies and with what. It holds one pending callback: a second Ping before Repond would replace
// the first, while questions still counts both.
class RecFenSonde final : public TSondeServeur
{
public:
    void Ping(std::function<void(bool)> reponse) override
    {
        ++questions;
        attente = std::move(reponse);
    }
    void Repond(bool ok)
    {
        // Calling an empty std::function throws, so a missing question is reported as a test
        // failure instead. The assertion only leaves Repond; the test itself goes on.
        ASSERT_TRUE(attente);
        // The callback is moved out and the member cleared before the call. If the callback asks
        // again at once, Ping stores a new one in attente, and clearing after the call would wipe
        // it out.
        auto r = std::move(attente);
        attente = nullptr;
        r(ok);
    }
    int questions = 0;
    std::function<void(bool)> attente;
};

class ReceptionBorneFenetre : private RecFenKiosquesDabord, public RepasAnneeDb
{
protected:
    ReceptionBorneFenetre()
    {
        // These parameters are global and outlive one test, so each run sets its own values.
        // REPA_BONUS in particular is changed by the "Info commande" test and is put back to false
        // here, since a new fixture is built for each test.
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 0;
        GlobalParams.BORNE_INTE = 0;
        GlobalParams.BORNE_FACT = 0;
        GlobalParams.BORNE_PERS = 0;
        GlobalParams.REPA_BONUS = false;
        GlobalParams.CODE_REPAS = false;
        // Added to the fixture's repas and sandwich, this is the third product that the "Multi
        // Réception" test counts and presses.
        potage = AddType("Potage", kTypeRepasSandwich, 0, 120);
        // Without a WHERE the update reaches every meal type, so it has to come after AddType for
        // the soup to get the flags as well.
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        auto ecole = LoadYear();
        // Takes the first pupil who has not left, is not the boarder and has a matricule, because
        // the matricule is what the tests type as a scan. If nobody fits, eleveId stays 0 and the
        // scanned code is empty. Only the id and the string are copied out, so nothing points into
        // the loaded year afterwards.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.boarderId && !e->GetMatricule().isEmpty()) {
                eleveId = id;
                matricule = e->GetMatricule();
                break;
            }
        }
    }

    // Called before Ouvre in each test, so the settings are on disk when the window starts on that
    // folder. The file is closed on return, and opening it for writing replaces earlier settings.
    void Reglages(const QString &lignes)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lignes.toLatin1());
    }

    std::unique_ptr<TFrmBorneRepas> Ouvre()
    {
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        // The workstation's identity is filled in between construction and StartKiosk, so the
        // start already finds these values.
        w->Controleur().Ini().Poste = {QStringLiteral("00-11-22-33-44-88"), QStringLiteral("cantine"),
                                       QStringLiteral("BORNE-F"), QStringLiteral("9.0")};
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(false)) << w->StartMessage().toStdString();
        // One minute keeps this timer from firing in the middle of a short test. It is set after
        // StartKiosk so that the start cannot overrule it.
        w->TimerDonnee->setInterval(60000);
        return w;
    }

    // Saves a reservation of the pupil for today on shelf B12 and returns its row id. The id is
    // read after Save, once the row exists, and the tests use it to recognise the row later.
    int Reserve(int typeId) const
    {
        TRepasElevesReduit liste(kYear, eleveId, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = Clock::Today();
        r->FLG_RESERVATION = true;
        r->ANNEE_SCOLAIRE = kYear;
        r->CODE_RANGEE = QStringLiteral("B");
        r->NUMERO = 12;
        // A shelf number is given once a day and letter: the last reservation,
        // the one shown, holds B12, an earlier one of the day moves aside.
        TQuery aside(DataModule1->DBItm);
        // Adding the row's own id keeps the moved numbers distinct: row 5 goes to 1005 and row 6
        // to 1006. It runs before Save, so B12 is free when the new row arrives.
        aside.SQL().Add(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 1000 + REPAS_ELEVE_ID WHERE "
                                       "DATE_REPAS = :dJour AND CODE_RANGEE = 'B' AND NUMERO = 12"));
        aside.ParamByName(QStringLiteral("dJour")).SetAsDateTime(r->DATE_REPAS);
        aside.ExecSQL();
        liste.Add(r);
        liste.Save();
        return r->Id;
    }

    // Plays a card reader that works as a keyboard: the characters of the code, then Return to end
    // it.
    static void Scan(QWidget *target, const QString &code)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Checks the button before clicking, so one that cannot be pressed is reported by its name
    // instead of showing up later as a wrong page. A failed check skips the click but not the rest
    // of the test.
    static void Touche(TButtonEx *b)
    {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The watch's timer running fast until the probe has been asked once more.
    void AttendQuestion(TFrmBorneRepas &w)
    {
        // Waits in steps of 5 ms, at most 200 of them, so about a second passes before giving up.
        // qWait runs the event loop, without which the timer could not fire. The slow interval is
        // put back as soon as the loop ends, and the final check wants exactly one more question.
        const int avant = sonde.questions;
        w.TimerReseau->setInterval(5);
        for (int i = 0; i < 200 && sonde.questions == avant; ++i)
            QTest::qWait(5);
        w.TimerReseau->setInterval(3000);
        ASSERT_EQ(sonde.questions, avant + 1);
    }
    // One full round of the watch: wait for its question, then run the callback with the given
    // answer. Repond calls it directly, not through the event loop.
    void Tick(TFrmBorneRepas &w, bool ok)
    {
        AttendQuestion(w);
        sonde.Repond(ok);
    }

    // The first argument picks pupils rather than staff. The day comes from the clock at the time
    // of the call, so moving the clock to another date would change what is found.
    QList<StoredMeal> Rows() const { return Stored(false, eleveId, Clock::Today()); }

    QTemporaryDir dir;
    // A member of the fixture, so it outlives the window, which is a local of the test body. The
    // address given to SetSonde therefore stays valid for as long as the window can use it.
    RecFenSonde sonde;
    TypeFixture potage;
    int eleveId = 0;
    QString matricule;
};

TEST_F(ReceptionBorneFenetre, InfoCommandeHandsTheReservationOverOrAttributesAMeal)
{
    const struct
    {
        const char *cas;
        bool reservation;
        bool bonus;
        QString libelle;
        // Letter and number from Reserve joined, B and 12 giving "B12". Empty means that the label
        // has to be hidden.
        QString numero;
        QString caption;
        // When false, the button cannot be pressed, so the row leaves by "Annuler" and its apres
        // is not used.
        bool actif;
        QString apres; // the page after "Valider"
    } cas[] = {
        {"une réservation", true, false, "Repas chaud", "B12", "Valider", true, "Acceuil"},
        {"aucune", false, false, "Cette personne n'a commandé aucun repas pour aujourd'hui", "", "Valider", false,
         ""},
        {"aucune, bonus", false, true, "Cette personne n'a commandé aucun repas pour aujourd'hui", "",
         "Attribuer un repas", true, "Sélection repas"},
    };
    Reglages(QStringLiteral("Mode=2\r\nBorneID=7\r\n"));
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // Each row starts without meals. Otherwise the meal served in the first row would still be
        // stored when the next two expect an empty list.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        // Set before the window opens, so both the start and the scan see this row's value.
        GlobalParams.REPA_BONUS = c.bonus;
        const int id = c.reservation ? Reserve(repas.id) : 0;
        auto w = Ouvre();
        Scan(w.get(), matricule);
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Info commande"));
        EXPECT_EQ(w->lblLibelleReceptionCommande->text(), c.libelle);
        EXPECT_EQ(w->lblNumeroReception->isVisible(), !c.numero.isEmpty());
        if (!c.numero.isEmpty())
            EXPECT_EQ(w->lblNumeroReception->text(), c.numero);
        EXPECT_EQ(w->btnValiderReceptionCommande->Caption(), c.caption);
        EXPECT_EQ(w->btnValiderReceptionCommande->isEnabled(), c.actif);
        if (!c.actif) {
            Touche(w->btnAnnulerReceptionCommande);
            EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
            EXPECT_TRUE(Rows().isEmpty());
            continue;
        }
        Touche(w->btnValiderReceptionCommande);
        EXPECT_EQ(w->CurrentPageCaption(), c.apres);
        if (c.reservation) {
            const QList<StoredMeal> rows = Rows();
            // One row with the same id shows that "Valider" marked the reservation itself and did
            // not add a second meal beside it.
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].id, id);
            EXPECT_TRUE(rows[0].pris);
            EXPECT_EQ(rows[0].borneId, 7);
            // Compared with the computer's real name, not with the BORNE-F given to the
            // workstation in Ouvre.
            EXPECT_EQ(rows[0].machine, GetComputerNameStr());
            EXPECT_TRUE(w->lblNom->isVisible());
            EXPECT_EQ(w->lblCommande->text(), QStringLiteral("Repas chaud"));
        }
    }
}

// Two reservations and three products: one reservation and one product are pressed, the other
// reservation is left alone. The stored rows then have to tell the three cases apart. The second
// half scans the same pupil in the same window with no meals left.
TEST_F(ReceptionBorneFenetre, MultiReceptionMarksTheChosenMealsAndRecordsTheProductPressed)
{
    Reglages(QStringLiteral("Mode=2\r\nBorneID=8\r\nMultiReceptionReservation=1\r\n"));
    const int chaud = Reserve(repas.id);
    // Reserved last, so it takes B12 and the hot meal moves to 1000 plus its id. The buttons still
    // come with the hot meal first.
    const int pain = Reserve(sandwich.id);
    auto w = Ouvre();
    Scan(w.get(), matricule);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Multi Réception"));
    EXPECT_FALSE(w->lblAucuneReservation->isVisible());
    const QList<TButtonEx *> reservees = w->ReservationButtons();
    ASSERT_EQ(reservees.size(), 2);
    // 100 by 100, 120 apart from the left 50 and the top 100; two: none pressed.
    EXPECT_EQ(reservees[0]->geometry(), QRect(50, 100, 100, 100));
    // 50 + 120 = 170, which leaves 20 between two buttons 100 wide.
    EXPECT_EQ(reservees[1]->geometry(), QRect(170, 100, 100, 100));
    EXPECT_EQ(reservees[0]->Caption(), QStringLiteral("Repas chaud"));
    EXPECT_FALSE(reservees[0]->Down());
    EXPECT_FALSE(reservees[1]->Down());
    // Three products fit one page: no paging.
    EXPECT_EQ(w->ReceptionProductButtons().size(), 3);
    EXPECT_FALSE(w->btnBasRepasReception->isVisible());

    Touche(reservees[0]);
    // Asked from the window again rather than through reservees, so the check also holds if the
    // press rebuilt the buttons.
    EXPECT_TRUE(w->ReservationButtons()[0]->Down());
    // The object name ends with the meal type's id, so the button is found whatever its place on
    // the page.
    TButtonEx *produit = w->findChild<TButtonEx *>(QStringLiteral("btnProduitReception%1").arg(potage.id));
    Touche(produit);
    EXPECT_TRUE(produit->Down());
    EXPECT_TRUE(w->memoTicketReception->toPlainText().contains(QStringLiteral("Potage")));

    // Saving the picture does not create its folder, so the folder is made first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_MultiReception.png")));

    Touche(w->btnValiderReception);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_EQ(w->lblCommande->text(), QStringLiteral("Repas chaud + Potage"));
    int produits = 0;
    // The two reservations are recognised by their ids, and whatever else is stored must be the
    // product. The counter makes a missing or doubled product fail, which the checks inside the
    // loop alone would not show.
    for (const StoredMeal &m : Rows()) {
        if (m.id == chaud) {
            EXPECT_TRUE(m.pris);
            EXPECT_EQ(m.borneId, 8);
        } else if (m.id == pain) {
            EXPECT_FALSE(m.pris);
        } else {
            ++produits;
            // Recorded like any order at a kiosk: handed over at once.
            EXPECT_EQ(m.typeId, potage.id);
            EXPECT_EQ(m.cout, potage.montant);
            EXPECT_TRUE(m.pris);
            EXPECT_EQ(m.borneId, 8);
        }
    }
    EXPECT_EQ(produits, 1);

    // Nothing left for today: the page says so and offers only the products.
    ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
    Scan(w.get(), matricule);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Multi Réception"));
    EXPECT_TRUE(w->ReservationButtons().isEmpty());
    EXPECT_TRUE(w->lblAucuneReservation->isVisible());
    Touche(w->btnAnnulerReception);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(Rows().isEmpty());
}

// The same failed answer has two effects: with nobody at the counter it changes the page, and with
// a person being served it only shows the band. The test goes through idle, served, idle again and
// finally offline in one window.
TEST_F(ReceptionBorneFenetre, ALostServerCoversTheIdleHomePageAndOnlyBandsAPersonBeingServed)
{
    Reglages(QStringLiteral("Mode=2\r\nBorneID=7\r\n"));
    Reserve(repas.id);
    auto w = Ouvre();
    EXPECT_EQ(w->TimerReseau->interval(), 3000);
    EXPECT_TRUE(w->TimerReseau->isActive());
    // The test's probe is put in before the first Tick, so the questions counted below reach it.
    w->Controleur().Surveillance().SetSonde(&sonde);

    // Idle: "Deconnexion" with the loss time (the fixed clock) and the count.
    const struct
    {
        bool ok;
        QString page;
        // While connected the label shows its plain caption, so a return of the server has to wipe
        // the time of the loss.
        QString heure;
        // Counts the tries after the loss, not the failures: the first failed answer gives 0 and
        // the second gives 1.
        QString tentatives;
    } etapes[] = {
        {true, "Acceuil", "Heure de la perte :", "Nombre de tentative :"},
        {false, "Deconnexion", "10:00:00", "0"},
        {false, "Deconnexion", "10:00:00", "1"},
        {true, "Acceuil", "Heure de la perte :", "Nombre de tentative :"},
    };
    int n = 0;
    for (const auto &e : etapes) {
        SCOPED_TRACE(n++);
        Tick(*w, e.ok);
        EXPECT_EQ(w->CurrentPageCaption(), e.page);
        EXPECT_EQ(w->lblHeurePerte->text(), e.heure);
        EXPECT_EQ(w->lblNombreTentative->text(), e.tentatives);
        EXPECT_FALSE(w->lblBandeReseau->isVisible());
    }

    // A person at the counter keeps the page and the choice; the band tells why it may wait.
    Scan(w.get(), matricule);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Info commande"));
    // Later on the same day as the fixture's clock. The band's time thus differs from the 10:00:00
    // seen above, while today's reservation is still found by Rows.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 11, 30, 15));
    Tick(*w, false);
    Tick(*w, false);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Info commande"));
    EXPECT_TRUE(w->lblBandeReseau->isVisible());
    EXPECT_TRUE(w->lblBandeReseau->text().contains(QStringLiteral("11:30:15"))) << w->lblBandeReseau->text().toStdString();
    // Two failed answers: the loss itself counts 0, the next one 1.
    EXPECT_TRUE(w->lblBandeReseau->text().endsWith(QStringLiteral(": 1")));
    Tick(*w, true);
    EXPECT_FALSE(w->lblBandeReseau->isVisible());
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Info commande"));
    EXPECT_EQ(w->lblLibelleReceptionCommande->text(), QStringLiteral("Repas chaud"));
    Touche(w->btnValiderReceptionCommande);
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_TRUE(Rows()[0].pris);

    // Covered again, the scan field still reads: the scan goes offline at once
    // and the counter says it cannot serve; nothing is marked.
    ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET FLG_REPAS_PRIS = 0"));
    // The person has been served, so the window is idle again and one failed answer brings the
    // page instead of the band.
    Tick(*w, false);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Deconnexion"));
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_Deconnexion.png")));
    Scan(w.get(), matricule);
    EXPECT_TRUE(w->Controleur().Offline());
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_FALSE(w->lblBandeReseau->isVisible());
    EXPECT_TRUE(w->lblHorsConnexion->isVisible());
    EXPECT_EQ(w->lblMessage->text(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    // The flag was put back to 0 above, so a true here could only come from this last scan.
    EXPECT_FALSE(Rows()[0].pris);
    // Offline the watch asks nothing more.
    const int avant = sonde.questions;
    // Over 60 ms a timer of 5 ms has about twelve chances to ask; the count must not move.
    w->TimerReseau->setInterval(5);
    QTest::qWait(60);
    EXPECT_EQ(sonde.questions, avant);
}

} // namespace
