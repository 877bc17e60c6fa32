#pragma once

#include <optional>

// The workstation's scanner settings (settings "ScannerType" and
// "ScannerPort" of the program's key), read at each use.

// The scanner model of this computer; -1 when the value is missing or is not
// a whole number.
int ReadScannerType();
// TYPE_SCAN for this computer: the workstation's model when it is 0 or more,
// else the school's.
int TypeScannerPoste(int typeScanEcole);
// The terminal's serial port number; none when the value is missing or is
// not a whole number from 1 to 255.
std::optional<int> ReadScannerPort();
