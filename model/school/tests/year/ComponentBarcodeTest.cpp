#include "model/school/QUIOCLASSE.h"
#include "platform/barcode/TBarcode2.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

// The cards draw a student's identifier with the module's bar code as it
// was designed: Codabar, module 1, ratio 2, full-height bars.
TEST(ComponentModuleBarcode, IsTheCardsCodabar)
{
    const TdmComposant module;
    TBarcode &barcode = module.Barcode();
    EXPECT_EQ(barcode.Typ(), bcCodeCodabar);
    EXPECT_EQ(barcode.Modul(), 1);
    EXPECT_EQ(barcode.Ratio(), 2.0);
    EXPECT_FALSE(barcode.Checksum());
    EXPECT_EQ(barcode.ShowText(), bcoNone);

    barcode.SetText(QStringLiteral("20240117"));
    barcode.SetHeight(20);
    // Start, eight digits and stop, each of four bars and three spaces, of
    // which three elements are wide in the control characters and two in
    // the digits, and nine gaps.
    EXPECT_EQ(barcode.GetWidth(), 2 * (7 + 3) + 8 * (7 + 2) + 9);
    QImage image(barcode.GetWidth(), 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    barcode.DrawBarcode(painter);
    painter.end();
    // Every pixel is a bar or a space, and the first and last columns are bars.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_TRUE(image.pixel(x, y) == qRgb(0, 0, 0) || image.pixel(x, y) == qRgb(255, 255, 255))
                << x << ',' << y;
    EXPECT_EQ(image.pixel(0, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(image.width() - 1, 10), qRgb(0, 0, 0));
}
