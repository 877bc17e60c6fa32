// What the Word merge costs over copying, for 500 pupils: one realistic
// model (a page of text with 30 placeholders, some split across runs as Word
// leaves them, a header and a footer with placeholders, a table) merged with
// each pupil's values, against the same model's body copied 500 times
// without any replacement. Both write the result package the same way.
//
// - BM_WordMerge/n: read the model, fill n copies (each with its own header
//   and footer), write the .docx.
// - BM_ConcatenateBodies/n: read the model, its body copied n times with a
//   page break between copies, write the .docx.
// The merge should stay within three times the copy: compare the "Time"
// columns; "ratio" gives it from one timed run of each. The pupils' values
// are precomputed field lists (no database), so that the figures measure
// the merge itself. Every benchmark checks its result once outside the
// timed loop and reports an error instead of a figure when it is wrong.

#include "documents/WordMerge.h"
#include "platform/office/DocxPackage.h"

#include <QElapsedTimer>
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

// The floor: the body's content copied n times, a page break between copies.
QByteArray BenchConcatenate(int n)
{
    std::optional<TZipPackage> p = ReadZipPackage(Env().model);
    if (!p)
        return {};
    QByteArray *document = p->Part("word/document.xml");
    const qsizetype start = document->indexOf("<w:body>") + 8;
    const qsizetype end = document->lastIndexOf("<w:sectPr>");
    const QByteArray content = document->mid(start, end - start);
    QByteArray copies;
    copies.reserve(content.size() * n + 64 * n);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            copies += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        copies += content;
    }
    *document = document->left(start) + copies + document->mid(end);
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
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchMerge(n));
    const double merge = BenchBestOfThree([n] { return BenchMerge(n); });
    const double copy = BenchBestOfThree([n] { return BenchConcatenate(n); });
    state.counters["ratio"] = merge / copy;
    state.counters["copy_ms"] = copy / 1e6;
    state.counters["result_kb"] = once.size() / 1024.0;
}
BENCHMARK(BM_WordMerge)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ConcatenateBodies(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::optional<TZipPackage> result = ReadZipPackage(BenchConcatenate(n));
    const QByteArray *document = result ? result->Part("word/document.xml") : nullptr;
    if (!document || document->count("Cellule 4.3") != n) {
        state.SkipWithError("the copied document does not hold every copy");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchConcatenate(n));
}
BENCHMARK(BM_ConcatenateBodies)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
