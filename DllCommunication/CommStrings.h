#pragma once

#include <QString>

// Texts in and out of the exports: inputs are NUL-terminated UTF-16 (null is
// the empty text); outputs are allocated here and released by
// QuioCommFreeString, never by the caller's allocator.
QString CommInput(const char16_t *text);
// Frees the old content of *out (a string of this library or null), then
// stores a fresh copy of text. A null out is ignored.
void CommStore(char16_t **out, const QString &text);
void CommRelease(char16_t *text) noexcept;
