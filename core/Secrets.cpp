#include "core/Secrets.h"

#include "core/Database.h"
#include "core/WorkstationSettings.h"
#include "platform/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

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

enum class KeyFileState { Present, Missing, Unreadable };

// The key file's bytes; `problem` says why an existing file cannot serve.
KeyFileState LoadKey(KeyBytes &key, QString *problem = nullptr)
{
    QFile f(SchoolKeyFile());
    if (!f.exists())
        return KeyFileState::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = f.errorString();
        return KeyFileState::Unreadable;
    }
    if (f.size() != kKeySize) {
        if (problem)
            *problem = QStringLiteral("%1 octets au lieu de %2").arg(f.size()).arg(kKeySize);
        return KeyFileState::Unreadable;
    }
    if (f.read(reinterpret_cast<char *>(key.Data()), kKeySize) != kKeySize) {
        if (problem)
            *problem = f.errorString();
        return KeyFileState::Unreadable;
    }
    return KeyFileState::Present;
}

// Creates the key file readable by its owner only, from the first byte on.
// False when the file appeared meanwhile (another program made it first:
// its key is the one to use).
bool CreateKey()
{
    const QString path = SchoolKeyFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    KeyBytes key;
    if (!RandomBytes(key.Data(), kKeySize))
        throw ESecretError(QStringLiteral("La clé de l'école n'a pas pu être créée."));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (f.exists())
            return false;
        throw ESecretError(QStringLiteral("La clé de l'école « %1 » n'a pas pu être créée : %2")
                               .arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    const bool written = f.write(reinterpret_cast<const char *>(key.Data()), kKeySize) == kKeySize && f.flush();
    f.close();
    if (!written) {
        f.remove();
        throw ESecretError(QStringLiteral("La clé de l'école « %1 » n'a pas pu être écrite : %2")
                               .arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    return true;
}

QString KeyFingerprint(KeyBytes &key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key.Data(), kKeySize, digest, &length, EVP_sha256(), nullptr) != 1)
        throw ESecretError(QStringLiteral("L'empreinte de la clé de l'école n'a pas pu être calculée."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), static_cast<int>(length)).toHex());
}

// The messages name the file the administrator must put in place.
QString KeyFileName()
{
    return QDir::toNativeSeparators(SchoolKeyFile());
}

ESecretError MissingSchoolKey()
{
    return ESecretError(
        QStringLiteral("La clé de l'école est absente de ce poste : les mots de passe et clés enregistrés "
                       "(courriel, SMS, FTP, familles) ne peuvent être ni lus ni enregistrés.\n"
                       "Copiez le fichier de la clé d'un poste où ils se lisent vers « %1 ».")
            .arg(KeyFileName()));
}

ESecretError ForeignSchoolKey()
{
    return ESecretError(
        QStringLiteral("La clé de l'école de ce poste, « %1 », n'est pas celle de cette base de données : "
                       "les mots de passe et clés enregistrés (courriel, SMS, FTP, familles) ne peuvent être "
                       "ni lus ni enregistrés.\n"
                       "Remplacez ce fichier par celui d'un poste où ils se lisent.")
            .arg(KeyFileName()));
}

ESecretError UnreadableSchoolKey(const QString &problem)
{
    return ESecretError(QStringLiteral("La clé de l'école « %1 » est illisible (%2).\n"
                                       "Remplacez ce fichier par celui d'un poste où les secrets se lisent.")
                            .arg(KeyFileName(), problem));
}

ESecretError DamagedSecret()
{
    return ESecretError(QStringLiteral("Un secret enregistré dans la base de données est endommagé : la clé de "
                                       "l'école ne le déchiffre pas. Enregistrez-le à nouveau."));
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

// The key's record in the database: table CLE_ECOLE, one row.

// The data module's connection; none in tools and tests that prepare rows
// before any connection, where the key file alone counts.
TDatabase *SecretsDatabase()
{
    if (!DataModule1 || !DataModule1->DBItm || !DataModule1->DBItm->Connected())
        return nullptr;
    return DataModule1->DBItm;
}

QString DatabaseIdentity(const TDatabase &db)
{
    const TConnectionProfile &p = db.Profile();
    return QStringList{QString::number(static_cast<int>(p.kind)), p.path, p.host, QString::number(p.port),
                       p.database, p.service}
        .join(QLatin1Char('\n'));
}

// A recorded fingerprint never changes: read once per database.
struct KeyRecordCache
{
    QString database;
    QString fingerprint;
};

KeyRecordCache &KnownKeyRecord()
{
    static KeyRecordCache known;
    return known;
}

QString RecordedFingerprint(TDatabase &db)
{
    const QString identity = DatabaseIdentity(db);
    if (KnownKeyRecord().database == identity)
        return KnownKeyRecord().fingerprint;
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT EMPREINTE_SHA256 FROM CLE_ECOLE WHERE CLE_ECOLE_ID = 1"));
    q.Open();
    const QString fingerprint = q.IsEmpty() ? QString() : q.Fields(0).AsString().trimmed();
    q.Close();
    // A row written in a transaction that may still roll back is read again.
    if (!fingerprint.isEmpty() && !db.InTransaction())
        KnownKeyRecord() = {identity, fingerprint};
    return fingerprint;
}

// Records the fingerprint unless one is there already (another workstation
// may have been quicker); answers the one that stands.
QString RecordFingerprint(TDatabase &db, const QString &fingerprint)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO CLE_ECOLE (CLE_ECOLE_ID, EMPREINTE_SHA256) VALUES (1, :sEmpreinte) "
                               "ON CONFLICT DO NOTHING"));
    q.ParamByName(QStringLiteral("sEmpreinte")).SetAsString(fingerprint);
    q.ExecSQL();
    return RecordedFingerprint(db);
}

// Where enciphered values are kept; the tables of later subsystems count
// once the process declares them.
struct SecretColumn
{
    const char *table;
    const char *column;
};
constexpr SecretColumn kSecretColumns[] = {
    {"PARAM", "VALEUR"},
    {"PARAM_ECOLE", "VALEUR"},
    {"INFO_ELEVE", "MAIL_PASSWORD"},
    {"PROFESSEUR", "MOT_PASSE"},
    {"PARENT", "MOT_PASSE"},
};

bool ColumnDeclared(const TDatabase &db, const QString &table, const QString &column)
{
    for (const SchemaModule &m : Schema::Modules()) {
        if (m.database.compare(db.DatabaseName(), Qt::CaseInsensitive) != 0)
            continue;
        for (const TableDef &t : m.tables)
            if (t.name.compare(table, Qt::CaseInsensitive) == 0)
                for (const ColumnDef &c : t.columns)
                    if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                        return true;
    }
    return false;
}

// One value of the database enciphered before any fingerprint was recorded
// (an older database); empty when it holds none. One statement: every blank
// secret written before a key exists asks it again.
QString FirstStoredSecret(TDatabase &db)
{
    QStringList probes;
    for (const SecretColumn &c : kSecretColumns) {
        const QString table = QLatin1String(c.table);
        const QString column = QLatin1String(c.column);
        if (ColumnDeclared(db, table, column))
            probes << QStringLiteral("(SELECT %1 FROM %2 WHERE substr(%1, 1, 4) = 'enc:' LIMIT 1)").arg(column, table);
    }
    if (probes.isEmpty())
        return QString();
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT ") + probes.join(QStringLiteral(", ")));
    q.Open();
    for (int i = 0; i < probes.size(); ++i)
        if (!q.Fields(i).IsNull() && !q.Fields(i).AsString().isEmpty())
            return q.Fields(i).AsString();
    return QString();
}

bool KeyOpens(KeyBytes &key, const QString &stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QByteArray clear;
    if (!decoded || !Unseal(key.Data(), decoded.decoded, clear))
        return false;
    OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
    return true;
}

// The workstation's key file, which must be there and readable.
void RequiredKey(KeyBytes &key)
{
    QString problem;
    switch (LoadKey(key, &problem)) {
    case KeyFileState::Missing:
        throw MissingSchoolKey();
    case KeyFileState::Unreadable:
        throw UnreadableSchoolKey(problem);
    case KeyFileState::Present:
        return;
    }
}

// The workstation's key, which must be the recorded one.
void RecordedKey(const QString &recorded, KeyBytes &key)
{
    RequiredKey(key);
    if (KeyFingerprint(key) != recorded)
        throw ForeignSchoolKey();
}

// The key to encipher with, recording it when the database has no record.
// Without a record and without a key file a key is created only when the
// database holds no enciphered value; with mayCreate false the answer is
// then false (nothing to encipher with, nothing to protect).
bool KeyForWriting(TDatabase &db, KeyBytes &key, bool mayCreate)
{
    const QString recorded = RecordedFingerprint(db);
    if (!recorded.isEmpty()) {
        RecordedKey(recorded, key);
        return true;
    }
    QString problem;
    switch (LoadKey(key, &problem)) {
    case KeyFileState::Unreadable:
        throw UnreadableSchoolKey(problem);
    case KeyFileState::Present: {
        // An older database: the first key that opens its secrets is recorded.
        const QString older = FirstStoredSecret(db);
        if (!older.isEmpty() && !KeyOpens(key, older))
            throw ForeignSchoolKey();
        const QString mine = KeyFingerprint(key);
        if (RecordFingerprint(db, mine) != mine)
            throw ForeignSchoolKey();
        return true;
    }
    case KeyFileState::Missing:
        break;
    }
    if (!FirstStoredSecret(db).isEmpty())
        throw MissingSchoolKey();
    if (!mayCreate)
        return false;
    const bool created = CreateKey();
    if (LoadKey(key, &problem) != KeyFileState::Present)
        throw UnreadableSchoolKey(problem);
    const QString mine = KeyFingerprint(key);
    if (RecordFingerprint(db, mine) != mine) {
        // Another workstation recorded its key meanwhile: ours never served.
        if (created)
            QFile::remove(SchoolKeyFile());
        throw MissingSchoolKey();
    }
    return true;
}

// The columns that may still hold a secret in clear, written before the
// program enciphered them. Teachers' passwords are enciphered, not hashed:
// the directory agent and the access sheets need them back.
struct ClearColumn
{
    const char *table;
    const char *column;
    const char *key;
    bool hash;
    bool (*secretRow)(const QString &key);
};

bool SecretParamRow(const QString &code)
{
    return IsSecretParamCode(code);
}

// Rows 1 and 2 hold the SMS sub-account's key.
bool SecretSchoolParamRow(const QString &id)
{
    return id == QLatin1String("1") || id == QLatin1String("2");
}

constexpr ClearColumn kClearColumns[] = {
    {"PARAM", "VALEUR", "CODE_PARAM", false, SecretParamRow},
    {"PARAM_ECOLE", "VALEUR", "PARAM_ECOLE_ID", false, SecretSchoolParamRow},
    {"INFO_ELEVE", "MAIL_PASSWORD", "ELEVE_ID", false, nullptr},
    {"PROFESSEUR", "MOT_PASSE", "PROFESSEUR_ID", false, nullptr},
    {"PARENT", "MOT_PASSE", "PARENT_ID", false, nullptr},
    {"UTILISATEUR", "MOTPASSE", "USER_CODE", true, nullptr},
};

struct ClearValue
{
    const ClearColumn *where;
    QString key;
    QString stored;
    QString protectedForm;
};

// A blank value is no secret; a teacher's older hash stays a hash.
std::vector<ClearValue> ClearValues(TDatabase &db)
{
    std::vector<ClearValue> found;
    for (const ClearColumn &c : kClearColumns) {
        const QString table = QLatin1String(c.table);
        const QString column = QLatin1String(c.column);
        if (!ColumnDeclared(db, table, column))
            continue;
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("SELECT %1, %2 FROM %3 WHERE TRIM(%2) <> '' AND substr(%2, 1, 4) <> 'enc:' "
                                   "AND substr(%2, 1, 7) <> 'pbkdf2$'")
                        .arg(QLatin1String(c.key), column, table));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString key = q.Fields(0).AsString();
            if (!c.secretRow || c.secretRow(key))
                found.push_back({&c, key, q.Fields(1).AsString(), QString()});
        }
    }
    return found;
}
} // namespace

TClearSecrets ProtectClearSecrets(TDatabase &db)
{
    TClearSecrets result;
    std::vector<ClearValue> values = ClearValues(db);
    if (values.empty())
        return result;
    KeyBytes key;
    QString problem;
    // Only a key copied here counts: one made now would leave every other
    // workstation unable to read what it enciphers.
    switch (LoadKey(key, &problem)) {
    case KeyFileState::Missing:
        result.Problem = MissingSchoolKey().Message();
        break;
    case KeyFileState::Unreadable:
        result.Problem = UnreadableSchoolKey(problem).Message();
        break;
    case KeyFileState::Present:
        try {
            KeyForWriting(db, key, false);
        } catch (const ESecretError &e) {
            result.Problem = e.Message();
        }
        break;
    }
    const bool keyUsable = result.Problem.isEmpty();
    // The slow hashes and the ciphers before the transaction, which then
    // holds its locks only for the writes. A login password needs no key:
    // hashed at once, its user can log in on a workstation without one.
    for (ClearValue &v : values) {
        if (v.where->hash) {
            v.protectedForm = HashPassword(v.stored);
            continue;
        }
        if (!keyUsable) {
            ++result.Left;
            continue;
        }
        const QByteArray sealed = Seal(key.Data(), v.stored.toUtf8());
        if (sealed.isEmpty())
            throw ESecretError(QStringLiteral("Le chiffrement du secret a échoué."));
        v.protectedForm = kPrefix + QString::fromLatin1(sealed.toBase64());
    }
    db.StartTransaction();
    try {
        for (const ClearValue &v : values) {
            if (v.protectedForm.isEmpty())
                continue;
            // A value another workstation changed meanwhile is its own.
            TQuery q(&db);
            q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :sNouveau WHERE %3 = :sCle AND %2 = :sAncien")
                            .arg(QLatin1String(v.where->table), QLatin1String(v.where->column),
                                 QLatin1String(v.where->key)));
            q.ParamByName(QStringLiteral("sNouveau")).SetAsString(v.protectedForm);
            q.ParamByName(QStringLiteral("sCle")).SetAsString(v.key);
            q.ParamByName(QStringLiteral("sAncien")).SetAsString(v.stored);
            q.ExecSQL();
            if (q.RowsAffected() > 0)
                ++(v.where->hash ? result.Hashed : result.Enciphered);
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    return result;
}

namespace {
// Without a database only the file counts (created when missing).
void KeyWithoutDatabase(KeyBytes &key)
{
    QString problem;
    KeyFileState state = LoadKey(key, &problem);
    if (state == KeyFileState::Missing) {
        CreateKey();
        state = LoadKey(key, &problem);
    }
    if (state != KeyFileState::Present)
        throw UnreadableSchoolKey(problem);
}
} // namespace

QString SchoolKeyFile()
{
    if (!KeyFileOverride().isEmpty())
        return KeyFileOverride();
    const QString machine = MachineSchoolKeyFile();
    if (!machine.isEmpty())
        return machine;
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
    return LoadKey(key) == KeyFileState::Present;
}

QString SchoolKeyFingerprint()
{
    KeyBytes key;
    return LoadKey(key) == KeyFileState::Present ? KeyFingerprint(key) : QString();
}

bool IsEncrypted(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString Encrypt(const QString &plain)
{
    TDatabase *db = SecretsDatabase();
    KeyBytes key;
    if (plain.isEmpty()) {
        if (db)
            KeyForWriting(*db, key, false);
        return QString();
    }
    if (db)
        KeyForWriting(*db, key, true);
    else
        KeyWithoutDatabase(key);
    const QByteArray sealed = Seal(key.Data(), plain.toUtf8());
    if (sealed.isEmpty())
        throw ESecretError(QStringLiteral("Le chiffrement du secret a échoué."));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString Decrypt(const QString &stored)
{
    if (!IsEncrypted(stored))
        return stored;
    TDatabase *db = SecretsDatabase();
    const QString recorded = db ? RecordedFingerprint(*db) : QString();
    KeyBytes key;
    if (!recorded.isEmpty())
        RecordedKey(recorded, key);
    else
        RequiredKey(key);
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QByteArray clear;
    if (!decoded || !Unseal(key.Data(), decoded.decoded, clear)) {
        // With the recorded key the value itself is at fault; without a
        // record this workstation's key may be another school's.
        if (!recorded.isEmpty() || !decoded || decoded.decoded.size() < kNonceSize + kTagSize)
            throw DamagedSecret();
        throw ForeignSchoolKey();
    }
    const QString result = QString::fromUtf8(clear);
    OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
    // An older database: the first key that opens a secret is recorded.
    if (db && recorded.isEmpty()) {
        const QString mine = KeyFingerprint(key);
        if (RecordFingerprint(*db, mine) != mine)
            throw ForeignSchoolKey();
    }
    return result;
}

bool IsSecretParamCode(const QString &code)
{
    static const QStringList codes{QStringLiteral("SMTP_PASS"), QStringLiteral("SMS_PASCLI"),
                                   QStringLiteral("SCAN_FTP_P"), QStringLiteral("TABL_FTP_P"), QStringLiteral("SMS_RELAIS"),
                                   QStringLiteral("STAT_FTP_P"), QStringLiteral("AGE_FTP_P")};
    return codes.contains(code);
}

bool SameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned char dx[EVP_MAX_MD_SIZE];
    unsigned char dy[EVP_MAX_MD_SIZE];
    unsigned int lx = 0;
    unsigned int ly = 0;
    if (EVP_Digest(x.constData(), static_cast<size_t>(x.size()), dx, &lx, EVP_sha256(), nullptr) != 1 ||
        EVP_Digest(y.constData(), static_cast<size_t>(y.size()), dy, &ly, EVP_sha256(), nullptr) != 1 || lx != ly)
        throw Exception(QStringLiteral("Le mot de passe n'a pas pu être vérifié."));
    return CRYPTO_memcmp(dx, dy, lx) == 0;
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
