#pragma once

#include <QString>

// The check of a Belgian national register number (eleven digits, no
// separators). For the year digits 00 to 30 the check over "2" followed by the
// first nine digits (born from 2000) is tried first, then the plain one (born
// 1900 to 1930). Anything but eleven ASCII digits is false.
bool NissModuloCorrect(const QString &niss);
