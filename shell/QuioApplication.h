#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class QObject;

// The program's application object: an exception that a window lets escape
// from an event reaches HandleApplicationException instead of ending the
// program unexplained.
class TQuioApplication : public QApplication
{
public:
    TQuioApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The last handler of the program's errors, for the receiving window:
// a silent abort says nothing; a row changed by another user is shown and
// the program goes on; other database errors and network errors are shown,
// logged, and end the program (its state can no longer be trusted); other
// errors are shown and logged, and the program goes on.
void HandleApplicationException(QObject *receiver, const std::exception &error);
// An error after which the program ends whatever its kind (one that escaped
// the start-up, before any event loop): logged and shown with "QUIO va se
// fermer.", once, and the fatal exit asked. False for a silent abort and once
// the program is ending.
bool HandleFatalException(QObject *receiver, const std::exception &error);

constexpr int kCodeErreurFatale = 3;
// How the program ends after a fatal error; tests replace it.
void SetFatalErrorExit(std::function<void(int code)> exit);
// True once a fatal error has asked the program to end.
bool IsEndingOnFatalError();
