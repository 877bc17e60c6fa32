#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

// The program's message boxes: French titles and buttons, one icon per kind.
void ShowInfo(const QString &text);
void ShowWarning(const QString &text);
void ShowError(const QString &text);
// The plain box: the application's title, one OK button, no icon.
void ShowMessage(const QString &text);
// True when the user pressed Oui; Escape and the close box answer Non.
bool AskConfirmation(const QString &text);
bool AskWarning(const QString &text);
bool ConfirmDeletion();
// The user must tick `sentence` and press Valider to get true.
bool ConfirmWithCheckBox(const QString &question, const QString &sentence);

// The tick-box confirmation is a dialog: the window layer installs it. Without
// one, or while unattended, the question goes to stderr and the answer is no.
using CheckBoxConfirmer = std::function<bool(const QString &question, const QString &sentence)>;
void SetCheckBoxConfirmer(CheckBoxConfirmer confirmer);

// The unattended server tasks set this: boxes then go to stderr and answer Non.
void SetUnattended(bool unattended);
bool IsUnattended();

enum class MessageKind { Plain, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest
{
    MessageKind kind = MessageKind::Plain;
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;

    bool operator==(const MessageRequest &) const = default;
};

// Whoever answers the boxes: by default real QMessageBoxes, in tests a script.
class MessageResponder
{
public:
    virtual ~MessageResponder();
    virtual MessageAnswer Answer(const MessageRequest &box) = 0;
};

// The responder used when no scoped one is installed; the window layer installs
// the real boxes here. Without any, boxes go to stderr and get the refusing answer.
void SetDefaultMessageResponder(MessageResponder *responder);

// Installs a responder for its own lifetime; the previous one comes back afterwards.
class ScopedMessageResponder : public MessageResponder
{
public:
    ScopedMessageResponder();
    ~ScopedMessageResponder() override;
    ScopedMessageResponder(const ScopedMessageResponder &) = delete;
    ScopedMessageResponder &operator=(const ScopedMessageResponder &) = delete;

private:
    MessageResponder *m_previous;
};

// Records every box and gives the scripted answers in order. A box beyond the
// script, or an answer its buttons cannot give (Yes to an OK box, Ok to Oui/Non),
// throws an Exception naming the box, so a test fails instead of hanging.
class ScriptedMessageResponder : public ScopedMessageResponder
{
public:
    explicit ScriptedMessageResponder(std::initializer_list<MessageAnswer> answers = {});

    void Script(MessageAnswer answer) { m_answers.append(answer); }
    const QList<MessageRequest> &Shown() const { return m_shown; }

    MessageAnswer Answer(const MessageRequest &box) override;

private:
    QList<MessageAnswer> m_answers;
    QList<MessageRequest> m_shown;
};
