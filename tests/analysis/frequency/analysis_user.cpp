// One user of the analysis windows in a process of its own, for the tests
// that need several users at once or a program that dies:
//
//   telva_win_user DSN LOGIN temporaries N   N one-way frequencies, each on a
//                                            temporary table; prints
//                                            "done OK FAILED" and each failure
//   telva_win_user DSN LOGIN one-way NAME    saves a one-way result as NAME,
//   telva_win_user DSN LOGIN two-way NAME    a two-way one, or a prepared
//   telva_win_user DSN LOGIN prepare NAME    table; prints "saved" once the
//                                            window is done, then waits to be
//                                            killed
//
// The password, when the login needs one, comes from TELVANE_USER_PASSWORD.
// Nothing starts before a line arrives on stdin, so that several users can
// be started first and let go at once.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace {

std::string last_box(rt::testing::Driver& d) {
    return d.boxes().empty() ? "" : d.boxes().back().caption + "|" + d.boxes().back().text;
}

void name_table(rt::testing::Driver& d, const std::string& name) {
    d.on_modal("w_sample", [&d, name](rt::Window&) {
        d.type("w_sample.sle_1", name);
        d.click("w_sample.cb_ok");
    });
}

void type_ranges(rt::testing::Driver& d, const std::string& edit,
                 std::initializer_list<const char*> bounds) {
    const std::string w = edit.substr(0, edit.find('.'));
    for (const char* b : bounds) {
        d.type(edit, b);
        d.click(w + ".cb_add");
    }
}

// One frequency on a temporary table; the failure, empty when it showed its
// result without a word.
std::string one_temporary(rt::testing::Driver& d) {
    const size_t seen = d.boxes().size();
    if (!d.open("w_fre_calc_exmp")) return "open: " + d.last_error();
    d.pick("w_fre_calc_exmp.ddlb_1", "General");
    d.dblclick("w_fre_calc_exmp.lb_2", "Teachers in position");
    type_ranges(d, "w_fre_calc_exmp.sle_1", {"0", "5", "6", "10"});
    d.answer(2);
    d.click("w_fre_calc_exmp.cb_ok");
    std::string failure;
    // The one box is the question; any other box is the failure.
    if (d.boxes().size() != seen + 1 ||
        d.boxes().back().text != "Do you want to save the table ?")
        failure = last_box(d);
    auto* dw = d.control_as<rt::DataWindow>("w_fre_calc_exmp.dw_1");
    if (failure.empty() && (!dw || dw->RowCount() != 2)) failure = "no result shown" + (dw ? ": " + dw->report().last_error() : std::string());
    d.click("w_fre_calc_exmp.cb_can");
    return failure;
}

bool save(rt::testing::Driver& d, const std::string& mode, const std::string& name) {
    name_table(d, name);
    if (mode == "one-way") {
        if (!d.open("w_fre_calc_exmp")) return false;
        d.pick("w_fre_calc_exmp.ddlb_1", "General");
        d.dblclick("w_fre_calc_exmp.lb_2", "Teachers in position");
        type_ranges(d, "w_fre_calc_exmp.sle_1", {"0", "5", "6", "10"});
        d.answer(1);
        d.click("w_fre_calc_exmp.cb_ok");
        auto* dw = d.control_as<rt::DataWindow>("w_fre_calc_exmp.dw_1");
        return dw && dw->RowCount() == 2 && d.boxes().size() == 1;
    }
    if (mode == "two-way") {
        if (!d.open("w_fre_calc_w_range_exmp")) return false;
        d.pick("w_fre_calc_w_range_exmp.ddlb_1", "General");
        d.dblclick("w_fre_calc_w_range_exmp.lb_cloumn", "Classrooms (total)");
        d.dblclick("w_fre_calc_w_range_exmp.lb_cloumn", "Total teachers");
        type_ranges(d, "w_fre_calc_w_range_exmp.sle_1", {"0", "3", "4", "40"});
        type_ranges(d, "w_fre_calc_w_range_exmp.sle_2", {"0", "2", "3", "50"});
        d.answer(1);
        d.click("w_fre_calc_w_range_exmp.cb_ok");
        auto* dw = d.control_as<rt::DataWindow>("w_fre_calc_w_range_exmp.dw_1");
        return dw && dw->RowCount() == 2 && d.boxes().size() == 1;
    }
    if (mode == "prepare") {
        if (!d.open("w_check")) return false;
        d.pick("w_check.ddlb_1", "General");
        auto* dw = d.control_as<rt::DataWindow>("w_check.dw_1");
        if (!dw || !dw->user_click_cell(1, "SCHMGT")) return false;
        d.click("w_check.cb_ok");
        if (!dw->user_click_cell(2, "RURURB")) return false;
        d.click("w_check.cb_ok");
        return last_box(d) == "Alert...|Table has created.";
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: telva_win_user DSN LOGIN MODE NAME|COUNT\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    telvane_init_telvane();
    telvane_init_telva_win();
    rt::set_screen_size(640, 480);
    auto tran = std::make_shared<rt::db::Transaction>();
    tran->DBParm = std::string("Connectstring='DSN=") + argv[1] + "'";
    tran->LogID = tran->UserID = argv[2];
    if (const char* p = std::getenv("TELVANE_USER_PASSWORD")) tran->LogPass = p;
    if (tran->Connect() != 0) {
        std::printf("connect failed: %s\n", tran->SQLErrText.c_str());
        return 1;
    }
    rt::globals().set_object("tran_orcl", tran);
    rt::testing::Driver driver;
    std::string go;
    std::getline(std::cin, go);

    const std::string mode = argv[3];
    if (mode == "temporaries") {
        const int n = std::atoi(argv[4]);
        int ok = 0;
        std::string failures;
        for (int i = 0; i < n; ++i) {
            const std::string f = one_temporary(driver);
            if (f.empty())
                ++ok;
            else
                failures += "\n  " + f;
        }
        std::printf("done %d %d%s\n", ok, n - ok, failures.c_str());
        return ok == n ? 0 : 1;
    }
    if (!save(driver, mode, argv[4])) {
        std::printf("not saved: %s %s\n", last_box(driver).c_str(), driver.last_error().c_str());
        return 1;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    // Killed here: nothing after the window's last step may be needed.
    for (;;) ::pause();
}
