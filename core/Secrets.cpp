#include "core/Secrets.h"

#include "core/base/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace Secrets {

namespace {
const QString kPrefix = QStringLiteral("enc:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;
constexpr int kIterations = 600000;
// A stored hash naming more rounds than this is refused rather than run:
// a forged row must not stall the login window.
constexpr int kMaxIterations = 10000000;

QString &KeyFileOverride()
{
    static QString path;
    return path;
}

// The key bytes, wiped when the holder goes away.
class KeyBytes
{
public:
    KeyBytes() : m_bytes(kKeySize, '\0') {}
    ~KeyBytes() { OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    KeyBytes(const KeyBytes &) = delete;
    KeyBytes &operator=(const KeyBytes &) = delete;
    unsigned char *Data() { return reinterpret_cast<unsigned char *>(m_bytes.data()); }

private:
    QByteArray m_bytes;
};

bool RandomBytes(unsigned char *out, int n)
{
    return RAND_bytes(out, n) == 1;
}

bool ReadKey(KeyBytes &key)
{
    QFile f(SchoolKeyFile());
    if (!f.open(QIODevice::ReadOnly) || f.size() != kKeySize)
        return false;
    return f.read(reinterpret_cast<char *>(key.Data()), kKeySize) == kKeySize;
}

// Creates the key file readable by its owner only, from the first byte on;
// a workstation that loses the race reads the winner's key.
void CreateKey()
{
    const QString path = SchoolKeyFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    KeyBytes key;
    if (!RandomBytes(key.Data(), kKeySize))
        throw Exception(QStringLiteral("La clé de l'école n'a pas pu être créée."));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (f.exists())
            return;
        throw Exception(QStringLiteral("La clé de l'école n'a pas pu être créée : %1").arg(f.errorString()));
    }
    const bool written = f.write(reinterpret_cast<const char *>(key.Data()), kKeySize) == kKeySize && f.flush();
    f.close();
    if (!written) {
        f.remove();
        throw Exception(QStringLiteral("La clé de l'école n'a pas pu être écrite : %1").arg(f.errorString()));
    }
}

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// nonce + cipher text + tag; empty when the cipher failed.
QByteArray Seal(const unsigned char *key, const QByteArray &clear)
{
    QByteArray out(kNonceSize + clear.size() + kTagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    unsigned char *cipher = nonce + kNonceSize;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || !RandomBytes(nonce, kNonceSize) ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char *>(clear.constData()),
                          static_cast<int>(clear.size())) != 1)
        return QByteArray();
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) != 1 || total + len != clear.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + clear.size()) != 1)
        return QByteArray();
    return out;
}

// The clear bytes of nonce + cipher text + tag; false when the tag does not
// authenticate them under this key.
bool Unseal(const unsigned char *key, const QByteArray &data, QByteArray &clear)
{
    const int cipherLen = static_cast<int>(data.size()) - kNonceSize - kTagSize;
    if (cipherLen < 0)
        return false;
    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    const unsigned char *cipher = nonce + kNonceSize;
    QByteArray tag = data.right(kTagSize);
    clear = QByteArray(cipherLen, '\0');
    auto *out = reinterpret_cast<unsigned char *>(clear.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, cipher, cipherLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1) {
        OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
        clear.clear();
        return false;
    }
    return true;
}

QByteArray Pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data())) != 1)
        return QByteArray();
    return out;
}
} // namespace

QString SchoolKeyFile()
{
    if (!KeyFileOverride().isEmpty())
        return KeyFileOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("quio-ecole.key"));
}

void SetSchoolKeyFile(const QString &path)
{
    KeyFileOverride() = path;
}

bool HasSchoolKey()
{
    KeyBytes key;
    return ReadKey(key);
}

bool IsEncrypted(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString Encrypt(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    KeyBytes key;
    if (!ReadKey(key)) {
        if (!QFile::exists(SchoolKeyFile()))
            CreateKey();
        if (!ReadKey(key))
            throw Exception(QStringLiteral("La clé de l'école (%1) est illisible.").arg(SchoolKeyFile()));
    }
    const QByteArray sealed = Seal(key.Data(), plain.toUtf8());
    if (sealed.isEmpty())
        throw Exception(QStringLiteral("Le chiffrement du secret a échoué."));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString Decrypt(const QString &stored, bool *ok)
{
    if (ok)
        *ok = !IsEncrypted(stored);
    if (!IsEncrypted(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    KeyBytes key;
    QByteArray clear;
    if (!decoded || !ReadKey(key) || !Unseal(key.Data(), decoded.decoded, clear))
        return QString();
    const QString result = QString::fromUtf8(clear);
    OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
    if (ok)
        *ok = true;
    return result;
}

bool IsSecretParamCode(const QString &code)
{
    static const QStringList codes{QStringLiteral("SMTP_PASS"), QStringLiteral("SMS_PASCLI"),
                                   QStringLiteral("SCAN_FTP_P"), QStringLiteral("TABL_FTP_P")};
    return codes.contains(code);
}

QString HashPassword(const QString &password)
{
    QByteArray salt(kSaltSize, '\0');
    if (!RandomBytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltSize))
        throw Exception(QStringLiteral("Le mot de passe n'a pas pu être protégé."));
    const QByteArray hash = Pbkdf2(password.toUtf8(), salt, kIterations, kHashSize);
    if (hash.isEmpty())
        throw Exception(QStringLiteral("Le mot de passe n'a pas pu être protégé."));
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool VerifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2"))
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() < 16 || hash.decoded.size() > 64)
        return false;
    const QByteArray computed =
        Pbkdf2(password.toUtf8(), salt.decoded, iterations, static_cast<int>(hash.decoded.size()));
    return !computed.isEmpty() &&
           CRYPTO_memcmp(computed.constData(), hash.decoded.constData(), static_cast<size_t>(computed.size())) == 0;
}

} // namespace Secrets
