// The meal kiosk's touch screen on the small demo school: the card read as
// keys typed into the window, the pages it leads to, the rows it writes, the
// settings behind their code, the offline start and the power-off.
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "core/base/SystemActions.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/ui/LecteurCarte.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"
#include "shell/ButtonEx.h"
#include "shell/QuioStartup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Stands in for the system's session control: a power-off request is written down and reported as
// successful, and the machine running the tests stays on.
class BorneRecordingSession final : public TSessionManager
{
public:
    bool End(TSessionEnd action, bool force) override
    {
        calls.append({action, force});
        return true;
    }
    QList<std::pair<TSessionEnd, bool>> calls;
};

// A Caps Lock key held in memory. It starts switched on, so that a kiosk that turns it off leaves
// a visible change, and it counts the calls to Set() so that a test can also prove that none was
// made.
class BorneRecordingKeyboard final : public TCapsLockKeyboard
{
public:
    std::optional<bool> IsOn() override { return on; }
    bool Set(bool value) override
    {
        on = value;
        ++sets;
        return true;
    }
    bool on = true;
    int sets = 0;
};

// Registers the kiosk tables from the first base class, hence before RepasAnneeDb is constructed.
struct BorneKiosquesDabord
{
    BorneKiosquesDabord() { RegisterKiosksSchema(); }
};

// Common ground of the kiosk tests: a temporary folder for settings, cache and journal, recording
// doubles for the session and the keyboard, and up to three pupils able to scan. Helpers write the
// settings, open the window, scan and touch buttons by their caption.
class BorneRepasFenetre : private BorneKiosquesDabord, public RepasAnneeDb
{
protected:
    BorneRepasFenetre()
    {
        // In the database: storing a new code reads the parameters again.
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-1000"));
        // Confirms that the stored value has also reached the parameters in memory; the code at 0
        // means that none has been chosen yet.
        EXPECT_EQ(GlobalParams.REPA_LIMIT, -1000);
        EXPECT_EQ(GlobalParams.CODE_BORNE, 0);
        GlobalParams.FLG_TARIF = false;
        // Every type offered at the restaurant to every kind of person.
        Execute(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_FACTURER = 1, FLG_PERSONNEL = 1"));
        auto ecole = LoadYear();
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // Keeps pupils who have not left, are not the boarder and have a code to scan. The
            // three lists are filled together, so one index means the same pupil in each.
            if (e && !e->FlgSortie && id != school.boarderId && !e->GetMatricule().isEmpty()) {
                pupils.append(id);
                matricules.append(e->GetMatricule());
                noms.append(e->NOM.toUpper()); // the kiosk's cache keeps names in capitals
            }
            // Three are enough: the tests use indexes 0 to 2.
            if (pupils.size() == 3)
                break;
        }
    }

    static void Execute(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ExecSQL();
    }

    // Writes the settings file as Latin-1, replacing the previous one, in the fixture's folder
    // unless another is given. The file is closed when f goes out of scope, so the text is on disk
    // on return.
    void Settings(const QString &lines, const QString &folder = QString())
    {
        QFile f((folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/ParametreRepas.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.toLatin1());
    }
    // In this mode a scan alone records the one configured meal, without a selection page.
    void ModeUnRepas(const QString &folder = QString())
    {
        Settings(QStringLiteral("Mode=0\r\nTypeRepas=%1\r\nLibelleRepas=Repas chaud\r\n").arg(repas.id), folder);
    }

    std::unique_ptr<TFrmBorneRepas> Ouvre(bool offline = false)
    {
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(offline)) << w->StartMessage().toStdString();
        // Five milliseconds instead of the usual pace: a result shown for four ticks goes after
        // about 20 ms. Tests that need it to stay set a longer interval themselves.
        w->TimerDonnee->setInterval(5);
        return w;
    }

    // Imitates the card reader, which types the code and ends it with Enter. An empty code sends
    // Enter alone.
    static void Scan(QWidget *target, const QString &code)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Searches the current page only, because the same caption, such as "valider", exists on
    // several pages. When nothing visible matches, it records a failure and returns null, which
    // Touche() then ignores.
    static TButtonEx *Bouton(TFrmBorneRepas &w, const QString &caption)
    {
        QWidget *page = w.Notebook->currentWidget();
        for (TButtonEx *b : page->findChildren<TButtonEx *>())
            if (b->Caption() == caption && b->isVisible())
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString() << " on " << w.CurrentPageCaption().toStdString();
        return nullptr;
    }
    static void Touche(TFrmBorneRepas &w, const QString &caption)
    {
        if (TButtonEx *b = Bouton(w, caption))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // Touches the on-screen key of each digit and then "Ok", so the security page must already be
    // showing.
    static void TapeCode(TFrmBorneRepas &w, const QString &code)
    {
        for (QChar c : code)
            Touche(w, QString(c));
        Touche(w, QStringLiteral("Ok"));
    }

    // The day is fixed and matches the journal's file name, 15-1-2025.csv, used below.
    QList<StoredMeal> Today(int pupil) const { return Stored(false, pupil, Day(2025, 1, 15)); }

    // Returns the meals waiting in the day's journal, one line each without the header. A file
    // that does not exist gives an empty list, the same as a journal with no meals.
    QStringList JournalLines() const
    {
        QFile f(dir.path() + QStringLiteral("/15-1-2025.csv"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // header
        return lines;
    }

    QTemporaryDir dir;
    // Each double is declared before the scope object that refers to it: members are destroyed in
    // reverse order, so the scope ends while its double still exists.
    BorneRecordingSession session;
    ScopedSessionManager sessionScope{session};
    BorneRecordingKeyboard keyboard;
    ScopedCapsLockKeyboard keyboardScope{keyboard};
    QList<int> pupils;
    QStringList matricules;
    QStringList noms;
};

// The plainest path: one scan, one row at the meal's price, and the result shown on the home page
// in place of the scan prompt until the timer clears it.
TEST_F(BorneRepasFenetre, OnlineStartThenAScanInModeZeroRecordsTheMealAndShowsIt)
{
    ModeUnRepas();
    auto w = Ouvre();
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_FALSE(w->lblHorsConnexion->isVisible());
    EXPECT_FALSE(w->btnAnnulerCommande->isEnabled());
    EXPECT_EQ(w->lblLibelleRepas->text(), QStringLiteral("Repas chaud"));

    // The scan field is hidden and disabled: the code still arrives.
    w->edMatricule->setEnabled(false);
    Scan(w.get(), matricules[0]);
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(w->lblNom->isVisible());
    EXPECT_EQ(w->lblNom->text(), noms[0]);
    EXPECT_TRUE(w->imgValidation->isVisible());
    EXPECT_FALSE(w->lblScan->isVisible());
    EXPECT_TRUE(w->btnAnnulerCommande->isEnabled());
    // Caps Lock forced off only with ActiveCapsLock.
    EXPECT_EQ(keyboard.sets, 0);

    // The result goes after its four ticks; the prompt comes back.
    QTRY_VERIFY(!w->imgValidation->isVisible());
    EXPECT_TRUE(w->lblScan->isVisible());
    EXPECT_TRUE(w->lblNom->text().isEmpty() || !w->lblNom->isVisible());
}

// Neither an unknown code nor an empty one may write a row or leave the home page; each shows its
// own message, which the next valid scan removes.
TEST_F(BorneRepasFenetre, BadCodesSayItAndTheNextScanIsServed)
{
    ModeUnRepas();
    auto w = Ouvre();
    const int avant = CountRows();
    const std::pair<QString, QString> cas[] = {
        {QStringLiteral("PERSONNE-404"), QStringLiteral("Carte inconnue : aucune personne ne correspond à ce code.")},
        {QString(), QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois.")},
    };
    for (const auto &[code, message] : cas) {
        SCOPED_TRACE(code.toStdString());
        Scan(w.get(), code);
        EXPECT_EQ(CountRows(), avant);
        EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
        EXPECT_FALSE(w->imgValidation->isVisible());
        EXPECT_TRUE(w->lblMessage->isVisible());
        EXPECT_EQ(w->lblMessage->text(), message);
    }
    Scan(w.get(), matricules[1]);
    EXPECT_EQ(Today(pupils[1]).size(), 1);
    EXPECT_FALSE(w->lblMessage->isVisible());
}

// The same step fails in two ways. An ordinary error refuses the order and the kiosk stays online;
// a lost connection switches it offline and the meal goes to the journal. In both cases the number
// of rows in the database does not change.
TEST_F(BorneRepasFenetre, ARefusedOrLostDatabaseAtTheRecordingLeavesNothingHalfWritten)
{
    struct Cas
    {
        const char *name;
        std::function<void()> fault;
        bool offline;
    };
    const Cas cas[] = {
        {"refused", [] { throw Exception(QStringLiteral("contrainte violée")); }, false},
        {"lost", [] { throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("serveur injoignable")); },
         true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the journal of one is not counted in the other.
        QTemporaryDir dossier;
        ModeUnRepas(dossier.path());
        auto w = std::make_unique<TFrmBorneRepas>(dossier.path());
        w->show();
        ASSERT_TRUE(w->StartKiosk(false));
        w->Controleur().SetEtapeHook([&](TEtapeBorne etape) {
            // The fault strikes only while the kiosk is online; otherwise the offline recording
            // that follows a lost connection could be stopped by the same error.
            if (etape == TEtapeBorne::Enregistrement && !w->Controleur().Offline())
                c.fault();
        });
        const int avant = CountRows();
        Scan(w.get(), matricules[0]);
        EXPECT_EQ(CountRows(), avant);
        EXPECT_EQ(w->Controleur().Offline(), c.offline);
        QFile journal(dossier.path() + QStringLiteral("/15-1-2025.csv"));
        // A missing journal reads as empty text, so the count of 0 expected after a refusal also
        // holds when no file was left.
        const QString lignes = journal.open(QIODevice::ReadOnly) ? QString::fromLatin1(journal.readAll()) : QString();
        EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
        if (c.offline) {
            // Served from the files: the meal waits in the day's journal.
            EXPECT_TRUE(w->lblHorsConnexion->isVisible());
            EXPECT_TRUE(w->imgValidation->isVisible());
            EXPECT_EQ(lignes.count(matricules[0] + QLatin1Char(';')), 1);
        } else {
            EXPECT_TRUE(w->lblMessage->isVisible());
            EXPECT_TRUE(w->lblMessage->text().startsWith(QStringLiteral("La commande n'a pas été enregistrée : ")));
            EXPECT_FALSE(w->imgValidation->isVisible());
            // The line written before the commit was taken out again.
            EXPECT_EQ(lignes.count(matricules[0] + QLatin1Char(';')), 0);
            // Ready for the next card.
            w->Controleur().SetEtapeHook({});
            Scan(w.get(), matricules[1]);
            EXPECT_EQ(Today(pupils[1]).size(), 1);
        }
    }
}

// Walks one product through three quantities: 150 is refused, 3 is typed on the keyboard, 2 is
// touched on the pad. The ticket ends at five sandwiches, which become five rows.
TEST_F(BorneRepasFenetre, TheTillReceiptTakesItsQuantityFromThePadOrTheKeyboard)
{
    Settings(QStringLiteral("Mode=1\r\nPushButtonMultiRepas=1\r\nMultipleRepas=1\r\nActiveCapsLock=1\r\n"));
    // Several products a day, within the balance floor.
    DataModule1->SetParameter(QStringLiteral("BORNE_EXTE"), QStringLiteral("2"));
    auto w = Ouvre();
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sélection repas"));
    // The reader's keys switched Caps Lock off.
    EXPECT_FALSE(keyboard.on);
    EXPECT_GT(keyboard.sets, 0);
    ASSERT_TRUE(w->btnCalculette->isVisible());
    // With the calculator on, touching a product opens the quantity panel.
    QTest::mouseClick(w->btnCalculette, Qt::LeftButton);
    TButtonEx *sandwichBouton = nullptr;
    // Tag holds the id of the meal type, which identifies the button whatever its position on the
    // page.
    for (TButtonEx *b : w->MealButtons())
        if (b->Tag == sandwich.id)
            sandwichBouton = b;
    ASSERT_NE(sandwichBouton, nullptr);

    QTest::mouseClick(sandwichBouton, Qt::LeftButton);
    ASSERT_TRUE(w->panQuantite->isVisible());
    // Beyond the pad's limit: refused whole.
    Scan(w.get(), QStringLiteral("150"));
    EXPECT_TRUE(w->lblMessage->isVisible());
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("La quantité est limitée à 99 par produit."));
    EXPECT_FALSE(w->memoTicket->toPlainText().contains(QStringLiteral("Sandwich")));

    EXPECT_FALSE(w->panQuantite->isVisible());
    QTest::mouseClick(sandwichBouton, Qt::LeftButton);
    ASSERT_TRUE(w->panQuantite->isVisible());
    // Enter in the quantity field applies it.
    QTest::keyClicks(w.get(), QStringLiteral("3"));
    EXPECT_EQ(w->edQuantite->text(), QStringLiteral("3"));
    QTest::keyClick(w.get(), Qt::Key_Return);
    EXPECT_FALSE(w->panQuantite->isVisible());
    EXPECT_TRUE(w->memoTicket->toPlainText().contains(QStringLiteral("3 x Sandwich")));

    QTest::mouseClick(sandwichBouton, Qt::LeftButton);
    // Adds to the line already on the ticket instead of replacing it: 3 + 2 = 5.
    QTest::mouseClick(w->btnQuantite[2], Qt::LeftButton);
    QTest::mouseClick(w->btnQuantiteOk, Qt::LeftButton);
    EXPECT_TRUE(w->memoTicket->toPlainText().contains(QStringLiteral("5 x Sandwich")));

    Touche(*w, QStringLiteral("valider"));
    const auto rows = Today(pupils[0]);
    // One row is stored for each unit, not one row with a quantity.
    ASSERT_EQ(rows.size(), 5);
    for (const StoredMeal &m : rows)
        EXPECT_EQ(m.typeId, sandwich.id);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
}

// A step hook types a second card while the first is being recorded. The reader must keep those
// keys and serve them afterwards, so that both pupils get exactly one meal and nothing remains
// waiting.
TEST_F(BorneRepasFenetre, KeysTypedWhileAScanIsServedAllArrive)
{
    ModeUnRepas();
    auto w = Ouvre();
    bool typed = false;
    w->Controleur().SetEtapeHook([&](TEtapeBorne) {
        if (typed)
            return;
        // Set before the nested scan: the hook is called again for later steps, and for those of
        // the second card, which would otherwise type the code again each time.
        typed = true;
        // A second card read in the middle of the first one's recording.
        Scan(w.get(), matricules[1]);
    });
    Scan(w.get(), matricules[0]);
    // The second card is served after the first, possibly once events run again, hence a check
    // that waits.
    QTRY_COMPARE(Today(pupils[1]).size(), 1);
    EXPECT_EQ(Today(pupils[0]).size(), 1);
    EXPECT_TRUE(w->Lecteur().Waiting().isEmpty());
}

// Here the scan only opens the selection page; the row is written by "valider" and carries the
// type of the button left pressed.
TEST_F(BorneRepasFenetre, ModeOneChoosesOnTheMealPageAndRecordsTheChoice)
{
    Settings(QStringLiteral("Mode=1\r\n"));
    auto w = Ouvre();
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sélection repas"));
    EXPECT_EQ(w->lblNomRepas->text(), noms[0]);
    const QList<TButtonEx *> boutons = w->MealButtons();
    ASSERT_FALSE(boutons.isEmpty());
    TButtonEx *sandwichBouton = nullptr;
    for (TButtonEx *b : boutons)
        if (b->Tag == sandwich.id)
            sandwichBouton = b;
    ASSERT_NE(sandwichBouton, nullptr);
    EXPECT_TRUE(sandwichBouton->isVisible());
    QTest::mouseClick(sandwichBouton, Qt::LeftButton);
    EXPECT_TRUE(sandwichBouton->Down());
    Touche(*w, QStringLiteral("valider"));
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, sandwich.id);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(w->imgValidation->isVisible());
}

TEST_F(BorneRepasFenetre, ManyMealsScrollByPages)
{
    for (int i = 0; i < 30; ++i)
        AddType(QStringLiteral("Produit %1").arg(i).toUtf8().constData(), 3, 0, 100 + i);
    // The fixture's own UPDATE ran before these thirty products existed, so the flags are set
    // again for them to be offered.
    Execute(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1"));
    Settings(QStringLiteral("Mode=1\r\n"));
    auto w = Ouvre();
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sélection repas"));
    EXPECT_GT(w->MealButtons().size(), 25);
    EXPECT_TRUE(w->BtnBasRepas->isVisible());
    EXPECT_TRUE(w->BtnBasRepas->isEnabled());
    EXPECT_FALSE(w->BtnHautRepas->isEnabled());
    EXPECT_EQ(w->sbRepas->verticalScrollBar()->value(), 0);
    Touche(*w, QStringLiteral("bas"));
    // One touch moves the list from 0 to 600, which is already its end here: "bas" is disabled and
    // "haut" becomes available. Going back to 0 takes one touch too.
    EXPECT_EQ(w->sbRepas->verticalScrollBar()->value(), 600);
    EXPECT_TRUE(w->BtnHautRepas->isEnabled());
    EXPECT_FALSE(w->BtnBasRepas->isEnabled());
    Touche(*w, QStringLiteral("haut"));
    EXPECT_EQ(w->sbRepas->verticalScrollBar()->value(), 0);

    // save() does not create folders, so the path is made first. The macro must be a string
    // literal, because it is joined to the file name at compile time.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_SelectionRepas.png")));
}

// Cancelling removes the stored row, not just the display, and disables the button again so that
// the same order cannot be cancelled twice.
TEST_F(BorneRepasFenetre, TheLastOrderIsCancelled)
{
    ModeUnRepas();
    auto w = Ouvre();
    // Replaces the 5 ms set by Ouvre(), so that no tick changes the screen between the scan and
    // the cancellation.
    w->TimerDonnee->setInterval(60000);
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(Today(pupils[0]).size(), 1);
    QTest::mouseClick(w->btnAnnulerCommande, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Annulation commande"));
    // Only the first word is compared, as the label may carry more than the family name.
    EXPECT_EQ(w->lblPersonneAnnulation->text().section(QLatin1Char(' '), 0, 0), noms[0].section(QLatin1Char(' '), 0, 0));
    Touche(*w, QStringLiteral("valider"));
    EXPECT_TRUE(Today(pupils[0]).isEmpty());
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(w->lblAnnuleCommande->isVisible());
    EXPECT_FALSE(w->btnAnnulerCommande->isEnabled());
}

// With no code stored the page asks for one twice; afterwards it asks for the stored code at each
// visit, and a wrong one keeps the visitor on the page.
TEST_F(BorneRepasFenetre, TheSettingsAskANewCodeOnceThenTheCodeEveryTime)
{
    ModeUnRepas();
    auto w = Ouvre();
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sécurité"));
    EXPECT_EQ(w->lblConsigneSecu->text(), QStringLiteral("Choisissez un code de 1 à 8 chiffres."));
    TapeCode(*w, QStringLiteral("0042"));
    EXPECT_EQ(w->lblConsigneSecu->text(), QStringLiteral("Tapez le code une seconde fois."));
    // The two entries are compared as numbers: "0042" and "42" are both 42, so the confirmation
    // succeeds.
    TapeCode(*w, QStringLiteral("42"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Parametre"));
    EXPECT_EQ(w->Controleur().SecurityCode(), 42);

    Touche(*w, QStringLiteral("Précédent"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Sécurité"));
    EXPECT_EQ(w->lblConsigneSecu->text(), QStringLiteral("Tapez le code de la borne."));
    // A wrong code typed on a keyboard: the page stays, a line says so.
    Scan(w.get(), QStringLiteral("43"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Sécurité"));
    EXPECT_TRUE(w->lblMessage->isVisible());
    EXPECT_FALSE(w->lblMessage->text().isEmpty());
    // A ninth digit is not taken.
    TapeCode(*w, QStringLiteral("000000042"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Sécurité"));
    TapeCode(*w, QStringLiteral("00000042"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Parametre"));
}

TEST_F(BorneRepasFenetre, EteindreAsksThenEndsTheSession)
{
    ModeUnRepas();
    auto w = Ouvre();
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    // Typed twice because the first entry chooses the code and the second confirms it.
    TapeCode(*w, QStringLiteral("7"));
    TapeCode(*w, QStringLiteral("7"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Parametre"));

    // The answer is queued before the touch, since the question is asked and answered while the
    // click is being handled.
    boxes.Script(MessageAnswer::No);
    Touche(*w, QStringLiteral("Eteindre"));
    EXPECT_TRUE(session.calls.isEmpty());
    boxes.Script(MessageAnswer::Yes);
    Touche(*w, QStringLiteral("Eteindre"));
    ASSERT_EQ(session.calls.size(), 1);
    EXPECT_EQ(session.calls[0].first, TSessionEnd::PowerOff);
    // The second value is the force flag: the session is ended without waiting on other programs'
    // consent.
    EXPECT_TRUE(session.calls[0].second);
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("Confirmez-vous l'extinction de la borne ?"));
}

// The window closes with or without a command; when there is one, it is split into a program and
// its arguments, and the quotes around the path are dropped.
TEST_F(BorneRepasFenetre, WindowsRunsItsCommandThenCloses)
{
    ModeUnRepas();
    for (const QString &commande : {QString(), QStringLiteral("xdg-open \"/home/borne/Bureau\"")}) {
        SCOPED_TRACE(commande.toStdString());
        auto w = Ouvre();
        QStringList lance;
        w->SetDesktopCommand(commande);
        // Notes what would be started and reports success, so that no real program runs.
        w->SetLauncher([&](const QString &program, const QStringList &args) {
            lance = QStringList{program} + args;
            return true;
        });
        QTest::mouseClick(w->btnParametre, Qt::LeftButton);
        // The first pass has to choose the code, so 5 is typed twice. The second pass finds it
        // stored and types it once.
        if (w->Controleur().EtatSecurite() != TEtatSecurite::Deverrouillage)
            TapeCode(*w, QStringLiteral("5"));
        TapeCode(*w, QStringLiteral("5"));
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Parametre"));
        Touche(*w, QStringLiteral("Windows"));
        EXPECT_FALSE(w->isVisible());
        if (commande.isEmpty())
            EXPECT_TRUE(lance.isEmpty());
        else
            EXPECT_EQ(lance, (QStringList{QStringLiteral("xdg-open"), QStringLiteral("/home/borne/Bureau")}));
    }
}

// A first online run leaves its files and a code in the folder, and a second window then starts
// offline on the same folder. It opens on the security page, and a scan goes to the journal
// instead of the database.
TEST_F(BorneRepasFenetre, OfflineStartWorksFromTheFilesAndStaysLocked)
{
    ModeUnRepas();
    {
        // The online start leaves the cache; a code is set.
        auto w = Ouvre();
        QTest::mouseClick(w->btnParametre, Qt::LeftButton);
        TapeCode(*w, QStringLiteral("31"));
        TapeCode(*w, QStringLiteral("31"));
        ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Parametre"));
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        Touche(*w, QStringLiteral("Précédent"));
        EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_Acceuil.png")));
    }
    const int avant = CountRows();
    auto w = Ouvre(true);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Sécurité"));
    TapeCode(*w, QStringLiteral("31"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Acceuil"));
    EXPECT_TRUE(w->lblHorsConnexion->isVisible());
    EXPECT_EQ(w->lblHorsConnexion->text(), QStringLiteral("Vous êtes en mode hors connexion"));

    // The scan is answered as usual on the screen, but the row count stays the same and the
    // journal gains exactly one line for this card.
    Scan(w.get(), matricules[2]);
    EXPECT_EQ(CountRows(), avant);
    const QStringList lines = JournalLines();
    ASSERT_EQ(lines.size(), 1) << QDir(dir.path()).entryList().join(QLatin1Char(' ')).toStdString() << " / "
                               << w->lblMessage->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(matricules[2] + QLatin1Char(';')));
    EXPECT_TRUE(w->imgValidation->isVisible());
}

// The folder is empty, so there is nothing to work from: the start fails after a single message
// and no journal is created.
TEST_F(BorneRepasFenetre, OfflineStartWithoutTheFilesIsRefused)
{
    boxes.Script(MessageAnswer::Ok);
    TFrmBorneRepas w(dir.path());
    EXPECT_FALSE(w.StartKiosk(true));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune informations avec lesquels travailler."));
    EXPECT_TRUE(JournalLines().isEmpty());
}

// A server that answers every open with the same error.
class BorneServeurEnPanne final : public TDatabase
{
public:
    explicit BorneServeurEnPanne(DbErrorKind kind) : TDatabase(QStringLiteral("dbitm")), m_kind(kind) {}
    void Open() override { throw EDatabaseError(m_kind, QStringLiteral("panne simulée")); }

private:
    DbErrorKind m_kind;
};

// Starts the kiosk through its real entry point with a server that cannot be opened. Both cases
// end with the same exit code; a refused login shows no box, while an absent server leads to the
// offline start, which finds no files and says so.
TEST(LancementBorne, NoConnectionBoxAndTheEndWhenBothLoginsAreRefusedOrNothingIsCached)
{
    struct Cas
    {
        const char *name;
        DbErrorKind kind;
        QStringList boxes; // what the kiosk shows on its screen
    };
    const Cas cas[] = {
        {"both logins refused", DbErrorKind::LoginRefused, {}},
        {"server away, no cache", DbErrorKind::CannotConnect,
         {QStringLiteral("Aucune informations avec lesquels travailler.")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.name);
        QTemporaryDir appData;
        // A null value means that the variable was not set, which differs from set but empty; the
        // end of the loop uses this to choose between removing it and restoring it.
        const QByteArray avant = qgetenv("APPDATA");
        // A new, empty folder guarantees that no kiosk files from the machine are found. From here
        // to the restoring lines the checks are EXPECTs: an ASSERT would leave the test with the
        // environment still changed.
        qputenv("APPDATA", appData.path().toLocal8Bit());
        // Saved before a second data module is built and put back while that module still exists,
        // so that later code does not keep a pointer to a destroyed local.
        TDataModule1 *global = DataModule1;
        TDataModule1 module(std::make_unique<BorneServeurEnPanne>(c.kind));
        module.CommandLineSwitches = {QStringLiteral("-CU")};
        module.DataModule1Create();
        ScriptedMessageResponder boxes;
        // As many answers as boxes expected: none for refused logins, one for the absent server.
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        TStartupContext context;
        context.Mode = TModeDemarrage::Borne;
        context.Arguments = module.CommandLineSwitches;
        context.Module = &module;
        EXPECT_EQ(LanceBorneRepas(context), kCodeConnexionImpossible);
        QStringList shown;
        for (const MessageRequest &r : boxes.Shown())
            shown << r.text;
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(module.BothLoginsRefused, c.kind == DbErrorKind::LoginRefused);
        EXPECT_FALSE(module.LastConnectionError().isEmpty());
        DataModule1 = global;
        if (avant.isNull())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", avant);
    }
}

// SetAllowUp() makes the difference: with it each click flips the state, without it neither a
// click nor SetDown(true) leaves the button pressed.
TEST(BoutonTactile, AToggleKeepsItsStateAPlainButtonOnlyWhilePressed)
{
    TButtonEx toggle(QStringLiteral("Repas"));
    toggle.SetAllowUp(true);
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.Down());
    EXPECT_EQ(toggle.CouleurAffichee(), TButtonEx::kCouleurDown);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.Down());

    TButtonEx plain(QStringLiteral("Ok"));
    plain.show();
    plain.SetDown(true);
    EXPECT_FALSE(plain.Down());
    QTest::mouseClick(&plain, Qt::LeftButton);
    EXPECT_FALSE(plain.Down());
    // A touched button must not take the keyboard focus, because the card reader's keys arrive as
    // typing.
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
}

} // namespace
