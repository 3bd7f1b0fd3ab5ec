#pragma once
// The two paths of the general-query benchmarks, on whatever database the
// session is connected to: the report engine alone (SyntaxFromSQL, Create,
// Retrieve) and the result window w_genral_qry_out opened on the same SELECT.

#include <QCoreApplication>
#include <QEvent>
#include <string>

#include "bench/bench_util.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace bench::general_query {

// A general query over the school table, as a user types it.
constexpr const char* kPlainSelect =
    "Select SchCode, Ac_Year, SchName, RurUrb, BlkCd, VilCode, ClCode, YearEstd, SchCat, SchMgt "
    "From Kavo2k_Master";
// What the query builder generates for the fields School code and School
// name, the condition Academic year = 2000-01, sorted by school code.
constexpr const char* kBuilderSelect =
    "Select Distinct Kavo2k_Master.SCHCODE, Kavo2k_Master.SCHNAME From Kavo2k_Master,  "
    "Kavo2k_VMstrSch  Where  Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode And "
    "Kavo2k_Master.AC_YEAR   =  '2000-01' And Kavo2k_Master.Ac_Year = '2000-01'   Order By "
    "Kavo2k_Master.SCHCODE Asc ";

inline void check(bool ok, const std::string& what) {
    bench::must(ok, what, "general query");
}

// The presentation text the window builds from its globals.
inline std::string window_presentation() {
    return rt::globals().text("present_style") + " " + rt::globals().text("present_border") + " " +
           rt::globals().text("present_color");
}

inline double engine_path(const std::string& select, long rows) {
    rt::db::Transaction& tr = rt::tran_orcl();
    const auto t0 = Clock::now();
    std::string err;
    const std::string syntax = rt::report::SyntaxFromSQL(tr, select, window_presentation(), err);
    check(err.empty(), "SyntaxFromSQL: " + err);
    {
        rt::report::Report r;
        check(r.Create(syntax, err) == 1, "Create: " + err);
        r.SetTransObject(&tr);
        check(r.Retrieve() == rows, "Retrieve: " + r.last_error());
        return seconds_since(t0);  // freeing the rows is not timed, nor is the window's close
    }
}

// Destroys what a closed window left for deletion, so that its rows are
// freed before the next run.
inline void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline double window_path(rt::testing::Driver& driver, const std::string& select, long rows) {
    const auto t0 = Clock::now();
    rt::Window* w = rt::OpenWithParm("w_genral_qry_out", select);
    driver.run_posted();
    QCoreApplication::processEvents();  // the window shown and painted
    const double t = seconds_since(t0);
    check(w && rt::IsValid(w),
          "the window did not stay open" +
              (driver.boxes().empty() ? std::string() : ": " + driver.boxes().back().text));
    auto* dw = dynamic_cast<rt::DataWindow*>(w->control("dw_1"));
    check(dw && dw->RowCount() == rows, "the window's report does not hold every row");
    check(w->control("st_1")->Text() == "Total Records :- " + std::to_string(rows),
          "row count shown: " + w->control("st_1")->Text());
    rt::Close(w);
    driver.run_posted();
    flush_deletes();
    return t;
}

}  // namespace bench::general_query
