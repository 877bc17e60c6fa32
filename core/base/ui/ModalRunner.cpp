#include "core/base/ui/ModalRunner.h"

#include <QDialog>

namespace {
ModalHandler &CurrentHandler()
{
    static ModalHandler handler;
    return handler;
}
} // namespace

int ShowModal(QDialog &dialog)
{
    ModalHandler handler = CurrentHandler();
    if (!handler)
        return dialog.exec();

    // As exec() would: modal and visible while the handler plays the user.
    const bool wasModal = dialog.testAttribute(Qt::WA_ShowModal);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int result = handler(dialog);
    dialog.hide();
    dialog.setAttribute(Qt::WA_ShowModal, wasModal);
    return result;
}

ScopedModalHandler::ScopedModalHandler(ModalHandler handler) : m_previous(std::move(CurrentHandler()))
{
    CurrentHandler() = std::move(handler);
}

ScopedModalHandler::~ScopedModalHandler()
{
    CurrentHandler() = std::move(m_previous);
}
