#include "core/base/XmlReading.h"

#include <QStringDecoder>

QString XmlDtdRefusee(const QString &source)
{
    return QStringLiteral("Le fichier %1 contient une déclaration de type de document (DTD) : il est refusé.")
        .arg(source);
}

namespace {
bool ContientDeclaration(const QByteArray &texte)
{
    for (const char *mot : {"<!DOCTYPE", "<!ENTITY"})
        if (texte.contains(mot) || texte.toUpper().contains(mot))
            return true;
    return false;
}
} // namespace

bool XmlDeclareDtd(const QByteArray &xml)
{
    if (ContientDeclaration(xml))
        return true;
    // UTF-16 and UTF-32 put NULs between the letters: look at the decoded text.
    if (!xml.contains('\0'))
        return false;
    for (const QStringConverter::Encoding encodage :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        QStringDecoder decodeur(encodage, QStringDecoder::Flag::Stateless);
        const QString texte = decodeur.decode(xml);
        if (ContientDeclaration(texte.toUtf8()))
            return true;
    }
    return false;
}

QXmlStreamReader::TokenType XmlLitSuivant(QXmlStreamReader &reader, const QString &source)
{
    const QXmlStreamReader::TokenType type = reader.readNext();
    if (type == QXmlStreamReader::DTD) {
        reader.raiseError(XmlDtdRefusee(source));
        return QXmlStreamReader::Invalid;
    }
    return type;
}
