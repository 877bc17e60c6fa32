#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// The name shared by the lock and the wake-up socket of the one instance.
extern const QString kNomInstanceUnique;

// The per-user folder holding the lock and the socket; tests point it at a
// private folder (an empty path gives back the default).
QString SingleInstanceFolder();
void SetSingleInstanceFolder(const QString &path);

// Keeps a second program of the same user from starting: the first one holds
// a lock file and listens on a local socket of the same name; the second one
// wakes it through that socket and steps aside.
class TSingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    explicit TSingleInstanceGuard(const QString &name = kNomInstanceUnique, QObject *parent = nullptr);
    ~TSingleInstanceGuard() override;

    enum class Result {
        Acquired,       // this process is the instance and listens for wake-ups until the guard is freed
        AlreadyRunning, // another instance holds the lock and has been woken
        Failed,         // the lock could not be taken nor tested: ErrorText() says why
    };
    Result Acquire();
    // After Failed: a French sentence naming the lock file and the cause.
    const QString &ErrorText() const { return m_error; }

Q_SIGNALS:
    // Another start of the program asked this instance to come to the front.
    void WakeUpRequested();

private:
    void Wake(const QString &socketPath);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};
