// Computed expressions through the report against a direct loop over the
// same store doing the same arithmetic, and against SQLite computing the
// same expression in SQL, in one run.
//
//   report_compute [rows...]   (default 100,000 and 1,000,000 rows)
//
// 1. A computed field over every row, sum(totboys + totgirls for all),
//    against the loop adding the two columns of each row into one sum and
//    against SELECT sum(totboys + totgirls).
// 2. The filter (totboys + totgirls) / 2 > 400, splitting the rows into kept
//    and filtered as Filter does, against the loop doing the same and WHERE
//    (with / 2.0 there: SQLite divides whole numbers as whole numbers).
// 3. Sort by the computed totboys + totgirls, descending, against a stable
//    sort of the loop's keys and ORDER BY.
// One row in 50 has a null count, so the null paths run too. Times are the
// best of three runs; the ratios are what to compare.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_peer.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"

namespace {

using bench::best_of_three;
using bench::Clock;
using bench::seconds_since;
using rt::report::ColumnStore;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "report_compute");
}

void build(const std::string& path, long rows) {
    sqlite3* db = nullptr;
    must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "cannot create the database");
    // Telvane's header mark (as create_database sets it), so that the engine connects.
    sqlite3_exec(
        db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=1417038958;",
        nullptr, nullptr, nullptr);
    must(sqlite3_exec(db,
                      "CREATE TABLE big (schcode VARCHAR2(11), totboys NUMBER(8),"
                      " totgirls NUMBER(8), rururb VARCHAR2(1))",
                      nullptr, nullptr, nullptr) == SQLITE_OK,
         "cannot create the table");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO big VALUES (?,?,?,?)", -1, &st, nullptr);
    char buf[32];
    uint32_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (long i = 0; i < rows; ++i) {
        std::snprintf(buf, sizeof buf, "%011ld", 21010000000L + i);
        sqlite3_bind_text(st, 1, buf, -1, SQLITE_TRANSIENT);
        if (rnd(50) == 0)
            sqlite3_bind_null(st, 2);
        else
            sqlite3_bind_int(st, 2, rnd(900));
        sqlite3_bind_int(st, 3, rnd(900));
        sqlite3_bind_text(st, 4, rnd(2) ? "R" : "U", -1, SQLITE_STATIC);
        must(sqlite3_step(st) == SQLITE_DONE, "insert failed");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Steps through a statement reading its first column; the number of rows.
long step_all(sqlite3* db, const std::string& sql, double* first = nullptr) {
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    long n = 0;
    volatile double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        double v = sqlite3_column_double(st, 0);
        if (n++ == 0 && first) *first = v;
        sink = sink + v;
    }
    sqlite3_finalize(st);
    return n;
}

void row(long rows, const char* what, double ours, double peer, const char* goal) {
    std::printf("| %9ld | %-46s | %9.4f | %9.4f | %5.2f | %s |\n", rows, what, ours, peer,
                ours / peer, goal);
    std::fflush(stdout);
}

// The peers over the store: the least a program holding the same rows would do.
double direct_sum(const ColumnStore& st, size_t a, size_t b, const std::vector<uint32_t>& order) {
    double sum = 0;
    for (uint32_t idx : order)
        if (!st.is_null(idx, a) && !st.is_null(idx, b))
            sum += st.get_real(idx, a) + st.get_real(idx, b);
    return sum;
}

long direct_filter(const ColumnStore& st, size_t a, size_t b, const std::vector<uint32_t>& order) {
    std::vector<uint32_t> keep, out;
    for (uint32_t idx : order) {
        bool pass = !st.is_null(idx, a) && !st.is_null(idx, b) &&
                    (st.get_real(idx, a) + st.get_real(idx, b)) / 2 > 400;
        (pass ? keep : out).push_back(idx);
    }
    return static_cast<long>(keep.size());
}

// Descending, nulls last, ties in their order: as the report sorts.
std::vector<uint32_t> direct_sort(const ColumnStore& st, size_t a, size_t b,
                                  const std::vector<uint32_t>& order) {
    struct Key {
        bool null;
        double v;
        uint32_t idx;
    };
    std::vector<Key> keys;
    keys.reserve(order.size());
    for (uint32_t idx : order) {
        bool null = st.is_null(idx, a) || st.is_null(idx, b);
        keys.push_back({null, null ? 0 : st.get_real(idx, a) + st.get_real(idx, b), idx});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        if (x.null || y.null) return !x.null && y.null;
        return x.v > y.v;
    });
    std::vector<uint32_t> out(order.size());
    for (size_t i = 0; i < keys.size(); ++i) out[i] = keys[i].idx;
    return out;
}

void run(long rows) {
    auto dir = std::filesystem::temp_directory_path() /
               ("telvane_report_compute_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "big.db").string();
    std::fprintf(stderr, "building %ld rows...\n", rows);
    build(path, rows);

    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, "connect: " + tr.SQLErrText);
    sqlite3* db = bench::open_peer(path, "report_compute");
    rt::report::Report r;
    std::string err;
    std::string syntax = rt::report::SyntaxFromSQL(tr, "SELECT * FROM big", "", err);
    must(err.empty(), err);
    must(r.Create(syntax, err) == 1, err);
    r.SetTransObject(&tr);
    must(r.Retrieve() == rows, "retrieve: " + r.last_error());

    const ColumnStore& st = r.store();
    const auto& d = r.definition();
    const size_t boys = static_cast<size_t>(d.column_index("totboys"));
    const size_t girls = static_cast<size_t>(d.column_index("totgirls"));
    std::vector<uint32_t> order(st.row_count());
    for (uint32_t i = 0; i < st.row_count(); ++i) order[i] = i;

    // 1. A computed field over every row.
    rt::Value sum;
    double ours_sum = best_of_three([&] {
        sum = r.evaluate("sum(totboys + totgirls for all)", 1, &err);
        must(err.empty(), err);
    });
    double direct = 0;
    double direct_sum_s = best_of_three([&] { direct = direct_sum(st, boys, girls, order); });
    must(std::fabs(sum.to_double() - direct) < 0.5, "the sum disagrees with the direct loop");
    double sql_sum = 0;
    double sql_sum_s =
        best_of_three([&] { step_all(db, "SELECT sum(totboys + totgirls) FROM big", &sql_sum); });
    must(std::fabs(sum.to_double() - sql_sum) < 0.5, "the sum disagrees with SQLite");

    // 2. The filter.
    const char* cond = "(totboys + totgirls) / 2 > 400";
    auto unfilter = [&] {
        r.SetFilter("");
        r.Filter();
    };
    long kept = 0, direct_kept = 0;
    double ours_filter = best_of_three(unfilter, [&] {
        r.SetFilter(cond);
        r.Filter();
        kept = r.RowCount();
    });
    double direct_filter_s =
        best_of_three([&] { direct_kept = direct_filter(st, boys, girls, order); });
    must(direct_kept == kept, "the filter disagrees with the direct loop");
    long where_kept = 0;
    double where_s = best_of_three([&] {
        where_kept = step_all(db, "SELECT rowid FROM big WHERE (totboys + totgirls) / 2.0 > 400");
    });
    must(where_kept == kept, "the filter disagrees with WHERE");
    unfilter();

    // 3. Sort by the computed value, each run from the retrieval order.
    auto unsort = [&] {
        r.SetSort("schcode A");
        r.Sort();
    };
    double ours_sort = best_of_three(unsort, [&] {
        r.SetSort("totboys + totgirls D");
        r.Sort();
    });
    std::vector<uint32_t> sorted;
    double direct_sort_s = best_of_three([&] { sorted = direct_sort(st, boys, girls, order); });
    must(r.GetItem(1, "schcode").to_string() ==
             std::string(st.get_text(sorted[0], static_cast<size_t>(d.column_index("schcode")))),
         "the sort disagrees with the direct sort");
    double order_s = best_of_three([&] {
        must(step_all(db, "SELECT rowid FROM big ORDER BY totboys + totgirls DESC") == rows,
             "order by");
    });

    row(rows, "sum(a + b for all) vs direct loop (s)", ours_sum, direct_sum_s, "");
    row(rows, "sum(a + b for all) vs SELECT sum(a + b) (s)", ours_sum, sql_sum_s, "");
    row(rows, "filter (a + b) / 2 > 400 vs direct loop (s)", ours_filter, direct_filter_s, "");
    row(rows, "filter (a + b) / 2 > 400 vs WHERE (s)", ours_filter, where_s, "");
    row(rows, "sort by a + b D vs direct stable sort (s)", ours_sort, direct_sort_s, "");
    row(rows, "sort by a + b D vs ORDER BY (s)", ours_sort, order_s, "");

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
