#pragma once

#include "platform/TDatabase.h"

// The connection profile of a database alias ("QUIO", "QUIO2"...), kept in the
// workstation's settings under "Connexions/<alias>":
//   Pilote = SQLITE | POSTGRESQL, Fichier, Serveur, Port, Base, Utilisateur,
//   UtilisateurAlternatif, Service, Options.
// Passwords are never kept there: libpq reads its own password or service
// file, or PGPASSWORD.
struct TAliasProfile
{
    TConnectionProfile profile;
    QString alternativeUser;  // the login tried when the first one is refused
};

TAliasProfile ProfileForAlias(const QString &alias);
void SaveProfileForAlias(const QString &alias, const TAliasProfile &profile);
// The embedded database of the default alias, created on first start.
QString DefaultDatabaseFile();
