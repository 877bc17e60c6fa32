/*
 * Feeds XML to the two functions under test, XmlDeclareDtd on the raw bytes and XmlLitSuivant
 * token by token, and checks that a document type declaration is refused. LitTout drains a whole
 * document and hands back the reader's error, which is compared with XmlDtdRefusee for the same
 * file name. A second test checks that a document without a declaration still yields its text with
 * no error.
 */
#include "core/base/XmlReading.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringEncoder>

namespace {
// Ten levels of ten: 10^10 characters once expanded.
QByteArray BombeEntites()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"\">\n";
    for (int i = 1; i <= 10; ++i) {
        xml += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&e" + QByteArray::number(i - 1) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n<r>&e10;</r>";
}

// The loop also ends when the reader enters its error state, because atEnd() is then true. A
// document read to its end without error gives a null string, which cannot match a refusal
// message.
QString LitTout(const QByteArray &xml)
{
    QXmlStreamReader lecteur(xml);
    while (!lecteur.atEnd())
        XmlLitSuivant(lecteur, QStringLiteral("statuts.xml"));
    return lecteur.hasError() ? lecteur.errorString() : QString();
}
} // namespace

TEST(XmlReading, RefusesDeclarationsBeforeExpandingThem)
{
    // In UTF-16 these ASCII characters take two bytes each, so a plain byte search for "<!DOCTYPE"
    // would not find the declaration.
    const QByteArray utf16 = [] {
        QStringEncoder encodeur(QStringConverter::Utf16LE);
        return QByteArray(encodeur.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                                         "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>")));
    }();
    const struct
    {
        const char *cas;
        QByteArray xml;
    } cas[] = {{"bombe", BombeEntites()},
               {"entité externe", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
               {"dtd seule", "<?xml version=\"1.0\"?><!DOCTYPE r><r/>"},
               {"utf-16", utf16}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        EXPECT_TRUE(XmlDeclareDtd(c.xml));
        QElapsedTimer chrono;
        chrono.start();
        EXPECT_EQ(LitTout(c.xml), XmlDtdRefusee(QStringLiteral("statuts.xml")));
        // Milliseconds. An implementation that expanded the nested entities before refusing them
        // would overrun this limit.
        EXPECT_LT(chrono.elapsed(), 2000);
    }
}

TEST(XmlReading, PlainDocumentsReadAsBefore)
{
    // The word DOCTYPE inside a comment must not count as a declaration, and the predefined
    // entities lt, gt and amp need no DTD.
    const QByteArray xml = "<?xml version=\"1.0\"?><r a=\"&lt;b&gt;\"><!-- DOCTYPE en commentaire --><s>x &amp; y</s></r>";
    EXPECT_FALSE(XmlDeclareDtd(xml));
    QXmlStreamReader lecteur(xml);
    QString texte;
    // Text may arrive as several Characters tokens, so the pieces are joined before the
    // comparison.
    while (!lecteur.atEnd())
        if (XmlLitSuivant(lecteur, QStringLiteral("x.xml")) == QXmlStreamReader::Characters)
            texte += lecteur.text();
    EXPECT_FALSE(lecteur.hasError()) << lecteur.errorString().toStdString();
    EXPECT_EQ(texte, QStringLiteral("x & y"));
}
