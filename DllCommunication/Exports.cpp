#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include "DllCommunication/CommExport.h"
#include "DllCommunication/CommSetup.h"
#include "DllCommunication/CommStrings.h"
#include "DllCommunication/Niss.h"

// Each export's type is checked against the shared header, so that the two
// sides cannot drift apart.
#define QUIO_COMM_CHECK(name) static_assert(std::is_same_v<decltype(&name), QuioComm_##name>, #name)

#include <type_traits>

QUIO_COMM_EXPORT void dxInitialize(void)
{
    CommGuardedVoid([] { CommSetupAcquire(); });
}
QUIO_COMM_CHECK(dxInitialize);

QUIO_COMM_EXPORT void dxFinalize(void)
{
    CommGuardedVoid([] { CommSetupRelease(); });
}
QUIO_COMM_CHECK(dxFinalize);

QUIO_COMM_EXPORT int32_t dxInitializeCount(void)
{
    return CommGuarded<int32_t>(0, [] { return int32_t(CommSetupCount()); });
}
QUIO_COMM_CHECK(dxInitializeCount);

QUIO_COMM_EXPORT void QuioCommFreeString(char16_t *text)
{
    CommRelease(text);
}
QUIO_COMM_CHECK(QuioCommFreeString);

QUIO_COMM_EXPORT void GetDllVersion(char16_t **result)
{
    CommGuardedVoid([&] { CommStore(result, QStringLiteral(QUIO_COMM_VERSION)); });
}
QUIO_COMM_CHECK(GetDllVersion);

// No server edition of Windows here.
QUIO_COMM_EXPORT uint8_t IsWindowsServer(void)
{
    return 0;
}
QUIO_COMM_CHECK(IsWindowsServer);

QUIO_COMM_EXPORT uint8_t IsModuloNissCorrect(const char16_t *niss)
{
    return CommGuarded<uint8_t>(0, [&] { return uint8_t(NissModuloCorrect(CommInput(niss)) ? 1 : 0); });
}
QUIO_COMM_CHECK(IsModuloNissCorrect);
