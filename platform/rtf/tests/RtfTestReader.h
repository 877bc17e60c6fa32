/*
 * Reads RTF in one pass over the bytes into paragraphs made of runs. Control words change the
 * current character state, which an opening brace saves and a closing one restores, while text
 * goes through one function that sends it to the font table or to the current paragraph. A
 * paragraph joins the result when its \par arrives, so text after the last \par is not in it. The
 * fonts must be read before the text, as runs store the family's name and not its number.
 */
#pragma once

// A small RTF reader for the tests: enough of the format to read back what
// the writer makes (font table, paragraphs, alignment, size, bold, italic,
// underline, \'hh in Windows-1252, \uN with its substitute), written apart
// from the writer so that the two do not share a mistake.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct RtfTestRun
{
    QString text;
    QString font;
    double size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct RtfTestParagraph
{
    // The second letter of \ql, \qr, \qc or \qj.
    char align = 'l'; // l, r, c, j
    QList<RtfTestRun> runs;
    QString Text() const
    {
        QString t;
        for (const RtfTestRun &r : runs)
            t += r.text;
        return t;
    }
};

struct RtfTestDocument
{
    // Set when the outermost group closes. If it stays false, the other fields hold what was read
    // until then.
    bool valid = false;
    // The position is the number used by \f.
    QStringList fonts;
    QList<RtfTestParagraph> paragraphs;
};

// Windows-1252 differs from Latin-1 in 0x80 to 0x9F alone: 0x80 gives the euro sign, while 0xE9 is
// U+00E9 unchanged. The five unassigned places give U+FFFD.
inline QChar RtfTestCp1252(int byte)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? QChar(high[byte - 0x80]) : QChar(char16_t(byte));
}

inline RtfTestDocument ReadRtfForTest(const QByteArray &rtf)
{
    // What a group saves and restores. Alignment is kept outside because it belongs to the
    // paragraph and must survive a closing brace.
    struct State
    {
        int font = 0;
        double size = 12;
        bool bold = false, italic = false, underline = false;
        int uc = 1;
        // Being part of the state, it ends by itself with the font table's group.
        bool fontTable = false;
    };
    RtfTestDocument doc;
    if (!rtf.startsWith("{\\rtf1"))
        return doc;
    QList<State> stack;
    State st;
    char align = 'l';
    RtfTestParagraph para;
    QString fontName;
    int fontIndex = -1;
    int skip = 0; // substitute characters still to drop after \uN
    int depth = 0;
    auto put = [&](QChar c) {
        // Tested first, so that a substitute reaches neither a font name nor the text.
        if (skip > 0) {
            --skip;
            return;
        }
        if (st.fontTable) {
            if (c == u';') {
                // Font numbers may come in any order, so gaps are filled with empty names. Without
                // a number the index is -1, and neither the loop nor the assignment does anything.
                while (doc.fonts.size() <= fontIndex)
                    doc.fonts.append(QString());
                if (fontIndex >= 0)
                    doc.fonts[fontIndex] = fontName.trimmed();
                fontName.clear();
            } else {
                fontName += c;
            }
            return;
        }
        const QString font = st.font < doc.fonts.size() ? doc.fonts[st.font] : QString();
        // A run is begun just when an attribute changes, so groups that change nothing do not
        // split the text.
        if (para.runs.isEmpty() || para.runs.last().font != font || para.runs.last().size != st.size ||
            para.runs.last().bold != st.bold || para.runs.last().italic != st.italic ||
            para.runs.last().underline != st.underline)
            para.runs.append({QString(), font, st.size, st.bold, st.italic, st.underline});
        para.runs.last().text += c;
    };
    for (int i = 0; i < rtf.size(); ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            stack.append(st);
            ++depth;
        } else if (ch == '}') {
            if (stack.isEmpty())
                return doc;
            st = stack.takeLast();
            // Whatever follows the outermost group, such as the writer's final newline, is not
            // read.
            if (--depth == 0) {
                doc.valid = true;
                return doc;
            }
        } else if (ch == '\r' || ch == '\n') {
        } else if (ch == '\\') {
            const char next = i + 1 < rtf.size() ? rtf[i + 1] : 0;
            if (next == '\\' || next == '{' || next == '}') {
                put(QChar(next));
                ++i;
            } else if (next == '\'') {
                put(RtfTestCp1252(rtf.mid(i + 2, 2).toInt(nullptr, 16)));
                // With the loop's own step this passes the backslash, the quote and two digits.
                i += 3;
            } else {
                int j = i + 1;
                while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                int k = j;
                if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k]))))
                    ++k;
                while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
                const bool hasParam = k > j;
                const int param = rtf.mid(j, k - j).toInt();
                // One space after a control word belongs to it. Otherwise i stays on the word's
                // last byte, and the loop moves on to what follows: after \fs24 comes the brace in
                // \fs24{.
                i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
                if (word == "fonttbl")
                    st.fontTable = true;
                else if (word == "f" && st.fontTable)
                    fontIndex = param;
                else if (word == "f")
                    st.font = param;
                else if (word == "fs")
                    st.size = param / 2.0;
                else if (word == "b")
                    st.bold = !hasParam || param != 0;
                else if (word == "i")
                    st.italic = !hasParam || param != 0;
                else if (word == "ul")
                    st.underline = !hasParam || param != 0;
                else if (word == "ulnone")
                    st.underline = false;
                else if (word == "plain") {
                    st.bold = st.italic = st.underline = false;
                    st.size = 12;
                    st.font = 0;
                } else if (word == "pard")
                    align = 'l';
                else if (word == "ql" || word == "qr" || word == "qc" || word == "qj")
                    align = word[1];
                else if (word == "uc")
                    st.uc = param;
                else if (word == "u") {
                    // Brings the signed number back to a UTF-16 unit: -10179 + 65536 = 55357, or
                    // 0xD83D.
                    put(QChar(char16_t(param < 0 ? param + 65536 : param)));
                    // Set after the character is stored, or the character would be dropped as its
                    // own substitute.
                    skip = st.uc;
                } else if (word == "par") {
                    // The alignment in force at \par counts, and it lasts for later paragraphs
                    // until \pard or another \q word.
                    para.align = align;
                    doc.paragraphs.append(para);
                    para = {};
                } else if (word == "line")
                    put(QChar(u'\n'));
                else if (word == "tab")
                    put(QChar(u'\t'));
            }
        } else {
            put(QChar(char16_t(static_cast<unsigned char>(ch))));
        }
    }
    // The bytes ran out with a group still open, so the result stays marked as not valid.
    return doc;
}
