#pragma once
// A SQLite peer connection that can run the db tier's statements as the tier
// hands them to SQLite: Connect's flags and settings (bench/sqlite_peer.h)
// plus the tier's Oracle functions and catalogue view, which the rewritten
// statements and the tables' size checks call.

#include <sqlite3.h>

#include <string>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/dialect.h"

namespace bench {

inline sqlite3* open_layer_peer(const std::string& path, const char* program) {
    static const std::string owner;  // as a Connect without a login names it
    sqlite3* db = open_peer(path, program);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    std::string why;
    must(rt::db::dialect::install(db, &owner, why), "cannot install the functions: " + why,
         program);
    return db;
}

// A statement of the peer, prepared from the db tier's rewriting of `oracle_sql`.
class PeerStatement {
  public:
    PeerStatement(sqlite3* db, const std::string& oracle_sql, const char* program) {
        const std::string sql = rt::db::dialect::rewrite(oracle_sql).sql;
        must(sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) == SQLITE_OK,
             "prepare: " + std::string(sqlite3_errmsg(db)) + ": " + sql, program);
    }
    ~PeerStatement() { sqlite3_finalize(st_); }
    PeerStatement(const PeerStatement&) = delete;
    PeerStatement& operator=(const PeerStatement&) = delete;
    sqlite3_stmt* get() const { return st_; }
    bool step() { return sqlite3_step(st_) == SQLITE_ROW; }

  private:
    sqlite3_stmt* st_ = nullptr;
};

// Keeps the peer's reads from being optimised away.
inline volatile double peer_sink = 0;

// Steps `oracle_sql` to its end reading every cell into a typed value, as a
// retrieval copies each cell once; the number of rows.
inline long step_every_cell(sqlite3* db, const std::string& oracle_sql, const char* program) {
    PeerStatement st(db, oracle_sql, program);
    const int columns = sqlite3_column_count(st.get());
    long rows = 0;
    double numbers = 0;
    size_t bytes = 0;
    while (st.step()) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st.get(), c)) {
                case SQLITE_INTEGER:
                    numbers += double(sqlite3_column_int64(st.get(), c));
                    break;
                case SQLITE_FLOAT:
                    numbers += sqlite3_column_double(st.get(), c);
                    break;
                case SQLITE_TEXT:
                    sqlite3_column_text(st.get(), c);
                    bytes += size_t(sqlite3_column_bytes(st.get(), c));
                    break;
                default:
                    break;
            }
        }
        ++rows;
    }
    peer_sink = numbers + double(bytes);
    return rows;
}

}  // namespace bench
