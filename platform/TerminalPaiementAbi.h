#pragma once

// The boundary between the program and the payment terminal's driver (the
// note acceptor), included by both sides. Only plain values cross it:
// - input texts: const char*, NUL-terminated UTF-8; a null pointer is the
//   empty text;
// - text results and out-parameters: char**. The caller passes a variable
//   holding null; the driver stores a string of its own there, which the
//   program gives back to the driver's TerminalPaiementLibereTexte, never to
//   its own allocator;
// - int32_t integers.
// Every export is extern "C", found by its exact (case-sensitive) name and
// lets no exception out.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Where the program looks for the driver: beside its own executable, only.
#define QUIO_TERMINAL_PAIEMENT_FILE_NAME "libTerminalPaiement.so"

// The state that says no payment is running any more (exact, case-sensitive).
#define QUIO_TERMINAL_PAIEMENT_FINI "No payment ongoing"

// Locks and unlocks the terminal at `address`; *answer is informative only.
typedef void (*QuioPay_VerrouilleTerminal)(char **answer, const char *address);
typedef void (*QuioPay_DeverrouilleTerminal)(char **answer, const char *address);
// Starts taking notes. A non-empty *answer means the request runs; `*detail`
// is the driver's own and never read.
typedef void (*QuioPay_ActiveDemandeArgent)(char **answer, int32_t value, char **detail);
// *state: QUIO_TERMINAL_PAIEMENT_FINI once the inserting is over, anything
// else while it runs; *message: a text for the person, or nothing.
typedef void (*QuioPay_GetPaymentState)(char **state, char **message);
// The amount taken, in cents; *message is informative only.
typedef int32_t (*QuioPay_GetAmountDebited)(char **message);
// Releases a string the driver stored (null is allowed).
typedef void (*QuioPay_TerminalPaiementLibereTexte)(char *text);

#ifdef __cplusplus
}
#endif
