#include "runtime/db/sqlite/errors.h"

#include <optional>
#include <string>
#include <string_view>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"

namespace rt::db::sqlite {

using detail::set_fail;

namespace {

std::optional<std::string> after_head(const std::string& text, std::string_view head) {
    if (text.rfind(head, 0) != 0) return std::nullopt;
    return rt::Upper(text.substr(head.size()));
}

}  // namespace

// The engine's failure, its common kinds in Oracle's words and numbers (as
// the server driver gives them), since callers act on them: another user
// took the number or the name first, the table is not there. Other failures
// keep SQLite's text and extended code.
long set_fail_db(Transaction& t, sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    std::string text = sqlite3_errmsg(db);
    if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE) {
        const std::string_view head = "UNIQUE constraint failed: ";
        std::string key = text.rfind(head, 0) == 0 ? text.substr(head.size()) : text;
        return set_fail(t, "ORA-00001: unique constraint (" + key + ") violated");
    }
    // A name another connection made between compiling and running shows as
    // a changed schema.
    if ((code & 0xff) == SQLITE_SCHEMA ||
        (code == SQLITE_ERROR &&
         (text.rfind("there is already ", 0) == 0 ||
          (text.size() > 15 && text.compare(text.size() - 15, 15, " already exists") == 0))))
        return set_fail(t, detail::name_taken_text(text));
    if (code == SQLITE_ERROR) {
        if (auto name = after_head(text, "no such table: "))
            return set_fail(t, detail::no_table_text(*name));
        if (auto name = after_head(text, "no such view: "))
            return set_fail(t, detail::no_table_text(*name));
        if (auto name = after_head(text, "no such column: "))
            return set_fail(t, detail::no_column_text(*name));
        // "table T has no column named C"
        if (size_t at = text.find(" has no column named ");
            text.rfind("table ", 0) == 0 && at != std::string::npos)
            return set_fail(t, detail::no_column_text(rt::Upper(text.substr(at + 21))));
        if (text == "incomplete input") return set_fail(t, detail::missing_expression_text(text));
        if (text.find(": syntax error") != std::string::npos ||
            text.rfind("unrecognized token: ", 0) == 0)
            return set_fail(t, detail::syntax_error_text(text));
    }
    return set_fail(t, std::move(text), code);
}

void note_lost_transaction(Transaction& t, bool was_pending, sqlite3* db) {
    if (was_pending && sqlite3_get_autocommit(db))
        t.SQLErrText += " (the uncommitted changes were rolled back)";
}

}  // namespace rt::db::sqlite
