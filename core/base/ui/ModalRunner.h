#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the program is run here, so that a test can answer it.
// Returns the dialog's result (QDialog::Accepted, QDialog::Rejected or a done() code).
int ShowModal(QDialog &dialog);

// From then on, a window whose X window another program destroyed is closed
// (a dialog rejected) instead of staying modal for Qt with no window on
// screen. ShowModal installs it; idempotent.
void WatchVanishedWindows();

// Stands in for the user: receives the dialog already shown and modal, acts on it,
// and returns the result ShowModal gives back (often dialog.result() once the
// dialog has closed itself). A dialog the handler leaves open is hidden afterwards.
using ModalHandler = std::function<int(QDialog &dialog)>;

// Installs a handler for its own lifetime; the previous one comes back afterwards.
class ScopedModalHandler
{
public:
    explicit ScopedModalHandler(ModalHandler handler);
    ~ScopedModalHandler();
    ScopedModalHandler(const ScopedModalHandler &) = delete;
    ScopedModalHandler &operator=(const ScopedModalHandler &) = delete;

private:
    ModalHandler m_previous;
};
