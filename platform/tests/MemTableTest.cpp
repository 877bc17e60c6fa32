/*
 * Builds one in-memory table and takes it through its life in a single run: fields first, then
 * appended rows, an edit, two cancels and the emptying. Each step relies on the rows the steps
 * before it left.
 */
#include "core/base/Exception.h"
#include "platform/TMemTable.h"

#include <gtest/gtest.h>

TEST(MemTable, RowsAreAppendedEditedAndFound)
{
    TMemTable t;
    t.AddField(QStringLiteral("ELEVE_ID"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("Nom"), TFieldType::ftString);
    t.AddField(QStringLiteral("Naissance"), TFieldType::ftDateTime);
    // Field names are compared without case, so NOM collides with Nom here and "nom" finds index 1
    // below.
    EXPECT_THROW(t.AddField(QStringLiteral("NOM"), TFieldType::ftString), EDatabaseError);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("nom")), 1);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("Prenom")), -1);

    EXPECT_THROW(t.SetValue(QStringLiteral("Nom"), QStringLiteral("x")), EDatabaseError); // no row in edit
    for (int id : {7, 8, 9}) {
        t.Append(); // posts the row before
        t.SetValue(QStringLiteral("ELEVE_ID"), id);
        t.SetValue(QStringLiteral("Nom"), QStringLiteral("Élève %1").arg(id));
    }
    // Only the row of id 9 is still open after the loop, so the date lands in row 2 and row 0
    // stays null.
    t.SetValue(QStringLiteral("Naissance"), TDateTime::EncodeDate(2010, 5, 3).ToDateTime());
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    // The refused text leaves the row in edit, and the Post below still keeps it.
    EXPECT_THROW(t.SetValue(QStringLiteral("ELEVE_ID"), QStringLiteral("neuf")), EConvertError);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.AsDateTime(2, QStringLiteral("Naissance")), TDateTime::EncodeDate(2010, 5, 3));
    EXPECT_TRUE(t.IsNull(0, QStringLiteral("Naissance")));

    // The ids are 7, 8, 9 and positions count from 0.
    ASSERT_TRUE(t.Locate(QStringLiteral("ELEVE_ID"), 8));
    EXPECT_EQ(t.RecNo(), 1);
    t.Edit();
    t.SetValue(QStringLiteral("Nom"), QStringLiteral("Changé"));
    t.Cancel(); // the edit gives back what the row held
    EXPECT_EQ(t.AsString(1, QStringLiteral("Nom")), QStringLiteral("Élève 8"));
    EXPECT_FALSE(t.Locate(QStringLiteral("Nom"), QStringLiteral("élève 8")));
    EXPECT_TRUE(t.Locate(QStringLiteral("Nom"), QStringLiteral("élève 8"), true));

    t.Append();
    t.Cancel(); // an appended row is dropped
    EXPECT_EQ(t.RecordCount(), 3);
    t.EmptyDataSet();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.RecNo(), -1);
}
