#pragma once

#include <cstdint>

// The two functions of libQuioPrinting.so, looked up by name at run time:
// NUL-terminated UTF-16 texts (null is the empty text), paths absolute,
// nothing returned; the library reports its own failures in error boxes and
// lets no exception out. The program's bridge (documents/MatriceFastRepport)
// cannot include this header and declares the same two types.
extern "C" {
// The document in the preview (preview 1) or on the default printer (0).
typedef void (*QuioPrinting_ShowRepport)(const char16_t *title, const char16_t *templatePath,
                                         const char16_t *dataPath, int32_t documents, int32_t preview);
// The document written as a PDF; `option` has no meaning here.
typedef void (*QuioPrinting_CreatePDFRepport)(const char16_t *templatePath, const char16_t *dataPath,
                                              int32_t documents, const char16_t *pdfPath, uint8_t option);
}
