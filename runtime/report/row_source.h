#pragma once
// What the report engine needs of a database: describe a SELECT, fetch its
// rows in chunks, and run the statements of Update. The engine talks to this
// interface only; transaction_source() adapts the runtime's transaction.

#include <cstdint>
#include <functional>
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

// The current row of a retrieval, valid only inside the row callback. The
// source fills every cell of the row at once, so reading a cell is a plain
// array read; a retrieval copies each cell once more: from the database into
// the column store.
class RowCells {
  public:
    struct Cell {
        ValueKind kind = ValueKind::Null;  // Null, Integer, Real or Text (dates arrive as text)
        int64_t integer = 0;
        double real = 0;
        std::string_view text;
    };
    ValueKind kind(int col) const {  // 0-based
        return col >= 0 && size_t(col) < cells_.size() ? cells_[size_t(col)].kind : ValueKind::Null;
    }
    int64_t integer(int col) const { return cells_[size_t(col)].integer; }
    double real(int col) const { return cells_[size_t(col)].real; }
    std::string_view text(int col) const { return cells_[size_t(col)].text; }
    // For the source: the cells of the row it delivers.
    std::vector<Cell>& cells() { return cells_; }

  private:
    std::vector<Cell> cells_;
};

class RowSource {
  public:
    virtual ~RowSource() = default;
    // Describes `select` without fetching rows. False with the database's
    // error text when it cannot.
    virtual bool describe(const std::string& select, std::vector<SourceColumn>& columns,
                          std::string& error) = 0;
    // Runs `select` with `args` bound to its ? markers in order and calls
    // `on_row` for each row until it returns false. False with the database's
    // error text.
    virtual bool fetch(const std::string& select, const std::vector<Value>& args,
                       const std::function<bool(const RowCells&)>& on_row, std::string& error) = 0;
    // Runs one statement with bound values (Update). False with the error text.
    virtual bool execute(const std::string& sql, const std::vector<Value>& args,
                         std::string& error) = 0;
};

// The row source over the runtime's transaction. The transaction must outlive it.
std::unique_ptr<RowSource> transaction_source(rt::db::Transaction& tr);

}  // namespace rt::report
