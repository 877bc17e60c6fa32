/*
 * Tests ConfirmWithCheckBox by playing the user on the real dialog. Each test installs a
 * ScopedModalHandler, which ShowModal calls with the dialog already shown instead of running an
 * event loop; the handler finds the controls by object name, clicks or types, then returns the
 * dialog's result. That result becomes the boolean answer being checked. A
 * ScriptedMessageResponder stands in for the reminder box where one may appear.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"

namespace {
// Pointers into the dialog's own children, valid only while the handler runs. A control that was
// not found is null, so Complete() must be checked before using them.
struct Controls
{
    QLabel *lblInfo;
    QCheckBox *cbValider;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    bool Complete() const { return lblInfo && cbValider && btnValider && btnAnnuler; }
};

Controls Find(QDialog &dialog)
{
    return {dialog.findChild<QLabel *>(QStringLiteral("lblInfo")),
            dialog.findChild<QCheckBox *>(QStringLiteral("cbValider")),
            dialog.findChild<QPushButton *>(QStringLiteral("btnValider")),
            dialog.findChild<QPushButton *>(QStringLiteral("btnAnnuler"))};
}

// Clicks near the left edge, on the tick mark. The layout can stretch the box well past its text,
// and a click at its centre could then land outside the area that reacts.
void Tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

TEST(ConfirmWithCheckBox, ValiderRemindsUntilTheBoxIsTicked)
{
    // One Ok is scripted for the one reminder expected; a second reminder would find no answer
    // left.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Becomes null by itself when the dialog is destroyed, which lets the end of the test check
    // its lifetime.
    QPointer<QDialog> shown;
    ScopedModalHandler user([&](QDialog &dialog) {
        shown = &dialog;
        const Controls c = Find(dialog);
        if (!c.Complete()) {
            ADD_FAILURE() << "a control is missing";
            // Nothing was clicked, so this is still the Rejected that ShowModal set before showing
            // the dialog.
            return dialog.result();
        }
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Demande de confirmation"));
        EXPECT_EQ(c.lblInfo->text(), QStringLiteral("Supprimer toutes les notes ?"));
        EXPECT_EQ(c.cbValider->text(), QStringLiteral("Je confirme la suppression"));
        EXPECT_FALSE(c.cbValider->isChecked());

        // First attempt, without the tick: the dialog must stay open and show the reminder.
        QTest::mouseClick(c.btnValider, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.Shown(),
                  QList<MessageRequest>({{MessageKind::Plain, QCoreApplication::applicationName(),
                                          "Veuillez confirmer votre demande.", MessageButtons::Ok}}));

        Tick(c.cbValider);
        EXPECT_TRUE(c.cbValider->isChecked());
        QTest::mouseClick(c.btnValider, Qt::LeftButton);
        // accept() hides the dialog and sets its result to Accepted, which the handler then
        // returns.
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    });

    EXPECT_TRUE(ConfirmWithCheckBox(QStringLiteral("Supprimer toutes les notes ?"),
                                    QStringLiteral("Je confirme la suppression")));
    // Still one box: the second press of Valider, with the tick, raised no further reminder.
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(shown.isNull()) << "the dialog outlives its question";
}

TEST(ConfirmWithCheckBox, EveryOtherWayOutAnswersFalseEvenWhenTicked)
{
    struct Case
    {
        const char *name;
        std::function<void(QDialog &, const Controls &)> leave;
    };
    const Case cases[] = {
        {"Annuler", [](QDialog &, const Controls &c) { QTest::mouseClick(c.btnAnnuler, Qt::LeftButton); }},
        {"Escape", [](QDialog &, const Controls &c) { QTest::keyClick(c.cbValider, Qt::Key_Escape); }},
        {"Enter", [](QDialog &, const Controls &c) { QTest::keyClick(c.cbValider, Qt::Key_Return); }},
        {"close box", [](QDialog &dialog, const Controls &) { dialog.close(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // No answer is scripted, so a message box opened on the way out would fail the test.
        ScriptedMessageResponder noBox;
        bool closed = false;
        ScopedModalHandler user([&](QDialog &dialog) {
            const Controls c = Find(dialog);
            if (!c.Complete()) {
                ADD_FAILURE() << "a control is missing";
                return dialog.result();
            }
            // Ticked first, so that a false answer comes from the way out and not from a missing
            // tick.
            Tick(c.cbValider);
            k.leave(dialog, c);
            // Read inside the handler, because ShowModal hides the dialog afterwards in any case.
            closed = !dialog.isVisible();
            return dialog.result();
        });
        EXPECT_FALSE(ConfirmWithCheckBox(QStringLiteral("Réinitialiser ?"), QStringLiteral("Je confirme")));
        // For "Enter" the expected value is false: the key leaves the dialog open with its initial
        // Rejected result, so the answer is still false. The other cases must have closed it
        // themselves.
        EXPECT_EQ(closed, std::string(k.name) != "Enter") << "Enter must not close the dialog";
    }
}

TEST(ConfirmWithCheckBox, ALongQuestionWrapsInsteadOfWideningTheDialog)
{
    struct Shape
    {
        int dialogWidth = 0, labelWidth = 0, labelHeight = 0;
    };
    // Opens the dialog with the given question and notes its sizes while it is visible. The
    // handler leaves it open; ShowModal hides it and the answer is ignored. If the label is
    // missing, the sizes stay at zero.
    const auto measure = [](const QString &question) {
        Shape shape;
        ScopedModalHandler user([&](QDialog &dialog) {
            QLabel *info = Find(dialog).lblInfo;
            if (!info) {
                ADD_FAILURE() << "lblInfo is missing";
                return dialog.result();
            }
            shape = {dialog.width(), info->width(), info->height()};
            // heightForWidth gives the height the wrapped text needs at this width; a smaller
            // label would hide its last lines.
            EXPECT_GE(info->height(), info->heightForWidth(info->width())) << "the question is cut";
            return dialog.result();
        });
        ConfirmWithCheckBox(question, QStringLiteral("Je confirme"));
        return shape;
    };

    const Shape brief = measure(QStringLiteral("Continuer ?"));
    const Shape wordy =
        measure(QStringLiteral("Cette opération remplace les horaires de toutes les classes de l'école. ")
                    .repeated(6));
    // Six repeats of the sentence may change the height only. Requiring more than three times the
    // height of the one-line question proves that the text really wrapped.
    EXPECT_EQ(wordy.dialogWidth, brief.dialogWidth);
    EXPECT_EQ(wordy.labelWidth, brief.labelWidth);
    EXPECT_GT(wordy.labelHeight, 3 * brief.labelHeight);
}
} // namespace
