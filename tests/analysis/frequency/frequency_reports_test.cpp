// The two-way frequency crosstab dw_fre_calc as its users drive it: a SELECT
// of three columns by position, the two header texts, then the cells by
// report column number.
#include <gtest/gtest.h>

#include "runtime/report/report.h"
#include "tests/common/sql_fixture.h"

extern "C" void telvane_init_telva_win();

TEST(FreCalc, TwoWayTableByPositionWithItsHeadersAndColumnCount) {
    telvane_init_telva_win();
    telvane_test::SqlDb db("telvane_analysis_tests",
                           {"CREATE TABLE K4 (ENROL TEXT, TEACHERS TEXT, FRE INTEGER)",
                            "INSERT INTO K4 VALUES ('0-50','1-2',4), ('51-100','1-2',2), "
                            "('0-50','3-4',1), ('101-150','3-4',5)"});
    rt::report::Report r;
    ASSERT_EQ(r.SetDataObject("DW_FRE_CALC"), 1);
    EXPECT_EQ(r.Describe("qd_t.Text fld_name_t.Text crosstab_value_t.Text frequency_t.Text "
                         "grand_sum_frequency_t.Text grand_sum_frequency.Expression"),
              "Range\nFld Name\nSum Of Frequency\n@range\nGrand Total \ncrosstabsum(1)");
    EXPECT_EQ(r.Describe("fld_name.Width frequency.Width grand_sum_frequency.Width "
                         "frequency.Font.Height"),
              "851\n330\n686\n10");
    ASSERT_EQ(r.SetSQLSelect(" SELECT ENROL , TEACHERS , FRE  FROM K4"), 1);
    ASSERT_EQ(r.Modify("fld_name_t.Text='TEACHERS'"), "");
    ASSERT_EQ(r.Modify("qd_t.Text='ENROL'"), "");
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve(), 2) << r.last_error();
    // The value columns: one per range of ENROL, in order of their numbers.
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "3");
    EXPECT_EQ(r.Describe("frequency_t.Text frequency_1_t.Text frequency_2_t.Text"),
              "0-50\n51-100\n101-150");
    EXPECT_EQ(r.Describe("qd_t.Text fld_name_t.Text"), "ENROL\nTEACHERS");
    EXPECT_EQ(r.GetItemString(1, 1), "1-2");
    EXPECT_EQ(r.GetItemNumber(1, 2), 4);
    EXPECT_EQ(r.GetItemNumber(1, 3), 2);
    EXPECT_TRUE(r.GetItem(1, 4).is_null());
    EXPECT_EQ(r.GetItemNumber(2, 2), 1);
    EXPECT_EQ(r.GetItemNumber(2, 4), 5);
    EXPECT_EQ(r.object_text(r.definition().object_index("grand_sum_frequency"), 2), "6");
    EXPECT_EQ(r.object_text(r.definition().object_index("grand_sum_frequency_sum"), 1), "12");
    // The table can go: the crosstab keeps its numbers.
    ASSERT_EQ(db.tr.ExecuteImmediate("Drop Table K4"), 0);
    EXPECT_EQ(r.GetItemNumber(2, 4), 5);
}
