// The ordering terminal's touch screen on the small demo school: cards read
// as keys typed into the window, the pages they lead to, the rows the
// touches write, the overlays, the settings page and the top-up on the
// payment terminal's simulator. The platform is the communication library's
// stand-in.
#include "kiosks/terminal/ui/Frm_ScanCommande.h"

#include "core/base/SystemActions.h"
#include "core/tests/comm/FakeComm.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/terminal/RechargeTerminal.h"
#include "kiosks/ui/LecteurCarte.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TerminalPaiement.h"
#include "shell/ButtonEx.h"
#include "shell/Frm_Splash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Stands in for the session service so the power buttons can be pressed without ending anything:
// each request is stored with its force flag, and the true it returns tells the caller that the
// request went through.
class ScanCmdSession final : public TSessionManager
{
public:
    bool End(TSessionEnd action, bool force) override
    {
        calls.append({action, force});
        return true;
    }
    QList<std::pair<TSessionEnd, bool>> calls;
};

// Answers "No" to the box, after touching a button of the window while the
// box is open, as a finger would.
class ScanCmdToucheuse final : public ScopedMessageResponder
{
public:
    // Keeps a reference to the window, so the window must outlive this object. The caption is
    // looked up when the box opens, not here, so the button must be on the page at that moment.
    ScanCmdToucheuse(TFrmScanCommande &w, const QString &caption) : m_w(w), m_caption(caption) {}
    MessageAnswer Answer(const MessageRequest &) override
    {
        // A null button leaves servie false. The test asserts on servie, because without it a
        // missing button would let the re-entrance check pass with no touch sent at all.
        if (TButtonEx *b = m_w.VisibleButton(m_caption)) {
            QTest::mouseClick(b, Qt::LeftButton);
            servie = true;
        }
        // The refusal keeps the outer question from acting, so whatever changes afterwards could
        // come only from the touch sent while the box was open.
        return MessageAnswer::No;
    }
    bool servie = false;

private:
    TFrmScanCommande &m_w;
    QString m_caption;
};

// A server that refuses every open.
class ScanCmdServeurEnPanne final : public TDatabase
{
public:
    ScanCmdServeurEnPanne() : TDatabase(QStringLiteral("dbitm")) {}
    void Open() override
    {
        // Counted before the throw, so a failed open still shows in the total the launch test
        // reads.
        ++ouvertures;
        throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("panne simulée"));
    }
    int ouvertures = 0;
};

// Works through base-class order: bases are built in the order they are listed, so inheriting from
// this one first runs the schema registration before the RepasAnneeDb constructor. Listing it
// second would register too late for that constructor.
struct ScanCmdKiosquesDabord
{
    ScanCmdKiosquesDabord() { RegisterKiosksSchema(); }
};

// Prepares one pupil, one technician and the parameters in the database, then leaves each test to
// open its own window. What a window must find at start, such as parameters, rows, environment
// variables or the driver path, has to be set before Ouvre.
class ScanCommandeFenetre : private ScanCmdKiosquesDabord, public RepasAnneeDb
{
protected:
    ScanCommandeFenetre()
    {
        // In the database: every scan reads the parameters again.
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-1000"));
        // Both hours are 11:00, the exact time at which the cancellation test fixes its clock, so
        // that test stands on the limit itself and not somewhere after it.
        DataModule1->SetParameter(QStringLiteral("REPA_HEURE"), QStringLiteral("11:00:00"));
        DataModule1->SetParameter(QStringLiteral("REPA_HEURF"), QStringLiteral("11:00:00"));
        DataModule1->SetParameter(QStringLiteral("ANNEE"), QString::number(kYear));
        // No WHERE clause: each meal type gets the same flags, so the pages do not depend on how
        // the demo school set them up.
        Execute(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_FACTURER = 1, FLG_PERSONNEL = 1, FLG_RESERVATION = 1"));
        auto ecole = LoadYear();
        eleve = PupilOfClass(*ecole, '1');
        // With no pupil found the card number stays empty; the first test asserts on that before
        // it types anything.
        if (eleve) {
            eleveId = eleve->ELEVE_ID;
            matricule = eleve->GetMatricule();
            nom = eleve->GetNomMajuscule();
        }
        // value(0) gives 0 on an empty list, and the update below would then match no staff row
        // instead of reading out of range.
        personnelId = school.staffIds.value(0);
        Execute(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'P-TECH', FLG_ACCES_BORNE_TECH = 1, "
                               "FLG_ARCHIVER = 0 WHERE PERSONNEL_ID = %1")
                    .arg(personnelId));
        // Points the payment driver at the simulator for each test of the fixture. The test for a
        // missing driver replaces this path before it opens its window.
        SetTerminalPaiementPathForTests(QStringLiteral(PAYMENTSIM_PATH));
    }
    ~ScanCommandeFenetre() override
    {
        // The path and the environment variables belong to the process, not to the fixture, so
        // they would carry over into the next test if they were left set.
        SetTerminalPaiementPathForTests(QString());
        for (const char *name : {"QUIO_PAYSIM_STATES", "QUIO_PAYSIM_MESSAGES", "QUIO_PAYSIM_AMOUNT"})
            qunsetenv(name);
    }

    static void Execute(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // Reads the first column of the first row without testing for an empty result. The callers
    // pass SELECT COUNT(*), which gives one row even when nothing matches.
    static int Count(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Writes the settings file the window is given through its folder, so it must run before the
    // window is built. The tests use genre 0 for ordering, 1 for the balance and 2 for the top-up.
    // The 30 seconds of SecondeTimeOut are what the top-up test exceeds with its 40 inactivity
    // ticks.
    void Settings(int genre)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        // A failed assertion leaves this method only, not the test: Ouvre still goes on to build
        // the window, with the failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ModeBorneCommande=%1\r\nSecondeAffichageSolde=2\r\nSecondeTimeOut=30\r\n"
                               "SecondeRefreshEcole=60\r\nActiveTraceur=1\r\n")
                    .arg(genre)
                    .toLatin1());
    }

    // Follows a fixed order: settings file, window, workstation identity, size, show, then start.
    // Showing comes before the tests look for buttons because a child of a hidden window never
    // counts as visible. The caller owns the window and destroys it before the fixture removes the
    // folder.
    std::unique_ptr<TFrmScanCommande> Ouvre(int genre = 0)
    {
        Settings(genre);
        auto w = std::make_unique<TFrmScanCommande>(dir.path());
        w->Controleur().Ini().Poste = {QStringLiteral("00-AA-BB-CC-DD-01"), QStringLiteral("borne"),
                                       QStringLiteral("BORNE-TEST"), QStringLiteral("1.0")};
        w->resize(1280, 800);
        w->show();
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. The start message is printed with the failure to tell why the terminal did not
        // start.
        EXPECT_TRUE(w->StartTerminal()) << w->StartMessage().toStdString();
        return w;
    }

    // Plays a card reader that acts as a keyboard: the characters go to the window itself, not to
    // an edit field, and Return ends the card. The events are delivered synchronously, so the
    // callers can check the page on the next line.
    static void Scan(TFrmScanCommande &w, const QString &code)
    {
        QTest::keyClicks(&w, code);
        QTest::keyClick(&w, Qt::Key_Return);
    }

    // The visible button whose caption starts with `caption` (prices follow
    // the labels on the choice buttons).
    static TButtonEx *Bouton(TFrmScanCommande &w, const QString &caption)
    {
        // The exact caption is tried first so that it wins over a longer caption with the same
        // beginning. The prefix search then takes the first visible match on the current page.
        if (TButtonEx *b = w.VisibleButton(caption))
            return b;
        QWidget *page = w.PageWidget(w.CurrentPage());
        for (TButtonEx *b : page ? page->findChildren<TButtonEx *>() : QList<TButtonEx *>())
            if (b->isVisible() && b->Caption().startsWith(caption))
                return b;
        // Records the failure and returns null instead of stopping. Touche skips the click on
        // null, so the test goes on to its next checks without a crash.
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    static void Touche(TFrmScanCommande &w, const QString &caption)
    {
        if (TButtonEx *b = Bouton(w, caption))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // Gathers the visible day buttons of the current page, recognised by their tag 10001.
    // findChildren follows the object tree and not the screen, so the sort on x is what makes
    // index 0 the leftmost day.
    static QList<TButtonEx *> Jours(TFrmScanCommande &w)
    {
        QList<TButtonEx *> jours;
        for (TButtonEx *b : w.PageWidget(w.CurrentPage())->findChildren<TButtonEx *>())
            if (b->Tag == 10001 && b->isVisible())
                jours << b;
        std::sort(jours.begin(), jours.end(), [](TButtonEx *a, TButtonEx *b) { return a->x() < b->x(); });
        return jours;
    }
    // Takes an id; the parameter hides the member of the same name. It counts the reservations of
    // that pupil over all dates, so a result of 0 shows that nothing was ordered for any day.
    int Reservations(int eleve) const
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = %1 AND FLG_RESERVATION = 1")
                         .arg(eleve));
    }

    // Holds the settings file and is deleted with the fixture, so no settings pass from one test
    // to the next.
    QTemporaryDir dir;
    TEleve *eleve = nullptr;
    int eleveId = 0;
    int personnelId = 0;
    QString matricule;
    QString nom;
};

TEST_F(ScanCommandeFenetre, CardsLeadToTheMenuOrAreRefusedAfterOneReload)
{
    ASSERT_FALSE(matricule.isEmpty());
    auto w = Ouvre();
    EXPECT_TRUE(w->testAttribute(Qt::WA_WState_Visible));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Scan);
    EXPECT_TRUE(w->panScan->isVisible());
    EXPECT_FALSE(w->panEntete->isVisible());
    EXPECT_EQ(w->lblScan->text(), QStringLiteral("Veuillez scanner votre carte"));

    // Unknown: the year is read again once, then the card is refused.
    Scan(*w, QStringLiteral("INCONNU-42"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Scan);
    EXPECT_TRUE(w->panMessage->isVisible());
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Carte non reconnue"));
    // The counter shows that the refusal came after a fresh read of the year, which gives a card
    // registered since the last load its chance.
    EXPECT_EQ(w->Controleur().Reloads(), 1);
    Touche(*w, QStringLiteral("D'accord"));
    EXPECT_FALSE(w->panMessage->isVisible());

    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_TRUE(w->panEntete->isVisible());
    EXPECT_FALSE(w->panScan->isVisible());
    EXPECT_EQ(w->lblTitre->text(), QStringLiteral("Borne de commande"));
    EXPECT_EQ(w->lblNom->text(), nom);
    EXPECT_TRUE(w->lblSalutation->text().startsWith(QStringLiteral("Bonjour ")));
    for (const char *caption : {"Réservez un sandwich", "Voir mes commandes", "Terminer"})
        EXPECT_NE(w->VisibleButton(QString::fromUtf8(caption)), nullptr) << caption;
    // A pupil never reaches the settings.
    EXPECT_EQ(w->VisibleButton(QStringLiteral("Paramètre")), nullptr);
    // The button sizes follow the window's shape.
    EXPECT_EQ(w->btnSandwich->width(), 100);
    EXPECT_EQ(w->btnCommandes->y(), 100 + 50);
    // Saving an image does not create missing folders, so the folder is made first; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanCommande_MenuPrincipal.png")));

    // While a person is served, another card does nothing.
    Scan(*w, QStringLiteral("P-TECH"));
    // The name is the telling check: a staff card also leads to the main menu, so the page alone
    // would look the same if the second card had been accepted.
    EXPECT_EQ(w->lblNom->text(), nom);
    Touche(*w, QStringLiteral("Terminer"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Scan);
    EXPECT_FALSE(w->panEntete->isVisible());

    // A second unknown card after a person: one more reload, not two.
    Scan(*w, QStringLiteral("INCONNU-43"));
    EXPECT_EQ(w->Controleur().Reloads(), 2);
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Carte non reconnue"));
    // Traces the reload rule: the first unknown card took the count to 1, the pupil's card was
    // then recognised, and the next unknown card took it to 2. This one follows a refusal with
    // nobody recognised in between, so the count stays at 2.
    Scan(*w, QStringLiteral("INCONNU-44"));
    EXPECT_EQ(w->Controleur().Reloads(), 2);
}

TEST_F(ScanCommandeFenetre, TheSettingsPageIsOnlyForTheTechnician)
{
    // The recorder and its installation are declared before the window, so they are destroyed
    // after it and the window never outlives the session manager it calls.
    ScanCmdSession session;
    ScopedSessionManager installe(session);
    auto w = Ouvre();
    Scan(*w, QStringLiteral("P-TECH"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_TRUE(w->lblSalutation->text().endsWith(QLatin1Char(',')));
    ASSERT_NE(w->VisibleButton(QStringLiteral("Paramètre")), nullptr);
    Touche(*w, QStringLiteral("Paramètre"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Parametre);
    for (const char *caption : {"Windows", "Eteindre", "Redémarrage de la borne", "Retour"})
        EXPECT_NE(w->VisibleButton(QString::fromUtf8(caption)), nullptr) << caption;

    // Each power action asks first; "No" does nothing.
    boxes.Script(MessageAnswer::No);
    Touche(*w, QStringLiteral("Eteindre"));
    EXPECT_TRUE(session.calls.isEmpty());
    // The answer has to be queued before the touch, because the box opens and is answered inside
    // the click.
    boxes.Script(MessageAnswer::Yes);
    Touche(*w, QStringLiteral("Redémarrage de la borne"));
    ASSERT_EQ(session.calls.size(), 1);
    EXPECT_EQ(session.calls.at(0).first, TSessionEnd::Reboot);
    // The second value is the force flag: the restart is asked for without letting other programs
    // hold it back.
    EXPECT_TRUE(session.calls.at(0).second);
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Confirmez-vous l'extinction de la borne ?"));
    EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Confirmez-vous le redémarrage de la borne ?"));

    // A touch that lands while the question is open is not served inside
    // the first one.
    {
        // Within this block the box is answered by the object that also touches \"Retour\". Had
        // that touch been served at once, the page would already be the main menu when the
        // question closes.
        ScanCmdToucheuse pendant(*w, QStringLiteral("Retour"));
        Touche(*w, QStringLiteral("Eteindre"));
        EXPECT_TRUE(pendant.servie);
    }
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Parametre);
    // Still the one restart recorded earlier: the refused shutdown added nothing.
    EXPECT_EQ(session.calls.size(), 1);

    Touche(*w, QStringLiteral("Retour"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);

    // Without the flag the same staff member has no way there.
    Touche(*w, QStringLiteral("Terminer"));
    // The flag changes in the database while the same window stays open, so the next scan has to
    // pick up the new right without a restart of the terminal.
    Execute(QStringLiteral("UPDATE PERSONNEL SET FLG_ACCES_BORNE_TECH = 0 WHERE PERSONNEL_ID = %1").arg(personnelId));
    Scan(*w, QStringLiteral("P-TECH"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_EQ(w->VisibleButton(QStringLiteral("Paramètre")), nullptr);

    // "Windows" leaves through the desktop command and closes the window.
    Touche(*w, QStringLiteral("Terminer"));
    Execute(QStringLiteral("UPDATE PERSONNEL SET FLG_ACCES_BORNE_TECH = 1 WHERE PERSONNEL_ID = %1").arg(personnelId));
    Scan(*w, QStringLiteral("P-TECH"));
    Touche(*w, QStringLiteral("Paramètre"));
    // The launcher is replaced before \"Windows\" is touched, so no program starts and the list
    // shows what would have been run, here exactly one command.
    QStringList lances;
    w->SetDesktopCommand(QStringLiteral("explorer.exe"));
    w->SetLauncher([&](const QString &program, const QStringList &) {
        lances << program;
        return true;
    });
    Touche(*w, QStringLiteral("Windows"));
    EXPECT_EQ(lances, QStringList{QStringLiteral("explorer.exe")});
    // Closing hides the window but does not delete it: the unique_ptr still owns it, which is why
    // it and its controller can be questioned here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Controleur().LeftThroughWindows());
}

TEST_F(ScanCommandeFenetre, ASandwichWithASupplementForTwoDaysThenCancelledFromTheOrdersPage)
{
    auto w = Ouvre();
    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    Touche(*w, QStringLiteral("Réservez un sandwich"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Sandwich);
    EXPECT_EQ(w->lblTitrePage->text(), QStringLiteral("Choisissez votre sandwich"));
    // The days and supplements wait for a sandwich.
    EXPECT_TRUE(Jours(*w).isEmpty());
    Touche(*w, QStringLiteral("Sandwich"));
    Touche(*w, QStringLiteral("Crudités"));
    const QList<TButtonEx *> jours = Jours(*w);
    // Fatal, because the next lines take the days at index 0 and 1 and would read out of range
    // with fewer.
    ASSERT_GE(jours.size(), 2);
    QTest::mouseClick(jours.at(0), Qt::LeftButton);
    // The days are collected again after the first touch, so this click goes to a button that is
    // on the page now, even if the touch rebuilt the row of days.
    QTest::mouseClick(Jours(*w).at(1), Qt::LeftButton);
    ASSERT_NE(w->VisibleButton(QStringLiteral("Confirmer")), nullptr);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanCommande_Sandwich.png")));
    // Choosing writes nothing: both days exist only on the page until \"Confirmer\" is touched.
    EXPECT_EQ(Reservations(eleveId), 0);

    Touche(*w, QStringLiteral("Confirmer"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_FALSE(w->panMessage->isVisible()) << w->lblMessage->text().toStdString();
    // Thursday and Friday: Wednesday 15 January is closed without REPA_MERCR.
    for (TDateTime jour : {Day(2025, 1, 16), Day(2025, 1, 17)}) {
        // One row for each chosen day, both with the same sandwich and the supplement in the first
        // slot. The size is asserted first because the checks below read row 0.
        const QList<StoredMeal> rows = Stored(false, eleveId, jour);
        ASSERT_EQ(rows.size(), 1) << jour.ToDate().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(rows.at(0).typeId, sandwich.id);
        EXPECT_EQ(rows.at(0).supplements[0], crudites.id);
        EXPECT_TRUE(rows.at(0).reservation);
    }
    EXPECT_FALSE(w->lblCompteCommandes->text().isEmpty());

    Touche(*w, QStringLiteral("Voir mes commandes"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Commandes);
    EXPECT_EQ(w->lblTitrePage->text(), QStringLiteral("Voici vos commandes"));
    QList<TButtonEx *> annuler;
    for (TButtonEx *b : w->PageWidget(TPageTerminal::Commandes)->findChildren<TButtonEx *>())
        if (b->isVisible() && b->Caption() == QStringLiteral("Annuler"))
            annuler << b;
    // One button for each of the two orders just written.
    ASSERT_EQ(annuler.size(), 2);
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanCommande_Commandes.png")));
    // Sorted from top to bottom so that index 0 is the first line, which the tag check then proves
    // to be the order of the 16th.
    std::sort(annuler.begin(), annuler.end(), [](TButtonEx *a, TButtonEx *b) { return a->y() < b->y(); });
    const int tag = annuler.at(0)->Tag;
    // The tag carries the id of the stored row, and that is what links a button to its order.
    // value(0) gives an empty meal if the row is missing, so the comparison fails instead of
    // crashing.
    EXPECT_EQ(tag, Stored(false, eleveId, Day(2025, 1, 16)).value(0).id);
    QTest::mouseClick(annuler.at(0), Qt::LeftButton);
    // The cancelled order leaves the table, the one of the 17th stays, and one row in
    // REPAS_ELEVE_SUPPRIMER keeps the trace of the deletion.
    EXPECT_TRUE(Stored(false, eleveId, Day(2025, 1, 16)).isEmpty());
    EXPECT_EQ(Stored(false, eleveId, Day(2025, 1, 17)).size(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 1);
    Touche(*w, QStringLiteral("Retour"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
}

TEST_F(ScanCommandeFenetre, TheFirstDayCannotBeCancelledPastTheOrderingHour)
{
    // Thursday 16 January at 11:00, the ordering hour: today is the first day.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 16, 11, 0, 0));
    // The rows are written straight to the table, so the ordering page and its own limits play no
    // part. The id is 900000 plus the day, giving 900016 and 900017, so the tag read at the end
    // names the day by itself.
    for (TDateTime jour : {Day(2025, 1, 16), Day(2025, 1, 17)})
        Execute(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                               "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
                               "FLG_FACTURER, ANNEE_SCOLAIRE) VALUES "
                               "(%1, %2, 0, %3, '%4', '1899-12-30 12:00:00', 3.5, 0, 0, 1, 0, %5)")
                    .arg(900000 + int(jour.ToDate().day()))
                    .arg(eleveId)
                    .arg(repas.id)
                    .arg(jour.ToDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00"))
                    .arg(kYear));
    auto w = Ouvre();
    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    Touche(*w, QStringLiteral("Voir mes commandes"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Commandes);
    QList<TButtonEx *> annuler;
    for (TButtonEx *b : w->PageWidget(TPageTerminal::Commandes)->findChildren<TButtonEx *>())
        if (b->isVisible() && b->Caption() == QStringLiteral("Annuler"))
            annuler << b;
    // Only Friday's line can still be cancelled.
    ASSERT_EQ(annuler.size(), 1);
    EXPECT_EQ(annuler.at(0)->Tag, 900017);
}

TEST_F(ScanCommandeFenetre, TheInternetLostAtAScanCoversTheTerminalUntilItIsBack)
{
    FakeCommFolder fake;
    fake.Use();
    fake.Script("LMVCheckInternetTCP", 0);
    DataModule1->SetParameter(QStringLiteral("REPAS_LMV"), QStringLiteral("3"));
    auto w = Ouvre();
    // The scans go by the last answer of the check, which never blocks them.
    QSignalSpy verdicts(&w->Internet(), &TVerificationInternet::Verdict);
    // The check answers later through a signal, so the spy is connected before it is launched;
    // connected afterwards, it could miss the answer and wait in vain.
    ASSERT_TRUE(w->Internet().Lance());
    ASSERT_TRUE(verdicts.wait(2000));
    // The optional tells a negative answer from no answer yet. Waiting for it matters, as the scan
    // below goes by this stored verdict and starts no check it would wait for.
    ASSERT_EQ(w->Internet().DernierVerdict(), std::optional<bool>(false));
    int verifications = 0;
    // Each matching call adds 1 and each other call adds 0, so the sum shows that one launch made
    // a single attempt.
    for (const FakeCall &c : fake.TakeCalls())
        verifications += c.call == QStringLiteral("LMVCheckInternetTCP");
    EXPECT_EQ(verifications, 1);

    // A card that would normally open the menu, so staying on the scan page can come only from the
    // lost connection.
    Scan(*w, matricule);
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Scan);
    ASSERT_TRUE(w->panInternet->isVisible());
    EXPECT_EQ(w->lblInternet[0]->text(), QStringLiteral("Aucune connexion à internet"));
    EXPECT_TRUE(w->lblInternet[2]->text().startsWith(QStringLiteral("Heure de la perte : 15/01/2025 10:00")));
    // The two timers change places: the inactivity timer stops while the overlay is up and the
    // reconnection timer runs. Both are checked the other way round once the connection is back.
    EXPECT_FALSE(w->TimerTimeOut->isActive());
    EXPECT_TRUE(w->TimerConnexion->isActive());
    EXPECT_EQ(Reservations(eleveId), 0);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanCommande_PerteInternet.png")));

    // Five ticks make one attempt, and the overlay counts them.
    w->TimerConnexion->setInterval(5);
    QTRY_COMPARE_WITH_TIMEOUT(w->Attempts(), 1, 3000);
    EXPECT_EQ(w->lblInternet[3]->text(), QStringLiteral("Nombre de tentative de reconnexion : 1"));
    EXPECT_TRUE(w->lblInternet[1]->text().startsWith(QStringLiteral("Tentative de reconnexion .")));

    fake.Script("LMVCheckInternetTCP", 1);
    QTRY_VERIFY_WITH_TIMEOUT(!w->panInternet->isVisible(), 3000);
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Scan);
    EXPECT_TRUE(w->TimerTimeOut->isActive());
    EXPECT_FALSE(w->TimerConnexion->isActive());
    Scan(*w, matricule);
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
}

TEST_F(ScanCommandeFenetre, ABalanceTerminalShowsTheBalanceThenTheScanPage)
{
    auto w = Ouvre(1);
    // This mode does not use the inactivity timer; Timer1, started once the balance is shown,
    // brings the scan page back.
    EXPECT_FALSE(w->TimerTimeOut->isActive());
    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Solde);
    EXPECT_EQ(w->lblTitre->text(), QStringLiteral("Borne de consultation du solde"));
    EXPECT_FALSE(w->lblSolde->text().isEmpty());
    EXPECT_EQ(w->VisibleButton(QStringLiteral("Réservez un sandwich")), nullptr);
    ASSERT_TRUE(w->Timer1->isActive());
    // Shortened to 5 ms so that the return is seen without waiting the real display time. The
    // timer must also stop itself, or it would go on firing on the scan page.
    w->Timer1->setInterval(5);
    QTRY_COMPARE_WITH_TIMEOUT(w->CurrentPage(), TPageTerminal::Scan, 2000);
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(ScanCommandeFenetre, NotesFedAtTheTopUpTerminalCreditTheAccountOnce)
{
    // States and messages are lists split on semicolons and read side by side: the second state
    // comes with the refused note, the first and third with no message. The third state ends the
    // payment. The amount is in hundredths, so 2000 is credited as 20.
    qputenv("QUIO_PAYSIM_STATES", "Paiement en cours;Paiement en cours;No payment ongoing");
    qputenv("QUIO_PAYSIM_MESSAGES", ";Billet refusé, réessayez;");
    qputenv("QUIO_PAYSIM_AMOUNT", "2000");
    auto w = Ouvre(2);
    ASSERT_NE(w->Recharge(), nullptr);
    ASSERT_TRUE(w->Recharge()->DriverUsable()) << w->Recharge()->Refusal().toStdString();
    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_EQ(w->lblTitre->text(), QStringLiteral("Borne de réapprovisionnement"));
    const QString avant = w->lblSolde->text();
    Touche(*w, QStringLiteral("Recharger mon compte"));
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::Recharge);
    EXPECT_EQ(w->lblAvertissement->text(), QStringLiteral("ATTENTION : La machine ne rend pas la monnaie ! "));
    ASSERT_TRUE(w->TimerBornePaiement->isActive());

    // The driver's word shows on the page, never in a box.
    w->TimerBornePaiement->setInterval(5);
    QTRY_VERIFY_WITH_TIMEOUT(w->lblMessagePilote->text() == QStringLiteral("Billet refusé, réessayez"), 2000);
    EXPECT_TRUE(w->lblMessagePilote->isVisible());
    // The polling stops by itself on the last state. The credit is checked only after that, and a
    // count of 1 shows that the repeated polls did not each add a payment.
    QTRY_VERIFY_WITH_TIMEOUT(!w->TimerBornePaiement->isActive(), 2000);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanCommande_Recharge.png")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1 AND TYPE_PAIEMENT = 4 "
                                   "AND MONTANT = 20")
                        .arg(eleveId)),
              1);
    EXPECT_NE(w->lblSolde->text(), avant);
    // No silence sends the top-up page away.
    w->Controleur().ResetInactivity();
    // The ticks are called directly: 40 of them pass the 30 seconds of the settings without any
    // real waiting.
    for (int i = 0; i < 40; ++i)
        w->Controleur().InactivityTick();
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Recharge);
    Touche(*w, QStringLiteral("Retour"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    // Counts the pupil's payments with no filter on type or amount, so a second credit made on
    // leaving the page would show whatever its value.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1").arg(eleveId)), 1);
}

TEST_F(ScanCommandeFenetre, RetourDuringAPaymentCreditsWhatWasFedBeforeLeaving)
{
    // The single state never reports an end, so the payment is still running when \"Retour\" is
    // touched and only that touch can close it.
    qputenv("QUIO_PAYSIM_STATES", "Paiement en cours");
    qputenv("QUIO_PAYSIM_AMOUNT", "500");
    auto w = Ouvre(2);
    Scan(*w, matricule);
    Touche(*w, QStringLiteral("Recharger mon compte"));
    ASSERT_TRUE(w->TimerBornePaiement->isActive());
    Touche(*w, QStringLiteral("Retour"));
    // Checked with no wait: stopping the polling, crediting the 500 hundredths as 5 and changing
    // the page all happen inside the touch.
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    EXPECT_FALSE(w->TimerBornePaiement->isActive());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1 AND TYPE_PAIEMENT = 4 "
                                   "AND MONTANT = 5")
                        .arg(eleveId)),
              1);
    EXPECT_EQ(w->lblSolde->text(), QStringLiteral("5,00 "));
}

TEST_F(ScanCommandeFenetre, WithoutItsDriverTheTopUpIsRefusedOnThePage)
{
    // Replaces the simulator's path set by the fixture, before the window opens. Nothing of that
    // name exists in the temporary folder, so the driver cannot load.
    SetTerminalPaiementPathForTests(dir.path() + QStringLiteral("/absent.so"));
    auto w = Ouvre(2);
    Scan(*w, matricule);
    ASSERT_EQ(w->CurrentPage(), TPageTerminal::MenuPrincipal);
    Touche(*w, QStringLiteral("Recharger mon compte"));
    EXPECT_EQ(w->CurrentPage(), TPageTerminal::Recharge);
    EXPECT_FALSE(w->TimerBornePaiement->isActive());
    // The three labels are joined because the refusal may stand in any of them, and either of the
    // two wordings will do.
    const QString refus = w->lblTitrePage->text() + w->lblAvertissement->text() + w->lblMessagePilote->text();
    EXPECT_TRUE(refus.contains(QStringLiteral("n'est pas disponible")) || refus.contains(QStringLiteral("manquant")))
        << refus.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1").arg(eleveId)), 0);
}

TEST(LancementTerminalCommande, TheServerIsTriedAgainEvery100MsWithoutABox)
{
    ScriptedMessageResponder boxes; // a box fails the test
    QTemporaryDir appData;
    // Kept so the variable can be put back at the end. A null value means it was not set at all,
    // which differs from set but empty, and the restore treats the two cases apart.
    const QByteArray avant = qgetenv("APPDATA");
    qputenv("APPDATA", appData.path().toLocal8Bit());
    // The global module is remembered because this test builds a second one; it is put back after
    // the block, once the second module is destroyed.
    TDataModule1 *global = DataModule1;
    {
        auto serveur = std::make_unique<ScanCmdServeurEnPanne>();
        // A plain pointer to read the counter after ownership has moved into the module. It stays
        // valid because the module lives until the end of the block.
        ScanCmdServeurEnPanne *s = serveur.get();
        TDataModule1 module(std::move(serveur));
        module.CommandLineSwitches = {QStringLiteral("-CO")};
        module.DataModule1Create();
        TFrmSplash splash;
        QElapsedTimer t;
        t.start();
        // Read after the module is created, so any open made during creation is left out of the
        // count of attempts.
        const int avantEssais = s->ouvertures;
        // The last argument decides when to give up, here at the fourth attempt; without it the
        // loop would have no end against a server that always refuses.
        const bool connecte =
            AttendConnexionTerminal(module, &splash, 100, [](int tentatives) { return tentatives >= 4; });
        EXPECT_FALSE(connecte);
        // Three waits between four attempts (coarse timers may fire a little early).
        EXPECT_GE(t.elapsed(), 250);
        EXPECT_GE(s->ouvertures - avantEssais, 4);
        EXPECT_EQ(splash.lblStatus->text(), QStringLiteral("Connexion à la base de données (tentative 4)..."));
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    DataModule1 = global;
    if (avant.isNull())
        qunsetenv("APPDATA");
    else
        qputenv("APPDATA", avant);
}

} // namespace
