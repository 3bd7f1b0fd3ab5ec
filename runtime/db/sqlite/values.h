#pragma once
// The file driver's values: binds onto a statement's markers, a row's cells
// into the fetch targets, columns described.

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"

namespace rt::db::sqlite {

// One fetched cell converted for its target, held until the whole row has
// converted.
struct Staged {
    long long integer = 0;
    double real = 0;
    bool null = false;
    std::string text;
    rt::DateTime date;
    rt::Value value;
};

// Converts column `col` for target `t`; writes only when `write` is set, so
// that a first pass can prove every column converts before any target changes.
bool store(const Target& target, sqlite3_stmt* st, int col, bool is_date, bool write,
           std::string& err);

// Converts every column of the current row into `staged`, then writes the
// targets: a column that does not convert leaves every target as it was.
bool deliver(sqlite3_stmt* st, std::initializer_list<Target> targets,
             const std::vector<char>& is_date, std::vector<Staged>& staged, std::string& err);

// Per column: declared DATE (or TIMESTAMP).
std::vector<char> date_columns(sqlite3_stmt* st);

// A column's name and type; an expression's type from the current row when
// `have_row`.
ColumnInfo column_info(sqlite3_stmt* st, int col, bool have_row);

// Binds the statement's markers to `n` values, with Oracle's rule that an
// empty text is null. False after setting the failure on `t`.
bool bind_values(Transaction& t, sqlite3_stmt* st, const rt::Value* values, size_t n);

}  // namespace rt::db::sqlite
