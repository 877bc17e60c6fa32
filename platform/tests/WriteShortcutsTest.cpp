// The shortcuts of the write path give what the long way gives: a field found
// by its exact name or in another case, and the last of two names equal but
// for case; dates written as text digit by digit; a query opened on another's
// rows inserting into its own table with the other's statements.

#include <gtest/gtest.h>

#include "core/base/TDateTime.h"
#include "platform/tests/DatasetFixture.h"

#include <QDateTime>

TEST_F(Dataset, FieldsAreFoundByNameInAnyCaseAndTheLastOfTwinsWins)
{
    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("select ESSAI_ID, NOM, CODE as Nom, QUANTITE from ESSAI where ESSAI_ID = 1"));
    q.Open();
    // NOM and Nom differ only by case: whatever the case asked, the last one.
    for (const char *nom : {"NOM", "Nom", "nom"})
        EXPECT_EQ(q.FieldByName(QString::fromLatin1(nom)).AsString(), QStringLiteral("A")) << nom;

    TQuery simple(conn.get());
    simple.SQL().Add(QStringLiteral("select ESSAI_ID, NOM, QUANTITE from ESSAI where ESSAI_ID = 1"));
    simple.Open();
    const struct
    {
        const char *nom;
        const char *valeur; // null: no such field
    } cas[] = {{"NOM", "Dupont"}, {"nom", "Dupont"}, {"Quantite", "3"},
               {"ESSAI_ID", "1"}, {"NO", nullptr},   {"NOMS", nullptr}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TField *f = simple.FindField(QString::fromLatin1(c.nom));
        ASSERT_EQ(f != nullptr, c.valeur != nullptr);
        if (f)
            EXPECT_EQ(f->AsString(), QString::fromLatin1(c.valeur));
    }
}

TEST(StoredDateTexts, WrittenAsQtFormatsThem)
{
    const QDateTime dates[] = {
        QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC),
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(0, 0, 0, 7), Qt::UTC),
        QDateTime(QDate(1899, 12, 30), QTime(12, 0, 0, 120), Qt::UTC),
    };
    for (const QDateTime &d : dates) {
        const QString attendu = d.toString(d.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                           : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        SCOPED_TRACE(attendu.toStdString());
        EXPECT_EQ(VariantConv::Normalize(QVariant(d), TFieldType::ftDateTime).toString(), attendu);
    }
}

TEST_F(Dataset, AQueryOpenedOnAnothersRowsInsertsIntoItsOwnTable)
{
    LIVE(source, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI where QUANTITE = :i"));
    source.ParamByName(QStringLiteral("i")).SetAsInteger(3);
    source.Open();
    // The source has built its INSERT of these columns.
    source.Append();
    source.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(10);
    source.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Source"));
    source.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("S"));
    source.Post();

    const struct
    {
        const char *texte;
        int id;
    } cas[] = {
        {"select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI where QUANTITE = :i", 11},
        // Same columns, another table: its own INSERT.
        {"select A as ESSAI_ID, A as NOM, B as QUANTITE, A as CODE from SANS_CLE", 12},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        LIVE(choisies, QString::fromLatin1(c.texte));
        choisies.OpenFromRows(source, {});
        choisies.Append();
        choisies.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(c.id);
        choisies.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Choisie"));
        choisies.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("C%1").arg(c.id));
        if (c.id == 12) {
            // SANS_CLE has no such columns: the INSERT names its own table
            // and fails there, writing nothing into ESSAI.
            EXPECT_THROW(choisies.Post(), EDatabaseError);
            choisies.Cancel();
        } else {
            choisies.Post();
        }
        EXPECT_EQ(ValueOf(QStringLiteral("select COUNT(*) from ESSAI where ESSAI_ID = %1").arg(c.id)).toInt(),
                  c.id == 12 ? 0 : 1);
    }
    EXPECT_EQ(ValueOf(QStringLiteral("select NOM from ESSAI where ESSAI_ID = 11")).toString(),
              QStringLiteral("Choisie"));
}
