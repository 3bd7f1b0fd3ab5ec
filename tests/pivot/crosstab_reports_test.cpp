// The stored crosstab reports of the pivot library on the demo database:
// every cell, row total, column total and grand total against SQLite's own
// GROUP BY over the same rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "tests/pivot/demo_fixture.h"

extern "C" void telvane_init_telv_pvt();
extern "C" void telvane_init_telv_cst();

namespace {

// What the crosstab must show, as SQL over the source: the row value, the
// year and the cell's aggregate of one (row, year) pair.
struct Expected {
    const char* definition;
    const char* row_label;    // the row column's heading
    const char* value_label;  // the value label over the rows
    // The order of the three result columns matters: group_by takes the first two as the key and
    // the third as the value.
    const char* pairs;        // SELECT row, year, aggregate ... GROUP BY row, year
};

// Both arguments must be string literals, because they are joined to the SQL around them at
// compile time: "totboys" becomes SUM(d.totboys). The inner join drops master rows that have no
// data row for the same school and year. GROUP BY 1, 2 refers to the first two result columns.
#define JOINED(table, value)                                                        \
    "SELECT m.schmgt, m.ac_year, SUM(d." value ") FROM kavo2k_master m JOIN " table \
    " d ON d.schcode = m.schcode AND d.ac_year = m.ac_year GROUP BY 1, 2"
// All population levels share one table, and codeid selects the level. It is passed as a string
// literal such as "0".
#define POPULATION(id)                                                                \
    "SELECT bvhcode, ac_year, SUM(tot610b) FROM kavo2k_population WHERE codeid = " id \
    " GROUP BY 1, 2"

// The first two entries expect the same figures, as they are one definition stored under two
// names.
const Expected kReports[] = {
    {"dw_mstrpivot", "Schmgt", "Count Of Schcode",
     "SELECT schmgt, ac_year, COUNT(schcode) FROM kavo2k_master GROUP BY 1, 2"},
    {"dw_pivottable", "Schmgt", "Count Of Schcode",
     "SELECT schmgt, ac_year, COUNT(schcode) FROM kavo2k_master GROUP BY 1, 2"},
    {"dw_mstrenrpivot", "Schmgt", "Sum Of Totboys", JOINED("kavo2kv_enrolage", "totboys")},
    {"dw_mstrrptrpivot", "Schmgt", "Sum Of C1 Rep B", JOINED("kavo2kv_enrolage2", "c1_rep_b")},
    {"dw_mstrdisablepivot", "Schmgt", "Sum Of C1 Dis B", JOINED("kavo2kv_disability", "c1_dis_b")},
    {"dw_mstrmediumpivot", "Schmgt", "Sum Of C1 Med B", JOINED("kavo2kv_disability", "c1_med_b")},
    {"dw_mstrexampivot", "Schmgt", "Sum Of Passm605b", JOINED("kavo2k_enrcentxam", "passm605b")},
    {"dw_mstrincntprpivot", "Schmgt", "Sum Of Text Ab", JOINED("kavo2k_enrcentxam", "text_ab")},
    {"dw_mstrincntuprpivot", "Schmgt", "Sum Of Uptext Ab",
     JOINED("kavo2k_incentives", "uptext_ab")},
    {"dw_mstrdistvarpivot", "Distcode", "Sum Of Dv1",
     "SELECT distcode, ac_year, SUM(dv1) FROM kavo2k_distvar GROUP BY 1, 2"},
    {"dw_mstrblkvarpivot", "Blkcd", "Sum Of Dv1",
     "SELECT blkcd, ac_year, SUM(dv1) FROM kavo2k_blkvar GROUP BY 1, 2"},
    {"dw_mstrclsvarpivot", "Clcode", "Sum Of Dv1",
     "SELECT clcode, ac_year, SUM(dv1) FROM kavo2k_clsvar GROUP BY 1, 2"},
    {"dw_mstrschvarpivot", "Schcode", "Sum Of Dv1",
     "SELECT schcode, ac_year, SUM(dv1) FROM kavo2k_schvar GROUP BY 1, 2"},
    {"dw_popdistpivot", "Bvhcode", "Sum Of Tot610b", POPULATION("0")},
    {"dw_popblkpivot", "Bvhcode", "Sum Of Tot610b", POPULATION("1")},
    {"dw_popvilpivot", "Bvhcode", "Sum Of Tot610b", POPULATION("2")},
    {"dw_pophabpivot", "Bvhcode", "Sum Of Tot610b", POPULATION("3")},
    {"dw_tchpivot", "Schmgt", "Sum Of Slno",
     "SELECT schmgt, ac_year, SUM(slno) FROM kavo2k_teacher GROUP BY 1, 2"},
    {"dw_cross_enrolment", "Distname", "Sum Of C1 Totb",
     "SELECT d.distname, t.ac_year, SUM(t.c1_totb) FROM marls_totenrolment t JOIN "
     "marls_district d ON substr(t.schcd, 1, 4) = d.distcd GROUP BY 1, 2"},
};

using Pairs = std::map<std::pair<std::string, std::string>, double>;

// The pairs as SQLite computes them, on a connection of its own.
Pairs group_by(const std::string& db, const char* sql) {
    Pairs out;
    sqlite3* h = nullptr;
    // Read-only and apart from the transaction under test, so the expected figures do not pass
    // through the code being checked.
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    // The statement stays null when it could not be prepared. The loop is then skipped and the map
    // comes back empty, with the failure already recorded.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int c) {
            // SQLite returns a null pointer for a null value, from which a string must not be
            // built.
            const unsigned char* t = sqlite3_column_text(st, c);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        out[{text(0), text(1)}] = sqlite3_column_double(st, 2);
    }
    // The statement has to be finalized first, since sqlite3_close refuses a connection that still
    // has one.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

class PivotReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Runs once for the suite, before the first test asks for a definition by name.
        telvane_init_telv_pvt();
        telvane_init_telv_cst();
    }
    void SetUp() override {
        tran.DBParm = "Connectstring='DSN=" + pivot_test::demo_db() + "'";
        ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    }
    std::string text_of(const rt::report::Report& r, const std::string& object, long row = 1) {
        // Looks the object up by name and returns the text it displays, formatted and not as a raw
        // value.
        return r.object_text(r.definition().object_index(object), row);
    }
    static double number(const std::string& shown) {
        // Takes out the thousands separators, so "1,234,567" reads as 1234567. Without this, stod
        // would stop at the first comma and give 1. An empty text counts as 0.
        std::string digits;
        for (char c : shown)
            if (c != ',') digits += c;
        return digits.empty() ? 0 : std::stod(digits);
    }
    // Reports get a pointer to this transaction. As a member of the fixture it outlives the
    // reports, which are local to the tests.
    rt::db::Transaction tran;
};

TEST_F(PivotReports, EveryCellAndTotalMatchesSqliteGroupBy) {
    for (const Expected& e : kReports) {
        SCOPED_TRACE(e.definition);
        rt::report::Report r;
        ASSERT_EQ(r.SetDataObject(e.definition), 1);
        r.SetTransObject(&tran);
        const long rows = r.Retrieve();
        ASSERT_GT(rows, 0) << r.last_error();
        const Pairs pairs = group_by(pivot_test::demo_db(), e.pairs);

        // Each pair adds to its row, its year and the grand total. With A 1998-99 = 3, A 1999-00 =
        // 4 and B 1998-99 = 5, the rows give 7 and 5, the years 8 and 4, and the grand total is
        // 12.
        std::map<std::string, double> row_sum, year_sum;
        std::set<std::string> row_values;
        double grand = 0;
        for (const auto& [key, v] : pairs) {
            row_sum[key.first] += v;
            year_sum[key.second] += v;
            row_values.insert(key.first);
            grand += v;
        }
        const int columns = r.ColumnCount();
        const int years = static_cast<int>(r.crosstab_value_columns());
        // The two columns besides the years are the row label in front and the row total at the
        // end. Five years make seven columns, with the years in 2 to 6.
        ASSERT_EQ(columns, years + 2);
        ASSERT_EQ(static_cast<size_t>(rows), row_values.size());
        ASSERT_EQ(static_cast<size_t>(years), year_sum.size());
        size_t cells = 0;
        for (long row = 1; row <= rows; ++row) {
            const std::string label = r.GetItemString(row, 1);
            for (int c = 2; c <= years + 1; ++c) {
                const std::string year = r.crosstab_heading(c);
                // Cells are found by label and heading, so the test does not depend on the order
                // of rows or years.
                auto it = pairs.find({label, year});
                if (it == pairs.end()) {
                    // A pair without source rows must show as null. A 0 here would claim that
                    // there was something to add up.
                    EXPECT_TRUE(r.GetItem(row, c).is_null()) << label << " " << year;
                    continue;
                }
                ++cells;
                EXPECT_DOUBLE_EQ(r.GetItemNumber(row, c), it->second) << label << " " << year;
            }
            EXPECT_DOUBLE_EQ(r.crosstab_sum(row, 1).to_double(), row_sum[label]) << label;
        }
        // The loop starts from the report, so a SQL pair that the report leaves out would pass
        // unnoticed. The count of matched cells shows that each pair was found.
        EXPECT_EQ(cells, pairs.size());
        // The summary line: each year's total and the grand total.
        for (int c = 2; c <= years + 1; ++c) {
            // Columns made from the data are addressed by number and asked for their name. The
            // object with the total carries that name with "_sum" added.
            const std::string name = r.Describe("#" + std::to_string(c) + ".Name");
            EXPECT_DOUBLE_EQ(number(text_of(r, name + "_sum")), year_sum[r.crosstab_heading(c)])
                << name;
        }
        const std::string total = r.Describe("#" + std::to_string(columns) + ".Name");
        EXPECT_DOUBLE_EQ(number(text_of(r, total + "_sum")), grand);
        // Header texts.
        EXPECT_EQ(r.Describe("crosstab_value_t.Text"), e.value_label);
        EXPECT_EQ(r.Describe(r.Describe("#1.Name") + "_t.Text"), e.row_label);
        // The blank at the end belongs to the stored text.
        EXPECT_EQ(r.Describe(total + "_t.Text"), "Grand Total ");
    }
}

TEST_F(PivotReports, ColumnsNamesAndSourcesAsRetrieved) {
    struct Shape {
        const char* definition;
        size_t sources;
        const char* names;  // #1, #2 and the last column's names
    };
    const Shape shapes[] = {
        {"dw_mstrpivot", 58, "schmgt schcode grand_count_schcode"},
        {"dw_mstrenrpivot", 76, "schmgt totboys grand_sum_totboys"},
        {"dw_mstrrptrpivot", 92, "schmgt c1_rep_b grand_sum_c1_rep_b"},
        {"dw_mstrdisablepivot", 76, "schmgt c1_dis_b grand_sum_c1_dis_b"},
        {"dw_mstrmediumpivot", 76, "schmgt c1_med_b grand_sum_c1_med_b"},
        {"dw_mstrexampivot", 74, "schmgt passm605b grand_sum_passm605b"},
        {"dw_mstrincntprpivot", 90, "schmgt text_ab grand_sum_text_ab"},
        {"dw_mstrincntuprpivot", 90, "schmgt uptext_ab grand_sum_uptext_ab"},
        {"dw_mstrclsvarpivot", 22, "clcode dv1 grand_sum_dv1"},
        {"dw_popvilpivot", 22, "bvhcode tot610b grand_sum_tot610b"},
        {"dw_tchpivot", 36, "schmgt slno grand_sum_slno"},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.definition);
        rt::report::Report r;
        ASSERT_EQ(r.SetDataObject(s.definition), 1);
        r.SetTransObject(&tran);
        ASSERT_GT(r.Retrieve(), 0) << r.last_error();
        EXPECT_EQ(r.crosstab_sources().size(), s.sources);
        // The number of the last column depends on how many years the data has, so it is taken
        // from the report after the retrieval.
        const std::string last = std::to_string(r.ColumnCount());
        std::string names = r.Describe("#1.Name") + " " + r.Describe("#2.Name") + " " +
                            r.Describe("#" + last + ".Name");
        EXPECT_EQ(names, s.names);
        EXPECT_EQ(r.Describe("crosstab_column_t.Text"), "Ac Year");
    }
    rt::report::Report r;
    ASSERT_EQ(r.SetDataObject("dw_tchpivot"), 1);
    // Asked without a transaction or a retrieval, so the source list must come from the definition
    // alone.
    const auto sources = r.crosstab_sources();
    ASSERT_EQ(sources.size(), 36u);
    EXPECT_EQ(sources[2], "slno");
    // The list counts from 0, so index 35 is the last of the 36 names.
    EXPECT_EQ(sources[35], "udv10");
}

TEST_F(PivotReports, TableAndMasterCopiesGiveTheSameReport) {
    rt::report::Report a, b;
    ASSERT_EQ(a.SetDataObject("dw_mstrpivot"), 1);
    ASSERT_EQ(b.SetDataObject("dw_pivottable"), 1);
    // One definition under two names.
    EXPECT_EQ(a.Describe("DataWindow.Syntax"), b.Describe("DataWindow.Syntax"));
}

// A school year without a data row drops out of the joined reports, while
// the master count takes every school row; each population report shows its
// own level only; an empty source retrieves no row.
TEST_F(PivotReports, JoinLevelsAndEmptySources) {
    // The test deletes rows, so it works on a copy. The demo database is shared with the other
    // tests and has to stay whole.
    const std::string copy = (pivot_test::temp_dir() / "edited.db").string();
    std::filesystem::copy_file(pivot_test::demo_db(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    rt::db::Transaction t;
    t.DBParm = "Connectstring='DSN=" + copy + "'";
    ASSERT_EQ(t.Connect(), 0);
    auto run = [&](const std::string& s) {
        t.ExecuteImmediate(s);
        // Checked before the commit, so the code read here is that of the statement itself.
        ASSERT_EQ(t.SQLCode, 0) << s << ": " << t.SQLErrText;
        t.Commit();
    };
    // Returns the number of rows and of year columns. Each call makes a new report, so it shows
    // the database as the deletions so far have left it.
    auto retrieve = [&](const char* name) {
        rt::report::Report r;
        EXPECT_EQ(r.SetDataObject(name), 1);
        r.SetTransObject(&t);
        const long rows = r.Retrieve();
        return std::make_pair(rows, r.crosstab_value_columns());
    };
    // Only one year of enrolment left: the joined report has one year column,
    // the master count all five.
    run("DELETE FROM kavo2kv_enrolage WHERE ac_year <> '1998-99'");
    EXPECT_EQ(retrieve("dw_mstrenrpivot").second, 1);
    // This count reads only the master table, which the deletion did not touch.
    EXPECT_EQ(retrieve("dw_mstrpivot").second, 5);
    // Only district rows of the population: the other levels retrieve none.
    run("DELETE FROM kavo2k_population WHERE codeid <> 0");
    EXPECT_GT(retrieve("dw_popdistpivot").first, 0);
    // An empty level must give 0 rows, which is a normal result and not an error.
    for (const char* name : {"dw_popblkpivot", "dw_popvilpivot", "dw_pophabpivot"})
        EXPECT_EQ(retrieve(name).first, 0) << name;
    run("DELETE FROM kavo2k_teacher");
    EXPECT_EQ(retrieve("dw_tchpivot").first, 0);
}

}  // namespace
