/*
 * Checks the broadcast of window messages by sending them to small recording widgets and looking
 * at what each one kept. A test builds its widgets, registers those that are not windows of their
 * own, sends one message object and reads the records straight after. Receivers share that object,
 * so pointers travel in its parameters and an answer comes back in its result. The receiver
 * registry outlives a single test, hence the unregistering at the end of the tests that register.
 */
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include "shell/tests/ReceivedMessage.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

// Records what reaches it and may act while handling the message.
class Recorder : public QWidget
{
public:
    explicit Recorder(QWidget *parent = nullptr) : QWidget(parent) {}
    QList<Received> received;
    std::function<void(TWindowMessage &)> onMessage;

protected:
    void customEvent(QEvent *event) override
    {
        // The cast is unchecked: a test must send these widgets no other event in the custom
        // range.
        auto *m = static_cast<TWindowMessage *>(event);
        // Recorded before the callback runs, so the entry holds the parameters as received,
        // whatever the callback changes or deletes.
        received.append({m->type(), m->WParam, m->LParam});
        if (onMessage)
            onMessage(*m);
    }
};

struct Pupil
{
    int id;
};
struct SchoolClass
{
    QString code;
};

TEST(WindowMessages, ReachRegisteredReceiversBeforeSendReturnsWithTheirParameters)
{
    Recorder host;
    auto *docked = new Recorder(&host);
    // A child widget is not a top-level window, so only registration brings the message to it.
    RegisterMessageReceiver(docked);
    Pupil pupil{42};
    SchoolClass classe{QStringLiteral("1G A")};

    // The parameters carry addresses of locals, valid here because both objects outlive the send.
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(&pupil),
                     TWindowMessage::FromPointer(&classe));
    SendToAllWindows(m);

    // No event loop ran: the delivery was synchronous.
    ASSERT_EQ(docked->received.size(), 1);
    EXPECT_EQ(docked->received[0].type, 6024);
    EXPECT_EQ(m.WParamAs<Pupil>(), &pupil);
    EXPECT_EQ(reinterpret_cast<Pupil *>(docked->received[0].wParam)->id, 42);
    EXPECT_EQ(reinterpret_cast<SchoolClass *>(docked->received[0].lParam)->code, QStringLiteral("1G A"));
    // The top-level host is a window of its own and gets it once too.
    EXPECT_EQ(host.received.size(), 1);
    UnregisterMessageReceiver(docked);
}

TEST(WindowMessages, EveryFormOnceButNotMenusOrUnregisteredChildren)
{
    Recorder shown;
    shown.show();
    Recorder hidden;
    Recorder registeredTopLevel;
    RegisterMessageReceiver(&registeredTopLevel);
    // Registered twice and also a top-level window, it must still count a single message.
    RegisterMessageReceiver(&registeredTopLevel);
    auto *child = new Recorder(&shown);
    QMenu menu;
    bool menuReached = false;
    struct MenuFilter : QObject
    {
        bool *flag;
        explicit MenuFilter(bool *f) : flag(f) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            *flag = *flag || static_cast<int>(e->type()) == static_cast<int>(MSG_ANNEE_CHANGEE);
            // Returning false lets the event go on to the menu; the filter only observes.
            return false;
        }
    } filter(&menuReached);
    menu.installEventFilter(&filter);

    TWindowMessage m(MSG_ANNEE_CHANGEE, 2025);
    SendToAllWindows(m);

    for (const Recorder *r : {&shown, &hidden, &registeredTopLevel}) {
        ASSERT_EQ(r->received.size(), 1);
        EXPECT_EQ(r->received[0].type, 6039);
        EXPECT_EQ(r->received[0].wParam, 2025);
    }
    EXPECT_TRUE(child->received.isEmpty());
    EXPECT_FALSE(menuReached);
    UnregisterMessageReceiver(&registeredTopLevel);
}

TEST(WindowMessages, TheReceiverAnswersThroughTheResultWord)
{
    Recorder window;
    QStringList pupils;
    window.onMessage = [&](TWindowMessage &m) {
        if (m.Message() == MSG_CHOIX_IMPRESSION) {
            *m.LParamAs<QStringList>() << QStringLiteral("1G A");
            // Filled in a list of the test, not of the callback, so the address put in the result
            // stays valid after the send.
            pupils = {QStringLiteral("12"), QStringLiteral("15")};
            m.Result = TWindowMessage::FromPointer(&pupils);
        }
    };
    QStringList classes;
    TWindowMessage m(MSG_CHOIX_IMPRESSION, 3, TWindowMessage::FromPointer(&classes));
    SendToAllWindows(m);
    EXPECT_EQ(classes, QStringList{QStringLiteral("1G A")});
    ASSERT_NE(m.Result, 0);
    EXPECT_EQ(*reinterpret_cast<QStringList *>(m.Result),
              (QStringList{QStringLiteral("12"), QStringLiteral("15")}));
}

TEST(WindowMessages, WindowsFreedDuringTheDispatchAreSkippedAndForgotten)
{
    Recorder host;
    auto *first = new Recorder(&host);
    auto *second = new Recorder(&host);
    QPointer<Recorder> secondAlive(second);
    auto *third = new Recorder(&host);
    RegisterMessageReceiver(first);
    RegisterMessageReceiver(second);
    RegisterMessageReceiver(third);
    // The second message calls this again; the QPointer is null by then and deleting null does
    // nothing.
    first->onMessage = [&](TWindowMessage &) { delete secondAlive.data(); };

    TWindowMessage m(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(m);
    EXPECT_TRUE(secondAlive.isNull());
    EXPECT_EQ(first->received.size(), 1);
    EXPECT_EQ(third->received.size(), 1);

    // Still alive as a child of the host, it must stay at 1 while the first goes from 1 to 2.
    UnregisterMessageReceiver(third);
    TWindowMessage again(MSG_SYNCHRONISATION_TERMINEE);
    SendToAllWindows(again);
    EXPECT_EQ(first->received.size(), 2);
    EXPECT_EQ(third->received.size(), 1);
    UnregisterMessageReceiver(first);
}

TEST(WindowMessages, TheNumbersAreReservedAgainstOtherEventTypes)
{
    TWindowMessage first(MSG_TEXTE_STATUT);
    // Qt returns the requested number when it is free, so a different value shows it is taken.
    for (int n : {6024, 6039, 6061, 6065})
        EXPECT_NE(QEvent::registerEventType(n), n) << n;
}

} // namespace
