#pragma once
// The database-server driver (PostgreSQL through libpq), the second
// implementation beside the embedded SQLite file (sqlite/). Internal to the
// db tier: translate.cpp writes the statements in the server's dialect,
// errors.cpp gives its failures in Oracle's words, values.cpp converts binds
// and cells, session.cpp keeps the session and its batch reader.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/detail/driver.h"
#include "runtime/db/transaction.h"

namespace rt::db::server {

// True when the text names a server rather than a file: a connection URI
// (postgresql://...) or key=value parameters (host=... dbname=...).
bool is_server_text(std::string_view text);

// True when this build has the server driver.
bool available();

// Connects to the server with the start window's user and password as the
// login: a driver with Oracle's transaction rules kept on top of the
// server's own (session.cpp). The password goes to libpq only and is not
// kept. On failure returns null with the server's own text in `error`.
std::unique_ptr<detail::Driver> open(const std::string& server, const std::string& user,
                                     const std::string& password, int lock_timeout_ms,
                                     std::string& error);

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
