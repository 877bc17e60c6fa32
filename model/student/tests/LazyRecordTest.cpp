/*
 * Checks records that read as empty until something writes to them, first on TLazyRecord itself
 * and then through the study and address records of TEleve. Reads go through Value() and need no
 * earlier write; writes go through the arrow operator or the assignment of a whole record. Each
 * test keeps a second object beside the written one, to show that writes stay with their owner.
 */
#include "model/student/Class_Eleve.h"
#include "model/student/LazyRecord.h"

#include <gtest/gtest.h>

TEST(LazyRecord, ReadsAsAnEmptyRecordUntilWrittenAndEachRecordIsItsOwn)
{
    TLazyRecord<tEtudeEleve> a;
    TLazyRecord<tEtudeEleve> b;
    EXPECT_FALSE(a.Exists());
    // isNull is stricter than isEmpty: a text set to "" would fail here.
    EXPECT_TRUE(a.Value().CLASSE_CODE.isNull());
    EXPECT_EQ(a.Value().TITULAIRE_ID, 0);

    a->CLASSE_CODE = QStringLiteral("3G");
    a->TITULAIRE_ID = 7;
    EXPECT_TRUE(a.Exists());
    EXPECT_EQ(a.Value().CLASSE_CODE, QStringLiteral("3G"));
    EXPECT_EQ(a.Value().TITULAIRE_ID, 7);
    // The record never made still reads empty: writing one does not reach the
    // empty record the others read.
    EXPECT_FALSE(b.Exists());
    EXPECT_TRUE(b.Value().CLASSE_CODE.isNull());
    EXPECT_EQ(b.Value().TITULAIRE_ID, 0);

    tEtudeEleve whole;
    whole.CLASSE_CODE = QStringLiteral("P4");
    whole.NIVEAU = 4;
    b = whole;
    EXPECT_TRUE(b.Exists());
    EXPECT_EQ(b.Value().CLASSE_CODE, QStringLiteral("P4"));
    EXPECT_EQ(b.Value().NIVEAU, 4);
    EXPECT_EQ(a.Value().CLASSE_CODE, QStringLiteral("3G"));
}

TEST(LazyRecord, APupilsCachedRecordsStartEmptyAndTakeWhatIsSet)
{
    TEleve eleve(2024);
    // No row to read (identifier not set): the records stay as given.
    EXPECT_TRUE(eleve.GetEtude().CLASSE_CODE.isNull());
    EXPECT_TRUE(eleve.GetAdresse().LOCALITE.isNull());

    tEtudeEleve etude;
    etude.CLASSE_CODE = QStringLiteral("1G");
    etude.CODE_LANGUE = QStringLiteral("NL");
    eleve.SetEtude(etude);
    tAdresseEleve adresse;
    adresse.LOCALITE = QStringLiteral("Namur");
    eleve.SetAdresse(adresse);
    EXPECT_EQ(eleve.GetEtude().CLASSE_CODE, QStringLiteral("1G"));
    EXPECT_EQ(eleve.GetEtude().CODE_LANGUE, QStringLiteral("NL"));
    EXPECT_EQ(eleve.GetAdresse().LOCALITE, QStringLiteral("Namur"));

    // Made after the writes above, so it would show them if the setters wrote into a record common
    // to all pupils.
    TEleve autre(2024);
    EXPECT_TRUE(autre.GetEtude().CODE_LANGUE.isNull());
    EXPECT_TRUE(autre.GetAdresse().LOCALITE.isNull());
}
