// The core library's report pieces: f_parse_obj_string, called by name, and
// the stored data-dictionary definitions, bound by name and retrieved.

#include <gtest/gtest.h>

#include <filesystem>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/reportctl/fixture.h"

// Declared here by hand instead of through a header. The C linkage gives the linker an unmangled
// name to match, so this spelling must stay the same as the definition's.
extern "C" void telvane_init_telvane();

namespace {

using reportctl_test::Db;
using reportctl_test::pdf_text;
using reportctl_test::temp_path;

class CoreReportsTest : public ::testing::Test {
  protected:
    // googletest calls this once per test suite, and the demo fixture below inherits it. In a run
    // of the whole program it therefore runs twice, so both calls must stand being repeated. The
    // Qt application comes first, before a test body makes a control.
    static void SetUpTestSuite() {
        reportctl_test::qt_app();
        telvane_init_telvane();
    }
};

// Empty tables; a test adds the rows it needs. The INSERT statements name no columns, so the
// column order here is part of the contract: moving one shifts values in the tests' rows. The
// position of coladded, the seventh, is also checked further down.
const std::vector<std::string> kDictionary = {
    "CREATE TABLE Kavo2k_Query (pbc_tnam CHAR(35), pbc_cnam CHAR(35), pbc_labl CHAR(254),"
    " pbc_type CHAR(1), pbc_mnuopt NUMBER, pbc_cmnt CHAR(254))",
    "CREATE TABLE marl_query (pbc_tnam CHAR(35), pbc_cnam CHAR(35), pbc_labl CHAR(254),"
    " pbc_type CHAR(1), pbc_mnuopt NUMBER, pbc_cmnt CHAR(254))",
    "CREATE TABLE kavo2k_genbdict (colname CHAR(8), collabel CHAR(30), coltype CHAR(8),"
    " colwidth NUMBER, coldecml NUMBER, colcmnt CHAR(2000), coladded NUMBER)",
};

// The base is taken by value, so the shared constant stays as it is while the copy grows. The
// additions go last because the tables must exist before rows can go into them.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Calls the library function through the runtime's name lookup, as a script would. The list goes
// in by reference because the function writes the names it finds into it; the result is the number
// of matches, not the length of the list.
int parse(rt::DataWindow& dw, std::vector<std::string>& list, const std::string& type,
          const std::string& band) {
    return static_cast<int>(
        rt::call_function("f_parse_obj_string",
                          {rt::Arg(&dw), rt::Arg::ref(list), rt::Arg(type), rt::Arg(band)})
            .to_int());
}

TEST_F(CoreReportsTest, ParseObjStringFiltersByTypeAndBandInReportOrder) {
    Db db({"CREATE TABLE t (a NUMBER, b VARCHAR2(5))"});
    rt::DataWindow dw;
    std::string err;
    // The generated report has a heading text and a column for a and for b. Its object order is
    // a_t, b_t, a, b, and the expected lists below follow that order.
    ASSERT_EQ(dw.Create(rt::report::SyntaxFromSQL(db.tr, "SELECT a, b FROM t", "", err), err), 1);
    struct Case {
        const char* type;
        const char* band;
        std::vector<std::string> names;
    };
    // The two filters must both hold. With "column" and "header" the result is empty, because the
    // columns sit in the detail band and the header holds only texts.
    const std::vector<Case> cases = {
        {"*", "*", {"a_t", "b_t", "a", "b"}},
        {"column", "*", {"a", "b"}},
        {"text", "header", {"a_t", "b_t"}},
        {"*", "detail", {"a", "b"}},
        {"column", "header", {}},
        {"Column", "*", {}},   // case counts
        {"column ", "*", {}},  // no trimming
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.band);
        std::vector<std::string> list;
        // The list starts empty in each round, so comparing it whole also shows that no entry was
        // written beyond the returned count.
        EXPECT_EQ(parse(dw, list, c.type, c.band), static_cast<int>(c.names.size()));
        EXPECT_EQ(list, c.names);
    }

    // Entries above the count keep what they held.
    std::vector<std::string> list = {"o1", "o2", "o3", "o4", "o5"};
    // Two matches overwrite o1 and o2 and leave the other three. A caller that reuses a list must
    // therefore go by the returned count: the list still has five entries here.
    EXPECT_EQ(parse(dw, list, "column", "detail"), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "o3", "o4", "o5"}));
}

TEST_F(CoreReportsTest, ParseObjStringOnAnEmptyReportExaminesOneEmptyName) {
    rt::DataWindow dw;  // no report: the object list is empty
    std::vector<std::string> list = {"old"};
    // An empty object list still gives one name, the empty one. The two wildcards let it through,
    // so the count is 1 and "old" is overwritten with an empty string.
    EXPECT_EQ(parse(dw, list, "*", "*"), 1);
    EXPECT_EQ(list, std::vector<std::string>{""});
    list = {"old"};
    // The empty name has no type and no band to match, so one specific filter is enough to drop
    // it. With a count of 0 nothing is written, and "old" survives both calls.
    EXPECT_EQ(parse(dw, list, "column", "*"), 0);
    EXPECT_EQ(parse(dw, list, "*", "detail"), 0);
    EXPECT_EQ(list, std::vector<std::string>{"old"});
}

TEST_F(CoreReportsTest, EveryDictionaryDefinitionBindsAndRetrieves) {
    // One row per table, so the same expected count of 1 fits all six definitions. The marl_query
    // row names ZCD and not BLKCD; otherwise d_column_list would leave out its single candidate
    // and return 0.
    Db db(with(kDictionary,
               {"INSERT INTO Kavo2k_Query VALUES ('GENERAL','BLKCD','Block code','C',2,'c')",
                "INSERT INTO marl_query VALUES ('GENERAL','ZCD','Zone','C',2,'c')",
                "INSERT INTO kavo2k_genbdict VALUES ('BLKCD','Block','Number',4,0,'c',0)"}));
    for (const char* name : {"d_table_list", "d_column_list", "dw_common_query_var",
                             "dw_query_info", "dw_tbldefin", "dw_varqry"}) {
        SCOPED_TRACE(name);
        rt::DataWindow dw;
        ASSERT_EQ(dw.DataObject(name), 1);
        EXPECT_EQ(dw.DataObject(), name);
        dw.SetTransObject(db.tr);
        std::vector<rt::Value> args;
        // This definition is given a table name as its retrieval argument; the others are
        // retrieved with an empty argument list.
        if (std::string(name) == "d_column_list") args.push_back(rt::Value("GENERAL"));
        long n = dw.Retrieve(args);
        EXPECT_EQ(n, 1) << dw.report().last_error();
    }
    // A new control without a transaction: headings and object names come from the definition
    // itself, so Describe answers before anything is retrieved.
    rt::DataWindow dw;
    dw.DataObject("dw_query_info");
    EXPECT_EQ(dw.Describe("pbc_mnuopt_t.Text"), "Table Id");
    EXPECT_EQ(dw.Describe("pbc_tnam_t.Text"), "Table Name");
    // Setting another data object on the same control replaces the first definition, so the object
    // list now holds a single name.
    dw.DataObject("dw_common_query_var");
    EXPECT_EQ(dw.Describe("DataWindow.Objects"), "pbc_labl");
}

TEST_F(CoreReportsTest, ColumnListLeavesOutWhatMarlQueryListsForThatTable) {
    Db db(with(kDictionary,
               {
                   "INSERT INTO Kavo2k_Query VALUES ('GENERAL','BLKCD','Block','C',1,'')",
                   "INSERT INTO Kavo2k_Query VALUES ('GENERAL','DISTCD','District','C',1,'')",
                   "INSERT INTO Kavo2k_Query VALUES ('GENERAL','SCHCD','School','C',1,'')",
                   "INSERT INTO Kavo2k_Query VALUES ('POP','SCHCD','School','C',2,'')",
                   // Listed in marl_query for GENERAL: left out there only.
                   "INSERT INTO marl_query VALUES ('GENERAL','DISTCD','District','C',1,'')",
                   "INSERT INTO marl_query VALUES ('POP','BLKCD','Block','C',2,'')",
                   // A row without a column name must not hide the others.
                   "INSERT INTO marl_query VALUES ('GENERAL',NULL,'x','C',1,'')",
               }));
    rt::DataWindow dw;
    ASSERT_EQ(dw.DataObject("d_column_list"), 1);
    dw.SetTransObject(db.tr);
    // GENERAL has BLKCD, DISTCD and SCHCD. DISTCD is listed for it in marl_query and drops out,
    // which leaves 2. The NULL name matters because in SQL a NOT IN over a set holding NULL is not
    // true for any row, and the result would then be empty.
    ASSERT_EQ(dw.Retrieve({rt::Value("GENERAL")}), 2) << dw.report().last_error();
    // Sorted here so that the row numbers checked below do not depend on the order in which the
    // database returns the rows.
    dw.SetSort("pbc_cnam A");
    dw.Sort();
    EXPECT_EQ(dw.GetItemString(1, "pbc_cnam"), "BLKCD");
    EXPECT_EQ(dw.GetItemString(2, "pbc_cnam"), "SCHCD");
    EXPECT_EQ(dw.GetItemString(1, "pbc_tnam"), "GENERAL");
    // A table name without entries is an empty result, not an error.
    EXPECT_EQ(dw.Retrieve({rt::Value("NOSUCH")}), 0);
}

TEST_F(CoreReportsTest, QueryInfoPrintsPageLinesAndTheCount) {
    std::vector<std::string> sql = kDictionary;
    const int rows = 150;
    // The table name cycles through seven values and pbc_mnuopt through five, 0 to 4, with 30 rows
    // of each. The first row inserted has 1 and the last has 0, so finding 0 first and 4 last
    // shows that the report orders the rows itself.
    for (int i = 1; i <= rows; ++i)
        sql.push_back("INSERT INTO Kavo2k_Query VALUES ('T" + std::to_string(i % 7) + "','C" +
                      std::to_string(i) + "','Label " + std::to_string(i) + "','N'," +
                      std::to_string(i % 5) + ",'')");
    Db db(sql);
    rt::DataWindow dw;
    ASSERT_EQ(dw.DataObject("dw_query_info"), 1);
    dw.SetTransObject(db.tr);
    ASSERT_EQ(dw.Retrieve(), rows);
    // The page count is settled before printing, since the "of 3" texts looked for below depend on
    // it.
    ASSERT_EQ(rt::report::PageLayout::compute(dw.report()).page_count(), 3);

    std::string pdf = temp_path("query_info.pdf");
    rt::set_print_file(pdf);
    EXPECT_EQ(dw.Print(), 1);
    // The print target is global state, so it is cleared again for later tests. The print result
    // is checked with EXPECT, which lets the test reach this line after a failure.
    rt::set_print_file({});
    std::string text = pdf_text(pdf);
    for (const char* s : {"Data dictionary for D I R U 2 0 0 1 database", "As on: ", "Table Id",
                          "Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Toral fields: 150"})
        EXPECT_NE(text.find(s), std::string::npos) << s << " in:\n" << text;
    // Rows come by table id.
    EXPECT_EQ(dw.GetItemNumber(1, "pbc_mnuopt"), 0);
    EXPECT_EQ(dw.GetItemNumber(rows, "pbc_mnuopt"), 4);
}

TEST_F(CoreReportsTest, TableDefinitionRowAttributes) {
    Db db(with(kDictionary,
               {"INSERT INTO kavo2k_genbdict VALUES ('BLKCD','Block','Number',4,0,'',0)",
                "INSERT INTO kavo2k_genbdict VALUES ('OPENED','Opened','Date',8,0,'',0)",
                "INSERT INTO kavo2k_genbdict VALUES ('PUPILS','Pupils','Number',6,0,'',0)"}));
    rt::DataWindow dw;
    ASSERT_EQ(dw.DataObject("dw_tbldefin"), 1);
    dw.SetTransObject(db.tr);
    ASSERT_EQ(dw.Retrieve(), 3);
    dw.SetSort("colname A");
    dw.Sort();  // BLKCD, OPENED, PUPILS
    // A reference to the live report, so the lambda below also sees the row inserted later on.
    const auto& r = dw.report();
    // Looks the object up by name and evaluates the property for one row. Properties can hold
    // expressions, so the same object may answer differently from row to row.
    auto prop = [&](const char* obj, const char* p, long row) {
        return r.object_property(r.definition().object_index(obj), p, row).to_int();
    };
    // After the sort, row 1 is BLKCD, row 2 the date OPENED and row 3 PUPILS. The name is locked
    // for BLKCD and open for PUPILS, so the protection depends on the row.
    EXPECT_EQ(prop("colname", "protect", 1), 1);
    EXPECT_EQ(prop("colname", "protect", 3), 0);
    EXPECT_EQ(prop("colwidth", "protect", 2), 1);  // a date has no width of its own
    EXPECT_EQ(prop("colwidth", "protect", 3), 0);
    EXPECT_EQ(prop("coldecml", "protect", 2), 1);
    EXPECT_EQ(prop("coldecml", "protect", 3), 0);
    EXPECT_EQ(prop("coltype", "border", 1), 0);
    // The returned row number is used below, so the test does not assume where the new row lands.
    // The type's border is 0 on a retrieved row and 5 on this one.
    long added = dw.report().InsertRow(0);
    EXPECT_EQ(prop("coltype", "border", added), 5);
    // coladded is retrieved but has no object that shows it.
    EXPECT_EQ(dw.Describe("DataWindow.Objects").find("coladded"), std::string::npos);
    EXPECT_EQ(r.column_number("coladded"), 7);
    EXPECT_EQ(dw.Describe("t_head.Text"), "Block Level Table Defaination");
}

// The stored dictionary definitions over the demo database's own dictionary.
class DemoDictionaryReportsTest : public CoreReportsTest {
  protected:
    // Builds a new database file for each test. A failed ASSERT here makes googletest skip the
    // test body but still run TearDown.
    void SetUp() override {
        path = temp_path("demo.db");
        std::string err;
        ASSERT_TRUE(telvane_data::make_demo_database(path, {}, &err)) << err;
        tr.DBParm = "Connectstring='DSN=" + path + "'";
        ASSERT_EQ(tr.Connect(), 0) << tr.SQLErrText;
    }
    // The connection is closed before the file is removed, because some systems refuse to delete
    // an open file.
    void TearDown() override {
        tr.Disconnect();
        std::filesystem::remove(path);
    }
    long count(const std::string& sql) {
        // Starts at -1 so that a query which delivers nothing can be told from a real count of 0.
        long n = -1;
        tr.SelectInto(sql, {}, {&n});
        return n;
    }
    std::string path;
    rt::db::Transaction tr;
};

TEST_F(DemoDictionaryReportsTest, ColumnListOfATableRetrievesItsColumns) {
    // The expected number comes from a separate query that applies the same exclusion as the
    // definition. If the rule in d_column_list changes, this statement has to change with it.
    const long expected = count(
        "SELECT COUNT(DISTINCT pbc_cnam) FROM Kavo2k_Query q WHERE pbc_tnam = 'Kavo2k_Master'"
        " AND NOT EXISTS (SELECT 1 FROM marl_query m WHERE m.pbc_tnam = q.pbc_tnam"
        " AND m.pbc_cnam = q.pbc_cnam)");
    // Without this check, two empty results would agree and the test would prove nothing.
    ASSERT_GT(expected, 0);
    rt::DataWindow dw;
    ASSERT_EQ(dw.DataObject("d_column_list"), 1);
    dw.SetTransObject(tr);
    EXPECT_EQ(dw.Retrieve({rt::Value("Kavo2k_Master")}), expected) << dw.report().last_error();
    EXPECT_EQ(dw.GetItemString(1, "pbc_tnam"), "Kavo2k_Master");
}

TEST_F(DemoDictionaryReportsTest, QueryInfoPrintsItsPageAndCountLines) {
    const long rows = count("SELECT COUNT(*) FROM Kavo2k_Query");
    rt::DataWindow dw;
    ASSERT_EQ(dw.DataObject("dw_query_info"), 1);
    dw.SetTransObject(tr);
    ASSERT_EQ(dw.Retrieve(), rows);
    // Worked out from the layout instead of written as a number, so the test follows the demo data
    // as it grows. At least two pages are needed for the "Page 2" line looked for below.
    const int pages = rt::report::PageLayout::compute(dw.report()).page_count();
    ASSERT_GE(pages, 2);
    const std::string pdf = temp_path("demo_query_info.pdf");
    rt::set_print_file(pdf);
    EXPECT_EQ(dw.Print(), 1);
    rt::set_print_file({});
    const std::string text = pdf_text(pdf);
    const std::string of = " of " + std::to_string(pages);
    for (const std::string& s : {"Page 1" + of, "Page 2" + of, "Page " + std::to_string(pages) + of,
                                 "Toral fields: " + std::to_string(rows)})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

}  // namespace
