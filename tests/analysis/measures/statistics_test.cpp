// The measures' computing functions on their worked examples: chi-square and
// percentile from the lines their windows write, mean deviation and
// correlation through the database on small tables.
#include "analysis/measures/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/base/error.h"
#include "runtime/testing/scripted_dialogs.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "tests/common/sql_fixture.h"

namespace m = telva_win;

namespace {

// A table written the way the chi-square window writes it: each cell after
// two blanks, the totals at the end of each row and in a last line.
std::vector<std::string> contingency(const std::vector<std::vector<long>>& counts) {
    // For {{10, 20}, {30, 40}} the lines are "  10  20  30", "  30  40  70" and "  40  60  100".
    // Every row must be as long as the first, which sets the number of column totals.
    std::vector<std::string> lines;
    // One slot more than there are columns: the last collects the grand total. The test for empty
    // comes first because counts[0] does not exist then.
    std::vector<long> column_totals(counts.empty() ? 0 : counts[0].size() + 1, 0);
    for (const auto& row : counts) {
        std::string line;
        long total = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += "  " + std::to_string(row[c]);
            total += row[c];
            column_totals[c] += row[c];
        }
        // Adding up the row totals gives the grand total.
        column_totals.back() += total;
        lines.push_back(line + "  " + std::to_string(total));
    }
    std::string last;
    for (long t : column_totals) last += "  " + std::to_string(t);
    // An empty table yields an empty list and not one blank line.
    if (!counts.empty()) lines.push_back(last);
    return lines;
}

}  // namespace

// Tables that cannot give a value, because a total is 0 or there are fewer than two categories on
// a side, must return 0 and not divide by zero.
TEST(ChiSquare, WorkedExamplesAndZeroCases) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        double expected;
    };
    // The first value by the two by two formula: 100 * (10 * 40 - 20 * 30)^2 / (30 * 70 * 40 * 60)
    // = 0.79365. The second: 10 * (3 * 1 - 4 * 2)^2 / (7 * 3 * 5 * 5) = 0.47619. The last case
    // repeats the first without blanks, so leading blanks must not matter.
    const std::vector<Case> cases = {
        {"two by two", {"  10  20  30", "  30  40  70", "  40  60  100"}, 0.7936507936507936},
        {"one-digit row totals kept", {"  3  4  7", "  2  1  3", "  5  5  10"}, 0.4761904761904762},
        {"grand total 0", {"  0  0  0", "  0  0  0"}, 0},
        {"a row total of 0", {"  0  0  0", "  5  5  10", "  5  5  10"}, 0},
        {"a column total of 0", {"  0  4  4", "  0  6  6", "  0  10  10"}, 0},
        {"empty list", {}, 0},
        {"one line only", {"  10  20  30"}, 0},
        {"one cell per line", {"  10", "  10"}, 0},
        {"lines without leading blanks",
         {"10  20  30", "30  40  70", "40  60  100"},
         0.7936507936507936},
    };
    for (const Case& c : cases) EXPECT_NEAR(m::chi_square(c.lines), c.expected, 1e-12) << c.what;
}

TEST(ChiSquare, LargestTableIsEightByEightAndTotalsPassSixteenBits) {
    // Textbook value of the same 8 by 8 table, written out here.
    std::vector<std::vector<long>> counts(8, std::vector<long>(8));
    // The cells lie between 5 and 15, so no total is 0, and the rows are not multiples of each
    // other, which would make the statistic 0.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) counts[r][c] = 5 + (r * 7 + c * 3) % 11;
    // Totals are kept as double so that the expected counts below are not cut by integer division.
    double rows[8] = {}, cols[8] = {}, grand = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            rows[r] += counts[r][c], cols[c] += counts[r][c], grand += counts[r][c];
    double textbook = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // The count expected if rows and columns were independent: row total times column
            // total over the grand total.
            const double e = rows[r] * cols[c] / grand;
            textbook += (counts[r][c] - e) * (counts[r][c] - e) / e;
        }
    // 0 is also the answer for a table that is too large, so the comparison only means something
    // if the true value is not 0.
    ASSERT_GT(textbook, 0);
    EXPECT_NEAR(m::chi_square(contingency(counts)), textbook, 1e-9);

    // One more row or column category is beyond the table: 0.
    auto nine_rows = counts;
    // A ninth row of eight cells. contingency() works the totals out afresh, so the lines stay
    // consistent and only the size is at fault.
    nine_rows.push_back(std::vector<long>(8, 3));
    EXPECT_EQ(m::chi_square(contingency(nine_rows)), 0);
    auto nine_columns = counts;
    // The ninth category now stands in the columns, to show that the limit holds in both
    // directions.
    for (auto& row : nine_columns) row.push_back(4);
    EXPECT_EQ(m::chi_square(contingency(nine_columns)), 0);

    // Counts of a large table: totals far above 32767 still compute.
    EXPECT_NEAR(m::chi_square(contingency({{10000, 20000}, {30000, 40000}})),
                m::chi_square(contingency({{10, 20}, {30, 40}})) * 1000, 1e-6);
}

TEST(Percentile, WorkedExamplesOfOneTable) {
    // Classes run from the highest down, each a label and its frequency. There are 50 cases, and
    // counted from the bottom the sums are 5, 15, 35, 45 and 50.
    const std::vector<std::string> lines = {"41-50 5", "31-40 10", "21-30 20", "11-20 10",
                                            "1-10 5"};
    struct Case {
        int per;
        double expected;
    };
    // For 50 percent the 25th case is sought: 15 lie below the class 11-20's upper edge of 20.5,
    // so 20.5 + (25 - 15) / 20 * 10 = 25.5. For 6 percent it is the 3rd: 0.5 + 3 / 5 * 10 = 6.5.
    // Zero percent gives 0 and not the lower edge 0.5.
    for (const Case& c :
         {Case{50, 25.5}, Case{100, 50.5}, Case{6, 6.5}, Case{30, 20.5}, Case{0, 0}, Case{1, 1.5}})
        EXPECT_DOUBLE_EQ(m::percentile(lines, c.per), c.expected) << "per " << c.per;
}

TEST(Percentile, LabelsFrequenciesAndZeroCases) {
    // Labels without a hyphen: the class 15 over the class 14 spans 14.5 to 15.5.
    EXPECT_DOUBLE_EQ(m::percentile({"15 4", "14 4"}, 75), 15);
    // A numeric base comes with two leading blanks.
    EXPECT_DOUBLE_EQ(m::percentile({"  15 4", "  14 4"}, 75), 15);
    // The highest class empty: 100 ends at the highest class with rows.
    EXPECT_DOUBLE_EQ(m::percentile({"41-50 0", "31-40 10"}, 100), 40.5);
    EXPECT_EQ(m::percentile({"41-50 0", "31-40 0"}, 50), 0);
    EXPECT_EQ(m::percentile({}, 50), 0);
    // Three decimals.
    EXPECT_DOUBLE_EQ(m::percentile({"20-30 3", "10-20 3", "0-10 3"}, 50), 15.5);
    // The lowest class 0-10 begins at -0.5.
    EXPECT_DOUBLE_EQ(m::percentile({"20-30 3", "10-20 3", "0-10 3"}, 10), 2.8);
    EXPECT_DOUBLE_EQ(m::percentile({"20-30 7", "10-20 7", "0-10 7"}, 10), 2.8);
    EXPECT_DOUBLE_EQ(m::percentile({"2 7", "1 3"}, 1), 0.533);
    // Above 100 reads as 100: the walk never runs past the highest class.
    EXPECT_DOUBLE_EQ(m::percentile({"41-50 5", "31-40 5"}, 120), 50.5);
}

// A class begins half a unit below its own lower value where nothing lies
// just below it: as the lowest class, and above a gap. Negative labels keep
// their sign.
TEST(Percentile, LowestClassGapsAndNegativeLabels) {
    struct Case {
        std::vector<std::string> lines;
        int per;
        double expected;
    };
    const Case cases[] = {
        // No school has fewer than 180 days: the lowest class starts at 179.5.
        {{"200-209 50", "190-199 50", "180-189 50"}, 1, 179.8},
        // 0-99 and 200-299: the 75th percentile lies in the middle of 200-299.
        {{"200-299 10", "0-99 10"}, 75, 249.5},
        {{"200-299 10", "0-99 10"}, 25, 49.5},
        // A gap of exactly one unit is no gap: 100-199 begins at 99.5 either way.
        {{"100-199 10", "0-99 10"}, 75, 149.5},
        // Negative ranges: -20--11 is -20 to -11.
        {{"0-9 5", "-10--1 5", "-20--11 5"}, 50, -5.5},
        {{"0-9 5", "-10--1 5", "-20--11 5"}, 10, -17.5},
        {{"0-9 5", "-10--1 5", "-20--11 5"}, 100, 9.5},
        // A negative lower value joined to a positive upper one.
        {{"5-9 4", "-5-4 4"}, 25, -0.5},
        // Values of a numeric base column, negative ones among them.
        {{"  1 2", "  0 2", "  -5 2"}, 25, -4.75},
        {{"  1 2", "  0 2", "  -5 2"}, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(m::percentile(c.lines, c.per), c.expected)
            << c.lines.front() << " ... per " << c.per;

    struct Label {
        const char* text;
        double lower, upper;
    };
    for (const Label& l : {Label{"-20--11", -20, -11}, Label{"-5-0", -5, 0}, Label{"-5", -5, -5},
                           Label{"15", 15, 15}, Label{"10-20", 10, 20}, Label{"-", 0, 0}}) {
        const m::ClassLimits got = m::class_limits(l.text);
        EXPECT_EQ(got.lower, l.lower) << l.text;
        EXPECT_EQ(got.upper, l.upper) << l.text;
    }
}

namespace {

// Small tables with results that can be worked out by hand, and a recorder in place of the message
// boxes. Each test gets a new object and with it untouched tables and an empty record.
class MeasuresDb : public ::testing::Test {
  protected:
    void SetUp() override { rt::set_dialogs(&boxes); }
    // The runtime holds only a pointer to boxes, which is destroyed with the fixture, so the
    // pointer is taken back first.
    void TearDown() override { rt::set_dialogs(nullptr); }
    rt::testing::ScriptedDialogs boxes;
    // The year column picks out a data set. In T, 2000-01 holds a null in A, and 2001-02 holds
    // negative values and constant columns. In P, y falls, r rises, h is mixed and z has a null.
    // EMPTY_T has no rows.
    telvane_test::SqlDb db{
        "telvane_measures_tests",
        {"CREATE TABLE T (AC_YEAR VARCHAR2(7), A NUMBER, B NUMBER, C NUMBER, D NUMBER)",
         "INSERT INTO T VALUES ('2000-01', 2, 1, 1, 8)",
         "INSERT INTO T VALUES ('2000-01', 4, 2, 3, 6)",
         "INSERT INTO T VALUES ('2000-01', NULL, 4, 2, 4)",
         "INSERT INTO T VALUES ('2001-02', -7, 5, 5, 5)",
         "INSERT INTO T VALUES ('2001-02', -3, 5, 9, 5)",
         "CREATE TABLE P (AC_YEAR VARCHAR2(7), X NUMBER, Y NUMBER)",
         "INSERT INTO P VALUES ('y', 1, 8), ('y', 2, 6), ('y', 3, 4), ('y', 4, 2)",
         "INSERT INTO P VALUES ('z', 1, 2), ('z', 3, 4), ('z', NULL, 3)",
         "INSERT INTO P VALUES ('r', 1, 10), ('r', 2, 20), ('r', 3, 30)",
         "INSERT INTO P VALUES ('h', 1, 1), ('h', 2, 3), ('h', 3, 2)",
         "CREATE TABLE EMPTY_T (AC_YEAR VARCHAR2(7), X NUMBER)"}};
};

}  // namespace

// The argument is one string: column, blank, table, and optionally two blanks and a year. Without
// a year every row counts.
TEST_F(MeasuresDb, MeanDeviationCountsNullsAsZeroAndTakesAYear) {
    struct Case {
        const char* argument;
        double expected;
    };
    // Results are rounded to two decimals. For "A T": the mean is -4 / 5 = -0.8, the deviations
    // 2.8 + 4.8 + 0.8 + 6.2 + 2.2 = 16.8, and 16.8 / 5 = 3.36.
    const std::vector<Case> cases = {
        {"A T  2000-01", 1.33},  // 2, 4, null: mean 2, deviations 0 + 2 + 2
        {"B T  2000-01", 1.11},  // 1, 2, 4: 10/9
        {"b t  2000-01", 1.11},  // names upper-cased
        {"B T  2001-02", 0},     // all equal
        {"A T  2001-02", 2},     // negative mean -5
        {"A T", 3.36},           // all rows: 2, 4, 0, -7, -3; mean -0.8
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(m::mean_deviation(db.tr, c.argument), c.expected) << c.argument;
    EXPECT_TRUE(boxes.boxes().empty());
}

// An unknown year, column or table, a name with other characters in it and an empty argument end
// alike: the result 0 and a single message.
TEST_F(MeasuresDb, MeanDeviationWithoutRowsSaysSo) {
    for (const char* argument :
         {"X EMPTY_T", "A T  1999-00", "A T  ", "NOPE T", "A NO_TABLE", "A T;DROP", ""}) {
        // Empties the record for each argument, so that the size of 1 below counts this call's
        // messages only.
        boxes.clear();
        EXPECT_EQ(m::mean_deviation(db.tr, argument), 0) << argument;
        ASSERT_EQ(boxes.boxes().size(), 1u) << argument;
        EXPECT_EQ(boxes.boxes()[0].caption, "Alert...");
        EXPECT_EQ(boxes.boxes()[0].text, "Not a single record.");
    }
    // The table is still there.
    long n = 0;
    db.tr.SelectInto("SELECT COUNT(*) FROM T", {}, {&n});
    EXPECT_EQ(n, 5);
}

// Here the argument is two columns, two blanks, the table, and optionally three blanks and a year.
TEST_F(MeasuresDb, CorrelationOfWorkedExamples) {
    struct Case {
        const char* argument;
        double expected;
    };
    // For h both means are 2, the products of the deviations sum to 1 and the squares to 2 each: 1
    // / sqrt(2 * 2) = 0.5. For z the x values are 1, 3 and 0: 2 / sqrt(4.667 * 2) = 0.65.
    const std::vector<Case> cases = {
        {"X Y  P   h", 0.5},  // (1,1) (2,3) (3,2)
        {"Y X  P   h", 0.5},       {"X Y  P   y", -1},
        {"X Y  P   r", 1},         {"x y  p   r", 1},  // names upper-cased
        {"X Y  P   z", 0.65},                          // the null counts as 0
        {"B D  T   2001-02", 0},                       // constant columns: zero denominator
        {"X Y  P   none", 0},                          // no rows
        {"X EMPTY_T  EMPTY_T", 0},  // not a column of that table: the statement fails
        {"X X  EMPTY_T", 0},        // empty table
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(m::correlation(db.tr, c.argument), c.expected) << c.argument;
    // Over every row of P, against the textbook formula with nulls as 0.
    std::vector<double> xs, ys;
    // NVL turns nulls into 0 in the query itself, since the plain doubles fetched into cannot hold
    // a null.
    rt::db::Cursor cur = db.tr.Declare("SELECT NVL(X,0), NVL(Y,0) FROM P");
    cur.Open();
    double x, y;
    while (cur.Fetch({&x, &y}) == 0) xs.push_back(x), ys.push_back(y);
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
    mx /= xs.size(), my /= ys.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx),
            syy += (ys[i] - my) * (ys[i] - my);
    // The textbook value is rounded to two decimals in the same way before it is compared.
    EXPECT_DOUBLE_EQ(m::correlation(db.tr, "X Y  P"),
                     std::round(sxy / std::sqrt(sxx * syy) * 100) / 100);
    // Unlike mean_deviation, correlation reports missing rows or a failed statement by 0 alone,
    // without a box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MeasuresDb, CorrelationRunsNoStatementForNamesThatAreNotPlain) {
    for (const char* argument : {"", "  T", "B  T", "1B C  T", "B C)  T", "B C  T;DROP TABLE T",
                                 "B C  T   x' OR '1'='1", "B _C  T", "B#1 C  T", "B C  _T"}) {
        db.tr.SQLCode = 12345;
        db.tr.SQLErrText = "untouched";
        const double r = m::correlation(db.tr, argument);
        if (std::string(argument) == "B C  T   x' OR '1'='1") {
            // A year is a bound value: it matches no row.
            EXPECT_EQ(r, 0) << argument;
            continue;
        }
        EXPECT_EQ(r, 0) << argument;
        EXPECT_EQ(db.tr.SQLCode, 12345) << argument << " ran a statement";
    }
    long n = 0;
    db.tr.SelectInto("SELECT COUNT(*) FROM T", {}, {&n});
    EXPECT_EQ(n, 5);
}

TEST(Zx, MeanOfTheElements) {
    // 7 / 3 is written with 15 significant digits, while the whole number below comes without
    // decimals. There the sum, 60000, is above 32767 and must not wrap.
    EXPECT_EQ(m::mean_text({1, 2, 4}), "2.33333333333333");
    EXPECT_EQ(m::mean_text({30000, 30000}), "30000");
    // No elements means no mean: the call throws instead of dividing by zero.
    EXPECT_THROW(m::mean_text({}), rt::RuntimeError);
}

TEST_F(MeasuresDb, OneRowGivesZeroWithoutAMessage) {
    ASSERT_EQ(db.tr.ExecuteImmediate("INSERT INTO EMPTY_T VALUES ('one', 42)"), 0);
    EXPECT_EQ(m::mean_deviation(db.tr, "X EMPTY_T"), 0);
    EXPECT_EQ(m::correlation(db.tr, "X X  EMPTY_T"), 0);
    EXPECT_EQ(m::correlation(db.tr, "X X  EMPTY_T   one"), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    // One class, one row category.
    EXPECT_EQ(m::percentile({"40-50 1"}, 50), 45);
    EXPECT_EQ(m::chi_square({"  5  3  8", "  5  3  8"}), 0);
}

TEST_F(MeasuresDb, AHundredThousandRows) {
    // Values with nulls every seventh row; AC_YEAR splits the rows in two.
    ASSERT_EQ(db.tr.ExecuteImmediate(
                  "CREATE TABLE BIG (AC_YEAR VARCHAR2(7), X NUMBER, Y NUMBER, K NUMBER)"),
              0);
    // X repeats 0 to 999 with a null at each multiple of 7, Y runs through 0 to 100, and K is 5
    // throughout. Since it comes from the row number alone, the data is the same in every run.
    ASSERT_EQ(db.tr.ExecuteImmediate(
                  "INSERT INTO BIG WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 100000) SELECT CASE WHEN i % 2 = 0 THEN 'even' ELSE 'odd' END, "
                  "CASE WHEN i % 7 = 0 THEN NULL ELSE i % 1000 END, (i * 37) % 101, 5 FROM n"),
              0)
        << db.tr.SQLErrText;
    db.tr.Commit();
    // The textbook values from the rows themselves.
    std::vector<double> xs, ys;
    // Read without NVL this time: rt::Value can hold a null, and to_double() has to turn it into 0
    // for the figures to agree.
    rt::db::Cursor cur = db.tr.Declare("SELECT X, Y FROM BIG");
    cur.Open();
    rt::Value x, y;
    while (cur.Fetch({&x, &y}) == 0) xs.push_back(x.to_double()), ys.push_back(y.to_double());
    cur.Close();
    // An assertion, because the means below divide by this size, and a partial read would give
    // wrong expected values.
    ASSERT_EQ(xs.size(), 100000u);
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
    mx /= xs.size(), my /= ys.size();
    double dev = 0, sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // The means must be complete before this loop starts, hence the second pass over the rows.
        dev += std::fabs(xs[i] - mx);
        sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx),
            syy += (ys[i] - my) * (ys[i] - my);
    }
    EXPECT_DOUBLE_EQ(m::mean_deviation(db.tr, "X BIG"), std::round(dev / xs.size() * 100) / 100);
    EXPECT_DOUBLE_EQ(m::correlation(db.tr, "X Y  BIG"),
                     std::round(sxy / std::sqrt(sxx * syy) * 100) / 100);
    // Only shows that the year form finds rows in a large table; the exact value is not checked.
    EXPECT_GT(m::mean_deviation(db.tr, "X BIG  even"), 0);
    // A constant column over all of them.
    EXPECT_EQ(m::mean_deviation(db.tr, "K BIG"), 0);
    // K never varies, so its squared deviations sum to 0 and the answer is 0, even though X does
    // vary.
    EXPECT_EQ(m::correlation(db.tr, "K X  BIG"), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Calls the function by name through the registry, so it must be registered first. It has no
// fixture and sets up its own recorder.
TEST(Zx, ShowsTheMeanByName) {
    rt::testing::ScriptedDialogs boxes;
    rt::set_dialogs(&boxes);
    m::register_statistics();
    // The elements are passed as text, so the function has to read the numbers out of them.
    std::vector<std::string> arr{"1", "2", "4"};
    rt::call_function("zx", {rt::Arg::ref(arr)});
    // Taken back before the checks, since a failed ASSERT would leave the test and the runtime
    // would keep a pointer to a destroyed local.
    rt::set_dialogs(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Length...");
    EXPECT_EQ(boxes.boxes()[0].text, "2.33333333333333");
}
