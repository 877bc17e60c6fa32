#pragma once

#include <QString>

// The workstation folders of the program, computed at every call so that a
// changed environment is seen at once. None ends with a separator.

// TEMP, else TMP, else TMPDIR, else the user's home folder; never created.
QString GetTempFolder();
// The user's data folder + "/QUIO" (APPDATA when set, as on the school's
// older workstations, else XDG_DATA_HOME, else ~/.local/share), created one
// level deep and owner-only when missing (a failure is the caller's to notice); the
// temporary folder, uncreated, when no base folder is known.
QString GetAppDataFolder();
// The scanned documents and the tablet exchanges: GetAppDataFolder() +
// "/Scanners" and + "/Tablettes", created one level deep and kept private to
// the user (other users may read what a scanner or tablet leaves there).
QString GetScannersFolder();
QString GetTabletsFolder();
