#include "shell/WindowMessages.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QObject>> &Receivers()
{
    static QList<QPointer<QObject>> receivers;
    return receivers;
}

// Reserves the numbers, so that no other part of the program registers an
// event type that would collide with them.
bool ReserveMessageTypes()
{
    for (int n = MSG_ELEVE_SELECTIONNE; n <= MSG_ANCRER_GRILLE_ABSENCES; ++n)
        QEvent::registerEventType(n);
    return true;
}

// Forms only: menus, tool tips and the splash are top-level widgets too.
bool IsForm(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}
} // namespace

TWindowMessage::TWindowMessage(TMessageFenetre message, qintptr wParam, qintptr lParam)
    : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam)
{
    static const bool reserved = ReserveMessageTypes();
    Q_UNUSED(reserved);
}

TPrintOfferMessage::TPrintOfferMessage() : TWindowMessage(MSG_OFFRE_IMPRESSION) {}

TPrintOfferMessage *TPrintOfferMessage::FromEvent(QEvent *event)
{
    return event && event->type() == static_cast<QEvent::Type>(MSG_OFFRE_IMPRESSION)
               ? dynamic_cast<TPrintOfferMessage *>(event)
               : nullptr;
}

TPrintChoiceMessage::TPrintChoiceMessage() : TWindowMessage(MSG_CHOIX_IMPRESSION) {}

TPrintChoiceMessage *TPrintChoiceMessage::FromEvent(QEvent *event)
{
    return event && event->type() == static_cast<QEvent::Type>(MSG_CHOIX_IMPRESSION)
               ? dynamic_cast<TPrintChoiceMessage *>(event)
               : nullptr;
}

QStringList TPrintChoiceMessage::SelectionTexts() const
{
    QStringList texts;
    texts.reserve(Selection.size());
    for (const auto &line : Selection)
        texts << line.first;
    return texts;
}

void SendToAllWindows(TWindowMessage &message)
{
    // A receiver may close or free windows while handling the message: the
    // list is taken first and each entry checked before its turn.
    QList<QPointer<QObject>> targets;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (IsForm(w))
            targets.append(w);
    for (const QPointer<QObject> &r : Receivers())
        if (r && !targets.contains(r))
            targets.append(r);
    for (const QPointer<QObject> &target : targets)
        if (target) {
            message.setAccepted(true);
            QCoreApplication::sendEvent(target, &message);
        }
}

void RegisterMessageReceiver(QObject *receiver)
{
    QList<QPointer<QObject>> &list = Receivers();
    list.removeAll(QPointer<QObject>());
    if (receiver && !list.contains(receiver))
        list.append(receiver);
}

void UnregisterMessageReceiver(QObject *receiver)
{
    QList<QPointer<QObject>> &list = Receivers();
    list.removeAll(QPointer<QObject>());
    list.removeAll(receiver);
}
