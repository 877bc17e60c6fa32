#pragma once

#include <QByteArray>
#include <QString>

// The relay's delivery reports as the XML file the follow-up window reads.
// The text is the file's content; error gets "JSON invalide" when the reply
// is not a JSON object, or the depth refusal of CommJsonLimits.h (the text is
// then empty). Control characters XML cannot hold are left out, tab, CR and
// LF written as references; "count" is brought within the reports present.
QString ConvertCallbackJsonToXml(const QString &json, QString *error);
// Windows-1252 bytes of text, "?" for a character outside the code page.
QByteArray CallbackWindows1252(const QString &text);
// Converts and replaces the file at path atomically; false with a French
// text in error when the reply is invalid or the file cannot be written.
bool WriteCallbackXmlFile(const QString &json, const QString &path, QString *error);
