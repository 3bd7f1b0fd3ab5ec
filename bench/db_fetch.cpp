// Fetch speed of the db tier against the engine underneath, in one run.
//
//   db_fetch [rows...]   (default 100,000 and 1,000,000)
//
// 1. Cursor API: Declare/Open/Fetch into 10 typed targets, against a raw
//    sqlite3_step loop on a connection opened with the same flags reading
//    the same columns into the same 10 typed variables. Goal: ratio <= 1.2.
//    (The sqlite3 shell printing them to /dev/null is shown beside it.)
// 2. Bulk path: Transaction::retrieve over 20 columns, against a raw
//    sqlite3_step loop reading the same cells.
// Each path takes turns with its raw loop, best of five rounds, so that other
// work on a shared machine slows both alike; the shell is best of three.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"

namespace {

using bench::best_of_three;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "db_fetch");
}

sqlite3* open_peer(const std::string& path) {
    return bench::open_peer(path, "db_fetch");
}

// Joins the names c0, c1 and so on, with the comma placed before each name but the first: 3 gives
// "c0, c1, c2". The names must match those that run() gives the table's columns.
std::string select_list(int columns) {
    std::string s;
    for (int i = 0; i < columns; ++i) s += (i ? ", c" : "c") + std::to_string(i);
    return s;
}

// Being volatile, this makes the compiler carry out the store at the end of the raw cursor loop,
// so the values read there count as used.
volatile size_t g_sink = 0;

// Timings of this library's way and the raw step loop over the same work.
struct Timing {
    double ours = 0, raw = 0;
};

// 20 columns cycling integer, real, short text, code text, as the analysis
// tables mix them, `rows` rows of them committed.
void fill_table(rt::db::Transaction& tran, long rows) {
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
}

// The cursor API against a raw step loop into the same typed targets, 10
// columns.
Timing time_cursor(rt::db::Transaction& tran, sqlite3* peer, long rows) {
    const std::string sql10 = "SELECT " + select_list(10) + " FROM b";
    long fetched = 0;
    auto cursor_run = [&] {
        long i0 = 0, i4 = 0, i8 = 0;
        double r1 = 0, r5 = 0, r9 = 0;
        std::string s2, s3, s6, s7;
        rt::db::Cursor c = tran.Declare(sql10);
        must(c.Open() == 0, tran.SQLErrText);
        fetched = 0;
        while (c.Fetch({&i0, &r1, &s2, &s3, &i4, &r5, &s6, &s7, &i8, &r9}) == 0) ++fetched;
        c.Close();
    };
    long raw_fetched = 0;
    auto raw10_run = [&] {
        long i0 = 0, i4 = 0, i8 = 0;
        double r1 = 0, r5 = 0, r9 = 0;
        std::string s2, s3, s6, s7;
        sqlite3_stmt* st = nullptr;
        must(sqlite3_prepare_v2(peer, sql10.c_str(), -1, &st, nullptr) == SQLITE_OK, "prepare");
        auto text = [&](int c, std::string& s) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            s.assign(p ? p : "", size_t(sqlite3_column_bytes(st, c)));
        };
        raw_fetched = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            i0 = long(sqlite3_column_int64(st, 0));
            r1 = sqlite3_column_double(st, 1);
            text(2, s2);
            text(3, s3);
            i4 = long(sqlite3_column_int64(st, 4));
            r5 = sqlite3_column_double(st, 5);
            text(6, s6);
            text(7, s7);
            i8 = long(sqlite3_column_int64(st, 8));
            r9 = sqlite3_column_double(st, 9);
            ++raw_fetched;
        }
        sqlite3_finalize(st);
        g_sink = g_sink + size_t(i0 + i4 + i8 + r1 + r5 + r9) + s2.size() + s3.size() + s6.size() +
                 s7.size();
    };
    const auto [cursor_s, raw10_s] = bench::best_in_turns(5, cursor_run, raw10_run);
    must(fetched == rows, "cursor fetch");
    must(raw_fetched == rows, "raw loop");
    return {cursor_s, raw10_s};
}

// Bulk retrieval against a raw step loop, 20 columns.
Timing time_bulk(rt::db::Transaction& tran, sqlite3* peer) {
    std::string sql20 = "SELECT " + select_list(20) + " FROM b";
    volatile double sink = 0;
    auto raw20_run = [&] {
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
    };
    auto bulk_run = [&] {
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
    };
    const auto [bulk_s, raw_s] = bench::best_in_turns(5, bulk_run, raw20_run);
    return {bulk_s, raw_s};
}

void run(long rows) {
    auto dir = std::filesystem::temp_directory_path() / "telvane_db_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "bench.db").string();
    std::string err;
    must(rt::db::Transaction::create_database(path, &err), err);

    rt::db::Transaction tran;
    tran.DBParm = "Connectstring='DSN=" + path + "'";
    must(tran.Connect() == 0, tran.SQLErrText);

    fill_table(tran, rows);
    sqlite3* peer = open_peer(path);

    const auto [cursor_s, raw10_s] = time_cursor(tran, peer, rows);
    std::string shell =
        "sqlite3 '" + path + "' 'SELECT " + select_list(10) + " FROM b' > /dev/null";
    double shell_s =
        best_of_three([&] { must(std::system(shell.c_str()) == 0, "sqlite3 shell failed"); });
    const auto [bulk_s, raw_s] = time_bulk(tran, peer);

    std::printf(
        "| %9ld | cursor fetch, 10 columns vs raw step loop | %.3f s | %.3f s | %.2f | "
        "<= 1.2 | (sqlite3 shell %.3f s) |\n",
        rows, cursor_s, raw10_s, cursor_s / raw10_s, shell_s);
    std::printf(
        "| %9ld | bulk retrieve, 20 columns vs raw step loop | %.3f s | %.3f s | %.2f | | |\n",
        rows, bulk_s, raw_s, bulk_s / raw_s);
    std::fflush(stdout);
    sqlite3_close_v2(peer);
    tran.Disconnect();
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    // Sizes given as arguments replace the defaults rather than adding to them. atol turns text
    // that is not a number into 0, which run() does not accept.
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    std::printf(
        "| rows | path | telvane | engine | ratio | goal | |\n|---|---|---|---|---|---|---|\n");
    for (long rows : sizes) run(rows);
    return 0;
}
