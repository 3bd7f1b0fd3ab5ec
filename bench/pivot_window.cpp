// The pivot window showing a stored crosstab against the report engine's own
// retrieval and cross-tabulation of the same definition, in one run.
//
//   pivot_window [--rebuild] [rows...]   (default 100,000 and 1,000,000 source rows)
//
// For each size a demo database (the generator's rows, seed 1) of about that
// many joined source rows is made once in the temp folder and reused;
// --rebuild makes it again. Then, on Qt's offscreen platform with the six
// libraries loaded and tran_orcl connected:
//
//   (a) the engine: SetDataObject("dw_mstrenrpivot"), SetTransObject and
//       Retrieve on an rt::report::Report (the fetch of the joined source
//       rows and the crosstab stage);
//   (b) the window: opening w_pivot, picking the item of the pivot
//       definition that names dw_mstrenrpivot, until the crosstab dialog has
//       been answered (cancelled, as it costs the user's time only), the
//       report holds the crosstab and the window has painted.
//
// Goal: (b)/(a) <= 1.1. Beside them, (c) the definition's SELECT stepped
// to its end, every cell read into a typed value, on a SQLite peer
// connection opened with Connect's flags and settings: the fetch under the
// engine's retrieval and cross-tabulation. Times are the best of five runs,
// the paths taking turns. First, in a process of its own, the window's peak
// memory: the growth of its peak resident set from the connected program to
// the shown crosstab, beside the bytes of the source rows it keeps.
//
//   pivot_window --memory DATABASE   (that process: prints the two figures)

#include <sqlite3.h>

#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/demo_db.h"
#include "bench/layer_peer.h"
#include "host/library_loader.h"
#include "host/session.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace {

using bench::Clock;
using bench::seconds_since;

constexpr const char* kProgram = "pivot_window";
constexpr const char* kDefinition = "dw_mstrenrpivot";
constexpr int kRounds = 5;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

rt::db::Transaction& tran() {
    return rt::tran_orcl();
}

// The item of the pivot definition that names the definition.
std::string item_text() {
    rt::Value id, desc;
    tran().SelectInto("SELECT pivot_id, pivot_desc FROM kavo2k_pivot WHERE pivot_dw = ?",
                      {rt::Value(kDefinition)}, {&id, &desc});
    must(tran().SQLCode == 0, "no pivot definition names " + std::string(kDefinition));
    return id.to_string() + " - " + desc.to_string();
}

struct Shown {
    long rows = 0;
    std::string last_cell;  // the grand total's row total, to compare the two paths
};

double engine_path(Shown& out) {
    const auto t0 = Clock::now();
    rt::report::Report r;
    must(r.SetDataObject(kDefinition) == 1, "SetDataObject");
    r.SetTransObject(&tran());
    out.rows = r.Retrieve();
    const double t = seconds_since(t0);
    must(out.rows > 0, "Retrieve: " + r.last_error());
    out.last_cell = r.crosstab_sum(out.rows, 1).to_string();
    return t;  // freeing the rows is not timed
}

void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double window_path(rt::testing::Driver& driver, const std::string& item, Shown& out) {
    rt::AskAnswer cancel;
    cancel.result = 0;
    driver.dialogs().answer_crosstab(cancel);
    const size_t boxes = driver.boxes().size();
    const auto t0 = Clock::now();
    rt::Window* w = rt::Open("w_pivot");
    driver.run_posted();
    must(driver.pick("w_pivot.ddlb_1", item), "pick: " + driver.last_error());
    QCoreApplication::processEvents();  // the crosstab shown and painted
    const double t = seconds_since(t0);
    must(w && rt::IsValid(w), "the pivot window did not open");
    must(driver.boxes().size() == boxes,
         "the window said: " + (driver.boxes().empty() ? "" : driver.boxes().back().text));
    auto* dw = dynamic_cast<rt::DataWindow*>(w->control("dw_pivot"));
    must(dw && dw->DataObject() == kDefinition, "the window shows another report");
    out.rows = dw->RowCount();
    out.last_cell = dw->report().crosstab_sum(out.rows, 1).to_string();
    rt::Close(w);
    driver.run_posted();
    flush_deletes();
    return t;
}

struct Result {
    long schools, source_rows, rows;
    double engine, window, fetch;
    double peak = 0, store = 0;  // bytes
};

long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// The memory of one opening of the window, in a process of its own so that
// nothing else inflates its peak: the growth of the peak resident set from
// the connected, idle program (its free heap handed back first) to the
// shown crosstab, and the bytes of the source rows' store kept for the
// crosstab dialog. Printed as two numbers.
int memory_child(rt::testing::Driver& driver, const std::string& path) {
    std::string err;
    must(telvane_host::connect_database(path, "", "", err), "connect: " + err);
    const std::string item = item_text();
    rt::AskAnswer cancel;
    cancel.result = 0;
    driver.dialogs().answer_crosstab(cancel);
    malloc_trim(0);
    const long before = status_kb("VmRSS:");
    rt::Window* w = rt::Open("w_pivot");
    driver.run_posted();
    must(driver.pick("w_pivot.ddlb_1", item), "pick: " + driver.last_error());
    QCoreApplication::processEvents();
    const long peak = status_kb("VmHWM:");
    must(w && rt::IsValid(w), "the pivot window did not open");
    auto* dw = dynamic_cast<rt::DataWindow*>(w->control("dw_pivot"));
    must(dw && dw->RowCount() > 0, "the window shows no crosstab");
    const rt::report::ColumnStore* source = dw->report().crosstab_source_rows();
    std::printf("%f %f\n", double(peak - before) * 1024,
                source ? double(source->memory_bytes()) : 0.0);
    std::fflush(stdout);
    std::_Exit(0);  // the figures are out; tearing the window down is no part of them
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool memory = argc == 3 && std::string(argv[1]) == "--memory";
    const auto [rebuild, sizes] =
        memory ? bench::SizeArgs{}
               : bench::size_args(argc, argv, 1, "usage: pivot_window [--rebuild] [rows...]");

    QApplication app(argc, argv);
    const auto loaded = telvane_host::load_system_libraries(telvane_host::executable_folder());
    for (const std::string& e : loaded.errors) must(false, "cannot load " + e);
    rt::testing::Driver driver;  // message boxes and dialogs answered, never shown
    if (memory) return memory_child(driver, argv[2]);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<Result> results;
    for (long rows : sizes) {
        const long schools = bench::schools_for_rows(rows);
        const std::string path = bench::demo_database(schools, rebuild, kProgram);
        double mem[2] = {0, 0};
        {
            const std::string cmd = "'" + self + "' --memory '" + path + "'";
            FILE* p = popen(cmd.c_str(), "r");
            must(p && std::fscanf(p, "%lf %lf", &mem[0], &mem[1]) == 2, "memory figures");
            pclose(p);
        }
        std::string err;
        must(telvane_host::connect_database(path, "", "", err), "connect: " + err);
        rt::Value n;
        tran().SelectInto(
            "SELECT COUNT(*) FROM kavo2k_master m, kavo2kv_enrolage d WHERE d.schcode = "
            "m.schcode AND d.ac_year = m.ac_year",
            {}, {&n});
        const std::string item = item_text();
        sqlite3* peer = bench::open_layer_peer(path, kProgram);
        std::string select;
        {
            rt::report::Report r;
            must(r.SetDataObject(kDefinition) == 1, "SetDataObject");
            select = r.GetSQLSelect();
        }
        auto fetch_path = [&] {
            const auto t0 = Clock::now();
            must(bench::step_every_cell(peer, select, kProgram) == n.to_int(),
                 "the peer fetched other rows");
            return seconds_since(t0);
        };

        // One untimed run each warms the file cache and the first-use costs.
        Shown e, w;
        engine_path(e);
        window_path(driver, item, w);
        must(e.rows == w.rows && e.last_cell == w.last_cell,
             "the two paths show different crosstabs");
        fetch_path();
        Result r{schools, static_cast<long>(n.to_int()), e.rows, 1e30, 1e30, 1e30, mem[0], mem[1]};
        for (int round = 0; round < kRounds; ++round) {
            r.engine = std::min(r.engine, engine_path(e));
            r.window = std::min(r.window, window_path(driver, item, w));
            r.fetch = std::min(r.fetch, fetch_path());
        }
        sqlite3_close_v2(peer);
        std::printf(
            "%ld schools (%ld source rows, %ld crosstab rows): engine %.3f s, window "
            "%.3f s, ratio %.3f, peer fetch %.3f s\n",
            r.schools, r.source_rows, r.rows, r.engine, r.window, r.window / r.engine, r.fetch);
        std::fflush(stdout);
        results.push_back(r);
    }

    std::printf(
        "\n| schools | source rows | engine | window | ratio | window - engine | peer fetch "
        "| engine / peer fetch | window's peak memory | source store |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    for (const Result& r : results)
        std::printf(
            "| %ld | %ld | %.3f s | %.3f s | %.3f | %+.1f ms | %.3f s | %.2f | %.1f MB | %.1f MB "
            "|\n",
            r.schools, r.source_rows, r.engine, r.window, r.window / r.engine,
            (r.window - r.engine) * 1000, r.fetch, r.engine / r.fetch, r.peak / 1e6,
            r.store / 1e6);
    return 0;
}
