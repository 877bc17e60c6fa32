#pragma once

#include <QString>
#include <QStringList>

class TEleve;
class TFrmApercu;
class TMemTable;

// The letters composed on a preview window's page printer
// (documents/LetterPrinting.h does the composing). The pupils are chosen
// first with SelectLetterPupils; the caller shows the window afterwards.

enum class TLetterLogging {
    WhenPrinted, // each letter goes into its pupil's log once a print job of the pages ends
    Never,       // a preview of the templates
};

// Always true. Closing the window without printing logs nothing, and a
// later composition on the same window drops what an earlier one would
// have logged.
bool PrintLetter(TFrmApercu &apercu, const QStringList &codes, int lastIndex, const QString &paramText,
                 TEleve &pupil, bool printAdultCaj, TLetterLogging logging = TLetterLogging::WhenPrinted);

// Between apercu.BeginPrintJob and apercu.EndPrintJob. Always true.
bool PrintUserDocument(TFrmApercu &apercu, const QString &code, const TMemTable &rows, bool continueJob,
                       bool printEveryRow);
