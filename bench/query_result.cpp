// The general query's result window over a growing table: opening it (report
// generation, retrieval, count and time) against the bare report control
// retrieving the same SELECT and a raw SQLite step loop. Goal: the window's
// time minus the bare control's stays flat as the rows grow (the window does
// no work per row of its own).
//
//   query_result [rows]   (QT_QPA_PLATFORM=offscreen when there is no screen)

#include <sqlite3.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/reportctl/datawindow.h"
#include "runtime/ui/window.h"

// Runs the same four-column SELECT by three routes at two table sizes, so that the last printed
// column can be compared between them. Each measurement builds its own database file, publishes
// the connection as the global tran_orcl, times the routes one after another, then withdraws the
// global and deletes the file. The application object and both library initialisers must come
// before the first measurement, since that opens a window.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_qry();

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSelect = "Select id, name, amount, city From t";

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Keeps the smallest time, because other work on the machine can only lengthen a run. Whatever f
// constructs and destroys inside its body is timed too.
template <class F>
double best_ms(F&& f, int runs = 5) {
    double best = 1e100;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, ms_since(t0));
    }
    return best;
}

struct Row {
    long rows;
    double raw, control, window;
};

Row measure(long rows) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("query_result_" + std::to_string(rows) + ".db"))
            .string();
    std::filesystem::remove(path);
    rt::db::Transaction::create_database(path);
    auto tr = std::make_shared<rt::db::Transaction>();
    tr->DBParm = "Connectstring='DSN=" + path + "'";
    tr->Connect();
    tr->ExecuteImmediate(
        "CREATE TABLE t (id NUMBER(10), name VARCHAR2(20), amount NUMBER(12,2), city "
        "VARCHAR2(20))");
    // The recursive query numbers the rows from 1 to the requested count; row 98, for example,
    // becomes 'Name 98', 122.5, 'City 1'.
    tr->ExecuteImmediate(
        "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows) + ") SELECT i, 'Name ' || i, i * 1.25, 'City ' || (i % 97) FROM n");
    // The raw loop opens a connection of its own, which sees only committed rows.
    tr->Commit();
    rt::globals().set_object("tran_orcl", tr);

    Row r{rows, 0, 0, 0};
    r.raw = best_ms([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, name, amount, city FROM t", -1, &st, nullptr);
        long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Asking for text makes SQLite convert the numeric cells as well, so that conversion
            // is part of the raw time.
            for (int c = 0; c < 4; ++c) sqlite3_column_text(st, c);
            ++n;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (n != rows) std::fprintf(stderr, "raw loop saw %ld rows\n", n);
    });
    r.control = best_ms([&] {
        rt::DataWindow dw;
        std::string error;
        // Report generation sits inside the timed body because opening the window includes it too;
        // otherwise the difference would charge it to the window alone.
        dw.Create(rt::report::SyntaxFromSQL(*tr, kSelect, "  ", error), error);
        dw.SetTransObject(*tr);
        dw.Retrieve();
        if (dw.RowCount() != rows) std::fprintf(stderr, "control holds %ld rows\n", dw.RowCount());
    });
    r.window = best_ms([&] {
        rt::Window* w = rt::OpenNew("w_genral_qry_out", kSelect);
        // Loading may finish in posted events, so they run before the row count is checked.
        rt::run_posted_events();
        auto* dw = w ? dynamic_cast<rt::DataWindow*>(w->control("dw_1")) : nullptr;
        if (!dw || dw->RowCount() != rows) std::fprintf(stderr, "the window did not load\n");
        rt::close_all_windows();
    });
    // The local shared pointer keeps the transaction alive after the global lets go, so it can
    // still be disconnected.
    rt::globals().reset_object("tran_orcl");
    tr->Disconnect();
    std::filesystem::remove(path);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while QApplication is constructed, so the default must be set
    // first; a value already present is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    telvane_init_telvane();
    telvane_init_telv_qry();
    const long big = argc > 1 ? std::atol(argv[1]) : 200000;
    // The default 200000 gives 10000 for the small size; anything under 20 would divide to 0 and
    // is raised to 1.
    const long small = std::max(1L, big / 20);
    std::printf("%10s %12s %12s %12s %16s\n", "rows", "raw ms", "control ms", "window ms",
                "window-control");
    for (long rows : {small, big}) {
        Row r = measure(rows);
        std::printf("%10ld %12.2f %12.2f %12.2f %16.2f\n", r.rows, r.raw, r.control, r.window,
                    r.window - r.control);
    }
    return 0;
}
