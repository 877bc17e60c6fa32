#include "core/base/Messages.h"

#include "core/base/Exception.h"

#include <QGuiApplication>
#include <cstdio>

namespace {
bool g_unattended = false;

void WriteToStderr(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

// Without a window layer nobody can answer: the box is written out and refused.
class StderrMessageResponder : public MessageResponder
{
public:
    MessageAnswer Answer(const MessageRequest &box) override
    {
        WriteToStderr(box.title, box.text);
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

MessageResponder *g_responder = nullptr;

MessageResponder *g_default = nullptr;
CheckBoxConfirmer g_confirmer;

MessageResponder &CurrentResponder()
{
    static StderrMessageResponder fallback;
    if (g_responder)
        return *g_responder;
    return g_default ? *g_default : fallback;
}

QString TitleOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Warning:
        return QStringLiteral("Attention");
    case MessageKind::Error:
        return QStringLiteral("Erreur");
    case MessageKind::Question:
        return QStringLiteral("Confirmation");
    case MessageKind::Plain:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

MessageAnswer Show(MessageKind kind, MessageButtons buttons, const QString &text)
{
    return CurrentResponder().Answer(MessageRequest{kind, TitleOf(kind), text, buttons});
}

bool Ask(MessageKind kind, const QString &text)
{
    return Show(kind, MessageButtons::YesNo, text) == MessageAnswer::Yes;
}

QString Describe(const MessageRequest &box)
{
    return QStringLiteral("\"%1\": %2").arg(box.title, box.text);
}
} // namespace

void ShowInfo(const QString &text)
{
    Show(MessageKind::Information, MessageButtons::Ok, text);
}

void ShowWarning(const QString &text)
{
    Show(MessageKind::Warning, MessageButtons::Ok, text);
}

void ShowError(const QString &text)
{
    Show(MessageKind::Error, MessageButtons::Ok, text);
}

void ShowMessage(const QString &text)
{
    Show(MessageKind::Plain, MessageButtons::Ok, text);
}

bool AskConfirmation(const QString &text)
{
    return Ask(MessageKind::Question, text);
}

bool AskWarning(const QString &text)
{
    return Ask(MessageKind::Warning, text);
}

bool ConfirmDeletion()
{
    return AskConfirmation(QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
}

bool ConfirmWithCheckBox(const QString &question, const QString &sentence)
{
    if (g_unattended || !g_confirmer) {
        WriteToStderr(QStringLiteral("Demande de confirmation"), question);
        return false;
    }
    return g_confirmer(question, sentence);
}

void SetDefaultMessageResponder(MessageResponder *responder)
{
    g_default = responder;
}

void SetCheckBoxConfirmer(CheckBoxConfirmer confirmer)
{
    g_confirmer = std::move(confirmer);
}

void SetUnattended(bool unattended)
{
    g_unattended = unattended;
}

bool IsUnattended()
{
    return g_unattended;
}

MessageResponder::~MessageResponder() = default;

ScopedMessageResponder::ScopedMessageResponder() : m_previous(g_responder)
{
    g_responder = this;
}

ScopedMessageResponder::~ScopedMessageResponder()
{
    g_responder = m_previous;
}

ScriptedMessageResponder::ScriptedMessageResponder(std::initializer_list<MessageAnswer> answers)
    : m_answers(answers)
{
}

MessageAnswer ScriptedMessageResponder::Answer(const MessageRequest &box)
{
    m_shown.append(box);
    if (m_answers.isEmpty())
        throw Exception(QStringLiteral("Unscripted message box ") + Describe(box));
    const MessageAnswer answer = m_answers.takeFirst();
    const bool fits =
        box.buttons == MessageButtons::YesNo ? answer != MessageAnswer::Ok : answer == MessageAnswer::Ok;
    if (!fits)
        throw Exception(QStringLiteral("Scripted answer does not fit the buttons of message box ") +
                        Describe(box));
    return answer;
}
