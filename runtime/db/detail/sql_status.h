#pragma once
// The SQL status a statement leaves on its transaction, written the same way
// by every driver: SQLCode 0 success, 100 no row, -1 failure with the error
// text (an "ORA-nnnnn" text carries its number into SQLDBCode).

#include <cstdlib>
#include <string>
#include <string_view>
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

// A NUL would end the text where the engine (and libpq) read it, so the
// statement would run cut short: "... WHERE a = 1\0 AND b = 'x'".
inline constexpr const char* kNulInStatement =
    "ORA-00911: invalid character: the statement holds a NUL character";

inline bool refuse_nul(Transaction& t, std::string_view sql) {
    if (sql.find('\0') == std::string_view::npos) return false;
    set_fail(t, kNulInStatement);
    return true;
}

// The common failures in Oracle's words, the same from every driver; the
// database's own detail follows.
inline std::string no_table_text(std::string_view name) {
    return "ORA-00942: table or view does not exist: " + std::string(name);
}
inline std::string no_column_text(std::string_view name) {
    return "ORA-00904: invalid identifier: " + std::string(name);
}
inline std::string name_taken_text(std::string_view detail) {
    return "ORA-00955: name is already used by an existing object (" + std::string(detail) + ")";
}
// A statement that ends before it is complete.
inline std::string missing_expression_text(std::string_view detail) {
    return "ORA-00936: missing expression: " + std::string(detail);
}
inline std::string syntax_error_text(std::string_view detail) {
    return "ORA-00900: invalid SQL statement: " + std::string(detail);
}

// How every operation that meets a lost server connection begins its text,
// whatever it was doing: what was pending went with the connection.
inline constexpr const char* kConnectionLost =
    "The connection to the database server is lost (what was not committed is gone); "
    "connect again: ";

}  // namespace rt::db::detail
