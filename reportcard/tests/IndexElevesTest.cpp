// The year's lists the report-card window asks instead of one read a pupil:
// a "no" follows this workstation's writes at once, another workstation's
// once the lists are forgotten.

#include "reportcard/tests/VariablesFixture.h"

#include "reportcard/IndexEleves.h"

#include <QImage>

using namespace BulletinsBuilder;

namespace {

class IndexEleves : public VariablesFixture
{
};

TEST_F(IndexEleves, PhotosSuiventLesEcrituresDuPoste)
{
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                     false);
    const int premier = EleveDe(QStringLiteral("3G"));
    const int second = EleveDe(QStringLiteral("4G"));
    TEleve *e = ecole->GetEleveById(premier);
    ASSERT_NE(e, nullptr);
    TIndexEleves index;
    EXPECT_FALSE(index.PeutAvoirPhoto(kAnnee, premier));

    QImage photo(30, 40, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(e->SavePhoto(photo, true));
    EXPECT_TRUE(index.PeutAvoirPhoto(kAnnee, premier));
    QImage lue;
    EXPECT_TRUE(e->GetPhoto(lue));

    ASSERT_TRUE(e->SavePhoto(QImage(), true));
    EXPECT_FALSE(index.PeutAvoirPhoto(kAnnee, premier));

    // Another workstation's photo: seen once the lists are forgotten.
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE) VALUES (:iEleve, "
                           ":bPhoto, 1)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(second);
        q.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(QByteArray("\xFF\xD8", 2));
        q.ExecSQL();
    }
    EXPECT_FALSE(index.PeutAvoirPhoto(kAnnee, second));
    index.Oublie();
    EXPECT_TRUE(index.PeutAvoirPhoto(kAnnee, second));
    // A pupil of another year is not in this year's list.
    EXPECT_FALSE(index.PeutAvoirPhoto(kAnnee + 1, second));
}

TEST_F(IndexEleves, CartesDUneAutreDefinition)
{
    const Modele modele{9701, QStringLiteral("Index"), 0, TroisPeriodes(kAnnee), {}, false, false, {}};
    TIndexEleves index;
    const int id = EleveDe(QStringLiteral("3G"));
    EXPECT_FALSE(index.PeutAvoirAutreCarte(kAnnee, id, -1));
    // The card made here is seen at once.
    Prepare(QStringLiteral("3G"), modele, {{9702, QStringLiteral("Cours"), 0, 0, {}, {}}}, {0});
    ASSERT_NE(carte, nullptr);
    const int definition = carte->ClasseBulletin->Id;
    EXPECT_FALSE(index.PeutAvoirAutreCarte(kAnnee, id, definition));
    EXPECT_TRUE(index.PeutAvoirAutreCarte(kAnnee, id, definition + 1));
    EXPECT_TRUE(index.PeutAvoirAutreCarte(kAnnee, id, -1));
    EXPECT_FALSE(index.PeutAvoirAutreCarte(kAnnee - 1, id, definition + 1));
    EXPECT_FALSE(index.PeutAvoirAutreCarte(kAnnee, EleveDe(QStringLiteral("4G")), definition + 1));
}

} // namespace
