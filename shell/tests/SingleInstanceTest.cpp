/*
 * Checks that the first guard to take the lock in a folder keeps later ones out, and that
 * BringToFront restores the right window. The fixture gives each test its own temporary lock
 * folder, and several guards in one process play the part of several program starts. A refused
 * Acquire also wakes the holder, which shows up as a WakeUpRequested signal counted by a
 * QSignalSpy. The spy therefore has to be attached before the second guard tries the lock.
 * Failures to take the lock for other reasons must give Failed with a French explanation and wake
 * nobody.
 */
#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <unistd.h>

namespace {

using Result = TSingleInstanceGuard::Result;

class SingleInstance : public ::testing::Test
{
protected:
    // The folder setting is process-wide, while dir belongs to one test. Members are built before
    // this body runs, so the directory already exists when its path is handed over.
    SingleInstance() { SetSingleInstanceFolder(dir.path()); }
    // This body runs before dir is destroyed, so the setting stops naming the directory before it
    // is deleted.
    ~SingleInstance() override { SetSingleInstanceFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(SingleInstance, ASecondStartIsRefusedAndWakesTheFirst)
{
    TSingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), Result::Acquired);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(kNomInstanceUnique + QStringLiteral(".lock"))));
    QSignalSpy woken(&first, &TSingleInstanceGuard::WakeUpRequested);

    TSingleInstanceGuard second;
    EXPECT_EQ(second.Acquire(), Result::AlreadyRunning);
    // The signal may already have been delivered when this line is reached. QSignalSpy::wait only
    // reports a new emission, so without the count test first it would sit out the 5 seconds and
    // return false.
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
    EXPECT_EQ(woken.count(), 1);

    // Another program name is another instance.
    TSingleInstanceGuard other(QStringLiteral("{autre-programme}"));
    EXPECT_EQ(other.Acquire(), Result::Acquired);
}

TEST_F(SingleInstance, TheGuardIsFreeAgainOnceTheFirstHasEnded)
{
    {
        // The inner block ends the first guard's life before the next one is tried; its destructor
        // is what has to release the lock.
        TSingleInstanceGuard first;
        ASSERT_EQ(first.Acquire(), Result::Acquired);
    }
    TSingleInstanceGuard next;
    ASSERT_EQ(next.Acquire(), Result::Acquired);
    QSignalSpy woken(&next, &TSingleInstanceGuard::WakeUpRequested);
    TSingleInstanceGuard late;
    EXPECT_EQ(late.Acquire(), Result::AlreadyRunning);
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
}

TEST_F(SingleInstance, ASocketLeftByACrashDoesNotDeafenTheNextInstance)
{
    // The file takes the guard's name without the ".lock" suffix, so it blocks the place of the
    // wake-up socket and leaves the lock itself free. Acquire must succeed and still be able to
    // listen there.
    QFile leftover(QDir(dir.path()).filePath(kNomInstanceUnique));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    TSingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), Result::Acquired);
    QSignalSpy woken(&first, &TSingleInstanceGuard::WakeUpRequested);
    TSingleInstanceGuard second;
    EXPECT_EQ(second.Acquire(), Result::AlreadyRunning);
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
}


TEST_F(SingleInstance, OnlyAHeldLockMeansAnotherInstance)
{
    // Other accounts may walk through the test folder: only the modes below count.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile file(dir.filePath(QStringLiteral("fichier")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString readOnly = dir.filePath(QStringLiteral("lecture-seule"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther);
    const struct
    {
        const char *name;
        QString folder;
        // Root may write into a folder whatever its mode bits say, so the read-only case has to
        // give up those rights to fail at all.
        bool unprivileged;
        const char *cause;
    } cases[] = {
        {"a file where the folder should be", file.fileName(), false, "est un fichier et non un dossier"},
        {"a folder under a file", file.fileName() + QStringLiteral("/sous-dossier"), false,
         "n'existe pas et n'a pas pu être créé"},
        {"a read-only folder", readOnly, true, "QUIO n'a pas le droit d'écrire dans le dossier"},
    };
    // An instance of the default folder must not be woken by any of them.
    TSingleInstanceGuard running;
    ASSERT_EQ(running.Acquire(), Result::Acquired);
    QSignalSpy woken(&running, &TSingleInstanceGuard::WakeUpRequested);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetSingleInstanceFolder(c.folder);
        TSingleInstanceGuard guard;
        Result result;
        {
            // The holder lives in the inner block only, so the reduced rights cover Acquire and
            // end before the checks.
            std::unique_ptr<WithoutRootRights> plain;
            if (c.unprivileged)
                plain = std::make_unique<WithoutRootRights>();
            result = guard.Acquire();
        }
        EXPECT_EQ(result, Result::Failed);
        EXPECT_TRUE(guard.ErrorText().startsWith(
            QStringLiteral("QUIO ne peut pas vérifier qu'il n'est pas déjà ouvert : le verrou « %1")
                .arg(QDir(c.folder).filePath(kNomInstanceUnique + QStringLiteral(".lock")))))
            << guard.ErrorText().toStdString();
        EXPECT_TRUE(guard.ErrorText().contains(QString::fromUtf8(c.cause))) << guard.ErrorText().toStdString();
    }
    SetSingleInstanceFolder(dir.path());
    // The lock held by a live process is the one case that means "already running".
    TSingleInstanceGuard second;
    EXPECT_EQ(second.Acquire(), Result::AlreadyRunning);
    EXPECT_TRUE(second.ErrorText().isEmpty());
    EXPECT_TRUE(woken.count() == 1 || woken.wait(5000));
    // One wake-up in total: the three failed guards sent none, and the refused second guard sent
    // its own.
    EXPECT_EQ(woken.count(), 1);
}

TEST(BringToFront, RestoresTheMinimisedMainWindowRatherThanAnotherWindow)
{
    // This window is created first and minimised too, so picking the first window or the first
    // minimised one would restore the wrong one.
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
