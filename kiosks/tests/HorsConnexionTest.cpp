// The kiosk's switch to its files: refused without the cache files, kept
// until the next start, and made by the first database step that fails.

#include "kiosks/HorsConnexion.h"
#include "core/base/Clock.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "platform/DbError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives TConnexionBorne through its two ways of going offline: StartOffline, which needs the four
// cache files, and a step given to Online that throws a database error. Either way the cache and
// the ini are switched over where the tests look at them, and the moment is written to the loss
// file. The members share one temporary folder, and the clock is fixed so that the loss file can
// be compared byte for byte.
class HorsConnexion : public ::testing::Test
{
protected:
    HorsConnexion() { Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 20, 30, 0)); }
    ~HorsConnexion() override { Clock::Reset(); }

    void CacheFiles(const QStringList &names)
    {
        // The files are left empty: being there is enough for StartOffline in these tests.
        for (const QString &n : names) {
            QFile f(dir.path() + QLatin1Char('/') + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QByteArray LossFile() const
    {
        QFile f(journal.Path(kFichierPerte));
        // A missing file reads as empty bytes, so a comparison with the full text also proves that
        // the file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first because the members below take its path when they are built; connexion comes
    // last because it is built from the three before it.
    QTemporaryDir dir;
    TCacheBorne cache{nullptr, TContexteCache{}, dir.path()};
    KioskIni ini{KioskProfile::MealKiosk, dir.path() + QStringLiteral("/ParametreRepas.ini")};
    TJournalBorne journal{dir.path()};
    TConnexionBorne connexion{cache, ini, journal};
};

TEST_F(HorsConnexion, StartRefusedWithoutEveryCacheFile)
{
    // Three of the four files: the staff file is the one left out.
    CacheFiles({TCacheBorne::FichierTypesRepas, TCacheBorne::FichierEleves, TCacheBorne::FichierClasses});
    QString message;
    EXPECT_FALSE(connexion.StartOffline(message));
    EXPECT_EQ(message, QStringLiteral("Aucune informations avec lesquels travailler."));
    EXPECT_FALSE(connexion.Offline());
    EXPECT_FALSE(journal.ConnectionLossFilePresent());
}

TEST_F(HorsConnexion, StartOfflineFromTheFiles)
{
    CacheFiles({TCacheBorne::FichierTypesRepas, TCacheBorne::FichierEleves, TCacheBorne::FichierClasses,
                TCacheBorne::FichierPersonnels});
    QString message;
    ASSERT_TRUE(connexion.StartOffline(message));
    EXPECT_TRUE(connexion.Offline());
    EXPECT_TRUE(cache.HorsConnexion());
    EXPECT_TRUE(ini.Offline); // the code and options come from the file
    EXPECT_EQ(connexion.StatusLine(), QStringLiteral("Vous êtes en mode hors connexion"));
    EXPECT_EQ(LossFile(), "Date de la perte; Heure de la perte\r\n15/01/2025;10:20:30\r\n");
    bool appele = false;
    // Once offline, Online answers false without calling the step.
    EXPECT_FALSE(connexion.Online([&] { appele = true; }));
    EXPECT_FALSE(appele);
}

TEST_F(HorsConnexion, FirstFailedStepSwitchesForTheRestOfTheRun)
{
    int etapes = 0;
    EXPECT_TRUE(connexion.Online([&] { ++etapes; }));
    EXPECT_FALSE(connexion.Offline());
    EXPECT_TRUE(connexion.StatusLine().isEmpty());

    EXPECT_FALSE(connexion.Online([&] {
        // Counted before the throw, so the failed step is included: one success and one failure
        // make the 2 checked at the end.
        ++etapes;
        throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("serveur injoignable"));
    }));
    EXPECT_TRUE(connexion.Offline());
    EXPECT_TRUE(ini.Offline);
    EXPECT_EQ(LossFile(), "Date de la perte; Heure de la perte\r\n15/01/2025;10:20:30\r\n");

    // A later loss keeps the first moment; no step runs any more.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 11, 0, 0, 0));
    connexion.GoOffline(QStringLiteral("encore"));
    EXPECT_FALSE(connexion.Online([&] { ++etapes; }));
    EXPECT_EQ(etapes, 2);
    EXPECT_EQ(LossFile(), "Date de la perte; Heure de la perte\r\n15/01/2025;10:20:30\r\n");
}

TEST_F(HorsConnexion, OtherErrorsAreNotALostDatabase)
{
    // An exception that is not a database error passes through Online to the caller and leaves the
    // kiosk online.
    EXPECT_THROW(connexion.Online([] { throw Exception(QStringLiteral("autre")); }), Exception);
    EXPECT_FALSE(connexion.Offline());
}

} // namespace
