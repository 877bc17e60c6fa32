// A database whose GRILLE.CODE_OPTION_GRP is still an integer column is
// brought to the code's four digits as text by the connection's schema check.

#include <gtest/gtest.h>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/base/Exception.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <memory>

namespace {

// A module checked after the core one, whose seed fails when told to: the
// conversion done before it in the same check must be undone.
bool gOptionGrpCheckFails = false;

struct OptionGrpSchemaFirst
{
    OptionGrpSchemaFirst()
    {
        RegisterCoreSchema();
        SchemaModule m;
        m.name = QStringLiteral("test-option-grp");
        m.seed = [](TDatabase &) {
            if (gOptionGrpCheckFails)
                throw Exception(QStringLiteral("contrôle en échec"));
        };
        Schema::Register(std::move(m));
    }
};

class GridOptionCodeUpgrade : private OptionGrpSchemaFirst, public ::testing::Test
{
protected:
    GridOptionCodeUpgrade()
    {
        env = std::make_unique<TestDataModule>();
        db = DataModule1->DBItm;
    }
    ~GridOptionCodeUpgrade() override { gOptionGrpCheckFails = false; }

    // GRILLE as an older program made it, with the code as an integer, and
    // the core module's version of then.
    void MakeOldGrid()
    {
        TableDef old = *Schema::FindTable(QStringLiteral("GRILLE"));
        for (ColumnDef &c : old.columns)
            if (c.name == QLatin1String("CODE_OPTION_GRP"))
                c = Int(c.name);
        db->Execute(QStringLiteral("DROP TABLE GRILLE"));
        db->Execute(db->Dialect().CreateTableSql(old));
        db->Execute(
            QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, LIBELLE_OFFICIEL, CODE_OPTION_GRP, "
                           "HEURE_OPTION_GRP) VALUES "
                           "('5 TQ', 'A', 'Électricité', 1, 4), ('5 TQ', 'B', 'Boulangerie', 1234, 4), "
                           "('5 TQ', 'C', 'Coiffure', NULL, 4), ('5 TQ', 'D', 'Zéro', 0, 4), "
                           "('5 TQ', 'E', 'Deux chiffres', 12, 4), ('5 TQ', 'F', 'Trop long', 12345, 4), "
                           "('5 TQ', 'G', 'Négatif', -3, 4)"));
        db->Execute(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 6 WHERE MODULE = 'core'"));
    }
    // Each grid's code, "-" for none, and its official label kept alongside.
    static QStringList Codes()
    {
        QStringList codes;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT GRILLE_CODE, CODE_OPTION_GRP, LIBELLE_OFFICIEL, HEURE_OPTION_GRP FROM GRILLE "
            "ORDER BY GRILLE_CODE"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const TField &code = q.Fields(1);
            codes << q.Fields(0).AsString() + QLatin1Char('=') +
                         (code.IsNull() ? QStringLiteral("-") : code.AsString()) + QLatin1Char('|') +
                         q.Fields(2).AsString() + QLatin1Char('|') + q.Fields(3).AsString();
        }
        return codes;
    }
    static int CoreVersion()
    {
        return FirstValue(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'core'")).toInt();
    }

    std::unique_ptr<TestDataModule> env;
    TDatabase *db = nullptr;
};

TEST_F(GridOptionCodeUpgrade, IntegerCodesBecomeTheirFourDigitsAndZeroIsNone)
{
    MakeOldGrid();
    Schema::Ensure(*db);
    EXPECT_EQ(Codes(), (QStringList{QStringLiteral("A=0001|Électricité|4"),
                                    QStringLiteral("B=1234|Boulangerie|4"), QStringLiteral("C=-|Coiffure|4"),
                                    QStringLiteral("D=-|Zéro|4"), QStringLiteral("E=0012|Deux chiffres|4"),
                                    QStringLiteral("F=-|Trop long|4"), QStringLiteral("G=-|Négatif|4")}));
    EXPECT_EQ(CoreVersion(), 9);

    // The column is text now: a code keeps its leading zeros.
    db->Execute(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '0007' WHERE GRILLE_CODE = 'C'"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = 'C'")).toString(),
        QStringLiteral("0007"));
    // A later check, even a full one, leaves the converted codes alone.
    Schema::Ensure(*db, true);
    EXPECT_EQ(Codes().mid(0, 3),
              (QStringList{QStringLiteral("A=0001|Électricité|4"), QStringLiteral("B=1234|Boulangerie|4"),
                           QStringLiteral("C=0007|Coiffure|4")}));
}

TEST_F(GridOptionCodeUpgrade, AFailureLaterInTheCheckLeavesTheOldColumn)
{
    MakeOldGrid();
    const QStringList avant = Codes();
    ASSERT_EQ(avant.first(), QStringLiteral("A=1|Électricité|4"));
    gOptionGrpCheckFails = true;
    db->Execute(QStringLiteral("DELETE FROM QUIO_SCHEMA WHERE MODULE = 'test-option-grp'"));
    EXPECT_THROW(Schema::Ensure(*db), Exception);
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Codes(), avant);
    EXPECT_EQ(CoreVersion(), 6);
    // Still an integer column: a text code loses its zeros.
    db->Execute(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '0007' WHERE GRILLE_CODE = 'C'"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = 'C'")).toString(),
        QStringLiteral("7"));

    gOptionGrpCheckFails = false;
    Schema::Ensure(*db);
    EXPECT_EQ(Codes().mid(0, 3),
              (QStringList{QStringLiteral("A=0001|Électricité|4"), QStringLiteral("B=1234|Boulangerie|4"),
                           QStringLiteral("C=0007|Coiffure|4")}));
    EXPECT_EQ(CoreVersion(), 9);
}

} // namespace
