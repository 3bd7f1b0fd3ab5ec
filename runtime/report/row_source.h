#pragma once
// What the report engine needs of a database: describe a SELECT, fetch its
// rows in chunks, and run the statements of Update. The engine talks to this
// interface only; transaction_source() adapts the runtime's transaction.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/value.h"

namespace rt::db {
class Transaction;
}

namespace rt::report {

// One column of a described SELECT.
struct SourceColumn {
    std::string name;  // as the engine names it (lower case)
    std::string type;  // char(n), decimal(n), number, long, date, datetime, ...
};

// An open result set, read row by row. The typed reads map straight onto the
// database's own column reads, so a retrieval copies each cell once: from the
// database into the column store.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Steps to the next row; false at the end or on failure (see error()).
    virtual bool next() = 0;
    // Kind of the current row's cell: Null, Integer, Real or Text (dates arrive as text).
    virtual ValueKind cell_kind(int col) = 0;
    virtual int64_t cell_int(int col) = 0;
    virtual double cell_real(int col) = 0;
    virtual std::string_view cell_text(int col) = 0;  // valid until next()
    // Empty unless the last next() failed.
    virtual std::string error() = 0;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    // Describes `select` without fetching rows. False with the database's
    // error text when it cannot.
    virtual bool describe(const std::string& select, std::vector<SourceColumn>& columns,
                          std::string& error) = 0;
    // Opens `select` with `args` bound to its ? markers in order. Null with
    // the database's error text when it cannot.
    virtual std::unique_ptr<RowCursor> open(const std::string& select,
                                            const std::vector<Value>& args, std::string& error) = 0;
    // Runs one statement with bound values (Update). False with the error text.
    virtual bool execute(const std::string& sql, const std::vector<Value>& args,
                         std::string& error) = 0;
};

// The row source over the runtime's transaction. The transaction must outlive it.
std::unique_ptr<RowSource> transaction_source(rt::db::Transaction& tr);

}  // namespace rt::report
