#pragma once

#include <QString>

class TDatabase;

// Databases a test process keeps under a key of its own and hands out again:
// what many tests build the same way is built once. A copy belongs to the
// registered schema modules of its making and is dropped at the end of the
// process. `conn` is the one connection open on a test database; it is closed
// meanwhile and open again on return.
namespace TestDatabaseCopies {
// Whether nothing was written through `conn` since its database was made, and
// no transaction of it is open.
bool Untouched(TDatabase &conn);
// Keeps a copy of `conn`'s database under `key`; false when none could be
// made (another connection still open on it, on PostgreSQL).
bool Keep(TDatabase &conn, const QString &key);
// Puts the copy kept under `key` in the place of `conn`'s database, under the
// same name; false, and nothing changed, when none is kept.
bool Restore(TDatabase &conn, const QString &key);
} // namespace TestDatabaseCopies
