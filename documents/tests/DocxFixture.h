/*
 * Builds small Word packages in memory for the tests and reads them back. Para and TextRun write
 * the XML that fills a Layout, and Make turns that Layout into the bytes of a .docx, gathering
 * content types and relationships while it adds the parts. In the other direction, Read unzips a
 * document and Text flattens one of its parts to plain text that a test can compare.
 */
#pragma once

#include "platform/office/DocxPackage.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// Small .docx files written by the tests: a body, optionally a header, a
// footer and settings, with Word's namespaces and relationships.
namespace DocxFixture {

// Declared on the root of the main, header, footer and settings parts alike, so a fragment can use
// these prefixes without declaring them itself.
inline const char *Namespaces()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"";
}

// A paragraph of plain runs.
inline QString Para(const QString &runs)
{
    return QStringLiteral("<w:p>") + runs + QStringLiteral("</w:p>");
}
// text is escaped here, while rPr goes in as raw XML and must already be well formed. The preserve
// attribute keeps leading and trailing spaces.
inline QString TextRun(const QString &text, const QString &rPr = QString())
{
    return QStringLiteral("<w:r>") +
           (rPr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + rPr + "</w:rPr>") +
           QStringLiteral("<w:t xml:space=\"preserve\">") + text.toHtmlEscaped() +
           QStringLiteral("</w:t></w:r>");
}

struct Layout
{
    // Raw XML, inserted without escaping; so are header, footer and settings.
    QString body;     // the body's content, before its section
    QString header;   // a header's content (paragraphs); none when empty
    QString footer;   // the same for a footer
    QString settings; // word/settings.xml's children; none when empty
    // A path inside the package, without a leading slash. It needs a folder, which the header,
    // footer and settings parts share.
    QString mainName = QStringLiteral("word/document.xml");
    // When false, the header and footer parts are still written, but Make adds no reference to
    // them in the body.
    bool section = true; // the body ends with a section
};

inline QByteArray Make(const Layout &layout)
{
    TZipPackage p;
    const QString mainFolder = layout.mainName.section(QLatin1Char('/'), 0, -2);
    const QString mainFile = layout.mainName.section(QLatin1Char('/'), -1);
    QString types =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/%1\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")
            .arg(layout.mainName);
    // types and rels stay open while parts are added; their closing tags are appended only when
    // they are stored.
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships\">");
    QString refs;
    // One kind drives all the names: header gives header1.xml, the root w:hdr, the header content
    // and relationship types, and w:headerReference. The same id must stand in the relationship
    // and the reference, for that is how the section finds its part.
    const auto part = [&](const QString &kind, const QString &content, const QString &id) {
        const QString file = kind + QStringLiteral("1.xml");
        const QString root = kind == u"header" ? QStringLiteral("hdr") : QStringLiteral("ftr");
        // A single arg call with several strings fills the places in one pass, so a %1 inside
        // content is not taken for a place.
        p.SetPart(
            mainFolder + "/" + file,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:%1 %2>%3</w:%1>")
                .arg(root, QString::fromLatin1(Namespaces()), content)
                .toUtf8());
        types += QStringLiteral("<Override PartName=\"/%1/%2\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.wordprocessingml.%3+xml\"/>")
                     .arg(mainFolder, file, kind);
        rels +=
            QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                           "2006/relationships/%2\" Target=\"%3\"/>")
                .arg(id, kind, file);
        refs += QStringLiteral("<w:%1Reference w:type=\"default\" r:id=\"%2\"/>").arg(kind, id);
    };
    if (!layout.header.isEmpty())
        part(QStringLiteral("header"), layout.header, QStringLiteral("rId8"));
    if (!layout.footer.isEmpty())
        part(QStringLiteral("footer"), layout.footer, QStringLiteral("rId9"));
    if (!layout.settings.isEmpty()) {
        p.SetPart(mainFolder + "/settings.xml",
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<w:settings %1>%2</w:settings>")
                      .arg(QString::fromLatin1(Namespaces()), layout.settings)
                      .toUtf8());
        types += QStringLiteral("<Override PartName=\"/%1/settings.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>")
                     .arg(mainFolder);
        rels += QStringLiteral("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                               "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>");
    }
    // Built after the header and footer, because refs is complete only then. The references come
    // before the page size, as the schema orders them in w:sectPr.
    const QString section =
        layout.section
            ? QStringLiteral("<w:sectPr>%1<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>").arg(refs)
            : QString();
    p.SetPart(layout.mainName, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                            "<w:document %1><w:body>%2%3</w:body></w:document>")
                                 .arg(QString::fromLatin1(Namespaces()), layout.body, section)
                                 .toUtf8());
    // A part's relationships live in a _rels folder beside it: word/_rels/document.xml.rels for
    // the default name.
    p.SetPart(mainFolder + "/_rels/" + mainFile + ".rels", (rels + "</Relationships>").toUtf8());
    p.SetPart(QStringLiteral("_rels/.rels"),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                  "2006/relationships/officeDocument\" Target=\"%1\"/></Relationships>")
                  .arg(layout.mainName)
                  .toUtf8());
    // Added last, when the types of all the parts are known, but placed at the front of the list.
    p.Parts.insert(p.Parts.begin(), {QStringLiteral("[Content_Types].xml"), (types + "</Types>").toUtf8()});
    return WriteZipPackage(p);
}

// The text of a part, paragraph by paragraph ("\n" after each), w:br read
// as "|", reading the w:t elements.
inline QString Text(const QByteArray &xml)
{
    QString text;
    QXmlStreamReader r(xml);
    // Malformed XML also ends the loop; the text read so far is then returned.
    while (!r.atEnd()) {
        r.readNext();
        // Names are compared without their prefix, so a:t counts like w:t. A paragraph with a, a
        // plain w:br and b gives "a|b\n"; a break with a w:type, such as a page break, adds
        // nothing.
        if (r.isStartElement() && r.name() == u"t")
            text += r.readElementText();
        else if (r.isStartElement() && r.name() == u"br" &&
                 r.attributes().value(QLatin1String("w:type")).isEmpty())
            text += QLatin1Char('|');
        else if (r.isEndElement() && r.name() == u"p")
            text += QLatin1Char('\n');
    }
    return text;
}

// Every part of a result, read back; a failure leaves it empty.
inline TZipPackage Read(const QByteArray &docx)
{
    return ReadZipPackage(docx).value_or(TZipPackage{});
}

} // namespace DocxFixture
