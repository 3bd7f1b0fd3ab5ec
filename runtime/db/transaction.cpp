// Transaction, Cursor, StagingArea and BulkInsert: the platform's objects
// over the connection's driver (sqlite/ for a database file, server/ for a
// database server). What does not depend on the engine is kept here: being
// connected, a NUL in a statement, the cursors a disconnect ends, the rows
// and batches of a load. Everything else is dispatched.

#include "runtime/db/transaction.h"

#include <algorithm>
#include <cctype>

#include "runtime/base/names.h"
#include "runtime/base/secret.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/driver.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/server/driver.h"
#include "runtime/db/sqlite/driver.h"

namespace rt::db {

// One open database connection and the cursors that use it.
struct Connection {
    std::unique_ptr<detail::Driver> driver;
    std::vector<CursorState*> cursors;
};

// A cursor's statement. Owned by the Cursor through a pointer, so that the
// Transaction can reach it (to end it at Disconnect) however the Cursor moves.
struct CursorState {
    Transaction* tran = nullptr;
    StagingArea* area = nullptr;
    std::string sql;
    std::unique_ptr<detail::DriverCursor> open;  // the driver's open result
    Connection* conn = nullptr;                  // connection the result belongs to

    void finish() {
        open.reset();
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

}  // namespace

// ---- Transaction -----------------------------------------------------------------

Transaction::Transaction() = default;

Transaction::~Transaction() {
    rt::wipe(LogPass);  // a password left in it does not outlive it in memory
    if (!conn_) return;
    for (CursorState* c : std::vector<CursorState*>(conn_->cursors)) {
        c->finish();
        c->tran = nullptr;
    }
    // Closing without Disconnect is an abnormal end: the driver rolls back.
    conn_->driver.reset();
}

bool Transaction::IsConnected() const {
    return conn_ && conn_->driver;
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
    return sqlite::create_database(path, error);
}

long Transaction::Connect() {
    if (IsConnected()) return set_fail(*this, "The transaction is connected already.");
    std::string path = database_path();
    if (path.empty())
        return set_fail(*this, "No database named: the DSN in DBParm and ServerName are empty.");
    std::unique_ptr<detail::Driver> driver;
    if (server::is_server_text(path)) {
        std::string err;
        driver = server::open(path, LogID.empty() ? UserID : LogID, LogPass, busy_timeout_ms, err);
        if (!driver) return set_fail(*this, err);
    } else {
        driver = sqlite::open(*this, path);
        if (!driver) return SQLCode;
    }
    conn_ = std::make_unique<Connection>();
    conn_->driver = std::move(driver);
    return set_ok(*this);
}

long Transaction::Disconnect() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    for (CursorState* c : std::vector<CursorState*>(conn_->cursors)) c->finish();
    long rc = conn_->driver->disconnect(*this);
    conn_.reset();
    return rc;
}

bool Transaction::names_server(std::string_view text) {
    return server::is_server_text(text);
}

long Transaction::run_server_script(std::string_view script) {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    return conn_->driver->script(*this, script);
}

long Transaction::Commit() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    return conn_->driver->commit(*this);
}

long Transaction::Rollback() {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    return conn_->driver->rollback(*this);
}

long Transaction::ExecuteImmediate(std::string_view sql, const Binds& binds) {
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    if (detail::refuse_nul(*this, sql)) return -1;
    return conn_->driver->execute(*this, sql, binds);
}

long Transaction::SelectInto(std::string_view sql, const Binds& binds,
                             std::initializer_list<Target> targets) {
    if (detail::refuse_nul(*this, sql)) return -1;
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    return conn_->driver->select_into(*this, sql, binds, targets);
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
    if (detail::refuse_nul(*this, sql) || (!IsConnected() && set_fail(*this, kNotConnected) != 0)) {
        error = SQLErrText;
        return false;
    }
    return conn_->driver->describe(*this, sql, columns, error);
}

long Transaction::retrieve(std::string_view sql, const Binds& binds,
                           const std::function<bool(const RowReader&)>& on_row,
                           std::vector<ColumnInfo>* columns) {
    if (detail::refuse_nul(*this, sql)) return -1;
    if (!IsConnected()) return set_fail(*this, kNotConnected);
    return conn_->driver->retrieve(*this, sql, binds, on_row, columns);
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
    return state_ && state_->open;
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
    if (!t.IsConnected()) return set_fail(t, kNotConnected);
    s.open = t.conn_->driver->open_cursor(t, s.sql, binds);
    if (!s.open) return t.SQLCode;
    s.conn = t.conn_.get();
    s.conn->cursors.push_back(&s);
    return t.SQLCode;
}

long Cursor::Fetch(std::initializer_list<Target> targets) {
    if (!state_ || !state_->tran) return -1;
    CursorState& s = *state_;
    if (!s.open) return set_fail(*s.tran, "ORA-01001: invalid cursor");
    return s.open->fetch(*s.tran, targets);
}

long Cursor::Close() {
    if (!state_ || !state_->tran) return -1;
    Transaction& t = *state_->tran;
    if (!state_->open) return set_fail(t, "ORA-01001: invalid cursor");
    state_->finish();
    return set_ok(t);
}

// ---- dynamic SQL -----------------------------------------------------------------

long StagingArea::Prepare(Transaction& tran, std::string sql) {
    tran_ = &tran;
    sql_ = std::move(sql);
    if (!tran.IsConnected()) return set_fail(tran, kNotConnected);
    if (detail::refuse_nul(tran, sql_)) return -1;
    return tran.conn_->driver->prepare(tran, sql_);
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
    std::vector<std::string> columns;
    std::string refused;  // why the names cannot be loaded
    long taken = 0, written = 0;
    // The rows not yet written, in the form of their driver.
    std::unique_ptr<detail::BulkBatch> batch;

    // `text` (the database's) for the row `row` of this load, 0: none.
    long fail(long row, const std::string& text) {
        long code = tran.SQLDBCode;
        // A lost connection is no fault of a row, and reads as everywhere else.
        if (text.rfind(detail::kConnectionLost, 0) == 0) return set_fail(tran, text, code);
        return set_fail(tran, table + (row > 0 ? " row " + std::to_string(row) : "") + ": " + text,
                        code);
    }
    // The batch for the connection's driver; null after setting the failure
    // when rows are held in another driver's form (the transaction connected
    // to another kind of database meanwhile).
    detail::BulkBatch* current(Connection& conn) {
        if (batch && batch->made_for(*conn.driver)) return batch.get();
        if (batch && batch->held() > 0) {
            set_fail(tran, table + ": the rows held were taken for another kind of database");
            return nullptr;
        }
        batch = conn.driver->bulk(table, columns);
        return batch.get();
    }
};

BulkInsert::BulkInsert(Transaction& tran, std::string table, std::vector<std::string> columns)
    : impl_(std::make_unique<Impl>(tran, std::move(table))) {
    Impl& m = *impl_;
    if (!rt::plain_sql_name(m.table)) m.refused = "not a plain table name";
    for (const std::string& c : columns)
        if (!rt::plain_sql_name(c)) m.refused = "not a plain column name: " + c;
    if (columns.empty()) m.refused = "no columns";
    m.columns = std::move(columns);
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
    if (row.size() != m.columns.size())
        return set_fail(t, m.table + " row " + std::to_string(number) + ": " +
                               std::to_string(row.size()) + " values for " +
                               std::to_string(m.columns.size()) + " columns");
    detail::BulkBatch* batch = m.current(*t.conn_);
    if (!batch) return -1;
    std::string err;
    if (!batch->add(std::move(row), err))
        return set_fail(t, m.table + " row " + std::to_string(number) + ": " + err);
    ++m.taken;
    if (batch->held() >= kBatchRows || batch->bytes() >= kBatchBytes) return finish();
    return set_ok(t);
}

long BulkInsert::finish() {
    Impl& m = *impl_;
    Transaction& t = m.tran;
    if (!t.IsConnected()) return set_fail(t, kNotConnected);
    if (!m.refused.empty()) return set_fail(t, m.table + ": " + m.refused);
    detail::BulkBatch* batch = m.current(*t.conn_);
    if (!batch) return -1;
    const long count = batch->held();
    if (count == 0) return set_ok(t);
    const long first = m.written + 1;
    m.written += count;
    long row = 0;
    if (batch->write(t, *t.conn_->driver, row) != 0)
        return m.fail(row > 0 ? first + row - 1 : 0, t.SQLErrText);
    return t.SQLCode;
}

}  // namespace rt::db
