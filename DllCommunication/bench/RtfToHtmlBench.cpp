/*
 * Times the conversion of a generated RTF letter to HTML, whole and in parts. One benchmark goes
 * through the shared library's exported function, as the program would; the others call the RTF
 * reader, the project's HTML writer and Qt's writer directly, so that reading and writing can be
 * told apart. Letter supplies the same input to all of them, and its page count is the benchmark
 * argument.
 */
#include "DllCommunication/RtfHtmlWriter.h"
#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "platform/rtf/RtfReader.h"
#include "tests/support/main/BenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTextDocument>

#include <memory>

namespace {
// A school letter of `pages` pages: a centred bold heading, the address,
// paragraphs with accents, bold and italic runs, and a table per page.
QString Letter(int pages)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                 "{\\colortbl;\\red0\\green0\\blue128;}\\f0\\fs22 ");
    for (int p = 0; p < pages; ++p) {
        // Accents are written as \'e9 style escapes, so the RTF text is plain ASCII and toLatin1
        // in the benchmarks below loses nothing.
        rtf += QStringLiteral("\\qc{\\b\\fs28 Ath\\'e9n\\'e9e Royal de Valdurix}\\par\\ql "
                              "Madame, Monsieur Dupont\\par Rue de l'\\'c9cole 12\\par 5000 Namur\\par\\par");
        for (int i = 0; i < 8; ++i) {
            rtf += QStringLiteral("\\qj Nous vous informons que votre enfant {\\b \\'c9lise} a \\'e9t\\'e9 "
                                  "absente le {\\i lundi 14 d\\'e9cembre} sans justification. Conform\\'e9ment "
                                  "au r\\'e8glement d'ordre int\\'e9rieur, nous vous prions de bien vouloir "
                                  "{\\cf1 prendre contact} avec l'\\'e9ducateur de l'ann\\'e9e.\\par");
        }
        rtf += QStringLiteral("\\pard\\par");
        for (int r = 0; r < 6; ++r) {
            // \trowd starts a row definition and each \cellx sets a cell's right edge, so three
            // \cellx need three \cell before \row. The first row reads Date 1 and Période 2.
            rtf += QStringLiteral("\\trowd\\cellx2500\\cellx5000\\cellx7500\\intbl Date %1\\cell "
                                  "P\\'e9riode %2\\cell {\\b Motif}\\cell\\row")
                       .arg(r + 1)
                       .arg(r + 2);
        }
        // \pard resets the paragraph and so ends \intbl; without it the closing line would still
        // belong to the table.
        rtf += QStringLiteral("\\pard\\qr Le directeur,\\par\\ql\\page");
    }
    rtf += QLatin1Char('}');
    return rtf;
}

// The pointer leads into the string's own NUL-terminated buffer, so it holds only while s lives
// unchanged. The caller therefore keeps the letter in a local for the whole loop.
const char16_t *BenchU(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

void BM_ExportConvertRTFToHTML(benchmark::State &state)
{
    QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
    if (!lib.load()) {
        state.SkipWithError("the library is not beside the benchmark");
        return;
    }
    const auto convert = reinterpret_cast<QuioComm_ConvertRTFToHTML>(lib.resolve("ConvertRTFToHTML"));
    const auto release = reinterpret_cast<QuioComm_QuioCommFreeString>(lib.resolve("QuioCommFreeString"));
    const QString rtf = Letter(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        // Declared anew in each pass: the library frees what it finds here before storing its
        // result, and the previous pass's string has already been released.
        char16_t *html = nullptr;
        convert(&html, BenchU(rtf));
        size = html ? qsizetype(std::char_traits<char16_t>::length(html)) : 0;
        release(html);
    }
    // A conversion that yields nothing would look very fast, so it is reported as an error
    // instead.
    if (size == 0)
        state.SkipWithError("empty HTML");
    state.counters["html_chars"] = double(size);
}

// Qt's own HTML writer on the same document, already read.
void BM_QtToHtml(benchmark::State &state)
{
    QTextDocument document;
    // Read outside the loop, so the timing covers the HTML writing alone.
    ReadRtf(Letter(int(state.range(0))).toLatin1(), document);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = document.toHtml();
        size = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["html_chars"] = double(size);
}

// The export's own HTML writer on the same document: the like-for-like
// figure beside BM_QtToHtml.
void BM_OwnWriterToHtml(benchmark::State &state)
{
    QTextDocument document;
    ReadRtf(Letter(int(state.range(0))).toLatin1(), document);
    for (auto _ : state) {
        const QString html = WriteRtfDocumentAsHtml(document);
        benchmark::DoNotOptimize(html.constData());
    }
}

// For the reading's share: Qt's HTML including the reading of the RTF.
void BM_ReadRtfThenQtToHtml(benchmark::State &state)
{
    const QByteArray rtf = Letter(int(state.range(0))).toLatin1();
    for (auto _ : state) {
        // A fresh document for each pass, so no content carries over; its construction and
        // destruction are part of the measured time.
        QTextDocument document;
        ReadRtf(rtf, document);
        const QString html = document.toHtml();
        benchmark::DoNotOptimize(html.constData());
    }
}

// The reading alone, the share of the export that is not HTML writing.
void BM_ReadRtfOnly(benchmark::State &state)
{
    const QByteArray rtf = Letter(int(state.range(0))).toLatin1();
    for (auto _ : state) {
        QTextDocument document;
        benchmark::DoNotOptimize(ReadRtf(rtf, document));
    }
}

// Each benchmark runs with 1 and with 10 pages, which shows how the cost grows with the letter's
// length.
BENCHMARK(BM_ExportConvertRTFToHTML)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnWriterToHtml)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtToHtml)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRtfThenQtToHtml)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRtfOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
