#pragma once
// The server driver's errors: the server's failures in Oracle's words.

#include <libpq-fe.h>

#include <string>

#include "runtime/db/transaction.h"

namespace rt::db::server {

// The text of every operation that meets a lost connection.
std::string lost_text(PGconn* conn);

// Sets the failure of a statement on `t` (its result `r`, or null); -1.
long set_fail_result(Transaction& t, const PGresult* r, PGconn* conn);

}  // namespace rt::db::server
