#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Secrets.h"
#include "core/base/Exception.h"

namespace {
class SecretStore : public ::testing::Test
{
protected:
    SecretStore() { Secrets::SetSchoolKeyFile(dir.filePath(QStringLiteral("cfg/quio-ecole.key"))); }
    ~SecretStore() override { Secrets::SetSchoolKeyFile(QString()); }
    QTemporaryDir dir;
};
} // namespace

TEST_F(SecretStore, FirstEncryptCreatesAPrivateKeyAndRoundTrips)
{
    EXPECT_FALSE(Secrets::HasSchoolKey());
    const QString clear = QStringLiteral("Mot de passe d'été ✓");
    const QString stored = Secrets::Encrypt(clear);
    ASSERT_TRUE(Secrets::HasSchoolKey());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("passe")));

    QFile key(Secrets::SchoolKeyFile());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    bool ok = false;
    EXPECT_EQ(Secrets::Decrypt(stored, &ok), clear);
    EXPECT_TRUE(ok);
    // A fresh nonce each time: the same secret never gives the same text twice.
    EXPECT_NE(Secrets::Encrypt(clear), stored);
    EXPECT_EQ(Secrets::Encrypt(QString()), QString());
}

TEST_F(SecretStore, ClearOlderValuesPassAndForeignOrDamagedOnesDoNot)
{
    bool ok = false;
    EXPECT_EQ(Secrets::Decrypt(QStringLiteral("ancien-clair"), &ok), QStringLiteral("ancien-clair"));
    EXPECT_TRUE(ok);

    const QString stored = Secrets::Encrypt(QStringLiteral("sms-cle-API"));
    QByteArray raw = QByteArray::fromBase64(stored.mid(4).toLatin1());
    raw[14] = static_cast<char>(raw[14] ^ 0x01);
    const QString tampered = QStringLiteral("enc:") + QString::fromLatin1(raw.toBase64());

    const struct
    {
        const char *name;
        QString stored;
    } refused[] = {
        {"one bit changed", tampered},
        {"truncated", stored.left(20)},
        {"not base64", QStringLiteral("enc:@@@@")},
        {"empty body", QStringLiteral("enc:")},
    };
    for (const auto &c : refused) {
        ok = true;
        EXPECT_EQ(Secrets::Decrypt(c.stored, &ok), QString()) << c.name;
        EXPECT_FALSE(ok) << c.name;
    }

    // Another school's key does not open this school's secrets.
    Secrets::SetSchoolKeyFile(dir.filePath(QStringLiteral("autre/quio-ecole.key")));
    Secrets::Encrypt(QStringLiteral("x"));
    EXPECT_EQ(Secrets::Decrypt(stored, &ok), QString());
    EXPECT_FALSE(ok);
}

TEST_F(SecretStore, AnUnreadableKeyIsNeverReplaced)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    QFile broken(Secrets::SchoolKeyFile());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("court");
    broken.close();
    EXPECT_THROW(Secrets::Encrypt(QStringLiteral("x")), Exception);
    EXPECT_EQ(QFile(Secrets::SchoolKeyFile()).size(), 5);
}

TEST(SecretParamCodes, OnlyThePasswordsOfMailSmsAndFtp)
{
    for (const char *code : {"SMTP_PASS", "SMS_PASCLI", "SCAN_FTP_P", "TABL_FTP_P"})
        EXPECT_TRUE(Secrets::IsSecretParamCode(QString::fromLatin1(code))) << code;
    for (const char *code : {"SMTP_USER", "smtp_pass", "NOM_ECOLE", ""})
        EXPECT_FALSE(Secrets::IsSecretParamCode(QString::fromLatin1(code))) << code;
}

TEST(PasswordHash, SaltedSlowAndCheckedExactly)
{
    const QString stored = Secrets::HashPassword(QStringLiteral("Bonjour123"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2"));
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
