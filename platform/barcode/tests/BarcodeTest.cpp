/*
 * Checks bar codes against zint, against patterns written out by hand and against painted pixels.
 * ZintModules and PatternModules bring both sides to one form, a list with an entry per module, so
 * an encoding is compared bar by bar. ErrorOf turns a refusal into its message, and GreyImage with
 * FindBlack turns a drawing into a measurable box. The tests share no state: a test sets up its
 * own TBarcode and then encodes, measures or draws. Where clamping or trimming is expected, Ratio,
 * Text and the module widths are read after Pattern(), since that call changes them.
 */
#include "platform/barcode/TBarcode2.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

#include <zint.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// zint's modules for a text, read apart from the unit's own reader: one
// entry per module, 0 a space, 1 a bar, 2 a short bar (POSTNET).
std::vector<int> ZintModules(int symbology, const QByteArray &data, int mode = DATA_MODE)
{
    // The deleter frees the symbol on return, after errtxt and encoded_data have been read.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> s(ZBarcode_Create(), ZBarcode_Delete);
    s->symbology = symbology;
    s->input_mode = mode;
    const int rc =
        ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. Codes below ZINT_ERROR are success or warnings, and zint still gives a symbol for a
    // warning.
    EXPECT_LT(rc, ZINT_ERROR) << s->errtxt;
    std::vector<int> modules;
    const int last = s->rows - 1;
    for (int c = 0; c < s->width; ++c) {
        // zint packs eight modules to a byte, lowest bit first: module 10 is bit 2 of byte 1. The
        // last row holds the bars at the baseline and row 0 those that reach the top, so a bar
        // missing from row 0 is a short one. With a single row both reads hit the same bit and a
        // bar is 1.
        const bool bar = (s->encoded_data[last][c / 8] >> (c % 8)) & 1;
        const bool tall = (s->encoded_data[0][c / 8] >> (c % 8)) & 1;
        modules.push_back(bar ? (tall ? 1 : 2) : 0);
    }
    // A pattern ends on a bar, while zint may leave a space after the last one; without this the
    // two lists would differ in length.
    while (!modules.empty() && modules.back() == 0)
        modules.pop_back(); // no trailing gap
    return modules;
}

// The width index 0..3 of a pattern character, whatever its kind: '2', '7' and 'C' all give 2. The
// highest range is tested first, since 'A' is also above '5'.
int PatternIndex(QChar qc)
{
    const char16_t c = qc.unicode();
    return c - (c >= u'A' ? u'A' : c >= u'5' ? u'5' : u'0');
}

// The pattern back to modules: width index i is i + 1 modules; in a
// two-width symbology 1, `wide`, 1.5 and 2 times `wide`.
std::vector<int> PatternModules(const QString &pattern, int wide)
{
    // With wide = 3 the indexes 0 to 3 stand for 1, 3, 4 and 6 modules (3 * 3 / 2 is cut to 4);
    // with wide = 2 for 1, 2, 3 and 4. So "506" with wide = 3 becomes 1 0 1 1 1. A wide of 0
    // selects the multi-width reading, where the index plus one is the width.
    std::vector<int> modules;
    for (const QChar qc : pattern) {
        const char16_t c = qc.unicode();
        const int kind = c >= u'A' ? 2 : c >= u'5' ? 1 : 0;
        const int index = PatternIndex(qc);
        const int n = !wide        ? index + 1
                      : index == 0 ? 1
                      : index == 1 ? wide
                      : index == 2 ? wide * 3 / 2
                                   : wide * 2;
        modules.insert(modules.end(), n, kind);
    }
    return modules;
}

// Runs the call and gives the message of the EBarcodeError it raises, or "(rien)" when it raises
// nothing, so one comparison covers both outcomes. Any other exception passes through and fails
// the test.
QString ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EBarcodeError &e) {
        return e.Message();
    }
    return QStringLiteral("(rien)");
}

// The corners start inverted, so the first dark pixel sets all four. An image without a dark pixel
// keeps right and bottom at -1. The corners are inclusive: a box 10 pixels wide has right = left +
// 9.
struct BlackBox
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
};

// Dark means a grey level below 128, which leaves out both the grey ground of GreyImage and the
// white of the spaces.
BlackBox FindBlack(const QImage &image)
{
    BlackBox box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}

// Level 200 is above the darkness thresholds used here and yet differs from white, so a test can
// tell a space painted in Color from a pixel that was never touched.
QImage GreyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    return image;
}

} // namespace

// Each symbology by its input: the pattern's bars and spaces are zint's
// modules (or, for the set-A and GS1-128 codes encoded here, the modules zint
// gives for the same symbols), and the width is the sum of module widths.
TEST(Barcode, PatternsMatchZintModuleForModule)
{
    const struct
    {
        TBarcodeType typ;
        const char *text;
        bool checksum;
        int zint;
        // What zint must be given for the same symbol; it differs from text where TBarcode
        // completes the input. "12345" in Code128C gets a leading zero to make pairs, Codabar gets
        // its start A and stop B, "40" in EAN13 is filled to twelve digits, and UPC_E0 and UPC_E1
        // put 0 or 1 in front. For "123" with a checksum the weights give 3*3 + 2*1 + 1*3 = 14,
        // hence the 6 in "1236".
        const char *zintData;
        int wide; // the wide element in modules; 0: a multi-width symbology
        int zintMode = DATA_MODE;
    } cases[] = {
        {bcCode_2_5_interleaved, "1234", false, BARCODE_C25INTER, "1234", 3},
        {bcCode_2_5_interleaved, "123", true, BARCODE_C25INTER, "1236", 3},
        {bcCode_2_5_industrial, "905", false, BARCODE_C25IND, "905", 3},
        {bcCode_2_5_matrix, "4711", false, BARCODE_C25STANDARD, "4711", 3},
        {bcCode39, "QUIO-42", false, BARCODE_CODE39, "QUIO-42", 2},
        {bcCode39Extended, "Quio a", false, BARCODE_EXCODE39, "Quio a", 2},
        {bcCode128B, "Eleve? {x}~", false, BARCODE_CODE128B, "Eleve? {x}~", 0},
        {bcCode128C, "12345", false, BARCODE_CODE128, "012345", 0},
        {bcCode93, "AB-12", false, BARCODE_CODE93, "AB-12", 0},
        {bcCode93Extended, "ab!", false, BARCODE_CODE93, "ab!", 0},
        {bcCodeMSI, "8052", false, BARCODE_MSI_PLESSEY, "8052", 2},
        {bcCodePostNet, "12345", false, BARCODE_POSTNET, "12345", 0},
        {bcCodeCodabar, "40156", false, BARCODE_CODABAR, "A40156B", 2},
        {bcCodeCodabar, "1-2$3:4/5.6+", false, BARCODE_CODABAR, "A1-2$3:4/5.6+B", 2},
        {bcCodeEAN8, "1234567", true, BARCODE_EANX, "1234567", 0},
        {bcCodeEAN8, "12345670", false, BARCODE_EANX_CHK, "12345670", 0},
        {bcCodeEAN13, "123456789012", true, BARCODE_EANX, "123456789012", 0},
        {bcCodeEAN13, "40", true, BARCODE_EANX, "000000000040", 0},
        {bcCodeUPC_A, "12345678901", true, BARCODE_UPCA, "12345678901", 0},
        {bcCodeUPC_E0, "123456", false, BARCODE_UPCE, "0123456", 0},
        {bcCodeUPC_E1, "123456", false, BARCODE_UPCE, "1123456", 0},
        {bcCodeUPC_Supp2, "5", false, BARCODE_EANX, "05", 0},
        {bcCodeUPC_Supp5, "12345", false, BARCODE_EANX, "12345", 0},
        // Encoded here: set A throughout (zint keeps to A after a control
        // character), then GS1-128 against zint's GS1 mode.
        {bcCode128A, "\x01 !\"#$%&'()*+,-./0A1B2C3D4:;<=>?", false, BARCODE_CODE128,
         "\x01 !\"#$%&'()*+,-./0A1B2C3D4:;<=>?", 0},
        {bcCode128A, "\x02@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\x1f\x10", false, BARCODE_CODE128,
         "\x02@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\x1f\x10", 0},
        {bcCodeEAN128C, "901234", false, BARCODE_GS1_128, "[90]1234", 0, GS1_MODE},
        {bcCodeEAN128C, "9012345678", false, BARCODE_GS1_128, "[90]12345678", 0, GS1_MODE},
        {bcCodeEAN128B, "90abcXYZ`~", false, BARCODE_GS1_128, "[90]abcXYZ`~", 0, GS1_MODE},
        {bcCodeEAN128B, "91ABC", false, BARCODE_GS1_128, "[91]ABC", 0, GS1_MODE},
    };
    // The pattern is taken at the default module and ratio, then reused for the width at other
    // settings: its characters carry width indexes, not pixels, so they stay valid when the module
    // or ratio changes.
    for (const auto &c : cases) {
        const QString label = TBarcode::TypText(c.typ) + QLatin1Char(' ') + QString::fromLatin1(c.text);
        TBarcode b;
        b.SetTyp(c.typ);
        b.SetText(QString::fromUtf8(c.text));
        b.SetChecksum(c.checksum);
        QString pattern;
        // A refusal here ends the whole test, because an empty pattern would only add misleading
        // failures below.
        ASSERT_NO_THROW(pattern = b.Pattern()) << label.toStdString();
        const std::vector<int> want = ZintModules(c.zint, QByteArray(c.zintData), c.zintMode);
        EXPECT_EQ(PatternModules(pattern, c.wide), want)
            << label.toStdString() << " " << pattern.toStdString();

        // At module 2 and ratio 2.5 (kept by the two-width symbologies).
        b.SetModul(2);
        b.SetRatio(2.5);
        int width = 0;
        // The wide element is 2 * 2.5 = 5 pixels, one and a half times that is 7 after the cut,
        // and twice is 10. Multi-width symbologies ignore the ratio, so index i is 2 * (i + 1)
        // pixels and the total is twice zint's module count.
        for (const QChar e : pattern)
            width += c.wide ? std::array{2, 5, 7, 10}[PatternIndex(e)] : 2 * (PatternIndex(e) + 1);
        EXPECT_EQ(b.GetWidth(), width) << label.toStdString();
        if (!c.wide)
            EXPECT_EQ(width, 2 * int(want.size())) << label.toStdString();
    }
}

// The check character reaches the values no text of the cases above shows
// (FNC3, FNC2, shift, the code-set changes).
TEST(Barcode, Code128CheckValuesMatchZint)
{
    // One text is enough for each check value, so those already reached are skipped.
    QSet<int> seen;
    for (int a = 32; a < 96; ++a)
        for (int b = 32; b < 96; ++b) {
            // Start A, SOH, a, b.
            const int check = (103 + 65 * 1 + (a - 32) * 2 + (b - 32) * 3) % 103;
            // Values below 96 are left to the other cases. Two digits in a row are skipped because
            // zint may pack them in set C, which gives other bars than set A throughout. The first
            // text kept is a space and '+': 103 + 65 + 0*2 + 11*3 = 201, and 201 % 103 = 98.
            if (check < 96 || seen.contains(check) || (std::isdigit(a) && std::isdigit(b)))
                continue;
            seen.insert(check);
            const QByteArray text = QByteArray("\x01") + char(a) + char(b);
            TBarcode code;
            code.SetTyp(bcCode128A);
            code.SetText(QString::fromLatin1(text));
            EXPECT_EQ(PatternModules(code.Pattern(), 0), ZintModules(BARCODE_CODE128, text)) << check;
        }
    // The values 96 to 102 must all have been reached, otherwise the loop would pass while
    // checking less than it claims.
    EXPECT_EQ(seen.size(), 7);
}

// Pins the pattern itself, without zint. Bars and spaces alternate, so 5061515 reads as narrow
// bar, narrow space, wide bar, wide space, narrow bar, wide space, narrow bar. The last character
// is a bar: the narrow space stands between characters and not after the stop.
TEST(Barcode, CodabarHasStartAStopBAndNoTrailingGap)
{
    TBarcode b;
    b.SetTyp(bcCodeCodabar);
    b.SetText(QStringLiteral("7"));
    // A = 1122121, 7 = 1211211, B = 1212112 in narrow (1) and wide (2)
    // elements, with one narrow space between characters.
    EXPECT_EQ(b.Pattern(), QStringLiteral("5061515"
                                          "0"
                                          "5150605"
                                          "0"
                                          "5151506"));
    EXPECT_EQ(b.GetTypText(), QStringLiteral("Codebar"));
}

// The wide element is the module times the ratio, rounded; the two larger widths derive from that
// rounded value. Module 3 at ratio 2.5 gives 7.5, so 8, then 8 * 3 / 2 = 12 and 16. Deriving them
// from the unrounded 7.5 would give 11 and 15. EAN13 clamps its ratio although its widths do not
// depend on it.
TEST(Barcode, RatioIsClampedBySymbologyAndSizesTheModules)
{
    const struct
    {
        TBarcodeType typ;
        double ratio;
        double kept;
        int modul;
        int widths[4];
        const char *text;
    } cases[] = {
        {bcCodeCodabar, 1.5, 2.0, 1, {1, 2, 3, 4}, "1"},
        {bcCodeCodabar, 3.5, 3.0, 1, {1, 3, 4, 6}, "1"},
        {bcCodeCodabar, 2.5, 2.5, 3, {3, 8, 12, 16}, "1"},
        {bcCode39, 0.5, 2.0, 2, {2, 4, 6, 8}, "A"},
        {bcCode_2_5_matrix, 2.0, 2.25, 4, {4, 9, 13, 18}, "1"},
        {bcCode_2_5_matrix, 3.2, 3.0, 1, {1, 3, 4, 6}, "1"},
        // Ratio stays, and elements are whole multiples of the module.
        {bcCode128B, 1.5, 1.5, 1, {1, 2, 3, 4}, "A"},
        {bcCode128B, 3.5, 3.5, 2, {2, 4, 6, 8}, "A"},
        {bcCodeMSI, 3.5, 3.5, 1, {1, 4, 6, 8}, "1"},
        {bcCodeEAN13, 3.5, 3.0, 1, {1, 2, 3, 4}, "1"},
        // No number, or out of all reason: the lower limit, or 2.
        {bcCodeCodabar, std::nan(""), 2.0, 1, {1, 2, 3, 4}, "1"},
        {bcCode_2_5_matrix, std::nan(""), 2.25, 4, {4, 9, 13, 18}, "1"},
        {bcCodeMSI, -1, 2.0, 1, {1, 2, 3, 4}, "1"},
        {bcCodeMSI, 80, 2.0, 1, {1, 2, 3, 4}, "1"},
    };
    for (const auto &c : cases) {
        TBarcode b;
        b.SetTyp(c.typ);
        b.SetText(QString::fromLatin1(c.text));
        b.SetModul(c.modul);
        b.SetRatio(c.ratio);
        // With the checksum off, "1" would be taken as twelve zeros and a check digit 1, where the
        // right digit is 0, and Pattern() would raise.
        b.SetChecksum(c.typ == bcCodeEAN13);
        // Called for its side effects: it clamps Ratio and computes the module widths, so both are
        // read after it.
        b.Pattern();
        EXPECT_DOUBLE_EQ(b.Ratio(), c.kept) << b.GetTypText().toStdString() << " " << c.ratio;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.ModuleWidth(i), c.widths[i])
                << b.GetTypText().toStdString() << " " << c.ratio << " #" << i;
    }
}

// Each case starts from 7, which is not the default of 1, so a refused value that reset the module
// would show up as well as one that was accepted. 1 and 49 are the accepted ends, 0 and 50 their
// refused neighbours.
TEST(Barcode, ModulAcceptsOnlyOneToFortyNine)
{
    const struct
    {
        int set;
        int kept;
    } cases[] = {{0, 7}, {50, 7}, {-3, 7}, {1, 1}, {49, 49}, {12, 12}};
    for (const auto &c : cases) {
        TBarcode b;
        b.SetModul(7);
        b.SetModul(c.set);
        EXPECT_EQ(b.Modul(), c.kept) << c.set;
    }
}

// Read straight after construction, before any Pattern() call could change the ratio. Color is
// what the spaces are painted with and ColorBar what the bars are.
TEST(Barcode, DefaultsAtCreation)
{
    const TBarcode b;
    EXPECT_EQ(b.Typ(), bcCodeEAN13);
    EXPECT_EQ(b.Modul(), 1);
    EXPECT_EQ(b.Ratio(), 2.0);
    EXPECT_EQ(b.CheckSumMethod(), csmModulo10);
    EXPECT_FALSE(b.Checksum());
    EXPECT_EQ(b.ShowText(), bcoNone);
    EXPECT_EQ(b.Color(), QColor(Qt::white));
    EXPECT_EQ(b.ColorBar(), QColor(Qt::black));
}

// Goes through all the types by index, so a symbology added to the enum is covered once
// kBarcodeTypeCount follows. The inner space of " 12 3" survives trimming and makes a numeric text
// invalid.
TEST(Barcode, NumericSymbologiesTrimTheTextAndRefuseOtherCharacters)
{
    for (int t = 0; t < kBarcodeTypeCount; ++t) {
        const auto typ = TBarcodeType(t);
        TBarcode b;
        b.SetTyp(typ);
        b.SetChecksum(true);
        b.SetText(QStringLiteral(" 12 3"));
        const QString error = ErrorOf([&] { b.Pattern(); });
        if (TBarcode::IsNumeric(typ)) {
            EXPECT_EQ(error, QStringLiteral("Barcode must be numeric")) << t;
            // Two digits fit even the two-digit supplement, so the one text encodes in all the
            // numeric symbologies.
            b.SetText(QStringLiteral("  12\t"));
            EXPECT_EQ(ErrorOf([&] { b.Pattern(); }), QStringLiteral("(rien)")) << t;
            EXPECT_EQ(b.Text(), QStringLiteral("12")) << t;
        } else {
            // Other symbologies must leave the text alone, outer space included, whether or not
            // they could encode it; the error is therefore not looked at.
            EXPECT_EQ(b.Text(), QStringLiteral(" 12 3")) << t;
        }
    }
    TBarcode b;
    b.SetTyp(bcCodeEAN13);
    b.SetText(QStringLiteral("12a"));
    EXPECT_EQ(ErrorOf([&] { b.GetWidth(); }), QStringLiteral("Barcode must be numeric"));
}

// A text that is too long depends on Checksum. When it is on, EAN keeps the last digits and
// appends the check digit: "99123456789012" becomes "123456789012" and then 8. When it is off, the
// same length is an error. A short text is filled with zeros on the left, so "79" is
// 0000000000079, whose check digit is right since 7 * 3 = 21 needs 9.
TEST(Barcode, EanLengthsAndCheckDigits)
{
    const struct
    {
        TBarcodeType typ;
        const char *text;
        bool checksum;
        const char *error;   // nullptr: encodes
        const char *encodes; // the full code zint must give the same bars for
    } cases[] = {
        {bcCodeEAN13, "123456789012", true, nullptr, "1234567890128"},
        {bcCodeEAN13, "1234567890128", false, nullptr, "1234567890128"},
        {bcCodeEAN13, "99123456789012", true, nullptr, "1234567890128"}, // the last twelve
        {bcCodeEAN13, "12345678901234", false, "Invalid Text len (EAN13)", nullptr},
        {bcCodeEAN13, "79", false, nullptr, "0000000000079"},
        {bcCodeEAN8, "1234567", true, nullptr, "12345670"},
        {bcCodeEAN8, "123456789", false, "Invalid Text len (EAN8)", nullptr},
        {bcCodeEAN8, "9991234567", true, nullptr, "12345670"},
        {bcCodeUPC_A, "1234567890123", false, "Texte trop long pour un code UPC_A (12 chiffres au plus).",
         nullptr},
        {bcCodeUPC_E0, "1234567", false, "Texte trop long pour un code UPC_E0 (6 chiffres au plus).",
         nullptr},
        {bcCodeUPC_Supp2, "123", false, "Texte trop long pour un code UPC Supp2 (2 chiffres au plus).",
         nullptr},
    };
    for (const auto &c : cases) {
        TBarcode b;
        b.SetTyp(c.typ);
        b.SetText(QString::fromLatin1(c.text));
        b.SetChecksum(c.checksum);
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { b.Pattern(); }), QString::fromUtf8(c.error)) << c.text;
            continue;
        }
        // The CHK symbologies take the complete code, check digit included, so the match also
        // proves the digit TBarcode computed.
        const int zint = c.typ == bcCodeUPC_A ? BARCODE_UPCA_CHK : BARCODE_EANX_CHK;
        EXPECT_EQ(PatternModules(b.Pattern(), 0), ZintModules(zint, c.encodes)) << c.text;
    }
    // A code that carries a wrong check digit is refused, naming it.
    TBarcode b;
    // EAN13 with Checksum off is the default, so the last digit counts as the check digit: 3 here,
    // where the rule gives 8. Only the start of the message is compared, as the rest comes from
    // zint.
    b.SetText(QStringLiteral("1234567890123"));
    const QString error = ErrorOf([&] { b.Pattern(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le texte « 1234567890123 » ne peut pas être codé en EAN13")))
        << error.toStdString();

    const struct
    {
        const char *digits;
        char check;
    } checks[] = {{"123456789012", '8'}, {"1234567", '0'},    {"", '0'}, {"7", '9'},
                  {"40", '6'},           {"12345678901", '2'}};
    // For "40" the sum is 0*3 + 4*1 = 4 and the digit that completes it to ten is 6. "1234567"
    // sums to 60, which needs 0 and not 10. An empty string sums to 0 and gives '0'.
    for (const auto &c : checks)
        EXPECT_EQ(TBarcode::CheckDigitModulo10(QString::fromLatin1(c.digits)), QChar(c.check)) << c.digits;
}

// The messages differ by symbology: Code 93 quotes the whole text, the others the first character
// that does not fit. "12A" is refused in Codabar because A serves as the start character, which
// TBarcode adds itself.
TEST(Barcode, CharactersOutsideTheSymbologyAreRefused)
{
    const struct
    {
        TBarcodeType typ;
        const char *text;
        const char *error;
    } cases[] = {
        {bcCode93, "ab", "TBarcode:Code93 bad Data <ab>"},
        {bcCode93Extended, "é", "TBarcode:Code93 bad Data <é>"},
        {bcCodeCodabar, "12A", "Le caractère « A » ne peut pas figurer dans un code Codebar."},
        {bcCode128A, "abc", "Le caractère « a » ne peut pas figurer dans un code Code128A."},
        {bcCode128B, "\t", "Le caractère « \t » ne peut pas figurer dans un code Code128B."},
        {bcCode128B, "è", "Le caractère « è » ne peut pas figurer dans un code Code128B."},
        {bcCodeEAN128B, "Ω", "Le caractère « Ω » ne peut pas figurer dans un code EAN128B."},
        {bcCode39Extended, "€", "Le caractère « € » ne peut pas figurer dans un code Code39 Extended."},
    };
    for (const auto &c : cases) {
        TBarcode b;
        b.SetTyp(c.typ);
        b.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(ErrorOf([&] { b.GetWidth(); }), QString::fromUtf8(c.error)) << c.text;
    }
    TBarcode b;
    b.SetTyp(bcCode39);
    // Refused by zint and not by a check of single characters, so the message quotes the text and
    // zint's own words follow the parenthesis; only the part before them is compared.
    b.SetText(QStringLiteral("A!"));
    EXPECT_TRUE(ErrorOf([&] {
                    b.Pattern();
                }).startsWith(QStringLiteral("Le texte « A! » ne peut pas être codé en Code39 (")));
}

// POSTNET's short bars: two fifths of the height, on the tall bars' baseline.
TEST(Barcode, HalfHeightBarsAreTwoFifthsHigh)
{
    TBarcode b;
    b.SetTyp(bcCodePostNet);
    b.SetText(QStringLiteral("1"));
    b.SetHeight(12);
    b.SetModul(2);
    b.SetLeft(3);
    b.SetTop(5);
    const QString pattern = b.Pattern();
    // Frame bar, "1" = 00011 (short short short tall tall), the check digit 9 =
    // 10100, frame bar.
    EXPECT_EQ(pattern, QStringLiteral("50A0A0A05050"
                                      "50A050A0A0"
                                      "5"));
    // 23 elements of 2 pixels starting at x = 3 end at column 48, well inside the image.
    QImage image = GreyImage(80, 30);
    QPainter painter(&image);
    b.DrawBarcode(painter);
    painter.end();
    int x = 3;
    // Samples the left column of each element. All the elements here have index 0, so stepping by
    // one module of 2 pixels keeps x in line with the pattern.
    for (const QChar c : pattern) {
        int top = -1, height = 0;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                ++height;
            }
        if (c == u'5') {
            EXPECT_EQ(top, 5) << x;
            EXPECT_EQ(height, 12) << x;
        } else if (c == u'A') {
            // Two fifths of 12 is 4.8, cut to 4 pixels. The bar ends where the tall ones do, so it
            // starts 12 - 4 = 8 below Top.
            EXPECT_EQ(top, 5 + 8) << x;
            EXPECT_EQ(height, 4) << x;
        } else {
            EXPECT_EQ(height, 0) << x;
            EXPECT_EQ(image.pixel(x, 10), QColor(Qt::white).rgb()) << x; // spaces in Color
        }
        x += 2;
    }
}

TEST(Barcode, DrawingRotatesAroundTheOrigin)
{
    TBarcode probe;
    probe.SetTyp(bcCodeCodabar);
    probe.SetText(QStringLiteral("123"));
    probe.SetModul(2);
    // Measured with the same type, text and module as the codes drawn below; the expected boxes
    // hold only while these settings agree.
    const int w = probe.GetWidth();
    const int h = 30;
    const int o = 150;
    const struct
    {
        // The origin pixel belongs to each box. At 90 degrees the code runs upwards and the bars'
        // height extends to the right, so the box is h wide and w high, with the origin at its
        // lower left. -90 must give the same box as 270.
        double angle;
        int left, top, right, bottom; // inclusive pixel box of the bars
    } cases[] = {
        {0, o, o, o + w - 1, o + h - 1},   {90, o, o - w + 1, o + h - 1, o},
        {180, o - w + 1, o - h + 1, o, o}, {270, o - h + 1, o, o, o + w - 1},
        {-90, o - h + 1, o, o, o + w - 1},
    };
    for (const auto &c : cases) {
        TBarcode b;
        b.SetTyp(bcCodeCodabar);
        b.SetText(QStringLiteral("123"));
        b.SetModul(2);
        b.SetHeight(h);
        b.SetLeft(o);
        b.SetTop(o);
        b.SetAngle(c.angle);
        // The origin is the centre, which leaves 150 pixels in each direction whatever the angle.
        QImage image = GreyImage(2 * o, 2 * o);
        QPainter painter(&image);
        b.DrawBarcode(painter);
        painter.end();
        const BlackBox box = FindBlack(image);
        // Coarse: a pixel of slack for the rounding of rotated corners.
        EXPECT_NEAR(box.left, c.left, 1) << c.angle;
        EXPECT_NEAR(box.top, c.top, 1) << c.angle;
        EXPECT_NEAR(box.right, c.right, 1) << c.angle;
        EXPECT_NEAR(box.bottom, c.bottom, 1) << c.angle;
    }
    // 45 degrees: the bars climb to the upper right.
    TBarcode b;
    b.SetTyp(bcCodeCodabar);
    b.SetText(QStringLiteral("123"));
    b.SetModul(2);
    b.SetHeight(h);
    b.SetLeft(o);
    b.SetTop(o);
    b.SetAngle(45);
    QImage image = GreyImage(2 * o, 2 * o);
    QPainter painter(&image);
    b.DrawBarcode(painter);
    painter.end();
    const BlackBox box = FindBlack(image);
    // The width runs up and to the right, the height down and to the right. Both therefore add to
    // the right edge, while the top depends on w alone and the bottom on h alone, each times cos
    // 45 = 0.7071. No part lies left of the origin.
    EXPECT_GE(box.left, o - 1);
    EXPECT_NEAR(box.right, o + int((w + h) * 0.7071), 3);
    EXPECT_NEAR(box.top, o - int(w * 0.7071), 3);
    EXPECT_NEAR(box.bottom, o + int(h * 0.7071), 3);
}

// An error draws nothing; drawing leaves the painter as it was.
TEST(Barcode, ErrorsDrawNothingAndThePainterIsRestored)
{
    QImage image = GreyImage(120, 60);
    // QImage shares its pixels until one side is written to, so this copy keeps the untouched
    // state once painting starts.
    const QImage before = image;
    QPainter painter(&image);
    const QPen pen(Qt::red, 3);
    const QBrush brush(Qt::green);
    QFont font = painter.font();
    font.setPointSize(17);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setFont(font);

    TBarcode b;
    b.SetTyp(bcCodeEAN8);
    b.SetText(QStringLiteral("x1"));
    b.SetHeight(40);
    // The letter makes the numeric text invalid, and the error must come before the first pixel is
    // painted.
    EXPECT_THROW(b.DrawBarcode(painter), EBarcodeError);
    EXPECT_EQ(image, before);

    b.SetText(QStringLiteral("1234567"));
    b.SetChecksum(true);
    // Both texts are asked for so that drawing also goes through the code that prints text, not
    // just the bars.
    b.SetShowText(bcoBoth);
    b.DrawBarcode(painter);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush(), brush);
    EXPECT_EQ(painter.font().pointSize(), 17);
    painter.end();
    // Makes sure something was drawn; otherwise the unchanged pen, brush and font would prove
    // nothing.
    EXPECT_NE(image, before);
}

TEST(Barcode, ShowTextPrintsTheCodeAndTheName)
{
    const struct
    {
        TBarcodeOption option;
        bool code, typ;
    } cases[] = {
        {bcoNone, false, false}, {bcoCode, true, false}, {bcoTyp, false, true}, {bcoBoth, true, true}};
    for (const auto &c : cases) {
        TBarcode b;
        b.SetTyp(bcCodeCodabar);
        b.SetText(QStringLiteral("888"));
        b.SetHeight(0); // no bars: only the texts mark the image
        b.SetLeft(10);
        b.SetTop(10);
        b.SetShowText(c.option);
        QImage image = GreyImage(200, 60);
        QPainter painter(&image);
        b.DrawBarcode(painter);
        painter.end();
        // Whether a dark pixel lies in rows y0 to y1 - 1. The band from Top to row 23 is for the
        // code and the one from row 24 for the name. With bcoTyp the upper band must stay empty,
        // so the name keeps its place when printed alone.
        auto darkIn = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 10; x < 120; ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        return true;
            return false;
        };
        EXPECT_EQ(darkIn(10, 24), c.code) << c.option;
        EXPECT_EQ(darkIn(24, 40), c.typ) << c.option;
    }
}
