#pragma once
// rt::db: the database tier. A Transaction is one connection with the
// platform's transaction object's properties and statuses; embedded SQL
// (execute immediate, single-row select, declared cursors) and dynamic SQL
// (the staging area and dynamic cursors) run through it. Statements are
// written in Oracle's dialect and run by the connection's driver: the SQLite
// engine of a database file, or a PostgreSQL server.
//
// Status after every call: SQLCode 0 success, 100 no (more) rows, -1 failure;
// SQLErrText the error text of a failure (empty otherwise); SQLDBCode the
// engine's or the Oracle-style error number; SQLNRows rows affected/fetched.
// Every call that runs a statement also returns the SQLCode it set.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/base/value.h"

struct sqlite3_stmt;

namespace rt::db {

class Transaction;
class StagingArea;
class BulkInsert;
struct CursorState;
struct Connection;
namespace detail {
struct RowAccess;
}

// Where one fetched column goes. A null fetched into a plain target gives 0
// or an empty text; into Value or NString it stays null. Text fetched into a
// number target must be a number, or the fetch fails.
using Target = std::variant<std::string*, long*, long long*, int*, int16_t*, double*, float*,
                            rt::Value*, rt::NString*, rt::DateTime*>;

// Bound values, in the order of the statement's `?` markers (or `:name`
// markers, in order of appearance). An empty text binds as null, as Oracle
// treats '' as null.
using Binds = std::vector<rt::Value>;

// One column of a described SELECT.
struct ColumnInfo {
    std::string name;       // as the SELECT names it (alias, or the column's own name)
    std::string type;       // "char(n)", "number", "decimal(s)", "date", "long"
    int size = 0;           // characters for char, precision for numbers (0: none declared)
    int scale = 0;          // decimal places for number(p,s)
    std::string decl_type;  // the declared column type, "" for an expression
};

// The value kind of one cell on the bulk path.
enum class CellType { Null, Integer, Real, Text };

// One cell of the current row, read by RowReader::read.
struct Cell {
    CellType type = CellType::Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// The current row of a bulk retrieval. Valid only inside the row callback;
// text views point into the engine's buffers and die with the row.
class RowReader {
  public:
    int column_count() const;
    CellType type(int col) const;  // 0-based columns
    int64_t integer(int col) const;
    double real(int col) const;
    std::string_view text(int col) const;
    // Every cell of the row into out[0 .. column_count() - 1], in one call.
    void read(Cell* out) const;

  private:
    friend struct detail::RowAccess;
    explicit RowReader(sqlite3_stmt* stmt, int columns) : stmt_(stmt), columns_(columns) {}
    // A row of a server's result.
    RowReader(const void* result, int row, int columns)
        : stmt_(nullptr), columns_(columns), result_(result), row_(row) {}
    sqlite3_stmt* stmt_;
    int columns_;
    const void* result_ = nullptr;
    int row_ = 0;
};

// A declared cursor: `Cursor c = tran.Declare(sql); c.Open({...});
// while (c.Fetch({&a, &b}) == 0) ...; c.Close();`. Movable, not copyable.
// The statement is compiled at Open; closing (or destroying) ends it.
class Cursor {
  public:
    Cursor();
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    long Open(const Binds& binds = {});
    // 0: a row was delivered into the targets; 100: no row left; -1: failure.
    // A fetch that does not deliver leaves every target unchanged.
    long Fetch(std::initializer_list<Target> targets);
    long Close();
    bool IsOpen() const;

  protected:
    friend class Transaction;
    Cursor(Transaction* tran, std::string sql, StagingArea* area);
    std::unique_ptr<CursorState> state_;
};

// The dynamic staging area (the global `sqlsa`): a statement text with `?`
// markers prepared on a transaction, then run by a DynamicCursor or Execute.
class StagingArea {
  public:
    // Compiles the text to check it; SQLCode on `tran` tells the outcome.
    long Prepare(Transaction& tran, std::string sql);
    // Runs the prepared statement once with its values (no result set).
    long Execute(const Binds& values = {});
    // Column names and types of the prepared SELECT.
    bool Describe(std::vector<ColumnInfo>& columns, std::string& error);

    Transaction* transaction() const { return tran_; }
    const std::string& text() const { return sql_; }

  private:
    Transaction* tran_ = nullptr;
    std::string sql_;
};

// A cursor over the statement in a staging area, taken when it is opened:
// `DynamicCursor c(sqlsa); c.Open({v1, v2}); c.Fetch(...); c.Close();`
class DynamicCursor : public Cursor {
  public:
    explicit DynamicCursor(StagingArea& area);
};

class Transaction {
  public:
    // Connection properties, as scripts set them.
    std::string DBMS;
    std::string Database;
    std::string ServerName;
    std::string UserID;
    std::string LogID;
    // Used only to connect; never logged, shown or stored, and overwritten
    // in memory when the Transaction goes.
    std::string LogPass;
    // "Connectstring='DSN=<database file>'"; a DSN (or ServerName) that is a
    // server's connection text (postgresql://host/db, host=... dbname=...)
    // connects to that server with LogID/LogPass as the login.
    std::string DBParm;
    bool AutoCommit = false;

    // Status of the last call.
    long SQLCode = 0;
    long SQLDBCode = 0;
    std::string SQLErrText;
    long SQLNRows = 0;

    // How long a statement waits for another connection's lock before it
    // fails with "database is locked".
    int busy_timeout_ms = 5000;

    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Opens the database file named by the DSN in DBParm (ServerName when the
    // DSN is empty), or the server it names. A file that does not exist is not
    // created: Connect fails. A refused login gives the server's own text.
    long Connect();
    // Commits what is pending, as an Oracle session does when it logs off,
    // and closes. Destroying a connected Transaction rolls back instead.
    long Disconnect();
    long Commit();
    long Rollback();
    bool IsConnected() const;

    // Creates an empty database file (for the demo generator and tests);
    // false with a text in `error` when it exists already or cannot be made.
    static bool create_database(const std::string& path, std::string* error = nullptr);
    // Whether a DSN or ServerName names a database server rather than a file.
    static bool names_server(std::string_view text);
    // Runs a script of several statements as one batch on a database server
    // (its schema script), committing what was pending first; a database
    // file refuses it.
    long run_server_script(std::string_view script);
    // The database file of DBParm/ServerName, as Connect will open it.
    std::string database_path() const;

    // EXECUTE IMMEDIATE: one statement, no result set (a SELECT runs and its
    // rows are discarded). "COMMIT" and "ROLLBACK" texts act as Commit/Rollback.
    long ExecuteImmediate(std::string_view sql, const Binds& binds = {});
    // SELECT ... INTO: 0 and the targets set for exactly one row; 100 for no
    // row; -1 ("ORA-01422: ...") for more than one. Targets change only on 0.
    long SelectInto(std::string_view sql, const Binds& binds,
                    std::initializer_list<Target> targets);
    // DECLARE cursor FOR sql. Nothing runs until Open.
    Cursor Declare(std::string sql);

    // Columns of a SELECT without retrieving it; false with the database's
    // error text (SQLCode/SQLErrText are set too).
    bool describe_select(std::string_view sql, std::vector<ColumnInfo>& columns,
                         std::string& error);

    // Fast path for the report engine: runs a SELECT and calls `on_row` for
    // each row until it returns false. `columns` (optional) is filled before
    // the first row. Returns SQLCode: 0 (rows or none), -1 on failure; SQLNRows
    // is the number of rows handed over.
    long retrieve(std::string_view sql, const Binds& binds,
                  const std::function<bool(const RowReader&)>& on_row,
                  std::vector<ColumnInfo>* columns = nullptr);

  private:
    friend class Cursor;
    friend class StagingArea;
    friend class BulkInsert;
    friend struct CursorState;
    std::unique_ptr<Connection> conn_;
};

// Loads many rows into one table: on a database server through COPY, on a
// file through compiled INSERTs of several rows each.
//
//   BulkInsert load(tran, "KAVO2K_BLOCK", {"BLKCD", "BLKNAME"});
//   for (...) if (load.add({code, name}) != 0) ...;
//   if (load.finish() != 0) ...;
//
// Rows are written in batches, each like one statement: it opens the
// transaction as a write does and a failure undoes only its own batch, with
// "TABLE row N: <database error>" (N counts the rows given to this load,
// from 1). Batches written before stay pending, so load in one transaction
// and Rollback on a failure to leave no half-loaded table. Rows not yet
// written when the load is destroyed without finish() are dropped. Table and
// column names are plain names (rt::plain_sql_name), never quoted.
class BulkInsert {
  public:
    BulkInsert(Transaction& tran, std::string table, std::vector<std::string> columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Takes the next row, one value per column, with the binding rules (an
    // empty text is null). Returns the SQLCode of the batch written now, or
    // 0 when the row was only taken.
    long add(const Binds& row);
    long add(Binds&& row);  // takes the values over
    // Writes the rows still held; the SQLCode.
    long finish();
    // Rows taken so far.
    long rows() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Columns of a SELECT on a transaction (same as tran.describe_select).
bool describe_select(Transaction& tran, std::string_view sql, std::vector<ColumnInfo>& columns,
                     std::string& error);

}  // namespace rt::db
