/*
 * Passes errors of several kinds to HandleApplicationException and checks what follows: the boxes
 * shown, the entries logged and whether the program is asked to end. The fixture sends the log to
 * a temporary folder and replaces the final exit with a lambda that stores its code, so the test
 * process goes on running. A lost connection ends the program, while a changed row or an ordinary
 * exception is only shown and logged. EAbort leaves neither a box nor a log entry.
 */
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "platform/DbError.h"
#include "shell/QuioApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>
#include <stdexcept>

namespace {

class ExceptionHandler : public ::testing::Test
{
protected:
    ExceptionHandler()
    {
        // Kept because the variable belongs to the whole process; the destructor puts it back for
        // the tests that follow.
        m_appData = qgetenv("APPDATA");
        qputenv("APPDATA", dir.path().toUtf8());
        SetFatalErrorExit([this](int code) { exitCode = code; });
        window.setObjectName(QStringLiteral("FrmEssai"));
        // Left without a name on purpose: the log must then take "FrmEssai" from the window that
        // holds the widget. The window owns and deletes it.
        child = new QWidget(&window);
    }
    ~ExceptionHandler() override
    {
        // The stored lambda captures this, so it must go before the fixture does.
        SetFatalErrorExit(nullptr);
        qputenv("APPDATA", m_appData);
    }
    QByteArray Log() const
    {
        QFile f(ExceptionLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QWidget window;
    QWidget *child;
    // Stays empty until the exit is asked for, which tells "no exit" apart from an exit with code
    // 0.
    std::optional<int> exitCode;

private:
    QByteArray m_appData;
};

TEST_F(ExceptionHandler, DatabaseAndNetworkErrorsAreShownLoggedAndEndTheProgramOnce)
{
    // One answer for two errors: the second must not open a box.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    HandleApplicationException(child, EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("Serveur perdu\nici")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Serveur perdu")));
    EXPECT_EQ(exitCode, kCodeErreurFatale);
    // The line break inside the message is logged as a space, so that one error stays one line of
    // the log.
    EXPECT_TRUE(Log().endsWith(";FrmEssai;EDatabaseError;Serveur perdu ici\r\n")) << Log().constData();
    EXPECT_TRUE(IsEndingOnFatalError());

    // A second error while the program ends is logged but asks nothing more.
    HandleApplicationException(child, ENetworkError(QStringLiteral("Délai dépassé")));
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(Log().count('\n'), 2);
}

TEST_F(ExceptionHandler, OtherErrorsAreShownAndLoggedAndTheProgramGoesOn)
{
    // Two answers for three errors, since EAbort must pass in silence.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    HandleApplicationException(child, Exception(QStringLiteral("Date invalide")));
    HandleApplicationException(&window, std::runtime_error("bad"));
    HandleApplicationException(child, EAbort());
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Date invalide"));
    EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("bad"));
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_FALSE(IsEndingOnFatalError());
    const QByteArray log = Log();
    EXPECT_TRUE(log.contains(";FrmEssai;Exception;Date invalide\r\n")) << log.constData();
    EXPECT_TRUE(log.contains(";FrmEssai;std::runtime_error;bad\r\n")) << log.constData();
    EXPECT_FALSE(log.contains("abort"));
}

// Another user changed the row: nothing was written and the connection is
// as it was. The user is told to read again; the program goes on.
TEST_F(ExceptionHandler, ARowChangedByAnotherUserIsShownAndTheProgramGoesOn)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    HandleApplicationException(child, EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage()));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(RowChangedMessage()));
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("rouvrez la fenêtre")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_FALSE(IsEndingOnFatalError());
    EXPECT_TRUE(Log().contains(";FrmEssai;EDatabaseError;")) << Log().constData();

    // A lost connection still ends the program.
    HandleApplicationException(child,
                               EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("Serveur perdu")));
    EXPECT_EQ(exitCode, kCodeErreurFatale);
}

} // namespace
