// The one-way frequency window against the same statements stepped on a
// SQLite peer connection, in one run.
//
//   freq_bench [--rebuild] [rows...]   (default 100,000 and 1,000,000 rows of
//                                       B_GEN_MAST: demo databases of about
//                                       20,700 and 206,600 schools, made once
//                                       in the temp folder)
//
// (a) telvane: w_fre_calc_exmp on the school rows of B_GEN_MAST, ten class
//     ranges of TOTSTUD, answered "No" (a temporary table): Ok runs the whole
//     computation - the column's lookup, the catalogue read for a free name,
//     the creation and commit, one pass counting the ranges, an insert per
//     range, the report of the result table, its layout and the drop - until
//     its report shows the ten rows.
// (b) the peer: the same statements as the db tier rewrites them for SQLite,
//     with the same binds, on a connection opened with Connect's flags and
//     settings and the tier's functions, stepped into the same values: the
//     column's name, the catalogue's names, the ten counts, the ten rows read
//     back.
// Goal: (a)/(b) <= 1.5. Times are the best of three runs, taking turns.

#include <sqlite3.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/demo_db.h"
#include "bench/layer_peer.h"
#include "runtime/db/transaction.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace {

constexpr const char* kProgram = "freq_bench";

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

constexpr int kBounds[10][2] = {{0, 49},    {50, 99},   {100, 149}, {150, 199}, {200, 249},
                                {250, 299}, {300, 399}, {400, 499}, {500, 799}, {800, 5000}};

// Sets the window up, then times Ok alone.
long long window_run(rt::testing::Driver& d, double& seconds) {
    must(d.open("w_fre_calc_exmp") != nullptr, d.last_error());
    must(d.pick("w_fre_calc_exmp.ddlb_1", "General"), d.last_error());
    must(d.dblclick("w_fre_calc_exmp.lb_2", "Total students"), d.last_error());
    for (const auto& b : kBounds)
        for (int v : b) {
            d.type("w_fre_calc_exmp.sle_1", std::to_string(v));
            d.click("w_fre_calc_exmp.cb_add");
        }
    d.answer(2);
    const auto t0 = bench::Clock::now();
    must(d.click("w_fre_calc_exmp.cb_ok"), d.last_error());
    seconds = bench::seconds_since(t0);
    auto* dw = d.control_as<rt::DataWindow>("w_fre_calc_exmp.dw_1");
    must(dw && dw->RowCount() == 10, "the window did not show ten ranges");
    long long total = 0;
    for (long r = 1; r <= 10; ++r) total += static_cast<long long>(dw->GetItemNumber(r, 2));
    d.click("w_fre_calc_exmp.cb_can");
    return total;
}

std::string text_of(sqlite3_stmt* st, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(st, c)));
}

void exec(sqlite3* db, const std::string& oracle_sql) {
    const auto r = rt::db::dialect::rewrite(oracle_sql);
    must(sqlite3_exec(db, r.sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK,
         r.sql + ": " + sqlite3_errmsg(db));
    for (const std::string& a : r.after)
        must(sqlite3_exec(db, a.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK,
             a + ": " + sqlite3_errmsg(db));
}

// The window's statements on the peer; the sum of the counts.
long long peer_run(sqlite3* db) {
    using bench::PeerStatement;
    std::string column;
    {
        PeerStatement st(db, " SELECT PBC_CNAM FROM QRYCOL WHERE PBC_LABL = ?", kProgram);
        sqlite3_bind_text(st.get(), 1, "Total students", -1, SQLITE_STATIC);
        must(st.step(), "no column is labelled Total students");
        column = text_of(st.get(), 0);
    }
    std::vector<std::string> names;
    {
        PeerStatement st(db, "SELECT DISTINCT TABLE_NAME FROM ALL_TAB_COLUMNS ", kProgram);
        while (st.step()) names.push_back(text_of(st.get(), 0));
    }
    std::string table;
    for (int n = 1; n <= 100 && table.empty(); ++n)
        if (std::find(names.begin(), names.end(), "K" + std::to_string(n)) == names.end())
            table = "K" + std::to_string(n);
    exec(db, "Create table " + table + " (Range VARCHAR(15) NOT NULL ," + column +
                 " VARCHAR(30) NOT NULL, Frequency integer )  ");
    std::string count_sql = " SELECT ";
    for (size_t r = 0; r < std::size(kBounds); ++r)
        count_sql += std::string(r ? ", " : "") + "count(CASE WHEN ( " + column + " >= ?) AND  (" +
                     column + "<= ?) THEN 1 END)";
    count_sql += " FROM B_GEN_MAST";
    std::vector<long long> counts;
    {
        PeerStatement st(db, count_sql, kProgram);
        for (size_t r = 0; r < std::size(kBounds); ++r) {
            sqlite3_bind_double(st.get(), int(2 * r + 1), kBounds[r][0]);
            sqlite3_bind_double(st.get(), int(2 * r + 2), kBounds[r][1]);
        }
        must(st.step(), "no counts");
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
            counts.push_back(sqlite3_column_int64(st.get(), c));
    }
    exec(db, "BEGIN");
    {
        PeerStatement st(
            db, "INSERT INTO " + table + " ( Range, " + column + ", Frequency ) VALUES ( ?, ?, ? )",
            kProgram);
        for (size_t r = 0; r < std::size(kBounds); ++r) {
            const std::string range =
                std::to_string(kBounds[r][0]) + "-" + std::to_string(kBounds[r][1]);
            sqlite3_bind_text(st.get(), 1, range.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 2, column.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st.get(), 3, counts[r]);
            must(sqlite3_step(st.get()) == SQLITE_DONE, "insert");
            sqlite3_reset(st.get());
        }
    }
    long long total = 0;
    {
        PeerStatement st(db, " SELECT Range , Frequency  FROM " + table, kProgram);
        while (st.step()) {
            total += sqlite3_column_int64(st.get(), 1);
            must(!text_of(st.get(), 0).empty(), "a range without its text");
        }
    }
    exec(db, "COMMIT");
    exec(db, "Drop Table " + table);
    return total;
}

struct Result {
    long long rows = 0, counted = 0;
    double window = 1e30, peer = 1e30;
};

Result measure(const std::string& db, rt::testing::Driver& driver) {
    auto tran = std::make_shared<rt::db::Transaction>();
    tran->DBParm = "Connectstring='DSN=" + db + "'";
    must(tran->Connect() == 0, tran->SQLErrText);
    rt::globals().set_object("tran_orcl", tran);
    sqlite3* peer = bench::open_layer_peer(db, kProgram);
    Result r;
    tran->SelectInto("SELECT count(*) FROM B_GEN_MAST", {}, {&r.rows});
    // One untimed run each warms the file cache and the first-use costs.
    double s = 0;
    window_run(driver, s);
    peer_run(peer);
    for (int i = 0; i < 3; ++i) {
        r.counted = window_run(driver, s);
        r.window = std::min(r.window, s);
        // The window's setup, untimed, reads the dictionary first (and with it
        // the schema the other connection changed); so does the peer.
        bench::step_every_cell(peer, "SELECT count(*) FROM QRYCOL", kProgram);
        const auto t0 = bench::Clock::now();
        const long long peer_total = peer_run(peer);
        r.peer = std::min(r.peer, bench::seconds_since(t0));
        must(peer_total == r.counted, "the peer counted otherwise");
    }
    long long expected = 0;
    tran->SelectInto("SELECT count(*) FROM B_GEN_MAST WHERE TOTSTUD BETWEEN 0 AND 5000", {},
                     {&expected});
    must(r.counted == expected, "the window's counts do not add up to the rows in the ranges");
    sqlite3_close_v2(peer);
    tran->Disconnect();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const auto [rebuild, sizes] =
        bench::size_args(argc, argv, 1, "usage: freq_bench [--rebuild] [rows...]");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    telvane_init_telvane();
    telvane_init_telva_win();
    rt::set_screen_size(640, 480);
    rt::testing::Driver driver;
    std::vector<std::pair<long, Result>> results;
    for (long rows : sizes) {
        const long schools = bench::schools_for_rows(rows);
        const std::string db = bench::demo_database(schools, rebuild, kProgram);
        results.emplace_back(schools, measure(db, driver));
    }
    std::printf(
        "| schools | B_GEN_MAST rows | in the ranges | window, Ok to the shown report | peer | "
        "ratio |\n| --- | --- | --- | --- | --- | --- |\n");
    for (const auto& [schools, r] : results)
        std::printf("| %ld | %lld | %lld | %.3f s | %.3f s | %.2f |\n", schools, r.rows, r.counted,
                    r.window, r.peer, r.window / r.peer);
    return 0;
}
