#include "DllCommunication/CommSetup.h"

#include <openssl/ssl.h>

#include <mutex>

namespace {
std::mutex g_setupLock;
int g_setupCount = 0;
bool g_tlsReady = false;
} // namespace

void CommSetupAcquire()
{
    std::lock_guard<std::mutex> lock(g_setupLock);
    if (g_setupCount == 0) {
        // The TLS engine of the mail, FTPS and HTTP exports. OpenSSL cannot be
        // set up again after its own clean-up, so the last release leaves it
        // to the process's exit.
        g_tlsReady = OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1;
    }
    ++g_setupCount;
}

void CommSetupRelease()
{
    std::lock_guard<std::mutex> lock(g_setupLock);
    // An unmatched finalisation must not tear down what another load still uses.
    if (g_setupCount == 0)
        return;
    --g_setupCount;
}

int CommSetupCount()
{
    std::lock_guard<std::mutex> lock(g_setupLock);
    return g_setupCount;
}
