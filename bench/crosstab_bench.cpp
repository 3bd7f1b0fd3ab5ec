// Cross-tabulation against SQLite's GROUP BY of the same pairs, in one run.
//
//   crosstab_bench [rows]   (default 1,000,000 source rows)
//
// Two shapes: 50 row values by 10 column values, and 5,000 by 20. For each:
// 1. The crosstab report's Retrieve (fetch of the source rows, then the
//    crosstab stage) against "SELECT r, c, sum(v) FROM x GROUP BY r, c"
//    stepped to its end on a peer connection with the runtime's flags.
//    Goal <= 1.2. The fetch alone (a tabular report of the same columns) and
//    the crosstab stage alone over the fetched rows show where the time goes.
// 2. Peak memory: the growth of the peak resident set of a child process
//    that only retrieves the crosstab, against the column store of its
//    source rows.
// Times are the best of three runs.

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"
#include "runtime/report/crosstab.h"
#include "runtime/report/report.h"

namespace {

using bench::best_of_three;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "crosstab_bench");
}

long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

struct Shape {
    const char* table;
    int row_values, column_values;
};

// Source rows shaped like the pivot tables: a code down, a year across, a
// count, in random order.
void build(const std::string& path, long rows, const Shape& s) {
    std::string err;
    must(rt::db::Transaction::create_database(path, &err), err);
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    must(tr.ExecuteImmediate(std::string("CREATE TABLE ") + s.table +
                             " (schmgt TEXT, ac_year TEXT, totboys INTEGER)") == 0,
         tr.SQLErrText);
    std::string gen = std::string(
                          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < ") +
                      std::to_string(rows - 1) + ") INSERT INTO " + s.table +
                      " SELECT printf('M%05d', abs(random()) % " + std::to_string(s.row_values) +
                      "), CAST(2001 + abs(random()) % " + std::to_string(s.column_values) +
                      " AS TEXT), abs(random()) % 500 FROM n";
    must(tr.ExecuteImmediate(gen) == 0, tr.SQLErrText);
    must(tr.Commit() == 0, tr.SQLErrText);
    tr.Disconnect();
}

rt::report::Definition crosstab_of(const Shape& s) {
    using rt::report::ColumnDef;
    return rt::report::crosstab_definition(
        std::string("SELECT schmgt, ac_year, totboys FROM ") + s.table,
        {ColumnDef("schmgt", "char(6)"), ColumnDef("ac_year", "char(4)"),
         ColumnDef("totboys", "long")},
        rt::report::CrosstabDef{{"ac_year"}, {"schmgt"}, {"sum(totboys for crosstab)"}, {}});
}

long retrieve(rt::report::Report& r, rt::db::Transaction& tr, const rt::report::Definition& d) {
    std::string err;
    must(r.Create(rt::report::write_definition(d), err) == 1, err);
    r.SetTransObject(&tr);
    return r.Retrieve();
}

void run(const std::string& self, const std::string& dir, long rows, const Shape& s) {
    const std::string path = dir + "/" + s.table + ".db";
    std::filesystem::remove(path);
    build(path, rows, s);
    const rt::report::Definition design = crosstab_of(s);
    rt::report::Definition plain = design;
    plain.style = rt::report::Style::Tabular;
    plain.objects.clear();

    // 2. Memory first, in a process of its own, so nothing else inflates its peak.
    double mem[2] = {0, 0};
    {
        std::string cmd = self + " --memory " + path + " " + s.table;
        FILE* p = popen(cmd.c_str(), "r");
        must(p && std::fscanf(p, "%lf %lf", &mem[0], &mem[1]) == 2, "memory figures");
        pclose(p);
    }

    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    sqlite3* peer = bench::open_peer(path, "crosstab_bench");

    // 1. The crosstab against GROUP BY of the same pairs.
    long shown = 0;
    double crosstab_s = best_of_three([&] {
        rt::report::Report r;
        shown = retrieve(r, tr, design);
    });
    must(shown == s.row_values, "crosstab rows: " + std::to_string(shown));
    long groups = 0;
    const std::string group_by = std::string("SELECT schmgt, ac_year, sum(totboys) FROM ") +
                                 s.table + " GROUP BY schmgt, ac_year";
    double group_s = best_of_three([&] {
        sqlite3_stmt* st = nullptr;
        must(sqlite3_prepare_v2(peer, group_by.c_str(), -1, &st, nullptr) == SQLITE_OK, "prepare");
        long n = 0;
        int64_t acc = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            acc += sqlite3_column_int64(st, 2) + sqlite3_column_bytes(st, 0) +
                   sqlite3_column_bytes(st, 1);
            ++n;
        }
        sqlite3_finalize(st);
        groups = n + (acc < 0);
    });
    // Random pairs: a few of the 100,000 of the large shape may have no row.
    must(groups <= long(s.row_values) * s.column_values &&
             groups > long(s.row_values) * s.column_values * 99 / 100,
         "groups: " + std::to_string(groups));

    // Where the time goes: the fetch alone, and the stage alone over fetched rows.
    rt::report::Report fetched;
    double fetch_s = best_of_three([&] { must(retrieve(fetched, tr, plain) == rows, "fetch"); });
    double stage_s = best_of_three([&] {
        rt::report::CrosstabResult out;
        std::string err;
        must(rt::report::cross_tabulate(design, fetched.store(), out, err), err);
    });

    std::printf(
        "| %d x %d | %.3f s | %.3f s | %.2f | %.3f s | %.3f s | %.1f MB | %.1f MB | %.2f |\n",
        s.row_values, s.column_values, crosstab_s, group_s, crosstab_s / group_s, fetch_s, stage_s,
        mem[0] / 1e6, mem[1] / 1e6, mem[0] / mem[1]);
    sqlite3_close(peer);
    tr.Disconnect();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}

// The memory figures of one crosstab retrieval: the growth of the peak
// resident set and the bytes of the source rows' store.
int memory(const std::string& path, const std::string& table) {
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    const Shape s{table == "x_small" ? "x_small" : "x_large", 0, 0};
    long before = status_kb("VmHWM:");
    rt::report::Report r;
    must(retrieve(r, tr, crosstab_of(s)) > 0, "crosstab retrieval");
    long peak = status_kb("VmHWM:") - before;
    std::printf("%f %f\n", double(peak) * 1024, double(r.crosstab_source_rows()->memory_bytes()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") return memory(argv[2], argv[3]);
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string dir = std::filesystem::temp_directory_path().string();
    std::printf("%ld source rows\n\n", rows);
    std::printf(
        "| rows x columns | crosstab | GROUP BY | ratio | fetch alone | stage alone | peak memory "
        "| source store | ratio |\n| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    run(self, dir, rows, Shape{"x_small", 50, 10});
    run(self, dir, rows, Shape{"x_large", 5000, 20});
    return 0;
}
