#pragma once

#include <QString>

class QTextDocument;

// A compact HTML page for a mail body: paragraphs with their alignment,
// character formats as inline styles, tables as <table>, pictures as data
// URLs. Every character outside ASCII is a character reference, so the text
// survives any transfer encoding.
QString WriteRtfDocumentAsHtml(const QTextDocument &document);
