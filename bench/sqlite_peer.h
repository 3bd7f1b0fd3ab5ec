#pragma once
// The SQLite peer of the benchmarks: a connection of its own to the same
// file, opened with the flags and settings the db tier's Connect uses, so the
// engine's own figures are like-for-like with the runtime's.

#include <sqlite3.h>

#include <string>

#include "bench/bench_util.h"

namespace bench {

inline sqlite3* open_peer(const std::string& path, const char* program) {
    sqlite3* db = nullptr;
    must(sqlite3_open_v2(path.c_str(), &db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,
                         nullptr) == SQLITE_OK,
         "cannot open the peer connection", program);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace bench
