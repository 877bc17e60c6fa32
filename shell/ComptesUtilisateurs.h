#pragma once

#include <QString>

// What every writer of the program's office accounts (UTILISATEUR) checks
// alike: the first administrator's creation at login and the users window.

// The widths of UTILISATEUR's columns.
constexpr int kLongueurCodeUtilisateur = 10;
constexpr int kLongueurNomUtilisateur = 30;

// The codes of the system's own accounts, and any code holding the
// fundamental one (it would open the nursery-and-primary mode).
bool ReservedUserCode(const QString &upperCode);

// The French reason why a code (already trimmed and upper-cased) cannot be
// stored: empty, too wide, other characters than A-Z, 0-9, ".", "-", "_";
// empty when it can. Reserved codes are the caller's own check.
QString UserCodeRuleError(const QString &upperCode);

// A row holds this code in any case: the login compares codes without regard
// to case, so two of them would be one account. `saufCode`: a row left out
// (the row being renamed), compared exactly.
bool UserCodeTaken(const QString &code, const QString &saufCode = QString());

// Every right bit the rights list names, 1 to 14 (entry 0 is the identity
// tab, every user's, no bit).
int AllModuleRights();
