/*
 * Checks a mail merge that takes a Word model as zip bytes, a table of placeholder names and one
 * field list per copy, and gives back the bytes of a merged document. Models are built in memory
 * with DocxFixture::Make, merged, then unzipped with DocxFixture::Read so that single parts can be
 * compared. Fields prepares the "[Name]=value" lines, Runs shows which format each piece of text
 * ended up with, and DocxFixture::Text gives the plain text. MergeWordDocument does the work in
 * one call; TWordMerge is used where Open, AddCopy and Finish matter on their own.
 */
#include "documents/WordMerge.h"
#include "documents/tests/DocxFixture.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

namespace {

using DocxFixture::Para;
using DocxFixture::TextRun;

// "[NomEleve]" as Word leaves it after an edit: three runs, a spelling mark,
// a bookmark and a page-layout mark between them, the first bold, the others
// italic.
QString SplitPlaceholder()
{
    // The pieces "[Nom", "El" and "eve]" form the name only once joined, with the marks between
    // them skipped. "Bonjour " and " !" share runs with the placeholder, so a merge that replaced
    // whole runs would lose them.
    return TextRun(QStringLiteral("Bonjour [Nom"), QStringLiteral("<w:b/>")) +
           QStringLiteral("<w:proofErr w:type=\"spellStart\"/>") +
           QStringLiteral("<w:r><w:rPr><w:i/></w:rPr><w:lastRenderedPageBreak/><w:t>El</w:t></w:r>") +
           QStringLiteral("<w:bookmarkStart w:id=\"4\" w:name=\"b\"/><w:proofErr w:type=\"spellEnd\"/>") +
           TextRun(QStringLiteral("eve] !"), QStringLiteral("<w:i/>")) +
           QStringLiteral("<w:bookmarkEnd w:id=\"4\"/>");
}

// Puts whole paragraphs inside a single run, so the runs of the box are nested within that outer
// run.
QString VmlTextBox(const QString &paragraphs)
{
    return QStringLiteral("<w:r><w:pict><v:shape id=\"s1\"><v:textbox><w:txbxContent>") + paragraphs +
           QStringLiteral("</w:txbxContent></v:textbox></v:shape></w:pict></w:r>");
}

// Writes the same paragraphs twice, in the drawing and in its fallback, so one placeholder given
// here has to be filled in two places. Only the drawing branch has a docPr, which makes one
// identifier per box.
QString DrawingTextBox(const QString &paragraphs)
{
    return QStringLiteral("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
                          "<wp:docPr id=\"3\" name=\"Zone\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
                          "<w:txbxContent>") +
           paragraphs +
           QStringLiteral(
               "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
               "</mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>") +
           paragraphs +
           QStringLiteral("</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
                          "</mc:AlternateContent></w:r>");
}

// The runs of a part, each as its format ("b", "i" or "") and its text; a
// run holding a text box comes after the runs inside it.
QStringList Runs(const QByteArray &xml)
{
    QStringList runs;
    QXmlStreamReader r(xml);
    // Runs still open, innermost last. Text boxes nest runs, and with a single current run the
    // text after an inner one would be credited to the wrong run.
    QList<std::pair<QString, QString>> open; // format, text
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"r")
            open.append(std::pair<QString, QString>());
        else if (open.isEmpty())
            continue;
        else if (r.isStartElement() && (r.name() == u"b" || r.name() == u"i"))
            open.last().first += r.name().toString();
        else if (r.isStartElement() && r.name() == u"t")
            open.last().second += r.readElementText();
        else if (r.isEndElement() && r.name() == u"r") {
            // An inner run closes before the one around it, hence the order of the result. A bold
            // run holding "Bonjour Dupont" becomes "b:Bonjour Dupont", and an emptied italic one
            // still appears, as "i:".
            const auto run = open.takeLast();
            runs.append(run.first + QLatin1Char(':') + run.second);
        }
    }
    return runs;
}

QStringList Fields(const QList<std::pair<QString, QString>> &values)
{
    // Starts from the default list and changes only the named values, so the other placeholders
    // still have the line NewMergeFields gave them.
    QStringList fields = NewMergeFields();
    for (const auto &[name, value] : values)
        SetFieldValue(fields, name, value);
    return fields;
}

TEST(WordMerge, TableHoldsThePlaceholdersInOrder)
{
    const QStringList &names = ChampsFusion();
    // Positions are checked as well as names: at() counts from 0, so [LieuPaysNaissanceEleve] is
    // the 53rd entry. A name inserted in the middle shifts the later ones and fails here.
    ASSERT_EQ(names.size(), 139);
    EXPECT_EQ(names.first(), "[NomEleve]");
    EXPECT_EQ(names.at(52), "[LieuPaysNaissanceEleve]");
    EXPECT_EQ(names.at(80), "[AssuranceEntreprise]");
    EXPECT_EQ(names.at(94), "[PaysResponsable]");
    EXPECT_EQ(names.at(119), "[NomLieuStage]");
    EXPECT_EQ(names.last(), "[EmailResponsable2]");
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QStringList fields = NewMergeFields();
    SetFieldValue(fields, "[Classe]", "");
    SetFieldValue(fields, "[Extra]", "x");
    // An empty value is stored as one space, and the line stays at the index its name has in the
    // table. A name the table lacks goes to the end of the list.
    EXPECT_EQ(fields.at(names.indexOf("[Classe]")), "[Classe]= ");
    EXPECT_EQ(fields.last(), "[Extra]=x");
    RemoveMergeField(fields, "[Classe]");
    EXPECT_EQ(MergeFieldIndex(fields, "[Classe]"), -1);
}

// Wherever Word put it, a split placeholder takes the first run's format and
// the other runs keep only what was theirs.
TEST(WordMerge, SplitPlaceholderKeepsTheFirstRunsFormat)
{
    const QString split = SplitPlaceholder();
    struct Case
    {
        const char *where;
        DocxFixture::Layout layout;
        QString part;
        int copies; // of the paragraph in that part (a drawing has its fallback)
    };
    const QString p = Para(split);
    // A layout lists the body, then the header, then the footer; the footer case passes an empty
    // header to reach the third place.
    const QList<Case> cases = {
        {"body", {p}, "word/document.xml", 1},
        {"header", {Para(TextRun("x")), p}, "word/header1.xml", 1},
        {"footer", {Para(TextRun("x")), {}, p}, "word/footer1.xml", 1},
        {"vml text box", {Para(VmlTextBox(p))}, "word/document.xml", 1},
        {"drawing text box", {Para(DrawingTextBox(p))}, "word/document.xml", 2},
        {"text box in a header", {Para(TextRun("x")), Para(DrawingTextBox(p))}, "word/header1.xml", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        QString error;
        const QByteArray result = MergeWordDocument(DocxFixture::Make(c.layout), ChampsFusion(),
                                                    {Fields({{"[NomEleve]", "Dupont"}})}, &error);
        ASSERT_FALSE(result.isEmpty()) << error.toStdString();
        const TZipPackage out = DocxFixture::Read(result);
        ASSERT_TRUE(out.HasPart(c.part));
        const QStringList runs = Runs(*out.Part(c.part));
        // The value lands in the first run, so "Bonjour [Nom" becomes "Bonjour Dupont" in bold.
        // The middle run loses "El" yet remains as an empty italic run, and the last keeps " !".
        EXPECT_EQ(runs.count("b:Bonjour Dupont"), c.copies) << runs.join(" / ").toStdString();
        EXPECT_EQ(runs.count("i:"), c.copies);
        EXPECT_EQ(runs.count("i: !"), c.copies);
        EXPECT_FALSE(DocxFixture::Text(*out.Part(c.part)).contains("[Nom"));
    }
}

// Values go in as text: markup characters escaped, any length, line breaks
// and tabs as Word's own elements.
TEST(WordMerge, ValuesAreEscapedWhateverTheirLength)
{
    const QString longValue = QString(300, QLatin1Char('z')) + QStringLiteral("é");
    // Each case gives the value put in and the text expected back, where "|" shows a line break.
    // "\r\n" counts as one break, and U+0001, which XML 1.0 does not allow, is dropped. The
    // literal is split before "b" because b is a hexadecimal digit and would otherwise be read as
    // part of the \x01 escape.
    const struct
    {
        QString value;
        QString text;
    } cases[] = {
        {"Dupont & Fils <SA> \"q\"", "Dupont & Fils <SA> \"q\""},
        {longValue, longValue},
        {"Ligne 1\r\nLigne 2\nLigne 3", "Ligne 1|Ligne 2|Ligne 3"},
        {"", " "},
        {"a\x01"
         "b",
         "ab"},
    };
    const QByteArray model = DocxFixture::Make({Para(TextRun("<[Classe]>"))});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.left(40).toStdString());
        QString error;
        const QByteArray result =
            MergeWordDocument(model, ChampsFusion(), {Fields({{"[Classe]", c.value}})}, &error);
        ASSERT_FALSE(result.isEmpty()) << error.toStdString();
        const QByteArray xml = *DocxFixture::Read(result).Part("word/document.xml");
        EXPECT_EQ(DocxFixture::Text(xml), "<" + c.text + ">\n");
    }
}

// Each copy in list order, each ending its own section that starts a new
// page, each with its own header and footer carrying its values.
TEST(WordMerge, CopiesFollowTheListEachWithItsHeader)
{
    DocxFixture::Layout layout{Para(TextRun("Élève : [NomEleve]")) +
                               Para(DrawingTextBox(Para(TextRun("[PrenomEleve]")))),
                           Para(TextRun("En-tête [NomEleve]")), Para(TextRun("Pied [PrenomEleve]"))};
    const QStringList names = {"Adam", "Bernard", "Claes"};
    QList<QStringList> copies;
    // [PrenomEleve] gets the initial of the name, so "Bernard" goes with "Pied B" and a footer
    // given to the wrong copy shows up at once.
    for (const QString &name : names)
        copies.append(Fields({{"[NomEleve]", name}, {"[PrenomEleve]", name.left(1)}}));
    QString error;
    const QByteArray result = MergeWordDocument(DocxFixture::Make(layout), ChampsFusion(), copies, &error);
    ASSERT_FALSE(result.isEmpty()) << error.toStdString();
    const TZipPackage out = DocxFixture::Read(result);
    const QByteArray document = *out.Part("word/document.xml");

    // The body's names in order.
    const QString text = DocxFixture::Text(document);
    EXPECT_EQ(text.count("Élève : "), 3);
    EXPECT_LT(text.indexOf("Élève : Adam"), text.indexOf("Élève : Bernard"));
    EXPECT_LT(text.indexOf("Élève : Bernard"), text.indexOf("Élève : Claes"));

    // The sections: one per copy, each starting a page, each with a header
    // and a footer reference read back through the relationships.
    QHash<QString, QString> targets;
    // Targets are relative to the folder of the main part, hence the "word/" put in front to get
    // the full part name.
    QXmlStreamReader rels(*out.Part("word/_rels/document.xml.rels"));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship")
            targets.insert(rels.attributes().value("Id").toString(),
                           "word/" + rels.attributes().value("Target").toString());
    QStringList headers;
    QStringList footers;
    QStringList types;
    // The model's drawing has one identifier; three copies with it unchanged would leave this set
    // with a single entry.
    QSet<QString> docPrIds;
    QXmlStreamReader r(document);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString id = r.attributes().value("r:id").toString();
        if (r.name() == u"headerReference" || r.name() == u"footerReference") {
            const QByteArray *part = out.Part(targets.value(id));
            ASSERT_NE(part, nullptr) << id.toStdString();
            (r.name() == u"headerReference" ? headers : footers).append(DocxFixture::Text(*part).trimmed());
        } else if (r.name() == u"type")
            types.append(r.attributes().value("w:val").toString());
        else if (r.name() == u"docPr")
            docPrIds.insert(r.attributes().value("id").toString());
    }
    EXPECT_EQ(headers, QStringList({"En-tête Adam", "En-tête Bernard", "En-tête Claes"}));
    EXPECT_EQ(footers, QStringList({"Pied A", "Pied B", "Pied C"}));
    EXPECT_EQ(types, QStringList({"nextPage", "nextPage", "nextPage"}));
    EXPECT_EQ(docPrIds.size(), 3) << "each copy's drawing keeps an identifier of its own";

    // Every new part has its content type.
    const QByteArray contentTypes = *out.Part("[Content_Types].xml");
    for (const QString &target : targets)
        if (target.contains("header") || target.contains("footer"))
            EXPECT_TRUE(contentTypes.contains(("PartName=\"/" + target + "\"").toUtf8()))
                << target.toStdString();
}

// The protection and every part the merge does not fill stay as they were;
// fields, placeholders without a value and text a tab cuts stay as written.
TEST(WordMerge, WhatIsNotMergedStaysAsWritten)
{
    const QString protection = QStringLiteral(
        "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/><w:defaultTabStop w:val=\"708\"/>");
    // Four paragraphs: plain text, a simple field with its result, a field instruction, and a name
    // cut by a tab. Only the first [NomEleve] becomes "Dupont". In the text read back, the
    // instruction gives an empty line and the tab adds nothing, so the cut name reads
    // "[NomEleve]".
    const QString body =
        Para(TextRun("[NomEleve] [Classe]")) +
        Para("<w:fldSimple w:instr=\" MERGEFIELD [NomEleve] \">" + TextRun("[NomEleve]") + "</w:fldSimple>") +
        Para("<w:r><w:instrText> REF [NomEleve] </w:instrText></w:r>") +
        Para(TextRun("[Nom") + "<w:r><w:tab/></w:r>" + TextRun("Eleve]"));
    const QByteArray model = DocxFixture::Make({body, {}, {}, protection});
    QStringList fields = Fields({{"[NomEleve]", "Dupont"}});
    // With no line for it, [Classe] stays in the output as written; an empty value would have put
    // a space there.
    RemoveMergeField(fields, "[Classe]");
    QString error;
    const QByteArray result = MergeWordDocument(model, ChampsFusion(), {fields}, &error);
    ASSERT_FALSE(result.isEmpty()) << error.toStdString();
    const TZipPackage in = DocxFixture::Read(model);
    const TZipPackage out = DocxFixture::Read(result);
    EXPECT_EQ(*out.Part("word/settings.xml"), *in.Part("word/settings.xml"));
    EXPECT_TRUE(out.Part("word/settings.xml")->contains("w:documentProtection"));
    const QByteArray xml = *out.Part("word/document.xml");
    EXPECT_EQ(DocxFixture::Text(xml), "Dupont [Classe]\n[NomEleve]\n\n[NomEleve]\n");
    EXPECT_TRUE(xml.contains("MERGEFIELD [NomEleve]"));
    EXPECT_TRUE(xml.contains("REF [NomEleve]"));

    // Uses can be asked once Open has succeeded, with no copy added: [Classe] occurs in the model
    // and [Titulaire] does not.
    TWordMerge merge;
    ASSERT_TRUE(merge.Open(model, ChampsFusion()));
    EXPECT_TRUE(merge.Uses("[Classe]"));
    EXPECT_FALSE(merge.Uses("[Titulaire]"));
}

// The main part is the one the package names, whatever its file name; the
// first of two lines of a name wins, as when each was replaced in turn.
TEST(WordMerge, MainPartIsFoundThroughTheRelationships)
{
    DocxFixture::Layout layout{Para(TextRun("[NomEleve]/[Absence]")), Para(TextRun("[NomEleve]"))};
    layout.mainName = "doc/principal.xml";
    const QStringList names = ChampsFusion() + QStringList{"[Absence]"};
    // [NomEleve] now has two lines, "Dupont" from Fields and "Autre" appended at the end, and the
    // earlier one is expected in the result.
    QStringList fields =
        Fields({{"[NomEleve]", "Dupont"}}) + QStringList{"[Absence]=2 jours", "[NomEleve]=Autre"};
    QString error;
    const TZipPackage out =
        DocxFixture::Read(MergeWordDocument(DocxFixture::Make(layout), names, {fields}, &error));
    ASSERT_TRUE(out.HasPart("doc/principal.xml")) << error.toStdString();
    EXPECT_EQ(DocxFixture::Text(*out.Part("doc/principal.xml")), "Dupont/2 jours\n");
    EXPECT_EQ(DocxFixture::Text(*out.Part("doc/header1.xml")), "Dupont\n");
}

TEST(WordMerge, MalformedModelsAreRefusedInFrench)
{
    const QByteArray good = DocxFixture::Make({Para(TextRun("[NomEleve]"))});
    TZipPackage noMain = DocxFixture::Read(good);
    noMain.Parts.erase(std::remove_if(noMain.Parts.begin(), noMain.Parts.end(),
                                      [](const auto &p) { return p.first == "word/document.xml"; }),
                       noMain.Parts.end());
    TZipPackage broken = DocxFixture::Read(good);
    // The end tag no longer matches its start tag, which makes the XML ill-formed while the zip
    // around it stays valid.
    broken.SetPart("word/document.xml", broken.Part("word/document.xml")->replace("</w:body>", "</w:bod>"));
    // Ten levels of ten entities: 10^10 characters had they been expanded.
    QByteArray bombe = "<!DOCTYPE w:document [<!ENTITY e0 \"x\">";
    // Each entity refers ten times to the one before: e1 stands for 10 characters, e2 for 100, and
    // so on up to e10.
    for (int i = 1; i <= 10; ++i) {
        bombe += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bombe += "&e" + QByteArray::number(i - 1) + ";";
        bombe += "\">";
    }
    bombe += "]>";
    TZipPackage entites = DocxFixture::Read(good);
    QByteArray corps = *entites.Part("word/document.xml");
    // A document type declaration has to come before the root element, so it goes right in front
    // of it.
    corps.insert(corps.indexOf("<w:document"), bombe);
    entites.SetPart("word/document.xml", corps.replace("</w:body>", "<w:p><w:r><w:t>&e10;</w:t></w:r></w:p></w:body>"));
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"not a zip", QByteArray("Bonjour, ceci n'est pas un document"), "n'est pas un document Word"},
        {"no main part", WriteZipPackage(noMain), "ne contient pas de document Word principal"},
        {"XML not well formed", WriteZipPackage(broken), "n'est pas un XML valide"},
        {"entities declared", WriteZipPackage(entites),
         "« word/document.xml » du modèle contient une déclaration de type de document"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TWordMerge merge;
        QString error;
        EXPECT_FALSE(merge.Open(c.bytes, ChampsFusion(), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        // After a failed Open the other calls may still be made, and Finish gives empty bytes
        // instead of a document.
        merge.AddCopy(NewMergeFields());
        EXPECT_TRUE(merge.Finish().isEmpty());
    }
}

} // namespace
