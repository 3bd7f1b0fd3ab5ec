#include "runtime/db/transaction.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "runtime/base/names.h"
#include "runtime/base/secret.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/dialect.h"
#include "runtime/db/server.h"

namespace rt::db {

// One open database connection and the cursors that use it.
// One fetched cell converted for its target, held until the whole row has
// converted.
struct Staged {
    long long integer = 0;
    double real = 0;
    bool null = false;
    std::string text;
    rt::DateTime date;
    rt::Value value;
};

struct Connection {
    sqlite3* db = nullptr;
    std::unique_ptr<server::Session> server;  // set instead of db for a server
    std::string path;
    std::string owner;  // shown as OWNER in ALL_TAB_COLUMNS; address must stay put
    std::vector<CursorState*> cursors;
    // Compiled statements of ExecuteImmediate/SelectInto by their text, so a
    // script that runs one statement with new values many times compiles it once.
    struct Cached {
        sqlite3_stmt* stmt;
        dialect::StatementKind kind;
        bool in_use;
    };
    std::unordered_map<std::string, Cached> cache;

    void clear_cache() {
        for (auto& [text, c] : cache) sqlite3_finalize(c.stmt);
        cache.clear();
    }
};

// A cursor's statement. Owned by the Cursor through a pointer, so that the
// Transaction can reach it (to end it at Disconnect) however the Cursor moves.
struct CursorState {
    Transaction* tran = nullptr;
    StagingArea* area = nullptr;
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    server::RowsPtr rows;        // a server cursor's result
    bool done = false;           // stepped past the last row
    std::vector<char> is_date;   // per column: declared DATE
    std::vector<Staged> staged;  // the row being fetched, converted
    Connection* conn = nullptr;  // connection the statement belongs to

    void finish() {
        if (stmt) sqlite3_finalize(stmt);
        stmt = nullptr;
        rows.reset();
        if (conn) {
            auto& v = conn->cursors;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        conn = nullptr;
    }
    ~CursorState() { finish(); }
};

namespace {

const char* kNotConnected = "Not connected to the database.";

using detail::set_fail;
using detail::set_no_row;
using detail::set_ok;

// What follows `head` at the start of `text`, upper-cased as Oracle writes an
// unquoted name; nullopt when `text` does not start so.
std::optional<std::string> after_head(const std::string& text, std::string_view head) {
    if (text.rfind(head, 0) != 0) return std::nullopt;
    return rt::Upper(text.substr(head.size()));
}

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

bool file_exists(const std::string& path, bool* is_dir = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (is_dir) *is_dir = S_ISDIR(st.st_mode);
    return true;
}

// Telvane's mark in a database file's header (SQLite's application id):
// create_database sets it, Connect looks for it.
constexpr uint32_t kApplicationId = 0x54764C6E;  // "TvLn"

// What the first bytes of a database file say, read before the engine opens
// it, so that a file that is no Telvane database is refused untouched.
struct FileHeader {
    bool empty = false;
    bool sqlite = false;  // begins with SQLite's magic text
    bool wal = false;     // written in WAL mode
    uint32_t app_id = 0;
};

FileHeader read_header(const std::string& path) {
    FileHeader h;
    unsigned char b[100] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return h;
    size_t got = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    h.empty = got == 0;
    h.sqlite = got == sizeof b && std::memcmp(b, "SQLite format 3", 16) == 0;
    h.wal = h.sqlite && b[18] == 2 && b[19] == 2;
    h.app_id = uint32_t(b[68]) << 24 | uint32_t(b[69]) << 16 | uint32_t(b[70]) << 8 | b[71];
    return h;
}

// The file name as an SQLite URI opening it as unchanging: how a WAL
// database on a medium or in a folder this user cannot write is read.
std::string immutable_uri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

bool is_date_decl(const char* decl) {
    return decl && (rt::starts_with_name(decl, "DATE") || rt::starts_with_name(decl, "TIMESTAMP"));
}

bool text_to_number(std::string_view s, double& out) {
    std::string t = rt::Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

std::string column_text(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(st, col));
        case SQLITE_FLOAT:
            return rt::number_to_text(sqlite3_column_double(st, col));
        default: {
            const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
            return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
        }
    }
}

// The column's value as a whole number within [lo, hi]; reals round half
// away from zero.
bool column_integer(sqlite3_stmt* st, int col, long long lo, long long hi, long long& out,
                    std::string& err) {
    double d;
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            out = 0;
            return true;
        case SQLITE_INTEGER: {
            long long v = sqlite3_column_int64(st, col);
            if (v < lo || v > hi) break;
            out = v;
            return true;
        }
        case SQLITE_FLOAT:
            d = sqlite3_column_double(st, col);
            goto real;
        default:
            if (!text_to_number(column_text(st, col), d)) {
                err = "ORA-01722: invalid number";
                return false;
            }
        real:
            d = std::round(d);
            if (d < double(lo) || d > double(hi)) break;
            out = static_cast<long long>(d);
            return true;
    }
    err = "ORA-01455: converting column overflows integer datatype";
    return false;
}

bool column_real(sqlite3_stmt* st, int col, double& out, std::string& err) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            out = 0;
            return true;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            out = sqlite3_column_double(st, col);
            return true;
        default:
            if (text_to_number(column_text(st, col), out)) return true;
            err = "ORA-01722: invalid number";
            return false;
    }
}

// Converts column `col` for target `t`; writes only when `write` is set, so
// that a first pass can prove every column converts before any target changes.
bool store(const Target& target, sqlite3_stmt* st, int col, bool is_date, bool write,
           std::string& err) {
    return std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            if (!p) {
                err = "Null fetch target.";
                return false;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                if (write) *p = column_text(st, col);
                return true;
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                if (write) {
                    if (sqlite3_column_type(st, col) == SQLITE_NULL)
                        p->reset();
                    else
                        *p = column_text(st, col);
                }
                return true;
            } else if constexpr (std::is_same_v<T, rt::Value>) {
                if (!write) return true;
                switch (sqlite3_column_type(st, col)) {
                    case SQLITE_NULL:
                        *p = rt::Value();
                        break;
                    case SQLITE_INTEGER:
                        *p = rt::Value(static_cast<long long>(sqlite3_column_int64(st, col)));
                        break;
                    case SQLITE_FLOAT:
                        *p = rt::Value(sqlite3_column_double(st, col));
                        break;
                    default: {
                        std::string s = column_text(st, col);
                        rt::DateTime d;
                        if (is_date && rt::DateTime::from_iso(s, d))
                            *p = rt::Value(d);
                        else
                            *p = rt::Value(std::move(s));
                    }
                }
                return true;
            } else if constexpr (std::is_same_v<T, rt::DateTime>) {
                rt::DateTime d;
                int type = sqlite3_column_type(st, col);
                if (type != SQLITE_NULL &&
                    !(type == SQLITE_TEXT && rt::DateTime::from_iso(column_text(st, col), d))) {
                    err =
                        "ORA-01858: a non-numeric character was found where a numeric was expected";
                    return false;
                }
                if (write) *p = d;
                return true;
            } else if constexpr (std::is_floating_point_v<T>) {
                double d;
                if (!column_real(st, col, d, err)) return false;
                if (write) *p = static_cast<T>(d);
                return true;
            } else {
                long long v;
                if (!column_integer(st, col, std::numeric_limits<T>::min(),
                                    std::numeric_limits<T>::max(), v, err))
                    return false;
                if (write) *p = static_cast<T>(v);
                return true;
            }
        },
        target);
}

// The text of a cell into `out`, reusing its buffer.
void column_text_into(sqlite3_stmt* st, sqlite3_value* v, int type, int col, std::string& out) {
    if (type == SQLITE_TEXT) {
        const char* p = static_cast<const char*>(sqlite3_value_blob(v));
        out.assign(p ? p : "", p ? size_t(sqlite3_value_bytes(v)) : 0);
    } else {
        out = column_text(st, col);
    }
}

// Converts column `col` once, as `store` does, into `out`. The cell is read
// through its value object (one lookup of the column, then plain reads: the
// statement belongs to this thread).
bool convert(const Target& target, sqlite3_stmt* st, int col, bool is_date, Staged& out,
             std::string& err) {
    sqlite3_value* v = sqlite3_column_value(st, col);
    const int type = sqlite3_value_type(v);
    return std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            if (!p) {
                err = "Null fetch target.";
                return false;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                column_text_into(st, v, type, col, out.text);
                return true;
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                out.null = type == SQLITE_NULL;
                if (!out.null) column_text_into(st, v, type, col, out.text);
                return true;
            } else if constexpr (std::is_same_v<T, rt::Value> || std::is_same_v<T, rt::DateTime>) {
                // Rare targets: the general conversion, into the staged copy.
                if constexpr (std::is_same_v<T, rt::Value>)
                    return store(&out.value, st, col, is_date, true, err);
                else
                    return store(&out.date, st, col, is_date, true, err);
            } else if constexpr (std::is_floating_point_v<T>) {
                if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                    out.real = sqlite3_value_double(v);
                    return true;
                }
                return column_real(st, col, out.real, err);
            } else {
                if (type == SQLITE_INTEGER) {
                    long long i = sqlite3_value_int64(v);
                    if (i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) {
                        out.integer = i;
                        return true;
                    }
                }
                return column_integer(st, col, std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), out.integer, err);
            }
        },
        target);
}

// Writes a converted cell into its target; texts swap buffers, so the staged
// one is reused by the next row.
void put(const Target& target, Staged& in) {
    std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, std::string>) {
                p->swap(in.text);
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                if (in.null)
                    p->reset();
                else
                    *p = in.text;
            } else if constexpr (std::is_same_v<T, rt::Value>) {
                *p = in.value;
            } else if constexpr (std::is_same_v<T, rt::DateTime>) {
                *p = in.date;
            } else if constexpr (std::is_floating_point_v<T>) {
                *p = static_cast<T>(in.real);
            } else {
                *p = static_cast<T>(in.integer);
            }
        },
        target);
}

// Delivers the current row into the targets, all or nothing: every cell is
// converted once, and the targets are written only when all converted.
bool deliver(sqlite3_stmt* st, std::initializer_list<Target> targets,
             const std::vector<char>& is_date, std::vector<Staged>& staged, std::string& err) {
    if (staged.size() < targets.size()) staged.resize(targets.size());
    int col = 0;
    for (const Target& t : targets) {
        bool d = size_t(col) < is_date.size() && is_date[size_t(col)];
        if (!convert(t, st, col, d, staged[size_t(col)], err)) return false;
        ++col;
    }
    col = 0;
    for (const Target& t : targets) put(t, staged[size_t(col++)]);
    return true;
}

std::vector<char> date_columns(sqlite3_stmt* st) {
    int n = sqlite3_column_count(st);
    std::vector<char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = is_date_decl(sqlite3_column_decltype(st, i));
    return v;
}

// The engine's answer to a rolled-back statement when the whole transaction
// went with it (disk full, I/O error): say so, since Oracle would keep it.
void note_lost_transaction(Transaction& t, bool was_pending, sqlite3* db) {
    if (was_pending && sqlite3_get_autocommit(db))
        t.SQLErrText += " (the uncommitted changes were rolled back)";
}

ColumnInfo column_info(sqlite3_stmt* st, int col, bool have_row) {
    ColumnInfo c;
    const char* name = sqlite3_column_name(st, col);
    c.name = name ? name : "";
    const char* decl = sqlite3_column_decltype(st, col);
    if (decl && *decl) {
        c.decl_type = decl;
        dialect::OracleType o = dialect::oracle_type(decl);
        if (o.name == "VARCHAR2" || o.name == "CHAR" || o.name == "CLOB") {
            c.type = "char(" + std::to_string(o.length) + ")";
            c.size = o.length;
        } else if (o.name == "LONG") {
            c.size = 32766;
            c.type = "char(32766)";
        } else if (o.name == "DATE") {
            c.type = "date";
        } else if (o.name == "NUMBER" && o.precision >= 0) {
            c.size = o.precision;
            c.scale = o.scale;
            c.type = "decimal(" + std::to_string(o.scale) + ")";
        } else if (o.name == "NUMBER" && o.scale == 0) {
            c.type = "decimal(0)";
        } else {
            c.type = "number";
        }
        return c;
    }
    // An expression: the engine knows its type only from a value, so the first
    // row decides. Text gets a display size; it does not limit the data.
    int t = have_row ? sqlite3_column_type(st, col) : SQLITE_NULL;
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        c.type = "number";
    } else {
        rt::DateTime d;
        if (t == SQLITE_TEXT && sqlite3_column_bytes(st, col) == 19 &&
            rt::DateTime::from_iso(column_text(st, col), d)) {
            c.type = "date";
        } else {
            c.size = 255;
            c.type = "char(255)";
        }
    }
    return c;
}

}  // namespace

// Compiles one statement of the Oracle dialect, with its values bound.
// Returns null after setting the failure on `t`.
// Hands a statement back: a cached one is reset for its next use.
static void release(Connection* conn, sqlite3_stmt* st) {
    if (!st) return;
    for (auto& [text, c] : conn->cache)
        if (c.stmt == st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            c.in_use = false;
            return;
        }
    sqlite3_finalize(st);
}

using detail::kStacked;

// One statement per call, as Oracle takes them: what follows the first
// statement may be blanks, comments and a closing ";" only.
static bool nothing_after(const char* tail) {
    for (const char* p = tail; p && *p; ++p) {
        if (*p == ';' || std::isspace(static_cast<unsigned char>(*p))) continue;
        std::string_view rest(p);
        if (rest.rfind("--", 0) == 0 || rest.rfind("/*", 0) == 0) {
            auto toks = dialect::tokenize(rest);
            return std::all_of(toks.begin(), toks.end(), [](const dialect::Token& k) {
                return k.kind == dialect::TokenKind::Space || k.text == ";";
            });
        }
        return false;
    }
    return true;
}

static bool bind_values(Transaction& t, Connection* conn, sqlite3_stmt* st, const rt::Value* values,
                        size_t n);

static sqlite3_stmt* compile(Transaction& t, Connection* conn, std::string_view sql,
                             const Binds& binds, dialect::Rewritten& rw, bool use_cache = false) {
    if (!conn || !conn->db) {
        set_fail(t, kNotConnected);
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (use_cache) {
        auto it = conn->cache.find(std::string(sql));
        if (it != conn->cache.end() && !it->second.in_use) {
            st = it->second.stmt;
            rw.kind = it->second.kind;
            rw.after.clear();
            it->second.in_use = true;
        }
    }
    if (!st) {
        rw = dialect::rewrite(sql);
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(conn->db, rw.sql.c_str(), int(rw.sql.size()), &st, &tail) !=
            SQLITE_OK) {
            set_fail_db(t, conn->db);
            return nullptr;
        }
        if (!st) {
            set_fail(t, "ORA-00900: invalid SQL statement");
            return nullptr;
        }
        if (!nothing_after(tail)) {
            sqlite3_finalize(st);
            set_fail(t, kStacked);
            return nullptr;
        }
        if (use_cache && rw.kind != dialect::StatementKind::Ddl && rw.after.empty()) {
            if (conn->cache.size() >= 64) conn->clear_cache();
            conn->cache[std::string(sql)] = {st, rw.kind, true};
        }
    }
    if (!bind_values(t, conn, st, binds.data(), binds.size())) {
        release(conn, st);
        return nullptr;
    }
    return st;
}

// Binds a statement's markers to their values, with Oracle's rule that an
// empty text is null. False after setting the failure on `t`.
static bool bind_values(Transaction& t, Connection* conn, sqlite3_stmt* st, const rt::Value* values,
                        size_t n) {
    int count = sqlite3_bind_parameter_count(st);
    if (int(n) != count) {
        set_fail(t, int(n) < count ? "ORA-01008: not all variables bound"
                                   : "ORA-01006: bind variable does not exist");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const rt::Value& v = values[size_t(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case rt::ValueKind::Null:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case rt::ValueKind::Integer:
                rc = sqlite3_bind_int64(st, i + 1, v.to_int());
                break;
            case rt::ValueKind::Real:
                rc = sqlite3_bind_double(st, i + 1, v.to_double());
                break;
            case rt::ValueKind::Text: {
                const std::string* s = v.text_ptr();
                // Oracle keeps no empty texts: '' binds as null.
                rc = s->empty() ? sqlite3_bind_null(st, i + 1)
                                : sqlite3_bind_text(st, i + 1, s->data(), int(s->size()),
                                                    SQLITE_TRANSIENT);
                break;
            }
            case rt::ValueKind::Date: {
                std::string s = v.to_string();
                rc = sqlite3_bind_text(st, i + 1, s.data(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            set_fail_db(t, conn->db);
            return false;
        }
    }
    return true;
}

// Opens the transaction that Oracle keeps implicitly, before a statement
// writes. IMMEDIATE takes the write lock at once (waiting out the busy
// timeout), so the read snapshot starts with the first write. `began` tells
// whether this call opened it.
static bool begin_if_writing(Transaction& t, Connection* conn, sqlite3_stmt* st, bool& began) {
    began = false;
    if (t.AutoCommit || sqlite3_stmt_readonly(st) || !sqlite3_get_autocommit(conn->db)) return true;
    if (sqlite3_exec(conn->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_fail_db(t, conn->db);
        return false;
    }
    began = true;
    return true;
}

// A database file removed (or replaced) while connected: the engine would go
// on writing into the unlinked file and report success, and the rows would
// go with it. Checked before each commit. False after setting the failure.
static bool file_still_there(Transaction& t, Connection* conn, const char* outcome) {
    int moved = 0;
    if (sqlite3_file_control(conn->db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        !moved)
        return true;
    set_fail(t,
             "The database file " + conn->path + " was removed while connected: " + outcome +
                 "; connect to the database again",
             SQLITE_READONLY_DBMOVED);
    return false;
}

static const char* kRolledBack = "the uncommitted changes were rolled back";
static const char* kNotWritten = "nothing was written";

// A statement that failed in the transaction it opened leaves nothing
// pending, so the lock goes too: a failed statement must not block others.
static void end_empty_transaction(Connection* conn, bool began) {
    if (began && !sqlite3_get_autocommit(conn->db))
        sqlite3_exec(conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- RowReader -----------------------------------------------------------------

int RowReader::column_count() const {
    return columns_;
}
namespace {

CellType cell_type(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return CellType::Integer;
        case SQLITE_FLOAT:
            return CellType::Real;
        case SQLITE_NULL:
            return CellType::Null;
        default:
            return CellType::Text;
    }
}

}  // namespace

// The cells are read through their value objects: one lookup of the column,
// then plain reads (the statement belongs to this thread).
CellType RowReader::type(int col) const {
    if (result_) return server::cell_type(result_, row_, col);
    return cell_type(sqlite3_value_type(sqlite3_column_value(stmt_, col)));
}
int64_t RowReader::integer(int col) const {
    if (result_) return server::cell_integer(result_, row_, col);
    return sqlite3_value_int64(sqlite3_column_value(stmt_, col));
}
double RowReader::real(int col) const {
    if (result_) return server::cell_real(result_, row_, col);
    return sqlite3_value_double(sqlite3_column_value(stmt_, col));
}
std::string_view RowReader::text(int col) const {
    if (result_) return server::cell_text(result_, row_, col);
    sqlite3_value* v = sqlite3_column_value(stmt_, col);
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}
void RowReader::read(Cell* out) const {
    if (result_) {
        server::read_cells(result_, row_, columns_, out);
        return;
    }
    for (int col = 0; col < columns_; ++col) {
        sqlite3_value* v = sqlite3_column_value(stmt_, col);
        Cell& c = out[col];
        c.type = cell_type(sqlite3_value_type(v));
        switch (c.type) {
            case CellType::Integer:
                c.integer = sqlite3_value_int64(v);
                break;
            case CellType::Real:
                c.real = sqlite3_value_double(v);
                break;
            case CellType::Text: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                c.text =
                    p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
                break;
            }
            default:
                break;
        }
    }
}

// ---- Transaction -----------------------------------------------------------------

Transaction::Transaction() = default;

Transaction::~Transaction() {
    rt::wipe(LogPass);  // a password left in it does not outlive it in memory
    if (!conn_) return;
    for (CursorState* c : std::vector<CursorState*>(conn_->cursors)) {
        c->finish();
        c->tran = nullptr;
    }
    conn_->clear_cache();
    // Closing without Disconnect is an abnormal end: the engine rolls back
    // (a server does so when the session ends).
    if (conn_->db) sqlite3_close_v2(conn_->db);
    conn_->server.reset();
}

bool Transaction::IsConnected() const {
    return conn_ && (conn_->db || conn_->server);
}

std::string Transaction::database_path() const {
    // Connectstring='DSN=<file>'; the DSN may sit among other key=value pairs.
    std::string dsn;
    std::string_view p = DBParm;
    for (size_t i = 0; i + 13 <= p.size(); ++i) {
        if (!rt::starts_with_name(p.substr(i), "connectstring")) continue;
        size_t k = i + 13;
        while (k < p.size() && std::isspace(static_cast<unsigned char>(p[k]))) ++k;
        if (k >= p.size() || p[k] != '=') continue;
        ++k;
        while (k < p.size() && std::isspace(static_cast<unsigned char>(p[k]))) ++k;
        char q = k < p.size() && (p[k] == '\'' || p[k] == '"') ? p[k] : 0;
        if (q) ++k;
        size_t e = q ? p.find(q, k) : p.find(',', k);
        std::string_view value =
            p.substr(k, e == std::string_view::npos ? std::string_view::npos : e - k);
        for (size_t j = 0; j + 4 <= value.size(); ++j) {
            if (!rt::starts_with_name(value.substr(j), "DSN=") ||
                (j > 0 && value[j - 1] != ';' && value[j - 1] != ' '))
                continue;
            size_t s = j + 4, f = value.find(';', s);
            dsn = rt::Trim(
                value.substr(s, f == std::string_view::npos ? std::string_view::npos : f - s));
            break;
        }
        break;
    }
    return dsn.empty() ? rt::Trim(ServerName) : dsn;
}

bool Transaction::create_database(const std::string& path, std::string* error) {
    auto fail = [&](std::string m) {
        if (error) *error = std::move(m);
        return false;
    };
    if (path.empty()) return fail("No database file named.");
    if (file_exists(path)) return fail("The database file exists already: " + path);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // New files are WAL, so that readers and one writer work side by side,
    // and carry Telvane's mark.
    const std::string init = "PRAGMA journal_mode=WAL; PRAGMA application_id=" +
                             std::to_string(static_cast<int32_t>(kApplicationId));
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, init.c_str(), nullptr, nullptr, nullptr);
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) return fail("Cannot create the database file " + path + ": " + msg);
    return true;
}

long Transaction::Connect() {
    if (IsConnected()) return set_fail(*this, "The transaction is connected already.");
    std::string path = database_path();
    if (path.empty())
        return set_fail(*this, "No database named: the DSN in DBParm and ServerName are empty.");
    if (server::is_server_text(path)) {
        std::string err;
        auto session = server::Session::open(path, LogID.empty() ? UserID : LogID, LogPass,
                                             busy_timeout_ms, err);
        if (!session) return set_fail(*this, err);
        conn_ = std::make_unique<Connection>();
        conn_->path = path;
        conn_->server = std::move(session);
        return set_ok(*this);
    }
    bool is_dir = false;
    if (!file_exists(path, &is_dir))
        return set_fail(*this, "Database file not found: " + path, SQLITE_CANTOPEN);
    if (is_dir)
        return set_fail(*this, "Not a database file: " + path + " is a folder.", SQLITE_CANTOPEN);

    // Nothing is written into a file that is no Telvane database: the header
    // is read before the engine opens it.
    const FileHeader header = read_header(path);
    if (header.empty)
        return set_fail(*this, path + " is not a Telvane database: the file is empty.",
                        SQLITE_NOTADB);
    if (!header.sqlite)
        return set_fail(*this, path + " is not a Telvane database: file is not a database.",
                        SQLITE_NOTADB);

    auto conn = std::make_unique<Connection>();
    conn->path = path;
    conn->owner = rt::Upper(LogID.empty() ? UserID : LogID);
    // No URI names and no creation: the DSN is a plain file name. A
    // connection belongs to the user-interface thread alone, so SQLite's own
    // locking of every call (a tenth of a large fetch) is left out.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &conn->db, flags, nullptr);
    auto fail_open = [&](const std::string& what) {
        std::string m = conn->db ? sqlite3_errmsg(conn->db) : "out of memory";
        long code = conn->db ? sqlite3_extended_errcode(conn->db) : SQLITE_NOMEM;
        if (conn->db) sqlite3_close_v2(conn->db);
        conn->db = nullptr;
        return set_fail(*this, what + path + ": " + m, code);
    };
    if (rc != SQLITE_OK) return fail_open("Cannot open the database ");
    // Before the first read: another program checkpointing or closing holds
    // the file for a moment, and the schema read must wait it out too.
    sqlite3_busy_timeout(conn->db, busy_timeout_ms);
    const char* kProbe = "SELECT count(*) FROM sqlite_schema";
    // Reading the schema proves the file is a database (a corrupt or foreign
    // file fails here rather than at the first statement).
    rc = sqlite3_exec(conn->db, kProbe, nullptr, nullptr, nullptr);
    // A WAL file that this user may only read, in a folder where the engine
    // cannot make its index file, is read as unchanging, unless a log of
    // changes lies beside it that only a writer could replay.
    std::error_code ec;
    if (rc != SQLITE_OK && header.wal && sqlite3_db_readonly(conn->db, "main") == 1 &&
        (!std::filesystem::exists(path + "-wal", ec) ||
         std::filesystem::file_size(path + "-wal", ec) == 0)) {
        sqlite3_close_v2(conn->db);
        conn->db = nullptr;
        rc = sqlite3_open_v2(
            immutable_uri(path).c_str(), &conn->db,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) return fail_open("Cannot open the database ");
        sqlite3_busy_timeout(conn->db, busy_timeout_ms);
        rc = sqlite3_exec(conn->db, kProbe, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return fail_open("Cannot use the database ");
    sqlite3_extended_result_codes(conn->db, 1);
    // "x" must be a name, never a text that happens to fit.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Files made before the mark existed are known by the data dictionary.
    if (header.app_id != kApplicationId) {
        sqlite3_stmt* st = nullptr;
        bool dictionary = sqlite3_prepare_v2(conn->db,
                                             "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                             "upper(name) = 'QRYCOL'",
                                             -1, &st, nullptr) == SQLITE_OK &&
                          sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!dictionary) {
            sqlite3_close_v2(conn->db);
            conn->db = nullptr;
            return set_fail(*this, path + " is not a Telvane database: it has no Telvane tables.",
                            SQLITE_NOTADB);
        }
    }
    // The journal mode stays as the file has it (create_database makes WAL
    // files); the lighter syncing is safe in WAL mode only.
    if (header.wal && !sqlite3_db_readonly(conn->db, "main"))
        sqlite3_exec(conn->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(conn->db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(conn->db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    std::string err;
    if (!dialect::install(conn->db, &conn->owner, err)) {
        sqlite3_close_v2(conn->db);
        return set_fail(*this, "Cannot prepare the database connection: " + err);
    }
    conn_ = std::move(conn);
    return set_ok(*this);
}

long Transaction::Disconnect() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    for (CursorState* c : std::vector<CursorState*>(conn_->cursors)) c->finish();
    conn_->clear_cache();
    if (conn_->server) {
        long rc = conn_->server->disconnect(*this);
        conn_.reset();
        return rc;
    }
    long result = 0;
    if (!sqlite3_get_autocommit(conn_->db) && !file_still_there(*this, conn_.get(), kRolledBack)) {
        result = -1;  // closing rolls back
    } else if (!sqlite3_get_autocommit(conn_->db) &&
               sqlite3_exec(conn_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_fail_db(*this, conn_->db);
        result = -1;
    }
    sqlite3_close_v2(conn_->db);
    conn_.reset();
    return result == 0 ? set_ok(*this) : result;
}

bool Transaction::names_server(std::string_view text) {
    return server::is_server_text(text);
}

long Transaction::run_server_script(std::string_view script) {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    if (!conn_->server) return set_fail(*this, "Only a database server runs a script.");
    return conn_->server->script(*this, script);
}

long Transaction::Commit() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    if (conn_->server) return conn_->server->commit(*this);
    if (sqlite3_get_autocommit(conn_->db)) return set_ok(*this);
    if (!file_still_there(*this, conn_.get(), kRolledBack)) {
        std::string text = SQLErrText;
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return set_fail(*this, std::move(text), SQLITE_READONLY_DBMOVED);
    }
    if (sqlite3_exec(conn_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return set_fail_db(*this, conn_->db);
    return set_ok(*this);
}

long Transaction::Rollback() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    if (conn_->server) return conn_->server->rollback(*this);
    if (sqlite3_get_autocommit(conn_->db)) return set_ok(*this);
    if (sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return set_fail_db(*this, conn_->db);
    return set_ok(*this);
}

long Transaction::ExecuteImmediate(std::string_view sql, const Binds& binds) {
    dialect::Rewritten rw;
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    if (detail::refuse_nul(*this, sql)) return -1;
    if (conn_->server) return conn_->server->execute(*this, sql, binds);
    if (!conn_->cache.count(std::string(sql))) {
        dialect::Rewritten peek = dialect::rewrite(sql);
        if (peek.kind == dialect::StatementKind::Commit ||
            peek.kind == dialect::StatementKind::Rollback) {
            // "COMMIT; DELETE ..." would otherwise commit and drop the rest.
            auto toks = dialect::tokenize(sql);
            auto semi = std::find_if(toks.begin(), toks.end(), [](const dialect::Token& k) {
                return k.kind != dialect::TokenKind::Space && k.text == ";";
            });
            if (std::any_of(semi, toks.end(), [](const dialect::Token& k) {
                    return k.kind != dialect::TokenKind::Space && k.text != ";";
                }))
                return set_fail(*this, kStacked);
            return peek.kind == dialect::StatementKind::Commit ? Commit() : Rollback();
        }
        // DDL commits what is pending first, as Oracle does, even if it fails.
        if (peek.kind == dialect::StatementKind::Ddl && Commit() != 0) return SQLCode;
    }
    sqlite3_stmt* st = compile(*this, conn_.get(), sql, binds, rw, true);
    if (!st) return SQLCode;
    sqlite3* db = conn_->db;
    bool ddl = rw.kind == dialect::StatementKind::Ddl;
    bool wrapped = ddl && !rw.after.empty();
    if (wrapped && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        release(conn_.get(), st);
        return set_fail_db(*this, db);
    }
    bool began = false;
    if (!ddl && !begin_if_writing(*this, conn_.get(), st, began)) {
        release(conn_.get(), st);
        return SQLCode;
    }
    bool was_pending = !sqlite3_get_autocommit(db);
    bool writes = !sqlite3_stmt_readonly(st);
    // A statement that commits itself (AutoCommit, DDL) is its own commit.
    if (writes && (wrapped || !was_pending) && !file_still_there(*this, conn_.get(), kNotWritten)) {
        std::string text = SQLErrText;
        release(conn_.get(), st);
        if (wrapped) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return set_fail(*this, std::move(text), SQLITE_READONLY_DBMOVED);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        set_fail_db(*this, db);
        release(conn_.get(), st);
        if (wrapped)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        else if (began)
            end_empty_transaction(conn_.get(), began);
        else
            note_lost_transaction(*this, was_pending, db);
        return -1;
    }
    release(conn_.get(), st);
    long rows = writes && !ddl ? long(sqlite3_changes(db)) : 0;
    if (wrapped) {
        for (const std::string& extra : rw.after) {
            if (sqlite3_exec(db, extra.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                set_fail_db(*this, db);
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return -1;
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            set_fail_db(*this, db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return -1;
        }
    }
    return set_ok(*this, rows);
}

long Transaction::SelectInto(std::string_view sql, const Binds& binds,
                             std::initializer_list<Target> targets) {
    if (detail::refuse_nul(*this, sql)) return -1;
    if (conn_ && conn_->server) return conn_->server->select_into(*this, sql, binds, targets);
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(*this, conn_.get(), sql, binds, rw, true);
    if (!st) return SQLCode;
    // A query, or a write that returns its rows; anything else (the engine's
    // PRAGMA) would change the connection with no row to give.
    if (rw.kind != dialect::StatementKind::Query && rw.kind != dialect::StatementKind::Dml) {
        release(conn_.get(), st);
        return set_fail(*this, "ORA-00900: invalid SQL statement: not a SELECT");
    }
    if (long(targets.size()) > sqlite3_column_count(st)) {
        release(conn_.get(), st);
        return set_fail(*this, "ORA-01007: variable not in select list");
    }
    bool began = false;
    if (!begin_if_writing(*this, conn_.get(), st, began)) {
        release(conn_.get(), st);
        return SQLCode;
    }
    if (!sqlite3_stmt_readonly(st) && sqlite3_get_autocommit(conn_->db) &&
        !file_still_there(*this, conn_.get(), kNotWritten)) {
        release(conn_.get(), st);
        return -1;
    }
    long result;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        result = set_no_row(*this);
    } else if (rc != SQLITE_ROW) {
        result = set_fail_db(*this, conn_->db);
    } else {
        // Convert the first row before looking for a second, but write the
        // targets only when there is exactly one.
        std::string err;
        std::vector<char> dates = date_columns(st);
        int col = 0;
        bool ok = true;
        for (const Target& t : targets) {
            bool d = dates[size_t(col)];
            if (!store(t, st, col++, d, false, err)) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            result = set_fail(*this, err);
        } else {
            // The row's values do not survive the second step, so they go into
            // scratch targets of the same types first.
            std::vector<Target> tv(targets);
            struct Scratch {
                std::string s;
                long l;
                long long ll;
                int i;
                int16_t h;
                double d;
                float f;
                rt::Value v;
                rt::NString n;
                rt::DateTime t;
            };
            std::vector<Scratch> scratch(tv.size());
            std::vector<Target> tmp;
            for (size_t k = 0; k < tv.size(); ++k) {
                Scratch& s = scratch[k];
                tmp.push_back(std::visit(
                    [&](auto* p) -> Target {
                        using T = std::remove_pointer_t<decltype(p)>;
                        if constexpr (std::is_same_v<T, std::string>)
                            return &s.s;
                        else if constexpr (std::is_same_v<T, long>)
                            return &s.l;
                        else if constexpr (std::is_same_v<T, long long>)
                            return &s.ll;
                        else if constexpr (std::is_same_v<T, int>)
                            return &s.i;
                        else if constexpr (std::is_same_v<T, int16_t>)
                            return &s.h;
                        else if constexpr (std::is_same_v<T, double>)
                            return &s.d;
                        else if constexpr (std::is_same_v<T, float>)
                            return &s.f;
                        else if constexpr (std::is_same_v<T, rt::Value>)
                            return &s.v;
                        else if constexpr (std::is_same_v<T, rt::NString>)
                            return &s.n;
                        else
                            return &s.t;
                    },
                    tv[k]));
            }
            for (size_t k = 0; k < tmp.size(); ++k) store(tmp[k], st, int(k), dates[k], true, err);
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                result = set_fail(
                    *this, "ORA-01422: exact fetch returns more than requested number of rows");
            } else if (rc != SQLITE_DONE) {
                result = set_fail_db(*this, conn_->db);
            } else {
                for (size_t k = 0; k < tv.size(); ++k) {
                    Scratch& s = scratch[k];
                    std::visit(
                        [&](auto* p) {
                            using T = std::remove_pointer_t<decltype(p)>;
                            if constexpr (std::is_same_v<T, std::string>)
                                *p = std::move(s.s);
                            else if constexpr (std::is_same_v<T, long>)
                                *p = s.l;
                            else if constexpr (std::is_same_v<T, long long>)
                                *p = s.ll;
                            else if constexpr (std::is_same_v<T, int>)
                                *p = s.i;
                            else if constexpr (std::is_same_v<T, int16_t>)
                                *p = s.h;
                            else if constexpr (std::is_same_v<T, double>)
                                *p = s.d;
                            else if constexpr (std::is_same_v<T, float>)
                                *p = s.f;
                            else if constexpr (std::is_same_v<T, rt::Value>)
                                *p = std::move(s.v);
                            else if constexpr (std::is_same_v<T, rt::NString>)
                                *p = std::move(s.n);
                            else
                                *p = s.t;
                        },
                        tv[k]);
                }
                result = set_ok(*this, 1);
            }
        }
    }
    release(conn_.get(), st);
    if (result == -1) end_empty_transaction(conn_.get(), began);
    return result;
}

Cursor Transaction::Declare(std::string sql) {
    if (!IsConnected())
        set_fail(*this, kNotConnected);
    else
        set_ok(*this);
    return Cursor(this, std::move(sql), nullptr);
}

bool Transaction::describe_select(std::string_view sql, std::vector<ColumnInfo>& columns,
                                  std::string& error) {
    columns.clear();
    if (detail::refuse_nul(*this, sql)) {
        error = SQLErrText;
        return false;
    }
    if (conn_ && conn_->server) return conn_->server->describe(*this, sql, columns, error);
    dialect::Rewritten rw;
    // Unbound markers read as null, so a statement with markers describes too.
    sqlite3_stmt* st = nullptr;
    if (!IsConnected()) {
        set_fail(*this, kNotConnected);
    } else {
        rw = dialect::rewrite(sql);
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(conn_->db, rw.sql.c_str(), int(rw.sql.size()), &st, &tail) !=
            SQLITE_OK)
            set_fail_db(*this, conn_->db);
        else if (st && !nothing_after(tail))
            set_fail(*this, kStacked);
        else if (!st || rw.kind != dialect::StatementKind::Query || sqlite3_column_count(st) == 0 ||
                 !sqlite3_stmt_readonly(st))
            set_fail(*this, "ORA-00900: invalid SQL statement: not a SELECT");
        else
            set_ok(*this);
    }
    if (SQLCode != 0) {
        if (st) sqlite3_finalize(st);
        error = SQLErrText;
        return false;
    }
    int n = sqlite3_column_count(st);
    bool need_row = false;
    for (int i = 0; i < n; ++i)
        if (!sqlite3_column_decltype(st, i)) need_row = true;
    bool have_row = false;
    if (need_row) {
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            set_fail_db(*this, conn_->db);
            sqlite3_finalize(st);
            error = SQLErrText;
            return false;
        }
        have_row = rc == SQLITE_ROW;
    }
    for (int i = 0; i < n; ++i) columns.push_back(column_info(st, i, have_row));
    sqlite3_finalize(st);
    error.clear();
    return true;
}

long Transaction::retrieve(std::string_view sql, const Binds& binds,
                           const std::function<bool(const RowReader&)>& on_row,
                           std::vector<ColumnInfo>* columns) {
    if (detail::refuse_nul(*this, sql)) return -1;
    if (conn_ && conn_->server) return conn_->server->retrieve(*this, sql, binds, on_row, columns);
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(*this, conn_.get(), sql, binds, rw);
    if (!st) return SQLCode;
    int n = sqlite3_column_count(st);
    // A report only reads: a statement that writes and also returns rows
    // (DELETE ... RETURNING), or the engine's own PRAGMA, is no SELECT.
    if (n == 0 || rw.kind != dialect::StatementKind::Query || !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        return set_fail(*this, "ORA-00900: invalid SQL statement: not a SELECT");
    }
    int rc = sqlite3_step(st);
    if (columns) {
        columns->clear();
        for (int i = 0; i < n; ++i) columns->push_back(column_info(st, i, rc == SQLITE_ROW));
    }
    RowReader row(st, n);
    long count = 0;
    while (rc == SQLITE_ROW) {
        ++count;
        if (!on_row(row)) break;
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        set_fail_db(*this, conn_->db);
        sqlite3_finalize(st);
        SQLNRows = count;
        return -1;
    }
    sqlite3_finalize(st);
    return set_ok(*this, count);
}

bool describe_select(Transaction& tran, std::string_view sql, std::vector<ColumnInfo>& columns,
                     std::string& error) {
    return tran.describe_select(sql, columns, error);
}

// ---- Cursor --------------------------------------------------------------------

Cursor::Cursor() = default;
Cursor::Cursor(Transaction* tran, std::string sql, StagingArea* area)
    : state_(std::make_unique<CursorState>()) {
    state_->tran = tran;
    state_->sql = std::move(sql);
    state_->area = area;
}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

bool Cursor::IsOpen() const {
    return state_ && (state_->stmt || state_->rows);
}

long Cursor::Open(const Binds& binds) {
    if (!state_) return -1;
    CursorState& s = *state_;
    if (s.area) {
        // A dynamic cursor takes the statement prepared last in its area.
        s.tran = s.area->transaction();
        s.sql = s.area->text();
    }
    if (!s.tran) return -1;
    Transaction& t = *s.tran;
    s.finish();  // opening an open cursor starts it again
    if (detail::refuse_nul(t, s.sql)) return -1;
    if (t.conn_ && t.conn_->server) {
        s.rows = t.conn_->server->open_cursor(t, s.sql, binds);
        if (!s.rows) return t.SQLCode;
        s.conn = t.conn_.get();
        s.conn->cursors.push_back(&s);
        return t.SQLCode;
    }
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(t, t.conn_.get(), s.sql, binds, rw);
    if (!st) return t.SQLCode;
    // A cursor reads: a statement that writes and returns rows (DELETE ...
    // RETURNING) would change the data at its first fetch outside the
    // transaction's rules, so it is no cursor's statement, as in Oracle.
    if (sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        return set_fail(t, "ORA-00900: invalid SQL statement: a cursor needs a SELECT");
    }
    s.stmt = st;
    s.done = false;
    s.is_date = date_columns(st);
    s.conn = t.conn_.get();
    s.conn->cursors.push_back(&s);
    return set_ok(t);
}

long Cursor::Fetch(std::initializer_list<Target> targets) {
    if (!state_ || !state_->tran) return -1;
    CursorState& s = *state_;
    Transaction& t = *s.tran;
    if (s.rows) return s.conn->server->fetch(t, *s.rows, targets);
    if (!s.stmt) return set_fail(t, "ORA-01001: invalid cursor");
    if (s.done) return set_no_row(t);
    if (long(targets.size()) > sqlite3_column_count(s.stmt))
        return set_fail(t, "ORA-01007: variable not in select list");
    int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE) {
        // Stepping again would start the query over, so remember the end.
        s.done = true;
        return set_no_row(t);
    }
    if (rc != SQLITE_ROW) {
        s.done = true;
        return set_fail_db(t, sqlite3_db_handle(s.stmt));
    }
    std::string err;
    if (!deliver(s.stmt, targets, s.is_date, s.staged, err)) return set_fail(t, err);
    return set_ok(t, 1);
}

long Cursor::Close() {
    if (!state_ || !state_->tran) return -1;
    Transaction& t = *state_->tran;
    if (!state_->stmt && !state_->rows) return set_fail(t, "ORA-01001: invalid cursor");
    state_->finish();
    return set_ok(t);
}

// ---- dynamic SQL -----------------------------------------------------------------

long StagingArea::Prepare(Transaction& tran, std::string sql) {
    tran_ = &tran;
    sql_ = std::move(sql);
    if (!tran.IsConnected()) return set_fail(tran, kNotConnected);
    if (detail::refuse_nul(tran, sql_)) return -1;
    if (tran.conn_->server) return tran.conn_->server->prepare(tran, sql_);
    dialect::Rewritten rw = dialect::rewrite(sql_);
    sqlite3_stmt* st = nullptr;
    sqlite3* db = tran.conn_->db;
    if (sqlite3_prepare_v2(db, rw.sql.c_str(), int(rw.sql.size()), &st, nullptr) != SQLITE_OK)
        return set_fail_db(tran, db);
    sqlite3_finalize(st);
    return set_ok(tran);
}

long StagingArea::Execute(const Binds& values) {
    if (!tran_) return -1;
    return tran_->ExecuteImmediate(sql_, values);
}

bool StagingArea::Describe(std::vector<ColumnInfo>& columns, std::string& error) {
    if (!tran_) {
        error = "Nothing prepared.";
        return false;
    }
    return tran_->describe_select(sql_, columns, error);
}

DynamicCursor::DynamicCursor(StagingArea& area) : Cursor(area.transaction(), area.text(), &area) {}

// ---- BulkInsert ------------------------------------------------------------------

namespace {

// Rows held before a batch is written; a server's batch also stops at a size.
constexpr long kBatchRows = 5000;
constexpr size_t kBatchBytes = size_t(8) << 20;

}  // namespace

struct BulkInsert::Impl {
    Impl(Transaction& t, std::string name) : tran(t), table(std::move(name)) {}
    Transaction& tran;
    std::string table;
    size_t width = 0;
    std::string refused;  // why the names cannot be loaded
    std::string head, tuple, copy_sql;
    long taken = 0, written = 0;
    Binds values;      // a file's batch, row after row
    std::string data;  // a server's batch, in COPY's text format
    long held = 0;     // rows of a server's batch

    // INSERT of `n` rows.
    std::string insert_sql(long n) const {
        std::string sql = head;
        for (long i = 0; i < n; ++i) sql += (i ? ", " : "") + tuple;
        return sql;
    }
    // `text` (the database's) for the row `row` of this load, 0: none.
    long fail(long row, const std::string& text) {
        long code = tran.SQLDBCode;
        // A lost connection is no fault of a row, and reads as everywhere else.
        if (text.rfind(detail::kConnectionLost, 0) == 0) return set_fail(tran, text, code);
        return set_fail(tran, table + (row > 0 ? " row " + std::to_string(row) : "") + ": " + text,
                        code);
    }
};

BulkInsert::BulkInsert(Transaction& tran, std::string table, std::vector<std::string> columns)
    : impl_(std::make_unique<Impl>(tran, std::move(table))) {
    Impl& m = *impl_;
    m.width = columns.size();
    if (!rt::plain_sql_name(m.table)) m.refused = "not a plain table name";
    std::string list, markers;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!rt::plain_sql_name(columns[i])) m.refused = "not a plain column name: " + columns[i];
        list += (i ? ", " : "") + columns[i];
        markers += i ? ", ?" : "?";
    }
    if (columns.empty()) m.refused = "no columns";
    m.head = "INSERT INTO " + m.table + " (" + list + ") VALUES ";
    m.tuple = "(" + markers + ")";
    m.copy_sql = "COPY " + m.table + " (" + list + ") FROM STDIN";
}

BulkInsert::~BulkInsert() = default;

long BulkInsert::rows() const {
    return impl_->taken;
}

long BulkInsert::add(const Binds& row) {
    return add(Binds(row));
}

long BulkInsert::add(Binds&& row) {
    Impl& m = *impl_;
    Transaction& t = m.tran;
    if (!t.IsConnected()) return set_fail(t, kNotConnected);
    if (!m.refused.empty()) return set_fail(t, m.table + ": " + m.refused);
    const long number = m.taken + 1;
    if (row.size() != m.width)
        return set_fail(t, m.table + " row " + std::to_string(number) + ": " +
                               std::to_string(row.size()) + " values for " +
                               std::to_string(m.width) + " columns");
    if (t.conn_->server) {
        std::string err;
        const size_t before = m.data.size();
        if (!server::copy_row(m.data, row, err)) {
            m.data.resize(before);
            return set_fail(t, m.table + " row " + std::to_string(number) + ": " + err);
        }
        ++m.held;
    } else {
        m.values.insert(m.values.end(), std::make_move_iterator(row.begin()),
                        std::make_move_iterator(row.end()));
        ++m.held;
    }
    ++m.taken;
    if (m.held >= kBatchRows || m.data.size() >= kBatchBytes) return finish();
    return set_ok(t);
}

long BulkInsert::finish() {
    Impl& m = *impl_;
    Transaction& t = m.tran;
    if (!t.IsConnected()) return set_fail(t, kNotConnected);
    if (!m.refused.empty()) return set_fail(t, m.table + ": " + m.refused);
    if (t.conn_->server) {
        if (m.held == 0) return set_ok(t);
        long line = 0;
        const long first = m.written + 1;
        if (t.conn_->server->copy_in(t, m.copy_sql, m.data, line) != 0) {
            m.data.clear();
            m.written += m.held;
            m.held = 0;
            return m.fail(line > 0 ? first + line - 1 : 0, t.SQLErrText);
        }
        m.data.clear();
        m.written += m.held;
        const long n = m.held;
        m.held = 0;
        return set_ok(t, n);
    }
    if (m.values.empty()) return set_ok(t);
    // Emptied when the batch ends, keeping its memory for the next one.
    struct Empty {
        Impl& m;
        ~Empty() {
            m.values.clear();
            m.held = 0;
        }
    } empty{m};
    const Binds& values = m.values;
    const long count = long(values.size() / m.width);
    const long first = m.written + 1;
    m.written += count;
    Connection* conn = t.conn_.get();
    sqlite3* db = conn->db;
    // Like one statement: a batch that fails undoes itself; the first write
    // of a transaction opens it and takes the write lock.
    const bool began = sqlite3_get_autocommit(db);
    if (sqlite3_exec(db, began ? "BEGIN IMMEDIATE" : "SAVEPOINT telvane_bulk", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        set_fail_db(t, db);
        return m.fail(0, t.SQLErrText);
    }
    auto undo = [&] {
        if (began) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else if (!sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, "ROLLBACK TO telvane_bulk; RELEASE telvane_bulk", nullptr, nullptr,
                         nullptr);
        } else {
            t.SQLErrText += " (the uncommitted changes were rolled back)";
        }
    };
    // Several rows to a statement: the engine's work per statement is then
    // shared by the rows (well below its limit of bound values).
    const long per = std::max<long>(1, std::min<long>(64, long(16000 / m.width)));
    sqlite3_stmt* st = nullptr;
    long st_rows = 0;
    long failed = 0;  // the row that failed, 0 for none
    for (long at = 0; at < count && !failed; at += per) {
        const long n = std::min(per, count - at);
        const rt::Value* chunk = values.data() + size_t(at) * m.width;
        bool bound;
        if (n != st_rows) {
            sqlite3_finalize(st);
            dialect::Rewritten rw;
            st = compile(t, conn, m.insert_sql(n), Binds(chunk, chunk + size_t(n) * m.width), rw);
            st_rows = st ? n : 0;
            if (!st) {  // no such table or column: no row is to blame
                undo();
                return m.fail(0, t.SQLErrText);
            }
            bound = true;
        } else {
            sqlite3_reset(st);
            bound = bind_values(t, conn, st, chunk, size_t(n) * m.width);
        }
        if (bound && sqlite3_step(st) == SQLITE_DONE) continue;
        if (bound) set_fail_db(t, db);
        failed = first + at;
        // Which row: the rows of the failed statement one at a time (the
        // statement undid itself; the batch is undone below anyway).
        if (n > 1) {
            sqlite3_finalize(st);
            st = nullptr;
            st_rows = 0;
            dialect::Rewritten rw;
            sqlite3_stmt* one =
                compile(t, conn, m.insert_sql(1), Binds(chunk, chunk + m.width), rw);
            for (long i = 0; one && i < n; ++i) {
                if (i) sqlite3_reset(one);
                if ((i == 0 || bind_values(t, conn, one, chunk + size_t(i) * m.width, m.width)) &&
                    sqlite3_step(one) == SQLITE_DONE)
                    continue;
                set_fail_db(t, db);
                failed = first + at + i;
                break;
            }
            sqlite3_finalize(one);
        }
    }
    sqlite3_finalize(st);
    if (failed) {
        undo();
        return m.fail(failed, t.SQLErrText);
    }
    const char* end = began ? (t.AutoCommit ? "COMMIT" : nullptr) : "RELEASE telvane_bulk";
    if (began && t.AutoCommit && !file_still_there(t, conn, kNotWritten)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return m.fail(0, t.SQLErrText);
    }
    if (end && sqlite3_exec(db, end, nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_fail_db(t, db);
        if (began) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return m.fail(0, t.SQLErrText);
    }
    return set_ok(t, count);
}

}  // namespace rt::db
