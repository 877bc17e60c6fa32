#pragma once

#include "platform/TDatabase.h"

// The connection profile of a database alias ("QUIO", "QUIO2"...), kept in the
// workstation's settings under "Connexions/<alias>":
//   Pilote = SQLITE | POSTGRESQL, Fichier, Serveur, Port, Base, Utilisateur,
//   UtilisateurAlternatif, Service, Options.
// Passwords are never kept there: libpq reads its own password or service
// file, or PGPASSWORD. Options are libpq connect options ("sslmode=verify-full
// sslrootcert=/etc/quio/ca.crt"), separated by spaces or semicolons.
struct TAliasProfile
{
    TConnectionProfile profile;
    QString alternativeUser;  // the login tried when the first one is refused
};

TAliasProfile ProfileForAlias(const QString &alias);
void SaveProfileForAlias(const QString &alias, const TAliasProfile &profile);
// The embedded database of the default alias, created on first start (the
// connection creates it and its folder, both private to the user).
QString DefaultDatabaseFile();

// Where a connection attempt stopped.
enum class TConnectStage {
    Open,       // opening the file or the server session
    Upgrade,    // bringing the tables up to date
    Parameters, // reading PARAM
};

// One French line, "Cause : ...", naming why a connection failed: the file,
// folder, host, port, database or role at fault, found by looking at them
// (the file system, the name server, the port) and at the driver's message.
// May wait a few seconds for the server's port.
QString ConnectionFailureCause(const TConnectionProfile &profile, const QString &login, TConnectStage stage,
                               const QString &message);
