#pragma once

#include "core/base/TDateTime.h"

#include <QString>

// The Belgian national register number (NISS): eleven digits, the birth date
// as yymmdd, a serial, then 97 minus the first nine digits modulo 97 (for a
// birth from 2000 on, the nine digits prefixed with "2").

// The two check digits against the first nine. bornFrom2000: the century of
// the birth, when known; without it the prefixed form is tried for years 00
// to 30, then the plain one. False for anything but eleven digits.
bool NissModuloMatches(const QString &digits, bool bornFrom2000);
bool NissModuloMatches(const QString &digits);

// True when the number, without " ", "." and "-", passes every check; else
// false with the reason in message (left as given on success). A birth date
// after 30 December 1899 must match the first six digits, and its century
// alone chooses the check. Never raises: letters where digits are read fail
// with that check's message. Numbers of the BIS register (month plus 20 or
// 40) are refused.
bool CheckNationalNumber(const QString &number, QString &message, TDateTime birthDate);
