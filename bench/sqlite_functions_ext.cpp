// A loadable SQLite extension with the db tier's Oracle functions, for the
// sqlite3 shell as a benchmark peer: the tables' size checks call them, so
// the shell can run a write on a Telvane database only with them installed.
//
//   sqlite3 FILE -cmd ".load PATH/libtelvane_sqlite_functions"

#include <sqlite3.h>

#include <string>

#include "runtime/db/dialect.h"

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const void*) {
    static const std::string owner = "TELVANE";
    std::string why;
    if (rt::db::dialect::install(db, &owner, why)) return SQLITE_OK;
    if (error) *error = sqlite3_mprintf("%s", why.c_str());
    return SQLITE_ERROR;
}
