#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The default letters that the program delivers: the letter-language
// templates of DOCUMENTS and CARTE_ABSENCE, the fee reminders and the
// built-in RTF user documents.

struct TDefaultLetterRow
{
    const char *table; // DOCUMENTS or CARTE_ABSENCE
    const char *code;
    const char *description;
    bool withAddress; // FLG_ADRESSE 1
};

// The rows the upgrade adds when absent, in their order.
const std::vector<TDefaultLetterRow> &DefaultLetterRows();
// The content a row is created with: letter-language lines joined by CR LF,
// or RTF for the fee reminders; empty for a row created empty.
QString DefaultLetterContent(const QString &code);

// The user documents that receive a built-in text while they have none, in
// the order they are filled.
const std::vector<int> &BuiltInDocUserIds();
// The built-in RTF of one of them; empty for another number.
QByteArray BuiltInDocUserRtf(int id);

// The school account that the fee reminders of older versions carried
// written out, replaced by the school's account field.
QString FormerFeeReminderAccount();
