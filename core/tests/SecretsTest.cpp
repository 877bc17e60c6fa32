/*
 * Exercises the encryption of stored secrets, the choice of the key file, the key fingerprint kept
 * in the database, and password hashing. One fixture works on a key file alone; the other adds a
 * test database and plays several workstations by moving the key path between folders. The key
 * path is global state, so each test that sets it puts it back to empty. In the database tests a
 * first encryption creates the key and records its fingerprint, and later calls from another path
 * are checked against that record.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/Database.h"
#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Exception.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {
// The key file alone, with no database connected.
class SecretStore : public ::testing::Test
{
protected:
    // The cfg folder does not exist yet, so a first Encrypt has to make the folder as well as the
    // key file.
    SecretStore() { Secrets::SetSchoolKeyFile(dir.filePath(QStringLiteral("cfg/quio-ecole.key"))); }
    // The path is global to the process; clearing it keeps later tests off a file in the deleted
    // temporary folder.
    ~SecretStore() override { Secrets::SetSchoolKeyFile(QString()); }
    QTemporaryDir dir;
};

QString Tampered(const QString &stored)
{
    // Skips the four characters of "enc:", flips the lowest bit of one byte and encodes again.
    // Length and prefix stay valid, so just the content can give the change away. The value must
    // decode to at least 15 bytes.
    QByteArray raw = QByteArray::fromBase64(stored.mid(4).toLatin1());
    raw[14] = static_cast<char>(raw[14] ^ 0x01);
    return QStringLiteral("enc:") + QString::fromLatin1(raw.toBase64());
}

// The values no key deciphers: each must raise, never read as empty.
struct Refused
{
    const char *name;
    QString stored;
};
std::vector<Refused> DamagedForms(const QString &stored)
{
    // All four forms keep the "enc:" prefix; without it they would pass as older clear text
    // instead of raising. left(20) leaves the prefix and 16 base64 characters, which is 12 bytes.
    return {{"one bit changed", Tampered(stored)},
            {"truncated", stored.left(20)},
            {"not base64", QStringLiteral("enc:@@@@")},
            {"empty body", QStringLiteral("enc:")}};
}
} // namespace

TEST_F(SecretStore, FirstEncryptCreatesAPrivateKeyAndRoundTrips)
{
    EXPECT_FALSE(Secrets::HasSchoolKey());
    // The accent and the check mark lie outside ASCII, so the round trip also covers the text
    // encoding.
    const QString clear = QStringLiteral("Mot de passe d'été ✓");
    const QString stored = Secrets::Encrypt(clear);
    ASSERT_TRUE(Secrets::HasSchoolKey());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("passe")));

    QFile key(Secrets::SchoolKeyFile());
    EXPECT_EQ(key.size(), 32);
    // Masks out the owner's bits: what remains must be empty, meaning no read or write for group
    // or others.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    EXPECT_EQ(Secrets::Decrypt(stored), clear);
    // A fresh nonce each time: the same secret never gives the same text twice.
    EXPECT_NE(Secrets::Encrypt(clear), stored);
    // An empty secret stays empty instead of becoming an "enc:" value, so an unset parameter still
    // looks unset.
    EXPECT_EQ(Secrets::Encrypt(QString()), QString());
}

TEST_F(SecretStore, ClearOlderValuesPassAndForeignOrDamagedOnesRaise)
{
    // Text without the "enc:" prefix comes back unchanged.
    EXPECT_EQ(Secrets::Decrypt(QStringLiteral("ancien-clair")), QStringLiteral("ancien-clair"));

    const QString stored = Secrets::Encrypt(QStringLiteral("sms-cle-API"));
    for (const Refused &c : DamagedForms(stored))
        EXPECT_THROW(Secrets::Decrypt(c.stored), Secrets::ESecretError) << c.name;

    // Another school's key does not open this school's secrets.
    Secrets::SetSchoolKeyFile(dir.filePath(QStringLiteral("autre/quio-ecole.key")));
    // Run for its side effect: it creates a key at the new path. Without it the next Decrypt would
    // fail for want of a key, not because the key is a different one.
    Secrets::Encrypt(QStringLiteral("x"));
    EXPECT_THROW(Secrets::Decrypt(stored), Secrets::ESecretError);
}

TEST_F(SecretStore, AnUnreadableKeyIsNeverReplaced)
{
    // No Encrypt has run in this test, so the folder has to be made by hand before the file can be
    // opened.
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    QFile broken(Secrets::SchoolKeyFile());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("court");
    broken.close();
    EXPECT_THROW(Secrets::Encrypt(QStringLiteral("x")), Secrets::ESecretError);
    // Still the five bytes of "court", not the 32 of a new key. Overwriting a damaged key file
    // would lose whatever could still be recovered from it.
    EXPECT_EQ(QFile(Secrets::SchoolKeyFile()).size(), 5);
}

// A terminal server holds one key for all its users: the machine's setting
// names it; without one each user has a key in the configuration folder.
TEST(SchoolKeyFile, TheMachineSettingElseTheUsersConfigurationFolder)
{
    const QString setting = QStringLiteral("CleEcole/Fichier");
    const QString userDefault = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                    .filePath(QStringLiteral("quio-ecole.key"));
    // A null pointer stands for a setting that is absent. The padded path in the third case shows
    // that surrounding spaces are trimmed.
    const struct
    {
        const char *machine;
        const char *user;
        QString expected;
    } cases[] = {
        {nullptr, nullptr, userDefault},
        {"/srv/quio/quio-ecole.key", nullptr, QStringLiteral("/srv/quio/quio-ecole.key")},
        {" /srv/quio/cle.key ", nullptr, QStringLiteral("/srv/quio/cle.key")},
        // A user's own value does not move the machine's key.
        {nullptr, "/home/autre/cle.key", userDefault},
        {"/srv/quio/quio-ecole.key", "/home/autre/cle.key", QStringLiteral("/srv/quio/quio-ecole.key")},
    };
    auto put = [&setting](std::unique_ptr<QSettings> key, const char *value) {
        if (value)
            key->setValue(setting, QString::fromUtf8(value));
        else
            key->remove(setting);
        // Writes the change out at once, so that another QSettings object opened on the same store
        // can see it.
        key->sync();
    };
    // A path set explicitly wins over the settings, so it must be cleared before the cases can
    // show anything.
    Secrets::SetSchoolKeyFile(QString());
    for (const auto &c : cases) {
        put(MachineRegistryKey(), c.machine);
        put(UserRegistryKey(), c.user);
        EXPECT_EQ(Secrets::SchoolKeyFile(), c.expected) << (c.machine ? c.machine : "-") << " / "
                                                        << (c.user ? c.user : "-");
    }
    // Both stores outlive the test; a value left behind would move the key file of later tests.
    put(MachineRegistryKey(), nullptr);
    put(UserRegistryKey(), nullptr);
    // A test's private file comes first.
    Secrets::SetSchoolKeyFile(QStringLiteral("/tmp/test.key"));
    EXPECT_EQ(Secrets::SchoolKeyFile(), QStringLiteral("/tmp/test.key"));
    Secrets::SetSchoolKeyFile(QString());
}

namespace {
// Several workstations, each with its own key file, on one database.
class SchoolKey : public ::testing::Test
{
protected:
    SchoolKey()
    {
        // The key path is set before the database environment is built, so anything that uses the
        // key meanwhile works in the temporary folder.
        Use("poste1");
        env = std::make_unique<TestDataModule>();
    }
    ~SchoolKey() override
    {
        // Same rule in reverse: the environment goes first, while the path still points into the
        // temporary folder.
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }

    QString KeyOf(const char *workstation) const
    {
        return dir.filePath(QString::fromLatin1(workstation) + QStringLiteral("/quio-ecole.key"));
    }
    void Use(const char *workstation) { Secrets::SetSchoolKeyFile(KeyOf(workstation)); }
    // A key made elsewhere (by an older version, on another workstation).
    QByteArray GiveOwnKey(const char *workstation)
    {
        QDir().mkpath(QFileInfo(KeyOf(workstation)).absolutePath());
        QFile f(KeyOf(workstation));
        // SHA-256 gives 32 bytes, the length of a real key. Hashing the name makes the key
        // repeatable and different for each workstation.
        const QByteArray bytes = QCryptographicHash::hash(QByteArray(workstation), QCryptographicHash::Sha256);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return bytes;
    }
    static QString Sha256Of(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened gives an empty string, the same value Recorded() gives for
        // an empty table. Tests therefore compare the two after a key is known to exist.
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
                   : QString();
    }
    QString Recorded() const
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT EMPREINTE_SHA256 FROM CLE_ECOLE"));
        q.Open();
        // Reads the first row only, so a duplicate record would go unnoticed here; RecordCount()
        // is there to catch it.
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    int RecordCount() const
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM CLE_ECOLE"));
        q.Open();
        return q.Fields(0).AsInteger();
    }
    void StoreParam(const QString &code, const QString &value)
    {
        TQuery q(DataModule1->DBItm);
        // An UPDATE alone: the parameter's row must already exist, otherwise nothing is stored and
        // nothing is reported.
        q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sValeur")).SetAsString(value);
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ExecSQL();
    }
    // What a version without the database's record wrote.
    QString EncipheredByAnOlderVersion(const QString &clear)
    {
        TDataModule1 *connected = DataModule1;
        // With no data module Encrypt finds no database, so it uses the key file without recording
        // a fingerprint. Give the workstation its key first, and keep the pointer cleared for this
        // one call only.
        DataModule1 = nullptr;
        const QString stored = Secrets::Encrypt(clear);
        DataModule1 = connected;
        return stored;
    }

    // Every way of using the key on this workstation must refuse with a
    // message naming the file to put in place.
    void ExpectRefusedNaming(const QString &file, const QString &stored)
    {
        // The blank case matters because an empty text needs no key to encrypt, yet it must be
        // refused too; otherwise saving an empty secret would hide the wrong key.
        const struct
        {
            const char *name;
            std::function<QString()> use;
        } uses[] = {
            {"encipher", [] { return Secrets::Encrypt(QStringLiteral("nouveau")); }},
            {"blank", [] { return Secrets::Encrypt(QString()); }},
            {"decipher", [&] { return Secrets::Decrypt(stored); }},
        };
        for (const auto &u : uses) {
            try {
                const QString got = u.use();
                // A non-fatal failure, so the remaining uses are still tried.
                ADD_FAILURE() << u.name << " was not refused: " << got.toStdString();
            } catch (const Secrets::ESecretError &e) {
                // The message shows the path in the platform's own form, so the expected path is
                // converted before the search.
                EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(file))) << u.name << ": "
                                                                                  << e.Message().toStdString();
            }
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TestDataModule> env;
};
} // namespace

TEST_F(SchoolKey, TheFirstKeyIsCreatedAndOnlyItsFingerprintRecorded)
{
    // The database starts without a record, which is what lets the first key be accepted.
    ASSERT_EQ(Recorded(), QString());
    const QString stored = Secrets::Encrypt(QStringLiteral("cle-sms"));
    ASSERT_TRUE(QFile::exists(KeyOf("poste1")));
    // What `sha256sum` gives for the key file: the administrator can compare.
    EXPECT_EQ(Recorded(), Sha256Of(KeyOf("poste1")));
    EXPECT_EQ(Recorded(), Secrets::SchoolKeyFingerprint());
    QFile key(KeyOf("poste1"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray bytes = key.readAll();
    // The record sits in a database that others can read, so the key must not appear in it in
    // either usual text form.
    EXPECT_FALSE(Recorded().contains(QString::fromLatin1(bytes.toHex()), Qt::CaseInsensitive));
    EXPECT_FALSE(Recorded().contains(QString::fromLatin1(bytes.toBase64())));
    EXPECT_EQ(Secrets::Decrypt(stored), QStringLiteral("cle-sms"));
    // A second encryption must reuse the record, not add a row.
    Secrets::Encrypt(QStringLiteral("encore"));
    EXPECT_EQ(RecordCount(), 1);
}

TEST_F(SchoolKey, AWorkstationWithAnotherKeyRefusesNamingItsFile)
{
    const QString stored = Secrets::Encrypt(QStringLiteral("cle-sms"));
    const QString recorded = Recorded();

    // The bytes are kept to prove below that the refusals left this workstation's own key file as
    // it was.
    const QByteArray own = GiveOwnKey("poste2");
    Use("poste2");
    ExpectRefusedNaming(KeyOf("poste2"), stored);
    EXPECT_EQ(Recorded(), recorded);
    QFile key(KeyOf("poste2"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), own);

    // The first workstation still reads and writes.
    Use("poste1");
    // Going back to the first path must take effect at once; a key held over from poste2 would
    // make both calls raise.
    EXPECT_EQ(Secrets::Decrypt(stored), QStringLiteral("cle-sms"));
    EXPECT_EQ(Secrets::Decrypt(Secrets::Encrypt(QStringLiteral("autre"))), QStringLiteral("autre"));
}

TEST_F(SchoolKey, AWorkstationWithoutTheKeyRefusesAndCreatesNothing)
{
    const QString stored = Secrets::Encrypt(QStringLiteral("cle-sms"));
    Use("poste3");
    ExpectRefusedNaming(KeyOf("poste3"), stored);
    EXPECT_FALSE(QFile::exists(KeyOf("poste3")));
    // Not even the folder is made: the refusal has to come before any preparation for writing a
    // key.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("poste3"))).exists());
    EXPECT_EQ(Recorded(), Sha256Of(KeyOf("poste1")));
}

TEST_F(SchoolKey, UndecipherableValuesUnderTheRecordedKeyRaise)
{
    // Here the key is the recorded one, so the refusals come from the damaged values themselves
    // and not from a fingerprint mismatch.
    const QString stored = Secrets::Encrypt(QStringLiteral("cle-sms"));
    for (const Refused &c : DamagedForms(stored))
        EXPECT_THROW(Secrets::Decrypt(c.stored), Secrets::ESecretError) << c.name;
    EXPECT_EQ(Secrets::Decrypt(QStringLiteral("ancien-clair")), QStringLiteral("ancien-clair"));
}

// A database enciphered before fingerprints were recorded: the first key that
// opens its secrets is recorded; no other key, and no new one, takes over.
TEST_F(SchoolKey, AnOlderDatabaseRecordsTheKeyThatOpensItsSecrets)
{
    GiveOwnKey("poste1");
    const QString older = EncipheredByAnOlderVersion(QStringLiteral("mdp-smtp"));
    // This stored secret is what a candidate key can be tried against while no fingerprint is
    // recorded.
    StoreParam(QStringLiteral("SMTP_PASS"), older);
    ASSERT_EQ(Recorded(), QString());

    Use("poste3"); // no key
    EXPECT_THROW(Secrets::Encrypt(QStringLiteral("nouveau")), Secrets::ESecretError);
    EXPECT_THROW(Secrets::Decrypt(older), Secrets::ESecretError);
    EXPECT_FALSE(QFile::exists(KeyOf("poste3")));
    GiveOwnKey("poste2");
    Use("poste2"); // a key of its own
    EXPECT_THROW(Secrets::Encrypt(QStringLiteral("nouveau")), Secrets::ESecretError);
    EXPECT_THROW(Secrets::Decrypt(older), Secrets::ESecretError);
    // Neither failed attempt may claim the empty record, or the workstation holding the right key
    // would be locked out afterwards.
    EXPECT_EQ(Recorded(), QString());

    Use("poste1");
    // Reading is enough to record the key; no encryption is needed first.
    EXPECT_EQ(Secrets::Decrypt(older), QStringLiteral("mdp-smtp"));
    EXPECT_EQ(Recorded(), Sha256Of(KeyOf("poste1")));
    Use("poste2");
    // The outcome is the same as before, but now a record exists as well.
    EXPECT_THROW(Secrets::Decrypt(older), Secrets::ESecretError);
}

TEST(SameSecret, EqualOnlyWhenIdentical)
{
    const QString secret = QStringLiteral("Fam-Pw-é");
    EXPECT_TRUE(Secrets::SameSecret(secret, QStringLiteral("Fam-Pw-é")));
    // One difference at a time: accent, case, missing end, extra letter, leading space, and empty.
    for (const char *other : {"Fam-Pw-e", "fam-pw-é", "Fam-Pw", "Fam-Pw-éé", " Fam-Pw-é", ""})
        EXPECT_FALSE(Secrets::SameSecret(secret, QString::fromUtf8(other))) << other;
    EXPECT_TRUE(Secrets::SameSecret(QString(), QString()));
}

TEST(SecretParamCodes, OnlyThePasswordsOfMailSmsAndFtp)
{
    for (const char *code : {"SMTP_PASS", "SMS_PASCLI", "SCAN_FTP_P", "TABL_FTP_P"})
        EXPECT_TRUE(Secrets::IsSecretParamCode(QString::fromLatin1(code))) << code;
    // The match is exact: the lower-case spelling of a secret code is not recognised.
    for (const char *code : {"SMTP_USER", "smtp_pass", "NOM_ECOLE", ""})
        EXPECT_FALSE(Secrets::IsSecretParamCode(QString::fromLatin1(code))) << code;
}

TEST(PasswordHash, SaltedSlowAndCheckedExactly)
{
    const QString stored = Secrets::HashPassword(QStringLiteral("Bonjour123"));
    // The stored form is scheme, iteration count, base64 salt and base64 digest, separated by "$".
    const QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2"));
    // A lower bound, not an exact count, so the cost can be raised without touching this test.
    EXPECT_GE(parts[1].toInt(), 100000);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_FALSE(stored.contains(QStringLiteral("Bonjour")));
    EXPECT_NE(Secrets::HashPassword(QStringLiteral("Bonjour123")), stored);  // salted

    EXPECT_TRUE(Secrets::VerifyPassword(QStringLiteral("Bonjour123"), stored));
    for (const char *wrong : {"bonjour123", "Bonjour12", "Bonjour1234", ""})
        EXPECT_FALSE(Secrets::VerifyPassword(QString::fromLatin1(wrong), stored)) << wrong;

    // Rows that are not hashes of this form never let anyone in.
    QStringList forged{QStringLiteral("Bonjour123"), QString(), QStringLiteral("pbkdf2$1$$"),
                       QStringLiteral("pbkdf2$x$") + parts[2] + QLatin1Char('$') + parts[3],
                       QStringLiteral("pbkdf2$2000000000$") + parts[2] + QLatin1Char('$') + parts[3],
                       QStringLiteral("md5$") + parts[1] + QLatin1Char('$') + parts[2] + QLatin1Char('$') + parts[3]};
    for (const QString &row : forged)
        EXPECT_FALSE(Secrets::VerifyPassword(QStringLiteral("Bonjour123"), row)) << row.toStdString();
}
