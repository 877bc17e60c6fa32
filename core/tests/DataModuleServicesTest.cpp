/*
 * Exercises the data module's services against a test database: settings and secrets, the photo
 * timestamp, school images, PIA documents, school years, parent logins and user names. The fixture
 * registers the tables, points Secrets at a key file in a temporary folder and then builds the
 * data module. Its helpers run SQL directly, so results are checked in the stored rows as well as
 * through the services. Settings are also mirrored in the global GlobalParams, which several tests
 * read after a call. Tests that expect a message script its answer and then look at what was
 * shown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "core/Secrets.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {
// Tables of later subsystems, reduced to the columns the services read.
void RegisterServiceTestTables()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = QStringLiteral("core-services-tests");
    m.tables.push_back({QStringLiteral("INFO_ELEVE"),
                        {Int(QStringLiteral("ELEVE_ID"), true), Text(QStringLiteral("CODE_LOGIN"), 80),
                         Text(QStringLiteral("MAIL_PASSWORD"), 255)},
                        {QStringLiteral("ELEVE_ID")},
                        {}});
    m.tables.push_back({QStringLiteral("ETUDES"),
                        {Int(QStringLiteral("ETUDE_ID"), true), Int(QStringLiteral("ELEVE_ID")),
                         Int(QStringLiteral("ANNEE_SCOLAIRE")), Int(QStringLiteral("ECOLE_ID"))},
                        {QStringLiteral("ETUDE_ID")},
                        {}});
    Schema::Register(std::move(m));
}

class Services : public ::testing::Test
{
protected:
    Services()
    {
        RegisterServiceTestTables();
        // The path is set before the module is built, so that whatever it enciphers or reads at
        // start-up uses this test's key. The folder is new, and no key file has been put in it
        // yet.
        Secrets::SetSchoolKeyFile(keyDir.filePath(QStringLiteral("quio-ecole.key")));
        env = std::make_unique<TestDataModule>();
    }
    ~Services() override
    {
        // The module goes first, while its key file is still set. The key path and the clock are
        // shared by the whole process and are put back for the next test. The temporary folders
        // are members, so they disappear after this body has run.
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
        Clock::Reset();
    }
    TDataModule1 &Dm() { return *DataModule1; }
    void Exec(const QString &sql) { Dm().DBItm->Execute(sql); }
    // The first column of the first row, read straight from the main database.
    QVariant Scalar(const QString &sql, TDatabase *db = nullptr)
    {
        // Without `db` the main database is read; the PIA tests pass DBDocuments.
        TQuery q(db ? db : Dm().DBItm);
        q.SQL().Add(sql);
        q.Open();
        // No row gives an invalid QVariant, which the photo test uses to show that a row is
        // absent.
        return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
    }
    // The QFile is closed when it goes out of scope, so the content is in the file before the
    // caller hands the path to a service.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    QString SparseFile(const QString &name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // resize() sets the length without any content being written, which keeps files of more
        // than 8 MB cheap to make.
        f.resize(size);
        return path;
    }

    // Each folder is removed with its contents when the fixture is destroyed: keyDir for key
    // files, files for documents to be stored.
    QTemporaryDir keyDir;
    QTemporaryDir files;
    std::unique_ptr<TestDataModule> env;
    // Holds no scripted answer, for the tests that expect no message; a test that expects one
    // declares its own responder. As a member it exists before the constructor's body builds the
    // data module.
    ScriptedMessageResponder noBox;
};

const QString kNoDocument = QStringLiteral("Aucun document n'a été trouvé dans la base de donnée !");
} // namespace

TEST_F(Services, SetParameterWritesQuotesAndReloads)
{
    // The apostrophe, the parenthesis and the SQL statement must all be kept as plain text. The
    // row count taken next serves as the reference: it must be unchanged at the end of the test.
    const QString name = QStringLiteral("Athénée d'Ixelles'); DELETE FROM PARAM; --");
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAM")).toInt();
    Dm().SetParameter(QStringLiteral("NOM_ECOLE"), name);
    // The new value has to reach three places: GlobalParams, the stored row, and TblParam, which
    // must be open again after the reload.
    EXPECT_EQ(GlobalParams.NOM_ECOLE, name);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'NOM_ECOLE'")).toString(), name);
    EXPECT_TRUE(Dm().TblParam.Active());

    // A code without a row gets none.
    Dm().SetParameter(QStringLiteral("PAS_DE_CODE"), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAM")).toInt(), rows);
}

TEST_F(Services, SecretParametersAreStoredEnciphered)
{
    Dm().SetParameter(QStringLiteral("SMTP_PASS"), QStringLiteral("Mdp'Smtp-7731"));
    const QString stored = Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMTP_PASS'")).toString();
    // The row holds the enciphered text, while GlobalParams holds the clear password that the
    // program works with.
    EXPECT_TRUE(Secrets::IsEncrypted(stored));
    EXPECT_EQ(Secrets::Decrypt(stored), QStringLiteral("Mdp'Smtp-7731"));
    EXPECT_EQ(GlobalParams.SMTP_PASS, QStringLiteral("Mdp'Smtp-7731"));
}

TEST_F(Services, SchoolParametersAndTheSmsKey)
{
    // Row 3 exists, yet it reads as an empty text; identifier 9 gives the same result and no
    // error.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 3")).toInt(), 1);
    EXPECT_EQ(Dm().GetSchoolParameter(3), QString());
    EXPECT_EQ(Dm().GetSchoolParameter(9), QString());

    // Identifiers 1 and 2 are stored enciphered, 3 and 4 in clear, and only 1 changes the active
    // SMS key. Identifier 1 comes twice, so its second pass overwrites an existing value, and the
    // count at the end of the loop must still be 1.
    const struct
    {
        int id;
        const char *value;
        bool smsKeyChanges, enciphered;
    } cases[] = {
        {4, "Bonnes vacances à tous !", false, false},
        {2, "cle-mise-de-cote", false, true},
        {1, "cle-api-active", true, true},
        {1, "cle-api-remplacee", true, true},
        {3, "texte lu au démarrage", false, false},
    };
    for (const auto &c : cases) {
        // A known word is put back before each case, so that a key left alone can be told from one
        // that was set.
        GlobalParams.CleSmsNouveauModule = QStringLiteral("avant");
        // The values hold accented letters, so they are read as UTF-8.
        const QString value = QString::fromUtf8(c.value);
        Dm().SetSchoolParameter(c.id, value);
        EXPECT_EQ(GlobalParams.CleSmsNouveauModule, c.smsKeyChanges ? value : QStringLiteral("avant")) << c.id;
        EXPECT_EQ(Dm().GetSchoolParameter(c.id), value) << c.id;
        const QString stored =
            Scalar(QStringLiteral("SELECT VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = %1").arg(c.id)).toString();
        EXPECT_EQ(Secrets::IsEncrypted(stored), c.enciphered) << c.id;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = %1").arg(c.id)).toInt(),
                  1);
    }
    // A key written before it was enciphered still reads.
    Exec(QStringLiteral("UPDATE PARAM_ECOLE SET VALEUR = 'ancienne-cle' WHERE PARAM_ECOLE_ID = 1"));
    EXPECT_EQ(Dm().GetSchoolParameter(1), QStringLiteral("ancienne-cle"));
}

TEST_F(Services, NothingSecretIsReadableInTheDatabaseFile)
{
    // Three unusual words, each easy to recognise if it turned up in the stored bytes.
    const QString smtp = QStringLiteral("SmtpSecretXq93");
    const QString family = QStringLiteral("FamilleSecretZk47");
    const QString smsKey = QStringLiteral("SmzZenNcsmbmJg07");
    Dm().SetParameter(QStringLiteral("SMTP_PASS"), smtp);
    Dm().SetParameter(QStringLiteral("SMS_PASCLI"), smtp);
    Dm().SetSchoolParameter(1, smsKey);
    // This row is inserted by hand, so the test enciphers the password itself. The login that
    // follows shows that the row works before its storage is examined.
    TQuery info(Dm().DBItm);
    info.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, CODE_LOGIN, MAIL_PASSWORD) VALUES (5, :s, :p)"));
    info.ParamByName(QStringLiteral("s")).SetAsString(QStringLiteral("famille.dupont"));
    info.ParamByName(QStringLiteral("p")).SetAsString(Secrets::Encrypt(family));
    info.ExecSQL();
    ASSERT_EQ(Dm().FindParentLogin(QStringLiteral("famille.dupont"), family), 5);

    if (TestDatabase::UsesPostgres()) {
        // No file to read: the rows themselves must hold no clear text.
        for (const QString &sql : {QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMTP_PASS'"),
                                   QStringLiteral("SELECT VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 1"),
                                   QStringLiteral("SELECT MAIL_PASSWORD FROM INFO_ELEVE WHERE ELEVE_ID = 5")}) {
            const QString stored = Scalar(sql).toString();
            EXPECT_TRUE(Secrets::IsEncrypted(stored)) << sql.toStdString();
            for (const QString &secret : {smtp, family, smsKey})
                EXPECT_FALSE(stored.contains(secret));
        }
        return;
    }
    // Closing the last connection writes the journal back into the file.
    Dm().DBItm->Close();
    // The whole folder is scanned, so that a journal lying beside the database file is covered
    // too.
    const QDir folder = QFileInfo(env->Db().Profile().path).dir();
    int scanned = 0;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Counts the files that have content. The final check for at least one keeps the test from
        // passing on an empty folder.
        scanned += bytes.size() > 0;
        // Each secret is sought in two encodings: as UTF-8, then as the UTF-16 that QString holds
        // in memory, at two bytes a character.
        for (const QString &secret : {smtp, family, smsKey}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << file.fileName().toStdString();
            EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()),
                                                   secret.size() * 2)));
        }
    }
    EXPECT_GE(scanned, 1);
}

TEST_F(Services, PhotoTimestampIsRecordedWhenTheRowExists)
{
    const TDateTime now = TDateTime::EncodeDateTime(2024, 3, 14, 9, 26, 53);
    // A day has 86400 seconds, so the clock stands 0.4 s after 09:26:53. The row and GlobalParams
    // must both show 09:26:53.
    Clock::SetFixed(TDateTime(now.Value() + 0.4 / 86400.0));
    // Cleared first, so the time found below must come from the call.
    GlobalParams.TABL_PHOTO = TDateTime();
    Dm().TouchPhotoTimestamp();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'TABL_PHOTO'")).toString(),
              FormatParamDateTime(now));
    EXPECT_EQ(GlobalParams.TABL_PHOTO.ToIsoText(), now.ToIsoText());
    // Reading the row back must give the same time, so nothing is lost in its text form.
    Dm().ReloadParameters();
    EXPECT_EQ(GlobalParams.TABL_PHOTO.ToIsoText(), now.ToIsoText());

    // With the row gone and the clock moved to 2025, the call must change nothing: GlobalParams
    // keeps the 2024 time and no row is created.
    Exec(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'TABL_PHOTO'"));
    // Closed so that its next use has to open it again and find the row deleted.
    Dm().TblParam.Close();
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 1, 8, 0, 0));
    Dm().TouchPhotoTimestamp();
    EXPECT_EQ(GlobalParams.TABL_PHOTO.ToIsoText(), now.ToIsoText());
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'TABL_PHOTO'")).isValid());
}

TEST_F(Services, SchoolImagesAreKeptAsJpeg)
{
    // The two images differ in size and colour, which tells which one is read back: 3 by 3 and
    // blue means the second replaced the first.
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    Dm().SaveSchoolImage(2, red);
    QImage blue(3, 3, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    Dm().SaveSchoolImage(2, blue);  // replaced in place
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IMAGE_ECOLE")).toInt(), 1);

    const QByteArray stored = Dm().LoadSchoolImageGraphic(2);
    // A JPEG begins with the bytes FF D8 FF, so the image was converted before it was stored.
    EXPECT_TRUE(stored.startsWith("\xFF\xD8\xFF"));
    QImage loaded;
    ASSERT_TRUE(Dm().LoadSchoolImage(2, loaded));
    EXPECT_EQ(loaded.size(), QSize(3, 3));
    // JPEG loses some precision, so the blue pixel is checked against thresholds and not against
    // exactly 255 and 0.
    EXPECT_GT(qBlue(loaded.pixel(1, 1)), 200);
    EXPECT_LT(qRed(loaded.pixel(1, 1)), 60);

    Dm().DeleteSchoolImage(2);
    Dm().DeleteSchoolImage(2);  // nothing left to delete
    // Starts as a copy of the red image, to show that a failed load leaves the caller's image as
    // it was.
    QImage untouched = red;
    EXPECT_FALSE(Dm().LoadSchoolImage(2, untouched));
    EXPECT_EQ(untouched, red);
    EXPECT_TRUE(Dm().LoadSchoolImageGraphic(2).isEmpty());

    // SaveSchoolImage stores JPEG, so bytes in another format have to be inserted directly.
    TQuery raw(Dm().DBItm);
    raw.SQL().Add(QStringLiteral("INSERT INTO IMAGE_ECOLE (IMAGE_ID, IMAGE_PIC) VALUES (3, :b)"));
    raw.ParamByName(QStringLiteral("b")).SetAsBytes(QByteArray("GIF89a pas un jpeg"));
    raw.ExecSQL();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(Dm().LoadSchoolImage(3, untouched));
    EXPECT_EQ(untouched, red);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Le format de l'image de fond de la carte d'étudiant est incorrect.\r\n"
                             "Veuillez modifier celle-ci en remplaçant le fond ou en le supprimant"));
    // This call hands back the stored bytes without decoding them, so the content refused just
    // above still comes out whole.
    EXPECT_EQ(Dm().LoadSchoolImageGraphic(3), QByteArray("GIF89a pas un jpeg"));
}

TEST_F(Services, PiaDocumentsUpToTheSizeLimit)
{
    // The two sizes are one kilobyte apart: 8800 * 1024 = 9,011,200 bytes is stored and 8801 *
    // 1024 = 9,012,224 bytes is refused. The limit applied is therefore somewhat above the 8Mb
    // that the message announces.
    const struct
    {
        qint64 size;
        bool stored;
    } cases[] = {
        {8800 * 1024, true},
        {8801 * 1024, false},
    };
    const QString tooBig = QStringLiteral("Le fichier sélectionné est trop grand.\r\nLa taille maximale ne peut dépasser 8Mb.");
    int type = 0;
    for (const auto &c : cases) {
        // Each case uses a type of its own, because a second document with the same number and
        // type would replace the first.
        const QString path = SparseFile(QStringLiteral("pia%1.pdf").arg(++type), c.size);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // A stored document gives a positive identifier and no message, a refused one gives 0 and
        // a warning.
        const int id = Dm().StorePiaDocument(40, type, path);
        if (c.stored) {
            EXPECT_GT(id, 0) << c.size;
            EXPECT_TRUE(boxes.Shown().isEmpty());
            // Extracting the document again and comparing sizes shows that it was not cut short.
            EXPECT_EQ(QFileInfo(Dm().ExtractPiaDocument(id)).size(), c.size);
        } else {
            EXPECT_EQ(id, 0) << c.size;
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(boxes.Shown()[0].text, tooBig);
        }
    }
    // PIA is in the documents database, not the main one. Only the first case may have left a row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PIA"), Dm().DBDocuments).toInt(), 1);
}

TEST_F(Services, APiaDocumentIsReplacedInPlaceAndExtractedPrivately)
{
    // Number 7 is stored with type 2, type 3, then type 2 again. The third call must return the
    // first identifier, so three calls leave two rows, and extraction gives the second text.
    const int first = Dm().StorePiaDocument(7, 2, WriteFile(QStringLiteral("a.pdf"), "%PDF-1.4 premier"));
    const int other = Dm().StorePiaDocument(7, 3, WriteFile(QStringLiteral("b.pdf"), "%PDF-1.4 autre type"));
    const int again = Dm().StorePiaDocument(7, 2, WriteFile(QStringLiteral("c.pdf"), "%PDF-1.4 second"));
    EXPECT_GT(first, 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PIA"), Dm().DBDocuments).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATE_DOCUMENT FROM PIA WHERE PIA_ID = %1").arg(first), Dm().DBDocuments)
                  .isNull(),
              false);

    const QString path = Dm().ExtractPiaDocument(first);
    // The file is named after the identifier, not after the file that was stored.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("%1.pdf").arg(first));
    QFile extracted(path);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("%PDF-1.4 second"));
    // Covers all the rights of the group and of others. None may remain on the folder, so that its
    // owner alone can open it.
    const QFile::Permissions shared =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile(QFileInfo(path).absolutePath()).permissions() & shared, QFile::Permissions());
    // The document has to be in a folder of its own, since the system's temporary folder is shared
    // by other programs.
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir::tempPath());

    // Once deleted, the document gives an empty path and a warning, while the type 3 document
    // remains: 2 - 1 = 1.
    Dm().DeletePiaDocument(first);
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_EQ(Dm().ExtractPiaDocument(first), QString());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown()[0].text, kNoDocument);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PIA"), Dm().DBDocuments).toInt(), 1);
}

TEST_F(Services, SchoolYearsNewestFirstOnceEachOfThisSchool)
{
    // 2023 occurs twice and must be listed once. 2021 belongs to school 5 and one row has no year,
    // so both are left out. The rows with no school count as this one's, which leaves 2024, 2023
    // and 2019.
    Exec(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, ECOLE_ID) VALUES "
                        "(1, 1, 2023, NULL), (2, 2, 2024, NULL), (3, 3, 2023, NULL), (4, 4, 2021, 5), "
                        "(5, 5, NULL, NULL), (6, 6, 2019, NULL)"));
    // The leftover entry shows that the list is emptied before it is filled.
    QStringList years{QStringLiteral("reste")};
    Dm().GetSchoolYears(years);
    EXPECT_EQ(years, (QStringList{"2024", "2023", "2019"}));

    // Without the table the query fails. The list must then come back empty, not with the years of
    // the previous call, and the error is shown in a message.
    Exec(QStringLiteral("DROP TABLE ETUDES"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Dm().GetSchoolYears(years);
    EXPECT_TRUE(years.isEmpty());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Plain);
    EXPECT_FALSE(boxes.Shown()[0].text.isEmpty());
}

TEST_F(Services, ParentLoginComparesTheDecipheredPasswordExactly)
{
    // Rows 11 and 15 share a login, so the password decides which identifier is returned. Row 13
    // holds its password in clear, and row 14 has none.
    const struct
    {
        int id;
        const char *login;
        QString stored;
    } rows[] = {
        {11, "famille.dupont", Secrets::Encrypt(QStringLiteral("pa'ss"))},
        {12, "famille.martin", Secrets::Encrypt(QStringLiteral("autre"))},
        {13, "famille.ancien", QStringLiteral("clair")},
        {14, "famille.vide", QString()},
        {15, "famille.dupont", Secrets::Encrypt(QStringLiteral("deuxieme"))},
    };
    for (const auto &r : rows) {
        TQuery q(Dm().DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, CODE_LOGIN, MAIL_PASSWORD) VALUES (:i, :l, :p)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(r.id);
        q.ParamByName(QStringLiteral("l")).SetAsString(QString::fromLatin1(r.login));
        // A null QString marks the row without a password; Clear() stores it as NULL.
        if (r.stored.isNull())
            q.ParamByName(QStringLiteral("p")).Clear();
        else
            q.ParamByName(QStringLiteral("p")).SetAsString(r.stored);
        q.ExecSQL();
    }
    // The comparison is exact: for pa'ss, other capitals, a letter too few or too many, or a space
    // at the end all give -1. A password is good only for its own login, so famille.martin with
    // pa'ss is refused. The clear password of famille.ancien follows the same rule, and
    // famille.vide, whose password is NULL, gets -1. Quotes in the login or the password are
    // compared as ordinary text.
    const struct
    {
        const char *login, *password;
        int expected;
    } cases[] = {
        {"famille.dupont", "pa'ss", 11},
        {"famille.dupont", "deuxieme", 15},
        {"famille.dupont", "PA'SS", -1},
        {"famille.dupont", "pa'", -1},
        {"famille.dupont", "pa'sss", -1},
        {"famille.dupont", "pa'ss ", -1},
        {"famille.dupont", "x' OR '1'='1", -1},
        {"famille.martin", "autre", 12},
        {"famille.martin", "pa'ss", -1},
        {"famille.ancien", "clair", 13},
        {"famille.ancien", "clai", -1},
        {"famille.ancien", "clairs", -1},
        {"famille.vide", "", -1},
        {"' OR 1=1 --", "autre", -1},
        {"inconnu", "autre", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Dm().FindParentLogin(QString::fromLatin1(c.login), QString::fromLatin1(c.password)), c.expected)
            << c.login << " / " << c.password;

    // A password this workstation cannot decipher is an error naming the key
    // file, not a refusal.
    const QString otherKey = keyDir.filePath(QStringLiteral("autre/quio-ecole.key"));
    // The folder in this path was not created, so there is no key to read there.
    Secrets::SetSchoolKeyFile(otherKey);
    // A try block is used in place of EXPECT_THROW because the text of the error is checked too.
    try {
        Dm().FindParentLogin(QStringLiteral("famille.dupont"), QStringLiteral("pa'ss"));
        ADD_FAILURE() << "no error without the key";
    } catch (const Secrets::ESecretError &e) {
        // The message shows the path in the platform's own form, so the expected path is converted
        // the same way.
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(otherKey))) << e.Message().toStdString();
    }
}

// Another workstation's key: the SMS key's rows and the secret settings raise
// or are reported, never read as empty.
TEST_F(Services, SecretsThisWorkstationCannotReadAreReported)
{
    // Both secrets are enciphered with the first key, before the switch to the other one.
    Dm().SetParameter(QStringLiteral("SMTP_PASS"), QStringLiteral("mdp-smtp"));
    Dm().SetSchoolParameter(1, QStringLiteral("cle-api"));
    const QString otherKey = keyDir.filePath(QStringLiteral("autre/quio-ecole.key"));
    // QFile does not create missing folders, so the folder has to be made first. Unlike in the
    // login test, a key is present here, but not the one that enciphered these rows.
    QDir().mkpath(QFileInfo(otherKey).absolutePath());
    QFile own(otherKey);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(QByteArray(32, 'k'));
    // Closing writes the key out to the file before Secrets is pointed at it.
    own.close();
    Secrets::SetSchoolKeyFile(otherKey);

    EXPECT_THROW(Dm().GetSchoolParameter(1), Secrets::ESecretError);
    // Writing raises as well as reading. The two checks that follow show that the rows still hold
    // their enciphered text, so nothing was overwritten with the wrong key.
    EXPECT_THROW(Dm().SetSchoolParameter(1, QString()), Secrets::ESecretError);
    EXPECT_THROW(Dm().SetParameter(QStringLiteral("SMTP_PASS"), QString()), Secrets::ESecretError);
    EXPECT_TRUE(Secrets::IsEncrypted(
        Scalar(QStringLiteral("SELECT VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 1")).toString()));
    EXPECT_TRUE(Secrets::IsEncrypted(
        Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMTP_PASS'")).toString()));

    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Loading does not raise: it gathers both unreadable secrets into a single warning, which
    // names each of them and the key file.
    Dm().LoadParameters();
    ASSERT_EQ(boxes.Shown().size(), 1);
    const QString text = boxes.Shown()[0].text;
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    for (const QString &part : {QStringLiteral("SMTP_PASS"), QStringLiteral("PARAM_ECOLE 1"),
                                QDir::toNativeSeparators(otherKey)})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    // The module stays on: row 1 holds a key, only this workstation cannot read it.
    EXPECT_TRUE(GlobalParams.NouveauModuleSmsActif);
    // The active key stays empty in memory, so the enciphered text is not taken for a key.
    EXPECT_EQ(GlobalParams.CleSmsNouveauModule, QString());
}

TEST_F(Services, UserFullNameWithoutRegardToCase)
{
    // The codes are stored in capitals, so finding dupont shows that case is ignored. The result
    // is NOM, a space, then PRENOM; an unknown code, or one made of spaces, gives an empty text.
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE) VALUES "
                        "('DUPONT', 'Dupont', 'Jean', 'x'), ('MARTIN', 'Martin', 'Claire', 'x')"));
    EXPECT_EQ(Dm().GetUserFullName(QStringLiteral("dupont")), QStringLiteral("Dupont Jean"));
    EXPECT_EQ(Dm().GetUserFullName(QStringLiteral("MARTIN")), QStringLiteral("Martin Claire"));
    EXPECT_EQ(Dm().GetUserFullName(QStringLiteral("DURAND")), QString());
    EXPECT_EQ(Dm().GetUserFullName(QStringLiteral("   ")), QString());
}
