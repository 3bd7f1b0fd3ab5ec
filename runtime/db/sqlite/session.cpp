#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "runtime/db/detail/sql_status.h"
#include "runtime/db/sqlite/driver.h"
#include "runtime/db/sqlite/errors.h"
#include "runtime/db/sqlite/values.h"

namespace rt::db::sqlite {

using detail::kStacked;
using detail::set_fail;
using detail::set_no_row;
using detail::set_ok;

namespace {

// Returns null after setting the failure on `t`.
// Hands a statement back: a cached one is reset for its next use.
void release(SqliteDriver* conn, sqlite3_stmt* st) {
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

// The first step of a query. When another user changed the schema since
// this connection read it, the engine prepares the statement again by
// itself, but beside users that keep making and dropping tables it can run
// out of its few tries and report "database schema has changed" for a
// query that is sound; nothing has been read yet, so trying on is safe.
// Bounded: about half a second at most.
int first_step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    for (int attempt = 0; (rc & 0xff) == SQLITE_SCHEMA && attempt < 100; ++attempt) {
        sqlite3_reset(st);
        sqlite3_sleep(5);
        rc = sqlite3_step(st);
    }
    return rc;
}

// One statement per call, as Oracle takes them: what follows the first
// statement may be blanks, comments and a closing ";" only.
bool nothing_after(const char* tail) {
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

sqlite3_stmt* compile(Transaction& t, SqliteDriver* conn, std::string_view sql, const Binds& binds,
                      dialect::Rewritten& rw, bool use_cache = false) {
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
    if (!bind_values(t, st, binds.data(), binds.size())) {
        release(conn, st);
        return nullptr;
    }
    return st;
}

// Opens the transaction that Oracle keeps implicitly, before a statement
// writes. IMMEDIATE takes the write lock at once (waiting out the busy
// timeout), so the read snapshot starts with the first write. `began` tells
// whether this call opened it.
bool begin_if_writing(Transaction& t, SqliteDriver* conn, sqlite3_stmt* st, bool& began) {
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
bool file_still_there(Transaction& t, SqliteDriver* conn, const char* outcome) {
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

// A statement that failed in the transaction it opened leaves nothing
// pending, so the lock goes too: a failed statement must not block others.
void end_empty_transaction(SqliteDriver* conn, bool began) {
    if (began && !sqlite3_get_autocommit(conn->db))
        sqlite3_exec(conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

SqliteDriver::SqliteDriver(sqlite3* db_, std::string path_, std::string owner_)
    : db(db_), path(std::move(path_)), owner(std::move(owner_)) {}

SqliteDriver::~SqliteDriver() {
    clear_cache();
    if (db) sqlite3_close_v2(db);
}

long SqliteDriver::execute(Transaction& t, std::string_view sql, const Binds& binds) {
    dialect::Rewritten rw;
    if (!cache.count(std::string(sql))) {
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
                return set_fail(t, kStacked);
            return peek.kind == dialect::StatementKind::Commit ? commit(t) : rollback(t);
        }
        // DDL commits what is pending first, as Oracle does, even if it fails.
        if (peek.kind == dialect::StatementKind::Ddl && commit(t) != 0) return t.SQLCode;
    }
    sqlite3_stmt* st = compile(t, this, sql, binds, rw, true);
    if (!st) return t.SQLCode;
    bool ddl = rw.kind == dialect::StatementKind::Ddl;
    bool wrapped = ddl && !rw.after.empty();
    if (wrapped && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        release(this, st);
        return set_fail_db(t, db);
    }
    bool began = false;
    if (!ddl && !begin_if_writing(t, this, st, began)) {
        release(this, st);
        return t.SQLCode;
    }
    bool was_pending = !sqlite3_get_autocommit(db);
    bool writes = !sqlite3_stmt_readonly(st);
    // A statement that commits itself (t.AutoCommit, DDL) is its own commit.
    if (writes && (wrapped || !was_pending) && !file_still_there(t, this, kNotWritten)) {
        std::string text = t.SQLErrText;
        release(this, st);
        if (wrapped) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return set_fail(t, std::move(text), SQLITE_READONLY_DBMOVED);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        set_fail_db(t, db);
        release(this, st);
        if (wrapped)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        else if (began)
            end_empty_transaction(this, began);
        else
            note_lost_transaction(t, was_pending, db);
        return -1;
    }
    release(this, st);
    long rows = writes && !ddl ? long(sqlite3_changes(db)) : 0;
    if (wrapped) {
        for (const std::string& extra : rw.after) {
            if (sqlite3_exec(db, extra.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                set_fail_db(t, db);
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return -1;
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            set_fail_db(t, db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return -1;
        }
    }
    return set_ok(t, rows);
}

namespace {

// Targets of the same types as the caller's, for a row whose values must
// outlive the step that looks for a second row.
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

Target scratch_for(Scratch& s, const Target& target) {
    return std::visit(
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
        target);
}

void move_out(Scratch& s, const Target& target) {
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
        target);
}

// The row the statement stepped to into the targets, when it is the only
// one: converted first, kept in scratch targets over the step that looks for
// a second row, and written only when there is none.
long single_row(Transaction& t, sqlite3_stmt* st, std::initializer_list<Target> targets) {
    std::string err;
    std::vector<char> dates = date_columns(st);
    int col = 0;
    for (const Target& target : targets) {
        bool d = dates[size_t(col)];
        if (!store(target, st, col++, d, false, err)) return set_fail(t, err);
    }
    std::vector<Target> tv(targets);
    std::vector<Scratch> scratch(tv.size());
    for (size_t k = 0; k < tv.size(); ++k)
        store(scratch_for(scratch[k], tv[k]), st, int(k), dates[k], true, err);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return set_fail(t, "ORA-01422: exact fetch returns more than requested number of rows");
    if (rc != SQLITE_DONE) return set_fail_db(t, sqlite3_db_handle(st));
    for (size_t k = 0; k < tv.size(); ++k) move_out(scratch[k], tv[k]);
    return set_ok(t, 1);
}

}  // namespace

long SqliteDriver::select_into(Transaction& t, std::string_view sql, const Binds& binds,
                               std::initializer_list<Target> targets) {
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(t, this, sql, binds, rw, true);
    if (!st) return t.SQLCode;
    // A query, or a write that returns its rows; anything else (the engine's
    // PRAGMA) would change the connection with no row to give.
    if (rw.kind != dialect::StatementKind::Query && rw.kind != dialect::StatementKind::Dml) {
        release(this, st);
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    }
    if (long(targets.size()) > sqlite3_column_count(st)) {
        release(this, st);
        return set_fail(t, "ORA-01007: variable not in select list");
    }
    bool began = false;
    if (!begin_if_writing(t, this, st, began)) {
        release(this, st);
        return t.SQLCode;
    }
    if (!sqlite3_stmt_readonly(st) && sqlite3_get_autocommit(db) &&
        !file_still_there(t, this, kNotWritten)) {
        release(this, st);
        return -1;
    }
    long result;
    int rc = first_step(st);
    if (rc == SQLITE_DONE)
        result = set_no_row(t);
    else if (rc != SQLITE_ROW)
        result = set_fail_db(t, db);
    else
        result = single_row(t, st, targets);
    release(this, st);
    if (result == -1) end_empty_transaction(this, began);
    return result;
}

bool SqliteDriver::describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                            std::string& error) {
    dialect::Rewritten rw;
    // Unbound markers read as null, so a statement with markers describes too.
    sqlite3_stmt* st = nullptr;
    rw = dialect::rewrite(sql);
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, rw.sql.c_str(), int(rw.sql.size()), &st, &tail) != SQLITE_OK)
        set_fail_db(t, db);
    else if (st && !nothing_after(tail))
        set_fail(t, kStacked);
    else if (!st || rw.kind != dialect::StatementKind::Query || sqlite3_column_count(st) == 0 ||
             !sqlite3_stmt_readonly(st))
        set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    else
        set_ok(t);
    if (t.SQLCode != 0) {
        if (st) sqlite3_finalize(st);
        error = t.SQLErrText;
        return false;
    }
    int n = sqlite3_column_count(st);
    bool need_row = false;
    for (int i = 0; i < n; ++i)
        if (!sqlite3_column_decltype(st, i)) need_row = true;
    bool have_row = false;
    if (need_row) {
        int rc = first_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            set_fail_db(t, db);
            sqlite3_finalize(st);
            error = t.SQLErrText;
            return false;
        }
        have_row = rc == SQLITE_ROW;
    }
    for (int i = 0; i < n; ++i) columns.push_back(column_info(st, i, have_row));
    sqlite3_finalize(st);
    error.clear();
    return true;
}

long SqliteDriver::retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                            const std::function<bool(const RowReader&)>& on_row,
                            std::vector<ColumnInfo>* columns) {
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(t, this, sql, binds, rw);
    if (!st) return t.SQLCode;
    int n = sqlite3_column_count(st);
    // A report only reads: a statement that writes and also returns rows
    // (DELETE ... RETURNING), or the engine's own PRAGMA, is no SELECT.
    if (n == 0 || rw.kind != dialect::StatementKind::Query || !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    }
    int rc = first_step(st);
    if (columns) {
        columns->clear();
        for (int i = 0; i < n; ++i) columns->push_back(column_info(st, i, rc == SQLITE_ROW));
    }
    const RowReader row = detail::RowAccess::of_statement(st, n);
    long count = 0;
    while (rc == SQLITE_ROW) {
        ++count;
        if (!on_row(row)) break;
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        set_fail_db(t, db);
        sqlite3_finalize(st);
        t.SQLNRows = count;
        return -1;
    }
    sqlite3_finalize(st);
    return set_ok(t, count);
}

long SqliteDriver::commit(Transaction& t) {
    if (sqlite3_get_autocommit(db)) return set_ok(t);
    if (!file_still_there(t, this, kRolledBack)) {
        std::string text = t.SQLErrText;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return set_fail(t, std::move(text), SQLITE_READONLY_DBMOVED);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return set_fail_db(t, db);
    return set_ok(t);
}

long SqliteDriver::rollback(Transaction& t) {
    if (sqlite3_get_autocommit(db)) return set_ok(t);
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return set_fail_db(t, db);
    return set_ok(t);
}

long SqliteDriver::disconnect(Transaction& t) {
    clear_cache();
    long result = 0;
    if (!sqlite3_get_autocommit(db) && !file_still_there(t, this, kRolledBack)) {
        result = -1;  // closing rolls back
    } else if (!sqlite3_get_autocommit(db) &&
               sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_fail_db(t, db);
        result = -1;
    }
    sqlite3_close_v2(db);
    db = nullptr;
    return result == 0 ? set_ok(t) : result;
}

long SqliteDriver::prepare(Transaction& t, std::string_view sql) {
    dialect::Rewritten rw = dialect::rewrite(sql);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, rw.sql.c_str(), int(rw.sql.size()), &st, nullptr) != SQLITE_OK)
        return set_fail_db(t, db);
    sqlite3_finalize(st);
    return set_ok(t);
}

long SqliteDriver::script(Transaction& t, std::string_view) {
    return set_fail(t, "Only a database server runs a script.");
}

namespace {

// An open cursor: the compiled statement, stepped a row per fetch.
class SqliteCursor final : public detail::DriverCursor {
  public:
    explicit SqliteCursor(sqlite3_stmt* st) : stmt_(st), is_date_(date_columns(st)) {}
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }

    long fetch(Transaction& t, std::initializer_list<Target> targets) override {
        if (done_) return set_no_row(t);
        if (long(targets.size()) > sqlite3_column_count(stmt_))
            return set_fail(t, "ORA-01007: variable not in select list");
        int rc = started_ ? sqlite3_step(stmt_) : first_step(stmt_);
        started_ = true;
        if (rc == SQLITE_DONE) {
            // Stepping again would start the query over, so remember the end.
            done_ = true;
            return set_no_row(t);
        }
        if (rc != SQLITE_ROW) {
            done_ = true;
            return set_fail_db(t, sqlite3_db_handle(stmt_));
        }
        std::string err;
        if (!deliver(stmt_, targets, is_date_, staged_, err)) return set_fail(t, err);
        return set_ok(t, 1);
    }

  private:
    sqlite3_stmt* stmt_;
    bool done_ = false;           // stepped past the last row
    bool started_ = false;        // stepped at least once
    std::vector<char> is_date_;   // per column: declared DATE
    std::vector<Staged> staged_;  // the row being fetched, converted
};

}  // namespace

std::unique_ptr<detail::DriverCursor> SqliteDriver::open_cursor(Transaction& t,
                                                                std::string_view sql,
                                                                const Binds& binds) {
    dialect::Rewritten rw;
    sqlite3_stmt* st = compile(t, this, sql, binds, rw);
    if (!st) return nullptr;
    // A cursor reads: a statement that writes and returns rows (DELETE ...
    // RETURNING) would change the data at its first fetch outside the
    // transaction's rules, so it is no cursor's statement, as in Oracle.
    if (sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        set_fail(t, "ORA-00900: invalid SQL statement: a cursor needs a SELECT");
        return nullptr;
    }
    set_ok(t);
    return std::make_unique<SqliteCursor>(st);
}

namespace {

// A batch of a load on the file: the rows' values one after another,
// written by compiled INSERTs of several rows each.
class SqliteBatch final : public detail::BulkBatch {
  public:
    SqliteBatch(const std::string& table, const std::vector<std::string>& columns)
        : width_(columns.size()) {
        std::string list, markers;
        for (size_t i = 0; i < columns.size(); ++i) {
            list += (i ? ", " : "") + columns[i];
            markers += i ? ", ?" : "?";
        }
        head_ = "INSERT INTO " + table + " (" + list + ") VALUES ";
        tuple_ = "(" + markers + ")";
    }

    bool add(Binds&& row, std::string&) override {
        values_.insert(values_.end(), std::make_move_iterator(row.begin()),
                       std::make_move_iterator(row.end()));
        return true;
    }
    long held() const override { return width_ ? long(values_.size() / width_) : 0; }
    size_t bytes() const override { return 0; }
    bool made_for(const detail::Driver& driver) const override {
        return dynamic_cast<const SqliteDriver*>(&driver) != nullptr;
    }
    long write(Transaction& t, detail::Driver& driver, long& row) override;

  private:
    // INSERT of `n` rows.
    std::string insert_sql(long n) const {
        std::string sql = head_;
        for (long i = 0; i < n; ++i) sql += (i ? ", " : "") + tuple_;
        return sql;
    }
    bool begin(Transaction& t, bool& began);
    void undo(Transaction& t, bool began);
    long insert_all(Transaction& t, long count, long& row);
    long blame_row(Transaction& t, const rt::Value* chunk, long n);
    bool end(Transaction& t, bool began);

    SqliteDriver* driver_ = nullptr;  // the connection of the write under way
    size_t width_;
    std::string head_, tuple_;
    Binds values_;
};

// Like one statement: a batch that fails undoes itself; the first write of
// a transaction opens it and takes the write lock.
bool SqliteBatch::begin(Transaction& t, bool& began) {
    sqlite3* db = driver_->db;
    began = sqlite3_get_autocommit(db);
    if (sqlite3_exec(db, began ? "BEGIN IMMEDIATE" : "SAVEPOINT telvane_bulk", nullptr, nullptr,
                     nullptr) == SQLITE_OK)
        return true;
    set_fail_db(t, db);
    return false;
}

void SqliteBatch::undo(Transaction& t, bool began) {
    sqlite3* db = driver_->db;
    if (began) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (!sqlite3_get_autocommit(db)) {
        sqlite3_exec(db, "ROLLBACK TO telvane_bulk; RELEASE telvane_bulk", nullptr, nullptr,
                     nullptr);
    } else {
        t.SQLErrText += " (the uncommitted changes were rolled back)";
    }
}

// Which row of a failed statement of `n` rows: the rows one at a time (the
// statement undid itself; the batch is undone anyway). From 0; the failure
// is set on `t`.
long SqliteBatch::blame_row(Transaction& t, const rt::Value* chunk, long n) {
    dialect::Rewritten rw;
    sqlite3_stmt* one = compile(t, driver_, insert_sql(1), Binds(chunk, chunk + width_), rw);
    long at = 0;
    for (long i = 0; one && i < n; ++i) {
        if (i) sqlite3_reset(one);
        if ((i == 0 || bind_values(t, one, chunk + size_t(i) * width_, width_)) &&
            sqlite3_step(one) == SQLITE_DONE)
            continue;
        set_fail_db(t, driver_->db);
        at = i;
        break;
    }
    sqlite3_finalize(one);
    return at;
}

// Several rows to a statement: the engine's work per statement is then
// shared by the rows (well below its limit of bound values). -1 with `row`
// the row to blame (from 1, 0 for none).
long SqliteBatch::insert_all(Transaction& t, long count, long& row) {
    const long per = std::max<long>(1, std::min<long>(64, long(16000 / width_)));
    sqlite3_stmt* st = nullptr;
    long st_rows = 0;
    for (long at = 0; at < count; at += per) {
        const long n = std::min(per, count - at);
        const rt::Value* chunk = values_.data() + size_t(at) * width_;
        bool bound;
        if (n != st_rows) {
            sqlite3_finalize(st);
            dialect::Rewritten rw;
            st = compile(t, driver_, insert_sql(n), Binds(chunk, chunk + size_t(n) * width_), rw);
            st_rows = st ? n : 0;
            if (!st) return -1;  // no such table or column: no row is to blame
            bound = true;
        } else {
            sqlite3_reset(st);
            bound = bind_values(t, st, chunk, size_t(n) * width_);
        }
        if (bound && sqlite3_step(st) == SQLITE_DONE) continue;
        if (bound) set_fail_db(t, driver_->db);
        sqlite3_finalize(st);
        row = at + 1 + (n > 1 ? blame_row(t, chunk, n) : 0);
        return -1;
    }
    sqlite3_finalize(st);
    return 0;
}

bool SqliteBatch::end(Transaction& t, bool began) {
    sqlite3* db = driver_->db;
    const char* end = began ? (t.AutoCommit ? "COMMIT" : nullptr) : "RELEASE telvane_bulk";
    if (began && t.AutoCommit && !file_still_there(t, driver_, kNotWritten)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (end && sqlite3_exec(db, end, nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_fail_db(t, db);
        if (began) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

long SqliteBatch::write(Transaction& t, detail::Driver& driver, long& row) {
    row = 0;
    driver_ = static_cast<SqliteDriver*>(&driver);
    // Emptied when the batch ends, keeping its memory for the next one.
    struct Empty {
        Binds& values;
        ~Empty() { values.clear(); }
    } empty{values_};
    const long count = held();
    bool began = false;
    if (!begin(t, began)) return -1;
    if (insert_all(t, count, row) != 0) {
        undo(t, began);
        return -1;
    }
    if (!end(t, began)) return -1;
    return set_ok(t, count);
}

}  // namespace

std::unique_ptr<detail::BulkBatch> SqliteDriver::bulk(const std::string& table,
                                                      const std::vector<std::string>& columns) {
    return std::make_unique<SqliteBatch>(table, columns);
}

}  // namespace rt::db::sqlite
