#pragma once

// Windows-1252, the code page of the letters' RTF, shared by the writer and
// the reader so that the two agree byte for byte.

// Bytes 0x80 to 0x9F; 0 where the code page has no character.
inline constexpr char16_t kRtfCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 byte of a character, or -1.
inline int RtfCp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kRtfCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// The character of a Windows-1252 byte; U+FFFD for the five unassigned ones.
inline char16_t RtfCp1252Char(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t c = kRtfCp1252High[byte - 0x80];
    return c ? c : char16_t(0xFFFD);
}
