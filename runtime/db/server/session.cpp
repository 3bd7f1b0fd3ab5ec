#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "runtime/base/names.h"
#include "runtime/base/secret.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/dialect.h"
#include "runtime/db/server/driver.h"

#ifdef TELVANE_HAVE_LIBPQ
#include "runtime/db/server/errors.h"
#include "runtime/db/server/pg.h"
#include "runtime/db/server/translate.h"
#include "runtime/db/server/values.h"
#endif

namespace rt::db::server {

using detail::set_fail;
using detail::set_no_row;
using detail::set_ok;

bool is_server_text(std::string_view text) {
    std::string t = rt::Trim(text);
    if (rt::starts_with_name(t, "postgresql://") || rt::starts_with_name(t, "postgres://"))
        return true;
    // key=value parameters: a word, then "=".
    size_t i = 0;
    while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
    if (i == 0) return false;
    while (i < t.size() && t[i] == ' ') ++i;
    return i < t.size() && t[i] == '=';
}

#ifndef TELVANE_HAVE_LIBPQ

bool available() {
    return false;
}
std::unique_ptr<detail::Driver> open(const std::string&, const std::string&, const std::string&,
                                     int, std::string& error) {
    error = "This build of Telvane has no database-server driver (libpq was missing).";
    return nullptr;
}
CellType cell_type(const void*, int, int) {
    return CellType::Null;
}
int64_t cell_integer(const void*, int, int) {
    return 0;
}
double cell_real(const void*, int, int) {
    return 0;
}
std::string_view cell_text(const void*, int, int) {
    return {};
}
void read_cells(const void*, int, int, Cell*) {}

#else

bool available() {
    return true;
}

namespace {

struct Impl;

// An open query read in batches from a cursor on the server, so that memory
// holds one batch however many rows the query has.
class Rows final : public detail::DriverCursor {
  public:
    Impl* owner = nullptr;   // null once the session is gone
    std::string name;        // the server's cursor
    bool hold = false;       // declared WITH HOLD, outside any transaction
    bool on_server = false;  // the server still holds the cursor
    bool done = false;       // the server has handed over its last row
    bool described = false;  // columns, info and kinds known, from the first batch
    int columns = 0;
    int batch = 0;  // rows per FETCH
    std::vector<ColumnInfo> info;
    std::vector<ColumnKind> kinds;
    // The batch being read first; after a commit or rollback, the rest of
    // the rows the server gave up before the transaction ended.
    std::deque<Result> results;
    int next = 0;  // row of results.front()
    // A failure met reading ahead, reported after the rows before it.
    std::string error;
    long error_code = -1;
    ~Rows() override;
    long fetch(Transaction& t, std::initializer_list<Target> targets) override;
};

// Cells a cursor asks the server for at a time: a few thousand rows of a
// narrow query, fewer of a wide one.
constexpr int kBatchCells = 50000;
constexpr int kFirstBatch = 1000;

// A read's scope in a transaction: a savepoint whose rest is read only,
// rolled back after the read, so that what the read changed of the session
// goes with it. A cursor that a fetch moved stays where the fetch left it.
constexpr const char* kReadScope = "SAVEPOINT telvane_statement; SET TRANSACTION READ ONLY";
constexpr const char* kEndReadScope =
    "ROLLBACK TO SAVEPOINT telvane_statement; RELEASE SAVEPOINT telvane_statement";

// The server's function that changes its settings: a query calling it is
// refused (the embedded file has no such function). The read scope would
// undo the change anyway, but a cursor declared WITH HOLD (AutoCommit)
// computes its rows when its scope commits.
bool calls_set_config(const std::string& sql) {
    for (const dialect::Token& k : dialect::tokenize(sql)) {
        if (k.kind == dialect::TokenKind::Word && rt::same_name(k.text, "set_config")) return true;
        if (k.kind == dialect::TokenKind::Quoted && k.text == "\"set_config\"") return true;
    }
    return false;
}

// The session: one connection, its cursors and the batch on its way.
struct Impl {
    // libpq keeps the login's password for the connection's life: no core
    // file may carry it meanwhile. Made before the password reaches libpq.
    rt::NoCoreDumps no_core_dumps;
    PGconn* conn = nullptr;
    std::vector<Rows*> cursors;  // open, for the end of their transaction
    long cursor_serial = 0;
    // The transaction was begun for cursors to read in, and nothing has
    // written in it since: ending it would change nothing.
    bool reader_only = false;
    ~Impl() {
        for (Rows* r : cursors) {
            r->owner = nullptr;
            r->on_server = false;
        }
        if (conn) PQfinish(conn);
    }

    bool pending() {
        settle();
        return PQtransactionStatus(conn) != PQTRANS_IDLE;
    }

    Result exec(const char* sql) {
        settle();
        return Result(PQexec(conn, sql));
    }

    // The cursor whose next batch is on its way (one at a time): the server
    // reads it while the program works through the batch before. Every other
    // use of the connection first waits for it to arrive.
    Rows* ahead = nullptr;
    bool ahead_saved = false;  // sent under a savepoint

    void send_ahead(Rows& r) {
        if (ahead || r.done || !r.on_server || PQstatus(conn) != CONNECTION_OK) return;
        // Within a transaction a failed FETCH must undo only itself.
        ahead_saved = PQtransactionStatus(conn) != PQTRANS_IDLE;
        // The query runs as its rows are fetched: each fetch is a read scope
        // (a held cursor's rows are computed already).
        std::string fetch = "FETCH FORWARD " + std::to_string(r.batch) + " FROM " + r.name;
        std::string sql =
            ahead_saved ? std::string(kReadScope) + "; " + fetch + "; " + kEndReadScope : fetch;
        if (PQsendQuery(conn, sql.c_str())) {
            ahead = &r;
        } else {
            r.error = lost_text();
            r.done = true;
        }
    }

    // Takes the batch on its way into its cursor's rows, or the failure
    // instead, to be reported after the rows before it.
    void settle() {
        if (!ahead) return;
        Rows& r = *ahead;
        ahead = nullptr;
        Result rows, failed;
        bool failure = false;
        while (PGresult* p = PQgetResult(conn)) {
            Result part(p);
            ExecStatusType st = PQresultStatus(p);
            if (st == PGRES_TUPLES_OK && !failure)
                rows = std::move(part);
            else if (st != PGRES_COMMAND_OK && !failure) {
                failure = true;
                failed = std::move(part);
            }
        }
        if (!failure && rows) {
            if (PQntuples(rows.get()) < r.batch) r.done = true;
            if (!r.described) {
                const PGresult* d = rows.get();
                r.described = true;
                r.columns = PQnfields(d);
                for (int i = 0; i < r.columns; ++i) {
                    r.info.push_back(column_info(d, i));
                    r.kinds.push_back(column_kind(PQftype(d, i)));
                }
                r.batch = std::clamp(kBatchCells / std::max(1, r.columns), 100, 10000);
            }
            r.results.push_back(std::move(rows));
            return;
        }
        r.done = true;
        if (PQstatus(conn) != CONNECTION_OK) {
            r.error = lost_text();
            return;
        }
        Transaction scratch;
        set_fail_result(scratch, failed.get(), conn);
        r.error = scratch.SQLErrText;
        r.error_code = scratch.SQLDBCode;
        if (ahead_saved) {
            Result(PQexec(conn, "ROLLBACK TO SAVEPOINT telvane_statement"));
            Result(PQexec(conn, "RELEASE SAVEPOINT telvane_statement"));
        }
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            Result(PQexec(conn, "ROLLBACK"));
            cursors_lost();
        }
    }

    // Runs one command that must succeed (transaction control).
    bool control(Transaction& t, const char* sql) {
        Result r = exec(sql);
        if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) return true;
        set_fail_result(t, r.get(), conn);
        return false;
    }

    // A lost connection is not opened again behind the user's back: what
    // was pending went with it, and that must show.
    bool connected(Transaction& t) {
        if (PQstatus(conn) == CONNECTION_OK) return true;
        set_fail(t, lost_text());
        return false;
    }
    std::string lost_text() const { return server::lost_text(conn); }

    // Runs a statement whose failure is of no consequence, under a savepoint
    // inside a transaction so that it cannot abort it.
    void quiet(const std::string& sql) {
        if (!pending()) {
            exec(sql.c_str());
            return;
        }
        exec(("SAVEPOINT telvane_quiet; " + sql + "; RELEASE SAVEPOINT telvane_quiet").c_str());
        if (PQtransactionStatus(conn) == PQTRANS_INERROR)
            exec("ROLLBACK TO SAVEPOINT telvane_quiet; RELEASE SAVEPOINT telvane_quiet");
    }

    // Ends the transaction with COMMIT or ROLLBACK. Its cursors would end with
    // it: each takes the rest of its rows from the server first, so that it
    // reads on as the embedded file's cursors do.
    bool end_transaction(Transaction& t, const char* sql) {
        for (Rows* r : cursors)
            if (!r->hold && r->on_server) drain(*r);
        reader_only = false;
        bool ok = control(t, sql);
        for (Rows* r : cursors)
            if (!r->hold) r->on_server = false;
        return ok;
    }

    void drain(Rows& r) {
        exec(kReadScope);
        Result all(fetch_rows(r, -1));
        if (all && PQresultStatus(all.get()) == PGRES_TUPLES_OK) {
            r.results.push_back(std::move(all));
        } else {
            Transaction scratch;
            set_fail_result(scratch, all.get(), conn);
            r.error = scratch.SQLErrText;
            r.error_code = scratch.SQLDBCode;
        }
        exec(kEndReadScope);
        r.done = true;
    }

    // The transaction ended before its cursors took their rows.
    void cursors_lost() {
        reader_only = false;
        for (Rows* r : cursors) {
            if (r->hold || !r->on_server) continue;
            r->on_server = false;
            if (!r->done && r->error.empty())
                r->error =
                    "ORA-01002: fetch out of sequence: the transaction the cursor read in was "
                    "rolled back";
            r->done = true;
        }
    }

    // FETCH FORWARD `count` rows (all: -1) of the cursor.
    PGresult* fetch_rows(const Rows& r, int count) {
        std::string sql = "FETCH FORWARD " +
                          (count < 0 ? std::string("ALL") : std::to_string(count)) + " FROM " +
                          r.name;
        return PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }

    // Opens a cursor on the server over the statement. Outside a transaction
    // it begins one to read in (the server keeps cursors in transactions);
    // with AutoCommit it is declared WITH HOLD instead, so that the
    // statements after it still commit as they run (the server then reads
    // the whole result at once, into its own storage).
    std::unique_ptr<Rows> declare(Transaction& t, std::string_view text, const Binds& binds,
                                  Statement& s) {
        auto rows = std::make_unique<Rows>();
        rows->name = "telvane_cursor_" + std::to_string(++cursor_serial);
        bool was_pending = pending();
        rows->hold = t.AutoCommit && !was_pending;
        std::string prefix = "DECLARE " + rows->name + " NO SCROLL CURSOR " +
                             (rows->hold ? "WITH HOLD " : "") + "FOR ";
        if (!run(t, text, binds, s, prefix, !rows->hold)) return nullptr;
        if (!was_pending && !rows->hold) reader_only = true;
        // The first batch is small, since the columns are not known yet;
        // it is asked for at once and tells them.
        rows->batch = kFirstBatch;
        rows->owner = this;
        rows->on_server = true;
        cursors.push_back(rows.get());
        send_ahead(*rows);
        return rows;
    }

    // Waits for the first batch when the columns are not known yet.
    void describe_rows(Rows& rows) {
        if (!rows.described && ahead == &rows) settle();
    }

    // Makes row `next` of the front batch the cursor's next row, asking the
    // server for another batch when this one is read: 1; 0 at the end
    // (status 100); -1 after a failure, which is reported once and leaves the
    // cursor at its end, as the embedded file's cursor is left.
    int advance(Transaction& t, Rows& rows) {
        for (;;) {
            if (!rows.results.empty()) {
                if (rows.next < PQntuples(rows.results.front().get())) {
                    // A fresh batch: the next one comes while this is read.
                    if (rows.next == 0 && rows.results.size() == 1) send_ahead(rows);
                    // Taking in what has come of the next batch now and then
                    // keeps the server writing instead of waiting for room.
                    if (ahead && (rows.next & 255) == 255) {
                        PQconsumeInput(conn);
                        PQisBusy(conn);
                    }
                    return 1;
                }
                rows.results.pop_front();
                rows.next = 0;
                continue;
            }
            if (ahead == &rows) {
                settle();
                continue;
            }
            if (!rows.error.empty()) {
                set_fail(t, rows.error, rows.error_code);
                rows.error.clear();
                return -1;
            }
            if (rows.done || !rows.on_server) {
                set_no_row(t);
                return 0;
            }
            settle();  // another cursor's batch
            if (!connected(t)) {
                rows.done = true;
                return -1;
            }
            send_ahead(rows);
        }
    }

    // Closes the cursor on the server; a transaction begun only for cursors
    // ends with the last of them.
    void release(Rows& rows) {
        if (ahead == &rows) settle();
        cursors.erase(std::remove(cursors.begin(), cursors.end(), &rows), cursors.end());
        if (PQstatus(conn) != CONNECTION_OK) return;
        bool reading = std::any_of(cursors.begin(), cursors.end(),
                                   [](const Rows* r) { return !r->hold && r->on_server; });
        // The last cursor of a transaction begun to read in ends with it.
        if (rows.on_server && !(reader_only && !reading && !rows.hold)) quiet("CLOSE " + rows.name);
        rows.on_server = false;
        if (reader_only && !reading && pending()) {
            exec("COMMIT");
            reader_only = false;
        }
    }

    // Runs a statement under Oracle's rules: the first writing statement
    // opens the transaction; within one, a failed statement undoes only
    // itself (a savepoint), so no error leaves the transaction aborted; DDL
    // commits what is pending and then itself. `run` sends the statement.
    // Returns null after setting the failure on `t`.
    // `block`: the statement needs a transaction block even when it only
    // reads (a cursor's DECLARE).
    Result guarded(Transaction& t, dialect::StatementKind kind,
                   const std::function<PGresult*()>& run, bool block = false) {
        settle();  // libpq would drop a batch still on its way
        if (!connected(t)) return nullptr;
        bool ddl = kind == dialect::StatementKind::Ddl;
        if (ddl && pending() && !end_transaction(t, "COMMIT")) return nullptr;
        if (kind != dialect::StatementKind::Query) reader_only = false;
        bool bare =
            t.AutoCommit || ddl || (!pending() && kind == dialect::StatementKind::Query && !block);
        bool began = false, saved = false;
        if (!bare && !pending()) {
            if (!control(t, "BEGIN")) return nullptr;
            began = true;
        } else if (!bare) {
            if (!control(t, "SAVEPOINT telvane_statement")) return nullptr;
            saved = true;
        }
        Result r(run());
        ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok) {
            set_fail_result(t, r.get(), conn);
            std::string text = t.SQLErrText;
            long code = t.SQLDBCode;
            if (began)
                exec("ROLLBACK");
            else if (saved)
                exec(
                    "ROLLBACK TO SAVEPOINT telvane_statement; RELEASE SAVEPOINT telvane_statement");
            if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
                exec("ROLLBACK");
                cursors_lost();
                text += " (the uncommitted changes were rolled back)";
            }
            set_fail(t, text, code);
            return nullptr;
        }
        if (saved) {
            Result rel = exec("RELEASE SAVEPOINT telvane_statement");
            if (!rel || PQresultStatus(rel.get()) != PGRES_COMMAND_OK) {
                set_fail_result(t, rel.get(), conn);
                return nullptr;
            }
        }
        return r;
    }

    // Runs a query in a read scope: the transaction is read only for it, so
    // the server refuses anything it would write (a function that writes, a
    // large object, SELECT ... INTO a new table), and the scope is undone
    // after it, so whatever it changed of the session (a setting) goes too,
    // as it can on the embedded file, where no query can do either. Outside
    // a transaction the scope is a read-only transaction of its own, sent
    // with the query in one exchange; `keep` commits it instead (a cursor
    // declared WITH HOLD must outlive it).
    Result read_scoped(Transaction& t, const std::string& sql, const Params& p, bool keep) {
        settle();
        if (!connected(t)) return nullptr;
        if (!pending()) return read_alone(t, sql, p, keep);
        if (!control(t, kReadScope)) return nullptr;
        Result r(PQexecParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                              p.values.data(), nullptr, nullptr, 0));
        ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok) set_fail_result(t, r.get(), conn);
        const std::string text = t.SQLErrText;
        const long code = t.SQLDBCode;
        Result end = exec(keep ? "RELEASE SAVEPOINT telvane_statement" : kEndReadScope);
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            exec("ROLLBACK");
            cursors_lost();
            set_fail(
                t, (ok ? std::string() : text + " ") + "(the uncommitted changes were rolled back)",
                ok ? -1 : code);
            return nullptr;
        }
        if (!ok) {
            set_fail(t, text, code);
            return nullptr;
        }
        if (!end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
            set_fail_result(t, end.get(), conn);
            return nullptr;
        }
        return r;
    }

    // BEGIN READ ONLY, the query and its end in one pipeline: one exchange
    // with the server, as the query alone would be.
    Result read_alone(Transaction& t, const std::string& sql, const Params& p, bool keep) {
        if (!PQenterPipelineMode(conn)) {
            set_fail(t, lost_text());
            return nullptr;
        }
        const char* end_sql = keep ? "COMMIT" : "ROLLBACK";
        bool sent =
            PQsendQueryParams(conn, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            PQsendQueryParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                              p.values.data(), nullptr, nullptr, 0) &&
            PQsendQueryParams(conn, end_sql, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            PQpipelineSync(conn);
        // Each query's results end with a null; the sync point ends them all.
        Result results[3];
        int query = 0;
        while (sent) {
            PGresult* part = PQgetResult(conn);
            if (!part) {
                if (++query > 3 || PQstatus(conn) != CONNECTION_OK) break;
                continue;
            }
            if (PQresultStatus(part) == PGRES_PIPELINE_SYNC) {
                PQclear(part);
                break;
            }
            if (query < 3 && !results[query])
                results[query].reset(part);
            else
                PQclear(part);
        }
        PQexitPipelineMode(conn);
        if (!connected(t)) return nullptr;
        auto failed = [](const Result& r) {
            ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
        };
        // The first failure is the one to tell; the rest were skipped for it.
        const Result* bad = nullptr;
        for (const Result& r : results)
            if (!bad && failed(r)) bad = &r;
        if (bad) {
            set_fail_result(t, bad->get(), conn);
            if (PQtransactionStatus(conn) != PQTRANS_IDLE) Result(PQexec(conn, "ROLLBACK"));
            return nullptr;
        }
        return std::move(results[1]);
    }

    // Translates and runs a statement with its values.
    Result run(Transaction& t, std::string_view text, const Binds& binds, Statement& s,
               const std::string& prefix = {}, bool block = false) {
        s = translate(text);
        if (!s.error.empty()) {
            set_fail(t, s.error);
            return nullptr;
        }
        if (rt::Trim(s.sql).empty()) {
            set_fail(t, "ORA-00900: invalid SQL statement");
            return nullptr;
        }
        if (int(binds.size()) != s.markers) {
            set_fail(t, int(binds.size()) < s.markers ? "ORA-01008: not all variables bound"
                                                      : "ORA-01006: bind variable does not exist");
            return nullptr;
        }
        for (const rt::Value& v : binds)
            if (const std::string* text = v.text_ptr();
                text && text->find('\0') != std::string::npos) {
                set_fail(t, "A text with a NUL character cannot be stored on the database server.");
                return nullptr;
            }
        Params p(binds);
        std::string sql = prefix + s.sql;
        if (s.kind == dialect::StatementKind::Query) {
            if (calls_set_config(s.sql)) {
                set_fail(t, detail::no_column_text("SET_CONFIG") +
                                " (a query cannot change the session's settings)");
                return nullptr;
            }
            // A cursor's query runs at its fetches, each in a read scope.
            if (!block) return read_scoped(t, sql, p, !prefix.empty());
        }
        return guarded(
            t, s.kind,
            [&] {
                return PQexecParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                                    p.values.data(), nullptr, nullptr, 0);
            },
            block);
    }
};

Rows::~Rows() {
    if (owner) owner->release(*this);
}

long Rows::fetch(Transaction& t, std::initializer_list<Target> targets) {
    if (!owner) return set_fail(t, "ORA-01001: invalid cursor");
    owner->describe_rows(*this);
    if (described && long(targets.size()) > columns)
        return set_fail(t, "ORA-01007: variable not in select list");
    if (owner->advance(t, *this) <= 0) return t.SQLCode;
    std::string err;
    // A row that fails to convert is passed, as the engine's cursor passes it.
    if (!deliver(results.front().get(), next++, targets, kinds.data(), err))
        return set_fail(t, err);
    return set_ok(t, 1);
}

// The driver over the session: each call translated and run under the
// session's rules.
class ServerDriver final : public detail::Driver {
  public:
    explicit ServerDriver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

    long execute(Transaction& t, std::string_view sql, const Binds& binds) override;
    long select_into(Transaction& t, std::string_view sql, const Binds& binds,
                     std::initializer_list<Target> targets) override;
    std::unique_ptr<detail::DriverCursor> open_cursor(Transaction& t, std::string_view sql,
                                                      const Binds& binds) override;
    long prepare(Transaction& t, std::string_view sql) override;
    bool describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                  std::string& error) override;
    long retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                  const std::function<bool(const RowReader&)>& on_row,
                  std::vector<ColumnInfo>* columns) override;
    long script(Transaction& t, std::string_view text) override;
    std::unique_ptr<detail::BulkBatch> bulk(const std::string& table,
                                            const std::vector<std::string>& columns) override;
    long commit(Transaction& t) override;
    long rollback(Transaction& t) override;
    long disconnect(Transaction& t) override;

    // COPY ... FROM STDIN of `data` (rows in the text format, see copy_row)
    // as one statement under Oracle's rules. On a failure `line` is the row
    // of `data` that failed (from 1), 0 when the server names none.
    long copy_in(Transaction& t, const std::string& sql, std::string_view data, long& line);

  private:
    std::unique_ptr<Impl> impl_;
};

// A batch of a load on the server: its rows in COPY's text format, sent as
// one COPY.
class ServerBatch final : public detail::BulkBatch {
  public:
    ServerBatch(const std::string& table, const std::vector<std::string>& columns) {
        std::string list;
        for (size_t i = 0; i < columns.size(); ++i) list += (i ? ", " : "") + columns[i];
        copy_sql_ = "COPY " + table + " (" + list + ") FROM STDIN";
    }
    bool add(Binds&& row, std::string& error) override {
        const size_t before = data_.size();
        if (!copy_row(data_, row, error)) {
            data_.resize(before);
            return false;
        }
        ++held_;
        return true;
    }
    long held() const override { return held_; }
    size_t bytes() const override { return data_.size(); }
    bool made_for(const detail::Driver& driver) const override {
        return dynamic_cast<const ServerDriver*>(&driver) != nullptr;
    }
    long write(Transaction& t, detail::Driver& driver, long& row) override {
        const long n = held_;
        const long rc = static_cast<ServerDriver&>(driver).copy_in(t, copy_sql_, data_, row);
        data_.clear();
        held_ = 0;
        return rc == 0 ? set_ok(t, n) : rc;
    }

  private:
    std::string copy_sql_;
    std::string data_;
    long held_ = 0;
};

long ServerDriver::execute(Transaction& t, std::string_view sql, const Binds& binds) {
    Statement s = translate(sql);
    if (s.error.empty() &&
        (s.kind == dialect::StatementKind::Commit || s.kind == dialect::StatementKind::Rollback)) {
        // ROLLBACK TO SAVEPOINT is a statement of its own.
        std::string w = rt::Upper(rt::Trim(sql));
        if (w.find(" TO ") == std::string::npos)
            return s.kind == dialect::StatementKind::Commit ? commit(t) : rollback(t);
    }
    Result r = impl_->run(t, sql, binds, s);
    if (!r) return t.SQLCode;
    long rows = 0;
    if (s.kind == dialect::StatementKind::Dml) rows = std::atol(PQcmdTuples(r.get()));
    return set_ok(t, rows);
}

long ServerDriver::select_into(Transaction& t, std::string_view sql, const Binds& binds,
                               std::initializer_list<Target> targets) {
    // A query, or a write that returns its rows; anything else (a SET, a
    // LOCK) would run and change the session with no row to give.
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query &&
        s.kind != dialect::StatementKind::Dml)
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    Result r = impl_->run(t, sql, binds, s);
    if (!r) return t.SQLCode;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || long(targets.size()) > PQnfields(r.get()))
        return set_fail(t, "ORA-01007: variable not in select list");
    int n = PQntuples(r.get());
    if (n == 0) return set_no_row(t);
    if (n > 1)
        return set_fail(t, "ORA-01422: exact fetch returns more than requested number of rows");
    std::string err;
    if (!deliver(r.get(), 0, targets, nullptr, err)) return set_fail(t, err);
    return set_ok(t, 1);
}

std::unique_ptr<detail::DriverCursor> ServerDriver::open_cursor(Transaction& t,
                                                                std::string_view sql,
                                                                const Binds& binds) {
    // A cursor reads: a statement that writes and returns rows is refused
    // before it runs.
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query) {
        set_fail(t, "ORA-00900: invalid SQL statement: a cursor needs a SELECT");
        return nullptr;
    }
    std::unique_ptr<Rows> rows = impl_->declare(t, sql, binds, s);
    if (rows) set_ok(t);
    return rows;
}

long ServerDriver::prepare(Transaction& t, std::string_view sql) {
    Statement s = translate(sql);
    if (!s.error.empty()) return set_fail(t, s.error);
    // Compiling on the server checks names and syntax without running.
    Result r = impl_->guarded(t, dialect::StatementKind::Query, [&] {
        return PQprepare(impl_->conn, "", s.sql.c_str(), 0, nullptr);
    });
    return r ? set_ok(t) : t.SQLCode;
}

bool ServerDriver::describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                            std::string& error) {
    columns.clear();
    Statement s = translate(sql);
    if (!s.error.empty() || s.kind != dialect::StatementKind::Query) {
        set_fail(t, s.error.empty() ? "ORA-00900: invalid SQL statement: not a SELECT" : s.error);
        error = t.SQLErrText;
        return false;
    }
    Result r = impl_->guarded(t, dialect::StatementKind::Query, [&] {
        PGresult* p = PQprepare(impl_->conn, "", s.sql.c_str(), 0, nullptr);
        if (!p || PQresultStatus(p) != PGRES_COMMAND_OK) return p;
        PQclear(p);
        return PQdescribePrepared(impl_->conn, "");
    });
    if (!r) {
        error = t.SQLErrText;
        return false;
    }
    if (PQnfields(r.get()) == 0) {
        set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
        error = t.SQLErrText;
        return false;
    }
    for (int i = 0; i < PQnfields(r.get()); ++i) columns.push_back(column_info(r.get(), i));
    set_ok(t);
    error.clear();
    return true;
}

long ServerDriver::retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                            const std::function<bool(const RowReader&)>& on_row,
                            std::vector<ColumnInfo>* columns) {
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query)
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    std::unique_ptr<Rows> rows = impl_->declare(t, sql, binds, s);
    if (!rows) return t.SQLCode;
    impl_->describe_rows(*rows);
    if (columns) *columns = rows->info;
    long count = 0;
    int got;
    while ((got = impl_->advance(t, *rows)) > 0) {
        ++count;
        if (!on_row(detail::RowAccess::of_result(rows->results.front().get(), rows->next++,
                                                 rows->columns)))
            break;
    }
    return got < 0 ? -1 : set_ok(t, count);
}

long ServerDriver::script(Transaction& t, std::string_view text) {
    if (impl_->pending() && !impl_->end_transaction(t, "COMMIT")) return -1;
    // The simple protocol runs several statements in one text, as one
    // transaction; the script's own texts are trusted, never a user's.
    Result r = impl_->exec(std::string(text).c_str());
    ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        return set_fail_result(t, r.get(), impl_->conn);
    return set_ok(t);
}

long ServerDriver::copy_in(Transaction& t, const std::string& sql, std::string_view data,
                           long& line) {
    line = 0;
    PGconn* conn = impl_->conn;
    Result r = impl_->guarded(t, dialect::StatementKind::Dml, [&]() -> PGresult* {
        PGresult* start = PQexec(conn, sql.c_str());
        if (!start || PQresultStatus(start) != PGRES_COPY_IN) return start;
        PQclear(start);
        constexpr size_t kChunk = size_t(1) << 20;
        bool sent = true;
        for (size_t at = 0; sent && at < data.size(); at += kChunk)
            sent =
                PQputCopyData(conn, data.data() + at, int(std::min(kChunk, data.size() - at))) == 1;
        // A send that broke off ends the COPY with an error, so nothing of it stays.
        PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
        PGresult* end = PQgetResult(conn);
        while (PGresult* more = PQgetResult(conn)) PQclear(more);
        if (end && PQresultStatus(end) != PGRES_COMMAND_OK) {
            // "COPY name, line N[, column c]: ..."
            const char* context = PQresultErrorField(end, PG_DIAG_CONTEXT);
            const char* at = context ? std::strstr(context, ", line ") : nullptr;
            if (at) line = std::atol(at + 7);
        }
        return end;
    });
    if (!r) return t.SQLCode;
    return set_ok(t, std::atol(PQcmdTuples(r.get())));
}

// A transaction that only cursors read in stays open for them.
long ServerDriver::commit(Transaction& t) {
    if (!impl_->pending() || impl_->reader_only) return set_ok(t);
    return impl_->end_transaction(t, "COMMIT") ? set_ok(t) : -1;
}

long ServerDriver::rollback(Transaction& t) {
    if (!impl_->pending() || impl_->reader_only) return set_ok(t);
    return impl_->end_transaction(t, "ROLLBACK") ? set_ok(t) : -1;
}

long ServerDriver::disconnect(Transaction& t) {
    long rc = commit(t);
    PQfinish(impl_->conn);
    impl_->conn = nullptr;
    return rc == 0 ? set_ok(t) : rc;
}

std::unique_ptr<detail::BulkBatch> ServerDriver::bulk(const std::string& table,
                                                      const std::vector<std::string>& columns) {
    return std::make_unique<ServerBatch>(table, columns);
}

}  // namespace

std::unique_ptr<detail::Driver> open(const std::string& server, const std::string& user,
                                     const std::string& password, int lock_timeout_ms,
                                     std::string& error) {
    // The password comes from the start window only: a server text carrying
    // one would put it where texts are shown and kept.
    char* perr = nullptr;
    PQconninfoOption* opts = PQconninfoParse(server.c_str(), &perr);
    if (!opts) {
        error = "The database server text is not valid: " + rt::Trim(perr ? perr : "out of memory");
        PQfreemem(perr);
        return nullptr;
    }
    bool has_password = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has_password = true;
    PQconninfoFree(opts);
    if (has_password) {
        error = "The database server text must not hold a password: give it in the Password box.";
        return nullptr;
    }
    // Later entries override what the server text says; the start window's
    // user is the login.
    std::vector<const char*> keys = {"dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values = {server.c_str(), "UTF8", "telvane"};
    if (!user.empty()) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    auto impl = std::make_unique<Impl>();
    impl->conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!impl->conn) {
        error = "Cannot connect to the database server: out of memory";
        return nullptr;
    }
    if (PQstatus(impl->conn) != CONNECTION_OK) {
        error = rt::Trim(PQerrorMessage(impl->conn));
        return nullptr;
    }
    // Dates as "YYYY-MM-DD HH:MM:SS", as the embedded file keeps them; a lock
    // that cannot be had fails within the timeout instead of waiting forever.
    // The Oracle functions of the schema script come before the server's own.
    // Grouping and set operations by sorting, not hashing: Oracle (as the
    // embedded file) hands grouped rows over in the order of their keys, and
    // the system's statements group without ordering.
    std::string setup =
        "SET search_path = public, pg_catalog; SET DateStyle = 'ISO, YMD'; "
        "SET enable_hashagg = off; "
        "SET lock_timeout = " +
        std::to_string(std::max(0, lock_timeout_ms));
    Result r(PQexec(impl->conn, setup.c_str()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        error = "Cannot prepare the database connection: " +
                rt::Trim(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(impl->conn));
        return nullptr;
    }
    return std::make_unique<ServerDriver>(std::move(impl));
}

#endif

}  // namespace rt::db::server
