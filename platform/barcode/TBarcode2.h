#pragma once

#include "core/base/Exception.h"

#include <QColor>
#include <QString>

class QPainter;

// In this order: the index is what settings and templates store.
enum TBarcodeType {
    bcCode_2_5_interleaved,
    bcCode_2_5_industrial,
    bcCode_2_5_matrix,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcCodeMSI,
    bcCodePostNet,
    bcCodeCodabar,
    bcCodeEAN8,
    bcCodeEAN13,
    bcCodeUPC_A,
    bcCodeUPC_E0,
    bcCodeUPC_E1,
    bcCodeUPC_Supp2,
    bcCodeUPC_Supp5,
    bcCodeEAN128A,
    bcCodeEAN128B,
    bcCodeEAN128C,
};
inline constexpr int kBarcodeTypeCount = bcCodeEAN128C + 1;

enum TCheckSumMethod {
    csmNone,
    csmModulo10,
};

enum TBarcodeOption {
    bcoNone,
    bcoCode,
    bcoTyp,
    bcoBoth,
};

// A text the symbology cannot encode; nothing is drawn then.
class EBarcodeError : public Exception
{
public:
    using Exception::Exception;
};

// Draws a one-dimensional bar code on any QPainter (cards, reports, images).
//
// The code first becomes a pattern, one character per element: '0'..'3' a
// space, '5'..'8' a bar, 'A'..'D' a bar of two fifths of the height, each of
// module width 0..3 (ModuleWidth). The encodings come from zint; Code 128 in
// set A and GS1-128 are encoded here (zint picks its own sets).
class TBarcode
{
public:
    TBarcode() = default;

    const QString &Text() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }
    TBarcodeType Typ() const { return m_typ; }
    void SetTyp(TBarcodeType typ) { m_typ = typ; }
    int Modul() const { return m_modul; }
    // Only 1 to 49: another value leaves the module width as it was.
    void SetModul(int modul);
    double Ratio() const { return m_ratio; }
    void SetRatio(double ratio) { m_ratio = ratio; }
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    int Left() const { return m_left; }
    void SetLeft(int left) { m_left = left; }
    int Top() const { return m_top; }
    void SetTop(int top) { m_top = top; }
    double Angle() const { return m_angle; }
    void SetAngle(double degrees) { m_angle = degrees; }
    bool Checksum() const { return m_checksum; }
    void SetChecksum(bool on) { m_checksum = on; }
    TCheckSumMethod CheckSumMethod() const { return m_checkSumMethod; }
    void SetCheckSumMethod(TCheckSumMethod method) { m_checkSumMethod = method; }
    TBarcodeOption ShowText() const { return m_showText; }
    void SetShowText(TBarcodeOption option) { m_showText = option; }
    const QColor &Color() const { return m_color; }
    void SetColor(const QColor &color) { m_color = color; }
    const QColor &ColorBar() const { return m_colorBar; }
    void SetColorBar(const QColor &color) { m_colorBar = color; }

    // The pattern of the current settings. Clamps Ratio to the symbology's
    // limits and trims the text of a numeric symbology (both properties are
    // changed); raises EBarcodeError when the text cannot be encoded.
    QString Pattern();
    // Total width in pixels, without drawing; raises as Pattern().
    int GetWidth();
    // Paints the code, rotated by Angle degrees (counter-clockwise) around
    // (Left, Top), then the text ShowText asks for; the painter's state is
    // restored. Raises as Pattern(), before anything is drawn.
    void DrawBarcode(QPainter &painter);
    // Width in pixels of module width 0..3, after the last Pattern().
    int ModuleWidth(int index) const;
    QString GetTypText() const { return TypText(m_typ); }

    static QString TypText(TBarcodeType typ);
    static bool IsNumeric(TBarcodeType typ);
    // The standard GS1 check digit of a string of digits: weights 3 and 1
    // from the rightmost digit.
    static QChar CheckDigitModulo10(const QString &digits);

private:
    void ComputeModules();

    QString m_text;
    TBarcodeType m_typ = bcCodeEAN13;
    int m_modul = 1;
    double m_ratio = 2.0;
    int m_height = 0;
    int m_left = 0;
    int m_top = 0;
    double m_angle = 0;
    bool m_checksum = false;
    TCheckSumMethod m_checkSumMethod = csmModulo10;
    TBarcodeOption m_showText = bcoNone;
    QColor m_color = Qt::white;
    QColor m_colorBar = Qt::black;
    int m_modules[4] = {1, 2, 3, 4};
};

// The bars and spaces zint gives for a symbology, as run lengths in modules
// (bar first) and, for POSTNET, which bars are tall. Raises EBarcodeError
// with zint's message. Exposed for the tests, which check this unit's own
// encoders against zint.
struct TZintRuns
{
    QList<int> runs;
    QList<bool> tall; // one per run; false for spaces and short bars
};
TZintRuns ZintEncode(int zintSymbology, const QByteArray &data, const QString &typName);
