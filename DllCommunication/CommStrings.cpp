/*
 * Copies texts between QString and the exports' UTF-16 buffers, which come from malloc and go back
 * through free.
 */
#include "DllCommunication/CommStrings.h"

#include <cstdlib>
#include <cstring>
#include <new>

QString CommInput(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

void CommStore(char16_t **out, const QString &text)
{
    if (!out)
        return;
    const size_t bytes = (size_t(text.size()) + 1) * sizeof(char16_t);
    auto *copy = static_cast<char16_t *>(std::malloc(bytes));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, text.utf16(), bytes - sizeof(char16_t));
    copy[text.size()] = u'\0';
    // Freed only once the copy is complete, so a failed allocation leaves *out with its old text.
    CommRelease(*out);
    *out = copy;
}

void CommRelease(char16_t *text) noexcept
{
    std::free(text);
}
