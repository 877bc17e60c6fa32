// The card-scan kiosk's touch screen on the small demo school: the card read
// as keys typed into the window, the screens it leads to in each mode, the
// rows it writes, the lock and the first access, the offline start and the
// -CUOLD start.
#include "kiosks/cardscan/ui/tests/ScanEleveFixture.h"

#include "core/base/SystemActions.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/cardscan/ui/AncienneBorne.h"
#include "kiosks/ui/LecteurCarte.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"
#include "shell/ButtonEx.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Follows one scan from the home screen to the stored row, then a second one by the same pupil. In
// mode 0 nobody chooses a meal: the kiosk's own type is recorded as soon as Return arrives, and
// screen 0 stays up with the result on it.
TEST_F(ScanEleveFenetre, ModeZeroOnlineAScanRecordsTheKiosksMealShowsItThenRefusesTheSecond)
{
    Mode(0);
    auto w = Ouvre();
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(w->panCentral->isVisible());
    EXPECT_FALSE(w->lblHorsConnexion->isVisible());
    EXPECT_FALSE(w->CodePadShown());
    EXPECT_EQ(w->lblLibelleRepas->text(), QStringLiteral("Repas chaud"));
    // Nothing has been served yet, so there is nothing to cancel; the scan below enables the
    // button.
    EXPECT_FALSE(w->btnAnnulerCommande->isEnabled());

    // The scan field is hidden: the reader's keys reach the window anyway.
    Scan(w.get(), matricules[0]);
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
    EXPECT_TRUE(rows[0].pris);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->lblNom->text(), noms[0]);
    EXPECT_TRUE(w->imgValidation->isVisible());
    EXPECT_TRUE(w->lblBalanceAnnuelle->text().startsWith(QStringLiteral("Nouveau solde : ")));
    EXPECT_FALSE(w->lblScan->isVisible());
    EXPECT_TRUE(w->btnAnnulerCommande->isEnabled());
    // The field has to be emptied after a scan, or the next card's keys would be added to this
    // code.
    EXPECT_TRUE(w->edMatricule->text().isEmpty());
    // An online meal goes to the day file as well as to the database: one row, one line.
    EXPECT_EQ(JournalLines().size(), 1);

    // The result goes after its four ticks; the prompt comes back.
    QTRY_VERIFY(!w->imgValidation->isVisible());
    EXPECT_TRUE(w->lblScan->isVisible());

    // One meal a day: the refusal box until "OK".
    Scan(w.get(), matricules[0]);
    EXPECT_EQ(Today(pupils[0]).size(), 1);
    EXPECT_EQ(w->Screen(), 7);
    EXPECT_EQ(w->lblDejaCommande->text(), QStringLiteral("Cette personne a déjà commandé !"));
    EXPECT_EQ(w->lblNomDejaPris->text(), noms[0]);
    Touche(*w, QStringLiteral("OK"));
    EXPECT_EQ(w->Screen(), 0);

    // The next person is served straight away.
    Scan(w.get(), matricules[1]);
    EXPECT_EQ(Today(pupils[1]).size(), 1);
}

// Three kinds of bad code are tried: unknown, empty and made of spaces. The last two give the same
// message, so a blank code counts as no code at all. A refusal must leave the rows, the screen and
// the day file as they were.
TEST_F(ScanEleveFenetre, BadCodesSayItWriteNothingAndTheNextScanIsServed)
{
    Mode(0);
    auto w = Ouvre();
    // The count covers more than one pupil's rows, because a bad code has no owner under whom a
    // wrongly written meal could be looked up.
    const int avant = CountRows();
    const std::pair<QString, QString> cas[] = {
        {QStringLiteral("PERSONNE-404"),
         QStringLiteral("Carte inconnue : aucune personne ne correspond à ce code.")},
        {QString(), QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois.")},
        {QStringLiteral("   "),
         QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois.")},
    };
    for (const auto &[code, message] : cas) {
        SCOPED_TRACE(code.toStdString());
        Scan(w.get(), code);
        EXPECT_EQ(w->lblMessage->text(), message);
        EXPECT_TRUE(w->lblMessage->isVisible());
        EXPECT_EQ(CountRows(), avant);
        EXPECT_EQ(w->Screen(), 0);
        EXPECT_FALSE(w->imgValidation->isVisible());
        EXPECT_TRUE(w->edMatricule->text().isEmpty());
    }
    EXPECT_TRUE(JournalLines().isEmpty());
    // Lower-cased on purpose: a card number holding letters has to be found whatever their case.
    // This good scan must also take away the message left by the last bad one.
    Scan(w.get(), matricules[0].toLower());
    EXPECT_EQ(Today(pupils[0]).size(), 1);
    EXPECT_FALSE(w->lblMessage->isVisible());
}

// In mode 1 a scan opens the meal page, screen 5, and writes nothing; the row comes with
// "valider". That is why today's rows are checked as empty before the press and counted after it.
TEST_F(ScanEleveFenetre, ModeOneTheMealPageRecordsThePressedMealAndShowsTheNewBalance)
{
    Mode(1);
    auto w = Ouvre();
    EXPECT_FALSE(w->lblLibelleRepas->isVisible());
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->Screen(), 5);
    EXPECT_EQ(w->lblNomRepas->text(), noms[0]);
    EXPECT_TRUE(w->lblMontantSolde->isVisible());
    EXPECT_FALSE(w->btnPrecedentChoixRepas->isVisible()); // a card, not a search
    // The types offered to a day pupil, in table order; nothing recorded yet.
    QStringList captions;
    for (TButtonEx *b : w->MealButtons())
        captions << b->Caption();
    EXPECT_EQ(captions, QStringList({QStringLiteral("Repas chaud"), QStringLiteral("Sandwich")}));
    EXPECT_TRUE(Today(pupils[0]).isEmpty());

    // The folder is made first because saving a picture does not create missing folders.
    // QUIO_SCREENSHOT_DIR has to be a string literal, as the file name is joined to it at compile
    // time.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanEleve_Repas.png")));

    // Position 1 is the sandwich by the caption order checked above; another order of the types
    // would press another meal.
    TButtonEx *sandwichBtn = w->MealButtons().at(1);
    QTest::mouseClick(sandwichBtn, Qt::LeftButton);
    EXPECT_TRUE(sandwichBtn->Down());
    EXPECT_FALSE(w->MealButtons().at(0)->Down()); // radio without multi-choice
    ASSERT_FALSE(w->ChosenLabels().isEmpty());
    EXPECT_EQ(w->ChosenLabels().first()->text(), QStringLiteral("-Sandwich"));
    Touche(*w, QStringLiteral("valider"));
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    // Type and price come from the pressed button, not from the TypeRepas setting, which Mode
    // filled with the hot meal.
    EXPECT_EQ(rows[0].typeId, sandwich.id);
    EXPECT_EQ(rows[0].cout, sandwich.montant);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->lblCommande->text(), QStringLiteral("Commande confirmée"));
    EXPECT_TRUE(w->imgValidation->isVisible());

    // "Annuler" of the meal page records nothing.
    Scan(w.get(), matricules[1]);
    ASSERT_EQ(w->Screen(), 5);
    Touche(*w, QStringLiteral("Annuler"));
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(Today(pupils[1]).isEmpty());
}

// A staff member is given a pupil's card number, so that one scan matches two people. The pupil
// takes precedence: one row without a staff id, and none under the staff member.
TEST_F(ScanEleveFenetre, ACodeOfAPupilAndOfAStaffMemberServesThePupilAlone)
{
    Mode(0);
    const int membre = school.staffIds.first();
    Execute(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = :p0 WHERE PERSONNEL_ID = :p1"),
            {matricules[0], membre});
    auto w = Ouvre();
    Scan(w.get(), matricules[0]);
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].personnelId, 0);
    EXPECT_TRUE(Stored(true, membre, Day(2025, 1, 15)).isEmpty());
    EXPECT_EQ(w->lblNom->text(), noms[0]);
}

// Both rows share the pupil, the day and the type, and the other kiosk's row is the later one. A
// cancellation that went by type or took the latest row would delete the wrong meal, so it has to
// go by the id of the row this kiosk wrote.
TEST_F(ScanEleveFenetre, ACancellationDeletesThisKiosksRowNotAnotherKiosksMealOfTheSameType)
{
    Mode(0);
    // No daily limit for day pupils: the other kiosk's meal refuses nothing.
    DataModule1->SetParameter(QStringLiteral("BORNE_EXTE"), QStringLiteral("2"));
    auto w = Ouvre();
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(Today(pupils[0]).size(), 1);
    const int notre = Today(pupils[0]).first().id;
    // Another kiosk serves the same pupil the same meal afterwards.
    const int autre = AddMeal(pupils[0], repas.id, false, true);

    QTest::mouseClick(w->btnAnnulerCommande, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 8);
    EXPECT_EQ(w->lblNomAnnulation->text(), noms[0]);
    EXPECT_EQ(w->lblRepasAnnulation->text(), QStringLiteral("Repas chaud"));
    Touche(*w, QStringLiteral("valider"));
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(w->lblAnnuleCommande->isVisible());
    // With its meal cancelled the kiosk has nothing left to cancel, so the button returns to its
    // state before the first scan.
    EXPECT_FALSE(w->btnAnnulerCommande->isEnabled());
    const auto rows = Today(pupils[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, autre);
    EXPECT_NE(rows[0].id, notre);
    // The cancelled meal's line has to leave the day file too: offline, that file decides whether
    // a person has already been served.
    EXPECT_TRUE(JournalLines().isEmpty());
    QTRY_VERIFY(!w->lblAnnuleCommande->isVisible());
}

// Mode 2 creates no meal: it finds the reservations of the day and marks them as taken. One press
// hands over both meals of the pupil, so two rows change while the row count and the day file stay
// as they were.
TEST_F(ScanEleveFenetre, ModeTwoHandsOverTodaysReservationsOnce)
{
    Mode(2);
    const int chaud = AddMeal(pupils[0], repas.id, true);
    const int pain = AddMeal(pupils[0], sandwich.id, true);
    AddMeal(pupils[1], repas.id, false, true); // taken without reservation: nothing to hand over
    auto w = Ouvre();
    EXPECT_TRUE(w->btnCommandeDuJour->isVisible());
    const int avant = CountRows();

    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->Screen(), 10);
    EXPECT_EQ(w->lblNomReception->text(), noms[0]);
    // The reserved meals are shown together on one line, their labels joined by " + ".
    EXPECT_EQ(w->lblLibelleReceptionCommande->text(), QStringLiteral("Repas chaud + Sandwich"));
    EXPECT_TRUE(w->btnValiderReceptionCommande->isEnabled());
    QTest::mouseClick(w->btnValiderReceptionCommande, Qt::LeftButton);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(CountRows(), avant); // marked, no new row
    for (const StoredMeal &m : Today(pupils[0])) {
        // These are the ids AddMeal returned, so the reservations themselves were marked and not
        // replaced by other rows.
        EXPECT_TRUE(m.id == chaud || m.id == pain);
        EXPECT_TRUE(m.pris);
    }
    EXPECT_TRUE(JournalLines().isEmpty());

    // Both refusals use screen 10 with its accept button disabled, and the reason takes the place
    // of the meal names. Pupil 0 had reservations, but the handover above used them up, so the
    // order of the steps matters. Pupil 1 does have a meal today, yet without a reservation it
    // counts as nothing ordered.
    const std::pair<int, QString> refus[] = {
        {0, QStringLiteral("Cette personne est déjà venu chercher son repas")},
        {1, QStringLiteral("Cette personne n'a commandé aucun repas pour aujourd'hui")},
    };
    for (const auto &[i, message] : refus) {
        SCOPED_TRACE(i);
        Scan(w.get(), matricules[i]);
        ASSERT_EQ(w->Screen(), 10);
        EXPECT_EQ(w->lblLibelleReceptionCommande->text(), message);
        EXPECT_FALSE(w->btnValiderReceptionCommande->isEnabled());
        Touche(*w, QStringLiteral("Annuler"));
        EXPECT_EQ(w->Screen(), 0);
    }
    EXPECT_EQ(CountRows(), avant);
}

// Takes the lock from the start to the power-off. While the pad is up, the settings button, the
// power-off and a card are tried in turn and must change nothing; then come a wrong code, the
// right one, and the same actions again with effect.
TEST_F(ScanEleveFenetre, LockedTheSettingsAndPowerOffDoNothingUntilTheCodeOpens)
{
    Mode(0);
    // Set before the window opens, since a code other than 0 puts the pad up at the start.
    DataModule1->SetParameter(QStringLiteral("CODE_BORNE"), QStringLiteral("1234"));
    auto w = Ouvre();
    ASSERT_TRUE(w->CodePadShown());
    EXPECT_TRUE(w->panCode->isVisible());
    EXPECT_FALSE(w->panCentral->isVisible());
    EXPECT_FALSE(w->btnRecherche->isEnabled());
    EXPECT_FALSE(w->btnCommandeDuJour->isEnabled());

    // Locked means locked.
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(w->CodePadShown());
    // Calls click() directly instead of sending a mouse event, so the refusal cannot rest on the
    // button being out of a user's reach at this moment.
    w->btnEteindre->click();
    EXPECT_TRUE(session.calls.isEmpty());
    // A card read while locked serves nobody.
    const int avant = CountRows();
    Scan(w.get(), matricules[0]);
    EXPECT_EQ(CountRows(), avant);
    EXPECT_TRUE(w->CodePadShown());

    // A wrong code keeps the pad and its digits; "Corr." takes them back.
    TapeCode(*w, QStringLiteral("9999"));
    EXPECT_TRUE(w->CodePadShown());
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Le code est incorrect."));
    EXPECT_EQ(w->edCodeSecu->text(), QStringLiteral("9999"));
    EXPECT_EQ(w->edCodeSecu->echoMode(), QLineEdit::Password);
    // "Corr." takes back one digit at a press, so four digits need four presses. Left in place,
    // they would stand in front of the next attempt and make it 999901234.
    for (int i = 0; i < 4; ++i)
        Touche(*w, QStringLiteral("Corr."));
    EXPECT_TRUE(w->edCodeSecu->text().isEmpty());
    // Leading zeros: the code as a number.
    TapeCode(*w, QStringLiteral("01234"));
    EXPECT_FALSE(w->CodePadShown());
    EXPECT_TRUE(w->panCentral->isVisible());
    EXPECT_TRUE(w->btnRecherche->isEnabled());
    // A pad that was up from the start gives way to the home screen. One called up by "Paramètres"
    // leads on to the settings, as the first-access test shows.
    EXPECT_EQ(w->Screen(), 0);

    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 6);
    EXPECT_TRUE(w->btnSimple2->isEnabled());
    EXPECT_TRUE(w->imgMode[0]->isVisible());
    EXPECT_TRUE(w->lblVersion->text().startsWith(QStringLiteral("Version : ")));
    // The answer is queued before the press, because the confirmation is asked while the click is
    // being handled.
    boxes.Script(MessageAnswer::Yes);
    Touche(*w, QStringLiteral("Eteindre"));
    ASSERT_EQ(session.calls.size(), 1);
    EXPECT_EQ(session.calls[0].first, TSessionEnd::PowerOff);
    EXPECT_FALSE(session.calls[0].second); // not forced
}

// The reader's keys reach the pad without its buttons, and are taken either as the code or as a
// badge. A staff card opens the pad when FLG_ACCES_BORNE_TECH is set; without it, the card gets a
// message. As a plain number, 77 opens and 76 does not.
TEST_F(ScanEleveFenetre, TheReadersKeysOpenThePadAsTheCodeOrAsATechniciansBadge)
{
    Mode(0);
    DataModule1->SetParameter(QStringLiteral("CODE_BORNE"), QStringLiteral("77"));
    const int technicien = school.staffIds.first();
    Execute(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'TECH01', FLG_ACCES_BORNE_TECH = 1 "
                           "WHERE PERSONNEL_ID = :p0"),
            {technicien});
    const int autre = school.staffIds.at(1);
    Execute(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'CUIS01' WHERE PERSONNEL_ID = :p0"), {autre});
    struct Cas
    {
        QString code;
        bool ouvre;
        QString message;
    };
    const Cas cas[] = {
        {QStringLiteral("CUIS01"), false, QStringLiteral("Ce badge n'ouvre pas les paramètres de la borne.")},
        {QStringLiteral("76"), false, QString()},
        {QStringLiteral("TECH01"), true, QString()},
        {QStringLiteral("77"), true, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.code.toStdString());
        // A new window for each case: once a pad has been opened it stays open, and the next code
        // would meet no lock.
        auto w = Ouvre();
        ASSERT_TRUE(w->CodePadShown());
        Scan(w.get(), c.code);
        EXPECT_EQ(w->CodePadShown(), !c.ouvre);
        // An empty message in the table means that the text is not checked, not that none is
        // shown.
        if (!c.message.isEmpty())
            EXPECT_EQ(w->lblMessage->text(), c.message);
        EXPECT_TRUE(Stored(true, autre, Day(2025, 1, 15)).isEmpty());
    }
}

// With CODE_BORNE at 0 the window starts unlocked, and the pad comes up when "Paramètres" is
// pressed, this time to define a code. The settings open once the same code has been typed twice
// in a row.
TEST_F(ScanEleveFenetre, WithoutACodeTheFirstAccessSetsOneTwiceTypedThenOpensTheSettings)
{
    Mode(0);
    auto w = Ouvre();
    ASSERT_FALSE(w->CodePadShown());
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    ASSERT_TRUE(w->CodePadShown());
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->lblConsigneSecu->text(),
              QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres."));
    // The pad shown, "Paramètres" does nothing more.
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    EXPECT_EQ(w->Screen(), 0);

    TapeCode(*w, QStringLiteral("4321"));
    EXPECT_EQ(w->lblConsigneSecu->text(), QStringLiteral("Tapez le code une seconde fois."));
    TapeCode(*w, QStringLiteral("4322"));
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Les deux codes ne sont pas identiques : recommencez."));
    EXPECT_TRUE(w->CodePadShown());
    // The mismatch of 4321 and 4322 dropped both entries, so this 4321 is a new first entry and
    // the next one confirms it. Had the first attempt been remembered, the pad would close here
    // and the following TapeCode would find no digits to press.
    TapeCode(*w, QStringLiteral("4321"));
    TapeCode(*w, QStringLiteral("4321"));
    EXPECT_FALSE(w->CodePadShown());
    EXPECT_EQ(w->Screen(), 6);
    EXPECT_EQ(GlobalParams.CODE_BORNE, 4321);
    // The code is kept both in the global parameters and in the kiosk's own file. A new
    // KioskIniFile reads it back, so the check sees what is on disk and not what the window holds
    // in memory.
    KioskIniFile file(dir.path() + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Code_Secu"), 0), 4321);
}

// The settings page changes the mode in two ways: "Réception des commandes" takes effect at once
// and returns to the home screen, while "Borne 1 repas" first leads to screen 1, where the kiosk's
// single meal has to be chosen and confirmed.
TEST_F(ScanEleveFenetre, TheSettingsPageChangesTheModeAndTheKiosksMeal)
{
    Settings(QStringLiteral("Mode=1\r\nTypeRepas=%1\r\nAfficheBoutonCommandeDuJour=0\r\n").arg(repas.id));
    DataModule1->SetParameter(QStringLiteral("CODE_BORNE"), QStringLiteral("5"));
    auto w = Ouvre();
    TapeCode(*w, QStringLiteral("5"));
    EXPECT_FALSE(w->btnCommandeDuJour->isVisible());

    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    Touche(*w, QStringLiteral("Réception des commandes"));
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->Controleur().Mode(), 2);
    // The file still says AfficheBoutonCommandeDuJour=0, which hid the button in mode 1; in mode 2
    // it is shown all the same.
    EXPECT_TRUE(w->btnCommandeDuJour->isVisible());

    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    Touche(*w, QStringLiteral("Borne 1 repas"));
    ASSERT_EQ(w->Screen(), 1);
    // The kiosk's meal pressed first; the buttons act as radio buttons.
    TButtonEx *chaud = nullptr;
    TButtonEx *pain = nullptr;
    // Tag holds the id of the meal type, so the buttons are found whatever their caption or
    // position. A type without a button leaves its pointer null, and the assertion below stops the
    // test before it is used.
    for (TButtonEx *b : w->TypeButtons()) {
        if (b->Tag == repas.id)
            chaud = b;
        if (b->Tag == sandwich.id)
            pain = b;
    }
    ASSERT_TRUE(chaud && pain);
    EXPECT_TRUE(chaud->Down());
    // The same button is pressed three times in all: the first press selects the sandwich and
    // releases the hot meal, the second releases the sandwich and leaves no choice, the third
    // selects it again. "Confirmer" in between must stay on screen 1 and say why.
    QTest::mouseClick(pain, Qt::LeftButton);
    EXPECT_FALSE(chaud->Down());
    QTest::mouseClick(pain, Qt::LeftButton); // released: none chosen
    Touche(*w, QStringLiteral("Confirmer"));
    EXPECT_EQ(w->Screen(), 1);
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Aucun repas sélectionné"));
    QTest::mouseClick(pain, Qt::LeftButton);
    Touche(*w, QStringLiteral("Confirmer"));
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->Controleur().Mode(), 0);
    EXPECT_EQ(w->lblLibelleRepas->text(), QStringLiteral("Sandwich"));
    KioskIniFile file(dir.path() + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    // The default is -1 because 0 is a valid mode: with 0 as default, a missing key would pass
    // unnoticed.
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Mode"), -1), 0);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("TypeRepas"), -1), sandwich.id);

    // Served by the same window, so the new mode and meal apply without a restart.
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(Today(pupils[0]).size(), 1);
    EXPECT_EQ(Today(pupils[0]).first().typeId, sandwich.id);
}

// The background is saved before the window opens, the meal's picture after it. The second one
// therefore has to be looked up when the meal page is filled, not at the start.
TEST_F(ScanEleveFenetre, TheKioskFoldersPicturesAreShownAndWindowsLeavesToTheDesktop)
{
    Mode(1);
    QImage fond(64, 40, QImage::Format_RGB32);
    fond.fill(QColor(200, 30, 30));
    ASSERT_TRUE(fond.save(dir.path() + QStringLiteral("/FondRepas.jpg")));
    auto w = Ouvre();
    // The picture behind every screen, none on the buttons' own faces.
    for (int code : {0, 5, 6, 9}) {
        // A brush of plain colour has a null texture, so a texture here means that a picture is
        // drawn behind the screen.
        const QBrush brosse = w->ScreenPanel(code)->palette().brush(QPalette::Window);
        EXPECT_FALSE(brosse.texture().isNull()) << code;
    }
    const auto type = w->Controleur().Cache().TypeRepas(sandwich.id);
    ASSERT_TRUE(type.has_value());
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    // The file is named after the type's TypeFamille, not after its id: a family of 2 would give
    // Repas2.png.
    ASSERT_TRUE(image.save(dir.path() + QStringLiteral("/Repas%1.png").arg(type->TypeFamille)));
    Scan(w.get(), matricules[0]);
    ASSERT_EQ(w->Screen(), 5);
    // Stays false when no button carries the sandwich's id, so a missing button fails the test as
    // well.
    bool avecImage = false;
    for (TButtonEx *b : w->MealButtons())
        if (b->Tag == sandwich.id)
            avecImage = b->ShowImage() && !b->Picture().isNull();
    EXPECT_TRUE(avecImage);
    Touche(*w, QStringLiteral("Annuler"));

    QStringList lances;
    w->SetDesktopCommand(QStringLiteral("explorer.exe /n"));
    // Takes the place of the real process start: it notes the program and its arguments and
    // reports success. Joining them with spaces gives back the configured command, which shows
    // that it was split into "explorer.exe" and "/n".
    w->SetLauncher([&](const QString &program, const QStringList &args) {
        lances << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    });
    QTest::mouseClick(w->btnParametre, Qt::LeftButton);
    // No code is defined yet, so the pad asks for a new one: 12 typed twice sets it and opens the
    // settings.
    TapeCode(*w, QStringLiteral("12"));
    TapeCode(*w, QStringLiteral("12"));
    ASSERT_EQ(w->Screen(), 6);
    Touche(*w, QStringLiteral("Windows"));
    EXPECT_EQ(lances, QStringList({QStringLiteral("explorer.exe /n")}));
    EXPECT_FALSE(w->isVisible());
    // Going to the desktop takes the window away but asks nothing of the session manager: no
    // log-off and no power-off.
    EXPECT_TRUE(session.calls.isEmpty());
}

// Offline the kiosk works from the files an online start left in its folder, so an online window
// is opened and closed first. Meals then go to the day file alone, while staff search, the day's
// orders and the handover of reservations are refused with one shared message.
TEST_F(ScanEleveFenetre, OfflineStartServesFromTheFilesAndRefusesWhatNeedsTheDatabase)
{
    Mode(0);
    {
        // The online start leaves the files; its home screen is the picture.
        auto w = Ouvre();
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmScanEleve_Accueil.png")));
    }
    const int avant = CountRows();
    auto w = Ouvre(true);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(w->lblHorsConnexion->isVisible());
    EXPECT_EQ(w->lblHorsConnexion->text(), QStringLiteral("Vous êtes en mode hors connexion"));
    EXPECT_TRUE(w->lblVersion->text().isEmpty());
    // Present from the offline start on; the next online start removes it, as the transfer test
    // checks.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/HorsConnexion.csv")));

    Scan(w.get(), matricules[2]);
    EXPECT_EQ(CountRows(), avant);
    const QStringList lines = JournalLines();
    ASSERT_EQ(lines.size(), 1);
    // A line begins with the card number and the meal type's id, separated by semicolons; the
    // person is named by the card, not by the database id.
    EXPECT_TRUE(lines[0].startsWith(matricules[2] + QStringLiteral(";%1;").arg(repas.id)));
    EXPECT_TRUE(w->imgValidation->isVisible());
    // Offline the day file says the meal is taken.
    Scan(w.get(), matricules[2]);
    EXPECT_EQ(w->Screen(), 7);
    Touche(*w, QStringLiteral("OK"));

    const QString horsConnexion =
        QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");
    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 11);
    // The search page itself opens offline. It is the staff choice that is refused, and the page
    // stays up so that another choice can be made.
    Touche(*w, QStringLiteral("Personnels"));
    EXPECT_EQ(w->Screen(), 11);
    EXPECT_EQ(w->lblMessage->text(), horsConnexion);
    Touche(*w, QStringLiteral("Annuler"));

    // The mode is changed in memory, without the settings page, so SettingsChanged has to be
    // called for the screen to follow.
    w->Controleur().Ini().Settings.Mode = 2;
    w->SettingsChanged();
    ASSERT_TRUE(w->btnCommandeDuJour->isVisible());
    QTest::mouseClick(w->btnCommandeDuJour, Qt::LeftButton);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->lblMessage->text(), horsConnexion);
    Scan(w.get(), matricules[1]);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->lblMessage->text(), horsConnexion);
    EXPECT_EQ(CountRows(), avant);
}

// The connection fails in the middle of a scan, at the save. The person must still be served: no
// row is added, the meal stays as a line of the day file, and the same window goes on offline
// without a restart.
TEST_F(ScanEleveFenetre, ADatabaseLostAtTheSaveTurnsTheKioskOfflineAndTheMealStaysInTheDayFile)
{
    Mode(0);
    auto w = Ouvre();
    // The hook throws at the save step, with the error kind of a server that cannot be reached. It
    // stays installed for the second scan, so the database does not come back during the test.
    w->Controleur().SetEtapeHook([](TEtapeScan etape) {
        if (etape == TEtapeScan::Enregistrement)
            throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("panne simulée"));
    });
    const int avant = CountRows();
    Scan(w.get(), matricules[0]);
    EXPECT_EQ(CountRows(), avant);
    EXPECT_EQ(JournalLines().size(), 1);
    EXPECT_TRUE(w->lblHorsConnexion->isVisible());
    EXPECT_EQ(w->lblHorsConnexion->text(), QStringLiteral("Vous êtes en mode hors connexion"));
    EXPECT_EQ(w->Screen(), 0);
    // Still serving, from the files.
    Scan(w.get(), matricules[1]);
    EXPECT_EQ(JournalLines().size(), 2);
}

TEST_F(ScanEleveFenetre, TheOfflineMealsReachTheDatabaseOnceAtTheNextOnlineStartAndABadLineIsTold)
{
    Mode(0);
    // reset() destroys the window at once; what remains is the set of files the offline start
    // below needs.
    Ouvre().reset(); // the files of an online start
    {
        auto w = Ouvre(true);
        Scan(w.get(), matricules[0]);
        ASSERT_EQ(JournalLines().size(), 1);
    }
    EXPECT_TRUE(Today(pupils[0]).isEmpty());
    {
        QFile f(dir.path() + QStringLiteral("/15-1-2025.csv"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The second field is where the meal type's id belongs, and "douze" is no number, so this
        // line cannot become a meal. It follows a good line, which has to be transferred all the
        // same.
        f.write("ABC;douze;hier;midi\r\n");
    }
    // The first start brings the offline meal into the database, giving one row, and tells of the
    // bad line. The second must still find one row, not two, and say nothing, so neither line is
    // taken up twice.
    for (int depart = 1; depart <= 2; ++depart) {
        SCOPED_TRACE(depart);
        auto w = Ouvre();
        EXPECT_FALSE(w->Controleur().Offline());
        EXPECT_EQ(Today(pupils[0]).size(), 1);
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/HorsConnexion.csv")));
        // The first start tells of the line set aside; the second has nothing to tell.
        EXPECT_EQ(w->lblHorsConnexion->text().contains(QStringLiteral("1 ligne(s) de mouvement")),
                  depart == 1)
            << w->lblHorsConnexion->text().toStdString();
    }
}

// An unknown mode does not stop the kiosk: 7 is replaced by 1 and the home screen says so. The
// scan then opens the meal page, as mode 1 does, and clears the message.
TEST_F(ScanEleveFenetre, AModeOutOfRangeIsSaidAndTheKioskServesInModeOne)
{
    Settings(QStringLiteral("Mode=7\r\nTypeRepas=%1\r\n").arg(repas.id));
    auto w = Ouvre();
    EXPECT_EQ(w->lblMessage->text(),
              QStringLiteral("Le mode 7 du fichier ParametreRepas.ini n'existe pas : la "
                             "borne travaille en mode « Repas au choix »."));
    EXPECT_TRUE(w->lblMessage->isVisible());
    EXPECT_EQ(w->Controleur().Mode(), 1);
    Scan(w.get(), matricules[0]);
    EXPECT_EQ(w->Screen(), 5);
    EXPECT_FALSE(w->lblMessage->isVisible());
}

// Two offline starts have to fail: one in a folder no online start has filled, and one with a
// class file that cannot be read. In both cases StartKiosk returns false after telling the reason
// in a box.
TEST_F(ScanEleveFenetre, AnOfflineStartWithoutItsFilesOrWithAFileOfAnotherFormIsRefused)
{
    Mode(0);
    boxes.Script(MessageAnswer::Ok);
    {
        // Built directly and not through Ouvre, which expects the start to succeed.
        TFrmScanEleve w(dir.path());
        EXPECT_FALSE(w.StartKiosk(true));
    }
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucune informations avec lesquels travailler."));

    Ouvre().reset(); // the files of an online start
    {
        QFile f(dir.path() + QStringLiteral("/DataSetClasse"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The header is followed by a row whose ID is "X" where a number is expected; the refusal
        // has to name this file.
        f.write("NOM;NIVEAU;ID\r\n3A;3;X\r\n");
    }
    boxes.Script(MessageAnswer::Ok);
    {
        TFrmScanEleve w(dir.path());
        EXPECT_FALSE(w.StartKiosk(true));
    }
    // The responder keeps the boxes of the whole test, so the second refusal is number 2 in the
    // count and index 1 in the list.
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_TRUE(boxes.Shown()[1].text.startsWith(QStringLiteral("Le fichier « DataSetClasse » n'a pas pu être lu")))
        << boxes.Shown()[1].text.toStdString();
    EXPECT_TRUE(JournalLines().isEmpty());
}

// The balance of 0 is set against two thresholds. With the alert at -5 it lies above, and the
// amount stays white. With the alert at 0 and the floor at -10 it has reached the alert alone, and
// white alternates with the dark blue. With the floor at 0 it has reached both, and the floor
// wins: white and red.
TEST_F(ScanEleveFenetre, TheBalanceOfTheMealPageBlinksByItsLevel)
{
    Mode(1);
    auto w = Ouvre();
    w->timerClignotant->setInterval(5);
    const QColor fond(0, 28, 68);
    struct Cas
    {
        const char *nom;
        double limite;
        double alerte;
        QSet<QRgb> couleurs;
    };
    // The fixture's pupils have a balance of 0.
    const Cas cas[] = {
        {"above the alert", -10, -5, {QColor(Qt::white).rgb()}},
        {"at the alert", -10, 0, {QColor(Qt::white).rgb(), fond.rgb()}},
        {"at the floor", 0, 10, {QColor(Qt::white).rgb(), QColor(Qt::red).rgb()}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Written straight into the global parameters, so the next scan has to take the limits
        // from there and not from values kept since the start.
        GlobalParams.REPA_LIMIT = c.limite;
        GlobalParams.REPA_ALERT = c.alerte;
        Scan(w.get(), matricules[0]);
        ASSERT_EQ(w->Screen(), 5);
        ASSERT_TRUE(w->lblMontantSolde->isVisible());
        // Until both colours came (a loaded machine ticks late), or a while for one.
        QSet<QRgb> vues;
        QElapsedTimer attente;
        attente.start();
        // Two expected colours end the loop as soon as both have been seen, within 3 seconds at
        // most. A single one proves nothing by appearing, so the loop watches for the full 150 ms,
        // about 30 ticks of 5 ms, for a second colour that must not come.
        const bool unique = c.couleurs.size() == 1;
        while ((unique || vues != c.couleurs) && attente.elapsed() < (unique ? 150 : 3000)) {
            // qWait lets the event loop run; without it the blinking timer would not fire and the
            // colour could not change.
            QTest::qWait(2);
            vues.insert(w->lblMontantSolde->palette().color(QPalette::WindowText).rgb());
        }
        EXPECT_EQ(vues, c.couleurs);
        Touche(*w, QStringLiteral("Annuler"));
    }
}

// Goes through the mode's own start routine instead of StartKiosk, with a splash to report to. The
// routine has to connect, move the splash past its connection text and hide it once the kiosk is
// running.
TEST_F(ScanEleveFenetre, TheModesStartConnectsAndGivesTheSplashItsStepsOnline)
{
    Mode(0);
    TFrmSplash splash;
    splash.show();
    TStartupContext context;
    context.Mode = TModeDemarrage::AncienneBorne;
    context.Module = DataModule1;
    context.Splash = &splash;
    TFrmScanEleve borne(dir.path());
    borne.Controleur().Ini().Poste = {QStringLiteral("00-11-22-33-44-98"), QStringLiteral("cantine"),
                                      QStringLiteral("BORNE-SCAN-2"), QStringLiteral("9.0")};
    ASSERT_TRUE(DemarreAncienneBorne(context, borne)) << borne.StartMessage().toStdString();
    EXPECT_FALSE(borne.Controleur().Offline());
    // The last step of the start-up is still on the splash, now hidden.
    EXPECT_FALSE(splash.lblStatus->text().isEmpty());
    EXPECT_NE(splash.lblStatus->text(), QStringLiteral("Connexion au serveur..."));
    EXPECT_FALSE(splash.isVisible());
}

// A server that answers every open with the same error.
class ScanEleveServeurEnPanne final : public TDatabase
{
public:
    explicit ScanEleveServeurEnPanne(DbErrorKind kind) : TDatabase(QStringLiteral("dbitm")), m_kind(kind) {}
    // Fails before any connection is tried, so the test needs no server and waits for no timeout.
    void Open() override { throw EDatabaseError(m_kind, QStringLiteral("panne simulée")); }

private:
    DbErrorKind m_kind;
};

// Uses no fixture, because the data module has to be one whose database cannot be opened. Whether
// the login is refused or the server is away, the launch turns to an offline start, finds no
// files, shows one box and returns kCodeConnexionImpossible.
TEST(LancementAncienneBorne, WithoutTheDatabaseTheKioskStartsOfflineAndEndsWhenItHasNoFiles)
{
    // This registration lasts beyond the test, so the last line of the test puts an empty routine
    // in its place.
    InstallAncienneBorne();
    struct Cas
    {
        const char *name;
        DbErrorKind kind;
        QStringList boxes;
    };
    const Cas cas[] = {
        {"both logins refused, no files",
         DbErrorKind::LoginRefused,
         {QStringLiteral("Aucune informations avec lesquels travailler.")}},
        {"server away, no files",
         DbErrorKind::CannotConnect,
         {QStringLiteral("Aucune informations avec lesquels travailler.")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.name);
        QTemporaryDir appData;
        const QByteArray avant = qgetenv("APPDATA");
        // An empty folder takes the place of the user's application data, so that kiosk files
        // already on the machine cannot turn the expected failure into a start.
        qputenv("APPDATA", appData.path().toLocal8Bit());
        // Kept so that the global pointer can be put back at the end of the case: the module below
        // lives for one turn of the loop, and DataModule1 must not be left pointing to it.
        TDataModule1 *global = DataModule1;
        TDataModule1 module(std::make_unique<ScanEleveServeurEnPanne>(c.kind));
        module.CommandLineSwitches = {QStringLiteral("-CUOLD")};
        module.DataModule1Create();
        ScriptedMessageResponder boxes;
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        TStartupContext context;
        context.Mode = TModeDemarrage::AncienneBorne;
        context.Arguments = module.CommandLineSwitches;
        context.Module = &module;
        EXPECT_EQ(LanceAncienneBorne(context), kCodeConnexionImpossible);
        QStringList shown;
        for (const MessageRequest &r : boxes.Shown())
            shown << r.text;
        // The whole list is compared, so an additional box, such as one about the failed
        // connection, would fail the case too.
        EXPECT_EQ(shown, c.boxes);
        DataModule1 = global;
        // A null value means that the variable did not exist before, so it is removed again;
        // setting it would leave an empty one behind.
        if (avant.isNull())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", avant);
    }
    RegisterModeRoutine(TModeDemarrage::AncienneBorne, {});
}

} // namespace
