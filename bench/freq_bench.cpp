// The one-way frequency window against one GROUP BY of the same ranges run
// by the sqlite3 shell, in one run.
//
//   freq_bench [schools] [database]   (default 100,000 schools; the demo
//                                      database is made in the temp folder
//                                      unless one is named)
//
// (a) telvane: w_fre_calc_exmp on the school rows of B_GEN_MAST, ten class
//     ranges of TOTSTUD, answered "No" (a temporary table): Ok runs the whole
//     computation - the catalogue read for a free name, the creation and
//     commit, a count and an insert per range, the report of the result
//     table, its layout and the drop - until its report shows the ten rows.
// (b) the engine: the sqlite3 shell running one SELECT that counts the same
//     ten ranges with a CASE and GROUP BY, output to /dev/null.
// Goal: (a)/(b) <= 1.5. Times are the best of three runs, taking turns.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_util.h"
#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/reportctl/datawindow.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace {

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "freq_bench");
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

void shell_run(const std::string& db, const std::string& script) {
    const std::string cmd = "sqlite3 '" + db + "' < '" + script + "' > /dev/null";
    must(std::system(cmd.c_str()) == 0, "the sqlite3 shell failed");
}

}  // namespace

int main(int argc, char** argv) {
    const int schools = argc > 1 ? std::atoi(argv[1]) : 100000;
    namespace fs = std::filesystem;
    std::string db =
        argc > 2 ? argv[2]
                 : (fs::temp_directory_path() / ("freq_bench_" + std::to_string(schools) + ".db"))
                       .string();
    if (!fs::exists(db)) {
        std::string error;
        telvane::data::DemoOptions options;
        options.schools = schools;
        must(telvane::data::make_demo_database(db, options, &error), error);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    telvane_init_telvane();
    telvane_init_telva_win();
    rt::set_screen_size(640, 480);
    auto tran = std::make_shared<rt::db::Transaction>();
    tran->DBParm = "Connectstring='DSN=" + db + "'";
    must(tran->Connect() == 0, tran->SQLErrText);
    rt::globals().set_object("tran_orcl", tran);
    long long rows = 0;
    tran->SelectInto("SELECT count(*) FROM B_GEN_MAST", {}, {&rows});

    // The peer: the same ranges in one pass.
    std::string select = "SELECT CASE";
    for (const auto& b : kBounds)
        select += " WHEN TOTSTUD BETWEEN " + std::to_string(b[0]) + " AND " + std::to_string(b[1]) +
                  " THEN '" + std::to_string(b[0]) + "-" + std::to_string(b[1]) + "'";
    select += " END r, count(*) FROM B_GEN_MAST WHERE r IS NOT NULL GROUP BY r;\n";
    const std::string script = db + ".sql";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        must(f != nullptr, "cannot write the shell script");
        std::fputs(select.c_str(), f);
        std::fclose(f);
    }

    rt::testing::Driver driver;
    long long counted = 0;
    double window = 1e30, shell = 1e30;
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        counted = window_run(driver, s);
        window = std::min(window, s);
        const auto t0 = bench::Clock::now();
        shell_run(db, script);
        shell = std::min(shell, bench::seconds_since(t0));
    }
    long long expected = 0;
    tran->SelectInto("SELECT count(*) FROM B_GEN_MAST WHERE TOTSTUD BETWEEN 0 AND 5000", {},
                     {&expected});
    must(counted == expected, "the window's counts do not add up to the rows in the ranges");
    std::printf("schools %d, B_GEN_MAST rows %lld, rows in the ten ranges %lld\n", schools, rows,
                counted);
    std::printf("window (Ok to the shown report) %.3f s\n", window);
    std::printf("sqlite3 shell, one GROUP BY    %.3f s\n", shell);
    std::printf("ratio %.2f (goal <= 1.5)\n", window / shell);
    std::remove(script.c_str());
    return 0;
}
