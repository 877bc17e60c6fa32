#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

// XML from outside (a peer's answer, a document somebody sent) is read
// without a document type declaration: its entities expand before the first
// element is seen, a few hundred bytes into minutes and gigabytes.

// The French refusal naming the file (or the peer) the text came from.
QString XmlDtdRefusee(const QString &source);

// True when the text declares a document type or an entity, in any of the
// encodings an XML reader would accept.
bool XmlDeclareDtd(const QByteArray &xml);

// readNext() that stops the reader with XmlDtdRefusee(source) on a document
// type declaration, before anything it declares is used.
QXmlStreamReader::TokenType XmlLitSuivant(QXmlStreamReader &reader, const QString &source);
