// The two-way frequency window against one GROUP BY of the same pairs in
// the sqlite3 shell, in one run.
//
//   freq_two_way [--rebuild] [schools...]   (default 100,000 schools: a demo
//                                            database of about 484,000 rows
//                                            of B_GEN_MAST, made once in the
//                                            temp folder)
//
// (a) telvane: w_fre_calc_w_range_exmp on the school rows of B_GEN_MAST,
//     ten class ranges of CLROOMS by ten of TOTSTUD, answered "No" (a
//     temporary table); Ok runs the whole computation - the catalogue read
//     for a free name, the creation and commit, the one pass counting the
//     100 pairs, an insert per pair, the crosstab of the result table and the
//     drop - until its crosstab shows.
// (b) the peer: the sqlite3 shell (a process of its own) running one GROUP BY
//     of the same pairs, each row given the index of its range of either
//     column by a CASE, its output to /dev/null.
// Goal: (a)/(b) <= 1.5. Times are the best of three runs, taking turns. Once,
// untimed, the window saves its table and the counts are checked against a
// GROUP BY through the db tier; and once the counting as it was before (one
// SELECT per pair, through the db tier) is timed for comparison.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "bench/demo_db.h"
#include "runtime/db/transaction.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace {

constexpr const char* kProgram = "freq_two_way";
constexpr const char* kWindow = "w_fre_calc_w_range_exmp";

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

// Classrooms run from 1 to 10 in the demo data: one range each, with decimal
// bounds; the students by the same ranges as the one-way benchmark's.
const std::vector<std::pair<std::string, std::string>> kRooms = {
    {"0.5", "1.4"}, {"1.5", "2.4"}, {"2.5", "3.4"}, {"3.5", "4.4"}, {"4.5", "5.4"},
    {"5.5", "6.4"}, {"6.5", "7.4"}, {"7.5", "8.4"}, {"8.5", "9.4"}, {"9.5", "10.4"}};
const std::vector<std::pair<std::string, std::string>> kStudents = {
    {"0", "49"},    {"50", "99"},   {"100", "149"}, {"150", "199"}, {"200", "249"},
    {"250", "299"}, {"300", "399"}, {"400", "499"}, {"500", "799"}, {"800", "5000"}};

// The window up to Ok: table, the two columns, the ranges.
void set_up(rt::testing::Driver& d) {
    const std::string w = kWindow;
    must(d.open(w) != nullptr, d.last_error());
    must(d.pick(w + ".ddlb_1", "General"), d.last_error());
    must(d.dblclick(w + ".lb_cloumn", "Classrooms (total)"), d.last_error());
    must(d.dblclick(w + ".lb_cloumn", "Total students"), d.last_error());
    for (const auto& [edit, ranges] : {std::pair{"sle_1", &kRooms}, std::pair{"sle_2", &kStudents}})
        for (const auto& [low, high] : *ranges)
            for (const std::string& b : {low, high}) {
                d.type(w + "." + edit, b);
                d.click(w + ".cb_add");
            }
}

double window_run(rt::testing::Driver& d) {
    set_up(d);
    d.answer(2);
    const size_t seen = d.boxes().size();
    const auto t0 = bench::Clock::now();
    must(d.click(std::string(kWindow) + ".cb_ok"), d.last_error());
    const double s = bench::seconds_since(t0);
    auto* dw = d.control_as<rt::DataWindow>(std::string(kWindow) + ".dw_1");
    must(dw && dw->RowCount() > 0, "the window showed no crosstab");
    must(d.boxes().size() == seen + 1,
         "the window said more than its question: " + d.boxes().back().text);
    d.click(std::string(kWindow) + ".cb_ext");
    return s;
}

std::string range_case(const std::string& column,
                       const std::vector<std::pair<std::string, std::string>>& ranges) {
    std::string sql = "CASE";
    for (size_t r = 0; r < ranges.size(); ++r)
        sql += " WHEN " + column + " >= " + ranges[r].first + " AND " + column +
               " <= " + ranges[r].second + " THEN " + std::to_string(r);
    return sql + " END";
}

std::string group_by_pairs() {
    return "SELECT " + range_case("CLROOMS", kRooms) + " AS R1, " +
           range_case("TOTSTUD", kStudents) + " AS R2, COUNT(*) FROM B_GEN_MAST GROUP BY R1, R2";
}

// The window's saved counts against the db tier's own GROUP BY.
void check_counts(const std::string& db, rt::testing::Driver& d, rt::db::Transaction& tran) {
    set_up(d);
    d.answer(1);
    d.on_modal("w_sample", [&d](rt::Window&) {
        d.type("w_sample.sle_1", "FREQ2CHECK");
        d.click("w_sample.cb_ok");
    });
    must(d.click(std::string(kWindow) + ".cb_ok"), d.last_error());
    d.click(std::string(kWindow) + ".cb_ext");
    std::map<std::pair<long long, long long>, long long> expected;
    tran.retrieve(group_by_pairs(), {}, [&](const rt::db::RowReader& row) {
        if (row.type(0) != rt::db::CellType::Null && row.type(1) != rt::db::CellType::Null)
            expected[{row.integer(0), row.integer(1)}] = row.integer(2);
        return true;
    });
    must(tran.SQLCode == 0, tran.SQLErrText);
    long long pairs = 0;
    for (size_t i = 0; i < kRooms.size(); ++i)
        for (size_t j = 0; j < kStudents.size(); ++j) {
            long long saved = -1;
            tran.SelectInto("SELECT FRE FROM FREQ2CHECK WHERE CLROOMS = ? AND TOTSTUD = ?",
                            {kRooms[i].first + "-" + kRooms[i].second,
                             kStudents[j].first + "-" + kStudents[j].second},
                            {&saved});
            const auto e = expected.find({static_cast<long long>(i), static_cast<long long>(j)});
            must(saved == (e == expected.end() ? 0 : e->second),
                 "the window counted otherwise for pair " + std::to_string(i) + "," +
                     std::to_string(j) + " in " + db);
            ++pairs;
        }
    must(pairs == 100, "not every pair was saved");
    tran.ExecuteImmediate("Drop Table FREQ2CHECK");
    tran.ExecuteImmediate("DELETE FROM TBL WHERE TAB_NAME = ' FREQ2CHECK'");
    tran.Commit();
}

// The counting as the window did it before: one SELECT per pair.
double per_pair_run(rt::db::Transaction& tran) {
    const auto t0 = bench::Clock::now();
    for (const auto& [a, b] : kRooms)
        for (const auto& [c, e] : kStudents) {
            long long n = 0;
            tran.SelectInto("SELECT NVL(COUNT(*),0) FROM B_GEN_MAST WHERE (CLROOMS BETWEEN " + a +
                                " AND " + b + " ) AND ( TOTSTUD BETWEEN " + c + " AND " + e + " )",
                            {}, {&n});
        }
    return bench::seconds_since(t0);
}

struct Result {
    long long rows = 0;
    double window = 1e30, shell = 1e30, per_pair = 0;
};

Result measure(const std::string& db, rt::testing::Driver& driver) {
    auto tran = std::make_shared<rt::db::Transaction>();
    tran->DBParm = "Connectstring='DSN=" + db + "'";
    must(tran->Connect() == 0, tran->SQLErrText);
    rt::globals().set_object("tran_orcl", tran);
    Result r;
    tran->SelectInto("SELECT count(*) FROM B_GEN_MAST", {}, {&r.rows});
    check_counts(db, driver, *tran);
    const std::string shell = "sqlite3 '" + db + "' '" + group_by_pairs() + "' > /dev/null";
    // One untimed run each warms the file cache and the first-use costs.
    window_run(driver);
    must(std::system(shell.c_str()) == 0, "sqlite3 shell failed");
    for (int i = 0; i < 3; ++i) {
        r.window = std::min(r.window, window_run(driver));
        const auto t0 = bench::Clock::now();
        must(std::system(shell.c_str()) == 0, "sqlite3 shell failed");
        r.shell = std::min(r.shell, bench::seconds_since(t0));
    }
    r.per_pair = per_pair_run(*tran);
    tran->Disconnect();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    auto [rebuild, sizes] =
        bench::size_args(argc, argv, 1, "usage: freq_two_way [--rebuild] [schools...]");
    if (argc == 1 || (argc == 2 && rebuild)) sizes = {100000};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    telvane_init_telvane();
    telvane_init_telva_win();
    rt::set_screen_size(640, 480);
    rt::testing::Driver driver;
    std::vector<std::pair<long, Result>> results;
    for (long schools : sizes)
        results.emplace_back(schools,
                             measure(bench::demo_database(schools, rebuild, kProgram), driver));
    std::printf(
        "| schools | B_GEN_MAST rows | window, Ok to the shown crosstab | sqlite3 shell, one GROUP "
        "BY | ratio | before: one SELECT per pair |\n| --- | --- | --- | --- | --- | --- |\n");
    for (const auto& [schools, r] : results)
        std::printf("| %ld | %lld | %.3f s | %.3f s | %.2f | %.3f s |\n", schools, r.rows, r.window,
                    r.shell, r.window / r.shell, r.per_pair);
    return 0;
}
