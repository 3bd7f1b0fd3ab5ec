#pragma once
// The database-server driver (PostgreSQL through libpq), the second
// implementation beside the embedded SQLite file. Internal to the db tier:
// Transaction hands a call here when its connection is to a server.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/transaction.h"

namespace rt::db::server {

// True when the text names a server rather than a file: a connection URI
// (postgresql://...) or key=value parameters (host=... dbname=...).
bool is_server_text(std::string_view text);

// True when this build has the server driver.
bool available();

// An open query on the server, read in batches by a cursor's fetches.
class Rows;
struct RowsDeleter {
    void operator()(Rows* rows) const;
};
using RowsPtr = std::unique_ptr<Rows, RowsDeleter>;

// One connection to a server, with Oracle's transaction rules kept on top of
// the server's own.
class Session {
  public:
    // Connects with the start window's user and password as the login. The
    // password goes to libpq only and is not kept. On failure returns null with
    // the server's own text in `error`.
    static std::unique_ptr<Session> open(const std::string& server, const std::string& user,
                                         const std::string& password, int lock_timeout_ms,
                                         std::string& error);
    ~Session();

    long execute(Transaction& t, std::string_view sql, const Binds& binds);
    long select_into(Transaction& t, std::string_view sql, const Binds& binds,
                     std::initializer_list<Target> targets);
    RowsPtr open_cursor(Transaction& t, std::string_view sql, const Binds& binds);
    long fetch(Transaction& t, Rows& rows, std::initializer_list<Target> targets);
    long prepare(Transaction& t, std::string_view sql);
    bool describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                  std::string& error);
    long retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                  const std::function<bool(const RowReader&)>& on_row,
                  std::vector<ColumnInfo>* columns);
    long script(Transaction& t, std::string_view text);
    // COPY ... FROM STDIN of `data` (rows in the text format, see copy_row)
    // as one statement under Oracle's rules. On a failure `line` is the row
    // of `data` that failed (from 1), 0 when the server names none.
    long copy_in(Transaction& t, const std::string& sql, std::string_view data, long& line);
    long commit(Transaction& t);
    long rollback(Transaction& t);
    // Commits what is pending and closes.
    long disconnect(Transaction& t);

    struct Impl;

  private:
    explicit Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Appends one row in COPY's text format: tab-separated, a line each, \N for
// null (and for an empty text, as binds have it), backslash, tab, newline and
// carriage return escaped. False with `error` set for a text holding a NUL.
bool copy_row(std::string& out, const Binds& row, std::string& error);

// Cell access for RowReader over a server row.
CellType cell_type(const void* result, int row, int col);
int64_t cell_integer(const void* result, int row, int col);
double cell_real(const void* result, int row, int col);
std::string_view cell_text(const void* result, int row, int col);
// Every cell of a row into out[0 .. columns - 1].
void read_cells(const void* result, int row, int columns, Cell* out);

}  // namespace rt::db::server
