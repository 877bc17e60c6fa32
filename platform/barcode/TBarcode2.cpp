/*
 * Turns a text and a barcode type into a pattern, one character per bar or space, then measures or
 * paints it. Pattern() checks the text and has the symbol encoded by zint, or by the local Code
 * 128 routine for some types; both yield runs of modules that become pattern characters. '0' to
 * '3' are spaces, '5' to '8' full-height bars and 'A' to 'D' short bars, the position in each
 * group selecting one of four widths in m_modules. Pattern() also settles those widths, so
 * GetWidth() and DrawBarcode() call it first. Refused input leaves as EBarcodeError.
 */
#include "platform/barcode/TBarcode2.h"

#include <QPainter>
#include <QPolygon>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// A row is found by using the type's value as index, so the rows must stay in the order of the
// TBarcodeType values. `numeric` makes Pattern() trim the text and refuse anything but digits.
struct BarcodeTypeInfo
{
    const char *name;
    bool numeric;
};

const BarcodeTypeInfo kBarcodeTypes[kBarcodeTypeCount] = {
    {"2_5_interleaved", true},
    {"2_5_industrial", true},
    {"2_5_matrix", true},
    {"Code39", false},
    {"Code39 Extended", false},
    {"Code128A", false},
    {"Code128B", false},
    {"Code128C", true},
    {"Code93", false},
    {"Code93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"Codebar", false},
    {"EAN8", true},
    {"EAN13", true},
    {"UPC_A", true},
    {"UPC_E0", true},
    {"UPC_E1", true},
    {"UPC Supp2", true},
    {"UPC Supp5", true},
    {"EAN128A", false},
    {"EAN128B", false},
    {"EAN128C", true},
};

// Symbologies whose elements are one to four modules wide; the others have
// narrow and wide elements whose ratio the user chooses.
bool BarcodeIsMultiWidth(TBarcodeType typ)
{
    switch (typ) {
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
        return true;
    default:
        return false;
    }
}

// Code 128 patterns by value (0 to 105: bar, space, ... widths in modules)
// and the stop pattern.
const char *const kCode128Patterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
// Seven elements where the other patterns have six: the extra bar makes the symbol end on a bar.
// It is kept out of the table because it takes no part in the checksum.
const char kCode128Stop[] = "2331112";
// FNC1 has this same value in the three code sets.
constexpr int kCode128Fnc1 = 102;
constexpr int kCode128StartA = 103;

QString BarcodeTooLong(const QString &name, int digits)
{
    return QStringLiteral("Texte trop long pour un code %1 (%2 chiffres au plus).").arg(name).arg(digits);
}

QString BarcodeBadCharacter(const QString &name, QChar c)
{
    return QStringLiteral("Le caractère « %1 » ne peut pas figurer dans un code %2.").arg(QString(c), name);
}

// Runs in modules, alternately bar and space from a bar, into the pattern.
// `wide`: the wide element of a two-width symbology in modules; 0 for the
// others, whose elements are one to four modules.
QString BarcodeRunsToPattern(const TZintRuns &z, int wide, const QString &name)
{
    QString pattern;
    // The first run is a bar, so even positions are bars and odd ones spaces.
    for (int i = 0; i < z.runs.size(); ++i) {
        const bool bar = i % 2 == 0;
        // With `wide` 3, runs of 1, 3, 4 and 6 modules give the indexes 0, 1, 2 and 3 (3 * 3 / 2
        // is 4 in integers). With `wide` 2, runs of 1, 2, 3 and 4 do. The index only names a
        // width; the size drawn comes from m_modules.
        const int n = z.runs[i];
        // Two-width symbologies: narrow, wide, and 2 of 5 matrix's start bar
        // of one and a half wide elements.
        const int index = wide == 0           ? n - 1
                          : n == 1            ? 0
                          : n == wide         ? 1
                          : n == wide * 3 / 2 ? 2
                          : n == wide * 2     ? 3
                                              : -1;
        if (index < 0 || index > 3)
            throw EBarcodeError(
                QStringLiteral("Code à barres %1 : élément de %2 modules inattendu dans le codage.")
                    .arg(name)
                    .arg(n));
        // A run without an entry in `tall` counts as full height; BarcodeCode128() depends on
        // this, as it fills in the runs alone.
        if (!bar)
            pattern += QChar(u'0' + index);
        else if (z.tall.value(i, true))
            pattern += QChar(u'5' + index);
        else
            pattern += QChar(u'A' + index);
    }
    return pattern;
}

// Code 128 in one code set from start to end (A or B; C for digit pairs),
// FNC1 after the start for GS1-128.
QString BarcodeCode128(const QString &text, char set, bool gs1, const QString &name)
{
    QList<int> values;
    // Set C packs two digits into one value, so an odd count gets a leading zero: "123" becomes
    // "0123", then 1 and 23. The text must already be digits, since toInt() would turn any other
    // pair into 0 without complaint.
    if (set == 'C') {
        values.append(105);
        if (gs1)
            values.append(kCode128Fnc1);
        const QString digits = text.size() % 2 ? QLatin1Char('0') + text : text;
        for (int i = 0; i < digits.size(); i += 2)
            values.append(digits.mid(i, 2).toInt());
    } else {
        values.append(set == 'A' ? kCode128StartA : 104);
        if (gs1)
            values.append(kCode128Fnc1);
        for (const QChar qc : text) {
            const int c = qc.unicode();
            int v = -1;
            // Set A holds the characters 32 to 95 as 0 to 63 and the control characters as 64 to
            // 95: 'A' (65) gives 33, a tab (9) gives 73. Lower-case letters have no value here and
            // are refused.
            if (set == 'A') {
                if (c >= 32 && c <= 95)
                    v = c - 32;
                else if (c < 32)
                    v = c + 64;
            } else if (c >= 32 && c <= 127) {
                v = c - 32;
            }
            if (v < 0)
                throw EBarcodeError(BarcodeBadCharacter(name, qc));
            values.append(v);
        }
    }
    // The start value counts once and each later value is multiplied by its position. For "A" in
    // set B with FNC1 the values are 104, 102 and 33: 104 + 1 * 102 + 2 * 33 = 272, and 272 % 103
    // = 66. The remainder is at most 102, so it never lands on a start pattern.
    int sum = values[0];
    for (int i = 1; i < values.size(); ++i)
        sum += i * values[i];
    values.append(sum % 103);

    QString widths;
    for (const int v : values)
        widths += QLatin1String(kCode128Patterns[v]);
    widths += QLatin1String(kCode128Stop);
    TZintRuns runs;
    for (const QChar w : widths)
        runs.runs.append(w.digitValue());
    return BarcodeRunsToPattern(runs, 0, name);
}

// Module width 0..3 of a pattern character.
int BarcodeElementIndex(QChar c)
{
    const char16_t u = c.unicode();
    // The groups are tested from the highest character code down, as 'A' is also above '5' and '5'
    // above '0'. '1', '6' and 'B' all give 1: the same width as a space, a full bar and a short
    // bar.
    const int index = u >= u'A' ? u - u'A' : u >= u'5' ? u - u'5' : u - u'0';
    return std::clamp(index, 0, 3);
}

QString BarcodePadLeft(const QString &digits, int length)
{
    // Longer text comes back uncut, so callers check the length or trim it themselves.
    return digits.size() >= length ? digits : QString(length - digits.size(), u'0') + digits;
}

} // namespace

// Encodes with zint and reduces the symbol to alternating runs. `data` holds one byte per
// character, and `typName` serves the error messages only. `tall` runs parallel to `runs`, so both
// must be extended and shortened together.
TZintRuns ZintEncode(int zintSymbology, const QByteArray &data, const QString &typName)
{
    // The deleter frees the symbol on the throwing paths as well.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw EBarcodeError(QStringLiteral("Mémoire insuffisante pour le code à barres %1.").arg(typName));
    symbol->symbology = zintSymbology;
    // Bytes are taken as they are, not read as UTF-8, which suits the Latin-1 data Pattern()
    // passes.
    symbol->input_mode = DATA_MODE;
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                   int(data.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR || symbol->rows < 1)
        throw EBarcodeError(
            QStringLiteral("Le texte « %1 » ne peut pas être codé en %2 (%3).")
                .arg(QString::fromLatin1(data), typName, QString::fromLatin1(symbol->errtxt)));
    // POSTNET comes as two rows, the tall bars' upper halves above all bars.
    const int row = symbol->rows - 1;
    // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
    auto module = [&](int r, int c) { return (symbol->encoded_data[r][c / 8] >> (c % 8)) & 1; };
    TZintRuns out;
    for (int c = 0; c < symbol->width; ++c) {
        const bool bar = module(row, c);
        // In a single-row symbol each bar is tall. With two rows, the bottom one shows all the
        // bars and the top one only the tall ones.
        const bool tall = bar && (row == 0 || module(0, c));
        if (c == 0 && !bar)
            throw EBarcodeError(
                QStringLiteral("Code à barres %1 : le codage commence par un espace.").arg(typName));
        // An odd number of runs means that the last one is a bar. A module of the same kind and
        // height lengthens it, any other starts a new run: bar, bar, space, bar gives 2, 1, 1.
        if (!out.runs.isEmpty() && (out.runs.size() % 2 == 1) == bar && out.tall.last() == tall) {
            ++out.runs.last();
        } else if (!out.runs.isEmpty() && (out.runs.size() % 2 == 1) == bar) {
            // Two adjacent bars of different heights: never in these symbologies.
            throw EBarcodeError(
                QStringLiteral("Code à barres %1 : barres accolées dans le codage.").arg(typName));
        } else {
            out.runs.append(1);
            out.tall.append(tall);
        }
    }
    // Codabar ends on its intercharacter gap: the last character has none.
    if (out.runs.size() % 2 == 0) {
        out.runs.removeLast();
        out.tall.removeLast();
    }
    return out;
}

void TBarcode::SetModul(int modul)
{
    // Values outside 1 to 49 are ignored without an error, and the previous width stays.
    if (modul > 0 && modul < 50)
        m_modul = modul;
}

QString TBarcode::TypText(TBarcodeType typ)
{
    // The range test keeps an unknown type from reading past the table; it gives an empty name.
    return typ >= 0 && typ < kBarcodeTypeCount ? QString::fromLatin1(kBarcodeTypes[typ].name) : QString();
}

bool TBarcode::IsNumeric(TBarcodeType typ)
{
    return typ >= 0 && typ < kBarcodeTypeCount && kBarcodeTypes[typ].numeric;
}

QChar TBarcode::CheckDigitModulo10(const QString &digits)
{
    // Weights 3 and 1 alternate from the right, starting with 3. "123" gives 9 + 2 + 3 = 14, so
    // the digit is 6. "1234567" sums to 60, where the outer % 10 turns 10 into 0. The text must
    // hold digits only.
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += digits[digits.size() - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

void TBarcode::ComputeModules()
{
    if (BarcodeIsMultiWidth(m_typ)) {
        // Their elements are whole multiples of the module, whatever the ratio.
        for (int i = 0; i < 4; ++i)
            m_modules[i] = m_modul * (i + 1);
        return;
    }
    // With a module of 2 and a ratio of 2.5 the widths are 2, 5, 7 and 10; the third is 7.5 cut
    // down by integer division. Pattern() must have limited the ratio before this runs.
    m_modules[0] = m_modul;
    m_modules[1] = int(std::lround(m_modul * m_ratio));
    m_modules[2] = m_modules[1] * 3 / 2;
    m_modules[3] = m_modules[1] * 2;
}

int TBarcode::ModuleWidth(int index) const
{
    // Answers from the last ComputeModules(), so a changed module or ratio shows only after the
    // next Pattern().
    return index >= 0 && index < 4 ? m_modules[index] : 0;
}

// Not a mere query: it may change m_ratio and m_text and it recomputes m_modules. The type is
// checked first, since the steps after it choose by type.
QString TBarcode::Pattern()
{
    if (m_typ < 0 || m_typ >= kBarcodeTypeCount)
        throw EBarcodeError(QStringLiteral("Type de code à barres inconnu (%1).").arg(int(m_typ)));
    const QString name = GetTypText();

    // A ratio that is no number becomes the lower limit.
    auto clampRatio = [&](double low, double high) {
        // std::clamp would hand a NaN back unchanged, as every comparison with it is false. The
        // limited ratio is stored, so it stays in force if the type is changed afterwards.
        m_ratio = std::isnan(m_ratio) ? low : std::clamp(m_ratio, low, high);
    };
    switch (m_typ) {
    case bcCode_2_5_matrix:
        clampRatio(2.25, 3.0);
        break;
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeMSI:
    case bcCodePostNet:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
        break;
    default:
        clampRatio(2.0, 3.0);
    }
    // Matters for the types that skipped the limits above: MSI, for one, still derives its wide
    // elements from the ratio.
    if (std::isnan(m_ratio) || m_ratio <= 0 || m_ratio > 50)
        m_ratio = 2.0;
    ComputeModules();

    if (IsNumeric(m_typ)) {
        // The trimmed text is kept, so DrawBarcode() prints it that way too. An empty text passes
        // this check.
        m_text = m_text.trimmed();
        for (const QChar c : m_text)
            if (c < u'0' || c > u'9')
                throw EBarcodeError(QStringLiteral("Barcode must be numeric"));
    }

    const bool addCheck = m_checksum && m_checkSumMethod == csmModulo10;
    QString digits = m_text;
    // The first comparison relies on the 2 of 5 types coming first in the enumeration. EAN-8,
    // EAN-13 and UPC-A get their digit in fixedLength instead. It is added to the copy, so m_text,
    // the text that is drawn, lacks it.
    if (addCheck &&
        (m_typ <= bcCode_2_5_matrix || m_typ == bcCode128C || m_typ == bcCodeMSI || m_typ == bcCodeEAN128C))
        digits += CheckDigitModulo10(digits);

    auto zint = [&](int symbology, const QString &data, int wide) {
        // Checked before toLatin1(), which would lose such a character without reporting it.
        for (const QChar c : data)
            if (c.unicode() > 0xFF)
                throw EBarcodeError(BarcodeBadCharacter(name, c));
        return BarcodeRunsToPattern(ZintEncode(symbology, data.toLatin1(), name), wide, name);
    };
    // EAN and UPC: the code's own check digit, or one computed from the rest.
    auto fixedLength = [&](int length, int chk, int plain) {
        if (addCheck) {
            // For a length of 8, "12345" is padded to the seven digits "0012345", whose weighted
            // sum 33 gives the check digit 7: "00123457" is encoded.
            const QString body = BarcodePadLeft(m_text, length - 1).right(length - 1);
            return zint(chk, body + CheckDigitModulo10(body), 0);
        }
        if (m_text.size() > length)
            throw EBarcodeError(m_typ == bcCodeUPC_A ? BarcodeTooLong(name, length)
                                                     : QStringLiteral("Invalid Text len (%1)").arg(name));
        // Here the last digit typed is taken as the check digit, and zint refuses the text when it
        // does not match.
        return zint(plain, BarcodePadLeft(m_text, length), 0);
    };

    switch (m_typ) {
    case bcCode_2_5_interleaved:
        return zint(BARCODE_C25INTER, digits, 3);
    case bcCode_2_5_industrial:
        return zint(BARCODE_C25IND, digits, 3);
    case bcCode_2_5_matrix:
        return zint(BARCODE_C25STANDARD, digits, 3);
    case bcCode39:
        return zint(BARCODE_CODE39, m_text, 2);
    case bcCode39Extended:
        return zint(BARCODE_EXCODE39, m_text, 2);
    case bcCode128A:
        return BarcodeCode128(m_text, 'A', false, name);
    case bcCode128B:
        // The same range that set B has in BarcodeCode128(), applied before zint sees the text.
        for (const QChar c : m_text)
            if (c.unicode() < 32 || c.unicode() > 127)
                throw EBarcodeError(BarcodeBadCharacter(name, c));
        return zint(BARCODE_CODE128B, m_text, 0);
    case bcCode128C: {
        // An even count of digits is set C from start to end in zint's choice.
        const QString pattern =
            zint(BARCODE_CODE128, digits.size() % 2 ? QLatin1Char('0') + digits : digits, 0);
        // "605171" is the start pattern of set C, 211232, in pattern characters: bar 2, space 1,
        // bar 1, space 2, bar 3, space 2. Any other beginning means that zint chose another set.
        if (!digits.isEmpty() && !pattern.startsWith(QLatin1String("605171")))
            throw EBarcodeError(QStringLiteral("Code à barres %1 : jeu de caractères inattendu.").arg(name));
        return pattern;
    }
    case bcCode93:
        // zint's Code 93 accepts all of ASCII through shift pairs, so the plain type has to be
        // held to its own characters here; the extended type below allows those pairs.
        for (const QChar c : m_text)
            if (!QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%").contains(c))
                throw EBarcodeError(QStringLiteral("TBarcode:Code93 bad Data <%1>").arg(m_text));
        return zint(BARCODE_CODE93, m_text, 0);
    case bcCode93Extended:
        for (const QChar c : m_text)
            if (c.unicode() > 127)
                throw EBarcodeError(QStringLiteral("TBarcode:Code93 bad Data <%1>").arg(m_text));
        return zint(BARCODE_CODE93, m_text, 0);
    case bcCodeMSI:
        return zint(BARCODE_MSI_PLESSEY, digits, 2);
    case bcCodePostNet:
        // Takes m_text rather than `digits`, so the checksum setting has no effect on this type.
        return zint(BARCODE_POSTNET, m_text, 0);
    case bcCodeCodabar:
        // The start and stop letters are added below, so the text may not bring letters of its
        // own.
        for (const QChar c : m_text)
            if (!QStringLiteral("0123456789-$:/.+").contains(c))
                throw EBarcodeError(BarcodeBadCharacter(name, c));
        return zint(BARCODE_CODABAR, QLatin1Char('A') + m_text + QLatin1Char('B'), 2);
    case bcCodeEAN8:
        return fixedLength(8, BARCODE_EANX_CHK, BARCODE_EANX_CHK);
    case bcCodeEAN13:
        return fixedLength(13, BARCODE_EANX_CHK, BARCODE_EANX_CHK);
    case bcCodeUPC_A:
        return fixedLength(12, BARCODE_UPCA_CHK, BARCODE_UPCA_CHK);
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
        // Six digits after the number system; zint adds the check digit.
        if (m_text.size() > 6)
            throw EBarcodeError(BarcodeTooLong(name, 6));
        // "123" as UPC_E1 becomes "1000123": the number system digit, then six digits padded with
        // zeros.
        return zint(BARCODE_UPCE, (m_typ == bcCodeUPC_E0 ? u'0' : u'1') + BarcodePadLeft(m_text, 6), 0);
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5: {
        const int length = m_typ == bcCodeUPC_Supp2 ? 2 : 5;
        if (m_text.size() > length)
            throw EBarcodeError(BarcodeTooLong(name, length));
        // zint picks the supplement from the number of digits, so the padding matters: "7" must go
        // in as "07" to give the two-digit one.
        return zint(BARCODE_EANX, BarcodePadLeft(m_text, length), 0);
    }
    case bcCodeEAN128A:
        return BarcodeCode128(m_text, 'A', true, name);
    case bcCodeEAN128B:
        return BarcodeCode128(m_text, 'B', true, name);
    case bcCodeEAN128C:
        // A check digit can make the count odd; BarcodeCode128() then puts a zero in front.
        return BarcodeCode128(digits, 'C', true, name);
    }
    // A type added to the table without a case above would end here, with an empty pattern and a
    // width of 0.
    return {};
}

int TBarcode::GetWidth()
{
    // Must come before m_modules is read, because it computes those widths; it also throws for a
    // text that cannot be encoded. With a module of 1, "605171" measures 2 + 1 + 1 + 2 + 3 + 2 =
    // 11.
    const QString pattern = Pattern();
    int width = 0;
    for (const QChar c : pattern)
        width += m_modules[BarcodeElementIndex(c)];
    return width;
}

void TBarcode::DrawBarcode(QPainter &painter)
{
    // Called before painter.save(), so a refused text leaves the painter as it was.
    const QString pattern = Pattern();
    const double radians = m_angle * std::numbers::pi / 180.0;
    const double cosA = std::cos(radians);
    const double sinA = std::sin(radians);
    // Turns a point about the top left corner (m_left, m_top). As y grows downwards, 90 degrees
    // sends (w, 0) to (0, -w): the code then runs upwards, a counter-clockwise turn.
    auto corner = [&](int x, int y) {
        return QPoint(int(std::lround(x * cosA + y * sinA)) + m_left,
                      int(std::lround(-x * sinA + y * cosA)) + m_top);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // Height of a short bar: with m_height 50 it is 20, so such a bar covers y from 30 to 50.
    const int halfHeight = m_height * 2 / 5;
    int x = 0;
    for (const QChar c : pattern) {
        const int w = m_modules[BarcodeElementIndex(c)];
        const bool space = c < u'5';
        // Short bars stand on the baseline of the tall ones, as POSTNET has them.
        const int y0 = c >= u'A' ? m_height - halfHeight : 0;
        // Spaces are painted as well, in m_color, so whatever lay under the code does not show
        // through the gaps.
        painter.setBrush(space ? m_color : m_colorBar);
        // Without a pen the fill covers exactly w by h pixels.
        painter.drawPolygon(
            QPolygon({corner(x, y0), corner(x, m_height), corner(x + w, m_height), corner(x + w, y0)}));
        x += w;
    }

    // Drawn after the bars and on an opaque white ground, so it covers part of them. The position
    // skips corner(), so the text stays upright at the top left whatever the angle.
    if (m_showText != bcoNone) {
        QFont font = painter.font();
        font.setPointSize(4);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::white);
        painter.setBackgroundMode(Qt::OpaqueMode);
        // The rectangles below have no size and serve as anchor points; without TextDontClip
        // nothing would show.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
        if (m_showText == bcoCode || m_showText == bcoBoth)
            painter.drawText(QRect(m_left, m_top, 0, 0), flags, m_text);
        if (m_showText == bcoTyp || m_showText == bcoBoth)
            painter.drawText(QRect(m_left, m_top + 14, 0, 0), flags, GetTypText());
    }
    painter.restore();
}
