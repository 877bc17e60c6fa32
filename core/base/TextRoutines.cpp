#include "core/base/TextRoutines.h"

#include "core/base/NumberRoutines.h"

namespace {
// Unicode of the Windows-1252 codes 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Added to every code of the stored obfuscated settings.
constexpr int kCharShift = 7;

QChar AsciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

bool IsNameSeparator(QChar c)
{
    return c.unicode() <= 32 || QStringView(u"\"',-./\\").contains(c);
}

// Applies a character map to every character of the text.
template <typename F> QString MapChars(const QString &text, F map)
{
    QString out = text;
    for (QChar &c : out)
        c = map(c);
    return out;
}

bool InRange(QChar c, char16_t low, char16_t high)
{
    return c.unicode() >= low && c.unicode() <= high;
}

// Accented letters folded for the SMS alphabet, source and target side by side.
const QString kSmsFoldFrom = QStringLiteral("ãÃçÈêÊëËíÍÌîÎïÏóÓÒôÔõÕœŒšáŠúÚÙûÛýÝÿŸžŽðÐþÞ");
const QString kSmsFoldTo = QStringLiteral("aAcEeEeEiIIiIiIoOOoOoOoOsaSuUUuUyYyYzZoDpp");
// The GSM 03.38 default alphabet as far as Windows-1252 holds it, beyond printable ASCII.
const QString kSmsExtra = QStringLiteral("¡£¤¥§¿ÄÅÆÇÉÑÖØÜßàäåæèéìñòöøùü");

bool IsSmsChar(QChar c)
{
    char16_t u = c.unicode();
    if (u == 10 || u == 12 || u == 13 || u == 27)
        return true;
    if (u >= 32 && u <= 126)
        return !QStringView(u"[\\]^`{|}~").contains(c);
    return kSmsExtra.contains(c);
}
} // namespace

int Cp1252Code(QChar c)
{
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return 0x80 + i;
    return -1;
}

QChar Cp1252Char(int code)
{
    code &= 0xFF;
    return code >= 0x80 && code < 0xA0 ? QChar(kCp1252High[code - 0x80]) : QChar(code);
}

bool IsBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

QString DecodeImportedText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (QUtf8StringView(view).isValidUtf8())
        return QString::fromUtf8(view);
    QString out;
    out.reserve(view.size());
    for (char c : view)
        out += Cp1252Char(static_cast<unsigned char>(c));
    return out;
}

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QString CapitalizeName(const QString &text)
{
    if (IsBlank(text))
        return QString();
    QString s = TrimBlanks(text);
    if (s.size() == 1)
        return QString(AsciiUpper(s[0]));
    s = MapChars(s, AsciiLower);
    s[0] = AsciiUpper(s[0]);
    const qsizetype len = s.size();
    for (qsizetype i = 0; i + 1 < len; ++i) {
        if (IsNameSeparator(s[i])) {
            s[i + 1] = AsciiUpper(s[i + 1]);
        } else if ((i == 0 || IsNameSeparator(s[i - 1])) && i + 2 < len &&
                   (s[i + 2] == u'-' || s[i + 2] == u'.')) {
            // A two-letter word before "-" or "." is an abbreviation: St-Jean is ST-Jean.
            s[i + 1] = AsciiUpper(s[i + 1]);
        }
    }
    return s;
}

QString UpperCaseAccented(const QString &text)
{
    return MapChars(text,
                    [](QChar c) { return InRange(c, 224, 246) ? QChar(c.unicode() - 32) : AsciiUpper(c); });
}

QString LowerCaseAccented(const QString &text)
{
    return MapChars(text,
                    [](QChar c) { return InRange(c, 192, 214) ? QChar(c.unicode() + 32) : AsciiLower(c); });
}

QString RemoveAccents(const QString &text)
{
    return MapChars(text, [](QChar c) {
        struct Fold
        {
            char16_t low, high, to;
        };
        static constexpr Fold folds[] = {
            {192, 197, u'A'}, {224, 229, u'a'}, {200, 203, u'E'}, {232, 235, u'e'},
            {204, 207, u'I'}, {236, 239, u'i'}, {210, 214, u'O'}, {242, 246, u'o'},
            {217, 220, u'U'}, {249, 252, u'u'}, {231, 231, u'c'}, {u'-', u'-', u' '},
        };
        for (const Fold &f : folds)
            if (InRange(c, f.low, f.high))
                return QChar(f.to);
        return c;
    });
}

void SplitGenderText(const QString &text, QString &masculine, QString &feminine)
{
    masculine.clear();
    feminine.clear();
    bool inFirst = false, inSecond = false, closedOnce = false;
    for (QChar c : text) {
        if (c == u'{') {
            if (inFirst)
                inSecond = true;
            else
                inFirst = true;
        } else if (c == u'}') {
            if (closedOnce)
                inFirst = inSecond = false;
            closedOnce = !closedOnce;
        } else if (!inFirst) {
            masculine += c;
            feminine += c;
        } else if (!closedOnce) {
            masculine += c;
        } else if (inSecond) {
            feminine += c;
        }
    }
}

QString LowestDigitInText(const QString &text)
{
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (text.contains(QChar(d)))
            return QString(QChar(d));
    return QString();
}

QString ReplaceLineBreaks(const QString &text)
{
    return ReplaceLineBreaksWith(text, QStringLiteral(" "));
}

QString ReplaceLineBreaksWith(const QString &text, const QString &replacement)
{
    return ReplaceAll(text, QStringLiteral("\r\n"), replacement);
}

QString ReplaceCrTabBySpace(const QString &text)
{
    return MapChars(text, [](QChar c) { return c == u'\r' || c == u'\t' ? QChar(u' ') : c; });
}

QString ReplaceControlCharsBySpace(const QString &text)
{
    return MapChars(text, [](QChar c) { return c == u'\r' || c == u'\t' || c == u'\n' ? QChar(u' ') : c; });
}

QString RemoveControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32)
            out += c;
    return out;
}

QString ReplaceAll(const QString &source, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty() || oldText == newText)
        return source;
    // Replacing again inside each new text would never end.
    if (newText.contains(oldText))
        return ReplaceAllSafe(source, oldText, newText);
    QString s = source;
    qsizetype from = 0;
    qsizetype at;
    while ((at = s.indexOf(oldText, from)) >= 0) {
        s.replace(at, oldText.size(), newText);
        // Nothing before the replaced place matched; a new match may start just before it.
        from = std::max<qsizetype>(0, at - oldText.size() + 1);
    }
    return s;
}

QString ReplaceAllSafe(const QString &source, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return source;
    QString s = source;
    return s.replace(oldText, newText);
}

QString TextIf(bool condition, const QString &text)
{
    return condition ? text : QString();
}

QString DoubleQuote(const QString &text)
{
    return u'"' + text + u'"';
}

QString RemoveDoubleQuotes(const QString &text)
{
    QString s = text;
    return s.remove(u'"');
}

int UnquotedToIntDef(const QString &text)
{
    int value = 0;
    return TryStrToInt(RemoveDoubleQuotes(text), value) ? value : 0;
}

QString PadRight(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

QString GroupByFour(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += u' ';
        out += text[i];
    }
    return out;
}

QString ChooseSingularPlural(int count, const QString &singular, const QString &plural)
{
    return count < 2 ? singular : plural;
}

QString FormatTimesCount(int n)
{
    return QStringLiteral("x ") + QString::number(n);
}

bool SplitInTwoLines(const QString &text, int firstWidth, int secondWidth, QString &line1, QString &line2)
{
    line1.clear();
    line2.clear();
    if (text.size() > qsizetype(firstWidth) + secondWidth)
        return false;
    qsizetype c = text.left(firstWidth).lastIndexOf(u' ');
    if (c < 0)
        return false;
    line1 = text.left(c);
    if (text.mid(c + 1, secondWidth).lastIndexOf(u' ') < 0)
        return false;
    // The second line carries the whole rest, so both lines hold the text; when
    // the first line ended early that rest may not fit.
    line2 = text.mid(c + 1);
    return line2.size() <= secondWidth;
}

bool IsValidEmailAddress(const QString &text)
{
    enum State {
        Stop,
        Start,
        LocalWord,
        QuotedText,
        QuotedEscape,
        QuotedEnd,
        LocalPoint,
        DomainStart,
        DomainLabel,
        DomainHyphen
    };
    auto isAtom = [](QChar c) {
        int code = Cp1252Code(c);
        return code >= 33 && code <= 255 && code != 127 && !QStringView(u"()<>@,;:\\/\".[]").contains(c);
    };
    auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    auto isLetterOrDigit = [&](QChar c) { return isLetter(c) || (c >= u'0' && c <= u'9'); };

    State state = Start;
    int labels = 1;
    for (QChar c : text) {
        State next;
        switch (state) {
        case Start:
            next = c == u'"' ? QuotedText : isAtom(c) ? LocalWord : Stop;
            break;
        case LocalWord:
            next = c == u'@' ? DomainStart : c == u'.' ? LocalPoint : isAtom(c) ? LocalWord : Stop;
            break;
        case QuotedText:
            next = c == u'\\' ? QuotedEscape : c == u'"' ? QuotedEnd : c == u'\r' ? Stop : QuotedText;
            break;
        case QuotedEscape:
            next = QuotedText;
            break;
        case QuotedEnd:
            next = c == u'@' ? DomainStart : c == u'.' ? LocalPoint : Stop;
            break;
        case LocalPoint:
            next = c == u'"' ? QuotedText : isAtom(c) ? LocalWord : Stop;
            break;
        case DomainStart:
            next = isLetter(c) ? DomainLabel : Stop;
            break;
        case DomainLabel:
            if (c == u'.')
                ++labels;
            next = c == u'.'            ? DomainStart
                   : c == u'-'          ? DomainHyphen
                   : isLetterOrDigit(c) ? DomainLabel
                                        : Stop;
            break;
        case DomainHyphen:
            next = c == u'-' ? DomainHyphen : isLetterOrDigit(c) ? DomainLabel : Stop;
            break;
        default:
            next = Stop;
        }
        if (next == Stop)
            return false;
        state = next;
    }
    return state == DomainLabel && labels >= 2;
}

QString SanitizeSmsText(const QString &text)
{
    if (text.size() < 60)
        return text;
    return MapChars(text, [](QChar c) {
        if (c == u'\t')
            c = u' ';
        qsizetype fold = kSmsFoldFrom.indexOf(c);
        if (fold >= 0)
            c = kSmsFoldTo[fold];
        return IsSmsChar(c) ? c : QChar(u' ');
    });
}

QString ShiftCharCodes(const QString &text)
{
    return MapChars(text, [](QChar c) {
        int code = Cp1252Code(c);
        return code < 0 ? c : Cp1252Char(code + kCharShift);
    });
}
