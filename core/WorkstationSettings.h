#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// The workstation's settings key "\Software\Valdurix\Quio": the current
// user's, and the machine's, each read on its own (no fall-back from one to
// the other).
std::unique_ptr<QSettings> UserRegistryKey();
std::unique_ptr<QSettings> MachineRegistryKey();
// Where the school key lives when the machine says so: "CleEcole/Fichier" of
// the machine's key, so that every user of a terminal server reads one copy.
// Empty when not set (the key is then the user's own).
QString MachineSchoolKeyFile();
// Whether the current user's key exists at all.
bool UserRegistryKeyExists();

// Typed values of the current user's key. The readers give 0 or the empty
// text when the value does not exist; the number readers raise EConvertError
// when it is not a number. The writers answer False when the key cannot be
// written. A Boolean is kept as 0 or 1.
double ReadRegistryFloat(const QString &name);
int ReadRegistryInteger(const QString &name);
QString ReadRegistryString(const QString &name);
bool WriteRegistryBool(const QString &name, bool value);
bool WriteRegistryFloat(const QString &name, double value);
bool WriteRegistryInteger(const QString &name, int value);
bool WriteRegistryString(const QString &name, const QString &value);

// "QUIO_OFFLINE": the program starts in offline mode.
bool IsOfflineMode();

// The database alias chosen by the first two program arguments (without the
// program's own name): "QUIO", or "QUIO2" to "QUIO4" for -DB2 to -DB4.
QString GetDatabaseAlias(const QStringList &args);

// True when the program runs in a remote session (SSH, remote desktop).
bool IsRemoteSession();
