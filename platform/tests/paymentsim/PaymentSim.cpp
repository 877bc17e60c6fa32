// The scripted stand-in of the payment terminal's driver. Each call reads its
// script from the environment and, when QUIO_PAYSIM_LOG names a file, appends
// one line "name;argument;..." to it.
//
// Script:
//   QUIO_PAYSIM_REQUEST   ActiveDemandeArgent's answer; set and empty: the
//                         request does not start (default "Demande acceptée")
//   QUIO_PAYSIM_STATES    ";"-separated states of the polls after a request,
//                         the last one repeated (default: two "Paiement en
//                         cours", then "No payment ongoing")
//   QUIO_PAYSIM_MESSAGES  ";"-separated messages of the same polls (empty
//                         entries: none)
//   QUIO_PAYSIM_AMOUNT    GetAmountDebited's cents (default 1000)

#include "platform/TerminalPaiementAbi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#define PAYSIM_EXPORT extern "C" __attribute__((visibility("default")))
#define PAYSIM_CHECK(name) static_assert(std::is_same_v<decltype(&name), QuioPay_##name>, #name)

namespace {
int g_poll = 0; // polls since the last request

bool PaySimIsSet(const char *name)
{
    return std::getenv(name) != nullptr;
}

std::string PaySimEnv(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string(fallback);
}

std::vector<std::string> PaySimSplit(const std::string &text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(';', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

void PaySimStore(char **out, const std::string &text)
{
    if (!out)
        return;
    std::free(*out);
    *out = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(*out, text.c_str(), text.size() + 1);
}

void PaySimLog(const std::string &line)
{
    const char *path = std::getenv("QUIO_PAYSIM_LOG");
    if (!path || !*path)
        return;
    if (FILE *f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

std::string PaySimText(const char *text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

PAYSIM_EXPORT void VerrouilleTerminal(char **answer, const char *address)
{
    PaySimLog("VerrouilleTerminal;" + PaySimText(address));
    PaySimStore(answer, "Terminal verrouillé");
}

PAYSIM_EXPORT void DeverrouilleTerminal(char **answer, const char *address)
{
    PaySimLog("DeverrouilleTerminal;" + PaySimText(address));
    PaySimStore(answer, "Terminal déverrouillé");
}

PAYSIM_EXPORT void ActiveDemandeArgent(char **answer, int32_t value, char **detail)
{
    PaySimLog("ActiveDemandeArgent;" + std::to_string(value));
    g_poll = 0;
    const std::string reply = PaySimIsSet("QUIO_PAYSIM_REQUEST") ? PaySimEnv("QUIO_PAYSIM_REQUEST", "")
                                                                 : std::string("Demande acceptée");
    PaySimStore(answer, reply);
    PaySimStore(detail, "500");
}

PAYSIM_EXPORT void GetPaymentState(char **state, char **message)
{
    const std::vector<std::string> states = PaySimSplit(
        PaySimEnv("QUIO_PAYSIM_STATES", "Paiement en cours;Paiement en cours;" QUIO_TERMINAL_PAIEMENT_FINI));
    const std::vector<std::string> messages = PaySimSplit(PaySimEnv("QUIO_PAYSIM_MESSAGES", ""));
    const size_t i = size_t(g_poll++);
    const std::string s = states[i < states.size() ? i : states.size() - 1];
    const std::string m = i < messages.size() ? messages[i] : std::string();
    PaySimLog("GetPaymentState;" + s + ";" + m);
    PaySimStore(state, s);
    if (!m.empty())
        PaySimStore(message, m);
}

#ifndef PAYSIM_SANS_MONTANT
PAYSIM_EXPORT int32_t GetAmountDebited(char **message)
{
    const int32_t cents = int32_t(std::strtol(PaySimEnv("QUIO_PAYSIM_AMOUNT", "1000").c_str(), nullptr, 10));
    PaySimLog("GetAmountDebited;" + std::to_string(cents));
    PaySimStore(message, "Montant lu");
    return cents;
}
PAYSIM_CHECK(GetAmountDebited);
#endif

PAYSIM_EXPORT void TerminalPaiementLibereTexte(char *text)
{
    std::free(text);
}

PAYSIM_CHECK(VerrouilleTerminal);
PAYSIM_CHECK(DeverrouilleTerminal);
PAYSIM_CHECK(ActiveDemandeArgent);
PAYSIM_CHECK(GetPaymentState);
PAYSIM_CHECK(TerminalPaiementLibereTexte);
