#pragma once
// What a database driver does for a Transaction: one implementation for the
// embedded file (sqlite/), one for a database server (server/). Transaction,
// Cursor, StagingArea and BulkInsert keep the platform's rules that do not
// depend on the engine (connected or not, a NUL in the text, row numbers of
// a load) and hand the rest here. Every call sets the status on `t` and
// returns its SQLCode.
//
// Calls are virtual once per statement, per fetched row and per bulk row;
// the cells of a row are read by the driver's own code.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/transaction.h"

namespace rt::db::detail {

// The open result of a cursor on its driver. Destroying it closes it.
class DriverCursor {
  public:
    virtual ~DriverCursor() = default;
    // 0 with the row in the targets, 100 at the end, -1 on a failure.
    virtual long fetch(Transaction& t, std::initializer_list<Target> targets) = 0;
};

class Driver;

// One batch of a bulk load, held in the driver's own form until written.
class BulkBatch {
  public:
    virtual ~BulkBatch() = default;
    // Takes a row (one value per column); false with `error` for a value
    // the driver cannot carry.
    virtual bool add(Binds&& row, std::string& error) = 0;
    // Rows held, and the bytes they take where the driver counts them.
    virtual long held() const = 0;
    virtual size_t bytes() const = 0;
    // Whether `driver` writes batches of this kind. The batch outlives a
    // connection (a load may span a Disconnect and Connect), so the driver
    // is the one connected when it is written.
    virtual bool made_for(const Driver& driver) const = 0;
    // Writes the rows held as one statement on `driver` (made_for it) and
    // empties the batch. On a failure `row` is the row of the batch to
    // blame (from 1), 0 for none.
    virtual long write(Transaction& t, Driver& driver, long& row) = 0;
};

// How a driver makes the RowReader its retrieve hands over.
struct RowAccess {
    static RowReader of_statement(sqlite3_stmt* st, int columns) { return RowReader(st, columns); }
    static RowReader of_result(const void* result, int row, int columns) {
        return RowReader(result, row, columns);
    }
};

class Driver {
  public:
    // Destroying a driver that was not disconnected rolls back.
    virtual ~Driver() = default;

    virtual long execute(Transaction& t, std::string_view sql, const Binds& binds) = 0;
    virtual long select_into(Transaction& t, std::string_view sql, const Binds& binds,
                             std::initializer_list<Target> targets) = 0;
    // Null after setting the failure on `t`.
    virtual std::unique_ptr<DriverCursor> open_cursor(Transaction& t, std::string_view sql,
                                                      const Binds& binds) = 0;
    // Compiles the statement to check it (the staging area).
    virtual long prepare(Transaction& t, std::string_view sql) = 0;
    virtual bool describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                          std::string& error) = 0;
    virtual long retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                          const std::function<bool(const RowReader&)>& on_row,
                          std::vector<ColumnInfo>* columns) = 0;
    // Several statements as one batch (a server's schema script).
    virtual long script(Transaction& t, std::string_view text) = 0;
    // `table` and `columns` are plain names, checked by the caller.
    virtual std::unique_ptr<BulkBatch> bulk(const std::string& table,
                                            const std::vector<std::string>& columns) = 0;
    virtual long commit(Transaction& t) = 0;
    virtual long rollback(Transaction& t) = 0;
    // Commits what is pending and closes; the driver is done with after it.
    virtual long disconnect(Transaction& t) = 0;
};

}  // namespace rt::db::detail
