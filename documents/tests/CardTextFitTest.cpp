#include "documents/CardPrinting.h"
#include "platform/report/PagePrinter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A label of the card's mock-up: 13 px Tahoma at (105, 39), as the default
// card places the name.
TCardPrintComponent NameLabel()
{
    TCardPrintComponent c;
    c.code = QStringLiteral("NOM");
    c.pixels = QRect(105, 39, 90, 16);
    c.font = QFont(QStringLiteral("Tahoma"));
    c.font.setPixelSize(13);
    c.fontPixelHeight = 13;
    return c;
}

double Mm(double units)
{
    return units / kReportUnitsPerMm;
}

} // namespace

// A card's text too long for the room to the card's edge shrinks to a
// legible size, then goes on over lines; every character prints, nothing
// passes the card's frame, no line under 6 points.
TEST(CardTextFit, ALongTextShrinksThenWrapsInsideTheCard)
{
    constexpr int kCard = 840; // tenths: 84 mm wide, the zone from 35 mm
    const struct
    {
        const char *what;
        QString text;
        int lines; // 0: more than one
        bool shrunk;
    } cases[] = {
        {"fits", QStringLiteral("DUPONT"), 1, false},
        {"shrinks onto its line", QStringLiteral("VAN DEN BOSSCHE-DELVAUX"), 1, true},
        {"wraps at the smallest size", QStringLiteral("DE LA VILLENEUVE-SAINT-GEORGES-SUR-MEUSE-ET-OURTHE"), 0, true},
        {"one word wider than the card", QStringLiteral("WOLFESCHLEGELSTEINHAUSENBERGERDORFFWELCHEVORALTERN"), 0,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TPagePrinter prn;
        prn.BeginDoc();
        TPrnCanvas &canvas = prn.Canvas();
        canvas.SetTenthMillimetreMapping();
        // The card's corner 10 mm in and down.
        PrintCardText(canvas, 100, -100, NameLabel(), c.text, 0, kCard);
        prn.EndDoc();
        ASSERT_EQ(prn.Pages().size(), 1u);
        QStringList read;
        double previousTop = -1;
        double size = 0;
        for (const TPageItem &item : prn.Pages().front().items) {
            if (item.kind != TPageItemKind::Text)
                continue;
            read << item.text;
            EXPECT_GE(Mm(item.rect.left()), 10 + 35 - 0.05) << item.text.toStdString();
            EXPECT_LE(Mm(item.rect.right()), 10 + 84 + 0.05) << item.text.toStdString();
            EXPECT_GE(item.font.pointSizeF(), 6) << item.text.toStdString();
            EXPECT_GT(item.rect.top(), previousTop) << "each line under the last";
            previousTop = item.rect.top();
            size = item.font.pointSizeF();
        }
        EXPECT_EQ(read.join(QString()).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' ')));
        if (c.lines > 0)
            EXPECT_EQ(read.size(), c.lines);
        else
            EXPECT_GT(read.size(), 1);
        // 13 px is 4.3 mm of cell height.
        const double screenSize = size;
        TPagePrinter reference;
        reference.BeginDoc();
        reference.Canvas().SetTenthMillimetreMapping();
        PrintCardText(reference.Canvas(), 100, -100, NameLabel(), QStringLiteral("A"), 0, kCard);
        reference.EndDoc();
        const double full = reference.Pages().front().items.front().font.pointSizeF();
        if (c.shrunk)
            EXPECT_LT(screenSize, full);
        else
            EXPECT_DOUBLE_EQ(screenSize, full);
    }
}
