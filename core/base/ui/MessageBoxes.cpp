/*
 * Answers the program's message requests with real QMessageBoxes and its tick-box confirmations
 * with TFrmConfirmationCheck. InstallMessageBoxes registers both, so that code which only knows
 * the Messages interface reaches them. Each path first asks CanAskUser; when nobody can answer,
 * the text goes to stderr and the refusing answer, or Ok for a plain notice, is returned at once.
 */
#include "core/base/ui/MessageBoxes.h"

#include "core/base/Messages.h"
#include "core/base/ui/Frm_ConfirmationCheck.h"
#include "core/base/ui/ModalRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {
// Without a window system or a user, a box would wait for ever.
bool CanAskUser()
{
    // A console QCoreApplication, or no application object at all, makes the cast null and counts
    // as having no user.
    return !IsUnattended() && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

class QtMessageResponder : public MessageResponder
{
public:
    // Blocks in the box's own event loop until it is answered. The box does not pass through
    // ShowModal, so a ScopedModalHandler does not see it.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        const bool yesNo = box.buttons == MessageButtons::YesNo;
        if (!CanAskUser()) {
            std::fprintf(stderr, "%s: %s\n", box.title.toUtf8().constData(), box.text.toUtf8().constData());
            return yesNo ? MessageAnswer::No : MessageAnswer::Ok;
        }

        QMessageBox dialog(IconOf(box.kind), box.title, box.text);
        if (yesNo) {
            QPushButton *yes = dialog.addButton(QMessageBox::Yes);
            yes->setText(QStringLiteral("&Oui"));
            QPushButton *no = dialog.addButton(QMessageBox::No);
            no->setText(QStringLiteral("&Non"));
            // Enter therefore answers Oui, while Escape and the close box answer Non.
            dialog.setDefaultButton(yes);
            dialog.setEscapeButton(no);
            dialog.exec();
            // Anything but a click on Oui counts as No, including a box closed from code with no
            // button clicked.
            return dialog.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
        }
        QPushButton *ok = dialog.addButton(QMessageBox::Ok);
        ok->setText(QStringLiteral("OK"));
        dialog.setDefaultButton(ok);
        dialog.setEscapeButton(ok);
        dialog.exec();
        return MessageAnswer::Ok;
    }

private:
    static QMessageBox::Icon IconOf(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::Plain:
            break;
        }
        // Reached by Plain. The switch has no default, which lets the compiler warn about a kind
        // left out.
        return QMessageBox::NoIcon;
    }
};
} // namespace

bool AskWithCheckBoxDialog(const QString &question, const QString &sentence)
{
    if (!CanAskUser()) {
        std::fprintf(stderr, "Demande de confirmation: %s\n", question.toUtf8().constData());
        return false;
    }
    // The form lives on the stack, so it is destroyed with its widgets once the answer is known.
    TFrmConfirmationCheck form;
    form.lblInfo->setText(question);
    form.cbValider->setText(sentence);
    return ShowModal(form) == QDialog::Accepted;
}

void InstallMessageBoxes()
{
    // Static because only its address is registered: it must outlive this call.
    static QtMessageResponder boxes;
    SetDefaultMessageResponder(&boxes);
    SetCheckBoxConfirmer(&AskWithCheckBoxDialog);
    // Boxes run their own loop, from before the first ShowModal too.
    WatchVanishedWindows();
}
