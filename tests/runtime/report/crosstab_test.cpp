// Crosstab reports: the cross-tabulation of retrieved rows, its texts,
// properties, re-arranging, sort and filter, and its outputs.
#include "runtime/report/crosstab.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "fixture.h"
#include "runtime/report/layout.h"
#include "runtime/report/writers.h"

using namespace rt::report;
using rt::Value;
using rt::report::testing::app;
using rt::report::testing::Db;
using rt::report::testing::read_file;
using rt::report::testing::run;
using rt::report::testing::temp_path;

namespace {

// Boys by group (rows) and year (columns):
//        2001  2002  2003 | total
//   A      15     7     - |    22     (A/2003: no source row)
//   B       3     -     4 |     7
//   C       -     1     - |     1     (C/2002: two rows, one without boys)
//   total  18     8     4 |    30
const std::vector<std::string> kSource = {
    "CREATE TABLE src (yr TEXT, grp TEXT, boys INTEGER, code TEXT)",
    "INSERT INTO src VALUES ('2001','A',10,'s1'), ('2002','A',7,'s3'), ('2001','A',5,'s2'), "
    "('2001','B',3,'s4'), ('2003','B',4,'s5'), ('2002','C',1,'s6'), ('2002','C',NULL,'s7')",
    "CREATE TABLE other (g TEXT, y TEXT, n INTEGER)",
    "INSERT INTO other VALUES ('X','1999',2), ('X','2000',3), ('Y','1999',5)",
};

// Order matters here: the columns stand in the order of the SELECT list in crosstab_syntax, and
// the tests rely on that pairing by position. The types matter too, because boys is a long and can
// be summed while code is text and can only be counted.
std::vector<ColumnDef> source_columns() {
    return {ColumnDef("yr", "char(4)"), ColumnDef("grp", "char(1)"), ColumnDef("boys", "long"),
            ColumnDef("code", "char(4)")};
}

// Builds the definition in memory and writes it out as syntax text, so that create() sends it
// through the parser as a stored report would go. The four members of CrosstabDef are columns,
// rows, values and sources; the sources stay empty here, and the written syntax still names them
// from the column list.
std::string crosstab_syntax(const std::string& value = "sum(boys for crosstab)",
                            const std::string& select = "SELECT yr, grp, boys, code FROM src") {
    return write_definition(
        crosstab_definition(select, source_columns(), CrosstabDef{{"yr"}, {"grp"}, {value}, {}}));
}

class Crosstab : public ::testing::Test {
  protected:
    Crosstab() : db(kSource) { app(); }
    // Can be called again within a test to start over with another definition; the transaction is
    // then set anew. A failed ASSERT leaves only this helper, not the calling test, so a test
    // still runs on to its own checks after a syntax that is refused.
    void create(const std::string& syntax) {
        std::string err;
        ASSERT_EQ(r.Create(syntax, err), 1) << err;
        r.SetTransObject(&db.tr);
    }
    // The shown crosstab, one line per row: cells separated by '|', null as '-'.
    std::string cells() const {
        // Walks the shown rows only, so filtered rows are absent. ColumnCount takes in the row
        // label and the computed row totals as well as the value columns: row A of the sample
        // gives "A|15|7|-|22".
        std::string out;
        for (long row = 1; row <= r.RowCount(); ++row) {
            for (int c = 1; c <= r.ColumnCount(); ++c) {
                Value v = r.GetItem(row, c);
                // The inner parentheses keep the null test apart from the separator. A null
                // becomes '-' here so that it can be told from an empty text, which would leave
                // nothing between the bars.
                out += (c > 1 ? "|" : "") + (v.is_null() ? std::string("-") : v.to_string());
            }
            out += "\n";
        }
        return out;
    }
    // Looks an object up by name and gives the text it shows for a row. The default row serves
    // header and summary objects, where the tests have no particular row in mind.
    std::string text_of(const std::string& object, long row = 1) const {
        return r.object_text(r.definition().object_index(object), row);
    }
    // Declared before the report because r is given the address of db.tr: members are destroyed in
    // reverse order, so the transaction outlives the report that points to it.
    Db db;
    Report r;
};

}  // namespace

// Checks one retrieval from every side: cells, generated names, expressions, totals and headings.
// The expected figures come from kSource; A/2001, for instance, is 10 + 5 = 15 from two source
// rows.
TEST_F(Crosstab, CellsRowTotalsColumnTotalsAndGrandTotal) {
    create(crosstab_syntax());
    // Retrieve returns the number of pivoted rows, one for each of the groups A, B and C, and not
    // the seven source rows that were read.
    ASSERT_EQ(r.Retrieve(), 3) << r.last_error();
    EXPECT_EQ(cells(),
              "A|15|7|-|22\n"
              "B|3|-|4|7\n"
              "C|-|1|-|1\n");
    // The empty pair is null, not 0, and adds nothing.
    EXPECT_TRUE(r.GetItem(1, 4).is_null());
    EXPECT_EQ(r.GetItemString(1, 4), "");
    // Column 1 is the row label, so the years start at column 2: row 2, column 2 is B in 2001.
    EXPECT_EQ(r.GetItemNumber(2, 2), 3);
    EXPECT_EQ(r.GetItemString(3, 1), "C");
    // Columns: the row label, one per year, the row total.
    EXPECT_EQ(r.Describe("#1.Name #2.Name #3.Name #4.Name #5.Name"),
              "grp\nboys\nboys_1\nboys_2\ngrand_sum_boys");
    // This count covers the value columns alone, one per year. The label and the row total are
    // left out of it, though ColumnCount and the "#n" names include them.
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "3");
    EXPECT_EQ(r.Describe("DataWindow.Processing"), "4");
    // Row totals are the compute "crosstabsum(1)"; the summary sums each column.
    EXPECT_EQ(r.Describe("grand_sum_boys.Type grand_sum_boys.Expression"),
              "compute\ncrosstabsum(1)");
    EXPECT_EQ(text_of("grand_sum_boys", 1), "22");
    EXPECT_EQ(text_of("grand_sum_boys", 3), "1");
    // The value column of the first year keeps the bare name boys and later ones add _1, _2, so
    // "sum(boys for all )" is the total of 2001 and not of every year.
    EXPECT_EQ(r.Describe("boys_sum.Expression boys_2_sum.Expression grand_sum_boys_sum.Expression"),
              "sum(boys for all )\nsum(boys_2 for all )\nsum(grand_sum_boys for all )");
    EXPECT_EQ(text_of("boys_sum"), "18");
    EXPECT_EQ(text_of("boys_1_sum"), "8");
    EXPECT_EQ(text_of("boys_2_sum"), "4");
    // The grand total sums the row totals, 22 + 7 + 1, and must equal the column totals added
    // across, 18 + 8 + 4.
    EXPECT_EQ(text_of("grand_sum_boys_sum"), "30");
    // Header texts: the value label and the column source's label, the row
    // label, the value of each column and "Grand Total " with its blank.
    EXPECT_EQ(r.Describe("crosstab_value_t.Text crosstab_column_t.Text grp_t.Text boys_t.Text "
                         "boys_1_t.Text boys_2_t.Text grand_sum_boys_t.Text grand_total_t.Text"),
              "Sum Of Boys\nYr\nGrp\n2001\n2002\n2003\nGrand Total \nGrand Total");
    // Headings sit over their value columns, left to right.
    EXPECT_EQ(r.Describe("boys_t.X"), r.Describe("boys.X"));
    EXPECT_EQ(r.Describe("boys_2_t.X"), r.Describe("boys_2.X"));
    EXPECT_LT(std::stoi(r.Describe("boys_2.X")), std::stoi(r.Describe("grand_sum_boys.X")));
    EXPECT_EQ(r.Describe("grand_sum_boys_t.X"), r.Describe("grand_sum_boys.X"));
}

// The pair C/2002 tells the two counts apart: it has rows s6 and s7, and s7 has null boys.
// Counting code gives 2 there, counting boys gives 1.
TEST_F(Crosstab, CountAgainstSum) {
    // count(code): every source row of the pair; count(boys) skips the null boys.
    create(crosstab_syntax("count(code for crosstab)"));
    ASSERT_EQ(r.Retrieve(), 3) << r.last_error();
    EXPECT_EQ(cells(),
              "A|2|1|-|3\n"
              "B|1|-|1|2\n"
              "C|-|2|-|2\n");
    EXPECT_EQ(r.Describe("crosstab_value_t.Text #5.Name grand_count_code.Expression"),
              "Count Of Code\ngrand_count_code\ncrosstabsum(1)");
    // 3 + 2 + 2 = 7, the number of source rows, since no code is null.
    EXPECT_EQ(text_of("grand_count_code_sum"), "7");
    // The short form without "for crosstab" is accepted as well. Creating again replaces the
    // earlier definition, so the rows must be retrieved anew.
    create(crosstab_syntax("count(boys)"));
    ASSERT_EQ(r.Retrieve(), 3);
    EXPECT_EQ(r.GetItemNumber(3, 3), 1);
    // A sum of a text column is refused with the reason; its count works.
    create(crosstab_syntax("sum(code for crosstab)"));
    // The syntax itself is accepted by Create; the value is checked against the source column
    // types when the crosstab is built, so the refusal comes from Retrieve.
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_EQ(r.last_error(),
              "Crosstab value 'sum(code for crosstab)' is not valid: code is not numeric "
              "(count(code) counts it).");
    EXPECT_EQ(r.RowCount(), 0);
}

TEST_F(Crosstab, OrderByValueNumbersAsNumbersAndNullsOwnRowAndColumn) {
    // The keys are picked so that a plain text order would fail. As texts, 10 and 100 come before
    // 9, and '100-200' comes before '11-20'. 'B' and 'b' must stay two groups, and a null appears
    // once as a column key and once as a row key.
    Db keys({"CREATE TABLE k (c INTEGER, r TEXT, v REAL)",
             "INSERT INTO k VALUES (10,'11-20',1.5), (9,'1-10',1), (100,'100-200',2), "
             "(NULL,'1-10',4), (9,NULL,0.25), (10,'b',1), (10,'B',1)"});
    std::string err;
    ASSERT_EQ(
        r.Create(write_definition(crosstab_definition(
                     "SELECT c, r, v FROM k",
                     {ColumnDef("c", "long"), ColumnDef("r", "char(9)"), ColumnDef("v", "number")},
                     CrosstabDef{{"c"}, {"r"}, {"sum(v for crosstab)"}, {}})),
                 err),
        1)
        << err;
    r.SetTransObject(&keys.tr);
    // Six distinct row keys: null, three ranges, B and b. The two source rows with '1-10' share
    // one pivoted row.
    ASSERT_EQ(r.Retrieve(), 6) << r.last_error();
    // Columns null, 9, 10, 100; rows null, then by the leading number, then texts byte by byte.
    EXPECT_EQ(r.Describe("v_t.Text v_1_t.Text v_2_t.Text v_3_t.Text"), "\n9\n10\n100");
    // A leading '-' is the null row label. Row '1-10' has 4 under the null column and 1 under 9,
    // total 5: a null key still collects values like any other key.
    EXPECT_EQ(cells(),
              "-|-|0.25|-|-|0.25\n"
              "1-10|4|1|-|-|5\n"
              "11-20|-|-|1.5|-|1.5\n"
              "100-200|-|-|-|2|2\n"
              "B|-|-|1|-|1\n"
              "b|-|-|1|-|1\n");
}

TEST_F(Crosstab, SetSQLSelectTakesTheSourceColumnsByPosition) {
    create(crosstab_syntax());
    // Other names, in the roles of yr, grp, boys and code.
    ASSERT_EQ(r.SetSQLSelect("SELECT y, g, n, 'x' FROM other"), 1);
    ASSERT_EQ(r.Retrieve(), 2) << r.last_error();
    EXPECT_EQ(cells(), "X|2|3|5\nY|5|-|5\n");
    // Object names still come from the definition, so the columns are called boys and boys_1
    // although the new SELECT names its third column n.
    EXPECT_EQ(r.Describe("boys_t.Text boys_1_t.Text"), "1999\n2000");
    EXPECT_EQ(r.Describe("DataWindow.Table.Select"), "SELECT y, g, n, 'x' FROM other");
    // A SELECT that fails leaves no rows and says why.
    ASSERT_EQ(r.SetSQLSelect("SELECT nothing FROM nowhere"), 1);
    // SetSQLSelect took the statement without complaint; a missing table shows up when the SELECT
    // runs. The two rows of the previous retrieval must be gone afterwards, so that old figures
    // are not taken for the result of the new SELECT.
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error(), "");
    EXPECT_EQ(r.RowCount(), 0);
}

TEST_F(Crosstab, HeaderTextsSetByModifyBeforeAndAfterRetrieval) {
    create(crosstab_syntax());
    // Both texts belong to the design and exist before any year is known, so Modify can reach them
    // now. An empty return string means success.
    EXPECT_EQ(r.Modify("grp_t.Text='GROUP' crosstab_column_t.Text='YEAR'"), "");
    ASSERT_EQ(r.Retrieve(), 3);
    EXPECT_EQ(r.Describe("grp_t.Text crosstab_column_t.Text"), "GROUP\nYEAR");
    // The label over the value columns spans all of them.
    EXPECT_GE(std::stoi(r.Describe("crosstab_column_t.X")) +
                  std::stoi(r.Describe("crosstab_column_t.Width")),
              std::stoi(r.Describe("boys_2.X")) + std::stoi(r.Describe("boys_2.Width")));
    // Generated headings can be changed too; texts set after the retrieval
    // stay through the next one.
    EXPECT_EQ(r.Modify("boys_1_t.Text='Y2' grp_t.Text='G2' boys_1.Width=400"), "");
    EXPECT_EQ(r.Describe("boys_1_t.Text boys_1.Width"), "Y2\n400");
    ASSERT_EQ(r.Retrieve(), 3);
    // Shows which texts last. The row label keeps G2, while boys_1_t is generated afresh from the
    // data by each retrieval and goes back from Y2 to 2002.
    EXPECT_EQ(r.Describe("grp_t.Text boys_1_t.Text"), "G2\n2002");
    EXPECT_EQ(r.Modify("nothing_t.Text='x'"), "Line 1 Column 1: unknown object 'nothing_t.Text'.");
}

// Follows one set of source rows through several arrangements, with refused ones in between, and
// checks that names, labels and totals move along with the cells.
TEST_F(Crosstab, RearrangingFromTheRetrievedRowsTheTotalsFollow) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    EXPECT_EQ(r.crosstab_sources(), (std::vector<std::string>{"yr", "grp", "boys", "code"}));
    // The database changes; re-arranging uses the rows already retrieved.
    ASSERT_EQ(db.tr.ExecuteImmediate("DELETE FROM src"), 0);
    db.tr.Commit();
    // Rows and columns trade places: A's 15 and 7, once side by side, now stand below each other
    // in the first value column.
    ASSERT_EQ(r.SetCrosstab(CrosstabDef{{"grp"}, {"yr"}, {"sum(boys)"}, {}}), 1) << r.last_error();
    EXPECT_EQ(cells(),
              "2001|15|3|-|18\n"
              "2002|7|-|1|8\n"
              "2003|-|4|-|4\n");
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "3");
    // The labels follow the new roles: the row label object is now yr_t, and crosstab_column_t
    // takes its text from grp.
    EXPECT_EQ(r.Describe("yr_t.Text crosstab_column_t.Text boys_t.Text boys_2_t.Text"),
              "Yr\nGrp\nA\nC");
    EXPECT_EQ(text_of("grand_sum_boys_sum"), "30");
    // The object name is the same as before but its meaning is not: boys is now the column of
    // group A, 15 + 7 = 22, where it was the year 2001 with 18.
    EXPECT_EQ(text_of("boys_sum"), "22");
    // A value that does not fit is refused and the crosstab stays.
    EXPECT_EQ(r.SetCrosstab(CrosstabDef{{"grp"}, {"yr"}, {"avg(boys)"}, {}}), -1);
    EXPECT_EQ(r.last_error(),
              "Crosstab value 'avg(boys)' is not valid: use sum(column) or count(column).");
    EXPECT_EQ(r.SetCrosstab(CrosstabDef{{"nope"}, {"yr"}, {"sum(boys)"}, {}}), -1);
    EXPECT_EQ(r.last_error(), "Crosstab column 'nope' is not a source column.");
    EXPECT_EQ(r.RowCount(), 3);
    // Two value aggregates: a column per (year, value), a total per value.
    ASSERT_EQ(r.SetCrosstab(CrosstabDef{{"yr"}, {"grp"}, {"sum(boys)", "count(code)"}, {}}), 1);
    EXPECT_EQ(cells(),
              "A|15|2|7|1|-|-|22|3\n"
              "B|3|1|-|-|4|1|7|2\n"
              "C|-|-|1|2|-|-|1|2\n");
    EXPECT_EQ(r.Describe("#3.Name #9.Name"), "code\ngrand_count_code");
}

TEST_F(Crosstab, SortAndFilterWorkOnThePivotedRows) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    // The criterion names a compute, not a stored column. Totals of 1, 7 and 22 put C first and A
    // last.
    ASSERT_EQ(r.SetSort("grand_sum_boys A"), 1) << r.status().text;
    ASSERT_EQ(r.Sort(), 1);
    EXPECT_EQ(r.GetItemString(1, 1) + r.GetItemString(2, 1) + r.GetItemString(3, 1), "CBA");
    // Here boys is the column of 2001. A has 15 and B has 3; C has a null there, and a comparison
    // with null does not pass the filter.
    ASSERT_EQ(r.SetFilter("boys > 1"), 1) << r.status().text;
    ASSERT_EQ(r.Filter(), 1);
    EXPECT_EQ(r.RowCount(), 2);
    EXPECT_EQ(r.FilteredCount(), 1);
    // The summary follows the shown rows.
    EXPECT_EQ(text_of("grand_sum_boys_sum"), "29");
    // Criteria stay through a new retrieval.
    ASSERT_EQ(r.Retrieve(), 2);
    EXPECT_EQ(r.GetItemString(1, 1), "B");
}

TEST_F(Crosstab, ResetDropsTheSourceRowsToo) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    ASSERT_EQ(r.Reset(), 1);
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_FALSE(r.crosstab_built());
    // The same call succeeds right after a retrieval. With the source rows dropped there is
    // nothing to arrange, so it is refused; the next Retrieve fetches them again.
    EXPECT_EQ(r.SetCrosstab(CrosstabDef{{"grp"}, {"yr"}, {"sum(boys)"}, {}}), -1);
    EXPECT_EQ(r.Retrieve(), 3);
}

TEST_F(Crosstab, OverNoRows) {
    create(crosstab_syntax("sum(boys)", "SELECT yr, grp, boys, code FROM src WHERE 1 = 0"));
    // A valid SELECT without rows gives 0, as against -1 for one that fails.
    EXPECT_EQ(r.Retrieve(), 0);
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "0");
    // Row 1 does not exist here, and reading a number from it gives 0. The sum over no rows below
    // is an empty text instead of "0".
    EXPECT_EQ(r.GetItemNumber(1, 2), 0);
    EXPECT_EQ(text_of("grand_sum_boys_sum"), "");
    for (SaveAsType t : {SaveAsType::CSV, SaveAsType::PDF, SaveAsType::Excel})
        EXPECT_EQ(save_as(r, temp_path("empty.out"), t, true), SaveResult::Success);
    // A report without rows still takes one page for its header and summary.
    PageLayout L = PageLayout::compute(r);
    EXPECT_EQ(L.page_count(), 1);
}

TEST_F(Crosstab, PrintedToPdf) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    std::string path = temp_path("crosstab.pdf");
    ASSERT_EQ(save_as(r, path, SaveAsType::PDF, true), SaveResult::Success);
    std::string text = telvane_test::pdf_text(path);
    // Header lines, rows with their totals, the summary line.
    EXPECT_NE(text.find("Sum Of Boys"), std::string::npos) << text;
    EXPECT_NE(text.find("Yr"), std::string::npos) << text;
    // Finds the first line that begins with the given word and returns the rest with runs of
    // blanks reduced to one, so the checks do not depend on spacing. Empty cells leave no word
    // behind: row A reads "15 7 22". When no line matches, "(none)" makes the failed comparison
    // readable.
    auto line_with = [&](const std::string& first) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string w, all;
            words >> w;
            if (w != first) continue;
            while (words >> w) all += (all.empty() ? "" : " ") + w;
            return all;
        }
        return std::string("(none)");
    };
    EXPECT_EQ(line_with("Grp"), "2001 2002 2003 Grand Total") << text;
    EXPECT_EQ(line_with("A"), "15 7 22") << text;
    EXPECT_EQ(line_with("B"), "3 4 7") << text;
    // The label "Grand Total" is split at its first word, so the rest begins with "Total". The
    // heading line also contains those words but starts with Grp, and so is passed over.
    EXPECT_EQ(line_with("Grand"), "Total 18 8 4 30") << text;
}

TEST_F(Crosstab, ExportedToCsvAndXlsx) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    std::string csv = temp_path("crosstab.csv");
    ASSERT_EQ(save_as(r, csv, SaveAsType::CSV, true), SaveResult::Success);
    // A null is an empty field, lines end in CR LF, and the last heading keeps its trailing blank.
    // The summary line is not exported; the text file below follows the same pattern with tabs and
    // a bare line feed.
    EXPECT_EQ(read_file(csv),
              "Grp,2001,2002,2003,Grand Total \r\n"
              "A,15,7,,22\r\n"
              "B,3,,4,7\r\n"
              "C,,1,,1\r\n");
    std::string txt = temp_path("crosstab.txt");
    ASSERT_EQ(save_as(r, txt, SaveAsType::Text, true), SaveResult::Success);
    EXPECT_EQ(read_file(txt),
              "Grp\t2001\t2002\t2003\tGrand Total \nA\t15\t7\t\t22\nB\t3\t\t4\t7\nC\t\t1\t\t1\n");
    std::string html = temp_path("crosstab.html");
    ASSERT_EQ(save_as(r, html, SaveAsType::HTML, true), SaveResult::Success);
    EXPECT_NE(
        read_file(html).find("<tr><th>Grp</th><th>2001</th><th>2002</th><th>2003</th><th>Grand "
                             "Total </th></tr>"),
        std::string::npos)
        << read_file(html);
    std::string xlsx = temp_path("crosstab.xlsx");
    ASSERT_EQ(save_as(r, xlsx, SaveAsType::Excel, true), SaveResult::Success);
    // Prints each sheet row as cell=value, with "s:" in front of inline texts, so numbers stored
    // as texts would show. It is passed to the shell between single quotes and therefore must not
    // contain one itself.
    std::string script =
        "import zipfile,sys,xml.etree.ElementTree as E\n"
        "ns=\"{http://schemas.openxmlformats.org/spreadsheetml/2006/main}\"\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "for row in E.fromstring(z.read(\"xl/worksheets/sheet1.xml\")).iter(ns+\"row\"):\n"
        "  out=[]\n"
        "  for c in row:\n"
        "    v=c.find(ns+\"v\"); t=c.find(ns+\"is/\"+ns+\"t\")\n"
        "    out.append(c.get(\"r\")+\"=\"+(v.text if v is not None else \"s:\"+t.text))\n"
        "  print(\" \".join(out))\n";
    // Null cells are not written to the sheet at all: D2 is missing from row A, and E2 follows C2
    // directly.
    EXPECT_EQ(run("python3 -c '" + script + "' '" + xlsx + "'"),
              "A1=s:Grp B1=s:2001 C1=s:2002 D1=s:2003 E1=s:Grand Total \n"
              "A2=s:A B2=15 C2=7 E2=22\n"
              "A3=s:B B3=3 D3=4 E3=7\n"
              "A4=s:C C4=1 E4=1\n");
}

TEST_F(Crosstab, ReportFileReadsBackExactly) {
    create(crosstab_syntax());
    ASSERT_EQ(r.Retrieve(), 3);
    ASSERT_EQ(r.Modify("grp_t.Text='Group' DataWindow.Print.Preview.Zoom=50"), "");
    // Sort and filter leave A and C shown and B set aside, so the file has to carry both the order
    // and the filtered row.
    ASSERT_EQ(r.SetSort("grand_sum_boys D"), 1);
    ASSERT_EQ(r.Sort(), 1);
    ASSERT_EQ(r.SetFilter("grp <> 'B'"), 1);
    ASSERT_EQ(r.Filter(), 1);
    std::string path = temp_path("crosstab.psr");
    ASSERT_EQ(save_as(r, path, SaveAsType::ReportFile, true), SaveResult::Success);
    Report back;
    std::string err;
    ASSERT_TRUE(load_report_file(path, back, err)) << err;
    EXPECT_EQ(back.syntax(), r.syntax());
    EXPECT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.FilteredCount(), 1);
    for (long row = 1; row <= 2; ++row)
        for (int c = 1; c <= r.ColumnCount(); ++c)
            EXPECT_EQ(back.GetItem(row, c), r.GetItem(row, c)) << row << "," << c;
    EXPECT_EQ(back.Describe("grp_t.Text DataWindow.Print.Preview.Zoom"), "Group\n50");
    // The source rows came along: the crosstab can still be re-arranged.
    ASSERT_EQ(back.SetCrosstab(CrosstabDef{{"grp"}, {"yr"}, {"sum(boys)"}, {}}), 1)
        << back.last_error();
    EXPECT_EQ(back.Describe("DataWindow.Column.Count"), "3");
}

// Goes from definition to text, back to a definition and to text again. Comparing both the
// definitions and the texts catches a property lost in writing as well as one lost in reading.
TEST_F(Crosstab, DefinitionRoundTripsInTheSyntax) {
    Definition d =
        crosstab_definition("SELECT yr, grp, boys, code FROM src", source_columns(),
                            CrosstabDef{{"yr"}, {"grp", "code"}, {"sum(boys)", "count(code)"}, {}});
    std::string text = write_definition(d);
    EXPECT_NE(text.find("crosstab(column=\"yr\" row=\"grp\" row=\"code\" value=\"sum(boys)\" "
                        "value=\"count(code)\" source=\"yr\" source=\"grp\" source=\"boys\" "
                        "source=\"code\")"),
              std::string::npos)
        << text;
    Definition back;
    std::string err;
    ASSERT_TRUE(parse_definition(text, back, err)) << err;
    EXPECT_EQ(back, d);
    EXPECT_EQ(write_definition(back), text);
    // A value column named like a row column gets the aggregate's name.
    create(write_definition(d));
    // The rows are keyed by the pair of grp and code. No two source rows share a code, so each of
    // the seven stays a row of its own.
    ASSERT_EQ(r.Retrieve(), 7);
    EXPECT_EQ(r.Describe("#1.Name #2.Name #3.Name #4.Name"), "grp\ncode\nboys\ncount_code");
}

TEST_F(Crosstab, ThousandsOfColumnValuesStayUsable) {
    // One source row for each number from 1 to 3000, and each number is a column key of its own.
    // The row key is the remainder by 2, so every column has one filled cell and one null.
    std::vector<std::string> sql = {
        "CREATE TABLE wide (c INTEGER, r TEXT, v INTEGER)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 3000) INSERT INTO wide SELECT i, 'r' || (i % 2), i FROM n"};
    Db wide(sql);
    std::string err;
    ASSERT_EQ(
        r.Create(write_definition(crosstab_definition(
                     "SELECT c, r, v FROM wide",
                     {ColumnDef("c", "long"), ColumnDef("r", "char(2)"), ColumnDef("v", "long")},
                     CrosstabDef{{"c"}, {"r"}, {"sum(v)"}, {}})),
                 err),
        1);
    r.SetTransObject(&wide.tr);
    ASSERT_EQ(r.Retrieve(), 2);
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "3000");
    // Row "r0" holds the even values, "r1" the odd ones.
    EXPECT_EQ(r.GetItemNumber(1, 3001), 3000);
    EXPECT_TRUE(r.GetItem(2, 3001).is_null());
    // With the label in column 1, the value i sits in column i + 1: 1 is in column 2 and, being
    // odd, in the second row, while 3000 is in column 3001 of the first.
    EXPECT_EQ(r.GetItemNumber(2, 2), 1);
    // The first value column is plain v, so the suffix runs one behind the position: v_2999 is the
    // 3000th column.
    EXPECT_EQ(r.Describe("v_2999_t.Text"), "3000");
    EXPECT_EQ(text_of("grand_sum_v_sum"), std::to_string(3000 * 3001 / 2));
    std::string csv = temp_path("wide.csv");
    ASSERT_EQ(save_as(r, csv, SaveAsType::CSV, true), SaveResult::Success);
    std::string first = read_file(csv).substr(0, read_file(csv).find('\r'));
    // 3000 values, the row label and the row total make 3002 fields, which need 3001 commas.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 3001);
    ASSERT_EQ(save_as(r, temp_path("wide.pdf"), SaveAsType::PDF, true), SaveResult::Success);
    // A screen's worth of the report paints (only the cells in view are drawn).
    QImage img(800, 600, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill, the count of pixels that are not
    // white below would prove nothing.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setClipRect(QRect(0, 0, 800, 600));
    for (long row = 1; row <= 2; ++row)
        render_band(p, r, BandKind::Detail, row, QPointF(0, 20.0 * row));
    p.end();
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) inked += img.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_GT(inked, 0);
}

// Several values: every value column and row total says which value it
// holds, on paper (the value labels in full on a line of their own, the year
// once over its group, each value's label over its columns) and in the
// exports' headings; one value keeps its two header lines.
TEST_F(Crosstab, SeveralValuesEachColumnSaysItsValue) {
    create(write_definition(crosstab_definition(
        "SELECT yr, grp, boys, code FROM src", source_columns(),
        CrosstabDef{{"yr"}, {"grp"}, {"sum(boys)", "count(code)"}, {}})));
    ASSERT_EQ(r.Retrieve(), 3) << r.last_error();
    // The year heading is named after the first value, and each label after its own column. The
    // values share the year, so code_t is not created, and Describe answers "!" for an object it
    // does not know.
    EXPECT_EQ(r.Describe("crosstab_value_t.Text boys_t.Text boys_1_t.Text boys_label_t.Text "
                         "code_label_t.Text code_2_label_t.Text "
                         "grand_sum_boys_label_t.Text grand_count_code_label_t.Text"),
              "Sum Of Boys, Count Of Code\n2001\n2002\nSum Of Boys\nCount Of Code\nCount Of "
              "Code\nSum Of Boys\nCount Of Code");
    // The year once over its two columns.
    EXPECT_EQ(r.Describe("code_t.Text"), "!");
    // Every label fits its column on screen (less the texts' margins of 2 pixels a side).
    {
        // Never drawn on: the image only gives the font metrics and the unit conversion the same
        // screen resolution, so that text width and column width are compared in the same pixels.
        QImage screen(10, 10, QImage::Format_RGB32);
        QFont font("Arial");
        font.setPointSizeF(8);
        const QFontMetricsF metrics(font, &screen);
        const double px_per_unit = inches_per_unit_x(Units::Layout) * screen.logicalDpiX();
        for (const char* label : {"boys_label_t", "code_2_label_t", "grand_count_code_label_t",
                                  "crosstab_value_t"}) {
            const std::string text = r.Describe(std::string(label) + ".Text");
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)) + 4,
                      std::stoi(r.Describe(std::string(label) + ".Width")) * px_per_unit)
                << label << ": " << text;
        }
    }
    EXPECT_EQ(r.Describe("boys_1_t.X"), r.Describe("boys_1.X"));
    const std::string heads =
        "Grp,2001 Sum Of Boys,2001 Count Of Code,2002 Sum Of Boys,2002 Count Of Code,"
        "2003 Sum Of Boys,2003 Count Of Code,Grand Total Sum Of Boys,Grand Total Count Of Code";
    // Compares two characters beyond the headings, so the CR LF has to follow at once and an extra
    // column would fail. Exports have a single heading line, hence year and value label are joined
    // in it.
    EXPECT_EQ(csv_text(r, true, ',').substr(0, heads.size() + 2), heads + "\r\n");
    std::string html = temp_path("several.html");
    ASSERT_EQ(save_as(r, html, SaveAsType::HTML, true), SaveResult::Success);
    EXPECT_NE(read_file(html).find("<th>2003 Count Of Code</th><th>Grand Total Sum Of Boys</th>"),
              std::string::npos)
        << read_file(html);
    // (On landscape paper: the eight value columns and totals are wider than a portrait page.)
    ASSERT_EQ(r.Modify("DataWindow.Print.Orientation=1"), "");
    std::string pdf = temp_path("several.pdf");
    ASSERT_EQ(save_as(r, pdf, SaveAsType::PDF, true), SaveResult::Success);
    std::string text = telvane_test::pdf_text(pdf);
    std::vector<std::string> lines;
    // Blank lines are dropped and blanks collapsed, so the indexes below count the printed header
    // lines from the top, whatever the vertical spacing.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w, all;
        while (words >> w) all += (all.empty() ? "" : " ") + w;
        if (!all.empty()) lines.push_back(all);
    }
    ASSERT_GE(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Sum Of Boys, Count Of Code") << text;
    EXPECT_EQ(lines[1], "Yr") << text;
    // "Grand Total" stands twice because each value has a total column of its own, while a year is
    // printed once over its two columns.
    EXPECT_EQ(lines[2], "2001 2002 2003 Grand Total Grand Total") << text;
    EXPECT_EQ(lines[3],
              "Grp Sum Of Boys Count Of Code Sum Of Boys Count Of Code Sum Of Boys Count Of Code "
              "Sum Of Boys Count Of Code")
        << text;
}

// Source rows over several segments, their codes and years repeated (kept
// compact) with nulls among them: the crosstab and every re-arrangement of
// it give the cells that the same stage gives over the rows as a plain
// report holds them.
TEST_F(Crosstab, CompactSourceRowsCrossTabulateAsPlainRows) {
    // Remainders give 13 years and 37 groups that repeat throughout, with nulls at other
    // intervals. Every 50th code is unique, 800 in all, among 392 repeated ones. The column big
    // passes the 32-bit signed range, and rate moves in quarters, which a double holds exactly, so
    // its sums do not depend on the order of adding.
    Db big({"CREATE TABLE s (yr TEXT, grp TEXT, boys INTEGER, code TEXT, big INTEGER, rate REAL)",
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
            "INSERT INTO s SELECT CASE WHEN i % 97 = 5 THEN NULL ELSE '20' || (i * 7 % 13) END, "
            "printf('G%02d', i * 11 % 37), CASE WHEN i % 89 = 1 THEN NULL ELSE i % 300 END, "
            "CASE WHEN i % 50 = 0 THEN 'odd one ' || i ELSE 'c' || (i % 400) END, "
            "i * 100003, CASE WHEN i % 71 = 2 THEN NULL ELSE i * 0.25 END FROM n"});
    const std::vector<ColumnDef> cols = {ColumnDef("yr", "char(4)"), ColumnDef("grp", "char(3)"),
                                         ColumnDef("boys", "long"), ColumnDef("code", "char(20)"),
                                         ColumnDef("big", "long"), ColumnDef("rate", "number")};
    const std::string select = "SELECT yr, grp, boys, code, big, rate FROM s";
    std::string err;
    ASSERT_EQ(r.Create(write_definition(crosstab_definition(
                           select, cols, CrosstabDef{{"yr"}, {"grp"}, {"sum(boys)"}, {}})),
                       err),
              1);
    r.SetTransObject(&big.tr);
    ASSERT_GT(r.Retrieve(), 0) << r.last_error();
    ASSERT_NE(r.crosstab_source_rows(), nullptr);
    Report plain;
    big.load(plain, select);
    ASSERT_EQ(plain.RowCount(), 40000);
    // Written in whole numbers: the kept source rows must take less than three fifths of the
    // memory the plain report needs for the same data.
    EXPECT_LT(r.crosstab_source_rows()->memory_bytes() * 5, plain.store().memory_bytes() * 3);
    // Runs cross_tabulate over the plain report's store with the same arrangement and compares the
    // result with what r shows. The sizes are checked first, so that the cell loops stay inside
    // both results; the trace names the arrangement when a cell differs.
    auto same_as_plain = [&](const CrosstabDef& ct) {
        SCOPED_TRACE(ct.columns[0] + " by " + ct.rows[0]);
        Definition design = crosstab_definition(select, cols, ct);
        CrosstabResult want;
        ASSERT_TRUE(cross_tabulate(design, plain.store(), want, err)) << err;
        ASSERT_EQ(r.RowCount(), long(want.rows.row_count()));
        ASSERT_EQ(r.ColumnCount(), int(want.rows.column_count()));
        for (long row = 1; row <= r.RowCount(); ++row)
            for (int c = 1; c <= r.ColumnCount(); ++c)
            {
                // (The plain report reads the counts as numbers, the design as longs.)
                const Value got = r.GetItem(row, c);
                const Value w = want.rows.get(uint32_t(row - 1), size_t(c - 1));
                // Whether a cell is null is compared on its own, and the values by their texts,
                // because the same count can be held as a different kind of number on the two
                // sides.
                ASSERT_EQ(got.is_null(), w.is_null()) << row << "," << c;
                ASSERT_EQ(got.to_string(), w.to_string()) << row << "," << c;
            }
    };
    // Checks the crosstab as Retrieve built it, before any re-arrangement has touched it.
    same_as_plain(CrosstabDef{{"yr"}, {"grp"}, {"sum(boys)"}, {}});
    // The arrangements put each kind of key in each role: code with its 1192 distinct values
    // serves once as rows and once as columns, and boys, a number with nulls, serves as row key.
    for (const CrosstabDef& ct :
         {CrosstabDef{{"grp"}, {"yr"}, {"sum(boys)", "count(code)"}, {}},
          CrosstabDef{{"yr"}, {"code"}, {"sum(big)", "sum(rate)"}, {}},
          CrosstabDef{{"code"}, {"boys"}, {"count(yr)"}, {}}}) {
        ASSERT_EQ(r.SetCrosstab(ct), 1) << r.last_error();
        same_as_plain(ct);
    }
}
