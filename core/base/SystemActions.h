#pragma once

#include <QString>
#include <optional>

// The system actions of the kiosks: ending the session or the computer,
// ending a program, forcing Caps Lock.

// What ShutdownWindows asks of the system.
enum class TSessionEnd { PowerOff, Halt, Reboot, LogOff };

// The system's session manager (logind on the workstations); tests install a
// recording one. Each call says whether the system accepted the request.
class TSessionManager
{
public:
    virtual ~TSessionManager();
    virtual bool End(TSessionEnd action, bool force) = 0;
};

// logind over the system bus: PowerOff, Halt, Reboot, and Terminate of this
// process's own session.
TSessionManager &LogindSessionManager();

// Installs a session manager for its own lifetime; the previous one comes back afterwards.
class ScopedSessionManager
{
public:
    explicit ScopedSessionManager(TSessionManager &manager);
    ~ScopedSessionManager();
    ScopedSessionManager(const ScopedSessionManager &) = delete;
    ScopedSessionManager &operator=(const ScopedSessionManager &) = delete;

private:
    TSessionManager *m_previous;
};

// mode 0 = power off, 1 = shut down (halt), 2 = restart, 3 = log off; any
// other mode does nothing and gives false. `force` is passed on (logind has
// no way for a user to skip the applications' inhibitors, so it is advisory
// there). True when the system accepted the request.
bool ShutdownWindows(bool force, int mode);

// Ends (SIGKILL, as an outright termination) every process of the current
// user whose executable name, or full executable path, equals exeName without
// regard to case; the processes of other users are never touched, nor this
// process. The result is that of the last termination tried (false when none
// matched).
bool KillProcessByName(const QString &exeName);

// The Caps Lock state of the keyboard: X11 when the program runs on X11;
// elsewhere it cannot be read nor set. Tests install a recording one.
class TCapsLockKeyboard
{
public:
    virtual ~TCapsLockKeyboard();
    // nullopt when the state cannot be read.
    virtual std::optional<bool> IsOn() = 0;
    virtual bool Set(bool on) = 0;
};
// The X11 keyboard (libX11 loaded at first use; none needed to build).
TCapsLockKeyboard &X11CapsLockKeyboard();

class ScopedCapsLockKeyboard
{
public:
    explicit ScopedCapsLockKeyboard(TCapsLockKeyboard &keyboard);
    ~ScopedCapsLockKeyboard();
    ScopedCapsLockKeyboard(const ScopedCapsLockKeyboard &) = delete;
    ScopedCapsLockKeyboard &operator=(const ScopedCapsLockKeyboard &) = delete;

private:
    TCapsLockKeyboard *m_previous;
};

// Changes Caps Lock only when it differs from `on`; nothing when the state
// cannot be read (not on X11).
void SetCapsLock(bool on);
// nullopt when the state cannot be read.
std::optional<bool> IsCapsLockOn();
void CapsLockOn();
void CapsLockOff();
