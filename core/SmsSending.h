#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

// The school's SMS through the gateway exports of the communication library,
// with the school's sub-account (SMS_CPTCLI) and its API key (PARAM_ECOLE
// row 1). The library is loaded into GlobalVar.CommLibrary when needed and
// stays loaded for the rest of the run.

// The numbers go trimmed, blank ones left out, joined by ";".
// True when the gateway accepted the message: reply is then its identifier.
// False: reply holds a French explanation, or nothing when a box already
// told the user.
bool SendSmsTo(const QString &message, const QString &number, QString &reply);
bool SendSms(const QString &message, const QStringList &numbers, QString &reply);
// Writes the delivery reports since fromDate into reportFile, through the
// relay whose key is the school setting SMS_RELAIS. Refusals go into reply,
// never into a box.
bool GetSmsReceipts(const QString &reportFile, QString &reply, TDateTime fromDate);
bool CreateSmsSubAccount(const QString &name, QString &reply);
// The gateway's English errors in French; others with ";" made blanks (the
// error recaps split on ";").
QString TranslateSmsError(const QString &text);

// The message as the content of a JSON string: backslash, double quote and
// every control character escaped; CR LF becomes one "\n".
QString EscapeSmsMessage(const QString &message);

// The relay's key, enciphered in PARAM like the other secrets; empty until
// entered. Reading raises Secrets::ESecretError when this workstation cannot
// decipher it.
inline const QString kSmsRelayKeyCode = QStringLiteral("SMS_RELAIS");
QString SmsRelayKey();
void SetSmsRelayKey(const QString &key);
