/*
 * Checks the helpers that build report templates as JSON from code. One test sends a built A4
 * template through ReadReportTemplate and compares the fields of the result with the arguments
 * given; the other looks at the raw JSON to see which keys are absent and which page defaults are
 * written.
 */
#include "platform/report/TemplateJson.h"
#include "platform/report/ReportTemplate.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// What the pieces build is what the reader takes: every key set reaches the
// view, band and page it was set on.
TEST(TemplateJson, PiecesReadBackAsBuilt)
{
    // Every setter is used, so a key that is dropped or misspelt shows up as a wrong field in the
    // checks below. The four numbers are x, y, width and height, as the rectangle check confirms.
    const QJsonObject titre = TJsonMemo(QStringLiteral("[Titre]"), 10, 4, 200, 18)
                                  .Name(QStringLiteral("Titre"))
                                  .Font(12, true, QStringLiteral("Liberation Sans"))
                                  .Align(QStringLiteral("center"))
                                  .WordWrap(false)
                                  .Stretch(true)
                                  .EqualHeight(true)
                                  .ShiftBelow(true)
                                  .Frame(QStringLiteral("lb"), 0.5, QStringLiteral("#ff0000"))
                                  .Fill(QStringLiteral("#e6e6e6"));
    const QJsonObject simple = TJsonMemo(QStringLiteral("x"), 0, 0, 50, 16).Font(9);
    // The last two arguments ask for landscape and one margin of 20 for all four sides. The first
    // band has an empty dataset and no print condition, the second has both, so the optional
    // arguments are tried each way.
    const QByteArray json = JsonA4Template(
        QStringLiteral("Essai"), QStringLiteral("Titre d'essai"),
        {JsonBand(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 30, {titre}),
         JsonBand(QStringLiteral("masterData"), QStringLiteral("Lignes"), QStringLiteral("MasterDataSet"), 16,
                  {simple}, QStringLiteral("[Nom]"))},
        true, 20);
    TReportTemplate t;
    QString erreur;
    ASSERT_TRUE(ReadReportTemplate(json, QStringLiteral("essai"), t, &erreur)) << erreur.toStdString();
    EXPECT_EQ(t.name, QStringLiteral("Essai"));
    EXPECT_EQ(t.title, QStringLiteral("Titre d'essai"));
    ASSERT_EQ(t.pages.size(), 1);
    const TReportPageTemplate &page = t.pages.first();
    EXPECT_EQ(page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(page.margins, QMarginsF(20, 20, 20, 20));
    ASSERT_EQ(page.bands.size(), 2);
    EXPECT_EQ(page.bands[0].kind, TBandKind::PageHeader);
    EXPECT_TRUE(page.bands[0].dataset.isEmpty());
    EXPECT_TRUE(page.bands[0].printWhen.isEmpty());
    EXPECT_EQ(page.bands[1].dataset, QStringLiteral("MasterDataSet"));
    EXPECT_EQ(page.bands[1].printWhen, QStringLiteral("[Nom]"));
    EXPECT_EQ(page.bands[1].height, 16);

    ASSERT_EQ(page.bands[0].views.size(), 1);
    const TReportView &v = page.bands[0].views.first();
    EXPECT_EQ(v.name, QStringLiteral("Titre"));
    EXPECT_EQ(v.text, QStringLiteral("[Titre]"));
    EXPECT_EQ(v.rect, QRectF(10, 4, 200, 18));
    EXPECT_EQ(v.font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(v.font.pointSizeF(), 12);
    EXPECT_TRUE(v.font.bold());
    // Tested as a flag, since the alignment may carry a vertical part as well.
    EXPECT_TRUE(v.alignment & Qt::AlignHCenter);
    EXPECT_FALSE(v.wordWrap);
    EXPECT_TRUE(v.stretch);
    EXPECT_TRUE(v.equalHeight && v.shiftBelow);
    // "lb" names the sides by their letters: left and bottom are drawn, and the other two must
    // stay off.
    EXPECT_TRUE(v.frame.left && v.frame.bottom);
    EXPECT_FALSE(v.frame.top || v.frame.right);
    EXPECT_EQ(v.frame.width, 0.5);
    EXPECT_EQ(v.frame.colour, QColor(255, 0, 0));
    EXPECT_EQ(v.fill, QColor(0xe6, 0xe6, 0xe6));
}

// A key the piece was not asked for is not written: the reader's default
// stands, which is what the layouts built in code rely on.
TEST(TemplateJson, KeysNotSetAreLeftOut)
{
    const QJsonObject nu = TJsonMemo(QStringLiteral("x"), 1, 2, 3, 4);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order the memo writes them. An exact match also proves that no font, frame or wrap key
    // slipped in.
    EXPECT_EQ(nu.keys(),
              (QStringList{QStringLiteral("height"), QStringLiteral("text"), QStringLiteral("type"),
                           QStringLiteral("width"), QStringLiteral("x"), QStringLiteral("y")}));
    // Without a third argument the frame has no colour key at all, not an empty one.
    const QJsonObject cadre = TJsonMemo(QStringLiteral("x"), 0, 0, 1, 1).Frame(QStringLiteral("all"), 1);
    EXPECT_FALSE(cadre.value(QStringLiteral("frame")).toObject().contains(QStringLiteral("colour")));
    const QJsonObject bande = JsonBand(QStringLiteral("title"), QStringLiteral("T"), QString(), 10, {});
    EXPECT_FALSE(bande.contains(QStringLiteral("dataset")));
    EXPECT_FALSE(bande.contains(QStringLiteral("printWhen")));
    // Parsed as plain JSON instead of through the template reader, which would fill in defaults
    // and hide whether a key was written.
    const QJsonObject modele =
        QJsonDocument::fromJson(JsonA4Template(QStringLiteral("M"), QStringLiteral("T"), {})).object();
    const QJsonObject page = modele.value(QStringLiteral("pages")).toArray().first().toObject();
    // Unlike the optional view keys, orientation, margins and paper are written even when the
    // caller gives none: portrait, 36 and A4.
    EXPECT_EQ(page.value(QStringLiteral("orientation")).toString(), QStringLiteral("portrait"));
    EXPECT_EQ(page.value(QStringLiteral("margins")).toDouble(), 36);
    EXPECT_EQ(page.value(QStringLiteral("paper")).toString(), QStringLiteral("A4"));
}
