#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class SingleInstance : public ::testing::Test
{
protected:
    SingleInstance() { SetSingleInstanceFolder(dir.path()); }
    ~SingleInstance() override { SetSingleInstanceFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(SingleInstance, ASecondStartIsRefusedAndWakesTheFirst)
{
    TSingleInstanceGuard first;
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(kNomInstanceUnique + QStringLiteral(".lock"))));
    QSignalSpy woken(&first, &TSingleInstanceGuard::WakeUpRequested);

    TSingleInstanceGuard second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
    EXPECT_EQ(woken.count(), 1);

    // Another program name is another instance.
    TSingleInstanceGuard other(QStringLiteral("{autre-programme}"));
    EXPECT_TRUE(other.Acquire());
}

TEST_F(SingleInstance, TheGuardIsFreeAgainOnceTheFirstHasEnded)
{
    {
        TSingleInstanceGuard first;
        ASSERT_TRUE(first.Acquire());
    }
    TSingleInstanceGuard next;
    ASSERT_TRUE(next.Acquire());
    QSignalSpy woken(&next, &TSingleInstanceGuard::WakeUpRequested);
    TSingleInstanceGuard late;
    EXPECT_FALSE(late.Acquire());
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
}

TEST_F(SingleInstance, ASocketLeftByACrashDoesNotDeafenTheNextInstance)
{
    QFile leftover(QDir(dir.path()).filePath(kNomInstanceUnique));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    TSingleInstanceGuard first;
    ASSERT_TRUE(first.Acquire());
    QSignalSpy woken(&first, &TSingleInstanceGuard::WakeUpRequested);
    TSingleInstanceGuard second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
}

TEST(BringToFront, RestoresTheMinimisedMainWindowRatherThanAnotherWindow)
{
    QWidget other;
    other.setObjectName(QStringLiteral("FrmAutre"));
    other.showMinimized();
    QWidget main;
    main.setObjectName(QStringLiteral("FrmMain"));
    main.showMinimized();
    ASSERT_TRUE(main.isMinimized());

    BringToFront();
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(other.isMinimized());
}

} // namespace
