#pragma once
// The SQL status a statement leaves on its transaction, written the same way
// by every driver: SQLCode 0 success, 100 no row, -1 failure with the error
// text (an "ORA-nnnnn" text carries its number into SQLDBCode).

#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/base/names.h"
#include "runtime/db/transaction.h"

namespace rt::db::detail {

inline long set_ok(Transaction& t, long rows = 0) {
    t.SQLCode = 0;
    t.SQLDBCode = 0;
    t.SQLErrText.clear();
    t.SQLNRows = rows;
    return 0;
}

inline long set_no_row(Transaction& t) {
    t.SQLCode = 100;
    t.SQLDBCode = 0;
    t.SQLErrText.clear();
    t.SQLNRows = 0;
    return 100;
}

inline long set_fail(Transaction& t, std::string text, long dbcode = -1) {
    if (rt::starts_with_name(text, "ORA-")) dbcode = std::strtol(text.c_str() + 4, nullptr, 10);
    t.SQLCode = -1;
    t.SQLDBCode = dbcode;
    t.SQLErrText = std::move(text);
    t.SQLNRows = 0;
    return -1;
}

// One statement per call, as Oracle takes them.
inline constexpr const char* kStacked =
    "ORA-00911: invalid character: a ';' ends the statement and more text follows it; "
    "run one statement at a time";

// How every operation that meets a lost server connection begins its text,
// whatever it was doing: what was pending went with the connection.
inline constexpr const char* kConnectionLost =
    "The connection to the database server is lost (what was not committed is gone); "
    "connect again: ";

}  // namespace rt::db::detail
