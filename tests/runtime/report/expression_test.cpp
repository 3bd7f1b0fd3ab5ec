// The expression language, display formats and the column store underneath.

#include "runtime/report/expression.h"

#include <gtest/gtest.h>

#include <ctime>

#include "runtime/report/detail/report_access.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"

using namespace rt::report;
using rt::Value;

namespace {

// Three rows of a dictionary-like table, loaded without a database.
void make_report(Report& r) {
    Definition d;
    // The column types here and the kinds given to the store must match position by position: char
    // goes with Text, decimal with Real.
    d.columns = {
        {"colname", "char(8)"}, {"coltype", "char(8)"}, {"n", "decimal(0)"}, {"s", "char(5)"}};
    ColumnStore st({ColumnKind::Text, ColumnKind::Text, ColumnKind::Real, ColumnKind::Text});
    // Row 2 has no n, so the aggregates over n see 10 and 4: a sum of 14, a count of 2 and an
    // average of 7, not 14 divided by 3.
    struct Row {
        const char* colname;
        const char* coltype;
        Value n;
        const char* s;
    } rows[] = {{"BLKCD", "Number", 10, "b"},
                {"NAME", "Date", Value(), "A"},
                {"AC_YEAR", "Logical", 4, "c"}};
    for (const auto& row : rows) {
        uint32_t i = st.append_row();
        st.set_text(i, 0, row.colname);
        st.set_text(i, 1, row.coltype);
        st.set(i, 2, row.n);
        st.set_text(i, 3, row.s);
    }
    // The list {0, 1, 2} is the display order as store indices counted from 0, whereas report rows
    // count from 1. The store is moved in and must not be used here afterwards.
    rt::report::detail::ReportAccess::load(r, d, std::move(st), {0, 1, 2}, {});
}

}  // namespace

TEST(ReportExpression, Values) {
    Report r;
    make_report(r);
    // The operators follow a few rules that are easy to break. Power groups from the right, so 2 ^
    // 3 ^ 2 is 2 ^ 9 = 512. Division by zero gives null, and null spreads through arithmetic and
    // comparison. "And" is the exception: n > 5 is null in row 2, but 1 = 0 is false and settles
    // the result as 0. Texts compare by character code, so 'B' sorts before 'a' and 'abc' differs
    // from 'ABC', although column and function names ignore case.
    struct Case {
        // A quote inside a text may be doubled or written with a tilde before it. #3 names the
        // third column, so #3 * 2 is 20 in row 1. An aggregate without "for all" covers the same
        // rows as one with it. round gives 2.68 for 2.675 although the nearest double lies
        // slightly below it, and truncate cuts towards zero.
        std::string expr;
        // Report rows count from 1. The row decides what a column name yields, while rowcount and
        // the aggregates give the same answer from whichever row they are asked.
        long row;
        std::string value;  // "null" for a null result
    } cases[] = {
        {"1 + 2 * 3", 1, "7"},
        {"(1 + 2) * 3", 1, "9"},
        {"2 ^ 3 ^ 2", 1, "512"},
        {"7 / 2", 1, "3.5"},
        {"1 / 0", 1, "null"},
        {"-n + 1", 1, "-9"},
        {"'Toral fields: ' + rowcount()", 1, "Toral fields: 3"},
        {"\"a\" + 'b' + \"it's\"", 1, "abit's"},
        {"'it''s' + ' ~'x~''", 1, "it's 'x'"},
        {"n + 1", 2, "null"},
        {"s + 'x'", 2, "Ax"},
        {"If( ColName = 'BLKCD' Or ColName = 'AC_YEAR' , 1, 0 )", 1, "1"},
        {"If( ColName = 'BLKCD' Or ColName = 'AC_YEAR' , 1, 0 )", 2, "0"},
        {"If( ColName = 'BLKCD' Or ColName = 'AC_YEAR' , 1, 0 )", 3, "1"},
        {"If( ColType = 'Logical', 1, if(ColType = 'Date',1,0))", 1, "0"},
        {"If( ColType = 'Logical', 1, if(ColType = 'Date',1,0))", 2, "1"},
        {"If( ColType = 'Number', 0, 1 )", 3, "1"},
        {"if (isrownew(), 5, 0)", 1, "0"},
        {"not (1 = 2) and 1 <> 2", 1, "1"},
        {"'B' < 'a'", 1, "1"},
        {"'abc' = 'ABC'", 1, "0"},
        {"n > 5 or n < 0", 2, "null"},
        {"n > 5 and 1 = 0", 2, "0"},
        {"isnull(n)", 2, "1"},
        {"len('abc') + len(s)", 1, "4"},
        {"upper(s) + lower('XY')", 1, "Bxy"},
        {"mid('abcdef', 3) + '|' + mid('abcdef', 2, 2) + '|' + left('abcdef', 2) + right('abcdef', "
         "2)",
         1, "cdef|bc|abef"},
        {"trim('  x  ') + '|'", 1, "x|"},
        {"abs(-3) + abs(-1.5)", 1, "4.5"},
        {"round(2.675, 2)", 1, "2.68"},
        {"truncate(-2.679, 2)", 1, "-2.67"},
        {"string(12.5, '0.00')", 1, "12.50"},
        {"string(n)", 3, "4"},
        {"number('12.5') * 2", 1, "25"},
        {"sum(n for all)", 2, "14"},
        {"count(n for all)", 1, "2"},
        {"avg(n for all)", 1, "7"},
        {"min(colname for all) + max(colname for all)", 1, "AC_YEARNAME"},
        {"sum(n)", 1, "14"},
        {"#3 * 2", 1, "20"},
        {"getrow()", 3, "3"},
        {"true and not false", 1, "1"},
    };
    for (const auto& c : cases) {
        // The error text is checked apart from the value, so that a parse error cannot pass for an
        // expected null.
        std::string err;
        Value v = r.evaluate(c.expr, c.row, &err);
        ASSERT_EQ(err, "") << c.expr;
        EXPECT_EQ(v.is_null() ? "null" : v.to_string(), c.value)
            << c.expr << " (row " << c.row << ")";
    }
}

TEST(ReportExpression, PageFunctionsAndClock) {
    Expression e;
    std::string err;
    // No report is needed to parse this, because the text names no column.
    ASSERT_TRUE(e.parse("'Page ' + page() + ' of ' + pageCount()", nullptr, err)) << err;
    // The last two numbers of the context are the page and the page count.
    EXPECT_EQ(e.evaluate(EvalContext{nullptr, 0, 2, 3}).to_string(), "Page 2 of 3");
    // Parsing again into the same object replaces the earlier expression.
    ASSERT_TRUE(e.parse("string(today(), 'yyyy') + string(now(), 'hh') ", nullptr, err));
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The result is the year followed by the hour. Cutting it to four characters leaves the year,
    // and tm_year counts from 1900.
    EXPECT_EQ(e.evaluate({}).to_string().substr(0, 4), std::to_string(tm.tm_year + 1900));
}

TEST(ReportExpression, BadTextIsRefusedWithAPosition) {
    Report r;
    make_report(r);
    // The long cases are refused by the parser itself, with a message, before any evaluation could
    // recurse through them. Brackets and signs are refused for nesting.
    struct Case {
        std::string expr, error_part;
    } cases[] = {
        {"", "value expected at the end"},
        {"1 +", "value expected at the end"},
        {"(1 + 2", "')' expected at the end"},
        {"'open", "text without its closing quote"},
        {"nosuch + 1", "unknown column 'nosuch'"},
        {"frob(1)", "unknown function 'frob'"},
        {"mid('a')", "wrong number of arguments for mid"},
        {"sum(n for page)", "'all' expected after 'for'"},
        {"#0", "no column #0"},
        {"1 2", "unexpected '2'"},
        {"n $ 2", "unexpected character '$'"},
        {std::string(5000, '(') + "1" + std::string(5000, ')'), "nested too deeply"},
        {std::string(5000, '-') + "1", "nested too deeply"},
        {"1" +
             [] {
                 // This one has no brackets: 5001 terms joined by plus signs, refused as too long.
                 std::string s;
                 for (int i = 0; i < 5000; ++i) s += "+1";
                 return s;
             }(),
         "too long"},
    };
    for (const auto& c : cases) {
        Expression e;
        std::string err;
        EXPECT_FALSE(e.parse(c.expr, &r, err)) << c.expr;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << c.expr << " -> " << err;
        EXPECT_NE(err.find("(at character "), std::string::npos) << err;
        // A failed parse must leave the expression empty, so that half a tree is not evaluated
        // later.
        EXPECT_TRUE(e.empty());
    }
}

TEST(ReportExpression, DisplayFormats) {
    // Morning and evening are twelve hours apart on one date, so they differ in the AM/PM results
    // alone; midnight covers the hour that has to print as 12.
    rt::DateTime morning{2001, 5, 7, 9, 5, 3}, evening{2001, 5, 7, 21, 5, 3},
        midnight{2024, 12, 1, 0, 0, 0};
    // The letters mm mean minutes after an hour and the month elsewhere, and AM/PM turns 21 into
    // 9. [General] leaves out a time of midnight. For numbers, -0.001 to two places must lose its
    // sign, a part after the semicolon formats negatives, so -5 gives (5.00), and # drops a
    // leading zero where 0 keeps it. A text that reads as a date is formatted as one, and null
    // gives an empty text.
    struct Case {
        Value v;
        std::string format, text;
    } cases[] = {
        {morning, "dd-mmmm-yyyy", "07-May-2001"},
        {morning, "dd, mmmm yyyy hh:mm AM/PM", "07, May 2001 09:05 AM"},
        {evening, "d-mmm-yyyy h:mm:ss AM/PM", "7-May-2001 9:05:03 PM"},
        {midnight, "d-mmm-yyyy h:mm:ss AM/PM", "1-Dec-2024 12:00:00 AM"},
        {midnight, "dddd dd/mm/yy", "Sunday 01/12/24"},
        {midnight, "[General]", "2024-12-01"},
        {evening, "", "2001-05-07 21:05:03"},
        {"Number", "[General]", "Number"},
        {12.5, "[General]", "12.5"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "#,##0.00", "0.00"},
        {0.005, "#,##0.00", "0.01"},
        {-0.001, "0.00", "0.00"},
        {3, "0.00", "3.00"},
        {999.5, "#,##0", "1,000"},
        {0.256, "0%", "26%"},
        {-5, "#,##0.00;(#,##0.00)", "(5.00)"},
        {0.5, "#.##", ".5"},
        {Value(), "#,##0.00", ""},
        {"2001-05-07", "dd-mmmm-yyyy", "07-May-2001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_value(c.v, c.format), c.text) << c.format << " on " << c.v.to_string();
}

TEST(ReportStore, KeepsValuesAcrossWideningAndRewrites) {
    ColumnStore st({ColumnKind::Real, ColumnKind::Text, ColumnKind::Integer, ColumnKind::Date});
    // Ten rows more than a segment holds force a second segment.
    const uint32_t n = kSegmentRows + 10;  // two segments
    st.append_rows(n);
    // Every second row is skipped, so odd rows stay null and show that unset rows survive the
    // widening and rewriting below.
    for (uint32_t i = 0; i < n; i += 2) {
        st.set_int(i, 0, i);
        st.set_text(i, 1, "t" + std::to_string(i));
        st.set_int(i, 2, i);
    }
    // Values that no longer fit the compact form widen their segment.
    st.set_int(4, 0, 5'000'000'000LL);
    // A fraction cannot be held as a whole number, so the segment changes form a second time; row
    // 2 must still read 2 afterwards.
    st.set_real(6, 0, 0.25);
    // This value lies beyond 32 bits. Row 10 of the same column is read back below to show that
    // its neighbours were carried over.
    st.set_int(8, 2, -9'000'000'000LL);
    st.set_text(2, 1, "rewritten, longer than before");
    st.set(10, 3, Value(rt::DateTime{2001, 2, 3, 4, 5, 6}));
    // Text that is no date is stored as null in a date column, and is not an error.
    st.set_text(12, 3, "not a date");
    EXPECT_EQ(st.get(4, 0).to_double(), 5e9);
    EXPECT_EQ(st.get(6, 0).to_double(), 0.25);
    EXPECT_EQ(st.get(2, 0).to_double(), 2);
    EXPECT_EQ(st.get(8, 2).to_int(), -9'000'000'000LL);
    EXPECT_EQ(st.get(10, 2).to_int(), 10);
    EXPECT_EQ(st.get(2, 1).to_string(), "rewritten, longer than before");
    EXPECT_EQ(st.get(4, 1).to_string(), "t4");
    EXPECT_EQ(st.get(10, 3).to_date(), (rt::DateTime{2001, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(st.is_null(12, 3));
    EXPECT_TRUE(st.is_null(1, 0));
    EXPECT_TRUE(st.get(3, 1).is_null());
    // Row n - 2 is kSegmentRows + 8 and so lies in the second segment, which the widening in the
    // first must not touch.
    EXPECT_EQ(st.get(n - 2, 1).to_string(), "t" + std::to_string(n - 2));
    EXPECT_EQ(st.get(n - 2, 0).to_double(), n - 2);
    // The kind read back is that of the column, not of the setter: column 0 was filled with
    // set_int and still gives Real.
    EXPECT_EQ(st.get(0, 2).kind(), rt::ValueKind::Integer);
    EXPECT_EQ(st.get(0, 0).kind(), rt::ValueKind::Real);
}

// Texts of one length are kept without offsets until a text of another
// length (or a skipped, empty row) arrives; every text reads back either way.
TEST(ReportStore, TextsOfOneLengthAndThenAnother) {
    // The cases differ in where the break comes: a longer text after equal ones, skipped rows
    // before, between or instead of texts, and empty texts first. An empty text is a value and
    // must not read back as null.
    struct Case {
        std::vector<std::string> texts;  // "~" leaves the row unset (null)
    } cases[] = {
        {{"AB", "CD", "EF"}},   {{"AB", "CD", "LONGER", "x", ""}},
        {{"~", "~", "", ""}},   {{"~", "AB", "CD"}},
        {{"", "", "AB"}},       {{"AB", "~", "CD"}},
        {{"R", "U", "R", "U"}},
    };
    for (const Case& c : cases) {
        ColumnStore st({ColumnKind::Text});
        // The rows are appended before any text is set, so a row marked "~" is simply left alone.
        st.append_rows(static_cast<uint32_t>(c.texts.size()));
        for (uint32_t i = 0; i < c.texts.size(); ++i)
            if (c.texts[i] != "~") st.set_text(i, 0, c.texts[i]);
        std::string all;
        for (const auto& t : c.texts) all += t + "|";
        for (uint32_t i = 0; i < c.texts.size(); ++i) {
            bool null = c.texts[i] == "~";
            EXPECT_EQ(st.is_null(i, 0), null) << all << " row " << i;
            if (!null) {
                EXPECT_EQ(st.get_text(i, 0), c.texts[i]) << all << " row " << i;
            }
        }
        // A rewrite of an earlier row, of another length, reads back too.
        st.set_text(0, 0, "rewritten");
        EXPECT_EQ(st.get_text(0, 0), "rewritten") << all;
        // Row 1 is the neighbour of the rewritten row. It is checked if it was given a text, since
        // a skipped row has none to compare.
        if (c.texts.size() > 1 && c.texts[1] != "~") {
            EXPECT_EQ(st.get_text(1, 0), c.texts[1]) << all;
        }
    }
}

TEST(ReportStore, DatesPackInOrder) {
    rt::DateTime a{1999, 12, 31, 23, 59, 59}, b{2000, 1, 1, 0, 0, 0}, c{2000, 1, 1, 0, 0, 1};
    // These pairs are one second apart, the first across a change of year, so the packed numbers
    // can be compared without unpacking them.
    EXPECT_LT(pack_date(a), pack_date(b));
    EXPECT_LT(pack_date(b), pack_date(c));
    EXPECT_EQ(unpack_date(pack_date(a)), a);
}

TEST(ReportStore, AMillionRowsSortAndFilterAcrossSegments) {
    const uint32_t n = 1'000'000;
    ColumnStore st({ColumnKind::Integer, ColumnKind::Text, ColumnKind::Real});
    {
        // The inner block ends the appender's life before the store is moved into the report.
        ColumnStore::Appender out(st);
        for (uint32_t i = 0; i < n; ++i) {
            out.next_row();
            out.put_int(0, i);
            // Rows 0, 97, 194 and so on get no key. The others share at most 100,000 keys among
            // nearly a million rows, so ties are certain and the second sort key matters. The
            // unsigned product wraps past 32 bits, which is well defined and merely scatters the
            // keys.
            if (i % 97 != 0) out.put_text(1, "k" + std::to_string((i * 7919u) % 100'000u));
            // The values run from 0 to 249.75 in steps of a quarter, which a double holds exactly,
            // so the filter below can compare without rounding.
            out.put_real(2, (i % 1000) / 4.0);
        }
    }
    Definition d;
    d.columns = {{"id", "long"}, {"k", "char(8)"}, {"v", "number"}};
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), std::move(order), {});
    ASSERT_EQ(r.SetSort("k A, id D"), 1);
    ASSERT_EQ(r.Sort(), 1);
    // This is n / 97 rounded up, because row 0 is one of the multiples: 10,310 rows without a key.
    long nulls = (n + 96) / 97;
    // Comparing neighbours is enough to prove the order. Nulls come first in an ascending sort,
    // and as they tie on k their ids must fall.
    for (long row = 2; row <= r.RowCount(); ++row) {
        rt::Value a = r.GetItem(row - 1, 2), b = r.GetItem(row, 2);
        if (row <= nulls) {
            ASSERT_TRUE(b.is_null()) << row;
            ASSERT_GT(r.GetItemNumber(row - 1, 1), r.GetItemNumber(row, 1));
            continue;
        }
        ASSERT_FALSE(b.is_null()) << row;
        // The row before is null once, at the step from the last null to the first key.
        if (!a.is_null()) {
            ASSERT_LE(a.to_string(), b.to_string()) << row;
        }
    }
    ASSERT_EQ(r.SetFilter("v >= 249.5 and not isnull(k)"), 1);
    ASSERT_EQ(r.Filter(), 1);
    long expected = 0;
    // This counts the rows independently of the filter: v is at least 249.5 when i % 1000 is 998
    // or more, as 998 / 4 = 249.5.
    for (uint32_t i = 0; i < n; ++i) expected += (i % 1000 >= 998 && i % 97 != 0);
    EXPECT_EQ(r.RowCount(), expected);
    // Rows that fail the filter are set aside, not dropped, so the two counts add up to n.
    EXPECT_EQ(r.FilteredCount(), n - expected);
}

// Texts the parser must refuse before they nest the evaluator's stack deep
// enough to overflow it: the depth counts every level of the tree, an
// operator chain, a function call or an aggregate alike.
TEST(ReportExpression, DeepTextsAreRefusedWhateverNestsThem) {
    // chain("+", 3) gives "1+1+1": the number counts terms, not operators.
    auto chain = [](const char* op, int terms) {
        std::string s = "1";
        for (int i = 1; i < terms; ++i) s += std::string(op) + "1";
        return s;
    };
    // nest("1", 2) gives "if(if(1, 1, 0), 1, 0)", so the inner text ends up beneath all the
    // levels.
    auto nest = [](const std::string& inner, int levels) {
        std::string s = inner;
        for (int i = 0; i < levels; ++i) s = "if(" + s + ", 1, 0)";
        return s;
    };
    // The mixed cases show that the depths add up. A chain of 390 terms passes on its own below,
    // but not inside 15 calls, and 399 terms fail inside two. A limit kept separately for chains
    // and for calls would let these through.
    const std::string refused[] = {
        chain("^", 70000),
        chain("^", 20000),
        nest(chain("+", 390), 60),
        nest(chain("+", 390), 15),
        nest("1", 20000),
        "abs(" + nest(chain("*", 399), 1) + ")",
        [] {
            // Function calls alone, without any operator, nested 3000 deep.
            std::string s = "1";
            for (int i = 0; i < 3000; ++i) s = "abs(" + s + ")";
            return s;
        }(),
        [] {
            // The same depth made of aggregates, which must count towards the limit like other
            // calls.
            std::string s = "1";
            for (int i = 0; i < 3000; ++i) s = "sum(" + s + ")";
            return s;
        }(),
    };
    for (const auto& text : refused) {
        Expression e;
        std::string err;
        EXPECT_FALSE(e.parse(text, nullptr, err)) << text.substr(0, 40);
        EXPECT_NE(err, "");
    }
    // What real reports write still parses and evaluates.
    for (const auto& text : {chain("+", 390), chain("^", 100), nest(chain("+", 100), 20)}) {
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(text, nullptr, err)) << text.substr(0, 40) << ": " << err;
        // Parsing is half of the check: the accepted depth must also be one that the evaluator
        // gets through.
        EXPECT_FALSE(e.evaluate({}).is_null());
    }
}

TEST(ReportExpression, ArithmeticAtTheEdgesOfItsRanges) {
    // The first product and sum make 9199999999999999908 + 23372036854775899, which is exactly the
    // largest 64-bit whole number, so one more must go over to a real. Subtracting both from 0 and
    // then 1 gives the smallest one, whose abs and negation have no 64-bit counterpart. The digit
    // count 4294967296 is 2 to the 32nd: cut down to 32 bits it would become 0 and round 1.5 to 2.
    struct Case {
        std::string expr, value;
    } cases[] = {
        // Whole numbers past 64 bits become real numbers, never wrap.
        {"99999999999999999 * 92 + 23372036854775899", "9223372036854775807"},
        {"99999999999999999 * 92 + 23372036854775899 + 1 > 0", "1"},
        {"99999999999999999 * 93 > 0", "1"},
        {"(0 - 99999999999999999 * 92 - 23372036854775899 - 1) - 1 < 0", "1"},
        {"abs(0 - 99999999999999999 * 92 - 23372036854775899 - 1) > 0", "1"},
        {"-(0 - 99999999999999999 * 92 - 23372036854775899 - 1) > 0", "1"},
        // Rounding to more digits than a double holds leaves the value.
        {"round(1.5, 99999999)", "1.5"},
        {"round(1.5, 4294967296)", "1.5"},
        {"truncate(1.5, 99999999)", "1.5"},
        {"round(1234.5, -2)", "1200"},
        {"round(1234.5, -99999999)", "0"},
        {"round(2.675, 2)", "2.68"},
        {"string(10 ^ 400)", "Infinity"},
        {"len(left('abc', 10 ^ 300))", "3"},
        {"mid('abc', 10 ^ 300)", ""},
    };
    for (const auto& c : cases) {
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(c.expr, nullptr, err)) << c.expr << ": " << err;
        // An empty context will do, since these expressions use no row, page or report.
        Value v = e.evaluate({});
        EXPECT_EQ(v.is_null() ? "null" : v.to_string(), c.value) << c.expr;
    }
}
