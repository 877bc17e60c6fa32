// What decoding one bank line costs, beside the bare way of reading it: a
// plain copy of its characters, one by one, into a new text. Two lines of
// about n characters (0.5 and 2 million):
//
// - entities: quoted fields full of entities ("&amp;", "&lt;", "&#8364;",
//   "&quot;"...), the first of them with a ";" of its own;
// - copies: a first quoted field whose copies fill the line, each copy's
//   commas completing the one before it.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the copy at both sizes (one entity
// replaced at a time through the whole line took 24 s at 1 MB). Each run
// checks the decoded line against its fields decoded one by one.

#include "core/base/MarkupRoutines.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <benchmark/benchmark.h>

namespace {

bool g_markupWrong = false;

struct MarkupBenchLine
{
    QString text;
    QString expected;
};

// A head, fields repeated up to about `size` characters, a tail.
MarkupBenchLine RepeatedLine(qsizetype size, const QString &head, const QString &unit, const QString &tail)
{
    MarkupBenchLine line;
    const qsizetype count = (size - head.size() - tail.size()) / unit.size();
    line.text = head + unit.repeated(count) + tail;
    return line;
}

MarkupBenchLine EntitiesLine(qsizetype size)
{
    const QString head = QStringLiteral("1;\"Dupont; Jean &amp; Fils\";");
    const QString unit =
        QStringLiteral("\"&lt;b&gt;Frais &#8364; 12,50 &quot;X&quot; l&apos;&eacute;t&eacute; "
                       "&amp;amp; 5&euro;&lt;br/&gt;\";");
    MarkupBenchLine line = RepeatedLine(size, head, unit, QString());
    // No entity crosses from one field to the next, and only the head's
    // field has its ";" turned into ",".
    line.expected = DecodeXmlEntitiesCsvLine(head) +
                    DecodeXmlEntities(unit).repeated((line.text.size() - head.size()) / unit.size());
    return line;
}

MarkupBenchLine CopiesLine(qsizetype size)
{
    const QString head = QStringLiteral("1;\"a;\"x\"a,\";");
    const QString unit = QStringLiteral("\"a;\"x");
    const QString tail = QStringLiteral("\"a;\"x\"a,\"");
    MarkupBenchLine line = RepeatedLine(size, head, unit, tail);
    QString decoded = line.text;
    decoded.replace(u';', u',');
    // The separators after the number and after the first field stay.
    decoded[1] = u';';
    decoded[head.size() - 1] = u';';
    line.expected = decoded;
    return line;
}

QString PlainCopy(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += c;
    return out;
}

void DecodeBeside(benchmark::State &state, const MarkupBenchLine &line)
{
    QString plain, ours;
    RunPlainBesideOurs(
        state, int64_t(line.text.size()), [&] { plain = PlainCopy(line.text); },
        [&] { ours = DecodeXmlEntitiesCsvLine(line.text); });
    if (plain != line.text || ours != line.expected) {
        g_markupWrong = true;
        state.SkipWithError("a side did not give the expected line");
    }
}

void BM_DecodeEntitiesLine(benchmark::State &state)
{
    DecodeBeside(state, EntitiesLine(state.range(0)));
}

void BM_DecodeCopiesLine(benchmark::State &state)
{
    DecodeBeside(state, CopiesLine(state.range(0)));
}

BENCHMARK(BM_DecodeEntitiesLine)->Arg(500000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCopiesLine)->Arg(500000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv);
    return g_markupWrong ? 1 : rc;
}
