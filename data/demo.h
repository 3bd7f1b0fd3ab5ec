#pragma once
// The database Telvane expects: its schema, the rows the system needs in its
// own tables, and a generator of synthetic but plausible school statistics.
// Everything runs through rt::db::Transaction, so the Oracle dialect and the
// declared column sizes apply as they do for the system's own statements.
//
// Every function returns true on success; on failure it returns false and,
// when `error` is not null, puts a text there that names the statement or
// table that failed and the database's error text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::db {
class Transaction;
}

namespace telvane_data {

// The academic years the demo data covers, oldest first ("1996-97" ...).
const std::vector<std::string>& academic_years();

// Splits a script into statements at semicolons that end a line outside a
// quoted text; "--" comment lines and blank statements are dropped.
std::vector<std::string> split_statements(std::string_view script);

// Runs every statement of a script on `tran`, stopping at the first failure.
bool run_script(rt::db::Transaction& tran, std::string_view script, std::string* error);

// Creates every table, the school-master view and the indexes on a connected
// transaction. DDL commits by itself, as on Oracle.
bool create_schema(rt::db::Transaction& tran, std::string* error);

// Inserts the rows the system reads from its own tables (the data
// dictionaries, stored queries, supplementary reports, pivot definitions,
// derived-variable descriptions) and commits.
bool seed_system_rows(rt::db::Transaction& tran, std::string* error);

struct DemoOptions {
    uint64_t seed = 1;  // same seed, same rows
    int schools = 400;  // number of schools, 1 to 10,000,000
    // The login on a database server. The password is not an option: libpq
    // takes it from PGPASSWORD or the user's password file (~/.pgpass).
    std::string user;
};

// Fills the geography, school and analysis tables of an existing schema with
// synthetic data for every academic year, in one transaction, and commits.
bool generate_demo(rt::db::Transaction& tran, const DemoOptions& options, std::string* error);

// Creates a new database file at `path` (refused when the file exists) with
// the schema, the system rows and the demo data. The file is built under a
// name of its own beside `path` (PATH.incomplete-XXXXXX) and renamed to `path`
// only when complete; on failure it is removed, and an interrupted run leaves
// nothing at `path`. A `path` that names a database server (postgresql://...,
// host=... dbname=...) fills that server's database, which must be empty:
// the server's dialect script first, then the same rows for the same seed.
bool make_demo_database(const std::string& path, const DemoOptions& options, std::string* error);

}  // namespace telvane_data
