#pragma once

#include <QString>

// File names made of values from the database or from a peer (matricules,
// names, codes, a phone's or a server's file names). Such a value names one
// file inside a folder the caller chose, never a path: it must not climb out
// with "..", a separator (either one: files travel to Windows shares and
// phones), a drive or stream ":" or a control character, nor name a Windows
// device (CON, NUL, COM1...). Shared by the program and the communication
// library.

// The longest name most file systems take, in UTF-8 bytes.
constexpr int kSafeFileNameMaxBytes = 255;

// True when `name` is usable as it is.
bool IsSafeFileName(const QString &name);

// `name` made usable: each forbidden character replaced by "_", a device
// name prefixed with "_", trailing dots and spaces dropped, cut to the
// length limit keeping the extension. Empty when nothing usable is left
// ("", ".", ".."): the caller then writes nothing.
QString SafeFileName(const QString &name);

// folder + "/" + name when IsSafeFileName(name); empty (refused) otherwise.
QString PathInFolder(const QString &folder, const QString &name);
