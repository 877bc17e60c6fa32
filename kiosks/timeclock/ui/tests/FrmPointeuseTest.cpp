// The time clock's window on the small demo school: cards typed as keys and
// Enter into the window, the profile panel's lines and photo, its four
// seconds, and a card read while a profile is shown.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/timeclock/ui/Frm_Pointeuse.h"
#include "model/school/Class_Personnel.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// As a base class of the fixture it registers the schemas before the fixture's members, and so the
// data module, are built.
struct FrmPointeuseSchemaDabord
{
    FrmPointeuseSchemaDabord()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

// Counts pairs, not scans: a departure completes an existing row and leaves the number unchanged.
int FrmPointeuseCompte()
{
    return FirstValue(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_POINTEUSSE WHERE ANNEE_SCOLAIRE = 2024")).toInt();
}

// Opens the real window on a fresh demo school for each test. Database, parameters, photo and
// clock are all prepared before the window, because showing it already reads GlobalParams.
class FrmPointeuseFenetre : private FrmPointeuseSchemaDabord, public ::testing::Test
{
protected:
    FrmPointeuseFenetre() : env(std::make_unique<TestDataModule>())
    {
        // GlobalParams is shared by the whole program, so it is copied before the test changes it
        // and put back in the destructor.
        saved = GlobalParams;
        school = BuildSchoolFixture({30, 0, 2024});
        ExecSql(QStringLiteral("DELETE FROM PERSONNEL_POINTEUSSE"));
        GlobalParams.ANNEE = 2024;
        // Selects the lookup by matricule, which the codes PM1 and PM2 set below depend on.
        GlobalParams.RFID_REPAS = false;
        for (int i = 0; i < 2; ++i) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = :m WHERE PERSONNEL_ID = :id"));
            q.ParamByName(QStringLiteral("m")).SetAsString(QStringLiteral("PM%1").arg(i + 1));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(school.staffIds.value(i));
            q.ExecSQL();
        }
        nomPremier = FirstValue(QStringLiteral("SELECT NOM FROM PERSONNEL WHERE PERSONNEL_ID = %1")
                                    .arg(school.staffIds.value(0)))
                         .toString();
        // The first member has a photo.
        QImage photo(214, 258, QImage::Format_RGB32);
        // At 214 by 258 the picture is exactly twice the 107 by 129 frame, so the window has to
        // scale it down.
        photo.fill(QColor(200, 170, 140));
        QPainter p(&photo);
        p.setBrush(QColor(90, 60, 40));
        p.drawEllipse(QRect(57, 40, 100, 120));
        // The painter must let go of the image before it is handed over.
        p.end();
        TPersonnel membre;
        membre.Id = school.staffIds.value(0);
        membre.SetPhoto(photo);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 8, 0, 0));
        fenetre = std::make_unique<TFrmPointeuse>();
        fenetre->resize(1024, 768);
        // Showing the window triggers StartTimeClock(). Before that, panProfil, edCarte and the
        // labels the tests read are null pointers.
        fenetre->show();
        QTest::qWait(10);
    }
    ~FrmPointeuseFenetre() override
    {
        // The window goes while the database module still exists; env, declared first, is
        // destroyed last.
        fenetre.reset();
        GlobalParams = saved;
        Clock::Reset();
    }

    // Types a code as the reader does: keys to the window, then Enter. They go to the window and
    // not to edCarte, so the reader's own key handling is tested, and the short wait lets pending
    // events run.
    void Badge(const QString &code)
    {
        QTest::keyClicks(fenetre.get(), code);
        QTest::keyClick(fenetre.get(), Qt::Key_Return);
        QTest::qWait(5);
    }
    // Calls the timer's slot directly, one call for each second of display, so the tests do not
    // have to wait in real time.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            fenetre->timerAffichageProfilTimer();
    }

    std::unique_ptr<TestDataModule> env;
    TQuioGlobalParams saved;
    SchoolFixtureResult school;
    QString nomPremier;
    std::unique_ptr<TFrmPointeuse> fenetre;
};

// Follows one member through arrival, display and departure.
TEST_F(FrmPointeuseFenetre, AScanShowsTheProfileForFourTicksThenTheCardPanel)
{
    EXPECT_EQ(fenetre->windowTitle(), QStringLiteral("FrmPointeuse"));
    EXPECT_FALSE(fenetre->panProfil->isVisible());
    // Saving a picture fails if its directory does not exist.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(fenetre->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmPointeuse_Attente.png")));
    Badge(QStringLiteral("PM1"));
    EXPECT_TRUE(fenetre->panProfil->isVisible());
    EXPECT_EQ(fenetre->lblMessage->text(), QStringLiteral("Bienvenue !"));
    EXPECT_EQ(fenetre->lblNom->text(), nomPremier);
    ASSERT_FALSE(fenetre->imgPhoto->pixmap().isNull());
    EXPECT_EQ(fenetre->imgPhoto->pixmap().size(), QSize(107, 129));
    EXPECT_EQ(FrmPointeuseCompte(), 1);
    EXPECT_TRUE(fenetre->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmPointeuse_Bienvenue.png")));

    // After three ticks the counter stands at 3 and the profile is still there; the fourth hides
    // it and stops the timer.
    Ticks(3);
    EXPECT_TRUE(fenetre->panProfil->isVisible());
    Ticks(1);
    EXPECT_FALSE(fenetre->panProfil->isVisible());
    EXPECT_FALSE(fenetre->timerAffichageProfil->isActive());

    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0));
    Badge(QStringLiteral("PM1"));
    EXPECT_EQ(fenetre->lblMessage->text(), QStringLiteral("À bientôt !"));
    // Still one row: the scan at 12:00 closed the pair opened at 08:00.
    EXPECT_EQ(FrmPointeuseCompte(), 1);
}

// Two ticks into the first profile, the same card is read again and then another one. The repeat,
// two seconds after the arrival, is ignored; the second member replaces the profile and sets the
// counter from 2 back to 0.
TEST_F(FrmPointeuseFenetre, ACardReadDuringTheDisplayIsServedAndTheSameCardCountsOnce)
{
    Badge(QStringLiteral("PM1"));
    Ticks(2);
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 8, 0, 2));
    Badge(QStringLiteral("PM1")); // the reader again, the same person
    Badge(QStringLiteral("PM2"));
    EXPECT_EQ(fenetre->lblMessage->text(), QStringLiteral("Bienvenue !"));
    EXPECT_NE(fenetre->lblNom->text(), nomPremier);
    EXPECT_EQ(fenetre->DisplayCounter(), 0); // the second member gets his own four seconds
    // One open pair for each of the two members.
    EXPECT_EQ(FrmPointeuseCompte(), 2);
}

// The first member is shown beforehand so that the lines and the photo hold something the unknown
// card has to clear.
TEST_F(FrmPointeuseFenetre, AnUnknownCardClearsTheLinesAndABlankOneDoesNothing)
{
    Badge(QStringLiteral("PM1"));
    Ticks(4);
    Badge(QStringLiteral("INCONNU"));
    EXPECT_TRUE(fenetre->panProfil->isVisible());
    EXPECT_EQ(fenetre->lblMessage->text(), QStringLiteral("Carte non reconnue"));
    EXPECT_TRUE(fenetre->lblNom->text().isEmpty());
    EXPECT_TRUE(fenetre->lblPrenom->text().isEmpty());
    EXPECT_TRUE(fenetre->imgPhoto->pixmap().isNull());
    EXPECT_FALSE(fenetre->timerAffichageProfil->isActive());

    Ticks(4);
    // Hidden beforehand so that the check after the blank code would notice the panel being opened
    // again.
    fenetre->panProfil->hide();
    Badge(QStringLiteral("   "));
    EXPECT_FALSE(fenetre->panProfil->isVisible());
    // The only row is the first member's arrival; the unknown and the blank code added none.
    EXPECT_EQ(FrmPointeuseCompte(), 1);
}

} // namespace
