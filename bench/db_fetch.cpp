// Fetch speed of the db tier against the engine underneath, in one run.
//
//   db_fetch [rows]   (default 1,000,000)
//
// 1. Cursor API: Declare/Open/Fetch into 10 typed targets, against the
//    sqlite3 shell producing the same rows to /dev/null. Goal: ratio <= 1.3.
// 2. Bulk path: Transaction::retrieve over 20 columns, against a raw
//    sqlite3_step loop reading the same cells.
// Times are the best of three runs; the ratios are what to compare.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"

namespace {

using bench::best_of_three;
using bench::Clock;
using bench::seconds_since;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "db_fetch");
}

sqlite3* open_peer(const std::string& path) {
    return bench::open_peer(path, "db_fetch");
}

std::string select_list(int columns) {
    std::string s;
    for (int i = 0; i < columns; ++i) s += (i ? ", c" : "c") + std::to_string(i);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    auto dir = std::filesystem::temp_directory_path() / "telvane_db_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "bench.db").string();
    std::string err;
    must(rt::db::Transaction::create_database(path, &err), err);

    rt::db::Transaction tran;
    tran.DBParm = "Connectstring='DSN=" + path + "'";
    must(tran.Connect() == 0, tran.SQLErrText);

    // 20 columns cycling integer, real, short text, code text, as the
    // analysis tables mix them.
    std::string ddl = "CREATE TABLE b (";
    for (int i = 0; i < 20; ++i) {
        const char* type[] = {"NUMBER(10)", "NUMBER", "VARCHAR2(20)", "VARCHAR2(11)"};
        ddl += (i ? ", c" : "c") + std::to_string(i) + " " + type[i % 4];
    }
    must(tran.ExecuteImmediate(ddl + ")") == 0, tran.SQLErrText);
    std::string gen =
        "INSERT INTO b WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows) + ") SELECT ";
    for (int i = 0; i < 20; ++i) {
        const char* expr[] = {"i * 7 % 100000", "i * 0.25", "'name ' || (i % 997)",
                              "printf('%011d', i)"};
        gen += std::string(i ? ", " : "") + expr[i % 4];
    }
    gen += " FROM n";
    must(tran.ExecuteImmediate(gen) == 0, tran.SQLErrText);
    must(tran.Commit() == 0, tran.SQLErrText);
    sqlite3* peer = open_peer(path);

    // ---- 1. Cursor API against the sqlite3 shell, 10 columns
    std::string sql10 = "SELECT " + select_list(10) + " FROM b";
    long fetched = 0;
    double cursor_s = best_of_three([&] {
        long i0, i4, i8;
        double r1, r5, r9;
        std::string s2, s3, s6, s7;
        rt::db::Cursor c = tran.Declare(sql10);
        must(c.Open() == 0, tran.SQLErrText);
        fetched = 0;
        while (c.Fetch({&i0, &r1, &s2, &s3, &i4, &r5, &s6, &s7, &i8, &r9}) == 0) ++fetched;
        c.Close();
    });
    must(fetched == rows, "cursor fetched " + std::to_string(fetched) + " rows");
    std::string shell = "sqlite3 '" + path + "' '" + sql10 + "' > /dev/null";
    double shell_s =
        best_of_three([&] { must(std::system(shell.c_str()) == 0, "sqlite3 shell failed"); });

    // ---- 2. Bulk retrieval against a raw step loop, 20 columns
    std::string sql20 = "SELECT " + select_list(20) + " FROM b";
    volatile double sink = 0;
    double raw_s = best_of_three([&] {
        sqlite3_stmt* st = nullptr;
        must(sqlite3_prepare_v2(peer, sql20.c_str(), -1, &st, nullptr) == SQLITE_OK, "prepare");
        double acc = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 20; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        acc += double(sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        acc += sqlite3_column_double(st, c);
                        break;
                    case SQLITE_TEXT:
                        acc += sqlite3_column_bytes(st, c);
                        break;
                    default:
                        break;
                }
            }
        }
        sqlite3_finalize(st);
        sink = acc;
    });
    double bulk_s = best_of_three([&] {
        double acc = 0;
        must(tran.retrieve(sql20, {},
                           [&](const rt::db::RowReader& r) {
                               for (int c = 0; c < 20; ++c) {
                                   switch (r.type(c)) {
                                       case rt::db::CellType::Integer:
                                           acc += double(r.integer(c));
                                           break;
                                       case rt::db::CellType::Real:
                                           acc += r.real(c);
                                           break;
                                       case rt::db::CellType::Text:
                                           acc += double(r.text(c).size());
                                           break;
                                       default:
                                           break;
                                   }
                               }
                               return true;
                           }) == 0,
             tran.SQLErrText);
        sink = acc;
    });

    std::printf("rows: %ld\n", rows);
    std::printf(
        "cursor fetch, 10 columns:   %.3f s   sqlite3 shell: %.3f s   ratio %.2f (goal <= 1.3)\n",
        cursor_s, shell_s, cursor_s / shell_s);
    std::printf("bulk retrieve, 20 columns:  %.3f s   raw step loop: %.3f s   ratio %.2f\n", bulk_s,
                raw_s, bulk_s / raw_s);
    sqlite3_close_v2(peer);
    tran.Disconnect();
    std::filesystem::remove_all(dir);
    return 0;
}
