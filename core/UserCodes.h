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
