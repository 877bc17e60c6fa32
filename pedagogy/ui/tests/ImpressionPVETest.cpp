// The company pathway printouts handed to the preview, their boxes, and the
// small bar charts drawn offscreen.

#include "pedagogy/ui/ImpressionPVE.h"

#include "core/base/Messages.h"
#include "pedagogy/RapportsPVE.h"
#include "pedagogy/tests/FixtureRapportsPVE.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPainter.h"

#include <QChart>
#include <QColor>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace FixtureRapportsPVE;
using RapportsPVE::rpBulletinPVE;
using RapportsPVE::rpFinDeParcours;
using RapportsPVE::rpPortfolio;

namespace {

// Pixels of the picture close to a colour, right of `xMin` (the axis'
// labels are drawn in grey too).
int PixelsRpve(const QImage &image, const QColor &couleur, int xMin = 0)
{
    // Each channel may differ by at most 7: a red of 237 accepts 230 to 244. The tolerance takes
    // in slightly blended pixels without mixing up the three bar colours.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = xMin; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - couleur.red()) < 8 && std::abs(c.green() - couleur.green()) < 8 &&
                std::abs(c.blue() - couleur.blue()) < 8)
                ++n;
        }
    return n;
}

// In the order of the bars: school, company, pupil.
const QColor kOrangeRpve(237, 125, 49), kBleuRpve(68, 114, 196), kGrisRpve(165, 165, 165);

// Every previewed document's items, one entry a preview.
struct ApercusRpve
{
    // The handler captures this object, which therefore must not move while it is installed. Items
    // and Pages get one entry for each preview; Premieres gets one when the document has a page,
    // so its index agrees with theirs as long as no previewed document is empty.
    ApercusRpve()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            QList<TPageItem> items;
            for (const TReportPage &p : d.Pages())
                for (const TPageItem &i : p.items)
                    items << i;
            Items << items;
            Pages << int(d.Pages().size());
            // The page is copied because the document is just borrowed for the length of the call,
            // and the picture is drawn later.
            if (!d.Pages().empty())
                Premieres.push_back(d.Pages().front());
            return true;
        });
    }
    ~ApercusRpve() { SetReportPreviewHandler({}); }
    QStringList Textes(int apercu) const
    {
        // value() gives an empty list for a preview that was never made, so a missing preview
        // shows as missing text and not as an index error.
        QStringList t;
        for (const TPageItem &i : Items.value(apercu))
            if (i.kind == TPageItemKind::Text)
                t << i.text;
        return t;
    }
    QList<TPageItem> Vues(int apercu, const QString &nom) const
    {
        // Matches the exact view name on all pages of the preview, so with several pupils the
        // result mixes their items. One view can leave a rectangle, lines and a text, and callers
        // filter by kind.
        QList<TPageItem> v;
        for (const TPageItem &i : Items.value(apercu))
            if (i.viewName == nom)
                v << i;
        return v;
    }
    // The first page of a preview as a picture in the build folder.
    void Enregistre(int apercu, const QString &nom) const
    {
        // at() throws when there is no such preview; callers first assert the number of previews.
        const TReportPage &page = Premieres.at(apercu);
        QImage image(page.size.toSize(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the ground has to be painted before the page.
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawReportPage(painter, page);
        // The painter must let go of the image before it is saved.
        painter.end();
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        image.save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }
    QList<QList<TPageItem>> Items;
    QList<int> Pages;
    std::vector<TReportPage> Premieres;
};

using ImpressionPVETest = RapportsPVEFixture;

} // namespace

TEST(GraphiquePVE, TheBarsFollowTheRatingsInTheirColours)
{
    const struct
    {
        // The first case gives three different heights, the second no bar at all, the third a
        // missing pupil's bar beside a company value higher than the school's.
        double ecole, entreprise, eleve;
    } cases[] = {{3, 2, 1}, {0, 0, 0}, {1, 3, 0}};
    // The caller owns the chart. The same one serves for the three cases, so bars left over from
    // {3, 2, 1} would show up in {0, 0, 0}.
    std::unique_ptr<QChart> chart(ImpressionPVE::NouveauGraphiquePVE());
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.ecole).arg(c.entreprise).arg(c.eleve).toStdString());
        ImpressionPVE::ValeursGraphiquePVE(chart.get(), c.ecole, c.entreprise, c.eleve);
        const QImage image = ImpressionPVE::ImageGraphiquePVE(chart.get());
        ASSERT_EQ(image.size(), QSize(132, 144));
        // One picture is enough for the eye: the first case, where the three bars are present.
        if (c.ecole == 3) {
            QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
            image.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/GraphiquePVE.png"));
        }
        // Counting starts at x = 30, past the labels of the axis, which would otherwise count as
        // grey bar pixels even for a rating of 0.
        const int orange = PixelsRpve(image, kOrangeRpve, 30);
        const int bleu = PixelsRpve(image, kBleuRpve, 30);
        const int gris = PixelsRpve(image, kGrisRpve, 30);
        // A rating of 0 must leave no pixel of its colour, and a positive one at least one.
        EXPECT_EQ(orange > 0, c.ecole > 0);
        EXPECT_EQ(bleu > 0, c.entreprise > 0);
        EXPECT_EQ(gris > 0, c.eleve > 0);
        // Bars of one width: their areas go as their values.
        if (c.ecole > 0 && c.entreprise > 0) {
            const double rapport = double(orange) / bleu;
            // The margin is a quarter of the expected ratio: 3 against 2 expects 1.5 within 0.375,
            // and 1 against 3 expects about 0.33 within 0.083. A zero rating is kept out by the
            // condition, as it would divide by zero or compare nothing.
            EXPECT_NEAR(rapport, c.ecole / c.entreprise, 0.25 * c.ecole / c.entreprise);
        }
    }
    // A null chart still gives a picture of the usual size, so the layout that receives it does
    // not change.
    EXPECT_EQ(ImpressionPVE::ImageGraphiquePVE(nullptr).size(), QSize(132, 144));
}

TEST_F(ImpressionPVETest, TwelvePupilsWithoutCommentGiveNothingToPrintThenTheWarning)
{
    ApercusRpve apercus;
    // Two answers for two boxes, in the order checked below: first that there is nothing to print,
    // then the list of the pupils left out.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpBulletinPVE, pve.mid(0, 12), 2, nullptr), 0);
    EXPECT_TRUE(apercus.Items.isEmpty());
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
    EXPECT_EQ(boites.Shown()[1].kind, MessageKind::Warning);
    // Ten names are listed and the rest is counted: 12 - 10 = 2. Hence pve[9], the tenth, is named
    // and pve[10], the eleventh, is not.
    EXPECT_TRUE(boites.Shown()[1].text.endsWith(QStringLiteral("\nplus 2 élève(s)")));
    EXPECT_TRUE(boites.Shown()[1].text.contains(pve[9]->GetNomPrenom()));
    EXPECT_FALSE(boites.Shown()[1].text.contains(pve[10]->GetNomPrenom()));
    // No period chosen: nothing at all.
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpBulletinPVE, pve.mid(0, 12), -1, nullptr), 0);
    EXPECT_EQ(boites.Shown().size(), 2);
}

TEST_F(ImpressionPVETest, ThePVECardColoursTheIndicatorsByYearAndTheRatingsByValue)
{
    TEleve *a = pve[0];
    // The comment is what gets a pupil printed here: pve[1] has none, is left out of the result
    // and is named in the box. The comment is written with 0 and the rating with 1, and both
    // appear on the card printed with period 0, which reads "1re période".
    CommentaireRpve(a->ELEVE_ID, 0, QStringLiteral("Une période régulière"));
    NoteRpve(a->ELEVE_ID, 1, kRpveInd14, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
    ApercusRpve apercus;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpBulletinPVE, {a, pve[1]}, 0, nullptr), 1);
    ASSERT_EQ(apercus.Items.size(), 1);
    apercus.Enregistre(0, QStringLiteral("BulletinPVE.png"));
    const QStringList textes = apercus.Textes(0);
    for (const char *t :
         {"Une période régulière", "Argumenter", "1re période", "Critère 3 : Etre en entreprise"})
        EXPECT_TRUE(textes.contains(QString::fromUtf8(t))) << t;
    // The left-out pupil is told after the preview.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.contains(pve[1]->GetNomPrenom()));
    const struct
    {
        const char *vue;
        QColor fond;
    } fonds[] = {{"IGI1IND1", QColor(255, 203, 151)},
                 {"IGI1IND2", QColor(255, 128, 128)},
                 {"IGI1IND3", QColor(176, 255, 216)},
                 {"IGI1IND4", QColor(198, 226, 255)}};
    for (const auto &f : fonds) {
        // The view has items of several kinds, so one rectangle with the expected fill is enough.
        bool rempli = false;
        for (const TPageItem &i : apercus.Vues(0, QString::fromLatin1(f.vue)))
            rempli = rempli || (i.kind == TPageItemKind::Rect && i.fill == f.fond);
        EXPECT_TRUE(rempli) << f.vue;
    }
    const struct
    {
        const char *vue;
        // The ratings were written as 1, 2 and 3 so that the three views need three different
        // colours. Green goes with 2, as in the rating grid of the window.
        QColor couleur;
    } notes[] = {{"NoteELC1IND2", QColor(255, 128, 0)},
                 {"NoteECC1IND2", QColor(0, 168, 0)},
                 {"NoteENC1IND2", QColor(104, 148, 251)}};
    for (const auto &n : notes) {
        const QList<TPageItem> vues = apercus.Vues(0, QString::fromLatin1(n.vue));
        // Without this flag a view that is absent from the page would pass, since the loop would
        // have nothing to check.
        bool trouve = false;
        for (const TPageItem &i : vues)
            if (i.kind == TPageItemKind::Text) {
                trouve = true;
                EXPECT_EQ(i.colour, n.couleur) << n.vue;
                EXPECT_TRUE(i.font.bold()) << n.vue;
            }
        EXPECT_TRUE(trouve) << n.vue;
    }
    // Criterion 2 has one indicator: its other rows are not framed.
    for (const TPageItem &i : apercus.Vues(0, QStringLiteral("IGI2IND2")))
        EXPECT_NE(i.kind, TPageItemKind::Line);
}

TEST_F(ImpressionPVETest, TheEndOfPathwayTicksTheJurysChoicesForEveryPupil)
{
    // The 2 ticks "Conforme" for the written work and the 1 ticks "Deca" for the oral one. The
    // second pupil gets no decision but is still printed, hence a result of 2 and two pages.
    DecisionRpve(pve[0]->ELEVE_ID, 2, 1, QStringLiteral("Accueil du client"), QStringLiteral("A progressé"));
    ApercusRpve apercus;
    // No answer is prepared, because this report is expected to open no box, even for the pupil
    // without a decision.
    ScriptedMessageResponder boites;
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpFinDeParcours, {pve[0], pve[1]}, -1, nullptr), 2);
    ASSERT_EQ(apercus.Items.size(), 1);
    apercus.Enregistre(0, QStringLiteral("frUaaPVA.png"));
    EXPECT_EQ(apercus.Pages[0], 2);
    // Counts the crosses over both pupils' pages, so a result of 1 also shows that the second
    // pupil's box stayed blank. The comparison adds 0 or 1.
    auto coches = [&](const char *vue) {
        int x = 0;
        for (const TPageItem &i : apercus.Vues(0, QString::fromLatin1(vue)))
            x += i.kind == TPageItemKind::Text && i.text == QLatin1String("X");
        return x;
    };
    EXPECT_EQ(coches("CaseProdEcritConforme"), 1);
    EXPECT_EQ(coches("CaseProdOraleDeca"), 1);
    for (const char *vue :
         {"CaseProdEcritDeca", "CaseProdEcritAuDela", "CaseProdOraleConforme", "CaseProdOraleAuDela"})
        EXPECT_EQ(coches(vue), 0) << vue;
    EXPECT_TRUE(apercus.Textes(0).contains(QStringLiteral("Accueil du client")));
    EXPECT_TRUE(boites.Shown().isEmpty());
    // The answer is added just before the call that needs it: an empty list of pupils gives the
    // information box. The period of -1 plays no part, as the same value printed two pupils above.
    boites.Script(MessageAnswer::Ok);
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpFinDeParcours, {}, -1, nullptr), 0);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
}

TEST_F(ImpressionPVETest, ThePortfolioShowsTheChartsOfRatedIndicatorsOnly)
{
    TEleve *a = pve[0];
    NoteRpve(a->ELEVE_ID, 3, kRpveInd12, QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"));
    // A stored row with three empty ratings must count as unrated: this indicator sits on the
    // second row of criterion 1, and Chart2 is expected to have no picture.
    NoteRpve(a->ELEVE_ID, 3, kRpveInd14, QString(), QString(), QString());
    NoteRpve(a->ELEVE_ID, 3, kRpveInd31, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    StageRpve(a->ELEVE_ID, 2, QStringLiteral("2025-02-03"), QStringLiteral("2025-05-30"));
    ApercusRpve apercus;
    ScriptedMessageResponder boites;
    // The second pupil has no rating and is counted all the same. Period 2 is an index from 0, and
    // it goes with the ratings written for period 3.
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpPortfolio, {a, pve[1]}, 2, nullptr), 2);
    ASSERT_EQ(apercus.Items.size(), 1);
    apercus.Enregistre(0, QStringLiteral("frComplet.png"));
    EXPECT_GE(apercus.Pages[0], 2);
    const QStringList textes = apercus.Textes(0);
    EXPECT_TRUE(textes.contains(QStringLiteral("Hôtel des Ardennes")));
    EXPECT_TRUE(
        textes.contains(QStringLiteral("Stages effectués conformément à la législation en vigueur.")));
    const struct
    {
        const char *vue;
        // One image for two pupils means that the unrated pupil has no chart in that place.
        int images; // over both pupils
    } cases[] = {{"Chart1", 1}, {"Chart2", 0}, {"Chart5", 0}, {"Chart9", 1}, {"Chart12", 0}};
    for (const auto &c : cases) {
        int images = 0;
        for (const TPageItem &i : apercus.Vues(0, QString::fromLatin1(c.vue)))
            if (i.kind == TPageItemKind::Picture && !i.image.isNull()) {
                ++images;
                // Orange is the school's bar, so the rating really reached the drawing. No left
                // margin is needed, since the labels of the axis are grey.
                EXPECT_GT(PixelsRpve(i.image, kOrangeRpve), 0) << c.vue;
            }
        EXPECT_EQ(images, c.images) << c.vue;
    }
    // The framed caption goes with its chart.
    EXPECT_EQ(apercus.Vues(0, QStringLiteral("Cadre1")).isEmpty(), false);
    EXPECT_TRUE(apercus.Vues(0, QStringLiteral("Cadre2")).isEmpty());
    EXPECT_TRUE(textes.contains(QStringLiteral("Ecouter")));
    EXPECT_TRUE(boites.Shown().isEmpty());
    // Unlike the end-of-pathway report, the portfolio needs a period: with -1 nothing is printed,
    // even for a rated pupil.
    EXPECT_EQ(ImpressionPVE::ImprimePVE(*ecole, rpPortfolio, {a}, -1, nullptr), 0);
}
