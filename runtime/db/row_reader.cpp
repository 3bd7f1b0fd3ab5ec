// The current row of a bulk retrieval, on either driver: a row of the
// file's statement read through SQLite's value objects, or a row of a
// server's batch read through server/values.cpp. The report engine reads a
// whole row through read(), one call per row.

#include <sqlite3.h>

#include "runtime/db/server/driver.h"
#include "runtime/db/transaction.h"

namespace rt::db {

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

}  // namespace rt::db
