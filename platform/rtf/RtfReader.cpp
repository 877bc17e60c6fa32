/*
 * Reads RTF into a QTextDocument in one pass over the bytes. The main loop splits the input into
 * braces, control words, control symbols and plain bytes; a brace saves or restores the formatting
 * state, a word changes it. Text is gathered in two stages, first as bytes waiting for their code
 * page, then as characters waiting for the cursor, and both stages have to be flushed before the
 * state they depend on changes. The current destination decides whether text lands in the
 * document, the font table, the colour table or a picture, or is dropped. The first error stops
 * the loop, and what was read until then stays in the document.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfCodePage.h"

#include <QColor>
#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

// Deeper nesting is no letter: it is a broken or hostile file.
constexpr int kRtfMaxDepth = 200;
// RTF numbers are 16-bit, some 32-bit; ten digits is more than any.
constexpr int kRtfMaxDigits = 10;
// Counts letters only; the number after the word has its own limit.
constexpr int kRtfMaxWordLength = 32;

// Where Text() sends what it gets. The destination is part of the state, so inner groups inherit
// it and the closing brace gives the outer one back.
enum class RtfDestination {
    Text,
    FontTable,
    ColorTable,
    Picture,
    Skip,
};

// What a group saves at its opening brace and gets back at its closing one. Anything that must
// outlive a group, such as the font table, belongs in the reader instead.
struct RtfState
{
    RtfDestination destination = RtfDestination::Text;
    // Characters.
    int font = -1;
    // Font sizes are in half-points: 24 is 12 points.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Indexes into the colour table, here and for the background; 0 means no colour is set.
    int foreground = 0;
    int background = 0;
    int vertical = 0; // 1 superscript, -1 subscript
    int uc = 1;
    // Paragraphs.
    Qt::Alignment align = Qt::AlignLeft;
    // Set by \intbl and cleared by \pard; PrepareBlock compares it with the open table to enter or
    // leave one.
    bool inTable = false;
};

// An entry exists from its \fN on, before its name is read, so the family may still be empty.
struct RtfFont
{
    QString family;
    int codePage = 0; // 0: the document's
};

// Gathers one picture while its group is open; InsertPicture takes it when the group closes.
struct RtfPicture
{
    QByteArray hex;
    // From \bin; when present it is used in place of the hex digits.
    QByteArray binary;
    // Stays null unless the group named PNG or JPEG data, and a picture without a format is not
    // inserted.
    const char *format = nullptr;
    int widthGoal = 0; // twips
    int heightGoal = 0;
    int scaleX = 100;
    int scaleY = 100;
};

// Bytes that end a run of plain text.
bool RtfIsSpecialByte(char c)
{
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || c == '\t' || c == 0;
}

// Destinations read as a whole, never as text.
bool RtfIsSkippedDestination(std::string_view word)
{
    static constexpr std::string_view list =
        " stylesheet info header headerl headerr headerf footer footerl footerr footerf footnote annotation"
        " object objdata xe tc txe rxe listtable listoverridetable revtbl filetbl fldinst nonshppict "
        "themedata"
        " colorschememapping latentstyles datastore xmlnstbl rsidtbl mmathPr generator template bkmkstart"
        " bkmkend pgdsctbl private atnid atnauthor comment doccomm author operator title subject keywords"
        " company ftnsep ftnsepc aftnsep aftnsepc shpinst ";
    // Looked up at every control word: a set, not a search of the list.
    static const std::unordered_set<std::string_view> words = [] {
        // The set holds views into the static list above, so no word is copied and the views stay
        // valid.
        std::unordered_set<std::string_view> set;
        for (size_t start = 0; start < list.size();) {
            // The last word may have no blank after it: find then gives npos, which is cut to the
            // list's size.
            const size_t end = std::min(list.find(' ', start), list.size());
            // Leaves out the empty entry that a leading or doubled blank makes.
            if (end > start)
                set.insert(list.substr(start, end - start));
            start = end + 1;
        }
        return set;
    }();
    return words.count(word) != 0;
}

// Destinations whose content is read as text even after \*.
bool RtfIsTransparentDestination(std::string_view word)
{
    // With shppict read here and nonshppict in the skipped list, a picture written in both forms
    // enters the document once.
    return word == "shppict" || word == "fldrslt" || word == "field" || word == "upr";
}

// The code page of a font's \fcharset; 0 for the document's.
int RtfCodePageOfCharset(int charset)
{
    static const std::pair<int, int> pages[] = {
        {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {255, 437},
    };
    for (const auto &[set, page] : pages)
        if (set == charset)
            return page;
    // Charsets not in the table, 0 among them, fall back to the document's code page.
    return 0;
}

// Serves one read: the position, the tables and the error are set up by the constructor and not
// reset. It keeps references to the bytes and the document, which must outlive it.
class RtfReader
{
public:
    RtfReader(const QByteArray &rtf, QTextDocument &document)
        : m_in(rtf), m_document(document), m_cursor(&document)
    {
    }

    bool Read(QString *error);

private:
    // Keeps the first message only, since a later one would be a consequence of the first. It
    // stops nothing by itself: the main loop sees the message, and callers break out where they
    // must not go on.
    bool Fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    // Where the token at fault starts, counted from 1.
    QString Where() const { return QStringLiteral(" (octet %1)").arg(m_tokenStart + 1); }

    bool ControlWord(std::string_view word, bool hasParam, qint64 param);
    void ControlSymbol(char c);
    void TextByte(unsigned char byte);
    void TextBytes(const char *bytes, qsizetype size);
    void Text(const QString &text);
    void FlushBytes();
    void FlushText();
    void EndGroup(const RtfState &closed);
    void Paragraph();
    void Cell();
    void Row();
    void PrepareBlock();
    void LeaveTable();
    void InsertPicture();
    QTextCharFormat CharFormat();
    int CodePage();
    // The fonts, colours or code pages changed: formats built before are stale.
    void TablesChanged() { ++m_tablesVersion; }

    const QByteArray &m_in;
    QTextDocument &m_document;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    qsizetype m_tokenStart = 0;
    QString m_error;

    RtfState m_state;
    // One saved state for each open brace, so its size is also the nesting depth and, at the end,
    // the number of braces missing.
    QList<RtfState> m_stack;
    bool m_groupStart = false; // no control word read yet in this group
    bool m_ignorable = false;  // \* seen at the start of this group
    int m_skipChars = 0;       // \uN substitutes still to drop

    // Used until \ansicpg gives another, and for fonts that name no charset of their own.
    int m_docCodePage = 1252;
    int m_defaultFont = -1;
    QHash<int, RtfFont> m_fonts;
    int m_fontEntry = -1;
    // Gathered over several runs, because a name can be cut by a code page change or an escape.
    QString m_fontName;
    QList<QColor> m_colors;
    // Empty until a component is read. An entry that is only a semicolon thus gives an invalid
    // colour, which CharFormat leaves unset.
    std::optional<QColor> m_colorEntry;

    QByteArray m_bytes; // 8-bit text waiting for its code page
    int m_bytesCodePage = 0;
    QString m_text; // text waiting for the cursor, in m_textFormat
    QTextCharFormat m_textFormat;

    bool m_newBlockPending = false; // \par seen, next content opens a block
    bool m_pageBreakPending = false;
    bool m_blockUsed = false;
    QList<int> m_cellRight; // \cellx of the current row definition
    // Owned by the document. Not null means that the cursor is in this table or between two of its
    // cells.
    QTextTable *m_table = nullptr;
    int m_row = 0;
    int m_col = 0;
    // False after \cell and \row: the cursor still stands in the old cell, and the next content
    // must move it.
    bool m_inCell = false;

    RtfPicture m_picture;
    int m_pictureDepth = -1;
    int m_pictures = 0;

    // The last character format and code page built, for the state they were
    // built from: text runs mostly share them, and building a format for
    // each run, or finding the code page for each byte, was most of a read.
    struct FormatKey
    {
        int font;
        int halfPoints;
        bool bold, italic, underline, strike;
        int foreground, background, vertical;
        quint32 tablesVersion;
        bool operator==(const FormatKey &) const = default;
    };
    // The font is resolved before it enters the key, so "no font chosen" and the default font
    // chosen by number share one format.
    FormatKey CurrentFormatKey() const
    {
        return {m_state.font >= 0 ? m_state.font : m_defaultFont,
                m_state.halfPoints,
                m_state.bold,
                m_state.italic,
                m_state.underline,
                m_state.strike,
                m_state.foreground,
                m_state.background,
                m_state.vertical,
                m_tablesVersion};
    }
    // Counts changes to the tables. The caches below store the number they were built with, so
    // raising it makes them stale without clearing them.
    quint32 m_tablesVersion = 0;
    std::optional<FormatKey> m_formatKey;
    QTextCharFormat m_format;
    int m_codePageFont = 0;
    quint32 m_codePageVersion = 0;
    int m_codePage = 0;
    bool m_codePageKnown = false;
};

// The font's code page if it has one, else the document's. The result is kept until the font or a
// table changes, because this is asked for each run and for each escaped byte.
int RtfReader::CodePage()
{
    const int fontId = m_state.font >= 0 ? m_state.font : m_defaultFont;
    if (m_codePageKnown && m_codePageFont == fontId && m_codePageVersion == m_tablesVersion)
        return m_codePage;
    const auto font = m_fonts.constFind(fontId);
    m_codePage = font != m_fonts.constEnd() && font->codePage ? font->codePage : m_docCodePage;
    m_codePageFont = fontId;
    m_codePageVersion = m_tablesVersion;
    m_codePageKnown = true;
    return m_codePage;
}

QTextCharFormat RtfReader::CharFormat()
{
    const FormatKey key = CurrentFormatKey();
    // An empty optional equals no key, so the first call always builds a format.
    if (m_formatKey == key)
        return m_format;
    QTextCharFormat f;
    const auto font = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
    if (font != m_fonts.constEnd() && !font->family.isEmpty())
        f.setFontFamilies({font->family});
    // The division is by 2.0 to keep half sizes: \fs25 is 12.5 points.
    f.setFontPointSize(m_state.halfPoints / 2.0);
    f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(m_state.italic);
    f.setFontUnderline(m_state.underline);
    f.setFontStrikeOut(m_state.strike);
    // value() gives an invalid colour for an index past the table, so a wrong number leaves the
    // text uncoloured. For "{\colortbl;\red255;}", \cf1 is red and \cf0 sets nothing.
    if (const QColor c = m_colors.value(m_state.foreground); m_state.foreground > 0 && c.isValid())
        f.setForeground(c);
    if (const QColor c = m_colors.value(m_state.background); m_state.background > 0 && c.isValid())
        f.setBackground(c);
    if (m_state.vertical)
        f.setVerticalAlignment(m_state.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                    : QTextCharFormat::AlignSubScript);
    m_formatKey = key;
    m_format = f;
    return f;
}

// Decodes the waiting bytes in one go. A double-byte character may come as two separate \'xx
// escapes; decoded one at a time, its halves would be lost.
void RtfReader::FlushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString text;
    if (m_bytesCodePage == 1252 || m_bytesCodePage == 0) {
        text.resize(m_bytes.size());
        QChar *out = text.data();
        for (const char b : std::as_const(m_bytes))
            *out++ = QChar(RtfCp1252Char(static_cast<unsigned char>(b)));
    } else {
        // Builds the name the decoder is looked up by: 932 gives "cp932", 1251 gives
        // "windows-1251". Which names are known depends on how Qt was built, hence the fallback
        // below.
        const QString name = m_bytesCodePage == 65001   ? QStringLiteral("UTF-8")
                             : m_bytesCodePage == 10000 ? QStringLiteral("macintosh")
                             : m_bytesCodePage < 1000   ? QStringLiteral("cp%1").arg(m_bytesCodePage)
                                                        : QStringLiteral("windows-%1").arg(m_bytesCodePage);
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid()) {
            text = decoder.decode(m_bytes);
        } else {
            // A code page Qt does not know: its Latin letters are 1252's.
            for (const char b : std::as_const(m_bytes))
                text += QChar(RtfCp1252Char(static_cast<unsigned char>(b)));
        }
    }
    m_bytes.resize(0); // keeps its capacity for the next run
    // Text() looks at the current destination and format, so this must run before either of them
    // changes.
    Text(text);
}

void RtfReader::TextByte(unsigned char byte)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    const int codePage = CodePage();
    // Waiting bytes share one code page; a byte of another one first sends them off to be decoded.
    if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
        FlushBytes();
    m_bytesCodePage = codePage;
    m_bytes += char(byte);
}

// A run of plain bytes, none of them a substitute to drop.
void RtfReader::TextBytes(const char *bytes, qsizetype size)
{
    const int codePage = CodePage();
    if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
        FlushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes, size);
}

// Takes decoded text to the current destination. Bytes still waiting are older than this text, so
// callers with a character of their own flush them first.
void RtfReader::Text(const QString &text)
{
    switch (m_state.destination) {
    case RtfDestination::Text:
        break;
    case RtfDestination::FontTable:
        for (const QChar c : text) {
            if (c == u';') {
                if (m_fontEntry >= 0) {
                    // The semicolon ends an entry, and the name only becomes the family here;
                    // white space around it is dropped.
                    m_fonts[m_fontEntry].family = m_fontName.trimmed();
                    TablesChanged();
                }
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
        }
        return;
    case RtfDestination::ColorTable:
        // The components come in as control words, so only the semicolon matters here and other
        // characters are ignored.
        for (const QChar c : text)
            if (c == u';') {
                m_colors.append(m_colorEntry.value_or(QColor()));
                m_colorEntry.reset();
                TablesChanged();
            }
        return;
    case RtfDestination::Picture:
        // Line breaks and blanks between the digits are left out; a character outside Latin-1
        // turns into 0, which is no digit.
        for (const QChar c : text)
            if (std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
                m_picture.hex += c.toLatin1();
        return;
    case RtfDestination::Skip:
        return;
    }
    if (text.isEmpty())
        return;
    const QTextCharFormat format = CharFormat();
    // Runs with equal formats are joined into one insertion. On a difference the older text has to
    // go first, while m_textFormat is still its own.
    if (!m_text.isEmpty() && format != m_textFormat)
        FlushText();
    m_textFormat = format;
    m_text += text;
}

void RtfReader::FlushText()
{
    if (m_text.isEmpty())
        return;
    // Uses the paragraph properties in force now, not those at the time the text was read. It is
    // right because control words and closing braces flush before they change the state.
    PrepareBlock();
    m_cursor.insertText(m_text, m_textFormat);
    m_blockUsed = true;
    m_text.resize(0); // keeps its capacity for the next run
}

// Before content: leaves or enters a table, opens the block a \par asked for,
// gives the block the paragraph's properties.
void RtfReader::PrepareBlock()
{
    if (m_table && !m_state.inTable)
        LeaveTable();
    if (m_state.inTable) {
        if (!m_table) {
            // The table splits the block at the cursor: the text before
            // stays above it, an empty block follows it.
            m_newBlockPending = false;
            // A row with no \cellx still gets one column, since its cells need somewhere to go.
            const int columns = std::max<int>(1, int(m_cellRight.size()));
            QTextTableFormat format;
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            QList<QTextLength> widths;
            int left = 0;
            // \cellx gives right edges from the table's left, so a width is the difference of two.
            // \cellx1500\cellx4500 makes columns of 1500 / 15 = 100 and 3000 / 15 = 200 pixels.
            // Edges that do not grow still give a width above 0.
            for (const int right : std::as_const(m_cellRight)) {
                widths.append(QTextLength(QTextLength::FixedLength, std::max(1, right - left) / 15.0));
                left = right;
            }
            if (!widths.isEmpty())
                format.setColumnWidthConstraints(widths);
            m_table = m_cursor.insertTable(1, columns, format);
            m_row = 0;
            m_col = 0;
            m_inCell = false;
        }
        if (!m_inCell) {
            // Rows are added when content needs them: the table starts with one, and the first
            // content after \row, with m_row at 1, appends the second.
            if (m_row >= m_table->rows())
                m_table->appendRows(m_row - m_table->rows() + 1);
            // The first row fixes the column count; a later row with more cells widens the whole
            // table.
            if (m_col >= m_table->columns())
                m_table->appendColumns(m_col - m_table->columns() + 1);
            m_cursor = m_table->cellAt(m_row, m_col).firstCursorPosition();
            m_inCell = true;
            m_blockUsed = false;
            // The new cell brings its own first block, so a \par left from the cell before must
            // not open another.
            m_newBlockPending = false;
        }
    }
    if (m_newBlockPending) {
        m_cursor.insertBlock();
        m_newBlockPending = false;
        m_blockUsed = false;
    }
    // Read after the moves above, so it is the format of the block the content goes into.
    QTextBlockFormat block = m_cursor.blockFormat();
    // Setting the format the block already has changes nothing, but costs
    // as much as a change: it is done for every run of text.
    if (!m_pageBreakPending && block.hasProperty(QTextFormat::BlockAlignment) &&
        block.alignment() == m_state.align)
        return;
    block.setAlignment(m_state.align);
    if (m_pageBreakPending) {
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pageBreakPending = false;
    }
    m_cursor.setBlockFormat(block);
}

void RtfReader::LeaveTable()
{
    // Goes from the end of the last cell to the next block, the one that insertTable left below
    // the table.
    m_cursor = m_table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_table = nullptr;
    m_inCell = false;
    // The block below the table is already a fresh one; a pending \par would put an empty
    // paragraph before the text.
    m_newBlockPending = false;
    m_blockUsed = false;
}

void RtfReader::Paragraph()
{
    FlushBytes();
    FlushText();
    if (m_state.destination != RtfDestination::Text)
        return;
    // An empty paragraph is content too: its block must exist.
    PrepareBlock();
    // Gives the paragraph mark its own size, which sets the height of a paragraph without text.
    if (const QTextCharFormat format = CharFormat(); m_cursor.blockCharFormat() != format)
        m_cursor.setBlockCharFormat(format);
    // The next block is only asked for, and opened when content comes. "a\par b\par" therefore
    // gives two blocks and no empty third one.
    m_newBlockPending = true;
}

void RtfReader::Cell()
{
    FlushBytes();
    FlushText();
    if (m_state.destination != RtfDestination::Text)
        return;
    // A cell may end a row without \intbl in a careless writer's output.
    const bool wasInTable = m_state.inTable;
    // Set for the one call, so that PrepareBlock enters the cell even when it is empty. Without
    // that, "\cell\cell" would still count columns but never create them.
    m_state.inTable = true;
    PrepareBlock();
    m_state.inTable = wasInTable;
    // The cell's last paragraph keeps its mark's size, as \par gives others.
    if (const QTextCharFormat format = CharFormat(); m_cursor.blockCharFormat() != format)
        m_cursor.setBlockCharFormat(format);
    ++m_col;
    // The move to the next cell is left to PrepareBlock, so the last \cell of a row does not add a
    // column.
    m_inCell = false;
}

void RtfReader::Row()
{
    FlushBytes();
    FlushText();
    if (m_state.destination != RtfDestination::Text || !m_table)
        return;
    // The row itself is not appended here, so the last \row leaves no empty row at the table's
    // end.
    ++m_row;
    m_col = 0;
    m_inCell = false;
}

void RtfReader::InsertPicture()
{
    // Takes the picture and leaves an empty one behind, so its data is not held or inserted twice.
    const RtfPicture picture = std::exchange(m_picture, RtfPicture());
    if (!picture.format)
        return; // metafiles and device-dependent bitmaps are left out
    const QByteArray data = picture.binary.isEmpty() ? QByteArray::fromHex(picture.hex) : picture.binary;
    QImage image;
    // Data that cannot be decoded is left out without an error; the letter is still readable.
    if (!image.loadFromData(data, picture.format))
        return;
    // The number makes the names unique within the document, since the image format finds its
    // picture by this name.
    const QString name = QStringLiteral("rtf-image-%1").arg(++m_pictures);
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // Goals in twips, 15 to the pixel at 96 dots an inch.
    if (picture.widthGoal > 0)
        format.setWidth(picture.widthGoal * picture.scaleX / 100.0 / 15.0);
    // The scale is a percentage: a goal of 1500 twips at 50 gives 1500 x 50 / 100 / 15 = 50
    // pixels. Without a goal the side stays unset.
    if (picture.heightGoal > 0)
        format.setHeight(picture.heightGoal * picture.scaleY / 100.0 / 15.0);
    PrepareBlock();
    m_cursor.insertImage(format);
    m_blockUsed = true;
}

// Runs after the outer state is back, so comparing the two destinations tells whether the group
// that closed was the outermost of its kind.
void RtfReader::EndGroup(const RtfState &closed)
{
    // A group inside a picture closes with the picture still current, and the picture must wait
    // for its own brace.
    if (closed.destination == RtfDestination::Picture && m_state.destination != RtfDestination::Picture)
        InsertPicture();
    // Only when the entry has no family yet, so a name ended by its semicolon is not overwritten.
    if (closed.destination == RtfDestination::FontTable && m_state.destination == RtfDestination::FontTable &&
        !m_fontName.trimmed().isEmpty() && m_fontEntry >= 0 && m_fonts.value(m_fontEntry).family.isEmpty()) {
        // An entry closed without its semicolon.
        m_fonts[m_fontEntry].family = m_fontName.trimmed();
        m_fontName.clear();
        TablesChanged();
    }
}

void RtfReader::ControlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // Goes through the byte stage like plain text, which keeps its order with the bytes
        // waiting there.
        TextByte(static_cast<unsigned char>(c));
        break;
    case '~':
        // The Unicode character below skips the byte stage, so older bytes must go ahead of it;
        // the same holds for the cases that follow.
        FlushBytes();
        Text(QString(QChar(0x00A0)));
        break;
    case '-':
        FlushBytes();
        Text(QString(QChar(0x00AD)));
        break;
    case '_':
        FlushBytes();
        Text(QString(QChar(0x2011)));
        break;
    case '*':
        // Only noted here: ControlWord decides, once it knows the word that follows.
        m_ignorable = true;
        break;
    case '\r':
    // A backslash before a line break means the same as \par; "\" followed by CR and LF ends one
    // paragraph, the LF being dropped by the main loop.
    case '\n':
        Paragraph();
        break;
    case '\t':
        FlushBytes();
        Text(QStringLiteral("\t"));
        break;
    default:
        break; // \| \: and the like: formulas and index entries
    }
}

bool RtfReader::ControlWord(std::string_view word, bool hasParam, qint64 param)
{
    // Both flags are used up by this word, even if it returns early, so they hold for the first
    // word of a group only.
    const bool groupStart = std::exchange(m_groupStart, false);
    const bool ignorable = std::exchange(m_ignorable, false);
    // Ten digits can pass the range of int: 9999999999 becomes 2147483647.
    const int value = int(std::clamp<qint64>(param, -2147483647, 2147483647));
    // A switch without a number turns on: \b and \b1 are bold, \b0 is not.
    const bool on = !hasParam || value != 0;

    // Comes before the rest so that nothing inside a skipped group changes the state or the
    // tables; the closing brace ends the skipping.
    if (m_state.destination == RtfDestination::Skip)
        return true;
    // The text before a control word keeps the state it was written in.
    FlushBytes();
    FlushText();

    // Destinations.
    if (word == "fonttbl") {
        FlushBytes();
        FlushText();
        m_state.destination = RtfDestination::FontTable;
        return true;
    }
    if (word == "colortbl") {
        FlushBytes();
        FlushText();
        m_state.destination = RtfDestination::ColorTable;
        return true;
    }
    if (word == "pict") {
        FlushBytes();
        FlushText();
        m_state.destination = RtfDestination::Picture;
        m_picture = RtfPicture();
        return true;
    }
    // \* marks a destination that a reader may leave out if it does not know it, and it counts
    // only before the first word of a group.
    if (RtfIsSkippedDestination(word) || (ignorable && groupStart && !RtfIsTransparentDestination(word))) {
        FlushBytes();
        FlushText();
        m_state.destination = RtfDestination::Skip;
        return true;
    }

    // \uN and its substitutes.
    if (word == "uc") {
        // Bounded, so that a wild number cannot swallow the text that follows.
        m_state.uc = std::clamp(value, 0, 8);
        return true;
    }
    if (word == "u") {
        FlushBytes();
        const char16_t unit = char16_t(value < 0 ? value + 65536 : value);
        Text(QString(QChar(unit)));
        m_skipChars = m_state.uc;
        return true;
    }
    // A control word is one of the substitutes.
    if (m_skipChars > 0) {
        --m_skipChars;
        return true;
    }

    if (m_state.destination == RtfDestination::FontTable) {
        TablesChanged();
        if (word == "f") {
            m_fontEntry = value;
            m_fontName.clear();
            // Creates the entry at once, so that the charset and the name have one to go to.
            m_fonts[m_fontEntry];
        } else if (word == "fcharset" && m_fontEntry >= 0) {
            m_fonts[m_fontEntry].codePage = RtfCodePageOfCharset(value);
        } else if (word == "cpg" && m_fontEntry >= 0) {
            m_fonts[m_fontEntry].codePage = value;
        }
        // Other words in the table, such as a \b, must not reach the character formatting below.
        return true;
    }
    if (m_state.destination == RtfDestination::ColorTable) {
        if (word == "red" || word == "green" || word == "blue") {
            // The first component starts from black and the next ones keep what is there:
            // \red255\green128 gives 255, 128, 0.
            QColor &c = m_colorEntry.emplace(m_colorEntry.value_or(QColor(0, 0, 0)));
            const int v = std::clamp(value, 0, 255);
            if (word == "red")
                c.setRed(v);
            else if (word == "green")
                c.setGreen(v);
            else
                c.setBlue(v);
        }
        return true;
    }
    if (m_state.destination == RtfDestination::Picture) {
        if (word == "pngblip")
            m_picture.format = "PNG";
        else if (word == "jpegblip")
            m_picture.format = "JPG";
        else if (word == "picwgoal")
            m_picture.widthGoal = std::clamp(value, 0, 1000000);
        else if (word == "pichgoal")
            m_picture.heightGoal = std::clamp(value, 0, 1000000);
        else if (word == "picscalex")
            m_picture.scaleX = std::clamp(value, 1, 1000);
        else if (word == "picscaley")
            m_picture.scaleY = std::clamp(value, 1, 1000);
        // Words for other picture kinds end here too, and leave the format null.
        return true;
    }

    // Header.
    if (word == "ansicpg") {
        m_docCodePage = value;
        TablesChanged();
        return true;
    }
    if (word == "deff") {
        m_defaultFont = value;
        TablesChanged();
        // Text of this group follows the default font from now on; states saved earlier keep -1,
        // which is resolved when the format is built.
        if (m_state.font < 0)
            m_state.font = value;
        return true;
    }

    // Characters.
    if (word == "plain") {
        // Resets the characters only; alignment and table belong to \pard.
        m_state.font = m_defaultFont;
        m_state.halfPoints = 24;
        m_state.bold = m_state.italic = m_state.underline = m_state.strike = false;
        m_state.foreground = m_state.background = 0;
        m_state.vertical = 0;
    } else if (word == "f") {
        m_state.font = value;
    } else if (word == "fs") {
        // Half-points; nothing sensible prints below 1 or above 1,638 points.
        if (value > 0)
            m_state.halfPoints = std::min(value, 3276);
    } else if (word == "b") {
        m_state.bold = on;
    } else if (word == "i") {
        m_state.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth") {
        m_state.underline = on;
    } else if (word == "ulnone") {
        m_state.underline = false;
    } else if (word == "strike" || word == "striked") {
        m_state.strike = on;
    } else if (word == "cf") {
        m_state.foreground = std::max(0, value);
    } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
        m_state.background = std::max(0, value);
    } else if (word == "super") {
        m_state.vertical = 1;
    } else if (word == "sub") {
        m_state.vertical = -1;
    } else if (word == "nosupersub") {
        m_state.vertical = 0;
    }
    // Paragraphs.
    else if (word == "pard") {
        m_state.align = Qt::AlignLeft;
        // The table is not left yet: PrepareBlock does it when content outside a table comes. A
        // new row that says \pard\intbl therefore stays in the same table.
        m_state.inTable = false;
    } else if (word == "ql") {
        m_state.align = Qt::AlignLeft;
    } else if (word == "qr") {
        m_state.align = Qt::AlignRight;
    } else if (word == "qc") {
        m_state.align = Qt::AlignHCenter;
    } else if (word == "qj") {
        m_state.align = Qt::AlignJustify;
    } else if (word == "intbl") {
        m_state.inTable = true;
    } else if (word == "par" || word == "sect") {
        Paragraph();
    } else if (word == "page") {
        Paragraph();
        m_pageBreakPending = true;
    } else if (word == "line") {
        // A line break inside the paragraph, so it opens no new block.
        Text(QString(QChar::LineSeparator));
    } else if (word == "tab") {
        Text(QStringLiteral("\t"));
    } else if (word == "cell" || word == "nestcell") {
        Cell();
    } else if (word == "row" || word == "nestrow") {
        Row();
    } else if (word == "trowd") {
        // Starts a new row definition. A table that is already open keeps its widths, as these are
        // read only when it is created.
        m_cellRight.clear();
    } else if (word == "cellx") {
        m_cellRight.append(std::clamp(value, 0, 1000000));
    }
    // Special characters.
    else if (word == "emdash") {
        Text(QString(QChar(0x2014)));
    } else if (word == "endash") {
        Text(QString(QChar(0x2013)));
    } else if (word == "bullet") {
        Text(QString(QChar(0x2022)));
    } else if (word == "lquote") {
        Text(QString(QChar(0x2018)));
    } else if (word == "rquote") {
        Text(QString(QChar(0x2019)));
    } else if (word == "ldblquote") {
        Text(QString(QChar(0x201C)));
    } else if (word == "rdblquote") {
        Text(QString(QChar(0x201D)));
    } else if (word == "emspace") {
        Text(QString(QChar(0x2003)));
    } else if (word == "enspace") {
        Text(QString(QChar(0x2002)));
    }
    return true;
}

bool RtfReader::Read(QString *error)
{
    // The former content goes even if the read then fails.
    m_document.clear();
    m_cursor = QTextCursor(&m_document);
    // One edit for the whole read: otherwise each insertion ends an edit of
    // its own, and the cursor lays its block out again to find its x, which
    // makes a paragraph's reading quadratic in its runs.
    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    const QByteArray &in = m_in;
    const qsizetype n = in.size();

    // Leading blanks are tolerated; then the group and its \rtf.
    while (m_pos < n && std::isspace(static_cast<unsigned char>(in[m_pos])))
        ++m_pos;
    if (!in.mid(m_pos, 5).startsWith("{\\rtf"))
        Fail(QStringLiteral("Ce texte n'est pas au format RTF : il doit commencer par « {\\rtf »."));

    bool finished = false;
    // Ends on the first error, at the end of the input, or when the outermost group closes.
    while (m_error.isEmpty() && m_pos < n && !finished) {
        const char c = in[m_pos];
        m_tokenStart = m_pos;
        if (c == '{') {
            if (m_stack.size() >= kRtfMaxDepth) {
                Fail(QStringLiteral("Groupes imbriqués trop profondément (plus de %1 niveaux)")
                         .arg(kRtfMaxDepth) +
                     Where() + QLatin1Char('.'));
                break;
            }
            // Only the bytes are flushed: the state does not change at an opening brace, so text
            // on both sides of it can stay one run.
            FlushBytes();
            m_stack.append(m_state);
            m_groupStart = true;
            m_ignorable = false;
            m_skipChars = 0;
            ++m_pos;
        } else if (c == '}') {
            // Both stages are emptied while the closing group's state is still current; after the
            // restore the text would take the outer format.
            FlushBytes();
            FlushText();
            if (m_stack.isEmpty()) {
                Fail(QStringLiteral("Accolade fermante sans accolade ouvrante") + Where() + QLatin1Char('.'));
                break;
            }
            const RtfState closed = m_state;
            m_state = m_stack.takeLast();
            m_groupStart = m_ignorable = false;
            m_skipChars = 0;
            EndGroup(closed);
            ++m_pos;
            if (m_stack.isEmpty())
                finished = true;
        } else if (c == '\\') {
            const qsizetype start = m_pos;
            ++m_pos;
            if (m_pos >= n) {
                Fail(QStringLiteral("Le document se termine par une barre oblique inverse seule."));
                break;
            }
            const char next = in[m_pos];
            if (std::isalpha(static_cast<unsigned char>(next))) {
                qsizetype end = m_pos;
                while (end < n && std::isalpha(static_cast<unsigned char>(in[end])))
                    ++end;
                if (end - m_pos > kRtfMaxWordLength) {
                    Fail(QStringLiteral("Mot de contrôle trop long (« \\%1... »)")
                             .arg(QString::fromLatin1(in.mid(m_pos, 16))) +
                         Where() + QLatin1Char('.'));
                    break;
                }
                // A view on the input: no copy for each of the many control words.
                const std::string_view word(in.constData() + m_pos, size_t(end - m_pos));
                m_pos = end;
                bool negative = false;
                // The minus belongs to the number only if a digit follows; otherwise it is text.
                if (m_pos < n && in[m_pos] == '-' && m_pos + 1 < n &&
                    std::isdigit(static_cast<unsigned char>(in[m_pos + 1]))) {
                    negative = true;
                    ++m_pos;
                }
                qint64 param = 0;
                int digits = 0;
                while (m_pos < n && std::isdigit(static_cast<unsigned char>(in[m_pos]))) {
                    // Stops before an eleventh digit is added, so the value stays far below the
                    // limit of 64 bits.
                    if (++digits > kRtfMaxDigits)
                        break;
                    param = param * 10 + (in[m_pos] - '0');
                    ++m_pos;
                }
                if (digits > kRtfMaxDigits) {
                    m_pos = start;
                    Fail(QStringLiteral("Nombre trop grand après « \\%1 »")
                             .arg(QString::fromLatin1(word.data(), qsizetype(word.size()))) +
                         Where() + QLatin1Char('.'));
                    break;
                }
                if (negative)
                    param = -param;
                // One blank ends the word and is not text; a second one would be.
                if (m_pos < n && in[m_pos] == ' ')
                    ++m_pos;
                // Handled here because it has to move the position: the bytes may hold braces and
                // backslashes that must not be read as RTF. The bound check keeps the jump inside
                // the input, and outside a picture the bytes are just passed over.
                if (word == "bin") {
                    // Raw bytes, whatever they hold.
                    if (param < 0 || param > n - m_pos) {
                        Fail(QStringLiteral("Données binaires tronquées après « \\bin »") + Where() +
                             QLatin1Char('.'));
                        break;
                    }
                    if (m_state.destination == RtfDestination::Picture)
                        m_picture.binary = in.mid(m_pos, param);
                    m_pos += param;
                    m_groupStart = false;
                    continue;
                }
                // Accepted without effect in the outermost group.
                if (word == "rtf" && m_stack.size() == 1)
                    continue;
                ControlWord(word, digits > 0, param);
            } else if (next == '\'') {
                if (m_pos + 2 >= n) {
                    Fail(QStringLiteral("Caractère « \\' » tronqué à la fin du document."));
                    break;
                }
                bool ok = false;
                const int byte = in.mid(m_pos + 1, 2).toInt(&ok, 16);
                // Digits are checked one by one because toInt also takes a sign or a blank, as in
                // "+5".
                if (!ok || !std::isxdigit(static_cast<unsigned char>(in[m_pos + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(in[m_pos + 2]))) {
                    Fail(QStringLiteral("« \\' » doit être suivi de deux chiffres hexadécimaux") + Where() +
                         QLatin1Char('.'));
                    break;
                }
                m_pos += 3;
                m_groupStart = false;
                TextByte(static_cast<unsigned char>(byte));
            } else {
                ++m_pos;
                // After \* the next word still counts as the first of its group.
                if (next != '*')
                    m_groupStart = false;
                // An escaped symbol is one substitute; an escaped line break is not and still ends
                // the paragraph.
                if (m_skipChars > 0 && next != '*' && next != '\r' && next != '\n') {
                    --m_skipChars;
                    continue;
                }
                ControlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            // Line breaks in the file only wrap it and are no text.
            ++m_pos;
        } else {
            ++m_pos;
            m_groupStart = false;
            if (c == '\t') {
                FlushBytes();
                Text(QStringLiteral("\t"));
            } else if (c != 0 && m_skipChars == 0) {
                // The plain bytes up to the next one with a meaning, at once.
                qsizetype end = m_pos;
                while (end < n && !RtfIsSpecialByte(in[end]))
                    ++end;
                // The run starts one byte back, at the byte already taken as c.
                TextBytes(in.constData() + m_pos - 1, end - m_pos + 1);
                m_pos = end;
            } else if (c != 0) {
                TextByte(static_cast<unsigned char>(c));
            }
        }
    }
    // Also needed after an error or a missing brace, so that the text read so far is in the
    // document.
    FlushBytes();
    FlushText();
    if (m_table)
        LeaveTable();
    edit.endEditBlock();
    // Blanks and NULs may follow the document; anything else means a brace
    // closed it early.
    if (finished)
        for (; m_pos < n && m_error.isEmpty(); ++m_pos) {
            // Moved along so that the message names the byte found after the end.
            m_tokenStart = m_pos;
            if (in[m_pos] != 0 && !std::isspace(static_cast<unsigned char>(in[m_pos])))
                Fail(QStringLiteral("Accolade fermante en trop : le document continue après sa fin") +
                     Where() + QLatin1Char('.'));
        }
    if (m_error.isEmpty() && !finished)
        Fail(QStringLiteral("Document RTF incomplet : %1 accolade(s) fermante(s) manquante(s).")
                 .arg(m_stack.size()));

    if (const auto font = m_fonts.constFind(m_defaultFont);
        font != m_fonts.constEnd() && !font->family.isEmpty()) {
        // Done last, because \deff usually comes before the font table that gives its name. Only
        // the family is replaced; the rest of the document's font stays.
        QFont base = m_document.defaultFont();
        base.setFamilies({font->family});
        m_document.setDefaultFont(base);
    }
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

} // namespace

// Replaces the document's content by the letter's and returns false, with a French message if the
// caller wants one, when the input is not complete RTF. The undo setting is put back in both
// cases.
bool ReadRtf(const QByteArray &rtf, QTextDocument &document, QString *error)
{
    // Reading is no edit the user could undo; the stack would only grow.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    RtfReader reader(rtf, document);
    const bool ok = reader.Read(error);
    document.setUndoRedoEnabled(undo);
    return ok;
}
