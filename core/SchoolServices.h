#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

// Small services that windows of many modules share. Stateless; the database
// ones run on the main database.

// The database server's date and time.
TDateTime GetServerNow();
// Rewrites the school's setting and reloads GlobalParams.
void SetParameter(const QString &code, const QString &value);

// The verification mail of the parameters window, to `recipient`, with the
// mail settings of GlobalParams. False when the library cannot be loaded
// (its loader showed why) or reported an error (the warning shows it).
bool SendTestMail(const QString &recipient);
inline const QString kTestMailSubject = QStringLiteral("Logiciel QUIO : Courriel de vérification");

// True, after the error box, when the SMS gateway's answer says the service
// is disabled. The box names the status page of the deployment setting
// "Deploiement/PageEtatSms", or only the first line when none is set.
bool IsSmsServiceDisabled(const QString &answer);
QString SmsStatusPageAddress();

// The country table: an empty entry, then the 200 names in their fixed order.
const QStringList &CountryNames();
// The birth-country codes, in the order of the names (without the empty
// entry): ISO two-letter codes and a few of the administration's own.
const QStringList &CountryCodes();
// The name of a code; empty for a code outside the table.
QString CountryNameOfCode(const QString &code);

// The text holds the capital M.
bool ContainsM(const QString &text);
// The text starts with "M" or "P" (a nursery or primary code).
bool IsFundamentalCode(const QString &text);
// "12345-26" gives "0000012345-00026"; the empty text without "-".
QString PadRegistrationNumber(const QString &text);
