// Cross-tabulation against SQLite's GROUP BY of the same pairs, in one run.
//
//   crosstab_bench [rows...]   (default 100,000 and 1,000,000 source rows)
//   crosstab_bench --wide [value columns...]   (default 20,000 and 240,000)
//
// Two shapes: 50 row values by 10 column values, and 5,000 by 20. For each:
// 1. The crosstab report's Retrieve (fetch of the source rows, then the
//    crosstab stage) against "SELECT r, c, sum(v) FROM x GROUP BY r, c"
//    on a peer connection with the runtime's flags, stepped into the same
//    kind of result: the row values, the column values in order, a dense
//    table of sums (absent pairs marked) and the row totals. Goal <= 1.2.
//    The fetch alone (a tabular report of the same columns) and the crosstab
//    stage alone over the fetched rows show where the time goes.
// 2. Peak memory: the growth of the peak resident set of a child process
//    that only retrieves the crosstab, against the column store of its
//    source rows.
// The equal peer of (1) is a raw loop over the crosstab's own SELECT that
// hashes the pairs as the crosstab does (the GROUP BY sorts every pair
// first, other work, shown beside it).
// Times are the best of 15 (100,000 rows) or 7 runs taking turns with the
// hashing loop, of three taking turns with the GROUP BY, of three for the rest.

#include <sqlite3.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"
#include "runtime/report/crosstab.h"
#include "runtime/report/layout.h"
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

// The peer's crosstab: the GROUP BY's rows (sorted by row value, then column
// value) laid out as the crosstab lays out its result.
struct PeerTable {
    std::vector<std::string> rows, columns;
    std::vector<double> cells;   // rows x columns
    std::vector<char> present;   // a pair with source rows
    std::vector<double> totals;  // one per row
    long pairs = 0;
};

PeerTable group_into_table(sqlite3* peer, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(peer, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, "prepare");
    PeerTable t;
    std::unordered_map<std::string, int> column_of;
    struct Cell {
        int row, column;
        double sum;
    };
    std::vector<Cell> found;
    std::string key;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string_view rv(r ? r : "", size_t(sqlite3_column_bytes(st, 0)));
        if (t.rows.empty() || t.rows.back() != rv) t.rows.emplace_back(rv);
        const auto* c = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        key.assign(c ? c : "", size_t(sqlite3_column_bytes(st, 1)));
        auto [it, added] = column_of.try_emplace(key, int(column_of.size()));
        found.push_back({int(t.rows.size()) - 1, it->second, sqlite3_column_double(st, 2)});
    }
    sqlite3_finalize(st);
    // Columns in ascending order of their values, as the crosstab shows them.
    t.columns.resize(column_of.size());
    for (const auto& [v, i] : column_of) t.columns[size_t(i)] = v;
    std::vector<int> order(t.columns.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return t.columns[size_t(a)] < t.columns[size_t(b)]; });
    std::vector<int> place(order.size());
    for (size_t i = 0; i < order.size(); ++i) place[size_t(order[i])] = int(i);
    std::sort(t.columns.begin(), t.columns.end());
    const size_t width = t.columns.size();
    t.cells.assign(t.rows.size() * width, 0);
    t.present.assign(t.rows.size() * width, 0);
    t.totals.assign(t.rows.size(), 0);
    for (const Cell& f : found) {
        const size_t at = size_t(f.row) * width + size_t(place[size_t(f.column)]);
        t.cells[at] = f.sum;
        t.present[at] = 1;
        t.totals[size_t(f.row)] += f.sum;
    }
    t.pairs = long(found.size());
    return t;
}

// The equal peer: the crosstab's own SELECT stepped on the peer connection,
// each row's value and column value given a dense id through a hash of the
// text (the previous value checked first, as source rows come in runs), as
// the crosstab does, and the value added at once into the cell of the pair
// (a row of cells per row value, grown as column values appear); then the
// distinct values ranked and the sums laid out as the crosstab lays them out.
PeerTable hash_into_table(sqlite3* peer, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(peer, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, "prepare");
    struct Ids {
        std::unordered_map<std::string, uint32_t> of;
        std::vector<std::string> values;
        std::string last;
        uint32_t last_id = UINT32_MAX;
        uint32_t id(const char* p, int n) {
            const std::string_view v(p ? p : "", size_t(n));
            if (last_id != UINT32_MAX && last == v) return last_id;
            last.assign(v);
            auto [it, added] = of.try_emplace(last, uint32_t(values.size()));
            if (added) values.push_back(last);
            return last_id = it->second;
        }
    } row_ids, column_ids;
    struct Sum {
        int64_t sum = 0;
        long rows = 0;
    };
    std::vector<std::vector<Sum>> cells;  // [row id][column id]
    while (sqlite3_step(st) == SQLITE_ROW) {
        const uint32_t r =
            row_ids.id(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       sqlite3_column_bytes(st, 0));
        const uint32_t c =
            column_ids.id(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                          sqlite3_column_bytes(st, 1));
        if (r >= cells.size()) cells.resize(r + 1);
        std::vector<Sum>& line = cells[r];
        if (c >= line.size()) line.resize(c + 1);
        Sum& cell = line[c];
        ++cell.rows;
        if (sqlite3_column_type(st, 2) != SQLITE_NULL) cell.sum += sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
    auto rank = [](const std::vector<std::string>& values, std::vector<std::string>& sorted) {
        std::vector<uint32_t> order(values.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
        std::vector<uint32_t> place(order.size());
        sorted.clear();
        for (uint32_t i = 0; i < order.size(); ++i) {
            place[order[i]] = i;
            sorted.push_back(values[order[i]]);
        }
        return place;
    };
    PeerTable t;
    const std::vector<uint32_t> row_place = rank(row_ids.values, t.rows);
    const std::vector<uint32_t> column_place = rank(column_ids.values, t.columns);
    const size_t width = t.columns.size();
    t.cells.assign(t.rows.size() * width, 0);
    t.present.assign(t.rows.size() * width, 0);
    t.totals.assign(t.rows.size(), 0);
    long pairs = 0;
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const Sum& cell = cells[r][c];
            if (cell.rows == 0) continue;
            const size_t at = size_t(row_place[r]) * width + column_place[c];
            t.cells[at] = double(cell.sum);
            t.present[at] = 1;
            t.totals[row_place[r]] += double(cell.sum);
            ++pairs;
        }
    t.pairs = pairs;
    return t;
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

    // 1. The crosstab against GROUP BY of the same pairs. Both give the same
    // table: the same rows, columns and grand total, checked once untimed.
    const std::string source_select = design.source.select;
    const int rounds = rows <= 200000 ? 15 : 7;
    const std::string group_by = std::string("SELECT schmgt, ac_year, sum(totboys) FROM ") +
                                 s.table + " GROUP BY schmgt, ac_year";
    {
        rt::report::Report r;
        const long shown = retrieve(r, tr, design);
        // (At small sizes a few row values of the large shape may have no row.)
        must(shown > 0 && shown <= s.row_values && r.crosstab_value_columns() == s.column_values,
             "crosstab rows: " + std::to_string(shown));
        double ours = 0;
        for (long row = 1; row <= shown; ++row) ours += r.crosstab_sum(row, 1).to_double();
        for (const PeerTable& t : {hash_into_table(peer, source_select),
                                   group_into_table(peer, group_by)}) {
            must(long(t.rows.size()) == shown && long(t.columns.size()) == s.column_values,
                 "peer table shape");
            double theirs = 0;
            for (double v : t.totals) theirs += v;
            must(ours == theirs, "the grand totals differ");
        }
    }
    auto crosstab_run = [&] {
        rt::report::Report r;
        retrieve(r, tr, design);
    };
    const auto [crosstab_s, hash_s] = bench::best_in_turns(
        rounds, crosstab_run, [&] { hash_into_table(peer, source_select); });
    const auto [crosstab_g_s, group_s] = bench::best_in_turns(
        3, crosstab_run, [&] { group_into_table(peer, group_by); });

    // Where the time goes: the fetch alone, and the stage alone over fetched rows.
    // Each fetch into a new report, the last one's rows freed untimed before.
    std::unique_ptr<rt::report::Report> fetched;
    double fetch_s = 1e30;
    for (int i = 0; i < 3; ++i) {
        fetched.reset();
        const auto t0 = bench::Clock::now();
        fetched = std::make_unique<rt::report::Report>();
        must(retrieve(*fetched, tr, plain) == rows, "fetch");
        fetch_s = std::min(fetch_s, bench::seconds_since(t0));
    }
    double stage_s = best_of_three([&] {
        rt::report::CrosstabResult out;
        std::string err;
        must(rt::report::cross_tabulate(design, fetched->store(), out, err), err);
    });

    std::printf(
        "| %ld | %d x %d | %.3f s | %.3f s | %.2f | %.3f s | %.2f | %.3f s | %.3f s | %.1f MB | "
        "%.1f MB | %.2f |\n",
        rows, s.row_values, s.column_values, crosstab_s, hash_s, crosstab_s / hash_s, group_s,
        std::min(crosstab_s, crosstab_g_s) / group_s, fetch_s, stage_s, mem[0] / 1e6,
        mem[1] / 1e6, mem[0] / mem[1]);
    std::fflush(stdout);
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

// A very wide crosstab: every code a column (one source row each, five row
// values), timed from Retrieve to the laid out pages and the first page drawn.
void wide(const std::string& dir, const std::vector<long>& widths) {
    std::printf(
        "\n| value columns | report columns | retrieve | pages | first page | total | "
        "/ first size |\n| --- | --- | --- | --- | --- | --- | --- |\n");
    double first_total = 0;
    for (long width : widths) {
        const std::string path = dir + "/x_wide.db";
        std::filesystem::remove(path);
        std::string err;
        must(rt::db::Transaction::create_database(path, &err), err);
        rt::db::Transaction tr;
        tr.DBParm = "Connectstring='DSN=" + path + "'";
        must(tr.Connect() == 0, tr.SQLErrText);
        must(tr.ExecuteImmediate(
                 "CREATE TABLE x_wide (block TEXT, schcode TEXT, totboys INTEGER)") == 0,
             tr.SQLErrText);
        must(tr.ExecuteImmediate(
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(width - 1) +
                 ") INSERT INTO x_wide SELECT printf('B%d', i % 5), printf('S%010d', i), "
                 "i % 500 FROM n") == 0,
             tr.SQLErrText);
        must(tr.Commit() == 0, tr.SQLErrText);
        using rt::report::ColumnDef;
        const rt::report::Definition design = rt::report::crosstab_definition(
            "SELECT block, schcode, totboys FROM x_wide",
            {ColumnDef("block", "char(2)"), ColumnDef("schcode", "char(11)"),
             ColumnDef("totboys", "long")},
            rt::report::CrosstabDef{{"schcode"}, {"block"}, {"sum(totboys for crosstab)"}, {}});
        double best[3] = {1e30, 1e30, 1e30};
        long columns = 0;
        for (int i = 0; i < 3; ++i) {
            rt::report::Report r;
            auto t0 = bench::Clock::now();
            must(retrieve(r, tr, design) == 5, "wide crosstab rows");
            const double t_retrieve = bench::seconds_since(t0);
            t0 = bench::Clock::now();
            const rt::report::PageLayout layout = rt::report::PageLayout::compute(r);
            const double t_layout = bench::seconds_since(t0);
            t0 = bench::Clock::now();
            QImage image(800, 1100, QImage::Format_RGB32);
            {
                QPainter painter(&image);
                rt::report::render_page(painter, r, layout, 0);
            }
            const double t_paint = bench::seconds_since(t0);
            best[0] = std::min(best[0], t_retrieve);
            best[1] = std::min(best[1], t_layout);
            best[2] = std::min(best[2], t_paint);
            columns = long(r.definition().columns.size());
        }
        const double total = best[0] + best[1] + best[2];
        if (first_total == 0) first_total = total;
        std::printf("| %ld | %ld | %.3f s | %.3f s | %.3f s | %.3f s | %.1f |\n", width, columns,
                    best[0], best[1], best[2], total, total / first_total);
        std::fflush(stdout);
        tr.Disconnect();
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") return memory(argv[2], argv[3]);
    if (argc >= 2 && std::string(argv[1]) == "--wide") {
        QGuiApplication app(argc, argv);
        std::vector<long> widths;
        for (int i = 2; i < argc; ++i) widths.push_back(std::atol(argv[i]));
        if (widths.empty()) widths = {20000, 240000};
        wide(std::filesystem::temp_directory_path().string(), widths);
        return 0;
    }
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    const std::string dir = std::filesystem::temp_directory_path().string();
    std::printf(
        "| source rows | rows x columns | crosstab | hashing loop | ratio | GROUP BY into a table "
        "| ratio | fetch alone | stage alone | peak memory | source store | ratio |\n"
        "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (long rows : sizes) {
        run(self, dir, rows, Shape{"x_small", 50, 10});
        run(self, dir, rows, Shape{"x_large", 5000, 20});
    }
    return 0;
}
