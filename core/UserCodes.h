#pragma once

#include <QString>

// Login codes made from a person's names, and the courtesy-title converters.

// The first letter of the first name (its first non-blank character) and the
// surname without spaces, accented vowels folded, a to z upper-cased (other
// letters, such as "ç", stay as they are): "Van den Berg", "élise" give
// "EVANDENBERG".
QString MakeUserCode(const QString &surname, const QString &firstName);

// "" for 0, "M" for 1, "F" for any other title code.
QString CiviliteCode(int titleCode);
// 0 and 1 stay, anything else gives 2.
int ClampTitleCode(int value);

// The deployment's special accounts, each a workstation setting so that a
// deployment can rename them: "Deploiement/UtilisateurFondamental" (default
// ROVADUVAVO) works on nursery and primary classes only;
// "Deploiement/UtilisateurTechnique" (default ZAVEZUZID) is, with it, an
// account the system needs; "Deploiement/UtilisateurMasque" (default
// VWTLTZVTZ) is the support account kept out of the staff lists.
QString FundamentalUserCode();
QString TechnicalUserCode();
QString HiddenUserCode();
// The logged-in code, upper-cased, contains the fundamental code.
bool IsFundamentalUser(const QString &userCode);
// Compared exactly: a code typed in another case is an ordinary user.
bool IsProtectedUser(const QString &userCode);
// The code, upper-cased, is the hidden account's.
bool IsHiddenUser(const QString &userCode);
