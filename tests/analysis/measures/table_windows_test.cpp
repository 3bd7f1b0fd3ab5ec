// The windows that show a whole table and take columns clicked in it: the
// layout of the grid, Prepare Table with the name dialog, and the
// percentile of a class table, on the demo database.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "tests/analysis/measures/fixture.h"

namespace {

using measures_test::DemoFixture;

// Describe answers in text, so numeric properties go through rt::Long before they are compared or
// added up.
long number(const rt::DataWindow& dw, const std::string& property) {
    return rt::Long(dw.Describe(property));
}

// Splits at tabs and keeps empty fields: "a\tb" gives {"a", "b"}, a trailing tab gives an empty
// last entry, and an empty string gives one empty entry rather than none. The tests below rely on
// the entry count, so dropping empties here would shift the pairing of headers and columns.
std::vector<std::string> split_tabs(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p; (p = s.find('\t', start)) != std::string::npos; start = p + 1)
        out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

// One row of a class table with inclusive limits. Both limits may be the same number, which makes
// a class one unit wide, and the limits are stored without the half unit that the formula adds.
struct GroupedClass {
    double lower, upper;  // class limits
    double frequency;
};

// The textbook percentile of a grouped table: classes in ascending order,
// boundaries half a unit outside the limits, linear within the class.
double grouped_percentile(std::vector<GroupedClass> classes, int per) {
    // The vector is taken by value, so this sort leaves the caller's order alone. The running sum
    // below is correct only in ascending order, and callers pass the classes as the database
    // returned them.
    std::sort(classes.begin(), classes.end(),
              [](const GroupedClass& a, const GroupedClass& b) { return a.lower < b.lower; });
    double n = 0;
    for (const auto& c : classes) n += c.frequency;
    // The target is a count of cases, not a class index, and may be fractional. For two classes of
    // 4 cases the 75th percentile looks for case 6 of 8.
    const double target = per / 100.0 * n;
    double below = 0;
    for (const auto& c : classes) {
        // A class without cases is skipped, which also keeps the division below from dividing by
        // zero. Because of >=, a target that falls exactly on the end of a class stays in that
        // class and gives its upper boundary. For the 100th percentile that is the upper boundary
        // of the last class with cases.
        if (c.frequency > 0 && below + c.frequency >= target)
            return (c.lower - 0.5) + (target - below) / c.frequency * (c.upper - c.lower + 1);
        // Cases in the classes already passed. With the class 14-14 holding 4 cases and a target
        // of 6, below becomes 4, and the next class 15-15 gives 14.5 + (6 - 4) / 4 * 1 = 15.
        below += c.frequency;
    }
    // Reached when there are no classes or none of them has a case.
    return 0;
}

}  // namespace

// Checks the grid as it stands after a table is picked. The layout is judged through relations
// between neighbouring objects, not fixed coordinates, so a change of column widths does not break
// the test.
TEST_F(DemoFixture, ShownTableIsLaidOutInPairsOfHeaderAndColumn) {
    ASSERT_TRUE(driver->open("w_check"));
    EXPECT_TRUE(driver->pick("w_check.ddlb_1", "Population"));
    EXPECT_EQ(last_box(), "Alert...|Please select the first column.");
    // The table choice is locked once made, so the columns clicked afterwards belong to one table.
    EXPECT_FALSE(driver->control("w_check.ddlb_1")->Enabled());
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    long rows = 0;
    // The expected row count comes from the database, so the test holds whatever number of rows
    // the demo data has.
    tran->SelectInto("SELECT COUNT(*) FROM B_DPOPUL", {}, {&rows});
    EXPECT_EQ(dw->RowCount(), rows);

    const auto objects = split_tabs(dw->Describe("DataWindow.Objects"));
    // The object list holds the headers first and then the columns in the same order, so entry k
    // belongs with entry k + n. An odd count would make that pairing meaningless, hence the
    // assertion before the loop.
    ASSERT_EQ(objects.size() % 2, 0u);
    const std::size_t n = objects.size() / 2;
    ASSERT_EQ(n, 10u);  // BLKCD, AC_YEAR and the eight counts
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& header = objects[k];
        const std::string& column = objects[k + n];
        SCOPED_TRACE(header + " / " + column);
        EXPECT_EQ(number(*dw, header + ".Width"), number(*dw, column + ".Width"));
        EXPECT_EQ(number(*dw, header + ".X"), number(*dw, column + ".X"));
        EXPECT_EQ(dw->Describe(header + ".Border"), "6");
        EXPECT_EQ(dw->Describe(column + ".Border"), "5");
        // Tab order counts from 1 in the order of the columns, while k starts at 0.
        EXPECT_EQ(number(*dw, column + ".TabSequence"), static_cast<long>(k + 1));
        if (k > 0) {
            // A header starts 20 units after the end of the one before it: one at 100 with width
            // 300 puts the next at 420. The first header has no neighbour to its left and is left
            // out of this check.
            EXPECT_EQ(number(*dw, header + ".X"), number(*dw, objects[k - 1] + ".X") +
                                                      number(*dw, objects[k - 1] + ".Width") + 20);
        }
    }
    EXPECT_EQ(dw->Describe("DataWindow.Color"), "12632256");
    EXPECT_TRUE(dw->HScrollBar() && dw->VScrollBar() && dw->LiveScroll());
}

// No table is picked here, so the DataWindow has no objects to lay out when the function runs. The
// pairing loop must cope with an empty list while the settings of the report itself are still
// applied.
TEST_F(DemoFixture, LayoutOfAReportWithoutObjectsOnlySetsTheReport) {
    ASSERT_TRUE(driver->open("w_check"));
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    // Horizontal and live scrolling are switched off first, so finding them on afterwards shows
    // that the function set them and not that they were on from the start.
    dw->HScrollBar(false);
    dw->LiveScroll(false);
    // The layout function is called by name with the DataWindow as its argument, which tests it
    // apart from the window that normally leads to it.
    rt::call_function("uf_dw_modify_per", {rt::Arg(static_cast<rt::Object*>(dw))});
    EXPECT_TRUE(dw->HScrollBar() && dw->VScrollBar() && dw->LiveScroll());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, PrepareTableMakesExactlyThePairsThatOccurAndRegistersThem) {
    // Adds a row whose SCHMGT is null, so that leaving out null pairs is really put to the test
    // and does not depend on the demo data.
    sql("INSERT INTO B_GEN_MAST (SCHCODE, AC_YEAR, SCHMGT, RURURB) VALUES ('X1', '2000-01', NULL, "
        "1)");
    // The handler has to be in place before the press of Ok that raises the name dialog, because
    // the dialog is answered from inside that press.
    driver->on_modal("w_sample", [this](rt::Window&) {
        // The name box is first in tab order: typing goes there at once.
        EXPECT_TRUE(driver->control("w_sample.sle_1")->focused());
        // Typed in lower case on purpose: further down the table is read as KPREP and its
        // registered name is expected in capitals.
        driver->type("w_sample.sle_1", "kprep");
        driver->click("w_sample.cb_ok");
    });
    ASSERT_TRUE(driver->open("w_check"));
    EXPECT_FALSE(driver->control("w_check.cb_ok")->Enabled());
    EXPECT_TRUE(driver->pick("w_check.ddlb_1", "General"));
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    // Prepare Table takes one column per round: click a cell, then press Ok. The second column is
    // clicked in another row, yet the expected pairs cover the whole table, so the row clicked
    // must not matter.
    ASSERT_TRUE(dw->user_click_cell(1, "SCHMGT"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_EQ(last_box(), "ALERT...|Select the next column.");
    // The column already taken is protected, which marks it off from those still open to choice.
    EXPECT_EQ(dw->Describe("SCHMGT.Protect"), "1");
    ASSERT_TRUE(dw->user_click_cell(2, "RURURB"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_EQ(last_box(), "Alert...|Table has created.");

    // The pairs, each once, with its count; the pair with a null is left out.
    std::map<std::pair<std::string, std::string>, long> expected, made;
    rt::db::Cursor c = tran->Declare(
        "SELECT SCHMGT, RURURB, COUNT(*) FROM B_GEN_MAST WHERE SCHMGT IS NOT NULL GROUP BY "
        "SCHMGT, RURURB");
    c.Open();
    std::string a, b;
    long n = 0;
    while (c.Fetch({&a, &b, &n}) == 0) expected[{a, b}] = n;
    c.Close();
    rt::db::Cursor k = tran->Declare("SELECT SCHMGT, RURURB, VALUE FROM KPREP");
    k.Open();
    // Rows are counted apart from the map, because a pair stored twice would overwrite its own
    // entry and leave the map looking right. Equal maps together with an equal row count prove
    // that a pair appears once.
    long rows = 0;
    while (k.Fetch({&a, &b, &n}) == 0) made[{a, b}] = n, ++rows;
    k.Close();
    EXPECT_EQ(made, expected);
    EXPECT_EQ(rows, static_cast<long>(expected.size()));
    std::string registered;
    // There is no WHERE clause, so this relies on TBL being empty when the test starts. The new
    // table is then its single entry.
    EXPECT_EQ(tran->SelectInto("SELECT TAB_NAME FROM TBL", {}, {&registered}), 0);
    // Registered names carry a leading blank. The other windows list them that way, so picks of
    // such a table need the blank too.
    EXPECT_EQ(registered, " KPREP");

    // Later presses change nothing.
    const std::size_t seen = driver->boxes().size();
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_EQ(driver->boxes().size(), seen);
    EXPECT_TRUE(driver->click("w_check.cb_ext"));
    EXPECT_FALSE(rt::IsValid(driver->window("w_check")));

    // The chi-square window offers the table and computes its statistic.
    ASSERT_TRUE(driver->open("w_a"));
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", " KPREP"));
    // The order of the picks decides their role: first the column variable, then the row variable,
    // then the value. SCHMGT therefore runs across and RURURB down, which is why the totals below
    // use the second part of the key for rows.
    for (const char* col : {"SCHMGT", "RURURB", "VALUE"}) {
        EXPECT_TRUE(driver->dblclick("w_a.lb_1", col));
        EXPECT_TRUE(driver->click("w_a.cb_chk"));
    }
    std::map<std::string, double> by_row, by_col;
    double grand = 0;
    for (const auto& [key, count] : expected)
        by_row[key.second] += count, by_col[key.first] += count, grand += count;
    double chi = 0;
    for (const auto& [r, rt_] : by_row)
        for (const auto& [col, ct] : by_col) {
            // A pair that does not occur still has a cell in the cross table, with 0 observed but
            // a positive expected count. With a row total of 10, a column total of 20 and 50 in
            // all, e is 4 and the empty cell adds (0 - 4)² / 4 = 4. Skipping it would make the
            // statistic too small.
            const auto it = expected.find({col, r});
            const double o = it == expected.end() ? 0 : it->second, e = rt_ * ct / grand;
            chi += (o - e) * (o - e) / e;
        }
    EXPECT_TRUE(driver->click("w_a.cb_inf"));
    EXPECT_EQ(last_box(), "CHI SQUARE VALUE...|" + rt::number_to_text(rt::Round(chi, 3)));
    EXPECT_TRUE(driver->errors().empty());
}

// Presses Ok twice after a single click, so the same column is offered as both first and second.
// The outcome must be a caution and no entry in TBL.
TEST_F(DemoFixture, PrepareTableWithOneColumnTwiceSaysTheTableWasNotMade) {
    driver->on_modal("w_sample", [this](rt::Window&) {
        driver->type("w_sample.sle_1", "KSAME");
        driver->click("w_sample.cb_ok");
    });
    ASSERT_TRUE(driver->open("w_check"));
    EXPECT_TRUE(driver->pick("w_check.ddlb_1", "SC Student"));
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    ASSERT_TRUE(dw->user_click_cell(1, "C1B"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    EXPECT_EQ(driver->boxes().back().caption, "Caution...");
    // Starts at -1 so that a query that stores nothing cannot pass for a count of 0.
    long n = -1;
    tran->SelectInto("SELECT COUNT(*) FROM TBL", {}, {&n});
    EXPECT_EQ(n, 0);
}

// A table that cannot be registered is not kept: nothing of it stays, and
// the box says why rather than "Table has created.".
TEST_F(DemoFixture, PrepareTableThatCannotBeRegisteredLeavesNothingBehind) {
    // TBL is rebuilt with room for 3 characters. The name to register, a blank plus KNOREG, has 7,
    // so the registration fails after the user has done everything right.
    sql("DROP TABLE TBL");
    sql("CREATE TABLE TBL (TAB_NAME VARCHAR2(3), CRE_DATE DATE)");
    driver->on_modal("w_sample", [this](rt::Window&) {
        driver->type("w_sample.sle_1", "KNOREG");
        driver->click("w_sample.cb_ok");
    });
    ASSERT_TRUE(driver->open("w_check"));
    EXPECT_TRUE(driver->pick("w_check.ddlb_1", "General"));
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    ASSERT_TRUE(dw->user_click_cell(1, "SCHMGT"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    ASSERT_TRUE(dw->user_click_cell(2, "RURURB"));
    EXPECT_TRUE(driver->click("w_check.cb_ok"));
    // rfind with position 0 tests for a prefix. The text after the colon is the reason for the
    // failure and is left open; the whole box is printed if the check fails.
    EXPECT_EQ(last_box().rfind("Caution...|Table could not be created: ", 0), 0u) << last_box();
    long n = -1;
    // Looks in the catalogue instead of selecting from KNOREG, since a query on a table that is
    // meant to be absent would itself fail.
    tran->SelectInto("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'KNOREG'", {}, {&n});
    EXPECT_EQ(n, 0);
    tran->SelectInto("SELECT COUNT(*) FROM TBL", {}, {&n});
    EXPECT_EQ(n, 0);
}

// With nothing registered the window still opens and still offers five tables, but the list of
// percentiles stays empty, so no calculation can be started.
TEST_F(DemoFixture, PercentileWindowWithoutRegisteredTables) {
    ASSERT_TRUE(driver->open("w_per"));
    EXPECT_EQ(last_box(),
              "Telvane|Appropriate data/tables not available for calculating Percentile.");
    EXPECT_EQ(driver->control_as<rt::DropDownListBox>("w_per.ddlb_1")->TotalItems(), 0);
    EXPECT_EQ(driver->control_as<rt::DropDownListBox>("w_per.ddlb_tbl")->TotalItems(), 5);
}

TEST_F(DemoFixture, PercentileOfAClassTableEqualsTheGroupedFormula) {
    // Classes of 100 pupils, stored lowest first: the window orders them.
    sql("CREATE TABLE KCLASS (RANGE VARCHAR2(30) NOT NULL, FRE NUMBER(10))");
    // Subtracting 1 before dividing puts the round hundreds at the top of a class: 100 gives
    // FLOOR(99 / 100) = 0 and the class "1-100", while 101 gives 1 and "101-200".
    sql("INSERT INTO KCLASS SELECT TO_CHAR(FLOOR((TOTSTUD - 1) / 100) * 100 + 1) || '-' || "
        "TO_CHAR(FLOOR((TOTSTUD - 1) / 100) * 100 + 100), COUNT(*) FROM B_GEN_MAST GROUP BY "
        "FLOOR((TOTSTUD - 1) / 100) ORDER BY FLOOR((TOTSTUD - 1) / 100)");
    sql("INSERT INTO TBL VALUES (' KCLASS', SYSDATE)");
    std::vector<GroupedClass> classes;
    // Builds the same classes as numbers straight from the source rows, so the expected value does
    // not depend on how the window reads the text limits. The upper limit is the lower one plus
    // 99.
    rt::db::Cursor c = tran->Declare(
        "SELECT FLOOR((TOTSTUD - 1) / 100) * 100 + 1, COUNT(*) FROM B_GEN_MAST GROUP BY "
        "FLOOR((TOTSTUD - 1) / 100)");
    c.Open();
    double lower = 0, count = 0;
    while (c.Fetch({&lower, &count}) == 0) classes.push_back({lower, lower + 99, count});
    c.Close();
    // With fewer than three classes the four percentiles below would hardly exercise the ordering
    // and the running sum.
    ASSERT_GT(classes.size(), 2u);

    ASSERT_TRUE(driver->open("w_per"));
    auto* percentiles = driver->control_as<rt::DropDownListBox>("w_per.ddlb_1");
    ASSERT_EQ(percentiles->TotalItems(), 100);
    EXPECT_EQ(percentiles->Text(1), "1st");
    EXPECT_EQ(percentiles->Text(3), "3rd");
    EXPECT_EQ(percentiles->Text(21), "21th");
    EXPECT_EQ(percentiles->Text(100), "100th");
    auto* dw = driver->control_as<rt::DataWindow>("w_per.dw_1");

    // The middle values test the interpolation; 1st and 100th test the two ends. The four rounds
    // share one window, so this also shows that Reset brings it back to a state where a table can
    // be picked again.
    for (const char* pick : {"50th", "90th", "1st", "100th"}) {
        SCOPED_TRACE(pick);
        EXPECT_TRUE(driver->pick("w_per.ddlb_tbl", " KCLASS"));
        EXPECT_EQ(last_box(), "Alert...|Please select the percentile.");
        EXPECT_TRUE(driver->pick("w_per.ddlb_1", pick));
        EXPECT_EQ(last_box(), "Alert...|Please select the base column.");
        ASSERT_TRUE(dw->user_click_cell(1, "RANGE"));
        EXPECT_TRUE(driver->click("w_per.cb_ok"));
        EXPECT_EQ(last_box(), "Alert...|Please select the Frequency Column.");
        ASSERT_TRUE(dw->user_click_cell(1, "FRE"));
        EXPECT_TRUE(driver->click("w_per.cb_ok"));
        // std::stoi reads the leading digits and stops at the suffix, so "50th" becomes 50.
        const double expected = grouped_percentile(classes, std::stoi(pick));
        EXPECT_EQ(last_box(), "Percentile...|" + rt::number_to_text(rt::Round(expected, 3)));
        // Ok is off once the result is shown, and Reset is the way to the next round.
        EXPECT_FALSE(driver->control("w_per.cb_ok")->Enabled());
        EXPECT_TRUE(driver->click("w_per.cb_res"));
    }
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, PercentileRefusesColumnsThatAreNotClasses) {
    // The columns differ in what is wrong with them: RANGE holds a value with two dashes and one
    // without a lower limit, D is a date, FRE contains a letter. G mixes ranges with a single
    // number and must be accepted as a base.
    sql("CREATE TABLE KBAD (RANGE VARCHAR2(30), G VARCHAR2(30), FRE VARCHAR2(30), D DATE)");
    sql("INSERT INTO KBAD VALUES ('10-20', '10-20', '5', SYSDATE)");
    sql("INSERT INTO KBAD VALUES ('10-20-30', '20-30', 'x', SYSDATE)");
    sql("INSERT INTO KBAD VALUES ('-5', '5', '1', SYSDATE)");
    sql("INSERT INTO TBL VALUES (' KBAD', SYSDATE)");
    ASSERT_TRUE(driver->open("w_per"));
    EXPECT_TRUE(driver->pick("w_per.ddlb_tbl", " KBAD"));
    EXPECT_TRUE(driver->pick("w_per.ddlb_1", "50th"));
    auto* dw = driver->control_as<rt::DataWindow>("w_per.dw_1");
    // Clicks a column, presses Ok and returns the boxes which that press raised. The count is
    // taken after the cell click, so boxes from the click itself do not get into the result.
    auto take = [&](const char* column) {
        EXPECT_TRUE(dw->user_click_cell(1, column)) << column;
        const std::size_t seen = driver->boxes().size();
        EXPECT_TRUE(driver->click("w_per.cb_ok"));
        return boxes_since(seen);
    };
    const std::string refused = "ALERT...|Selected column is NOT appropriate.";
    // The order of these calls matters. A refused base leaves the window waiting for a base, so
    // RANGE and D can be tried before G; once G is accepted the next column is judged as a
    // frequency, and the refusal of FRE asks for that instead.
    EXPECT_EQ(take("RANGE"),
              (std::vector<std::string>{refused, "ALERT...|Select the base column."}));
    EXPECT_EQ(take("D"), (std::vector<std::string>{refused}));
    EXPECT_EQ(take("G"),
              (std::vector<std::string>{"Alert...|Please select the Frequency Column."}));
    EXPECT_EQ(take("FRE"),
              (std::vector<std::string>{refused, "ALERT...|Select the frequency column."}));
    // A refusal must leave Ok usable, or the user could not try another column.
    EXPECT_TRUE(driver->control("w_per.cb_ok")->Enabled());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, PercentileOfAHundredThousandClasses) {
    // One class of width 10 per row, highest values first in no row order.
    sql("CREATE TABLE KPBIG (CLASS VARCHAR2(30) NOT NULL, FRE NUMBER(10))");
    // 7919 shares no factor with 100000, so (i * 7919) % 100000 takes each value from 0 to 99999
    // once, in a scattered order. Row 0 gives "1-10" and row 1 gives "79191-79200", so no class
    // repeats and the window has real sorting to do. Frequencies run 1, 2, 3 in turn.
    sql("INSERT INTO KPBIG WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i "
        "< 99999) SELECT TO_CHAR(((i * 7919) % 100000) * 10 + 1) || '-' || TO_CHAR(((i * 7919) % "
        "100000) * 10 + 10), 1 + i % 3 FROM n");
    sql("INSERT INTO TBL VALUES (' KPBIG', SYSDATE)");
    std::vector<GroupedClass> classes;
    // Repeats the generating formula as numbers instead of reading KPBIG back, so the limits need
    // no parsing here.
    rt::db::Cursor c = tran->Declare(
        "SELECT ((i * 7919) % 100000) * 10 + 1, 1 + i % 3 FROM (WITH "
        "RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 99999) SELECT i FROM n)");
    c.Open();
    double lower = 0, f = 0;
    while (c.Fetch({&lower, &f}) == 0) classes.push_back({lower, lower + 9, f});
    c.Close();
    ASSERT_EQ(classes.size(), 100000u);

    ASSERT_TRUE(driver->open("w_per"));
    EXPECT_TRUE(driver->pick("w_per.ddlb_tbl", " KPBIG"));
    EXPECT_TRUE(driver->pick("w_per.ddlb_1", "25th"));
    auto* dw = driver->control_as<rt::DataWindow>("w_per.dw_1");
    // All the rows must have been loaded, since a percentile over part of them would be wrong.
    ASSERT_EQ(dw->RowCount(), 100000);
    ASSERT_TRUE(dw->user_click_cell(1, "CLASS"));
    EXPECT_TRUE(driver->click("w_per.cb_ok"));
    ASSERT_TRUE(dw->user_click_cell(1, "FRE"));
    EXPECT_TRUE(driver->click("w_per.cb_ok"));
    EXPECT_EQ(last_box(),
              "Percentile...|" + rt::number_to_text(rt::Round(grouped_percentile(classes, 25), 3)));
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, PercentileOfANumericBaseShowsEachValue) {
    sql("CREATE TABLE KNUM (BASE NUMBER(5), F NUMBER(10))");
    sql("INSERT INTO KNUM VALUES (14, 4)");
    sql("INSERT INTO KNUM VALUES (15, 4)");
    sql("INSERT INTO TBL VALUES (' KNUM', SYSDATE)");
    ASSERT_TRUE(driver->open("w_per"));
    // Percentile first and table second, the reverse of the class table test. The window has to
    // accept both orders.
    EXPECT_TRUE(driver->pick("w_per.ddlb_1", "75th"));
    EXPECT_EQ(last_box(), "Alert...|Please select the base column.");
    EXPECT_TRUE(driver->pick("w_per.ddlb_tbl", " KNUM"));
    auto* dw = driver->control_as<rt::DataWindow>("w_per.dw_1");
    ASSERT_TRUE(dw->user_click_cell(1, "BASE"));
    std::size_t seen = driver->boxes().size();
    EXPECT_TRUE(driver->click("w_per.cb_ok"));
    // A numeric base has no limits to parse, so the window reports the values one box per row,
    // padded to four places, before it asks for the frequency.
    EXPECT_EQ(boxes_since(seen),
              (std::vector<std::string>{"VALUE...|  14", "VALUE...|  15",
                                        "Alert...|Please select the Frequency Column."}));
    // The frequencies are 4 and 4, so the 75th percentile lies two cases into the upper class, at
    // its middle.
    ASSERT_TRUE(dw->user_click_cell(1, "F"));
    EXPECT_TRUE(driver->click("w_per.cb_ok"));
    // The classes 15 over 14: boundaries 13.5, 14.5 and 15.5.
    EXPECT_EQ(last_box(), "Percentile...|15");
    EXPECT_EQ(driver->control_as<rt::ListBox>("w_per.lb_1")->items(),
              (std::vector<std::string>{"  15 4", "  14 4"}));
}

TEST_F(DemoFixture, LayoutLeavesAnOddLastObjectAlone) {
    // A generated tabular report of two columns with one more text at its end.
    std::string error;
    std::string syntax = rt::report::SyntaxFromSQL(*tran, "SELECT SCHCODE, TOTSTUD FROM B_GEN_MAST",
                                                   "style(type=tabular) ", error);
    ASSERT_TRUE(error.empty()) << error;
    // The new text object goes in before the last "end" of the syntax, so that it is the final
    // object of the report and not text after it.
    const std::size_t end = syntax.rfind("end");
    ASSERT_NE(end, std::string::npos);
    syntax.insert(
        end, "text(name=\"note_t\" band=header x=3000 y=16 width=77 height=60 text=\"Note\")\n");
    ASSERT_TRUE(driver->open("w_check"));
    auto* dw = driver->control_as<rt::DataWindow>("w_check.dw_1");
    ASSERT_EQ(dw->Create(syntax, error), 1) << error;
    const auto objects = split_tabs(dw->Describe("DataWindow.Objects"));
    // Two headers, two columns and the note. Half of five rounds down to two pairs, which leaves
    // the last entry without a partner.
    ASSERT_EQ(objects.size(), 5u);
    ASSERT_EQ(objects.back(), "note_t");
    rt::call_function("uf_dw_modify_per", {rt::Arg(static_cast<rt::Object*>(dw))});
    // Pairs: entry 1 with 3, entry 2 with 4; the fifth keeps its place and width.
    EXPECT_EQ(number(*dw, objects[0] + ".Width"), number(*dw, objects[2] + ".Width"));
    EXPECT_EQ(number(*dw, objects[1] + ".X"), number(*dw, objects[3] + ".X"));
    EXPECT_EQ(number(*dw, objects[1] + ".X"),
              number(*dw, objects[0] + ".X") + number(*dw, objects[0] + ".Width") + 20);
    // Several properties in one Describe come back joined by line breaks. The first two are the
    // values given in the syntax above, and the border is 0, not one of those that the layout
    // gives to headers and columns.
    EXPECT_EQ(dw->Describe("note_t.X note_t.Width note_t.Border"), "3000\n77\n0");
}
