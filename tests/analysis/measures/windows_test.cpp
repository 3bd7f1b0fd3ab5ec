// The measures windows on the demo database, as a user drives them; every
// value a window shows is checked against the same measure worked out here
// from the rows (plain SQL for the rows, the textbook formula in the test).
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "tests/analysis/measures/fixture.h"

namespace {

using measures_test::DemoFixture;

// Formats an expected value with the runtime's own rounding and number text, so that a comparison
// fails on a different value and not on a different way of writing it.
std::string shown(double v, int places) {
    return rt::number_to_text(rt::Round(v, places));
}

// Mean of the absolute distances from the mean: {2, 4, 9} has mean 5, distances 3, 1 and 4, and so
// 8 / 3. The list must not be empty, since both steps divide by its size; callers assert that
// first.
double mean_deviation(const std::vector<double>& xs) {
    double mean = 0;
    for (double x : xs) mean += x;
    mean /= xs.size();
    double sum = 0;
    for (double x : xs) sum += std::fabs(x - mean);
    return sum / xs.size();
}

// Means first, then the sums of products around them, so the pairs are walked twice. (1, 2), (2,
// 4), (3, 6) gives sxy = 4, sxx = 2, syy = 8 and 4 / sqrt(16) = 1. Both columns have to vary, or
// the divisor is 0.
double pearson(const std::vector<std::pair<double, double>>& p) {
    double mx = 0, my = 0;
    for (auto [x, y] : p) mx += x, my += y;
    mx /= p.size(), my /= p.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (auto [x, y] : p) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Chi-square of observed cells keyed (row, column).
double chi_square(const std::map<std::pair<std::string, std::string>, double>& cells) {
    // Row and column totals and the grand total are gathered in one pass, because the expected
    // count of a cell needs all three complete.
    std::map<std::string, double> rows, cols;
    double grand = 0;
    for (const auto& [k, v] : cells) rows[k.first] += v, cols[k.second] += v, grand += v;
    double chi = 0;
    for (const auto& [r, rt_] : rows)
        for (const auto& [c, ct] : cols) {
            // The loops visit every combination of a row and a column, also those with no entry in
            // the map. Such a cell counts as 0 observed and still adds its expected count to the
            // sum.
            auto it = cells.find({r, c});
            const double o = it == cells.end() ? 0 : it->second;
            // With 10 in (a, x) and 10 in (b, y), all totals are 10 and the grand total is 20, so
            // e is 5 in the four cells. Each adds 25 / 5 = 5, and the result is 20.
            const double e = rt_ * ct / grand;
            chi += (o - e) * (o - e) / e;
        }
    return chi;
}

}  // namespace

// Runs the same window over all rows, one year and all rows again, then changes the table. Doing
// this without reopening the window shows that no state from an earlier step leaks into the next
// result.
TEST_F(DemoFixture, MeanDeviationWindowOverAllRowsAndOneYear) {
    ASSERT_TRUE(driver->open("w_dev_mean_val_exmp"));
    EXPECT_TRUE(driver->pick("w_dev_mean_val_exmp.ddlb_1", "General"));
    EXPECT_EQ(last_box(), "Alert...|Double click for column selection.");
    auto* cols = driver->control_as<rt::ListBox>("w_dev_mean_val_exmp.lb_clmn");
    // Positions in the list count from 1 and -1 means not found, so >= 1 is the test for being
    // present.
    EXPECT_GE(cols->FindItem("TOTSTUD", 0), 1);
    EXPECT_EQ(cols->FindItem("SCHCODE", 0), -1);  // text columns are not offered
    auto* ok = driver->control_as<rt::CommandButton>("w_dev_mean_val_exmp.cb_ok");
    EXPECT_FALSE(ok->Enabled());
    EXPECT_TRUE(driver->dblclick("w_dev_mean_val_exmp.lb_clmn", "TOTSTUD"));
    EXPECT_TRUE(ok->Enabled());

    std::vector<double> all;
    // The fixture's helper returns pairs of numbers, so a constant 0 fills the second place and is
    // ignored.
    for (auto [x, unused] : pairs("SELECT TOTSTUD, 0 FROM B_GEN_MAST")) all.push_back(x);
    // Keeps mean_deviation away from an empty list and makes sure there is enough data for the
    // check to mean something.
    ASSERT_GT(all.size(), 100u);
    EXPECT_TRUE(driver->click("w_dev_mean_val_exmp.cb_ok"));
    EXPECT_EQ(last_box(),
              "Mean Deviation...|Mean deviation of TOTSTUD : " + shown(mean_deviation(all), 2));

    // One year: only its rows count.
    EXPECT_TRUE(driver->tick("w_dev_mean_val_exmp.cbx_1"));
    // The year list takes effect only with the box ticked, so the tick has to come before the
    // pick.
    EXPECT_TRUE(driver->pick("w_dev_mean_val_exmp.ddlb_yr", "2000-01"));
    std::vector<double> year;
    for (auto [x, unused] : pairs("SELECT TOTSTUD, 0 FROM B_GEN_MAST WHERE AC_YEAR = '2000-01'"))
        year.push_back(x);
    ASSERT_FALSE(year.empty());
    EXPECT_TRUE(driver->click("w_dev_mean_val_exmp.cb_ok"));
    EXPECT_EQ(last_box(),
              "Mean Deviation...|Mean deviation of TOTSTUD : " + shown(mean_deviation(year), 2));
    // If both values were equal, a window that ignored the year would pass the check above. This
    // makes sure the chosen year can tell the two apart.
    EXPECT_NE(mean_deviation(year), mean_deviation(all));

    // Unticked, the year stays but all rows count again.
    EXPECT_TRUE(driver->untick("w_dev_mean_val_exmp.cbx_1"));
    EXPECT_TRUE(driver->click("w_dev_mean_val_exmp.cb_ok"));
    EXPECT_EQ(last_box(),
              "Mean Deviation...|Mean deviation of TOTSTUD : " + shown(mean_deviation(all), 2));

    // Another table: its own columns and years only, Ok off until a double-click.
    EXPECT_TRUE(driver->pick("w_dev_mean_val_exmp.ddlb_1", "Population"));
    EXPECT_EQ(cols->FindItem("TOTSTUD", 0), -1);
    EXPECT_GE(cols->FindItem("TOT610B", 0), 1);
    // The column chosen earlier does not exist in the new table, so Ok must not stay usable with
    // the old choice behind it.
    EXPECT_FALSE(ok->Enabled());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, MeanDeviationOfAYearWithoutRowsAndTheEmptyYearList) {
    // Emptying the table leaves its columns to choose from but no years and no rows, which is the
    // case under test.
    sql("DELETE FROM B_STUD_ST");
    ASSERT_TRUE(driver->open("w_dev_mean_val_exmp"));
    EXPECT_TRUE(driver->pick("w_dev_mean_val_exmp.ddlb_1", "ST Student"));
    auto* years = driver->control_as<rt::DropDownListBox>("w_dev_mean_val_exmp.ddlb_yr");
    EXPECT_EQ(years->TotalItems(), 0);
    // Ticked with nothing to choose from: the user can still leave the box.
    EXPECT_TRUE(driver->tick("w_dev_mean_val_exmp.cbx_1"));
    EXPECT_TRUE(driver->dblclick("w_dev_mean_val_exmp.lb_clmn", "C1B"));
    EXPECT_TRUE(driver->click("w_dev_mean_val_exmp.cb_ok"));
    // Takes the last two boxes, as the press of Ok raises a warning and then the result. The
    // expected 0 is written out because mean_deviation cannot be called for an empty list.
    const auto seen = boxes_since(driver->boxes().size() - 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"Alert...|Not a single record.",
                                              "Mean Deviation...|Mean deviation of C1B : 0"}));
    EXPECT_TRUE(driver->untick("w_dev_mean_val_exmp.cbx_1"));
    EXPECT_FALSE(years->Enabled());
    EXPECT_TRUE(driver->click("w_dev_mean_val_exmp.cb_cls"));
    EXPECT_FALSE(rt::IsValid(driver->window("w_dev_mean_val_exmp")));
}

// The counterpart of the empty year list: with years on offer, leaving the year box without
// choosing one is not allowed.
TEST_F(DemoFixture, MeanDeviationYearBoxInsistsWhileItHasYears) {
    ASSERT_TRUE(driver->open("w_dev_mean_val_exmp"));
    EXPECT_TRUE(driver->pick("w_dev_mean_val_exmp.ddlb_1", "General"));
    EXPECT_TRUE(driver->tick("w_dev_mean_val_exmp.cbx_1"));
    const std::size_t before = driver->boxes().size();
    // Moving the focus is the trigger here. The window answers with the alert and puts the focus
    // back on the year box, which the last check confirms.
    EXPECT_TRUE(driver->focus("w_dev_mean_val_exmp.lb_clmn"));
    EXPECT_EQ(boxes_since(before),
              (std::vector<std::string>{"Alert...|Select the Academic Year."}));
    EXPECT_TRUE(driver->control("w_dev_mean_val_exmp.ddlb_yr")->focused());
}

// Follows one window through a calculation, the question about using the same table again with
// both answers, and a second calculation limited to a year.
TEST_F(DemoFixture, CorrelationWindowPairsColumnsAndAsksAboutTheSameTable) {
    ASSERT_TRUE(driver->open("w_corel_coeff_exmp"));
    EXPECT_TRUE(driver->pick("w_corel_coeff_exmp.ddlb_1", "General"));
    EXPECT_EQ(last_box(), "Alert...|Select the first column by double clicking.");
    // Selecting an entry and pressing a button is one way to fill a column box; the later steps
    // use a double-click instead.
    EXPECT_TRUE(driver->pick("w_corel_coeff_exmp.lb_clm", "TOTBOYS"));
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_col1"));
    EXPECT_TRUE(driver->pick("w_corel_coeff_exmp.lb_clm", "TOTGIRLS"));
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_col2"));
    EXPECT_EQ(driver->control("w_corel_coeff_exmp.sle_col1")->Text(), "TOTBOYS");
    EXPECT_EQ(driver->control("w_corel_coeff_exmp.sle_col2")->Text(), "TOTGIRLS");
    // The first press of Ok raises the request for the second column, even with both boxes filled.
    // The calculation belongs to the second press, which explains the pairs of clicks throughout
    // this test.
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    EXPECT_EQ(last_box(), "Corelation Coefficient|Choose the second column.");

    const double r = pearson(pairs("SELECT TOTBOYS, TOTGIRLS FROM B_GEN_MAST"));
    // The answer has to be set before the click, because the question is raised and answered while
    // the click is being handled. 2 stands for No and ends the round, 1 further down for Yes.
    driver->answer(2);  // No
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    EXPECT_EQ(last_box(), "Corelation Coefficient|Operation on same table ?");
    EXPECT_EQ(driver->control("w_corel_coeff_exmp.st_result")->Text(),
              "Corelation Coefficient is :" + shown(r, 2));
    EXPECT_FALSE(driver->control("w_corel_coeff_exmp.cb_ok")->Enabled());

    // Same table again, now for one year: Yes reloads and unticks the box.
    EXPECT_TRUE(driver->dblclick("w_corel_coeff_exmp.lb_clm", "TOTBOYS"));
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    EXPECT_EQ(last_box(), "Corelation Coefficient|Choose the second column.");
    driver->answer(1);
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    EXPECT_EQ(last_box(), "Alert...|Select the first column by double clicking.");
    // After Yes the window is back at its start: the year filter is off and Ok waits for a new
    // choice. A year left active here would silently narrow the next result.
    EXPECT_FALSE(driver->control_as<rt::CheckBox>("w_corel_coeff_exmp.cbx_1")->Checked());
    EXPECT_FALSE(driver->control("w_corel_coeff_exmp.ddlb_yr")->Enabled());
    EXPECT_FALSE(driver->control("w_corel_coeff_exmp.cb_ok")->Enabled());

    EXPECT_TRUE(driver->tick("w_corel_coeff_exmp.cbx_1"));
    EXPECT_TRUE(driver->pick("w_corel_coeff_exmp.ddlb_yr", "1998-99"));
    // Only TOTBOYS is chosen again, while the expected value pairs it with TOTGIRLS, so the second
    // column outlasts the reload.
    EXPECT_TRUE(driver->dblclick("w_corel_coeff_exmp.lb_clm", "TOTBOYS"));
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    driver->answer(2);
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    const double r_year =
        pearson(pairs("SELECT TOTBOYS, TOTGIRLS FROM B_GEN_MAST WHERE AC_YEAR = '1998-99'"));
    EXPECT_EQ(driver->control("w_corel_coeff_exmp.st_result")->Text(),
              "Corelation Coefficient is :" + shown(r_year, 2));
    EXPECT_TRUE(driver->errors().empty());
}

// The column boxes accept free text, so names can reach the calculation without coming from the
// list. Text that names no column must give 0 and no error from the database.
TEST_F(DemoFixture, CorrelationOfTypedNamesThatAreNotColumns) {
    ASSERT_TRUE(driver->open("w_corel_coeff_exmp"));
    EXPECT_TRUE(driver->pick("w_corel_coeff_exmp.ddlb_1", "Population"));
    EXPECT_TRUE(driver->type("w_corel_coeff_exmp.sle_col1", "tot610b"));
    EXPECT_TRUE(driver->type("w_corel_coeff_exmp.sle_col2", "x;drop table tbl"));
    EXPECT_TRUE(driver->dblclick("w_corel_coeff_exmp.lb_clm", "TOT610G"));
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    driver->answer(2);
    EXPECT_TRUE(driver->click("w_corel_coeff_exmp.cb_ok"));
    EXPECT_EQ(driver->control("w_corel_coeff_exmp.st_result")->Text(),
              "Corelation Coefficient is :0");
    long n = -1;
    // Return code 0 means the query ran, and for that TBL must still exist: the typed text was not
    // carried out as a statement.
    EXPECT_EQ(tran->SelectInto("SELECT COUNT(*) FROM TBL", {}, {&n}), 0);
}

// Drives the cross table from the picks to the result and back through Reset. Each pick is a
// double-click followed by cb_chk, and the boxes tell which role comes next: column, row, then
// value.
TEST_F(DemoFixture, ChiSquareWindowCrossTabulatesAndComputes) {
    ASSERT_TRUE(driver->open("w_a"));
    // No table is registered here, which the window reports on opening; the built-in tables can be
    // used all the same.
    EXPECT_EQ(last_box(),
              "Telvane|Appropriate data/tables not available for calculating Chi Square.");
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", "General"));
    EXPECT_EQ(boxes_since(driver->boxes().size() - 2),
              (std::vector<std::string>{"Alert...|Please select the column .",
                                        "Alert...|For selection double click ."}));
    EXPECT_FALSE(driver->control("w_a.ddlb_1")->Enabled());
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "SCHCAT"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));
    EXPECT_EQ(last_box(), "Alert...|Select the Row for function.");
    // The column variable again is refused, and so is a value column of text.
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "SCHCAT"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));
    EXPECT_EQ(last_box(), "Alert...|Item is already selected.");
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "RURURB"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));
    EXPECT_EQ(last_box(), "Alert...|Select the Value for function.");
    // The value is summed within the cells, so a text column is refused and the window stays at
    // the value step.
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "SCHCODE"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));
    EXPECT_EQ(last_box(), "Alert...|Value column must be NUMBER");
    // A column already used is refused at the value step as well, not just for the neighbouring
    // role. After two refusals TOTTCH is still accepted.
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "RURURB"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));
    EXPECT_EQ(last_box(), "Alert...|Item is already selected.");
    EXPECT_TRUE(driver->dblclick("w_a.lb_1", "TOTTCH"));
    EXPECT_TRUE(driver->click("w_a.cb_chk"));

    auto* dw = driver->control_as<rt::DataWindow>("w_a.dw_1");
    EXPECT_EQ(dw->DataObject(), "dw_fre_calc");
    // The headings of the cross table are set to the chosen column and row names. The two answers
    // come back joined by a line break.
    EXPECT_EQ(dw->Describe("qd_t.Text fld_name_t.Text"), "SCHCAT\nRURURB");
    std::map<std::pair<std::string, std::string>, double> cells;
    long long distinct_rows = 0, distinct_cols = 0;
    tran->SelectInto("SELECT COUNT(DISTINCT RURURB), COUNT(DISTINCT SCHCAT) FROM B_GEN_MAST", {},
                     {&distinct_rows, &distinct_cols});
    // The row variable comes first in the key, as chi_square expects, although it was picked
    // second in the window.
    rt::db::Cursor c =
        tran->Declare("SELECT RURURB, SCHCAT, SUM(TOTTCH) FROM B_GEN_MAST GROUP BY RURURB, SCHCAT");
    c.Open();
    std::string rr, sc;
    double sum = 0;
    while (c.Fetch({&rr, &sc, &sum}) == 0) cells[{rr, sc}] = sum;
    c.Close();
    // One line per distinct value of the row variable; the values of the column variable run
    // across and do not add rows.
    EXPECT_EQ(dw->RowCount(), distinct_rows);

    EXPECT_TRUE(driver->click("w_a.cb_inf"));
    // Pressing the button gives two boxes, in this order. The degrees of freedom are (rows - 1) *
    // (columns - 1), so 2 rows and 4 columns would give 3.
    EXPECT_EQ(
        boxes_since(driver->boxes().size() - 2),
        (std::vector<std::string>{
            "Degree of Freedom...|" + std::to_string((distinct_rows - 1) * (distinct_cols - 1)),
            "CHI SQUARE VALUE...|" + shown(chi_square(cells), 3)}));
    EXPECT_EQ(driver->control_as<rt::ListBox>("w_a.lb_2")->TotalItems(), distinct_rows + 1);
    EXPECT_FALSE(driver->control("w_a.cb_inf")->Enabled());

    // Reset: back to the table choice with nothing picked.
    EXPECT_TRUE(driver->click("w_a.cb_rst"));
    EXPECT_TRUE(driver->control("w_a.ddlb_1")->Enabled());
    EXPECT_EQ(driver->control_as<rt::ListBox>("w_a.lb_1")->TotalItems(), 0);
    // Reset must empty the cross table too, or the next calculation could use the old cells.
    EXPECT_EQ(dw->RowCount(), 0);
    EXPECT_TRUE(driver->errors().empty());
    // The table box shows nothing chosen and has the focus; choosing the
    // same table again starts over.
    EXPECT_EQ(driver->control("w_a.ddlb_1")->Text(), "");
    EXPECT_TRUE(driver->control("w_a.ddlb_1")->focused());
    // Picking the same table after Reset must raise both prompts again. This fails if the box
    // still counts the earlier choice as current and so sees no change.
    const std::size_t seen = driver->boxes().size();
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", "General"));
    EXPECT_EQ(boxes_since(seen),
              (std::vector<std::string>{"Alert...|Please select the column .",
                                        "Alert...|For selection double click ."}));
    EXPECT_GT(driver->control_as<rt::ListBox>("w_a.lb_1")->TotalItems(), 0);
}

// Reset empties the cross table but leaves the calculation button on, so the button can be pressed
// with nothing to compute. That press must end in one message and no statistic.
TEST_F(DemoFixture, ChiSquareInfoAfterResetComputesNothing) {
    ASSERT_TRUE(driver->open("w_a"));
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", "General"));
    for (const char* col : {"SCHCAT", "RURURB", "TOTTCH"}) {
        EXPECT_TRUE(driver->dblclick("w_a.lb_1", col));
        EXPECT_TRUE(driver->click("w_a.cb_chk"));
    }
    EXPECT_TRUE(driver->click("w_a.cb_rst"));
    EXPECT_TRUE(driver->control("w_a.cb_inf")->Enabled());  // Reset leaves it as it was
    const std::size_t seen = driver->boxes().size();
    EXPECT_TRUE(driver->click("w_a.cb_inf"));
    EXPECT_EQ(boxes_since(seen),
              (std::vector<std::string>{"Alert...|The crosstab holds no rows."}));
    // The press that found no rows turns the button off, so it cannot be repeated before a new
    // selection.
    EXPECT_FALSE(driver->control("w_a.cb_inf")->Enabled());
}

TEST_F(DemoFixture, ChiSquareOfARegisteredTableAndOfOneBeyondTheLimit) {
    // A count table of the pairs, registered as the Prepare Table window does.
    sql("CREATE TABLE KPAIR (SCHMGT VARCHAR2(30) NOT NULL, RURURB VARCHAR2(30) NOT NULL, "
        "Value NUMBER(10))");
    sql("INSERT INTO KPAIR SELECT SCHMGT, RURURB, COUNT(*) FROM B_GEN_MAST GROUP BY SCHMGT, "
        "RURURB");
    // The Value column is written in mixed case without quotes and picked below as VALUE, since
    // unquoted names are stored in capitals.
    sql("CREATE TABLE KWIDE (A VARCHAR2(30) NOT NULL, B VARCHAR2(30) NOT NULL, Value NUMBER(10))");
    // Taking the school code as one variable gives far more categories than the cross table may
    // have.
    sql("INSERT INTO KWIDE SELECT SCHCODE, RURURB, 1 FROM B_GEN_MAST WHERE AC_YEAR = '2000-01'");
    sql("INSERT INTO TBL VALUES (' KPAIR', SYSDATE)");
    sql("INSERT INTO TBL VALUES (' KWIDE', SYSDATE)");
    ASSERT_TRUE(driver->open("w_a"));
    // The counterpart of the window without registered tables: with entries in TBL the opening
    // alert does not appear.
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_GE(driver->control_as<rt::DropDownListBox>("w_a.ddlb_1")->FindItem(" KPAIR", 0), 1);
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", " KPAIR"));
    for (const char* col : {"SCHMGT", "RURURB", "VALUE"}) {
        EXPECT_TRUE(driver->dblclick("w_a.lb_1", col));
        EXPECT_TRUE(driver->click("w_a.cb_chk"));
    }
    std::map<std::pair<std::string, std::string>, double> cells;
    // Counts straight from the source rows instead of reading KPAIR, with RURURB first because it
    // was picked as the row variable.
    rt::db::Cursor c =
        tran->Declare("SELECT RURURB, SCHMGT, COUNT(*) FROM B_GEN_MAST GROUP BY RURURB, SCHMGT");
    c.Open();
    std::string a, b;
    double n = 0;
    while (c.Fetch({&a, &b, &n}) == 0) cells[{a, b}] = n;
    c.Close();
    EXPECT_TRUE(driver->click("w_a.cb_inf"));
    EXPECT_EQ(last_box(), "CHI SQUARE VALUE...|" + shown(chi_square(cells), 3));

    // Hundreds of row categories: a clear message, no value.
    EXPECT_TRUE(driver->click("w_a.cb_rst"));
    EXPECT_TRUE(driver->pick("w_a.ddlb_1", " KWIDE"));
    // B goes across and A, the column with many values, goes down, so it is the number of rows
    // that exceeds the limit.
    for (const char* col : {"B", "A", "VALUE"}) {
        EXPECT_TRUE(driver->dblclick("w_a.lb_1", col));
        EXPECT_TRUE(driver->click("w_a.cb_chk"));
    }
    EXPECT_TRUE(driver->click("w_a.cb_inf"));
    EXPECT_EQ(last_box(), "Alert...|Chi square is computed for at most 8 rows and 8 columns.");
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(DemoFixture, ChiSquareOfOneRowAndOfAHundredThousandRows) {
    sql("CREATE TABLE KONE (A VARCHAR2(30) NOT NULL, B VARCHAR2(30) NOT NULL, Value NUMBER(10))");
    // The smallest possible table: one cell, where the expected count 7 * 7 / 7 equals the
    // observed 7. Both the statistic and the degrees of freedom are 0, and nothing may be divided
    // by the latter.
    sql("INSERT INTO KONE VALUES ('x', 'y', 7)");
    sql("CREATE TABLE KBIG (A VARCHAR2(30), B VARCHAR2(30), Value NUMBER(10))");
    // Spreads the rows over three values of A and four of B, with B null in every eleventh row.
    // Row 1 becomes ('a1', 'b2', 2) and row 11 becomes ('a2', null, 2). The categories stay within
    // the limit of 8, so the size lies in the rows alone.
    sql("INSERT INTO KBIG WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        "100000) SELECT 'a' || (i % 3), CASE WHEN i % 11 = 0 THEN NULL ELSE 'b' || ((i % 3 + i % "
        "7) % 4) "
        "END, 1 + i % 5 FROM n");
    sql("INSERT INTO TBL VALUES (' KONE', SYSDATE)");
    sql("INSERT INTO TBL VALUES (' KBIG', SYSDATE)");
    ASSERT_TRUE(driver->open("w_a"));
    // Picks the table and its three columns, computes, and returns the boxes of the calculation.
    // Reset is pressed before returning because the table box is locked while a table is in use,
    // and the second run needs it.
    auto run = [&](const char* table) {
        EXPECT_TRUE(driver->pick("w_a.ddlb_1", table));
        for (const char* col : {"A", "B", "VALUE"}) {
            EXPECT_TRUE(driver->dblclick("w_a.lb_1", col));
            EXPECT_TRUE(driver->click("w_a.cb_chk"));
        }
        const std::size_t seen = driver->boxes().size();
        EXPECT_TRUE(driver->click("w_a.cb_inf"));
        EXPECT_TRUE(driver->click("w_a.cb_rst"));
        return boxes_since(seen);
    };
    EXPECT_EQ(run(" KONE"),
              (std::vector<std::string>{"Degree of Freedom...|0", "CHI SQUARE VALUE...|0"}));
    // The rows without a row category form a row of their own, as the
    // crosstab shows them.
    std::map<std::pair<std::string, std::string>, double> cells;
    // NVL turns the missing category into a blank, a key that differs from 'b0' to 'b3'. Grouping
    // by B itself already puts the nulls together, one group per value of A.
    rt::db::Cursor c = tran->Declare("SELECT NVL(B, ' '), A, SUM(VALUE) FROM KBIG GROUP BY B, A");
    c.Open();
    std::string b, a;
    double sum = 0;
    while (c.Fetch({&b, &a, &sum}) == 0) cells[{b, a}] = sum;
    c.Close();
    // Sets count the distinct categories: four values of B plus the blank give 5 rows, A gives 3
    // columns, and the degrees of freedom come to 4 * 2 = 8.
    std::set<std::string> rows, columns;
    for (const auto& [key, unused] : cells) rows.insert(key.first), columns.insert(key.second);
    EXPECT_EQ(run(" KBIG"), (std::vector<std::string>{
                                "Degree of Freedom...|" +
                                    std::to_string((rows.size() - 1) * (columns.size() - 1)),
                                "CHI SQUARE VALUE...|" + shown(chi_square(cells), 3)}));
    EXPECT_TRUE(driver->errors().empty());
}
