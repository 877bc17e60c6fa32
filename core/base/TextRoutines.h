#pragma once

#include <QByteArray>
#include <QString>

// The program's texts were Windows-1252 bytes; these routines keep the rules
// of those byte codes on Unicode text. Case mapping is ASCII-only unless a
// routine says otherwise.

// The line end of the program's messages and files.
inline const QString CRLF = QStringLiteral("\r\n");

// The Windows-1252 code of a character, -1 when the code page has none.
int Cp1252Code(QChar c);
// The character of a Windows-1252 code (0-255); the five unassigned codes
// stand for the C1 controls of the same number, as Windows maps them.
QChar Cp1252Char(int code);

// A text file the user gives us: UTF-8 (its mark dropped) when the bytes are
// valid UTF-8, else Windows-1252, the code page older files were saved in.
QString DecodeImportedText(const QByteArray &bytes);

// A blank is any character whose code is 32 or below.
bool IsBlank(const QString &text);
QString TrimBlanks(const QString &text);

QString CapitalizeName(const QString &text);
QString UpperCaseAccented(const QString &text);
QString LowerCaseAccented(const QString &text);
QString RemoveAccents(const QString &text);
void SplitGenderText(const QString &text, QString &masculine, QString &feminine);
QString LowestDigitInText(const QString &text);

QString ReplaceLineBreaks(const QString &text);
QString ReplaceLineBreaksWith(const QString &text, const QString &replacement);
QString ReplaceCrTabBySpace(const QString &text);
QString ReplaceControlCharsBySpace(const QString &text);
QString RemoveControlChars(const QString &text);
// Replaces the first occurrence counted from the start until none is left,
// so that pieces joined by a replacement are replaced too.
QString ReplaceAll(const QString &source, const QString &oldText, const QString &newText);
// One left-to-right pass.
QString ReplaceAllSafe(const QString &source, const QString &oldText, const QString &newText);
QString TextIf(bool condition, const QString &text);

QString DoubleQuote(const QString &text);
QString RemoveDoubleQuotes(const QString &text);
int UnquotedToIntDef(const QString &text);
QString PadRight(const QString &text, int width);
QString GroupByFour(const QString &text);
QString ChooseSingularPlural(int count, const QString &singular, const QString &plural);
QString FormatTimesCount(int n);
bool SplitInTwoLines(const QString &text, int firstWidth, int secondWidth, QString &line1, QString &line2);

bool IsValidEmailAddress(const QString &text);
QString SanitizeSmsText(const QString &text);
QString ShiftCharCodes(const QString &text);
