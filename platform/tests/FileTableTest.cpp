/*
 * Saves in-memory tables to a file, loads them back and compares the rows, then checks that
 * unusable files and failed saves leave earlier data alone. FileTableFields has to run on a table
 * before rows are added or a file is loaded, since LoadFromFile refuses a file whose fields differ
 * from the table's. A refusal arrives as EInOutError with a French message; the tests compare the
 * start of that message, then the rows still held by the table. The last test repeats this over
 * 3000 randomly damaged copies of one saved file.
 */
#include "core/base/FileRoutines.h"
#include "platform/TFileTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cmath>

namespace {

// Every kind of field, a string of 5 and a blob.
void FileTableFields(TFileTable &t)
{
    // The order of the fields counts: the SQL edits made to a saved file further down reach them
    // by position, NOM as C1 and MONTANT as C3.
    t.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("NOM"), TFieldType::ftString, 5);
    t.AddField(QStringLiteral("SOLDE"), TFieldType::ftFloat);
    t.AddField(QStringLiteral("MONTANT"), TFieldType::ftCurrency);
    t.AddField(QStringLiteral("LE"), TFieldType::ftDateTime);
    t.AddField(QStringLiteral("ACTIF"), TFieldType::ftBoolean);
    t.AddField(QStringLiteral("PHOTO"), TFieldType::ftBlob);
}

// Appends and posts one row with a value set for each field. ACTIF follows the parity of id, so
// ids 1 and 3 store false and id 2 stores true; an invalid QVariant as photo stands for no photo.
void FileTableRow(TFileTable &t, int id, const QString &nom, const QVariant &photo)
{
    t.Append();
    t.SetValue(QStringLiteral("ID"), id);
    t.SetValue(QStringLiteral("NOM"), nom);
    // -12.375 is a sum of powers of two, so a double holds it exactly and no tolerance is needed
    // after reloading.
    t.SetValue(QStringLiteral("SOLDE"), -12.375);
    t.SetValue(QStringLiteral("MONTANT"), QStringLiteral("3.1416"));
    t.SetValue(QStringLiteral("LE"), TDateTime::EncodeDateTime(2025, 1, 15, 10, 30, 5).ToDateTime());
    t.SetValue(QStringLiteral("ACTIF"), id % 2 == 0);
    t.SetValue(QStringLiteral("PHOTO"), photo);
    t.Post();
}

// Nothing but the file itself is left in the folder.
QStringList FileTableEntries(const QString &folder)
{
    // Hidden files are listed as well, so a temporary file with a dotted name left by a save would
    // show up. Folders are not listed, which lets a test create one without disturbing this check.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(FileTable, SavedRowsComeBackInOrderWithTheirValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Table"));
    TFileTable t;
    FileTableFields(t);
    // The length is given because a zero byte follows PNG: without it QByteArray would stop after
    // 4 bytes. The 16 bytes take in the literal's closing zero, so the blob also ends with one.
    const QByteArray blob("\x89PNG\0\x01\x02 binaire", 16);
    FileTableRow(t, 3, QStringLiteral("Émilie-Anne"), blob); // cut to 5
    FileTableRow(t, 1, QStringLiteral("Zoé"), QVariant());
    t.Append();
    t.SetValue(QStringLiteral("ID"), 2); // every other field null
    t.Post();
    // The cut is made in the table, before the save, so the comparison after loading is between
    // names already shortened.
    EXPECT_EQ(t.AsString(0, QStringLiteral("NOM")), QStringLiteral("Émili"));
    t.SaveToFile(path);
    EXPECT_EQ(FileTableEntries(dir.path()), QStringList{QStringLiteral("Table")});
    // The group and other users must not be able to read the saved file; only the read bits are
    // checked.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    TFileTable lu;
    FileTableFields(lu);
    lu.LoadFromFile(path);
    ASSERT_EQ(lu.RecordCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (const QString &f : t.FieldNames())
            EXPECT_TRUE(VariantConv::SameValue(lu.Value(r, f), t.Value(r, f), t.FieldType(t.FieldIndex(f))))
                << r << " " << f.toStdString();
    EXPECT_EQ(lu.Value(0, QStringLiteral("PHOTO")).toByteArray(), blob);
    // ID 1 in row 1 shows that rows keep the order in which they were appended (3, 1, 2) rather
    // than being sorted by id.
    EXPECT_EQ(lu.Value(1, QStringLiteral("ID")).toInt(), 1);
    // A field never set must come back null, not as an empty text or an empty blob.
    EXPECT_TRUE(lu.IsNull(2, QStringLiteral("NOM")));
    EXPECT_TRUE(lu.IsNull(2, QStringLiteral("PHOTO")));
    EXPECT_EQ(lu.AsDateTime(0, QStringLiteral("LE")), TDateTime::EncodeDateTime(2025, 1, 15, 10, 30, 5));
}

TEST(FileTable, AFileThatIsNotThisTableIsRefusedAndTheRowsStay)
{
    QTemporaryDir dir;
    TFileTable t;
    FileTableFields(t);
    FileTableRow(t, 1, QStringLiteral("Anne"), QVariant());
    t.SaveToFile(dir.filePath(QStringLiteral("Bonne")));

    TFileTable autre; // one size differs
    // Two fields against the seven of t, with NOM of 6 instead of 5. No row is added, as the
    // refusal concerns the fields alone.
    autre.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    autre.AddField(QStringLiteral("NOM"), TFieldType::ftString, 6);
    autre.SaveToFile(dir.filePath(QStringLiteral("Autre")));
    QFile abime(dir.filePath(QStringLiteral("Abime")));
    ASSERT_TRUE(abime.open(QIODevice::WriteOnly));
    abime.write(QByteArray(3000, 'x'));
    abime.close();
    // Changed behind the table's back: a damaged amount, a name past its size.
    const auto retouche = [&](const char *nom, const char *sql) {
        // QFile::copy does not overwrite, so each call needs a name of its own. A failed ASSERT
        // leaves only this lambda, not the test.
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("Bonne")), dir.filePath(QLatin1String(nom))));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(QLatin1String(nom))).constData(), &db),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // SQLite accepts both updates, so it is the load that has to notice the text in an amount and
    // the 14 characters in a field of 5.
    retouche("Montant", "UPDATE ROWS SET C3 = 'trois euros'");
    retouche("Long", "UPDATE ROWS SET C1 = 'Anne-Catherine'");
    QFile coupe(dir.filePath(QStringLiteral("Coupe")));
    QFile::copy(dir.filePath(QStringLiteral("Bonne")), coupe.fileName());
    ASSERT_TRUE(coupe.resize(coupe.size() / 2));

    struct Cas
    {
        const char *fichier;
        // Only the start of the message: what follows the opening parenthesis for Abime, or the
        // colon for Coupe, is left open.
        const char *message;
    };
    const Cas cas[] = {
        {"Absent", "Le fichier « Absent » est introuvable."},
        {"Autre", "Le fichier « Autre » n'a pas pu être lu : ses champs ne sont pas ceux de la table"},
        {"Abime", "Le fichier « Abime » n'a pas pu être lu : fichier endommagé ou d'un autre format ("},
        {"Montant", "Le fichier « Montant » n'a pas pu être lu : valeur illisible pour son champ"},
        {"Long", "Le fichier « Long » n'a pas pu être lu : valeur plus longue que son champ"},
        {"Coupe", "Le fichier « Coupe » n'a pas pu être lu : "},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.fichier);
        try {
            t.LoadFromFile(dir.filePath(QLatin1String(c.fichier)));
            // Reached only when the load raised nothing.
            ADD_FAILURE() << "read";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        // The same table goes through all the cases, so a load that emptied or half filled it
        // would show here. ASSERT stops before row 0 is read from an empty table.
        ASSERT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.AsString(0, QStringLiteral("NOM")), QStringLiteral("Anne"));
    }
}

TEST(FileTable, AFailedSaveLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Table"));
    TFileTable t;
    FileTableFields(t);
    FileTableRow(t, 1, QStringLiteral("Anne"), QVariant());
    t.SaveToFile(path);
    // The bytes are taken before the failing saves, to be compared one for one at the end.
    const QByteArray avant = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // A folder in the file's place: the new file cannot be renamed over it.
    TFileTable autre;
    FileTableFields(autre);
    FileTableRow(autre, 2, QStringLiteral("Bob"), QVariant());
    const QString dossier = dir.filePath(QStringLiteral("Dossier"));
    // The inner folder keeps Dossier from being empty, so a plain removal of it to make room for
    // the file would fail too.
    ASSERT_TRUE(QDir().mkpath(dossier + QStringLiteral("/dedans")));
    EXPECT_THROW(autre.SaveToFile(dossier), EInOutError);
    EXPECT_THROW(autre.SaveToFile(dir.filePath(QStringLiteral("Manque/Table"))), EInOutError);
    // Neither failed save may leave a temporary file behind; Dossier itself is a folder and so is
    // not listed.
    EXPECT_EQ(FileTableEntries(dir.path()), QStringList{QStringLiteral("Table")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), avant);
}

TEST(FileTable, TheFilterHidesRowsFromLocate)
{
    TFileTable t;
    FileTableFields(t);
    FileTableRow(t, 1, QStringLiteral("anne"), QVariant());
    FileTableRow(t, 2, QStringLiteral("Bob"), QVariant());
    FileTableRow(t, 3, QStringLiteral("Anne"), QVariant());
    t.SetFilter([](const TFileTable &table, int row) { return table.Value(row, QStringLiteral("ID")).toInt() > 1; });
    // VisibleRows gives row numbers of the whole table, counted from 0: row 0 has ID 1 and is
    // hidden.
    EXPECT_EQ(t.VisibleRows(), QList<int>({1, 2}));
    // The last argument ignores case. Row 0, "anne", would match first but is hidden, so the
    // search stops at row 2, and RecNo is that row's number in the whole table, not its rank among
    // visible rows.
    ASSERT_TRUE(t.Locate(QStringLiteral("NOM"), QStringLiteral("ANNE"), true));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_FALSE(t.Locate(QStringLiteral("ID"), 1));
    t.ClearFilter();
    ASSERT_TRUE(t.Locate(QStringLiteral("NOM"), QStringLiteral("ANNE"), true));
    EXPECT_EQ(t.RecNo(), 0);
}

// Random damage to a saved file: either every row comes back in its fields'
// stored forms, strings within their size, or the file is refused with its
// French message and the table keeps the rows it had.
TEST(FileTable, FichiersAbimesAuHasard)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Source"));
    {
        TFileTable t;
        FileTableFields(t);
        FileTableRow(t, 1, QStringLiteral("Anne"), QByteArray("\x89PNG\r\n", 6));
        FileTableRow(t, 2, QStringLiteral("Zoé"), QVariant());
        FileTableRow(t, 3, QStringLiteral("Émile"), QByteArray(40, 'p'));
        t.SaveToFile(source);
    }
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bon = f.readAll();
    f.close();
    // The bytes that mean something, rather than the zeros of free space.
    QList<int> pleins;
    for (int i = 0; i < bon.size(); ++i)
        if (bon.at(i) != 0)
            pleins << i;
    const QString path = dir.filePath(QStringLiteral("Table"));
    // A fixed seed gives the same sequence of damage on each run, so a failure can be reproduced.
    QRandomGenerator random(4242);
    TFileTable t;
    FileTableFields(t);
    const QStringList champs = t.FieldNames();
    int lus = 0, refuses = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray octets = bon;
        // One round in 20, so 150 of the 3000, cuts the file instead. The new length runs from 0
        // to one byte less than the whole, so an empty file is possible.
        if (round % 20 == 19) {
            octets.truncate(random.bounded(int(octets.size())));
        } else {
            const int mutations = 1 + random.bounded(3);
            for (int m = 0; m < mutations; ++m) {
                const int at = pleins.at(random.bounded(int(pleins.size())));
                // Out of 8 draws, one inserts a byte, one removes a byte, two overwrite with a
                // random value and four move the byte by one. Inserting or removing also shifts
                // whatever follows.
                switch (random.bounded(8)) {
                case 0:
                    octets.insert(at, char(random.bounded(256)));
                    break;
                case 1:
                    octets.remove(at, 1);
                    break;
                case 2:
                case 3:
                    octets[at] = char(random.bounded(256));
                    break;
                default: // a neighbouring value: a length, a type, a digit
                    octets[at] = char(octets.at(at) + (random.bounded(2) ? 1 : -1));
                }
            }
        }
        QFile abime(path);
        ASSERT_TRUE(abime.open(QIODevice::WriteOnly | QIODevice::Truncate));
        abime.write(octets);
        abime.close();
        // A load that succeeded in an earlier round has replaced the rows, so the witness row is
        // put back before each attempt. Its name of 6 letters is held as "Témoi".
        t.EmptyDataSet();
        t.Append();
        t.SetValue(QStringLiteral("ID"), 99);
        t.SetValue(QStringLiteral("NOM"), QStringLiteral("Témoin"));
        t.Post();
        try {
            t.LoadFromFile(path);
        } catch (const EInOutError &e) {
            ++refuses;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le fichier « Table » n'a pas pu être lu : ")))
                << e.Message().toStdString();
            ASSERT_EQ(t.RecordCount(), 1);
            EXPECT_EQ(t.Value(0, QStringLiteral("ID")).toInt(), 99);
            EXPECT_EQ(t.AsString(0, QStringLiteral("NOM")), QStringLiteral("Témoi"));
            continue;
        } catch (const Exception &e) {
            // Errors met while reading must reach the caller as EInOutError; another kind of
            // Exception fails the test.
            ADD_FAILURE() << "not the file's message: " << e.Message().toStdString();
            continue;
        }
        ++lus;
        for (int r = 0; r < t.RecordCount(); ++r)
            for (int c = 0; c < champs.size(); ++c) {
                const QVariant v = t.Value(r, champs.at(c));
                if (VariantConv::IsNull(v))
                    continue;
                SCOPED_TRACE(champs.at(c).toStdString() + " " + v.toString().toStdString());
                const TFieldType type = t.FieldType(c);
                try {
                    // Normalizing a value already in its field's stored form must change nothing,
                    // so equality shows that the load let no raw value through.
                    EXPECT_EQ(v, VariantConv::Normalize(v, type));
                } catch (const Exception &e) {
                    ADD_FAILURE() << e.Message().toStdString();
                }
                if (type == TFieldType::ftString)
                    EXPECT_LE(v.toString().size(), t.FieldSize(c));
                if (type == TFieldType::ftFloat)
                    EXPECT_TRUE(std::isfinite(v.toDouble()));
            }
    }
    // Both outcomes must be frequent, otherwise the checks of one branch would hardly run and the
    // test would prove little.
    EXPECT_GT(lus, 200);
    EXPECT_GT(refuses, 200);
}

} // namespace
