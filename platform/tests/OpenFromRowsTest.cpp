// A query opened on chosen rows of another: those rows alone, in the order
// given, written against their values as read; positions that are not rows
// of the other query are refused.

#include <gtest/gtest.h>

#include "platform/tests/DatasetFixture.h"

TEST_F(Dataset, AQueryOpenedOnChosenRowsOfAnotherHoldsThoseAndWritesAgainstThemAsRead)
{
    LIVE(toutes, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI order by ESSAI_ID"));
    toutes.Open();
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    other->Execute(QStringLiteral("update ESSAI set QUANTITE = 40 where ESSAI_ID = 1"));
    other->Execute(QStringLiteral("update ESSAI set NOM = 'Autre' where ESSAI_ID = 3"));
    const struct
    {
        QList<int> positions;
        QList<int> ids;       // the rows held, in order
        const char *ecrit;    // NOM written in the first row held
        bool refuse;          // the other workstation changed that NOM since the read
        const char *quantite; // the first row's QUANTITE, as the other workstation left it
    } cases[] = {
        {{2, 0}, {3, 1}, "Eloise", true, "7"},
        {{0}, {1}, "Dupond", false, "40"},
        {{}, {}, nullptr, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ids.size());
        LIVE(choisies, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI where ESSAI_ID = :i"));
        choisies.SetUpdateMode(TUpdateMode::upWhereChanged);
        choisies.OpenFromRows(toutes, c.positions);
        QList<int> ids;
        for (choisies.First(); !choisies.Eof(); choisies.Next())
            ids << choisies.FieldByName(QStringLiteral("ESSAI_ID")).AsInteger();
        EXPECT_EQ(ids, c.ids);
        if (!c.ecrit)
            continue;
        choisies.First();
        const int id = c.ids.first();
        choisies.Edit();
        choisies.FieldByName(QStringLiteral("NOM")).SetAsString(QString::fromUtf8(c.ecrit));
        bool refuse = false;
        try {
            choisies.Post();
        } catch (const EDatabaseError &e) {
            refuse = e.Kind() == DbErrorKind::RowChanged;
        }
        EXPECT_EQ(refuse, c.refuse);
        const QString ligne = QStringLiteral(" from ESSAI where ESSAI_ID = %1").arg(id);
        EXPECT_EQ(ValueOf(QStringLiteral("select NOM") + ligne).toString(),
                  c.refuse ? QStringLiteral("Autre") : QString::fromUtf8(c.ecrit));
        EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE") + ligne).toString(), QLatin1String(c.quantite));
    }
}

TEST_F(Dataset, PositionsThatAreNotRowsOfTheOtherQueryAreRefused)
{
    LIVE(toutes, QStringLiteral("select ESSAI_ID, NOM from ESSAI order by ESSAI_ID"));
    toutes.Open();
    for (const QList<int> &positions : {QList<int>{3}, QList<int>{0, -1}}) {
        SCOPED_TRACE(positions.last());
        LIVE(choisies, QStringLiteral("select ESSAI_ID, NOM from ESSAI"));
        EXPECT_THROW(choisies.OpenFromRows(toutes, positions), EDatabaseError);
        EXPECT_FALSE(choisies.Active());
    }
    // A filtered query's positions would not be those of its rows.
    toutes.SetFilter([](TQuery &q) { return q.FieldByName(QStringLiteral("ESSAI_ID")).AsInteger() != 1; });
    LIVE(choisies, QStringLiteral("select ESSAI_ID, NOM from ESSAI"));
    EXPECT_THROW(choisies.OpenFromRows(toutes, {0}), EDatabaseError);
}
