// What the Word merge costs for 500 pupils, beside the plain way of
// writing the same file: one realistic model (a page of text with 30
// placeholders, some split across runs as Word leaves them, a header and a
// footer with placeholders, a table) merged with each pupil's values.
//
// - BM_WordMerge/n (the "Time" column): read the model, fill n copies (each
//   its own section with its own header and footer), write the .docx.
// - plain (counter "plain_ms"): read the model, cut its parts once by
//   string searches into pieces and placeholders, append each copy's pieces
//   and escaped values, its section, header, footer, relationships and
//   content types, write the package the same way. Both files are checked
//   to be the same bytes before any timing.
// "ratio" is the merge over the plain way (best of three runs each); the
// merge should stay within three times it. The pupils' values are
// precomputed field lists (no database), so that the figures measure the
// merge itself. The result is checked once outside the timed loop; a
// wrong one reports an error instead of a figure.

#include "documents/WordMerge.h"
#include "platform/office/DocxPackage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

const char *kBenchNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QString BenchRun(const QString &text, bool bold = false)
{
    return QStringLiteral(
               "<w:r w:rsidR=\"00A1B2C3\"><w:rPr><w:rFonts w:ascii=\"Calibri\"/>%1<w:sz w:val=\"22\"/>"
               "</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(bold ? QStringLiteral("<w:b/>") : QString(), text.toHtmlEscaped());
}

// A placeholder as Word often stores it: split over three runs with a
// spelling mark between them.
QString BenchSplit(const QString &placeholder)
{
    const int third = static_cast<int>(placeholder.size()) / 3;
    return BenchRun(placeholder.left(third), true) + QStringLiteral("<w:proofErr w:type=\"spellStart\"/>") +
           BenchRun(placeholder.mid(third, third)) + QStringLiteral("<w:proofErr w:type=\"spellEnd\"/>") +
           BenchRun(placeholder.mid(2 * third));
}

QString BenchPara(const QString &runs)
{
    return QStringLiteral(
               "<w:p w:rsidR=\"00A1B2C3\"><w:pPr><w:spacing w:after=\"120\"/><w:jc w:val=\"both\"/>"
               "</w:pPr>") +
           runs + QStringLiteral("</w:p>");
}

QByteArray BenchModel()
{
    const QStringList &names = ChampsFusion();
    const QString filler = QStringLiteral(
        "Nous avons le plaisir de vous informer que les modalités de la rentrée scolaire sont fixées comme "
        "suit ; "
        "nous vous remercions de bien vouloir en prendre connaissance et de nous retourner le talon signé.");
    QString body;
    // 30 placeholders in the text, one in three split across runs.
    for (int i = 0; i < 30; ++i) {
        const QString placeholder = names.at((i * 7) % 80);
        body += BenchPara(BenchRun(filler.left(60 + i)) +
                          (i % 3 == 0 ? BenchSplit(placeholder) : BenchRun(placeholder)) + BenchRun(filler));
    }
    // A table of five rows and four columns.
    QString table = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>");
    for (int row = 0; row < 5; ++row) {
        table += QStringLiteral("<w:tr>");
        for (int col = 0; col < 4; ++col)
            table += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>") +
                     BenchPara(BenchRun(QStringLiteral("Cellule %1.%2 ").arg(row).arg(col))) +
                     QStringLiteral("</w:tc>");
        table += QStringLiteral("</w:tr>");
    }
    body += table + QStringLiteral("</w:tbl>");
    const QString header =
        BenchPara(BenchRun(QStringLiteral("Athénée fictif — ")) + BenchRun("[NomEcoleOfficiel]") +
                  BenchRun(" ") + BenchSplit("[AnneeScolaire]"));
    const QString footer = BenchPara(BenchRun("[NomPrenomEleve] — ") + BenchRun("[Classe]"));

    TZipPackage p;
    const QString declaration =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    p.SetPart("[Content_Types].xml",
              (declaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"rels\" "
                             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                             "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                             "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
                             "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>")
                  .toUtf8());
    p.SetPart("_rels/.rels",
              (declaration +
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")
                  .toUtf8());
    p.SetPart("word/_rels/document.xml.rels",
              (declaration +
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/header\" Target=\"header1.xml\"/>"
               "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/footer\" Target=\"footer1.xml\"/></Relationships>")
                  .toUtf8());
    p.SetPart("word/document.xml",
              (declaration + "<w:document " + kBenchNamespaces + "><w:body>" + body +
               "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId8\"/>"
               "<w:footerReference w:type=\"default\" r:id=\"rId9\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
               "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\"/></w:sectPr>"
               "</w:body></w:document>")
                  .toUtf8());
    p.SetPart("word/header1.xml",
              (declaration + "<w:hdr " + kBenchNamespaces + ">" + header + "</w:hdr>").toUtf8());
    p.SetPart("word/footer1.xml",
              (declaration + "<w:ftr " + kBenchNamespaces + ">" + footer + "</w:ftr>").toUtf8());
    return WriteZipPackage(p);
}

// Every placeholder's value for each pupil, as the pupil pass leaves them.
std::vector<QStringList> BenchPupils(int count)
{
    std::vector<QStringList> pupils;
    pupils.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList fields = NewMergeFields();
        for (const QString &name : ChampsFusion())
            SetFieldValue(fields, name, name.mid(1, name.size() - 2) + QStringLiteral(" n°%1 & fils").arg(i));
        pupils.push_back(std::move(fields));
    }
    return pupils;
}

struct BenchEnv
{
    QByteArray model = BenchModel();
    std::vector<QStringList> pupils = BenchPupils(500);
};

const BenchEnv &Env()
{
    static const BenchEnv env;
    return env;
}

QByteArray BenchMerge(int n)
{
    TWordMerge merge;
    if (!merge.Open(Env().model, ChampsFusion()))
        return {};
    for (int i = 0; i < n; ++i)
        merge.AddCopy(Env().pupils[i]);
    return merge.Finish();
}

// The plain way of the same file: the model's parts cut with string
// searches into pieces and placeholders once, then each pupil's copy written
// by appending pieces and escaped values; the package written as ours is.
// A placeholder split over runs gets its value in its first run; the runs
// it covers further lose those characters.
struct TPlainTemplate
{
    std::vector<QByteArray> pieces; // pieces[i], then the value of names[i]
    std::vector<QString> names;
};

TPlainTemplate PlainCompile(const QByteArray &xml)
{
    static const QByteArray tOpen = "<w:t xml:space=\"preserve\">", tClose = "</w:t>";
    TPlainTemplate t;
    // The texts of each paragraph's runs: where each one starts in the XML.
    struct Run
    {
        qsizetype start, size;
    };
    std::vector<std::pair<qsizetype, qsizetype>> cuts; // XML [from, to) replaced by a value (or nothing)
    std::vector<QString> cutNames;
    qsizetype p = 0;
    while ((p = xml.indexOf("<w:p", p)) >= 0) {
        if (xml.at(p + 4) != ' ' && xml.at(p + 4) != '>') {
            p += 4;
            continue;
        }
        const qsizetype end = xml.indexOf("</w:p>", p);
        std::vector<Run> runs;
        QByteArray text;
        std::vector<qsizetype> offsets; // text position -> XML position
        for (qsizetype r = xml.indexOf(tOpen, p); r >= 0 && r < end; r = xml.indexOf(tOpen, r)) {
            const qsizetype from = r + tOpen.size(), to = xml.indexOf(tClose, from);
            for (qsizetype i = from; i < to; ++i)
                offsets.push_back(i);
            runs.push_back({from, to - from});
            text += xml.mid(from, to - from);
            r = to;
        }
        for (qsizetype o = text.indexOf('['); o >= 0; o = text.indexOf('[', o + 1)) {
            const qsizetype c = text.indexOf(']', o);
            const QString name = QString::fromUtf8(text.mid(o, c - o + 1));
            if (c < 0 || !ChampsFusion().contains(name))
                continue;
            // Within each run the placeholder covers, its characters go.
            bool first = true;
            for (const Run &run : runs) {
                const qsizetype from = std::max(offsets[o], run.start);
                const qsizetype to = std::min(offsets[c] + 1, run.start + run.size);
                if (from >= to)
                    continue;
                cuts.push_back({from, to});
                cutNames.push_back(first ? name : QString());
                first = false;
            }
            o = c;
        }
        p = end;
    }
    qsizetype from = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        t.pieces.push_back(xml.mid(from, cuts[i].first - from));
        t.names.push_back(cutNames[i]);
        from = cuts[i].second;
    }
    t.pieces.push_back(xml.mid(from));
    return t;
}

void PlainFill(QByteArray &out, const TPlainTemplate &t, const QHash<QString, QByteArray> &values)
{
    for (size_t i = 0; i < t.names.size(); ++i) {
        out += t.pieces[i];
        if (!t.names[i].isEmpty())
            out += values.value(t.names[i]);
    }
    out += t.pieces.back();
}

QByteArray PlainEscape(const QString &value)
{
    return value.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")).toUtf8();
}

QByteArray BenchPlainMerge(int n)
{
    std::optional<TZipPackage> p = ReadZipPackage(Env().model);
    if (!p)
        return {};
    const QByteArray document = *p->Part(QStringLiteral("word/document.xml"));
    const qsizetype start = document.indexOf("<w:body>") + 8;
    const qsizetype sect = document.lastIndexOf("<w:sectPr>");
    const qsizetype sectEnd = document.indexOf("</w:sectPr>", sect) + 11;
    const TPlainTemplate body = PlainCompile(document.mid(start, sect - start));
    // Each copy is a section of its own starting a page, with its own header
    // and footer: the second copy's relationships are "rIdQm2x" and the
    // model's identifier.
    QByteArray section = document.mid(sect, sectEnd - sect);
    section.insert(section.indexOf("<w:pgSz"), "<w:type w:val=\"nextPage\"/>");
    struct Linked
    {
        const char *id, *part, *type;
    };
    const Linked linked[] = {{"rId8", "header1", "header"}, {"rId9", "footer1", "footer"}};
    const TPlainTemplate parts[] = {PlainCompile(*p->Part(QStringLiteral("word/header1.xml"))),
                                    PlainCompile(*p->Part(QStringLiteral("word/footer1.xml")))};

    // Only the names the model shows are escaped, the first line of each.
    QSet<QString> used;
    for (const TPlainTemplate *t : {&body, &parts[0], &parts[1]})
        for (const QString &name : t->names)
            if (!name.isEmpty())
                used.insert(name);
    QByteArray out = document.left(start), rels, types;
    for (int i = 0; i < n; ++i) {
        QHash<QString, QByteArray> values;
        for (const QString &line : Env().pupils[i]) {
            const QString name = MergeFieldName(line);
            if (used.contains(name) && !values.contains(name))
                values.insert(name, PlainEscape(MergeFieldValue(line)));
        }
        const QByteArray suffix = i == 0 ? QByteArray() : "_copie" + QByteArray::number(i + 1);
        QByteArray copySection = section;
        if (i > 0)
            for (const Linked &l : linked)
                copySection.replace(QByteArray(QByteArray("r:id=\"") + l.id + '"'),
                                    QByteArray("r:id=\"rIdQm" + QByteArray::number(i + 1) + 'x' + l.id + '"'));
        PlainFill(out, body, values);
        out += i + 1 < n ? "<w:p><w:pPr>" + copySection + "</w:pPr></w:p>" : copySection;
        for (int l = 0; l < 2; ++l) {
            QByteArray part;
            PlainFill(part, parts[l], values);
            part += '\n';
            const QString name = QStringLiteral("word/") + QLatin1String(linked[l].part) + QString::fromLatin1(suffix) +
                                 QStringLiteral(".xml");
            p->SetPart(name, part);
            if (i == 0)
                continue;
            rels += "<Relationship Id=\"rIdQm" + QByteArray::number(i + 1) + 'x' + linked[l].id +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                    linked[l].type + "\" Target=\"" + linked[l].part + suffix + ".xml\"/>";
            types += "<Override PartName=\"/word/" + QByteArray(linked[l].part) + suffix +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
                     linked[l].type + "+xml\"/>";
        }
    }
    // The XML writer ends each part it writes with a line end.
    out += document.mid(sectEnd) + '\n';
    *p->Part(QStringLiteral("word/document.xml")) = out;
    QByteArray *relsPart = p->Part(QStringLiteral("word/_rels/document.xml.rels"));
    QByteArray *typesPart = p->Part(QStringLiteral("[Content_Types].xml"));
    if (!rels.isEmpty()) {
        relsPart->insert(relsPart->lastIndexOf("</Relationships>"), rels).append('\n');
        typesPart->insert(typesPart->lastIndexOf("</Types>"), types).append('\n');
    }
    return WriteZipPackage(*p);
}

qint64 BenchBestOfThree(const std::function<QByteArray()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(work());
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}

void BM_WordMerge(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QByteArray once = BenchMerge(n);
    std::optional<TZipPackage> result = ReadZipPackage(once);
    const QByteArray *document = result ? result->Part("word/document.xml") : nullptr;
    const QByteArray last = QStringLiteral("NomEleve n°%1 &amp; fils").arg(n - 1).toUtf8();
    if (!document || document->count("NomEleve n°") != n || !document->contains(last) ||
        !result->HasPart(QStringLiteral("word/footer1_copie%1.xml").arg(n)) || document->contains("[Nom")) {
        state.SkipWithError("the merged document does not hold every pupil's copy");
        return;
    }
    // The same parts in the same order, byte for byte (the archive's own
    // entry times may differ by a second).
    const std::optional<TZipPackage> plainFile = ReadZipPackage(BenchPlainMerge(n));
    if (!plainFile || plainFile->Parts != result->Parts) {
        state.SkipWithError("the plain merge does not write the same file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchMerge(n));
    const double merge = BenchBestOfThree([n] { return BenchMerge(n); });
    const double plain = BenchBestOfThree([n] { return BenchPlainMerge(n); });
    state.counters["ratio"] = merge / plain;
    state.counters["plain_ms"] = plain / 1e6;
    state.counters["result_kb"] = once.size() / 1024.0;
}
BENCHMARK(BM_WordMerge)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
