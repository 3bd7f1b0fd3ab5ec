// What the engine does with input it must refuse or survive: statements the
// database will not run, damaged report files, odd property and criteria
// texts. Nothing may crash, and a refusal must leave the report as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "fixture.h"
#include "runtime/report/writers.h"

using namespace rt::report;
using rt::report::testing::Db;
using rt::report::testing::read_file;
using rt::report::testing::temp_path;

namespace {

std::vector<std::string> school_sql() {
    return {"CREATE TABLE t (code VARCHAR2(15), enrol NUMBER(8), rate NUMBER(6,2))",
            "INSERT INTO t VALUES ('A', 10, 1.5)", "INSERT INTO t VALUES ('O''Hara', NULL, 2)",
            "INSERT INTO t VALUES (NULL, 30, NULL)"};
}

}  // namespace

TEST(ReportRefusedStatements, SyntaxFromSqlAnswersTheDatabaseTextAndRunsNothing) {
    Db db(school_sql());
    const char* refused[] = {
        "SELECT * FROM nothere",
        "SELECT code, FROM t",
        "SELECT nocolumn FROM t",
        "",
        "   ",
        "garbage",
        "DELETE FROM t",
        "DROP TABLE t",
        "UPDATE t SET enrol = 0",
        "SELECT * FROM t; DELETE FROM t",
        "SELECT 'unbalanced FROM t",
    };
    for (const char* select : refused) {
        std::string err;
        std::string syntax = SyntaxFromSQL(db.tr, select, " Style( Type = Grid ) ", err);
        Report r;
        std::string create_err;
        if (syntax.empty()) {
            EXPECT_NE(err, "") << select;
            EXPECT_EQ(r.Create(syntax, create_err), -1) << select;
            continue;
        }
        // Whatever the describing step lets through, retrieving must refuse.
        ASSERT_EQ(r.Create(syntax, create_err), 1) << select;
        r.SetTransObject(&db.tr);
        EXPECT_EQ(r.Retrieve(), -1) << select;
        EXPECT_NE(r.last_error(), "") << select;
    }
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    EXPECT_EQ(r.RowCount(), 3);  // the refused statements ran nothing
}

TEST(ReportRefusedStatements, RetrieveOfAVanishedTableFailsAndRecovers) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    ASSERT_EQ(r.RowCount(), 3);
    ASSERT_EQ(db.tr.ExecuteImmediate("DROP TABLE t"), 0);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error(), "");
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_TRUE(r.has_definition());
    ASSERT_EQ(db.tr.ExecuteImmediate(school_sql()[0]), 0);
    ASSERT_EQ(db.tr.ExecuteImmediate("INSERT INTO t VALUES ('B', 1, 1)"), 0);
    EXPECT_EQ(r.Retrieve(), 1);
    EXPECT_EQ(r.last_error(), "");
    // A replaced SELECT that the database refuses fails the same way.
    ASSERT_EQ(r.SetSQLSelect("SELECT code, enrol, rate FROM gone"), 1);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error(), "");
    // And a report without a definition or a transaction says so.
    Report bare;
    EXPECT_EQ(bare.Retrieve(), -1);
    EXPECT_NE(bare.last_error(), "");
}

TEST(ReportOddTexts, DescribeAndModifyNeverCrashAndRefuseCleanly) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string before = r.syntax();
    const std::string long_name(100000, 'x');
    const std::string odd[] = {
        "",
        " ",
        "\t\n ",
        "'",
        "\"",
        "code_t.Text='never closed",
        "code_t.Text=\"never closed",
        "code_t.Text='a''",
        "code.Width=1~",
        long_name,
        long_name + ".Width=5",
        "code." + long_name + "=5",
        "code.Width=" + long_name,
        std::string("code.Width=5\0x", 14),
        "==",
        "code.Width=5 =",
        "DataWindow.Print.Preview.Zoom=99999999999999999999",
        "code.Width=-99999999999999999999",
        "code.X=1e400",
    };
    for (const auto& text : odd) {
        std::string answer = r.Modify(text);
        EXPECT_NE(answer, "") << text.substr(0, 60);
        EXPECT_EQ(answer.rfind("Line 1 Column ", 0), 0u) << text.substr(0, 60) << " -> " << answer;
        EXPECT_EQ(r.syntax(), before) << text.substr(0, 60);
        std::string d = r.Describe(text);
        EXPECT_FALSE(d.empty()) << text.substr(0, 60);
    }
    // Blanks alone describe nothing; a long text value is kept whole.
    EXPECT_EQ(r.Describe("   "), "!");
    const std::string long_text(50000, 'y');
    EXPECT_EQ(r.Modify("code_t.Text='" + long_text + "'"), "");
    EXPECT_EQ(r.Describe("code_t.Text"), long_text);
    // Quotes of the other kind inside a value, and a tilde escape.
    EXPECT_EQ(r.Modify("code_t.Text=\"O'Hara\" enrol_t.Text='say ~'hi~''"), "");
    EXPECT_EQ(r.Describe("code_t.Text enrol_t.Text"), "O'Hara\nsay 'hi'");
}

TEST(ReportOddTexts, CriteriaWithQuotesNullsAndDamage) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t ORDER BY enrol");
    auto codes = [&] {
        std::string out;
        for (long row = 1; row <= r.RowCount(); ++row)
            out += (row > 1 ? "," : "") +
                   (r.GetItem(row, 1).is_null() ? "-" : r.GetItemString(row, 1));
        return out;
    };
    // Rows coming back from the filter follow the shown ones, so the
    // filter's cases compare the shown rows as a set.
    auto sorted_codes = [&] {
        std::vector<std::string> v;
        for (long row = 1; row <= r.RowCount(); ++row)
            v.push_back(r.GetItem(row, 1).is_null() ? "-" : r.GetItemString(row, 1));
        std::sort(v.begin(), v.end());
        std::string out;
        for (const auto& c : v) out += (out.empty() ? "" : ",") + c;
        return out;
    };
    struct Case {
        std::string filter, codes;
    } filters[] = {
        {"code = 'O''Hara'", "O'Hara"},
        {"code = \"O'Hara\"", "O'Hara"},
        {"code = 'O~'Hara'", "O'Hara"},
        {"isnull(code)", "-"},
        {"not isnull(enrol) and enrol > 5", "-,A"},
        {"enrol > 5 or isnull(enrol)", "-,A,O'Hara"},
        {"code <> 'A'", "O'Hara"},  // a null code is neither equal nor unequal
        {"", "-,A,O'Hara"},
    };
    for (const auto& c : filters) {
        ASSERT_EQ(r.SetFilter(c.filter), 1) << c.filter << ": " << r.status().text;
        ASSERT_EQ(r.Filter(), 1);
        EXPECT_EQ(sorted_codes(), c.codes) << c.filter;
        EXPECT_EQ(r.RowCount() + r.FilteredCount(), 3) << c.filter;
    }
    ASSERT_EQ(r.SetFilter("enrol > 5"), 1);
    r.Filter();
    for (const std::string& bad : std::vector<std::string>{
             "code = 'never closed", "code = \"never", "(enrol > 5", "enrol >", "code = 'a' and",
             "nothere = 1", "'", ")", std::string(20000, '(')}) {
        EXPECT_EQ(r.SetFilter(bad), -1) << bad.substr(0, 40);
        EXPECT_NE(r.status().text, "") << bad.substr(0, 40);
        EXPECT_EQ(r.Describe("DataWindow.Table.Filter"), "enrol > 5");
    }
    EXPECT_EQ(r.Filter(), 1);
    EXPECT_EQ(sorted_codes(), "-,A");

    ASSERT_EQ(r.SetFilter(""), 1);
    r.Filter();
    ASSERT_EQ(r.SetSort("code D"), 1);
    r.Sort();
    EXPECT_EQ(codes(), "O'Hara,A,-");  // nulls sort first, so last when descending
    for (const std::string& bad : std::vector<std::string>{
             "code X", "code A D", "'code", "code,", ",", "nothere A", std::string(20000, '(')}) {
        EXPECT_EQ(r.SetSort(bad), -1) << bad.substr(0, 40);
        EXPECT_EQ(r.Describe("DataWindow.Table.Sort"), "code D");
    }
    ASSERT_EQ(r.SetSort("if(code = 'O''Hara', 0, 1) A, enrol D"), 1);
    r.Sort();
    EXPECT_EQ(codes(), "O'Hara,-,A");
}

TEST(ReportOddFiles, DamagedReportFilesAreRefusedAndTheReportKept) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string path = temp_path("good.psr");
    ASSERT_EQ(save_as(r, path, SaveAsType::ReportFile, true), SaveResult::Success);
    const std::string good = read_file(path);
    const std::string def_line = "definition ";
    const size_t def_at = good.find(def_line);
    ASSERT_NE(def_at, std::string::npos);
    const size_t rows_at = good.find("\nrows ");
    ASSERT_NE(rows_at, std::string::npos);

    std::vector<std::pair<std::string, std::string>> damaged = {
        {"huge definition size", good.substr(0, def_at) + "definition 99999999999999\n"},
        {"negative definition size", good.substr(0, def_at) + "definition -5\n"},
        {"more rows than written", good.substr(0, rows_at) + "\nrows 999999999 0 3\nN N N\nend\n"},
        {"more columns than the definition",
         good.substr(0, rows_at) + "\nrows 1 0 9\nN N N N N N N N N\nend\n"},
        {"a cell of an unknown kind", good.substr(0, rows_at) + "\nrows 1 0 3\nQ1 N N\nend\n"},
        {"a text longer than the file",
         good.substr(0, rows_at) + "\nrows 1 0 3\nT99999:x N N\nend\n"},
        {"nothing after end", good.substr(0, good.size() - 4)},
    };
    std::mt19937 rng(7);
    for (int k = 0; k < 20; ++k) {
        std::string g = good;
        for (int flips = 0; flips < 5; ++flips) g[rng() % g.size()] = static_cast<char>(rng());
        damaged.push_back({"random bytes " + std::to_string(k), g});
    }
    std::string bytes(4096, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng());
    damaged.push_back({"noise", bytes});

    const std::string cut = temp_path("bad.psr");
    for (const auto& [what, text] : damaged) {
        {
            std::ofstream out(cut, std::ios::binary);
            out << text;
        }
        Report target;
        db.load(target, "SELECT enrol FROM t");
        std::string err;
        bool ok = load_report_file(cut, target, err);
        if (ok) {
            // A flip inside a text value can leave a readable file; it must
            // then be whole.
            EXPECT_TRUE(target.has_definition()) << what;
            continue;
        }
        EXPECT_NE(err, "") << what;
        EXPECT_EQ(target.RowCount(), 3) << what;
        EXPECT_EQ(target.Describe("DataWindow.Objects"), "enrol_t\tenrol") << what;
    }
}

TEST(ReportOddFiles, SaveAsToPathsThatCannotBeWritten) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string dir = temp_path("adir");
    std::filesystem::create_directories(dir);
    const std::string paths[] = {dir, "", "/nonexistent-dir/x", dir + "/missing/x.csv"};
    for (const auto& p : paths)
        for (SaveAsType t : {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTML, SaveAsType::Excel,
                             SaveAsType::PDF, SaveAsType::ReportFile}) {
            std::string detail;
            EXPECT_NE(save_as(r, p, t, true, &detail), SaveResult::Success) << p;
            EXPECT_NE(detail, "") << p << " " << static_cast<int>(t);
        }
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(r.RowCount(), 3);
}
