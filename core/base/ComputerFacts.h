#pragma once

#include <QList>
#include <QString>

// Facts about the workstation that the program reports (support tickets,
// kiosk registration, the about box).

// The host name cut to 15 characters, as the school's network lists it.
QString GetComputerNameStr();
// The logged-on user's login name; empty when it cannot be read.
QString GetWindowsUserName();

// What GetMacAddress reads of one network interface.
struct TNetworkAdapter {
    bool loopback = false;
    QString hardwareAddress; // as Qt gives it: "00:1a:2b:3c:4d:5e"
};
extern const QString kAdresseMacNonTrouvee;
// The hardware address of the first interface that is not the loopback and
// has a six-byte address, as "00-1A-2B-3C-4D-5E"; "Adresse mac non trouvé"
// when there is none.
QString GetMacAddress();
// The same for the index-th such interface (0 = the first).
QString GetMacAddressOfAdapter(int index);
// The rule of both, over a given list of interfaces.
QString MacAddressOf(const QList<TNetworkAdapter> &adapters, int index = 0);

// The program's version as "major.minor.release.build" (missing parts are 0),
// fixed at build time; empty when the build gave none.
QString GetProgramVersion();
// IsRemoteSession is in core/WorkstationSettings.h.
// The workstations are not Windows: never a server edition, no version code.
inline bool IsWindowsServerOS() { return false; }
inline int WindowsVistaOrSevenCode() { return 0; }
