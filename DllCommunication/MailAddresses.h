#pragma once

#include <QList>
#include <QString>

// The one reading of address lists (recipients, blind copies, the sender):
// everything that reaches the SMTP dialogue or a header comes out of here,
// checked, before any connection is opened.

struct MailAddress
{
    QString name;    // display name, quotes and escapes removed; may be empty
    QString address; // the bare address, as put in MAIL FROM / RCPT TO
};

struct MailRefusedAddress
{
    QString text;   // the piece as given
    QString reason; // in French
};

struct MailAddressList
{
    QList<MailAddress> addresses;
    QList<MailRefusedAddress> refused;
};

// A list cut on ",", ";" and line breaks outside double quotes and angle
// brackets; empty pieces dropped. Each piece is "address", "Name <address>"
// or "\"Quoted, Name\" <address>". A piece with a control character, an
// unclosed quote or bracket, an unquoted special in its name or a malformed
// address is refused, never sent in part: a quote left open stops at the
// piece's own separator so that it cannot take the following addresses.
MailAddressList ParseMailAddresses(const QString &list);

// The sender: exactly one address; line breaks refused like any control.
MailAddressList ParseMailSender(const QString &text);

// C0, DEL, C1 controls and the Unicode line and paragraph separators.
bool MailHasControl(const QString &text);

// Empty, or why a header text (subject, display name) is refused.
QString MailHeaderTextRefusal(const QString &text);

// The text with its control characters shown as \r, \n, \t, \0 or \xHH, so
// that an error or a trace never holds them.
QString MailVisibleText(const QString &text);

// « a » (reason), « b » (reason)
QString MailRefusalList(const QList<MailRefusedAddress> &refused);
