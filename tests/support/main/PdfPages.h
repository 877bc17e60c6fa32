#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>

// The page count a PDF declares, when its page objects agree: -1 otherwise
// or when the file cannot be read.
inline int PdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression count(QStringLiteral("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"));
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    const QString text = QString::fromLatin1(pdf);
    const QRegularExpressionMatch m = count.match(text);
    const int declared = m.hasMatch() ? m.captured(1).toInt() : -1;
    int objects = 0;
    for (auto it = pageObject.globalMatch(text); it.hasNext(); it.next())
        ++objects;
    return declared == objects ? declared : -1;
}

inline int PdfFilePageCount(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? PdfPageCount(file.readAll()) : -1;
}
