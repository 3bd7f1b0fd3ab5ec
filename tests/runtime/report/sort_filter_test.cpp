// Sort and filter criteria as the user types them in the dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fixture.h"

using namespace rt::report;
using rt::report::testing::Db;

namespace {

// Five rows chosen so that orders differ: names vary in upper and lower case, codes are numbers
// kept as text, two scores are equal, and name, code and score each have one null. Loading by id
// makes store row i hold id i + 1.
class ReportSortFilter : public ::testing::Test {
  protected:
    ReportSortFilter()
        : db({"CREATE TABLE s (id NUMBER(4), name VARCHAR2(20), code VARCHAR2(5), score "
              "NUMBER(6,2))",
              "INSERT INTO s VALUES (1, 'beta', '10', 5)",
              "INSERT INTO s VALUES (2, 'Alpha', '9', NULL)",
              "INSERT INTO s VALUES (3, NULL, '100', -2.5)",
              "INSERT INTO s VALUES (4, 'O''Brien', '2', 5)",
              "INSERT INTO s VALUES (5, 'alpha', NULL, 12)"}) {
        db.load(r, "SELECT id, name, code, score FROM s ORDER BY id");
    }
    // The ids of the shown rows, in order.
    std::string ids() const {
        std::string out;
        for (long row = 1; row <= r.RowCount(); ++row) {
            if (row > 1) out += ",";
            out += r.GetItemString(row, "id");
        }
        return out;
    }
    Db db;
    Report r;
};

}  // namespace

TEST_F(ReportSortFilter, SortCriteria) {
    // "name A" gives null, Alpha, O'Brien, alpha, beta, thus 3,2,4,5,1. A number sign picks a
    // column by position, so "#4 A, #1 A" means score and then id. The last two rows belong
    // together: the empty criterion must keep the order that "id d" has just made.
    struct Case {
        std::string criteria, ids;
    } cases[] = {
        {"name A", "3,2,4,5,1"},  // null first; upper case before lower (byte order)
        {"name D", "1,5,4,2,3"},
        {"code A", "5,1,3,4,2"},         // a text column sorts as text: "10" < "100" < "2" < "9"
        {"score A, id D", "2,3,4,1,5"},  // null first, ties broken by the second key
        {"score D, id A", "5,1,4,3,2"},
        {"#4 A, #1 A", "2,3,1,4,5"},
        {"Upper(name) A, id A", "3,2,5,1,4"},
        {"number(code) D", "3,1,2,4,5"},  // an expression sorts by its value
        {"len(name) A, id A", "3,1,2,5,4"},
        {"  id   d  ", "5,4,3,2,1"},
        {"", "5,4,3,2,1"},  // no criteria: the order stays
    };
    // Starts from descending ids, so the first case cannot pass merely because rows stand in
    // retrieval order.
    r.SetSort("id D");
    r.Sort();
    for (const auto& c : cases) {
        ASSERT_EQ(r.SetSort(c.criteria), 1) << c.criteria << ": " << r.status().text;
        r.Sort();
        EXPECT_EQ(ids(), c.ids) << c.criteria;
    }
}

TEST_F(ReportSortFilter, FilterExpressions) {
    // The expected order depends on the case before: rows still shown keep their places and
    // returning ones follow. After "name = 'alpha'" only 5 is shown, so the next filter gives 5,2.
    // The average skips the null score: (5 - 2.5 + 5 + 12) / 4 = 4.875, so with 1 added the limit
    // is 5.875 and ids 1, 3 and 4 pass.
    struct Case {
        std::string filter, ids;
        long filtered;
    } cases[] = {
        {"score > 0", "1,4,5", 2},  // a null score is not > 0
        {"isnull(score) or score < 0", "2,3", 3},
        {"name = 'O''Brien'", "4", 4},
        {"name = \"O'Brien\"", "4", 4},
        {"name = 'alpha'", "5", 4},  // case counts
        {"upper(name) = 'ALPHA'", "5,2", 3},
        {"code > '5'", "2", 4},  // texts compare as texts
        {"number(code) > 5", "2,1,3", 2},
        {"id >= 2 and id <= 4 and not (id = 3)", "2,4", 3},
        {"mid(name, 2, 3) = 'lph'", "2,5", 3},
        {"score = 5 or name = 'beta'", "1,4", 3},
        {"id > rowcount() - 2", "4,5", 3},
        {"score <= avg(score for all) + 1", "4,1,3",
         2},  // returning rows follow in retrieval order
        {"", "4,1,3,2,5", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(r.SetFilter(c.filter), 1) << c.filter << ": " << r.status().text;
        r.Filter();
        EXPECT_EQ(ids(), c.ids) << c.filter;
        EXPECT_EQ(r.FilteredCount(), c.filtered) << c.filter;
    }
}

TEST_F(ReportSortFilter, ABadCriterionIsRefusedAndChangesNothing) {
    r.SetSort("id D");
    r.Sort();
    r.SetFilter("id > 1");
    r.Filter();
    // The shown ids are 5,4,3,2 at this point: sorted downwards, with 1 filtered out.
    const std::string shown = ids();
    for (const char* bad : {"id >", "nosuch = 1", "name = 'open", "upper(name", "len()",
                            "frob(id) = 1", "#9 = 1", "id = 1 )"}) {
        EXPECT_EQ(r.SetFilter(bad), -1) << bad;
        EXPECT_NE(r.status().text.find("Filter is not valid"), std::string::npos) << bad;
        // Filter runs again after the refusal, so a half-accepted criterion would show up in the
        // rows and not only in the stored text.
        r.Filter();
        EXPECT_EQ(ids(), shown) << bad;
        EXPECT_EQ(r.definition().source.filter, "id > 1");
    }
    for (const char* bad : {"nosuch A", "id A,", "id X Y", "(id A"}) {
        EXPECT_EQ(r.SetSort(bad), -1) << bad;
        r.Sort();
        EXPECT_EQ(ids(), shown) << bad;
        EXPECT_EQ(r.definition().source.sort, "id D");
    }
}

TEST_F(ReportSortFilter, NullCriteriaAskTheUserThroughThePrompt) {
    EXPECT_EQ(r.SetSort(std::nullopt), -1);  // no prompt: nothing happens
    std::vector<CriterionKind> asked;
    std::optional<std::string> answer = "id D";
    // The prompt captures answer by reference, so assigning to it below changes the next reply
    // without setting a new prompt. The earlier call made without a prompt is not recorded in
    // asked.
    r.set_criteria_prompt([&](CriterionKind k, const Report&) {
        asked.push_back(k);
        return answer;
    });
    ASSERT_EQ(r.SetSort(std::nullopt), 1);
    r.Sort();
    EXPECT_EQ(ids(), "5,4,3,2,1");
    answer = "id < 3";
    ASSERT_EQ(r.SetFilter(std::nullopt), 1);
    r.Filter();
    // The order from the prompted sort is still in place, so the two rows left by the filter read
    // 2,1.
    EXPECT_EQ(ids(), "2,1");
    answer.reset();  // cancelled
    EXPECT_EQ(r.SetFilter(std::nullopt), -1);
    EXPECT_EQ(r.definition().source.filter, "id < 3");
    // Three entries, because the cancelled request did reach the prompt.
    EXPECT_EQ(asked, (std::vector<CriterionKind>{CriterionKind::Sort, CriterionKind::Filter,
                                                 CriterionKind::Filter}));
}

TEST_F(ReportSortFilter, CriteriaSurviveARetrieve) {
    r.SetFilter("score > 0");
    r.Filter();
    r.SetSort("score D, id A");
    r.Sort();
    // Retrieve returns the number of rows that pass the filter, 3 of 5, and applies filter and
    // sort by itself. Score 12 leads, and the two scores of 5 are ordered by id.
    ASSERT_EQ(r.Retrieve(), 3);
    EXPECT_EQ(ids(), "5,1,4");
    EXPECT_EQ(r.FilteredCount(), 2);
}

// A text sort reads keys 8 bytes at a time; ties in the first bytes, texts
// that begin others, bytes past 0x7f, NUL bytes and nulls must still come
// out in the order (and with the stability) of a plain comparison.
TEST(ReportTextSort, AgreesWithAPlainStableSort) {
    // The longer school names share their first 16 bytes, so two whole 8-byte keys tie before a
    // difference appears. The pieces hold no single quotes, which lets them go into the SQL
    // unescaped.
    const char* pieces[] = {"GOVT PRIMARY SCHOOL ",
                            "GOVT PRIMARY SCHOOL",
                            "GOVT PRIMARY ",
                            "G",
                            "",
                            "\xc3\xa9t\xc3\xa9",
                            "zz",
                            "GOVT PRIMARY SCHOOL 1",
                            "a"};
    std::vector<std::string> sql = {"CREATE TABLE t (id NUMBER(6), name VARCHAR2(60))"};
    uint32_t seed = 7;
    for (int i = 1; i <= 400; ++i) {
        // A small fixed-seed generator, so the rows are the same on each run; unsigned overflow
        // wraps by definition. The values are taken from the higher bits, as the lowest bits of
        // such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        // The 9 must match the number of pieces. Two pieces give at most 81 different texts, so
        // 400 rows are bound to hold equal names, and those are what test stability.
        int a = (seed >> 8) % 9, b = (seed >> 16) % 9, k = (seed >> 24) % 12;
        std::string v = k == 0   ? "NULL"
                        : k == 1 ? "'" + std::string(pieces[a]) + "' || char(0) || 'x'"
                                 : "'" + std::string(pieces[a]) + pieces[b] + "'";
        sql.push_back("INSERT INTO t VALUES (" + std::to_string(i) + ", " + v + ")");
    }
    Db db(sql);
    Report r;
    db.load(r, "SELECT id, name FROM t ORDER BY id");
    ASSERT_EQ(r.RowCount(), 400);
    struct Row {
        bool null;
        std::string name;
        std::string id;
    };
    // Nulls and texts are read back from the report, not taken from the generated SQL, so the
    // check does not depend on how the database stores an empty text.
    std::vector<Row> rows;
    for (long i = 1; i <= r.RowCount(); ++i)
        rows.push_back(
            {r.GetItem(i, 2).is_null(), r.GetItemString(i, "name"), r.GetItemString(i, "id")});
    for (bool asc : {true, false}) {
        std::vector<Row> want = rows;
        // For descending order the comparison is turned round instead of reversing the result, so
        // equal names keep ascending ids both ways. std::string compares bytes as unsigned, which
        // puts those past 0x7f after the ASCII letters.
        std::stable_sort(want.begin(), want.end(), [&](const Row& x, const Row& y) {
            if (x.null || y.null) return asc ? x.null && !y.null : y.null && !x.null;
            return asc ? x.name < y.name : x.name > y.name;
        });
        ASSERT_EQ(r.SetSort(asc ? "name A" : "name D"), 1);
        // The second round starts from the ascending result. Equal names still stand in id order
        // there, so a stable sort gives the same outcome as from the original rows.
        r.Sort();
        for (long i = 1; i <= r.RowCount(); ++i)
            ASSERT_EQ(r.GetItemString(i, "id"), want[size_t(i - 1)].id) << (asc ? "A " : "D ") << i;
    }
}

// A filter is evaluated a column at a time where it can be; it must keep
// exactly the rows the row-by-row evaluation keeps, nulls and mixed kinds
// included.
TEST_F(ReportSortFilter, ColumnAtATimeFilterAgreesWithRowByRow) {
    struct Case {
        const char* filter;
        bool column_wise;  // whether the column-at-a-time path covers it
    } cases[] = {
        {"score > 0", true},
        {"5 <= score", true},
        {"score = 5 and name <> 'beta'", true},
        {"not (score > 0) or name = 'alpha'", true},
        {"not (score > 0 and id < 5)", true},
        {"name < 'b' or score >= 12", true},
        {"id", true},
        {"score", true},
        {"1 and id > 2", true},
        {"id > 2 and 0", true},
        {"code > 5", true},  // a text column against a number: as numbers where it is one
        {"name = 'Alpha' or code = '100'", true},
        {"score > 450 and name = 'R'", true},
        {"upper(name) = 'ALPHA'", true},
        {"score / 0 > 1 or code + name = '10beta'", true},
        {"getrow() > 2 and score > 0", false},  // the row's own number: row by row
    };
    // Lists each store row by its index, which makes pass[i] belong to store row i.
    std::vector<uint32_t> rows(r.store().row_count());
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (const Case& c : cases) {
        const char* f = c.filter;
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(f, &r, err)) << f << ": " << err;
        std::string want;
        std::set<std::string> want_set, got_set;
        // Rows are evaluated in shown order, which changes between cases as filtered rows return
        // at the end. The text keeps that order for the check against Filter; the set is for
        // evaluate_rows, whose results follow the store.
        for (long row = 1; row <= r.RowCount(); ++row)
            if (e.evaluate_bool(EvalContext{&r, row, 1, 1})) {
                want += (want.empty() ? "" : ",") + r.GetItemString(row, "id");
                want_set.insert(r.GetItemString(row, "id"));
            }
        std::vector<uint8_t> pass;
        // evaluate_rows answers false when it cannot handle the expression, and pass is then not
        // looked at. Checking the answer against the table also reveals a filter that quietly
        // falls back to the slower path.
        ASSERT_EQ(e.evaluate_rows(r.store(), rows, pass), c.column_wise) << f;
        if (c.column_wise) {
            for (uint32_t i = 0; i < rows.size(); ++i)
                if (pass[i] == 1) got_set.insert(r.store().get(i, 0).to_string());
            EXPECT_EQ(got_set, want_set) << f;
        }
        // Filter has to agree with the row-by-row result whichever path it takes, so this part
        // also runs for the getrow() case.
        ASSERT_EQ(r.SetFilter(f), 1) << f;
        r.Filter();
        EXPECT_EQ(ids(), want) << f;
        // Clearing the filter shows the five rows again, which the next case needs because its
        // loop runs over shown rows only.
        r.SetFilter("");
        r.Filter();
    }
}
