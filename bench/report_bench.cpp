// The report engine against the engine underneath, in one run.
//
//   report_bench [rows...]   (default 100,000 and 1,000,000 rows x 20 mixed columns)
//
// 1. Retrieve (SyntaxFromSQL, Create, Retrieve through the transaction)
//    against a raw sqlite3_step loop reading every cell into typed values,
//    on a connection opened with the flags of Transaction::Connect. Goal <= 1.15.
// 2. Peak memory of the retrieval (the child process's peak resident set
//    growth) against the size of our own CSV of the same rows. Goal <= 1.2.
// 3. Sort by one column against a plain stable sort of the same store (goal
//    <= 1.2) and against SQLite's ORDER BY on that column.
// 4. A filter against a direct loop over the same store (goal <= 1.5) and
//    against SQLite's WHERE with the same condition.
// 5. Retrieve plus CSV export against the sqlite3 shell reading the table and
//    writing CSV (goal <= 0.8); the export alone against the Retrieve (<= 0.5).
// Times are the best of three runs; the ratios are what to compare.

#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/report/writers.h"

namespace {

using bench::best_in_turns;
using bench::best_of_three;
using bench::Clock;
using bench::seconds_since;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "report_bench");
}

// Peak resident set of this process, in bytes.
long peak_rss() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

long current_rss() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

// A table shaped like the school data: codes and names, small counts, rates, years, dates.
void build(const std::string& path, long rows) {
    sqlite3* db = nullptr;
    must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "cannot create the database");
    // Telvane's header mark (as create_database sets it), so that the engine connects.
    sqlite3_exec(
        db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=1417038958;",
        nullptr, nullptr, nullptr);
    must(sqlite3_exec(
             db,
             "CREATE TABLE big (schcode VARCHAR2(11), ac_year VARCHAR2(9), schname VARCHAR2(30),"
             " distcode VARCHAR2(4), blkcd VARCHAR2(6), clcode VARCHAR2(8),"
             " c1b NUMBER(6), c1g NUMBER(6), c2b NUMBER(6), c2g NUMBER(6), totboys NUMBER(8),"
             " totgirls NUMBER(8), rate NUMBER(6,2), ratio NUMBER(6,2), pass NUMBER(6,2),"
             " score NUMBER(8,2), estd DATE, visited DATE, rururb VARCHAR2(1), mgmt VARCHAR2(2))",
             nullptr, nullptr, nullptr) == SQLITE_OK,
         "cannot create the table");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO big VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                       &st, nullptr);
    char buf[64];
    uint32_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    static const char* names[] = {"GOVT PRIMARY SCHOOL", "UPS KHANDAGIRI",  "MODEL HIGH SCHOOL",
                                  "NODAL UP SCHOOL",     "SSD HIGH SCHOOL", "PS NUAPADA"};
    for (long i = 0; i < rows; ++i) {
        std::snprintf(buf, sizeof buf, "%011ld", 21010000000L + i);
        sqlite3_bind_text(st, 1, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%ld-%ld", 1998 + i % 4, 1999 + i % 4);
        sqlite3_bind_text(st, 2, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%s %d", names[i % 6], rnd(500));
        sqlite3_bind_text(st, 3, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%04d", 2101 + rnd(30));
        sqlite3_bind_text(st, 4, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%06d", 210101 + rnd(300));
        sqlite3_bind_text(st, 5, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%08d", 21010101 + rnd(3000));
        sqlite3_bind_text(st, 6, buf, -1, SQLITE_TRANSIENT);
        for (int c = 7; c <= 10; ++c) sqlite3_bind_int(st, c, rnd(120));
        sqlite3_bind_int(st, 11, rnd(900));
        sqlite3_bind_int(st, 12, rnd(900));
        for (int c = 13; c <= 15; ++c) sqlite3_bind_double(st, c, rnd(10000) / 100.0);
        sqlite3_bind_double(st, 16, rnd(10000000) / 100.0);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", 1950 + rnd(50), 1 + rnd(12),
                      1 + rnd(28));
        sqlite3_bind_text(st, 17, buf, -1, SQLITE_TRANSIENT);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", 2000 + rnd(3), 1 + rnd(12),
                      1 + rnd(28));
        sqlite3_bind_text(st, 18, buf, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 19, rnd(2) ? "R" : "U", -1, SQLITE_STATIC);
        std::snprintf(buf, sizeof buf, "%d", 1 + rnd(9));
        sqlite3_bind_text(st, 20, buf, -1, SQLITE_TRANSIENT);
        must(sqlite3_step(st) == SQLITE_DONE, "insert failed");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

volatile size_t g_sink = 0;

// Steps through a statement reading every cell, as a raw consumer would.
long raw_loop(sqlite3* db, const char* sql, bool read_cells = true) {
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    long n = 0;
    size_t sink = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        if (!read_cells) continue;
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    sink += static_cast<size_t>(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    sink += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c);
                    break;
                default:
                    break;
            }
        }
    }
    sqlite3_finalize(st);
    g_sink = g_sink + sink;  // the reads must not be optimised away
    return n;
}

void connect(rt::db::Transaction& tr, const std::string& path) {
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, "connect: " + tr.SQLErrText);
}

void load(rt::report::Report& r, rt::db::Transaction& tr, long rows) {
    std::string err;
    std::string syntax = rt::report::SyntaxFromSQL(tr, "SELECT * FROM big", "", err);
    must(err.empty(), err);
    must(r.Create(syntax, err) == 1, err);
    r.SetTransObject(&tr);
    must(r.Retrieve() == rows, "retrieve: " + r.last_error());
}

void row(long rows, const char* what, double ours, double engine, const char* goal) {
    std::printf("| %9ld | %-40s | %9.3f | %9.3f | %5.2f | %s |\n", rows, what, ours, engine,
                ours / engine, goal);
    std::fflush(stdout);
}

// The peers over the store: the least a program holding the same rows would do.
std::vector<uint32_t> plain_text_sort(const rt::report::ColumnStore& st, size_t col,
                                      const std::vector<uint32_t>& order) {
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    keys.reserve(order.size());
    for (uint32_t idx : order)
        keys.emplace_back(st.is_null(idx, col) ? std::string_view() : st.get_text(idx, col), idx);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> out(order.size());
    for (size_t i = 0; i < keys.size(); ++i) out[i] = keys[i].second;
    return out;
}

std::vector<uint32_t> plain_number_sort_desc(const rt::report::ColumnStore& st, size_t col,
                                             const std::vector<uint32_t>& order) {
    std::vector<std::pair<double, uint32_t>> keys;
    keys.reserve(order.size());
    for (uint32_t idx : order) keys.emplace_back(st.get_real(idx, col), idx);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<uint32_t> out(order.size());
    for (size_t i = 0; i < keys.size(); ++i) out[i] = keys[i].second;
    return out;
}

// totboys > 450 and rururb = 'R', split into kept and filtered rows as Filter does.
long direct_filter(const rt::report::ColumnStore& st, size_t totboys, size_t rururb,
                   const std::vector<uint32_t>& order) {
    std::vector<uint32_t> keep, out;
    for (uint32_t idx : order) {
        bool pass = !st.is_null(idx, totboys) && st.get_real(idx, totboys) > 450 &&
                    !st.is_null(idx, rururb) && st.get_text(idx, rururb) == "R";
        (pass ? keep : out).push_back(idx);
    }
    return static_cast<long>(keep.size());
}

// Peak memory of a Retrieve and the store's own bytes, measured in a child
// process so nothing else inflates its peak.
std::array<double, 2> measure_memory(const std::string& path, long rows) {
    int fd[2];
    must(pipe(fd) == 0, "pipe");
    pid_t pid = fork();
    if (pid == 0) {
        rt::db::Transaction tr;
        connect(tr, path);
        // The child starts with the parent's heap, freed memory included:
        // handed back first, so that the retrieval cannot reuse pages that
        // are resident already and hide its growth.
        malloc_trim(0);
        long before = current_rss();
        rt::report::Report r;
        load(r, tr, rows);
        long peak = peak_rss() - before;
        double store = static_cast<double>(r.store().memory_bytes());
        double out[2] = {static_cast<double>(peak), store};
        (void)!write(fd[1], out, sizeof out);
        _exit(0);
    }
    double mem[2] = {0, 0};
    (void)!read(fd[0], mem, sizeof mem);
    waitpid(pid, nullptr, 0);
    close(fd[0]);
    close(fd[1]);

    return {mem[0], mem[1]};
}

// The filter and sort a timed turn starts from.
void restore(rt::report::Report& r) {
    r.SetFilter("");
    r.Filter();
    r.SetSort("schcode A");
    r.Sort();
}

struct SortTimes {
    double text = 0, plain_text = 0, order_text = 0;
    double number = 0, plain_number = 0, order_number = 0;
};

// Sort by a text column and by a number, against the plain sort and ORDER BY.
SortTimes time_sorts(rt::report::Report& r, sqlite3* db, const std::vector<uint32_t>& order,
                     int light, long rows) {
    const auto& st = r.store();
    const auto& d = r.definition();
    auto restore = [&] { ::restore(r); };
    size_t schname = static_cast<size_t>(d.column_index("schname"));
    size_t score = static_cast<size_t>(d.column_index("score"));
    std::vector<uint32_t> plain;
    auto [sort_text, plain_text] = best_in_turns(
        light, restore,
        [&] {
            r.SetSort("schname A");
            r.Sort();
        },
        [&] { plain = plain_text_sort(st, schname, order); });
    must(r.GetItem(1, static_cast<int>(schname) + 1).to_string() ==
             std::string(st.get_text(plain[0], schname)),
         "sort disagrees with the plain sort");
    double order_text = best_of_three(
        [&] { must(raw_loop(db, "SELECT rowid FROM big ORDER BY schname") == rows, "order"); });
    auto [sort_num, plain_num] = best_in_turns(
        light, restore,
        [&] {
            r.SetSort("score D");
            r.Sort();
        },
        [&] { plain = plain_number_sort_desc(st, score, order); });
    double order_num = best_of_three(
        [&] { must(raw_loop(db, "SELECT rowid FROM big ORDER BY score DESC") == rows, "order"); });

    return {sort_text, plain_text, order_text, sort_num, plain_num, order_num};
}

struct FilterTimes {
    double filter = 0, direct = 0, where = 0;
};

// A filter against the direct loop and WHERE.
FilterTimes time_filter(rt::report::Report& r, sqlite3* db, const std::vector<uint32_t>& order,
                        int light) {
    const auto& st = r.store();
    const auto& d = r.definition();
    auto restore = [&] { ::restore(r); };
    const char* cond = "totboys > 450 and rururb = 'R'";
    long kept = 0, direct_kept = 0;
    size_t totboys = static_cast<size_t>(d.column_index("totboys"));
    size_t rururb = static_cast<size_t>(d.column_index("rururb"));
    auto [filter, direct] = best_in_turns(
        light, restore,
        [&] {
            r.SetFilter(cond);
            r.Filter();
            kept = r.RowCount();
        },
        [&] { direct_kept = direct_filter(st, totboys, rururb, order); });
    must(direct_kept == kept, "filter disagrees with the direct loop");
    double where = best_of_three([&] {
        must(raw_loop(db, (std::string("SELECT rowid FROM big WHERE ") + cond).c_str()) == kept,
             "where");
    });
    restore();
    return {filter, direct, where};
}

struct ExportTimes {
    double alone = 0, retrieve_beside = 0, with_retrieve = 0, shell = 0, csv_bytes = 0;
};

// CSV export: Retrieve plus save against the shell's read and write.
ExportTimes time_export(rt::report::Report& r, rt::db::Transaction& tr,
                        const std::filesystem::path& dir, const std::string& path, int heavy,
                        long rows) {
    auto retrieve_once = [&] {
        rt::report::Report fresh;
        load(fresh, tr, rows);
    };
    std::string csv_ours = (dir / "ours.csv").string();
    auto save = [&](rt::report::Report& rep) {
        std::filesystem::remove(csv_ours);
        must(rt::report::save_as(rep, csv_ours, rt::report::SaveAsType::CSV, false) ==
                 rt::report::SaveResult::Success,
             "csv export");
    };
    // The export alone takes turns with a Retrieve of its own, so that the two
    // figures of its ratio come from the same moments of the machine.
    auto [export_csv, retrieve_beside] = best_in_turns(
        heavy, [&] { save(r); }, retrieve_once);
    std::string csv_shell = (dir / "shell.csv").string();
    auto [retrieve_export, shell_csv] = best_in_turns(
        heavy,
        [&] {
            rt::report::Report rep;
            load(rep, tr, rows);
            save(rep);
        },
        [&] {
            std::string cmd =
                "sqlite3 -csv '" + path + "' 'SELECT * FROM big' > '" + csv_shell + "'";
            must(std::system(cmd.c_str()) == 0, "sqlite3 shell failed");
        });
    const double csv_bytes = static_cast<double>(std::filesystem::file_size(csv_ours));

    return {export_csv, retrieve_beside, retrieve_export, shell_csv, csv_bytes};
}

void run(long rows) {
    auto dir = std::filesystem::temp_directory_path() /
               ("telvane_report_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "big.db").string();
    std::fprintf(stderr, "building %ld rows x 20 columns...\n", rows);
    build(path, rows);

    // 2. Memory, first, in a child process so nothing else inflates its peak.
    const std::array<double, 2> mem = measure_memory(path, rows);

    rt::db::Transaction tr;
    connect(tr, path);
    sqlite3* db = bench::open_peer(path, "report_bench");

    // 1. Retrieve against the raw step loop.
    // Short measures take more turns: a burst of other work on the machine
    // weighs more on a run of a tenth of a second.
    const bool small = rows <= 200000;
    const int heavy = small ? 15 : 5, light = small ? 31 : 15;
    auto retrieve_once = [&] {
        rt::report::Report r;
        load(r, tr, rows);
    };
    auto [retrieve, raw] = best_in_turns(
        heavy, retrieve_once, [&] { must(raw_loop(db, "SELECT * FROM big") == rows, "raw loop"); });

    rt::report::Report r;
    load(r, tr, rows);
    const auto& st = r.store();
    std::vector<uint32_t> order(st.row_count());
    for (uint32_t i = 0; i < st.row_count(); ++i) order[i] = i;

    // 3. Sorts, 4. a filter, 5. the CSV export.
    const SortTimes sorts = time_sorts(r, db, order, light, rows);
    const FilterTimes filters = time_filter(r, db, order, light);
    const ExportTimes exports = time_export(r, tr, dir, path, heavy, rows);
    const double csv_bytes = exports.csv_bytes;

    row(rows, "retrieve vs raw step loop (s)", retrieve, raw, "<= 1.15");
    std::printf("| %9ld | %-40s | %9.1f | %9.1f | %5.2f | <= 1.2 |\n", rows,
                "peak memory vs our CSV of the rows (MB)", mem[0] / 1e6, csv_bytes / 1e6,
                mem[0] / csv_bytes);
    std::printf("| %9ld | %-40s | %9.1f | %9.1f | %5.2f |  |\n", rows,
                "  store alone vs our CSV (MB)", mem[1] / 1e6, csv_bytes / 1e6, mem[1] / csv_bytes);
    row(rows, "sort by text vs plain stable sort (s)", sorts.text, sorts.plain_text, "<= 1.2");
    row(rows, "sort by text vs ORDER BY (s)", sorts.text, sorts.order_text, "");
    row(rows, "sort by number vs plain stable sort (s)", sorts.number, sorts.plain_number, "");
    row(rows, "sort by number vs ORDER BY (s)", sorts.number, sorts.order_number, "");
    row(rows, "filter vs direct loop over the store (s)", filters.filter, filters.direct, "<= 1.5");
    row(rows, "filter vs WHERE (s)", filters.filter, filters.where, "");
    row(rows, "retrieve + CSV export vs sqlite3 -csv (s)", exports.with_retrieve, exports.shell,
        "<= 0.8");
    row(rows, "CSV export alone vs retrieve (s)", exports.alone, exports.retrieve_beside, "<= 0.5");

    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    std::printf("| rows | measure | telvane | peer | ratio | goal |\n|---|---|---|---|---|---|\n");
    for (long rows : sizes) run(rows);
    return 0;
}
