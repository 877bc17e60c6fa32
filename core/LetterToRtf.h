#pragma once

#include <QStringList>

class QIODevice;

// Turns an old plain-text letter template (line markers %B% bold, %S%
// normal, %G% left, %D% right, %T% title, %R% small bold; placeholders
// between # signs) into the RTF letter with [Field] placeholders, in Arial.
// The letterhead lines (school name, address, postcode) are dropped: the RTF
// letters take the letterhead from the school's own header.
void ConvertLetterToRtf(const QStringList &lines, QIODevice &stream);
