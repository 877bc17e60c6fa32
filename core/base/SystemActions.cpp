/*
 * Carries out the workstation actions: asks logind over D-Bus to end the session or the computer,
 * kills processes found through /proc, and reads or sets Caps Lock through libX11. The session and
 * Caps Lock functions work through a current-object pointer that starts at the real implementation
 * and that the Scoped classes replace and put back; KillProcessByName acts on the system directly.
 * Those pointers have no lock, so a replacement must not run while another thread uses them.
 */
#include "core/base/SystemActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

TSessionManager::~TSessionManager() = default;
TCapsLockKeyboard::~TCapsLockKeyboard() = default;

namespace {
// Through syscall(2): the C library's wrappers are not declared for C++ in every release.
int OpenPidFd(pid_t pid)
{
    // The descriptor is negative on failure, for instance when the process has already ended. The
    // caller closes it.
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool SignalPidFd(int pidfd, int signal)
{
    // With no signal information given, the kernel fills it in as it does for kill().
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// A call answered without error counts as accepted.
QDBusMessage CallLogind(const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, path, interface, method);
    call.setArguments(arguments);
    // Blocks the calling thread for up to ten seconds. A timeout comes back as an error message,
    // so callers see it as a refusal.
    return QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
}

// The logind session this process belongs to, else the one the login gave.
QString OwnSessionPath()
{
    // The cast to uint matters: logind declares this argument as an unsigned 32-bit integer, and
    // D-Bus matches calls on the exact type.
    const QDBusMessage byPid = CallLogind(kLogindManagerPath, kLogindManager, QStringLiteral("GetSessionByPID"),
                                          {QVariant::fromValue(uint(::getpid()))});
    // The argument list is tested as well as the type, because constFirst() must not be called on
    // an empty list.
    if (byPid.type() == QDBusMessage::ReplyMessage && !byPid.arguments().isEmpty())
        return qvariant_cast<QDBusObjectPath>(byPid.arguments().constFirst()).path();
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        return QString();
    const QDBusMessage byId = CallLogind(kLogindManagerPath, kLogindManager, QStringLiteral("GetSession"), {id});
    if (byId.type() == QDBusMessage::ReplyMessage && !byId.arguments().isEmpty())
        return qvariant_cast<QDBusObjectPath>(byId.arguments().constFirst()).path();
    return QString();
}

class TLogindSessionManager final : public TSessionManager
{
public:
    bool End(TSessionEnd action, bool force) override
    {
        if (!QDBusConnection::systemBus().isConnected())
            return false;
        // interactive = false: a kiosk has nobody to answer an authentication prompt.
        const QVariantList notInteractive{false};
        // A default message is of the invalid type, so an action that no case handles would end as
        // "not accepted".
        QDBusMessage reply;
        switch (action) {
        case TSessionEnd::PowerOff:
            reply = CallLogind(kLogindManagerPath, kLogindManager, QStringLiteral("PowerOff"), notInteractive);
            break;
        case TSessionEnd::Halt:
            reply = CallLogind(kLogindManagerPath, kLogindManager, QStringLiteral("Halt"), notInteractive);
            break;
        case TSessionEnd::Reboot:
            reply = CallLogind(kLogindManagerPath, kLogindManager, QStringLiteral("Reboot"), notInteractive);
            break;
        case TSessionEnd::LogOff: {
            const QString session = OwnSessionPath();
            if (session.isEmpty())
                return false;
            // Sent to the session's own object rather than to the manager, and Terminate takes no
            // argument, hence no interactive flag.
            reply = CallLogind(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Terminate"));
            break;
        }
        }
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

// Gives a reference to the pointer itself, so that ScopedSessionManager can replace it. As a local
// static it is set at first use, whatever the order in which other globals are built.
TSessionManager *&CurrentSessionManager()
{
    static TSessionManager *manager = &LogindSessionManager();
    return manager;
}

// Reads "Uid:\treal\teffective\tsaved\tfs" of /proc/<pid>/status.
bool BelongsToUser(const QString &procDir, uid_t user)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // /proc files report a size of 0, so atEnd() is true at once: read to the end instead.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Uid:"))
            continue;
        // simplified() turns the tabs into single spaces, so "Uid:\t1000\t1000\t1000\t1000" splits
        // into four fields, of which the first three are compared.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 3)
            return false;
        // Real, effective and saved ids must all match: a set-uid program started by user 1000
        // shows 1000, 0, 0 and is left alone.
        for (int i = 0; i < 3; ++i)
            if (ids[i].toLongLong() != qlonglong(user))
                return false;
        return true;
    }
    return false;
}

// Replaceable in the same way as CurrentSessionManager().
TCapsLockKeyboard *&CurrentKeyboard()
{
    static TCapsLockKeyboard *keyboard = &X11CapsLockKeyboard();
    return keyboard;
}

bool RunsOnX11()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == QStringLiteral("xcb");
    // Without a GUI application there is no platform name to ask, so the environment decides. A
    // Wayland session often sets DISPLAY too, for XWayland, so DISPLAY alone does not prove X11.
    return !qEnvironmentVariable("DISPLAY").isEmpty() && qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

// The few Xlib/XKB calls needed, taken from libX11 at run time.
class TX11CapsLockKeyboard final : public TCapsLockKeyboard
{
    // XkbStateRec of <X11/XKBlib.h>, whose layout is part of the X11 ABI.
    struct XkbState {
        // XkbGetState writes straight into this memory: reordering or resizing a field would make
        // locked_mods read another byte.
        unsigned char group, locked_group;
        unsigned short base_group, latched_group;
        unsigned char mods, base_mods, latched_mods, locked_mods, compat_state, grab_mods, compat_grab_mods,
            lookup_mods, compat_lookup_mods;
        unsigned short ptr_buttons;
    };
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using UseExtension = int (*)(void *, int *, int *);
    using GetState = int (*)(void *, unsigned, XkbState *);
    using LockModifiers = int (*)(void *, unsigned, unsigned, unsigned);
    static constexpr unsigned kUseCoreKeyboard = 0x0100;
    static constexpr unsigned kLockMask = 1u << 1; // Caps Lock

    // Entries stay null until resolved; Load() hands the table out only when all five are set.
    struct Api {
        OpenDisplay open = nullptr;
        CloseDisplay close = nullptr;
        UseExtension useExtension = nullptr;
        GetState getState = nullptr;
        LockModifiers lockModifiers = nullptr;
    };

    static const Api *Load()
    {
        // Filled once, at the first call, and a failure is remembered too: there is no second try.
        // The pointers outlive the local QLibrary because its destructor does not unload the
        // library.
        static const Api api = [] {
            Api a;
            // Asking for major version 6 finds libX11.so.6, which is present without the
            // development package that brings the plain libX11.so.
            QLibrary x11(QStringLiteral("X11"), 6);
            if (!x11.load())
                return a;
            a.open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
            a.close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
            a.useExtension = reinterpret_cast<UseExtension>(x11.resolve("XkbUseExtension"));
            a.getState = reinterpret_cast<GetState>(x11.resolve("XkbGetState"));
            a.lockModifiers = reinterpret_cast<LockModifiers>(x11.resolve("XkbLockModifiers"));
            return a;
        }();
        const bool complete = api.open && api.close && api.useExtension && api.getState && api.lockModifiers;
        return complete ? &api : nullptr;
    }

    // Runs `work` on a display of its own (opened and closed around it).
    template <typename Work> static auto WithDisplay(Work work) -> decltype(work(nullptr, nullptr))
    {
        const Api *api = RunsOnX11() ? Load() : nullptr;
        // The empty braces take the return type of `work`: nullopt for IsOn(), false for Set().
        if (!api)
            return {};
        // A null name means the display given by DISPLAY.
        void *display = api->open(nullptr);
        if (!display)
            return {};
        int major = 1, minor = 0;
        // `work` must finish before the display is closed. A server without XKB gives the same
        // empty result as no display at all.
        auto result = api->useExtension(display, &major, &minor) ? work(api, display) : decltype(work(api, display)){};
        api->close(display); // flushes the request
        return result;
    }

public:
    std::optional<bool> IsOn() override
    {
        return WithDisplay([](const Api *api, void *display) -> std::optional<bool> {
            XkbState state{};
            // XkbGetState returns 0 (Success) when it worked, unlike the two other XKB calls here,
            // where 0 is failure.
            if (api->getState(display, kUseCoreKeyboard, &state) != 0)
                return std::nullopt;
            // Looks at locked_mods rather than mods, which also counts modifiers that are merely
            // held down.
            return (state.locked_mods & kLockMask) != 0;
        });
    }
    bool Set(bool on) override
    {
        return WithDisplay([on](const Api *api, void *display) {
            // The first mask chooses which modifiers change and the second gives their new state.
            // Naming only Lock leaves the others, such as Num Lock, as they were.
            return api->lockModifiers(display, kUseCoreKeyboard, kLockMask, on ? kLockMask : 0) != 0;
        });
    }
};
} // namespace

TSessionManager &LogindSessionManager()
{
    static TLogindSessionManager manager;
    return manager;
}

// m_previous is read before the body replaces the pointer, so nested scopes must end in reverse
// order. The manager is not owned and must outlive the scope.
ScopedSessionManager::ScopedSessionManager(TSessionManager &manager) : m_previous(CurrentSessionManager())
{
    CurrentSessionManager() = &manager;
}

ScopedSessionManager::~ScopedSessionManager()
{
    CurrentSessionManager() = m_previous;
}

bool ShutdownWindows(bool force, int mode)
{
    // The position is the public mode number, so 2 gives Reboot; reordering the entries would
    // change what callers get.
    static constexpr TSessionEnd kModes[] = {TSessionEnd::PowerOff, TSessionEnd::Halt, TSessionEnd::Reboot,
                                             TSessionEnd::LogOff};
    if (mode < 0 || mode >= int(std::size(kModes)))
        return false;
    return CurrentSessionManager()->End(kModes[mode], force);
}

bool KillProcessByName(const QString &exeName)
{
    if (exeName.isEmpty())
        return false;
    const uid_t user = ::getuid();
    const pid_t self = ::getpid();
    bool result = false;
    // The list is taken once: a process started during the loop is not seen.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : pids) {
        bool numeric = false;
        // Entries such as "self" or "sys" are not numbers and drop out here.
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric || pid == self)
            continue;
        // The descriptor pins this very process: a number reused after the
        // checks below cannot receive the signal.
        const int pidfd = OpenPidFd(pid);
        if (pidfd < 0)
            continue;
        const QString procDir = QStringLiteral("/proc/") + entry;
        // The target is empty for a kernel thread or a process whose link this user may not read;
        // such a process never matches.
        QString exe = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
        // Linux adds this suffix once the file has been removed or replaced, as an upgrade does to
        // a running program. "/opt/app (deleted)" is compared as "/opt/app".
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        // "/opt/app" is matched by the name "app" as well as by its full path.
        const bool matches = !exe.isEmpty() &&
                             (exe.compare(exeName, Qt::CaseInsensitive) == 0 ||
                              QFileInfo(exe).fileName().compare(exeName, Qt::CaseInsensitive) == 0);
        if (matches && BelongsToUser(procDir, user))
            result = SignalPidFd(pidfd, SIGKILL);
        ::close(pidfd);
    }
    return result;
}

TCapsLockKeyboard &X11CapsLockKeyboard()
{
    static TX11CapsLockKeyboard keyboard;
    return keyboard;
}

// Nests like ScopedSessionManager, and the keyboard must likewise outlive it.
ScopedCapsLockKeyboard::ScopedCapsLockKeyboard(TCapsLockKeyboard &keyboard) : m_previous(CurrentKeyboard())
{
    CurrentKeyboard() = &keyboard;
}

ScopedCapsLockKeyboard::~ScopedCapsLockKeyboard()
{
    CurrentKeyboard() = m_previous;
}

void SetCapsLock(bool on)
{
    // Taken once, so the state is read from and written to the same keyboard.
    TCapsLockKeyboard &keyboard = *CurrentKeyboard();
    const std::optional<bool> state = keyboard.IsOn();
    // Testing `state` first keeps "unknown" apart from "known to be off"; an unknown state is
    // never dereferenced.
    if (state && *state != on)
        keyboard.Set(on);
}

std::optional<bool> IsCapsLockOn()
{
    return CurrentKeyboard()->IsOn();
}

void CapsLockOn()
{
    SetCapsLock(true);
}

void CapsLockOff()
{
    SetCapsLock(false);
}
