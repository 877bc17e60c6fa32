/*
 * Sorts escaped exceptions into those to ignore, to report and to end the program on. notify()
 * catches them around event delivery and gives them to HandleApplicationException, which passes
 * the fatal ones on to HandleFatalException. The start-up calls the latter directly. Both share
 * g_ending, which limits the fatal message to one.
 */
#include "shell/QuioApplication.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "platform/DbError.h"

#include <QWidget>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {
std::function<void(int)> &FatalExit()
{
    static std::function<void(int)> exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

bool g_ending = false;

QString ClassName(const std::exception &error)
{
    // typeid on a reference gives the real type of the object, so an EDatabaseError is logged
    // under its own name. __cxa_demangle allocates with malloc, hence free; if it fails, the raw
    // name is used.
    const char *mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

QString WindowName(QObject *receiver)
{
    // The log names the window, not the button or field that received the event.
    if (auto *w = qobject_cast<QWidget *>(receiver))
        return w->window()->objectName();
    return receiver ? receiver->objectName() : QString();
}

QString MessageOf(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message();
    return QString::fromUtf8(error.what());
}

void Log(QObject *receiver, const std::exception &error)
{
    try {
        WriteExceptionLog(WindowName(receiver) + QLatin1Char(';') + ClassName(error) + QLatin1Char(';') +
                          MessageOf(error));
    } catch (const Exception &) {
        // A log that cannot be written must not hide the error itself.
    }
}
} // namespace

TQuioApplication::TQuioApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TQuioApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleApplicationException(receiver, e);
    }
    // The event counts as not handled.
    return false;
}

void HandleApplicationException(QObject *receiver, const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    // A post refused because another user changed the row leaves the
    // connection as it was: nothing was written, the user reads again.
    if (database && database->Kind() == DbErrorKind::RowChanged) {
        Log(receiver, error);
        ShowError(MessageOf(error) +
                  QStringLiteral("\n\nVos modifications n'ont pas été enregistrées : fermez et "
                                 "rouvrez la fenêtre pour voir les données à jour avant de "
                                 "recommencer."));
        return;
    }
    // A changed row has already returned above, so any database error left here is fatal.
    const bool fatal = database || dynamic_cast<const ENetworkError *>(&error);
    if (!fatal) {
        Log(receiver, error);
        ShowError(MessageOf(error));
        return;
    }
    HandleFatalException(receiver, error);
}

bool HandleFatalException(QObject *receiver, const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return false;
    Log(receiver, error);
    if (g_ending)
        return false; // one explanation is enough while the program ends
    // Set before the box opens: its event loop delivers events through notify(), and a second
    // failure there is then logged without another box.
    g_ending = true;
    ShowError(MessageOf(error) + QStringLiteral("\n\nQUIO va se fermer."));
    // By default this only asks the event loop to stop, so control comes back here and unwinds
    // normally.
    FatalExit()(kCodeErreurFatale);
    return true;
}

void SetFatalErrorExit(std::function<void(int)> exit)
{
    // An empty function restores the default exit, and clearing g_ending lets a later fatal error
    // be shown again.
    FatalExit() = exit ? std::move(exit) : [](int code) { QCoreApplication::exit(code); };
    g_ending = false;
}

bool IsEndingOnFatalError()
{
    return g_ending;
}
