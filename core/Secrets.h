#pragma once

#include "core/base/Exception.h"

#include <QByteArray>
#include <QString>

class TDatabase;

// Secrets the program must use or print (mail, SMS and FTP passwords, gateway
// keys, family passwords) are kept enciphered with AES-256-GCM under the
// school key: a file outside the database, one per machine, copied by the
// administrator to every workstation. The database records the key's
// fingerprint (SHA-256 of the file), so that a workstation holding no key or
// another key refuses instead of writing values nobody else can read. Users'
// login passwords are kept as salted slow hashes.
namespace Secrets {

// A secret that cannot be enciphered or deciphered on this workstation: no
// key, another school's key, an unreadable key, a damaged value. The message
// says what to do, naming the key file.
class ESecretError : public Exception
{
public:
    using Exception::Exception;
};

// Where the school key lives: the machine's setting "CleEcole/Fichier", else
// quio-ecole.key in the user's configuration folder. Tests point it at a
// private file.
QString SchoolKeyFile();
void SetSchoolKeyFile(const QString &path);
// False when the key file is missing or unreadable.
bool HasSchoolKey();
// SHA-256 of the key file, in lower-case hexadecimal, as the database records
// it; empty when there is no readable key.
QString SchoolKeyFingerprint();

// The stored form of a secret ("enc:" + base64 of nonce, cipher text and tag).
// The key must be the one whose fingerprint the database of the connected
// data module records; a workstation creates the key only while that database
// records none and holds no enciphered value yet, and records the first key
// used. Raises ESecretError. The empty text stays empty (it still needs the
// recorded key, so that a value this workstation cannot read is never blanked).
QString Encrypt(const QString &plain);
// The clear text; raises ESecretError when this workstation cannot decipher it
// (never an empty text in its place). A text without the "enc:" prefix is an
// older clear value and comes back as it is.
QString Decrypt(const QString &stored);
bool IsEncrypted(const QString &stored);

// The PARAM codes whose values are secrets.
bool IsSecretParamCode(const QString &code);

// Whether two secrets are equal, in a time that does not depend on where they
// differ (digests of equal length compared in full).
bool SameSecret(const QString &a, const QString &b);

// Salted slow hash of a login password, and its check (constant-time).
QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &stored);

// What remained in clear of an older database's secrets, and what became of it.
struct TClearSecrets
{
    int Enciphered = 0; // passwords of teachers and families, secret settings
    int Hashed = 0;     // office users' login passwords
    int Left = 0;       // still in clear: this workstation lacks the key
    QString Problem;    // why they were left, in French; empty otherwise
};

// Enciphers every secret `db` still holds in clear and hashes every clear
// office login password, all in one transaction. The ciphers need this
// workstation to hold the database's key: without it they stay as they are
// (counted in Left, Problem saying why) and only the hashes are written.
// Enciphered and hashed values, and blank ones, are left as they are.
TClearSecrets ProtectClearSecrets(TDatabase &db);

} // namespace Secrets
