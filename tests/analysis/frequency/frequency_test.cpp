// The frequency windows driven as a user drives them, on the demo database:
// their counts against separate SQL over the same rows, and what they do
// when a result table cannot be made.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/common/window_fixture.h"

// Drives the one-way and two-way frequency windows through the test driver and compares the counts
// they show or save with separate SQL over the same rows of B_GEN_MAST. The fixture starts each
// test on its own copy of a demo database, and its helpers fill a window up to the point where Ok
// can be clicked. Answers to message boxes and handlers for the name dialog have to be set before
// that click, because both come up while the click is still running. Answer 2 leads to a temporary
// result table, answer 1 to the name dialog and a saved one. The last two tests call the report
// layout functions directly on reports made from small tables.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace {

namespace fs = std::filesystem;

// One demo database for the program, in a folder of the program's own;
// each test works on a copy beside it.
const fs::path& demo_file() {
    // The static is initialised on the first call only, so the demo database is made once and
    // later tests reuse its path.
    static const fs::path path = [] {
        const fs::path dir =
            fs::temp_directory_path() / ("telva_win_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::path p = dir / "demo.db";
        // A process id can come round again, so a file left by an earlier run is removed before
        // the new one is made.
        fs::remove(p);
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda has to return a path.
        EXPECT_TRUE(telvane_data::make_demo_database(p.string(), {}, &error)) << error;
        return p;
    }();
    return path;
}

class Frequency : public telvane_test::WindowTest {
  protected:
    void SetUp() override {
        // The master file is only the source of the copy. Tests are therefore free to drop tables,
        // add rows or use up names without affecting one another.
        start_on_copy(demo_file().parent_path(), demo_file().string(),
                      {telvane_init_telvane, telvane_init_telva_win});
        db = db_file;
    }

    long long number(const std::string& select) {
        // Starting from -1 keeps a select that delivered nothing apart from a real count of zero.
        long long n = -1;
        tran->SelectInto(select, {}, {&n});
        return n;
    }
    // What the last message boxes said, "caption|text" each.
    std::vector<std::string> boxes() {
        std::vector<std::string> r;
        for (const auto& b : driver->boxes()) r.push_back(b.caption + "|" + b.text);
        return r;
    }
    // Both frequency windows and w_fre_calc_rep name their report control dw_1, so the window's
    // name is enough to find it.
    rt::DataWindow* report(const std::string& window) {
        return driver->control_as<rt::DataWindow>(window + ".dw_1");
    }
    // Types one range bound after the other into a bound edit.
    void ranges(const std::string& edit, std::initializer_list<const char*> bounds) {
        // The Add button belongs to the same window as the edit: "w_fre_calc_exmp.sle_1" is cut at
        // the dot to "w_fre_calc_exmp", and the click goes to "w_fre_calc_exmp.cb_add".
        const std::string w = edit.substr(0, edit.find('.'));
        // Each bound is added on its own and two in a row form a range, so "0", "2", "3", "5"
        // gives 0-2 and 3-5. The order of the list matters. A failed ASSERT here leaves this
        // helper only, not the test that called it.
        for (const char* b : bounds) {
            ASSERT_TRUE(driver->type(edit, b));
            ASSERT_TRUE(driver->click(w + ".cb_add"));
        }
    }
    // The one-way window up to Ok: table, column, ranges.
    void one_way(const std::string& table, const std::string& label,
                 std::initializer_list<const char*> bounds) {
        ASSERT_NE(driver->open("w_fre_calc_exmp"), nullptr) << driver->last_error();
        ASSERT_TRUE(driver->pick("w_fre_calc_exmp.ddlb_1", table));
        ASSERT_TRUE(driver->dblclick("w_fre_calc_exmp.lb_2", label));
        ranges("w_fre_calc_exmp.sle_1", bounds);
    }
    // Brings the two-way window up to Ok, with the table fixed to General. The order of the two
    // double clicks decides which column is the first field: bounds1 goes through sle_1 to the
    // first, bounds2 through sle_2 to the second.
    void two_way(const std::string& first, const std::string& second,
                 std::initializer_list<const char*> bounds1,
                 std::initializer_list<const char*> bounds2) {
        ASSERT_NE(driver->open("w_fre_calc_w_range_exmp"), nullptr) << driver->last_error();
        ASSERT_TRUE(driver->pick("w_fre_calc_w_range_exmp.ddlb_1", "General"));
        ASSERT_TRUE(driver->dblclick("w_fre_calc_w_range_exmp.lb_cloumn", first));
        ASSERT_TRUE(driver->dblclick("w_fre_calc_w_range_exmp.lb_cloumn", second));
        ranges("w_fre_calc_w_range_exmp.sle_1", bounds1);
        ranges("w_fre_calc_w_range_exmp.sle_2", bounds2);
    }
    // Answers the name dialog with this name.
    void name_table(const std::string& name) {
        // This only installs the handler; it runs later, when clicking Ok opens w_sample. The name
        // is captured by value because the caller's string may be gone by then.
        driver->on_modal("w_sample", [this, name](rt::Window&) {
            driver->type("w_sample.sle_1", name);
            driver->click("w_sample.cb_ok");
        });
    }

    fs::path db;  // the test's copy of the demo database
};

TEST_F(Frequency, OneWayCountsEqualSeparateCountsForAllYearsAndForOne) {
    // The second pass repeats the same ranges with a year ticked, so the only difference in the
    // expected SQL is the added AC_YEAR condition.
    for (const bool by_year : {false, true}) {
        SCOPED_TRACE(by_year ? "one year" : "all years");
        one_way("General", "Teachers in position", {"0", "2", "3", "5", "6", "10", "11", "100"});
        if (by_year) {
            ASSERT_TRUE(driver->tick("w_fre_calc_exmp.cbx_1"));
            ASSERT_TRUE(driver->pick("w_fre_calc_exmp.ddlb_yr", "1998-99"));
        }
        driver->answer(2);
        ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
        rt::DataWindow* dw = report("w_fre_calc_exmp");
        ASSERT_EQ(dw->RowCount(), 4);
        // These pairs must match the bounds typed above, in the same order, since row r + 1 of the
        // report is compared with entry r. BETWEEN includes both ends, so 0-2 and 3-5 meet without
        // sharing a whole number.
        const char* bounds[][2] = {{"0", "2"}, {"3", "5"}, {"6", "10"}, {"11", "100"}};
        long long total = 0;
        for (int r = 0; r < 4; ++r) {
            const long long expected =
                number(std::string("SELECT count(*) FROM B_GEN_MAST WHERE TCHPOSN BETWEEN ") +
                       bounds[r][0] + " AND " + bounds[r][1] +
                       (by_year ? " AND AC_YEAR = '1998-99'" : ""));
            EXPECT_EQ(dw->GetItemString(r + 1, 1), std::string(bounds[r][0]) + "-" + bounds[r][1]);
            EXPECT_EQ(dw->GetItemNumber(r + 1, 2), expected) << "range " << r + 1;
            total += expected;
        }
        // Without this, a window that counted nothing would agree with separate counts that are
        // all zero.
        EXPECT_GT(total, 0);
        // The temporary table is gone again.
        EXPECT_EQ(number("SELECT count(DISTINCT TABLE_NAME) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME "
                         "GLOB 'K[0-9]*'"),
                  0);
        ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_can"));
    }
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(Frequency, TwoWayCountsEqualSeparateCountsAndTheSavedTableHoldsThem) {
    two_way("Classrooms (total)", "Total teachers", {"0", "3", "4", "8", "9", "40"},
            {"0", "2", "3", "6", "7", "50"});
    driver->answer(1);
    name_table("TWOWAY");
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    // Three ranges by three ranges make nine rows, so the saved table has one row for each pair of
    // ranges.
    ASSERT_EQ(number("SELECT count(*) FROM TWOWAY"), 9);
    const char* r1[][2] = {{"0", "3"}, {"4", "8"}, {"9", "40"}};
    const char* r2[][2] = {{"0", "2"}, {"3", "6"}, {"7", "50"}};
    for (auto& a : r1)
        for (auto& c : r2) {
            // Labels the failure with the pair it belongs to, such as "4-8/3-6", since all nine
            // comparisons share one statement.
            const std::string pair = std::string(a[0]) + "-" + a[1] + "/" + c[0] + "-" + c[1];
            EXPECT_EQ(
                number(std::string("SELECT FRE FROM TWOWAY WHERE CLROOMS = '") + a[0] + "-" + a[1] +
                       "' AND TOTTCH = '" + c[0] + "-" + c[1] + "'"),
                number(std::string("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN ") +
                       a[0] + " AND " + a[1] + " AND TOTTCH BETWEEN " + c[0] + " AND " + c[1]))
                << pair;
        }
    // The crosstab shows the grand total of every counted row.
    rt::DataWindow* dw = report("w_fre_calc_w_range_exmp");
    // The nine saved rows become three in the crosstab, because the ranges of one field are spread
    // across its columns.
    EXPECT_EQ(dw->RowCount(), 3);
    // The registered name begins with a space, and the comparison has to include it to find the
    // row.
    EXPECT_EQ(number("SELECT count(*) FROM TBL WHERE TAB_NAME = ' TWOWAY'"), 1);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Alert...|Do you want to save the table ?"}));
}

TEST_F(Frequency, AllTemporaryNamesTakenLeavesEveryTableAsItWas) {
    // Takes the whole pool of temporary names, K1 to K100, so the window has no name left to try.
    for (int n = 1; n <= 100; ++n)
        tran->ExecuteImmediate("CREATE TABLE K" + std::to_string(n) + " (RANGE VARCHAR2(15))");
    // This row is a marker: if the window emptied, refilled or replaced K7, the count of one
    // checked below would change.
    sql("INSERT INTO K7 VALUES ('mine')");
    one_way("General", "Teachers in position", {"0", "5"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
    EXPECT_EQ(boxes(), (std::vector<std::string>{
                           "Alert...|Do you want to save the table ?",
                           "Alert...|All temporary table names, K1 to K100, are taken; nothing "
                           "was computed."}));
    EXPECT_EQ(number("SELECT count(*) FROM K7"), 1);
    // ALL_TAB_COLUMNS has a row for each column, so DISTINCT is needed to count tables. The
    // pattern wants a digit right after the K, which matches K1 to K100 and passes over other
    // names that begin with K.
    EXPECT_EQ(number("SELECT count(DISTINCT TABLE_NAME) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME GLOB "
                     "'K[0-9]*'"),
              100);
    EXPECT_EQ(report("w_fre_calc_exmp")->RowCount(), 0);

    // The two-way window stops the same way.
    two_way("Classrooms (total)", "Total teachers", {"0", "3"}, {"0", "2"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    // The driver's list of boxes keeps growing within a test, so from here on only the last entry
    // tells what the two-way window said.
    EXPECT_EQ(boxes().back(),
              "Alert...|All temporary table names, K1 to K100, are taken; nothing was computed.");
    EXPECT_EQ(number("SELECT count(*) FROM K7"), 1);
    EXPECT_EQ(report("w_fre_calc_w_range_exmp")->RowCount(), 0);
}

// A temporary name that the create refuses although no listed table bears it
// (as when another user makes that table between the look-up and the create):
// the result goes to the next free name.
TEST_F(Frequency, ATemporaryNameTakenMeanwhileMovesToTheNextFreeOne) {
    // SQLite keeps tables and indexes in one namespace, so an index called K1 makes CREATE TABLE
    // K1 fail while ALL_TAB_COLUMNS shows no table of that name. With K1 and K2 blocked, K3 is the
    // lowest name that can be created.
    for (const char* taken : {"K1", "K2"})
        sql(std::string("CREATE INDEX ") + taken + " ON B_GEN_MAST (TCHPOSN)");
    one_way("General", "Teachers in position", {"0", "5"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
    // The question is the only box: a refused name is passed over without a message to the user.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Alert...|Do you want to save the table ?"}));
    EXPECT_EQ(report("w_fre_calc_exmp")->RowCount(), 1);

    two_way("Classrooms (total)", "Total teachers", {"0", "3"}, {"0", "2"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    EXPECT_EQ(boxes().back(), "Alert...|Do you want to save the table ?");
    EXPECT_EQ(report("w_fre_calc_w_range_exmp")->RowCount(), 1);
    // Both results were temporary and are gone again; the indexes stay.
    EXPECT_EQ(number("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME GLOB 'K[0-9]*'"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('K1', "
                     "'K2')"),
              2);
}

TEST_F(Frequency, ANameTakenAfterTheDialogClosedIsNeitherFilledNorRegisteredNorShown) {
    for (const char* cls : {"w_fre_calc_exmp", "w_fre_calc_w_range_exmp"}) {
        SCOPED_TRACE(cls);
        const bool one = std::string(cls) == "w_fre_calc_exmp";
        if (one)
            one_way("General", "Teachers in position", {"0", "5"});
        else
            two_way("Classrooms (total)", "Total teachers", {"0", "3"}, {"0", "2"});
        driver->answer(1);
        // Another connection makes the table between the check and the create.
        driver->on_modal("w_sample", [this](rt::Window&) {
            // The dialog is confirmed first, while RACE is still free. Only then does the other
            // connection create it, so the clash shows up at the window's own create and not at
            // the dialog's check.
            driver->type("w_sample.sle_1", "RACE");
            driver->click("w_sample.cb_ok");
            rt::db::Transaction other;
            other.DBParm = "Connectstring='DSN=" + db.string() + "'";
            ASSERT_EQ(other.Connect(), 0);
            other.ExecuteImmediate("CREATE TABLE RACE (NOTE VARCHAR2(20))");
            other.ExecuteImmediate("INSERT INTO RACE VALUES ('theirs')");
            // Without the commit the window's connection would not see the other user's table, and
            // the row counted below would not be there.
            other.Commit();
            other.Disconnect();
        });
        ASSERT_TRUE(driver->click(std::string(cls) + ".cb_ok"));
        ASSERT_FALSE(boxes().empty());
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // database's own reason follows the colon and is left open.
        EXPECT_EQ(boxes().back().rfind("Alert...|The table RACE could not be created: ", 0), 0u)
            << boxes().back();
        // Exactly one row means that the other user's note is still there and no frequency rows
        // were added to it.
        EXPECT_EQ(number("SELECT count(*) FROM RACE"), 1);
        EXPECT_EQ(number("SELECT count(*) FROM TBL"), 0);
        EXPECT_EQ(report(cls)->RowCount(), 0);
        // The second pass needs RACE to be free again when its name dialog is confirmed.
        sql("DROP TABLE RACE");
        ASSERT_TRUE(driver->click(std::string(cls) + (one ? ".cb_can" : ".cb_ext")));
    }
}

TEST_F(Frequency, ANameDialogClosedWithoutANameComputesNothing) {
    one_way("General", "Teachers in position", {"0", "5"});
    driver->answer(1);
    // Closes the dialog from inside its own handler without typing a name, which lets the waiting
    // click on Ok go on.
    driver->on_modal("w_sample", [](rt::Window& w) { rt::Close(&w); });
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
    EXPECT_EQ(boxes().back(), "Alert...|No table name was given; nothing was computed.");
    EXPECT_EQ(number("SELECT count(*) FROM TBL"), 0);
}

TEST_F(Frequency, CountsAboveTheSixteenBitLimitAreKept) {
    // The recursive select yields the numbers 1 to 40000, giving school codes X1 to X40000. All
    // have 500 teachers in position, which lies within the range 400 to 600 used below, and a
    // signed 16-bit number ends at 32767.
    sql("INSERT INTO B_GEN_MAST (SCHCODE, AC_YEAR, TCHPOSN) WITH RECURSIVE n(i) AS (SELECT 1 "
        "UNION ALL SELECT i + 1 FROM n WHERE i < 40000) SELECT 'X' || i, '2001-02', 500 FROM n");
    one_way("General", "Teachers in position", {"400", "600"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
    // The exact figure also relies on the demo data having no school of its own between 400 and
    // 600.
    EXPECT_EQ(report("w_fre_calc_exmp")->GetItemNumber(1, 2), 40000);

    // The low bound of -5 also takes a negative number through the two-way window.
    two_way("Classrooms (total)", "Teachers in position", {"-5", "0"}, {"400", "600"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    // The rows added have no classrooms: they fall into no range of CLROOMS.
    EXPECT_EQ(report("w_fre_calc_w_range_exmp")->GetItemNumber(1, 2),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN -5 AND 0 AND "
                     "TCHPOSN BETWEEN 400 AND 600"));
}

// The bounds count as typed, whole or not and beyond 16 bits, and the
// result table keeps their texts: after 0 -- 5 the range 5.5 -- 40000 does
// not count 5 again.
TEST_F(Frequency, TwoWayBoundsCountAsTypedAndKeepTheirTexts) {
    // The four bounds for classrooms make the ranges 0-5 and 5.5-40000. Paired with the single
    // range 0-1000 they give two rows in the saved table.
    two_way("Classrooms (total)", "Total teachers", {"0", "5", "5.5", "40000"}, {"0", "1000"});
    driver->answer(1);
    name_table("TYPED");
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    EXPECT_EQ(number("SELECT FRE FROM TYPED WHERE CLROOMS = '0-5' AND TOTTCH = '0-1000'"),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN 0 AND 5 AND TOTTCH "
                     "BETWEEN 0 AND 1000"));
    EXPECT_EQ(number("SELECT FRE FROM TYPED WHERE CLROOMS = '5.5-40000' AND TOTTCH = '0-1000'"),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN 5.5 AND 40000 AND "
                     "TOTTCH BETWEEN 0 AND 1000"));
    // No school is counted twice.
    EXPECT_EQ(number("SELECT SUM(FRE) FROM TYPED"),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS >= 0 AND TOTTCH BETWEEN 0 AND "
                     "1000"));
}

TEST_F(Frequency, TwoWayCountsOnlyTheChosenYear) {
    two_way("Classrooms (total)", "Total teachers", {"0", "3", "4", "40"}, {"0", "2", "3", "50"});
    ASSERT_TRUE(driver->tick("w_fre_calc_w_range_exmp.cbx_1"));
    ASSERT_TRUE(driver->pick("w_fre_calc_w_range_exmp.ddlb_yr", "1998-99"));
    driver->answer(1);
    name_table("BYYEAR");
    ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
    // The ranges 0-3 and 4-40 join to 0-40, and 0-2 and 3-50 to 0-50, so the four cells together
    // must equal one count over the joined ranges.
    EXPECT_EQ(number("SELECT SUM(FRE) FROM BYYEAR"),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN 0 AND 40 AND TOTTCH "
                     "BETWEEN 0 AND 50 AND AC_YEAR = '1998-99'"));
    EXPECT_EQ(number("SELECT FRE FROM BYYEAR WHERE CLROOMS = '4-40' AND TOTTCH = '3-50'"),
              number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN 4 AND 40 AND TOTTCH "
                     "BETWEEN 3 AND 50 AND AC_YEAR = '1998-99'"));
    // Guards the comparison itself: the sum has to stay below the full row count, so a result
    // covering the whole table would not pass.
    EXPECT_LT(number("SELECT SUM(FRE) FROM BYYEAR"), number("SELECT count(*) FROM B_GEN_MAST"));
}

// A low bound typed in the first edit and a high bound in the second make a
// range of the second field that is checked against the first field's
// ranges only, so the second field's ranges can overlap: a row then counts
// in each range it lies in, by the year when one is chosen.
TEST_F(Frequency, TwoWayOverlappingRangesCountARowInEachOfThem) {
    for (const bool by_year : {false, true}) {
        SCOPED_TRACE(by_year ? "one year" : "all years");
        two_way("Classrooms (total)", "Total students", {"0", "4", "5", "100"}, {"100", "300"});
        // The single bounds 150 and 200 go into different edits and together form 150-200 for the
        // second field, which lies wholly inside its first range, 100-300.
        ranges("w_fre_calc_w_range_exmp.sle_1", {"150"});
        ranges("w_fre_calc_w_range_exmp.sle_2", {"200"});
        // Makes sure the overlapping range really was accepted as the second entry; the counts
        // below mean nothing without it.
        ASSERT_EQ(driver->control_as<rt::ListBox>("w_fre_calc_w_range_exmp.lb_rng_fld2")->Text(2),
                  "150  --  200");
        if (by_year) {
            ASSERT_TRUE(driver->tick("w_fre_calc_w_range_exmp.cbx_1"));
            ASSERT_TRUE(driver->pick("w_fre_calc_w_range_exmp.ddlb_yr", "1998-99"));
        }
        driver->answer(1);
        // Both passes save into the same database copy, so the second needs a table name of its
        // own.
        name_table(by_year ? "OVERLAP_YEAR" : "OVERLAP");
        ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ok"));
        const std::string table = by_year ? "OVERLAP_YEAR" : "OVERLAP";
        const std::string year = by_year ? " AND AC_YEAR = '1998-99'" : "";
        // Two ranges for each field give four pairs. A school with 50 classrooms and 170 students
        // is counted in two of them, 5-100 with 100-300 and 5-100 with 150-200.
        EXPECT_EQ(number("SELECT count(*) FROM " + table), 4);
        for (const char* a : {"0-4", "5-100"})
            for (const char* c : {"100-300", "150-200"}) {
                const std::string ra = a, rc = c;
                // Cuts a label such as "5-100" at its first dash into "5" and "100". This works
                // because none of the bounds here is negative.
                const std::string ca = ra.substr(0, ra.find('-')), cb = ra.substr(ra.find('-') + 1);
                const std::string cc = rc.substr(0, rc.find('-')), cd = rc.substr(rc.find('-') + 1);
                EXPECT_EQ(number("SELECT FRE FROM " + table + " WHERE CLROOMS = '" + ra +
                                 "' AND TOTSTUD = '" + rc + "'"),
                          number("SELECT count(*) FROM B_GEN_MAST WHERE CLROOMS BETWEEN " + ca +
                                 " AND " + cb + " AND TOTSTUD BETWEEN " + cc + " AND " + cd + year))
                    << ra << " / " << rc;
            }
        // The overlapping cell must hold some schools, or the double counting would be tested on
        // zeros.
        EXPECT_GT(number("SELECT FRE FROM " + table +
                         " WHERE CLROOMS = '5-100' AND TOTSTUD = "
                         "'150-200'"),
                  0);
        ASSERT_TRUE(driver->click("w_fre_calc_w_range_exmp.cb_ext"));
    }
}

TEST_F(Frequency, OneWayPrintCarriesItsHeading) {
    // Derived from the test's own database copy, so the file lies beside it and no other test
    // writes to it.
    const fs::path pdf = db.string() + ".pdf";
    // Has to be set before the Print button is clicked, since that click produces the file read
    // below.
    rt::set_print_file(pdf.string());
    one_way("General", "Teachers in position", {"0", "5"});
    driver->answer(2);
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_ok"));
    ASSERT_TRUE(driver->click("w_fre_calc_exmp.cb_prn"));
    EXPECT_EQ(report("w_fre_calc_exmp")->Describe("DataWindow.Print.Margin.Left"), "1000");
    EXPECT_EQ(report("w_fre_calc_exmp")->Describe("DataWindow.Print.Margin.Top"), "200");
    // The final dash makes pdftotext write to standard output, which the pipe reads. If the tool
    // cannot run, the text stays empty and the two searches below fail.
    const std::string cmd = "pdftotext '" + pdf.string() + "' -";
    std::string text;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(text.find("Single Range Frequency..."), std::string::npos) << text;
    EXPECT_NE(text.find("SCHOOLS"), std::string::npos) << text;
    std::error_code ec;
    // The form that takes an error code does not throw, so trouble in deleting the file cannot end
    // the test.
    fs::remove(pdf, ec);
}

TEST_F(Frequency, LayoutFunctionPairsHeadersWithColumnsAndNumbersOnlyNumericOnes) {
    // One text column and two numeric ones, with and without decimals, cover both ways the layout
    // function treats a column.
    sql("CREATE TABLE LAYOUT (NAME VARCHAR2(15), N NUMBER(4), D NUMBER(6,2))");
    rt::Window* w = driver->open("w_fre_calc_rep", "");
    ASSERT_NE(w, nullptr);
    rt::DataWindow* dw = report("w_fre_calc_rep");
    std::string error;
    ASSERT_EQ(dw->Create(rt::report::SyntaxFromSQL(*tran, "SELECT NAME, N, D FROM LAYOUT",
                                                   "style(type = tabular)", error),
                         error),
              1)
        << error;
    // The starting widths differ on purpose: the header is wider for name (300 against 250), the
    // column is wider for d (80 against 50), and n is equal. The expected result gives both parts
    // of a pair the larger width.
    dw->Modify(
        "name_t.Width=300 name.Width=250 n_t.Width=100 n.Width=100 d_t.Width=50 "
        "d.Width=80 name_t.X=10");
    // Switched off first, so that finding it on afterwards shows the function's doing.
    dw->HScrollBar(false);
    rt::call_function("uf_dw_modify", {rt::Arg(static_cast<rt::Object*>(dw))});
    EXPECT_EQ(dw->Describe("name_t.Width name.Width n_t.Width n.Width d_t.Width d.Width"),
              "300\n300\n100\n100\n80\n80");
    // Each pair starts 20 units after the end of the one before it.
    EXPECT_EQ(dw->Describe("n_t.X n.X d_t.X d.X"), "330\n330\n450\n450");
    // The text column gets 0, which keeps it out of the tab order. The numeric ones get their
    // place among all pairs, not among the numeric ones, so n has 2 and d has 3.
    EXPECT_EQ(dw->Describe("name.TabSequence n.TabSequence d.TabSequence"), "0\n2\n3");
    EXPECT_TRUE(dw->HScrollBar());
    EXPECT_TRUE(dw->VScrollBar());
    EXPECT_TRUE(dw->LiveScroll());
}

// The object list is split as the system splits it: the text before the
// first tab is always an element, so a report of one object pairs an empty
// name with it and the object still takes its place in the tab order.
TEST_F(Frequency, LayoutFunctionsPairAnEmptyNameWithALoneObject) {
    sql("CREATE TABLE LONE (N NUMBER(4))");
    rt::Window* w = driver->open("w_fre_calc_rep", "");
    ASSERT_NE(w, nullptr);
    rt::DataWindow* dw = report("w_fre_calc_rep");
    std::string error;
    std::string syntax =
        rt::report::SyntaxFromSQL(*tran, "SELECT N FROM LONE", "style(type = tabular)", error);
    ASSERT_TRUE(error.empty()) << error;
    // Without its header text the report holds the column alone.
    const size_t header = syntax.find("text(");
    ASSERT_NE(header, std::string::npos);
    // Removes the header's whole line including its line break; the + 1 accounts for the break.
    syntax.erase(header, syntax.find('\n', header) - header + 1);
    ASSERT_EQ(dw->Create(syntax, error), 1) << error;
    // Confirms the starting point of the test: one object, so the list contains no tab at all.
    ASSERT_EQ(dw->Describe("DataWindow.Objects"), "n");
    for (const char* layout : {"uf_dw_modify", "uf_dw_modify_per"}) {
        SCOPED_TRACE(layout);
        // Set again before each function, so the 1 expected below cannot be left over from the
        // first pass.
        dw->Modify("n.TabSequence=7");
        rt::call_function(layout, {rt::Arg(static_cast<rt::Object*>(dw))});
        EXPECT_EQ(dw->Describe("n.TabSequence"), "1");
    }
}

}  // namespace
