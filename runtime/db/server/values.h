#pragma once
// The server driver's values: binds as the server's parameters, cells into
// the fetch targets and the bulk path's cells, columns described.

#include <libpq-fe.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/db/server/pg.h"
#include "runtime/db/transaction.h"

namespace rt::db::server {

// Bound values as texts; integers, reals and dates typed, texts left for the
// server to fit to where they go.
struct Params {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;
    explicit Params(const Binds& binds);
};

// How a column's cells convert for plain targets: texts and numbers straight
// from the server's text, anything else through a Value.
enum class ColumnKind : unsigned char { Text, Number, Other };

inline ColumnKind column_kind(Oid t) {
    if (t == kBool || is_date_type(t)) return ColumnKind::Other;
    if (is_integer_type(t) || t == kNumeric || t == kFloat4 || t == kFloat8)
        return ColumnKind::Number;
    return ColumnKind::Text;
}

// Converts every cell of the row, then writes the targets: a cell that does
// not convert leaves every target as it was. `kinds` per column, or null.
bool deliver(const PGresult* r, int row, std::initializer_list<Target> targets,
             const ColumnKind* kinds, std::string& err);

ColumnInfo column_info(const PGresult* r, int col);

}  // namespace rt::db::server
