/*
 * Tests the message routines at two levels. With a ScriptedMessageResponder no window opens:
 * answers come from a list and the requests are recorded for comparison. The RealMessageBox tests
 * let a QMessageBox open and drive it from a timer, since its event loop blocks the calling test
 * until the box closes. The unattended test lies between the two: nothing may open, and the texts
 * must reach stderr.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"

// GoogleTest picks this up to print a request when a comparison fails, instead of dumping its
// bytes.
static void PrintTo(const MessageRequest &box, std::ostream *out)
{
    *out << "{kind " << int(box.kind) << ", \"" << box.title.toStdString() << "\", \""
         << box.text.toStdString() << "\", buttons " << int(box.buttons) << "}";
}

namespace {
// A plain message has no title of its own and carries the application's name.
QString appTitle()
{
    return QCoreApplication::applicationName();
}

TEST(Messages, RoutinesGiveTheScriptedAnswersAndRecordTheirBoxes)
{
    using enum MessageAnswer;
    // Answers are used up in call order: Yes and No for the two AskConfirmation calls, No for
    // AskWarning, Yes for ConfirmDeletion, then an Ok for each of the four notices.
    ScriptedMessageResponder boxes{Yes, No, No, Yes, Ok, Ok, Ok, Ok};

    EXPECT_TRUE(AskConfirmation(QStringLiteral("Enregistrer ?")));
    EXPECT_FALSE(AskConfirmation(QStringLiteral("Enregistrer ?")));
    EXPECT_FALSE(AskWarning(QStringLiteral("Écraser le fichier ?")));
    EXPECT_TRUE(ConfirmDeletion());
    ShowInfo(QStringLiteral("i"));
    ShowWarning(QStringLiteral("w"));
    ShowError(QStringLiteral("e"));
    ShowMessage(QStringLiteral("p"));

    const QList<MessageRequest> expected{
        {MessageKind::Question, "Confirmation", "Enregistrer ?", MessageButtons::YesNo},
        {MessageKind::Question, "Confirmation", "Enregistrer ?", MessageButtons::YesNo},
        {MessageKind::Warning, "Attention", "Écraser le fichier ?", MessageButtons::YesNo},
        {MessageKind::Question, "Confirmation",
         "Confirmez-vous la suppression définitive cette information ?", MessageButtons::YesNo},
        {MessageKind::Information, "Information", "i", MessageButtons::Ok},
        {MessageKind::Warning, "Attention", "w", MessageButtons::Ok},
        {MessageKind::Error, "Erreur", "e", MessageButtons::Ok},
        {MessageKind::Plain, appTitle(), "p", MessageButtons::Ok},
    };
    // Must stop the test on a mismatch, or the loop below could index past the end of the recorded
    // boxes.
    ASSERT_EQ(boxes.Shown().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(boxes.Shown()[i], expected[i]) << "box " << i;
}

TEST(Messages, AnUnscriptedOrMisfittingAnswerFailsInsteadOfWaiting)
{
    {
        // With an empty script the request is still recorded before the exception, hence the count
        // of one.
        ScriptedMessageResponder boxes;
        EXPECT_THROW(AskConfirmation(QStringLiteral("?")), Exception);
        EXPECT_EQ(boxes.Shown().size(), 1);
    }
    {
        // Ok does not answer a yes/no question, and below, Yes does not answer a box that only has
        // OK.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_THROW(AskWarning(QStringLiteral("?")), Exception);
    }
    {
        ScriptedMessageResponder boxes{MessageAnswer::Yes};
        EXPECT_THROW(ShowError(QStringLiteral("!")), Exception);
    }
}

TEST(Messages, UnattendedBoxesGoToStderrAndAnswerNon)
{
    // Should anything still open a window, answer it rather than hang the suite.
    ScopedModalHandler noDialog([](QDialog &dialog) {
        ADD_FAILURE() << "a dialog opened while unattended";
        // Accepted on purpose: if the tick-box dialog did open, its answer would be true and the
        // check on ticked would fail as well.
        return int(QDialog::Accepted);
    });
    // Message boxes run their own loop and bypass the handler above. This repeating timer fires
    // inside that loop and closes the box, so the test fails instead of hanging.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a box opened while unattended";
            box->close();
        }
    });
    watchdog.start(50);

    // Process-wide state: it is switched on just for the three calls and off again before the
    // results are checked, so that later tests can open boxes.
    SetUnattended(true);
    testing::internal::CaptureStderr();
    const bool confirmed = AskConfirmation(QStringLiteral("Continuer la mise à jour ?"));
    ShowError(QStringLiteral("Serveur injoignable"));
    const bool ticked =
        ConfirmWithCheckBox(QStringLiteral("Vider la table ?"), QStringLiteral("Je confirme"));
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    SetUnattended(false);

    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(err.contains(QStringLiteral("Continuer la mise à jour ?"))) << err.toStdString();
    // A line on stderr is the box's title, a colon and its text, so this also checks that the
    // error kept its title.
    EXPECT_TRUE(err.contains(QStringLiteral("Erreur: Serveur injoignable"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Vider la table ?"))) << err.toStdString();
}

// Plays the user on the next real message box once its event loop runs.
class NextMessageBox
{
public:
    // Create it before the call that opens the box, since that call blocks. The zero-delay timer
    // cannot fire until an event loop runs, which is normally the box's own. The object must stay
    // alive until then, because the callback writes to its members.
    explicit NextMessageBox(std::function<void(QMessageBox &)> act)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            // A modal widget of another type also gives null here and is reported as a missing
            // box.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box is open";
                return;
            }
            m_seen = true;
            act(*box);
            // An action that failed to close the box would block the test for ever, so the box is
            // closed here with a code that matches no button.
            if (box->isVisible()) {
                ADD_FAILURE() << "the box is still open";
                box->done(-1);
            }
        });
        m_timer.start(0);
    }
    // Tells a box that was really answered from a call that returned without opening one.
    bool Seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

// Sorted, because the order of the buttons in a box depends on the platform's style. Expected
// lists must be in sorted order too: "&Non" before "&Oui".
QStringList ButtonTexts(const QMessageBox &box)
{
    QStringList texts;
    for (QAbstractButton *button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

TEST(RealMessageBox, EachKindHasItsTitleIconAndFrenchButtons)
{
    struct Case
    {
        const char *name;
        // Takes the text and returns the answer, so that notices and questions fit in the same
        // table.
        std::function<bool(const QString &)> show;
        QString title;
        QMessageBox::Icon icon;
        QStringList buttons;
        QString defaultButton;
    };
    // Wraps a routine that returns nothing: the comma operator calls it, then yields false. The
    // shared check for false thus passes for notices and carries meaning only for the two
    // questions.
    const auto ok = [](void (*routine)(const QString &)) {
        return [routine](const QString &text) { return routine(text), false; };
    };
    const QStringList yesNo{"&Non", "&Oui"};
    const Case cases[] = {
        {"info", ok(ShowInfo), "Information", QMessageBox::Information, {"OK"}, "OK"},
        {"warning", ok(ShowWarning), "Attention", QMessageBox::Warning, {"OK"}, "OK"},
        {"error", ok(ShowError), "Erreur", QMessageBox::Critical, {"OK"}, "OK"},
        {"plain", ok(ShowMessage), appTitle(), QMessageBox::NoIcon, {"OK"}, "OK"},
        {"question", AskConfirmation, "Confirmation", QMessageBox::Question, yesNo, "&Oui"},
        {"warning question", AskWarning, "Attention", QMessageBox::Warning, yesNo, "&Oui"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextMessageBox user([&](QMessageBox &box) {
            EXPECT_EQ(box.windowTitle(), c.title);
            EXPECT_EQ(box.text(), QStringLiteral("Le texte"));
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(ButtonTexts(box), c.buttons);
            // A failed ASSERT leaves only this callback, before the Escape key is sent;
            // NextMessageBox then closes the box that is still open.
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.defaultButton()->text(), c.defaultButton);
            // Escape works for both layouts: it presses Non on a question and OK on a notice.
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_FALSE(c.show(QStringLiteral("Le texte")));
        // Without this check, a routine that opened no box and returned false would pass.
        EXPECT_TRUE(user.Seen());
    }
}

TEST(RealMessageBox, EscapeAndCloseBoxAnswerNonWhileOuiAndEnterConfirm)
{
    struct Case
    {
        const char *name;
        std::function<void(QMessageBox &)> act;
        bool expected;
    };
    // Compares the full text, including the "&" that marks the shortcut key. The return type is
    // spelled out because the two return statements have different types.
    const auto buttonNamed = [](QMessageBox &box, const QString &text) -> QAbstractButton * {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    // Enter is sent to the box and not to a button, so it checks the default button; the Oui and
    // Non rows click their button directly.
    const Case cases[] = {
        {"Escape", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"close box", [](QMessageBox &box) { box.close(); }, false},
        {"Enter", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"Oui", [&](QMessageBox &box) { QTest::mouseClick(buttonNamed(box, "&Oui"), Qt::LeftButton); }, true},
        {"Non", [&](QMessageBox &box) { QTest::mouseClick(buttonNamed(box, "&Non"), Qt::LeftButton); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before AskConfirmation, which returns only once the row's action has closed the
        // box.
        NextMessageBox user(c.act);
        EXPECT_EQ(AskConfirmation(QStringLiteral("Fermer l'année scolaire ?")), c.expected);
        EXPECT_TRUE(user.Seen());
    }
}
} // namespace
