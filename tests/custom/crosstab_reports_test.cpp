// The enrolment crosstab of the custom-query library.
#include <gtest/gtest.h>

#include "runtime/report/report.h"
#include "tests/common/sql_fixture.h"

extern "C" void telvane_init_telv_cst();

TEST(CrossEnrolment, DistrictsByYearCountingSchoolsOfAKnownDistrictOnly) {
    // Comes before the report is asked for dw_cross_enrolment, the library's definition.
    telvane_init_telv_cst();
    std::string cols = "schcd TEXT, ac_year TEXT";
    // Eight pairs of boys and girls make 16 number columns after the code and the year.
    for (int k = 1; k <= 8; ++k)
        cols +=
            ", c" + std::to_string(k) + "_totb INTEGER, c" + std::to_string(k) + "_totg INTEGER";
    // Sets only c1_totb; the other 15 numbers are 1, so a sum over the wrong column shows.
    auto school = [](const std::string& code, const std::string& year, int boys) {
        std::string row = "INSERT INTO marls_totenrolment VALUES ('" + code + "','" + year + "'," +
                          std::to_string(boys);
        for (int k = 1; k < 16; ++k) row += ",1";
        return row + ")";
    };
    // District 0101 has two schools in 2001, 0102 has one in 2002, and 0999 has no district row.
    telvane_test::SqlDb db("telvane_custom_tests",
                           {"CREATE TABLE marls_totenrolment (" + cols + ")",
                            "CREATE TABLE marls_district (distcd TEXT, distname TEXT)",
                            "INSERT INTO marls_district VALUES ('0101','North'), ('0102','South')",
                            school("01010000001", "2001", 10), school("01010000002", "2001", 5),
                            school("01020000001", "2002", 7), school("09990000001", "2001", 100)});
    rt::report::Report r;
    ASSERT_EQ(r.SetDataObject("dw_cross_enrolment"), 1);
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve(), 2) << r.last_error();
    // The years become column headings: 2001 stands over c1_totb and 2002 over c1_totb_1.
    EXPECT_EQ(r.Describe("title_t.Text crosstab_column_t.Text distname_t.Text c1_totb_t.Text "
                         "c1_totb_1_t.Text grand_total_t.Text c1_totb_sum.Expression"),
              "Enrolment\nAcademic Year\nDistname\n2001\n2002\nGrand Total\nsum(c1_totb for all )");
    EXPECT_EQ(r.GetItemString(1, 1), "North");
    // Both North schools fall into one cell: 10 + 5 = 15.
    EXPECT_EQ(r.GetItemNumber(1, 2), 15);
    // North has no school in 2002, and such a cell is null, not zero.
    EXPECT_TRUE(r.GetItem(1, 3).is_null());
    EXPECT_EQ(r.GetItemNumber(2, 3), 7);
    // The school of district 0999 is in no cell.
    EXPECT_EQ(r.object_text(r.definition().object_index("c1_totb_sum"), 1), "15");
    EXPECT_EQ(r.crosstab_sources().size(), 19u);
}
