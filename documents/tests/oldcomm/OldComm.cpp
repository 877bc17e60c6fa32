// A communication library of an older release: the set-up and string
// exports, none of the SMS form gateways.
#include <cstdlib>

#define OLD_EXPORT extern "C" __attribute__((visibility("default")))

OLD_EXPORT void dxInitialize(void) {}
OLD_EXPORT void dxFinalize(void) {}
OLD_EXPORT void QuioCommFreeString(char16_t *text)
{
    std::free(text);
}
