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
// a silent abort says nothing; database and network errors are shown,
// logged, and end the program (its state can no longer be trusted); other
// errors are shown and logged, and the program goes on.
void HandleApplicationException(QObject *receiver, const std::exception &error);

constexpr int kCodeErreurFatale = 3;
// How the program ends after a fatal error; tests replace it.
void SetFatalErrorExit(std::function<void(int code)> exit);
// True once a fatal error has asked the program to end.
bool IsEndingOnFatalError();
