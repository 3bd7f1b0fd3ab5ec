#pragma once
// The file driver's errors: the engine's failures in Oracle's words where
// callers act on them, else SQLite's own text and extended code.

#include <sqlite3.h>

#include "runtime/db/transaction.h"

namespace rt::db::sqlite {

// Sets the engine's last failure on `t`; -1.
long set_fail_db(Transaction& t, sqlite3* db);

// The engine's answer to a rolled-back statement when the whole transaction
// went with it (disk full, I/O error): say so, since Oracle would keep it.
void note_lost_transaction(Transaction& t, bool was_pending, sqlite3* db);

inline constexpr const char* kRolledBack = "the uncommitted changes were rolled back";
inline constexpr const char* kNotWritten = "nothing was written";

}  // namespace rt::db::sqlite
