/*
 * Turns a failed libpq call into the failure recorded on a Transaction. Causes are tested from the
 * broadest down: a dead connection, no result at all, then the SQLSTATE, with the server's primary
 * message as the fallback. Some branches also read names or phrases out of the message, so they
 * depend on its English wording.
 */
#ifdef TELVANE_HAVE_LIBPQ

#include "runtime/db/server/errors.h"

#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"

namespace rt::db::server {

using detail::set_fail;

std::string lost_text(PGconn* conn) {
    return detail::kConnectionLost + rt::Trim(PQerrorMessage(conn));
}

// The failure of a statement in Oracle's words where the system knows them
// (declared sizes, numbers), else the server's own message. A statement that
// lost the connection says so as every other operation does.
long set_fail_result(Transaction& t, const PGresult* r, PGconn* conn) {
    // Comes before any look at the result, which may carry an SQLSTATE of its own and would then
    // pass for an ordinary statement error.
    if (conn && PQstatus(conn) != CONNECTION_OK) return set_fail(t, lost_text(conn));
    if (!r) return set_fail(t, rt::Trim(PQerrorMessage(conn)));
    // libpq returns null for a field the error lacks, and a std::string must not be built from
    // null, hence the fallbacks below.
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    std::string sqlstate = state ? state : "";
    std::string text = primary ? primary : rt::Trim(PQresultErrorMessage(r));
    if (sqlstate == "22001") return set_fail(t, "ORA-12899: value too large for column");
    if (sqlstate == "22003")
        return set_fail(t,
                        "ORA-01438: value larger than specified precision allowed for this column");
    // 22P02 covers malformed text for other types too, such as uuid; those match none of the type
    // names and keep the server's message.
    if (sqlstate == "22P02" &&
        (text.find("numeric") != std::string::npos || text.find("integer") != std::string::npos ||
         text.find("double precision") != std::string::npos))
        return set_fail(t, "ORA-01722: invalid number");
    if (sqlstate == "2201F") return set_fail(t, "ORA-01428: argument is out of range: " + text);
    if (sqlstate == "23502") {
        const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
        const char* column = PQresultErrorField(r, PG_DIAG_COLUMN_NAME);
        return set_fail(t, "ORA-01400: cannot insert NULL into (\"" +
                               rt::Upper(table ? table : "") + "\".\"" +
                               rt::Upper(column ? column : "") + "\")");
    }
    // The name as Oracle writes an unquoted one, in upper case.
    // ("relation "k9" does not exist", "column t.x does not exist").
    auto named = [&] {
        // For relation "k9" does not exist, a is 9 and b is 12, so two characters from 10 give K9.
        // With no first quote, b stays npos and a + 1 is never computed.
        size_t a = text.find('"'), b = a == std::string::npos ? a : text.find('"', a + 1);
        if (b != std::string::npos) return rt::Upper(text.substr(a + 1, b - a - 1));
        // An unquoted name is what remains between head and tail: column t.x does not exist has 25
        // characters, less 7 and 15, leaving T.X. The size test rules out an empty name and an
        // unsigned wrap.
        const std::string head = "column ", tail = " does not exist";
        if (text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            return rt::Upper(text.substr(head.size(), text.size() - head.size() - tail.size()));
        return text;
    };
    if (sqlstate == "42P01") return set_fail(t, detail::no_table_text(named()));
    if (sqlstate == "42703") return set_fail(t, detail::no_column_text(named()));
    if (sqlstate == "42601")
        return set_fail(t, text.find("at end of input") != std::string::npos
                               ? detail::missing_expression_text(text)
                               : detail::syntax_error_text(text));
    if (sqlstate == "22012") return set_fail(t, "ORA-01476: divisor is equal to zero");
    if (sqlstate == "23505") {
        // Without a constraint name the whole message, in upper case, fills the parentheses.
        const char* key = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
        return set_fail(t, "ORA-00001: unique constraint (" + rt::Upper(key ? key : text.c_str()) +
                               ") violated");
    }
    if (sqlstate == "42P07") return set_fail(t, detail::name_taken_text(text));
    if (sqlstate == "55P03")
        return set_fail(t, "ORA-00054: resource busy: another user holds the lock (" + text + ")");
    return set_fail(t, text);
}

}  // namespace rt::db::server

#endif
