#pragma once

#include <QString>

#include <array>

// Identity cards read through the configured PKCS#11 module (CommSettings::
// eidModule), loaded, initialised and finalised within each call. Calls are
// serialised: the module is initialised once per process at a time.

// The module loads and is a PKCS#11 module (it has C_GetFunctionList).
bool EidSoftwareInstalled();
// At least one reader slot, with or without a card.
bool EidReaderConnected();
// At least one slot holds a token.
bool EidCardInserted();

// The twelve texts of GetInformationCarteEID, in its argument order:
// surname, first names, nationality, national number, place of birth, date
// of birth, gender, street and number, postal code, municipality, end of
// validity, photo file.
struct EidReading
{
    std::array<QString, 12> fields;
    // False while no card was read: the caller's variables stay as they were.
    bool cardRead = false;
};

// 0 when read; 5 when the module cannot be loaded or gives no function list;
// 1 when the photo cannot be written; otherwise the PKCS#11 value of the
// step that failed. Fields whose lookup fails hold "error 0x<code>
// Beidsdk_GetObjectValue".
int EidReadCard(bool withPhoto, EidReading &reading);
